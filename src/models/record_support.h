#pragma once
// Helpers shared by the records of the configuration model: field-order
// visiting (QJsonObject sorts its keys, the core's YAML must not), codecs
// for the few types json.h does not know, and required keys.

#include <QSet>
#include <algorithm>
#include <chrono>

#include "common/json.h"

// Inside a record, after DOVRIN_RECORD: lets writers that keep key order
// (the YAML writer, the text form) walk the fields in declaration order.
#define DOVRIN_FIELD_VISIT_(Type, name, key, def) visitor(QStringLiteral(key), #name, name);
#define DOVRIN_FIELD_ORDER(FIELDS)                                              \
    template <class Visitor>                                                    \
    void visitFields(Visitor &&visitor) const                                   \
    {                                                                           \
        FIELDS(DOVRIN_FIELD_VISIT_)                                             \
    }

namespace json {

// A set of names: written as a sorted list so the text is stable, read
// from a list in which repeats collapse.
template <>
struct Codec<QSet<QString>> {
    static QSet<QString> read(const QJsonValue &v)
    {
        const QList<QString> list = Codec<QList<QString>>::read(v);
        return QSet<QString>(list.begin(), list.end());
    }
    static QJsonValue write(const QSet<QString> &set)
    {
        QList<QString> list(set.begin(), set.end());
        std::sort(list.begin(), list.end());
        return Codec<QList<QString>>::write(list);
    }
};

// Durations are stored as whole microseconds.
template <>
struct Codec<std::chrono::microseconds> {
    static std::chrono::microseconds read(const QJsonValue &v)
    {
        return std::chrono::microseconds(Codec<qint64>::read(v));
    }
    static QJsonValue write(std::chrono::microseconds d) { return qint64(d.count()); }
};

// A key the record cannot do without: absent or null fails the read the
// same way a value of the wrong type does.
inline void requireKey(const QJsonObject &o, const QString &key, const char *expected)
{
    const QJsonValue v = o.value(key);
    if (v.isNull() || v.isUndefined()) typeMismatch(QJsonValue(QJsonValue::Null), expected);
}

} // namespace json
