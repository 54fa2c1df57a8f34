#include "widgets/overlay.h"

#include "common/timer_source.h"
#include "common/workers.h"
#include "widgets/back_guards.h"
#include "widgets/blur.h"
#include "widgets/page_stack.h"
#include "widgets/scroll_behavior.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QtConcurrentRun>
#include <algorithm>

// RouteResult ----------------------------------------------------------------

struct RouteResult::State {
    bool done = false;
    RouteValue value;
    std::vector<std::pair<QPointer<QObject>, std::function<void(RouteValue)>>> callbacks;
    std::vector<std::coroutine_handle<>> waiters;
    bool hasContext = false;
};

RouteResult::RouteResult() : d(std::make_shared<State>()) {}

bool RouteResult::isDone() const
{
    return d->done;
}

RouteValue RouteResult::value() const
{
    return d->value;
}

void RouteResult::complete(RouteValue v) const
{
    if (d->done) return;
    d->done = true;
    d->value = std::move(v);
    auto callbacks = std::move(d->callbacks);
    for (auto &[ctx, fn] : callbacks) {
        if (ctx) fn(d->value);
    }
    // Coroutines resume from the event loop, never inside the close call.
    for (auto h : std::exchange(d->waiters, {}))
        QMetaObject::invokeMethod(qApp, [h] { h.resume(); }, Qt::QueuedConnection);
}

void RouteResult::then(QObject *ctx, std::function<void(RouteValue)> fn) const
{
    if (d->done) {
        fn(d->value);
        return;
    }
    d->callbacks.emplace_back(ctx ? QPointer<QObject>(ctx) : QPointer<QObject>(qApp), std::move(fn));
}

void RouteResult::await_suspend(std::coroutine_handle<> h) const
{
    d->waiters.push_back(h);
}

// OverlayRoute ---------------------------------------------------------------

OverlayRoute::OverlayRoute(int forwardMs, int reverseMs, QWidget *parent)
    : QWidget(parent), m_animation(new AnimationController(forwardMs, this, reverseMs))
{
    setAttribute(Qt::WA_NoSystemBackground);
    // It holds the focus while its content takes none (Escape still comes
    // here), but is no Tab stop of its own: an invisible one.
    setFocusPolicy(Qt::NoFocus);
    connect(m_animation, &AnimationController::valueChanged, this, &OverlayRoute::onValue);
    connect(m_animation, &AnimationController::statusChanged, this, &OverlayRoute::onStatus);
    // The blur is a picture of the page taken at opening: after a live
    // theme switch it would keep the old theme's colours behind the route.
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        if (!m_blur || m_blurred.isNull() || m_themeQueued) return;
        m_themeQueued = true;
        // Queued: the pages below take the new colours in their own
        // handlers of the same change, which may run after this one.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_themeQueued = false;
                takeBackdropWhenStill();
            },
            Qt::QueuedConnection);
    });
}

OverlayRoute::~OverlayRoute()
{
    // A route torn down with its window still answers its opener.
    m_result.complete(std::nullopt);
}

void OverlayRoute::setBarrier(const QColor &color, bool dismissible, bool blur)
{
    m_barrierColor = color;
    m_dismissible = dismissible;
    m_blur = blur;
    update();
}

void OverlayRoute::setContent(QWidget *content)
{
    m_content = content;
    content->setParent(this);
    content->show();
    layoutContent(m_animation->value());
}

QString OverlayRoute::accessibleText() const
{
    if (!m_content) return {};
    const QString own = m_content->accessibleName();
    return own.isEmpty() ? accessible::titleWithin(m_content) : own;
}

void OverlayRoute::addAccessibleState(QAccessible::State &s) const
{
    // Seen through a barrier at most, under the sheet or page above.
    if (isCovered()) s.offscreen = true;
}

bool OverlayRoute::isCovered() const
{
    const OverlayHost *h = host();
    if (!h || !m_content) return false;
    const auto placed = [h](const OverlayRoute *r) {
        const QRect content = r->contentRect();
        return QRect(r->mapTo(h, content.topLeft()), content.size());
    };
    const QRect mine = placed(this);
    bool above = false;
    for (const OverlayRoute *r : h->routes()) {
        if (r == this) {
            above = true;
            continue;
        }
        if (above && !r->isClosing() && placed(r).contains(mine)) return true;
    }
    return false;
}

OverlayHost *OverlayRoute::host() const
{
    return qobject_cast<OverlayHost *>(parentWidget());
}

