#pragma once
// Whole-file writes that leave the old file as it was when they fail.

#include <QByteArray>
#include <QString>

enum class FileAccess {
    // As the user's umask makes a new file; an existing file keeps its mode.
    usual,
    // Readable and writable by the owner alone (0600), whatever the umask
    // and whatever mode the file had: for files that hold the user's
    // secrets (the subscription address and token, the proxies' passwords).
    ownerOnly,
};

// Writes bytes to a temporary file beside path and swaps it in; "" when
// done, else why not. QSaveFile alone reports success after a short write
// (a full disk) and swaps in the cut file: every write here is checked.
QString writeFileAtomically(const QString &path, const QByteArray &bytes, FileAccess access = FileAccess::usual);
