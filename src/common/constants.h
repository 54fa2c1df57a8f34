#pragma once

#include <QString>

inline constexpr double kHeaderHeight = 40.0;

// "/tmp/DovrinSocket_<0..9999>.sock", fixed for the life of the process.
QString unixSocketPath();
// Height of a dashboard item spanning n grid rows, before text scaling.
double getWidgetHeightBase(int rows);
