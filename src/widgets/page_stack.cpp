/*
 * Keeps pages as child widgets in a stack and moves between the top two with snapshots instead of
 * the live widgets. push and pop change m_entries first, then startTransition grabs both pages,
 * hides them and runs the controller; paintEvent draws the snapshots at its value, and
 * finishTransition drops them and shows the page now last in m_entries. A transition still running
 * is finished before the next one starts. The pagenav functions climb the parent chain to find
 * which stack and page hold a widget, and close pushed pages through pop.
 */
#include "widgets/page_stack.h"

#include "widgets/layout_items.h"

#include <QApplication>

#include <QPainter>
#include <cmath>

#include "widgets/animation.h"
#include "widgets/back_guards.h"
#include "widgets/curves.h"
#include "widgets/sheets.h"
#include "widgets/theme.h"

using namespace pagetransition;

PageLook pagelooks::incoming(PageStackRoute::Transition transition, double t)
{
    if (transition == PageStackRoute::Transition::fade) return {curves::linear(t), 0};
    const double move = curves::fastOutSlowIn.transform(t);
    return {curves::interval(t, kFadeOutPart, 1.0), kSlide * (1.0 - move)};
}

PageLook pagelooks::outgoing(PageStackRoute::Transition transition, double t)
{
    // The page below stays opaque under the fade. Were both at 0.5 halfway, a quarter of the
    // background would shine through.
    if (transition == PageStackRoute::Transition::fade) return {1, 0};
    const double move = curves::fastOutSlowIn.transform(t);
    return {1.0 - curves::interval(t, 0.0, kFadeOutPart), -kSlide * move};
}

PageStack::PageStack(QWidget *parent) : QWidget(parent), m_animation(new AnimationController(kFadeMs, this))
{
    connect(m_animation, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    // A push runs from 0 to 1 and ends as completed, a pop from 1 to 0 and ends as dismissed; both
    // need the same clean-up.
    connect(m_animation, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
        if (s == AnimationController::Status::completed || s == AnimationController::Status::dismissed)
            finishTransition();
    });
}

PageStack::~PageStack()
{
    // Whoever still waits on an open page gets an empty answer instead of none.
    for (auto &e : m_entries) e->result.complete(std::nullopt);
}

PageStack *PageStack::of(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *s = qobject_cast<PageStack *>(const_cast<QWidget *>(w)); s && !s->m_passThrough) return s;
    return nullptr;
}

QWidget *PageStack::topPage() const
{
    return m_entries.empty() ? nullptr : m_entries.back()->page.data();
}

int PageStack::indexOf(const QWidget *page) const
{
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (m_entries[i]->page == page) return i;
    return -1;
}

const PageStackRoute *PageStack::topRoute() const
{
    // Null for the root page too: setRoot makes its entry without a route.
    return m_entries.empty() ? nullptr : m_entries.back()->route.get();
}

bool PageStack::isAnimating() const
{
    return m_animation->isAnimating();
}

void PageStack::setRoot(QWidget *page)
{
    m_animation->stop();
    m_from = m_to = QPixmap();
    for (auto &e : m_entries) {
        e->result.complete(std::nullopt);
        // The new root may already be a page of this stack, so it is spared. The others go later,
        // as the call may come from a handler inside one of them.
        if (e->page && e->page != page) e->page->deleteLater();
    }
    m_entries.clear();
    auto e = std::make_unique<Entry>();
    e->page = page;
    page->setParent(this);
    page->setGeometry(rect());
    // setParent hides a widget, so the page has to be shown again.
    page->show();
    m_entries.push_back(std::move(e));
    Q_EMIT topChanged();
}

RouteResult PageStack::push(std::unique_ptr<PageStackRoute> route)
{
    QWidget *page = route->buildPage();
    auto e = std::make_unique<Entry>();
    // Copied before the entry moves into m_entries; pop completes the entry's own result, and the
    // caller hears of it through this copy.
    RouteResult result = e->result;
    const auto transition = route->transition();
    const int ms = route->durationMs();
    e->page = page;
    e->route = std::move(route);
    // Read before the new entry goes in, or it would be the new page itself.
    QWidget *from = topPage();
    // A keyboard user goes on in the new page (the next Tab is its first
    // control), and comes back to the control they left when it closes.
    if (holdsFocus()) {
        e->focusBelow = PressedOpener::placeWithin(this);
        m_focusOnArrival = page;
        // Let go now, or hiding the page below walks the focus through it.
        if (QWidget *focus = QApplication::focusWidget()) focus->clearFocus();
    }
    page->setParent(this);
    page->setGeometry(rect());
    m_entries.push_back(std::move(e));
    startTransition(from, page, transition, ms, true);
    // Without a visible stack there is nothing to animate: the new page becomes the shown one at
    // once, ready for when the window returns.
    if (!isVisible()) finishTransition();
    Q_EMIT topChanged();
    return result;
}

