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
    // The store held a settings document that could not be read: a copy
    // of the store kept here before the defaults are ever saved over it.
    QString keptAside;
};

// The settings under "config", or the defaults; then the legacy
// "clash_config" folded into the patch configuration (and removed). A
// stored document that cannot be read is copied aside first.
LoadedSettings loadSettings(Preferences &store);

// The copy the last loadSettings kept aside, once; empty when none. The
// controller tells the user where it is once the window is up.
QString takeSettingsKeptAside();

} // namespace startup
