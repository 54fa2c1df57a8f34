// Switching campus-network mode on and off against recorded hooks: where
// the pairs come from, what is written (and that a failure writes nothing),
// the restart and the profile download, the pins taken out again; and the
// card: its switch follows the two settings, off asks nothing.
#include "providers/state_fixture.h"
#include "support/test_support.h"

#include <QJsonArray>

#include "campus_mode.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "providers/config.h"
#include "views/dashboard/campus_network_card.h"
#include "views/dashboard/feature_widgets.h"
#include "widgets/cards.h"
#include "widgets/list_item.h"
#include "widgets/overlay.h"


// Named, not anonymous: the test class holds these as members.
namespace campus_mode_test {

// Script and log in one: a test fills in the answers before it acts, the recorded hooks read them
// and write back what they were asked, and the test then compares the log.
struct CampusRecord {
    std::optional<QStringList> campusHosts; // none: no remote configuration
    QString fetchError;
    std::optional<Profile> profile;
    // Both none and blank text send the name search on to coreConfig.
    std::optional<QString> file;
    QJsonObject coreConfig;
    int coreAsked = 0;
    // Name to address. A name that is absent here is a lookup that fails.
    QMap<QString, QString> resolved;
    QStringList looked;
    int configUpdates = 0;
    int restarts = 0;
    QString restartError; // the restart fails with it when set
    QList<Profile> downloads;
    // Plays the part of the saved storage. It lives in the record, not in the hooks, so that what
    // enable() saves is still there when disable() loads it through another set of hooks.
    campus::Pins pins;
    QList<bool> confirmsAsked;
    // Three answers: true goes ahead, false is cancelled, none is dismissed without an answer.
    std::optional<bool> confirmAnswer = true;
    QStringList done;
};

// The hooks reach the record through this pointer and capture nothing. Captures of a coroutine
// lambda live in the closure object, so they would dangle if the closure went away while the
// coroutine was suspended. init() must set it before any hook runs.
CampusRecord *g_campus = nullptr;

// Each call builds a new set of hooks, but they all work on the record behind g_campus, so counts
// and pins carry over from one call to the next.
campusmode::Hooks recordedCampusHooks()
{
    campusmode::Hooks h;
    h.fetchConfig = []() -> QCoro::Task<Result<std::optional<RemoteConfig>>> {
        using R = Result<std::optional<RemoteConfig>>;
        // Three outcomes, checked in this order: an error wins over everything, then no
        // configuration at all, then a configuration whose host lines may still be an empty list.
        if (!g_campus->fetchError.isEmpty()) co_return R::error(g_campus->fetchError);
        if (!g_campus->campusHosts) co_return R::success(std::nullopt);
        RemoteConfig c;
        c.campusHosts = *g_campus->campusHosts;
        co_return R::success(c);
    };
    h.currentProfile = [] { return g_campus->profile; };
    h.readProfileFile = [](Profile) { return g_campus->file; };
    h.coreConfig = [](QString) -> QCoro::Task<Result<QJsonObject>> {
        ++g_campus->coreAsked;
        co_return Result<QJsonObject>::success(g_campus->coreConfig);
    };
    h.lookup = [](QString d) -> QCoro::Task<std::optional<QString>> {
        // Logged before the answer is known, so names that fail to resolve are in the list too, in
        // the order they were asked.
        g_campus->looked.append(d);
        if (!g_campus->resolved.contains(d)) co_return std::nullopt;
        co_return g_campus->resolved.value(d);
    };
    h.updateClashConfig = [] { ++g_campus->configUpdates; };
    h.restartCore = []() -> QCoro::Task<Result<Unit>> {
        // Counted before the failure is returned: a restart that fails still shows up as 1.
        ++g_campus->restarts;
        if (!g_campus->restartError.isEmpty()) co_return Result<Unit>::error(g_campus->restartError);
        co_return Result<Unit>::success(Unit{});
    };
    h.updateProfile = [](Profile p) -> QCoro::Task<Result<Unit>> {
        g_campus->downloads.append(p);
        co_return Result<Unit>::error(QStringLiteral("offline")); // ignored
    };
    h.loadPins = [] { return g_campus->pins; };
    h.savePins = [](campus::Pins p) { g_campus->pins = p; };
    return h;
}

Profile campusProfile()
{
    Profile p;
    p.id = QStringLiteral("data");
    p.url = QStringLiteral("https://panel.test/sub/abc");
    return p;
}

} // namespace campus_mode_test
using namespace campus_mode_test;

