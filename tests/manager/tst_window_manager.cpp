/*
 * Drives the window event handler and the title bar against a fake window control, then checks
 * what reaches the settings store, the auto-launch callback and the controller. State passes
 * between tests through global providers, so it is reset before each run and flushed afterwards.
 * The event tests emit signals on the fake by hand, and delays run on a manual clock that moves
 * only when a test advances it. A Rig has to be declared before the WindowEvents that uses it,
 * because the services hold pointers into it.
 */
#include "../providers/state_fixture.h"
#include "shell_fakes.h"
#include "support/test_support.h"

#include <QTemporaryDir>

#include "common/auto_launch.h"
#include "common/render.h"
#include "common/timer_source.h"
#include "manager/window_header.h"
#include "manager/window_manager.h"
#include "plugins/window_ext.h"
#include "providers/config.h"

// Test data columns carry their values through QVariant, which needs WindowProps as a metatype for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(WindowProps)

namespace {
// The values differ from those the geometry test sends (120, 80, 1024, 700), so a field that
// wrongly stays put or wrongly changes shows up in the comparison.
const WindowProps kStart = WindowProps{}
                               .with(&WindowProps::width, 900.0)
                               .with(&WindowProps::height, 650.0)
                               .with(&WindowProps::top, std::optional<double>(5))
                               .with(&WindowProps::left, std::optional<double>(7));

// Member order matters: render takes the address of control, so control is built first and
// destroyed after it.
struct Rig {
    FakeWindowControl control;
    platform::Render render{&control};
    plugins::WindowExtManager windowExt;
    // Stays null unless a test fills it. The callback dereferences it, so a test that lets the
    // auto-launch delay run out must set it first.
    std::unique_ptr<platform::AutoLaunch> autoLaunch;
    int autoLaunchUpdates = 0;

    WindowEvents::Services services()
    {
        WindowEvents::Services s;
        s.control = &control;
        s.render = &render;
        s.windowExt = &windowExt;
        // Captures this, so the Rig must neither move nor die while a WindowEvents can still call
        // back. The count goes up before the update, whatever its result.
        s.updateAutoLaunch = [this](bool wanted) {
            ++autoLaunchUpdates;
            return autoLaunch->updateStatus(wanted);
        };
        return s;
    }
};

void setAutoLaunch(bool on)
{
    // Reads the current settings and replaces one field, leaving the others as they were.
    appSettingProvider.set(appSettingProvider.read().with(&AppSettingProps::autoLaunch, on));
}
} // namespace

