#include "widgets/scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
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

} // namespace

void scrollsWithKeyboard(QScrollArea *area)
{
    area->setFocusPolicy(Qt::TabFocus);
    area->setProperty(kScrollsWithKeyboard, true);
    area->installEventFilter(new KeyboardScroll(area, area));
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
