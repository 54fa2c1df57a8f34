#pragma once
// JSON codec for records and enumerations.
//
// A record lists its fields once, in an X-macro, and DOVRIN_RECORD derives
// the members, equality, copy-with and the JSON reader and writer from it:
//
//   struct Proxy {
//   #define PROXY_FIELDS(F)                    \
//       F(QString, name, "name", {})           \
//       F(std::optional<QString>, now, "now", std::nullopt)
//       DOVRIN_RECORD(Proxy, PROXY_FIELDS)
//   #undef PROXY_FIELDS
//   };
//
// Reader rules: an absent or null key gives the field its default; a value
// of the wrong type throws JsonError, which fails the whole read. Types
// with a comma in them need an alias; a default with a comma needs
// parentheses. Records with other rules write their own fromJson next to
// the generated one (fromJsonStrict) and call it.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QDateTime>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "enum/enum_table.h"

namespace json {

class JsonError : public std::runtime_error {
public:
    explicit JsonError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

inline QString typeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("list");
    case QJsonValue::Object: return QStringLiteral("map");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("undefined");
}

[[noreturn]] inline void typeMismatch(const QJsonValue &v, const char *expected)
{
    throw JsonError(QStringLiteral("type '%1' is not a subtype of type '%2'")
                        .arg(typeName(v), QLatin1String(expected)));
}

template <class T, class = void>
struct Codec;

template <class T>
concept HasRecordJson = requires(const T &t, const QJsonObject &o) {
    { T::fromJson(o) } -> std::same_as<T>;
    { t.toJson() } -> std::same_as<QJsonObject>;
};

template <>
struct Codec<QString> {
    static QString read(const QJsonValue &v)
    {
        if (!v.isString()) typeMismatch(v, "String");
        return v.toString();
    }
    static QJsonValue write(const QString &s) { return s; }
};

template <>
struct Codec<bool> {
    static bool read(const QJsonValue &v)
    {
        if (!v.isBool()) typeMismatch(v, "bool");
        return v.toBool();
    }
    static QJsonValue write(bool b) { return b; }
};

// A number truncated toward zero and held to T's range: converting a
// value past the range is undefined, and outside input may hold any.
template <class T>
T truncatedTo(double d)
{
    if (std::isnan(d)) return 0;
    const double t = std::trunc(d);
    if (t <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (t >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(t);
}

// Integers accept any number and truncate toward zero.
template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T read(const QJsonValue &v)
    {
        if (!v.isDouble()) typeMismatch(v, "int");
        return truncatedTo<T>(v.toDouble());
    }
    static QJsonValue write(T n) { return static_cast<qint64>(n); }
};

template <>
struct Codec<double> {
    static double read(const QJsonValue &v)
    {
        if (!v.isDouble()) typeMismatch(v, "double");
        return v.toDouble();
    }
    static QJsonValue write(double d) { return d; }
};

template <>
struct Codec<QDateTime> {
    static QDateTime read(const QJsonValue &v)
    {
        if (!v.isString()) typeMismatch(v, "String");
        QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (!t.isValid()) throw JsonError(QStringLiteral("Invalid date format ") + v.toString());
        return t;
    }
    static QJsonValue write(const QDateTime &t) { return t.toString(Qt::ISODateWithMs); }
};

template <>
struct Codec<QJsonObject> {
    static QJsonObject read(const QJsonValue &v)
    {
        if (!v.isObject()) typeMismatch(v, "Map<String, dynamic>");
        return v.toObject();
    }
    static QJsonValue write(const QJsonObject &o) { return o; }
};

template <>
struct Codec<QJsonValue> {
    static QJsonValue read(const QJsonValue &v) { return v; }
    static QJsonValue write(const QJsonValue &v) { return v; }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static E read(const QJsonValue &v)
    {
        if (!v.isString()) typeMismatch(v, "String");
        if (auto e = enums::fromStored<E>(v.toString())) return *e;
        throw JsonError(enums::unsupportedMessage<E>(v.toString()));
    }
    static QJsonValue write(E e) { return enums::stored(e); }
};

template <class T>
struct Codec<std::optional<T>> {
    static std::optional<T> read(const QJsonValue &v)
    {
        if (v.isNull() || v.isUndefined()) return std::nullopt;
        return Codec<T>::read(v);
    }
    static QJsonValue write(const std::optional<T> &o)
    {
        return o ? Codec<T>::write(*o) : QJsonValue(QJsonValue::Null);
    }
};

template <class T>
struct Codec<QList<T>> {
    static QList<T> read(const QJsonValue &v)
    {
        if (!v.isArray()) typeMismatch(v, "List<dynamic>");
        const QJsonArray a = v.toArray();
        QList<T> out;
        out.reserve(a.size());
        for (const QJsonValue &item : a) out.append(Codec<T>::read(item));
        return out;
    }
    static QJsonValue write(const QList<T> &list)
    {
        QJsonArray a;
        for (const T &item : list) a.append(Codec<T>::write(item));
        return a;
    }
};

template <class T>
struct Codec<QMap<QString, T>> {
    static QMap<QString, T> read(const QJsonValue &v)
    {
        if (!v.isObject()) typeMismatch(v, "Map<String, dynamic>");
        const QJsonObject o = v.toObject();
        QMap<QString, T> out;
        for (auto it = o.begin(); it != o.end(); ++it) out.insert(it.key(), Codec<T>::read(it.value()));
        return out;
    }
    static QJsonValue write(const QMap<QString, T> &m)
    {
        QJsonObject o;
        for (auto it = m.begin(); it != m.end(); ++it) o.insert(it.key(), Codec<T>::write(it.value()));
        return o;
    }
};

template <class T>
struct Codec<T, std::enable_if_t<HasRecordJson<T>>> {
    static T read(const QJsonValue &v)
    {
        if (!v.isObject()) typeMismatch(v, "Map<String, dynamic>");
        return T::fromJson(v.toObject());
    }
    static QJsonValue write(const T &r) { return r.toJson(); }
};

template <class T>
T read(const QJsonValue &v)
{
    return Codec<T>::read(v);
}

template <class T>
QJsonValue write(const T &v)
{
    return Codec<T>::write(v);
}

// Absent or null: the default. Anything else must have the field's type.
template <class T>
T readField(const QJsonObject &o, const QString &key, const T &fallback)
{
    const auto it = o.constFind(key);
    if (it == o.constEnd() || it->isNull() || it->isUndefined()) return fallback;
    return Codec<T>::read(*it);
}

template <class T>
void writeField(QJsonObject &o, const QString &key, const T &value)
{
    o.insert(key, Codec<T>::write(value));
}

} // namespace json

#define DOVRIN_FIELD_DECL_(Type, name, key, def) Type name = def;
#define DOVRIN_FIELD_READ_(Type, name, key, def) \
    r.name = ::json::readField<Type>(o, QStringLiteral(key), r.name);
#define DOVRIN_FIELD_WRITE_(Type, name, key, def) ::json::writeField<Type>(o, QStringLiteral(key), name);

// Members, value equality and copy-with, without JSON.
#define DOVRIN_VALUE(Name, FIELDS)                                              \
    FIELDS(DOVRIN_FIELD_DECL_)                                                  \
    bool operator==(const Name &) const = default;                              \
    template <class M, class V>                                                 \
    [[nodiscard]] Name with(M Name::*member, V &&value) const                   \
    {                                                                           \
        Name copy = *this;                                                      \
        copy.*member = std::forward<V>(value);                                  \
        return copy;                                                            \
    }

// The generated strict reader and the writer.
#define DOVRIN_RECORD_JSON_(Name, FIELDS)                                       \
    static Name fromJsonStrict(const QJsonObject &o)                            \
    {                                                                           \
        Name r;                                                                 \
        FIELDS(DOVRIN_FIELD_READ_)                                              \
        return r;                                                               \
    }                                                                           \
    QJsonObject toJson() const                                                  \
    {                                                                           \
        QJsonObject o;                                                          \
        FIELDS(DOVRIN_FIELD_WRITE_)                                             \
        return o;                                                               \
    }

// As DOVRIN_VALUE, plus JSON; fromJson is the generated strict reader.
#define DOVRIN_RECORD(Name, FIELDS)                                             \
    DOVRIN_VALUE(Name, FIELDS)                                                  \
    DOVRIN_RECORD_JSON_(Name, FIELDS)                                           \
    static Name fromJson(const QJsonObject &o) { return fromJsonStrict(o); }

// For records whose fromJson has rules of its own (tolerant sections,
// lenient values): declares fromJson for the record to define, keeps the
// generated reader as fromJsonStrict.
#define DOVRIN_RECORD_CUSTOM_READER(Name, FIELDS)                               \
    DOVRIN_VALUE(Name, FIELDS)                                                  \
    DOVRIN_RECORD_JSON_(Name, FIELDS)                                           \
    static Name fromJson(const QJsonObject &o);
