/*
 * Formats byte counts for display and keeps one process-wide text scale, which ap() applies at
 * half strength.
 */
#include "common/num_ext.h"

#include <algorithm>

namespace {
double g_textScale = 1.0;
}

QString fixed(double value)
{
    QString text = QString::number(value, 'f', 1);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text;
}

TrafficShow traffic(double bytes)
{
    int divisions = 0;
    // At most four divisions, so the unit index stays within 0 to 4; 1536 becomes 1.5 after one
    // division.
    while (bytes >= 1024 && divisions < 4) {
        bytes /= 1024;
        ++divisions;
    }
    return TrafficShow{fixed(bytes), enums::name(static_cast<TrafficUnit>(divisions))};
}

double ap(double value)
{
    return value * (1 + (g_textScale - 1) * 0.5);
}

void setTextScaleFactor(double factor)
{
    g_textScale = std::clamp(factor, 0.8, 1.4);
}

double textScaleFactor()
{
    return g_textScale;
}
