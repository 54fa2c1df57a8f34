#include "widgets/accessible.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "widgets/accessible_bus_guard.h"
#include "widgets/item_view_accessible.h"
#include "widgets/text_accessible.h"
#include "widgets/theme.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>

namespace {

const char *const kChoiceRole = "dovrinAccessibleChoice";
const char *const kTitle = "dovrinAccessibleTitle";
const char *const kOutcome = "dovrinAccessibleOutcome";

// What holds controls (a tab list, a group, a dialog), only shows
// something (a text, a busy indicator) or is set by keys (a colour
// chooser) is not pressed itself.
bool isContainer(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::ColorChooser:
    case QAccessible::ProgressBar:
    case QAccessible::PageTabList:
    case QAccessible::Grouping:
    case QAccessible::Pane:
    case QAccessible::List:
    case QAccessible::Client:
    case QAccessible::Dialog:
    case QAccessible::Window:
    case QAccessible::Notification:
    case QAccessible::AlertMessage:
    case QAccessible::StaticText: return true;
    default: return false;
    }
}

QString primaryActionOf(QAccessible::Role role)
{
    return role == QAccessible::CheckBox ? QAccessibleActionInterface::toggleAction()
                                         : QAccessibleActionInterface::pressAction();
}

// Qt reads the focused state from QWidget::hasFocus, which follows a focus
// proxy: a form field's box, a dialog that hands its focus to a field and a
// text box's viewport all said they had the focus of the control inside,
// and a screen reader looking for the focus by state found them first.
void keepOwnFocus(QAccessible::State &s, const QWidget *w)
{
    s.focused = w && w == QApplication::focusWidget();
}

// A child that says what its control says (a row's own switch, an option
// row's own mark) and takes no focus of its own is a part of that control,
// not a node beside it: a screen reader would speak it twice.
bool isOwnPart(const QAccessibleInterface *control, QAccessibleInterface *child)
{
    if (!child || !child->isValid() || child->role() != control->role()) return false;
    if (QObject *o = child->object(); o && o->isWidgetType() && (static_cast<QWidget *>(o)->focusPolicy() & Qt::TabFocus))
        return false;
    const QString name = control->text(QAccessible::Name);
    return !name.isEmpty() && child->text(QAccessible::Name) == name;
}

class ControlInterface : public QAccessibleWidget {
public:
    explicit ControlInterface(QWidget *w) : QAccessibleWidget(w) {}

    int childCount() const override { return int(children().size()); }
    QAccessibleInterface *child(int index) const override { return children().value(index); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return int(children().indexOf(const_cast<QAccessibleInterface *>(child)));
    }

    QAccessible::Role role() const override
    {
        const AccessibleControl *c = control();
        return c ? c->accessibleRole() : QAccessibleWidget::role();
    }

    QString text(QAccessible::Text t) const override
    {
        QString out = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && out.isEmpty()) {
            if (const AccessibleControl *c = control()) out = c->accessibleText();
        }
        if (t == QAccessible::Value) {
            if (const AccessibleControl *c = control()) out = c->accessibleValue();
        }
        return out;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        keepOwnFocus(s, widget());
        if (const AccessibleControl *c = control()) c->addAccessibleState(s);
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (control() && widget()->isEnabled() && !isContainer(role())) names << primaryActionOf(role());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        AccessibleControl *c = control();
        if (c && widget()->isEnabled() && !isContainer(role()) && name == primaryActionOf(role())) {
            c->activate();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == primaryActionOf(role())) return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(name);
    }

private:
    AccessibleControl *control() const { return dynamic_cast<AccessibleControl *>(widget()); }
    QList<QAccessibleInterface *> children() const
    {
        QList<QAccessibleInterface *> out;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface *c = QAccessibleWidget::child(i);
            if (c && !isOwnPart(this, c)) out << c;
        }
        return out;
    }
};

