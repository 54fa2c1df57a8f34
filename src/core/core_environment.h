#pragma once
// What the core bridge needs from the rest of the application: paths, the
// log printer and the way to give up when the bridge cannot work at all.
// Start-up installs the application's own; tests point it at a sandbox.

#include <QString>
#include <functional>

#include "enum/enums.h"

struct CoreEnvironment {
    // The socket the bridge listens on; fixed for the life of the process.
    std::function<QString()> socketPath;
    // The core executable, next to the application's own.
    std::function<QString()> corePath;
    // The application-support directory: the core's home.
    std::function<QString()> homeDirPath;
    // The stored file of a profile.
    std::function<QString(const QString &profileId)> profilePath;
    // A fresh file name for a configuration that is only checked.
    std::function<QString()> validateFilePath;
    std::function<void(const QString &text, LogLevel level)> log;
    // The bridge cannot work (no socket, no geo data): tell the user and end
    // the process with a non-zero status.
    std::function<void(const QString &message)> fatal;
};

// The process-wide environment; defaults until start-up or a test replaces them.
CoreEnvironment &coreEnvironment();
CoreEnvironment defaultCoreEnvironment();
// "/tmp/DovrinSocket_" + a random number below 10000 + ".sock", drawn once.
QString defaultCoreSocketPath();
