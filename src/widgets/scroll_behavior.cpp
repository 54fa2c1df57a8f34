#include "widgets/scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <utility>
#include <algorithm>

#include "widgets/accessible.h"
#include "widgets/scroll_helpers.h"

QList<PointerKind> BaseScrollBehavior::dragDevices() const
{
    return {PointerKind::touch,    PointerKind::stylus, PointerKind::invertedStylus,
            PointerKind::trackpad, PointerKind::mouse,  PointerKind::unknown};
}

namespace {

// Drags with the mouse move the list; the bars clamp it to its range, so a
// release never leaves it over-scrolled.
class DragScroller final : public QObject {
public:
    explicit DragScroller(QAbstractScrollArea *area) : QObject(area->viewport()), m_area(area) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() != Qt::LeftButton) return false;
            m_pressed = true;
            m_dragging = false;
            m_last = e->globalPosition().toPoint();
            m_start = m_last;
            return false;
        }
        case QEvent::MouseMove: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (!m_pressed || !(e->buttons() & Qt::LeftButton)) return false;
            const QPoint now = e->globalPosition().toPoint();
            if (!m_dragging && (now - m_start).manhattanLength() < QApplication::startDragDistance()) return false;
            m_dragging = true;
            const QPoint delta = now - m_last;
            m_last = now;
            QScrollBar *h = m_area->horizontalScrollBar();
            QScrollBar *v = m_area->verticalScrollBar();
            h->setValue(h->value() - delta.x());
            v->setValue(v->value() - delta.y());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const bool dragged = m_dragging;
            m_pressed = m_dragging = false;
            // A drag is not a click on what lies under the pointer.
            return dragged;
        }
        default:
            return false;
        }
    }

private:
    QAbstractScrollArea *m_area;
    QPoint m_start;
    QPoint m_last;
    bool m_pressed = false;
    bool m_dragging = false;
};

// Drawn over the area's edge while the area itself has the focus.
class ScrollFocusRing final : public QWidget {
public:
    explicit ScrollFocusRing(QWidget *area) : QWidget(area)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        accessible::paintFocusRing(p, this, QRectF(rect()), 8);
    }
};

bool holdsTabStop(const QWidget *content)
{
    if (!content) return false;
    const QList<QWidget *> inside = content->findChildren<QWidget *>();
    return std::any_of(inside.cbegin(), inside.cend(), [content](const QWidget *w) {
        return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(content);
    });
}

// A page area whose content holds a Tab stop takes none itself: Tab goes
// straight to the control, so the area, which has no name, is never
// reported focused. Holding only text, it is the Tab stop that scrolls.
// Kept up to date as controls come, go, show, hide or are disabled, once
// per turn of the loop for all areas whose content changed.
class TabStopKeeper final : public QObject {
public:
    static TabStopKeeper *instance()
    {
        static TabStopKeeper *keeper = nullptr;
        if (!keeper && qApp) {
            keeper = new TabStopKeeper(qApp);
            qApp->installEventFilter(keeper);
        }
        return keeper;
    }

    void watch(QScrollArea *area)
    {
        m_areas.insert(area);
        connect(area, &QObject::destroyed, this, [this](QObject *gone) {
            m_areas.remove(gone);
            m_dirty.remove(gone);
        });
        update(area);
    }

    static void update(QScrollArea *area)
    {
        const Qt::FocusPolicy policy = holdsTabStop(area->widget()) ? Qt::NoFocus : Qt::TabFocus;
        if (area->focusPolicy() != policy) area->setFocusPolicy(policy);
    }

