/*
 * Turns text into a matrix of modules with libqrencode and paints such a matrix into a square
 * image. The two steps share only the QrMatrix, so one matrix can be drawn at several sizes.
 */
#include "common/qr_code.h"

#include <QPainter>
#include <cmath>
#include <memory>
#include <qrencode.h>

namespace qrcode {

std::optional<QrMatrix> encode(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty()) return std::nullopt;
    // Version 0 lets the library pick the size. The length is passed along, so the bytes need no
    // terminator, and the unique_ptr frees the code on every return.
    std::unique_ptr<QRcode, void (*)(QRcode *)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_L),
        &QRcode_free);
    if (!code) return std::nullopt;
    QrMatrix m;
    m.size = code->width;
    m.dark.reserve(m.size * m.size);
    // Bit 0 of each byte is the module's colour; the others are libqrencode's
    // own bookkeeping.
    for (int i = 0; i < m.size * m.size; ++i) m.dark.append(code->data[i] & 1);
    return m;
}

QImage render(const QrMatrix &matrix, int pixels, const QColor &ink, const QColor &paper, int quietModules)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(paper);
    // An empty matrix leaves plain paper; without this return, no modules and no quiet zone would
    // mean dividing by zero.
    if (matrix.size <= 0) return image;
    const double module = double(pixels) / double(matrix.size + 2 * quietModules);
    QPainter p(&image);
    // A pen would add an outline and make each rectangle larger than its module.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (int y = 0; y < matrix.size; ++y) {
        for (int x = 0; x < matrix.size; ++x) {
            if (!matrix.at(x, y)) continue;
            // Edges rounded to whole pixels: neighbours meet without seams.
            const int left = int(std::lround((x + quietModules) * module));
            const int top = int(std::lround((y + quietModules) * module));
            // The right edge uses the same formula as the next module's left edge. For 21 modules
            // on 100 pixels a module is about 4.76 wide, so the first edges fall at 0, 5, 10 and
            // 14, and widths differ by a pixel instead of leaving gaps.
            const int right = int(std::lround((x + quietModules + 1) * module));
            const int bottom = int(std::lround((y + quietModules + 1) * module));
            p.drawRect(left, top, right - left, bottom - top);
        }
    }
    return image;
}

} // namespace qrcode
