/*
 * Draws three quarters of a circle that turns once a second from construction on, each step of the
 * animation requesting a repaint.
 */
#include "widgets/circular_progress.h"

#include <QPainter>

#include "widgets/animation.h"
#include "widgets/theme.h"

namespace {
constexpr int kTurnMs = 1000;
} // namespace

CircularProgress::CircularProgress(int side, double stroke, QWidget *parent)
    : QWidget(parent), m_side(side), m_stroke(stroke), m_turn(new AnimationController(kTurnMs, this))
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_turn, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    m_turn->repeat();
}

void CircularProgress::setColor(const std::optional<QColor> &color)
{
    m_color = color;
    update();
}

void CircularProgress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_color.value_or(Theme::colors(this).primary), m_stroke, Qt::SolidLine, Qt::RoundCap));
    // Half the pen's width plus half a pixel keeps the stroke inside the square.
    const double inset = m_stroke / 2 + 0.5;
    // The negative start angle, in sixteenths of a degree, makes the arc turn clockwise.
    const int start = int(-m_turn->value() * 360 * 16);
    p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), start, 270 * 16);
}
