#include "widgets/platform/desktop_platform.h"

#include "common/picker.h"
#include "common/render.h"
#include "common/system.h"
#include "common/tray.h"
#include "common/window.h"
#include "plugins/window_ext.h"
#include "widgets/platform/qt_file_dialogs.h"
#include "widgets/platform/qt_tray_control.h"
#include "widgets/platform/qt_window_control.h"

namespace platform {

DesktopPlatform installDesktopPlatform(QWidget *mainWindow)
{
    DesktopPlatform installed;
    installed.windowControl = new QtWindowControl(mainWindow, mainWindow);
    installed.trayControl = new QtTrayControl(mainWindow);
    static QtFileDialogs dialogs;
    installed.fileDialogs = &dialogs;

    window().setControl(installed.windowControl);
    render().setFrameControl(installed.windowControl);
    tray().setControl(installed.trayControl);
    picker().setDialogs(installed.fileDialogs);
    // Asked at every hide: a tray host may come or go while the application runs.
    system().setTrayHostProbe([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    plugins::windowExtManager().connectPlatform();
    plugins::windowExtManager().watchEnding();
    // The services outlive the window; they must not keep pointers to it.
    QObject::connect(installed.windowControl, &QObject::destroyed, [] {
        window().setControl(nullptr);
        render().setFrameControl(nullptr);
    });
    QObject::connect(installed.trayControl, &QObject::destroyed, [] { tray().setControl(nullptr); });
    return installed;
}

} // namespace platform
