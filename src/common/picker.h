#pragma once
// The file-open and file-save dialogs, both starting in the downloads
// directory. The dialogs themselves come from the widgets layer.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace platform {

// The platform's dialogs: they return without blocking the loop and yield
// the chosen path, or none when the user cancels.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual QCoro::Task<std::optional<QString>> openFile(QString startDir) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(QString startDir, QString suggestedName) = 0;
};

struct PickedFile {
    QString name;
    QByteArray bytes;
    // Larger than the caller's limit: not read, bytes empty.
    bool tooLarge = false;
    bool operator==(const PickedFile &) const = default;
};

// What became of a save: written to path; not written there, and why; or
// cancelled (no path).
struct SavedFile {
    QString path;
    QString failure;
    bool written() const { return !path.isEmpty() && failure.isEmpty(); }
    bool cancelled() const { return path.isEmpty(); }
    bool operator==(const SavedFile &) const = default;
};

class Picker {
public:
    Picker(FileDialogs *dialogs, std::function<QString()> startDir);
    void setDialogs(FileDialogs *dialogs) { m_dialogs = dialogs; }
    FileDialogs *dialogs() const { return m_dialogs; }

    // One file with its whole content; none when cancelled, unreadable or
    // not a regular file (a device, a FIFO, a folder). A file larger than
    // maxBytes is not read and comes back marked. Read in a worker.
    QCoro::Task<std::optional<PickedFile>> pickerFile(std::optional<qint64> maxBytes = std::nullopt);
    // Writes bytes to the chosen path (parents created, content replaced).
    QCoro::Task<SavedFile> saveFile(QString fileName, QByteArray bytes);

private:
    FileDialogs *m_dialogs;
    std::function<QString()> m_startDir;
};

Picker &picker();

} // namespace platform