void OverlayRoute::close(RouteValue v)
{
    if (m_closing) return;
    OverlayHost *h = host();
    const bool wasTop = h && h->topRoute() == this;
    m_closing = true;
    m_result.complete(std::move(v));
    if (m_content && m_content->hasFocus()) setFocus();
    m_animation->reverse();
    if (h && wasTop) h->routeClosing(this);
    else if (h) h->updateInert();
}

int OverlayRoute::topInset() const
{
    const OverlayHost *h = host();
    return h ? h->topInset() : 0;
}

void OverlayRoute::handleBack()
{
    if (m_closing) return;
    QList<CommonPopScope *> guards;
    for (const QPointer<CommonPopScope> &g : std::as_const(m_guards)) guards << g.data();
    if (CommonPopScope *guard = CommonPopScope::innermostShown(guards)) {
        guard->handleBackRequest();
        return;
    }
    close();
}

void OverlayRoute::addGuard(CommonPopScope *guard)
{
    m_guards.removeAll(nullptr);
    if (!m_guards.contains(guard)) m_guards.append(guard);
}

void OverlayRoute::removeGuard(CommonPopScope *guard)
{
    m_guards.removeAll(guard);
    m_guards.removeAll(nullptr);
}

OverlayRoute *OverlayRoute::of(const QWidget *w)
{
    for (const QWidget *it = w; it; it = it->parentWidget()) {
        if (auto *route = qobject_cast<const OverlayRoute *>(it)) return const_cast<OverlayRoute *>(route);
    }
    return nullptr;
}

bool OverlayRoute::closeFrom(const QWidget *w, RouteValue v)
{
    OverlayRoute *route = of(w);
    if (!route) return false;
    route->close(std::move(v));
    return true;
}

QColor OverlayRoute::currentBarrierColor() const
{
    double t = m_animation->value();
    if (m_hasBarrierCurve) t = m_barrierCurve.transform(t);
    QColor c = m_barrierColor;
    c.setAlphaF(float(m_barrierColor.alphaF() * std::clamp(t, 0.0, 1.0)));
    return c;
}

QRect OverlayRoute::contentRect() const
{
    return m_content ? m_content->geometry() : QRect();
}

void OverlayRoute::layoutContent(double)
{
    if (!m_content) return;
    // Centred in the area left below the title bar at its preferred width;
    // its height is what it needs at that width (wrapped text needs more
    // lines than its plain hint says).
    const QRect area = availableRect();
    const QSize hint = m_content->sizeHint();
    const int w = std::min(area.width(),
                           std::clamp(hint.width(), m_content->minimumWidth(), m_content->maximumWidth()));
    int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : hint.height();
    h = std::min(area.height(), std::clamp(h, m_content->minimumHeight(), m_content->maximumHeight()));
    int top = area.top() + (area.height() - h) / 2;
    // Out from under a notice, as far down as the window lets it go.
    const OverlayHost *owner = host();
    const int notice = owner && owner->parentWidget() ? owner->parentWidget()->property(overlay::kNoticeBottomProperty).toInt() : 0;
    if (notice > 0 && top < notice + overlay::kNoticeGap)
        top = std::max(area.top(), std::min(notice + overlay::kNoticeGap, area.bottom() + 1 - h));
    m_content->setGeometry(QRect(area.left() + (area.width() - w) / 2, top, w, h));
}

void OverlayRoute::paintTransformed(QPainter &, double) {}

void OverlayRoute::opened(const QPixmap &below)
{
    if (m_blur && !below.isNull()) {
        m_blurred = blur::gaussian(below.toImage());
        // What still moves below would stay in the picture as it stood.
        if (OverlayHost *h = host(); h && !h->movingBelow(this).isEmpty()) takeBackdropWhenStill();
    }
    m_animation->forward();
}

bool OverlayRoute::isBackdropPending() const
{
    return m_themeQueued || m_backdropWanted || m_resizeSettle || m_blurring > 0;
}

