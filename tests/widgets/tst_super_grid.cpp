/*
 * Checks dragging, deleting, edge scrolling and themed drawing of a SuperGrid on a clock the tests
 * move by hand, so no test waits for an animation. A fixture builds a shown grid of numbered
 * labels and counts the calls of the grid's update callback. A test starts a drag or a deletion,
 * advances the clock to before, within or after an animation, then compares the order of the
 * labels' object names with the expected one. The amounts advanced are therefore part of each
 * case: a shorter or longer step checks another phase.
 */
#include "common/timer_source.h"
#include "support/test_support.h"
#include "widgets/grid/super_grid.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// The object name keeps the index a tile was made with, so a list of names after a move tells
// which original went where. The labels have no parent here, so nothing frees them until a grid is
// built from the list.
QList<GridItem> tiles(int n)
{
    QList<GridItem> out;
    for (int i = 0; i < n; ++i) {
        auto *l = new QLabel(QStringLiteral("Widget %1").arg(i));
        l->setAlignment(Qt::AlignCenter);
        l->setObjectName(QString::number(i));
        out.append({1, 1, l});
    }
    return out;
}

QStringList names(const QList<GridItem> &items)
{
    QStringList out;
    for (const auto &i : items) out.append(i.child->objectName());
    return out;
}

// The clock is declared before the grid, so it is built first and destroyed last, and the grid
// lives entirely on manual time. The grid's callback captures this fixture, so a grid released
// from it must be gone before the fixture is.
struct GridFixture {
    ManualTimeScope time;
    int updates = 0;
    QList<GridItem> passed;
    std::unique_ptr<SuperGrid> grid;
    explicit GridFixture(int n)
    {
        passed = tiles(n);
        grid = std::make_unique<SuperGrid>(passed, 2, 0, 0, [this] { ++updates; });
        // Two columns of 100 and the 8 kept for badges make 208 across; two rows of 100 under the
        // same 8 make 216 down, which is room for four tiles.
        grid->resize(208, 208 + 8);
        grid->show();
        QCoreApplication::processEvents();
    }
    QPointF centre(int i) const { return grid->cellRect(i).center(); }
    // Hovers each target in turn and leaves the drag open, so the caller has to call endDrag().
    // The default 400 ms lets a hover take effect. An empty list starts the drag without moving
    // it.
    void drag(int from, const QList<int> &over, qint64 waitAfterEachMs = 400)
    {
        grid->startDrag(from, QPointF(10, 10));
        for (int t : over) {
            grid->dragTo(centre(t));
            time.source.advance(waitAfterEachMs);
        }
    }
};

} // namespace

class TestSuperGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsWithItsChildren()
    {
        GridFixture f(3);
        // Building the grid already reports once, so in the tests below a count of 1 means nothing
        // has been committed yet and 2 means one commit.
        QCOMPARE(f.updates, 1);
        QCOMPARE(names(f.grid->items()), (QStringList{"0", "1", "2"}));
        QCOMPARE(f.grid->items()[0].child, f.passed[0].child); // the very objects
        QCOMPARE(f.grid->cellRect(1), QRectF(100, 8, 100, 100)); // 8 kept for the badges
    }

    void reorder_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QList<int>>("over");
        QTest::addColumn<QStringList>("order");
        // The tile is taken out and put back at the hovered index: without 0 the order is 1, 2, 3,
        // and 0 at index 2 gives 1, 2, 0, 3.
        QTest::newRow("0 onto 2") << 0 << QList<int>{2} << QStringList{"1", "2", "0", "3"};
        QTest::newRow("3 onto 1") << 3 << QList<int>{1} << QStringList{"0", "3", "1", "2"};
        QTest::newRow("no hover: same order") << 1 << QList<int>{} << QStringList{"0", "1", "2", "3"};
    }
    void reorder()
    {
        QFETCH(int, from);
        QFETCH(QList<int>, over);
        QFETCH(QStringList, order);
        GridFixture f(4);
        f.drag(from, over);
        f.grid->endDrag();
        QVERIFY(f.grid->isDropAnimating());
        // Asked for before the clock moves, while the drop is still under way. The new order is
        // reported when the tile has landed, not when it is released, hence the count of 1 just
        // below.
        RouteResult landed = f.grid->isTransformCompleter();
        QVERIFY(!landed.isDone());
        QCOMPARE(f.updates, 1);
        f.time.source.advance(3000);
        QVERIFY(landed.isDone());
        QVERIFY(!f.grid->isDropAnimating());
        QCOMPARE(f.updates, 2); // replaced even when nothing moved
        QCOMPARE(names(f.grid->items()), order);
    }

    void lateHoverHasNoEffect()
    {
        GridFixture f(4);
        f.grid->startDrag(0, QPointF(10, 10));
        f.grid->dragTo(f.centre(3));
        f.time.source.advance(250); // released before the hover took effect
        f.grid->endDrag();
        // Long enough for a hover still pending at the release to show itself, if ending the drag
        // had not dropped it.
        f.time.source.advance(3000);
        QCOMPARE(names(f.grid->items()), (QStringList{"0", "1", "2", "3"}));
    }

    void twoQuickDeletionsBothStay()
    {
        GridFixture f(4);
        f.grid->deleteItem(1);
        f.time.source.advance(350); // faded; the others start sliding
        // The index still counts the tile that is leaving: 3 is the last of the original four,
        // although tile 1 has faded. Both removals then end in a single report, so the count goes
        // from 1 to 2.
        f.grid->deleteItem(3);      // within the first slide
        f.time.source.advance(100);
        QCOMPARE(f.updates, 1);
        f.time.source.advance(1000);
        QCOMPARE(names(f.grid->items()), (QStringList{"0", "2"}));
        QCOMPARE(f.updates, 2);
        QVERIFY(!f.grid->isDeleting());
        // Back to back, before the first has even faded.
        GridFixture g(3);
        g.grid->deleteItem(0);
        g.time.source.advance(50);
        g.grid->deleteItem(2);
        g.time.source.advance(2000);
        QCOMPARE(names(g.grid->items()), (QStringList{"1"}));
    }

    void deletingTheOnlyItem()
    {
        GridFixture f(1);
        f.grid->deleteItem(0);
        f.time.source.advance(1000);
        QVERIFY(f.grid->items().isEmpty());
        QCOMPARE(f.updates, 2);
        QCOMPARE(f.grid->heightForWidth(208), 8); // only the badge's reach
    }

    void noDragDuringDropOrDeletion()
    {
        GridFixture f(3);
        f.grid->deleteItem(2);
        f.time.source.advance(350);
        // A drag is refused while a deletion runs, which shows as a drag index of -1.
        f.grid->startDrag(0, QPointF());
        QCOMPARE(f.grid->dragIndex(), -1);
        f.grid->endDrag(); // nothing to end: commits nothing
        f.time.source.advance(1000);
        QCOMPARE(names(f.grid->items()), (QStringList{"0", "1"}));
    }

    // The dragged card floats in the window; it goes with the grid.
    void gridDestroyedMidDrag()
    {
        ManualTimeScope time;
        QWidget window;
        auto *grid = new SuperGrid(tiles(4), 2, 0, 0, [] {}, &window);
        grid->resize(208, 216);
        window.resize(300, 300);
        window.show();
        grid->startDrag(0, QPointF(10, 10));
        grid->dragTo(grid->cellRect(1).center());
        // Direct children only: the tiles still inside the grid are deeper and would otherwise be
        // counted too.
        const int floating = int(window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size());
        QCOMPARE(floating, 2); // the grid and the dragged card
        delete grid;
        QVERIFY(window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty());
    }

    void dragNearTheEdgeScrolls()
    {
        GridFixture f(12);
        QScrollArea area;
        area.resize(240, 200);
        // Twelve tiles in two columns are six rows, far taller than the 200 of the scroll area, so
        // there is something to scroll.
        f.grid->resize(208, f.grid->heightForWidth(208));
        // The scroll area takes ownership of its widget, so the fixture has to let go of the grid
        // or it would be deleted twice.
        area.setWidget(f.grid.release());
        area.show();
        auto *grid = static_cast<SuperGrid *>(area.widget());
        QCoreApplication::processEvents();
        grid->startDrag(0, QPointF(10, 10));
        // Close to the lower edge of the visible part, with the bar still at 0.
        grid->dragTo(QPointF(50, 190));
        f.time.source.advance(200);
        QVERIFY(area.verticalScrollBar()->value() > 0);
        grid->endDrag();
        f.time.source.advance(3000);
        // takeWidget() hands ownership back to the caller, so the grid is deleted here, while the
        // fixture its callback refers to still exists.
        delete area.takeWidget();
    }

    // Mid-drag in either theme: the grid is drawn in it.
    void dragFollowsTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void dragFollowsTheTheme()
    {
        QFETCH(bool, dark);
        // Set before the fixture, so that the grid is built in the theme it is to be drawn in.
        Theme::setApplication(ThemeData::fromSeed(0xFF6750A4, color::SchemeVariant::tonalSpot, dark));
        GridFixture f(5);
        QWidget page;
        page.setAutoFillBackground(true);
        page.setPalette(Theme::application().palette());
        f.grid->setParent(&page);
        f.grid->setGeometry(16, 16, 328, 400);
        page.resize(360, 440);
        page.show();
        f.drag(0, {2});
        // Leaves the card away from the cell it hovered, so the picture is taken with the drag
        // still open.
        f.grid->dragTo(QPointF(200, 300));
        QCoreApplication::processEvents();
        const double lightness = testsupport::drawnLightness(page);
        QVERIFY2(dark ? lightness < 0.4 : lightness > 0.6, qPrintable(QString::number(lightness)));
        f.grid->endDrag();
        f.time.source.advance(3000);
        // The page is destroyed before the fixture and would delete its child, which the fixture's
        // pointer owns as well. Without a parent the grid has one owner again.
        f.grid->setParent(nullptr);
        Theme::setApplication(ThemeData::fromSeed(0xFF6750A4, color::SchemeVariant::tonalSpot, false));
    }
};

DOVRIN_TEST_MAIN(TestSuperGrid)
#include "tst_super_grid.moc"
