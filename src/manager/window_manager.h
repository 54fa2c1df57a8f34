#pragma once
// Turns the window system's events into settings and controller calls:
// geometry into the stored window settings, minimise and restore into
// pausing and resuming the rendering, a close request into the
// controller's back-or-exit, the desktop's terminate request into an exit,
// and the autostart setting into the login entry.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

#include "plugins/window_ext.h"

namespace platform {
class WindowControl;
class Render;
} // namespace platform

class WindowEvents : public QObject, public plugins::WindowExtListener {
    Q_OBJECT
public:
    struct Services {
        platform::WindowControl *control = nullptr;
        platform::Render *render = nullptr;
        plugins::WindowExtManager *windowExt = nullptr;
        // Brings the login entry in line with the setting.
        std::function<QCoro::Task<>(bool)> updateAutoLaunch;
    };
    // The services of the running application.
    static Services applicationServices();

    explicit WindowEvents(Services services, QObject *parent = nullptr);
    ~WindowEvents() override;

    void onWindowMoved();
    void onWindowResized();
    void onWindowMinimize();
    void onWindowRestore();
    void onWindowFocus();
    void onWindowClose();
    void onShouldTerminate() override;

private:
    Services m_services;
    // The control dies with the window, possibly before this.
    QPointer<platform::WindowControl> m_control;
};

class WindowManager : public QWidget {
    Q_OBJECT
public:
    explicit WindowManager(QWidget *child, QWidget *parent = nullptr);
    WindowManager(QWidget *child, WindowEvents::Services services, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    WindowEvents *events() const { return m_events; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QPointer<QWidget> m_child;
    WindowEvents *m_events;
};
