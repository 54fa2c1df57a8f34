#pragma once
// Material colour schemes generated from one seed colour: tonal palettes
// over HCT, the scheme variants, and the tone of every colour role.

#include "common/color/hct.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace color {

// The variants a user can pick; names as the settings store them.
enum class SchemeVariant { tonalSpot, fidelity, monochrome, neutral, vibrant, expressive, content, rainbow, fruitSalad };

QString schemeVariantName(SchemeVariant v);
std::optional<SchemeVariant> schemeVariantFromName(const QString &name);
const std::vector<SchemeVariant> &allSchemeVariants();

// Every tone of one hue and chroma (chroma reduced where sRGB cannot hold it).
class TonalPalette {
public:
    TonalPalette() = default;
    TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}
    static TonalPalette fromHct(const Hct &hct) { return TonalPalette(hct.hue(), hct.chroma()); }

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    Argb tone(double tone) const;
    Hct hct(double tone) const { return Hct::fromArgb(this->tone(tone)); }

private:
    double m_hue = 0;
    double m_chroma = 0;
    mutable QHash<int, Argb> m_cache; // keyed by tone × 10
};

// Hue relations by colour temperature (warm/cool on a CIELAB-based scale),
// for the tertiary colour of the fidelity and content variants.
class TemperatureCache {
public:
    explicit TemperatureCache(const Hct &input);
    // -0.5 (cold) .. about 1.5 (hot).
    static double rawTemperature(const Hct &hct);
    double relativeTemperature(const Hct &hct) const;
    // The colour of the input's tone and chroma opposite in temperature.
    Hct complement() const;
    // `count` colours evenly spread in temperature around the input,
    // over a wheel cut into `divisions`; the input is the middle one.
    std::vector<Hct> analogous(int count = 5, int divisions = 12) const;

private:
    Hct m_input;
    std::vector<Hct> m_byHue;  // 361 entries, index = hue in degrees
    std::vector<double> m_tempByHue;
    double m_coldest = 0;
    double m_warmest = 0;
    double m_coldestHue = 0;
    double m_warmestHue = 0;
};

// Yellow-green that reads as bile: lift it to a pleasanter tone.
bool isDisliked(const Hct &hct);
Hct fixIfDisliked(const Hct &hct);

struct ColorScheme {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceDim, surfaceBright;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor surfaceVariant, onSurfaceVariant, outline, outlineVariant;
    QColor shadow, scrim, inverseSurface, onInverseSurface, inversePrimary, surfaceTint;

    bool operator==(const ColorScheme &) const = default;
};

struct SchemePalettes {
    TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;
};

SchemePalettes palettesFor(const Hct &seed, SchemeVariant variant);
ColorScheme generateScheme(Argb seed, SchemeVariant variant, bool dark);
// The same, solved every time (generateScheme keeps what it solved).
ColorScheme solveScheme(Argb seed, SchemeVariant variant, bool dark);

// The seed of the interface's scheme, in this order: the colour asked for;
// unless the settings are to be ignored, the stored primary colour; the
// system palette's primary colour; the system accent colour.
Argb chooseSeed(std::optional<Argb> color, bool ignoreConfig, std::optional<Argb> storedPrimary,
                std::optional<Argb> systemPrimary, Argb accent);

// Dark schemes on pure black: surface black, the surface container 5 %
// darker. Unchanged when `pureBlack` is false.
ColorScheme toPureBlack(const ColorScheme &scheme, bool pureBlack);

} // namespace color
