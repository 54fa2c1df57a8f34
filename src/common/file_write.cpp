#include "common/file_write.h"

#include <QSaveFile>

QString writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Unbuffered: a short write shows at the write, not lost in a flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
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