void OverlayRoute::takeBackdropWhenStill()
{
    OverlayHost *h = host();
    if (!m_blur || m_closing || !h) return;
    m_backdropWanted = true;
    // Only what moves now is waited for: something started later (a
    // notice sliding in) does not put the picture off again and again.
    m_movingBelow.clear();
    for (AnimationController *a : h->movingBelow(this)) m_movingBelow << a;
    if (!m_runsEnded)
        m_runsEnded = connect(&AnimationRuns::instance(), &AnimationRuns::ended, this,
                              &OverlayRoute::backdropRunEnded, Qt::QueuedConnection);
    // A route below is part of the picture: its own picture comes first.
    for (OverlayRoute *r : h->routes()) {
        if (r == this) break;
        connect(r, &OverlayRoute::backdropTaken, this, &OverlayRoute::backdropRunEnded,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
    backdropRunEnded();
}

void OverlayRoute::backdropRunEnded()
{
    if (!m_backdropWanted) return;
    const QList<AnimationController *> running = AnimationRuns::instance().finite();
    m_movingBelow.removeIf([&running](const QPointer<AnimationController> &a) { return !a || !running.contains(a); });
    if (!m_movingBelow.isEmpty()) return;
    if (OverlayHost *h = host()) {
        for (OverlayRoute *r : h->routes()) {
            if (r == this) break;
            if (!r->isClosing() && r->isBackdropPending()) return;
        }
    }
    disconnect(m_runsEnded);
    m_runsEnded = {};
    m_backdropWanted = false;
    takeBackdrop();
}

void OverlayRoute::takeBackdrop()
{
    OverlayHost *h = host();
    if (!m_blur || m_closing || !h || !h->parentWidget()->isVisible()) return;
    // The page is drawn here, where its widgets live; the blur, the heavy
    // part, in a worker.
    const QImage below = h->grabBelow(this).toImage();
    const int generation = ++m_backdropGeneration;
    ++m_blurring;
    // Not the route as the context: it may be gone before the blur ends.
    QPointer<OverlayRoute> self(this);
    QtConcurrent::run(workers(), [below] { return blur::gaussian(below); }).then(qApp, [self, generation](const QImage &blurred) {
        if (!self) return;
        --self->m_blurring;
        // A picture asked for later replaces this one.
        if (generation != self->m_backdropGeneration || self->m_closing) return;
        self->m_blurred = blurred;
        self->update();
        Q_EMIT self->backdropTaken();
    });
}

void OverlayRoute::onValue(double v)
{
    layoutContent(v);
    update();
}

void OverlayRoute::onStatus(AnimationController::Status s)
{
    const bool moving = s == AnimationController::Status::forward || s == AnimationController::Status::reverse;
    if (usesSnapshot() && m_content) {
        if (moving) {
            if (m_snapshot.isNull()) {
                layoutContent(1.0);
                m_snapshot = m_content->grab();
            }
            m_content->setVisible(false);
        } else {
            m_snapshot = QPixmap();
            m_content->setVisible(s == AnimationController::Status::completed);
            if (s == AnimationController::Status::completed) giveOpeningFocus();
        }
    } else if (s == AnimationController::Status::completed && m_content) {
        giveOpeningFocus();
    }
    layoutContent(m_animation->value());
    if (!moving)
        if (OverlayHost *h = host()) h->tellCovered();
    if (s == AnimationController::Status::dismissed && m_closing) {
        Q_EMIT finished();
        if (OverlayHost *h = host()) h->routeFinished(this);
        deleteLater();
    }
}

void OverlayRoute::giveOpeningFocus()
{
    // A control of the content that took the focus meanwhile keeps it.
    const QWidget *focus = QApplication::focusWidget();
    if (focus && m_content && m_content->isAncestorOf(focus)) return;
    QWidget *target = focusOnOpening();
    if (!target) return;
    if (target == m_content)
        target->setFocus();
    else
        target->setFocus(Qt::TabFocusReason);
}

bool OverlayRoute::giveOpeningFocusNow()
{
    // A route whose content shows on the way in (a sheet, a page) gives it
    // at once: a page that failed to load meanwhile was heard saying so,
    // then cut short by the focus moving in at the end.
    if (usesSnapshot() || !m_content) return false;
    QWidget *target = focusOnOpening();
    if (!target || (target == m_content && !m_content->focusProxy())) return false;
    if (!target->isVisible() || !target->isEnabled()) return false;
    target->setFocus(Qt::TabFocusReason);
    return QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget());
}

QWidget *OverlayRoute::focusOnOpening() const
{
    // The first control, not the content, which has no name.
    return overlay::openingFocus(m_content);
}

QWidget *overlay::openingFocus(QWidget *content)
{
    if (!content) return nullptr;
    if (content->focusProxy()) return content;
    // The Tab chain holds the content's widgets in Tab order. The area a
    // dialog's text scrolls in is a Tab stop for reading a long text, not
    // the control to start on (a question starts on its answers).
    QWidget *first = nullptr;
    QWidget *textArea = nullptr;
    for (QWidget *w = content->nextInFocusChain(); w && w != content; w = w->nextInFocusChain()) {
        if (!content->isAncestorOf(w) || w->focusProxy()) continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isEnabled() || !w->isVisibleTo(content)) continue;
        if (w->property(kOpensHereProperty).toBool()) return w;
        if (w->property(kScrollsWithKeyboard).toBool()) {
            if (!textArea) textArea = w;
        } else if (!first) {
            first = w;
        }
    }
    return first ? first : textArea ? textArea : content;
}

