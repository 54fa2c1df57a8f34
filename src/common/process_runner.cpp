#include "common/process_runner.h"

#include "common/async.h"

QCoro::Task<ProcessOutcome> runProcess(QString program, QStringList arguments, std::optional<QByteArray> input)
{
    ProcessOutcome outcome;
    // On the heap and deleted later: the coroutine resumes inside the
    // process's own finished signal.
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::SeparateChannels);
    Completer<bool> done;  // true: ended; false: could not start
    QObject::connect(process, &QProcess::finished, process, [done]() mutable { done.complete(true); });
    QObject::connect(process, &QProcess::errorOccurred, process, [done](QProcess::ProcessError error) mutable {
        if (error == QProcess::FailedToStart) done.complete(false);
    });
    process->start(program, arguments, QIODevice::ReadWrite);
    if (process->state() != QProcess::NotRunning) {
        // Buffered until the child runs; the pipe closes once it is written.
        if (input) process->write(*input);
        process->closeWriteChannel();
    }
    if (input) input->fill('\0');

    const bool ended = (co_await done.wait()).value_or(false);
    if (!ended) {
        outcome.errorText = process->errorString();
    } else {
        outcome.started = true;
        outcome.standardOutput = process->readAllStandardOutput();
        outcome.standardError = process->readAllStandardError();
        outcome.crashed = process->exitStatus() == QProcess::CrashExit;
        outcome.exitCode = outcome.crashed ? -1 : process->exitCode();
        if (outcome.crashed) outcome.errorText = process->errorString();
    }
    process->deleteLater();
    co_return outcome;
}
