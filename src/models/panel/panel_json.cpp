#include "models/panel/panel_json.h"

#include <QJsonDocument>
#include <QVariant>
#include <cmath>

#include "common/bounded.h"
#include "models/bool_to_int.h"

namespace paneljson {

namespace {
bool isWholeLiteral(const QJsonValue &v)
{
    return v.toVariant().metaType().id() == QMetaType::LongLong;
}
} // namespace

std::optional<qint64> truncated(const QJsonValue &v)
{
    if (isWholeLiteral(v)) return v.toVariant().toLongLong();
    return bounded::truncated(v.toDouble());
}

std::optional<qint64> safeInt(const QJsonValue &v, bool boolsCount)
{
    if (v.isDouble()) return truncated(v);
    if (v.isBool()) {
        if (boolsCount) return v.toBool() ? 1 : 0;
        return std::nullopt;
    }
    if (v.isString()) return integerFromText(v.toString());
    return std::nullopt;
}

qint64 safeIntRequired(const QJsonValue &v, bool boolsCount)
{
    return safeInt(v, boolsCount).value_or(0);
}

int boolToInt(const QJsonValue &v)
{
    if (v.isBool()) return v.toBool() ? 1 : 0;
    if (v.isDouble()) return bounded::narrowed(truncated(v).value_or(0)).value_or(0);
    return 0;
}

QString safeString(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QString();
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return isWholeLiteral(v) ? QString::number(v.toVariant().toLongLong()) : QString::number(v.toDouble());
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

bool lenientBool(const QJsonValue &v)
{
    if (v.isBool()) return v.toBool();
    if (v.isString()) return v.toString().toLower() == QLatin1String("true");
    if (v.isDouble() && isWholeLiteral(v)) return v.toVariant().toLongLong() != 0;
    return false;
}

} // namespace paneljson
