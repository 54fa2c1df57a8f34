#pragma once
// The dashboard's own glyphs, drawn as paths on a 24-unit grid.

#include <QColor>
#include <QPainter>

enum class DashGlyph { power, bolt, arrowDown, arrowUp, restart, bell, menuOpen, globe, check, explore, download, speed, close };

namespace dashglyph {
void paint(QPainter &painter, DashGlyph glyph, const QRectF &rect, const QColor &color);
}
