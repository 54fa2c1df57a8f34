/*
 * Draws each dashboard glyph with QPainter in a 24 by 24 coordinate space that is mapped onto the
 * caller's rectangle. One shared round-capped pen is set up first, and the switch then strokes
 * lines, arcs and paths with it. The painter's state is saved before and restored after, so
 * callers can draw on with their own pen and transform.
 */
#include "views/dashboard/dashboard_glyphs.h"

#include <QPainterPath>

namespace dashglyph {

void paint(QPainter &p, DashGlyph glyph, const QRectF &rect, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.topLeft());
    // The scale applies to the pen as well: in a 48-pixel square each unit is 2 pixels and the 2.2
    // stroke becomes 4.4. A rectangle that is not square stretches the glyph.
    p.scale(rect.width() / 24.0, rect.height() / 24.0);
    QPen pen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case DashGlyph::power: {
        p.drawLine(QPointF(12, 3), QPointF(12, 11.5));
        // An open ring: the gap at the top takes the stroke.
        p.drawArc(QRectF(4.5, 5, 15, 15), 120 * 16, -300 * 16);
        break;
    }
    case DashGlyph::bolt: {
        QPainterPath path;
        path.moveTo(13.5, 2);
        path.lineTo(5, 13.5);
        path.lineTo(11.5, 13.5);
        path.lineTo(10.5, 22);
        path.lineTo(19, 10.5);
        path.lineTo(12.5, 10.5);
        path.closeSubpath();
        // This is the one filled glyph, so the shared pen is switched off; its stroke would
        // thicken the bolt.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(path);
        break;
    }
    case DashGlyph::arrowDown:
        p.drawLine(QPointF(12, 4), QPointF(12, 20));
        p.drawPolyline(QPolygonF({QPointF(6, 14), QPointF(12, 20), QPointF(18, 14)}));
        break;
    case DashGlyph::arrowUp:
        p.drawLine(QPointF(12, 20), QPointF(12, 4));
        p.drawPolyline(QPolygonF({QPointF(6, 10), QPointF(12, 4), QPointF(18, 10)}));
        break;
    case DashGlyph::restart:
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc starts at the top and sweeps 280 degrees, leaving an 80-degree gap at the upper
        // right; the arrowhead's tip at (12, 4.5) sits on the arc's start.
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 90 * 16, 280 * 16);
        p.drawPolyline(QPolygonF({QPointF(8.5, 2.5), QPointF(12, 4.5), QPointF(9, 7.5)}));
        break;
    case DashGlyph::bell: {
        QPainterPath path;
        path.moveTo(5, 17);
        path.lineTo(19, 17);
        path.lineTo(17.5, 15);
        path.lineTo(17.5, 10.5);
        // Two mirrored curves meet at (12, 4.5) to form the dome; the separate short line below is
        // the clapper.
        path.cubicTo(17.5, 7, 15, 4.5, 12, 4.5);
        path.cubicTo(9, 4.5, 6.5, 7, 6.5, 10.5);
        path.lineTo(6.5, 15);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(10, 20.5), QPointF(14, 20.5));
        break;
    }
    case DashGlyph::menuOpen:
        p.drawLine(QPointF(3, 6), QPointF(16, 6));
        p.drawLine(QPointF(3, 12), QPointF(13, 12));
        p.drawLine(QPointF(3, 18), QPointF(16, 18));
        p.drawPolyline(QPolygonF({QPointF(21, 8.5), QPointF(17.5, 12), QPointF(21, 15.5)}));
        break;
    case DashGlyph::globe:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        // The narrow ellipse shares the circle's centre and height and reads as a meridian.
        p.drawEllipse(QRectF(8, 3, 8, 18));
        p.drawLine(QPointF(3.5, 12), QPointF(20.5, 12));
        break;
    case DashGlyph::check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)}));
        break;
    case DashGlyph::explore: {
        p.drawEllipse(QRectF(3, 3, 18, 18));
        // The needle's corners lie in opposite pairs about the centre (12, 12): (15.5, 8.5) faces
        // (8.5, 15.5).
        QPainterPath needle;
        needle.moveTo(15.5, 8.5);
        needle.lineTo(13.5, 13.5);
        needle.lineTo(8.5, 15.5);
        needle.lineTo(10.5, 10.5);
        needle.closeSubpath();
        p.drawPath(needle);
        break;
    }
    case DashGlyph::download:
        p.drawLine(QPointF(12, 3.5), QPointF(12, 15));
        p.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
        p.drawLine(QPointF(5, 20), QPointF(19, 20));
        break;
    case DashGlyph::speed:
        // A gauge with its needle.
        p.drawArc(QRectF(3, 5, 18, 18), 200 * 16, -220 * 16);
        // The needle starts at (12, 14), the centre of the arc's rectangle, so moving the arc
        // means moving this point too.
        p.drawLine(QPointF(12, 14), QPointF(16.5, 9));
        break;
    case DashGlyph::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    }
    p.restore();
}

} // namespace dashglyph
