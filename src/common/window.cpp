/*
 * Runs the life of the application window on top of a WindowControl, with the process-level steps
 * passed in as hooks. init() settles the single-instance lock first and touches the window only
 * when this copy owns it; show() and hide() then switch the window and its rendering together.
 * Both the control and the renderer may be null, and the steps that need them are then skipped.
 * window() builds the shared instance with the real hooks and no control, so setControl() must
 * come before init() for a window to be prepared.
 */
#include "common/window.h"

#include <cstdlib>

#include <QCoreApplication>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/desktop_notice.h"
#include "common/show_requests.h"
#include "common/single_instance_lock.h"
#include "common/window_placement.h"
#include "models/config.h"

namespace platform {

WindowGeometry WindowGeometry::from(const WindowProps &props)
{
    const auto whole = [](const std::optional<double> &v) -> std::optional<int> {
        if (!v) return std::nullopt;
        // Rounds to the nearest pixel, 799.6 to 800; an absent coordinate stays absent.
        return qRound(*v);
    };
    return {qRound(props.width), qRound(props.height), whole(props.top), whole(props.left)};
}

Window::Window(WindowControl *control, Render *render, Hooks hooks)
    : m_control(control), m_render(render), m_hooks(std::move(hooks))
{
    // exitProcess is the one hook with a default, so it can be called unchecked. The others are
    // tested before use.
    if (!m_hooks.exitProcess) m_hooks.exitProcess = [](int code) { std::exit(code); };
}

QCoro::Task<bool> Window::init(WindowGeometry geometry)
{
    if (m_hooks.acquireLock) {
        // Awaited outside the condition: GCC 12 mishandles co_await inside one.
        const bool acquired = co_await m_hooks.acquireLock();
        if (!acquired) {
            // Not another copy: a data folder that cannot be written. Going
            // quietly would leave the user with nothing at all.
            const QString error = m_hooks.lockError ? m_hooks.lockError() : QString();
            if (!error.isEmpty()) {
                if (m_hooks.cannotStart)
                    m_hooks.cannotStart(error);
                else
                    m_hooks.exitProcess(1);
                // A hook may return, as one that only queues the exit does. Leaving here keeps
                // this copy from going on to the window.
                co_return false;
            }
            // Without a tray to reach it from, a hidden window would be lost
            // to the user: the running copy shows it.
            if (m_hooks.showRunningCopy) co_await m_hooks.showRunningCopy();
            // Comes after the request has been awaited, so the process does not end before it is
            // sent.
            if (m_hooks.endSecondCopy)
                m_hooks.endSecondCopy(0);
            else
                m_hooks.exitProcess(0);
            co_return false;
        }
        // Only the lock's owner gets here, so just one copy answers.
        if (m_hooks.answerShowRequests) m_hooks.answerShowRequests();
    }
    if (!m_control) co_return true;
    m_control->initialise();
    m_control->hideSystemTitleBar();
    m_control->setMaximizable(false);
    // Left goes before top here, the reverse of their order in WindowGeometry. Both have the same
    // type, so a swap would compile.
    const auto placement = placeWindow(geometry.left, geometry.top, geometry.width, geometry.height,
                                       m_control->displays());
    switch (placement.kind) {
    case WindowPlacement::Kind::centre: m_control->centre(); break;
    case WindowPlacement::Kind::moveTo: m_control->setPosition(placement.position); break;
    case WindowPlacement::Kind::keep: break;
    }
    m_control->prepareToShow(QSize(geometry.width, geometry.height), minimumSize);
    m_control->setPreventClose(true);
    co_return true;
}

QCoro::Task<> Window::show()
{
    // Rendering resumes before the window appears, and even when there is no control.
    if (m_render) m_render->resume();
    if (!m_control) co_return;
    if (m_control->isMinimized()) m_control->restore();
    m_control->show();
    m_control->focus();
    m_control->setSkipTaskbar(false);
}

QCoro::Task<> Window::hide()
{
    if (m_render) m_render->pause();
    if (!m_control) co_return;
    m_control->hide();
    m_control->setSkipTaskbar(true);
}

QCoro::Task<> Window::minimize()
{
    if (m_control) m_control->minimize();
    // Makes this a coroutine, which the Task return type needs as nothing is awaited.
    co_return;
}

void Window::close()
{
    m_hooks.exitProcess(0);
}

Window &window()
{
    static Window instance(
        nullptr, &render(),
        {[]() -> QCoro::Task<bool> { co_return co_await singleInstanceLock().acquire(); },
         {},
         []() -> QCoro::Task<> { co_await ShowRequests::ask(appPath().showRequestPath()); },
         [] {
             showRequests().listen(appPath().showRequestPath(), [] {
                 commonPrint().log(QStringLiteral("shown at the request of a second start"));
                 // show() returns a task, and the signal-style connection ties its completion to
                 // the application object.
                 QCoro::connect(window().show(), QCoreApplication::instance(), [] {});
             });
         },
         // Back through the event loop, so main returns and everything
         // ends in order: an exit from inside start-up would tear down what
         // other threads still hold.
         [](int code) {
             // Without an application object there is no event loop to queue the exit on.
             if (auto *app = QCoreApplication::instance())
                 QMetaObject::invokeMethod(app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
             else
                 std::exit(code);
         },
         [] { return singleInstanceLock().error(); },
         [](const QString &reason) { quitTellingWhy(reason); }});
    return instance;
}

} // namespace platform
