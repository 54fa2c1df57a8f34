// The sign-in road against the stand-in panel, with the token and the
// remembered values in a real Secret Service (private D-Bus session with
// gnome-keyring, see scripts/with-keyring.sh).

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QScopeGuard>

#include "common/common_print.h"
#include "common/panel/credential_store.h"
#include "common/timer_source.h"
#include "controller.h"
#include "core/core_controller.h"
#include "pages/account/auth_layout.h"
#include "pages/account/change_password_page.h"
#include "pages/account/login_page.h"
#include "pages/account/register_page.h"
#include "pages/account/reset_password_page.h"
#include "providers/config.h"
#include "signin_fixture.h"
#include "widgets/form_field.h"
#include "widgets/page_stack.h"

namespace {
// The registration test types only "user" and lets the page add the first suffix, "@example.com",
// so this address has to stay equal to that sum.
const QString kEmail = QStringLiteral("user@example.com");
const QString kPassword = QStringLiteral("password123");
const QString kToken = QStringLiteral("standin-auth-token");
} // namespace

class TestSignInKeyring : public QObject {
    Q_OBJECT
    StandinProcess m_standin;
    // Tests compare the complete list, such as {"/home"}, so a second, unwanted navigation fails
    // them just as a missing one does.
    RouteLog m_routes;

    // Sets up what a page needs to sign in by itself: the token, the address and password, and the
    // preference flag. It has to run before the LoginPage is built, because the page starts its
    // automatic attempt without further input.
    void rememberAutoLogin(const QString &token)
    {
        QCoro::waitFor(apiService().saveToken(token));
        QVERIFY(QCoro::waitFor(apiService().credentials().write("email", kEmail)).isSuccess());
        QVERIFY(QCoro::waitFor(apiService().credentials().write("password", kPassword)).isSuccess());
        preferences().setBool(account::kAutoLogin, true);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a D-Bus session with a Secret Service (scripts/with-keyring.sh)");
        prepareSignInTests(m_standin);
    }

    void init()
    {
        m_standin.reset();
        forgetSignIn();
        // Installed anew for each test because failingStoreNeverBlocks() swaps in a memory store,
        // which would otherwise stay in place for the tests after it.
        apiService().setCredentialStore(std::make_shared<KeychainCredentialStore>(panelSettings().credentialService));
        m_routes.install();
    }

    // Waits until the panel clients have nothing under way, so that a late reply from one test
    // can't change the state the next one has just set up.
    void cleanup() { QTRY_VERIFY(panelClientsIdle()); }

