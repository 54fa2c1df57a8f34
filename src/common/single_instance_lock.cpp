/*
 * Keeps a second copy of the application from running by holding an exclusive flock on a file.
 * acquire() passes the application's lock path to acquireAt(), which makes the folder, opens the
 * file and tries the lock. The descriptor in m_fd is the proof of holding it, and closing it in
 * the destructor gives the lock up. On failure m_fd stays -1.
 */
#include "common/single_instance_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/app_path.h"
#include "common/file_write.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool SingleInstanceLock::acquireAt(const QString &path)
{
    // Opening the file again would give a second handle, whose flock would clash with our own.
    if (m_fd >= 0) return true;
    m_error.clear();
    if (path.isEmpty()) {
        m_error = QStringLiteral("No place for the lock file");
        return false;
    }
    const QString dir = QFileInfo(path).absolutePath();
    if (const int code = makePrivateFolders(dir)) {
        m_error = QStringLiteral("Cannot create the folder ") + dir + QStringLiteral(": ") + systemError(code);
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    // O_CLOEXEC keeps started programs from inheriting the handle, which would hold the lock after
    // this process ended.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        m_error = QStringLiteral("Cannot open the lock file ") + path + QStringLiteral(": ") + systemError(errno);
        return false;
    }
    // flock covers the whole file and is tied to this open handle, so a
    // second copy fails at once instead of waiting.
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // Only "held elsewhere" means another copy runs.
        const int code = errno;
        // The code was copied from errno first, since building the text or closing the file may
        // change it.
        if (code != EWOULDBLOCK)
            m_error = QStringLiteral("Cannot lock the file ") + path + QStringLiteral(": ") + systemError(code);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

QCoro::Task<bool> SingleInstanceLock::acquire()
{
    co_return acquireAt(appPath().lockFilePath());
}

SingleInstanceLock &singleInstanceLock()
{
    static SingleInstanceLock instance;
    return instance;
}

} // namespace platform
