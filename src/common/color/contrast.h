#pragma once
// Text in a fixed signal colour (a green "done", a red "timeout") that must
// still read on the surface it sits on, in light and in dark.

#include "common/color/hct.h"

#include <QColor>

namespace color {

// The WCAG contrast ratio (1 … 21) of two opaque colours.
inline double contrastRatio(const QColor &a, const QColor &b);

// fg itself when it reaches `ratio` against bg; else the same hue and
// chroma at the nearest tone that does (darker on a light background,
// lighter on a dark one). Alpha is kept.
inline QColor readableOn(const QColor &fg, const QColor &bg, double ratio = 4.5);

} // namespace color

namespace color {

inline double contrastRatio(const QColor &a, const QColor &b)
{
    return contrastRatioOfTones(lstarFromArgb(a.rgb()), lstarFromArgb(b.rgb()));
}

inline QColor readableOn(const QColor &fg, const QColor &bg, double ratio)
{
    if (contrastRatio(fg, bg) >= ratio) return fg;
    const double bgTone = lstarFromArgb(bg.rgb());
    // A little past the bound: the tone is rounded into 8-bit sRGB.
    const double wanted = ratio + 0.05;
    double tone = bgTone >= 50 ? darkerTone(bgTone, wanted) : lighterTone(bgTone, wanted);
    if (tone < 0) tone = bgTone >= 50 ? 0 : 100;
    const Hct hct = Hct::fromArgb(fg.rgb());
    QColor out = QColor::fromRgb(Hct::from(hct.hue(), hct.chroma(), tone).argb());
    out.setAlpha(fg.alpha());
    return out;
}

} // namespace color
