/*
 * Drives the shared GlobalState through its update cycle without waiting in real time. A case
 * opens a ManualTimeScope, starts the cycle with coroutine tasks that sleep on that clock, moves
 * the clock by hand, then compares the recorded start times and the cycle state. Later cases put a
 * scripted listener in front of the cycle, so that its start or stop answer arrives at a chosen
 * moment. The state object outlives a case, so a pass or listener left behind would reach into the
 * next one.
 */
#include <QScopeGuard>

#include "common/timer_source.h"
#include "state.h"
#include "common/completer.h"
#include "support/test_support.h"

// The global state: the one-second update cycle on a manual clock, and the
// filter of harmless core messages.
//
// The update cycle: Each task takes 200 ms of
// (manual) time, so a pass of two tasks lasts 400 ms and the cycle period
// is 1400 ms.
class TestGlobalState : public QObject {
    Q_OBJECT

    QList<qint64> m_runs; // start time of every run of the first task
    // Counts runs from 1. The value -1 matches none, because the current run is already in the
    // list when the two are compared.
    int m_failAt = -1;

    QList<UpdateTask> tasks()
    {
        auto first = [this]() -> QCoro::Task<bool> {
            // Recorded before the sleep, so a run that is stopped halfway still counts.
            m_runs.append(TimerSource::current().nowMs());
            // Decided at the start but reported after the sleep: with m_failAt = 2, the run begun
            // at 1400 ms fails at 1600 ms.
            const bool ok = m_runs.size() != m_failAt;
            co_await sleepFor(200);
            co_return ok;
        };
        auto second = []() -> QCoro::Task<bool> {
            co_await sleepFor(200);
            co_return true;
        };
        return {first, second};
    }

    static GlobalState &gs() { return globalState(); }

private Q_SLOTS:
    void init()
    {
        // Qt Test uses one object for all cases and data rows; runs carried over would shift which
        // run m_failAt hits.
        m_runs.clear();
        m_failAt = -1;
    }
    // Every case must leave no pass under way: its clock is gone after it.
    void cleanup()
    {
        // An armed cycle goes straight to stopped here, while a pass still asleep goes to
        // finishing and fails the comparison.
        gs().stopUpdateTasks();
        QCOMPARE(gs().cycle(), GlobalState::Cycle::stopped);
    }

