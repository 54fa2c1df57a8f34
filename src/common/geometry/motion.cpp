/*
 * Evaluates easing curves and damped springs in closed form, so any moment can be asked for in any
 * order. Cubic first solves for the curve parameter that gives the wanted x, then reads y there.
 * Spring picks one of three formulas in its constructor, and x(), dx() and the settling tests all
 * rely on that choice.
 */
#include "common/geometry/motion.h"

#include <cmath>

namespace motion {

double Cubic::evaluate(double a, double b, double m)
{
    return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
}

// Bisection needs x to rise along the curve, which holds while both control x values lie in [0,
// 1]. For easeInOut and t = 0.5 the first midpoint already gives x = 0.5, and y = 0.5.
double Cubic::transform(double t) const
{
    if (t <= 0.0) return 0.0;
    if (t >= 1.0) return 1.0;
    double start = 0.0;
    double end = 1.0;
    // Bisection on x; 1e-7 is far below a pixel at any size we animate.
    while (true) {
        const double mid = (start + end) / 2;
        const double estimate = evaluate(m_x1, m_x2, mid);
        if (std::abs(t - estimate) < 1e-7) return evaluate(m_y1, m_y2, mid);
        if (estimate < t) start = mid;
        else end = mid;
        // Ends the loop after about 40 halvings even if the x tolerance is never met.
        if (end - start < 1e-12) return evaluate(m_y1, m_y2, mid);
    }
}

Spring::Spring(double mass, double stiffness, double damping, double start, double end, double velocity,
               Tolerance tolerance)
    : m_end(end), m_tol(tolerance)
{
    const double distance = start - end;
    // The sign decides the kind of motion: mass 1 and stiffness 100 give 0 with damping 20
    // (critical) and −300 with damping 10 (under). In each branch the constants are solved so that
    // x(0) is `start` and dx(0) is `velocity`.
    const double cmk = damping * damping - 4 * mass * stiffness;
    if (cmk == 0) {
        m_kind = Kind::critical;
        m_r1 = -damping / (2 * mass);
        m_c1 = distance;
        m_c2 = velocity - m_r1 * distance;
    } else if (cmk > 0) {
        m_kind = Kind::over;
        m_r1 = (-damping - std::sqrt(cmk)) / (2 * mass);
        m_r2 = (-damping + std::sqrt(cmk)) / (2 * mass);
        m_c2 = (velocity - m_r1 * distance) / (m_r2 - m_r1);
        m_c1 = distance - m_c2;
    } else {
        m_kind = Kind::under;
        m_w = std::sqrt(4 * mass * stiffness - damping * damping) / (2 * mass);
        m_r1 = -damping / (2 * mass);
        m_c1 = distance;
        m_c2 = (velocity - m_r1 * distance) / m_w;
    }
}

double Spring::x(double t) const
{
    switch (m_kind) {
    case Kind::critical: return m_end + (m_c1 + m_c2 * t) * std::exp(m_r1 * t);
    case Kind::over: return m_end + m_c1 * std::exp(m_r1 * t) + m_c2 * std::exp(m_r2 * t);
    case Kind::under:
        return m_end + std::exp(m_r1 * t) * (m_c1 * std::cos(m_w * t) + m_c2 * std::sin(m_w * t));
    }
    return m_end;
}

double Spring::dx(double t) const
{
    switch (m_kind) {
    case Kind::critical: {
        const double power = std::exp(m_r1 * t);
        return m_r1 * (m_c1 + m_c2 * t) * power + m_c2 * power;
    }
    case Kind::over: return m_c1 * m_r1 * std::exp(m_r1 * t) + m_c2 * m_r2 * std::exp(m_r2 * t);
    case Kind::under: {
        const double power = std::exp(m_r1 * t);
        const double c = std::cos(m_w * t);
        const double s = std::sin(m_w * t);
        return power * (m_c2 * m_w * c - m_c1 * m_w * s) + m_r1 * power * (m_c2 * s + m_c1 * c);
    }
    }
    return 0;
}

bool Spring::isDone(double t) const
{
    // Both tests are needed: a swinging spring passes its end at speed, and stands still for a
    // moment at its furthest point.
    return std::abs(x(t) - m_end) < m_tol.distance && std::abs(dx(t)) < m_tol.velocity;
}

double Spring::settleTime(double step) const
{
    double t = 0;
    // A spring always settles; the bound only guards against bad input.
    while (!isDone(t) && t < 60) t += step;
    // The result is a sum of whole steps, so it can lie up to one step after the true moment.
    // `step` must be positive for the time to advance.
    return t;
}

} // namespace motion
