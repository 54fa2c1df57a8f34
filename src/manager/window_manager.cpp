/*
 * Connects the window's events to the settings, the renderer and the shell controller.
 * WindowEvents subscribes in its constructor to the autostart setting, the window extension and
 * the control's signals, and its handlers pass each event on. WindowManager is the widget around
 * it: it owns the WindowEvents and keeps the child at its full size. Its services are passed in,
 * and handlers skip the ones that are absent.
 */
#include "manager/window_manager.h"

#include <QCoreApplication>
#include <qcoro/qcorotask.h>

#include "common/auto_launch.h"
#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/render.h"
#include "common/window.h"
#include "common/window_control.h"
#include "manager/shell_controller.h"
#include "providers/config.h"

namespace {
// Started and not waited for; the application object keeps it running.
void detach(QCoro::Task<> task)
{
    // The empty callback ignores completion; tying it to the application object lets the task
    // outlive the WindowEvents that started it.
    QCoro::connect(std::move(task), QCoreApplication::instance(), [] {});
}
} // namespace

WindowEvents::Services WindowEvents::applicationServices()
{
    Services s;
    s.control = platform::window().control();
    s.render = &platform::render();
    s.windowExt = &plugins::windowExtManager();
    s.updateAutoLaunch = [](bool wanted) { return platform::autoLaunch().updateStatus(wanted); };
    return s;
}

WindowEvents::WindowEvents(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_control(m_services.control)
{
    // Not at start: the entry is brought in line only when the user changes
    // the switch, and a quick on-and-off changes nothing.
    appSettingProvider.select(
        this, [](const AppSettingProps &s) { return s.autoLaunch; },
        [this](bool wanted) {
            // The debounced call runs later, when this object may be gone; the guarded pointer
            // then turns it into nothing. Calls share one tag, so of a quick on and off only the
            // last wanted value is applied.
            QPointer<WindowEvents> self(this);
            debouncer().call(FunctionTag::autoLaunch, [self, wanted] {
                if (self && self->m_services.updateAutoLaunch) detach(self->m_services.updateAutoLaunch(wanted));
            });
        });
    // Registered by plain pointer, so the destructor has to take it out again.
    if (m_services.windowExt) m_services.windowExt->addListener(this);
    if (auto *control = m_control.data()) {
        connect(control, &platform::WindowControl::moved, this, &WindowEvents::onWindowMoved);
        connect(control, &platform::WindowControl::resized, this, &WindowEvents::onWindowResized);
        connect(control, &platform::WindowControl::minimized, this, &WindowEvents::onWindowMinimize);
        connect(control, &platform::WindowControl::restored, this, &WindowEvents::onWindowRestore);
        connect(control, &platform::WindowControl::focused, this, &WindowEvents::onWindowFocus);
        connect(control, &platform::WindowControl::closeRequested, this, &WindowEvents::onWindowClose);
    }
}

// Qt drops the window-control connections with either end; the control
// may already be gone when the window is torn down after an early quit.
WindowEvents::~WindowEvents()
{
    if (m_services.windowExt) m_services.windowExt->removeListener(this);
}

void WindowEvents::onWindowMoved()
{
    // The control can be destroyed before this object; the guarded pointer is null then and the
    // stored geometry stays as it was.
    if (!m_control) return;
    const QPoint p = m_control->position();
    windowSettingProvider.update([p](const WindowProps &w) {
        // Only the position changes, the other window settings are carried over: a window at x
        // 120, y 40 is stored as left 120, top 40.
        return w.with(&WindowProps::top, std::optional<double>(p.y()))
            .with(&WindowProps::left, std::optional<double>(p.x()));
    });
}

void WindowEvents::onWindowResized()
{
    if (!m_control) return;
    const QSize s = m_control->size();
    windowSettingProvider.update([s](const WindowProps &w) {
        return w.with(&WindowProps::width, double(s.width())).with(&WindowProps::height, double(s.height()));
    });
}

void WindowEvents::onWindowMinimize()
{
    // Minimising is also a moment to save the preferences; the debounced save merges with others
    // asked for shortly before or after.
    if (auto *c = ShellController::current()) c->savePreferencesDebounce();
    commonPrint().log(QStringLiteral("minimize"));
    if (m_services.render) m_services.render->pause();
}

void WindowEvents::onWindowRestore()
{
    commonPrint().log(QStringLiteral("restore"));
    if (m_services.render) m_services.render->resume();
}

// Resumes as well as onWindowRestore(), so rendering doesn't stay paused if the window gets the
// focus without a restore being reported.
void WindowEvents::onWindowFocus()
{
    commonPrint().log(QStringLiteral("focus"));
    if (m_services.render) m_services.render->resume();
}

void WindowEvents::onWindowClose()
{
    // Never closes the window itself: the controller may only hide it.
    if (auto *c = ShellController::current()) detach(c->handleBackOrExit());
}

// Called through the listener interface of the window extension. Unlike a close request, which may
// end in hiding the window, this takes the controller's exit path.
void WindowEvents::onShouldTerminate()
{
    if (auto *c = ShellController::current()) detach(c->handleExit());
}

WindowManager::WindowManager(QWidget *child, QWidget *parent)
    : WindowManager(child, WindowEvents::applicationServices(), parent)
{
}

// The events object is a child of this widget and is deleted with it, which also ends its
// listening. The child widget is taken over too, but held by a guarded pointer, as it may be
// deleted earlier; a null child is accepted.
WindowManager::WindowManager(QWidget *child, WindowEvents::Services services, QWidget *parent)
    : QWidget(parent), m_child(child), m_events(new WindowEvents(std::move(services), this))
{
    if (m_child) m_child->setParent(this);
}

void WindowManager::resizeEvent(QResizeEvent *)
{
    if (m_child) m_child->setGeometry(rect());
}
