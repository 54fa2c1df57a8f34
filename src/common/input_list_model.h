#pragma once
// The working copy behind the list and map input pages: add, edit, reorder,
// select, delete and reset, and what the page hands back. Rows carry an id of
// their own, so two rows with the same text are still two rows.

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class InputListModel {
public:
    enum class Kind { list, map };

    struct Row {
        quint64 id = 0;
        QString key;   // the text of a list row, the key of a map row
        QString value; // map rows only
    };

    static InputListModel forList(const QStringList &items);
    static InputListModel forMap(const QList<QPair<QString, QString>> &entries);

    Kind kind() const { return m_kind; }
    const QList<Row> &rows() const { return m_rows; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const Row *row(quint64 id) const;

    // Null when the text may be used: unique among the rows, or the text of
    // the row being edited. Otherwise the row that already holds it.
    const Row *conflict(const QString &key, std::optional<quint64> editing = std::nullopt) const;
    quint64 add(const QString &key, const QString &value = {});
    // An edited map row gets a new identity, so it counts as a change even
    // when its key and value came back unchanged.
    bool edit(quint64 id, const QString &key, const QString &value = {});
    // `to` counts the dragged row still in its old place, as list views report.
    void reorder(int from, int to);

    const QSet<quint64> &selection() const { return m_selection; }
    bool isSelecting() const { return !m_selection.isEmpty(); }
    bool isSelected(quint64 id) const { return m_selection.contains(id); }
    void toggleSelected(quint64 id);
    // All, or none when all are already selected.
    void toggleSelectAll();
    void clearSelection() { m_selection.clear(); }
    // Removes exactly the selected rows.
    void deleteSelected();

    bool hasChanges() const;
    void reset();
    // The back action: true when the page may close; with a selection it only
    // clears the selection.
    bool back();

    QStringList resultList() const;
    QList<QPair<QString, QString>> resultMap() const;

private:
    Kind m_kind = Kind::list;
    QList<Row> m_rows;
    QList<Row> m_origin;
    QSet<quint64> m_selection;
    quint64 m_nextId = 1;
};
