/*
 * Picks the view mode by width; the initial width of 0 gives mobile.
 */
#include "models/app_state.h"

#include <cmath>

ViewMode viewModeForWidth(double width)
{
    if (std::isnan(width)) return ViewMode::desktop;
    if (width <= 600.0) return ViewMode::mobile;
    if (width <= 840.0) return ViewMode::laptop;
    return ViewMode::desktop;
}
