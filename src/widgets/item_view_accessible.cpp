#include "widgets/item_view_accessible.h"

#include "widgets/forwarding_accessible.h"

#include <QAbstractItemView>
#include <QListView>
#include <QPointer>
#include <QTableView>
#include <QTreeView>
#include <QWindow>

namespace {

// What a cell question about a place outside the view gets: Qt 6.4's
// desktop bridge asks the table for the cell there and reads its answers
// without looking whether there was one. This cell spans nothing, is not
// selected and is not a node of its own (not valid, so never handed on as
// one).
class OutsideCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    explicit OutsideCell(QAbstractItemView *view) : m_view(view) {}

    bool isValid() const override { return false; }
    // There is no object whose destruction could end this interface, so its owner has to delete it
    // by id.
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        // Looked up on each call, so no pointer to the view's interface is kept that could go
        // stale.
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invalid = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast picks the table cell base before the pointer becomes void; with two base
        // classes, the bare this could point at the wrong part of the object.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return -1; }
    int rowIndex() const override { return -1; }
    int columnExtent() const override { return 0; }
    int rowExtent() const override { return 0; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    // Turns null when the view is destroyed, after which parent() and table() answer null.
    QPointer<QAbstractItemView> m_view;
};

// Qt's own interface for the view, asked for everything but cells outside
// the view.
class ItemViewInterface : public accessible::ForwardingInterface, public QAccessibleTableInterface {
public:
    ItemViewInterface(QAbstractItemView *view, QAccessibleInterface *qtOwn) : ForwardingInterface(view, qtOwn)
    {
        auto *outside = new OutsideCell(view);
        // Registration hands the cell to Qt's registry, so from here on it is reached and deleted
        // only through the id.
        m_outside = QAccessible::registerAccessibleInterface(outside);
    }
    ~ItemViewInterface() override { QAccessible::deleteAccessibleInterface(m_outside); }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Qt's reads the parent of what it is given.
        if (!child || child == outside() || !child->parent()) return -1;
        return ForwardingInterface::indexOfChild(child);
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The table interface is offered only while Qt's own has one, so callers are not led to a
        // table with nothing behind it.
        if (type == QAccessible::TableInterface) return table() ? static_cast<QAccessibleTableInterface *>(this) : nullptr;
        return ForwardingInterface::interface_cast(type);
    }

    // Cells inside the view are Qt's; any other place is the outside cell.
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        QAccessibleTableInterface *t = table();
        QAccessibleInterface *cell = nullptr;
        // The range is checked before Qt's table is asked: with 3 rows, row 3 or row -1 leaves
        // cell null and ends at the outside cell.
        if (t && row >= 0 && column >= 0 && row < t->rowCount() && column < t->columnCount()) cell = t->cellAt(row, column);
        // Also catches a null answer from Qt, and an interface that cannot act as a table cell.
        return cell && cell->tableCellInterface() ? cell : outside();
    }
    QAccessibleInterface *caption() const override { return table() ? table()->caption() : nullptr; }
    QAccessibleInterface *summary() const override { return table() ? table()->summary() : nullptr; }
    QString columnDescription(int column) const override { return table() ? table()->columnDescription(column) : QString(); }
    QString rowDescription(int row) const override { return table() ? table()->rowDescription(row) : QString(); }
    int columnCount() const override { return table() ? table()->columnCount() : 0; }
    // With no table the count is 0, so the range checks below refuse every row.
    int rowCount() const override { return table() ? table()->rowCount() : 0; }
    int selectedCellCount() const override { return table() ? table()->selectedCellCount() : 0; }
    int selectedColumnCount() const override { return table() ? table()->selectedColumnCount() : 0; }
    int selectedRowCount() const override { return table() ? table()->selectedRowCount() : 0; }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        return table() ? table()->selectedCells() : QList<QAccessibleInterface *>();
    }
    QList<int> selectedColumns() const override { return table() ? table()->selectedColumns() : QList<int>(); }
    QList<int> selectedRows() const override { return table() ? table()->selectedRows() : QList<int>(); }
    bool isColumnSelected(int column) const override
    {
        // A column past the end is answered here: in a view of 4 columns, column 4 gives false and
        // Qt's table is not asked.
        return table() && column >= 0 && column < columnCount() && table()->isColumnSelected(column);
    }
    bool isRowSelected(int row) const override
    {
        return table() && row >= 0 && row < rowCount() && table()->isRowSelected(row);
    }
    // False for a row outside the view, with the selection left as it was.
    bool selectRow(int row) override { return table() && row >= 0 && row < rowCount() && table()->selectRow(row); }
    bool selectColumn(int column) override
    {
        return table() && column >= 0 && column < columnCount() && table()->selectColumn(column);
    }
    bool unselectRow(int row) override { return table() && row >= 0 && row < rowCount() && table()->unselectRow(row); }
    bool unselectColumn(int column) override
    {
        return table() && column >= 0 && column < columnCount() && table()->unselectColumn(column);
    }
    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        // Qt delivers model changes to the interface it has registered for the view, which is this
        // wrapper; Qt's table needs them passed on to keep its record of cells in step with the
        // model.
        if (table()) table()->modelChange(event);
    }

private:
    // Fetched anew for each question and null when Qt's interface is gone or has no table, hence
    // the checks in the callers.
    QAccessibleTableInterface *table() const { return own() ? own()->tableInterface() : nullptr; }
    QAccessibleInterface *outside() const { return QAccessible::accessibleInterface(m_outside); }

    QAccessible::Id m_outside;
};

} // namespace

namespace accessible {

QAccessibleInterface *itemViewFactory(const QString &, QObject *object)
{
    // Null makes Qt go on to the factories installed before this one, which is how its own
    // interface can be reached without ending up here again.
    if (accessible::askingQtOwn() || !object) return nullptr;
    // The views Qt gives a table interface.
    if (!qobject_cast<QListView *>(object) && !qobject_cast<QTableView *>(object) && !qobject_cast<QTreeView *>(object))
        return nullptr;
    // The cast relies on the check above: all three accepted classes derive from
    // QAbstractItemView.
    auto *view = static_cast<QAbstractItemView *>(object);
    QAccessibleInterface *qtOwn = accessible::qtOwnInterface(view);
    if (!qtOwn) return nullptr;
    // Qt's registry takes ownership of the returned interface.
    return new ItemViewInterface(view, qtOwn);
}

} // namespace accessible
