#pragma once
// Values as coloured segments of a ring, from 12 o'clock clockwise, with
// small gaps. A new list animates from the old shares on a log scale, so
// byte counts of very different size change smoothly.

#include "common/geometry/donut.h"

#include <QWidget>

class AnimationController;

class DonutChart : public QWidget {
    Q_OBJECT
public:
    explicit DonutChart(const QList<DonutChartData> &data = {}, int durationMs = 300, QWidget *parent = nullptr);

    // A new list: animates from the one shown before.
    void setData(const QList<DonutChartData> &data);
    const QList<DonutChartData> &data() const { return m_data; }
    double progress() const;
    // What is drawn now.
    QList<DonutChartData> interpolatedData() const;
    donut::Geometry geometryNow() const;

    QSize sizeHint() const override { return {120, 120}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<DonutChartData> m_oldData;
    QList<DonutChartData> m_data;
    AnimationController *m_animation;
};
