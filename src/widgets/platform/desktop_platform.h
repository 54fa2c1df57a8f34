#pragma once
// Connects the platform services to the real desktop: the main window,
// the tray icon, the file dialogs and the window_ext channel.

#include <QWidget>

namespace platform {

class QtWindowControl;
class QtTrayControl;
class QtFileDialogs;

struct DesktopPlatform {
    QtWindowControl *windowControl = nullptr;
    QtTrayControl *trayControl = nullptr;
    QtFileDialogs *fileDialogs = nullptr;
};

// Called once, with the application's main window, before Window.init.
DesktopPlatform installDesktopPlatform(QWidget *mainWindow);

} // namespace platform
