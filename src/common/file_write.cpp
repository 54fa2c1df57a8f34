#include "common/file_write.h"

#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>

QString writeFileAtomically(const QString &path, const QByteArray &bytes, FileAccess access)
{
    QSaveFile file(path);
    // Unbuffered: a short write shows at the write, not lost in a flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    // The temporary file is made with the old file's mode, or the umask's:
    // narrowed before a byte is written, so the secrets are never readable
    // by others, not even while they are written.
    if (access == FileAccess::ownerOnly && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        const QString why = QStringLiteral("cannot make ") + path + QStringLiteral(" private: ") + qt_error_string(errno);
        file.cancelWriting();
        return why;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        // After a short write the next one fails with the reason (no space).
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const QString why = file.errorString();
            file.cancelWriting();
            return why;
        }
        done += n;
    }
    if (!file.commit()) return file.errorString();
    return QString();
}
