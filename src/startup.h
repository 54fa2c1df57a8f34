#pragma once
// What runs before the first frame: the initial runtime state, the accent
// colour, the settings (with the legacy migration), the language, the
// window with its single-instance lock, and the tidy-up of the profile store.

#include <QColor>
#include <QJsonObject>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "startup_settings.h"

class CoreController;

namespace platform {
class Window;
}

namespace startup {

inline constexpr QRgb kFallbackAccent = 0xFF1976D2;

// The system accent colour, or the fallback when the platform has none.
QColor accentColor();

// Entries of the profiles folder (not the providers folder itself) and of
// the providers folder whose base name no profile owns.
QStringList unownedProfileEntries(const QString &profilesDir, const QString &providersDir, const QStringList &ids);

// Asks the core to delete what no profile refers to; never fails.
QCoro::Task<> shakingStore(CoreController &core, QStringList ids);

// State, accent colour, settings, language, then the window with its
// single-instance lock, and only then the writes the settings call for (a
// migration, a copy of an unreadable store) and the background tidy-up: it
// talks to the core, and a copy that does not hold the lock must never
// write the store nor reach the bridge (making it binds the core's
// socket). False when another copy holds the lock.
QCoro::Task<bool> initApp(int version, platform::Window &window, std::function<CoreController &()> core);

} // namespace startup
