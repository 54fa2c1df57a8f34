/*
 * Child-holding boxes and small indicators that animate: children swapped or slid, a one-time
 * entrance, a lifted row, a long-press shrink, an expand arrow and a turning star. Controllers run
 * a value between 0 and 1; their valueChanged signal drives repainting or relayout, and
 * statusChanged does the work due when a run starts or ends. The looks functions turn such a value
 * into opacity, scale and turns, which paintLook() applies to a pixmap. A snapshot that stands in
 * for a hidden child is dropped when the real child is shown again.
 */
#include "widgets/animated_boxes.h"

#include "common/color_ext.h"
#include "common/timer_source.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <cmath>
#include <numbers>

using namespace animtiming;

namespace looks {

// The arriving child stays invisible until its value passes kFadeThroughSplit, while the leaving
// one fades over that same share of its own way out. Started together with equal durations, as
// setChild() does from rest, the two do not overlap. The leaving child keeps its full size.
ChildLook fadeThrough(double value, bool incoming)
{
    if (incoming) {
        const double e = curves::decelerate(curves::interval(value, kFadeThroughSplit, 1.0));
        if (value <= kFadeThroughSplit) return {0.0, kFadeThroughScale, 0};
        return {e, curves::lerp(kFadeThroughScale, 1.0, e), 0};
    }
    // Leaving: its value runs from 1 down to 0; fade out over the first 30 %.
    const double gone = 1.0 - value;
    return {1.0 - curves::accelerate(curves::interval(gone, 0.0, kFadeThroughSplit)), 1.0, 0};
}

// With a = 0 the child has opacity 0.6, no size and 0.8 of a turn (288 degrees); with a = 1 it is
// opaque, full size and at one whole turn, which is upright again. The back curves swing outside
// 0..1, so the opacity is clamped while scale and turns keep the overshoot.
ChildLook fadeRotationScale(double value, bool incoming)
{
    const double a = incoming ? curves::easeOutBack(value) : curves::easeInBack(value);
    return {std::clamp(0.6 + 0.4 * a, 0.0, 1.0), a, 0.8 + 0.2 * a};
}

// The two back curves are assigned the other way round from fadeRotationScale(). The opacity needs
// the clamp because they leave 0..1; the scale is left to overshoot.
ChildLook fadeScale(double value, bool incoming)
{
    const double a = incoming ? curves::easeInBack(value) : curves::easeOutBack(value);
    return {std::clamp(a, 0.0, 1.0), kFadeScaleFrom + (1.0 - kFadeScaleFrom) * a, 0};
}

// The value is eased first, and both parts build on the result: the opacity is full once e reaches
// kEnterFadePart and is capped there, while the scale goes on growing until the end.
ChildLook fadeScaleEnter(double value)
{
    const double e = curves::easeInOut(value);
    return {std::min(e / kEnterFadePart, 1.0), kEnterScaleFrom + (1.0 - kEnterScaleFrom) * curves::decelerate(e), 0};
}

// Counted in whole turns, as the painters multiply by 360: a value of 1 gives 0.5, so the icon
// ends upside down at 180 degrees.
double expandTurns(double value)
{
    return 0.5 * curves::fastOutSlowIn(value);
}

// The result is usually not a whole number; starPath() copes with that by narrowing its last
// point.
double starPoints(double value)
{
    return kMinPoints + (kMaxPoints - kMinPoints) * curves::easeInOut(value);
}

double proxyDecoratorScale(double value)
{
    return 1.0 + kProxyLift * curves::easeInOut(value);
}

} // namespace looks

