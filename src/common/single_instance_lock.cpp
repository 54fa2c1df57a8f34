#include "common/single_instance_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/app_path.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool SingleInstanceLock::acquireAt(const QString &path)
{
    if (m_fd >= 0) return true;
    if (path.isEmpty()) return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // flock covers the whole file and is tied to this open handle, so a
    // second copy fails at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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
