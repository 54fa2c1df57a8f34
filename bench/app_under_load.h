#pragma once
// The application as the road benchmarks run it: its data in a folder of
// its own, the stand-in core from beside the benchmark (build/bin), English
// (loaded), no update check and the desktop proxy left alone; then the
// window (root view, managers, controller) at 1200 x 800, shown.

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>

#include "application.h"
#include "common/app_path.h"
#include "core/core_environment.h"
#include "l10n/app_localizations.h"
#include "models/config.h"
#include "state.h"

namespace bench {

// A figure of /proc/self/status ("VmRSS:", "VmHWM:") in MB; -1 when unread.
inline double statusMb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// adjust changes the settings the application starts with.
inline std::unique_ptr<Application> showApplication(const QString &home,
                                                    const std::function<void(Config &)> &adjust = {})
{
    const QString toolDir = QCoreApplication::applicationDirPath();
    CoreEnvironment env = defaultCoreEnvironment();
    env.corePath = [toolDir] { return toolDir + QStringLiteral("/DovrinCore"); };
    env.homeDirPath = [home] { return home; };
    coreEnvironment() = env;
    appPath().setHomeDirOverride(home);

    Config config;
    config.appSetting.locale = QStringLiteral("en");
    config.appSetting.autoCheckUpdate = false;
    config.networkProps.systemProxy = false;
    if (adjust) adjust(config);
    globalState().setConfig(config);
    globalState().setAppState(AppState{});
    // As the start-up does: the window reads its texts as it is built.
    AppLocalizations::loadForSetting(config.appSetting.locale);

    auto app = std::make_unique<Application>();
    app->resize(1200, 800);
    app->show();
    return app;
}

} // namespace bench