// A checkable button that stands for one option: its action clicks it, so
// the owner hears about the choice exactly as from a mouse.
class ChoiceInterface : public QAccessibleWidget {
public:
    explicit ChoiceInterface(QAbstractButton *b)
        : QAccessibleWidget(b, QAccessible::Role(b->property(kChoiceRole).toInt()))
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString out = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && out.isEmpty()) out = button()->text();
        return out;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        keepOwnFocus(s, widget());
        if (role() == QAccessible::PageTab) {
            s.selectable = true;
            s.selected = button()->isChecked();
        } else if (role() == QAccessible::Button) {
            s.expandable = true;
            s.expanded = button()->isChecked();
            s.collapsed = !button()->isChecked();
        } else {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled()) names << QAccessibleActionInterface::pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (name == QAccessibleActionInterface::pressAction()) {
            if (button()->isEnabled()) button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == QAccessibleActionInterface::pressAction()) return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(name);
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

// An outcome of the user's action: a notification named by what it says.
class OutcomeInterface : public QAccessibleWidget {
public:
    explicit OutcomeInterface(QWidget *w) : QAccessibleWidget(w, QAccessible::Notification) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        keepOwnFocus(s, widget());
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        QString out = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && out.isEmpty()) {
            if (auto *label = qobject_cast<QLabel *>(widget())) out = label->text();
        }
        return out;
    }
};

// A drop-down list is named by what it chooses ("Priority"), its choice is
// its value. Qt's own, on this desktop, takes the choice for the name, so
// a screen reader said "Low" and never what it was for.
class ChoiceBoxInterface : public QAccessibleWidget {
public:
    explicit ChoiceBoxInterface(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) return box()->currentText();
        QString out = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && out.isEmpty()) out = box()->currentText();
        return out;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        keepOwnFocus(s, widget());
        s.expandable = true;
        s.expanded = box()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }

    // The list it opens, as Qt's own gives it.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (box()->isEnabled()) names << QAccessibleActionInterface::showMenuAction() << QAccessibleActionInterface::pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (name == QAccessibleActionInterface::showMenuAction() || name == QAccessibleActionInterface::pressAction()) {
            if (!box()->isEnabled()) return;
            if (box()->view()->isVisible()) box()->hidePopup();
            else box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
};

// A scroll area: its view, the holders of the scroll bars shown and the
// corner. Qt's own reads its list at whatever index it is asked for: a
// screen reader asking by a count it read before a scroll bar went away
// made it read past the list and hand on what lay there as an object.
class ScrollAreaInterface : public QAccessibleWidget {
public:
    explicit ScrollAreaInterface(QAbstractScrollArea *area) : QAccessibleWidget(area, QAccessible::Client) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        keepOwnFocus(s, widget());
        return s;
    }

    bool isValid() const override { return QAccessibleWidget::isValid() && area()->viewport(); }
    int childCount() const override { return int(parts().size()); }
    QAccessibleInterface *child(int index) const override
    {
        return QAccessible::queryAccessibleInterface(parts().value(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
        return int(parts().indexOf(static_cast<QWidget *>(child->object())));
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!area()->isVisible()) return nullptr;
        for (QWidget *part : parts())
            if (QRect(part->mapToGlobal(QPoint(0, 0)), part->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(part);
        return nullptr;
    }

private:
    QAbstractScrollArea *area() const { return static_cast<QAbstractScrollArea *>(widget()); }
    QWidgetList parts() const
    {
        QWidgetList out;
        if (QWidget *view = area()->viewport()) out << view;
        for (QScrollBar *bar : {area()->horizontalScrollBar(), area()->verticalScrollBar()})
            if (bar && bar->isVisible() && bar->parentWidget()) out << bar->parentWidget();
        if (QWidget *corner = area()->cornerWidget(); corner && corner->isVisible()) out << corner;
        return out;
    }
};

// A widget Qt knows only as a QWidget (a form field, a dialog, a scroll
// area's viewport): Qt's own interface, but the focused state is its own.
class PlainWidgetInterface : public QAccessibleWidget {
public:
    explicit PlainWidgetInterface(QWidget *w) : QAccessibleWidget(w) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        keepOwnFocus(s, widget());
        return s;
    }
};

// A widget of a class of its own, or the current viewport of a scroll area.
// A widget being destroyed is neither (its class is QWidget by then, its
// scroll area's too): it is left to Qt's factory, which gives none then.
bool isLivePlainWidget(QObject *object)
{
    if (!object || !object->isWidgetType()) return false;
    auto *w = static_cast<QWidget *>(object);
    if (w->metaObject() != &QWidget::staticMetaObject) return true;
    auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget());
    return area && area->viewport() == w;
}

