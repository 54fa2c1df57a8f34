#pragma once
// Signalling the processes a test started, by the numbers it recorded.

#include <QtGlobal>

namespace testsupport {

// Kills (SIGKILL) pid when it is a child of this process that has not been
// reaped yet, running, stopped or already exited; true when it did. A
// number whose child has been reaped is left alone: the system may have
// given it to another program since, of the same user.
bool killUnreapedChild(qint64 pid);

// Sends sig to pid, a child of this process not reaped yet (a core the test
// started); otherwise sends nothing and fails the running test. Above all a
// number of 0 or below: kill() would signal the whole process group (the
// test runner too) or every process of the user.
bool signalChild(qint64 pid, int sig);

} // namespace testsupport
