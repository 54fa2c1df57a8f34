#pragma once
// Helpers shared by the core bridge tests: running a task to completion
// while the test drives time, and a sandboxed bridge environment.

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/core_environment.h"
#include "support/test_support.h"

// Starts the task and returns where its result will appear.
template <class T>
std::shared_ptr<std::optional<T>> track(QCoro::Task<T> &&task)
{
    auto out = std::make_shared<std::optional<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> result) -> QCoro::Task<> {
        *result = co_await t;
    }(std::move(task), out);
    return out;
}

// A private socket path, home directory and log for one test.
struct BridgeSandbox {
    QTemporaryDir dir;
    QStringList logs;
    QStringList fatals;

    BridgeSandbox()
    {
        CoreEnvironment env = defaultCoreEnvironment();
        const QString root = dir.path();
        env.socketPath = [root]() -> QString { return root + QStringLiteral("/core.sock"); };
        env.corePath = []() -> QString { return testsupport::toolsDir() + QStringLiteral("/DovrinCore"); };
        env.homeDirPath = [root]() -> QString { return root + QStringLiteral("/home"); };
        env.profilePath = [root](const QString &id) -> QString { return root + QStringLiteral("/home/profiles/") + id + QStringLiteral(".yaml"); };
        auto counter = std::make_shared<int>(0);
        env.validateFilePath = [root, counter]() -> QString {
            return root + QStringLiteral("/home/temp/validate-") + QString::number(++*counter);
        };
        env.log = [this](const QString &text, LogLevel level) { logs.append(enums::name(level) + QLatin1Char(' ') + text); };
        env.fatal = [this](const QString &message) { fatals.append(message); };
        coreEnvironment() = env;
    }
    ~BridgeSandbox() { coreEnvironment() = defaultCoreEnvironment(); }
    QString socketPath() const { return dir.path() + QStringLiteral("/core.sock"); }
    QString home() const { return dir.path() + QStringLiteral("/home"); }
    QString writeFile(const QString &name, const QByteArray &content) const
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
};