// QtTest runs init() and cleanup() around every test function and around every data row, so each
// row begins with a new record and newly installed card hooks.
class TestCampusMode : public QObject {
    Q_OBJECT
    CampusRecord m_rec;

    // Replaces the whole map and merges nothing. A caller that wants to keep entries has to pass
    // them in again.
    void setHosts(const QMap<QString, QString> &hosts)
    {
        patchClashConfigProvider.notifier().updateState(
            [hosts](const ClashConfig &c) { return c.with(&ClashConfig::hosts, hosts); });
    }

private Q_SLOTS:
    // The expected texts of the card and its closing dialog are compared in English.
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }
    void init()
    {
        resetState();
        // Assigning a new record clears the counts, logs and pins of the row before.
        m_rec = CampusRecord();
        g_campus = &m_rec;
        CampusNetworkCard::Hooks card;
        card.confirm = [](QWidget *) -> QCoro::Task<std::optional<bool>> {
            // Only the number of entries matters; the value is never looked at. The answer comes
            // back at once, with no dialog on screen.
            g_campus->confirmsAsked.append(true);
            co_return g_campus->confirmAnswer;
        };
        // The action is taken by value, so it stays in this coroutine's frame until the awaited
        // task ends. The result shrinks to a bool and its message is dropped.
        card.safeRun = [](std::function<QCoro::Task<Result<Unit>>()> action) -> QCoro::Task<bool> {
            const Result<Unit> r = co_await action();
            co_return r.isSuccess();
        };
        card.showDone = [](QWidget *, QString text) { g_campus->done.append(text); };
        card.mode = recordedCampusHooks();
        CampusNetworkCard::setHooks(card);
    }
    // The card hooks are static and would otherwise outlast the test that installed them.
    void cleanup() { CampusNetworkCard::setHooks(std::nullopt); }

    // Where the pairs come from, and what a failure leaves.
    void enable_data()
    {
        // The values streamed into a row must match these columns in order and in exact type,
        // which is why the rows spell out std::optional<...> even where a plain value would read
        // more easily.
        QTest::addColumn<std::optional<QStringList>>("campusHosts");
        QTest::addColumn<std::optional<QString>>("file");
        QTest::addColumn<bool>("hasProfile");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QMap<QString, QString>>("hosts");
        QTest::addColumn<QStringList>("looked");
        QTest::addColumn<int>("coreAsked");
        QTest::addColumn<QStringList>("coreServers");
        // What the core reports. core.example.com is not in the profile text, so finding it among
        // the looked-up names proves that the core's parse was used.
        const QStringList core{"core.example.com", "a.example.com"};
        const QString profileText = QStringLiteral("proxies:\n  - server: a.example.com\n  - server: 10.0.0.9\n"
                                                   "  - server: b.example.com\n");
        QTest::newRow("host lines, no lookup")
            << std::optional<QStringList>({"10.1.1.1 a.example.com", "bad line here", "10.1.1.2 a.example.com"})
            << std::optional<QString>(profileText) << true << QString()
            << QMap<QString, QString>{{"mine.test", "192.168.1.9"}, {"a.example.com", "10.1.1.2"}} << QStringList{}
            << 0 << core;
        // An empty list counts as no host lines. Both names are looked up, only a.example.com
        // resolves, and that one success is enough; b.example.com is left out of the hosts.
        QTest::newRow("no lines: the profile's names resolved")
            << std::optional<QStringList>(QStringList{}) << std::optional<QString>(profileText) << true << QString()
            << QMap<QString, QString>{{"mine.test", "192.168.1.9"}, {"a.example.com", "10.2.2.2"}}
            << QStringList{"a.example.com", "b.example.com"} << 0 << core;
        QTest::newRow("no configuration: the same")
            << std::optional<QStringList>() << std::optional<QString>(profileText) << true << QString()
            << QMap<QString, QString>{{"mine.test", "192.168.1.9"}, {"a.example.com", "10.2.2.2"}}
            << QStringList{"a.example.com", "b.example.com"} << 0 << core;
        // Whitespace alone counts as an empty file, so the core is asked once and its names are
        // looked up in its own order.
        QTest::newRow("empty file: the core's parse")
            << std::optional<QStringList>() << std::optional<QString>("  \n") << true << QString()
            << QMap<QString, QString>{{"mine.test", "192.168.1.9"}, {"a.example.com", "10.2.2.2"}}
            << QStringList{"core.example.com", "a.example.com"} << 1 << core;
        QTest::newRow("no file: the core's parse")
            << std::optional<QStringList>() << std::optional<QString>() << true << QString()
            << QMap<QString, QString>{{"mine.test", "192.168.1.9"}, {"a.example.com", "10.2.2.2"}}
            << QStringList{"core.example.com", "a.example.com"} << 1 << core;
        // The file yields no name, so the core is asked as well (1), but it offers only the
        // address 10.0.0.8. The attempt ends before any lookup.
        QTest::newRow("only addresses: no names")
            << std::optional<QStringList>() << std::optional<QString>("proxies:\n  - server: 10.0.0.9\n") << true
            << QStringLiteral("未能从配置文件中提取到有效域名") << QMap<QString, QString>{{"mine.test", "192.168.1.9"}}
            << QStringList{} << 1 << QStringList{"10.0.0.8"};
        // The file did yield a name, so the core stays unasked (0) even though the lookup fails:
        // the fallback depends on finding names, not on resolving them.
        QTest::newRow("nothing resolves")
            << std::optional<QStringList>() << std::optional<QString>("proxies:\n  - server: c.example.com\n") << true
            << QStringLiteral("域名IP解析失败，请检查网络连接") << QMap<QString, QString>{{"mine.test", "192.168.1.9"}}
            << QStringList{"c.example.com"} << 0 << core;
        QTest::newRow("no profile") << std::optional<QStringList>() << std::optional<QString>() << false
                                    << QStringLiteral("No found subscription")
                                    << QMap<QString, QString>{{"mine.test", "192.168.1.9"}} << QStringList{} << 0 << core;
    }
    void enable()
    {
        QFETCH(std::optional<QStringList>, campusHosts);
        QFETCH(std::optional<QString>, file);
        QFETCH(bool, hasProfile);
        QFETCH(QString, error);
        using CampusHosts = QMap<QString, QString>;
        // Uses the alias because the comma inside QMap<QString, QString> would split the macro's
        // arguments.
        QFETCH(CampusHosts, hosts);
        QFETCH(QStringList, looked);
        QFETCH(int, coreAsked);
        QFETCH(QStringList, coreServers);
        m_rec.campusHosts = campusHosts;
        m_rec.file = file;
        if (hasProfile) m_rec.profile = campusProfile();
        QJsonArray proxies;
        for (const QString &server : coreServers) proxies.append(QJsonObject{{"server", server}});
        m_rec.coreConfig = QJsonObject{{"proxies", proxies}};
        m_rec.resolved = {{"a.example.com", "10.2.2.2"}};
        setHosts({{"mine.test", "192.168.1.9"}});
        // useHosts is on by default. Turning it off first means that finding it on afterwards can
        // only be the work of enable().
        patchClashConfigProvider.notifier().updateState(
            [](const ClashConfig &c) { return c.withDns(&Dns::useHosts, false); });
        // Taken after the setup above, so a failed row is compared with exactly the state that
        // enable() was given.
        const ClashConfig before = patchClashConfigProvider.read();

        const Result<Unit> r = QCoro::waitFor(campusmode::enable(recordedCampusHooks()));
        // Success rows expect an empty message, so this one comparison covers both outcomes.
        QCOMPARE(r.message, error);
        QCOMPARE(patchClashConfigProvider.read().hosts, hosts);
        QCOMPARE(m_rec.looked, looked);
        QCOMPARE(m_rec.coreAsked, coreAsked);
        if (!error.isEmpty()) {
            // A failure writes nothing.
            QCOMPARE(patchClashConfigProvider.read(), before);
            QVERIFY(!overrideDnsProvider.read());
            QCOMPARE(m_rec.restarts, 0);
            QCOMPARE(m_rec.configUpdates, 0);
            QVERIFY(m_rec.pins.isEmpty());
            QVERIFY(!campusmode::isOn());
            return;
        }
        QVERIFY(patchClashConfigProvider.read().dns.useHosts);
        QVERIFY(overrideDnsProvider.read());
        QVERIFY(campusmode::isOn());
        // Nothing else of the DNS section moved.
        QCOMPARE(patchClashConfigProvider.read().dns.with(&Dns::useHosts, false), before.dns);
        QCOMPARE(m_rec.configUpdates, 1);
        QCOMPARE(m_rec.restarts, 1);
        QCOMPARE(m_rec.downloads.size(), 1); // its failure is ignored
        // Only the added a.example.com is pinned; the user's mine.test is not. In the first row
        // two lines name the same host and still make one pin.
        QCOMPARE(m_rec.pins.size(), 1);
    }

    void fetchFailureWritesNothing()
    {
        m_rec.fetchError = QStringLiteral("配置获取失败");
        // A fetch error is not the same as a missing configuration: even with a profile at hand,
        // enable() stops with the fetch's own message.
        m_rec.profile = campusProfile();
        const ClashConfig before = patchClashConfigProvider.read();
        const Result<Unit> r = QCoro::waitFor(campusmode::enable(recordedCampusHooks()));
        QCOMPARE(r.message, QStringLiteral("配置获取失败"));
        QCOMPARE(patchClashConfigProvider.read(), before);
        QCOMPARE(m_rec.restarts, 0);
    }

    // Off takes out what on added, unless the user changed it since.
    void offTakesThePinsOut()
    {
        m_rec.campusHosts = QStringList{"10.1.1.1 a.example.com", "10.1.1.2 b.example.com", "10.1.1.3 mine.test"};
        m_rec.profile = campusProfile();
        setHosts({{"mine.test", "192.168.1.9"}, {"own.test", "192.168.1.10"}});
        QVERIFY(QCoro::waitFor(campusmode::enable(recordedCampusHooks())).isSuccess());
        // Starts from the current map because setHosts() replaces everything; the entries that
        // enable() added have to survive this edit.
        setHosts([] {
            QMap<QString, QString> h = patchClashConfigProvider.read().hosts;
            h.insert("b.example.com", "10.5.5.5"); // the user's own edit
            return h;
        }());
        QVERIFY(QCoro::waitFor(campusmode::disable(recordedCampusHooks())).isSuccess());
        QCOMPARE(patchClashConfigProvider.read().hosts,
                 (QMap<QString, QString>{{"mine.test", "192.168.1.9"}, {"own.test", "192.168.1.10"},
                                         {"b.example.com", "10.5.5.5"}}));
        // Off leaves useHosts false, although this test began with the default, which is on.
        QVERIFY(!patchClashConfigProvider.read().dns.useHosts);
        QVERIFY(!overrideDnsProvider.read());
        QVERIFY(m_rec.pins.isEmpty());
        // One restart for on and one for off; the downloads below add up the same way.
        QCOMPARE(m_rec.restarts, 2);
        QCOMPARE(m_rec.downloads.size(), 2);
    }

    void switchShowsBothSettings()
    {
        // useHosts is on by default: override DNS alone turns the switch on.
        CampusNetworkCard card;
        QVERIFY(!card.switchWidget()->value());
        overrideDnsProvider.set(true);
        // No events are processed in between, so the switch has to show the new state as soon as
        // the setting changes.
        QVERIFY(card.switchWidget()->value());
        patchClashConfigProvider.notifier().updateState(
            [](const ClashConfig &c) { return c.withDns(&Dns::useHosts, false); });
        QVERIFY(!card.switchWidget()->value());
    }

    void cardSwitching_data()
    {
        QTest::addColumn<bool>("startOn");
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::addColumn<int>("confirms");
        QTest::addColumn<bool>("endsOn");
        QTest::addColumn<QStringList>("done");
        QTest::addColumn<QString>("restartError");
        QTest::addColumn<int>("restarts");
        QTest::newRow("on, confirmed") << false << std::optional<bool>(true) << 1 << true
                                       << QStringList{"Campus network mode enabled and effective"} << "" << 1;
        QTest::newRow("on, cancelled") << false << std::optional<bool>(false) << 1 << false << QStringList{} << ""
                                       << 0;
        QTest::newRow("on, dismissed") << false << std::optional<bool>() << 1 << false << QStringList{} << "" << 0;
        // The scripted answer is a refusal on purpose: if the card did ask, the mode would stay on
        // and the row would fail.
        QTest::newRow("off asks nothing") << true << std::optional<bool>(false) << 0 << false
                                          << QStringList{"Campus network mode disabled and effective"} << "" << 1;
        // The settings are written, but nobody is told it took effect.
        QTest::newRow("on, the restart fails") << false << std::optional<bool>(true) << 1 << true << QStringList{}
                                               << "core refused the configuration" << 1;
        QTest::newRow("off, the restart fails") << true << std::optional<bool>(false) << 0 << false << QStringList{}
                                                << "core refused the configuration" << 1;
    }
    void cardSwitching()
    {
        QFETCH(bool, startOn);
        QFETCH(std::optional<bool>, answer);
        QFETCH(int, confirms);
        QFETCH(bool, endsOn);
        QFETCH(QStringList, done);
        QFETCH(QString, restartError);
        QFETCH(int, restarts);
        m_rec.campusHosts = QStringList{"10.1.1.1 a.example.com"};
        m_rec.confirmAnswer = answer;
        m_rec.restartError = restartError;
        m_rec.profile = campusProfile();
        // With useHosts on by default, this one setting decides whether the mode starts on.
        overrideDnsProvider.set(startOn);
        CampusNetworkCard card;
        card.resize(300, 80);
        card.show();
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&card);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(&card, "ja");
        QTest::mouseClick(card.switchWidget(), Qt::LeftButton);
        // Waits for the question when switching on. When switching off no question is due, so the
        // added 1 makes the condition true at once (0 + 1 > 0).
        QTRY_COMPARE(m_rec.confirmsAsked.size() + (startOn ? 1 : 0) > 0, true);
        // A cancelled or dismissed row already has its final value here, so the wait above is what
        // ensures that the click was handled first.
        QTRY_COMPARE(card.switchWidget()->value(), endsOn);
        QCOMPARE(m_rec.confirmsAsked.size(), confirms);
        QTRY_COMPARE(m_rec.restarts, restarts);
        // Lets queued work finish, so that a message which should not appear has had its chance to
        // before the lists are compared.
        QCoreApplication::processEvents();
        QCOMPARE(m_rec.done, done);
        // A failed restart downloads nothing more either.
        QCOMPARE(m_rec.downloads.isEmpty(), done.isEmpty());
    }

    // The closing dialog stays until 2 s have passed; a tap outside does not close it.
    void doneDialogClosesItself()
    {
        // Declared before the dialog is shown so that the dialog's timer runs on the hand-driven
        // clock and the test need not really wait.
        ManualTimeScope time;
        QWidget window;
        window.resize(600, 400);
        window.show();
        showCampusDoneDialog(&window, QStringLiteral("Campus network mode enabled and effective"));
        const QList<CommonDialog *> dialogs = window.findChildren<CommonDialog *>();
        QCOMPARE(dialogs.size(), 1);
        OverlayRoute *route = OverlayRoute::of(dialogs.first());
        QVERIFY(route);
        QVERIFY(!route->isDismissible());
        // Checks both sides of the limit: still open at 1999 ms, closing at 1999 + 1 = 2000 ms.
        // The test looks for the start of closing, not for the dialog being gone.
        time.source.advance(1999);
        QVERIFY(!route->isClosing());
        time.source.advance(1);
        QVERIFY(route->isClosing());
    }

    // The Feature sheet on this platform: never the outbound-mode or traffic
    // cards; VPN is a mobile card.
    void featureSheetOffers()
    {
        // List comparison includes the order, so moving a card in the sheet fails here too. The
        // outer parentheses keep the commas in the braces from splitting the macro's arguments.
        QCOMPARE(featureSheetWidgets(SupportPlatform::Linux),
                 (QList<DashboardWidget>{DashboardWidget::tunButton, DashboardWidget::systemProxyButton,
                                         DashboardWidget::intranetIp, DashboardWidget::campusNetwork}));
        QCOMPARE(featureSheetWidgets(SupportPlatform::Android),
                 (QList<DashboardWidget>{DashboardWidget::vpnButton, DashboardWidget::intranetIp,
                                         DashboardWidget::campusNetwork}));
        for (DashboardWidget w : featureSheetWidgets(SupportPlatform::Linux)) {
            // Round trip: each offered card must have a grid item, and that item must map back to
            // the same card.
            const std::optional<GridItem> item = dashboardWidgetItem(w);
            QVERIFY(item);
            QCOMPARE(getDashboardWidget(*item), std::optional<DashboardWidget>(w));
            // The item was never put into a grid, so no parent takes the widget and the loop
            // deletes it itself.
            delete item->child;
        }
        QVERIFY(!dashboardWidgetItem(DashboardWidget::outboundMode));
    }
};

DOVRIN_TEST_MAIN(TestCampusMode)
#include "tst_campus_mode.moc"
