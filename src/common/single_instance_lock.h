#pragma once
// Only one copy of the application per user: an exclusive, non-blocking lock
// on "Dovrin.lock". The lock lives as long as the open handle, that is, as
// long as the process.

#include <QString>
#include <qcoro/qcorotask.h>

namespace platform {

class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // True when this process now holds the lock on the application's lock file.
    QCoro::Task<bool> acquire();
    // The same on a given file; false when another process holds it or the
    // file cannot be created, opened or locked.
    bool acquireAt(const QString &path);

    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

SingleInstanceLock &singleInstanceLock();

} // namespace platform
