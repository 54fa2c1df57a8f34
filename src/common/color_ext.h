#pragma once
// Colour helpers shared by the theme and the enumerations.

#include <QColor>

namespace colorext {

// The colour with its alpha replaced.
inline QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}
inline QColor opacity0(const QColor &c) { return withAlpha(c, 0); }
inline QColor opacity10(const QColor &c) { return withAlpha(c, 15); }
inline QColor opacity15(const QColor &c) { return withAlpha(c, 38); }
inline QColor opacity30(const QColor &c) { return withAlpha(c, 77); }
inline QColor opacity38(const QColor &c) { return withAlpha(c, 97); }
inline QColor opacity60(const QColor &c) { return withAlpha(c, 153); }
inline QColor opacity80(const QColor &c) { return withAlpha(c, 204); }

// A translucent colour as drawn over an opaque one.
inline QColor over(const QColor &top, const QColor &below)
{
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

// HSL lightness lowered by amount/100; below 1 unchanged, above 100 black.
QColor darken(const QColor &c, int amount = 10);
// Linear blend toward black (light theme) or white (dark theme).
QColor blendDarken(const QColor &c, double factor, bool darkTheme);
// "#RRGGBB", upper-case, alpha dropped.
QString hex(const QColor &c);

} // namespace colorext
