/*
 * Opens sheets through showSheet() and showExtend() and checks what the window's overlay host then
 * has on top: the kind of route, its geometry, and how it closes. The window's width at opening
 * decides the presentation, so openWindow() comes before a sheet is shown. Animations run on a
 * manual clock and stand still until settle() moves it, which lets a test look at a sheet closed,
 * halfway or fully open. The RouteResult a call returns tells whether the sheet was closed and
 * with what value. The scaffold's buttons and title are also tested alone, without a window.
 */
#include "common/timer_source.h"
#include "support/test_support.h"
#include "widgets/buttons.h"
#include "widgets/curves.h"
#include "widgets/scaffold.h"
#include "widgets/sheets.h"

#include <QLabel>

namespace {

// Content that fills whatever room it gets.
QWidget *filling()
{
    auto *w = new QLabel(QStringLiteral("fills"));
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return w;
}

// Content whose own hint is far narrower than any sheet: a short label
// that does not ask for more room.
QWidget *narrowHint()
{
    auto *w = new QLabel(QStringLiteral("."));
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return w;
}

// The fixed height makes the height of a sheet predictable: 40 and 200 stay under the limit of an
// 800-high window, 2000 goes well past it.
QWidget *shortBody(int h)
{
    auto *w = new QLabel(QStringLiteral("short"));
    w->setFixedHeight(h);
    return w;
}

} // namespace