// Only where Qt would give its own scroll area interface or its plain widget
// one: its item views, text boxes and the rest keep theirs, asked for their
// own class first.
QAccessibleInterface *scrollAreaFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QWidget"))
        return isLivePlainWidget(object) ? new PlainWidgetInterface(static_cast<QWidget *>(object)) : nullptr;
    if (className != QLatin1String("QScrollArea") && className != QLatin1String("QAbstractScrollArea")) return nullptr;
    auto *area = qobject_cast<QAbstractScrollArea *>(object);
    return area ? new ScrollAreaInterface(area) : nullptr;
}

// Qt's factory for its widgets goes in as the QApplication starts, after
// the startup functions ran; the last factory in is asked first, so the
// scroll area's, the item views' and the text boxes' go in with the first
// widget made, before anything can be asked about one. The guard in front
// of the desktop bridge goes in then too, before the bridge can join the
// bus (it does from the event loop).
class ScrollAreaFactoryInstaller : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Create && watched->isWidgetType()) {
            QAccessible::installFactory(scrollAreaFactory);
            QAccessible::installFactory(accessible::itemViewFactory);
            QAccessible::installFactory(accessible::textFactory);
            accessible::installBusGuard();
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

void installScrollAreaFactory()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (qobject_cast<QApplication *>(app)) app->installEventFilter(new ScrollAreaFactoryInstaller(app));
}

// Asked about every object that gets an interface, those of other
// libraries too, whose type information the sanitizer's vptr check may not
// see: the check would report a sound call.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize("vptr")))
#endif
QAccessibleInterface *paintedControlFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType()) return nullptr;
    auto *w = static_cast<QWidget *>(object);
    if (dynamic_cast<AccessibleControl *>(w)) return new ControlInterface(w);
    if (w->property(kOutcome).toBool()) return new OutcomeInterface(w);
    // The library's drop-downs; a plain QComboBox keeps Qt's own, which
    // answers for that class name first.
    if (auto *box = qobject_cast<QComboBox *>(w); box && !box->isEditable()) return new ChoiceBoxInterface(box);
    if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->property(kChoiceRole).isValid())
        return new ChoiceInterface(b);
    return nullptr;
}

void installPaintedControls()
{
    QAccessible::installFactory(paintedControlFactory);
}

// A button takes only Space from Qt; a keyboard user tries Enter first.
// Return and the keypad's Enter reach a focused button as Space, press and
// release alike, so each button answers them exactly as it answers Space
// (a busy one refuses, a checkable one toggles, a choice is chosen).
class EnterAsSpace : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button) return false;
        // Handed up from a child that did not want it: not the button's key.
        const QWidget *focus = QApplication::focusWidget();
        if (focus && focus != button && button->isAncestorOf(focus)) return false;
        QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat(),
                        ushort(key->count()));
        QCoreApplication::sendEvent(button, &space);
        return space.isAccepted();
    }
};

void installEnterAsSpace()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new EnterAsSpace(app));
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(installPaintedControls)
Q_COREAPP_STARTUP_FUNCTION(installEnterAsSpace)
Q_COREAPP_STARTUP_FUNCTION(installScrollAreaFactory)

