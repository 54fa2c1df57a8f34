#pragma once
// Perceptual colour: CAM16 appearance model under fixed viewing conditions,
// and HCT (CAM16 hue and chroma, CIELAB L* as tone). Pure maths on ARGB
// values; no widgets.

#include <QtGlobal>
#include <array>

namespace color {

using Argb = quint32;

// sRGB <-> linear (0..100) <-> XYZ (D65, Y in 0..100) <-> CIELAB L*.
double linearized(int channel8);
int delinearized(double linear);
std::array<double, 3> xyzFromArgb(Argb argb);
// Rounds and clamps into 8-bit sRGB, alpha opaque.
Argb argbFromXyz(double x, double y, double z);
double lstarFromY(double y);
double yFromLstar(double lstar);
double lstarFromArgb(Argb argb);
Argb argbFromLstar(double lstar); // the grey of that tone

// sanitised into [0, 360).
double sanitizeDegrees(double degrees);
// Signed shortest turn is not needed; this is the unsigned difference 0..180.
double differenceDegrees(double a, double b);

struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
    std::array<double, 3> rgbD;
    // Average surround, D65 white, background L* 50, adapting luminance
    // 200/pi * Y(50)/100: the conditions the tone scale is defined under.
    static const ViewingConditions &standard();
};

struct Cam16 {
    double hue = 0;
    double chroma = 0;
    double j = 0;

    static Cam16 fromArgb(Argb argb);
    static Cam16 fromXyz(double x, double y, double z);
    // Inverse model: XYZ of the colour with this J, chroma and hue.
    static std::array<double, 3> xyzFromJch(double j, double chroma, double hue);
};

class Hct {
public:
    Hct() = default;
    static Hct fromArgb(Argb argb);
    // The in-gamut colour closest to the request: same hue and tone, chroma
    // reduced as far as needed to fit sRGB.
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    Argb argb() const { return m_argb; }

private:
    double m_hue = 0, m_chroma = 0, m_tone = 0;
    Argb m_argb = 0xFF000000;
};

// Solves the sRGB colour for hue, chroma and tone.
Argb solveToArgb(double hue, double chroma, double tone);

// WCAG contrast ratio between two tones (1..21).
double contrastRatioOfTones(double toneA, double toneB);
// The lightest tone at or above `tone` reaching `ratio` against it, or -1.
double lighterTone(double tone, double ratio);
// The darkest tone at or below `tone` reaching `ratio` against it, or -1.
double darkerTone(double tone, double ratio);

} // namespace color
