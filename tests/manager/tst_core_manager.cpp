// The core manager with recording hooks: what the core's events become,
// when the groups are refreshed, and which crashes are announced.
#include "../providers/state_fixture.h"
#include "support/test_support.h"

#include <QJsonObject>

#include "common/debouncer.h"
#include "common/timer_source.h"
#include "manager/core_manager.h"

namespace {

struct Calls {
    QList<Log> logs;
    QList<Delay> delays;
    QStringList notices;
    QList<bool> logStream;
    int groupUpdates = 0;
    int changeProfile = 0;
    int updateConfig = 0;
    int shutdowns = 0;
    int requests = 0;
    int delayBatches = 0;
    bool foreground = true;
    // Each recovery asked for: the message, whether it is told, and how many
    // shutdowns came before it.
    QStringList recoveries;
};

CoreManager::Hooks recording(Calls &c, CoreEventManager *events = nullptr)
{
    CoreManager::Hooks h;
    h.events = events;
    h.addLog = [&c](const Log &log) { c.logs.append(log); };
    h.addRequest = [&c](const TrackerInfo &) { ++c.requests; };
    h.setDelays = [&c](const QList<Delay> &delays) {
        c.delays.append(delays);
        ++c.delayBatches;
    };
    h.updateGroupsDebounce = [&c] { ++c.groupUpdates; };
    h.handleChangeProfile = [&c] { ++c.changeProfile; };
    h.updateClashConfigDebounce = [&c] { ++c.updateConfig; };
    h.getExternalProvider = [](QString name) -> QCoro::Task<std::optional<ExternalProvider>> {
        ExternalProvider p;
        p.name = name;
        co_return p;
    };
    h.setLogStream = [&c](bool on) { c.logStream.append(on); };
    h.shutdownCore = [&c]() -> QCoro::Task<> {
        ++c.shutdowns;
        co_return;
    };
    h.recoverCore = [&c](QString message, bool tell) {
        c.recoveries.append(
            QStringLiteral("%1, %2, after %3 shutdown").arg(message, tell ? "told" : "quiet").arg(c.shutdowns));
    };
    h.showNotifier = [&c](QString text) { c.notices.append(text); };
    h.isForeground = [&c] { return c.foreground; };
    return h;
}

Log line(LogLevel level, const QString &payload)
{
    Log l;
    l.logLevel = level;
    l.payload = payload;
    return l;
}

Delay delay(const QString &name, int value)
{
    Delay d;
    d.name = name;
    d.url = QStringLiteral("https://example.test/generate_204");
    d.value = value;
    return d;
}

} // namespace

class TestCoreManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        resetState();
        globalState().suppressCrashNotice = false;
    }
    void cleanup()
    {
        debouncer().cancel(FunctionTag::updateDelay);
        debouncer().cancel(FunctionTag::loadedProvider);
        store::Store::instance().flush();
    }

    // Ten latency results within two seconds refresh the groups once, 5 s
    // after the last of them; each result is stored in the turn it came in.
    void delayBurstGivesOneGroupUpdate()
    {
        ManualTimeScope t;
        Calls c;
        CoreManager manager(new QWidget, recording(c));
        for (int i = 0; i < 10; ++i) {
            manager.onDelay(delay(QStringLiteral("node-%1").arg(i), 100 + i));
            QTRY_COMPARE(c.delays.size(), i + 1);
            t.source.advance(200);
        }
        QCOMPARE(c.delayBatches, 10);
        QCOMPARE(c.groupUpdates, 0);
        // The last event was 200 ms ago.
        t.source.advance(CoreManager::kBurstMs - 200 - 1);
        QCOMPARE(c.groupUpdates, 0);
        t.source.advance(1);
        QCOMPARE(c.groupUpdates, 1);
        t.source.advance(60'000);
        QCOMPARE(c.groupUpdates, 1);
    }

    // The results of a test of thousands of nodes come hundreds in a turn:
    // they are stored together, in their order, one copy of the delay table
    // and one notice to the views for the lot; the first piece at the end of
    // its turn, later ones in pieces at most every DelayDataSource::kPieceMs.
    void delaysOfOneTurnAreStoredTogether()
    {
        Calls c;
        CoreManager manager(new QWidget, recording(c));
        for (int i = 0; i < 300; ++i) manager.onDelay(delay(QStringLiteral("node-%1").arg(i), i));
        QCOMPARE(c.delayBatches, 0);
        QTRY_COMPARE(c.delayBatches, 1);
        QCOMPARE(c.delays.size(), 300);
        QCOMPARE(c.delays.first().name, QStringLiteral("node-0"));
        QCOMPARE(c.delays.last().name, QStringLiteral("node-299"));
        manager.onDelay(delay(QStringLiteral("late"), 1));
        QTRY_COMPARE(c.delayBatches, 2);
        QCOMPARE(c.delays.size(), 301);
    }

    void loadedProvidersBurstGivesOneGroupUpdate()
    {
        ManualTimeScope t;
        Calls c;
        CoreManager manager(new QWidget, recording(c));
        for (int i = 0; i < 4; ++i) {
            manager.onLoaded(QStringLiteral("provider-%1").arg(i));
            t.source.advance(1000);
        }
        t.source.advance(CoreManager::kBurstMs);
        QCOMPARE(c.groupUpdates, 1);
    }

    void logNotices_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("notice");
        const int error = int(LogLevel::error);
        QTest::newRow("empty configuration file")
            << error << QStringLiteral("Parse config error: Configuration file /x/config.yaml IS EMPTY") << false;
        QTest::newRow("missing config.yaml") << error
                                             << QStringLiteral("Stat /home/u/config.yaml: no such file or directory")
                                             << false;
        QTest::newRow("missing mihomo folder")
            << error << QStringLiteral("stat /root/.config/mihomo: no such file or directory") << false;
        QTest::newRow("missing other file")
            << error << QStringLiteral("stat /home/u/geoip.dat: no such file or directory") << true;
        QTest::newRow("other error") << error << QStringLiteral("dial tcp 1.2.3.4:443: i/o timeout") << true;
        QTest::newRow("warning") << int(LogLevel::warning) << QStringLiteral("dial tcp: i/o timeout") << false;
        QTest::newRow("info") << int(LogLevel::info) << QStringLiteral("[TCP] 127.0.0.1 --> x") << false;
    }
    // Every line is stored; only error lines that are not part of every
    // profile set-up are announced, in their own letter case.
    void logNotices()
    {
        QFETCH(int, level);
        QFETCH(QString, payload);
        QFETCH(bool, notice);
        Calls c;
        CoreManager manager(new QWidget, recording(c));
        manager.onLog(line(LogLevel(level), payload));
        QCOMPARE(c.logs.size(), 1);
        QCOMPARE(c.notices, notice ? QStringList{payload} : QStringList{});
    }

    void crashNotice_data()
    {
        QTest::addColumn<bool>("suppressed");
        QTest::addColumn<bool>("foreground");
        QTest::addColumn<bool>("notice");
        QTest::newRow("plain crash") << false << true << true;
        QTest::newRow("after the controller's own restart") << true << true << false;
        QTest::newRow("in the background") << false << false << false;
    }
    void crashNotice()
    {
        QFETCH(bool, suppressed);
        QFETCH(bool, foreground);
        QFETCH(bool, notice);
        Calls c;
        c.foreground = foreground;
        CoreManager manager(new QWidget, recording(c));
        globalState().suppressCrashNotice = suppressed;
        manager.onCrash(QStringLiteral("core exited"));
        QCOMPARE(c.notices.size(), notice ? 1 : 0);
        // The flag covers one crash only.
        QCOMPARE(globalState().suppressCrashNotice, false);
    }

    // A crash right after the controller restarted the core stays silent;
    // the next one is announced.
    void suppressionLastsOneCrash()
    {
        Calls c;
        CoreManager manager(new QWidget, recording(c));
        globalState().suppressCrashNotice = true;
        manager.onCrash(QStringLiteral("first"));
        manager.onCrash(QStringLiteral("second"));
        QCOMPARE(c.notices, QStringList{QStringLiteral("The proxy core stopped unexpectedly: second")});
    }

    void crashShutsDownConnectedCore_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("shutdowns");
        QTest::newRow("connected") << int(CoreStatus::connected) << int(CoreStatus::disconnected) << 1;
        QTest::newRow("connecting") << int(CoreStatus::connecting) << int(CoreStatus::connecting) << 0;
        QTest::newRow("disconnected") << int(CoreStatus::disconnected) << int(CoreStatus::disconnected) << 0;
    }
    void crashShutsDownConnectedCore()
    {
        QFETCH(int, status);
        QFETCH(int, after);
        QFETCH(int, shutdowns);
        Calls c;
        CoreManager manager(new QWidget, recording(c));
        coreStatusProvider.set(CoreStatus(status));
        manager.onCrash(QStringLiteral("gone"));
        QCOMPARE(int(coreStatusProvider.read()), after);
        QCOMPARE(c.shutdowns, shutdowns);
    }

    // Under a running proxy a crash of the connected core goes, once the
    // core is shut down, to the controller's recovery, which tells it with
    // what becomes of the connection; otherwise it is only told.
    void crashUnderARunningProxyIsRecovered_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("suppressed");
        QTest::addColumn<bool>("foreground");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QStringList>("recoveries");
        const QStringList none;
        const QStringList told{QStringLiteral("The proxy core stopped unexpectedly: gone")};
        QTest::newRow("running") << true << int(CoreStatus::connected) << false << true << none
                                 << QStringList{QStringLiteral("gone, told, after 1 shutdown")};
        // The end of the connection it dropped: the new core stays.
        QTest::newRow("running, after the controller's own restart")
            << true << int(CoreStatus::connected) << true << true << none << none;
        QTest::newRow("running, in the background") << true << int(CoreStatus::connected) << false << false << none
                                                    << QStringList{QStringLiteral("gone, quiet, after 1 shutdown")};
        QTest::newRow("running, core still connecting") << true << int(CoreStatus::connecting) << false << true << told
                                                        << none;
        QTest::newRow("stopped") << false << int(CoreStatus::connected) << false << true << told << none;
    }
    void crashUnderARunningProxyIsRecovered()
    {
        QFETCH(bool, running);
        QFETCH(int, status);
        QFETCH(bool, suppressed);
        QFETCH(bool, foreground);
        QFETCH(QStringList, notices);
        QFETCH(QStringList, recoveries);
        Calls c;
        c.foreground = foreground;
        CoreManager manager(new QWidget, recording(c));
        if (running) runTimeProvider.set(std::optional<qint64>(1000));
        coreStatusProvider.set(CoreStatus(status));
        globalState().suppressCrashNotice = suppressed;
        manager.onCrash(QStringLiteral("gone"));
        QCOMPARE(c.notices, notices);
        QCOMPARE(c.recoveries, recoveries);
        QCOMPARE(globalState().suppressCrashNotice, false);
        QCOMPARE(c.shutdowns, status == int(CoreStatus::connected) && !suppressed ? 1 : 0);
    }

    // Events reach the manager through the event manager it registered
    // with, and no longer once it is gone.
    void registersWithEventManager()
    {
        CoreEventManager events;
        Calls c;
        auto *manager = new CoreManager(new QWidget, recording(c, &events));
        QJsonObject data{{QStringLiteral("LogLevel"), QStringLiteral("error")},
                         {QStringLiteral("Payload"), QStringLiteral("boom")}};
        events.sendEvent(CoreEvent{CoreEventType::log, data});
        QTRY_COMPARE(c.logs.size(), 1);
        delete manager;
        events.sendEvent(CoreEvent{CoreEventType::log, data});
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(c.logs.size(), 1);
    }

    // The profile or DNS change leads to a new set-up, a parameter change
    // to a debounced update; the log stream follows the setting, once at
    // start and then on each change.
    void settingsReachTheCore()
    {
        Config config;
        config.appSetting.openLogs = true;
        resetState(config);
        Calls c;
        CoreManager manager(new QWidget, recording(c));
        QCOMPARE(c.logStream, QList<bool>{true});

        currentProfileIdProvider.set(QStringLiteral("other"));
        QCOMPARE(c.changeProfile, 1);
        QCOMPARE(c.updateConfig, 0);

        patchClashConfigProvider.update([](const ClashConfig &p) { return p.with(&ClashConfig::mixedPort, 7999); });
        QCOMPARE(c.updateConfig, 1);
        QCOMPARE(c.changeProfile, 1);

        appSettingProvider.update([](const AppSettingProps &s) { return s.with(&AppSettingProps::openLogs, false); });
        QCOMPARE(c.logStream, (QList<bool>{true, false}));
        // An unrelated setting changes nothing.
        appSettingProvider.update([](const AppSettingProps &s) { return s.with(&AppSettingProps::showLabel, !s.showLabel); });
        QCOMPARE(c.logStream.size(), 2);
    }
};

DOVRIN_TEST_MAIN(TestCoreManager)
#include "tst_core_manager.moc"