// Traces a closed outline whose radius swings between the full radius at a tip and innerRatio of
// it in a valley. The count may be fractional: 4.5 points make segments of 80 degrees, four whole
// ones up to 320 and a last one squeezed into the remaining 40. A count of zero or less, or an
// empty box, gives an empty path, which also keeps the division by points valid.
QPainterPath starPath(const QRectF &box, double points, double innerRatio)
{
    QPainterPath path;
    if (points <= 0 || box.isEmpty()) return path;
    // Squash 0.5: the star takes half of a non-square box's aspect ratio.
    const double side = std::min(box.width(), box.height()) / 2.0;
    // For a box of 100 by 60, side is 30, so rx is halfway between 30 and 50, which is 40, and ry
    // stays 30.
    const double rx = curves::lerp(side, box.width() / 2.0, 0.5);
    const double ry = curves::lerp(side, box.height() / 2.0, 0.5);
    const QPointF c = box.center();
    const double segment = 2.0 * std::numbers::pi / points;
    constexpr int samples = 360;
    for (int i = 0; i <= samples; ++i) {
        const double theta = 2.0 * std::numbers::pi * i / samples;
        const double whole = std::floor(theta / segment);
        const double start = whole * segment;
        // The last, partial point is as narrow as the angle left for it.
        const double span = std::min(segment, 2.0 * std::numbers::pi - start);
        // With a whole number of points the last sample can begin a new segment at exactly a full
        // circle, where no angle is left. Taking u as 0 there avoids dividing by zero and lands on
        // a tip, where the outline began.
        const double u = span > 0 ? (theta - start) / span : 0;
        // One cosine wave per point: 1 at both ends of the segment (the tips), 0 in its middle
        // (the valley).
        const double bump = (std::cos(2.0 * std::numbers::pi * u) + 1.0) / 2.0;
        const double r = innerRatio + (1.0 - innerRatio) * bump;
        // Start at the top, clockwise.
        const QPointF pt(c.x() + rx * r * std::sin(theta), c.y() - ry * r * std::cos(theta));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

namespace {

// Draws the pixmap into r, turned and scaled about the centre of r. The painter is moved to that
// centre first, since rotate() and scale() work about the origin; the target is then laid out
// symmetrically around it. The painter's state is restored for the next caller.
void paintLook(QPainter &p, const QPixmap &pm, const QRectF &r, const ChildLook &look)
{
    if (pm.isNull() || look.opacity <= 0) return;
    p.save();
    p.setOpacity(std::clamp(look.opacity, 0.0, 1.0));
    p.translate(r.center());
    if (look.turns != 0) p.rotate(look.turns * 360.0);
    p.scale(look.scale, look.scale);
    // The source rectangle is in the pixmap's own pixels, so a snapshot grabbed at a higher device
    // pixel ratio is still drawn whole.
    p.drawPixmap(QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()), pm, QRectF(QPointF(0, 0), pm.size()));
    p.restore();
}

// Renders the widget at the given geometry, hidden or not, and leaves it there. Polishing and
// activating the layout come before the grab so that the picture has the final style and child
// positions even when the widget has not been shown yet.
QPixmap snapshotOf(QWidget *w, const QRect &geometry)
{
    w->setGeometry(geometry);
    w->ensurePolished();
    if (w->layout()) w->layout()->activate();
    return w->grab();
}

} // namespace

// AnimatedSwitcher -------------------------------------------------------------

AnimatedSwitcher::AnimatedSwitcher(Transition transition, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), m_transition(transition), m_alignment(alignment)
{
}

// The arriving or settled child can only be the last entry, because setChild() marks the current
// one as leaving before it appends another. After setChild(nullptr) the last entry, if one
// remains, is leaving, so the answer is null.
QWidget *AnimatedSwitcher::child() const
{
    if (m_entries.empty() || !m_entries.back()->incoming) return nullptr;
    return m_entries.back()->widget;
}

int AnimatedSwitcher::outgoingCount() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const auto &e) { return !e->incoming; }));
}

