#include "core/core_environment.h"

#include <QCoreApplication>

#include "common/app_path.h"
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
    env.fatal = [](const QString &message) {
        qCritical().noquote() << message;
        // Queued: start-up builds the window before the event loop runs, and
        // an exit asked for then would be lost.
        if (auto *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        else std::exit(1);
    };
    return env;
}

CoreEnvironment &coreEnvironment()
{
    static CoreEnvironment env = defaultCoreEnvironment();
    return env;
}