    // Brought up to date at once: before Tab moves the focus, and before
    // an area takes it by other means.
    void flush()
    {
        m_queued = false;
        const QSet<QObject *> dirty = std::exchange(m_dirty, {});
        for (QObject *area : dirty)
            if (m_areas.contains(area)) update(static_cast<QScrollArea *>(area));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !m_dirty.isEmpty()) flush();
            return false;
        }
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::EnabledChange:
            break;
        default:
            return false;
        }
        if (m_areas.isEmpty() || !watched->isWidgetType()) return false;
        // Compared as objects, not cast: a widget being destroyed still
        // tells of its children.
        for (QObject *o = watched; o; o = o->parent()) {
            if (!m_areas.contains(o)) continue;
            m_dirty.insert(o);
            if (!m_queued) {
                m_queued = true;
                QMetaObject::invokeMethod(this, &TabStopKeeper::flush, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    using QObject::QObject;

    QSet<QObject *> m_areas;
    QSet<QObject *> m_dirty;
    bool m_queued = false;
};

// The ring, and with a scroll area given, the passing on of the focus. A
// page's area draws the ring over its own edge (its content keeps a margin);
// a text view's would cross its letters, so it goes round the view, in the
// view's parent.
class KeyboardScroll final : public QObject {
public:
    KeyboardScroll(QAbstractScrollArea *area, QScrollArea *passing)
        : QObject(area), m_area(area), m_passing(passing)
    {
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn: {
            if (m_passing)
                if (TabStopKeeper *keeper = TabStopKeeper::instance()) keeper->flush();
            if (!m_passing || !holdsTabStop(m_passing->widget())) {
                if (!m_ring) {
                    QWidget *outside = m_area->parentWidget();
                    m_ring = new ScrollFocusRing(m_passing || !outside ? m_area : outside);
                }
                place();
                m_ring->raise();
                m_ring->show();
                return false;
            }
            // Onwards in the direction the user was moving.
            const bool back = static_cast<QFocusEvent *>(event)->reason() == Qt::BacktabFocusReason;
            QKeyEvent key(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                          back ? Qt::ShiftModifier : Qt::NoModifier);
            QCoreApplication::sendEvent(m_area, &key);
            return true;
        }
        case QEvent::FocusOut:
        case QEvent::Hide:
            if (m_ring) m_ring->hide();
            return false;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_ring) place();
            return false;
        default:
            return false;
        }
    }

private:
    void place()
    {
        if (m_ring->parentWidget() == m_area) {
            m_ring->setGeometry(m_area->rect());
            return;
        }
        const QRect around = m_area->geometry().adjusted(-3, -3, 3, 3);
        m_ring->setGeometry(m_ring->parentWidget() ? around.intersected(m_ring->parentWidget()->rect()) : around);
    }

    QAbstractScrollArea *m_area;
    QScrollArea *m_passing;
    QPointer<ScrollFocusRing> m_ring;
};

// What a control scrolled into view shows around it.
constexpr int kFocusRoom = 16;

bool isPageArea(const QWidget *w)
{
    return w->property(kScrollsWithKeyboard).toBool() && qobject_cast<const QScrollArea *>(w);
}

// The page area that the keys move for a focus at `focus`: the nearest one
// around it, else, from the nearest part of the page that holds one (a
// bar fixed under the page's scrolling column), the tallest of those shown.
QScrollArea *pageAreaFor(QWidget *focus)
{
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        if (isPageArea(w)) return static_cast<QScrollArea *>(w);
        if (w->isWindow()) break;
    }
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        QScrollArea *best = nullptr;
        for (QScrollArea *area : w->findChildren<QScrollArea *>()) {
            // Behind an overlay a page is disabled: the keys are the overlay's.
            if (!isPageArea(area) || !area->isVisible() || !area->isEnabled()) continue;
            if (area->verticalScrollBar()->maximum() <= 0) continue;
            if (!best || area->height() > best->height()) best = area;
        }
        if (best || w->isWindow()) return best;
    }
    return nullptr;
}

// Keys no control took and the focus moving onto a control: Page Up and
// Page Down, Home and End scroll the page that holds the focus, and a
// control that takes the focus is scrolled into view (Tab from outside an
// area, a control built again, the focus given back after a dialog).
class PageKeys final : public QObject {
public:
    static void install()
    {
        static PageKeys *keys = nullptr;
        if (keys || !qApp) return;
        keys = new PageKeys(qApp);
        qApp->installEventFilter(keys);
        connect(qApp, &QApplication::focusChanged, keys, &PageKeys::focusMoved);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        // The window receives a key only when none of the focus widget's
        // ancestors took it: a text field keeps Home and End, a list its
        // page keys.
        if (!static_cast<QWidget *>(watched)->isWindow()) return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & ~(Qt::KeypadModifier)) return false;
        QScrollBar::SliderAction action;
        switch (key->key()) {
        case Qt::Key_PageUp: action = QScrollBar::SliderPageStepSub; break;
        case Qt::Key_PageDown: action = QScrollBar::SliderPageStepAdd; break;
        case Qt::Key_Home: action = QScrollBar::SliderToMinimum; break;
        case Qt::Key_End: action = QScrollBar::SliderToMaximum; break;
        default: return false;
        }
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus->window() != watched) return false;
        QScrollArea *area = pageAreaFor(focus);
        if (!area) return false;
        area->verticalScrollBar()->triggerAction(action);
        return true;
    }