    // The whole road by keyboard: e-mail, Tab, password, Tab to the
    // remember box, Space, Enter. The token ends up in the Secret Service,
    // the home page opens and the home view hears of it.
    void signInRoadByKeyboard()
    {
        // Created before the page so that no notice can come before the counting starts.
        NoticeCounter loginNotices(loginSuccessNotifierProvider);
        LoginPage page;
        page.resize(1000, 760);
        page.show();
        page.activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, and
        // the key events below are sent to that widget.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QTRY_VERIFY(page.flow()->state().configReady);
        // The start-up has to be over before typing; an automatic attempt still running could
        // disable the fields.
        QTRY_VERIFY(page.flow()->state().autoLoginAttempted);

        // Only the first focus is set by hand. From here on the keys go to whichever widget has
        // the focus, so the comparisons after the Tabs pin the tab order: address, password, eye
        // button, remember box, automatic sign-in box, login button.
        page.emailField()->edit()->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), kEmail);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page.passwordField()->edit());
        QTest::keyClicks(QApplication::focusWidget(), kPassword);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // the eye
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page.rememberBox());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Space toggles the box, so this also shows that it began unticked here, unlike the page
        // opened after a sign-in in signInWithoutOptionsRemembersNothing().
        QVERIFY(page.flow()->state().rememberSelected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page.autoLoginBox());
        // Tab passes the automatic sign-in box without a Space, which is why kAutoLogin is
        // expected to be false below.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page.loginButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        // The route is the sign that the asynchronous sign-in got through; the plain comparisons
        // of token, store and preferences rely on this wait.
        QTRY_COMPARE(m_routes.routes, QStringList{"/home"});
        QTRY_COMPARE(loginNotices.count, 1);
        QCOMPARE(apiService().token(), kToken);
        QCOMPARE(stored("auth_token"), kToken);
        QCOMPARE(stored("email"), kEmail);
        QCOMPARE(stored("password"), kPassword);
        QCOMPARE(preferences().getBool(account::kRememberAccount), true);
        QCOMPARE(preferences().getBool(account::kAutoLogin), false);
        QCOMPARE(preferences().getBool(account::kHasLoggedInBefore), true);
        QCOMPARE(currentPageLabelProvider.read(), PageLabel::dashboard);
        // Nothing secret in the preference file.
        QFile prefs(preferences().filePath());
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        // Searches the raw bytes rather than known keys, so a password or token saved under an
        // unexpected name is found as well.
        const QByteArray text = prefs.readAll();
        QVERIFY(!text.contains(kPassword.toUtf8()) && !text.contains(kToken.toUtf8()));

        const QJsonArray logins = m_standin.log("/api/v1/passport/auth/login");
        QCOMPARE(logins.size(), 1);
        // A logged form is an array of [name, value] pairs, so at(0) twice gives the name of the
        // first field sent.
        QCOMPARE(logins.at(0)["form"].toArray().at(0).toArray().at(0).toString(), QStringLiteral("email"));
    }

    // A sign-in with neither option forgets the address and password, and
    // the next page starts with "remember" ticked and empty fields.
    void signInWithoutOptionsRemembersNothing()
    {
        QVERIFY(QCoro::waitFor(apiService().credentials().write("email", "old@example.com")).isSuccess());
        {
            LoginPage page;
            QTRY_VERIFY(page.flow()->state().configReady);
            page.emailField()->setText(kEmail);
            page.passwordField()->setText(kPassword);
            page.rememberBox()->setChecked(false);
            page.submit();
            QTRY_COMPARE(m_routes.routes, QStringList{"/home"});
        }
        QCOMPARE(stored("email"), QStringLiteral("<none>"));
        QCOMPARE(stored("password"), QStringLiteral("<none>"));
        LoginPage next;
        // The fields are empty before loading too, so without this wait the checks below could
        // pass before the store has been read.
        QTRY_VERIFY(next.flow()->state().credentialsLoaded);
        QVERIFY(next.emailField()->text().isEmpty());
        QVERIFY(next.rememberBox()->isChecked());
        QVERIFY(!next.autoLoginBox()->isChecked());
    }

    // Stored automatic sign-in with a good token: the page signs in by
    // itself, the fields disabled meanwhile.
    void automaticSignIn()
    {
        rememberAutoLogin(kToken);
        NoticeCounter loginNotices(loginSuccessNotifierProvider);
        LoginPage page;
        bool sawDisabled = false;
        // Connected before the event loop runs again, so the changes that follow are seen. Each
        // change during the automatic sign-in overwrites the flag, which means the last one
        // decides.
        connect(page.flow(), &SignInFlow::changed, &page, [&] {
            if (page.flow()->state().isAutoLoggingIn) sawDisabled = !page.emailField()->isEnabled();
        });
        QTRY_COMPARE(m_routes.routes, QStringList{"/home"});
        QVERIFY(sawDisabled);
        QTRY_COMPARE(loginNotices.count, 1);
        QCOMPARE(page.emailField()->text(), kEmail);
        QVERIFY(page.autoLoginBox()->isChecked());
        // No login request at all: the saved token was enough, and the saved password was not sent
        // again.
        QCOMPARE(m_standin.log("/api/v1/passport/auth/login").size(), 0);
    }

    // What a failed automatic sign-in costs: only the panel's own "not
    // signed in" clears the saved sign-in; a time-out or a server error
    // keeps everything and offers a retry.
    void automaticSignInFailures_data()
    {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("cleared");
        // The address of the token check. The scripted rows make just this request fail, and the
        // time-out row also looks it up in the panel's log to learn that the check has arrived.
        const QString path = QStringLiteral("/api/v1/user/info");
        QTest::newRow("401") << QJsonObject{{"path", path}, {"status", 401}, {"body", QJsonObject{{"message", "Unauthenticated."}}}}
                             << kToken << true;
        QTest::newRow("403 not signed in") << QJsonObject() << QStringLiteral("stale-token") << true;
        QTest::newRow("time-out") << QJsonObject{{"path", path}, {"hang", true}} << kToken << false;
        // The body is a plain string and not a JSON object, so the page also has to cope with an
        // error reply that carries no message field.
        QTest::newRow("500") << QJsonObject{{"path", path}, {"status", 500}, {"body", "oops"}} << kToken << false;
    }
    void automaticSignInFailures()
    {
        QFETCH(QJsonObject, script);
        QFETCH(QString, token);
        QFETCH(bool, cleared);
        rememberAutoLogin(token);
        if (!script.isEmpty()) m_standin.script(script);
        // For the row with an empty script the value is undefined and toBool() gives false, so
        // that row takes the ordinary waiting path.
        const bool hangs = script.value("hang").toBool();
        // Opened before the page is built, so that timers started by the page already run on the
        // manual clock.
        ManualTimeScope time;
        LoginPage page;
        // Only the hanging panel needs the clock; the others answer at once.
        // The clock moves once the panel holds the token check, the only
        // thing then on its way.
        if (hangs)
            QVERIFY(advanceUntil(
                time.source, [&] { return page.flow()->state().autoLoginAttempted; },
                [&] { return !page.flow()->state().isLoadingConfig && !m_standin.log(script["path"].toString()).isEmpty(); }));
        else
            QTRY_VERIFY(page.flow()->state().autoLoginAttempted);
        // Holds for all rows: whether or not the saved sign-in is cleared, a failed attempt leaves
        // the user on the sign-in page.
        QVERIFY(m_routes.routes.isEmpty());
        if (cleared) {
            QVERIFY(!apiService().token());
            QCOMPARE(stored("auth_token"), QStringLiteral("<none>"));
            QCOMPARE(stored("password"), QStringLiteral("<none>"));
            QCOMPARE(preferences().getBool(account::kAutoLogin), false);
            // A cleared sign-in shows no error; the user simply gets the form back.
            QVERIFY(!page.flow()->state().errorMsg);
        } else {
            QCOMPARE(apiService().token(), token);
            QCOMPARE(stored("auth_token"), token);
            QCOMPARE(stored("email"), kEmail);
            QCOMPARE(stored("password"), kPassword);
            QCOMPARE(preferences().getBool(account::kAutoLogin), true);
            QVERIFY(page.flow()->state().autoLoginRetryOffered);
            // The page is never shown in this test, so isVisible() would be false in any case;
            // isVisibleTo() tells whether the banner would appear along with its page.
            QVERIFY(page.errorBanner()->isVisibleTo(&page));
            // The panel answers again: the retry signs in.
            m_standin.reset();
            page.errorBanner()->actionTriggered();
            QTRY_VERIFY(!m_routes.routes.isEmpty());
            QCOMPARE(m_routes.routes, QStringList{"/home"});
        }
    }

    // A manual sign-in the panel refuses: its message, nothing stored.
    void wrongPassword()
    {
        LoginPage page;
        QTRY_VERIFY(page.flow()->state().configReady);
        page.emailField()->setText(kEmail);
        page.passwordField()->setText("not-the-password");
        page.submit();
        // errorMsg is optional, and the empty fallback lets the comparison be repeated until the
        // panel's message arrives.
        QTRY_COMPARE(page.flow()->state().errorMsg.value_or(QString()), QStringLiteral("邮箱或密码错误"));
        QVERIFY(m_routes.routes.isEmpty());
        QCOMPARE(stored("auth_token"), QStringLiteral("<none>"));
        // The loading state has to end after a refusal as well, or the form would stay busy with
        // no way to try again.
        QVERIFY(!page.flow()->state().isLoading);
    }

    // A credential store that fails never blocks the sign-in: a failed read
    // at start is only logged, a failed write is reported.
    void failingStoreNeverBlocks()
    {
        auto failing = std::make_shared<MemoryCredentialStore>();
        // "auth_token" is not among the failing keys, so saving the token still works and only the
        // remembered values are hit.
        failing->failingKeys = {"email", "password"};
        apiService().setCredentialStore(failing);
        QStringList logged;
        commonPrint().setPrinter([&logged](const QString &line) { logged << line; });
        // The printer holds a reference to the local list, and a failing check returns early. The
        // guard is declared after the list, so it runs first and removes the printer while the
        // list still exists.
        auto restorePrinter = qScopeGuard([] { commonPrint().setPrinter({}); });
        LoginPage page;
        QSignalSpy notices(page.flow(), &SignInFlow::notice);
        QTRY_VERIFY(page.flow()->state().configReady);
        QVERIFY(page.flow()->state().autoLoginAttempted);
        QVERIFY(notices.isEmpty());
        QVERIFY(!logged.filter(QStringLiteral("读取保存的登录信息失败")).isEmpty());
        page.emailField()->setText(kEmail);
        page.passwordField()->setText(kPassword);
        page.rememberBox()->setChecked(true);
        page.submit();
        QTRY_COMPARE(m_routes.routes, QStringList{"/home"});
        // Two keys fail to be written, yet the user gets a single notice.
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.last().at(0).toString().contains("store failed"));
    }

    // Registration with an e-mail code: the countdown on the manual clock,
    // the new address and password remembered for the sign-in page, then
    // the sign-in.
    void registration()
    {
        // is_email_verify makes the code field appear. One suffix comes without "@" and one with
        // it, to check that the page adds the sign only where needed: "example.com" is listed as
        // "@example.com".
        m_standin.setData({{"guestConfig", QJsonObject{{"is_email_verify", 1}, {"is_invite_force", 0},
                                                       {"email_whitelist_suffix", QJsonArray{"example.com", "@b.io"}}}}});
        // The pages for registration, reset and password change get their panel address from here.
        // The setting comes first, since updateBaseUrl() then makes the service take it up.
        ConfigService::setApiBaseUrl(m_standin.url("/api/v1"));
        apiService().updateBaseUrl();
        ManualTimeScope time;
        RegisterPage page;
        QTRY_VERIFY(!page.isLoadingConfig());
        QVERIFY(page.codeField()->isVisibleTo(&page));
        QCOMPARE(page.suffixBox()->count(), 2);
        QCOMPARE(page.suffixBox()->itemText(0), QStringLiteral("@example.com"));

        page.emailField()->setText("user");
        QCOMPARE(page.composedEmail(), kEmail);
        page.sendEmailVerificationCode();
        QTRY_VERIFY(page.sendButton()->isCounting());
        QCOMPARE(page.sendButton()->text(), QStringLiteral("60Seconds"));
        QVERIFY(!page.sendButton()->isEnabled());
        // The countdown shows both ends: 60 at the start, 59 after 1000 ms, 0 after 60,000 ms, and
        // only the next 1000 ms brings back "Send" and enables the button. The full wait is
        // therefore 61 seconds.
        time.source.advance(1000);
        QCOMPARE(page.sendButton()->text(), QStringLiteral("59Seconds"));
        time.source.advance(59'000);
        QCOMPARE(page.sendButton()->text(), QStringLiteral("0Seconds"));
        time.source.advance(1000);
        QCOMPARE(page.sendButton()->text(), QStringLiteral("Send"));
        QVERIFY(page.sendButton()->isEnabled());
        QCOMPARE(m_standin.log("/api/v1/passport/comm/sendEmailVerify").at(0)["form"].toArray().at(0).toArray().at(1).toString(),
                 kEmail);

        page.passwordField()->setText(kPassword);
        page.codeField()->setText("123456");
        page.submit();
        QTRY_VERIFY(!m_routes.routes.isEmpty());
        QCOMPARE(m_routes.routes, QStringList{"/home"});
        QCOMPARE(stored("email"), kEmail);
        QCOMPARE(stored("password"), kPassword);
        QCOMPARE(preferences().getBool(account::kRememberAccount), true);
        QCOMPARE(preferences().getBool(account::kAutoLogin), false);
        QCOMPARE(apiService().token(), kToken);
        const QJsonArray form = m_standin.log("/api/v1/passport/auth/register").at(0)["form"].toArray();
        // Forms are read by position, here the fourth pair, so a change in the order of the fields
        // sent breaks this check.
        QCOMPARE(form.at(3).toArray().at(1).toString(), QStringLiteral("123456"));

        // The sign-in page starts with both filled in and "remember" ticked.
        LoginPage login;
        QTRY_VERIFY(login.flow()->state().credentialsLoaded);
        QCOMPARE(login.emailField()->text(), kEmail);
        QCOMPARE(login.passwordField()->text(), kPassword);
        QVERIFY(login.flow()->state().rememberSelected);
        QVERIFY(!login.flow()->state().autoLoginSelected);
    }

    // Reset: code, then the new password; the page closes and the
    // remembered values stay as they were.
    void passwordReset()
    {
        // A value that differs from the new password "n", so the last check can tell an untouched
        // entry from an overwritten one.
        QVERIFY(QCoro::waitFor(apiService().credentials().write("password", "remembered")).isSuccess());
        ConfigService::setApiBaseUrl(m_standin.url("/api/v1"));
        apiService().updateBaseUrl();
        PageStack stack;
        stack.setRoot(new QWidget);
        auto *page = new ResetPasswordPage;
        BaseNavigator::push(&stack, page);
        QPointer<ResetPasswordPage> watched(page);
        // An early press shows every field's message; once the code is
        // sent, the address's message no longer applies and goes.
        page->resetButton()->click();
        QCOMPARE(page->emailField()->error(), QStringLiteral("Please enter a valid email address"));
        QCOMPARE(page->passwordField()->error(), QStringLiteral("New password"));
        // The blanks around the address are intended: the page accepts it, and the request below
        // has to carry it untrimmed.
        page->emailField()->setText(" a@example.com ");
        page->sendEmailVerificationCode();
        QTRY_VERIFY(page->sendButton()->isCounting());
        QCOMPARE(page->emailField()->error(), QString());
        QCOMPARE(page->codeField()->error(), QStringLiteral("Please input the email code"));
        QCOMPARE(page->passwordField()->error(), QStringLiteral("New password"));
        page->codeField()->setText("654321");
        // A single character is enough for this page; the request goes out with "n", so no minimum
        // length is applied here.
        page->passwordField()->setText("n");
        page->passwordField()->edit()->setFocus();
        QTest::keyClick(page->passwordField()->edit(), Qt::Key_Return);
        // The root alone is depth 1, so reaching it again means that the reset page has left the
        // stack.
        QTRY_COMPARE(stack.depth(), 1);
        const QJsonArray form = m_standin.log("/api/v1/passport/auth/forget").at(0)["form"].toArray();
        QCOMPARE(form.at(0).toArray().at(1).toString(), QStringLiteral(" a@example.com "));
        QCOMPARE(form.at(1).toArray().at(1).toString(), QStringLiteral("n"));
        QCOMPARE(form.at(2).toArray().at(1).toString(), QStringLiteral("654321"));
        QCOMPARE(stored("password"), QStringLiteral("remembered"));
    }

    // The password change signs this device out through the one routine:
    // no token, no remembered values, no account records, no subscription
    // profile; a sign-out by the user also clears "hasLoggedInBefore".
    void changePasswordSignsOut()
    {
        // This block fills everything the sign-out has to clear: token, remembered values,
        // subscription profile and account records. Without it the checks for emptiness would pass
        // on a fresh state.
        rememberAutoLogin(kToken);
        preferences().setBool(account::kHasLoggedInBefore, true);
        ConfigService::setApiBaseUrl(m_standin.url("/api/v1"));
        apiService().updateBaseUrl();
        Profile subscription;
        subscription.id = AppController::kSubscriptionProfileId;
        subscription.label = "Standin";
        profilesProvider.notifier().setProfile(subscription);
        userInfoProvider.set(UserInfo{.email = kEmail});
        subscribeInfoProvider.set(SubscribeInfo{});

        AppController::Services services;
        // The two clearing hooks do the real work on the real service and account data; only the
        // tray update is replaced, by a counter.
        services.clearSavedToken = [] { return apiService().clearSavedToken(); };
        services.clearAccountCache = [] { clearAccountData(); };
        int trays = 0;
        services.updateTray = [&trays](platform::TrayInput) -> QCoro::Task<> {
            // The counter is declared before the controller and so outlives it, which the captured
            // reference depends on.
            ++trays;
            co_return;
        };
        AppController controller(coreController(), services);
        // The page is given no controller of its own; the sign-out gets to this one through the
        // global state.
        globalState().setAppController(&controller);

        ChangePasswordPage page;
        page.currentField()->setText(kPassword);
        page.newField()->setText("newpass1");
        page.repeatField()->setText("newpass1");
        page.submit();
        // A sign-out leads to "/", whereas the sign-in tests end at "/home".
        QTRY_COMPARE(m_routes.routes, QStringList{"/"});
        QVERIFY(!apiService().token());
        for (const char *key : {"auth_token", "email", "password"}) QCOMPARE(stored(key), QStringLiteral("<none>"));
        QCOMPARE(preferences().getBool(account::kAutoLogin), false);
        QCOMPARE(preferences().getBool(account::kRememberAccount), false);
        QVERIFY(!userInfoProvider.read());
        QVERIFY(!subscribeInfoProvider.read());
        QVERIFY(profilesProvider.read().isEmpty());
        // Still true at this point, because a password change is not a sign-out by the user; the
        // explicit logout below is what sets it to false.
        QCOMPARE(preferences().getBool(account::kHasLoggedInBefore), true);
        // Only a lower bound, as the number of tray updates during a sign-out is not part of what
        // is promised.
        QVERIFY(trays >= 1);

        QCoro::waitFor(controller.signOut(AppController::SignOutReason::logout));
        QCOMPARE(preferences().getBool(account::kHasLoggedInBefore), false);
        // The controller lives on this function's stack, so the global pointer has to be dropped
        // before it goes.
        globalState().setAppController(nullptr);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// at the end, after the definition.
DOVRIN_TEST_MAIN(TestSignInKeyring)
#include "tst_signin_keyring.moc"
