#pragma once
// The small circular progress indicator: an arc that turns while work runs.

#include <QColor>
#include <QWidget>
#include <optional>

class AnimationController;

class CircularProgress : public QWidget {
    Q_OBJECT
public:
    // side: the square it takes; stroke: the arc's width.
    explicit CircularProgress(int side, double stroke = 2, QWidget *parent = nullptr);
    // Unset: the theme's primary colour.
    void setColor(const std::optional<QColor> &color);
    QSize sizeHint() const override { return {m_side, m_side}; }
    AnimationController *turn() const { return m_turn; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_side;
    double m_stroke;
    std::optional<QColor> m_color;
    AnimationController *m_turn;
};
