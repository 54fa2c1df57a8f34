#pragma once
// A list with a fixed capacity that drops its oldest items. Copies made with
// copyWith() share the storage, so appends through one are seen by all.

#include <QList>
#include <memory>

template <class T>
class FixedList {
public:
    explicit FixedList(int maxLength, QList<T> list = {})
        : m_max(maxLength), m_items(std::make_shared<QList<T>>(std::move(list)))
    {
        truncate();
    }

    void add(T item)
    {
        m_items->append(std::move(item));
        truncate();
    }
    void clear() { m_items->clear(); }
    FixedList copyWith() const { return *this; }
    // A snapshot, oldest first.
    QList<T> list() const { return *m_items; }
    const T &operator[](qsizetype i) const { return m_items->at(i); }
    qsizetype size() const { return m_items->size(); }
    int maxLength() const { return m_max; }

    bool operator==(const FixedList &other) const
    {
        return m_max == other.m_max && (m_items == other.m_items || *m_items == *other.m_items);
    }

private:
    void truncate()
    {
        if (m_max > 0 && m_items->size() > m_max) m_items->remove(0, m_items->size() - m_max);
    }

    int m_max;
    std::shared_ptr<QList<T>> m_items;
};
