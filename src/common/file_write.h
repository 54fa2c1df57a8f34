#pragma once
// Whole-file writes that leave the old file as it was when they fail.

#include <QByteArray>
#include <QString>

// Writes bytes to a temporary file beside path and swaps it in; "" when
// done, else why not. QSaveFile alone reports success after a short write
// (a full disk) and swaps in the cut file: every write here is checked.
QString writeFileAtomically(const QString &path, const QByteArray &bytes);
