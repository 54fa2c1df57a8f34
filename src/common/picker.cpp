#include "common/picker.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "common/app_path.h"
#include "common/file_write.h"

namespace platform {

Picker::Picker(FileDialogs *dialogs, std::function<QString()> startDir)
    : m_dialogs(dialogs), m_startDir(std::move(startDir))
{
}

QCoro::Task<std::optional<PickedFile>> Picker::pickerFile(std::optional<qint64> maxBytes)
{
    const std::optional<qint64> limit = maxBytes;
    if (!m_dialogs) co_return std::nullopt;
    const auto path = co_await m_dialogs->openFile(m_startDir());
    if (!path || path->isEmpty()) co_return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
    PickedFile picked;
    picked.name = QFileInfo(*path).fileName();
    if (limit && file.size() > *limit) {
        picked.tooLarge = true;
        co_return picked;
    }
    picked.bytes = file.readAll();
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
