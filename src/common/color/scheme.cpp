#include "common/color/scheme.h"

#include "common/color_ext.h"

#include <QMutex>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace color {

namespace {

struct VariantName {
    SchemeVariant variant;
    const char *name;
};

constexpr VariantName kVariantNames[] = {
    {SchemeVariant::tonalSpot, "tonalSpot"},   {SchemeVariant::fidelity, "fidelity"},
    {SchemeVariant::monochrome, "monochrome"}, {SchemeVariant::neutral, "neutral"},
    {SchemeVariant::vibrant, "vibrant"},       {SchemeVariant::expressive, "expressive"},
    {SchemeVariant::content, "content"},       {SchemeVariant::rainbow, "rainbow"},
    {SchemeVariant::fruitSalad, "fruitSalad"},
};

// Error roles are the same red in every variant.
constexpr double kErrorHue = 25.0;
constexpr double kErrorChroma = 84.0;

// Contrast that text on a container must reach.
constexpr double kOnContainerContrast = 4.5;

std::array<double, 3> labFromArgb(Argb argb)
{
    const auto xyz = xyzFromArgb(argb);
    constexpr double white[3] = {95.047, 100.0, 108.883};
    auto f = [](double t) {
        constexpr double e = 216.0 / 24389.0;
        constexpr double k = 24389.0 / 27.0;
        return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
    };
    const double fx = f(xyz[0] / white[0]);
    const double fy = f(xyz[1] / white[1]);
    const double fz = f(xyz[2] / white[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

bool isBetween(double angle, double a, double b)
{
    return a < b ? (a <= angle && angle <= b) : (a <= angle || angle <= b);
}

// Rotates the seed hue by the amount given for the band it falls in.
double rotatedHue(double sourceHue, const std::vector<double> &hues, const std::vector<double> &rotations)
{
    if (rotations.size() == 1) return sanitizeDegrees(sourceHue + rotations[0]);
    for (size_t i = 0; i + 1 < hues.size(); ++i) {
        if (hues[i] < sourceHue && sourceHue < hues[i + 1]) return sanitizeDegrees(sourceHue + rotations[i]);
    }
    return sourceHue;
}

// A tone for text on `background` with enough contrast, preferring the
// direction with more room.
double onTone(double background, double ratio)
{
    const double up = lighterTone(background, ratio);
    const double down = darkerTone(background, ratio);
    const bool preferLight = background < 60.0;
    if (preferLight) return up >= 0 ? up : (down >= 0 ? down : 100.0);
    return down >= 0 ? down : (up >= 0 ? up : 0.0);
}

struct RoleTones {
    double primary, onPrimary, primaryContainer, onPrimaryContainer;
    double secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    double tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
};

RoleTones standardTones(bool dark)
{
    if (dark) return {80, 20, 30, 90, 80, 20, 30, 90, 80, 20, 30, 90};
    return {40, 100, 90, 10, 40, 100, 90, 10, 40, 100, 90, 10};
}

QColor qc(Argb argb)
{
    return QColor::fromRgba(argb);
}

} // namespace

QString schemeVariantName(SchemeVariant v)
{
    for (const auto &e : kVariantNames)
        if (e.variant == v) return QString::fromLatin1(e.name);
    return {};
}

std::optional<SchemeVariant> schemeVariantFromName(const QString &name)
{
    for (const auto &e : kVariantNames)
        if (name == QLatin1String(e.name)) return e.variant;
    return std::nullopt;
}

const std::vector<SchemeVariant> &allSchemeVariants()
{
    static const std::vector<SchemeVariant> all = [] {
        std::vector<SchemeVariant> v;
        for (const auto &e : kVariantNames) v.push_back(e.variant);
        return v;
    }();
    return all;
}

Argb TonalPalette::tone(double tone) const
{
    const int key = int(std::lround(tone * 10.0));
    auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd()) return *it;
    const Argb argb = solveToArgb(m_hue, m_chroma, tone);
    m_cache.insert(key, argb);
    return argb;
}

// Temperature -----------------------------------------------------------

double TemperatureCache::rawTemperature(const Hct &hct)
{
    const auto lab = labFromArgb(hct.argb());
    const double hue = sanitizeDegrees(std::atan2(lab[2], lab[1]) * 180.0 / std::numbers::pi);
    const double chroma = std::hypot(lab[1], lab[2]);
    return -0.5 + 0.02 * std::pow(chroma, 1.07) * std::cos(sanitizeDegrees(hue - 50.0) * std::numbers::pi / 180.0);
}

TemperatureCache::TemperatureCache(const Hct &input) : m_input(input)
{
    m_byHue.reserve(361);
    m_tempByHue.reserve(361);
    for (int hue = 0; hue <= 360; ++hue) {
        const Hct h = Hct::from(hue, input.chroma(), input.tone());
        m_byHue.push_back(h);
        m_tempByHue.push_back(rawTemperature(h));
    }
    m_coldest = m_warmest = m_tempByHue[0];
    m_coldestHue = m_warmestHue = m_byHue[0].hue();
    for (int i = 0; i < 360; ++i) {
        if (m_tempByHue[i] < m_coldest) {
            m_coldest = m_tempByHue[i];
            m_coldestHue = m_byHue[i].hue();
        }
        if (m_tempByHue[i] > m_warmest) {
            m_warmest = m_tempByHue[i];
            m_warmestHue = m_byHue[i].hue();
        }
    }
}

double TemperatureCache::relativeTemperature(const Hct &hct) const
{
    const double range = m_warmest - m_coldest;
    if (range == 0.0) return 0.5;
    return (rawTemperature(hct) - m_coldest) / range;
}

Hct TemperatureCache::complement() const
{
    const double range = m_warmest - m_coldest;
    const bool startIsColdest = isBetween(m_input.hue(), m_coldestHue, m_warmestHue);
    const double startHue = startIsColdest ? m_warmestHue : m_coldestHue;
    const double endHue = startIsColdest ? m_coldestHue : m_warmestHue;
    const double target = 1.0 - relativeTemperature(m_input);
    double smallestError = 1000.0;
    Hct answer = m_byHue[size_t(std::lround(m_input.hue())) % 360];
    for (int addend = 0; addend <= 360; ++addend) {
        const double hue = sanitizeDegrees(startHue + addend);
        if (!isBetween(hue, startHue, endHue)) continue;
        const Hct &candidate = m_byHue[size_t(std::lround(hue)) % 360];
        const double rel = range == 0.0 ? 0.5 : (m_tempByHue[size_t(std::lround(hue)) % 360] - m_coldest) / range;
        const double error = std::abs(target - rel);
        if (error < smallestError) {
            smallestError = error;
            answer = candidate;
        }
    }
    return answer;
}

std::vector<Hct> TemperatureCache::analogous(int count, int divisions) const
{
    const int startHue = int(std::lround(m_input.hue())) % 360;
    const Hct startHct = m_byHue[size_t(startHue)];
    double lastTemp = relativeTemperature(startHct);
    std::vector<Hct> all{startHct};

    double absoluteTotal = 0.0;
    for (int i = 0; i < 360; ++i) {
        const double t = relativeTemperature(m_byHue[size_t((startHue + i) % 360)]);
        absoluteTotal += std::abs(t - lastTemp);
        lastTemp = t;
    }
    const double step = absoluteTotal / divisions;
    double total = 0.0;
    lastTemp = relativeTemperature(startHct);
    int addend = 1;
    while (int(all.size()) < divisions) {
        const Hct &h = m_byHue[size_t((startHue + addend) % 360)];
        const double t = relativeTemperature(h);
        total += std::abs(t - lastTemp);
        int indexAddend = 1;
        bool satisfied = total >= double(all.size()) * step;
        while (satisfied && int(all.size()) < divisions) {
            all.push_back(h);
            satisfied = total >= double(all.size() + indexAddend) * step;
            ++indexAddend;
        }
        lastTemp = t;
        ++addend;
        if (addend > 360) {
            while (int(all.size()) < divisions) all.push_back(h);
            break;
        }
    }

    std::vector<Hct> answers{m_input};
    const int ccw = (count - 1) / 2;
    const int n = int(all.size());
    for (int i = 1; i <= ccw; ++i) {
        int index = ((-i) % n + n) % n;
        answers.insert(answers.begin(), all[size_t(index)]);
    }
    const int cw = count - ccw - 1;
    for (int i = 1; i <= cw; ++i) answers.push_back(all[size_t(i % n)]);
    return answers;
}

bool isDisliked(const Hct &hct)
{
    const bool hueDisliked = std::lround(hct.hue()) >= 90 && std::lround(hct.hue()) <= 111;
    return hueDisliked && std::lround(hct.chroma()) > 16 && std::lround(hct.tone()) < 65;
}

Hct fixIfDisliked(const Hct &hct)
{
    return isDisliked(hct) ? Hct::from(hct.hue(), hct.chroma(), 70.0) : hct;
}

// Schemes ------------------------------------------------------------------

SchemePalettes palettesFor(const Hct &seed, SchemeVariant variant)
{
    const double h = seed.hue();
    const double c = seed.chroma();
    SchemePalettes p;
    p.error = TonalPalette(kErrorHue, kErrorChroma);
    switch (variant) {
    case SchemeVariant::tonalSpot:
        p.primary = {h, 36};
        p.secondary = {h, 16};
        p.tertiary = {sanitizeDegrees(h + 60), 24};
        p.neutral = {h, 6};
        p.neutralVariant = {h, 8};
        break;
    case SchemeVariant::neutral:
        p.primary = {h, 12};
        p.secondary = {h, 8};
        p.tertiary = {h, 16};
        p.neutral = {h, 2};
        p.neutralVariant = {h, 2};
        break;
    case SchemeVariant::monochrome:
        p.primary = p.secondary = p.tertiary = p.neutral = p.neutralVariant = {h, 0};
        break;
    case SchemeVariant::vibrant: {
        const std::vector<double> hues{0, 41, 61, 101, 131, 181, 251, 301, 360};
        p.primary = {h, 200};
        p.secondary = {rotatedHue(h, hues, {18, 15, 10, 12, 15, 18, 15, 12, 12}), 24};
        p.tertiary = {rotatedHue(h, hues, {35, 30, 20, 25, 30, 35, 30, 25, 25}), 32};
        p.neutral = {h, 10};
        p.neutralVariant = {h, 12};
        break;
    }
    case SchemeVariant::expressive: {
        const std::vector<double> hues{0, 21, 51, 121, 151, 191, 271, 321, 360};
        p.primary = {sanitizeDegrees(h + 240), 40};
        p.secondary = {rotatedHue(h, hues, {45, 95, 45, 20, 45, 90, 45, 45, 45}), 24};
        p.tertiary = {rotatedHue(h, hues, {120, 120, 20, 45, 20, 15, 20, 120, 120}), 32};
        p.neutral = {sanitizeDegrees(h + 15), 8};
        p.neutralVariant = {sanitizeDegrees(h + 15), 12};
        break;
    }
    case SchemeVariant::fidelity:
    case SchemeVariant::content: {
        p.primary = {h, c};
        p.secondary = {h, std::max(c - 32.0, c * 0.5)};
        const TemperatureCache temps(seed);
        const Hct tertiary = variant == SchemeVariant::content ? temps.analogous(3, 6)[2] : temps.complement();
        p.tertiary = TonalPalette::fromHct(fixIfDisliked(tertiary));
        p.neutral = {h, c / 8.0};
        p.neutralVariant = {h, c / 8.0 + 4.0};
        break;
    }
    case SchemeVariant::rainbow:
        p.primary = {h, 48};
        p.secondary = {h, 16};
        p.tertiary = {sanitizeDegrees(h + 60), 24};
        p.neutral = {h, 0};
        p.neutralVariant = {h, 0};
        break;
    case SchemeVariant::fruitSalad:
        p.primary = {sanitizeDegrees(h - 50), 48};
        p.secondary = {sanitizeDegrees(h - 50), 36};
        p.tertiary = {h, 36};
        p.neutral = {h, 10};
        p.neutralVariant = {h, 16};
        break;
    }
    return p;
}

ColorScheme solveScheme(Argb seedArgb, SchemeVariant variant, bool dark)
{
    const Hct seed = Hct::fromArgb(seedArgb);
    const SchemePalettes p = palettesFor(seed, variant);
    RoleTones t = standardTones(dark);

    if (variant == SchemeVariant::monochrome) {
        t.primary = dark ? 100 : 0;
        t.onPrimary = dark ? 10 : 90;
        t.primaryContainer = dark ? 85 : 25;
        t.onPrimaryContainer = dark ? 0 : 100;
        t.secondaryContainer = dark ? 30 : 85;
        t.tertiary = dark ? 90 : 25;
        t.onTertiary = dark ? 10 : 90;
        t.tertiaryContainer = dark ? 60 : 49;
        t.onTertiaryContainer = dark ? 0 : 100;
    } else if (variant == SchemeVariant::fidelity || variant == SchemeVariant::content) {
        // The containers keep the seed's own tone, so the seed shows up as
        // is; their text then takes whatever tone reaches enough contrast.
        t.primaryContainer = seed.tone();
        t.onPrimaryContainer = onTone(t.primaryContainer, kOnContainerContrast);
        t.tertiaryContainer = fixIfDisliked(p.tertiary.hct(seed.tone())).tone();
        t.onTertiaryContainer = onTone(t.tertiaryContainer, kOnContainerContrast);
    }

    ColorScheme s;
    s.dark = dark;
    s.primary = qc(p.primary.tone(t.primary));
    s.onPrimary = qc(p.primary.tone(t.onPrimary));
    s.primaryContainer = qc(p.primary.tone(t.primaryContainer));
    s.onPrimaryContainer = qc(p.primary.tone(t.onPrimaryContainer));
    s.secondary = qc(p.secondary.tone(t.secondary));
    s.onSecondary = qc(p.secondary.tone(t.onSecondary));
    s.secondaryContainer = qc(p.secondary.tone(t.secondaryContainer));
    s.onSecondaryContainer = qc(p.secondary.tone(t.onSecondaryContainer));
    s.tertiary = qc(p.tertiary.tone(t.tertiary));
    s.onTertiary = qc(p.tertiary.tone(t.onTertiary));
    s.tertiaryContainer = qc(p.tertiary.tone(t.tertiaryContainer));
    s.onTertiaryContainer = qc(p.tertiary.tone(t.onTertiaryContainer));

    s.error = qc(p.error.tone(dark ? 80 : 40));
    s.onError = qc(p.error.tone(dark ? 20 : 100));
    s.errorContainer = qc(p.error.tone(dark ? 30 : 90));
    s.onErrorContainer = qc(p.error.tone(dark ? 90 : 10));

    const TonalPalette &n = p.neutral;
    const TonalPalette &nv = p.neutralVariant;
    s.surface = qc(n.tone(dark ? 6 : 98));
    s.onSurface = qc(n.tone(dark ? 90 : 10));
    s.surfaceDim = qc(n.tone(dark ? 6 : 87));
    s.surfaceBright = qc(n.tone(dark ? 24 : 98));
    s.surfaceContainerLowest = qc(n.tone(dark ? 4 : 100));
    s.surfaceContainerLow = qc(n.tone(dark ? 10 : 96));
    s.surfaceContainer = qc(n.tone(dark ? 12 : 94));
    s.surfaceContainerHigh = qc(n.tone(dark ? 17 : 92));
    s.surfaceContainerHighest = qc(n.tone(dark ? 22 : 90));
    s.surfaceVariant = qc(nv.tone(dark ? 30 : 90));
    s.onSurfaceVariant = qc(nv.tone(dark ? 80 : 30));
    s.outline = qc(nv.tone(dark ? 60 : 50));
    s.outlineVariant = qc(nv.tone(dark ? 30 : 80));
    s.shadow = qc(n.tone(0));
    s.scrim = qc(n.tone(0));
    s.inverseSurface = qc(n.tone(dark ? 90 : 20));
    s.onInverseSurface = qc(n.tone(dark ? 20 : 95));
    s.inversePrimary = qc(p.primary.tone(dark ? 40 : 80));
    s.surfaceTint = s.primary;
    return s;
}

namespace {

// The default seed's schemes as solveScheme gives them, role by role in the
// order of ColorScheme: the first window is drawn in one of them before
// anything else is known, and solving one takes milliseconds of start-up.
// A test keeps them equal to the solved ones.
constexpr Argb kDefaultSeed = 0xFF1976D2;
constexpr size_t kRoles = 35;
constexpr Argb kDefaultContentLight[kRoles] = {
    0xFF005FAF, 0xFFFFFFFF, 0xFF1976D2, 0xFFFEFEFE, 0xFF475F84, 0xFFFFFFFF, 0xFFD4E3FF, 0xFF001C3B, 0xFF8540A1,
    0xFFFFFFFF, 0xFF9F58BA, 0xFFFEFEFE, 0xFFBA1A1A, 0xFFFFFFFF, 0xFFFFDAD6, 0xFF410002, 0xFFF9F9FF, 0xFF181C21,
    0xFFD8DAE2, 0xFFF9F9FF, 0xFFFFFFFF, 0xFFF2F3FC, 0xFFECEDF6, 0xFFE6E8F0, 0xFFE0E2EA, 0xFFDDE2F0, 0xFF414752,
    0xFF717783, 0xFFC1C6D4, 0xFF000000, 0xFF000000, 0xFF2D3037, 0xFFEFF0F9, 0xFFA5C8FF, 0xFF005FAF,
};
constexpr Argb kDefaultContentDark[kRoles] = {
    0xFFA5C8FF, 0xFF00315F, 0xFF1976D2, 0xFFFEFEFE, 0xFFAFC8F1, 0xFF163153, 0xFF2F486A, 0xFFD4E3FF, 0xFFEDB1FF,
    0xFF52046E, 0xFF9F58BA, 0xFFFEFEFE, 0xFFFFB4AB, 0xFF690004, 0xFF93000A, 0xFFFFDAD6, 0xFF101319, 0xFFE0E2EA,
    0xFF101319, 0xFF363940, 0xFF0B0E14, 0xFF181C21, 0xFF1C2026, 0xFF272A30, 0xFF32353B, 0xFF414752, 0xFFC1C6D4,
    0xFF8B919E, 0xFF414752, 0xFF000000, 0xFF000000, 0xFFE0E2EA, 0xFF2D3037, 0xFF005FAF, 0xFFA5C8FF,
};

ColorScheme schemeOfRoles(const Argb (&roles)[kRoles], bool dark)
{
    ColorScheme s;
    s.dark = dark;
    QColor *const fields[] = {
        &s.primary, &s.onPrimary, &s.primaryContainer, &s.onPrimaryContainer, &s.secondary, &s.onSecondary,
        &s.secondaryContainer, &s.onSecondaryContainer, &s.tertiary, &s.onTertiary, &s.tertiaryContainer,
        &s.onTertiaryContainer, &s.error, &s.onError, &s.errorContainer, &s.onErrorContainer, &s.surface,
        &s.onSurface, &s.surfaceDim, &s.surfaceBright, &s.surfaceContainerLowest, &s.surfaceContainerLow,
        &s.surfaceContainer, &s.surfaceContainerHigh, &s.surfaceContainerHighest, &s.surfaceVariant,
        &s.onSurfaceVariant, &s.outline, &s.outlineVariant, &s.shadow, &s.scrim, &s.inverseSurface,
        &s.onInverseSurface, &s.inversePrimary, &s.surfaceTint,
    };
    static_assert(std::size(fields) == kRoles);
    for (size_t i = 0; i < kRoles; ++i) *fields[i] = QColor::fromRgba(roles[i]);
    return s;
}

} // namespace

ColorScheme generateScheme(Argb seed, SchemeVariant variant, bool dark)
{
    if ((seed | 0xFF000000u) == kDefaultSeed && variant == SchemeVariant::content)
        return schemeOfRoles(dark ? kDefaultContentDark : kDefaultContentLight, dark);
    // Generation solves a few hundred colours for the temperature-based
    // variants; a settings page asks for the same few schemes repeatedly.
    static QMutex mutex;
    static QHash<QString, ColorScheme> cache;
    const QString key = QStringLiteral("%1/%2/%3").arg(seed | 0xFF000000u).arg(int(variant)).arg(dark);
    {
        QMutexLocker lock(&mutex);
        auto it = cache.constFind(key);
        if (it != cache.constEnd()) return *it;
    }
    ColorScheme s = solveScheme(seed | 0xFF000000u, variant, dark);
    QMutexLocker lock(&mutex);
    cache.insert(key, s);
    return s;
}

Argb chooseSeed(std::optional<Argb> color, bool ignoreConfig, std::optional<Argb> storedPrimary,
                std::optional<Argb> systemPrimary, Argb accent)
{
    if (color) return *color;
    if (!ignoreConfig && storedPrimary) return *storedPrimary;
    if (systemPrimary) return *systemPrimary;
    return accent;
}

ColorScheme toPureBlack(const ColorScheme &scheme, bool pureBlack)
{
    if (!pureBlack) return scheme;
    ColorScheme s = scheme;
    s.surface = QColor(0, 0, 0);
    s.surfaceContainer = colorext::darken(scheme.surfaceContainer.isValid() ? scheme.surfaceContainer : scheme.surface, 5);
    return s;
}

} // namespace color
