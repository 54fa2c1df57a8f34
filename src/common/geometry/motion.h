#pragma once
// Easing curves and the spring of the editable grid, as plain
// functions of progress so that tests can read exact values.

#include <QtGlobal>

namespace motion {

// Cubic Bézier from (0, 0) to (1, 1) through two control points.
class Cubic {
public:
    constexpr Cubic(double x1, double y1, double x2, double y2) : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2) {}
    // y for progress x in [0, 1]; the ends map to themselves.
    double transform(double t) const;
    // The mirror image 1 − f(1 − t), used when an animation runs backwards.
    double flipped(double t) const { return 1.0 - transform(1.0 - t); }

private:
    static double evaluate(double a, double b, double m);
    double m_x1, m_y1, m_x2, m_y2;
};

inline constexpr Cubic easeIn{0.42, 0.0, 1.0, 1.0};
inline constexpr Cubic easeInOut{0.42, 0.0, 0.58, 1.0};
inline constexpr Cubic fastOutSlowIn{0.4, 0.0, 0.2, 1.0};
// The slide of the editable grid's items while a drag is hovering.
inline constexpr Cubic gridMove{0.3, 0.0, 0.8, 0.15};

// Damped spring from `start` to `end`, time in seconds.
class Spring {
public:
    struct Tolerance {
        double distance = 0.5;
        double time = 0.001;
        double velocity = 0.01;
    };
    Spring(double mass, double stiffness, double damping, double start, double end, double velocity,
           Tolerance tolerance);
    double x(double t) const;
    double dx(double t) const;
    bool isDone(double t) const;
    // The first time (stepping by `step`) at which the spring is done.
    double settleTime(double step = 1.0 / 120) const;

private:
    enum class Kind { critical, over, under };
    Kind m_kind;
    double m_end;
    double m_r1 = 0, m_r2 = 0, m_c1 = 0, m_c2 = 0, m_w = 0;
    Tolerance m_tol;
};

} // namespace motion
