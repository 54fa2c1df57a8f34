#include "common/color/hct.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <numbers>

namespace color {

namespace {

constexpr double kPi = std::numbers::pi;

// sRGB (linear, 0..100) to XYZ under D65, and back.
constexpr double kSrgbToXyz[3][3] = {
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
};
// CAM16 cone space.
constexpr double kXyzToCam16Rgb[3][3] = {
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
};
constexpr double kWhiteD65[3] = {95.047, 100.0, 108.883};

// CIELAB constants.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

std::array<double, 3> mul(const double m[3][3], double a, double b, double c)
{
    return {m[0][0] * a + m[0][1] * b + m[0][2] * c, m[1][0] * a + m[1][1] * b + m[1][2] * c,
            m[2][0] * a + m[2][1] * b + m[2][2] * c};
}

struct Matrix3 {
    double m[3][3];
};

// The inverses are computed rather than written out, so they match the
// forward matrices to full precision.
Matrix3 inverse(const double a[3][3])
{
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    Matrix3 r{};
    r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    return r;
}

const Matrix3 &xyzToSrgb()
{
    static const Matrix3 m = inverse(kSrgbToXyz);
    return m;
}

const Matrix3 &cam16RgbToXyz()
{
    static const Matrix3 m = inverse(kXyzToCam16Rgb);
    return m;
}

double labF(double t)
{
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

double labInvF(double ft)
{
    const double ft3 = ft * ft * ft;
    return ft3 > kEpsilon ? ft3 : (116.0 * ft - 16.0) / kKappa;
}

double signum(double v)
{
    return v < 0 ? -1.0 : (v > 0 ? 1.0 : 0.0);
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

ViewingConditions makeStandard()
{
    const double adaptingLuminance = 200.0 / kPi * yFromLstar(50.0) / 100.0;
    const double backgroundY = yFromLstar(50.0);
    const double surround = 2.0;

    ViewingConditions vc{};
    const auto rgbW = mul(kXyzToCam16Rgb, kWhiteD65[0], kWhiteD65[1], kWhiteD65[2]);
    const double f = 0.8 + surround / 10.0;
    vc.c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    vc.nc = f;
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    for (int i = 0; i < 3; ++i) vc.rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    vc.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    vc.flRoot = std::pow(vc.fl, 0.25);
    vc.n = backgroundY / kWhiteD65[1];
    vc.z = 1.48 + std::sqrt(vc.n);
    vc.nbb = 0.725 / std::pow(vc.n, 0.2);
    vc.ncb = vc.nbb;
    double rgbA[3];
    for (int i = 0; i < 3; ++i) {
        const double af = std::pow(vc.fl * vc.rgbD[i] * rgbW[i] / 100.0, 0.42);
        rgbA[i] = 400.0 * af / (af + 27.13);
    }
    vc.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * vc.nbb;
    return vc;
}

constexpr double kGamutTolerance = 0.01;

bool linearInGamut(const std::array<double, 3> &xyz, std::array<double, 3> *linearOut = nullptr)
{
    const auto lin = mul(xyzToSrgb().m, xyz[0], xyz[1], xyz[2]);
    if (linearOut) *linearOut = lin;
    return std::all_of(lin.begin(), lin.end(),
                       [](double v) { return v >= -kGamutTolerance && v <= 100.0 + kGamutTolerance; });
}

} // namespace

double linearized(int channel8)
{
    const double n = channel8 / 255.0;
    return (n <= 0.040449936 ? n / 12.92 : std::pow((n + 0.055) / 1.055, 2.4)) * 100.0;
}

int delinearized(double linear)
{
    const double n = linear / 100.0;
    const double d = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
    return std::clamp(int(std::lround(d * 255.0)), 0, 255);
}

std::array<double, 3> xyzFromArgb(Argb argb)
{
    return mul(kSrgbToXyz, linearized(int((argb >> 16) & 0xFF)), linearized(int((argb >> 8) & 0xFF)),
               linearized(int(argb & 0xFF)));
}

Argb argbFromXyz(double x, double y, double z)
{
    const auto lin = mul(xyzToSrgb().m, x, y, z);
    return 0xFF000000u | (Argb(delinearized(lin[0])) << 16) | (Argb(delinearized(lin[1])) << 8) |
           Argb(delinearized(lin[2]));
}

double lstarFromY(double y)
{
    return 116.0 * labF(y / 100.0) - 16.0;
}

double yFromLstar(double lstar)
{
    return 100.0 * labInvF((lstar + 16.0) / 116.0);
}

double lstarFromArgb(Argb argb)
{
    return lstarFromY(xyzFromArgb(argb)[1]);
}

Argb argbFromLstar(double lstar)
{
    const int c = delinearized(yFromLstar(lstar));
    return 0xFF000000u | (Argb(c) << 16) | (Argb(c) << 8) | Argb(c);
}

double sanitizeDegrees(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees += 360.0;
    return degrees;
}

double differenceDegrees(double a, double b)
{
    return 180.0 - std::abs(std::abs(a - b) - 180.0);
}

const ViewingConditions &ViewingConditions::standard()
{
    static const ViewingConditions vc = makeStandard();
    return vc;
}

Cam16 Cam16::fromArgb(Argb argb)
{
    const auto xyz = xyzFromArgb(argb);
    return fromXyz(xyz[0], xyz[1], xyz[2]);
}

Cam16 Cam16::fromXyz(double x, double y, double z)
{
    const auto &vc = ViewingConditions::standard();
    const auto rgb = mul(kXyzToCam16Rgb, x, y, z);
    double rgbA[3];
    for (int i = 0; i < 3; ++i) {
        const double d = vc.rgbD[i] * rgb[i];
        const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
        rgbA[i] = signum(d) * 400.0 * af / (af + 27.13);
    }
    const double a = (11.0 * rgbA[0] - 12.0 * rgbA[1] + rgbA[2]) / 11.0;
    const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
    const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
    const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;

    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    Cam16 cam;
    cam.hue = hue;
    cam.j = j;
    cam.chroma = alpha * std::sqrt(j / 100.0);
    return cam;
}

namespace {

// The inverse model along one hue: the terms that do not depend on J or
// chroma are worked out once. The arithmetic is the model's, step for step,
// so a colour comes out the same to the last bit however it is reached.
class JchLine {
public:
    explicit JchLine(double hue)
    {
        const auto &vc = ViewingConditions::standard();
        const double hRad = hue * kPi / 180.0;
        const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
        m_p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
        m_hSin = std::sin(hRad);
        m_hCos = std::cos(hRad);
    }

    std::array<double, 3> xyz(double j, double chroma) const
    {
        const auto f = cam16Rgb(j, chroma);
        return mul(cam16RgbToXyz().m, f[0], f[1], f[2]);
    }

    double y(double j, double chroma) const
    {
        const auto f = cam16Rgb(j, chroma);
        const auto &m = cam16RgbToXyz().m;
        return m[1][0] * f[0] + m[1][1] * f[1] + m[1][2] * f[2];
    }

private:
    std::array<double, 3> cam16Rgb(double j, double chroma) const
    {
        const auto &vc = ViewingConditions::standard();
        static const double chromaScale = std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
        static const double jExponent = 1.0 / vc.c / vc.z;
        const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
        const double t = std::pow(alpha / chromaScale, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(j / 100.0, jExponent);
        const double p2 = ac / vc.nbb;
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * m_p1 + 11.0 * t * m_hCos + 108.0 * t * m_hSin);
        const double a = gamma * m_hCos;
        const double b = gamma * m_hSin;
        const double rgbA[3] = {
            (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
            (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
            (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0,
        };
        std::array<double, 3> rgbF{};
        for (int i = 0; i < 3; ++i) {
            const double base = std::max(0.0, 27.13 * std::abs(rgbA[i]) / (400.0 - std::abs(rgbA[i])));
            rgbF[i] = signum(rgbA[i]) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42) / vc.rgbD[i];
        }
        return rgbF;
    }

    double m_p1 = 0, m_hSin = 0, m_hCos = 0;
};

} // namespace

std::array<double, 3> Cam16::xyzFromJch(double j, double chroma, double hue)
{
    return JchLine(hue).xyz(j, chroma);
}

Hct Hct::fromArgb(Argb argb)
{
    const Cam16 cam = Cam16::fromArgb(argb);
    Hct h;
    h.m_hue = cam.hue;
    h.m_chroma = cam.chroma;
    h.m_tone = lstarFromArgb(argb);
    h.m_argb = argb | 0xFF000000u;
    return h;
}

Hct Hct::from(double hue, double chroma, double tone)
{
    return fromArgb(solveToArgb(hue, chroma, tone));
}

namespace {

constexpr double kNoHint = std::numeric_limits<double>::quiet_NaN();

struct Bisected {
    double lo, hi;
    bool movedLo;
};

// `steps` halvings of [lo, hi] towards the point where `below` turns from
// true to false. A step further than `margin` from `hint` is decided by the
// hint alone, and the two ends it finishes with are then checked with
// `below`: for a `below` that turns once (which the bisection relies on
// anyway) that proves every skipped step, so the ends are the plain
// bisection's to the last bit. Empty when the check fails; a NaN hint
// evaluates every step.
template <class Below>
std::optional<Bisected> bisect(double lo, double hi, int steps, double hint, double margin, const Below &below)
{
    bool movedLo = false, movedHi = false, loChecked = false, hiChecked = false;
    for (int i = 0; i < steps; ++i) {
        const double mid = (lo + hi) / 2.0;
        bool isBelow = false;
        bool checked = false;
        if (mid < hint - margin) {
            isBelow = true;
        } else if (mid > hint + margin) {
            isBelow = false;
        } else {
            isBelow = below(mid);
            checked = true;
        }
        if (isBelow) {
            lo = mid;
            movedLo = true;
            loChecked = checked;
        } else {
            hi = mid;
            movedHi = true;
            hiChecked = checked;
        }
    }
    if (movedLo && !loChecked && !below(lo)) return std::nullopt;
    if (movedHi && !hiChecked && below(hi)) return std::nullopt;
    return Bisected{lo, hi, movedLo};
}

template <class Below>
Bisected bisectWithHint(double lo, double hi, int steps, double hint, double margin, const Below &below)
{
    if (auto r = bisect(lo, hi, steps, hint, margin, below)) return *r;
    return *bisect(lo, hi, steps, kNoHint, 0.0, below);
}

// Where f crosses zero in [lo, hi] (f(lo) < 0 <= f(hi)), by false-position
// steps that halve the weight of an end kept twice (the Illinois rule);
// NaN when the ends do not bracket a crossing.
template <class F>
double crossing(double lo, double hi, double fLo, double fHi, double tolerance, const F &f)
{
    if (!(fLo < 0.0 && fHi >= 0.0)) return kNoHint;
    int side = 0;
    double x = lo;
    for (int i = 0; i < 60 && hi - lo > tolerance; ++i) {
        double next = (lo * fHi - hi * fLo) / (fHi - fLo);
        if (!(next > lo && next < hi)) next = (lo + hi) / 2.0;
        const double fx = f(next);
        const bool converged = std::abs(next - x) < tolerance;
        x = next;
        if (fx == 0.0 || converged) return x;
        if (fx < 0.0) {
            lo = x;
            fLo = fx;
            if (side == -1) fHi /= 2.0;
            side = -1;
        } else {
            hi = x;
            fHi = fx;
            if (side == 1) fLo /= 2.0;
            side = 1;
        }
    }
    return (lo + hi) / 2.0;
}

constexpr double kMaxJ = 150.0;
constexpr int kJSteps = 48;
constexpr int kChromaSteps = 28;
// How far from a crossing found by root search a bisection step still asks
// the model itself: far wider than the search's rounding.
constexpr double kJMargin = 1e-10;
constexpr double kChromaMargin = 1e-9;
// Below this Y (tone 9) the searches take no hints: near black, Y does
// not grow steadily with J at high chroma.
constexpr double kLeastYForHints = 1.0;
// The grey of the tone must be this far inside the gamut (linear 0..100).
constexpr double kLeastGreySlack = 0.5;

// Where f crosses zero, by secant steps from `guess`; NaN when they leave
// (lo, hi) or do not settle.
template <class F>
double secantCrossing(double guess, double lo, double hi, double tolerance, const F &f)
{
    double x0 = guess;
    double x1 = guess + std::max(1e-3, guess * 1e-3);
    double f0 = f(x0);
    double f1 = f(x1);
    for (int i = 0; i < 12; ++i) {
        if (f1 == 0.0) return x1;
        if (f1 == f0) return kNoHint;
        const double x2 = x1 - f1 * (x1 - x0) / (f1 - f0);
        if (!(x2 > lo && x2 < hi)) return kNoHint;
        if (std::abs(x2 - x1) < tolerance) return x2;
        x0 = x1;
        f0 = f1;
        x1 = x2;
        f1 = f(x1);
    }
    return kNoHint;
}

// The J at which the colour of this chroma reaches `targetY`, found
// directly from a guess; only a hint for the bisection below.
double jCrossing(const JchLine &line, double chroma, double targetY, double guess)
{
    // Y is close to a cube of J, so its cube root is nearly straight.
    const double root = std::cbrt(targetY);
    const auto f = [&](double j) { return std::cbrt(line.y(j, chroma)) - root; };
    const double j = secantCrossing(guess, 0.0, kMaxJ, 1e-12, f);
    return std::isnan(j) ? crossing(0.0, kMaxJ, f(0.0), f(kMaxJ), 1e-12, f) : j;
}

// Lightness J of the colour with this chroma and hue whose Y is `targetY`;
// Y grows with J at fixed chroma and hue, so a bisection finds it.
double solveJ(const JchLine &line, double chroma, double targetY, double guess)
{
    const auto below = [&](double j) { return line.y(j, chroma) < targetY; };
    const double hint = targetY >= kLeastYForHints ? jCrossing(line, chroma, targetY, guess) : kNoHint;
    const Bisected r = bisectWithHint(0.0, kMaxJ, kJSteps, hint, kJMargin, below);
    return (r.lo + r.hi) / 2.0;
}

// How far the linear sRGB channels are inside the gamut (with its
// tolerance); negative outside.
double gamutSlack(const std::array<double, 3> &xyz)
{
    std::array<double, 3> lin{};
    linearInGamut(xyz, &lin);
    double slack = std::numeric_limits<double>::infinity();
    for (double v : lin) slack = std::min({slack, v + kGamutTolerance, 100.0 + kGamutTolerance - v});
    return slack;
}

} // namespace

Argb solveToArgb(double hue, double chroma, double tone)
{
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) return argbFromLstar(tone);
    hue = sanitizeDegrees(hue);
    const double targetY = yFromLstar(tone);
    const JchLine line(hue);
    // Each J found is the guess for the next: the chromas tried are close.
    double lastJ = tone;
    const auto xyzAt = [&](double c) {
        lastJ = solveJ(line, c, targetY, lastJ);
        return line.xyz(lastJ, c);
    };

    const auto first = xyzAt(chroma);
    if (linearInGamut(first)) return argbFromXyz(first[0], first[1], first[2]);

    // Largest chroma that still fits the gamut at this hue and tone, by
    // bisection; the edge found directly saves nearly all of its steps.
    const auto edgeF = [&](double c) {
        const double j = jCrossing(line, c, targetY, lastJ);
        if (std::isnan(j)) return kNoHint;
        lastJ = j;
        return -gamutSlack(line.xyz(j, c));
    };
    // Near black and white the grey itself sits close to the gamut's edge,
    // and the hue line can leave and re-enter the gamut along it: there
    // every step is asked.
    double edge = kNoHint;
    if (targetY >= kLeastYForHints) {
        const double greyF = edgeF(0.0);
        if (greyF <= -kLeastGreySlack) edge = crossing(0.0, chroma, greyF, edgeF(chroma), 1e-11, edgeF);
    }
    const auto fits = [&](double c) { return linearInGamut(xyzAt(c)); };
    const Bisected r = bisectWithHint(0.0, chroma, kChromaSteps, edge, kChromaMargin, fits);
    if (!r.movedLo) return argbFromLstar(tone);
    const auto best = xyzAt(r.lo);
    return argbFromXyz(best[0], best[1], best[2]);
}

double contrastRatioOfTones(double toneA, double toneB)
{
    const double ya = yFromLstar(std::clamp(toneA, 0.0, 100.0));
    const double yb = yFromLstar(std::clamp(toneB, 0.0, 100.0));
    const double lighter = std::max(ya, yb);
    const double darker = std::min(ya, yb);
    return (lighter + 5.0) / (darker + 5.0);
}

double lighterTone(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0) return -1.0;
    const double darkY = yFromLstar(tone);
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    if (lightY < 0.0 || lightY > 100.0) return -1.0;
    // A small margin so rounding to 8-bit channels keeps the ratio.
    const double result = lstarFromY(lightY) + 0.4;
    if (result > 100.0 || contrastRatioOfTones(result, tone) < ratio - 0.04) return -1.0;
    return result;
}

double darkerTone(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0) return -1.0;
    const double lightY = yFromLstar(tone);
    const double darkY = (lightY + 5.0) / ratio - 5.0;
    if (darkY < 0.0 || darkY > 100.0) return -1.0;
    const double result = lstarFromY(darkY) - 0.4;
    if (result < 0.0 || contrastRatioOfTones(tone, result) < ratio - 0.04) return -1.0;
    return result;
}

} // namespace color
