#pragma once

#include <QString>

inline constexpr double kHeaderHeight = 40.0;

// "/tmp/DovrinSocket_<0..9999>.sock", fixed for the life of the process.
QString unixSocketPath();
// The system's text scale when first asked: the screen's font resolution
// against the standard 96 dpi (what is left after Qt's own device scaling,
// e.g. a QT_FONT_DPI of 120 gives 1.25).
double defaultTextScaleFactor();
// Height of a dashboard item spanning n grid rows, before text scaling.
double getWidgetHeightBase(int rows);
