/*
 * Draws a list of values as arcs of a ring and moves from one list to the next. setData keeps the
 * old and new lists and restarts the controller; each new value repaints, and paintEvent gets its
 * arcs from the list interpolated at that moment.
 */
#include "widgets/painted/donut_chart.h"

#include "common/num_ext.h"
#include "widgets/animation.h"

#include <QPainter>
#include <numbers>

// Both lists start out equal, so the first data shows at once, without an animation.
DonutChart::DonutChart(const QList<DonutChartData> &data, int durationMs, QWidget *parent)
    : QWidget(parent), m_oldData(data), m_data(data), m_animation(new AnimationController(durationMs, this))
{
    connect(m_animation, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

void DonutChart::setData(const QList<DonutChartData> &data)
{
    // Restarting mid-way jumps to the previous target and animates from there.
    m_oldData = m_data;
    m_data = data;
    m_animation->setValue(0);
    m_animation->forward();
    update();
}

double DonutChart::progress() const
{
    return m_animation->value();
}

QList<DonutChartData> DonutChart::interpolatedData() const
{
    return donut::interpolate(m_oldData, m_data, progress());
}

donut::Geometry DonutChart::geometryNow() const
{
    return donut::compute(QSizeF(size()), interpolatedData(), ap(10));
}

void DonutChart::paintEvent(QPaintEvent *)
{
    const donut::Geometry g = geometryNow();
    if (g.arcs.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    constexpr double toDegrees = 180.0 / std::numbers::pi;
    for (const auto &arc : g.arcs) {
        QPen pen(arc.color, g.strokeWidth, Qt::SolidLine, Qt::RoundCap);
        // A quarter turn clockwise, pi / 2, becomes -90 degrees and so -1440.
        p.setPen(pen);
        // Qt counts angles anticlockwise in 1/16 degree; ours run clockwise.
        p.drawArc(g.circle, int(std::lround(-arc.start * toDegrees * 16)),
                  int(std::lround(-arc.sweep * toDegrees * 16)));
    }
}