private:
    using QObject::QObject;

    void focusMoved(QWidget *old, QWidget *now)
    {
        // Not when the window comes back (the user may have scrolled away
        // on purpose), nor for a press, which lands on what is in view.
        if (!old || !now || QGuiApplication::mouseButtons() != Qt::NoButton) return;
        QPointer<QWidget> target(now);
        // After the layout has placed what a rebuild just made.
        QMetaObject::invokeMethod(
            this,
            [target] {
                if (!target || !target->hasFocus()) return;
                // Every area around it, a sideways strip too: Shift+Tab
                // from below enters the theme cards' row at its far end.
                scrollIntoView(target);
            },
            Qt::QueuedConnection);
    }
};

} // namespace

void scrollIntoView(QWidget *target)
{
    for (QWidget *w = target->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(target)) continue;
        // The whole control (ensureWidgetVisible settles for a text box's
        // cursor line, which leaves the box cut); of one larger than the
        // view, its top and leading part.
        const QSize view = area->viewport()->size();
        const QRect box(target->mapTo(area->widget(), QPoint(0, 0)),
                        QSize(std::clamp(target->width(), 1, std::max(1, view.width() - 2 * kFocusRoom)),
                              std::clamp(target->height(), 1, std::max(1, view.height() - 2 * kFocusRoom))));
        area->ensureVisible(box.center().x(), box.center().y(), box.width() / 2 + kFocusRoom,
                            box.height() / 2 + kFocusRoom);
    }
}

void scrollIntoViewWhenLaidOut(QWidget *target)
{
    QPointer<QWidget> t(target);
    QMetaObject::invokeMethod(
        target,
        [t] {
            if (!t) return;
            // A change is taken in by one layout request after another, the
            // innermost first; each may post the next.
            for (int depth = 0; depth < 4; ++depth) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (t && t->isVisible()) scrollIntoView(t);
        },
        Qt::QueuedConnection);
}

void scrollsWithKeyboard(QScrollArea *area)
{
    area->setProperty(kScrollsWithKeyboard, true);
    area->installEventFilter(new KeyboardScroll(area, area));
    PageKeys::install();
    if (TabStopKeeper *keeper = TabStopKeeper::instance())
        keeper->watch(area);
    else
        area->setFocusPolicy(Qt::TabFocus);
}

void showsFocusRing(QAbstractScrollArea *area)
{
    area->installEventFilter(new KeyboardScroll(area, nullptr));
}

bool passesFocusOn(const QScrollArea *area)
{
    return area->property(kScrollsWithKeyboard).toBool() && holdsTabStop(area->widget());
}

QWidget *BaseScrollBehavior::apply(QAbstractScrollArea *area, Qt::Orientation axis) const
{
    // Touch drags scroll by themselves; every other pointer drags here.
    area->viewport()->installEventFilter(new DragScroller(area));
    return buildScrollbar(area, axis);
}

QWidget *BaseScrollBehavior::buildScrollbar(QAbstractScrollArea *area, Qt::Orientation axis) const
{
    // This platform is always a desktop one.
    if (axis == Qt::Vertical) return new CommonScrollBar(area);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

QWidget *HiddenBarScrollBehavior::buildScrollbar(QAbstractScrollArea *area, Qt::Orientation) const
{
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

std::optional<BallisticSimulation> NextClampingScrollPhysics::createBallisticSimulation(const ScrollPosition &position,
                                                                                       double velocity) const
{
    using Kind = BallisticSimulation::Kind;
    if (position.outOfRange()) {
        const double end = position.pixels > position.maxExtent ? position.maxExtent : position.minExtent;
        return BallisticSimulation{Kind::spring, end, end, std::min(0.0, velocity)};
    }
    if (std::abs(velocity) < toleranceVelocity) return std::nullopt;
    if (velocity > 0 && position.pixels >= position.maxExtent) return std::nullopt;
    if (velocity < 0 && position.pixels <= position.minExtent) return std::nullopt;
    return BallisticSimulation{Kind::fling, position.pixels, position.pixels, velocity};
}
