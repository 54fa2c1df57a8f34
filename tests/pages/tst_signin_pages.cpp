// The sign-in pages on screen: the layout breakpoint, the availability
// check with its automatic retries on the manual clock, the form's checks,
// names for screen readers, and both layouts in both themes.

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/color/contrast.h"
#include "common/color_ext.h"
#include "common/panel/config_service.h"
#include "common/panel/credential_store.h"
#include "common/timer_source.h"
#include "manager/status_manager.h"
#include "pages/account/auth_layout.h"
#include "pages/account/change_password_page.h"
#include "pages/account/login_controls.h"
#include "pages/account/login_page.h"
#include "pages/account/register_page.h"
#include "pages/account/reset_password_page.h"
#include "providers/config.h"
#include "signin_fixture.h"
#include "support/accessibility_events.h"
#include "support/test_support.h"
#include "support/theme_support.h"
#include "widgets/buttons.h"
#include "widgets/form_field.h"
#include "widgets/overlay.h"
#include "widgets/popup.h"
#include "widgets/theme.h"

namespace {

// Pixels of a corner button's glyph (its upper left part, clear of the
// theme mode's dot) that stand out from the button's box, as the window
// shows it.
int cornerGlyphPixels(QWidget *window, QAbstractButton *button)
{
    const QImage shot = window->grab(QRect(button->mapTo(window, QPoint(0, 0)), button->size())).toImage();
    const qreal dpr = shot.devicePixelRatio();
    const QColor box = shot.pixelColor(QPoint(4, 22) * dpr);
    int count = 0;
    for (int y = 10; y < 24; ++y) {
        for (int x = 11; x < 26; ++x) {
            const QColor c = shot.pixelColor(QPoint(x, y) * dpr);
            if (std::abs(c.red() - box.red()) + std::abs(c.green() - box.green()) + std::abs(c.blue() - box.blue()) > 90)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestSignInPages : public QObject {
    Q_OBJECT
    StandinProcess m_standin;
    RouteLog m_routes;

    void pointConfigAt(const QString &path)
    {
        panelSettings().configSources = {m_standin.url(path)};
    }

private Q_SLOTS:
    void initTestCase()
    {
        prepareSignInTests(m_standin);
        apiService().setCredentialStore(std::make_shared<MemoryCredentialStore>());
    }

    void init()
    {
        m_standin.reset();
        m_standin.pointSettingsHere();
        forgetSignIn();
        m_routes.install();
    }

    void cleanup() { QTRY_VERIFY(panelClientsIdle()); }

    void layoutBreakpoint_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("card");
        QTest::newRow("300") << 300 << false << 270;
        QTest::newRow("445") << 445 << false << 400;
        QTest::newRow("700") << 700 << false << 400;
        QTest::newRow("701") << 701 << true << -1;
    }
    void layoutBreakpoint()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(int, card);
        LoginPage page;
        page.resize(width, 800);
        page.show();
        QTRY_COMPARE(page.frame()->isWideLayout(), wide);
        if (card > 0) QCOMPARE(page.frame()->card()->width(), card);
        else QVERIFY(page.frame()->card()->width() <= authlayout::kColumnMaxWidth);
        // The captions above the fields only in the wide form.
        QCOMPARE(page.emailField()->edit()->accessibleName(), QStringLiteral("Email"));
    }

    // The gaps of the sign-in form, wide and narrow: under the title, under
    // the subtitle (no error box shown), under the e-mail field and above
    // the sign-in button. Wide, the captions stand above the fields.
    void formGaps_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("gaps");
        QTest::newRow("wide") << 1200 << QList<int>{8, 24, 16, 24};
        QTest::newRow("narrow") << 380 << QList<int>{6, 12, 14, 12};
    }
    void formGaps()
    {
        QFETCH(int, width);
        QFETCH(QList<int>, gaps);
        LoginPage page;
        page.resize(width, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QWidget *card = page.frame()->card();
        QLabel *title = nullptr;
        QLabel *subtitle = nullptr;
        for (QLabel *l : card->findChildren<QLabel *>()) {
            if (l->text() == appLocalizations().login()) title = l;
            if (l->text() == appLocalizations().welcomeBackPleaseLoginYourAccount()) subtitle = l;
        }
        QVERIFY(title && subtitle);
        const bool wide = width > authlayout::kWideAbove;
        // What follows the subtitle and the e-mail field: a caption when wide.
        const auto caption = [&](const QString &text) -> QWidget * {
            for (QLabel *l : card->findChildren<QLabel *>())
                if (l->text() == text && l->isVisible()) return l;
            return nullptr;
        };
        QWidget *afterSubtitle = wide ? caption(appLocalizations().email()) : page.emailField();
        QWidget *afterEmail = wide ? caption(appLocalizations().password()) : page.passwordField();
        QVERIFY(afterSubtitle && afterEmail);
        const auto top = [card](QWidget *w) { return w->mapTo(card, QPoint(0, 0)).y(); };
        const auto gap = [&](QWidget *above, QWidget *below) { return top(below) - (top(above) + above->height()); };
        QTRY_COMPARE((QList<int>{gap(title, subtitle), gap(subtitle, afterSubtitle), gap(page.emailField(), afterEmail),
                                 gap(page.rememberBox(), page.loginButton())}),
                     gaps);
    }

    // Registration and password reset: narrow, the subtitle stands above
    // the card under the title; wide, it heads the form column.
    void subtitleAboveTheCardWhenNarrow_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<int>("width");
        for (bool registration : {true, false})
            for (int width : {1200, 380})
                QTest::addRow("%s %d", registration ? "registration" : "reset", width) << registration << width;
    }
    void subtitleAboveTheCardWhenNarrow()
    {
        QFETCH(bool, registration);
        QFETCH(int, width);
        ConfigService::setApiBaseUrl(m_standin.url("/api/v1"));
        apiService().updateBaseUrl();
        std::unique_ptr<QWidget> page;
        AuthLayout *frame = nullptr;
        QString subtitle;
        if (registration) {
            auto *r = new RegisterPage;
            page.reset(r);
            frame = r->findChild<AuthLayout *>();
            subtitle = appLocalizations().joinUs();
        } else {
            auto *r = new ResetPasswordPage;
            page.reset(r);
            frame = r->findChild<AuthLayout *>();
            subtitle = appLocalizations().resetPasswordDesc();
        }
        page->resize(width, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        if (auto *r = qobject_cast<RegisterPage *>(page.get())) QTRY_VERIFY(!r->isLoadingConfig());
        QList<QLabel *> shown;
        for (QLabel *l : frame->findChildren<QLabel *>())
            if (l->text() == subtitle && l->isVisible()) shown << l;
        QCOMPARE(shown.size(), 1);
        QWidget *card = frame->card();
        const bool wide = width > authlayout::kWideAbove;
        QCOMPARE(card->isAncestorOf(shown.first()), wide);
        if (!wide) QVERIFY(shown.first()->mapTo(frame, QPoint(0, shown.first()->height())).y() <= card->mapTo(frame, QPoint()).y());
    }

    // The token, the remembered account and the configuration are read
    // once the page is on screen, not before its first frame.
    void readsAfterTheFirstFrame()
    {
        testsupport::PaintCounter window;
        auto *page = new LoginPage(&window);
        (new QVBoxLayout(&window))->addWidget(page);
        std::optional<int> paintsBeforeReading;
        connect(page->flow(), &SignInFlow::changed, page, [&] {
            if (!paintsBeforeReading) paintsBeforeReading = window.paints;
        });
        window.resize(800, 600);
        window.show();
        QTRY_VERIFY(paintsBeforeReading);
        QVERIFY2(*paintsBeforeReading > 0, "read before the first frame");
    }

    // The busy button's spinner turns on the shared clock while it shows
    // and leaves no timer behind once hidden.
    void busySpinnerTurnsOnlyWhileShown()
    {
        ManualTimeScope time;
        FormButton button(QStringLiteral("Sign in"), IconGlyph::login);
        button.resize(300, 56);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const int atRest = time.source.pendingCount();
        button.setBusy(true);
        auto *spinner = button.findChild<Spinner *>();
        QVERIFY(spinner && spinner->isVisible());
        QCOMPARE(time.source.pendingCount(), atRest + 1);
        const int before = spinner->angle();
        time.source.advance(150);
        QVERIFY(spinner->angle() != before);
        button.setBusy(false);
        QCOMPARE(time.source.pendingCount(), atRest);
        const int hidden = spinner->angle();
        time.source.advance(1000);
        QCOMPARE(spinner->angle(), hidden);
    }

    // No configuration: five automatic retries 2, 4, 8, 16 and 32 s apart
    // with a countdown, then the give-up text and no timer.
    void automaticRetries()
    {
        pointConfigAt("/missing.json");
        ManualTimeScope time;
        LoginPage page;
        SignInFlow *flow = page.flow();
        QList<int> delays;
        QStringList badges;
        connect(flow, &SignInFlow::changed, &page, [&] {
            const SignInState &s = flow->state();
            if (s.isAutoRetrying && s.countdown && (delays.isEmpty() || s.retryCount > delays.size())) {
                delays << *s.countdown;
                badges << page.countdownBadge()->text();
            }
        });
        QVERIFY(advanceUntil(
            time.source, [&] { return flow->state().errorMsg.value_or("").contains("最大重试次数"); },
            [&] { return waitsOnClockOnly(flow->state()); }, 200));
        QCOMPARE(delays, (QList<int>{2, 4, 8, 16, 32}));
        QCOMPARE(badges.at(2), QStringLiteral("8秒后重试 (3/5)"));
        QCOMPARE(flow->state().errorMsg, QStringLiteral("Cannot get config, please check your network\n"
                                                        "已达到最大重试次数，请手动重试"));
        QVERIFY(!flow->state().isAutoRetrying);
        QCOMPARE(time.source.pendingCount(), 0);
        QVERIFY(page.refreshButton()->isVisibleTo(&page));
        // The sign-in button works after a failed check.
        QVERIFY(page.loginButton()->isEnabled());
    }

    // The refresh button's glyph and its spinner are white on their box of
    // the primary colour, as the countdown badge's text is, wide and narrow;
    // in a dark theme, whose primary is light, an ink that reads on the box.
    // They were black in the light theme.
    void refreshInkReadsOnItsBox_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (bool dark : {false, true})
            for (int width : {1200, 380})
                QTest::addRow("%d-%s", width, dark ? "dark" : "light") << width << dark;
    }
    void refreshInkReadsOnItsBox()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        testsupport::setLiveTheme(dark);
        LoginPage page;
        page.resize(width, 760);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QList<Spinner *> spinners = page.refreshButton()->findChildren<Spinner *>();
        QCOMPARE(spinners.size(), 1);
        const color::ColorScheme &c = Theme::of(&page).colors;
        QColor box = c.primary;
        box.setAlphaF(0.8f);
        // Behind the box: the page's surface, or narrow in a light theme the
        // primary colour's gradient, darker still.
        const QColor behind = colorext::over(box, c.surface);
        for (const QColor &ink : {page.refreshButton()->ink(), spinners.first()->color()}) {
            if (!dark) QCOMPARE(ink, QColor(Qt::white));
            QVERIFY2(color::contrastRatio(ink, behind) >= 3.0, qPrintable(ink.name() + " on " + behind.name()));
        }
        testsupport::setLiveTheme(false);
    }

