#include "core/core_environment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>

QString defaultCoreSocketPath()
{
    static const QString path = QStringLiteral("/tmp/DovrinSocket_") +
                                QString::number(QRandomGenerator::global()->bounded(10000)) +
                                QStringLiteral(".sock");
    return path;
}

namespace {
QString supportDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
} // namespace

CoreEnvironment defaultCoreEnvironment()
{
    CoreEnvironment env;
    env.socketPath = [] { return defaultCoreSocketPath(); };
    env.corePath = []() -> QString { return QCoreApplication::applicationDirPath() + QStringLiteral("/DovrinCore"); };
    env.homeDirPath = [] { return supportDir(); };
    env.profilePath = [](const QString &id) -> QString {
        return supportDir() + QStringLiteral("/profiles/") + id + QStringLiteral(".yaml");
    };
    env.validateFilePath = []() -> QString {
        const QString name = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000) +
                             QString::number(QRandomGenerator::global()->bounded(1u << 30), 36);
        return supportDir() + QStringLiteral("/temp/") + name;
    };
    env.log = [](const QString &text, LogLevel level) {
        const QString line = QStringLiteral("[APP] ") + text;
        if (level == LogLevel::error || level == LogLevel::warning)
            qWarning().noquote() << line;
        else
            qInfo().noquote() << line;
    };
    env.fatal = [](const QString &message) {
        qCritical().noquote() << message;
        if (QCoreApplication::instance()) QCoreApplication::exit(1);
        else std::exit(1);
    };
    return env;
}

CoreEnvironment &coreEnvironment()
{
    static CoreEnvironment env = defaultCoreEnvironment();
    return env;
}