// Replaces the child and returns whether the change is animated. Class name and key together
// decide identity: if both match, the new widget takes the old one's place without a transition.
// Otherwise the current entry turns to leaving and a new one is appended. The box becomes the
// child's parent; null just sends the current child away.
bool AnimatedSwitcher::setChild(QWidget *child, const QString &key)
{
    const QString kind = child ? QString::fromLatin1(child->metaObject()->className()) : QString();
    Entry *current = (!m_entries.empty() && m_entries.back()->incoming) ? m_entries.back().get() : nullptr;

    if (current && child && current->kind == kind && current->key == key) {
        // Same kind and key: an update in place.
        if (current->widget != child) {
            // The old widget is destroyed at once, so callers must not hold on to it after passing
            // in a new one of the same kind and key.
            delete current->widget;
            current->widget = child;
            child->setParent(this);
            // During an arrival the snapshot is what is painted, so the replacement stays hidden
            // until settle() shows it at the end.
            child->setVisible(current->controller->value() >= 1.0);
        }
        layoutChildren();
        updateGeometry();
        return false;
    }

    // Off screen the change is made at once: no snapshot is painted and
    // nothing animates that nobody sees.
    const bool onScreen = isVisible();
    // A first child with nothing to replace appears without a transition. A child set while an
    // earlier one is still leaving does animate, even though there is no current child.
    const bool animate = onScreen && (current != nullptr || outgoingCount() > 0);
    if (current) {
        current->incoming = false;
        if (current->widget) {
            // An entry still on its way in already has a snapshot, which is kept. A settled one
            // dropped its own, so a new picture is taken before the widget is hidden.
            if (onScreen && current->snapshot.isNull())
                current->snapshot = snapshotOf(current->widget, childRect(current->widget));
            current->widget->hide();
        }
        // The change of value can run settle(), which may erase this entry, so current must not be
        // used below this point.
        if (onScreen)
            current->controller->reverse();
        else
            current->controller->setValue(0.0); // settle() removes it
    }
    if (child) {
        auto e = std::make_unique<Entry>();
        e->widget = child;
        e->kind = kind;
        e->key = key;
        e->controller = new AnimationController(kSwitcherMs, this);
        child->setParent(this);
        Entry *raw = e.get();
        // The entry's signals are connected before its controller starts, and the entry is in the
        // list by then too, so that settle() finds it when the status changes. The raw pointer
        // stays valid because the list holds the entry through a unique_ptr.
        connect(e->controller, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
        connect(e->controller, &AnimationController::statusChanged, this, [this](AnimationController::Status) { settle(); });
        m_entries.push_back(std::move(e));
        if (animate) {
            raw->snapshot = snapshotOf(child, childRect(child));
            child->hide();
            raw->controller->forward();
        } else {
            raw->controller->setValue(1.0);
            child->show();
        }
    }
    layoutChildren();
    updateGeometry();
    update();
    return animate;
}

// Runs on a status change of any entry's controller and tidies the whole list. Removing a leaving
// entry also releases the room it held in sizeHint(), hence the new layout at the end.
void AnimatedSwitcher::settle()
{
    // Leaving children go once their way out ends; the arriving one shows
    // itself once it is fully in.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry &e = **it;
        if (!e.incoming && e.controller->status() == AnimationController::Status::dismissed) {
            if (e.widget) e.widget->deleteLater();
            // This may be running inside a signal of this very controller, so it is deleted later
            // rather than on the spot.
            e.controller->deleteLater();
            it = m_entries.erase(it);
            continue;
        }
        if (e.incoming && e.controller->status() == AnimationController::Status::completed) {
            // Without a snapshot paintEvent() skips the entry, and from here on the real widget
            // paints itself.
            e.snapshot = QPixmap();
            if (e.widget) e.widget->show();
        }
        ++it;
    }
    layoutChildren();
    updateGeometry();
    update();
}