bool PageStack::pop(RouteValue value)
{
    if (m_entries.size() < 2) return false;
    // The entry leaves m_entries before its result completes, so code that runs on the result
    // already finds the page below on top.
    std::unique_ptr<Entry> top = std::move(m_entries.back());
    m_entries.pop_back();
    if (holdsFocus()) {
        m_focusOnArrival = top->focusBelow ? top->focusBelow.data() : topPage();
        if (QWidget *focus = QApplication::focusWidget(); focus && top->page && top->page->isAncestorOf(focus))
            focus->clearFocus();
    }
    top->result.complete(std::move(value));
    startTransition(top->page, topPage(), top->route->transition(), top->route->durationMs(), false);
    // Set only after startTransition, which may first finish an earlier pop and needs the old
    // m_leaving to delete that pop's page.
    m_leaving = top->page;
    if (!isVisible()) finishTransition();
    Q_EMIT topChanged();
    return true;
}

void PageStack::startTransition(QWidget *from, QWidget *to, PageStackRoute::Transition transition, int ms, bool forward)
{
    if (m_animation->isAnimating()) finishTransition();
    m_transition = transition;
    m_forward = forward;
    // The page that goes under is drawn from a snapshot; the one on top too
    // while it moves.
    // Off screen (the window hidden to the tray) the change is made at
    // once by the caller, and nothing is painted.
    QWidget *below = forward ? from : to;
    QWidget *above = forward ? to : from;
    if (!isVisible()) below = above = nullptr;
    // m_from holds the lower page and m_to the upper one in both directions, so a pop can reuse
    // the drawing of a push with t falling from 1 to 0.
    m_from = below ? below->grab(rect()) : QPixmap();
    if (above) {
        above->setGeometry(rect());
        above->ensurePolished();
        m_to = above->grab(rect());
    }
    // Children paint over their parent, so the live pages must be hidden for the snapshots to be
    // seen. They are grabbed before this.
    if (from) from->hide();
    if (to) to->hide();
    m_arriving = to;
    m_animation->setDuration(ms);
    m_animation->setReverseDuration(ms);
    if (forward) {
        m_animation->setValue(0);
        m_animation->forward();
    } else {
        m_animation->setValue(1);
        m_animation->reverse();
    }
    update();
}

void PageStack::finishTransition()
{
    m_animation->stop();
    m_from = m_to = QPixmap();
    if (m_leaving) {
        m_leaving->deleteLater();
        m_leaving = nullptr;
    }
    // Visibility follows m_entries, not the pages of the last transition, so it comes out right
    // after an interrupted one as well.
    for (auto &e : m_entries)
        if (e->page) e->page->setVisible(e.get() == m_entries.back().get());
    if (QWidget *top = topPage()) top->setGeometry(rect());
    // A new page starts on its first control: the page itself has no name,
    // and a screen reader told of its focus says nothing.
    if (QPointer<QWidget> target = std::exchange(m_focusOnArrival, nullptr); target && target->isVisible())
        if (target != topPage() || !focusFirstTabStop(target)) target->setFocus(Qt::OtherFocusReason);
    update();
}

bool PageStack::holdsFocus() const
{
    QWidget *focus = QApplication::focusWidget();
    // Returns true when nothing has the focus, false when another window has it.
    if (!focus || focus->window() != window()) return !focus;
    return isAncestorOf(focus) || !focus->isVisible();
}

void PageStack::paintEvent(QPaintEvent *)
{
    if (m_from.isNull() && m_to.isNull()) return;
    QPainter p(this);
    const double t = m_animation->value();
    // Both pages are partly transparent during the slide; the fill keeps what lies behind the
    // stack from showing through.
    if (m_transition == PageStackRoute::Transition::sharedAxisHorizontal)
        p.fillRect(rect(), Theme::colors(this).surface);
    const PageLook under = pagelooks::outgoing(m_transition, t);
    const PageLook over = pagelooks::incoming(m_transition, t);
    if (!m_from.isNull()) {
        p.setOpacity(under.opacity);
        p.drawPixmap(QPointF(under.dx, 0), m_from);
    }
    if (!m_to.isNull()) {
        p.setOpacity(over.opacity);
        p.drawPixmap(QPointF(over.dx, 0), m_to);
    }
}

