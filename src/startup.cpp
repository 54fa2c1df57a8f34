/*
 * Brings the application up in a fixed order. initApp fills the global state from the stored
 * settings, then awaits the window, which settles whether this copy holds the instance lock;
 * without it the coroutine ends early with false. The holder goes on to clear leftover
 * temporaries, settle the settings and pass its profile ids to a tidy-up, which lists unowned
 * entries on a worker thread and has the core delete them.
 */
#include "startup.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPalette>
#include <QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/file_write.h"
#include "common/panel/request.h"
#include "common/preferences.h"
#include "common/window.h"
#include "common/workers.h"
#include "common/yaml_writer.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "state.h"

namespace startup {

QColor accentColor()
{
    // The palette belongs to the GUI application: with a plain QCoreApplication, or none, the cast
    // gives null and the fallback is used.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QColor accent = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
        if (accent.isValid() && accent.alpha() > 0) return accent;
    }
    return QColor::fromRgba(kFallbackAccent);
}

QStringList unownedProfileEntries(const QString &profilesDir, const QString &providersDir, const QStringList &ids)
{
    QStringList out;
    const auto scan = [&](const QString &dir, bool skipProviders) {
        const QFileInfoList entries =
            QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QFileInfo &entry : entries) {
            if (skipProviders && entry.absoluteFilePath().contains(QLatin1String("providers"))) continue;
            // Only the last suffix is dropped before the comparison: "42.yaml" is owned by id
            // "42", "a.b.yaml" by "a.b".
            if (!ids.contains(entry.completeBaseName())) out.append(entry.absoluteFilePath());
        }
    };
    scan(profilesDir, true);
    // The filter must be off here: it tests the whole path, so a folder with "providers" in its
    // own path would list nothing.
    scan(providersDir, false);
    return out;
}

// initApp does not await this task, so ids is taken by value; core is held by reference and must
// outlive it.
QCoro::Task<> shakingStore(CoreController &core, QStringList ids)
{
    const QString profiles = appPath().profilesPath();
    const QString providers = appPath().getProvidersRootPath();
    const QStringList owned = ids;
    auto listing = QtConcurrent::run(workers(), [profiles, providers, owned] { return unownedProfileEntries(profiles, providers, owned); });
    const QStringList stale = co_await listing;
    for (const QString &path : stale) {
        const QString target = path;
        co_await core.deleteFile(target);
    }
}

QCoro::Task<bool> initApp(int version, platform::Window &window, std::function<CoreController &()> core)
{
    GlobalState &state = globalState();
    state.isPreRelease = false;
    AppState app;
    app.version = version;
    state.setAppState(app);
    state.accentColor = accentColor();

    // Read only: nothing is written before the lock is held.
    LoadedSettings settings = readSettings(preferences());
    // Needed before the User-Agent callback can run: ua() reads config(), which aborts while none
    // is stored.
    state.setConfig(settings.config);
    AppLocalizations::loadForSetting(settings.config.appSetting.locale);
    // Subscription downloads carry the user's global User-Agent when set.
    request().setUserAgentProvider([] { return globalState().ua(); });

    const platform::WindowGeometry geometry = platform::WindowGeometry::from(settings.config.windowProps);
    const bool owner = co_await window.init(geometry);
    if (!owner) co_return false;
    // Only the copy that holds the lock, and before anything of it writes:
    // a write of another copy, or of this one, would lose its file.
    const QStringList folders{appPath().homeDirPath(), appPath().profilesPath(),
                              QFileInfo(appPath().validateFilePath()).path()};
    QFuture<QStringList> leftovers = QtConcurrent::run(workers(), [folders] {
        QStringList told;
        for (const QString &folder : folders) {
            if (const int removed = removeLeftoverTemporaries(folder))
                told << QStringLiteral("removed %1 file(s) an interrupted write left in ").arg(removed) + folder;
        }
        return told;
    });
    // Awaited so that the sweep has ended before settleSettings writes.
    const QStringList removed = co_await leftovers;
    for (const QString &line : removed) commonPrint().log(line);
    settleSettings(preferences(), settings);

    QStringList ids;
    for (const Profile &p : settings.config.profiles) ids.append(p.id);
    // Defaults that stand in for an unreadable document own nothing: deleting
    // on their account would throw away every profile.
    if (!settings.unreadable) shakingStore(core(), ids);
    // Returns without waiting for the tidy-up's deletions.
    co_return true;
}

} // namespace startup