ChildLook AnimatedSwitcher::lookOf(const Entry &e) const
{
    const double v = e.controller->value();
    switch (m_transition) {
    case Transition::fadeThrough:
        return looks::fadeThrough(v, e.incoming);
    case Transition::fadeRotationScale:
        return looks::fadeRotationScale(v, e.incoming);
    case Transition::fadeScale:
        return looks::fadeScale(v, e.incoming);
    }
    return {};
}

// Takes the size hint, at least the minimum hint, stretches it along directions whose policy
// expands, and cuts it to this box before aligning. In a box of 200 by 40, a non-expanding child
// hinting 260 by 24 gets 200 by 24, and vertical centring puts it at y = 8.
QRect AnimatedSwitcher::childRect(const QWidget *w) const
{
    QSize s = w->sizeHint().expandedTo(w->minimumSizeHint());
    if (w->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) s.setWidth(width());
    if (w->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag) s.setHeight(height());
    s = s.boundedTo(size());
    return QStyle::alignedRect(layoutDirection(), m_alignment, s, rect());
}

void AnimatedSwitcher::layoutChildren()
{
    for (auto &e : m_entries) {
        if (e->widget) e->widget->setGeometry(childRect(e->widget));
    }
}

// Leaving children count until settle() removes them, so the box does not shrink in
// mid-transition: a leaving 100 by 20 and an arriving 60 by 40 ask for 100 by 40, then for 60 by
// 40.
QSize AnimatedSwitcher::sizeHint() const
{
    QSize s(0, 0);
    for (const auto &e : m_entries) {
        if (e->widget) s = s.expandedTo(e->widget->sizeHint());
    }
    return s;
}

QSize AnimatedSwitcher::minimumSizeHint() const
{
    QSize s(0, 0);
    for (const auto &e : m_entries) {
        if (e->widget) s = s.expandedTo(e->widget->minimumSizeHint());
    }
    return s;
}

void AnimatedSwitcher::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

// Paints only entries in transition, in list order, so the arriving child is drawn over the
// leaving ones.
void AnimatedSwitcher::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    for (const auto &e : m_entries) {
        if (e->snapshot.isNull()) continue;
        const QRect r = e->widget ? e->widget->geometry() : rect();
        paintLook(p, e->snapshot, r, lookOf(*e));
    }
}

FadeThroughBox::FadeThroughBox(QWidget *child, Qt::Alignment alignment, QWidget *parent)
    : AnimatedSwitcher(Transition::fadeThrough, alignment, parent)
{
    // The box is not visible during construction, so the first child is put in place without a
    // transition.
    if (child) setChild(child);
}

FadeRotationScaleBox::FadeRotationScaleBox(QWidget *child, Qt::Alignment alignment, QWidget *parent)
    : AnimatedSwitcher(Transition::fadeRotationScale, alignment, parent)
{
    if (child) setChild(child);
}

FadeScaleBox::FadeScaleBox(QWidget *child, Qt::Alignment alignment, QWidget *parent)
    : AnimatedSwitcher(Transition::fadeScale, alignment, parent)
{
    if (child) setChild(child);
}

// FadeScaleEnterBox ------------------------------------------------------------

FadeScaleEnterBox::FadeScaleEnterBox(QWidget *child, QWidget *parent)
    : QWidget(parent), m_child(child), m_controller(new AnimationController(kEnterMs, this))
{
    child->setParent(this);
    // The child is hidden while the entrance runs, so the first tick takes the snapshot that
    // paintEvent() needs; later ticks reuse it.
    connect(m_controller, &AnimationController::valueChanged, this, [this] {
        // Taken outside painting: grabbing renders the child.
        if (m_snapshot.isNull() && m_child && m_controller->isAnimating()) m_snapshot = snapshotOf(m_child, rect());
        update();
    });
    connect(m_controller, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
        if (s == AnimationController::Status::completed && m_child) {
            m_snapshot = QPixmap();
            m_child->show();
        }
    });
}

QSize FadeScaleEnterBox::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QSize();
}

