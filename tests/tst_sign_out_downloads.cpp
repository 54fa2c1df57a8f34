// A sign-out ends what the account started: every download of the
// subscription profile, whichever road started it, and nothing stores that
// profile (its file, its record with the address and its token, the current
// profile), nor the subscription's record, once it has begun. The
// controller runs against the stand-in core (it checks the profile as the
// real one does); the panel and the downloads are fakes that hold their
// answer until the test lets it go.
#include <QFileInfo>

#include "common/app_path.h"
#include "common/panel/cancel_token.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "core/core_test_helpers.h"
#include "l10n/app_localizations.h"
#include "providers/account.h"
#include "providers/app.h"
#include "providers/config.h"
#include "state.h"
#include "subscription_check.h"
#include "support/fixtures.h"
#include "support/test_support.h"

namespace sign_out_test {

const QString kAddress = QStringLiteral("http://sub.example/s/secret-token");

// One download the fake holds.
struct HeldDownload {
    std::shared_ptr<CancelToken> token;
    Completer<bool> answer;  // true: the body comes; false: ended
};

} // namespace sign_out_test
using namespace sign_out_test;

class TestSignOutDownloads : public QObject {
    Q_OBJECT

    std::unique_ptr<BridgeSandbox> m_box;
    std::unique_ptr<CoreService> m_service;
    std::unique_ptr<CoreController> m_core;
    std::unique_ptr<AppController> m_controller;
    bool m_signedIn = true;
    // Ends a held download when its token is cancelled; otherwise it
    // finishes once let go, as a reply already read would.
    bool m_downloadHearsTheEnd = true;
    QList<std::shared_ptr<HeldDownload>> m_held;
    QList<QPair<QString, int>> m_messages;

    AppController::Services fakes()
    {
        AppController::Services s;
        s.download = [this](QString, std::shared_ptr<CancelToken> cancel) -> QCoro::Task<HttpResult> {
            auto held = std::make_shared<HeldDownload>();
            held->token = cancel;
            m_held.append(held);
            if (cancel && m_downloadHearsTheEnd) {
                Completer<bool> answer = held->answer;
                QObject::connect(cancel.get(), &CancelToken::cancelled, cancel.get(),
                                 [answer](const QString &) mutable { answer.complete(false); });
            }
            const Completer<bool> answer = held->answer;
            const std::optional<bool> body = co_await answer.wait();
            if (!body.value_or(false)) {
                HttpError ended;
                ended.message = QStringLiteral("the download was ended");
                co_return HttpResult::failure(ended);
            }
            HttpResponse response;
            response.status = 200;
            response.body = testsupport::coreFixture(QStringLiteral("profile.yaml"));
            co_return HttpResult::success(response);
        };
        s.signedIn = [this] { return m_signedIn; };
        s.clearSavedToken = [this]() -> QCoro::Task<> {
            m_signedIn = false;
            co_return;
        };
        s.clearAccountCache = [] { clearAccountData(); };
        s.showMessage = [](QString, QString) -> QCoro::Task<std::optional<bool>> { co_return false; };
        s.text = [](QString key, QStringList arguments) { return AppLocalizations::lookup(key, arguments); };
        return s;
    }

    // The check and the node sheet's renewal as the home page wires them,
    // the panel answering with a valid subscription at once.
    SubscriptionCheck::Hooks checkHooks()
    {
        SubscriptionCheck::Hooks h = SubscriptionCheck::fromController(*m_controller);
        h.hasToken = [this] { return m_signedIn; };
        h.fetchSubscribeInfo = []() -> QCoro::Task<Result<SubscribeInfo>> {
            SubscribeInfo info;
            info.plan.id = 1;
            info.subscribeUrl = kAddress;
            co_return Result<SubscribeInfo>::success(info);
        };
        h.replaceUrl = [](QString url) { return url; };
        h.isValid = [] { return true; };
        h.delayTest = [](QList<Proxy>, std::optional<QString>) -> QCoro::Task<Result<Unit>> {
            co_return Result<Unit>::success(Unit{});
        };
        return h;
    }

