#include "widgets/blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace blur {

namespace {

// Box sizes whose three passes match a Gaussian of sigma.
std::vector<int> boxRadii(double sigma)
{
    constexpr int passes = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const double mIdeal = (12.0 * sigma * sigma - passes * wl * wl - 4.0 * passes * wl - 3.0 * passes) / (-4.0 * wl - 4.0);
    const int m = int(std::lround(mIdeal));
    std::vector<int> radii;
    for (int i = 0; i < passes; ++i) radii.push_back(((i < m ? wl : wu) - 1) / 2);
    return radii;
}

int mirror(int i, int n)
{
    if (n == 1) return 0;
    while (i < 0 || i >= n) {
        if (i < 0) i = -i - 1;
        if (i >= n) i = 2 * n - i - 1;
    }
    return i;
}

quint32 boxMean(quint32 sum, quint32 d)
{
    // The mean of an odd count of levels never lies half-way between two,
    // so this rounds exactly.
    return (2 * sum + d) / (2 * d);
}

// One box pass along each row: a window of 2r + 1 pixels slides along it,
// the mirror looked up only where it reaches past an end.
void boxRows(const QImage &in, QImage &out, int r)
{
    const int w = in.width();
    const quint32 d = quint32(2 * r + 1);
    for (int y = 0; y < in.height(); ++y) {
        const auto *src = reinterpret_cast<const quint32 *>(in.constScanLine(y));
        auto *dst = reinterpret_cast<quint32 *>(out.scanLine(y));
        auto at = [src, w](int i) { return src[i >= 0 && i < w ? i : mirror(i, w)]; };
        quint32 acc[4] = {0, 0, 0, 0};
        for (int k = -r; k <= r; ++k)
            for (int c = 0; c < 4; ++c) acc[c] += (at(k) >> (24 - 8 * c)) & 0xFF;
        for (int x = 0; x < w; ++x) {
            dst[x] = (boxMean(acc[0], d) << 24) | (boxMean(acc[1], d) << 16) | (boxMean(acc[2], d) << 8) | boxMean(acc[3], d);
            const quint32 gone = at(x - r);
            const quint32 come = at(x + r + 1);
            for (int c = 0; c < 4; ++c) acc[c] += ((come >> (24 - 8 * c)) & 0xFF) - ((gone >> (24 - 8 * c)) & 0xFF);
        }
    }
}

// The same down each column, all columns at once, a row at a time (rows
// are contiguous in memory, columns are not).
void boxColumns(const QImage &in, QImage &out, int r)
{
    const int w = in.width();
    const int h = in.height();
    const quint32 d = quint32(2 * r + 1);
    auto row = [&in, h](int i) { return reinterpret_cast<const quint32 *>(in.constScanLine(i >= 0 && i < h ? i : mirror(i, h))); };
    std::vector<quint32> acc(size_t(w) * 4, 0);
    auto take = [&acc, w](const quint32 *line, int sign) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) acc[size_t(x) * 4 + c] += quint32(sign) * ((line[x] >> (24 - 8 * c)) & 0xFF);
    };
    for (int k = -r; k <= r; ++k) take(row(k), 1);
    for (int y = 0; y < h; ++y) {
        auto *dst = reinterpret_cast<quint32 *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 *a = &acc[size_t(x) * 4];
            dst[x] = (boxMean(a[0], d) << 24) | (boxMean(a[1], d) << 16) | (boxMean(a[2], d) << 8) | boxMean(a[3], d);
        }
        take(row(y - r), -1);
        take(row(y + r + 1), 1);
    }
}

} // namespace

QImage gaussian(const QImage &source, double sigma)
{
    if (source.isNull() || sigma <= 0) return source;
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage tmp(img.size(), QImage::Format_ARGB32_Premultiplied);
    for (int r : boxRadii(sigma)) {
        if (r <= 0) continue;
        boxRows(img, tmp, r);
        boxColumns(tmp, img, r);
    }
    img.setDevicePixelRatio(source.devicePixelRatio());
    return img;
}

} // namespace blur