// Plays the entrance on the first show only. Being hidden and shown again leaves the child as it
// is, because m_played stays set.
void FadeScaleEnterBox::showEvent(QShowEvent *)
{
    if (m_played || !m_child) return;
    m_played = true;
    m_child->hide();
    m_controller->forward();
}

void FadeScaleEnterBox::resizeEvent(QResizeEvent *)
{
    if (m_child) m_child->setGeometry(rect());
}

void FadeScaleEnterBox::paintEvent(QPaintEvent *)
{
    if (!m_child || !m_controller->isAnimating() || m_snapshot.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    paintLook(p, m_snapshot, rect(), looks::fadeScaleEnter(m_controller->value()));
}

// AnimatedCrossSlide -----------------------------------------------------------

QString crossSlideStateText(CrossSlideState s)
{
    return s == CrossSlideState::showFirst ? QStringLiteral("CrossSlideState.showFirst")
                                           : QStringLiteral("CrossSlideState.showSecond");
}

// Neither child may be null here, as both are given their new parent unchecked. The starting value
// is set before the signals are connected, so the two calls at the end do the first stacking and
// placing.
AnimatedCrossSlide::AnimatedCrossSlide(QWidget *first, QWidget *second, CrossSlideState state, Options options,
                                       QWidget *parent)
    : QWidget(parent), m_first(first), m_second(second), m_state(state), m_options(options),
      m_controller(new AnimationController(options.durationMs, this))
{
    for (QWidget *w : {first, second}) w->setParent(this);
    m_controller->setValue(state == CrossSlideState::showSecond ? 1.0 : 0.0);
    // The size hint follows the animation too, so the parent layout is told at each tick and not
    // just at the end.
    connect(m_controller, &AnimationController::valueChanged, this, [this] {
        relayout();
        updateGeometry();
    });
    connect(m_controller, &AnimationController::statusChanged, this, [this] {
        restack();
        relayout();
        updateGeometry();
    });
    restack();
    relayout();
}

// The controller's direction follows the state. A change during a slide turns it round through the
// same controller instead of starting a second one.
void AnimatedCrossSlide::setState(CrossSlideState s)
{
    if (s == m_state) return;
    m_state = s;
    if (s == CrossSlideState::showSecond)
        m_controller->forward();
    else
        m_controller->reverse();
}

void AnimatedCrossSlide::setDuration(int ms)
{
    m_options.durationMs = ms;
    m_controller->setDuration(ms);
}

// Takes a child that is not null and deletes the previous one immediately. Restacking gives the
// new widget the mouse and visibility settings of its place, above or below.
void AnimatedCrossSlide::setSecondChild(QWidget *second)
{
    if (m_second == second) return;
    delete m_second;
    m_second = second;
    second->setParent(this);
    restack();
    relayout();
    updateGeometry();
}

// The share of the first child in view: 1 at rest in showFirst, falling as the controller's value
// rises. It sets both position and opacity in relayout().
double AnimatedCrossSlide::firstValue() const
{
    return 1.0 - m_options.firstCurve.transform(m_controller->value());
}

double AnimatedCrossSlide::secondValue() const
{
    return m_options.secondCurve.transform(m_controller->value());
}

// The child being slid in counts as the top one from the start of the run, not from its end.
QWidget *AnimatedCrossSlide::topChild() const
{
    return m_controller->isForwardOrCompleted() ? m_second : m_first;
}

// Puts the child of the current direction on top and lets the mouse pass through the other, so
// that clicks during a slide do not reach the one going away.
void AnimatedCrossSlide::restack()
{
    QWidget *top = topChild();
    QWidget *bottom = top == m_first ? m_second : m_first;
    if (!top || !bottom) return;
    top->raise();
    top->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    bottom->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    top->show();
    // The child below only shows while the slide runs.
    bottom->setVisible(m_controller->isAnimating());
    // While it slides out the lower child is still visible and would go on taking keys, so focus
    // held by a widget inside it is moved to the top child.
    if (m_options.excludeBottomFocus && bottom->isAncestorOf(QApplication::focusWidget())) top->setFocus();
}

QSize AnimatedCrossSlide::sizeHint() const
{
    const QSize a = m_first ? m_first->sizeHint() : QSize();
    const QSize b = m_second ? m_second->sizeHint() : QSize();
    const double t = m_options.sizeCurve.transform(m_controller->value());
    return QSize(int(std::lround(curves::lerp(a.width(), b.width(), t))), int(std::lround(curves::lerp(a.height(), b.height(), t))));
}

void AnimatedCrossSlide::resizeEvent(QResizeEvent *)
{
    relayout();
}

namespace {

// An opacity effect only while the child is see-through: effects at rest
// would disturb snapshots of the whole popup.
void setOpacity(QWidget *w, double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    // The widget owns its effect: setting null or another effect deletes the old one. The pointer
    // must therefore not be used after either call.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect());
    if (opacity >= 1.0) {
        if (effect) w->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace

// Places both children by their shares. At a width of 300, shares of 0.25 and 0.75 put the first
// at x = -225 and the second at x = 75, edge to edge. Heights come from the children's own hints,
// so a child taller than the box is clipped while the box's hint moves between the two sizes.
void AnimatedCrossSlide::relayout()
{
    const int w = width();
    if (m_first) {
        const int h = m_first->sizeHint().height();
        m_first->setGeometry(int(std::lround((-1.0 + firstValue()) * w)), 0, w, h);
        setOpacity(m_first, firstValue());
    }
    if (m_second) {
        const int h = m_second->sizeHint().height();
        m_second->setGeometry(int(std::lround((1.0 - secondValue()) * w)), 0, w, h);
        setOpacity(m_second, secondValue());
    }
    if (m_controller->isAnimating()) {
        if (m_first) m_first->show();
        if (m_second) m_second->show();
    }
}

// CommonProxyDecorator ----------------------------------------------------------

CommonProxyDecorator::CommonProxyDecorator(QWidget *child, QWidget *parent)
    : QWidget(parent), m_child(child), m_controller(new AnimationController(kProxyLiftMs, this))
{
    // A picture of the row: it takes no input and no focus.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    if (m_child) {
        m_child->setParent(this);
        m_child->hide();
    }
    connect(m_controller, &AnimationController::valueChanged, this, [this] { update(); });
    // The decorator ends its own life once it has sunk back, so whoever calls drop() must not rely
    // on the pointer afterwards.
    connect(m_controller, &AnimationController::statusChanged, this, [this](AnimationController::Status st) {
        if (st == AnimationController::Status::dismissed) deleteLater();
    });
}

double CommonProxyDecorator::scale() const
{
    return looks::proxyDecoratorScale(m_controller->value());
}

// Covers the row, given in the parent's coordinates, with a margin for the lift. The snapshot is
// renewed only when the row's size changes, so following a drag costs no new grab.
void CommonProxyDecorator::placeOver(const QRect &rowGeometry)
{
    if (rowGeometry.size() != m_row.size() && m_child) m_snapshot = snapshotOf(m_child, QRect(QPoint(), rowGeometry.size()));
    m_row = rowGeometry;
    // Room for the full lift on every side.
    const int dx = int(std::ceil(rowGeometry.width() * kProxyLift / 2)) + 1;
    // Half of the growth falls on either side, rounded up, with one pixel to spare: 300 pixels at
    // a lift of 0.05 would give 7.5, then 8, then 9.
    const int dy = int(std::ceil(rowGeometry.height() * kProxyLift / 2)) + 1;
    setGeometry(rowGeometry.adjusted(-dx, -dy, dx, dy));
    update();
}

void CommonProxyDecorator::lift()
{
    m_controller->forward();
}

void CommonProxyDecorator::drop()
{
    // With nothing to sink back from, deletion is asked for directly instead of waiting for the
    // controller to report the end.
    if (m_controller->value() <= 0.0) {
        deleteLater();
        return;
    }
    m_controller->reverse();
}

void CommonProxyDecorator::paintEvent(QPaintEvent *)
{
    if (m_snapshot.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Both m_row and pos() are in the parent's coordinates; their difference places the row inside
    // this widget, past the margin added by placeOver().
    const QRectF row(QPointF(m_row.topLeft() - pos()), QSizeF(m_row.size()));
    paintLook(p, m_snapshot, row, ChildLook{1.0, scale(), 0});
}

// EffectGestureDetector ---------------------------------------------------------

// Draws the shrunken child over the real one, which keeps receiving input.
class EffectGestureDetector::Overlay : public QWidget {
public:
    explicit Overlay(EffectGestureDetector *owner) : QWidget(owner), m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    QPixmap snapshot;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The real child stays visible underneath, so the surface colour has to cover it;
        // otherwise its edges would show around the shrunken picture.
        p.fillRect(rect(), Theme::colors(this).surface);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        paintLook(p, snapshot, rect(), {1.0, m_owner->scale(), 0});
    }

private:
    EffectGestureDetector *m_owner;
};

EffectGestureDetector::EffectGestureDetector(QWidget *child, std::function<void()> onLongPress, QWidget *parent)
    : QWidget(parent), m_child(child), m_onLongPress(std::move(onLongPress)),
      m_controller(new AnimationController(kPressMs, this)), m_overlay(new Overlay(this))
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
    watch(child);
    // The overlay is on view for as long as the value is above 0, the way back included. It is
    // resized and raised at each tick to stay over the child.
    connect(m_controller, &AnimationController::valueChanged, this, [this] {
        m_overlay->setVisible(m_controller->value() > 0);
        m_overlay->setGeometry(rect());
        m_overlay->raise();
        m_overlay->update();
    });
}

double EffectGestureDetector::scale() const
{
    return 1.0 - (1.0 - kPressedScale) * curves::easeOut(m_controller->value());
}

// Mouse events go to the innermost widget first, so the filter is put on the child and its present
// descendants. Widgets added later are not covered unless watch() runs again.
void EffectGestureDetector::watch(QWidget *w)
{
    w->installEventFilter(this);
    for (QWidget *c : w->findChildren<QWidget *>()) c->installEventFilter(this);
}

void EffectGestureDetector::setPressed(bool pressed)
{
    if (pressed) {
        // The picture is taken before the controller starts, because the overlay appears with its
        // first change. Releasing keeps that picture for the way back.
        m_overlay->snapshot = m_child ? m_child->grab() : QPixmap();
        m_controller->forward();
    } else {
        m_controller->reverse();
    }
}

// Watches the child's mouse events without taking them, except for the release that ends a long
// press. A left press starts the countdown, and moving too far or letting go cancels it.
bool EffectGestureDetector::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton) break;
        // Global coordinates are used because press and move may arrive through different widgets,
        // each with its own local origin.
        m_pressPos = me->globalPosition().toPoint();
        m_longPressed = false;
        // A press ignored by an inner widget is passed on to its parent and comes through here
        // again; cancelling first leaves just one countdown running.
        if (m_timer) m_timer->cancel();
        m_timer = TimerSource::current().singleShot(animtiming::kLongPressMs, this, [this] {
            m_longPressed = true;
            setPressed(true);
            if (m_onLongPress) m_onLongPress();
        });
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (m_timer && (me->globalPosition().toPoint() - m_pressPos).manhattanLength() > QApplication::startDragDistance())
            m_timer->cancel();
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_timer) m_timer->cancel();
        if (m_longPressed) {
            m_longPressed = false;
            setPressed(false);
            return true; // the end of a long press is not a tap
        }
        break;
    default:
        break;
    }
    return false;
}

