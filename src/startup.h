#pragma once
// What runs before the first frame: the initial runtime state, the accent
// colour, the settings (with the legacy migration), the language, the
// window with its single-instance lock, and the tidy-up of the profile store.

#include <QColor>
#include <QJsonObject>
#include <optional>
#include <qcoro/qcorotask.h>

#include "models/config.h"

class CoreController;

namespace startup {

inline constexpr QRgb kFallbackAccent = 0xFF1976D2;

struct LoadedSettings {
    Config config;
    // The stored document could not be read: the defaults stand in, and
    // nothing may be deleted on their account.
    bool unreadable = false;
};

// The settings under "config", or the defaults; then the legacy
// "clash_config" folded into the patch configuration (and removed).
LoadedSettings loadSettings();

// The system accent colour, or the fallback when the platform has none.
QColor accentColor();

// Entries of the profiles folder (not the providers folder itself) and of
// the providers folder whose base name no profile owns.
QStringList unownedProfileEntries(const QString &profilesDir, const QString &providersDir, const QStringList &ids);

// Asks the core to delete what no profile refers to; never fails.
QCoro::Task<> shakingStore(CoreController &core, QStringList ids);

// State, accent colour, settings, language and the background tidy-up. The
// window and its single-instance lock come next, from the entry point.
QCoro::Task<bool> initApp(int version);

} // namespace startup
