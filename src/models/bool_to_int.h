#pragma once
// Numeric switches of the panel's records, which arrive as booleans,
// numbers or numeric text.

#include <QJsonValue>
#include <optional>

// A decimal integer written as text, blanks around it allowed; none when the
// text is no such number or does not fit 64 bits.
std::optional<qint64> integerFromText(const QString &text);

struct BoolToIntConverter {
    // true 1, false 0, an integer itself, numeric text its value; anything
    // else (null, a fractional number even when whole, lists, objects) 0.
    static qint64 fromJson(const QJsonValue &value);
    static QJsonValue toJson(qint64 value) { return value; }
};