namespace accessible {

void setChoice(QAbstractButton *button, QAccessible::Role role)
{
    button->setProperty(kChoiceRole, int(role));
}

void setExpander(QAbstractButton *button)
{
    button->setProperty(kChoiceRole, int(QAccessible::Button));
}

void markTitle(QWidget *title)
{
    title->setProperty(kTitle, true);
}

QString titleWithin(const QWidget *root)
{
    QList<const QWidget *> queue{root};
    while (!queue.isEmpty()) {
        const QWidget *w = queue.takeFirst();
        if (w != root && !w->isVisibleTo(root)) continue;
        if (w->property(kTitle).toBool()) {
            QString name = w->accessibleName();
            if (name.isEmpty()) {
                if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(w)))
                    name = iface->text(QAccessible::Name);
            }
            if (!name.trimmed().isEmpty()) return name;
        }
        for (QObject *child : w->children())
            if (child->isWidgetType()) queue << static_cast<const QWidget *>(child);
    }
    return {};
}

void notifyStateChanged(QWidget *w, bool checked)
{
    if (!w || !QAccessible::isActive()) return;
    QAccessible::State changed;
    if (checked) changed.checked = true;
    else changed.selected = true;
    QAccessibleStateChangeEvent event(w, changed);
    QAccessible::updateAccessibility(&event);
}

void announce(QWidget *message)
{
    if (!message || !message->isVisible() || !QAccessible::isActive()) return;
    // Qt 6.4's desktop bridge passes no alert on; a show it tells as the
    // "showing" state, which screen readers speak for a notification.
    QAccessibleEvent event(message, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

void setOutcome(QWidget *w)
{
    w->setProperty(kOutcome, true);
}

bool isOutcome(const QWidget *w)
{
    return w && w->property(kOutcome).toBool();
}

void setClearButton(QLineEdit *edit)
{
    edit->setClearButtonEnabled(true);
    l10n::applyTexts(edit, [edit] {
        for (QToolButton *button : edit->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
            const QAction *action = button->defaultAction();
            if (action && action->objectName() != QLatin1String("_q_qlineeditclearaction")) continue;
            button->setAccessibleName(appLocalizations().clear());
            button->setToolTip(appLocalizations().clear());
        }
    });
}

bool isActivationKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
}

void paintFocusRing(QPainter &p, const QWidget *w, const QRectF &r, double radius, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color.isValid() ? color : Theme::colors(w).primary, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
    p.restore();
}

namespace {

QString colorWords(const QColor &color)
{
    const QColor hsl = color.toHsl();
    const double l = hsl.lightnessF();
    const double s = hsl.hslSaturationF();
    QString base;
    if (s < 0.12 || hsl.hslHue() < 0) {
        if (l > 0.92) return AppLocalizations::lookup(QStringLiteral("colorWhite"));
        if (l < 0.08) return AppLocalizations::lookup(QStringLiteral("colorBlack"));
        base = QStringLiteral("colorGrey");
    } else {
        const int h = hsl.hslHue();
        // Dull oranges and reds read as brown.
        if (h >= 10 && h < 45 && l < 0.45) base = QStringLiteral("colorBrown");
        else if (h < 15 || h >= 345) base = QStringLiteral("colorRed");
        else if (h < 45) base = QStringLiteral("colorOrange");
        else if (h < 70) base = QStringLiteral("colorYellow");
        else if (h < 160) base = QStringLiteral("colorGreen");
        else if (h < 195) base = QStringLiteral("colorCyan");
        else if (h < 255) base = QStringLiteral("colorBlue");
        else if (h < 290) base = QStringLiteral("colorPurple");
        else base = QStringLiteral("colorPink");
    }
    if (base == QStringLiteral("colorRed") && l >= 0.7) return AppLocalizations::lookup(QStringLiteral("colorPink"));
    const QString name = AppLocalizations::lookup(base);
    if (l >= 0.7) return AppLocalizations::lookup(QStringLiteral("colorLight"), {name});
    if (l <= 0.3) return AppLocalizations::lookup(QStringLiteral("colorDark"), {name});
    return name;
}

} // namespace

QString colorName(const QColor &color)
{
    // The words are parts in the tables; the name starts with a capital.
    QString name = colorWords(color);
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return name;
}

} // namespace accessible
