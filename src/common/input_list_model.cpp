/*
 * Holds the editable rows of a list or a key-value map, along with the selection and the starting
 * rows to compare with or return to. Rows are known by ids from m_nextId, which only counts up, so
 * the selection survives reordering and an id is never given twice within a model. add() and
 * edit() accept duplicate keys; conflict() is the check to make beforehand.
 */
#include "common/input_list_model.h"

InputListModel InputListModel::forList(const QStringList &items)
{
    InputListModel m;
    m.m_kind = Kind::list;
    for (const auto &text : items) m.m_rows.append({m.m_nextId++, text, {}});
    m.m_origin = m.m_rows;
    return m;
}

InputListModel InputListModel::forMap(const QList<QPair<QString, QString>> &entries)
{
    InputListModel m;
    m.m_kind = Kind::map;
    for (const auto &[key, value] : entries) m.m_rows.append({m.m_nextId++, key, value});
    m.m_origin = m.m_rows;
    return m;
}

// The pointer leads into m_rows, so it must not be kept across a change to the rows.
const InputListModel::Row *InputListModel::row(quint64 id) const
{
    for (const auto &r : m_rows)
        if (r.id == id) return &r;
    return nullptr;
}

const InputListModel::Row *InputListModel::conflict(const QString &key, std::optional<quint64> editing) const
{
    // A row that keeps its own key does not conflict with itself.
    if (editing) {
        const Row *edited = row(*editing);
        if (edited && edited->key == key) return nullptr;
    }
    for (const auto &r : m_rows)
        if (r.key == key) return &r;
    return nullptr;
}

quint64 InputListModel::add(const QString &key, const QString &value)
{
    const quint64 id = m_nextId++;
    m_rows.append({id, key, m_kind == Kind::map ? value : QString()});
    return id;
}

bool InputListModel::edit(quint64 id, const QString &key, const QString &value)
{
    for (auto &r : m_rows) {
        if (r.id != id) continue;
        if (m_kind == Kind::map) {
            const bool selected = m_selection.remove(id);
            // A map row gets a new id on edit, which is how hasChanges() notices it, even when key
            // and value stay the same. The selection has to follow to the new id.
            r = {m_nextId++, key, value};
            if (selected) m_selection.insert(r.id);
        } else {
            r.key = key;
        }
        return true;
    }
    return false;
}

void InputListModel::reorder(int from, int to)
{
    if (from < 0 || from >= m_rows.size()) return;
    // `to` counts slots before the row is taken out, so a move down loses one. In [a, b, c, d],
    // moving 0 to 3 gives [b, c, a, d].
    if (from < to) --to;
    to = qBound(0, to, int(m_rows.size()) - 1);
    const Row r = m_rows.takeAt(from);
    m_rows.insert(to, r);
}

void InputListModel::toggleSelected(quint64 id)
{
    if (!row(id)) return;
    // remove() returns false when the id was not selected, and only then is it inserted.
    if (!m_selection.remove(id)) m_selection.insert(id);
}

void InputListModel::toggleSelectAll()
{
    QSet<quint64> all;
    for (const auto &r : m_rows) all.insert(r.id);
    // Clears the selection only if every row is in it; a partial selection grows to all rows.
    m_selection = m_selection.contains(all) ? QSet<quint64>() : all;
}

void InputListModel::deleteSelected()
{
    QList<Row> kept;
    for (const auto &r : m_rows)
        if (!m_selection.contains(r.id)) kept.append(r);
    m_rows = kept;
    m_selection.clear();
}

bool InputListModel::hasChanges() const
{
    if (m_rows.size() != m_origin.size()) return true;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // Lists compare text, so swapping two equal entries is no change. Maps compare ids, so
        // edits and moves both count.
        const bool same = m_kind == Kind::list ? m_rows[i].key == m_origin[i].key : m_rows[i].id == m_origin[i].id;
        if (!same) return true;
    }
    return false;
}

void InputListModel::reset()
{
    m_rows = m_origin;
    // Rows added since the start, and map rows edited since, have ids that no longer exist, so
    // these leave the selection.
    QSet<quint64> alive;
    for (const auto &r : m_rows)
        if (m_selection.contains(r.id)) alive.insert(r.id);
    m_selection = alive;
}

// The first call while rows are selected only clears the selection and returns false; true means
// there was nothing to clear.
bool InputListModel::back()
{
    if (isSelecting()) {
        m_selection.clear();
        return false;
    }
    return true;
}

QStringList InputListModel::resultList() const
{
    QStringList out;
    for (const auto &r : m_rows) out.append(r.key);
    return out;
}

QList<QPair<QString, QString>> InputListModel::resultMap() const
{
    QList<QPair<QString, QString>> out;
    for (const auto &r : m_rows) out.append({r.key, r.value});
    return out;
}
