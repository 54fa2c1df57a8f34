/*
 * Checks how the main window is placed, sized, shown, hidden and closed, and when rendering pauses
 * after it is hidden. Window and Render talk to one fake that implements both control interfaces,
 * so a test reads the order of window calls from a list and the frame state from plain fields.
 * Timing tests move a manual clock instead of waiting, which makes the five second limit exact to
 * the millisecond. Log lines arrive in m_log through a printer that is installed before a test and
 * removed after it.
 */
#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/window.h"
#include "common/window_placement.h"
#include "models/config.h"
#include "support/test_support.h"

using namespace platform;

namespace {

// Records what the window service asks of the window system.
class FakeWindowControl final : public WindowControl, public FrameControl {
public:
    // Holds the window-changing calls that tests compare in order. Queries such as isMinimized()
    // and the frame calls add no entry, so they can't upset a comparison of the whole list.
    QStringList calls;
    QList<DisplayArea> screens;
    bool minimized = false;
    QPoint pos;
    QSize sz;
    QSize minSize;
    bool preventClose = false;
    // Frame requests are counted, while framesStopped keeps just the outcome of the latest stop or
    // start.
    int framesRequested = 0;
    bool framesStopped = false;

    void initialise() override { calls << "initialise"; }
    void hideSystemTitleBar() override { calls << "hideSystemTitleBar"; }
    // A bool goes through arg() as a number, so false is recorded as "setMaximizable 0".
    void setMaximizable(bool m) override { calls << QStringLiteral("setMaximizable %1").arg(m); }
    void setPosition(QPoint p) override
    {
        pos = p;
        calls << QStringLiteral("setPosition %1,%2").arg(p.x()).arg(p.y());
    }
    void centre() override { calls << "centre"; }
    QList<DisplayArea> displays() const override { return screens; }
    void prepareToShow(QSize s, QSize min) override
    {
        sz = s;
        minSize = min;
        calls << "prepareToShow";
    }
    // The entry carries no value; a test that cares about the flag has to read preventClose as
    // well.
    void setPreventClose(bool p) override
    {
        preventClose = p;
        calls << "setPreventClose";
    }
    void show() override { calls << "show"; }
    void hide() override { calls << "hide"; }
    void focus() override { calls << "focus"; }
    bool isMinimized() const override { return minimized; }
    // Clears the flag, so a later isMinimized() sees a restored window.
    void restore() override
    {
        minimized = false;
        calls << "restore";
    }
    void minimize() override { minimized = true; }
    bool isMaximized() const override { return false; }
    void maximize() override {}
    void unmaximize() override {}
    bool isAlwaysOnTop() const override { return false; }
    void setAlwaysOnTop(bool) override {}
    void setSkipTaskbar(bool skip) override { calls << QStringLiteral("setSkipTaskbar %1").arg(skip); }
    QPoint position() const override { return pos; }
    QSize size() const override { return sz; }
    void startDragging() override {}

    void stopFrames() override { framesStopped = true; }
    void startFrames() override { framesStopped = false; }
    void requestFrame() override { ++framesRequested; }
};

// Answer to the question init() asks before it touches the window: true lets it go on.
QCoro::Task<bool> granted()
{
    co_return true;
}

// The opposite answer, on which init() must exit with code 0.
QCoro::Task<bool> refused()
{
    co_return false;
}

const DisplayArea kMain{QPoint(0, 0), QSize(1920, 1080)};
// Touches kMain without overlap: kMain covers columns 0 to 1919, and this one begins at 1920.
const DisplayArea kRight{QPoint(1920, 0), QSize(1280, 1024)};
const DisplayArea kUnreported{std::nullopt, QSize(5000, 5000)};

} // namespace

Q_DECLARE_METATYPE(platform::WindowPlacement)
Q_DECLARE_METATYPE(QList<platform::DisplayArea>)

