/*
 * Turns weighted values into the arcs of a ring. interpolate() blends two lists on a log scale,
 * which expTransform() undoes, and compute() shares the circle among the values of such a list.
 * Both use value(), which already holds the extra 1 added by the constructor.
 */
#include "common/geometry/donut.h"

#include <QHashFunctions>
#include <cmath>
#include <numbers>

QString DonutChartData::toString() const
{
    return QStringLiteral("DonutChartData{_value: %1}").arg(m_value);
}

size_t qHash(const DonutChartData &d, size_t seed)
{
    return ::qHash(d.value(), seed) ^ ::qHash(d.color.rgba(), seed);
}

namespace donut {

double expTransform(double y)
{
    if (y <= 0) return 0;
    return std::pow(10.0, y - 1);
}

// Inverse of expTransform() from 0.1 upwards: 0.1 gives 0, 1 gives 1 and 10 gives 2. Smaller input
// is held at 0, so the logarithm never sees 0.
static double logScale(double x)
{
    return x >= 0.1 ? std::log(x) / std::log(10.0) + 1 : 0;
}

QList<DonutChartData> interpolate(const QList<DonutChartData> &from, const QList<DonutChartData> &to, double p)
{
    if (from.size() != to.size()) return to;
    QList<DonutChartData> out;
    out.reserve(to.size());
    for (qsizetype i = 0; i < to.size(); ++i) {
        const double a = logScale(from[i].value());
        const double b = logScale(to[i].value());
        out.append(DonutChartData(expTransform(a + (b - a) * p), to[i].color));
    }
    return out;
}

Geometry compute(const QSizeF &box, const QList<DonutChartData> &data, double strokeWidth)
{
    Geometry g;
    g.strokeWidth = strokeWidth;
    const double radius = std::min(box.width(), box.height()) / 2;
    const double diameter = 2 * (radius - strokeWidth / 2);
    // A ring thinner than its own stroke has no centre line to draw on.
    if (!(diameter > strokeWidth)) return g;
    const QPointF centre(box.width() / 2, box.height() / 2);
    g.circle = QRectF(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    // The early return above keeps the argument of asin below 1. A 100 × 100 box with stroke 10
    // has diameter 90 and a gap of about 0.267 radians.
    g.gap = 1.2 * 2 * std::asin(strokeWidth / diameter);
    double total = 0;
    for (const auto &d : data) total += d.value();
    if (total <= 0) return g;
    const double available = 2 * std::numbers::pi - double(data.size()) * g.gap;
    // Starts at 12 o'clock plus half a gap, so that the first and last arcs leave one whole gap
    // between them at the top.
    double start = -std::numbers::pi / 2 + g.gap / 2;
    for (const auto &d : data) {
        const double sweep = d.value() / total * available;
        // When the gaps use up the whole circle, `available` is 0 or less and no arc is added.
        if (sweep <= 0) continue;
        g.arcs.push_back({start, sweep, d.color});
        start += sweep + g.gap;
    }
    return g;
}

} // namespace donut
