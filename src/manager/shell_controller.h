#pragma once
// What the shell's views ask of the application controller. The root view
// installs an adapter over the controller; tests install a recorder.

#include <qcoro/qcorotask.h>

#include "enum/enums.h"

class ShellController {
public:
    virtual ~ShellController() = default;
    // Saves the settings 3 s after the last change.
    virtual void savePreferencesDebounce() = 0;
    // Hides to the tray or exits, as the settings say.
    virtual QCoro::Task<> handleBackOrExit() = 0;
    virtual QCoro::Task<> handleExit() = 0;
    virtual void toPage(PageLabel label) = 0;

    // None until the root view installed one.
    static ShellController *current();
    static void install(ShellController *controller);
};
