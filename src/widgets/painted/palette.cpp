/*
 * Lets the user pick a colour by mouse or keyboard on a hue ring around a square of saturation and
 * value. The input handlers pass positions or steps to m_model; when it reports a change,
 * handleChange hands the colour to the controller, renews the spoken description and repaints.
 * paintEvent combines two cached layers with thumbs drawn fresh from the model.
 */
#include "widgets/painted/palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "common/color_ext.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"

using namespace colorwheel;

// Works without a controller too: it then starts on white and reports to nobody.
Palette::Palette(ColorHolder *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_model(controller ? controller->color() : QColor(Qt::white))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    l10n::applyTexts(this, [this] { describe(); });
}

QString Palette::accessibleText() const
{
    return AppLocalizations::current() ? appLocalizations().themeColor() : QString();
}

QString Palette::accessibleValue() const
{
    const QColor color = m_model.color(255);
    return accessible::colorName(color) + QStringLiteral(", ") + colorext::hex(color);
}

// Heard as the colour changes: a screen reader speaks the new description
// of the control it is on.
void Palette::describe()
{
    setAccessibleDescription(accessibleValue());
}

void Palette::keyPressEvent(QKeyEvent *event)
{
    const bool larger = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Steps land on whole percents and degrees, wherever the mouse left
    // the thumbs.
    const double percent = larger ? 10 : 1;
    const double degrees = larger ? 15 : 1;
    const auto stepped = [percent](double fraction, int direction) {
        // From 0.537, Right rounds to 54 and gives 0.55, with Shift 0.64. The result is not
        // clamped here and can leave 0 to 1 before it goes to setHsv.
        return (std::round(fraction * 100) + direction * percent) / 100;
    };
    double hue = m_model.hue();
    double saturation = m_model.saturation();
    double value = m_model.value();
    switch (event->key()) {
    case Qt::Key_Left: saturation = stepped(saturation, -1); break;
    case Qt::Key_Right: saturation = stepped(saturation, 1); break;
    case Qt::Key_Up: value = stepped(value, 1); break;
    case Qt::Key_Down: value = stepped(value, -1); break;
    case Qt::Key_PageUp: hue = std::round(hue) + degrees; break;
    case Qt::Key_PageDown: hue = std::round(hue) - degrees; break;
    case Qt::Key_Home:
        if (ctrl) value = 1;
        else saturation = 0;
        break;
    case Qt::Key_End:
        if (ctrl) value = 0;
        else saturation = 1;
        break;
    // Returns before the accept below, so keys not used here can still reach the parent.
    default: QWidget::keyPressEvent(event); return;
    }
    if (m_model.setHsv(hue, saturation, value)) handleChange();
    // Accepted even when nothing changed, so an arrow key at the end of its range does not go on
    // to act on a parent.
    event->accept();
}

QPointF Palette::fromCentre(const QPointF &position) const
{
    // The model takes positions relative to the centre of the widget.
    return position - QPointF(width() / 2.0, height() / 2.0);
}

void Palette::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    if (m_model.onStart(fromCentre(event->position()), QSizeF(size()))) handleChange();
}

void Palette::mouseMoveEvent(QMouseEvent *event)
{
    // A move event carries no button of its own; the held ones are in buttons().
    if (!(event->buttons() & Qt::LeftButton)) return;
    if (m_model.onUpdate(fromCentre(event->position()), QSizeF(size()))) handleChange();
}

void Palette::mouseReleaseEvent(QMouseEvent *)
{
    m_model.onEnd();
}

void Palette::handleChange()
{
    // The wheel does not edit opacity, so the controller's present alpha is put back into the new
    // colour.
    if (m_controller) m_controller->setColor(m_model.color(m_controller->color().alpha()));
    describe();
    update();
}

void Palette::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Both layers are drawn for one size; a null pixmap makes the next paint build them again.
    m_ring = QPixmap();
    m_shade = QPixmap();
}

QPixmap Palette::ringLayer()
{
    // Painted once per size: 360 arcs overlapping by half a degree.
    if (!m_ring.isNull()) return m_ring;
    const Geometry g = colorwheel::geometry(QSizeF(size()));
    const qreal dpr = devicePixelRatioF();
    // Allocated in device pixels but drawn in logical ones: at a ratio of 2, a 300 px widget gets
    // a 600 px pixmap.
    m_ring = QPixmap(size() * dpr);
    m_ring.setDevicePixelRatio(dpr);
    m_ring.fill(Qt::transparent);
    QPainter p(&m_ring);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = g.ringCentreRadius();
    const QRectF circle(g.centre.x() - r, g.centre.y() - r, 2 * r, 2 * r);
    // Arc i runs from i - 0.5 to i + 1 degrees and the next starts at i + 0.5, so no seams show
    // between them. For i = 90 the start is -1432 and the sweep -24.
    for (int i = 0; i < 360; ++i) {
        p.setPen(QPen(QColor::fromHsvF(float(i / 360.0), 1, 1), kRingWidth, Qt::SolidLine, Qt::FlatCap));
        // Clockwise from 3 o'clock on screen is negative in Qt's angles.
        p.drawArc(circle, int(std::lround(-(i - 0.5) * 16)), int(std::lround(-1.5 * 16)));
    }
    return m_ring;
}

QPixmap Palette::shadeLayer()
{
    // Only the hue changes this picture; moving within the square just moves the thumb and reuses
    // it.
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
    // Laid over the first gradient, black growing downwards stands for falling value: the top
    // right corner is the pure hue, the bottom edge black.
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
        // A white line of 3 over a black one of 5 leaves a black pixel on either side, so the
        // thumb shows on light and dark colours.
        p.setPen(QPen(Qt::black, 5));
        p.drawEllipse(at, radius, radius);
        p.setPen(QPen(Qt::white, 3));
        p.drawEllipse(at, radius, radius);
    };
    thumb(m_model.shadeThumb(g), 12);
    // Drawn after the square's thumb, so near the edge that thumb passes under the ring, while the
    // ring's own thumb comes last.
    p.drawPixmap(0, 0, ringLayer());
    thumb(m_model.trackThumb(g), 14);
    // In the gap between the ring and the square, where it reads on the
    // dialog's surface rather than on the colours.
    if (hasFocus()) {
        const double r = g.innerRadius - kGap / 2 + 1;
        // A corner radius of half the side turns the square into a circle.
        accessible::paintFocusRing(p, this, QRectF(g.centre.x() - r, g.centre.y() - r, 2 * r, 2 * r), r);
    }
}
