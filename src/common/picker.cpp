#include "common/picker.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrentRun>
#include <fcntl.h>
#include <filesystem>
#include <qcoro/qcorofuture.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "common/app_path.h"
#include "common/file_write.h"
#include "common/workers.h"

namespace platform {

Picker::Picker(FileDialogs *dialogs, std::function<QString()> startDir)
    : m_dialogs(dialogs), m_startDir(std::move(startDir))
{
}

namespace {

// Reads a regular file only: a device (/dev/zero) never ends and a FIFO
// waits for a writer. The open does not wait either (a FIFO's would), and
// no more than the limit is read, however the file grows meanwhile.
std::optional<PickedFile> readPickedFile(const QString &path, std::optional<qint64> limit)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    PickedFile picked;
    picked.name = QFileInfo(path).fileName();
    if (limit && info.st_size > *limit) {
        picked.tooLarge = true;
        return picked;
    }
    // In slices, so a file that grew since is stopped past the limit too.
    for (;;) {
        const QByteArray slice = file.read(64 * 1024);
        if (slice.isEmpty()) break;
        picked.bytes += slice;
        if (limit && picked.bytes.size() > *limit) {
            picked.bytes.clear();
            picked.tooLarge = true;
            break;
        }
    }
    return picked;
}

} // namespace

QCoro::Task<std::optional<PickedFile>> Picker::pickerFile(std::optional<qint64> maxBytes)
{
    const std::optional<qint64> limit = maxBytes;
    if (!m_dialogs) co_return std::nullopt;
    const auto path = co_await m_dialogs->openFile(m_startDir());
    if (!path || path->isEmpty()) co_return std::nullopt;
    // In a worker: a file on a slow disk or a stalled network mount must
    // not hold the window.
    const QString chosen = *path;
    QFuture<std::optional<PickedFile>> reading = QtConcurrent::run(workers(), [chosen, limit] { return readPickedFile(chosen, limit); });
    std::optional<PickedFile> picked = co_await reading;
    co_return picked;
}

namespace {

// "" when the folder is there or was made, else why not (QDir::mkpath
// gives no reason).
QString makeFolder(const QString &path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (!error) return QString();
    return QString::fromLocal8Bit(error.message());
}

} // namespace

QCoro::Task<SavedFile> Picker::saveFile(QString fileName, QByteArray bytes)
{
    SavedFile saved;
    if (!m_dialogs) co_return saved;
    const auto path = co_await m_dialogs->saveFile(m_startDir(), fileName);
    if (!path || path->isEmpty()) co_return saved;
    saved.path = *path;
    saved.failure = makeFolder(QFileInfo(*path).absolutePath());
    if (saved.failure.isEmpty()) saved.failure = writeFileAtomically(*path, bytes);
    co_return saved;
}

Picker &picker()
{
    static Picker instance(nullptr, [] { return appPath().downloadDirPath(); });
    return instance;
}

} // namespace platform