    QCoro::Task<> runRoad(const QString &name)
    {
        if (name == "sign-in") {
            SubscriptionCheck check(checkHooks());
            co_await check.run(true);
        } else if (name == "renewal") {
            SubscriptionCheck::Hooks hooks = checkHooks();
            const renew::Message message = [this](QString text, int kind) { m_messages.append({text, kind}); };
            const std::function<bool()> mounted = [] { return true; };
            co_await renew::renewSubscription(hooks, message, mounted);
        } else if (name == "periodic update") {
            co_await m_controller->autoUpdateProfiles();
        } else if (name == "start, its file missing") {
            co_await m_controller->setupClashConfig();
        }
    }

private Q_SLOTS:
    void cleanup()
    {
        for (const auto &held : std::as_const(m_held)) held->answer.complete(false);
        m_held.clear();
        m_controller.reset();
        if (m_core) m_core->destroy();
        m_core.reset();
        m_service.reset();
        store::Store::instance().flush();
        m_box.reset();
    }

    void signOutEndsTheDownloadAndStoresNothing_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("stored");  // the subscription profile is there before
        QTest::addColumn<bool>("hearsTheEnd");
        for (const bool hears : {true, false}) {
            const char *how = hears ? "" : ", the reply read whole all the same";
            QTest::newRow(qPrintable(QStringLiteral("the sign-in's load") + how)) << "sign-in" << false << hears;
            QTest::newRow(qPrintable(QStringLiteral("the renewal") + how)) << "renewal" << true << hears;
            QTest::newRow(qPrintable(QStringLiteral("the first renewal") + how)) << "renewal" << false << hears;
            QTest::newRow(qPrintable(QStringLiteral("the periodic update") + how)) << "periodic update" << true << hears;
            QTest::newRow(qPrintable(QStringLiteral("a start whose profile file is missing") + how))
                << "start, its file missing" << true << hears;
        }
    }
    void signOutEndsTheDownloadAndStoresNothing()
    {
        QFETCH(QString, road);
        QFETCH(bool, stored);
        QFETCH(bool, hearsTheEnd);
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        m_box = std::make_unique<BridgeSandbox>();
        appPath().setHomeDirOverride(m_box->home());
        globalState().setConfig(Config{});
        globalState().setAppState(AppState{});
        store::Store::instance().flush();
        m_service = std::make_unique<CoreService>();
        m_core = std::make_unique<CoreController>(*m_service);
        m_signedIn = true;
        m_downloadHearsTheEnd = hearsTheEnd;
        m_messages.clear();
        m_controller = std::make_unique<AppController>(*m_core, fakes());
        // The core is up, to check what a download brings.
        QVERIFY(QCoro::waitFor(m_controller->tryStartCore()).isSuccess());
        if (stored) {
            // Due for its daily update; its file not downloaded yet.
            Profile subscription = newSubscriptionProfile(kAddress);
            subscription.lastUpdateDate = QDateTime::currentDateTime().addDays(-2);
            profilesProvider.notifier().setProfile(subscription);
            currentProfileIdProvider.set(subscription.id);
        }
        SubscribeInfo signedInUsers;
        signedInUsers.plan.id = 1;
        subscribeInfoProvider.set(signedInUsers);

        const auto roadDone = begin(runRoad(road));
        QTRY_COMPARE(m_held.size(), 1);
        const auto signedOut = begin(m_controller->signOut(AppController::SignOutReason::logout));
        QTRY_VERIFY(*signedOut);
        // A reply read whole comes after all.
        for (const auto &held : std::as_const(m_held)) held->answer.complete(true);
        QTRY_VERIFY(*roadDone);

        // Nothing of the account is stored: its profile, its address with
        // the token, its choice as the current profile, its subscription.
        QVERIFY(!QFileInfo::exists(appPath().getProfilePath(SubscriptionCheck::kProfileId)));
        QVERIFY(!getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId).has_value());
        for (const Profile &p : globalState().config().profiles) QVERIFY2(!p.url.contains("secret-token"), qPrintable(p.url));
        QVERIFY(currentProfileIdProvider.read() != std::optional<QString>(SubscriptionCheck::kProfileId));
        QVERIFY(!subscribeInfoProvider.read().has_value());
        // The renewal says nothing after the sign-out.
        for (const auto &message : std::as_const(m_messages)) QVERIFY2(message.second != renew::error, qPrintable(message.first));
        // The download was ended, whether or not it heard it in time.
        QCOMPARE(m_held.size(), 1);
        QVERIFY(m_held.first()->token);
        QVERIFY(m_held.first()->token->isCancelled());
    }
};

DOVRIN_TEST_MAIN(TestSignOutDownloads)
#include "tst_sign_out_downloads.moc"
