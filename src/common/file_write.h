#pragma once
// Whole-file writes that leave the old file as it was when they fail, and
// the folders that hold the application's data.

#include <QByteArray>
#include <QString>
#include <functional>

enum class FileAccess {
    // As the user's umask makes a new file; an existing file keeps its mode.
    usual,
    // As usual, but always readable and writable by its owner, even under
    // a umask that takes the owner's bits: a file the application keeps up
    // to date itself (the autostart entry).
    ownerWritable,
    // Readable and writable by the owner alone (0600), whatever the umask
    // and whatever mode the file had: for files that hold the user's
    // secrets (the subscription address and token, the proxies' passwords).
    ownerOnly,
};

// Writes bytes to a temporary file beside path (through a link: beside
// its target) and swaps it in; "" when done, else why not. Every write is
// checked (a short one means a full disk), the file is synced before the
// swap and its folder after it, and a private file is private from the
// moment it exists: another user who can enter the folder never gets to
// open it.
QString writeFileAtomically(const QString &path, const QByteArray &bytes, FileAccess access = FileAccess::usual);

// Removes from dir the temporary files that writes cut short (a crash, a
// power loss) left there: full copies of settings and profiles. Only
// while no write runs, that is, by the copy that holds the instance lock
// before it writes anything. The number removed.
int removeLeftoverTemporaries(const QString &dir);

// Makes dir and its missing parents, each new one for the owner alone
// (0700): they hold the user's data. Folders already there keep their
// mode. 0 when dir is a folder now, else the errno of the step that failed
// (ENOTDIR where a file stands in the way).
int makePrivateFolders(const QString &dir);

namespace filewrite {
// Tests: called with the temporary file's path as soon as it exists,
// before anything is written to it or done to its mode.
void setCreatedHook(std::function<void(const QString &temporaryPath)> hook);
// Tests: called with each path synced to disk, as soon as it is.
void setSyncedHook(std::function<void(const QString &path)> hook);
} // namespace filewrite
