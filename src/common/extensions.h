#pragma once
// Small operations on strings, lists, maps and date-times.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace ext {

// Split at every run of commas, blanks and semicolons; empty parts dropped.
QStringList splitByMultipleSeparators(const QString &text);
// 32 lower-case hex digits of the MD5 of the UTF-8 bytes.
QString toMd5(const QString &text);
// Begins with "http://", "https://" or "ftp://".
bool isUrl(const QString &text);

// "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss" of the local time.
QString show(const QDateTime &t);
QString showFull(const QDateTime &t);
// "3 days ago", "Just now"... in the current language, from t to now.
QString lastUpdateTimeDesc(const QDateTime &t, const QDateTime &now);

template <class T>
T safeLast(const QList<T> &list, const T &fallback)
{
    return list.isEmpty() ? fallback : list.last();
}

// Chunks of 100; the last one holds the rest.
template <class T>
QList<QList<T>> batch(const QList<T> &list, qsizetype size = 100)
{
    QList<QList<T>> out;
    for (qsizetype i = 0; i < list.size(); i += size) out.append(list.mid(i, size));
    return out;
}

template <class T>
QList<T> separated(const QList<T> &items, const T &separator)
{
    QList<T> out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) out.append(separator);
        out.append(items[i]);
    }
    return out;
}

// A copy with key set to value, or removed when value is none.
template <class K, class V>
QMap<K, V> copyWithUpdate(const QMap<K, V> &map, const K &key, const std::optional<V> &value)
{
    QMap<K, V> out = map;
    if (value) out.insert(key, *value);
    else out.remove(key);
    return out;
}

template <class T>
void addOrRemove(QSet<T> &set, const T &value)
{
    if (!set.remove(value)) set.insert(value);
}

} // namespace ext