class TestSheets : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ManualTimeScope> m_time;

    // Looked up from the current window at each call, so openWindow() must have run first in the
    // test.
    OverlayHost *host() { return OverlayHost::of(m_window.get()); }
    void openWindow(int w, int h)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(w, h);
        m_window->show();
    }
    // One large step carries an opening or closing animation to its end; the loop turn then
    // delivers the events it caused. Without this call a sheet stays at the position it was opened
    // in.
    void settle()
    {
        m_time->source.advance(1000);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void init() { m_time = std::make_unique<ManualTimeScope>(); }
    // The events left over from taking down the window are handled while the manual clock is still
    // in place, which is why the loop turns between the two resets.
    void cleanup()
    {
        m_window.reset();
        QCoreApplication::processEvents();
        m_time.reset();
    }

    void viewModeByWidth_data()
    {
        // The rows stand on both sides of each limit, and the limits are inclusive: 600 is still
        // mobile and 840 still laptop.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("mode");
        QTest::newRow("600 mobile") << 600 << int(ViewMode::mobile);
        QTest::newRow("601 laptop") << 601 << int(ViewMode::laptop);
        QTest::newRow("840 laptop") << 840 << int(ViewMode::laptop);
        QTest::newRow("841 desktop") << 841 << int(ViewMode::desktop);
    }
    void viewModeByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, mode);
        QCOMPARE(int(viewModeForWidth(width)), mode);
    }

    // What each entry point opens, by window width.
    void presentationByWidth_data()
    {
        // Up to 600 the two entry points differ, a bottom sheet against a full page. From 601 both
        // open a side sheet.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("extend");
        QTest::addColumn<int>("sheetType");
        QTest::addColumn<QString>("routeClass");
        QTest::newRow("sheet at 600") << 600 << false << int(SheetType::bottomSheet) << "BottomSheetRoute";
        QTest::newRow("extend at 600") << 600 << true << int(SheetType::page) << "PageRoute";
        QTest::newRow("sheet at 601") << 601 << false << int(SheetType::sideSheet) << "ModalSideSheetRoute";
        QTest::newRow("extend at 601") << 601 << true << int(SheetType::sideSheet) << "ModalSideSheetRoute";
    }
    void presentationByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, extend);
        QFETCH(int, sheetType);
        QFETCH(QString, routeClass);
        openWindow(width, 700);
        // A value no sheet type is expected to have, so a builder that never ran fails the
        // comparison. It is read right after the call, so the builder must run before the entry
        // point returns.
        int seen = -1;
        auto builder = [&](QWidget *, SheetType t) {
            seen = int(t);
            return filling();
        };
        if (extend)
            showExtend(m_window.get(), builder);
        else
            showSheet(m_window.get(), builder);
        QCOMPARE(seen, sheetType);
        // Compares the exact class name, where a qobject_cast would also accept a subclass.
        QCOMPARE(QString::fromLatin1(host()->topRoute()->metaObject()->className()), routeClass);
    }

    void sideSheetGeometry_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<std::optional<int>>("maxWidth");
        QTest::addColumn<int>("panel");
        // An empty optional means the caller asked for no width and gets 360. A request for 800 in
        // a window of 700 is cut to 700.
        QTest::newRow("default 360") << 1000 << std::optional<int>() << 360;
        QTest::newRow("600 wide") << 1000 << std::optional<int>(600) << 600;
        QTest::newRow("window narrower than the sheet") << 700 << std::optional<int>(800) << 700;
    }
    void sideSheetGeometry()
    {
        QFETCH(int, window);
        QFETCH(std::optional<int>, maxWidth);
        QFETCH(int, panel);
        openWindow(window, 700);
        showExtend(m_window.get(), [](QWidget *, SheetType) { return filling(); }, ExtendProps{maxWidth, false});
        auto *route = qobject_cast<ModalSideSheetRoute *>(host()->topRoute());
        QVERIFY(route);
        // Closed: just outside the right edge.
        QCOMPARE(route->panel()->geometry(), QRect(window, 0, panel, 700));
        // Halfway through opening: x = W − w × curve(0.5), curve(0.5) ≈ 0.89.
        route->animation()->setValue(0.5);
        const double move = curves::sideSheetMove(0.5);
        QVERIFY(std::abs(move - 0.89) < 0.005);
        // The shift is rounded to whole pixels before it is subtracted, so the expected value is
        // computed in the same order.
        QCOMPARE(route->panel()->x(), window - int(std::lround(panel * move)));
        // Carries on from the halfway value to the open position once settle() moves the clock.
        route->animation()->forward();
        settle();
        // Open: full height, flush with the right edge.
        QCOMPARE(route->panel()->geometry(), QRect(window - panel, 0, panel, 700));
        QCOMPARE(route->isScrollControlled(), false);
    }

    // A side sheet is as wide as its caller asked (or the window, when that
    // is narrower), however small its content's hint, and a sheet opened
    // from inside another follows the same rule.
    void sideSheetWidthIgnoresContentHint_data()
    {
        QTest::addColumn<int>("window");
        // The opener names the call and may end in a width: "extend" and "nested" both have six
        // letters, so mid(6) leaves "450" or "600" to convert.
        QTest::addColumn<QString>("opener");
        QTest::addColumn<int>("panel");
        QTest::newRow("showSheet") << 1200 << "sheet" << 360;
        QTest::newRow("showExtend default") << 1200 << "extend" << 360;
        QTest::newRow("showExtend 450") << 1200 << "extend450" << 450;
        QTest::newRow("nested showExtend 600") << 1200 << "nested600" << 600;
        QTest::newRow("window narrower") << 620 << "extend800" << 620;
    }
    void sideSheetWidthIgnoresContentHint()
    {
        QFETCH(int, window);
        QFETCH(QString, opener);
        QFETCH(int, panel);
        openWindow(window, 700);
        auto narrow = [](QWidget *, SheetType) { return narrowHint(); };
        // The bare "extend" has to be matched before the last branch, where its missing number
        // would convert to a width of 0.
        if (opener == QLatin1String("sheet")) {
            showSheet(m_window.get(), narrow);
        } else if (opener == QLatin1String("extend")) {
            showExtend(m_window.get(), narrow);
        } else if (opener.startsWith(QLatin1String("nested"))) {
            showExtend(m_window.get(), narrow);
            // The outer sheet is fully open before the next one is shown from its panel. It is 360
            // wide and the inner one asks for 600, so the width is limited by the window and not
            // by the sheet it was opened from.
            settle();
            auto *outer = qobject_cast<ModalSideSheetRoute *>(host()->topRoute());
            QVERIFY(outer);
            showExtend(outer->panel(), narrow, ExtendProps{opener.mid(6).toInt(), true});
        } else {
            showExtend(m_window.get(), narrow, ExtendProps{opener.mid(6).toInt(), true});
        }
        settle();
        auto *route = qobject_cast<ModalSideSheetRoute *>(host()->topRoute());
        QVERIFY(route);
        QCOMPARE(route->panel()->geometry(), QRect(window - panel, 0, panel, 700));
        // The label itself must be as wide as the panel. The right panel geometry alone would not
        // show that the content was stretched beyond its small hint.
        QCOMPARE(route->panel()->findChild<QLabel *>()->width(), panel);
    }

    void sideSheetBarrierAndBlur()
    {
        openWindow(1000, 700);
        RouteResult r = showExtend(m_window.get(), [](QWidget *, SheetType) { return filling(); }, ExtendProps{400, false});
        auto *route = host()->topRoute();
        QVERIFY(!route->hasBlur());
        settle();
        // Read after settle(), since the barrier has its full colour only when the sheet is open.
        QCOMPARE(route->currentBarrierColor(), QColor(0, 0, 0, sidesheet::kBarrierAlpha));
        // The sheet is 400 wide in a window of 1000 and so starts at x = 600; a click at x = 10
        // lands on the barrier.
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(10, 10));
        // The result is there as soon as the click is handled, before the closing animation has
        // had time to run. A dismissal carries no value.
        QVERIFY(r.isDone());
        QVERIFY(!r.value().has_value());
        // Lets the first sheet finish leaving, so that the top route checked below is the new one.
        settle();

        // showSheet always blurs behind its side sheet.
        showSheet(m_window.get(), [](QWidget *, SheetType) { return filling(); });
        QVERIFY(host()->topRoute()->hasBlur());
    }

    void sideSheetScaffoldButtons_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("back");
        // The type is passed straight to the scaffold, so no window is needed. On a side sheet a
        // single action is enough to swap the cross for the back arrow.
        QTest::newRow("side sheet, no actions: a cross") << int(SheetType::sideSheet) << 0 << true << false;
        QTest::newRow("side sheet, an action: back arrow") << int(SheetType::sideSheet) << 1 << false << true;
        QTest::newRow("page: back arrow") << int(SheetType::page) << 0 << false << true;
        QTest::newRow("bottom sheet: neither") << int(SheetType::bottomSheet) << 0 << false << false;
    }
    void sideSheetScaffoldButtons()
    {
        QFETCH(int, type);
        QFETCH(int, actions);
        QFETCH(bool, close);
        QFETCH(bool, back);
        QList<QWidget *> list;
        for (int i = 0; i < actions; ++i) list.append(new IconButton(IconGlyph::add));
        AdaptiveSheetScaffold s(SheetType(type), new QLabel(QStringLiteral("body")), QStringLiteral("Title"), list);
        QCOMPARE(s.closeButton() != nullptr, close);
        QCOMPARE(s.backButton() != nullptr, back);
        // The cross is one of the bar's actions, not a separate widget beside them.
        if (close) QVERIFY(s.bar()->actions().contains(s.closeButton()));
    }

    void closeButtonClosesWithoutValue()
    {
        openWindow(1000, 700);
        AdaptiveSheetScaffold *scaffold = nullptr;
        // The builder stores the scaffold for the click further down. With a window of 1000 and no
        // actions it is a side sheet with a cross; in another form closeButton() would be null.
        RouteResult r = showExtend(m_window.get(), [&](QWidget *, SheetType t) {
            scaffold = new AdaptiveSheetScaffold(t, filling(), QStringLiteral("Title"), {});
            return scaffold;
        });
        settle();
        QTest::mouseClick(scaffold->closeButton(), Qt::LeftButton);
        QVERIFY(r.isDone());
        QVERIFY(!r.value().has_value());
    }

    void bottomSheetTitleCentredOnlyWithoutActions()
    {
        AdaptiveSheetScaffold bare(SheetType::bottomSheet, shortBody(40), QStringLiteral("Title"), {});
        QVERIFY(bare.bar()->isTitleCentred());
        AdaptiveSheetScaffold withAction(SheetType::bottomSheet, shortBody(40), QStringLiteral("Title"), {new IconButton(IconGlyph::add)});
        QVERIFY(!withAction.bar()->isTitleCentred());
    }

    // A short sheet is as tall as handle, bar and content together.
    void bottomSheetFollowsShortContent()
    {
        openWindow(400, 800);
        AdaptiveSheetScaffold *scaffold = nullptr;
        RouteResult r = showSheet(m_window.get(), [&](QWidget *, SheetType t) {
            scaffold = new AdaptiveSheetScaffold(t, shortBody(40), QStringLiteral("Title"), {});
            return scaffold;
        });
        settle();
        auto *route = qobject_cast<BottomSheetRoute *>(host()->topRoute());
        QVERIFY(route);
        // The sum has to stay below the height limit of the sheet, or the limit would decide the
        // height and not the content.
        const int expected = bottomsheet::kHandleTop + bottomsheet::kHandleHeight + scaffoldsize::kBarHeight + 40;
        QCOMPARE(scaffold->height(), expected);
        // QRect::bottom() is top + height - 1, so 799 means flush with the lower edge of an
        // 800-high window.
        QCOMPARE(scaffold->geometry().bottom(), 799);
        QCOMPARE(scaffold->handleRect(), QRect((400 - 32) / 2, 16, 32, 4));
        // Tall content stops at 9/16 of the height.
        QCOMPARE(route->panelRect(1.0).height(), expected);
        // The sheet covers only the lower part of the window, so this point near the top is on the
        // barrier.
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(r.isDone());
        QVERIFY(!r.value().has_value());
    }

    void downwardDragDismissesBottomSheet_data()
    {
        // Fractions of the sheet's own height; the point where a drag dismisses lies somewhere
        // between 0.2 and 0.6.
        QTest::addColumn<double>("dragFraction");
        QTest::addColumn<bool>("dismissed");
        QTest::newRow("short drag snaps back") << 0.2 << false;
        QTest::newRow("long drag dismisses") << 0.6 << true;
    }
    void downwardDragDismissesBottomSheet()
    {
        QFETCH(double, dragFraction);
        QFETCH(bool, dismissed);
        openWindow(400, 800);
        RouteResult r = showSheet(m_window.get(), [](QWidget *, SheetType t) {
            return new AdaptiveSheetScaffold(t, shortBody(200), QStringLiteral("Title"), {});
        });
        settle();
        auto *route = qobject_cast<BottomSheetRoute *>(host()->topRoute());
        const QRect panel = route->contentRect();
        // Just below the upper edge, so the drag starts on the sheet and not on the barrier above
        // it.
        const QPoint start(panel.center().x(), panel.top() + 8);
        const QPoint end = start + QPoint(0, int(panel.height() * dragFraction));
        QTest::mousePress(route, Qt::LeftButton, {}, start);
        // Built by hand to carry the left button as held down, which is what makes the move a
        // drag. The button that caused the event is none, as for a plain move.
        QMouseEvent move(QEvent::MouseMove, end, route->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(route, &move);
        // While the button is down the sheet follows the pointer pixel for pixel, without the
        // clock being moved.
        QCOMPARE(route->contentRect().top(), panel.top() + (end.y() - start.y()));
        QTest::mouseRelease(route, Qt::LeftButton, {}, end);
        // The release decides, and the result is expected at once. A sheet that stays is back at
        // its old place without a settle().
        QCOMPARE(r.isDone(), dismissed);
        if (!dismissed) QCOMPARE(route->contentRect(), panel);
    }

    void bottomSheetHeightLimit()
    {
        openWindow(400, 800);
        showSheet(m_window.get(), [](QWidget *, SheetType) { return shortBody(2000); });
        settle();
        auto *route = qobject_cast<BottomSheetRoute *>(host()->topRoute());
        // The content asks for 2000, so the ratio alone sets the height: 9/16 of 800 is 450.
        QCOMPARE(route->panelRect(1.0).height(), int(800 * bottomsheet::kHeightRatio));
        // The first sheet has to be closed and gone before the second is shown, and the route
        // pointer is fetched again afterwards because it would still refer to the first.
        route->close();
        settle();
        showSheet(m_window.get(), [](QWidget *, SheetType) { return shortBody(2000); }, SheetProps{true});
        settle();
        route = qobject_cast<BottomSheetRoute *>(host()->topRoute());
        // With the flag set in SheetProps the ratio no longer applies, and the sheet may take the
        // full 800.
        QCOMPARE(route->panelRect(1.0).height(), 800);
    }

    void openSheetKeepsPresentationOnResize()
    {
        openWindow(1000, 700);
        showExtend(m_window.get(), [](QWidget *, SheetType) { return filling(); });
        settle();
        // At 500 a new call would open a page instead, but the form was chosen at opening and
        // stays. Only the geometry is worked out again: the panel keeps its 360 and moves to x =
        // 140.
        m_window->resize(500, 700);
        QCoreApplication::processEvents();
        auto *route = qobject_cast<ModalSideSheetRoute *>(host()->topRoute());
        QVERIFY(route);
        QCOMPARE(route->panel()->geometry(), QRect(500 - 360, 0, 360, 700));
    }
};

DOVRIN_TEST_MAIN(TestSheets)
#include "tst_sheets.moc"