// CommonExpandIcon ---------------------------------------------------------------

CommonExpandIcon::CommonExpandIcon(bool isExpanded, QWidget *parent)
    : QWidget(parent), m_expanded(isExpanded), m_controller(new AnimationController(kExpandMs, this))
{
    m_controller->setValue(isExpanded ? 1.0 : 0.0);
    connect(m_controller, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

void CommonExpandIcon::setExpanded(bool expanded)
{
    if (expanded == m_expanded) return;
    m_expanded = expanded;
    if (expanded)
        m_controller->forward();
    else
        m_controller->reverse();
}

double CommonExpandIcon::turns() const
{
    return looks::expandTurns(m_controller->value());
}

void CommonExpandIcon::setOnTonal(bool onTonal)
{
    m_onTonal = onTonal;
    update();
}

// Rotates about the centre of the widget, so the glyph turns in place. The disabled colour
// overrides the tonal one.
void CommonExpandIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(turns() * 360.0);
    const auto &c = Theme::colors(this);
    QColor color = m_onTonal ? c.onSecondaryContainer : c.onSurfaceVariant;
    if (!isEnabled()) color = colorext::withAlpha(c.onSurface, 97);
    icons::paint(p, IconGlyph::expandMore, QRectF(-side / 2, -side / 2, side, side), color);
}

// ExpandButton -------------------------------------------------------------------

ExpandButton::ExpandButton(bool isExpanded, QWidget *parent)
    : QAbstractButton(parent), m_icon(new CommonExpandIcon(isExpanded, this))
{
    m_icon->setOnTonal(true);
    // Clicks on the icon have to fall through to the button beneath it.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

void ExpandButton::resizeEvent(QResizeEvent *)
{
    m_icon->setGeometry((width() - 24) / 2, (height() - 24) / 2, 24, 24);
}

// Draws the disc and, over it, a faint layer for the pressed state or else for hover and focus. A
// transparent layer is skipped. The icon is a child widget and so is painted on top of both.
void ExpandButton::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? c.secondaryContainer : colorext::withAlpha(c.onSurface, 31));
    p.drawEllipse(QRectF(rect()));
    QColor layer = c.onSecondaryContainer;
    if (isDown()) layer.setAlphaF(0.10);
    else if (underMouse() || hasFocus()) layer.setAlphaF(0.08);
    else layer = Qt::transparent;
    if (layer.alpha()) {
        p.setBrush(layer);
        p.drawEllipse(QRectF(rect()));
    }
}