    // Refresh during a countdown starts the count again; a later success
    // hides the refresh area for good.
    void refreshAndRecovery()
    {
        pointConfigAt("/missing.json");
        ManualTimeScope time;
        LoginPage page;
        SignInFlow *flow = page.flow();
        QVERIFY(advanceUntil(
            time.source, [&] { return flow->state().retryCount == 2 && flow->state().countdown; },
            [&] { return waitsOnClockOnly(flow->state()); }, 20));
        QVERIFY(flow->state().isAutoRetrying);
        page.refreshButton()->click();
        QTRY_COMPARE(flow->state().retryCount, 1);
        QCOMPARE(flow->state().countdown, 2);
        m_standin.pointSettingsHere();
        QVERIFY(advanceUntil(
            time.source, [&] { return flow->state().configReady; }, [&] { return waitsOnClockOnly(flow->state()); },
            20));
        QCOMPARE(flow->state().retryCount, 0);
        QVERIFY(!page.refreshButton()->isVisibleTo(&page));
        QVERIFY(!flow->state().errorMsg);
        QCOMPARE(time.source.pendingCount(), 0);
    }

    // While the first check runs the button says so; the page that goes
    // away meanwhile is left alone.
    void checkingAndLeaving()
    {
        const QJsonObject config = m_standin.configDocument({m_standin.origin()});
        m_standin.script(QJsonObject{{"path", "/ConFigOss.json"}, {"delayMs", 400}, {"body", config}});
        pointConfigAt("/ConFigOss.json");
        {
            LoginPage page;
            QTRY_VERIFY(page.flow()->state().isLoadingConfig);
            QVERIFY(page.loginButton()->isBusy());
            // Refuses a press, and says so.
            QVERIFY(QAccessible::queryAccessibleInterface(page.loginButton())->state().disabled);
            QTRY_VERIFY(page.flow()->state().configReady);
            QVERIFY(!page.loginButton()->isBusy());
        }
        m_standin.script(QJsonObject{{"path", "/ConFigOss.json"}, {"delayMs", 300}, {"body", config}});
        auto *gone = new LoginPage;
        QTRY_VERIFY(gone->flow()->state().isLoadingConfig);
        delete gone;
        // The answer has come in, and whatever it set off has run.
        QTRY_COMPARE(configService().client()->inFlight(), 0);
        QCoreApplication::sendPostedEvents();
        QVERIFY(m_routes.routes.isEmpty());
    }

