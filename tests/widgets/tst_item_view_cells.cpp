// What a screen reader asking an item view about its cells gets: a list, a
// table, a tree and the lists that drop-downs open, asked about places
// outside them (past the last row or column, negative, far off, or rows
// that went since the reader counted them). The desktop bridge asks the
// view for the cell there and reads its answers without looking whether
// there was one, so every place gives a cell that answers, and one that
// is not there answers: not selected, spanning nothing. The rows, names and
// selection inside stay as they were.
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QListView>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>
#include <optional>

#include "support/test_support.h"

#include "widgets/outlined_combo_box.h"

namespace tst_item_view_cells {
enum class View { dropDown, dropDownOpen, emptyDropDown, list, listEmptied, table, tree };
} // namespace tst_item_view_cells

using namespace tst_item_view_cells;
Q_DECLARE_METATYPE(tst_item_view_cells::View)

class TestItemViewCells : public QObject {
    Q_OBJECT

    // The choices of the full views.
    const QStringList m_choices{QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")};

    static QStandardItemModel *grid(QObject *parent, int rows, int columns)
    {
        auto *model = new QStandardItemModel(rows, columns, parent);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) model->setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
        return model;
    }

private Q_SLOTS:
    void cellsAnsweredAtAnyPlace_data()
    {
        QTest::addColumn<View>("view");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("drop-down, closed") << View::dropDown << 3 << 1;
        QTest::newRow("drop-down, open") << View::dropDownOpen << 3 << 1;
        QTest::newRow("hidden drop-down, empty") << View::emptyDropDown << 0 << 1;
        QTest::newRow("list") << View::list << 3 << 1;
        QTest::newRow("list emptied since counted") << View::listEmptied << 0 << 1;
        QTest::newRow("table with headers") << View::table << 2 << 3;
        QTest::newRow("tree with a header") << View::tree << 2 << 2;
    }
    void cellsAnsweredAtAnyPlace()
    {
        QFETCH(View, view);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QWidget window;
        window.resize(400, 300);
        auto *layout = new QVBoxLayout(&window);
        QAbstractItemView *itemView = nullptr;
        QComboBox *box = nullptr;
        QStringListModel *listModel = nullptr;
        switch (view) {
        case View::dropDown:
        case View::dropDownOpen: {
            auto *outlined = new OutlinedComboBox(QStringLiteral("Priority"));
            outlined->addItems(m_choices);
            box = outlined;
            break;
        }
        case View::emptyDropDown:
            box = new QComboBox;
            break;
        case View::list:
        case View::listEmptied: {
            auto *list = new QListView;
            listModel = new QStringListModel(m_choices, list);
            list->setModel(listModel);
            itemView = list;
            break;
        }
        case View::table: {
            auto *table = new QTableView;
            table->setModel(grid(table, rows, columns));
            itemView = table;
            break;
        }
        case View::tree: {
            auto *tree = new QTreeView;
            tree->setModel(grid(tree, rows, columns));
            itemView = tree;
            break;
        }
        }
        if (box) {
            layout->addWidget(box);
            itemView = box->view();
        } else {
            layout->addWidget(itemView);
        }
        if (rows > 1) {
            if (box) box->setCurrentIndex(1);
            else itemView->setCurrentIndex(itemView->model()->index(1, 0));
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (view == View::emptyDropDown) box->hide();
        if (view == View::dropDownOpen) {
            box->showPopup();
            QTRY_VERIFY_WITH_TIMEOUT(box->view()->isVisible(), testsupport::kWaitLimitMs);
        }

        // A drop-down's list is reached as a reader reaches it: the
        // drop-down's first child.
        QAccessibleInterface *node = nullptr;
        if (box) {
            QAccessibleInterface *boxNode = QAccessible::queryAccessibleInterface(box);
            QVERIFY(boxNode);
            node = boxNode->child(0);
        } else {
            node = QAccessible::queryAccessibleInterface(itemView);
        }
        QVERIFY(node);
        QCOMPARE(node->object(), itemView);
        QAccessibleTableInterface *table = node->tableInterface();
        QVERIFY(table);
        if (view == View::listEmptied) {
            QCOMPARE(table->rowCount(), 3);
            listModel->setStringList({});
        }
        QCOMPARE(table->rowCount(), rows);
        QCOMPARE(table->columnCount(), columns);

        // Inside, the cells are Qt's as they were: named by their rows, the
        // chosen one selected, each the view's child.
        const bool named = view != View::table && view != View::tree;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                QAccessibleInterface *cell = table->cellAt(row, column);
                QVERIFY(cell && cell->isValid() && cell->tableCellInterface());
                QCOMPARE(cell->text(QAccessible::Name),
                         named ? m_choices[row] : QStringLiteral("r%1c%2").arg(row).arg(column));
                QCOMPARE(cell->tableCellInterface()->rowIndex(), row);
                QCOMPARE(cell->tableCellInterface()->columnIndex(), column);
                QCOMPARE(cell->tableCellInterface()->isSelected(),
                         itemView->selectionModel()->isSelected(itemView->model()->index(row, column, itemView->rootIndex())));
                QCOMPARE(cell->parent(), node);
                QVERIFY(node->indexOfChild(cell) >= 0);
                // (Qt's tree counts its header row one way here, another there.)
                if (view != View::tree) QCOMPARE(node->child(node->indexOfChild(cell)), cell);
            }
        }
        if (view == View::dropDownOpen || view == View::list) {
            QCOMPARE(table->selectedRows(), QList<int>{1});
            QVERIFY(table->isRowSelected(1));
            // Chosen by a reader: the view's selection follows.
            QVERIFY(table->selectRow(2));
            QVERIFY(itemView->selectionModel()->isRowSelected(2, itemView->rootIndex()));
        }

