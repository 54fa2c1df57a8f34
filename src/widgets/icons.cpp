/*
 * Draws icons as vector strokes and fills in a design space 24 units on a side, scaled to the
 * rectangle the caller gives. paint() sets one round-ended pen and no brush, then a switch picks
 * the shape; glyphs with solid parts change pen and brush themselves, and the save and restore
 * around the switch keep those changes and the transform from the caller. pixmap() runs paint() on
 * a transparent pixmap, for use where an image is needed instead of a painter. Nothing is kept
 * between calls, and the switch has no default, so a value without a case draws nothing.
 */
#include "widgets/icons.h"

#include <QPainterPath>

namespace icons {

// Coordinates in the cases are design units with y pointing down, mapped onto rect by the
// transform set first. With a rect of 48 by 48 at (10, 20), the scale is 2 and the design centre
// (12, 12) lands on (34, 44). Width and height scale separately, so a rect that is not square
// stretches the glyph and its strokes.
void paint(QPainter &p, IconGlyph glyph, const QRectF &rect, const QColor &color)
{
    p.save();
    // The hint is set after save(), so the caller's own render hints come back at the end.
    p.setRenderHint(QPainter::Antialiasing);
    // Translate must come before scale: QPainter applies the later call to the points first, so
    // the offset stays in the caller's units. The other way round, the corner's position would be
    // multiplied by the scale too.
    p.translate(rect.topLeft());
    p.scale(rect.width() / 24.0, rect.height() / 24.0);
    // The width of 2 is in design units and scales with the icon: 2 pixels at size 24, 1 pixel at
    // size 12. Round caps reach 1 unit past the end of a line, which the end points below allow
    // for.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // The caller's brush may be set to anything, and without this the closed shapes below would be
    // filled instead of outlined.
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case IconGlyph::arrowBack:
    case IconGlyph::arrowBackOutlined:
        // The shaft stops at 4.5, half a unit short of the head's tip at 4, so its round cap stays
        // inside the tip's round join.
        p.drawLine(QPointF(20, 12), QPointF(4.5, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(4, 12), QPointF(11, 19)}));
        break;
    case IconGlyph::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case IconGlyph::search:
        p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
        // The handle starts just outside the lens: at 45 degrees the circle passes through about
        // 13.9 (10 + 5.5 * 0.707), and the handle's cap covers the small step to 14.2.
        p.drawLine(QPointF(14.2, 14.2), QPointF(20, 20));
        break;
    case IconGlyph::check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(9.5, 17), QPointF(19, 7)}));
        break;
    case IconGlyph::expandMore:
        p.drawPolyline(QPolygonF({QPointF(6.5, 9.5), QPointF(12, 15), QPointF(17.5, 9.5)}));
        break;
    case IconGlyph::chevronRight:
        p.drawPolyline(QPolygonF({QPointF(9.5, 6.5), QPointF(15, 12), QPointF(9.5, 17.5)}));
        break;
    case IconGlyph::menuOpen:
        p.drawLine(QPointF(3, 6), QPointF(16, 6));
        p.drawLine(QPointF(3, 12), QPointF(13, 12));
        p.drawLine(QPointF(3, 18), QPointF(16, 18));
        p.drawPolyline(QPolygonF({QPointF(21, 8.5), QPointF(17.5, 12), QPointF(21, 15.5)}));
        break;
    case IconGlyph::stackedLineChart:
        // Two rising lines, one above the other.
        p.drawPolyline(QPolygonF({QPointF(3, 13), QPointF(8, 8), QPointF(12, 11), QPointF(21, 3.5)}));
        p.drawPolyline(QPolygonF({QPointF(3, 20), QPointF(8, 15), QPointF(12, 18), QPointF(21, 10.5)}));
        break;
    case IconGlyph::shuffle:
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
        p.drawLine(QPointF(14, 4), QPointF(20, 4));
        p.drawLine(QPointF(20, 4), QPointF(20, 10));
        // The rising diagonal is drawn in two pieces that leave out the centre, so the falling one
        // seems to pass over it. The caps eat 1 unit from each end of the gap, so moving the ends
        // closer would close it.
        p.drawLine(QPointF(4, 20), QPointF(10.5, 13.5));
        p.drawLine(QPointF(13.5, 10.5), QPointF(20, 4));
        p.drawLine(QPointF(14, 20), QPointF(20, 20));
        p.drawLine(QPointF(20, 20), QPointF(20, 14));
        break;
    case IconGlyph::devices:
        // A screen with a phone standing before it.
        p.drawPolyline(QPolygonF({QPointF(13, 17), QPointF(3, 17), QPointF(3, 5), QPointF(19, 5), QPointF(19, 8)}));
        p.drawLine(QPointF(2, 20), QPointF(13, 20));
        p.drawRoundedRect(QRectF(15, 10, 6, 10.5), 1.2, 1.2);
        break;
    case IconGlyph::person:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock, so 0 to 180
        // * 16 is the upper half. The shoulders run from (20, 21) over (12, 14) to (4, 21); the
        // rectangle reaches down to 28, past the design square, but its lower half is not drawn.
        p.drawArc(QRectF(4, 14, 16, 14), 0, 180 * 16);
        break;
    case IconGlyph::event:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        p.drawRect(QRectF(13, 14, 3, 3));
        break;
    case IconGlyph::dataUsage:
        // Starting at 60 degrees and going on for 300 ends at 360, which leaves the upper right
        // sixth of both rings open.
        p.drawArc(QRectF(3, 3, 18, 18), 60 * 16, 300 * 16);
        p.drawArc(QRectF(7.5, 7.5, 9, 9), 60 * 16, 300 * 16);
        break;
    case IconGlyph::ticket: {
        QPainterPath t;
        t.moveTo(3, 5);
        t.lineTo(21, 5);
        t.lineTo(21, 9.5);
        // QPainterPath::arcTo takes whole degrees, unlike drawArc. This arc has its centre on the
        // right edge at (21, 12) and goes from (21, 9.5) through (18.5, 12) to (21, 14.5), cutting
        // a notch inwards.
        t.arcTo(QRectF(18.5, 9.5, 5, 5), 90, 180);
        t.lineTo(21, 19);
        t.lineTo(3, 19);
        t.lineTo(3, 14.5);
        // The matching notch on the left edge is walked upwards, from (3, 14.5) through (5.5, 12)
        // to (3, 9.5). Closing the path then draws the rest of that edge up to the first corner.
        t.arcTo(QRectF(0.5, 9.5, 5, 5), 270, 180);
        t.closeSubpath();
        p.drawPath(t);
        p.drawLine(QPointF(9, 9), QPointF(15, 9));
        p.drawLine(QPointF(9, 15), QPointF(15, 15));
        break;
    }
    case IconGlyph::globe:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawEllipse(QRectF(8, 3, 8, 18));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case IconGlyph::send:
        p.drawPolygon(QPolygonF({QPointF(3, 11), QPointF(21, 3), QPointF(14, 21), QPointF(11, 13)}));
        p.drawLine(QPointF(11, 13), QPointF(21, 3));
        break;
    case IconGlyph::book:
        // One stroke draws the whole book: it starts at the top of the spine, goes round the left
        // page and the right page back to (12, 6), and ends down the spine at (12, 20).
        p.drawPolyline(QPolygonF({QPointF(12, 6), QPointF(7, 4), QPointF(3, 5), QPointF(3, 19), QPointF(7, 18),
                                  QPointF(12, 20), QPointF(17, 18), QPointF(21, 19), QPointF(21, 5), QPointF(17, 4),
                                  QPointF(12, 6), QPointF(12, 20)}));
        break;
    case IconGlyph::logout:
        p.drawPolyline(QPolygonF({QPointF(11, 4), QPointF(4, 4), QPointF(4, 20), QPointF(11, 20)}));
        p.drawLine(QPointF(9, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF({QPointF(16, 8), QPointF(20, 12), QPointF(16, 16)}));
        break;
    case IconGlyph::shoppingCart:
        p.drawPolyline(QPolygonF({QPointF(2.5, 4), QPointF(5.5, 4), QPointF(8, 15), QPointF(18.5, 15),
                                  QPointF(20.5, 7.5), QPointF(6.5, 7.5)}));
        p.drawEllipse(QPointF(9, 19), 1.5, 1.5);
        p.drawEllipse(QPointF(17.5, 19), 1.5, 1.5);
        break;
    case IconGlyph::autorenew:
        // Each arc spans 140 degrees, from 20 to 160 and from 200 to 340. That leaves two gaps of
        // 40 degrees, at the right and at the left, near which the arrowheads sit.
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 20 * 16, 140 * 16);
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 200 * 16, 140 * 16);
        p.drawPolyline(QPolygonF({QPointF(16, 6), QPointF(19.5, 9), QPointF(20.5, 5)}));
        p.drawPolyline(QPolygonF({QPointF(8, 18), QPointF(4.5, 15), QPointF(3.5, 19)}));
        break;
    case IconGlyph::moreVert:
        // The pen is dropped so that the dots keep their radius of 2. Stroked, they would grow to
        // 3, and with centres 6 units apart they would touch.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (double y : {6.0, 12.0, 18.0}) p.drawEllipse(QPointF(12, y), 2, 2);
        break;
    case IconGlyph::add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    // The enumerator ends in an underscore because delete is a C++ keyword.
    case IconGlyph::delete_:
        // The bin filled, under its lid and handle.
        p.drawLine(QPointF(4.5, 6), QPointF(19.5, 6));
        p.drawLine(QPointF(10, 4), QPointF(14, 4));
        // The pen stays on here, so the filled body grows by 1 unit on each side and covers 5.5 to
        // 18.5 across and 7 to 21 down.
        p.setBrush(color);
        p.drawRoundedRect(QRectF(6.5, 8, 11, 12), 1.5, 1.5);
        break;
    case IconGlyph::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        // The ring and the stem must be drawn before this point, as they need the pen. The dot is
        // a plain fill, so its size is exactly the radius given.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 7.8), 1.2, 1.2);
        break;
    case IconGlyph::settings: {
        p.drawEllipse(QPointF(12, 12), 3, 3);
        QPainterPath gear;
        // Eight teeth, 45 degrees apart. For i = 1 the tooth runs from about (16.6, 16.6) to
        // (18.4, 18.4). Each moveTo starts a new subpath, so one path holds eight strokes that are
        // not joined to each other.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            gear.moveTo(12 + 6.5 * std::cos(a), 12 + 6.5 * std::sin(a));
            gear.lineTo(12 + 9 * std::cos(a), 12 + 9 * std::sin(a));
        }
        p.drawPath(gear);
        // The rim has the same radius, 6.5, at which the teeth begin; the two numbers have to
        // change together.
        p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
        break;
    }
    case IconGlyph::notifications: {
        QPainterPath bell;
        bell.moveTo(5, 17);
        bell.lineTo(19, 17);
        bell.lineTo(17.5, 15);
        bell.lineTo(17.5, 10.5);
        // The two curves mirror each other about x = 12. Both have their control point next to the
        // top at y = 4.8, the height of the top itself, so the dome passes over it without a
        // corner.
        bell.cubicTo(17.5, 7, 15, 4.8, 12, 4.8);
        bell.cubicTo(9, 4.8, 6.5, 7, 6.5, 10.5);
        bell.lineTo(6.5, 15);
        bell.closeSubpath();
        p.drawPath(bell);
        p.drawLine(QPointF(10.2, 20), QPointF(13.8, 20));
        p.drawLine(QPointF(12, 3), QPointF(12, 4.8));
        break;
    }
    case IconGlyph::school:
        p.drawPolygon(QPolygonF({QPointF(2, 9), QPointF(12, 4), QPointF(22, 9), QPointF(12, 14)}));
        p.drawPolyline(QPolygonF({QPointF(6, 11), QPointF(6, 16), QPointF(12, 19.5), QPointF(18, 16), QPointF(18, 11)}));
        p.drawLine(QPointF(22, 9), QPointF(22, 15));
        break;
    case IconGlyph::imageNotSupported:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(4, 16), QPointF(9, 11), QPointF(12, 14)}));
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    case IconGlyph::email:
        p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(3.5, 7), QPointF(12, 13), QPointF(20.5, 7)}));
        break;
    case IconGlyph::lock:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        // The shackle's ellipse has its middle at y = 10, where the upper half ends. The two short
        // lines after it bridge the half unit down to the body's top edge at 10.5.
        p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
        p.drawLine(QPointF(8, 10), QPointF(8, 10.5));
        p.drawLine(QPointF(16, 10), QPointF(16, 10.5));
        break;
    // Both names share the lock, whose outline is an open polyline: it stops at (13, 19.5) below
    // and at (16.5, 12) on the right, leaving the lower right corner free for the clock or the
    // person.
    case IconGlyph::lockClock:
    case IconGlyph::lockPerson:
        // A smaller lock, and a clock or a person at its lower right.
        p.drawPolyline(QPolygonF({QPointF(13, 19.5), QPointF(3.5, 19.5), QPointF(3.5, 10), QPointF(16.5, 10),
                                  QPointF(16.5, 12)}));
        // As in the plain lock, the half ellipse ends at its middle, here y = 9.5, and two short
        // legs carry it to the body at y = 10.
        p.drawArc(QRectF(6, 3.5, 8, 12), 0, 180 * 16);
        p.drawLine(QPointF(6, 9.5), QPointF(6, 10));
        p.drawLine(QPointF(14, 9.5), QPointF(14, 10));
        if (glyph == IconGlyph::lockClock) {
            p.drawEllipse(QPointF(18, 17.5), 4.5, 4.5);
            p.drawPolyline(QPolygonF({QPointF(18, 15), QPointF(18, 17.5), QPointF(19.8, 18.6)}));
        } else {
            p.drawEllipse(QPointF(18.5, 14.5), 2, 2);
            p.drawArc(QRectF(14.5, 18, 8, 7), 0, 180 * 16);
        }
        break;
    case IconGlyph::visibility:
    case IconGlyph::visibilityOff: {
        QPainterPath eye;
        // A quadratic curve reaches only halfway to its control point when both ends are level.
        // With the ends at y = 12 and the controls at 2 and 22, the lids peak at 7 and 17, which
        // leaves room for the pupil of radius 3.
        eye.moveTo(2.5, 12);
        eye.quadTo(12, 2, 21.5, 12);
        eye.quadTo(12, 22, 2.5, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        // The slash is laid over the complete eye, so the two glyphs differ in this line alone.
        if (glyph == IconGlyph::visibilityOff) p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    }
    case IconGlyph::refresh:
        // The ring is open from 0 to 60 degrees, and the arrowhead sits near its upper end, which
        // lies at about (15.5, 5.9).
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 300 * 16);
        p.drawPolyline(QPolygonF({QPointF(14, 3.5), QPointF(16.5, 6.5), QPointF(13, 8)}));
        break;
    case IconGlyph::translate:
        p.drawLine(QPointF(3, 6), QPointF(13, 6));
        p.drawLine(QPointF(8, 4), QPointF(8, 6));
        p.drawLine(QPointF(11, 6), QPointF(5, 14));
        p.drawLine(QPointF(6.5, 9), QPointF(12, 14));
        p.drawPolyline(QPolygonF({QPointF(12.5, 20), QPointF(16.5, 10), QPointF(20.5, 20)}));
        p.drawLine(QPointF(14, 16.5), QPointF(19, 16.5));
        break;
    case IconGlyph::palette:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        // The wells are solid dots, so the pen is dropped after the outline has been stroked.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const QPointF &c : {QPointF(7.5, 11), QPointF(10, 7), QPointF(14.5, 7), QPointF(17, 11)})
            p.drawEllipse(c, 1.4, 1.4);
        break;
    case IconGlyph::headset:
        p.drawArc(QRectF(4, 4, 16, 16), 0, 180 * 16);
        p.drawRoundedRect(QRectF(4, 12, 4, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(16, 12, 4, 7), 1.5, 1.5);
        break;
    case IconGlyph::shield:
    // Both names share the shield's outline, and only security gets the check mark inside it.
    case IconGlyph::security: {
        QPainterPath s;
        s.moveTo(12, 2.5);
        s.lineTo(20, 5.5);
        s.lineTo(20, 11);
        // The two curves mirror each other about x = 12: 20 pairs with 4 and 16.5 with 7.5. A
        // change to one side needs the same change on the other.
        s.cubicTo(20, 16, 16.5, 19.5, 12, 21.5);
        s.cubicTo(7.5, 19.5, 4, 16, 4, 11);
        s.lineTo(4, 5.5);
        s.closeSubpath();
        p.drawPath(s);
        if (glyph == IconGlyph::security)
            p.drawPolyline(QPolygonF({QPointF(8.5, 12), QPointF(11, 14.5), QPointF(15.5, 9.5)}));
        break;
    }
    case IconGlyph::personAdd:
        p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
        p.drawArc(QRectF(2.5, 14, 13, 12), 0, 180 * 16);
        p.drawLine(QPointF(19, 7), QPointF(19, 13));
        p.drawLine(QPointF(16, 10), QPointF(22, 10));
        break;
    case IconGlyph::help:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        // A negative start is measured clockwise, so -90 is six o'clock. The hook goes
        // anticlockwise from (12, 12.5) over the right and the top and stops at the left, (9,
        // 9.5). The stem on the next line starts at the same (12, 12.5).
        p.drawArc(QRectF(9, 6.5, 6, 6), -90 * 16, 270 * 16);
        p.drawLine(QPointF(12, 12.5), QPointF(12, 14));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 17), 1.2, 1.2);
        break;
    case IconGlyph::login:
        p.drawPolyline(QPolygonF({QPointF(13, 4), QPointF(19, 4), QPointF(19, 20), QPointF(13, 20)}));
        p.drawLine(QPointF(4, 12), QPointF(14.5, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 8), QPointF(15, 12), QPointF(11, 16)}));
        break;
    case IconGlyph::errorOutline:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 16.5), 1.2, 1.2);
        break;
    case IconGlyph::cloudOff: {
        QPainterPath c;
        c.moveTo(7, 18);
        // Negative sweeps go clockwise. This first puff starts at the bottom of its ellipse, (7,
        // 18), which is the point of the moveTo, and passes the left side up to (7, 10).
        c.arcTo(QRectF(2.5, 10, 9, 8), 270, -180);
        // arcTo draws a straight line to its start when the path is elsewhere. This arc starts at
        // about (6.8, 8.3) and ends at about (17.4, 9.1), so short lines join it to the puffs on
        // either side.
        c.arcTo(QRectF(6.5, 5, 11, 10), 160, -150);
        c.arcTo(QRectF(14, 10, 8, 8), 90, -180);
        // The last puff ended at (18, 18), so closing the path draws the flat base back to (7,
        // 18).
        c.closeSubpath();
        p.drawPath(c);
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    }
    case IconGlyph::gift:
        p.drawRect(QRectF(4, 10, 16, 10));
        p.drawRect(QRectF(3, 7, 18, 3));
        p.drawLine(QPointF(12, 7), QPointF(12, 20));
        // The two loops of the bow meet at x = 12, over the ribbon, and their rectangles end at y
        // = 7, the top of the lid.
        p.drawArc(QRectF(7, 3, 5, 4), 0, 360 * 16);
        p.drawArc(QRectF(12, 3, 5, 4), 0, 360 * 16);
        break;
    case IconGlyph::lockReset:
        // From 90 degrees on for 290, the arc ends at 380, that is 20, leaving 70 degrees open at
        // the upper right. Its start is (12, 3), which is also the tip of the arrowhead.
        p.drawArc(QRectF(3, 3, 18, 18), 90 * 16, 290 * 16);
        p.drawPolyline(QPolygonF({QPointF(9, 2.5), QPointF(12, 3), QPointF(10, 5.5)}));
        p.drawRoundedRect(QRectF(9, 11, 6, 5), 1, 1);
        // The small shackle needs no legs: its ellipse has its middle at y = 11, exactly the
        // body's top edge.
        p.drawArc(QRectF(10, 8, 4, 6), 0, 180 * 16);
        break;
    case IconGlyph::contrast:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The pie goes anticlockwise from twelve to six o'clock, so the left half of the disc is
        // filled.
        p.drawPie(QRectF(3, 3, 18, 18), 90 * 16, 180 * 16);
        break;
    case IconGlyph::lightMode:
        p.drawEllipse(QPointF(12, 12), 4, 4);
        // Eight separate rays, 45 degrees apart, each from radius 7 to 9.5, which keeps them clear
        // of the disc of radius 4.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(12 + 7 * std::cos(a), 12 + 7 * std::sin(a)),
                       QPointF(12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a)));
        }
        break;
    case IconGlyph::brightnessAuto:
    case IconGlyph::brightness: {
        // A sun outline: a circle inside an octagon of points.
        QPolygonF sun;
        // Sixteen points, 22.5 degrees apart, take radius 10 and 6.8 in turn, giving eight spikes.
        // Subtracting a quarter turn puts the first spike straight up: i = 0 gives (12, 2), and i
        // = 1 the dip at about (14.6, 5.7).
        for (int i = 0; i < 16; ++i) {
            const double a = i * M_PI / 8 - M_PI / 2;
            const double r = i % 2 == 0 ? 10 : 6.8;
            sun << QPointF(12 + r * std::cos(a), 12 + r * std::sin(a));
        }
        p.drawPolygon(sun);
        if (glyph == IconGlyph::brightness) {
            p.drawEllipse(QPointF(12, 12), 4, 4);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            // Only the left half of the inner circle is filled; the circle's outline was stroked
            // before the pen was dropped.
            p.drawPie(QRectF(8, 8, 8, 8), 90 * 16, 180 * 16);
        } else {
            // The letter A is small, so it gets a thinner copy of the shared pen, keeping its
            // colour and round ends.
            QPen thin = pen;
            thin.setWidthF(1.6);
            p.setPen(thin);
            p.drawPolyline(QPolygonF({QPointF(9.2, 16), QPointF(12, 8), QPointF(14.8, 16)}));
            // The crossbar ends on the legs: at y = 13.2 the left leg has reached x = 9.2 + 2.8 *
            // 2.8 / 8, about 10.2.
            p.drawLine(QPointF(10.2, 13.2), QPointF(13.8, 13.2));
        }
        break;
    }
    case IconGlyph::build:
        p.drawLine(QPointF(5, 19), QPointF(13, 11));
        // The arc runs from 200 to 450 degrees, that is 90, so the open part of the jaw is the 110
        // degrees at the upper left.
        p.drawArc(QRectF(11, 3, 10, 10), 200 * 16, 250 * 16);
        break;
    case IconGlyph::developerBoard:
        p.drawRoundedRect(QRectF(5, 5, 14, 14), 2, 2);
        p.drawRect(QRectF(9, 9, 6, 6));
        for (double x : {9.0, 12.0, 15.0}) {
            p.drawLine(QPointF(x, 2.5), QPointF(x, 5));
            p.drawLine(QPointF(x, 19), QPointF(x, 21.5));
        }
        break;
    case IconGlyph::saveAs:
        p.drawPolyline(QPolygonF({QPointF(13, 20), QPointF(4, 20), QPointF(4, 4), QPointF(16, 4), QPointF(20, 8),
                                  QPointF(20, 11)}));
        p.drawRect(QRectF(8, 4, 7, 4));
        p.drawLine(QPointF(15, 20), QPointF(21, 14));
        break;
    case IconGlyph::block:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(5.6, 5.6), QPointF(18.4, 18.4));
        break;
    case IconGlyph::verticalAlignTop:
        p.drawLine(QPointF(4, 4), QPointF(20, 4));
        p.drawLine(QPointF(12, 8), QPointF(12, 20));
        p.drawPolyline(QPolygonF({QPointF(7.5, 12.5), QPointF(12, 8), QPointF(16.5, 12.5)}));
        break;
    case IconGlyph::dns:
    case IconGlyph::storage:
        for (double y : {4.0, 10.0, 16.0}) {
            // This break leaves the loop, not the switch, so dns gets two of the three boxes and
            // its stand is drawn below them. Comparing doubles for equality works because y takes
            // its values from the literals in the loop.
            if (glyph == IconGlyph::dns && y == 16.0) break;
            p.drawRoundedRect(QRectF(4, y, 16, 4.5), 1, 1);
        }
        if (glyph == IconGlyph::dns) {
            p.drawLine(QPointF(12, 14.5), QPointF(12, 18));
            p.drawLine(QPointF(5, 20), QPointF(19, 20));
        }
        break;
    case IconGlyph::vpnKey:
        p.drawEllipse(QPointF(7.5, 12), 3.5, 3.5);
        p.drawPolyline(QPolygonF({QPointF(11, 12), QPointF(21, 12), QPointF(21, 15.5)}));
        p.drawLine(QPointF(17, 12), QPointF(17, 15));
        break;
    case IconGlyph::libraryBooks:
        p.drawRect(QRectF(7, 3, 14, 14));
        p.drawPolyline(QPolygonF({QPointF(3, 7), QPointF(3, 21), QPointF(17, 21)}));
        p.drawLine(QPointF(10, 7.5), QPointF(18, 7.5));
        p.drawLine(QPointF(10, 11), QPointF(18, 11));
        break;
    case IconGlyph::rocket: {
        QPainterPath body;
        body.moveTo(12, 2.5);
        body.cubicTo(16.5, 6, 16.5, 13, 15, 17);
        body.lineTo(9, 17);
        body.cubicTo(7.5, 13, 7.5, 6, 12, 2.5);
        // This glyph replaces the shared pen with a heavier one, 2.5 instead of 2, and it holds
        // for all the strokes that follow in this case.
        p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(body);
        p.drawEllipse(QPointF(12, 9.5), 1.5, 1.5);
        p.drawPolyline(QPolygonF({QPointF(8.5, 13), QPointF(5.5, 16), QPointF(5.5, 19), QPointF(9, 17)}));
        p.drawPolyline(QPolygonF({QPointF(15.5, 13), QPointF(18.5, 16), QPointF(18.5, 19), QPointF(15, 17)}));
        p.drawLine(QPointF(12, 19), QPointF(12, 21.5));
        break;
    }
    case IconGlyph::style: {
        // A tilted card fanned out in front of the edges of two behind it.
        p.drawLine(QPointF(3, 8), QPointF(3, 16));
        p.drawLine(QPointF(6.5, 6), QPointF(6.5, 18));
        // The inner save limits the tilt, and the pen and brush changed for the dot, to the card.
        // The edges behind it have already been drawn upright.
        p.save();
        // The origin moves to the card's middle first, so the rotation turns the card about its
        // own centre. The rectangle is therefore given from -4.5 to 4.5 and from -8 to 8. With y
        // pointing down, 15 degrees leans it clockwise.
        p.translate(15.5, 12);
        p.rotate(15);
        p.drawRoundedRect(QRectF(-4.5, -8, 9, 16), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(0, -4), 1.3, 1.3);
        p.restore();
        break;
    }
    case IconGlyph::publishedWithChanges:
        // Two arrows going round a check.
        p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
        // This arc is the first one turned by half a circle. They cover 30 to 180 and 210 to 360
        // degrees, and their arrowheads sit where the arcs end, at the left and right sides.
        p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
        p.drawPolyline(QPolygonF({QPointF(2, 9.5), QPointF(4, 12.5), QPointF(7, 10.5)}));
        p.drawPolyline(QPolygonF({QPointF(22, 14.5), QPointF(20, 11.5), QPointF(17, 13.5)}));
        p.drawPolyline(QPolygonF({QPointF(9, 12.2), QPointF(11.2, 14.4), QPointF(15, 10.4)}));
        break;
    case IconGlyph::darkMode: {
        QPainterPath moon;
        moon.addEllipse(QPointF(12, 12), 8.5, 8.5);
        QPainterPath bite;
        bite.addEllipse(QPointF(16.5, 8), 7, 7);
        // Subtracting the paths gives one crescent outline with the bite's edge as its inner side.
        // Drawing the two circles themselves would also show the parts of them that lie outside
        // the moon.
        p.drawPath(moon.subtracted(bite));
        break;
    }
    case IconGlyph::arrowUpward:
        p.drawLine(QPointF(12, 20), QPointF(12, 4.5));
        p.drawPolyline(QPolygonF({QPointF(5, 11), QPointF(12, 4), QPointF(19, 11)}));
        break;
    case IconGlyph::arrowDownward:
        p.drawLine(QPointF(12, 4), QPointF(12, 19.5));
        p.drawPolyline(QPolygonF({QPointF(5, 13), QPointF(12, 20), QPointF(19, 13)}));
        break;
    case IconGlyph::undo:
    case IconGlyph::redo: {
        // Redo is undo mirrored: the two calls turn x into 24 - x, so the arrow's tip at (5, 10)
        // moves to (19, 10). They need no save of their own, since the restore at the end undoes
        // them.
        if (glyph == IconGlyph::redo) {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        QPainterPath path;
        path.moveTo(5, 10);
        path.lineTo(14.5, 10);
        path.cubicTo(18, 10, 20, 12.5, 20, 15);
        path.cubicTo(20, 17.5, 18, 19, 14.5, 19);
        path.lineTo(10, 19);
        p.drawPath(path);
        p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(5, 10), QPointF(9, 14)}));
        break;
    }
    case IconGlyph::replay: {
        // The ring runs from 100 to 400 degrees, that is 40, so it is open for 60 degrees near the
        // top, with the arrowhead at the gap's left end.
        p.drawArc(QRectF(4.5, 5.5, 15, 15), 100 * 16, 300 * 16);
        p.drawPolyline(QPolygonF({QPointF(12.5, 2.5), QPointF(9.5, 5.5), QPointF(12.5, 8.5)}));
        break;
    }
    case IconGlyph::edit:
        p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(4.5, 16), QPointF(15.5, 5), QPointF(19, 8.5),
                                 QPointF(8, 19.5)}));
        p.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
        break;
    case IconGlyph::verified:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawPolyline(QPolygonF({QPointF(8, 12.3), QPointF(11, 15.2), QPointF(16.2, 9.5)}));
        break;
    case IconGlyph::systemUpdate:
        p.drawRoundedRect(QRectF(6, 2.5, 12, 19), 2, 2);
        p.drawLine(QPointF(12, 7), QPointF(12, 15));
        p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(12, 15), QPointF(15, 12)}));
        break;
    case IconGlyph::arrowForwardIos:
        p.drawPolyline(QPolygonF({QPointF(8, 4), QPointF(16, 12), QPointF(8, 20)}));
        break;
    case IconGlyph::language:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawEllipse(QRectF(8, 3, 8, 18));
        p.drawLine(QPointF(3.5, 9), QPointF(20.5, 9));
        p.drawLine(QPointF(3.5, 15), QPointF(20.5, 15));
        break;
    case IconGlyph::qrCode:
        // Three corners get a square of 7 units with a solid block in the middle: 2.5 + 2 + 2.5
        // makes 7.
        for (const QPointF &o : {QPointF(3, 3), QPointF(14, 3), QPointF(3, 14)}) {
            p.drawRect(QRectF(o, QSizeF(7, 7)));
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRect(QRectF(o + QPointF(2.5, 2.5), QSizeF(2, 2)));
            // The outline pen and the empty brush have to come back before the next round, or the
            // second and third squares would be filled solid.
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // Loose blocks fill the fourth corner. They follow the loop because they need the fill
        // without the pen.
        for (const QPointF &o : {QPointF(14, 14), QPointF(18, 14), QPointF(16, 17), QPointF(14, 19), QPointF(19, 19)})
            p.drawRect(QRectF(o, QSizeF(2, 2)));
        break;
    case IconGlyph::payment:
        p.drawRoundedRect(QRectF(3, 6, 18, 12), 2, 2);
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        p.drawLine(QPointF(6, 15), QPointF(10, 15));
        break;
    case IconGlyph::receipt:
        // The last point repeats the first, since drawPolyline does not close a shape by itself.
        // The points between 15 and 9 make the torn lower edge.
        p.drawPolyline(QPolygonF({QPointF(6, 21), QPointF(6, 3), QPointF(18, 3), QPointF(18, 21), QPointF(15, 19),
                                  QPointF(12, 21), QPointF(9, 19), QPointF(6, 21)}));
        p.drawLine(QPointF(9, 8), QPointF(15, 8));
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
        break;
    case IconGlyph::calendar:
        p.drawRoundedRect(QRectF(4, 5, 16, 15), 2, 2);
        p.drawLine(QPointF(4, 10), QPointF(20, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        break;
    case IconGlyph::copy:
        p.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(4, 16), QPointF(4, 3), QPointF(15, 3), QPointF(15, 5)}));
        break;
    case IconGlyph::schedule:
    case IconGlyph::pending:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        // Both glyphs share the ring: one gets clock hands, which need the pen, and the other
        // three solid dots, which must not have it.
        if (glyph == IconGlyph::schedule) {
            p.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)}));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            for (double x : {8.0, 12.0, 16.0}) p.drawEllipse(QPointF(x, 12), 1.3, 1.3);
        }
        break;
    case IconGlyph::cancel:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(9, 9), QPointF(15, 15));
        p.drawLine(QPointF(15, 9), QPointF(9, 15));
        break;
    case IconGlyph::sync:
        // Two arcs of 150 degrees with gaps of 30, on a circle of radius 7. Each arrowhead is the
        // other one turned by half a circle about (12, 12), so (3.5, 9) pairs with (20.5, 15).
        p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 150 * 16);
        p.drawArc(QRectF(5, 5, 14, 14), 210 * 16, 150 * 16);
        p.drawPolyline(QPolygonF({QPointF(3.5, 9), QPointF(5.2, 12.5), QPointF(8.5, 10.5)}));
        p.drawPolyline(QPolygonF({QPointF(20.5, 15), QPointF(18.8, 11.5), QPointF(15.5, 13.5)}));
        break;
    case IconGlyph::checkCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
        break;
    case IconGlyph::link:
        // The corner radius of 3 is half the height of 6, so both ends are fully round. The two
        // links overlap between 11.5 and 12.5.
        p.drawRoundedRect(QRectF(2.5, 9, 10, 6), 3, 3);
        p.drawRoundedRect(QRectF(11.5, 9, 10, 6), 3, 3);
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    case IconGlyph::wallet:
        p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(5, 6), QPointF(16, 3), QPointF(17, 6)}));
        // The clasp ends at x = 21, on the wallet's own right edge, so the two strokes fall
        // together there.
        p.drawRoundedRect(QRectF(14, 11, 7, 4), 1, 1);
        break;
    case IconGlyph::swap:
        p.drawLine(QPointF(4, 8), QPointF(19, 8));
        p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(19, 8), QPointF(15, 12)}));
        p.drawLine(QPointF(20, 16), QPointF(5, 16));
        p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(5, 16), QPointF(9, 20)}));
        break;
    case IconGlyph::bank:
        p.drawPolyline(QPolygonF({QPointF(3, 9), QPointF(12, 3.5), QPointF(21, 9), QPointF(3, 9)}));
        for (double x : {6.0, 10.0, 14.0, 18.0}) p.drawLine(QPointF(x, 11), QPointF(x, 17));
        p.drawLine(QPointF(3, 20), QPointF(21, 20));
        break;
    case IconGlyph::chart:
        p.drawLine(QPointF(4, 20), QPointF(20, 20));
        p.drawLine(QPointF(7, 17), QPointF(7, 11));
        p.drawLine(QPointF(12, 17), QPointF(12, 5));
        p.drawLine(QPointF(17, 17), QPointF(17, 9));
        break;
    case IconGlyph::searchOff:
        p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
        p.drawLine(QPointF(14.2, 14.2), QPointF(20, 20));
        p.drawLine(QPointF(7.5, 7.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 7.5), QPointF(7.5, 12.5));
        break;
    case IconGlyph::offer:
        p.drawPolyline(QPolygonF({QPointF(3, 12), QPointF(12, 3), QPointF(21, 3), QPointF(21, 12), QPointF(12, 21),
                                  QPointF(3, 12)}));
        p.drawEllipse(QPointF(16.5, 7.5), 1.5, 1.5);
        break;
    case IconGlyph::touch:
        p.drawPolyline(QPolygonF({QPointF(10, 20), QPointF(6, 14), QPointF(8, 13), QPointF(10, 15), QPointF(10, 6),
                                  QPointF(12, 5), QPointF(13, 6), QPointF(13, 11), QPointF(18, 12),
                                  QPointF(18, 20)}));
        break;
    case IconGlyph::save:
        p.drawPolyline(QPolygonF({QPointF(4, 4), QPointF(17, 4), QPointF(20, 7), QPointF(20, 20), QPointF(4, 20),
                                  QPointF(4, 4)}));
        p.drawRect(QRectF(8, 4, 7, 5));
        p.drawEllipse(QPointF(12, 14.5), 2.5, 2.5);
        break;
    case IconGlyph::warning:
        p.drawPolyline(QPolygonF({QPointF(12, 3.5), QPointF(21.5, 20), QPointF(2.5, 20), QPointF(12, 3.5)}));
        p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 17), 1.2, 1.2);
        break;
    case IconGlyph::people:
        p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
        // The person in front has the same shape as in personAdd; the second one is smaller and
        // set to the right.
        p.drawArc(QRectF(2.5, 14, 13, 12), 0, 180 * 16);
        p.drawEllipse(QPointF(17, 9), 2.5, 2.5);
        p.drawArc(QRectF(14, 15, 8, 9), 0, 180 * 16);
        break;
    case IconGlyph::upload:
        p.drawLine(QPointF(12, 16), QPointF(12, 4.5));
        p.drawPolyline(QPolygonF({QPointF(7, 9.5), QPointF(12, 4.5), QPointF(17, 9.5)}));
        p.drawLine(QPointF(5, 19.5), QPointF(19, 19.5));
        break;
    case IconGlyph::download:
        p.drawLine(QPointF(12, 4.5), QPointF(12, 16));
        p.drawPolyline(QPolygonF({QPointF(7, 11), QPointF(12, 16), QPointF(17, 11)}));
        p.drawLine(QPointF(5, 19.5), QPointF(19, 19.5));
        break;
    case IconGlyph::article:
        p.drawRoundedRect(QRectF(5, 3.5, 14, 17), 2, 2);
        p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 8.5));
        p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
        p.drawLine(QPointF(8.5, 15.5), QPointF(12.5, 15.5));
        break;
    case IconGlyph::folder:
        p.drawPolygon(QPolygonF({QPointF(3.5, 6), QPointF(9.5, 6), QPointF(11.5, 8), QPointF(20.5, 8),
                                 QPointF(20.5, 19), QPointF(3.5, 19)}));
        break;
    case IconGlyph::apps:
        // The squares start at 4.5, 10.5 and 16.5, so the last ends at 19.5 and the margins are
        // equal. The pen widens each from 3 to 5 units, leaving 1 unit between neighbours.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) p.drawRect(QRectF(4.5 + c * 6, 4.5 + r * 6, 3, 3));
        break;
    case IconGlyph::campaign:
        p.drawPolygon(QPolygonF({QPointF(4, 9.5), QPointF(8, 9.5), QPointF(15, 5), QPointF(15, 19), QPointF(8, 14.5),
                                 QPointF(4, 14.5)}));
        p.drawLine(QPointF(18.5, 12), QPointF(21, 12));
        p.drawLine(QPointF(8, 14.5), QPointF(9.5, 19.5));
        break;
    case IconGlyph::computer:
        p.drawRoundedRect(QRectF(3, 4.5, 18, 12), 1.5, 1.5);
        p.drawLine(QPointF(12, 16.5), QPointF(12, 19.5));
        p.drawLine(QPointF(7.5, 19.5), QPointF(16.5, 19.5));
        break;
    case IconGlyph::timer:
        p.drawEllipse(QPointF(12, 13.5), 7.5, 7.5);
        p.drawLine(QPointF(9.5, 2.5), QPointF(14.5, 2.5));
        p.drawLine(QPointF(12, 13.5), QPointF(12, 9));
        p.drawLine(QPointF(18, 6.5), QPointF(19.5, 5));
        break;
    case IconGlyph::timeline:
        p.drawPolyline(QPolygonF({QPointF(3.5, 17), QPointF(9, 11), QPointF(14.5, 15), QPointF(20.5, 7.5)}));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The dots repeat the corners of the line above, so the two lists of points have to be
        // kept the same.
        for (const QPointF &c : {QPointF(3.5, 17), QPointF(9, 11), QPointF(14.5, 15), QPointF(20.5, 7.5)})
            p.drawEllipse(c, 2, 2);
        break;
    case IconGlyph::listView:
        for (double y : {6.0, 12.0, 18.0}) {
            // The bullets are centred on the lines: each starts 1.5 units above y and is 3 high.
            p.drawRect(QRectF(3.5, y - 1.5, 3, 3));
            p.drawLine(QPointF(9.5, y), QPointF(20.5, y));
        }
        break;
    case IconGlyph::water:
        for (double y : {7.0, 12.0, 17.0}) {
            QPainterPath wave;
            wave.moveTo(3, y);
            // Four curves, each 4.5 units wide, bend up and down in turn. Their controls lie 2.2
            // off the line, so the wave itself moves only 1.1. The equal offsets on either side of
            // a joint keep the slope the same there, so no corner shows.
            wave.quadTo(5.25, y - 2.2, 7.5, y);
            wave.quadTo(9.75, y + 2.2, 12, y);
            wave.quadTo(14.25, y - 2.2, 16.5, y);
            wave.quadTo(18.75, y + 2.2, 21, y);
            p.drawPath(wave);
        }
        break;
    case IconGlyph::deviceHub:
        p.drawPolygon(QPolygonF({QPointF(12, 9), QPointF(15, 12), QPointF(12, 15), QPointF(9, 12)}));
        p.drawLine(QPointF(12, 9), QPointF(12, 6));
        p.drawLine(QPointF(9.8, 14.2), QPointF(6.8, 17.2));
        p.drawLine(QPointF(14.2, 14.2), QPointF(17.2, 17.2));
        p.drawEllipse(QPointF(12, 4), 2, 2);
        p.drawRect(QRectF(3.5, 17, 4, 4));
        p.drawEllipse(QPointF(18.5, 19), 2, 2);
        break;
    case IconGlyph::compress:
        p.drawLine(QPointF(4, 10.5), QPointF(20, 10.5));
        p.drawLine(QPointF(4, 13.5), QPointF(20, 13.5));
        p.drawLine(QPointF(12, 2.5), QPointF(12, 7.5));
        p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(12, 8), QPointF(15, 5)}));
        // The lower arrow is the upper one mirrored about y = 12: 2.5 pairs with 21.5 and 7.5 with
        // 16.5.
        p.drawLine(QPointF(12, 21.5), QPointF(12, 16.5));
        p.drawPolyline(QPolygonF({QPointF(9, 19), QPointF(12, 16), QPointF(15, 19)}));
        break;
    case IconGlyph::polymer:
        p.drawPolyline(QPolygonF({QPointF(9, 4.5), QPointF(4, 12), QPointF(9, 19.5)}));
        p.drawPolyline(QPolygonF({QPointF(15, 4.5), QPointF(20, 12), QPointF(15, 19.5)}));
        p.drawLine(QPointF(15, 4.5), QPointF(9, 19.5));
        break;
    case IconGlyph::doubleArrow:
        p.drawPolyline(QPolygonF({QPointF(5, 5.5), QPointF(11.5, 12), QPointF(5, 18.5)}));
        p.drawPolyline(QPolygonF({QPointF(12.5, 5.5), QPointF(19, 12), QPointF(12.5, 18.5)}));
        break;
    case IconGlyph::memory:
        p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
        p.drawRect(QRectF(9.5, 9.5, 5, 5));
        // Each value serves as x for a pin above and below and as y for a pin left and right, so
        // two rounds draw all eight pins.
        for (double v : {9.5, 14.5}) {
            p.drawLine(QPointF(v, 3), QPointF(v, 6));
            p.drawLine(QPointF(v, 18), QPointF(v, 21));
            p.drawLine(QPointF(3, v), QPointF(6, v));
            p.drawLine(QPointF(18, v), QPointF(21, v));
        }
        break;
    case IconGlyph::api:
        p.drawPolyline(QPolygonF({QPointF(7, 7), QPointF(2.5, 12), QPointF(7, 17)}));
        p.drawPolyline(QPolygonF({QPointF(17, 7), QPointF(21.5, 12), QPointF(17, 17)}));
        p.drawPolygon(QPolygonF({QPointF(12, 8.5), QPointF(15.5, 12), QPointF(12, 15.5), QPointF(8.5, 12)}));
        break;
    case IconGlyph::adjust:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    case IconGlyph::textFields:
        p.drawLine(QPointF(3, 5), QPointF(14, 5));
        p.drawLine(QPointF(8.5, 5), QPointF(8.5, 19.5));
        p.drawLine(QPointF(13, 11), QPointF(21, 11));
        p.drawLine(QPointF(17, 11), QPointF(17, 19.5));
        break;
    case IconGlyph::notificationsOff:
        p.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(6, 11), QPointF(7.5, 7.5), QPointF(12, 5),
                                  QPointF(16.5, 7.5), QPointF(18, 11), QPointF(18, 17)}));
        p.drawLine(QPointF(4.5, 17), QPointF(19.5, 17));
        p.drawLine(QPointF(10, 20), QPointF(14, 20));
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    }
    // This pairs with the save at the top. The cases leave by break and not by return, so that
    // they all come through here; a return inside a case would leave the caller's painter scaled
    // and shifted.
    p.restore();
}

// The size is in logical pixels. For size 24 and a dpr of 2 the pixmap holds 48 by 48 device
// pixels, but is still drawn to, and shown, as 24 by 24. With a fractional dpr the device size is
// rounded: 15 at 1.25 gives 19.
QPixmap pixmap(IconGlyph glyph, int size, const QColor &color, qreal dpr)
{
    QPixmap pm(QSize(size, size) * dpr);
    // The ratio is set before the painter opens, so that the painter works in logical units and
    // the rectangle passed to paint() below covers the whole pixmap.
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's contents are undefined, and the glyph covers only part of it, so the rest has
    // to be cleared first.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, glyph, QRectF(0, 0, size, size), color);
    return pm;
}

} // namespace icons
