#pragma once
// Helpers shared by the records of the configuration model: field-order
// visiting (QJsonObject sorts its keys, the core's YAML must not), codecs
// for the few types json.h does not know, and required keys.

#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <chrono>

#include "common/json.h"
#include "common/ordered_map.h"

// Inside a record, after DOVRIN_RECORD: lets writers that keep key order
// (the YAML writer, the text form) walk the fields in declaration order,
// and gives the record its text form, "Name(field: value, ...)".
#define DOVRIN_FIELD_VISIT_(Type, name, key, def) visitor(QStringLiteral(key), #name, name);
#define DOVRIN_FIELD_ORDER(Name, FIELDS)                                        \
    static constexpr const char *recordName = #Name;                            \
    template <class Visitor>                                                    \
    void visitFields(Visitor &&visitor) const                                   \
    {                                                                           \
        FIELDS(DOVRIN_FIELD_VISIT_)                                             \
    }                                                                           \
    QString toString() const { return ::records::text(*this); }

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

namespace records {

template <class T>
concept Named = requires { T::recordName; };

template <class T>
QString valueText(const T &value);

// Fields the JSON writer leaves out (a password) stay out of the text too.
template <Named R>
QString text(const R &record)
{
    const QJsonObject written = record.toJson();
    QString out = QLatin1String(R::recordName) + QLatin1Char('(');
    bool first = true;
    record.visitFields([&](const QString &key, const char *name, const auto &value) {
        if (!written.contains(key)) return;
        if (!first) out += QLatin1String(", ");
        first = false;
        out += QLatin1String(name) + QLatin1String(": ") + valueText(value);
    });
    return out + QLatin1Char(')');
}

template <class T>
struct Optional : std::false_type {};
template <class T>
struct Optional<std::optional<T>> : std::true_type {};
template <class T>
struct List : std::false_type {};
template <class T>
struct List<QList<T>> : std::true_type {};
template <class T>
struct Map : std::false_type {};
template <class T>
struct Map<QMap<QString, T>> : std::true_type {};

template <class T>
QString valueText(const T &value)
{
    if constexpr (Named<T>) {
        return text(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_enum_v<T>) {
        return enums::text(value);
    } else if constexpr (std::is_integral_v<T>) {
        return QString::number(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        QString s = QString::number(value, 'g', QLocale::FloatingPointShortest);
        if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('n')))
            s += QLatin1String(".0");
        return s;
    } else if constexpr (std::is_same_v<T, QString>) {
        return value;
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    } else if constexpr (std::is_same_v<T, std::chrono::microseconds>) {
        const qint64 us = value.count();
        return QStringLiteral("%1:%2:%3.%4")
            .arg(us / 3600000000)
            .arg(us / 60000000 % 60, 2, 10, QLatin1Char('0'))
            .arg(us / 1000000 % 60, 2, 10, QLatin1Char('0'))
            .arg(us % 1000000, 6, 10, QLatin1Char('0'));
    } else if constexpr (std::is_same_v<T, QJsonValue>) {
        if (value.isObject()) return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        if (value.isArray()) return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        if (value.isString()) return value.toString();
        if (value.isBool()) return valueText(value.toBool());
        if (value.isDouble()) return valueText(value.toDouble());
        return QStringLiteral("null");
    } else if constexpr (Optional<T>::value) {
        return value ? valueText(*value) : QStringLiteral("null");
    } else if constexpr (List<T>::value) {
        QStringList parts;
        for (const auto &item : value) parts.append(valueText(item));
        return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
    } else if constexpr (std::is_same_v<T, OrderedStringMap>) {
        QStringList parts;
        for (const auto &[key, item] : value) parts.append(key + QLatin1String(": ") + item);
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    } else if constexpr (Map<T>::value) {
        QStringList parts;
        for (auto it = value.begin(); it != value.end(); ++it) parts.append(it.key() + QLatin1String(": ") + valueText(it.value()));
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    } else if constexpr (std::is_same_v<T, QSet<QString>>) {
        QStringList parts(value.begin(), value.end());
        parts.sort();
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    } else {
        static_assert(sizeof(T) == 0, "no text form for this field type");
    }
}

} // namespace records
