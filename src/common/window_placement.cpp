/*
 * Decides where the window starts by arithmetic on rectangles alone: placeWindow checks a saved
 * position against the displays, and fitIntoArea limits size and position to one area.
 */
#include "common/window_placement.h"

#include <algorithm>

namespace platform {

namespace {

bool holds(const DisplayArea &display, QPoint point)
{
    if (!display.visiblePosition) return false;
    const QPoint origin = *display.visiblePosition;
    return point.x() >= origin.x() && point.x() < origin.x() + display.size.width() && point.y() >= origin.y()
           && point.y() < origin.y() + display.size.height();
}

} // namespace

WindowPlacement placeWindow(std::optional<int> left, std::optional<int> top, int width, int height,
                            const QList<DisplayArea> &displays)
{
    // One absent coordinate counts as 0 beside a given one.
    const int x = left.value_or(0);
    const int y = top.value_or(0);
    if (x == 0 && y == 0) return {WindowPlacement::Kind::centre, {}};
    const QPoint topLeft(x, y);
    // With 800 x 600 at (-100, 50), this is (700, 650): a display from (0, 0) holds it, so the
    // window keeps its partly hidden position.
    const QPoint bottomRight(x + width, y + height);
    for (const auto &display : displays) {
        if (holds(display, topLeft) || holds(display, bottomRight))
            return {WindowPlacement::Kind::moveTo, topLeft};
    }
    return {WindowPlacement::Kind::keep, {}};
}

QRect fitIntoArea(const QRect &window, QSize minimumSize, const QRect &available)
{
    if (available.isEmpty()) return QRect(window.topLeft(), window.size().expandedTo(minimumSize));
    // The minimum is applied last and wins: 1000 x 700 in a 900 x 300 area with minimum 380 x 400
    // gives 900 x 400.
    const QSize size = window.size().boundedTo(available.size()).expandedTo(minimumSize);
    const auto inside = [](int at, int length, int start, int room) {
        // Also keeps clamp's upper bound from falling below its lower one.
        if (length >= room) return start;
        return std::clamp(at, start, start + room - length);
    };
    return QRect(QPoint(inside(window.x(), size.width(), available.x(), available.width()),
                        inside(window.y(), size.height(), available.y(), available.height())),
                 size);
}

} // namespace platform
