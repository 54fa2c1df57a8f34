#include "support/child_processes.h"

#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Sends sig through a descriptor of pid's process when it is an unreaped
// child; 0, or why not (an errno).
int signalUnreaped(qint64 pid, int sig)
{
    if (pid <= 0) return ESRCH;
    // A descriptor holds the process it was opened on, so the check and the
    // signal are about the same one even if the number is reused between.
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0) return errno;
    siginfo_t info{};
    // Fails with ECHILD unless it is an unreaped child; WNOWAIT reaps nothing.
    int code = ::waitid(P_PIDFD, id_t(fd), &info, WEXITED | WNOHANG | WNOWAIT) == 0 ? 0 : errno;
    if (code == 0 && ::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0) != 0) code = errno;
    ::close(fd);
    return code;
}

} // namespace

bool killUnreapedChild(qint64 pid)
{
    return signalUnreaped(pid, SIGKILL) == 0;
}

bool signalChild(qint64 pid, int sig)
{
    if (pid <= 0) {
        QTest::qFail(qPrintable(QStringLiteral("no process to send signal %1 to (pid %2)").arg(sig).arg(pid)), __FILE__,
                     __LINE__);
        return false;
    }
    if (const int code = signalUnreaped(pid, sig)) {
        QTest::qFail(qPrintable(QStringLiteral("signal %1 not sent to %2, no unreaped child: %3")
                                    .arg(sig)
                                    .arg(pid)
                                    .arg(QString::fromLocal8Bit(std::strerror(code)))),
                     __FILE__, __LINE__);
        return false;
    }
    return true;
}

} // namespace testsupport
