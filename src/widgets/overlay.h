#pragma once
// Overlays inside the window: dialogs, sheets, side sheets, popups and
// pushed pages are routes on one host per window. Each route has a
// barrier (colour, tap to dismiss, optional blur of what lies below),
// enters and leaves with an animation and completes an awaitable result
// when it closes. Nothing here runs a nested event loop.

#include "widgets/accessible.h"
#include "widgets/animation.h"
#include "widgets/curves.h"
#include "widgets/layout_items.h"

#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class CommonPopScope;
class OverlayHost;

namespace overlay {
// A window whose top strip must stay out of every overlay (its own title
// bar) names the strip's height in this property; routes lay their content
// out below it and leave it uncovered.
inline constexpr char kTopInsetProperty[] = "overlayTopInset";
// A widget that stays usable while an overlay is open (the title bar).
inline constexpr char kStaysReachableProperty[] = "overlayStaysReachable";
// The window's notices lie over every route: while one shows, the window
// names the row below its card in this property (0 when none shows), and a
// dialog starts that far below it where the window leaves the room.
inline constexpr char kNoticeBottomProperty[] = "overlayNoticeBottom";
inline constexpr int kNoticeGap = 8;
// A blurring route takes its picture of the page again once the window has
// kept one size this long: a drag that resizes it sends a stream of sizes.
inline constexpr int kResizeSettleMs = 150;

// Set on a dialog's default control (the button the dialog asks for): the
// dialog opens with the focus there.
inline constexpr char kOpensHereProperty[] = "overlayOpensHere";
// Where the focus goes when a dialog or popup has come in: its focus proxy
// or its default control, else its first control, else the area its text
// scrolls in, else content itself.
QWidget *openingFocus(QWidget *content);
} // namespace overlay

// The value a route was closed with; none when it was dismissed.
using RouteValue = std::optional<QVariant>;

// Shared completion of a route, usable with co_await or a callback.
class RouteResult {
public:
    RouteResult();
    bool isDone() const;
    RouteValue value() const;
    // Only the first completion counts.
    void complete(RouteValue v) const;
    // Runs fn once the route completes (at once when it already has),
    // unless ctx is gone by then.
    void then(QObject *ctx, std::function<void(RouteValue)> fn) const;

    bool await_ready() const noexcept { return isDone(); }
    void await_suspend(std::coroutine_handle<> h) const;
    RouteValue await_resume() const { return value(); }

private:
    struct State;
    std::shared_ptr<State> d;
};

// The result as a value of T: none when dismissed or closed with a value
// of another type.
template<class T>
QCoro::Task<std::optional<T>> resultAs(RouteResult result)
{
    const RouteValue v = co_await result;
    if (!v || !v->canConvert<T>()) co_return std::nullopt;
    co_return v->value<T>();
}

// A screen reader meets a route as a dialog named as its content is, or
// by the title its content shows (`accessible::markTitle`); one that
// another route covers whole is not showing.
class OverlayRoute : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    OverlayRoute(int forwardMs, int reverseMs, QWidget *parent = nullptr);
    ~OverlayRoute() override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Dialog; }
    QString accessibleText() const override;
    void addAccessibleState(QAccessible::State &s) const override;
    bool activate() override { return false; }
    // A route above that stays open lies over all of this one's content.
    bool isCovered() const;

    // The barrier: a colour faded in with the route, whether a tap on it
    // is a back action (the route's pop guards decide, else it closes
    // without a value), and whether what lies below is blurred while the
    // route is shown.
    void setBarrier(const QColor &color, bool dismissible, bool blur = false);
    QColor barrierColor() const { return m_barrierColor; }
    bool isDismissible() const { return m_dismissible; }
    bool hasBlur() const { return m_blur; }
    // The fade of the barrier colour along the animation (linear by default).
    void setBarrierCurve(const curves::Cubic &curve) { m_barrierCurve = curve; m_hasBarrierCurve = true; }

    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    AnimationController *animation() const { return m_animation; }
    RouteResult result() const { return m_result; }
    bool isClosing() const { return m_closing; }
    OverlayHost *host() const;

    // Completes the result at once with v, then plays the way out and
    // removes the route. A second call does nothing.
    void close(RouteValue v = std::nullopt);

    // A back action aimed at this route: its pop guards decide; without
    // one the route closes without a value.
    void handleBack();
    void addGuard(CommonPopScope *guard);
    void removeGuard(CommonPopScope *guard);

    // The route that holds w, if any.
    static OverlayRoute *of(const QWidget *w);
    // Closes the route that holds w.
    static bool closeFrom(const QWidget *w, RouteValue v = std::nullopt);

    // Places the content again, e.g. after its size hint changed.
    void relayout()
    {
        layoutContent(m_animation->value());
        update();
    }

    // The barrier colour as painted at the current animation value.
    QColor currentBarrierColor() const;
    // Where the content sits now; a press outside it is a barrier tap.
    virtual QRect contentRect() const;
    // The strip at the top that the route leaves to the window.
    int topInset() const;
    // The route's area below that strip.
    QRect availableRect() const { return rect().adjusted(0, topInset(), 0, 0); }

    // The blurred picture of what lies below is being taken again: after a
    // theme switch, once a resize has settled, or once what was still
    // moving at opening has stopped.
    bool isBackdropPending() const;

