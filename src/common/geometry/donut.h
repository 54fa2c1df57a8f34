#pragma once
// Geometry of the donut chart: log-scale interpolation between two lists of
// values and the arcs that share the ring. Angles are radians, clockwise
// from 3 o'clock, with y pointing down.

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <vector>

class DonutChartData {
public:
    DonutChartData() = default;
    // A value of 0 still weighs 1, so an empty category keeps a visible sliver.
    DonutChartData(double value, QColor color) : m_value(value + 1), color(color) {}

    double value() const { return m_value; }
    bool operator==(const DonutChartData &o) const { return m_value == o.m_value && color == o.color; }
    QString toString() const;

private:
    double m_value = 1;

public:
    QColor color;
};

size_t qHash(const DonutChartData &d, size_t seed = 0);

namespace donut {

// 0 for y ≤ 0, else 10^(y − 1).
double expTransform(double y);
// The list to draw at progress p in [0, 1]. Lists of different lengths jump.
QList<DonutChartData> interpolate(const QList<DonutChartData> &from, const QList<DonutChartData> &to, double p);

struct Arc {
    double start = 0;
    double sweep = 0;
    QColor color;
};

struct Geometry {
    QRectF circle;      // the circle the stroke centres on
    double strokeWidth = 0;
    double gap = 0;
    std::vector<Arc> arcs;
};

// Arcs for a box. Nothing is drawn when the values add up to 0 or less, or
// when the box is too small for the stroke.
Geometry compute(const QSizeF &box, const QList<DonutChartData> &data, double strokeWidth);

} // namespace donut