void OverlayRoute::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_blur && !m_blurred.isNull() && !m_closing) p.drawImage(rect(), m_blurred);
    const QColor barrier = currentBarrierColor();
    if (barrier.alpha() > 0) p.fillRect(rect(), barrier);
    if (usesSnapshot() && !m_snapshot.isNull() && m_animation->isAnimating()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        paintTransformed(p, m_animation->value());
    }
}

void OverlayRoute::mousePressEvent(QMouseEvent *event)
{
    // Presses that no child took land here; outside the content they are
    // barrier taps.
    m_pressOnBarrier = !contentRect().contains(event->position().toPoint());
    event->accept();
}

void OverlayRoute::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool tap = m_pressOnBarrier && !contentRect().contains(event->position().toPoint());
    m_pressOnBarrier = false;
    // A tap outside is a back action aimed at the route, as Escape is: a
    // page that hands its result over in its own back handling (a list
    // editor) is closed that way, never dropped without it.
    if (tap && m_dismissible && !m_closing) handleBack();
}

void OverlayRoute::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void OverlayRoute::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent(m_animation->value());
    // Until the new picture comes the old one is stretched over the route.
    if (m_blur && !m_blurred.isNull() && !m_closing) {
        if (m_resizeSettle) m_resizeSettle->cancel();
        m_resizeSettle = TimerSource::current().singleShot(overlay::kResizeSettleMs, this, [this] {
            m_resizeSettle.reset();
            takeBackdropWhenStill();
        });
    }
}

bool OverlayRoute::event(QEvent *event)
{
    // The content's size hint changed after it was placed (a field grew to
    // its wrapped lines): placed again, so a dialog stays sized to it.
    if (event->type() == QEvent::LayoutRequest) layoutContent(m_animation->value());
    return QWidget::event(event);
}

// OverlayHost ----------------------------------------------------------------

namespace {

std::function<void(QWidget *)> &backFallback()
{
    static std::function<void(QWidget *)> fn;
    return fn;
}

} // namespace

OverlayHost::OverlayHost(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("OverlayHost"));
    setAttribute(Qt::WA_NoSystemBackground);
    place();
    window->installEventFilter(this);
    hide();
}

int OverlayHost::topInset() const
{
    return parentWidget() ? parentWidget()->property(overlay::kTopInsetProperty).toInt() : 0;
}

void OverlayHost::place()
{
    setGeometry(parentWidget()->rect());
    // The strip stays the window's: seen, and pressed, through the host.
    const int inset = topInset();
    if (inset > 0)
        setMask(QRegion(rect()).subtracted(QRegion(0, 0, width(), inset)));
    else
        clearMask();
}

namespace {

// Disables the widgets below parent that are not on a path to a widget that
// stays reachable, and remembers them.
void disableOutside(QWidget *parent, const QList<QWidget *> &keep, QList<QPointer<QWidget>> &disabled)
{
    for (QObject *o : parent->children()) {
        if (!o->isWidgetType()) continue;
        auto *w = static_cast<QWidget *>(o);
        if (w->isWindow() || keep.contains(w)) continue;
        const bool onPath = std::any_of(keep.begin(), keep.end(), [w](QWidget *k) { return w->isAncestorOf(k); });
        if (onPath) {
            disableOutside(w, keep, disabled);
        } else if (!w->testAttribute(Qt::WA_ForceDisabled)) {
            w->setEnabled(false);
            disabled.append(w);
        }
    }
}

} // namespace

void OverlayHost::updateInert()
{
    tellCovered();
    // Only the top route (and what stays reachable) is live.
    OverlayRoute *top = topRoute();
    setInert(false);
    if (!top) return;
    setInert(true);
}