Q_SIGNALS:
    // After the way out, just before the route is deleted.
    void finished();
    // A new blurred picture of what lies below is shown.
    void backdropTaken();

protected:
    // Places the content for the animation value t (0 hidden, 1 shown).
    virtual void layoutContent(double t);
    // Draws the content when it is transformed; the default draws nothing
    // extra (the content paints itself).
    virtual void paintTransformed(QPainter &painter, double t);
    // Where the focus goes once the route has come in: the content, which
    // hands it to its focus proxy; a sheet's first Tab stop is then one Tab
    // away. Dialogs and popups start on their first control.
    virtual QWidget *focusOnOpening() const;
    // Routes that scale or rotate their content draw a snapshot while
    // animating; they return true here.
    virtual bool usesSnapshot() const { return false; }
    QPixmap snapshot() const { return m_snapshot; }

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class OverlayHost;
    void opened(const QPixmap &below);
    // Takes the picture of what lies below again once what moves there
    // now (a page sliding in, a colour blending after a theme switch) has
    // stopped; the blur runs in a worker.
    void takeBackdropWhenStill();
    void backdropRunEnded();
    void takeBackdrop();
    void onValue(double v);
    void onStatus(AnimationController::Status s);
    void giveOpeningFocus();
    // Gives the opening focus as the route is pushed, where its content
    // already shows; false when it waits for the end of the way in.
    bool giveOpeningFocusNow();

    QPointer<QWidget> m_content;
    AnimationController *m_animation;
    RouteResult m_result;
    QColor m_barrierColor = Qt::transparent;
    curves::Cubic m_barrierCurve{0, 0, 1, 1};
    bool m_hasBarrierCurve = false;
    bool m_dismissible = true;
    bool m_blur = false;
    bool m_closing = false;
    bool m_pressOnBarrier = false;
    bool m_themeQueued = false;
    bool m_backdropWanted = false;
    int m_blurring = 0;
    int m_backdropGeneration = 0;
    QList<QPointer<AnimationController>> m_movingBelow;
    QMetaObject::Connection m_runsEnded;
    std::shared_ptr<TimerHandle> m_resizeSettle;
    QImage m_blurred;
    QPixmap m_snapshot;
    QList<QPointer<CommonPopScope>> m_guards;
    // Where the focus was when the route opened: it goes back there when
    // the route closes.
    FocusPlace m_focusBefore;
    // Covered as assistive technology was last told.
    bool m_toldCovered = false;
};

class OverlayHost : public QWidget {
    Q_OBJECT
public:
    // The host of w's window, made on first use.
    static OverlayHost *of(QWidget *w);

    // Shows the route on top of every other.
    void push(OverlayRoute *route);
    // Routes bottom to top, closing ones included.
    QList<OverlayRoute *> routes() const;
    // The top route that is not closing.
    OverlayRoute *topRoute() const;
    // Closes the top route once, without a value.
    bool popTop();

    // The window's strip kept out of overlays (see overlay::kTopInsetProperty).
    int topInset() const;
    // Whether what lies behind the top route is out of reach now.
    bool isBackgroundInert() const { return m_inert; }

    // The back action of the window: the top route handles it; with no
    // route, a pop guard outside any route decides, else the fallback.
    void handleBack();
    void addRootGuard(CommonPopScope *guard);
    void removeRootGuard(CommonPopScope *guard);

    // What a back action does when there is no route and no guard: the
    // main page stack pops, or the application's back-or-exit runs.
    static void setBackFallback(std::function<void(QWidget *window)> fn);
    static void runBackFallback(QWidget *window);

Q_SIGNALS:
    // A route was shown on top; layers that must stay above routes (the
    // status notices) raise themselves again.
    void routePushed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class OverlayRoute;
    explicit OverlayHost(QWidget *window);
    void routeFinished(OverlayRoute *route);
    // The top route began to close: what lies below is live again and the
    // focus goes back where it was when the route opened.
    void routeClosing(OverlayRoute *route);
    // The window as drawn below `route`: everything but this host, then
    // the routes under it, all drawn enabled, as they look with nothing
    // over them.
    QPixmap grabBelow(const OverlayRoute *route) const;
    // The finite animations of the window under `route` still running.
    QList<AnimationController *> movingBelow(const OverlayRoute *route) const;
    void place();
    // Makes everything but the top route (and what stays reachable) inert
    // for the keyboard and assistive technology while a route is open, and
    // gives it back, with the focus, when none is.
    void updateInert();
    void setInert(bool inert);
    // Tells assistive technology about routes covered or uncovered since
    // it last heard.
    void tellCovered();
    QList<QPointer<CommonPopScope>> m_rootGuards;
    QList<QPointer<QWidget>> m_disabled;
    bool m_inert = false;
};

struct DialogOptions {
    bool dismissible = true;
    bool filter = true;
};

// A modal dialog over a black barrier at 38 %, fading and scaling in over
// 150 ms and out over 75 ms; the page behind is blurred when `filter`.
RouteResult showCommonDialog(QWidget *context, QWidget *dialog, DialogOptions options = {});

// Tuning of the dialog route, named once.
namespace dialogroute {
inline constexpr int kForwardMs = 150;
inline constexpr int kReverseMs = 75;
inline constexpr int kBarrierAlpha = 97; // 38 % of black
inline constexpr double kScaleFrom = 0.8;
} // namespace dialogroute
