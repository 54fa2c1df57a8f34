#pragma once
// Reader rules that the panel's records share: required keys that must be
// present with the right type, and the lenient integer that accepts a bool,
// an integer or a numeric text.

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

// true 1, false 0, an integer unchanged, a decimal text parsed (0 when it
// does not parse); anything else, a real number included, 0.
int lenientInt(const QJsonValue &v);

} // namespace paneljson
