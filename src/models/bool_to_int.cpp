/*
 * Turns loosely typed JSON switches into 64-bit integers, with 0 for what cannot be read.
 */
#include "models/bool_to_int.h"

#include <QString>
#include <limits>

std::optional<qint64> integerFromText(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

qint64 BoolToIntConverter::fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        // QJsonValue cannot tell 1 from 1.0: both count as integers here.
        const double d = value.toDouble();
        // For 1.5 this gives the fallback, the smallest qint64, which as a double differs from
        // 1.5, so 0 is returned.
        const qint64 n = value.toInteger(std::numeric_limits<qint64>::min());
        return double(n) == d ? n : 0;
    }
    case QJsonValue::String: return integerFromText(value.toString()).value_or(0);
    default:
        return 0;
    }
}
