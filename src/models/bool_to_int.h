#pragma once
// Numeric switches of the panel's records, which arrive as booleans,
// numbers or numeric text.

#include <QJsonValue>

struct BoolToIntConverter {
    // true 1, false 0, an integer itself, numeric text its value; anything
    // else (null, a fractional number even when whole, lists, objects) 0.
    static qint64 fromJson(const QJsonValue &value);
    static QJsonValue toJson(qint64 value) { return value; }
};
