#pragma once
// Where the window goes at start-up, from the saved geometry and the
// displays. Pure, so the rule is tested with a table.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

#include "common/window_control.h"

namespace platform {

struct WindowPlacement {
    enum class Kind { centre, moveTo, keep };
    Kind kind = Kind::keep;
    QPoint position;  // for moveTo
    bool operator==(const WindowPlacement &) const = default;
};

// Absent or both-zero coordinates centre the window. Otherwise the window is
// moved to the saved position when a display holds its top-left or its
// bottom-right corner (left and top edges inclusive, right and bottom edges
// exclusive); if none does, it stays where the window system put it.
WindowPlacement placeWindow(std::optional<int> left, std::optional<int> top, int width, int height,
                            const QList<DisplayArea> &displays);

// The window's first geometry inside a display's available area (the part
// that panels and docks leave free): no larger than the area, never smaller
// than the minimum size, and moved in where it would reach past an edge. A
// window wider or taller than the area (the minimum size on a tiny screen)
// starts at its left or top edge, where its title bar stays in reach.
QRect fitIntoArea(const QRect &window, QSize minimumSize, const QRect &available);

} // namespace platform
