/*
 * Derives new colours from a given one, through HSL lightness or a per-channel RGB blend, and
 * formats a colour as text.
 */
#include "common/color_ext.h"

#include <algorithm>

namespace colorext {

QColor darken(const QColor &c, int amount)
{
    if (amount < 1) return c;
    if (amount > 100) return QColor::fromRgba(0xFF000000);
    const QColor hsl = c.toHsl();
    // An amount of 100 also ends at lightness 0 but keeps the alpha, unlike the opaque black
    // returned above 100.
    const double lightness = std::clamp(hsl.lightnessF() - amount / 100.0, 0.0, 1.0);
    QColor out = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness), c.alphaF());
    return out.toRgb();
}

QColor blendDarken(const QColor &c, double factor, bool darkTheme)
{
    const QColor target = darkTheme ? QColor(255, 255, 255) : QColor(0, 0, 0);
    // Channel 200 blended toward black with factor 0.1 gives 180.
    auto mix = [factor](int a, int b) { return int(std::lround(a + (b - a) * factor)); };
    return QColor(mix(c.red(), target.red()), mix(c.green(), target.green()), mix(c.blue(), target.blue()),
                  c.alpha());
}

QString hex(const QColor &c)
{
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace colorext
