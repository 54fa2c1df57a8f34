#pragma once
// Reader rules that the panel's records share: required keys that must be
// present with the right type, and the forgiving integer readers. The
// lenient integer itself (a bool, an integer or a numeric text) is
// BoolToIntConverter.

#include "common/json.h"

namespace paneljson {

// The value must be present and of type T; absent or null fails the read.
template <class T>
T required(const QJsonObject &o, const char *key)
{
    return json::Codec<T>::read(o.value(QLatin1String(key)));
}

// Absent or null gives the fallback; another type fails the read.
template <class T>
T optional(const QJsonObject &o, const char *key, const T &fallback)
{
    return json::readField<T>(o, QLatin1String(key), fallback);
}

// A number truncated toward zero; none when it lies past the integer range.
std::optional<qint64> truncated(const QJsonValue &v);
// Integer readers that never fail. "required": null 0, a number truncated,
// a decimal text parsed (0 when it does not parse), a bool 1/0 when
// boolsCount else 0, anything else 0. "optional": the same with none in
// place of 0 for null, unparsable text and other kinds. A number past the
// integer range reads as a text that does not parse.
qint64 safeIntRequired(const QJsonValue &v, bool boolsCount);
std::optional<qint64> safeInt(const QJsonValue &v, bool boolsCount);
// A flag: a bool 1/0, a number truncated, anything else (a number past
// the range of int too) 0.
int boolToInt(const QJsonValue &v);
// The text of a JSON number: an integer as written, any other number in
// full, the fewest digits that read back to the same double (1234567.5,
// 0.1, 1e+21, 100.0 for a whole number written with a fraction).
QString numberText(const QJsonValue &number);
// null "", a text as it is, anything else its JSON text form.
QString safeString(const QJsonValue &v);
// The lenient boolean of the panel: a bool as it is, a text true when it
// is "true" in any case, a whole number true when not 0, else false.
bool lenientBool(const QJsonValue &v);

} // namespace paneljson
