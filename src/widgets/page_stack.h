#pragma once
// One page stack per navigator. Pages are pushed with the application's
// own transition: a horizontal shared-axis slide on narrow windows (300 ms),
// a fade on wide ones (200 ms). Each push completes an awaitable result when
// the page is popped.

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "widgets/overlay.h"

class AnimationController;

namespace pagetransition {
inline constexpr int kSharedAxisMs = 300;
inline constexpr int kFadeMs = 200;
// How far the shared-axis slide moves the pages.
inline constexpr double kSlide = 30;
// The part of the slide in which the leaving page fades out.
inline constexpr double kFadeOutPart = 0.3;
} // namespace pagetransition

// How a page enters and leaves.
class PageStackRoute {
public:
    enum class Transition { sharedAxisHorizontal, fade };
    virtual ~PageStackRoute() = default;
    virtual Transition transition() const = 0;
    virtual int durationMs() const = 0;
    QWidget *buildPage() const { return m_builder ? m_builder() : nullptr; }

protected:
    explicit PageStackRoute(std::function<QWidget *()> builder) : m_builder(std::move(builder)) {}

private:
    std::function<QWidget *()> m_builder;
};

// Narrow windows: the shared-axis slide, over the surface colour.
class CommonRoute final : public PageStackRoute {
public:
    explicit CommonRoute(std::function<QWidget *()> builder) : PageStackRoute(std::move(builder)) {}
    Transition transition() const override { return Transition::sharedAxisHorizontal; }
    int durationMs() const override { return pagetransition::kSharedAxisMs; }
};

// Wide windows: the page fades in.
class CommonDesktopRoute final : public PageStackRoute {
public:
    explicit CommonDesktopRoute(std::function<QWidget *()> builder) : PageStackRoute(std::move(builder)) {}
    Transition transition() const override { return Transition::fade; }
    int durationMs() const override { return pagetransition::kFadeMs; }
};

// How the two pages are drawn at animation value t (0 start, 1 end) of a
// push; a pop runs the same backwards.
struct PageLook {
    double opacity = 1;
    double dx = 0;
};
namespace pagelooks {
PageLook incoming(PageStackRoute::Transition transition, double t);
PageLook outgoing(PageStackRoute::Transition transition, double t);
} // namespace pagelooks

class PageStack : public QWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget *parent = nullptr);
    ~PageStack() override;

    // The nearest page stack at or above w that takes pushes.
    static PageStack *of(const QWidget *w);
    // A pass-through stack keeps its pages but sends pushes from inside it
    // to the next stack above (the home page's pages on narrow windows).
    void setPassThrough(bool passThrough) { m_passThrough = passThrough; }
    bool isPassThrough() const { return m_passThrough; }

    RouteResult push(std::unique_ptr<PageStackRoute> route);
    // Replaces every page by this one, without a transition (the first
    // page, or a named route that replaces the stack).
    void setRoot(QWidget *page);
    // Pops the top page with a value; the root page stays.
    bool pop(RouteValue value = std::nullopt);

    int depth() const { return int(m_entries.size()); }
    QWidget *topPage() const;
    // Where the page stands, 0 for the first; -1 when it is not here.
    int indexOf(const QWidget *page) const;
    bool isAnimating() const;
    const PageStackRoute *topRoute() const;

Q_SIGNALS:
    void topChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    struct Entry {
        QPointer<QWidget> page;
        std::unique_ptr<PageStackRoute> route;
        RouteResult result;
        // What had the focus on the page below when this one came.
        QPointer<QWidget> focusBelow;
    };
    // Whether the focus is the stack's to move: on one of its pages, or
    // nowhere in the window.
    bool holdsFocus() const;
    // Gives the focus to w once the pages stand still.
    QPointer<QWidget> m_focusOnArrival;
    void startTransition(QWidget *from, QWidget *to, PageStackRoute::Transition transition, int ms, bool forward);
    void finishTransition();

    std::vector<std::unique_ptr<Entry>> m_entries;
    AnimationController *m_animation;
    PageStackRoute::Transition m_transition = PageStackRoute::Transition::fade;
    bool m_forward = true;
    bool m_passThrough = false;
    QPixmap m_from;
    QPixmap m_to;
    QPointer<QWidget> m_leaving;     // deleted when a pop ends
    QPointer<QWidget> m_arriving;
};

// Pushes `child` on the page stack of `context` with the route the current
// view mode calls for. From inside an overlay (a side sheet, say) the page
// opens as a full page above it, since the stacks lie under every overlay.
namespace BaseNavigator {
RouteResult push(QWidget *context, QWidget *child);
}

// The pages pushed above the first page of a stack, wherever the stack is:
// what the frame's back control and the window's back action close.
namespace pagenav {
// The pushed page that holds w (w itself included), nearest first; none
// when w sits on the first page of every stack above it.
QWidget *pushedPageOf(const QWidget *w);
// The innermost pushed page shown at or under root, if any.
QWidget *topPushedPage(QWidget *root);
// Closes the overlay route or the pushed page that holds w, with a value;
// false when nothing holds it or its page is not on top.
bool close(const QWidget *w, RouteValue value = std::nullopt);
// A back action aimed at w's route or pushed page: the innermost pop guard
// shown there decides, else the page closes.
void back(QWidget *w);
// Set (true) on a part of a navigation other than the one it shows now
// (the home page's other pages, one still sliding out).
inline constexpr char kOutOfViewProperty[] = "pagenavOutOfView";
// Whether w is where the user is: on the top page of every stack above it
// (while that page moves in too), in no part hidden or out of view. An
// answer that comes after the user left opens nothing there. The window
// hidden (to the tray) does not count: the user comes back to the page.
bool isInView(const QWidget *w);
} // namespace pagenav
