// Sign-in in the real window against the stand-in panel and core, with the
// token in a real Secret Service: what the subscription check after it asks
// of the panel, and what the user reads when its servers cannot be stored.
#include "support/real_window.h"

#include <QAbstractButton>

#include <csignal>
#include <sys/resource.h>

#include "common/panel/request.h"
#include "controller.h"
#include "manager/status_manager.h"
#include "pages/page_routes.h"
#include "manager/status_queue.h"
#include "providers/subscription_status.h"
#include "subscription_check.h"
#include "views/dashboard/dashboard_view.h"

namespace subscription_road_test {

// Writes of this process fail past a few bytes, as on a full disk (as
// root a read-only folder does not stop a write).
class FullDisk {
public:
    FullDisk()
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit small = m_saved;
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &m_saved); }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    rlimit m_saved{};
};

int linesWith(const QStringList &lines, const QString &text)
{
    return int(lines.filter(text).size());
}

} // namespace subscription_road_test
using namespace subscription_road_test;

class TestSubscriptionRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { store::Store::instance().flush(); }

    // One window per process (a second one cannot bring a new core up), so
    // the road goes on: a sign-in, a sign-out, then a sign-in on a full disk.
    void signInRoad()
    {
        testsupport::RealWindow window;
        QVERIFY(window.open({1200, 800}));
        const QStringList &notices = window.notices;

        // The home page's own first check and the sign-in's forced one are
        // one check: the subscription is downloaded once and its proxies
        // tested once; the panel is asked for the subscription by that check
        // and by the dashboard's subscription card.
        QVERIFY(window.signIn());
        QTRY_VERIFY(getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId).has_value());
        // Every check begun has ended with its latency test.
        QTRY_VERIFY(linesWith(window.logs, QStringLiteral("节点延迟测试完成")) >= 1);
        QTRY_VERIFY(window.subscriptionChecksEnded());
        QTRY_VERIFY(!window.home()->view()->isLoading());
        QCOMPARE(window.panel.log(QStringLiteral("/sub/sub-token")).size(), qsizetype(1));
        QCOMPARE(window.panel.log(QStringLiteral("/api/v1/user/getSubscribe")).size(), qsizetype(2));
        QCOMPARE(linesWith(window.logs, QStringLiteral("开始自动测试节点延迟")), 1);
        QCOMPARE(linesWith(window.logs, QStringLiteral("订阅配置加载成功")), 1);

        // Signed out: the subscription's profile goes with the account.
        QCoro::waitFor(window.app->controller()->signOut(AppController::SignOutReason::logout));
        pageroutes::open(window.home(), QStringLiteral("/login"));
        QTRY_VERIFY(qobject_cast<LoginPage *>(window.app->navigator()->topPage()));
        QVERIFY(!getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId).has_value());

        // Signed out while the subscription's servers still trickle in: the
        // sign-out ends that download, says nothing of it, and the next
        // sign-in's check downloads alone.
        window.panel.script(QJsonObject{{"path", "/sub/sub-token"}, {"endless", true}, {"sliceBytes", 16},
                                        {"trickleMs", 4}, {"times", 2}});
        const QString subscription = QStringLiteral("/sub/sub-token");
        for (int signIn = 2; signIn <= 3; ++signIn) {
            QVERIFY(window.submitSignIn());
            QTRY_COMPARE(window.panel.log(subscription).size(), qsizetype(signIn));
            QCOMPARE(request().downloadClient()->inFlight(), 1);
            QCoro::waitFor(window.app->controller()->signOut(AppController::SignOutReason::logout));
            // The stand-in tells once the client has closed the connection.
            QTRY_VERIFY(window.panel.log(subscription).last().toObject().contains("bodyBytesSent"));
            QCOMPARE(request().downloadClient()->inFlight(), 0);
            pageroutes::open(window.home(), QStringLiteral("/login"));
            QTRY_VERIFY(qobject_cast<LoginPage *>(window.app->navigator()->topPage()));
        }
        QVERIFY(!getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId).has_value());
        QVERIFY2(notices.filter(QStringLiteral("subscription")).isEmpty(), qPrintable(notices.join(QLatin1Char('|'))));
        QCOMPARE(linesWith(window.logs, QStringLiteral("The subscription download was ended")), 2);

        // The disk is full when the subscription's servers are stored at
        // the next sign-in: a notice says so, and the dashboard says why
        // there is nothing to start where the start button would be.
        const QString told = QStringLiteral("The servers of your subscription could not be loaded: File too large");
        {
            const FullDisk full;
            QVERIFY(window.signIn());
            QTRY_VERIFY2(notices.contains(told), qPrintable(notices.join(QLatin1Char('|'))));
        }
        QVERIFY(!getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId).has_value());
        // The check's own log keeps its words.
        QCOMPARE(linesWith(window.logs, QStringLiteral("订阅配置加载失败: File too large")), 1);
        auto *dashboard = testsupport::shownChild<DashboardView>(window.app.get());
        QVERIFY(dashboard);
        ConnectionControl *control = dashboard->connection();
        QTRY_VERIFY(control->reasonLabel()->isVisible());
        QCOMPARE(control->reasonLabel()->text(), told);
        QVERIFY(!control->startButton()->isVisible());
        QVERIFY(!control->quickLabel()->isVisible());
        testsupport::keepShot(*window.app, QStringLiteral("subscription-road-full-disk"));

        // Renewed from the node sheet once there is room: the start button comes.
        QList<QPair<QString, int>> messages;
        const bool reported = QCoro::waitFor(renew::renewSubscription(
            SubscriptionCheck::fromController(*window.app->controller()),
            [&messages](QString t, int k) { messages.append({t, k}); }, [] { return true; }));
        QVERIFY(reported);
        QVERIFY(!messages.isEmpty());
        QCOMPARE(messages.last().first, QStringLiteral("Node subscription updated successfully"));
        QTRY_VERIFY(control->startButton()->isVisible());
        QVERIFY(!control->reasonLabel()->isVisible());
    }
};

DOVRIN_TEST_MAIN(TestSubscriptionRoad)
#include "tst_subscription_road_keyring.moc"