    // Empty fields: the messages under them and nothing sent.
    void formChecks()
    {
        LoginPage page;
        QTRY_VERIFY(page.flow()->state().configReady);
        page.submit();
        QCOMPARE(page.emailField()->error(), QStringLiteral("Please enter a valid email address"));
        QCOMPARE(page.passwordField()->error(), QStringLiteral("Please input password"));
        QCOMPARE(m_standin.log("/api/v1/passport/auth/login").size(), 0);

        ChangePasswordPage change;
        change.currentField()->setText("old");
        change.newField()->setText("12345");
        change.repeatField()->setText("12345 ");
        change.submit();
        QCOMPARE(change.newField()->error(), QStringLiteral("Password length cannot be less than 6"));
        QCOMPARE(change.repeatField()->error(), QStringLiteral("Two input passwords do not match"));
    }

    // An invite link on the clipboard fills the invite code in; the notice
    // that says so stays two seconds, on the primary colour.
    void inviteCodeFromTheClipboardToldBriefly()
    {
        ManualTimeScope time;
        QGuiApplication::clipboard()->setText(QStringLiteral("https://site.example/#/register?code=AB12"));
        const auto forget = qScopeGuard([] { QGuiApplication::clipboard()->clear(); });
        auto *page = new RegisterPage; // the manager owns it
        StatusManager manager(page);
        manager.resize(1000, 760);
        manager.show();
        QTRY_VERIFY(!page->isLoadingConfig());
        const auto shown = [&manager] {
            QStringList texts;
            for (const CommonMessage &m : manager.queue()->messages()) texts << m.text;
            return texts;
        };
        // The page looks at the clipboard after a short pause.
        time.source.advance(500);
        const QString notice = QStringLiteral("Invite code auto-filled: AB12");
        QTRY_COMPARE(shown(), QStringList{notice});
        QCOMPARE(page->inviteField()->text(), QStringLiteral("AB12"));
        QCOMPARE(manager.queue()->messages().first().kind, NoticeKind::primary);
        time.source.advance(1999);
        QCOMPARE(shown(), QStringList{notice});
        time.source.advance(1);
        QVERIFY(shown().isEmpty());
    }

