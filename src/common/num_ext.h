#pragma once
// Number helpers: readable byte counts and text-scaled sizes.

#include <QString>

#include "enum/enums.h"

// A byte count made readable: "1.5" and "KB".
struct TrafficShow {
    QString value;
    QString unit;
    bool operator==(const TrafficShow &) const = default;
    // The value immediately followed by the unit.
    QString show() const { return value + unit; }
};

// One decimal, trailing zeros and point removed: 1.0 → "1", 3.04 → "3".
QString fixed(double value);
TrafficShow traffic(double bytes);

// Sizes grow by half of the text scaling: x · (1 + (f − 1) · 0.5).
double ap(double value);
// Set by the theme manager; clamped to 0.8 … 1.4.
void setTextScaleFactor(double factor);
double textScaleFactor();
