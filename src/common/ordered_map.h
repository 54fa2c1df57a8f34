#pragma once
// A map from text to text that keeps the order its entries were added in.
// The core applies the entries of some maps (the DNS nameserver policy) in
// order, so that order is part of the value: two maps with the same entries
// in another order are different.

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

#include "common/json.h"

class OrderedStringMap {
public:
    using Entry = std::pair<QString, QString>;

    OrderedStringMap() = default;
    OrderedStringMap(std::initializer_list<Entry> entries)
    {
        for (const Entry &e : entries) insert(e.first, e.second);
    }

    // A new key goes last; an existing one keeps its place.
    void insert(const QString &key, const QString &value)
    {
        for (Entry &e : m_entries) {
            if (e.first == key) {
                e.second = value;
                return;
            }
        }
        m_entries.append({key, value});
    }
    bool remove(const QString &key)
    {
        return m_entries.removeIf([&key](const Entry &e) { return e.first == key; }) > 0;
    }
    bool contains(const QString &key) const
    {
        for (const Entry &e : m_entries)
            if (e.first == key) return true;
        return false;
    }
    QString value(const QString &key) const
    {
        for (const Entry &e : m_entries)
            if (e.first == key) return e.second;
        return QString();
    }
    QStringList keys() const
    {
        QStringList out;
        out.reserve(m_entries.size());
        for (const Entry &e : m_entries) out.append(e.first);
        return out;
    }

    // The same entries with the named keys first, in the order given; the
    // others follow in their own order.
    OrderedStringMap orderedLike(const QStringList &order) const
    {
        OrderedStringMap out;
        for (const QString &key : order)
            if (contains(key) && !out.contains(key)) out.insert(key, value(key));
        for (const Entry &e : m_entries)
            if (!out.contains(e.first)) out.insert(e.first, e.second);
        return out;
    }

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry> &entries() const { return m_entries; }
    QList<Entry>::const_iterator begin() const { return m_entries.begin(); }
    QList<Entry>::const_iterator end() const { return m_entries.end(); }

    bool operator==(const OrderedStringMap &) const = default;

private:
    QList<Entry> m_entries;
};

namespace json {

// A JSON object whose values are all texts. QJsonObject sorts its keys, so a
// map read from one comes in key order; readers that have the text restore
// the written order (see Config::withOrderFrom).
template <>
struct Codec<OrderedStringMap> {
    static OrderedStringMap read(const QJsonValue &v)
    {
        if (!v.isObject()) typeMismatch(v, "Map<String, dynamic>");
        const QJsonObject o = v.toObject();
        OrderedStringMap out;
        for (auto it = o.begin(); it != o.end(); ++it) out.insert(it.key(), Codec<QString>::read(it.value()));
        return out;
    }
    static QJsonValue write(const OrderedStringMap &m)
    {
        QJsonObject o;
        for (const auto &[key, value] : m) o.insert(key, value);
        return o;
    }
};

} // namespace json