        const QList<QPoint> places{{0, rows}, {columns, 0}, {-1, -1}, {0, -1}, {-1, 0}, {columns, rows}, {1000, 1000}};
        for (const QPoint &place : places) {
            const int row = place.y();
            const int column = place.x();
            const QByteArray where = QStringLiteral("row %1, column %2").arg(row).arg(column).toUtf8();
            QAccessibleInterface *cell = table->cellAt(row, column);
            QVERIFY2(cell, where.constData());
            QAccessibleTableCellInterface *answers = cell->tableCellInterface();
            QVERIFY2(answers, where.constData());
            QVERIFY2(!answers->isSelected(), where.constData());
            QVERIFY2(answers->rowExtent() == 0 && answers->columnExtent() == 0, where.constData());
            QVERIFY2(answers->rowIndex() == -1 && answers->columnIndex() == -1, where.constData());
            // Not a node a reader is handed, nor one of the view's.
            QVERIFY2(!cell->isValid(), where.constData());
            QVERIFY2(node->indexOfChild(cell) == -1, where.constData());
        }
        for (const int row : {-1, rows, 1000}) {
            QVERIFY2(!table->isRowSelected(row), qPrintable(QString::number(row)));
            QVERIFY2(!table->selectRow(row), qPrintable(QString::number(row)));
        }
        for (const int column : {-1, columns, 1000}) {
            QVERIFY2(!table->isColumnSelected(column), qPrintable(QString::number(column)));
            QVERIFY2(!table->unselectColumn(column), qPrintable(QString::number(column)));
        }
        // Indexes counted row by row, as a reader turns an index into a place.
        for (const int index : {-1, node->childCount(), 1000}) {
            QVERIFY2(!node->child(index), qPrintable(QString::number(index)));
            const int row = index / columns;
            const int column = index % columns;
            QAccessibleInterface *cell = table->cellAt(row, column);
            QVERIFY2(cell && cell->tableCellInterface() && !cell->tableCellInterface()->isSelected(),
                     qPrintable(QString::number(index)));
        }

        // The view takes its interfaces with it.
        const QAccessible::Id nodeId = QAccessible::uniqueId(node);
        const QAccessible::Id outsideId = QAccessible::uniqueId(table->cellAt(-1, -1));
        std::optional<QAccessible::Id> cellId;
        // (Qt's tree makes its cells anew at each question and keeps none.)
        if (rows > 0 && view != View::tree) cellId = QAccessible::uniqueId(table->cellAt(0, 0));
        if (box) box->hidePopup();
        QWidget *owner = box ? static_cast<QWidget *>(box) : itemView;
        delete owner;
        QVERIFY(!QAccessible::accessibleInterface(nodeId));
        QVERIFY(!QAccessible::accessibleInterface(outsideId));
        if (cellId) QVERIFY(!QAccessible::accessibleInterface(*cellId));
    }
};

DOVRIN_TEST_MAIN(TestItemViewCells)
#include "tst_item_view_cells.moc"
