#include "support/child_processes.h"

#include <csignal>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

bool killUnreapedChild(qint64 pid)
{
    if (pid <= 0) return false;
    // A descriptor holds the process it was opened on, so the check and the
    // kill are about the same one even if the number is reused between.
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0) return false;
    siginfo_t info{};
    // Fails with ECHILD unless it is an unreaped child; WNOWAIT reaps nothing.
    const bool child = ::waitid(P_PIDFD, id_t(fd), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
    const bool killed = child && ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0;
    ::close(fd);
    return killed;
}

} // namespace testsupport
