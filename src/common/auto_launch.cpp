/*
 * Keeps one desktop entry in the autostart folder; the presence of that file is the only record of
 * whether starting at login is on. Each operation works out the path afresh from the environment,
 * so there is no cached state to keep in step. updateStatus asks isEnable first and, on a
 * difference, starts enable or disable, which write or delete the file.
 */
#include "common/auto_launch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/file_write.h"

namespace platform {

QString xdgAutostartDir(const QProcessEnvironment &env)
{
    QString base = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = env.value(QStringLiteral("HOME"), QDir::homePath()) + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart");
}

QString desktopEntryExecArgument(const QString &argument)
{
    // Inside double quotes, ", `, $ and \ take a backslash; the value-level
    // escape then doubles every backslash, and % is doubled for field codes.
    QString quoted;
    quoted.reserve(argument.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // This pass must follow the loop, so that the backslashes added there are doubled too: a$b
    // leaves the loop as "a\$b" and becomes "a\\$b", and a single backslash ends up as four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

AutoLaunch::AutoLaunch(QString executablePath, std::function<QProcessEnvironment()> environment)
    : m_executablePath(std::move(executablePath)), m_environment(std::move(environment))
{
    if (m_executablePath.isEmpty()) {
        const QFileInfo self(QCoreApplication::applicationFilePath());
        // canonicalFilePath() is empty when the file cannot be found on disk; the absolute path
        // then stands in, links unresolved.
        m_executablePath = self.canonicalFilePath().isEmpty() ? self.absoluteFilePath() : self.canonicalFilePath();
    }
    if (!m_environment) m_environment = [] { return QProcessEnvironment::systemEnvironment(); };
}

QString AutoLaunch::entryPath() const
{
    return xdgAutostartDir(m_environment()) + QLatin1Char('/') + appName + QStringLiteral(".desktop");
}

QCoro::Task<bool> AutoLaunch::isEnable()
{
    co_return QFileInfo(entryPath()).isFile();
}

QCoro::Task<bool> AutoLaunch::enable()
{
    const QString path = entryPath();
    // Missing folders are made 0700, as the XDG base directory rules ask of
    // folders below the configuration home, and writable by their owner
    // whatever the umask (one of 277 made them read-only); folders already
    // there keep their mode.
    if (makePrivateFolders(QFileInfo(path).absolutePath()) != 0) co_return false;
    // The three values go in with one arg() call, which does not scan inserted text again. With
    // chained calls, a path holding %3 would have the icon name put into it.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Version=1.0\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "Icon=%3\n"
                                         "StartupNotify=false\n"
                                         "Terminal=false\n")
                              .arg(appName, desktopEntryExecArgument(m_executablePath),
                                   QString::fromLatin1(appidentity::kDesktopId));
    co_return writeFileAtomically(path, entry.toUtf8(), FileAccess::ownerWritable).isEmpty();
}

QCoro::Task<bool> AutoLaunch::disable()
{
    const QString path = entryPath();
    // A missing entry already is the wanted state, so repeated calls succeed.
    if (!QFileInfo::exists(path)) co_return true;
    co_return QFile::remove(path);
}

QCoro::Task<> AutoLaunch::updateStatus(bool wanted)
{
    const bool current = co_await isEnable();
    if (current == wanted) co_return;
    // Started and not waited for.
    if (wanted)
        QCoro::connect(enable(), QCoreApplication::instance(), [](bool) {});
    else
        QCoro::connect(disable(), QCoreApplication::instance(), [](bool) {});
}

AutoLaunch &autoLaunch()
{
    // Built on the first call, which needs the QCoreApplication to exist, because the constructor
    // asks it for the executable's path.
    static AutoLaunch instance;
    return instance;
}

} // namespace platform
