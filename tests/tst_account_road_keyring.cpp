// The account road in the real window against the stand-in panel, with the
// token in a real Secret Service: sign in on the sign-in page, open the
// account page, see that user's records, sign out through the dialog, back
// on the sign-in page with nothing left; then another user signs in and
// the account page shows only that user's records.
#include "providers/state_fixture.h"
#include "support/test_support.h"

#include <QJsonArray>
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
#include "pages/account/auth_layout.h"
#include "pages/account/login_page.h"
#include "pages/account/profile_fragment.h"
#include "pages/home_page.h"
#include "providers/account.h"
#include "widgets/form_field.h"
#include "widgets/page_stack.h"

class TestAccountRoad : public QObject {
    Q_OBJECT

    static bool signIn(Application &app, const QString &email, const QString &password)
    {
        auto *login = qobject_cast<LoginPage *>(app.navigator()->topPage());
        if (!login) return false;
        if (!QTest::qWaitFor([login] { return login->flow()->state().configReady; }, testsupport::kWaitLimitMs)) return false;
        login->emailField()->setText(email);
        login->passwordField()->setText(password);
        login->loginButton()->click();
        return QTest::qWaitFor([&app] { return qobject_cast<HomePage *>(app.navigator()->topPage()) != nullptr; },
                               testsupport::kWaitLimitMs);
    }

    static ProfileFragment *openAccountPage(Application &app)
    {
        app.controller()->toPage(PageLabel::profile);
        ProfileFragment *page = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                page = app.findChild<ProfileFragment *>();
                return page && page->body() == ProfileFragment::Body::content;
            },
            testsupport::kWaitLimitMs);
        return shown ? page : nullptr;
    }

private Q_SLOTS:
    void cleanup() { store::Store::instance().flush(); }

    void signOutAndAnotherUser()
    {
        StandinProcess panel;
        QVERIFY(panel.start());
        panel.pointSettingsHere();
        ConfigService::setApiBaseUrl(std::nullopt);
        QCoro::waitFor(apiService().clearSavedToken());

        BridgeSandbox box;
        appPath().setHomeDirOverride(box.home());
        Config config;
        config.appSetting.locale = QStringLiteral("en");
        config.appSetting.autoCheckUpdate = false;
        config.networkProps.systemProxy = false;
        resetState(config);
        clearAccountData();
        globalState().isPreRelease = false;
        const testsupport::ScopedXdgDirs xdgDirs(box.dir.path());
        AppLocalizations::loadForSetting(config.appSetting.locale);

        auto app = std::make_unique<Application>();
        QSignalSpy initialized(app.get(), &Application::initialized);
        app->resize(1200, 800);
        app->show();
        QVERIFY(initialized.wait(30000));

        QVERIFY(signIn(*app, QStringLiteral("user@example.com"), QStringLiteral("password123")));
        ProfileFragment *page = openAccountPage(*app);
        QVERIFY(page);
        QCOMPARE(page->userCard()->emailText(), QStringLiteral("user@example.com"));
        QCOMPARE(page->userCard()->planText(), QStringLiteral("Standard"));

        // Sign out: the dialog, then the sign-in page and nothing left.
        page->logoutButton()->click();
        QWidget *dialog = app->findChild<QWidget *>(QStringLiteral("logoutDialog"));
        QVERIFY(dialog);
        dialog->findChild<QAbstractButton *>(QStringLiteral("confirmLogout"))->click();
        QTRY_VERIFY(qobject_cast<LoginPage *>(app->navigator()->topPage()));
        QCOMPARE(app->navigator()->depth(), 1);
        QVERIFY(!app->findChild<HomePage *>());
        QVERIFY(!userInfoProvider.read());
        QVERIFY(!subscribeInfoProvider.read());
        QVERIFY(!apiService().token().has_value() || apiService().token()->isEmpty());
        QVERIFY(!getProfile(profilesProvider.read(), AppController::kSubscriptionProfileId));
        auto *login = qobject_cast<LoginPage *>(app->navigator()->topPage());
        QVERIFY(login->emailField()->text().isEmpty());

        // Another user on the same panel.
        QJsonObject other = QJsonObject{
            {"user", QJsonObject{{"email", "second@example.org"}, {"password", "secret456"},
                                 {"auth_data", "second-token"}, {"balance", 0}, {"commission_balance", 4200}}},
            {"subscribe", QJsonObject{{"plan_id", 2}, {"token", "sub-token"}, {"expired_at", 1924992000},
                                      {"u", 0}, {"d", qint64(1073741824)}, {"transfer_enable", qint64(53687091200)},
                                      {"email", "second@example.org"}, {"subscribe_url", panel.url("/sub/sub-token")},
                                      {"plan", QJsonObject{{"id", 2}, {"name", "Premium"}}}}},
        };
        panel.setData({{"panel", other}});
        QVERIFY(signIn(*app, QStringLiteral("second@example.org"), QStringLiteral("secret456")));
        page = openAccountPage(*app);
        QVERIFY(page);
        QCOMPARE(page->userCard()->emailText(), QStringLiteral("second@example.org"));
        QCOMPARE(page->userCard()->planText(), QStringLiteral("Premium"));
        QCOMPARE(userInfoProvider.read()->email, QStringLiteral("second@example.org"));
        QCOMPARE(page->entry(QStringLiteral("inviteCodeManagement"))->accessibleDescription(),
                 QStringLiteral("Commission balance:¥42.00"));

        QCoro::waitFor(apiService().clearSavedToken());
        app.reset();
        coreController().destroy();
    }
};

DOVRIN_TEST_MAIN(TestAccountRoad)
#include "tst_account_road_keyring.moc"
