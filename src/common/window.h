#pragma once
// The one application window: prepared at start-up from the saved geometry,
// then shown, hidden and closed on request.

#include <QSize>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/render.h"
#include "common/window_control.h"

struct WindowProps;

namespace platform {

// The saved geometry (WindowProps of the settings), in whole pixels.
struct WindowGeometry {
    int width = 800;
    int height = 600;
    std::optional<int> top;
    std::optional<int> left;

    static WindowGeometry from(const WindowProps &props);
};

class Window {
public:
    static constexpr QSize minimumSize{380, 400};

    struct Hooks {
        // Takes the single-instance lock; false ends the process at once.
        std::function<QCoro::Task<bool>()> acquireLock;
        std::function<void(int)> exitProcess;
        // A second copy asks the running one to show its window.
        std::function<QCoro::Task<>()> showRunningCopy;
        // The copy that holds the lock answers those requests from now on.
        std::function<void()> answerShowRequests;
        // How a second copy ends; exitProcess when not given.
        std::function<void(int)> endSecondCopy;
        // Why the lock was not taken when no other copy holds it (the lock
        // file cannot be made or opened); empty when one does.
        std::function<QString()> lockError;
        // Tells the user why this copy cannot start and ends it with a
        // non-zero status; exitProcess(1) when not given.
        std::function<void(const QString &reason)> cannotStart;
    };

    Window(WindowControl *control, Render *render, Hooks hooks);
    void setControl(WindowControl *control) { m_control = control; }
    WindowControl *control() const { return m_control; }

    // Prepares the window without showing it. A second copy of the
    // application asks the running one to show its window and ends here
    // with exit code 0; a copy that cannot use the lock file at all says
    // why and ends with a non-zero status. False tells a caller whose exit
    // hook returns that this copy does not own the lock.
    QCoro::Task<bool> init(WindowGeometry geometry);
    QCoro::Task<> show();
    QCoro::Task<> hide();
    QCoro::Task<> minimize();
    // Ends the process at once with exit code 0.
    void close();

private:
    WindowControl *m_control;
    Render *m_render;
    Hooks m_hooks;
};

Window &window();

} // namespace platform