void PageStack::resizeEvent(QResizeEvent *)
{
    // Covered pages are resized too, so they already fit when a pop uncovers them.
    for (auto &e : m_entries)
        if (e->page) e->page->setGeometry(rect());
}

void PageStack::showEvent(QShowEvent *)
{
    // The window's back action (Escape) goes through its overlay host: make
    // sure there is one, so pushed pages can be left without a guard.
    OverlayHost::of(this);
}

RouteResult BaseNavigator::push(QWidget *context, QWidget *child)
{
    if (OverlayRoute::of(context)) return pushPage(context, child);
    PageStack *stack = PageStack::of(context);
    if (!stack) {
        // The child belongs to this call from the start: with no stack to take it, it is deleted
        // and the caller gets an empty result.
        RouteResult none;
        none.complete(std::nullopt);
        delete child;
        return none;
    }
    // Hands out the same widget at each call, so a route made here can build its page just once,
    // as PageStack::push does.
    auto builder = [child] { return child; };
    if (currentViewMode(context) == ViewMode::mobile) return stack->push(std::make_unique<CommonRoute>(builder));
    return stack->push(std::make_unique<CommonDesktopRoute>(builder));
}

namespace {

// The stack whose page holds w, with that page; pass-through stacks count.
PageStack *holdingStack(const QWidget *w, QWidget **page = nullptr)
{
    // The page is the ancestor whose direct parent is a stack. Given a stack as w, the search
    // finds the one around it, which lets pushedPageOf climb outwards.
    for (const QWidget *it = w; it; it = it->parentWidget()) {
        if (auto *stack = qobject_cast<PageStack *>(it->parentWidget())) {
            if (page) *page = const_cast<QWidget *>(it);
            return stack;
        }
    }
    return nullptr;
}

} // namespace

QWidget *pagenav::pushedPageOf(const QWidget *w)
{
    QWidget *page = nullptr;
    for (PageStack *stack = holdingStack(w, &page); stack; stack = holdingStack(stack, &page)) {
        // Index 0 is a first page, and -1 a page already popped but still sliding out; both send
        // the search on to the next stack outwards.
        if (stack->indexOf(page) > 0) return page;
    }
    return nullptr;
}

QWidget *pagenav::topPushedPage(QWidget *root)
{
    if (!root) return nullptr;
    QList<PageStack *> stacks = root->findChildren<PageStack *>();
    if (auto *self = qobject_cast<PageStack *>(root)) stacks.prepend(self);
    PageStack *innermost = nullptr;
    for (PageStack *s : std::as_const(stacks)) {
        if (!s->isVisible() || s->depth() < 2) continue;
        // Only a stack inside the current choice replaces it; of two side by side, the first found
        // stays.
        if (!innermost || innermost->isAncestorOf(s)) innermost = s;
    }
    return innermost ? innermost->topPage() : nullptr;
}

bool pagenav::close(const QWidget *w, RouteValue value)
{
    if (OverlayRoute::of(w)) return OverlayRoute::closeFrom(w, std::move(value));
    QWidget *page = pushedPageOf(w);
    PageStack *stack = page ? holdingStack(page) : nullptr;
    // pop takes whatever is on top: asked to close page 1 with page 2 above it, it would remove
    // page 2.
    if (!stack || stack->topPage() != page) return false;
    return stack->pop(std::move(value));
}

bool pagenav::isInView(const QWidget *w)
{
    // isHidden below looks at each widget's own state, and the walk stops short of the window, so
    // a hidden window does not count.
    for (const QWidget *it = w; it && !it->isWindow(); it = it->parentWidget()) {
        if (it->property(kOutOfViewProperty).toBool()) return false;
        // A stack hides its pages while they move: its top page is the one.
        if (auto *stack = qobject_cast<const PageStack *>(it->parentWidget())) {
            if (stack->topPage() != it) return false;
        } else if (it->isHidden()) {
            return false;
        }
    }
    return w != nullptr;
}

void pagenav::back(QWidget *w)
{
    if (OverlayRoute *route = OverlayRoute::of(w)) {
        route->handleBack();
        return;
    }
    QWidget *page = pushedPageOf(w);
    if (!page) return;
    // A guard takes over the whole decision; nothing is closed here after it has been asked.
    if (CommonPopScope *guard = CommonPopScope::innermostShown(page->findChildren<CommonPopScope *>())) {
        guard->handleBackRequest();
        return;
    }
    close(page);
}
