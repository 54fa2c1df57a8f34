#pragma once
// An ordered JSON-like value and the writer of the core's YAML dialect.
//
// QJsonObject sorts its keys; the core's configuration keeps the order in
// which keys first appeared, so the configuration is built as a yaml::Node
// whose maps keep insertion order, then written by yaml::encode.

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "common/ordered_map.h"

namespace yaml {

class Node;

// A map with text keys that keeps insertion order; set() on an existing
// key replaces the value in place.
class Map {
public:
    using Entry = std::pair<QString, Node>;

    Map() = default;
    Map(std::initializer_list<Entry> entries);

    void set(const QString &key, Node value);
    bool remove(const QString &key);
    bool contains(const QString &key) const;
    const Node *find(const QString &key) const;
    Node *find(const QString &key);
    // A copy of the value, or a null node.
    Node value(const QString &key) const;
    QStringList keys() const;

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry> &entries() const { return m_entries; }

    bool operator==(const Map &other) const;

private:
    QList<Entry> m_entries;
};

using List = QList<Node>;

class Node {
public:
    enum class Type { Null, Bool, Int, Double, String, List, Map };

    Node() = default;
    Node(std::nullptr_t) {}
    Node(bool b) : m_value(b) {}
    Node(int n) : m_value(qint64(n)) {}
    Node(qint64 n) : m_value(n) {}
    Node(double d) : m_value(d) {}
    Node(const QString &s) : m_value(s) {}
    Node(const char *s) : m_value(QString::fromUtf8(s)) {}
    Node(List list) : m_value(std::move(list)) {}
    Node(Map map) : m_value(std::move(map)) {}

    Type type() const { return Type(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isString() const { return type() == Type::String; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }

    // The value, or the type's empty value when the node holds another type.
    bool toBool() const;
    qint64 toInt() const;
    double toDouble() const;
    QString toString() const;
    List toList() const;
    Map toMap() const;

    // In-place access; none when the node holds another type.
    List *list();
    Map *map();
    const List *list() const;
    const Map *map() const;
    const QString *string() const;

    // JSON objects come in sorted by key (QJsonObject has no other order).
    static Node fromJson(const QJsonValue &value);
    // Parses JSON text keeping the order of every object's keys, and
    // integers apart from fractions ("1" and "1.0"). None on malformed text,
    // with the reason in error when given.
    static std::optional<Node> fromJsonText(QByteArrayView text, QString *error = nullptr);
    QJsonValue toJson() const;
    // Compact JSON text, every map in its own order.
    QByteArray toJsonText() const;

    bool operator==(const Node &other) const { return m_value == other.m_value; }

private:
    std::variant<std::monostate, bool, qint64, double, QString, List, Map> m_value;
};

// The YAML text of a map: block style, two-space indentation, every
// single-line string in double quotes, multi-line strings as literal blocks.
QString encode(const Map &map);
// The same text as UTF-8, whole or handed to sink in pieces as it is
// written (a large configuration is never held as UTF-16).
QByteArray encodeUtf8(const Map &map);
void encodeTo(const Map &map, const std::function<void(QByteArrayView)> &sink);

// --- Records to nodes -----------------------------------------------------
// A record that declares DOVRIN_FIELD_ORDER becomes a map in field order,
// with the values its JSON writer gives (so key names and enumeration names
// are the record's own); nested records keep their field order too.

template <class T>
concept OrderedRecord = requires(const T &t) {
    t.toJson();
    t.visitFields([](const QString &, const char *, const auto &) {});
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsQList : std::false_type {};
template <class T>
struct IsQList<QList<T>> : std::true_type {};

template <OrderedRecord R>
Node fromRecord(const R &record);

template <class T>
Node fieldNode(const T &value, const QJsonValue &written)
{
    if constexpr (std::is_same_v<T, OrderedStringMap>) {
        Map out;
        for (const auto &[key, item] : value) out.set(key, item);
        return out;
    } else if constexpr (OrderedRecord<T>) {
        return fromRecord(value);
    } else if constexpr (IsOptional<T>::value) {
        if constexpr (OrderedRecord<typename T::value_type>)
            return value ? fromRecord(*value) : Node();
        else
            return Node::fromJson(written);
    } else if constexpr (IsQList<T>::value) {
        if constexpr (OrderedRecord<typename T::value_type>) {
            List out;
            out.reserve(value.size());
            for (const auto &item : value) out.append(fromRecord(item));
            return out;
        } else {
            return Node::fromJson(written);
        }
    } else {
        return Node::fromJson(written);
    }
}

template <OrderedRecord R>
Node fromRecord(const R &record)
{
    const QJsonObject written = record.toJson();
    Map out;
    record.visitFields([&](const QString &key, const char *, const auto &value) {
        // A key the JSON writer leaves out (a secret) stays out here too.
        const auto it = written.constFind(key);
        if (it == written.constEnd()) return;
        out.set(key, fieldNode(value, *it));
    });
    return out;
}

// A record as the settings store keeps it: JSON text in field order.
template <OrderedRecord R>
QByteArray toStoredText(const R &record)
{
    return fromRecord(record).toJsonText();
}

// A record read from such text; records with ordered maps get their order
// back from the text (QJsonObject alone would sort them). Throws what the
// record's reader throws.
template <class R>
R fromStoredText(QByteArrayView text)
{
    R record = R::fromJson(QJsonDocument::fromJson(text.toByteArray()).object());
    if constexpr (requires(const R &r, const Node &n) { r.withOrderFrom(n); }) {
        if (const std::optional<Node> written = Node::fromJsonText(text)) record = record.withOrderFrom(*written);
    }
    return record;
}

} // namespace yaml
