#pragma once
// Ending the processes a test started, by the numbers it recorded.

#include <QtGlobal>

namespace testsupport {

// Kills (SIGKILL) pid when it is a child of this process that has not been
// reaped yet, running, stopped or already exited; true when it did. A
// number whose child has been reaped is left alone: the system may have
// given it to another program since, of the same user.
bool killUnreapedChild(qint64 pid);

} // namespace testsupport
