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

// One box pass along a line of `n` pixels with stride, four channels.
void boxLine(const quint32 *in, quint32 *out, int n, int stride, int r)
{
    const double scale = 1.0 / (2 * r + 1);
    double acc[4] = {0, 0, 0, 0};
    auto add = [&](quint32 px, double sign) {
        acc[0] += sign * ((px >> 24) & 0xFF);
        acc[1] += sign * ((px >> 16) & 0xFF);
        acc[2] += sign * ((px >> 8) & 0xFF);
        acc[3] += sign * (px & 0xFF);
    };
    for (int k = -r; k <= r; ++k) add(in[mirror(k, n) * stride], 1);
    for (int i = 0; i < n; ++i) {
        auto ch = [&](int c) { return quint32(std::clamp(int(std::lround(acc[c] * scale)), 0, 255)); };
        out[i * stride] = (ch(0) << 24) | (ch(1) << 16) | (ch(2) << 8) | ch(3);
        add(in[mirror(i - r, n) * stride], -1);
        add(in[mirror(i + r + 1, n) * stride], 1);
    }
}

} // namespace

QImage gaussian(const QImage &source, double sigma)
{
    if (source.isNull() || sigma <= 0) return source;
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width();
    const int h = img.height();
    QImage tmp(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int r : boxRadii(sigma)) {
        if (r <= 0) continue;
        for (int y = 0; y < h; ++y)
            boxLine(reinterpret_cast<const quint32 *>(img.constScanLine(y)), reinterpret_cast<quint32 *>(tmp.scanLine(y)), w, 1, r);
        const int stride = int(tmp.bytesPerLine() / 4);
        for (int x = 0; x < w; ++x)
            boxLine(reinterpret_cast<const quint32 *>(tmp.constBits()) + x, reinterpret_cast<quint32 *>(img.bits()) + x, h, stride, r);
    }
    img.setDevicePixelRatio(source.devicePixelRatio());
    return img;
}

} // namespace blur
