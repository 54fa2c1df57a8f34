#pragma once
// Runs a desktop tool as a child process with an argument list (never through
// a shell) and waits for it on the event loop, never longer than its limit.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

struct ProcessOutcome {
    bool started = false;      // false: the program could not be run at all
    bool crashed = false;      // ended by a signal
    bool timedOut = false;     // still running at its limit, and ended then
    bool stopped = false;      // ended early by its caller (ProcessStop)
    int exitCode = -1;
    qint64 limitMs = 0;
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText;         // why it could not start or did not finish

    // Started, ended normally by itself and returned 0.
    bool succeeded() const { return started && !crashed && !timedOut && !stopped && exitCode == 0; }
};

// Lets the caller end a run before its limit; the child goes as at the
// limit. Stopped before the run starts, nothing is started.
class ProcessStop {
public:
    void stop();
    bool isStopped() const { return m_stopped; }
    // Set by the run while its child lives.
    void setOnStop(std::function<void()> fn) { m_onStop = std::move(fn); }

private:
    bool m_stopped = false;
    std::function<void()> m_onStop;
};

// `input`, when given, is written to the child's standard input, which is
// then closed; without it the input is closed at once. The input never
// appears in an argument, the environment or a log.
// Past `limitMs` the child and every process of its group are killed and
// reaped, and the run counts as failed (timedOut). The child runs in a
// process group of its own.
QCoro::Task<ProcessOutcome> runProcess(QString program, QStringList arguments, qint64 limitMs,
                                       std::optional<QByteArray> input = std::nullopt,
                                       std::shared_ptr<ProcessStop> stop = {});

// Kills the children of runs still going, with their groups. Runs by itself
// when the application quits and when the process exits.
void endRunningProcesses();

// A failed run in the user's language: the tool's name and what went wrong,
// followed by the tool's own last words on standard error when it gave
// some. Empty for a run that succeeded or that its caller stopped.
QString processFailureText(const QString &program, const ProcessOutcome &outcome);
