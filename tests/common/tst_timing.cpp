#include "common/async.h"
#include "common/debouncer.h"
#include "common/paced.h"
#include "support/test_support.h"

// Timing rules run on a manual clock: nothing here sleeps.
class TestTiming : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void debounceBurstRunsLastCallOnce()
    {
        ManualTimeScope time;
        Debouncer d;
        QList<int> runs;
        for (int i = 1; i <= 3; ++i) {
            d.call(FunctionTag::applyProfile, [&runs, i] { runs.append(i); });
            time.source.advance(100);
        }
        time.source.advance(499); // 599 ms after the third call
        QVERIFY(runs.isEmpty());
        time.source.advance(1);
        QCOMPARE(runs, QList<int>{3});
        time.source.advance(5000);
        QCOMPARE(runs.size(), 1);
    }

    void debounceCancelRunsNothingAndKeysAreIndependent()
    {
        ManualTimeScope time;
        Debouncer d;
        int saved = 0, grouped = 0;
        d.call(FunctionTag::savePreferences, [&] { ++saved; }, 3000);
        d.call(FunctionTag::updateGroups, [&] { ++grouped; });
        d.cancel(FunctionTag::savePreferences);
        QVERIFY(!d.isPending(FunctionTag::savePreferences));
        time.source.advance(10'000);
        QCOMPARE(saved, 0);
        QCOMPARE(grouped, 1);
    }

    void debounceKeyIsFreeBeforeItsFunctionRuns()
    {
        ManualTimeScope time;
        Debouncer d;
        int runs = 0;
        // A function that asks again for its own key must be scheduled anew.
        std::function<void()> again = [&] {
            if (++runs < 2) d.call(FunctionTag::updateDelay, again, 5000);
        };
        d.call(FunctionTag::updateDelay, again, 5000);
        time.source.advance(5000);
        time.source.advance(5000);
        QCOMPARE(runs, 2);
    }

    void throttleRunsTheOpeningCallAtWindowEnd()
    {
        ManualTimeScope time;
        Throttler t;
        QList<int> runs;
        QCOMPARE(t.call(FunctionTag::logs, [&] { runs.append(1); }, 300), false);
        time.source.advance(100);
        QCOMPARE(t.call(FunctionTag::logs, [&] { runs.append(2); }, 300), true);
        time.source.advance(199);
        QVERIFY(runs.isEmpty());
        time.source.advance(1);
        QCOMPARE(runs, QList<int>{1});
        QCOMPARE(t.call(FunctionTag::logs, [&] { runs.append(3); }, 300), false);
    }

    void throttleFireRunsNowAndCancelReopens()
    {
        ManualTimeScope time;
        Throttler t;
        int runs = 0;
        QCOMPARE(t.call(FunctionTag::renderPause, [&] { ++runs; }, 5000, true), false);
        QCOMPARE(runs, 1);
        QCOMPARE(t.call(FunctionTag::renderPause, [&] { ++runs; }, 5000, true), true);
        t.cancel(FunctionTag::renderPause);
        QCOMPARE(t.call(FunctionTag::renderPause, [&] { ++runs; }, 5000, true), false);
        QCOMPARE(runs, 2);
    }

    // Hundreds of requests a second run the work once at the end of the
    // turn, then at most once an interval, each run taking what collected.
    void pacedRunsAtTurnEndThenOncePerInterval()
    {
        ManualTimeScope time;
        Paced paced(100);
        QObject context;
        int runs = 0;
        const auto request = [&] { paced.request(&context, [&] { ++runs; }); };
        for (int i = 0; i < 3; ++i) request();
        QCOMPARE(runs, 0);
        QCoreApplication::sendPostedEvents(&context);
        QCOMPARE(runs, 1);
        request();
        request();
        QCoreApplication::sendPostedEvents(&context);
        QCOMPARE(runs, 1);
        time.source.advance(99);
        QCOMPARE(runs, 1);
        time.source.advance(1);
        QCOMPARE(runs, 2);
        time.source.advance(500);
        request();
        QCoreApplication::sendPostedEvents(&context);
        QCOMPARE(runs, 3);
    }

    void retryGivesUpAfterThreeAttempts_data()
    {
        QTest::addColumn<int>("retryUntil"); // attempts that ask for another try
        QTest::addColumn<int>("expectedRuns");
        QTest::addColumn<bool>("expectError");
        QTest::newRow("first result accepted") << 0 << 1 << false;
        QTest::newRow("second result accepted") << 1 << 2 << false;
        QTest::newRow("always retry") << 99 << 3 << true;
    }
    void retryGivesUpAfterThreeAttempts()
    {
        QFETCH(int, retryUntil);
        QFETCH(int, expectedRuns);
        QFETCH(bool, expectError);
        int runs = 0;
        auto task = [&runs]() -> QCoro::Task<int> { co_return ++runs; };
        auto result = QCoro::waitFor(retry<int>(task, [retryUntil](int n) { return n <= retryUntil; }));
        QCOMPARE(runs, expectedRuns);
        QCOMPARE(result.isError(), expectError);
        if (expectError) QCOMPARE(result.message, QStringLiteral("retry error"));
        else QCOMPARE(*result.data, expectedRuns);
    }

    void withTimeoutValueAndLateCleanUp()
    {
        ManualTimeScope time;
        Completer<int> source;
        bool cleaned = false;
        std::optional<int> got;
        auto run = [&]() -> QCoro::Task<> {
            auto inner = [](Completer<int> c) -> QCoro::Task<int> { co_return (co_await c.wait()).value_or(-1); };
            got = co_await withTimeout<int>(inner(source), 180'000, [] { return -2; }, [&] { cleaned = true; });
        };
        run();
        time.source.advance(1000);
        source.complete(7);
        time.source.advance(0);
        QCOMPARE(got, std::optional<int>(7));
        time.source.advance(179'299); // now 180.299 s
        QVERIFY(!cleaned);
        time.source.advance(1);
        QVERIFY(cleaned);
    }

    void withTimeoutYieldsFallbackAtDeadline()
    {
        ManualTimeScope time;
        Completer<int> never;
        std::optional<int> got;
        auto run = [&]() -> QCoro::Task<> {
            auto inner = [](Completer<int> c) -> QCoro::Task<int> { co_return (co_await c.wait()).value_or(-1); };
            got = co_await withTimeout<int>(inner(never), 10'000, [] { return -2; });
        };
        run();
        time.source.advance(9999);
        QVERIFY(!got);
        time.source.advance(1);
        QCOMPARE(got, std::optional<int>(-2));
        never.complete(5); // a late answer changes nothing
        QCOMPARE(got, std::optional<int>(-2));
    }
};

DOVRIN_TEST_CORE_MAIN(TestTiming)
#include "tst_timing.moc"