// CommonCircleLoading ------------------------------------------------------------

CommonCircleLoading::CommonCircleLoading(QWidget *parent)
    : QWidget(parent), m_rotate(new AnimationController(kRotateMs, this)), m_points(new AnimationController(kPointsMs, this))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(m_rotate, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    // Repaints for this controller only if the point count differs from the one last drawn, which
    // paintEvent() records.
    connect(m_points, &AnimationController::valueChanged, this, [this] {
        if (points() != m_paintedPoints) update();
    });
    m_rotate->repeat(false);
    m_points->repeat(true);
}

double CommonCircleLoading::points() const
{
    return looks::starPoints(m_points->value());
}

double CommonCircleLoading::turns() const
{
    return m_rotate->value();
}

// The focus ring is drawn before the painter is rotated, so it stands still while the star turns.
// Moving to the centre, rotating and moving back lets the star be given in plain widget
// coordinates.
void CommonCircleLoading::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focusable = focusPolicy() != Qt::NoFocus;
    if (hasFocus()) accessible::paintFocusRing(p, this, QRectF(rect()), std::min(width(), height()) / 2.0);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(turns() * 360.0);
    p.translate(-width() / 2.0, -height() / 2.0);
    m_paintedPoints = points();
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::colors(this).primary);
    // Inside the ring's room when it can hold the focus.
    const double inset = focusable ? 4 : 0;
    p.drawPath(starPath(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_paintedPoints));
}
