/*
 * Does the arithmetic of a colour picker: a hue ring around a square of saturation and value. A
 * drag runs through onStart, which picks square or ring, onUpdate, which keeps that choice, and
 * onEnd, which drops it. Drag points are offsets from the centre of the box, while the thumbs are
 * placed in box coordinates.
 */
#include "common/geometry/color_wheel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace colorwheel {

Geometry geometry(const QSizeF &box)
{
    Geometry g;
    g.shortSide = std::min(box.width(), box.height());
    g.centre = QPointF(box.width() / 2, box.height() / 2);
    g.innerRadius = g.shortSide / 2 - kRingWidth;
    // The square's corners lie kGap inside the ring: a corner distance of 100 gives a half side of
    // about 70.7.
    g.halfSide = (g.innerRadius - kGap) / std::numbers::sqrt2;
    return g;
}

QPointF hueToVector(const QPointF &centre, double angleRadians, double radius)
{
    return centre + radius * QPointF(std::cos(angleRadians), std::sin(angleRadians));
}

double vectorToHue(const QPointF &offset)
{
    // atan2 gives -180 to 180 degrees; adding 360 before fmod turns -90 into 270.
    return std::fmod(std::atan2(offset.y(), offset.x()) * 180 / std::numbers::pi + 360, 360);
}

PaletteModel::PaletteModel(const QColor &color)
{
    const QColor hsv = color.toHsv();
    // Qt reports a hue of -1 for greys, which becomes 0 here.
    m_hue = std::max(0.0, double(hsv.hsvHueF())) * 360;
    m_saturation = double(hsv.hsvSaturationF());
    m_value = double(hsv.valueF());
}

void PaletteModel::setShade(const QPointF &p, double h)
{
    // With h = 50, the point (25, -25) gives 0.75 for both; the clamp holds a drag that leaves the
    // square at its edge.
    m_saturation = std::clamp(p.x() / (2 * h) + 0.5, 0.0, 1.0);
    m_value = std::clamp(0.5 - p.y() / (2 * h), 0.0, 1.0);
}

bool PaletteModel::onStart(const QPointF &p, const QSizeF &box)
{
    const Geometry g = geometry(box);
    if (g.isEmpty()) {
        onEnd();
        return false;
    }
    const double r = g.innerRadius;
    const double h = g.halfSide;
    const double d = std::hypot(p.x(), p.y());
    m_draggingShade = std::abs(p.x()) < h && std::abs(p.y()) < h;
    m_draggingTrack = r <= d && d <= r + kRingWidth;
    if (m_draggingShade) setShade(p, h);
    else if (m_draggingTrack) m_hue = vectorToHue(p);
    else {
        onEnd();
        return false;
    }
    return true;
}

bool PaletteModel::onUpdate(const QPointF &p, const QSizeF &box)
{
    const Geometry g = geometry(box);
    if (g.isEmpty()) {
        onEnd();
        return false;
    }
    // No hit test here, so a drag keeps its part wherever the pointer goes.
    if (m_draggingShade) {
        m_draggingTrack = false;
        setShade(p, g.halfSide);
    } else if (m_draggingTrack) {
        m_draggingShade = false;
        m_hue = vectorToHue(p);
    } else {
        onEnd();
        return false;
    }
    return true;
}

void PaletteModel::onEnd()
{
    m_draggingShade = false;
    m_draggingTrack = false;
}

bool PaletteModel::setHsv(double hue, double saturation, double value)
{
    // fmod keeps the sign, so -30 needs the extra turn to become 330; 360 becomes 0.
    hue = std::fmod(hue, 360);
    if (hue < 0) hue += 360;
    saturation = std::clamp(saturation, 0.0, 1.0);
    value = std::clamp(value, 0.0, 1.0);
    if (hue == m_hue && saturation == m_saturation && value == m_value) return false;
    m_hue = hue;
    m_saturation = saturation;
    m_value = value;
    return true;
}

QColor PaletteModel::color(int alpha) const
{
    QColor c = QColor::fromHsvF(float(m_hue / 360.0), float(m_saturation), float(m_value));
    c.setAlpha(alpha);
    return c.toRgb();
}

QPointF PaletteModel::shadeThumb(const Geometry &g) const
{
    // The inverse of setShade: full value sits at the top edge.
    return {g.centre.x() + (2 * m_saturation - 1) * g.halfSide, g.centre.y() + (1 - 2 * m_value) * g.halfSide};
}

QPointF PaletteModel::trackThumb(const Geometry &g) const
{
    return hueToVector(g.centre, m_hue * std::numbers::pi / 180, g.ringCentreRadius());
}

} // namespace colorwheel