void OverlayHost::tellCovered()
{
    for (OverlayRoute *r : routes()) {
        const bool covered = r->isCovered();
        if (covered == r->m_toldCovered) continue;
        r->m_toldCovered = covered;
        if (!QAccessible::isActive()) continue;
        QAccessible::State changed;
        changed.offscreen = true;
        QAccessibleStateChangeEvent event(r, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void OverlayHost::setInert(bool inert)
{
    QWidget *window = parentWidget();
    if (!inert) {
        for (const QPointer<QWidget> &w : std::as_const(m_disabled))
            if (w) w->setEnabled(true);
        m_disabled.clear();
        m_inert = false;
        return;
    }
    OverlayRoute *top = topRoute();
    QList<QWidget *> keep{this};
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->property(overlay::kStaysReachableProperty).toBool()) keep << w;
    }
    disableOutside(window, keep, m_disabled);
    // Routes below the top one are behind it too.
    for (OverlayRoute *r : routes()) {
        if (r != top && !r->testAttribute(Qt::WA_ForceDisabled)) {
            r->setEnabled(false);
            m_disabled.append(r);
        }
    }
    m_inert = true;
}

OverlayHost *OverlayHost::of(QWidget *w)
{
    QWidget *window = w->window();
    if (auto *existing = window->findChild<OverlayHost *>(QStringLiteral("OverlayHost"), Qt::FindDirectChildrenOnly))
        return existing;
    return new OverlayHost(window);
}

void OverlayHost::push(OverlayRoute *route)
{
    // What lies below, for the blur, before the new route covers it.
    QPixmap below;
    if (route->hasBlur() && parentWidget()->isVisible()) below = grabBelow(route);
    route->m_focusBefore = FocusPlace::ofFocus(parentWidget());
    route->setParent(this);
    route->setGeometry(rect());
    show();
    raise();
    route->show();
    route->raise();
    if (!route->giveOpeningFocusNow()) route->setFocus();
    updateInert();
    route->opened(below);
    Q_EMIT routePushed();
}

QPixmap OverlayHost::grabBelow(const OverlayRoute *route) const
{
    // Behind an open route the page is disabled (inert); drawn so, its
    // texts would come out fainter than in the picture taken at opening.
    const QList<QPointer<QWidget>> inert = m_disabled;
    for (const QPointer<QWidget> &w : inert)
        if (w) w->setEnabled(true);
    QWidget *window = parentWidget();
    const qreal dpr = window->devicePixelRatioF();
    QPixmap below(window->size() * dpr);
    below.setDevicePixelRatio(dpr);
    below.fill(Qt::transparent);
    QPainter p(&below);
    window->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const QObjectList children = window->children();
    for (QObject *child : children) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w || w == this || w->isWindow() || !w->isVisible()) continue;
        w->render(&p, w->pos(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    for (OverlayRoute *r : routes()) {
        if (r == route) break;
        if (r->isVisible()) r->render(&p, pos() + r->pos(), QRegion(), QWidget::DrawChildren);
    }
    p.end();
    for (const QPointer<QWidget> &w : inert)
        if (w) w->setEnabled(false);
    return below;
}

QList<AnimationController *> OverlayHost::movingBelow(const OverlayRoute *route) const
{
    QWidget *window = parentWidget();
    const QList<OverlayRoute *> all = routes();
    const qsizetype at = all.indexOf(const_cast<OverlayRoute *>(route));
    QList<AnimationController *> out;
    for (AnimationController *a : AnimationRuns::instance().finite()) {
        QWidget *w = a->host();
        if (!w || w->window() != window) continue;
        // The route's own and those of routes above it are not below it.
        bool over = w == route || route->isAncestorOf(w);
        for (qsizetype i = at; !over && at >= 0 && i < all.size(); ++i)
            over = w == all[i] || all[i]->isAncestorOf(w);
        if (!over) out << a;
    }
    return out;
}

QList<OverlayRoute *> OverlayHost::routes() const
{
    return findChildren<OverlayRoute *>(QString(), Qt::FindDirectChildrenOnly);
}

OverlayRoute *OverlayHost::topRoute() const
{
    // Children are kept in stacking order: the last is on top.
    const auto all = routes();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!(*it)->isClosing()) return *it;
    }
    return nullptr;
}

bool OverlayHost::popTop()
{
    OverlayRoute *top = topRoute();
    if (!top) return false;
    top->close();
    return true;
}

