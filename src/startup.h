#pragma once
// What runs before the first frame: the initial runtime state, the accent
// colour, the settings (with the legacy migration), the language, the
// window with its single-instance lock, and the tidy-up of the profile store.

#include <QColor>
#include <QJsonObject>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "models/config.h"

class CoreController;
class Preferences;

namespace platform {
class Window;
}

namespace startup {

inline constexpr QRgb kFallbackAccent = 0xFF1976D2;

struct LoadedSettings {
    Config config;
    // The stored document (or the store itself) could not be read: the
    // defaults stand in, and nothing may be deleted on their account.
    bool unreadable = false;
};

// The settings under "config", or the defaults; then the legacy
// "clash_config" folded into the patch configuration (and removed).
LoadedSettings loadSettings(Preferences &store);

// The system accent colour, or the fallback when the platform has none.
QColor accentColor();

// Entries of the profiles folder (not the providers folder itself) and of
// the providers folder whose base name no profile owns.
QStringList unownedProfileEntries(const QString &profilesDir, const QString &providersDir, const QStringList &ids);

// Asks the core to delete what no profile refers to; never fails.
QCoro::Task<> shakingStore(CoreController &core, QStringList ids);

// State, accent colour, settings, language, then the window with its
// single-instance lock, and only then the background tidy-up: it talks to
// the core, and a copy that does not hold the lock must never reach the
// bridge (making it binds the core's socket). False when another copy
// holds the lock.
QCoro::Task<bool> initApp(int version, platform::Window &window, std::function<CoreController &()> core);

} // namespace startup