class TestWindowService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The throttler is shared between tests, so a pause still waiting from an earlier one is
        // dropped before the next starts.
        throttler().cancel(FunctionTag::renderPause);
        commonPrint().setPrinter([this](const QString &line) { m_log << line; });
        m_log.clear();
    }
    // The printer captures this object, so it must not stay installed once the test is over.
    void cleanup() { commonPrint().setPrinter({}); }

    // The rows assume the 800 x 600 window that placement() passes, so the bottom-right corner is
    // the saved point plus (800, 600). A window is moved to its saved point when its top-left or
    // bottom-right corner lies on a display.
    void placement_data()
    {
        using K = WindowPlacement::Kind;
        QTest::addColumn<std::optional<int>>("left");
        QTest::addColumn<std::optional<int>>("top");
        QTest::addColumn<QList<DisplayArea>>("displays");
        QTest::addColumn<WindowPlacement>("expected");
        const QList<DisplayArea> one{kMain};
        const QList<DisplayArea> two{kMain, kRight};
        const std::optional<int> none;
        QTest::newRow("nothing saved centres") << none << none << one << WindowPlacement{K::centre, {}};
        // A saved (0,0) counts as nothing saved, although both values are present.
        QTest::newRow("(0,0) centres") << std::optional(0) << std::optional(0) << one << WindowPlacement{K::centre, {}};
        // The missing left is taken as 0, giving (0,100).
        QTest::newRow("only top saved is placed, not centred")
            << none << std::optional(100) << one << WindowPlacement{K::moveTo, {0, 100}};
        QTest::newRow("saved position on a display")
            << std::optional(200) << std::optional(150) << one << WindowPlacement{K::moveTo, {200, 150}};
        QTest::newRow("on the second display")
            << std::optional(2500) << std::optional(300) << two << WindowPlacement{K::moveTo, {2500, 300}};
        // The corners are (-2000,100) and (-1200,700), both left of the display.
        QTest::newRow("off every display stays put")
            << std::optional(-2000) << std::optional(100) << one << WindowPlacement{K::keep, {}};
        // The bottom-right corner is (-500 + 800, -300 + 600) = (300,300), which is enough for the
        // move.
        QTest::newRow("top-left off, bottom-right on")
            << std::optional(-500) << std::optional(-300) << one << WindowPlacement{K::moveTo, {-500, -300}};
        // The bottom-right corner lands on column 1920: past the main
        // display, the first column of the right one.
        QTest::newRow("right edge is exclusive")
            << std::optional(1120) << std::optional(-100) << one << WindowPlacement{K::keep, {}};
        QTest::newRow("left edge is inclusive")
            << std::optional(1120) << std::optional(-100) << two << WindowPlacement{K::moveTo, {1120, -100}};
        // The bottom-right corner is (700,1080), one row past the last row, 1079.
        QTest::newRow("bottom edge is exclusive")
            << std::optional(-100) << std::optional(480) << one << WindowPlacement{K::keep, {}};
        QTest::newRow("display without a position is skipped")
            << std::optional(-2000) << std::optional(100) << QList<DisplayArea>{kUnreported}
            << WindowPlacement{K::keep, {}};
        QTest::newRow("no displays listed") << std::optional(10) << std::optional(10) << QList<DisplayArea>{}
                                            << WindowPlacement{K::keep, {}};
    }
    void placement()
    {
        QFETCH(std::optional<int>, left);
        QFETCH(std::optional<int>, top);
        QFETCH(QList<DisplayArea>, displays);
        QFETCH(WindowPlacement, expected);
        QCOMPARE(placeWindow(left, top, 800, 600, displays), expected);
    }

    // The first geometry fits the display's free area: the size saved on a
    // larger screen shrinks to it (never below 380 x 400) and a window that
    // would reach past an edge is moved in.
    void fitIntoArea_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QRect desktop(0, 0, 1920, 1050);
        QTest::newRow("fits: as saved") << QRect(100, 100, 800, 600) << desktop << QRect(100, 100, 800, 600);
        // The width drops from 800 to 380, which leaves 0 as the one possible left. The top stays
        // at 80 because 80 + 600 = 680 fits into 736.
        QTest::newRow("380 x 760 phone screen: narrowed to it")
            << QRect(-210, 80, 800, 600) << QRect(0, 0, 380, 736) << QRect(0, 80, 380, 600);
        QTest::newRow("taller than the area: as tall as it")
            << QRect(0, 0, 800, 900) << QRect(0, 0, 1280, 770) << QRect(0, 0, 800, 770);
        // 1500 + 800 reaches column 2300, so left becomes 1920 - 800 = 1120. QRect::right() is
        // left + width - 1, so edge sums must use left plus width to get these values.
        QTest::newRow("past the right edge: moved in")
            << QRect(1500, 100, 800, 600) << desktop << QRect(1120, 100, 800, 600);
        QTest::newRow("past the bottom edge: moved up")
            << QRect(100, 900, 800, 600) << desktop << QRect(100, 450, 800, 600);
        QTest::newRow("under a top panel: below it")
            << QRect(100, 0, 800, 600) << QRect(0, 32, 1920, 1048) << QRect(100, 32, 800, 600);
        // The area ends at 1920 + 1280 = 3200 and 1024, which gives 3200 - 800 = 2400 and 1024 -
        // 600 = 424.
        QTest::newRow("second display: inside its area")
            << QRect(3000, 500, 800, 600) << QRect(1920, 0, 1280, 1024) << QRect(2400, 424, 800, 600);
        // The minimum of 380 x 400 wins over the 320 x 380 area. Aligning to the right edge would
        // give 320 - 380 = -60, so the top-left limit has to be applied last.
        QTest::newRow("screen smaller than the minimum: at its top left")
            << QRect(50, 50, 800, 600) << QRect(0, 0, 320, 380) << QRect(0, 0, 380, 400);
        QTest::newRow("no area known: as saved") << QRect(-210, 80, 800, 600) << QRect() << QRect(-210, 80, 800, 600);
    }
    void fitIntoArea()
    {
        QFETCH(QRect, window);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(platform::fitIntoArea(window, Window::minimumSize, available), expected);
    }

    void initPreparesWithoutShowing()
    {
        FakeWindowControl control;
        control.screens = {kMain};
        Render render(&control);
        Window window(&control, &render, {granted, [](int) { QFAIL("must not exit"); }});
        // The geometry is given as width, height, top, left, so 150, 200 becomes position x = 200,
        // y = 150. The exact list below also proves that "show" is not called.
        QCoro::waitFor(window.init({800, 600, 150, 200}));
        QCOMPARE(control.calls, (QStringList{"initialise", "hideSystemTitleBar", "setMaximizable 0",
                                             "setPosition 200,150", "prepareToShow", "setPreventClose"}));
        QCOMPARE(control.sz, QSize(800, 600));
        QCOMPARE(control.minSize, QSize(380, 400));
        QVERIFY(control.preventClose);
    }

    void defaultGeometryIsCentred800By600()
    {
        FakeWindowControl control;
        // Render may be null here; init() has to work without it.
        Window window(&control, nullptr, {granted, {}});
        QCoro::waitFor(window.init({}));
        QVERIFY(control.calls.contains("centre"));
        QCOMPARE(control.sz, QSize(800, 600));
    }

    void savedGeometryInWholePixels()
    {
        const auto defaults = WindowGeometry::from(WindowProps());
        QCOMPARE(defaults.width, 800);
        QCOMPARE(defaults.height, 600);
        QVERIFY(!defaults.top && !defaults.left);
        WindowProps props;
        props.width = 1024.4;
        // Values round to the nearest whole number: -20.6 becomes -21, where truncation would give
        // -20.
        props.top = -20.6;
        // A saved 0 stays a value and must not turn into "not saved".
        props.left = 0.0;
        const auto saved = WindowGeometry::from(props);
        QCOMPARE(saved.width, 1024);
        QCOMPARE(saved.top, std::optional(-21));
        QCOMPARE(saved.left, std::optional(0));
    }

    void secondCopyExitsWithZeroBeforeTouchingTheWindow()
    {
        FakeWindowControl control;
        QList<int> exits;
        // This exit callback returns, unlike a real process exit, so init() has to stop by itself
        // afterwards for the call list to stay empty.
        Window window(&control, nullptr, {refused, [&](int code) { exits << code; }});
        QCoro::waitFor(window.init({}));
        QCOMPARE(exits, QList<int>{0});
        QVERIFY(control.calls.isEmpty());
        QVERIFY(m_log.isEmpty());  // silently
    }

    void showRestoresFocusesAndListsInTaskbar()
    {
        FakeWindowControl control;
        control.minimized = true;
        Window window(&control, nullptr, {});
        // The window starts minimized, so restore comes first, and the taskbar entry comes back
        // last.
        QCoro::waitFor(window.show());
        QCOMPARE(control.calls, (QStringList{"restore", "show", "focus", "setSkipTaskbar 0"}));
    }

    void hideAndShowWithinFiveSecondsNeverPauses()
    {
        ManualTimeScope time;
        FakeWindowControl control;
        Render render(&control);
        Window window(&control, &render, {});
        QCoro::waitFor(window.hide());
        QVERIFY(control.calls.endsWith("setSkipTaskbar 1"));
        // One millisecond before the pause is due. The later minute shows that show() dropped the
        // waiting pause and didn't merely delay it.
        time.source.advance(4999);
        QCoro::waitFor(window.show());
        time.source.advance(60'000);
        QVERIFY(!render.isPaused());
        QVERIFY(!control.framesStopped);
    }

    void repeatedPauseRunsOnceFiveSecondsAfterTheFirst()
    {
        ManualTimeScope time;
        FakeWindowControl control;
        Render render(&control);
        render.pause();
        time.source.advance(2000);
        render.pause();
        time.source.advance(2000);
        // Third request, at 4000 ms. The checks at 4999 and 5000 ms prove that repeats don't
        // restart the wait, which would otherwise last until 9000 ms.
        render.pause();
        time.source.advance(999);
        QVERIFY(!render.isPaused());
        time.source.advance(1);
        QVERIFY(render.isPaused());
        QVERIFY(control.framesStopped);
        QCOMPARE(m_log.filter("pause").size(), 1);
        // Shows that the two repeated requests left no second pause behind.
        time.source.advance(20'000);
        QCOMPARE(m_log.filter("pause").size(), 1);
    }

    void activeWhilePausedRendersNowAndPausesAgain()
    {
        ManualTimeScope time;
        FakeWindowControl control;
        Render render(&control);
        render.pause();
        time.source.advance(5000);
        QVERIFY(render.isPaused());
        render.active();
        QVERIFY(!render.isPaused());
        QCOMPARE(control.framesRequested, 1);
        QVERIFY(!control.framesStopped);
        QCOMPARE(m_log.filter("resume").size(), 1);
        // No new pause() call is made: active() itself must start the next five second wait.
        time.source.advance(5000);
        QVERIFY(render.isPaused());
    }

    void closeEndsTheProcessWithZero()
    {
        QList<int> exits;
        // Both controls are null, so close() has to reach the exit callback without using either.
        Window window(nullptr, nullptr, {{}, [&](int code) { exits << code; }});
        window.close();
        QCOMPARE(exits, QList<int>{0});
    }

private:
    // Lines printed during the current test or data row; init() empties it.
    QStringList m_log;
};


DOVRIN_TEST_CORE_MAIN(TestWindowService)
#include "tst_window_service.moc"
