#pragma once
// Where the window goes at start-up, from the saved geometry and the
// displays. Pure, so the rule is tested with a table.

#include <QList>
#include <QPoint>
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

} // namespace platform
