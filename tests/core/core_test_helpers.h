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
#include "core/core_service.h"
#include "support/test_support.h"
#include "support/watched_clock.h"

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

// Runs the task on; the flag turns true when it has ended.
inline std::shared_ptr<bool> begin(QCoro::Task<> &&task)
{
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<> t, std::shared_ptr<bool> finished) -> QCoro::Task<> {
        co_await t;
        *finished = true;
    }(std::move(task), done);
    return done;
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

// Moves the clock ms, a second at a time, each step once the core has
// answered the cheap question the silence watch may have asked it: a live
// core answers in real time, and a move past the question's limit before
// the answer was read would take it for a frozen one.
inline bool advanceAnswered(testsupport::WatchedClock &clock, const CoreService &service, qint64 ms)
{
    while (ms > 0) {
        if (!QTest::qWaitFor([&] { return !service.isChecking(); }, testsupport::kWaitLimitMs)) return false;
        const qint64 step = std::min<qint64>(ms, 1000);
        clock.advance(step);
        ms -= step;
    }
    return QTest::qWaitFor([&] { return !service.isChecking(); }, testsupport::kWaitLimitMs);
}

// Moves the clock a second at a time, past a core that answers nothing,
// until done() (what the code does at each move happens within it): the
// milliseconds moved, or -1 when maxMs passed first.
template <class Done>
qint64 advanceUntil(testsupport::WatchedClock &clock, Done done, qint64 maxMs)
{
    for (qint64 moved = 0;; moved += 1000) {
        QCoreApplication::processEvents();
        if (done()) return moved;
        if (moved >= maxMs) return -1;
        clock.advance(1000);
    }
}
