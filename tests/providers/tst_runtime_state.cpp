/*
 * Checks that writes through the providers land in the one AppState held by the global state, and
 * that subscribers are told when they should be. A case typically writes through a provider or its
 * notifier, then reads back through the provider or straight from appState(). Some cases attach a
 * listener first, since watched and unwatched providers must give the same values. Each case
 * starts from a reset state and has to leave no live node in the store, so listeners are tied to
 * objects local to the case.
 */
#include "common/common_print.h"
#include "common/panel/api_service.h"
#include "common/panel/credential_store.h"
#include "controller.h"
#include "core/core_controller.h"
#include "manager/core_manager.h"
#include "providers/account.h"
#include "providers/app.h"
#include "state_fixture.h"
#include "support/test_support.h"

// The runtime state and its containers.
class TestRuntimeState : public QObject {
    Q_OBJECT

    static Log logLine(int i) { return Log{LogLevel::info, QString::number(i), QString()}; }
    static ExternalProvider provider(const QString &name, int count)
    {
        ExternalProvider p;
        p.name = name;
        p.count = count;
        return p;
    }

private Q_SLOTS:
    void init() { resetState(); }
    void cleanup()
    {
        // Lets the store finish its outstanding work first, so that only nodes still held by
        // someone are counted.
        store::Store::instance().flush();
        QCOMPARE(store::Store::instance().liveNodes(), 0);
    }

    void boundedListsKeepTheirNewestItems()
    {
        const AppState start;
        QCOMPARE(start.requests.maxLength(), 1000);
        QCOMPARE(start.logs.maxLength(), 1000);
        QCOMPARE(start.traffics.maxLength(), 30);
        QCOMPARE(start.logs.size(), 0);

        // One more than the limit of 30: value 1 drops out, leaving 2 at the front and 31 at the
        // end.
        for (int i = 1; i <= 31; ++i) trafficsProvider.notifier().addTraffic(Traffic{double(i), 0});
        const TrafficList traffics = globalState().appState().traffics;
        QCOMPARE(traffics.size(), 30);
        QCOMPARE(traffics[0].up, 2.0);
        QCOMPARE(traffics[29].up, 31.0);

        // Again one over the limit, 1000 here, so line "1" is gone and "2" comes first.
        for (int i = 1; i <= 1001; ++i) logsProvider.notifier().addLog(logLine(i));
        QCOMPARE(globalState().appState().logs.size(), 1000);
        QCOMPARE(globalState().appState().logs[0].payload, QStringLiteral("2"));

        // Clearing takes out the items but must keep the limit, or the list would grow without
        // bound afterwards.
        trafficsProvider.notifier().clear();
        QCOMPARE(globalState().appState().traffics.size(), 0);
        QCOMPARE(globalState().appState().traffics.maxLength(), 30);
    }

    void everyAddNotifiesItsSubscriber()
    {
        NoticeCounter counter(logsProvider);
        logsProvider.notifier().addLog(logLine(1));
        // An equal line is still a new entry: it is stored and announced again, unlike a repeated
        // delay.
        logsProvider.notifier().addLog(logLine(1));
        QCOMPARE(counter.count, 2);
        QCOMPARE(logsProvider.read().size(), 2);
    }

    // The application's own lines (once the controller exists) and the
    // core's both go through the container, so the logs view hears of them.
    void logLinesReachTheWatchedList()
    {
        NoticeCounter counter(logsProvider);
        CoreService service;
        CoreController core(service);
        // Swallows the printed output; the case looks only at what reaches the list.
        commonPrint().setPrinter([](const QString &) {});
        // No controller is set yet, so this line must not reach the container; the count of 2 at
        // the end proves it.
        commonPrint().log(QStringLiteral("before the controller"));
        {
            AppController controller(core, {});
            globalState().setAppController(&controller);
            commonPrint().log(QStringLiteral("own line"), LogLevel::warning);
            Log coreLine;
            coreLine.payload = QStringLiteral("core line");
            CoreManager::applicationHooks().addLog(coreLine);
            // Withdrawn before the controller is destroyed at the end of this block, so that later
            // log calls do not reach a dead object.
            globalState().setAppController(nullptr);
        }
        commonPrint().log(QStringLiteral("after the controller"));
        commonPrint().setPrinter({});

        QCOMPARE(counter.count, 2);
        const QList<Log> lines = logsProvider.read().list();
        QCOMPARE(lines.size(), 2);
        // Own lines get the "[APP] " prefix and a time; the core's line keeps its payload as it
        // came.
        QCOMPARE(lines[0].payload, QStringLiteral("[APP] own line"));
        QCOMPARE(lines[0].logLevel, LogLevel::warning);
        QVERIFY(!lines[0].dateTime.isEmpty());
        QCOMPARE(lines[1].payload, QStringLiteral("core line"));
    }

