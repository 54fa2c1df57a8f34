#pragma once
// Runs a desktop tool as a child process with an argument list (never through
// a shell) and waits for it on the event loop.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

struct ProcessOutcome {
    bool started = false;      // false: the program could not be run at all
    bool crashed = false;      // ended by a signal
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText;         // why it could not start or did not finish

    // Started, ended normally and returned 0.
    bool succeeded() const { return started && !crashed && exitCode == 0; }
};

// `input`, when given, is written to the child's standard input, which is
// then closed; without it the input is closed at once. The input never
// appears in an argument, the environment or a log.
QCoro::Task<ProcessOutcome> runProcess(QString program, QStringList arguments,
                                       std::optional<QByteArray> input = std::nullopt);
