#include "common/process_runner.h"

#include <qcoro/qcoroprocess.h>

QCoro::Task<ProcessOutcome> runProcess(QString program, QStringList arguments, std::optional<QByteArray> input)
{
    ProcessOutcome outcome;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Errors go to our own stderr buffer and are dropped: sudo prompts there.
    const bool started = co_await qCoro(process).start(program, arguments, QIODevice::ReadWrite);
    if (!started) {
        outcome.errorText = process.errorString();
        if (input) input->fill('\0');
        co_return outcome;
    }
    outcome.started = true;
    if (input) {
        process.write(*input);
        input->fill('\0');
    }
    process.closeWriteChannel();
    if (process.state() != QProcess::NotRunning) co_await qCoro(process).waitForFinished(-1);
    outcome.standardOutput = process.readAllStandardOutput();
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = outcome.crashed ? -1 : process.exitCode();
    if (outcome.crashed) outcome.errorText = process.errorString();
    co_return outcome;
}
