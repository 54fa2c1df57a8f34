#include "common/process_runner.h"

#include <QCoreApplication>

#include <set>

#include <signal.h>
#include <unistd.h>

#include "common/async.h"
#include "l10n/app_localizations.h"

namespace {

// The children of runs still going. What is left here when the process ends
// is killed: a hung tool must not outlive the application.
class LiveChildren {
public:
    ~LiveChildren() { endAll(); }
    void add(qint64 pid) { m_pids.insert(pid); }
    void remove(qint64 pid) { m_pids.erase(pid); }
    void endAll()
    {
        for (const qint64 pid : m_pids) endGroup(pid);
        m_pids.clear();
    }
    static void endGroup(qint64 pid)
    {
        if (pid <= 0) return;
        ::kill(-pid_t(pid), SIGKILL);
        ::kill(pid_t(pid), SIGKILL);
    }

private:
    std::set<qint64> m_pids;
};

LiveChildren &liveChildren()
{
    static LiveChildren children;
    return children;
}

void endAtQuit()
{
    static bool connected = false;
    if (connected || !QCoreApplication::instance()) return;
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { endRunningProcesses(); });
}

QString lastLine(const QByteArray &text)
{
    const QStringList lines = QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty()) return line;
    }
    return {};
}

enum class EndReason { none, limit, stopped };
enum class Waited { notStarted, ended, abandoned };

// How long a killed child has to be gone.
constexpr qint64 kKillGraceMs = 2000;

} // namespace

void ProcessStop::stop()
{
    if (m_stopped) return;
    m_stopped = true;
    if (m_onStop) m_onStop();
}

void endRunningProcesses()
{
    liveChildren().endAll();
}

QCoro::Task<ProcessOutcome> runProcess(QString program, QStringList arguments, qint64 limitMs,
                                       std::optional<QByteArray> input, std::shared_ptr<ProcessStop> stop)
{
    ProcessOutcome outcome;
    outcome.limitMs = limitMs;
    if (stop && stop->isStopped()) {
        if (input) input->fill('\0');
        outcome.stopped = true;
        outcome.errorText = QStringLiteral("ended before it started");
        co_return outcome;
    }
    endAtQuit();
    // On the heap and deleted later: the coroutine resumes inside the
    // process's own finished signal.
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // A group of its own: what the tool starts goes with it at its limit.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    Completer<Waited> done;
    QObject::connect(process, &QProcess::finished, process, [done]() mutable { done.complete(Waited::ended); });
    QObject::connect(process, &QProcess::errorOccurred, process, [done](QProcess::ProcessError error) mutable {
        if (error == QProcess::FailedToStart) done.complete(Waited::notStarted);
    });
    process->start(program, arguments, QIODevice::ReadWrite);
    const qint64 pid = process->state() != QProcess::NotRunning ? process->processId() : 0;
    if (pid > 0) {
        liveChildren().add(pid);
        // Buffered until the child runs; the pipe closes once it is written.
        if (input) process->write(*input);
        process->closeWriteChannel();
    }
    if (input) input->fill('\0');

    auto why = std::make_shared<EndReason>(EndReason::none);
    auto grace = std::make_shared<std::shared_ptr<TimerHandle>>();
    const auto end = [process, pid, why, grace, done](EndReason reason) {
        if (*why != EndReason::none || process->state() == QProcess::NotRunning) return;
        *why = reason;
        LiveChildren::endGroup(pid);
        process->kill();
        // A child the kill cannot reach (one that changed its user) is left
        // to end by itself rather than waited for.
        *grace = TimerSource::current().singleShot(kKillGraceMs, process, [left = done]() mutable {
            left.complete(Waited::abandoned);
        });
    };
    std::shared_ptr<TimerHandle> limit;
    if (pid > 0) {
        limit = TimerSource::current().singleShot(limitMs, process, [end] { end(EndReason::limit); });
        if (stop) stop->setOnStop([end] { end(EndReason::stopped); });
    }

    const Waited finished = (co_await done.wait()).value_or(Waited::notStarted);
    if (limit) limit->cancel();
    if (*grace) (*grace)->cancel();
    if (stop) stop->setOnStop({});
    if (pid > 0 && finished != Waited::abandoned) liveChildren().remove(pid);
    if (finished == Waited::notStarted) {
        outcome.errorText = process->errorString();
    } else {
        outcome.started = true;
        outcome.standardOutput = process->readAllStandardOutput();
        outcome.standardError = process->readAllStandardError();
        if (*why == EndReason::limit) {
            outcome.timedOut = true;
            outcome.errorText = QStringLiteral("did not finish within %1 ms").arg(limitMs);
        } else if (*why == EndReason::stopped) {
            outcome.stopped = true;
            outcome.errorText = QStringLiteral("ended by its caller");
        } else {
            outcome.crashed = process->exitStatus() == QProcess::CrashExit;
            outcome.exitCode = outcome.crashed ? -1 : process->exitCode();
            if (outcome.crashed) outcome.errorText = process->errorString();
        }
    }
    if (finished == Waited::abandoned) {
        process->closeReadChannel(QProcess::StandardOutput);
        process->closeReadChannel(QProcess::StandardError);
        // Deleting a running QProcess waits for it; it goes once it ends,
        // and until then the end at exit tries it again.
        QObject::connect(process, &QProcess::finished, process, [process, pid] {
            liveChildren().remove(pid);
            process->deleteLater();
        });
    } else {
        process->deleteLater();
    }
    co_return outcome;
}

QString processFailureText(const QString &program, const ProcessOutcome &outcome)
{
    if (outcome.succeeded() || outcome.stopped) return {};
    const AppLocalizations &l = appLocalizations();
    if (!outcome.started) return l.toolNotStarted(program);
    if (outcome.timedOut) return l.toolTimedOut(program, (outcome.limitMs + 999) / 1000);
    const QString text = outcome.crashed ? l.toolCrashed(program) : l.toolExitStatus(program, outcome.exitCode);
    const QString words = lastLine(outcome.standardError);
    return words.isEmpty() ? text : text + QStringLiteral(": ") + words;
}
