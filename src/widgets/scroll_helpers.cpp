/*
 * Gives a scroll area a thin bar that is painted only while in use, and keeps a growing list at
 * its end while following is on. The wrapper swaps the bar in and the box around it then listens
 * to that bar, so the wrapper must be complete before the box is built. A rebuild by the owner
 * ends in apply(), which decides whether a run to the end starts. User scrolling goes the other
 * way, out through a callback; the box's own follow state changes only with the owner's next
 * rebuild.
 */
#include "widgets/scroll_helpers.h"

#include "common/color_ext.h"
#include "common/timer_source.h"
#include "widgets/curves.h"
#include "widgets/theme.h"

#include <QPainter>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace scrollsize;

ThinScrollBar::ThinScrollBar(Qt::Orientation o, QWidget *parent) : QScrollBar(o, parent)
{
    setAttribute(Qt::WA_Hover);
    // A change at 5000 ms repaints now and again about 1000 ms later, when isShowing() has turned
    // false and the thumb goes. After another change at 5400 the first timer finds an age of 600,
    // so the thumb stays until the second timer.
    connect(this, &QScrollBar::valueChanged, this, [this] {
        m_lastActivity = TimerSource::current().nowMs();
        update();
        TimerSource::current().singleShot(kShowMs, this, [this] { update(); });
    });
}

QSize ThinScrollBar::sizeHint() const
{
    return orientation() == Qt::Vertical ? QSize(kThickness, 0) : QSize(0, kThickness);
}

bool ThinScrollBar::isShowing() const
{
    return m_hovered || isSliderDown() || TimerSource::current().nowMs() - m_lastActivity < kShowMs;
}

void ThinScrollBar::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void ThinScrollBar::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void ThinScrollBar::paintEvent(QPaintEvent *)
{
    if (!isShowing() || maximum() <= minimum()) return;
    // The thumb where the style hit-tests it, so dragging it works.
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    QRectF r = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    // Position and length along the bar stay the style's; only the extent across it is stretched
    // to the full thickness.
    if (orientation() == Qt::Vertical)
        r = QRectF(0, r.top(), width(), r.height());
    else
        r = QRectF(r.left(), 0, r.width(), height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colorext::opacity60(Theme::colors(this).onSurfaceVariant));
    p.drawRoundedRect(r, kRadius / 2.0, kRadius / 2.0);
}

CommonScrollBar::CommonScrollBar(QAbstractScrollArea *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
    // The area owns the new bar and deletes the one it had, so no pointer to the earlier bar may
    // be kept.
    child->setVerticalScrollBar(new ThinScrollBar(Qt::Vertical, child));
}

ScrollToEndBox::ScrollToEndBox(CommonScrollBar *child, std::function<void()> onFollowCancelled, QWidget *parent)
    : QWidget(parent), m_scrollable(child->scrollable()), m_onFollowCancelled(std::move(onFollowCancelled)),
      m_animation(new AnimationController(kToEndMs, this))
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
    if (m_scrollable) {
        // The wheel reaches the viewport and keys reach the area, so both are watched. Dragging
        // the bar emits actionTriggered, which setValue() does not, so the animation below is not
        // taken for the user.
        m_scrollable->viewport()->installEventFilter(this);
        m_scrollable->installEventFilter(this);
        connect(m_scrollable->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { userScrolled(); });
    }
    connect(m_animation, &AnimationController::valueChanged, this, [this](double v) {
        if (!m_scrollable) return;
        // Heads for the maximum as it stands at each step.
        QScrollBar *bar = m_scrollable->verticalScrollBar();
        // From 100 towards 500, an eased 0.5 gives 300; if the maximum has grown to 700 by then,
        // it gives 400.
        bar->setValue(int(std::lround(curves::lerp(m_animFrom, bar->maximum(), curves::easeOut(v)))));
    });
}

void ScrollToEndBox::userScrolled()
{
    if (!m_isFastToEnd && m_onFollowCancelled) m_onFollowCancelled();
}

bool ScrollToEndBox::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Wheel) userScrolled();
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
            key == Qt::Key_Home || key == Qt::Key_End)
            userScrolled();
    }
    return false;
}

void ScrollToEndBox::apply(bool itemsChanged, bool followEnd)
{
    const bool wasBuilt = m_built;
    const bool oldFollow = m_followEnd;
    m_built = true;
    m_followEnd = followEnd;
    // The first build only records; following starts with a change.
    if (!wasBuilt || !followEnd) return;
    // Turning following on runs to the end even when the items are the same.
    if (!oldFollow) {
        fastToEnd();
        return;
    }
    if (itemsChanged) tryToEnd({});
}

void ScrollToEndBox::tryToEnd(std::function<void()> done)
{
    // After this frame, so the new items are laid out.
    QTimer::singleShot(0, this, [this, done] {
        QScrollBar *bar = m_scrollable ? m_scrollable->verticalScrollBar() : nullptr;
        // With nothing to animate, done must still run, or fastToEnd() would leave its flag set.
        if (!bar || bar->value() == bar->maximum()) {
            if (done) done();
            return;
        }
        m_animFrom = bar->value();
        m_animation->setValue(0.0);
        // The handler holds its own connection so that it can drop it at the first end, and done
        // runs once for this run.
        auto conn = std::make_shared<QMetaObject::Connection>();
        *conn = connect(m_animation, &AnimationController::statusChanged, this, [conn, done](AnimationController::Status s) {
            if (s != AnimationController::Status::completed && s != AnimationController::Status::dismissed) return;
            QObject::disconnect(*conn);
            if (done) done();
        });
        m_animation->forward();
    });
}

void ScrollToEndBox::fastToEnd()
{
    // Set before the deferred start, so a user scroll in between does not cancel following either.
    m_isFastToEnd = true;
    tryToEnd([this] { m_isFastToEnd = false; });
}
