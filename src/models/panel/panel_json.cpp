/*
 * Converts loosely typed JSON values into integers, flags and text without failing the read. The
 * integer readers build on one another: safeIntRequired wraps safeInt, which sends numbers to
 * truncated and texts to integerFromText. Numbers that Qt holds as 64-bit integers are kept apart
 * from doubles throughout, because the two differ in precision and in how they print.
 */
#include "models/panel/panel_json.h"

#include <QJsonDocument>
#include <QVariant>
#include <cmath>

#include "common/bounded.h"
#include "models/bool_to_int.h"

namespace paneljson {

namespace {
// True when Qt holds the number as a 64-bit integer and not as a double.
bool isWholeLiteral(const QJsonValue &v)
{
    return v.toVariant().metaType().id() == QMetaType::LongLong;
}
} // namespace

std::optional<qint64> truncated(const QJsonValue &v)
{
    // Going through double would lose digits above 2^53: 9007199254740993 would come back as
    // 9007199254740992.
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

// Unlike safeInt, this does not parse texts, so "1" gives 0.
int boolToInt(const QJsonValue &v)
{
    if (v.isBool()) return v.toBool() ? 1 : 0;
    // Two range checks in turn, first for 64 bits and then for int; failing either gives 0.
    if (v.isDouble()) return bounded::narrowed(truncated(v).value_or(0)).value_or(0);
    return 0;
}

QString numberText(const QJsonValue &number)
{
    if (isWholeLiteral(number)) return QString::number(number.toVariant().toLongLong());
    const double d = number.toDouble();
    if (std::isnan(d)) return QStringLiteral("NaN");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The fewest digits that read back to the same double, and where the
    // point goes: "1.2345675e+06" holds digits 12345675, point after 7.
    const QString e = QString::number(std::fabs(d), 'e', QLocale::FloatingPointShortest);
    const qsizetype at = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(at);
    digits.remove(QLatin1Char('.'));
    // The exponent counts from after the first digit, so the point sits one further: 0.00125 is
    // "1.25e-03", with digits 125 and point -2.
    const int point = e.mid(at + 1).toInt() + 1;
    const int count = int(digits.size());
    QString text;
    if (count <= point && point <= 21) {
        // A whole number that came with a fraction keeps it, as the panel's
        // own readers print it: 100.0.
        text = digits + QString(point - count, QLatin1Char('0')) + QStringLiteral(".0");
    } else if (0 < point && point <= 21) {
        text = digits.left(point) + QLatin1Char('.') + digits.mid(point);
    } else if (-6 < point && point <= 0) {
        // Digits 125 with point -2 become "0." then "00" then "125". The lower bound makes
        // 0.000001 the smallest power of ten written out; 1e-7 takes the exponent form.
        text = QStringLiteral("0.") + QString(-point, QLatin1Char('0')) + digits;
    } else {
        const int exponent = point - 1;
        text = digits.left(1) + (count > 1 ? QLatin1Char('.') + digits.mid(1) : QString()) + QLatin1Char('e') +
               (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) + QString::number(std::abs(exponent));
    }
    // The digits came from the absolute value, so the sign is put back here. Testing the sign bit
    // also keeps it for a negative zero held as a double.
    return std::signbit(d) ? QLatin1Char('-') + text : text;
}

QString safeString(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QString();
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: return numberText(v);
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

bool lenientBool(const QJsonValue &v)
{
    if (v.isBool()) return v.toBool();
    if (v.isString()) return v.toString().toLower() == QLatin1String("true");
    // A number held as a double is false whatever its value, 0.5 included, and so is the text "1".
    if (v.isDouble() && isWholeLiteral(v)) return v.toVariant().toLongLong() != 0;
    return false;
}

} // namespace paneljson
