#pragma once
// Switching campus-network mode on and off: the host pairs (ready-made from
// the remote configuration, else the current profile's server names
// resolved), written into the hosts of the patch configuration with the
// DNS section told to use them and to override the profile's, then the core
// restarted and the profile downloaded again. Off takes out the pins that
// on wrote (those the user has not changed since) and turns both switches
// off. Nothing is written until the pairs are known.

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/campus_network.h"
#include "models/panel/remote_config.h"
#include "models/profile.h"
#include "models/result.h"

class AppController;

namespace campusmode {

// What the procedures need of the panel, the profile store and the
// controller; tests record them, fromController() wires the real ones.
struct Hooks {
    // Fetches the remote configuration; the current one after it (none
    // when there is none).
    std::function<QCoro::Task<Result<std::optional<RemoteConfig>>>()> fetchConfig;
    std::function<std::optional<Profile>()> currentProfile;
    // The profile's file as text; none when there is no file or it cannot
    // be read.
    std::function<std::optional<QString>(Profile)> readProfileFile;
    // The core's parse of the profile.
    std::function<QCoro::Task<Result<QJsonObject>>(QString id)> coreConfig;
    campus::Lookup lookup;
    std::function<void()> updateClashConfig;
    // Its failure ends the switch without the success dialog; an empty
    // message was already shown.
    std::function<QCoro::Task<Result<Unit>>()> restartCore;
    std::function<QCoro::Task<Result<Unit>>(Profile)> updateProfile;
    // The pins written by the last switch-on.
    std::function<campus::Pins()> loadPins;
    std::function<void(campus::Pins)> savePins;
};
Hooks fromController(AppController &controller);

// On exactly when the DNS section uses the hosts and overrides the profile's.
bool isOn();

// The server names of the profile: its file scanned, else the core's parse.
QCoro::Task<QStringList> extractServerDomains(Hooks hooks, Profile profile);

// The failure texts are shown to the user as they are.
QCoro::Task<Result<Unit>> enable(Hooks hooks);
QCoro::Task<Result<Unit>> disable(Hooks hooks);

} // namespace campusmode
