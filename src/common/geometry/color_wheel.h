#pragma once
// Geometry and input rules of the colour wheel: a hue ring around a square of
// saturation (left to right) and value (bottom to top). Hue 0 lies at
// 3 o'clock and grows clockwise on screen.

#include <QColor>
#include <QPointF>
#include <QSizeF>

namespace colorwheel {

inline constexpr double kRingWidth = 20;
inline constexpr double kGap = 8;
inline constexpr double kSquareRadius = 4;

struct Geometry {
    QPointF centre;
    double shortSide = 0;
    double innerRadius = 0;  // inner edge of the ring
    double halfSide = 0;     // half the side of the shade square
    // Under 2 × (ring + gap) there is no room for a square: draw nothing.
    bool isEmpty() const { return halfSide <= 0; }
    double ringCentreRadius() const { return shortSide / 2 - kRingWidth / 2; }
};

Geometry geometry(const QSizeF &box);

QPointF hueToVector(const QPointF &centre, double angleRadians, double radius);
// Degrees in [0, 360).
double vectorToHue(const QPointF &offset);

// The picker's own hue, saturation and value; kept apart from the colour so
// the hue survives while saturation or value is 0.
class PaletteModel {
public:
    explicit PaletteModel(const QColor &color);

    // Positions are offsets from the wheel's centre. Each returns true when
    // the colour changed.
    bool onStart(const QPointF &offset, const QSizeF &box);
    bool onUpdate(const QPointF &offset, const QSizeF &box);
    void onEnd();
    // From the keyboard: the hue wraps round the ring, saturation and value
    // stop at the square's edges. True when the colour changed.
    bool setHsv(double hue, double saturation, double value);

    double hue() const { return m_hue; }
    double saturation() const { return m_saturation; }
    double value() const { return m_value; }
    bool draggingShade() const { return m_draggingShade; }
    bool draggingTrack() const { return m_draggingTrack; }
    QColor color(int alpha) const;
    // Centre of the square's thumb for the current saturation and value.
    QPointF shadeThumb(const Geometry &g) const;
    QPointF trackThumb(const Geometry &g) const;

private:
    void setShade(const QPointF &p, double h);
    double m_hue = 0, m_saturation = 0, m_value = 0;
    bool m_draggingShade = false;
    bool m_draggingTrack = false;
};

} // namespace colorwheel