    void runsOnePassPerSecondPlusPassTime()
    {
        // Has to exist before the start: the first task reads the current timer source at once.
        ManualTimeScope time;
        const qint64 t0 = time.source.nowMs();
        gs().startUpdateTasks(tasks());
        // The first task runs up to its sleep inside the start call, so the cycle is busy before
        // any time passes.
        QCOMPARE(gs().cycle(), GlobalState::Cycle::busy);
        time.source.advance(400);
        QCOMPARE(gs().cycle(), GlobalState::Cycle::armed);
        // Now at 2800 ms: passes ran from 0 to 400 and from 1400 to 1800, and the third has just
        // begun.
        time.source.advance(2400);
        QCOMPARE(m_runs, (QList<qint64>{t0, t0 + 1400, t0 + 2800}));
        // Lets the third pass end, so that the stop meets an armed timer and takes effect at once.
        time.source.advance(400);
        gs().stopUpdateTasks();
        QCOMPARE(gs().cycle(), GlobalState::Cycle::stopped);
        time.source.advance(10'000);
        QCOMPARE(m_runs.size(), 3);
    }

    void startTwiceGivesOneCycle()
    {
        ManualTimeScope time;
        gs().startUpdateTasks(tasks());
        // Must join the pass under way; a second cycle would record two runs at the same time.
        gs().startUpdateTasks(tasks());
        time.source.advance(500);
        gs().startUpdateTasks(); // armed: nothing happens
        // Now at 2700 ms: runs began at 0 and 1400, and the next is due at 2800, hence two runs
        // and one waiting timer.
        time.source.advance(1000 + 400 + 800);
        QCOMPARE(m_runs.size(), 2);
        QCOMPARE(time.source.pendingCount(), 1);
        gs().stopUpdateTasks();
    }

    void emptyTaskListArmsNothing()
    {
        ManualTimeScope time;
        // An empty list must not count as a pass that succeeded at once, or the timer would be
        // armed every second for nothing.
        gs().startUpdateTasks(QList<UpdateTask>{});
        QCOMPARE(gs().cycle(), GlobalState::Cycle::stopped);
        QCOMPARE(time.source.pendingCount(), 0);
    }

    void stopDuringPassEndsItAndArmsNothing()
    {
        ManualTimeScope time;
        int secondRuns = 0;
        QList<UpdateTask> list = tasks();
        // Counts without sleeping first, so a count of zero proves that the task was not even
        // called.
        list[1] = [&secondRuns]() -> QCoro::Task<bool> {
            ++secondRuns;
            co_return true;
        };
        gs().startUpdateTasks(list);
        time.source.advance(100); // first task under way
        gs().stopUpdateTasks();
        QCOMPARE(gs().cycle(), GlobalState::Cycle::finishing);
        // The stop does not cut the sleep short: the first task returns at 200 ms, and only then
        // does finishing become stopped.
        time.source.advance(10'000);
        QCOMPARE(gs().cycle(), GlobalState::Cycle::stopped);
        QCOMPARE(m_runs.size(), 1);
        QCOMPARE(secondRuns, 0); // the pass ended at the stop
        QCOMPARE(time.source.pendingCount(), 0);
    }

    void stopThenStartDuringPassKeepsOneCycle()
    {
        ManualTimeScope time;
        const qint64 t0 = time.source.nowMs();
        gs().startUpdateTasks(tasks());
        time.source.advance(100);
        gs().stopUpdateTasks();
        // Takes the stop back while the old pass goes on, so no run is recorded at 100 ms.
        gs().startUpdateTasks(tasks());
        QCOMPARE(gs().cycle(), GlobalState::Cycle::busy);
        // Now at 2700 ms. The second run is timed from the end of the old pass (400 + 1000), not
        // from the restart.
        time.source.advance(2600);
        QCOMPARE(m_runs, (QList<qint64>{t0, t0 + 1400}));
        QCOMPARE(time.source.pendingCount(), 1);
        gs().stopUpdateTasks();
    }

    void failingTaskEndsTheCycleUntilNextStart()
    {
        ManualTimeScope time;
        m_failAt = 2;
        gs().startUpdateTasks(tasks());
        time.source.advance(10'000);
        QCOMPARE(m_runs.size(), 2);
        QCOMPARE(gs().cycle(), GlobalState::Cycle::stopped);
        // Started without a list, the cycle takes up the one it was given before. The third run no
        // longer matches m_failAt, so the pass succeeds.
        gs().startUpdateTasks();
        time.source.advance(400);
        QCOMPARE(m_runs.size(), 3);
        QCOMPARE(gs().cycle(), GlobalState::Cycle::armed);
        gs().stopUpdateTasks();
    }

    // While the proxy runs (a start time is set), a failing task ends only
    // its pass: the task after it is skipped, and the next pass comes a
    // second later as usual.
    void failingTaskEndsOnlyItsPassWhileTheProxyRuns()
    {
        ManualTimeScope time;
        const qint64 t0 = time.source.nowMs();
        gs().startTime = t0;
        // A failed QCOMPARE returns from the function early; the guard resets the start time even
        // then.
        const auto stopped = qScopeGuard([] { gs().startTime.reset(); });
        int secondRuns = 0;
        QList<UpdateTask> list = tasks();
        list[1] = [&secondRuns]() -> QCoro::Task<bool> {
            ++secondRuns;
            co_await sleepFor(200);
            co_return true;
        };
        m_failAt = 2;
        gs().startUpdateTasks(list);
        // Now at 1600 ms, when the second run fails. The pause is counted from here, so the next
        // pass is due at 2600 instead of 2800.
        time.source.advance(400 + 1000 + 200);
        QCOMPARE(secondRuns, 1);
        QCOMPARE(gs().cycle(), GlobalState::Cycle::armed);
        // Now at 4000 ms: the third pass ran from 2600 to 3000 and the fourth has just begun, so
        // the second task has run in passes one and three.
        time.source.advance(1000 + 400 + 1000);
        QCOMPARE(m_runs, (QList<qint64>{t0, t0 + 1400, t0 + 2600, t0 + 4000}));
        QCOMPARE(secondRuns, 2);
        time.source.advance(400);
        QCOMPARE(gs().cycle(), GlobalState::Cycle::armed);
        gs().stopUpdateTasks();
    }

    void handleStartAndStopDriveListenerAndCycle()
    {
        ManualTimeScope time;
        QStringList calls;
        gs().setListenerControl({[&calls]() -> QCoro::Task<bool> {
                                     calls.append("start");
                                     co_return true;
                                 },
                                 [&calls]() -> QCoro::Task<bool> {
                                     calls.append("stop");
                                     co_return true;
                                 }});
        gs().handleStart(tasks());
        QVERIFY(gs().startTime.has_value());
        // The start time equals the current millisecond, and isStart() wants it to be earlier.
        QVERIFY(!gs().isStart()); // not before now yet
        time.source.advance(1);
        QVERIFY(gs().isStart());
        QCOMPARE(m_runs.size(), 1);
        gs().handleStop();
        QVERIFY(!gs().startTime);
        // The stop came 1 ms into the pass, so the first task needs time to wake and end it.
        time.source.advance(10'000);
        QCOMPARE(calls, (QStringList{"start", "stop"}));
        QCOMPARE(m_runs.size(), 1);
        // The lambdas refer to the local list of calls and must not stay installed after it is
        // gone.
        gs().setListenerControl({});
    }

    // The cycle runs only once the core listens, and only for a start that
    // still stands: a listener that did not start, or a stop that came
    // while it started, leaves no cycle and no start time.
    void startRunsOnlyWhatListens_data()
    {
        QTest::addColumn<bool>("listens");
        QTest::addColumn<bool>("stoppedMeanwhile");
        QTest::addColumn<bool>("runs");
        QTest::newRow("listens") << true << false << true;
        QTest::newRow("does not listen") << false << false << false;
        QTest::newRow("stopped while the listener started") << true << true << false;
    }
    void startRunsOnlyWhatListens()
    {
        QFETCH(bool, listens);
        QFETCH(bool, stoppedMeanwhile);
        QFETCH(bool, runs);
        ManualTimeScope time;
        auto startAnswer = std::make_shared<Completer<bool>>();
        gs().setListenerControl({[startAnswer]() -> QCoro::Task<bool> {
                                     // The copy lives in the coroutine's own frame, so the wait
                                     // does not depend on the lambda's capture staying alive.
                                     const Completer<bool> answer = *startAnswer;
                                     const auto done = co_await answer.wait();
                                     // A wait that ends without a value counts as a listener that
                                     // did not start.
                                     co_return done.value_or(false);
                                 },
                                 []() -> QCoro::Task<bool> { co_return true; }});
        auto result = std::make_shared<std::optional<bool>>();
        // Captures nothing on purpose: the closure dies with this statement, while parameters are
        // kept in the coroutine frame until the start is answered.
        [](std::shared_ptr<std::optional<bool>> out, std::optional<QList<UpdateTask>> list) -> QCoro::Task<> {
            *out = co_await gs().handleStart(std::move(list));
        }(result, tasks());
        // Set before the listener has answered, which is why a refusal or a stop has to take it
        // back.
        QVERIFY(gs().startTime.has_value());
        if (stoppedMeanwhile) gs().handleStop();
        startAnswer->complete(listens);
        // The waiting start resumes inside complete(), with no time passing. Its result is the
        // listener's answer, so it is true in the stopped row although no cycle runs.
        QCOMPARE(*result, std::optional<bool>(listens));
        QCOMPARE(gs().startTime.has_value(), runs);
        QCOMPARE(gs().cycle(), runs ? GlobalState::Cycle::busy : GlobalState::Cycle::stopped);
        time.source.advance(10'000);
        QCOMPARE(m_runs.isEmpty(), !runs);
        // At 10000 ms a running cycle is inside the pass begun at 9800, so the stop needs more
        // time to reach stopped.
        gs().stopUpdateTasks();
        time.source.advance(10'000);
        gs().startTime.reset();
        gs().setListenerControl({});
    }

    // A start that comes while a slow core still answers the stop keeps
    // its cycle when that answer arrives.
    void startWhileTheStopWaitsKeepsItsCycle()
    {
        ManualTimeScope time;
        auto stopAnswer = std::make_shared<Completer<bool>>();
        gs().setListenerControl({[]() -> QCoro::Task<bool> { co_return true; },
                                 [stopAnswer]() -> QCoro::Task<bool> {
                                     const Completer<bool> answer = *stopAnswer;
                                     const auto done = co_await answer.wait();
                                     co_return done.value_or(false);
                                 }});
        gs().handleStart(tasks());
        time.source.advance(400);
        QCOMPARE(gs().cycle(), GlobalState::Cycle::armed);
        // The cycle ends at once, although the listener's answer to the stop is still open.
        gs().handleStop();
        QCOMPARE(gs().cycle(), GlobalState::Cycle::stopped);
        gs().handleStart(tasks());
        QCOMPARE(gs().cycle(), GlobalState::Cycle::busy);
        stopAnswer->complete(true);
        QCOMPARE(gs().cycle(), GlobalState::Cycle::busy);
        time.source.advance(400);
        QCOMPARE(gs().cycle(), GlobalState::Cycle::armed);
        QCOMPARE(m_runs.size(), 2);
        gs().setListenerControl({});
    }

    void setupParamsAndUserAgent()
    {
        Config c;
        Profile p;
        p.id = "p";
        p.selectedMap = {{"Proxy", "node"}};
        c.profiles = {p};
        gs().setConfig(c);
        // The profile is in the list but not yet the current one, so its selection is not used.
        QCOMPARE(gs().getSetupParams().selectedMap, SelectedMap());
        QCOMPARE(gs().getSetupParams().testUrl, c.appSetting.testUrl);
        QVERIFY(!gs().ua().isEmpty());
        c.currentProfileId = "p";
        // A global user agent in the config takes the place of the default checked above.
        c.patchClashConfig.globalUa = "custom/1.0";
        gs().setConfig(c);
        QCOMPARE(gs().getSetupParams().selectedMap, p.selectedMap);
        QCOMPARE(gs().ua(), QStringLiteral("custom/1.0"));
    }

    void harmlessNotices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("plain") << "Proxy start failed" << true;
        QTest::newRow("empty config") << "Configuration file /a/b is EMPTY" << false;
        QTest::newRow("yaml any case") << "YAML: Unmarshal errors" << false;
        QTest::newRow("raw config") << "cannot unmarshal !!str into config.RawConfig" << false;
        QTest::newRow("stat mihomo") << "Stat /root/.config/mihomo/x: no such file or directory" << false;
        // The same error as in the row above, but for a path outside the mihomo directory, must
        // still reach the user.
        QTest::newRow("stat other file") << "stat /root/other.txt: no such file or directory" << true;
        QTest::newRow("windows file") << "The system cannot find the file specified." << false;
    }
    void harmlessNotices()
    {
        QFETCH(QString, text);
        QFETCH(bool, shown);
        QCOMPARE(GlobalState::shouldShowNotice(text), shown);
    }
};

// With Q_OBJECT in a .cpp file, the moc output has to be included after the complete class.
DOVRIN_TEST_CORE_MAIN(TestGlobalState)
#include "tst_global_state.moc"
