#pragma once
// Taking widgets out to build them again: they are hidden at once (so the
// next layout pass does not place them and they are gone for the eye) and
// deleted later (one of them may be sending the signal that asked for the
// rebuild).

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class QLayout;
class QStackedWidget;

// Hides w and deletes it later; nothing for nullptr.
void discardWidget(QWidget *w);

// Takes the items of a layout out, but for the first keepFirst and the last
// keepLast; their widgets go too, those of nested layouts included.
void clearLayoutItems(QLayout *layout, int keepFirst = 0, int keepLast = 0);

// parent's children of type T named name, leaving out those inside a widget
// hidden on purpose: a rebuild's discarded widgets are hidden at once but
// stay children until the loop deletes them. (New widgets not yet shown
// count.)
template <typename T>
QList<T *> keptChildren(const QWidget *parent, const QString &name)
{
    const auto hiddenOnPurpose = [parent](const QWidget *w) {
        for (; w && w != parent; w = w->parentWidget())
            if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) return true;
        return false;
    };
    QList<T *> kept;
    for (T *w : parent->findChildren<T *>(name))
        if (!hiddenOnPurpose(w)) kept.append(w);
    return kept;
}

// Puts page in place of the stack's page at index, which goes; the stack
// keeps showing the index it showed.
void replaceStackedPage(QStackedWidget *stack, int index, QWidget *page);

// A widget that is built again carries the same key; a keyboard user who
// chose an option (and so asked for the rebuild) stays on it.
void setRebuildKey(QWidget *w, const QVariant &key);

// Kept for the scope of a rebuild of container. At its end Tab walks the
// container's widgets where the container stands (Qt puts new widgets at
// the end of the window's Tab chain), and if the focus was on (or inside)
// a widget with a rebuild key, the new widget with that key takes it. The
// old one lets go first, so the focus does not wander through the widgets
// being discarded (and scroll the page).
class RebuildFocus;

// Marks, for its scope, the control whose press opens a page or an
// overlay: closed, that gives the focus back to the control, also when the
// press came without the focus on it (a screen reader's action leaves the
// focus where it was, on the page's first control).
class PressedOpener {
public:
    explicit PressedOpener(QWidget *control);
    ~PressedOpener();
    PressedOpener(const PressedOpener &) = delete;
    PressedOpener &operator=(const PressedOpener &) = delete;
    // The control marked now, when it lies inside within and shows; else
    // the focus widget.
    static QWidget *placeWithin(const QWidget *within);

private:
    QPointer<QWidget> m_before;
};

// Where the keyboard user was, to be given back later (when the dialog
// they opened closes): the widget itself, or, when a rebuild replaced it
// meanwhile (the dialog's answer changed the row that opened it), the new
// widget with its rebuild key.
class FocusPlace {
public:
    // The focus widget now (or the control a PressedOpener marks), when it
    // lies inside within.
    static FocusPlace ofFocus(const QWidget *within);
    bool isEmpty() const { return !m_widget && !m_key.isValid(); }
    // Gives the focus back inside scope; false when nothing there stands
    // for the place.
    bool restore(QWidget *scope) const;

private:
    QPointer<QWidget> m_widget;
    QVariant m_key;
};

// Gives the focus to the first Tab stop inside within, as Tab from its
// start would (a page that replaced every page starts there, its focus
// shown); false when within holds none that is shown and enabled.
bool focusFirstTabStop(QWidget *within);

// Tab walks container's widgets in the order its layouts show them, where
// the container stands in the window's Tab chain (after the last Tab stop
// before it). RebuildFocus does it at the end of a rebuild; a rebuild that
// keeps the focused widget (and so needs no RebuildFocus) calls it itself.
void placeTabOrder(QWidget *container);

class RebuildFocus {
public:
    explicit RebuildFocus(QWidget *container);
    ~RebuildFocus();
    RebuildFocus(const RebuildFocus &) = delete;
    RebuildFocus &operator=(const RebuildFocus &) = delete;

private:
    QPointer<QWidget> m_container;
    QVariant m_key;
};
