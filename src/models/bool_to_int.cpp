#include "models/bool_to_int.h"

#include <QString>
#include <limits>

qint64 BoolToIntConverter::fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        // QJsonValue cannot tell 1 from 1.0: both count as integers here.
        const double d = value.toDouble();
        const qint64 n = value.toInteger(std::numeric_limits<qint64>::min());
        return double(n) == d ? n : 0;
    }
    case QJsonValue::String: {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    default:
        return 0;
    }
}
