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
    // Why the last attempt failed when no other copy holds the lock (the
    // folder or the file cannot be made or opened); empty when one does.
    QString error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

SingleInstanceLock &singleInstanceLock();

} // namespace platform
