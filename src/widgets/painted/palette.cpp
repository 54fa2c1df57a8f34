#include "widgets/painted/palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace colorwheel;

Palette::Palette(ColorHolder *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_model(controller ? controller->color() : QColor(Qt::white))
{
    setCursor(Qt::PointingHandCursor);
}

QPointF Palette::fromCentre(const QPointF &position) const
{
    return position - QPointF(width() / 2.0, height() / 2.0);
}

void Palette::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    if (m_model.onStart(fromCentre(event->position()), QSizeF(size()))) handleChange();
}

void Palette::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) return;
    if (m_model.onUpdate(fromCentre(event->position()), QSizeF(size()))) handleChange();
}

void Palette::mouseReleaseEvent(QMouseEvent *)
{
    m_model.onEnd();
}

void Palette::handleChange()
{
    if (m_controller) m_controller->setColor(m_model.color(m_controller->color().alpha()));
    update();
}

void Palette::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_ring = QPixmap();
    m_shade = QPixmap();
}

QPixmap Palette::ringLayer()
{
    // Painted once per size: 360 arcs overlapping by half a degree.
    if (!m_ring.isNull()) return m_ring;
    const Geometry g = colorwheel::geometry(QSizeF(size()));
    const qreal dpr = devicePixelRatioF();
    m_ring = QPixmap(size() * dpr);
    m_ring.setDevicePixelRatio(dpr);
    m_ring.fill(Qt::transparent);
    QPainter p(&m_ring);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = g.ringCentreRadius();
    const QRectF circle(g.centre.x() - r, g.centre.y() - r, 2 * r, 2 * r);
    for (int i = 0; i < 360; ++i) {
        p.setPen(QPen(QColor::fromHsvF(float(i / 360.0), 1, 1), kRingWidth, Qt::SolidLine, Qt::FlatCap));
        // Clockwise from 3 o'clock on screen is negative in Qt's angles.
        p.drawArc(circle, int(std::lround(-(i - 0.5) * 16)), int(std::lround(-1.5 * 16)));
    }
    return m_ring;
}

QPixmap Palette::shadeLayer()
{
    if (!m_shade.isNull() && m_shadeHue == m_model.hue()) return m_shade;
    m_shadeHue = m_model.hue();
    const Geometry g = colorwheel::geometry(QSizeF(size()));
    const qreal dpr = devicePixelRatioF();
    m_shade = QPixmap(size() * dpr);
    m_shade.setDevicePixelRatio(dpr);
    m_shade.fill(Qt::transparent);
    QPainter p(&m_shade);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square(g.centre.x() - g.halfSide, g.centre.y() - g.halfSide, 2 * g.halfSide, 2 * g.halfSide);
    QPainterPath path;
    path.addRoundedRect(square, kSquareRadius, kSquareRadius);
    QLinearGradient across(square.topLeft(), square.topRight());
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, QColor::fromHsvF(float(m_model.hue() / 360.0), 1, 1));
    p.fillPath(path, across);
    QLinearGradient down(square.topLeft(), square.bottomLeft());
    down.setColorAt(0, Qt::transparent);
    down.setColorAt(1, Qt::black);
    p.fillPath(path, down);
    return m_shade;
}

void Palette::paintEvent(QPaintEvent *)
{
    const Geometry g = colorwheel::geometry(QSizeF(size()));
    if (g.isEmpty()) return; // too small for a square: nothing to draw
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(0, 0, shadeLayer());
    auto thumb = [&](const QPointF &at, double radius) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 5));
        p.drawEllipse(at, radius, radius);
        p.setPen(QPen(Qt::white, 3));
        p.drawEllipse(at, radius, radius);
    };
    thumb(m_model.shadeThumb(g), 12);
    p.drawPixmap(0, 0, ringLayer());
    thumb(m_model.trackThumb(g), 14);
}
