// The proxy, tray, application-state and theme managers with recording
// hooks: each acts on a change of what it watches and on nothing else.
#include "../providers/state_fixture.h"
#include "support/test_support.h"

#include "common/tray.h"
#include "manager/shell_managers.h"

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

    // The desktop proxy is switched off at every start, whatever it was
    // before, once the window's first frame is painted (it runs a settings
    // tool), and follows the proxy state afterwards.
    void proxyManagerSwitchesOffAtStart()
    {
        QStringList calls;
        ProxyManager::Hooks hooks;
        hooks.startProxy = [&calls](int port, QStringList bypass) {
            calls << QStringLiteral("start %1 %2").arg(port).arg(bypass.size());
        };
        testsupport::PaintCounter window;
        hooks.stopProxy = [&calls, &window] {
            calls << (window.paints > 0 ? QStringLiteral("stop") : QStringLiteral("stop before the first frame"));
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

    void connectivityReachesCallback()
    {
        QList<QStringList> seen;
        ConnectivityManager manager(new QWidget, [&seen](const QStringList &kinds) { seen << kinds; });
        manager.report({connectivity::wifi});
        QCOMPARE(seen, (QList<QStringList>{{connectivity::wifi}}));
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