    void viewMode_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<ViewMode>("mode");
        // Both limits belong to the smaller mode: up to 600 is mobile, above that and up to 840 is
        // laptop, and anything wider is desktop.
        QTest::newRow("start-up 0") << 0.0 << ViewMode::mobile;
        QTest::newRow("600") << 600.0 << ViewMode::mobile;
        QTest::newRow("600.5") << 600.5 << ViewMode::laptop;
        QTest::newRow("840") << 840.0 << ViewMode::laptop;
        QTest::newRow("840.01") << 840.01 << ViewMode::desktop;
        // NaN compares false with any bound, so it must end up in the mode that has no upper
        // limit.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << ViewMode::desktop;
    }
    void viewMode()
    {
        QFETCH(double, width);
        QFETCH(ViewMode, mode);
        // Checks the calculation on a detached state first, then the same width through the
        // providers.
        QCOMPARE(AppState().with(&AppState::viewSize, QSizeF(width, 500)).viewMode(), mode);
        QObject view;
        // Keeps the derived provider watched while the size changes, so the new mode has to get
        // through to a live node.
        viewModeProvider.listen(&view, [](ViewMode) {});
        viewSizeProvider.set(QSizeF(width, 500));
        QCOMPARE(viewModeProvider.read(), mode);
        QCOMPARE(isMobileViewProvider.read(), mode == ViewMode::mobile);
    }

    void equalityOfStates()
    {
        const AppState a;
        Group g;
        g.name = "G";
        // The two lists are built separately, so equality has to come from their content.
        QCOMPARE(a.with(&AppState::groups, GroupList{g}), a.with(&AppState::groups, GroupList{g}));
        RequestList one(1000), other(1000);
        one.add(TrackerInfo{});
        // Both lists have the same limit and differ in one item alone, which must be enough to
        // make the states unequal.
        QVERIFY(!(a.with(&AppState::requests, one) == a.with(&AppState::requests, other)));
        const AppState running = a.with(&AppState::runTime, std::optional<qint64>(1500));
        // An empty optional is a value to be written and clears the field; it does not mean "leave
        // as it is".
        QVERIFY(!running.with(&AppState::runTime, std::optional<qint64>()).runTime);
    }

    void setDelay_data()
    {
        QTest::addColumn<std::optional<int>>("value");
        QTest::newRow("measured") << std::optional<int>(100);
        QTest::newRow("one") << std::optional<int>(1);
        // Zero and negative values are results too and must not be taken for a missing one.
        QTest::newRow("under way") << std::optional<int>(0);
        QTest::newRow("failed") << std::optional<int>(-1);
    }
    // Stored as measured; the same value again notifies nobody.
    void setDelay()
    {
        QFETCH(std::optional<int>, value);
        NoticeCounter counter(delayDataSourceProvider);
        const Delay delay{"node", "http://t", value};
        delayDataSourceProvider.notifier().setDelay(delay);
        // The map is keyed by test URL first and by proxy name second.
        QCOMPARE(globalState().appState().delayMap.value("http://t").value("node"), value);
        QCOMPARE(counter.count, 1);
        delayDataSourceProvider.notifier().setDelay(delay);
        QCOMPARE(counter.count, 1);
    }

    void setDelayWithoutValueForUnknownProxyChangesNothing()
    {
        NoticeCounter counter(delayDataSourceProvider);
        // Nothing is stored for this proxy, so there is nothing to remove: not even an empty inner
        // map for the URL may appear.
        delayDataSourceProvider.notifier().setDelay(Delay{"node", "http://t", std::nullopt});
        QCOMPARE(counter.count, 0);
        QVERIFY(globalState().appState().delayMap.isEmpty());
    }

    void setProviderReplacesOnlyItsNamesake()
    {
        providersProvider.set({provider("a", 1), provider("b", 1), provider("c", 1)});
        providersProvider.notifier().setProvider(provider("b", 9));
        // A name that is not in the list is ignored, not appended, and so is the empty value
        // below; the size stays 3.
        providersProvider.notifier().setProvider(provider("unknown", 9));
        providersProvider.notifier().setProvider(std::nullopt);
        const ExternalProviderList list = globalState().appState().providers;
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].count, 1);
        QCOMPARE(list[1], provider("b", 9));
        QCOMPARE(list[2].name, QStringLiteral("c"));
    }

    void sortNumAddReturnsTheOldValue()
    {
        // Works like a post-increment: the caller gets 0 while the state already holds 1.
        QCOMPARE(sortNumProvider.notifier().add(), 0);
        QCOMPARE(globalState().appState().sortNum, 1);
    }

    void selectedItemsEmptySetRemovesTheEntry()
    {
        selectedItemsProvider("rules").set({"a"});
        QCOMPARE(globalState().appState().selectedItemsMap.value("rules"), QSet<QString>{"a"});
        QObject view;
        // Now watched, so the removal is tried on a live provider, while the first write had no
        // listener.
        selectedItemsProvider("rules").listen(&view, [](const QSet<QString> &) {});
        // Empty sets are not kept as entries, and a missing key reads as an empty set, so readers
        // see no difference.
        selectedItemsProvider("rules").set({});
        QVERIFY(!globalState().appState().selectedItemsMap.contains("rules"));
        QCOMPARE(selectedItemsProvider("other").read(), QSet<QString>());
        QCOMPARE(queryProvider(QueryTag::proxies).read(), QString());
    }

    void writeWithoutWatcherReachesTheState()
    {
        // With no listener there is no node to hold the value; it has to go straight into the
        // state and be read back from there.
        loadingProvider.set(true);
        QVERIFY(globalState().appState().loading);
        QCOMPARE(store::Store::instance().liveNodes(), 0);
        QVERIFY(loadingProvider.read());
    }

    void writeKeepsTheOtherFields()
    {
        initProvider.set(true);
        currentPageLabelProvider.set(PageLabel::proxies);
        localIpProvider.set(QStringLiteral("10.0.0.2"));
        runTimeProvider.set(std::optional<qint64>(5));
        const AppState &s = globalState().appState();
        QVERIFY(s.isInit);
        QCOMPARE(s.pageLabel, PageLabel::proxies);
        QCOMPARE(s.localIp, std::optional<QString>("10.0.0.2"));
        QCOMPARE(s.runTime, std::optional<qint64>(5));
        QCOMPARE(s.coreStatus, CoreStatus::connecting);
    }

    // A panel answer that comes after a sign-out (a page's refresh still on
    // its way) must not bring the account's records back for whoever signs
    // in next.
    void accountRecordsHeldOnlyWhileSignedIn_data()
    {
        QTest::addColumn<bool>("watched");
        QTest::newRow("watched") << true;
        QTest::newRow("unwatched") << false;
    }
    void accountRecordsHeldOnlyWhileSignedIn()
    {
        QFETCH(bool, watched);
        apiService().setCredentialStore(std::make_shared<MemoryCredentialStore>());
        QObject view;
        if (watched) {
            // Runs the same steps with live nodes, which could otherwise go on showing a record
            // that the state no longer has.
            userInfoProvider.listen(&view, [](const std::optional<UserInfo> &) {});
            subscribeInfoProvider.listen(&view, [](const std::optional<SubscribeInfo> &) {});
        }
        UserInfo user;
        user.email = QStringLiteral("user@example.com");
        SubscribeInfo subscribe;
        subscribe.subscribeUrl = QStringLiteral("https://sub.example/s/secret-token");

        // Waits until the token is saved, because the records are accepted only while signed in.
        QCoro::waitFor(apiService().saveToken(QStringLiteral("token")));
        userInfoProvider.set(user);
        subscribeInfoProvider.set(subscribe);
        // Shows that the writes work while signed in; without this, the empty reads at the end
        // would prove nothing.
        QCOMPARE(userInfoProvider.read(), std::optional<UserInfo>(user));
        QCOMPARE(subscribeInfoProvider.read(), std::optional<SubscribeInfo>(subscribe));

        QCoro::waitFor(apiService().clearSavedToken());
        clearAccountData();
        // These writes come after the clearing, so only the missing sign-in can keep them out.
        userInfoProvider.set(user);
        subscribeInfoProvider.set(subscribe);
        QCOMPARE(userInfoProvider.read(), std::nullopt);
        QCOMPARE(subscribeInfoProvider.read(), std::nullopt);
    }
};

// Q_OBJECT in a .cpp file needs its moc output included below, once the class is complete.
DOVRIN_TEST_CORE_MAIN(TestRuntimeState)
#include "tst_runtime_state.moc"
