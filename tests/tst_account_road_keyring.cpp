// The account road in the real window against the stand-in panel, with the
// token in a real Secret Service: sign in on the sign-in page, open the
// account page, see that user's records, sign out through the dialog, back
// on the sign-in page with nothing left; then another user signs in and
// the account page shows only that user's records.
#include "support/real_window.h"

#include <QAbstractButton>
#include <QJsonObject>

#include "controller.h"
#include "pages/account/profile_fragment.h"

class TestAccountRoad : public QObject {
    Q_OBJECT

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
        testsupport::RealWindow window;
        QVERIFY(window.open({1200, 800}));
        StandinProcess &panel = window.panel;
        const std::unique_ptr<Application> &app = window.app;

        QVERIFY(window.signIn(QStringLiteral("user@example.com"), QStringLiteral("password123")));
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
        QVERIFY(window.signIn(QStringLiteral("second@example.org"), QStringLiteral("secret456")));
        page = openAccountPage(*app);
        QVERIFY(page);
        QCOMPARE(page->userCard()->emailText(), QStringLiteral("second@example.org"));
        QCOMPARE(page->userCard()->planText(), QStringLiteral("Premium"));
        QCOMPARE(userInfoProvider.read()->email, QStringLiteral("second@example.org"));
        QCOMPARE(page->entry(QStringLiteral("inviteCodeManagement"))->accessibleDescription(),
                 QStringLiteral("Commission balance:¥42.00"));
    }
};

DOVRIN_TEST_MAIN(TestAccountRoad)
#include "tst_account_road_keyring.moc"
