// The main road on this machine: the real window against the stand-in core
// and the stand-in panel, with the token in a real Secret Service. The
// home page's subscription check downloads the user's subscription from the
// panel, the core validates it, the start button starts the proxy, the
// dashboard shows run time and speeds, and a second tap stops it.
#include "providers/state_fixture.h"
#include "support/test_support.h"

#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>

#include "application.h"
#include "common/app_path.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/standin_process.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_test_helpers.h"
#include "l10n/app_localizations.h"
#include "plugins/proxy.h"
#include "providers/subscription_status.h"
#include "subscription_check.h"
#include "views/dashboard/dashboard_view.h"

class TestDashboardRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { store::Store::instance().flush(); }

    void signedInUserStartsAndStops()
    {
        StandinProcess panel;
        QVERIFY(panel.start());
        panel.pointSettingsHere();
        ConfigService::setApiBaseUrl(panel.url("/api/v1"));
        apiService().updateBaseUrl();
        QCoro::waitFor(apiService().saveToken(QStringLiteral("standin-auth-token")));

        BridgeSandbox box;
        appPath().setHomeDirOverride(box.home());
        Config config;
        config.appSetting.locale = QStringLiteral("en");
        config.appSetting.autoCheckUpdate = false;
        // Off, so the start button has to switch it on first.
        config.networkProps.systemProxy = false;
        resetState(config);
        resetSubscriptionStatus();
        globalState().isPreRelease = false;
        // The desktop proxy tools write inside the sandbox.
        const testsupport::ScopedXdgDirs xdgDirs(box.dir.path());
        AppLocalizations::loadForSetting(config.appSetting.locale);

        auto app = std::make_unique<Application>();
        QSignalSpy initialized(app.get(), &Application::initialized);
        app->resize(900, 700);
        app->show();
        QVERIFY(initialized.wait(30000));
        QVERIFY(app->pushNamed(QStringLiteral("/home")));

        // Bootstrap: the subscription from the panel becomes the current profile.
        QTRY_VERIFY(subscriptionStatusProvider.read().isValid);
        QTRY_VERIFY(getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId).has_value());
        const Profile data = *getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId);
        QCOMPARE(data.url, panel.url("/sub/sub-token"));
        QVERIFY(data.lastUpdateDate.has_value());
        QCOMPARE(currentProfileIdProvider.read(), std::optional<QString>(SubscriptionCheck::kProfileId));
        QVERIFY(QFileInfo::exists(appPath().getProfilePath(SubscriptionCheck::kProfileId)));
        QTRY_VERIFY(!groupsProvider.read().isEmpty());

        auto *dashboard = app->findChild<DashboardView *>();
        QVERIFY(dashboard);
        StartButton *start = dashboard->connection()->startButton();
        QTRY_VERIFY(start->isVisible());
        QTRY_COMPARE(dashboard->nodeCard()->label(), QStringLiteral("standin-a"));
        // The check ends with one latency test of the proxies: its result reaches the card.
        QTRY_VERIFY(dashboard->nodeCard()->delay().value_or(0) != 0);

        // Start: the system proxy setting goes on first, the proxy runs,
        // run time and speeds show.
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(networkSettingProvider.read().systemProxy);
        QTRY_VERIFY(runTimeProvider.read().has_value());
        QTRY_VERIFY(start->isRunning());
        QTRY_VERIFY(dashboard->connection()->speed()->isVisible());
        QTRY_VERIFY(dashboard->connection()->speed()->downText() != QStringLiteral("0B"));
        QVERIFY(dashboard->connection()->timeLabel()->text().startsWith(QStringLiteral("00:00:")));
        testsupport::keepShot(*app, QStringLiteral("dashboard-road-running"));

        // Stop.
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY(!runTimeProvider.read().has_value());
        QTRY_VERIFY(!start->isRunning());
        QVERIFY(!dashboard->connection()->timeLabel()->isVisible());
        testsupport::keepShot(*app, QStringLiteral("dashboard-road-stopped"));

        QCoro::waitFor(apiService().clearSavedToken());
        // The desktop's proxy settings are put back before the window goes.
        QTRY_COMPARE(plugins::proxy().running(), 0);
        app.reset();
        coreController().destroy();
    }
};

DOVRIN_TEST_MAIN(TestDashboardRoad)
#include "tst_dashboard_road_keyring.moc"