void OverlayHost::handleBack()
{
    if (OverlayRoute *top = topRoute()) {
        top->handleBack();
        return;
    }
    // A page pushed above another closes first, after its own guards.
    if (QWidget *page = pagenav::topPushedPage(parentWidget())) {
        pagenav::back(page);
        return;
    }
    m_rootGuards.removeAll(nullptr);
    QList<CommonPopScope *> guards;
    for (const QPointer<CommonPopScope> &g : std::as_const(m_rootGuards)) guards << g.data();
    if (CommonPopScope *guard = CommonPopScope::innermostShown(guards)) {
        guard->handleBackRequest();
        return;
    }
    runBackFallback(parentWidget());
}

void OverlayHost::addRootGuard(CommonPopScope *guard)
{
    m_rootGuards.removeAll(nullptr);
    if (!m_rootGuards.contains(guard)) m_rootGuards.append(guard);
}

void OverlayHost::removeRootGuard(CommonPopScope *guard)
{
    m_rootGuards.removeAll(guard);
    m_rootGuards.removeAll(nullptr);
}

void OverlayHost::setBackFallback(std::function<void(QWidget *)> fn)
{
    backFallback() = std::move(fn);
}

void OverlayHost::runBackFallback(QWidget *window)
{
    if (backFallback()) backFallback()(window);
}

bool OverlayHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::DynamicPropertyChange) {
            place();
            for (OverlayRoute *r : routes()) r->setGeometry(rect());
            if (event->type() == QEvent::DynamicPropertyChange
                && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == overlay::kNoticeBottomProperty)
                for (OverlayRoute *r : routes()) r->relayout();
        } else if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Back) {
                if (event->type() == QEvent::ShortcutOverride) {
                    event->accept();
                    return false;
                }
                handleBack();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayHost::routeFinished(OverlayRoute *route)
{
    route->hide();
    route->setParent(nullptr);
    m_disabled.removeAll(route);
    if (!topRoute() && routes().isEmpty()) hide();
    updateInert();
    // The focus stays where the route's closing gave it back.
    QWidget *focus = QApplication::focusWidget();
    if (OverlayRoute *top = topRoute(); top && !(focus && top->isAncestorOf(focus))) top->setFocus();
}

void OverlayHost::routeClosing(OverlayRoute *route)
{
    // What lies below is live again and takes the focus back before the
    // closing route is disabled with the rest: disabled with the focus in
    // it, Qt handed the focus to the next Tab stop first (the sheet's
    // Refresh), a focus a screen reader hears on the way.
    setInert(false);
    OverlayRoute *top = topRoute();
    if (!route->m_focusBefore.restore(top ? static_cast<QWidget *>(top) : parentWidget()) && top) top->setFocus();
    updateInert();
}

// Dialog route ---------------------------------------------------------------

namespace {

class DialogRoute : public OverlayRoute {
public:
    DialogRoute() : OverlayRoute(dialogroute::kForwardMs, dialogroute::kReverseMs) {}

protected:
    bool usesSnapshot() const override { return true; }
    QWidget *focusOnOpening() const override { return overlay::openingFocus(content()); }

    void paintTransformed(QPainter &p, double t) override
    {
        // Fade over the first 30 % of the way in; scale up from 80 %
        // decelerating. The way out is a plain fade.
        const bool out = isClosing();
        const double opacity = out ? t : curves::interval(t, 0.0, 0.3);
        const double scale = out ? 1.0 : curves::lerp(dialogroute::kScaleFrom, 1.0, curves::decelerate(t));
        const QRect r = contentRect();
        p.save();
        p.setOpacity(opacity);
        p.translate(r.center());
        p.scale(scale, scale);
        p.translate(-r.width() / 2.0, -r.height() / 2.0);
        p.drawPixmap(QRect(QPoint(0, 0), r.size()), snapshot());
        p.restore();
    }
};

} // namespace

RouteResult showCommonDialog(QWidget *context, QWidget *dialog, DialogOptions options)
{
    auto *route = new DialogRoute;
    route->setBarrier(QColor(0, 0, 0, dialogroute::kBarrierAlpha), options.dismissible, options.filter);
    const ThemeData &theme = Theme::of(context);
    if (&theme != &Theme::application()) Theme::setOverride(route, theme);
    route->setContent(dialog);
    OverlayHost::of(context)->push(route);
    return route->result();
}
