#include "core/core_environment.h"

#include <QCoreApplication>

#include "common/app_identity.h"
#include "common/app_path.h"
#include "common/desktop_notice.h"
#include "common/common_print.h"
#include "common/constants.h"
#include "l10n/app_localizations.h"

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
        auto *app = QCoreApplication::instance();
        if (!app) std::exit(1);
        static bool quitting = false;
        if (quitting) return;
        quitting = true;
        // The window goes with the process: the desktop says why.
        const QString text = AppLocalizations::current() ? appLocalizations().appQuit(message)
                                                         : QStringLiteral("DovrinVPN had to quit: ") + message;
        notifyDesktop(QString::fromLatin1(appidentity::kName), text, [app] {
            // Queued: start-up builds the window before the event loop runs,
            // and an exit asked for then would be lost.
            QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        });
    };
    return env;
}

CoreEnvironment &coreEnvironment()
{
    static CoreEnvironment env = defaultCoreEnvironment();
    return env;
}
