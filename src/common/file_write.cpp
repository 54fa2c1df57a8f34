#include "common/file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void(const QString &)> &createdHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

std::function<void(const QString &)> &syncedHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

void synced(const QByteArray &path)
{
    if (syncedHook()) syncedHook()(QFile::decodeName(path));
}

// A temporary file's name: hidden, beside its target, and marked as ours
// so that one an interrupted write left can be told from the user's files.
constexpr char kTemporarySuffix[] = ".dovrin-tmp";

// The file a write through path lands in: links followed, as an editor
// saving through a link would, even to a target not made yet.
QString writeTarget(const QString &path)
{
    QString target = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink()) break;
        target = info.symLinkTarget();
    }
    return target;
}

QString errorText(int code)
{
    return qt_error_string(code);
}

// A new file beside target, opened for writing: its descriptor, or -1
// with errno set.
int createTemporary(const QString &target, mode_t mode, QByteArray *name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QFileInfo info(target);
    const QByteArray base = QFile::encodeName(info.path() + QStringLiteral("/.") + info.fileName()) + '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = base;
        for (int i = 0; i < 6; ++i) candidate += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
        candidate += kTemporarySuffix;
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            *name = candidate;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // After a short write the next one fails with the reason (no space).
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

void filewrite::setCreatedHook(std::function<void(const QString &)> hook)
{
    createdHook() = std::move(hook);
}

void filewrite::setSyncedHook(std::function<void(const QString &)> hook)
{
    syncedHook() = std::move(hook);
}

QString writeFileAtomically(const QString &path, const QByteArray &bytes, FileAccess access)
{
    const QString target = writeTarget(path);
    struct stat old {};
    const bool existed = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) return errorText(EISDIR);
    if (existed && !S_ISREG(old.st_mode)) return target + QStringLiteral(" is not a regular file");
    // A private file is made private, never narrowed later; another one is
    // made as the umask says, or narrow until it takes the old file's mode.
    const bool keepsOldMode = access != FileAccess::ownerOnly && existed;
    const mode_t createMode = access == FileAccess::ownerOnly || keepsOldMode ? S_IRUSR | S_IWUSR : 0666;
    QByteArray temporary;
    const int fd = createTemporary(target, createMode, &temporary);
    if (fd < 0) return errorText(errno);
    if (createdHook()) createdHook()(QFile::decodeName(temporary));

    int failure = 0;
    // A private file is 0600 whatever the umask took away; never more.
    std::optional<mode_t> mode;
    if (access == FileAccess::ownerOnly) {
        mode = S_IRUSR | S_IWUSR;
    } else if (keepsOldMode) {
        mode = old.st_mode & 07777;
    } else if (access == FileAccess::ownerWritable) {
        struct stat made {};
        if (::fstat(fd, &made) == 0) mode = made.st_mode & 07777;
        else failure = errno;
    }
    if (mode && access == FileAccess::ownerWritable) *mode |= S_IRUSR | S_IWUSR;
    if (failure == 0 && mode && ::fchmod(fd, *mode) != 0) failure = errno;
    if (failure == 0 && (!writeAll(fd, bytes) || ::fsync(fd) != 0)) failure = errno;
    if (failure == 0) synced(temporary);
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(temporary.constData());
        return errorText(failure);
    }
    // The rename lives in the folder: until the folder is on disk, a power
    // loss can bring the old file back. The new file is in place whatever
    // this gives, so a folder that cannot be synced fails nothing.
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        if (::fsync(dirFd) == 0) synced(folder);
        ::close(dirFd);
    }
    return QString();
}

int removeLeftoverTemporaries(const QString &dir)
{
    static const QRegularExpression ours(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}") +
                                         QRegularExpression::escape(QLatin1String(kTemporarySuffix)) + QLatin1Char('$'));
    int removed = 0;
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!ours.match(name).hasMatch()) continue;
        const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + name);
        // Only a file of ours: never through a link, never another user's.
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::unlink(path.constData()) == 0) ++removed;
    }
    return removed;
}

int makePrivateFolders(const QString &dir)
{
    const QByteArray native = QFile::encodeName(QDir::cleanPath(QFileInfo(dir).absoluteFilePath()));
    struct stat there {};
    if (::stat(native.constData(), &there) == 0 && S_ISDIR(there.st_mode)) return 0;
    for (qsizetype end = 1; end <= native.size(); ++end) {
        if (end < native.size() && native.at(end) != '/') continue;
        const QByteArray part = native.left(end);
        // The umask may take even the owner's bits: a folder made for the
        // owner alone is 0700 whatever it says.
        if (::mkdir(part.constData(), S_IRWXU) == 0) {
            if (::chmod(part.constData(), S_IRWXU) != 0) return errno;
            continue;
        }
        const int code = errno;
        struct stat st {};
        if (::stat(part.constData(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return code == EEXIST ? ENOTDIR : code;
    }
    return 0;
}