// The window manager and the title bar.
class TestWindowManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each data row as well as each test, so no row sees geometry or
    // settings left by the one before.
    void init()
    {
        Config config;
        config.windowProps = kStart;
        resetState(config);
    }
    void cleanup() { store::Store::instance().flush(); }

    void geometryEventsChangeOnlyTheirOwnFields_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<WindowProps>("expected");
        QTest::newRow("moved") << "moved"
                               << kStart.with(&WindowProps::top, std::optional<double>(80))
                                      .with(&WindowProps::left, std::optional<double>(120));
        QTest::newRow("resized") << "resized"
                                 << kStart.with(&WindowProps::width, 1024.0).with(&WindowProps::height, 700.0);
    }
    void geometryEventsChangeOnlyTheirOwnFields()
    {
        QFETCH(QString, event);
        QFETCH(WindowProps, expected);
        Rig rig;
        WindowEvents events(rig.services());
        // Position and size are both changed whichever signal follows. A handler for moved that
        // also copied the size would store 1024 by 700 and fail the row. QPoint is x then y, so
        // 120 is expected in left and 80 in top.
        rig.control.pos = QPoint(120, 80);
        rig.control.sz = QSize(1024, 700);
        if (event == QLatin1String("moved"))
            Q_EMIT rig.control.moved();
        else
            Q_EMIT rig.control.resized();
        // The whole struct is compared, in the global config and through the provider, so the two
        // views must agree.
        QCOMPARE(globalState().config().windowProps, expected);
        QCOMPARE(windowSettingProvider.read(), expected);
    }

    void togglingAutoLaunch_data()
    {
        QTest::addColumn<QList<int>>("toggleTimesMs"); // alternately on, off, on ...
        QTest::addColumn<bool>("entryAfter");
        QTest::addColumn<int>("updates");
        QTest::newRow("on") << QList<int>{0} << true << 1;
        // The off at 599 ms arrives before the first on has taken effect, so a single update runs
        // and leaves no entry. With the off at 600 ms the on has already been applied, which makes
        // two updates.
        QTest::newRow("on and off within 600 ms") << QList<int>{0, 599} << false << 1;
        QTest::newRow("on, then off after 600 ms") << QList<int>{0, 600} << false << 2;
    }
    void togglingAutoLaunch()
    {
        QFETCH(QList<int>, toggleTimesMs);
        QFETCH(bool, entryAfter);
        QFETCH(int, updates);
        ManualTimeScope t;
        QTemporaryDir home;
        Rig rig;
        QProcessEnvironment env;
        // Points the config directory at a temporary folder, so the entry is not written to the
        // real user's autostart settings.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        rig.autoLaunch = std::make_unique<platform::AutoLaunch>(QStringLiteral("/opt/DovrinVPN/DovrinVPN"),
                                                                [env] { return env; });
        WindowEvents events(rig.services());
        QCOMPARE(rig.autoLaunchUpdates, 0); // nothing at start

        int at = 0;
        bool on = false;
        for (int time : toggleTimesMs) {
            // The listed times are counted from the start while advance takes a step: for {0, 599}
            // the steps are 0 and 599.
            t.source.advance(time - at);
            at = time;
            on = !on;
            setAutoLaunch(on);
            // Before 600 ms no entry may exist yet. From 600 ms on the check is waived, since the
            // earlier on may have written one.
            QVERIFY(!QFileInfo::exists(rig.autoLaunch->entryPath()) || at >= 600);
        }
        // Gives the last toggle its full delay before the result is read.
        t.source.advance(600);
        QCoreApplication::processEvents();
        QCOMPARE(QFileInfo::exists(rig.autoLaunch->entryPath()), entryAfter);
        QCOMPARE(rig.autoLaunchUpdates, updates);
    }

    void aPendingAutoLaunchDiesWithTheManager()
    {
        ManualTimeScope t;
        Rig rig;
        {
            WindowEvents events(rig.services());
            // The manager is destroyed with the delay still running. The 600 ms advanced
            // afterwards would have fired it, and autoLaunch is left null because the callback
            // must not run here.
            setAutoLaunch(true);
        }
        t.source.advance(600);
        QCOMPARE(rig.autoLaunchUpdates, 0);
    }

    void minimiseAndRestore_data()
    {
        QTest::addColumn<int>("minimisedForMs");
        QTest::addColumn<bool>("pausedBeforeRestore");
        QTest::newRow("back within 5 s") << 4999 << false;
        QTest::newRow("away for 5 s") << 5000 << true;
    }
    void minimiseAndRestore()
    {
        QFETCH(int, minimisedForMs);
        QFETCH(bool, pausedBeforeRestore);
        ManualTimeScope t;
        // Not handed to the Rig or the events, yet it has to be alive for its list of calls to
        // fill.
        RecordingController controller;
        Rig rig;
        WindowEvents events(rig.services());
        Q_EMIT rig.control.minimized();
        QCOMPARE(controller.calls, QStringList{QStringLiteral("savePreferencesDebounce")});
        t.source.advance(minimisedForMs);
        QCOMPARE(rig.control.framesStopped, pausedBeforeRestore);
        Q_EMIT rig.control.restored();
        QVERIFY(!rig.control.framesStopped);
        QVERIFY(!rig.render.isPaused());
        // Shows that restoring cancels the pending pause. In the 4999 ms row only 1 ms was left,
        // so a surviving timer would stop the frames here.
        t.source.advance(10000);
        QVERIFY(!rig.control.framesStopped);

        // Focus wakes it too.
        Q_EMIT rig.control.minimized();
        t.source.advance(5000);
        QVERIFY(rig.control.framesStopped);
        Q_EMIT rig.control.focused();
        QVERIFY(!rig.control.framesStopped);
    }

    void closeAndTerminateGoThroughTheController()
    {
        RecordingController controller;
        Rig rig;
        {
            WindowEvents events(rig.services());
            Q_EMIT rig.control.closeRequested();
            QCOMPARE(rig.windowExt.handleMethodCall(QStringLiteral("shouldTerminate")), QString());
            QCOMPARE(controller.calls,
                     (QStringList{QStringLiteral("handleBackOrExit"), QStringLiteral("handleExit")}));
        }
        // Unregistered with the manager's end.
        Q_EMIT rig.control.closeRequested();
        rig.windowExt.handleMethodCall(QStringLiteral("shouldTerminate"));
        QCOMPARE(controller.calls.size(), 2);
    }

    void titleBarButtons()
    {
        RecordingController controller;
        FakeWindowControl control;
        // Set before the container is built, because the header takes its pinned state at
        // construction.
        control.onTop = true;
        WindowHeaderContainer container(new QWidget, &control);
        container.resize(800, 600);
        container.show();
        WindowHeader *header = container.header();
        QCOMPARE(header->geometry(), QRect(0, 0, 800, 40));
        // The child gets what the 40 pixel bar leaves: 600 - 40 = 560. QRect::right() is left +
        // width - 1, hence 799 for a flush close button.
        QCOMPARE(container.child()->geometry(), QRect(0, 40, 800, 560));
        QCOMPARE(header->closeButton()->geometry().right(), 799);
        QVERIFY(header->pinButton()->x() < header->minimizeButton()->x());
        QVERIFY(header->minimizeButton()->x() < header->maximizeButton()->x());
        QVERIFY(header->maximizeButton()->x() < header->closeButton()->x());

        // Read once at start.
        QVERIFY(header->isPinned());
        QCOMPARE(header->pinButton()->glyph(), HeaderGlyph::pin);
        header->pinButton()->click();
        QVERIFY(!control.onTop);
        QCOMPARE(header->pinButton()->glyph(), HeaderGlyph::pinOutlined);

        header->minimizeButton()->click();
        QVERIFY(control.isMin);

        header->maximizeButton()->click();
        QVERIFY(control.maximized);
        QCOMPARE(header->maximizeButton()->glyph(), HeaderGlyph::restore);
        // A double click on the bar toggles as the button does, so it undoes the maximise made
        // just above.
        QTest::mouseDClick(header, Qt::LeftButton, {}, QPoint(100, 20));
        QVERIFY(!control.maximized);
        QCOMPARE(header->maximizeButton()->glyph(), HeaderGlyph::maximize);

        header->closeButton()->click();
        // The close button asks the controller, which decides between going back and exiting.
        QCOMPARE(controller.calls, QStringList{QStringLiteral("handleBackOrExit")});
    }

    // The buttons are named in the language in force, and follow a switch
    // (Indonesian is the first language; it and Vietnamese have no words of
    // Qt's own to fall back on).
    void titleBarButtonsNamedInTheLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("close");
        QTest::newRow("id") << "id" << "Tutup";
        QTest::newRow("vi") << "vi" << "Đóng";
        QTest::newRow("ru") << "ru" << "Закрыть";
    }
    void titleBarButtonsNamedInTheLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, close);
        FakeWindowControl control;
        WindowHeader header(&control);
        QCOMPARE(header.closeButton()->accessibleName(), QStringLiteral("Close"));
        // The header already exists when the language changes, so this checks that live buttons
        // are renamed, not just new ones.
        const testsupport::ScopedLanguage language(locale);
        QCOMPARE(header.closeButton()->accessibleName(), close);
        QCOMPARE(header.closeButton()->toolTip(), close);
        const QStringList stale = testsupport::staleTexts(&header);
        QVERIFY2(stale.isEmpty(), qPrintable(stale.join(QStringLiteral(" | "))));
    }

    void maximisedByTheDesktopShowsTheSingleSquareUntilTheNextPress()
    {
        FakeWindowControl control;
        WindowHeader header(&control);
        control.maximized = true; // the desktop did it
        QCOMPARE(header.maximizeButton()->glyph(), HeaderGlyph::maximize);
        // The press acts on the control's real state, not on the glyph: the window is already
        // maximised, so it is restored and the glyph stays as it was.
        header.maximizeButton()->click();
        QVERIFY(!control.maximized);
        QCOMPARE(header.maximizeButton()->glyph(), HeaderGlyph::maximize);
    }

    void draggingTheBarMovesTheWindow()
    {
        FakeWindowControl control;
        WindowHeader header(&control);
        header.resize(800, 40);
        header.show();
        QTest::mousePress(&header, Qt::LeftButton, {}, QPoint(100, 20));
        QTest::mouseMove(&header, QPoint(130, 22));
        // Built by hand so that the move surely reports the left button as held, which marks it as
        // a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(130, 22), header.mapToGlobal(QPointF(130, 22)), Qt::LeftButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(&header, &move);
        QTest::mouseRelease(&header, Qt::LeftButton, {}, QPoint(130, 22));
        // The full list is compared, so a second startDragging within the same press would fail.
        QCOMPARE(control.calls, QStringList{QStringLiteral("startDragging")});
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a source file, not a
// header.
DOVRIN_TEST_MAIN(TestWindowManager)
#include "tst_window_manager.moc"
