#include "common/picker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

QCoro::Task<std::optional<QString>> Picker::saveFile(QString fileName, QByteArray bytes)
{
    if (!m_dialogs) co_return std::nullopt;
    const auto path = co_await m_dialogs->saveFile(m_startDir(), fileName);
    if (!path || path->isEmpty()) co_return std::nullopt;
    if (!QDir().mkpath(QFileInfo(*path).absolutePath())) co_return std::nullopt;
    if (!writeFileAtomically(*path, bytes).isEmpty()) co_return std::nullopt;
    co_return *path;
}

Picker &picker()
{
    static Picker instance(nullptr, [] { return appPath().downloadDirPath(); });
    return instance;
}

} // namespace platform
