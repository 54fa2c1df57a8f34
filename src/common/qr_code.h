#pragma once
// QR codes through libqrencode: the module matrix of a text, and that
// matrix drawn as an image with square modules.

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

struct QrMatrix {
    int size = 0;            // modules per side
    QList<bool> dark;        // row by row
    bool at(int x, int y) const { return dark.at(y * size + x); }
    bool operator==(const QrMatrix &) const = default;
};

namespace qrcode {

// The text's UTF-8 bytes as a QR code of the smallest version that holds
// them, low error correction; none when it cannot be encoded (empty or too
// long).
std::optional<QrMatrix> encode(const QString &text);

// The matrix as an image of `pixels` square, modules in `ink` on `paper`,
// with a quiet zone of `quietModules` around it.
QImage render(const QrMatrix &matrix, int pixels, const QColor &ink, const QColor &paper, int quietModules = 0);

} // namespace qrcode