    // Return on Register: the button keeps the focus while the account is
    // made (busy, it refuses presses and says so); disabled, it handed the
    // focus to "Back to login" first. A refusal leaves the focus there with
    // the reason heard; a sign-in goes on to the home page.
    void registerKeepsTheFocusWhileBusy_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("signed in") << false;
        QTest::newRow("refused") << true;
    }
    void registerKeepsTheFocusWhileBusy()
    {
        QFETCH(bool, refused);
        ConfigService::setApiBaseUrl(m_standin.url("/api/v1"));
        apiService().updateBaseUrl();
        const QString path = QStringLiteral("/api/v1/passport/auth/register");
        if (refused)
            m_standin.script(QJsonObject{{"path", path}, {"status", 400}, {"times", 1},
                                         {"body", QJsonObject{{"message", "邮箱已被注册"}, {"data", QJsonValue::Null}}}});
        auto *page = new RegisterPage; // the manager owns it
        StatusManager manager(page);
        manager.resize(1000, 760);
        manager.show();
        QApplication::setActiveWindow(&manager);
        QVERIFY(QTest::qWaitForWindowActive(&manager));
        QTRY_VERIFY(!page->isLoadingConfig());
        page->emailField()->setText(QStringLiteral("user@example.com"));
        page->passwordField()->setText(QStringLiteral("password123"));
        FormButton *button = page->registerButton();
        button->setFocus(Qt::TabFocusReason);
        QStringList moves;
        // Goes before moves does, also when a check returns early.
        QObject watching;
        connect(qApp, &QApplication::focusChanged, &watching, [&moves](QWidget *, QWidget *now) {
                moves << (now ? now->accessibleName() : QStringLiteral("nothing"));
            });
        testsupport::AccessibilityEvents told;
        QTest::keyClick(button, Qt::Key_Return);
        QVERIFY(button->isBusy());
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(button);
        QVERIFY(node->state().busy && node->state().disabled);
        // Pressed again meanwhile: refused.
        QTest::keyClick(button, Qt::Key_Return);
        if (refused) {
            QTRY_VERIFY(!button->isBusy());
            const QString reason = page->errorBanner()->message();
            QVERIFY2(reason.endsWith(QStringLiteral("邮箱已被注册")), qPrintable(reason));
            QVERIFY2(told.shownMessages().contains(reason), qPrintable(told.shownMessages().join('|')));
        } else {
            QTRY_COMPARE(m_routes.routes, QStringList{"/home"});
        }
        QObject::disconnect(qApp, nullptr, &watching, nullptr);
        QCOMPARE(moves, QStringList());
        QCOMPARE(QApplication::focusWidget(), button);
        QCOMPARE(m_standin.log(path).size(), 1);
    }

    // The options exclude each other, also while an automatic sign-in runs.
    void optionsExcludeEachOther()
    {
        LoginPage page;
        page.autoLoginBox()->setChecked(true);
        page.rememberBox()->setChecked(true);
        QVERIFY(!page.autoLoginBox()->isChecked());
        QVERIFY(page.flow()->state().rememberSelected && !page.flow()->state().autoLoginSelected);
        page.autoLoginBox()->setChecked(true);
        QVERIFY(!page.rememberBox()->isChecked());
    }

    // Each account page after a live theme switch looks as one built in the
    // new theme (the sign-in page's option check boxes included; the form's
    // title, captions and footer on the others).
    void pagesFollowLiveThemeSwitch_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("sign-in") << 0;
        QTest::newRow("registration") << 1;
        QTest::newRow("password reset") << 2;
        QTest::newRow("password change") << 3;
    }
    void pagesFollowLiveThemeSwitch()
    {
        QFETCH(int, which);
        // Spinners that turn draw alike only on a clock that stands still.
        ManualTimeScope time;
        // Both registration pages read their settings from the stand-in.
        ConfigService::setApiBaseUrl(m_standin.url("/api/v1"));
        apiService().updateBaseUrl();
        DOVRIN_VERIFY_FOLLOWS_THEME([which]() -> QWidget * {
            QWidget *page = nullptr;
            switch (which) {
            case 0: page = new LoginPage; break;
            case 1: page = new RegisterPage; break;
            case 2: page = new ResetPasswordPage; break;
            default: page = new ChangePasswordPage; break;
            }
            page->resize(1000, 760);
            page->show();
            // A page still loading differs from one that is not: the check
            // then names what differs.
            const auto loaded = [page] {
                if (auto *login = qobject_cast<LoginPage *>(page)) return !login->flow()->state().isLoadingConfig;
                if (auto *r = qobject_cast<RegisterPage *>(page)) return !r->isLoadingConfig();
                return true;
            };
            if (!QTest::qWaitFor(loaded, testsupport::kWaitLimitMs)) qWarning("the configuration is still loading");
            return page;
        });
    }

    // Every control a screen reader reaches has a name.
    void accessibleNames()
    {
        for (QWidget *page : QList<QWidget *>{new LoginPage, new RegisterPage, new ResetPasswordPage, new ChangePasswordPage}) {
            page->resize(1000, 800);
            page->show();
            QVERIFY(QTest::qWaitForWindowExposed(page));
            DOVRIN_VERIFY_ACCESSIBLE_NAMES(page);
            delete page;
        }
    }

    // Every control of the sign-in pages shows that it has the focus, in
    // light and in dark.
    void focusShows_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    void focusShows()
    {
        QFETCH(bool, dark);
        testsupport::setLiveTheme(dark);
        const auto light = qScopeGuard([] { testsupport::setLiveTheme(false); });
        for (QWidget *built : QList<QWidget *>{new LoginPage, new RegisterPage, new ResetPasswordPage, new ChangePasswordPage}) {
            const std::unique_ptr<QWidget> page(built);
            page->resize(1000, 800);
            page->show();
            page->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(page.get()));
            DOVRIN_VERIFY_FOCUS_VISIBLE(page.get());
        }
    }

    // Wide and narrow, light and dark: no text cut off in any page; with
    // DOVRIN_SHOT_DIR set the pages are also written there to be looked at.
    void bothLayoutsBothThemes()
    {
        auto check = [](QWidget &page, const QString &name) { verifyNothingClipped(page, name); };
        m_standin.setData({{"guestConfig", QJsonObject{{"is_email_verify", 1}, {"is_invite_force", 1},
                                                       {"email_whitelist_suffix", QJsonArray{"@example.com"}}}}});
        for (bool dark : {false, true}) {
            themeSettingProvider.notifier().updateState([dark](const ThemeProps &p) {
                return p.with(&ThemeProps::themeMode, dark ? ThemeMode::dark : ThemeMode::light);
            });
            Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, dark));
            for (int width : {1200, 380}) {
                const QString suffix = QStringLiteral("%1-%2").arg(width).arg(dark ? "dark" : "light");
                pointConfigAt("/missing.json");
                ConfigService::setApiBaseUrl(std::nullopt);
                {
                    LoginPage page;
                    page.resize(width, 760);
                    page.show();
                    QTRY_VERIFY(page.flow()->state().isAutoRetrying);
                    page.emailField()->setText("user@example.com");
                    check(page, "login-" + suffix);
                }
                ConfigService::setApiBaseUrl(m_standin.url("/api/v1"));
                apiService().updateBaseUrl();
                {
                    RegisterPage page;
                    page.resize(width, 900);
                    page.show();
                    QTRY_VERIFY(!page.isLoadingConfig());
                    page.registerButton()->click();
                    check(page, "register-" + suffix);
                }
                {
                    ResetPasswordPage page;
                    page.resize(width, 760);
                    check(page, "reset-" + suffix);
                }
                {
                    ChangePasswordPage page;
                    page.resize(width, 760);
                    check(page, "change-" + suffix);
                }
            }
        }
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, false));
    }

    // The corner controls (language, theme, customer service; the refresh
    // area while the configuration is retried) lie over neither the title
    // nor the card, and no text or hint is cut, narrow (400 × 600) and wide
    // (1280 × 800), light and dark, in languages with long hints.
    void cornersCoverNothingAndNothingIsCut_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("configReady");
        for (const QSize size : {QSize(400, 600), QSize(1280, 800)})
            for (bool dark : {false, true})
                for (bool ready : {true, false})
                    QTest::addRow("%dx%d-%s-%s", size.width(), size.height(), dark ? "dark" : "light",
                                  ready ? "ready" : "retrying")
                        << size << dark << ready;
    }
    void cornersCoverNothingAndNothingIsCut()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(bool, configReady);
        testsupport::setLiveTheme(dark);
        const auto restore = qScopeGuard([] {
            testsupport::setLiveTheme(false);
            AppLocalizations::loadForSetting(QStringLiteral("en"));
        });
        if (configReady)
        {
            QJsonObject config = m_standin.configDocument({m_standin.origin()});
            config.insert("crisp", "website-id");
            m_standin.setData({{"config", config}});
        }
        else
            pointConfigAt("/missing.json");
        LoginPage page;
        page.resize(size);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        if (configReady)
            QTRY_VERIFY(page.controls()->serviceButton()->isVisible());
        else
            QTRY_VERIFY(page.countdownBadge()->isVisible());
        const auto rectIn = [&page](QWidget *w) { return QRect(w->mapTo(&page, QPoint(0, 0)), w->size()); };
        for (const char *language : {"en", "id", "ja", "vi"}) {
            AppLocalizations::loadForSetting(QString::fromLatin1(language));
            testsupport::turnLoop();
            QList<QWidget *> corners;
            for (auto *button : page.findChildren<CornerButton *>())
                if (button->isVisible()) corners << button;
            if (page.countdownBadge()->isVisible()) corners << page.countdownBadge()->parentWidget();
            QCOMPARE(corners.size(), configReady ? 3 : 4);
            auto *scroll = page.frame()->findChild<QScrollArea *>();
            const QRect view = rectIn(scroll->viewport());
            for (QWidget *part : QList<QWidget *>{page.frame()->narrowTitle(), page.frame()->card()}) {
                if (!part->isVisible()) continue;
                const QRect shown = rectIn(part).intersected(view);
                for (QWidget *corner : std::as_const(corners))
                    QVERIFY2(!shown.intersects(rectIn(corner)),
                             qPrintable(QStringLiteral("%1: %2 lies over %3").arg(language, corner->accessibleName(),
                                                                               part == page.frame()->card() ? "the card" : "the title")));
            }
            // A language change lays the form out again over a few turns:
            // each field ends up as high as its hint's lines need.
            const auto settled = [&page] {
                for (FormField *field : page.findChildren<FormField *>()) {
                    const QLineEdit *edit = field->edit();
                    if (field->isVisible() && (edit->height() != edit->heightForWidth(edit->width()) ||
                                               field->height() != field->heightForWidth(field->width())))
                        return false;
                }
                return true;
            };
            QTRY_VERIFY(settled());
            QVERIFY2(testsupport::cutTexts(&page).isEmpty(),
                     qPrintable(language + QStringLiteral(": ") + testsupport::cutTexts(&page).join(QStringLiteral(" | "))));
        }
        testsupport::keepShot(page, QStringLiteral("login-corners-%1x%2-%3-%4")
                                        .arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light")
                                        .arg(configReady ? "ready" : "retrying"));
    }

    // The narrow layout's product name is white in both themes and casts a
    // soft dark shadow: drawn alone, beside its white letters lie dark,
    // half-transparent pixels.
    void narrowTitleIsWhiteWithItsShadow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    void narrowTitleIsWhiteWithItsShadow()
    {
        QFETCH(bool, dark);
        testsupport::setLiveTheme(dark);
        const auto light = qScopeGuard([] { testsupport::setLiveTheme(false); });
        LoginPage page;
        page.resize(400, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QLabel *title = page.frame()->narrowTitle();
        QVERIFY(title->isVisible());
        const QImage drawn = title->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int white = 0;
        int shadow = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                if (c.alpha() == 255 && c.red() >= 250 && c.green() >= 250 && c.blue() >= 250) ++white;
                else if (c.alpha() > 0 && c.alpha() < 160 && std::max({c.red(), c.green(), c.blue()}) < 60) ++shadow;
            }
        QVERIFY2(white > 100, qPrintable(QStringLiteral("%1 white pixels").arg(white)));
        QVERIFY2(shadow > 100, qPrintable(QStringLiteral("%1 shadow pixels").arg(shadow)));
    }

    // The language and theme buttons open their menus as overlays of the
    // window (the host lies beside the page, not above the button), under
    // their button, every entry whole, in both layouts, both themes and a
    // long-word language.
    void cornerMenusOpen_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        for (const char *language : {"en", "ru"})
            for (bool dark : {false, true})
                for (int width : {1200, 380})
                    QTest::addRow("%s-%s-%d", language, dark ? "dark" : "light", width) << width << dark << QString(language);
    }
    void cornerMenusOpen()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(QString, language);
        AppLocalizations::loadForSetting(language);
        appSettingProvider.notifier().updateState([](const AppSettingProps &s) { return s.with(&AppSettingProps::locale, std::optional<QString>(QStringLiteral("id"))); });
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, dark));
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new LoginPage;
        layout->addWidget(page);
        window.resize(width, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *controls = page->findChild<LoginControls *>();
        QVERIFY(controls);
        OverlayHost *host = OverlayHost::of(&window);
        const QList<QAbstractButton *> buttons{controls->languageButton(), controls->themeButton()};
        for (int i : {0, 1}) {
            QTest::mouseClick(buttons[i], Qt::LeftButton);
            QTRY_VERIFY(host->topRoute());
            QTRY_VERIFY(!host->topRoute()->animation()->isAnimating());
            QWidget *shown = host->topRoute()->content();
            QVERIFY(shown);
            const QRect menu(shown->mapTo(&window, QPoint(0, 0)), shown->size());
            const QPoint under = buttons[i]->mapTo(&window, QPoint(0, buttons[i]->height()));
            QVERIFY2(menu.top() >= under.y() && host->rect().contains(menu.topLeft()),
                     qPrintable(QStringLiteral("menu %1 at %2,%3, button bottom %4")
                                    .arg(i).arg(menu.left()).arg(menu.top()).arg(under.y())));
            const QList<QAbstractButton *> rows = shown->findChildren<QAbstractButton *>();
            const QList<QWidget *> separators = shown->findChildren<QWidget *>(QStringLiteral("menuSeparator"));
            if (i == 0) {
                // Default and the eight languages; the chosen one checked.
                QCOMPARE(rows.size(), 9);
                QCOMPARE(separators.size(), 0);
                QCOMPARE(rows[2]->text(), QStringLiteral("Bahasa Indonesia"));
                QVERIFY(rows[2]->isChecked());
            } else {
                // Three modes | pure black | theme colour | colour scheme.
                QCOMPARE(rows.size(), 6);
                QCOMPARE(separators.size(), 3);
                QVERIFY(rows[3]->isCheckable());
            }
            DOVRIN_VERIFY_ACCESSIBLE_NAMES(shown);
            // The corner buttons keep their glyphs while the page behind
            // the menu is inert.
            for (QAbstractButton *b : buttons) QVERIFY2(cornerGlyphPixels(&window, b) > 10, qPrintable(b->accessibleName()));
            verifyNothingClipped(window, QStringLiteral("login-%1-menu-%2-%3-%4")
                                             .arg(i == 0 ? "language" : "theme", language, dark ? "dark" : "light")
                                             .arg(width));
            host->popTop();
            QTRY_VERIFY(!host->topRoute());
        }
        appSettingProvider.notifier().updateState([](const AppSettingProps &s) { return s.with(&AppSettingProps::locale, std::optional<QString>()); });
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, false));
    }

    // A screen reader hears each corner menu named by its button and its
    // entries for what they are: a language or theme mode is an option
    // (the chosen one checked) and pure black a check box, and each one's
    // action does what a press does. A check box's toggle flipped only the
    // mark, so the chosen language could be unchecked and nothing chosen.
    void cornerMenusOverTheBus()
    {
        appSettingProvider.notifier().updateState(
            [](const AppSettingProps &s) { return s.with(&AppSettingProps::locale, std::optional<QString>()); });
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new LoginPage;
        layout->addWidget(page);
        window.resize(1200, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *controls = page->findChild<LoginControls *>();
        OverlayHost *host = OverlayHost::of(&window);

        controls->showLanguageMenu();
        QTRY_VERIFY(host->topRoute());
        QWidget *menu = host->topRoute()->content();
        QCOMPARE(QAccessible::queryAccessibleInterface(host->topRoute())->text(QAccessible::Name),
                 controls->languageButton()->accessibleName());
        QAccessibleInterface *chosen = testsupport::findAccessible(menu, QAccessible::RadioButton, QStringLiteral("Default"));
        QVERIFY(chosen);
        QVERIFY(chosen->state().checked);
        QAccessibleInterface *russian = testsupport::findAccessible(menu, QAccessible::RadioButton, QStringLiteral("Русский"));
        QVERIFY(russian);
        QVERIFY(!russian->state().checked);
        QVERIFY(testsupport::doAccessibleAction(russian, QAccessibleActionInterface::pressAction()));
        QTRY_COMPARE(appSettingProvider.read().locale, std::optional<QString>(QStringLiteral("ru")));
        QTRY_VERIFY(!host->topRoute());
        appSettingProvider.notifier().updateState(
            [](const AppSettingProps &s) { return s.with(&AppSettingProps::locale, std::optional<QString>()); });
        AppLocalizations::loadForSetting(QStringLiteral("en"));

        const bool before = themeSettingProvider.read().pureBlack;
        controls->showThemeMenu();
        QTRY_VERIFY(host->topRoute());
        menu = host->topRoute()->content();
        QCOMPARE(QAccessible::queryAccessibleInterface(host->topRoute())->text(QAccessible::Name),
                 controls->themeButton()->accessibleName());
        int modes = 0;
        for (QAbstractButton *row : menu->findChildren<QAbstractButton *>())
            if (QAccessible::queryAccessibleInterface(row)->role() == QAccessible::RadioButton) ++modes;
        QCOMPARE(modes, 3);
        QAccessibleInterface *black = testsupport::findAccessible(menu, QAccessible::CheckBox, QString());
        QVERIFY(black);
        QCOMPARE(bool(black->state().checked), before);
        QVERIFY(testsupport::doAccessibleAction(black, QAccessibleActionInterface::pressAction()));
        QTRY_COMPARE(themeSettingProvider.read().pureBlack, !before);
        QTRY_VERIFY(!host->topRoute());
        themeSettingProvider.notifier().updateState([before](const ThemeProps &p) { return p.with(&ThemeProps::pureBlack, before); });
    }

    // The pure-black entry flips the setting twice back to where it was;
    // the colour dialog offers one cell more than the offered colours, the
    // default one selected, in a 440 × 200 box on a wide window and 280
    // high on a narrow one.
    void themeMenuChoices_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("box");
        QTest::newRow("wide") << 1200 << QSize(440, 200);
        QTest::newRow("narrow") << 380 << QSize(260, 280);
    }
    void themeMenuChoices()
    {
        QFETCH(int, width);
        QFETCH(QSize, box);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new LoginPage;
        layout->addWidget(page);
        window.resize(width, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *controls = page->findChild<LoginControls *>();
        OverlayHost *host = OverlayHost::of(&window);
        const bool before = themeSettingProvider.read().pureBlack;
        for (int round = 0; round < 2; ++round) {
            controls->showThemeMenu();
            QTRY_VERIFY(host->topRoute());
            host->topRoute()->content()->findChildren<QAbstractButton *>()[3]->click();
            QTRY_VERIFY(!host->topRoute());
            QCOMPARE(themeSettingProvider.read().pureBlack, round == 0 ? !before : before);
        }
        controls->showColorPicker();
        QTRY_VERIFY(host->topRoute());
        QWidget *dialog = host->topRoute()->content();
        auto *colorBox = dialog->findChild<QScrollArea *>(QStringLiteral("colorBox"));
        QVERIFY(colorBox);
        QCOMPARE(colorBox->size(), box);
        const int offered = int(themeSettingProvider.read().primaryColors.size());
        QList<QAbstractButton *> cells;
        for (QAbstractButton *b : colorBox->widget()->findChildren<QAbstractButton *>()) cells << b;
        QCOMPARE(cells.size(), offered + 1);
        // Cells sit 12 apart both ways.
        QCOMPARE(cells[1]->x() - cells[0]->geometry().right() - 1, 12);
        const int columns = width > 768 ? 8 : 4;
        if (cells.size() > columns) QCOMPARE(cells[columns]->y() - cells[0]->geometry().bottom() - 1, 12);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(dialog);
        host->popTop();
        QTRY_VERIFY(!host->topRoute());
    }

    // A long e-mail domain beside the address: the typed text keeps room to
    // show, and the drop-down's list shows every domain whole.
    void emailKeepsRoomBesideALongDomain_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const char *language : {"en", "ru"})
            for (int width : {380, 1200})
                QTest::addRow("%s-%d", language, width) << QString::fromLatin1(language) << width;
    }
    void emailKeepsRoomBesideALongDomain()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        const testsupport::ScopedLanguage scoped(language);
        const QStringList domains{QStringLiteral("@example.com"), QStringLiteral("@students.example-university.edu")};
        m_standin.setData({{"guestConfig", QJsonObject{{"email_whitelist_suffix", QJsonArray::fromStringList(domains)}}}});
        ConfigService::setApiBaseUrl(m_standin.url("/api/v1"));
        apiService().updateBaseUrl();
        RegisterPage page;
        page.resize(width, 760);
        page.show();
        QTRY_VERIFY(!page.isLoadingConfig());
        QComboBox *box = page.suffixBox();
        QTRY_VERIFY(box->isVisible());
        // The typed local part shows whole, not a sliver of it beside the
        // drop-down.
        QLineEdit *edit = page.emailField()->edit();
        edit->setText(QStringLiteral("alice.w"));
        testsupport::turnLoop();
        const int room = edit->width() - edit->textMargins().left() - edit->textMargins().right() - 4;
        QVERIFY2(room >= edit->fontMetrics().horizontalAdvance(edit->text()),
                 qPrintable(QStringLiteral("%1 px for %2 px").arg(room).arg(edit->fontMetrics().horizontalAdvance(edit->text()))));
        box->showPopup();
        QAbstractItemView *list = box->view();
        QTRY_VERIFY(list->isVisible());
        for (int row = 0; row < box->count(); ++row) {
            const QRect cell = list->visualRect(box->model()->index(row, 0));
            QVERIFY2(cell.width() >= list->fontMetrics().horizontalAdvance(box->itemText(row)), qPrintable(box->itemText(row)));
        }
        box->hidePopup();
    }

    // A CJK and a long-word language, wide and narrow.
    void languages()
    {
        m_standin.setData({{"guestConfig", QJsonObject{{"is_email_verify", 1}, {"is_invite_force", 1},
                                                       {"email_whitelist_suffix", QJsonArray{"@example.com"}}}}});
        for (const QString language : {"ja", "ru", "id", "zh_CN"}) {
            AppLocalizations::loadForSetting(language);
            for (int width : {1200, 380}) {
                const QString suffix = QStringLiteral("%1-%2").arg(language).arg(width);
                {
                    LoginPage page;
                    page.resize(width, 760);
                    page.show();
                    QTRY_VERIFY(page.flow()->state().configReady);
                    verifyNothingClipped(page, "login-" + suffix);
                }
                ConfigService::setApiBaseUrl(m_standin.url("/api/v1"));
                apiService().updateBaseUrl();
                {
                    RegisterPage page;
                    page.resize(width, 1000);
                    page.show();
                    QTRY_VERIFY(!page.isLoadingConfig());
                    verifyNothingClipped(page, "register-" + suffix);
                }
                {
                    ResetPasswordPage page;
                    page.resize(width, 760);
                    verifyNothingClipped(page, "reset-" + suffix);
                }
            }
        }
        AppLocalizations::loadForSetting(QStringLiteral("en"));
    }
};

DOVRIN_TEST_MAIN(TestSignInPages)
#include "tst_signin_pages.moc"
