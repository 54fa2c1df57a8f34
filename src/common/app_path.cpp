/*
 * Derives the application's file locations from two roots: the per-user folder and the folder of
 * the running executable, with the download folder standing apart. Paths under the per-user folder
 * pass through homeDirPath, which makes sure that folder exists, so merely asking for one can
 * touch the disk. Subfolders such as profiles and temp are only named here; creating them is up to
 * the code that writes there.
 */
#include "common/app_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/file_write.h"
#include "common/utils.h"

namespace {
QString join(const QString &dir, const QString &name)
{
    return dir + QLatin1Char('/') + name;
}
} // namespace

QString AppPath::homeDirPath() const
{
    // Resolved once per process, whereas the override is looked at on each call and so takes
    // effect even when set later.
    static const QString resolved = [] {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        return join(dir, QStringLiteral("DovrinVPN"));
    }();
    const QString dir = m_homeOverride.isEmpty() ? resolved : m_homeOverride;
    makePrivateFolders(dir);
    return dir;
}

QString AppPath::configFilePath() const
{
    return join(homeDirPath(), QStringLiteral("config.yaml"));
}

QString AppPath::profilesPath() const
{
    return join(homeDirPath(), QStringLiteral("profiles"));
}

QString AppPath::getProfilePath(const QString &id) const
{
    return join(profilesPath(), id + QStringLiteral(".yaml"));
}

QString AppPath::getProvidersRootPath() const
{
    return join(profilesPath(), QStringLiteral("providers"));
}

QString AppPath::getProvidersDirPath(const QString &id) const
{
    return join(getProvidersRootPath(), id);
}

QString AppPath::validateFilePath() const
{
    // Since each call makes a new name, a caller must keep the returned path to write, check and
    // delete the same file.
    return join(join(homeDirPath(), QStringLiteral("temp")), QStringLiteral("validate") + utils::id() + QStringLiteral(".yaml"));
}

QString AppPath::lockFilePath() const
{
    return join(homeDirPath(), QStringLiteral("Dovrin.lock"));
}

QString AppPath::showRequestPath() const
{
    return join(homeDirPath(), QStringLiteral("Dovrin.show"));
}

QString AppPath::sharedPreferencesPath() const
{
    return join(homeDirPath(), QStringLiteral("shared_preferences.json"));
}

QString AppPath::systemProxyRecordPath() const
{
    return join(homeDirPath(), QStringLiteral("system_proxy_set"));
}

QString AppPath::downloadDirPath() const
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Qt may report no download location; the home folder then stands in.
    return dir.isEmpty() ? QDir::homePath() : dir;
}

QString AppPath::executableDirPath() const
{
    const QString exe = QCoreApplication::applicationFilePath();
    // Resolving symbolic links first gives the real binary's folder even when the program was
    // started through a link elsewhere, and corePath looks for the core there.
    return QFileInfo(QFileInfo(exe).canonicalFilePath()).absolutePath();
}

QString AppPath::corePath() const
{
    return join(executableDirPath(), QStringLiteral("DovrinCore") + executableExtension());
}

AppPath &appPath()
{
    // Built on the first call and shared from then on, so a home override set through it applies
    // to all users of appPath().
    static AppPath instance;
    return instance;
}
