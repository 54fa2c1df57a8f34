/*
 * Checks pure layout and state code with fixed numbers, without creating a widget. The geometry
 * tests pass sizes in and compare the returned rectangles, arcs or hit results, so each expected
 * value can be worked out by hand. The model tests drive one object through a sequence of calls,
 * and there the order matters: a later check relies on the state the earlier calls left. Slots
 * whose names end in _data fill a table, and Qt Test runs the slot of the same name once for each
 * row.
 */
#include "common/geometry/color_wheel.h"
#include "common/geometry/motion.h"
#include "common/geometry/donut.h"
#include "common/geometry/editable_grid.h"
#include "common/geometry/span_grid.h"
#include "common/input_list_model.h"
#include "support/test_support.h"

#include <cmath>
#include <numbers>

using spangrid::Span;

namespace {
// Each pair is columns across and cells down. A second number of 0 or less becomes nullopt,
// meaning that the item has no cell count and takes its height from elsewhere.
std::vector<Span> spans(std::initializer_list<std::pair<int, int>> cells)
{
    std::vector<Span> out;
    for (auto [cross, main] : cells) out.push_back({cross, main > 0 ? std::optional<int>(main) : std::nullopt});
    return out;
}
QList<int> ints(std::initializer_list<int> v) { return QList<int>(v); }
} // namespace

class TestWidgetGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- span grid ----
    void spanGridPlacesByHighestFreeRun()
    {
        // 72 split over two columns gives a stride of 36. The first item is one column wide and
        // two cells tall, so it fills the left column to 72; the other two then stack on the right
        // at 0 and 36.
        const auto l = spangrid::layout(72, 2, 0, 0, spans({{1, 2}, {1, 1}, {1, 1}}), {});
        QCOMPARE(l.stride, 36.0);
        QCOMPARE(l.rects[0], QRectF(0, 0, 36, 72));
        QCOMPARE(l.rects[1], QRectF(36, 0, 36, 36));
        QCOMPARE(l.rects[2], QRectF(36, 36, 36, 36));
        QCOMPARE(l.contentSize, QSizeF(72, 72));
    }

    void spanGridOrigin_data()
    {
        QTest::addColumn<std::vector<double>>("heights");
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("y");
        // Heights are how far each column is filled. 100.5 and 100 differ by less than a pixel, so
        // the leftmost column wins, and y is that column's own 100.5 rather than the lower 100.
        QTest::newRow("within a pixel counts as level") << std::vector<double>{100.5, 100} << 1 << 0 << 100.5;
        QTest::newRow("two pixels lower wins") << std::vector<double>{102, 100} << 1 << 1 << 100.0;
        // A span of 2 has to clear the taller of its columns. Columns 0 and 1 reach 10, and so do
        // columns 1 and 2; the tie goes to the left, and the hole under column 0 stays empty.
        QTest::newRow("no run at the lowest level") << std::vector<double>{0, 10, 10} << 2 << 0 << 10.0;
        QTest::newRow("run at the right") << std::vector<double>{20, 0, 0} << 2 << 1 << 0.0;
        // With a span of all three columns there is one place to start, column 0, below the
        // tallest column: max(5, 0, 3) = 5.
        QTest::newRow("full span") << std::vector<double>{5, 0, 3} << 3 << 0 << 5.0;
    }
    void spanGridOrigin()
    {
        QFETCH(std::vector<double>, heights);
        QFETCH(int, span);
        QFETCH(int, column);
        QFETCH(double, y);
        QCOMPARE(spangrid::findOrigin(heights, span), (spangrid::Origin{column, y}));
    }

    void spanGridEdges()
    {
        // Too wide a span covers every column.
        auto l = spangrid::layout(90, 3, 0, 10, spans({{5, 1}}), {});
        // The height is compared with the stride the layout reports, because one cell is one
        // stride tall while the width is clamped to the full 90.
        QCOMPARE(l.rects[0], QRectF(0, 0, 90, l.stride));
        // No count: one column, own height; spacing between stacked items.
        l = spangrid::layout(100, 2, 8, 0, {Span{}, Span{1, {}}, Span{1, {}}},
                             [](int i, double) { return 10.0 + i; });
        // The callback gives heights of 10, 11 and 12. The third item goes to column 0, since 10 +
        // 8 = 18 is above the 11 + 8 = 19 of column 1. It ends at 18 + 12 = 30, and the content
        // height does not count the spacing after it.
        QCOMPARE(l.rects[0], QRectF(0, 0, 50, 10));
        QCOMPARE(l.rects[1], QRectF(50, 0, 50, 11));
        QCOMPARE(l.rects[2], QRectF(0, 18, 50, 12));
        QCOMPARE(l.contentSize.height(), 30.0);
        // An empty grid is minus one spacing tall: the widget clamps it.
        l = spangrid::layout(100, 2, 8, 8, {}, {});
        QCOMPARE(l.contentSize, QSizeF(100, -8));
        // Fewer than one column places nothing instead of dividing by zero.
        l = spangrid::layout(100, 0, 8, 8, spans({{1, 1}}), {});
        // The result still holds one rectangle per item, a null one here, so a caller may index it
        // by item without checking the column count.
        QCOMPARE(l.rects.size(), size_t(1));
        QVERIFY(l.rects[0].isNull());
        QCOMPARE(l.contentSize, QSizeF());
    }

    // ---- donut ----
    void donutShares_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<double>>("shares"); // of the available angle
        // Two steps each add one: a DonutChartData holds its input plus 1, and interpolate adds 1
        // again. 0 therefore counts as 2 and 2 counts as 4, which gives shares of 1/3 and 2/3. A
        // zero segment so keeps a visible arc.
        QTest::newRow("upload 0, download 2 split 2 : 4") << QList<double>{0, 2} << QList<double>{1.0 / 3, 2.0 / 3};
        QTest::newRow("two zeros halve") << QList<double>{0, 0} << QList<double>{0.5, 0.5};
        QTest::newRow("one segment") << QList<double>{99} << QList<double>{1.0};
    }
    void donutShares()
    {
        QFETCH(QList<double>, values);
        QFETCH(QList<double>, shares);
        QList<DonutChartData> data;
        for (double v : values) data.append(DonutChartData(v, Qt::red));
        // Interpolating a list with itself at 0 applies the same value transform that a drawn
        // frame gets, without any movement.
        const auto g = donut::compute(QSizeF(200, 100), donut::interpolate(data, data, 0), 10);
        // The shorter side of 100 less the stroke of 10 leaves a circle of 90, so that half the
        // stroke fits on either side of the line. Centring it gives x = (200 - 90) / 2 = 55 and y
        // = 5.
        QCOMPARE(g.circle, QRectF(55, 5, 90, 90)); // shorter side, centred
        // One gap per segment comes off the full turn before the rest is shared out, so even a
        // single segment leaves a gap.
        const double available = 2 * std::numbers::pi - values.size() * g.gap;
        QCOMPARE(g.arcs.size(), size_t(values.size()));
        // Angles start at 12 o'clock, which is -π/2. The first arc begins half a gap later, so the
        // gap between the last and the first segment is centred on the top.
        QVERIFY(std::abs(g.arcs[0].start - (-std::numbers::pi / 2 + g.gap / 2)) < 1e-9);
        double end = g.arcs[0].start;
        for (qsizetype i = 0; i < shares.size(); ++i) {
            QVERIFY(std::abs(g.arcs[size_t(i)].sweep / available - shares[i]) < 1e-9);
            QVERIFY(std::abs(g.arcs[size_t(i)].start - end) < 1e-9);
            end += g.arcs[size_t(i)].sweep + g.gap;
        }
        QVERIFY(std::abs(end - g.arcs[0].start - 2 * std::numbers::pi) < 1e-9); // closes the turn
    }

    void donutDrawsNothing()
    {
        const QList<DonutChartData> one{DonutChartData(1, Qt::red)};
        QVERIFY(donut::compute(QSizeF(100, 100), {}, 10).arcs.empty());
        // An input of -1 is held as 0, so the values add up to nothing and there is no share to
        // compute.
        QVERIFY(donut::compute(QSizeF(100, 100), {DonutChartData(-1, Qt::red)}, 10).arcs.empty());
        // Smaller than its stroke: no circle to draw on, no NaN gap.
        const auto tiny = donut::compute(QSizeF(12, 12), one, 10);
        QVERIFY(tiny.arcs.empty());
        QVERIFY(!std::isnan(tiny.gap));
        QVERIFY(donut::compute(QSizeF(0, 0), one, 10).arcs.empty());
    }

    void donutInterpolatesOnLogScale()
    {
        const QList<DonutChartData> from{DonutChartData(9, Qt::red), DonutChartData(0, Qt::blue)};
        const QList<DonutChartData> to{DonutChartData(999, Qt::green), DonutChartData(0, Qt::blue)};
        QCOMPARE(donut::interpolate(from, to, 0)[0].value(), 10.0 + 1);
        // Halfway between 10 and 1000 on a log scale is 100.
        QVERIFY(std::abs(donut::interpolate(from, to, 0.5)[0].value() - 101) < 1e-9);
        // Only the value is blended. The colour is the target's as soon as the animation runs, so
        // red does not fade into green.
        QCOMPARE(donut::interpolate(from, to, 0.5)[0].color, QColor(Qt::green));
        // Different lengths jump to the new list.
        QCOMPARE(donut::interpolate(from, to.mid(0, 1), 0.3), to.mid(0, 1));
        QCOMPARE(donut::expTransform(0), 0.0);
        QCOMPARE(donut::expTransform(2), 10.0);
        QCOMPARE(DonutChartData(0, Qt::red).toString(), QStringLiteral("DonutChartData{_value: 1}"));
    }

    // ---- colour wheel ----
    void colorWheelHitRegions_data()
    {
        // Box 250: ring 105..125, square half-side (105 − 8) / √2 ≈ 68.59.
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<bool>("shade");
        QTest::addColumn<bool>("track");
        // The square's corners lie on a circle 8 inside the ring, so half its diagonal is 97 and
        // half its side is 97 / √2.
        const double h = (105 - 8) / std::numbers::sqrt2;
        QTest::newRow("centre") << QPointF(0, 0) << true << false;
        // The corner is tested 0.01 inside the edge, so that rounding in h cannot decide the
        // result. The next row shows that the edge itself no longer counts.
        QTest::newRow("square corner") << QPointF(h - 0.01, -(h - 0.01)) << true << false;
        QTest::newRow("square edge is out") << QPointF(h, 0) << false << false;
        // 100 is beyond the square's 68.59 but short of the ring's 105, so a press there takes
        // hold of neither.
        QTest::newRow("gap") << QPointF(100, 0) << false << false;
        // Both ring radii belong to the ring: exactly 105 and exactly 125 are hits, while 125.5 is
        // a miss.
        QTest::newRow("inner ring edge") << QPointF(105, 0) << false << true;
        QTest::newRow("outer ring edge") << QPointF(0, -125) << false << true;
        QTest::newRow("outside") << QPointF(0, 125.5) << false << false;
    }
    void colorWheelHitRegions()
    {
        QFETCH(QPointF, offset);
        QFETCH(bool, shade);
        QFETCH(bool, track);
        colorwheel::PaletteModel m(QColor::fromHsvF(0.5f, 0.5f, 0.5f));
        const double hue = m.hue();
        // The offset is measured from the centre of the box, with y growing downwards, and not
        // from its top left corner.
        const bool changed = m.onStart(offset, QSizeF(250, 250));
        QCOMPARE(m.draggingShade(), shade);
        QCOMPARE(m.draggingTrack(), track);
        QCOMPARE(changed, shade || track);
        if (!changed) QCOMPARE(m.hue(), hue);
    }

    void colorWheelDrags()
    {
        const QSizeF box(250, 250);
        colorwheel::PaletteModel m(QColor(0, 0, 0, 100));
        // Ring at 3 o'clock is hue 0; just above it, just under 360.
        QVERIFY(m.onStart(QPointF(115, 0), box));
        // A hue of exactly 0 is expected here, not 360. Half a pixel higher the angle is about
        // -0.25°, which has to wrap to about 359.75.
        QCOMPARE(m.hue(), 0.0);
        QVERIFY(m.onUpdate(QPointF(115, -0.5), box));
        QVERIFY(m.hue() > 359 && m.hue() < 360);
        // A ring drag into the middle still steers the hue by angle.
        QVERIFY(m.onUpdate(QPointF(-1, 0), box));
        QCOMPARE(m.hue(), 180.0);
        m.onEnd();
        // A shade drag leaving the square pins saturation and value.
        QVERIFY(m.onStart(QPointF(0, 0), box));
        // The centre of the square is half saturation and half value. Saturation grows to the
        // right and value falls downwards, which is why the far bottom right gives 1 and 0 below.
        QCOMPARE(m.saturation(), 0.5);
        QCOMPARE(m.value(), 0.5);
        QVERIFY(m.onUpdate(QPointF(400, 400), box));
        QCOMPARE(m.saturation(), 1.0);
        QCOMPARE(m.value(), 0.0);
        // Value 0: the hue is kept, the alpha survives.
        QCOMPARE(m.hue(), 180.0);
        // The alpha is handed to color() by the caller. The hue has to live in the model itself,
        // because black as a QColor carries no hue to read back.
        QCOMPARE(m.color(100).alpha(), 100);
        m.onEnd();
        QVERIFY(!m.draggingShade() && !m.draggingTrack());
        // A non-square box takes the shorter side, centred.
        const auto g = colorwheel::geometry(QSizeF(400, 250));
        QCOMPARE(g.centre, QPointF(200, 125));
        QCOMPARE(g.innerRadius, 105.0);
        // Under 56 px there is no square: nothing is drawn or picked.
        QVERIFY(colorwheel::geometry(QSizeF(55, 55)).isEmpty());
        // Half of 50 is 25; less 20 for the ring and 8 for the margin that is below zero, so even
        // a press in the exact centre is refused.
        QVERIFY(!m.onStart(QPointF(0, 0), QSizeF(50, 50)));
    }

    // ---- curves ----
    void curves()
    {
        QCOMPARE(motion::easeInOut.transform(0), 0.0);
        QCOMPARE(motion::easeInOut.transform(1), 1.0);
        QVERIFY(std::abs(motion::easeInOut.transform(0.5) - 0.5) < 1e-6);
        QVERIFY(motion::easeIn.transform(0.25) < 0.25);
        // flipped(t) mirrors the curve in both directions, 1 - transform(1 - t), so 0.3 is
        // compared with the plain curve at 0.7.
        QVERIFY(std::abs(motion::fastOutSlowIn.flipped(0.3) - (1 - motion::fastOutSlowIn.transform(0.7))) < 1e-12);
        // With mass 1, stiffness 100 and damping 10, critical damping would be 2·√100 = 20, so
        // this spring swings past its target. Its first peak comes at π / √75 ≈ 0.36 s, close to
        // the 0.35 sampled below.
        motion::Spring s(1, 100, 10, 0, 1, 0, {});
        QCOMPARE(s.x(0), 0.0);
        QVERIFY(s.x(0.35) > 1.0); // under-damped: it overshoots before landing
        const double t = s.settleTime();
        QVERIFY(t > 0.3 && t < 2.0);
        QVERIFY(std::abs(s.x(t) - 1) < 0.5);
    }

    // ---- editable grid ----
    void gridReorder_data()
    {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<QList<int>>("hovers");
        QTest::addColumn<QList<int>>("committed");
        // Taking 0 out leaves 1, 2, 3; putting it back at the slot item 2 had, slot 2, gives 1, 2,
        // 0, 3.
        QTest::newRow("0 onto 2") << 0 << ints({2}) << ints({1, 2, 0, 3});
        QTest::newRow("3 onto 1") << 3 << ints({1}) << ints({0, 3, 1, 2});
        QTest::newRow("no hover keeps the order") << 1 << ints({}) << ints({0, 1, 2, 3});
        // A hover names an item by its original index, not a slot. After the hover on 3 the order
        // is 1, 2, 3, 0; item 1 now sits in slot 0, so hovering it brings 0 back to the front.
        QTest::newRow("over and back") << 0 << ints({3, 1}) << ints({0, 1, 2, 3});
        QTest::newRow("hover onto itself") << 2 << ints({2}) << ints({0, 1, 2, 3});
    }
    void gridReorder()
    {
        QFETCH(int, dragged);
        QFETCH(QList<int>, hovers);
        QFETCH(QList<int>, committed);
        editablegrid::Model m(4);
        // The cells have to be measured before the hovers, as a hover on an unmeasured grid is
        // refused.
        m.setMeasurements(std::vector<QSizeF>(4, QSizeF(10, 10)), {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, QSizeF(40, 10));
        QVERIFY(m.startDrag(dragged));
        for (int h : hovers) m.hover(h);
        QCOMPARE(m.order(), committed);
        QCOMPARE(m.endDrag(), std::optional<QList<int>>(committed));
    }

    void gridDropOutOfRangeCommitsNothing()
    {
        editablegrid::Model m(3);
        QVERIFY(!m.startDrag(3));
        QVERIFY(!m.startDrag(-1));
        // Both refused starts leave no drag behind, so ending one yields nullopt, which differs
        // from committing an unchanged order.
        QCOMPARE(m.endDrag(), std::nullopt);
        // A hover before the cells were measured does not move anything.
        QVERIFY(m.startDrag(0));
        QVERIFY(!m.hover(2));
        m.setMeasurements(std::vector<QSizeF>(3, QSizeF(10, 10)), {{0, 0}, {10, 0}, {20, 0}}, QSizeF(30, 10));
        // The order under way has three entries and no longer fits a list of two, so the reset
        // drops the drag and nothing is committed.
        m.reset(2); // the list shrank under the drag
        QCOMPARE(m.endDrag(), std::nullopt);
    }

    void gridTwoQuickDeletionsBothStay()
    {
        editablegrid::Model m(4);
        QVERIFY(m.beginDelete(1));
        QVERIFY(m.beginDelete(3)); // cuts the first slide short
        QVERIFY(!m.beginDelete(3));
        // A deleted item leaves the order at once, while its slide still runs. The numbers that
        // remain are the original indices and are not renumbered.
        QCOMPARE(m.order(), ints({0, 2}));
        QVERIFY(!m.hover(1)); // an item on its way out takes no hover
        QVERIFY(!m.startDrag(0)); // no drag while the gap closes
        QCOMPARE(m.commitDeletes(), ints({0, 2}));
        editablegrid::Model only(1);
        only.beginDelete(0);
        // Deleting the last item commits an empty list.
        QCOMPARE(only.commitDeletes(), ints({}));
    }

    void gridPredictsSlides()
    {
        // Two columns of 36 in a 72 wide grid: one tall item and two small.
        const std::vector<QSizeF> sizes{{36, 72}, {36, 36}, {36, 36}};
        auto pos = editablegrid::predictLayout(ints({0, 1, 2}), sizes, QSizeF(72, 72), 0, 0);
        QCOMPARE(pos, (std::vector<QPointF>{{0, 0}, {36, 0}, {36, 36}}));
        pos = editablegrid::predictLayout(ints({1, 0, 2}), sizes, QSizeF(72, 72), 0, 0);
        // Positions come back by slot, not by item. Item 1 is first at the origin, the tall item 0
        // follows at (36, 0), and item 2 goes under item 1 at (0, 36).
        QCOMPARE(pos, (std::vector<QPointF>{{0, 0}, {36, 0}, {0, 36}}));
        // Spacing: four items of 32 in a 72 grid with gaps of 8.
        pos = editablegrid::predictLayout(ints({0, 1, 2, 3}), std::vector<QSizeF>(4, QSizeF(32, 32)), QSizeF(72, 72),
                                          8, 8);
        // Two items of 32 and a gap of 8 make up the 72, so the second column and the second row
        // both start at 32 + 8 = 40.
        QCOMPARE(pos, (std::vector<QPointF>{{0, 0}, {40, 0}, {0, 40}, {40, 40}}));
        editablegrid::Model m(3);
        m.setMeasurements(sizes, {{0, 0}, {36, 0}, {36, 36}}, QSizeF(72, 72));
        QVERIFY(m.startDrag(0));
        QVERIFY(m.hover(1));
        const auto t = m.targets(0, 0);
        // Targets are offsets from the measured place, indexed by item. Item 1 moves from x = 36
        // to 0, which is -36, while the dragged item 0 moves the other way.
        QCOMPARE(t[1], std::optional<QPointF>(QPointF(-36, 0)));
        QCOMPARE(t[0], std::optional<QPointF>(QPointF(36, 0)));
        QCOMPARE(m.targetOffset(0, 0), QPointF(36, 0));
    }

    // ---- list and map pages ----
    void listModel()
    {
        auto m = InputListModel::forList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // Drag 0 to the end of three rows: reported 3, lands at 2.
        m.reorder(0, 3);
        // The target row is counted before the row is taken out, so a downward move lands one
        // lower than reported. Moving up needs no such correction: 2 to 0 restores the order.
        QCOMPARE(m.resultList(), (QStringList{"b", "c", "a"}));
        QVERIFY(m.hasChanges());
        m.reorder(2, 0);
        QVERIFY(!m.hasChanges());
        // Edit to the same text: accepted, no change.
        const quint64 b = m.rows()[1].id;
        // nullptr means no conflict. The id passed along exempts the row being edited, otherwise
        // its own text would clash with itself.
        QCOMPARE(m.conflict(QStringLiteral("b"), b), nullptr);
        QVERIFY(m.conflict(QStringLiteral("a"), b) != nullptr);
        QVERIFY(m.conflict(QStringLiteral("c")) != nullptr);
        m.edit(b, QStringLiteral("b"));
        QVERIFY(!m.hasChanges());
        // Select all toggles; back with a selection only clears it.
        m.toggleSelected(b);
        // With one of three rows selected, the toggle completes the selection; only a full
        // selection is cleared by it.
        m.toggleSelectAll();
        QCOMPARE(m.selection().size(), 3);
        m.toggleSelectAll();
        QVERIFY(!m.isSelecting());
        m.toggleSelected(b);
        // false means that the call was used up by clearing the selection; true means that nothing
        // was left to clear and the page may close.
        QVERIFY(!m.back());
        QVERIFY(!m.isSelecting());
        QVERIFY(m.back());
        QCOMPARE(m.resultList(), (QStringList{"a", "b", "c"}));
    }

    void listModelDuplicateRowsStayApart()
    {
        auto m = InputListModel::forList({QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("y")});
        // Rows are picked by id, so of the two equal texts just the second one goes.
        m.toggleSelected(m.rows()[1].id);
        m.deleteSelected();
        QCOMPARE(m.resultList(), (QStringList{"x", "y"}));
        m.edit(m.rows()[0].id, QStringLiteral("z"));
        QCOMPARE(m.resultList(), (QStringList{"z", "y"}));
        m.toggleSelectAll();
        m.deleteSelected();
        QVERIFY(m.isEmpty());
        QVERIFY(m.hasChanges());
        m.reset();
        QCOMPARE(m.resultList(), (QStringList{"x", "x", "y"}));
    }

    void mapModelCountsAnEditAsChange()
    {
        auto m = InputListModel::forMap({{QStringLiteral("k1"), QStringLiteral("v")}, {QStringLiteral("k2"), QStringLiteral("v")}});
        const quint64 k1 = m.rows()[0].id;
        QCOMPARE(m.conflict(QStringLiteral("k1"), k1), nullptr);
        QVERIFY(m.conflict(QStringLiteral("k2"), k1) != nullptr);
        m.edit(k1, QStringLiteral("k1"), QStringLiteral("v"));
        // Unlike in a list, saving a map entry with the same key and value already counts as a
        // change.
        QVERIFY(m.hasChanges());
        m.reset();
        // Of two rows, 0 to 2 puts k1 last and 1 to 0 brings it back. The order is compared with
        // the original, so the round trip leaves no change.
        m.reorder(0, 2);
        m.reorder(1, 0);
        QVERIFY(!m.hasChanges());
        m.add(QStringLiteral("k3"), QStringLiteral("v")); // values may repeat
        QCOMPARE(m.resultMap().size(), 3);
        QCOMPARE(m.resultMap().last(), qMakePair(QStringLiteral("k3"), QStringLiteral("v")));
    }
};

DOVRIN_TEST_CORE_MAIN(TestWidgetGeometry)
#include "tst_widget_geometry.moc"
