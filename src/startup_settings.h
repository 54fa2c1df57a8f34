#pragma once
// The settings document as the start-up reads it. Apart from the rest of the
// start-up so that a reader of any stored file can be exercised without a window.

#include "models/config.h"

class Preferences;

namespace startup {

struct LoadedSettings {
    Config config;
    // The stored document (or the store itself) could not be read: the
    // defaults stand in, and nothing may be deleted on their account.
    bool unreadable = false;
    // The legacy "clash_config" is folded into the patch configuration:
    // the store still holds it until the settings are settled.
    bool migrated = false;
    // The store held a settings document that could not be read: a copy
    // of the store kept here before the defaults are ever saved over it.
    QString keptAside;
};

// The settings under "config", or the defaults; then the legacy
// "clash_config" folded into the patch configuration. Writes nothing: a
// second copy of the application reads them before it knows it is one.
LoadedSettings readSettings(Preferences &store);

// The writes the reading calls for, only by the copy that holds the
// instance lock: a stored document that cannot be read is copied aside,
// then the migrated document replaces the legacy key.
void settleSettings(Preferences &store, LoadedSettings &settings);

// Both at once, for a store no other copy can be using.
LoadedSettings loadSettings(Preferences &store);

// The copy the last loadSettings kept aside, once; empty when none. The
// controller tells the user where it is once the window is up.
QString takeSettingsKeptAside();

} // namespace startup
