// A user signs in while the core is lost (killed once it had connected at
// launch) in the real window against the stand-in panel and core: the
// dashboard says why nothing can start and offers the way on where the
// start button would be. Two presses there, none in a dialog, reach a
// running proxy on the subscription's servers.
#include "support/real_window.h"

#include <csignal>

#include "providers/subscription_status.h"
#include "subscription_check.h"
#include "support/child_processes.h"
#include "views/dashboard/dashboard_view.h"

class TestCoreLostRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { store::Store::instance().flush(); }

    void signedInWithoutACoreReachesARunningProxyInTwoPresses()
    {
        testsupport::RealWindow window;
        QVERIFY(window.open({1200, 800}));
        const QStringList &notices = window.notices;

        // The core manager sees it go and shuts it down.
        QVERIFY(testsupport::signalChild(coreController().service().corePid(), SIGKILL));
        QTRY_COMPARE(coreStatusProvider.read(), CoreStatus::disconnected);
        QVERIFY(window.signIn());
        const QString told = QStringLiteral(
            "The servers of your subscription could not be loaded: The proxy core is not running or did not answer");
        QTRY_VERIFY2(notices.contains(told), qPrintable(notices.join(QLatin1Char('|'))));
        auto *dashboard = testsupport::shownChild<DashboardView>(window.app.get());
        QVERIFY(dashboard);
        ConnectionControl *control = dashboard->connection();
        QTRY_VERIFY(control->startCoreButton()->isVisible());
        QVERIFY(control->reasonLabel()->isVisible());
        QVERIFY(!control->startButton()->isVisible());
        QCOMPARE(control->startCoreButton()->text(), QStringLiteral("Start the proxy core"));
        testsupport::keepShot(*window.app, QStringLiteral("core-lost-road-reason"));

        // First press: a core, and with it the servers, without another action.
        QTest::mouseClick(control->startCoreButton(), Qt::LeftButton);
        QTRY_VERIFY(control->startButton()->isVisible());
        QVERIFY(getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId).has_value());
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        QVERIFY(!control->reasonLabel()->isVisible());
        QVERIFY(!control->startCoreButton()->isVisible());

        // Second press: the start, once the servers are in and shown.
        QTRY_VERIFY(!window.home()->view()->isLoading());
        QTest::mouseClick(control->startButton(), Qt::LeftButton);
        QTRY_VERIFY(control->startButton()->isRunning());
        QCOMPARE(control->startButton()->accessibleName(), QStringLiteral("Stop"));
        QTRY_VERIFY(control->timeLabel()->isVisible());
        testsupport::keepShot(*window.app, QStringLiteral("core-lost-road-running"));

        QTest::mouseClick(control->startButton(), Qt::LeftButton);
        QTRY_VERIFY(!runTimeProvider.read().has_value());
    }
};

DOVRIN_TEST_MAIN(TestCoreLostRoad)
#include "tst_core_lost_road_keyring.moc"
