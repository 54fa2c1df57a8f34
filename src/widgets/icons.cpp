#include "widgets/icons.h"

#include <QPainterPath>

namespace icons {

void paint(QPainter &p, IconGlyph glyph, const QRectF &rect, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.topLeft());
    p.scale(rect.width() / 24.0, rect.height() / 24.0);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case IconGlyph::arrowBack:
    case IconGlyph::arrowBackOutlined:
        p.drawLine(QPointF(20, 12), QPointF(4.5, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(4, 12), QPointF(11, 19)}));
        break;
    case IconGlyph::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case IconGlyph::search:
        p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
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
    case IconGlyph::moreVert:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (double y : {6.0, 12.0, 18.0}) p.drawEllipse(QPointF(12, y), 2, 2);
        break;
    case IconGlyph::add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case IconGlyph::deleteOutline:
        p.drawRoundedRect(QRectF(6.5, 8, 11, 12), 1.5, 1.5);
        p.drawLine(QPointF(4.5, 6), QPointF(19.5, 6));
        p.drawLine(QPointF(10, 4), QPointF(14, 4));
        break;
    case IconGlyph::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 7.8), 1.2, 1.2);
        break;
    case IconGlyph::settings: {
        p.drawEllipse(QPointF(12, 12), 3, 3);
        QPainterPath gear;
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            gear.moveTo(12 + 6.5 * std::cos(a), 12 + 6.5 * std::sin(a));
            gear.lineTo(12 + 9 * std::cos(a), 12 + 9 * std::sin(a));
        }
        p.drawPath(gear);
        p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
        break;
    }
    case IconGlyph::notifications: {
        QPainterPath bell;
        bell.moveTo(5, 17);
        bell.lineTo(19, 17);
        bell.lineTo(17.5, 15);
        bell.lineTo(17.5, 10.5);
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
    }
    p.restore();
}

QPixmap pixmap(IconGlyph glyph, int size, const QColor &color, qreal dpr)
{
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, glyph, QRectF(0, 0, size, size), color);
    return pm;
}

} // namespace icons
