#pragma once
// Animation curves and small value mappings. Pure functions: tests call
// them without a window.

#include <algorithm>
#include <cmath>

namespace curves {

// A cubic Bézier from (0, 0) to (1, 1) with control points (x1, y1), (x2, y2).
struct Cubic {
    double x1, y1, x2, y2;

    static double bezier(double a, double b, double m)
    {
        return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
    }
    double transform(double t) const
    {
        if (t <= 0.0) return 0.0;
        if (t >= 1.0) return 1.0;
        double lo = 0.0, hi = 1.0;
        for (int i = 0; i < 40; ++i) {
            const double mid = (lo + hi) / 2;
            if (bezier(x1, x2, mid) < t)
                lo = mid;
            else
                hi = mid;
        }
        return bezier(y1, y2, (lo + hi) / 2);
    }
    double operator()(double t) const { return transform(t); }
};

inline constexpr Cubic easeOut{0, 0, 0.58, 1};
inline constexpr Cubic easeInOut{0.42, 0, 0.58, 1};
inline constexpr Cubic easeOutBack{0.175, 0.885, 0.32, 1.275};
inline constexpr Cubic easeInBack{0.6, -0.28, 0.735, 0.045};
inline constexpr Cubic fastOutSlowIn{0.4, 0, 0.2, 1};
inline constexpr Cubic decelerate{0, 0, 0.2, 1};
inline constexpr Cubic accelerate{0.4, 0, 1, 1};
// The plain "ease" of the barrier fade.
inline constexpr Cubic ease{0.25, 0.1, 0.25, 1.0};
// The side sheet's move-in.
inline constexpr Cubic sideSheetMove{0.0, 0.0, 0.0, 1.0};

inline double linear(double t)
{
    return std::clamp(t, 0.0, 1.0);
}

// The part of t that falls inside [begin, end], stretched to 0..1.
inline double interval(double t, double begin, double end)
{
    return std::clamp((t - begin) / (end - begin), 0.0, 1.0);
}

inline double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace curves
