/*
 * Ties back actions to the widgets on show. While shown, a CommonPopScope is registered as a guard
 * with the overlay route around it, or with the window's overlay host if there is no route; a back
 * request runs its asynchronous handler, and a true answer pops the overlay, closes the page or
 * runs the window's fallback. A SystemBackBlock instead switches one global flag with its
 * visibility, and each change is passed on to the installed handler.
 */
#include "widgets/back_guards.h"

#include "widgets/overlay.h"
#include "widgets/page_stack.h"

#include <QTimer>
#include <QVBoxLayout>

namespace backblock {

namespace {
bool g_blocked = false;
std::function<void(bool)> &handler()
{
    static std::function<void(bool)> h;
    return h;
}
} // namespace

void setHandler(std::function<void(bool)> h)
{
    handler() = std::move(h);
}

bool isBlocked()
{
    return g_blocked;
}

void set(bool blocked)
{
    g_blocked = blocked;
    if (handler()) handler()(blocked);
}

} // namespace backblock

namespace {

QVBoxLayout *bareLayout(QWidget *w)
{
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

} // namespace

CommonPopScope::CommonPopScope(Handler onPopRequest, QWidget *child, QWidget *parent)
    : QWidget(parent), m_handler(std::move(onPopRequest))
{
    bareLayout(this);
    if (child) setChild(child);
}

CommonPopScope::~CommonPopScope()
{
    detach();
}

void CommonPopScope::setChild(QWidget *child)
{
    if (m_child) {
        layout()->removeWidget(m_child);
        m_child->deleteLater();
    }
    m_child = child;
    if (child) layout()->addWidget(child);
}

void CommonPopScope::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    attach();
}

void CommonPopScope::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    detach();
}

void CommonPopScope::attach()
{
    // Dropping the earlier registration first keeps a repeated show event from leaving the guard
    // attached in two places.
    detach();
    if (OverlayRoute *route = OverlayRoute::of(this)) {
        route->addGuard(this);
        m_attachedTo = route;
    } else if (window()) {
        OverlayHost *host = OverlayHost::of(window());
        host->addRootGuard(this);
        m_attachedTo = host;
    }
}

void CommonPopScope::detach()
{
    // The pointer is a QPointer, so a route or host destroyed before the guard reads as null here.
    if (!m_attachedTo) return;
    if (auto *route = qobject_cast<OverlayRoute *>(m_attachedTo.data()))
        route->removeGuard(this);
    else if (auto *host = qobject_cast<OverlayHost *>(m_attachedTo.data()))
        host->removeRootGuard(this);
    m_attachedTo = nullptr;
}

void CommonPopScope::handleBackRequest()
{
    if (m_pending || !m_handler) return;
    // Set before run(), because a handler that answers without suspending clears the flag inside
    // that call; set afterwards, it would stay true and block later requests.
    m_pending = true;
    run(this, m_handler);
}

CommonPopScope *CommonPopScope::innermostShown(const QList<CommonPopScope *> &guards)
{
    // A guard replaces the one found unless it encloses it: with B inside A, both orders give B.
    CommonPopScope *found = nullptr;
    for (CommonPopScope *g : guards) {
        if (!g || !g->isVisible()) continue;
        // Show events reach children before their parents, so the order in
        // which guards attached says nothing about nesting.
        if (!found || found->isAncestorOf(g) || !g->isAncestorOf(found)) found = g;
    }
    return found;
}

QCoro::Task<> CommonPopScope::run(QPointer<CommonPopScope> self, Handler handler)
{
    const bool pop = co_await handler(self.data());
    // The scope may be deleted during the wait; the handler survives that because it was passed by
    // value into the coroutine.
    if (!self) co_return;
    self->m_pending = false;
    // A scope hidden during the wait must not pop, or the late answer could close a page it no
    // longer belongs to.
    if (!pop || !self->isVisible()) co_return;
    if (OverlayRoute *route = OverlayRoute::of(self)) {
        if (OverlayHost *host = route->host()) host->popTop();
    } else if (!pagenav::close(self)) {
        OverlayHost::runBackFallback(self->window());
    }
}

SystemBackBlock::SystemBackBlock(QWidget *child, QWidget *parent) : QWidget(parent)
{
    auto *l = bareLayout(this);
    if (child) l->addWidget(child);
}

SystemBackBlock::~SystemBackBlock()
{
    // The lambda captures nothing and has qApp as its context, so it still runs after this widget
    // is gone.
    if (m_blocking) QTimer::singleShot(0, qApp, [] { backblock::set(false); });
}

void SystemBackBlock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_blocking) return;
    m_blocking = true;
    // At the end of the current frame, as the insertion settles.
    QTimer::singleShot(0, qApp, [] { backblock::set(true); });
}

void SystemBackBlock::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!m_blocking) return;
    // Clearing this here keeps the destructor from posting a second release.
    m_blocking = false;
    QTimer::singleShot(0, qApp, [] { backblock::set(false); });
}
