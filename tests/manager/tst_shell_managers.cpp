// The proxy, tray, application-state and theme managers with recording
// hooks: each acts on a change of what it watches and on nothing else.
#include "../providers/state_fixture.h"
#include "support/test_support.h"

#include <QScopeGuard>

#include "common/common_print.h"
#include "common/tray.h"
#include "manager/shell_managers.h"

Q_DECLARE_METATYPE(connectivity::Platform)
Q_DECLARE_METATYPE(connectivity::Link)

namespace {

class FakeTray final : public platform::TrayControl {
public:
    QCoro::Task<> setContextMenu(QList<platform::TrayMenuItem>) override { co_return; }
    QCoro::Task<> removeIcon() override { co_return; }
    QCoro::Task<> setIcon(QString) override { co_return; }
};


} // namespace

class TestShellManagers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { resetState(); }
    void cleanup() { store::Store::instance().flush(); }

    // The plug-in is asked to switch off at every start what an earlier
    // run left set (it touches nothing else), once the window's first frame
    // is painted (it may run a settings tool), and the desktop proxy follows
    // the proxy state afterwards.
    void proxyManagerSwitchesOffAtStart()
    {
        QStringList calls;
        ProxyManager::Hooks hooks;
        hooks.startProxy = [&calls](int port, QStringList bypass) -> QCoro::Task<plugins::ProxyOutcome> {
            calls << QStringLiteral("start %1 %2").arg(port).arg(bypass.size());
            co_return plugins::ProxyOutcome();
        };
        testsupport::PaintCounter window;
        hooks.stopProxy = [&calls, &window]() -> QCoro::Task<plugins::ProxyOutcome> {
            calls << (window.paints > 0 ? QStringLiteral("stop") : QStringLiteral("stop before the first frame"));
            co_return plugins::ProxyOutcome();
        };
        window.resize(200, 100);
        new ProxyManager(new QWidget, hooks, &window);
        window.show();
        QCOMPARE(calls, QStringList{});
        QTRY_COMPARE(calls, QStringList{QStringLiteral("stop")});

        // The proxy starts with the system-proxy switch on (the default).
        runTimeProvider.set(1000);
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.last(), QStringLiteral("start %1 %2")
                                   .arg(ClashConfig().mixedPort)
                                   .arg(NetworkProps::defaultBypassDomain().size()));

        // Nothing the proxy state reads: no call.
        appSettingProvider.update([](const AppSettingProps &s) { return s.with(&AppSettingProps::showLabel, !s.showLabel); });
        QCOMPARE(calls.size(), 2);

        networkSettingProvider.update([](const NetworkProps &n) { return n.with(&NetworkProps::systemProxy, false); });
        QCOMPARE(calls.last(), QStringLiteral("stop"));
        QCOMPARE(calls.size(), 3);
    }

    void trayManager()
    {
        int updates = 0, shows = 0, actives = 0;
        FakeTray tray;
        TrayManager::Hooks hooks;
        hooks.control = &tray;
        hooks.updateTray = [&updates] { ++updates; };
        hooks.showWindow = [&shows] { ++shows; };
        hooks.renderActive = [&actives] { ++actives; };
        TrayManager manager(new QWidget, hooks);
        // The first build is the controller's.
        QCOMPARE(updates, 0);
        appSettingProvider.update([](const AppSettingProps &s) { return s.with(&AppSettingProps::autoLaunch, true); });
        QCOMPARE(updates, 1);
        appSettingProvider.update([](const AppSettingProps &s) { return s.with(&AppSettingProps::showLabel, !s.showLabel); });
        QCOMPARE(updates, 1);

        Q_EMIT tray.iconRightMouseDown();
        QCOMPARE(shows, 0);
        Q_EMIT tray.iconMouseDown();
        QCOMPARE(shows, 1);
        Q_EMIT tray.menuItemClicked(QStringLiteral("3"));
        QCOMPARE(actives, 1);
    }

    // Every change of the settings document asks for a (debounced) save;
    // a runtime change does not.
    void appStateManagerSavesSettings()
    {
        int saves = 0, groups = 0;
        AppStateManager::Hooks hooks;
        hooks.savePreferencesDebounce = [&saves] { ++saves; };
        hooks.updateGroupsDebounce = [&groups] { ++groups; };
        AppStateManager manager(new QWidget, hooks);
        QCOMPARE(saves, 0);
        appSettingProvider.update([](const AppSettingProps &s) { return s.with(&AppSettingProps::showLabel, !s.showLabel); });
        QCOMPARE(saves, 1);
        loadingProvider.set(true);
        QCOMPARE(saves, 1);
        sortNumProvider.notifier().add();
        QCOMPARE(groups, 1);
    }

    void textScale_data()
    {
        QTest::addColumn<bool>("enable");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("platform");
        QTest::addColumn<double>("factor");
        QTest::newRow("off follows the system") << false << 1.3 << 1.25 << 1.25;
        QTest::newRow("off, the system's own size") << false << 1.3 << 1.0 << 1.0;
        QTest::newRow("off, a very large system scale") << false << 1.0 << 2.0 << 1.4;
        QTest::newRow("on") << true << 1.2 << 1.25 << 1.2;
        QTest::newRow("too large") << true << 2.0 << 1.0 << 1.4;
        QTest::newRow("too small") << true << 0.5 << 1.0 << 0.8;
    }
    void textScale()
    {
        QFETCH(bool, enable);
        QFETCH(double, scale);
        QFETCH(double, platform);
        QFETCH(double, factor);
        TextScale t;
        t.enable = enable;
        t.scale = scale;
        QCOMPARE(ThemeManager::textScaleFactor(t, platform), factor);
    }

    // The log names the life-cycle states as the rest of the application
    // does; only coming to the foreground resumes rendering.
    void lifecycleLogged_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("resumes");
        QTest::newRow("active") << int(Qt::ApplicationActive) << "resumed" << 1;
        QTest::newRow("inactive") << int(Qt::ApplicationInactive) << "inactive" << 0;
        QTest::newRow("hidden") << int(Qt::ApplicationHidden) << "hidden" << 0;
        QTest::newRow("suspended") << int(Qt::ApplicationSuspended) << "paused" << 0;
    }
    void lifecycleLogged()
    {
        QFETCH(int, state);
        QFETCH(QString, logged);
        QFETCH(int, resumes);
        int resumed = 0;
        AppStateManager::Hooks hooks;
        hooks.resumeRendering = [&resumed] { ++resumed; };
        AppStateManager manager(new QWidget, hooks);
        QStringList printed;
        commonPrint().setPrinter([&printed](const QString &line) { printed << line; });
        const auto restore = qScopeGuard([] { commonPrint().setPrinter({}); });
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationState(state));
        QCOMPARE(printed, QStringList{QStringLiteral("[APP] ") + logged});
        QCOMPARE(resumed, resumes);
    }

    void connectivityReachesCallback()
    {
        QList<QStringList> seen;
        ConnectivityManager manager(new QWidget, [&seen](const QStringList &kinds) { seen << kinds; });
        manager.report({connectivity::wifi});
        QCOMPARE(seen, (QList<QStringList>{{connectivity::wifi}}));
    }

    // The kinds as the root view's rule reads them: a tunnel that carries
    // traffic is a VPN, whatever the medium under it.
    void connectivityKinds_data()
    {
        using NI = QNetworkInterface;
        const NI::InterfaceFlags running = NI::IsUp | NI::IsRunning;
        const connectivity::Link eth{NI::Ethernet, running | NI::CanBroadcast};
        const connectivity::Link loopback{NI::Loopback, running | NI::IsLoopBack};
        const connectivity::Link tun{NI::Virtual, running | NI::IsPointToPoint};
        const connectivity::Link downTun{NI::Virtual, NI::IsUp | NI::IsPointToPoint};
        const connectivity::Link ppp{NI::Ppp, running};
        // A tunnel the system keeps unused (sit0, gre0) is down.
        const connectivity::Link idleTunnel{NI::Virtual, {}};
        const connectivity::Link wireGuard{NI::Unknown, running | NI::IsPointToPoint};
        const connectivity::Platform wifi{true, false, connectivity::wifi};
        const connectivity::Platform offline{true, true, connectivity::other};
        const connectivity::Platform unknown;
        QTest::addColumn<connectivity::Platform>("platform");
        QTest::addColumn<QList<connectivity::Link>>("links");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("wifi") << wifi << QList<connectivity::Link>{loopback, eth, idleTunnel} << QStringList{"wifi"};
        QTest::newRow("wifi and a tun") << wifi << QList<connectivity::Link>{eth, tun} << QStringList{"wifi", "vpn"};
        QTest::newRow("a tun that is down") << wifi << QList<connectivity::Link>{downTun} << QStringList{"wifi"};
        QTest::newRow("ppp") << wifi << QList<connectivity::Link>{ppp} << QStringList{"wifi", "vpn"};
        QTest::newRow("point to point") << wifi << QList<connectivity::Link>{wireGuard} << QStringList{"wifi", "vpn"};
        QTest::newRow("offline") << offline << QList<connectivity::Link>{loopback} << QStringList{"none"};
        QTest::newRow("offline but a tun") << offline << QList<connectivity::Link>{tun} << QStringList{"vpn"};
        QTest::newRow("no service") << unknown << QList<connectivity::Link>{eth} << QStringList{"other"};
        QTest::newRow("no service, a tun") << unknown << QList<connectivity::Link>{tun} << QStringList{"other", "vpn"};
    }
    void connectivityKinds()
    {
        QFETCH(connectivity::Platform, platform);
        QFETCH(QList<connectivity::Link>, links);
        QFETCH(QStringList, kinds);
        QCOMPARE(connectivity::kindsOf(platform, links), kinds);
    }

    // One report of how things stand when the window first shows, then one
    // per change: the two signals of one change give one report, a signal
    // that changes nothing gives none, and a tunnel coming up is a change.
    void connectivityReportsEachChangeOnce()
    {
        connectivity::Platform platform{true, false, connectivity::ethernet};
        QList<connectivity::Link> links;
        int watched = 0;
        ConnectivityManager::Source source;
        source.platform = [&platform] { return platform; };
        source.links = [&links] { return links; };
        source.watch = [&watched](ConnectivityManager *) { ++watched; };
        QList<QStringList> seen;
        ConnectivityManager manager(new QWidget, [&seen](const QStringList &kinds) { seen << kinds; }, source);
        manager.resize(200, 100);
        manager.show();
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.first(), QStringList{connectivity::ethernet});
        QCOMPARE(watched, 1);

        platform.disconnected = true;
        manager.platformChanged(); // reachability
        platform.medium = connectivity::other;
        manager.platformChanged(); // the medium
        QCoreApplication::sendPostedEvents(&manager);
        QCOMPARE(seen, (QList<QStringList>{{connectivity::ethernet}, {connectivity::none}}));

        manager.platformChanged();
        QCoreApplication::sendPostedEvents(&manager);
        QCOMPARE(seen.size(), 2);

        links << connectivity::Link{QNetworkInterface::Virtual,
                                    QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::IsPointToPoint};
        manager.platformChanged();
        QCoreApplication::sendPostedEvents(&manager);
        QCOMPARE(seen.last(), QStringList{connectivity::vpn});
        QCOMPARE(seen.size(), 3);
    }

    // The first frame brings one report of how things stand, whether or not
    // the desktop has a connectivity service to report changes.
    void connectivityIsReportedOnceAtStart()
    {
        QList<QStringList> seen;
        ConnectivityManager manager(new QWidget, [&seen](const QStringList &kinds) { seen << kinds; });
        manager.resize(200, 100);
        manager.show();
        QTRY_VERIFY(!seen.isEmpty());
        QVERIFY(!seen.first().isEmpty());
    }
};

DOVRIN_TEST_MAIN(TestShellManagers)
#include "tst_shell_managers.moc"
