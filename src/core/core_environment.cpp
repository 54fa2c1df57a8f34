/*
 * Supplies the process-wide set of hooks the core bridge calls for its paths, its log and its
 * fatal exit. Each default hook looks its source up when it is called, so building the set touches
 * no path.
 */
#include "core/core_environment.h"

#include "common/app_path.h"
#include "common/desktop_notice.h"
#include "common/common_print.h"
#include "common/constants.h"

QString defaultCoreSocketPath()
{
    return unixSocketPath();
}

CoreEnvironment defaultCoreEnvironment()
{
    CoreEnvironment env;
    env.socketPath = [] { return unixSocketPath(); };
    env.corePath = [] { return appPath().corePath(); };
    env.homeDirPath = [] { return appPath().homeDirPath(); };
    env.profilePath = [](const QString &id) { return appPath().getProfilePath(id); };
    env.validateFilePath = [] { return appPath().validateFilePath(); };
    env.log = [](const QString &text, LogLevel level) { commonPrint().log(text, level); };
    // The window goes with the process: the desktop says why.
    env.fatal = [](const QString &message) { quitTellingWhy(message); };
    return env;
}

CoreEnvironment &coreEnvironment()
{
    // Returned by reference, so assigning to it replaces the hooks for later callers.
    static CoreEnvironment env = defaultCoreEnvironment();
    return env;
}
