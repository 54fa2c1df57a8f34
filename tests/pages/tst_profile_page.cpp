// The account page against the stand-in panel: the records it loads and
// shares, its failure view, the support entries the remote configuration
// switches, the gift-card box on both panel routes, the outside links, the
// customer-service choice, the plan-detail dialog and the sign-out dialog.

#include <QAccessible>
#include <QJsonArray>
#include <QTimer>
#include "common/completer.h"
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

#include "common/panel/credential_store.h"
#include "common/safe_url.h"
#include "common/timer_source.h"
#include "pages/account/auth_layout.h"
#include "pages/account/profile_fragment.h"
#include "providers/payment.h"
#include "providers/subscription_status.h"
#include "signin_fixture.h"
#include "support/theme_support.h"
#include "application.h"
#include "pages/support/support_routes.h"
#include "widgets/buttons.h"
#include "widgets/overlay.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

class TestProfilePage : public QObject {
    Q_OBJECT
    StandinProcess m_standin;
    RouteLog m_routes;
    QStringList m_notices;
    QList<QUrl> m_opened;
    std::optional<RemoteConfig> m_config;
    int m_signOuts = 0;
    QStringList m_planOpened;

    ProfileHooks hooks()
    {
        ProfileHooks h = ProfileHooks::fromServices();
        h.remoteConfig = [this] { return m_config; };
        h.notify = [this](QWidget *, QString text) { m_notices << text; };
        h.card.showError = h.notify;
        h.card.openPlanDetail = [this](QWidget *, QJsonObject detail, bool reset) {
            m_planOpened << QStringLiteral("%1 reset %2").arg(detail.value("id").toInt()).arg(reset);
        };
        h.signOut = [this]() -> QCoro::Task<> {
            ++m_signOuts;
            co_return;
        };
        return h;
    }

    // The page in a shown window of 1000 x 800; its content loads from the stand-in.
    ProfileFragment *showInWindow(QWidget &window)
    {
        window.resize(1000, 800);
        auto *page = new ProfileFragment(hooks(), &window);
        page->resize(1000, 800);
        window.show();
        return page;
    }

    int requests(const QString &path)
    {
        int n = 0;
        for (const QJsonValue &entry : m_standin.log()) n += entry[QLatin1String("path")].toString() == path;
        return n;
    }

    // A configuration with these keys over the defaults.
    static RemoteConfig configWith(const QJsonObject &fields)
    {
        QJsonObject json = RemoteConfig().toJson();
        for (auto it = fields.begin(); it != fields.end(); ++it) json.insert(it.key(), it.value());
        return RemoteConfig::fromJson(json);
    }

    static RemoteConfig config(int exchange = 0)
    {
        RemoteConfig c;
        c.exchange = exchange;
        c.trafficDetails = 1;
        c.onlineTicket = 1;
        c.knowledgeCenter = 1;
        return c;
    }

private Q_SLOTS:
    void initTestCase()
    {
        prepareSignInTests(m_standin);
        apiService().setCredentialStore(std::make_shared<MemoryCredentialStore>());
        setOutsideUrlOpener([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
    }

    void init()
    {
        m_standin.reset();
        m_standin.pointSettingsHere();
        forgetSignIn();
        m_routes.install();
        ConfigService::setApiBaseUrl(m_standin.url("/api/v1"));
        apiService().updateBaseUrl();
        QCoro::waitFor(apiService().saveToken(QStringLiteral("standin-auth-token")));
        resetSubscriptionStatus();
        m_config.reset();
        m_notices.clear();
        m_opened.clear();
        m_signOuts = 0;
        m_planOpened.clear();
    }

    void cleanupTestCase() { setOutsideUrlOpener({}); }

    // The first visit loads user then subscription, shares them and
    // derives the status; a second page shows the held records without a
    // request.
    void loadsAndShares()
    {
        {
            ProfileFragment page(hooks());
            page.resize(1200, 900);
            page.show();
            QCOMPARE(page.body(), ProfileFragment::Body::loading);
            QTRY_COMPARE(page.body(), ProfileFragment::Body::content);
            QCOMPARE(page.user()->email, QStringLiteral("user@example.com"));
            QCOMPARE(userInfoProvider.read()->email, QStringLiteral("user@example.com"));
            QCOMPARE(subscribeInfoProvider.read()->plan.name, QStringLiteral("Standard"));
            QCOMPARE(page.userCard()->emailText(), QStringLiteral("user@example.com"));
            QCOMPARE(page.userCard()->trafficText(), QStringLiteral("3.00 GB / 100.00 GB"));
            QCOMPARE(page.userCard()->actionButton()->text(), QStringLiteral("Renew Plan"));
            QTRY_VERIFY(subscriptionStatusProvider.read().isValid);
            const QJsonArray log = m_standin.log();
            QStringList order;
            for (const QJsonValue &e : log) order << e[QLatin1String("path")].toString();
            QCOMPARE(order, (QStringList{"/api/v1/user/info", "/api/v1/user/getSubscribe"}));
            auto *invite = page.entry("inviteCodeManagement");
            QCOMPARE(invite->accessibleDescription(), QStringLiteral("Commission balance:¥15.00"));
            DOVRIN_VERIFY_ACCESSIBLE_NAMES(&page);
            page.giftCard()->setExpanded(true);
            // The support card (the user card shows the panel's plan name,
            // "Standard", which is also an English text).
            DOVRIN_VERIFY_FOLLOWS_LANGUAGE(page.giftCard()->parentWidget(), "ja");
            DOVRIN_VERIFY_FOLLOWS_LANGUAGE_BUT(&page, "ru", QStringList{"Standard"});
        }
        // The held records fill a new page at once: one that lived through a
        // live theme switch looks like one built in the new theme.
        DOVRIN_VERIFY_FOLLOWS_THEME([this] {
            auto *fresh = new ProfileFragment(hooks());
            fresh->resize(1200, 900);
            return fresh;
        });
        ProfileFragment again(hooks());
        QCOMPARE(again.body(), ProfileFragment::Body::content);
        QCOMPARE(requests("/api/v1/user/info"), 1);
        // The refresh action loads both again.
        again.refreshAction()->click();
        QCOMPARE(again.body(), ProfileFragment::Body::loading);
        QTRY_COMPARE(again.body(), ProfileFragment::Body::content);
        QCOMPARE(requests("/api/v1/user/info"), 2);
        QCOMPARE(requests("/api/v1/user/getSubscribe"), 2);
    }

    // The user card names the plan; a subscription without one (the
    // panel's "plan": null, or a plan of id 0) is "No subscription" here,
    // not the placeholder's name.
    void planName_data()
    {
        QTest::addColumn<QJsonValue>("plan");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a plan") << QJsonValue(QJsonObject{{"id", 1}, {"name", "Standard"}}) << "Standard";
        QTest::newRow("plan null") << QJsonValue(QJsonValue::Null) << "No subscription";
        QTest::newRow("plan of id 0") << QJsonValue(QJsonObject{{"id", 0}, {"name", "Trial"}}) << "No subscription";
    }
    void planName()
    {
        QFETCH(QJsonValue, plan);
        QFETCH(QString, shown);
        QJsonObject subscribe = m_standin.data().value("panel").toObject().value("subscribe").toObject();
        subscribe.insert("plan", plan);
        m_standin.setPanel({{"subscribe", subscribe}});
        ProfileFragment page(hooks());
        page.resize(1000, 900);
        page.show();
        QTRY_COMPARE(page.body(), ProfileFragment::Body::content);
        QCOMPARE(page.userCard()->planText(), shown);
        QStringList labels;
        for (const QLabel *label : page.userCard()->findChildren<QLabel *>())
            if (label->isVisibleTo(&page)) labels << label->text();
        QVERIFY2(labels.contains(shown), qPrintable(labels.join(QStringLiteral(" | "))));
    }

    // A failed load shows the text and Retry; the containers keep what they
    // held and the status stays.
    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("user refused") << "/api/v1/user/info" << 403 << "未登录或登陆已过期";
        QTest::newRow("subscription server error") << "/api/v1/user/getSubscribe" << 500 << "服务器出错";
    }
    void failures()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, expected);
        m_standin.script(QJsonObject{{"path", path}, {"status", status}, {"times", 1},
                                     {"body", QJsonObject{{"message", expected}, {"data", QJsonValue::Null}}}});
        ProfileFragment page(hooks());
        page.show();
        QTRY_COMPARE(page.body(), ProfileFragment::Body::error);
        QCOMPARE(page.errorText(), expected);
        QVERIFY(!userInfoProvider.read());
        QVERIFY(!subscriptionStatusProvider.read().isValid);
        page.retryButton()->click();
        QTRY_COMPARE(page.body(), ProfileFragment::Body::content);
        QVERIFY(subscribeInfoProvider.read().has_value());
    }

    // Closed before the answer: nothing touched, the records still shared
    // (the dashboard's card as well, which shares the loading code).
    void closedBeforeAnswer()
    {
        const QJsonObject user{{"data", QJsonObject{{"email", "user@example.com"}, {"commission_balance", 0}}}};
        m_standin.script(QJsonObject{{"path", "/api/v1/user/info"}, {"delayMs", 300}, {"times", 2}, {"body", user}});
        {
            ProfileFragment page(hooks());
            UserSubscriptionCard card;
            QTRY_VERIFY(requests("/api/v1/user/info") >= 1);
        }
        QTRY_VERIFY(subscribeInfoProvider.read().has_value());
        QTRY_COMPARE(requests("/api/v1/user/getSubscribe"), 2);
    }

    void noToken()
    {
        QCoro::waitFor(apiService().clearSavedToken());
        ProfileFragment page(hooks());
        QTRY_COMPARE(page.body(), ProfileFragment::Body::error);
        QVERIFY2(page.errorText().contains(QStringLiteral("未登录")), qPrintable(page.errorText()));
    }

    // Which entries the remote configuration switches on and off.
    void supportEntries_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("gift");
        const QStringList base{"changePassword", "inviteCodeManagement", "knowledgeCenter", "myTickets", "orders",
                               "settings", "trafficDetail"};
        QTest::newRow("no configuration") << false << QJsonObject{} << base << false;
        QTest::newRow("switched off")
            << true << QJsonObject{{"TrafficDetails", 0}, {"OnlineTicket", 0}, {"KnowledgeCenter", 0}}
            << QStringList{"changePassword", "inviteCodeManagement", "orders", "settings"} << false;
        QTest::newRow("texts and exchange")
            << true
            << QJsonObject{{"TrafficDetails", 1}, {"OnlineTicket", 1}, {"crisp", "abc"}, {"host_source", "https://x.test"},
                           {"Customer", "https://t.me/x"}, {"exchange", 1}}
            << QStringList{"changePassword", "inviteCodeManagement", "joinGroup", "knowledgeCenter", "myTickets",
                           "officialWebsite", "onlineCustomerService", "orders", "settings", "trafficDetail"}
            << true;
    }
    void supportEntries()
    {
        QFETCH(bool, held);
        QFETCH(QJsonObject, fields);
        QFETCH(QStringList, shown);
        QFETCH(bool, gift);
        if (held) m_config = configWith(fields);
        ProfileFragment page(hooks());
        page.resize(420, 1400);
        page.show();
        QTRY_COMPARE(page.body(), ProfileFragment::Body::content);
        QCOMPARE(page.visibleEntries(), shown);
        QCOMPARE(page.giftCard()->isVisibleTo(&page), gift);
    }

    // Both panel routes, chosen by "exchange"; what a success and a
    // failure do to the box and the page.
    void giftCard_data()
    {
        QTest::addColumn<int>("exchange");
        QTest::addColumn<QString>("path");
        QTest::newRow("first panel family") << 1 << "/api/v1/user/redeemgiftcard";
        QTest::newRow("alternative family") << 2 << "/api/v1/user/gift-card/redeem";
    }
    void giftCard()
    {
        QFETCH(int, exchange);
        QFETCH(QString, path);
        m_config = config(exchange);
        ProfileFragment page(hooks());
        page.show();
        QTRY_COMPARE(page.body(), ProfileFragment::Body::content);
        GiftCardManager *box = page.giftCard();
        QVERIFY(box->isVisibleTo(&page));
        QVERIFY(!box->codeField()->isVisibleTo(&page));
        box->header()->click();
        QVERIFY(box->isExpanded());
        QVERIFY(box->codeField()->isVisibleTo(&page));

        // Spaces only: refused here, no request.
        box->codeField()->setText("   ");
        box->redeemButton()->click();
        QCOMPARE(m_notices, QStringList{"Please input the gift card code"});
        QCOMPARE(requests(path), 0);

        // Refused by the panel: its message, the code kept.
        m_standin.script(QJsonObject{{"path", path}, {"status", 400}, {"times", 1},
                                     {"body", QJsonObject{{"message", "礼品卡无效"}, {"data", QJsonValue::Null}}}});
        box->codeField()->setText(" GIFT-1 ");
        // The field's clear button shows with its text, named.
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(box);
        box->redeemButton()->click();
        QVERIFY(box->isRedeeming());
        QVERIFY(QAccessible::queryAccessibleInterface(box->redeemButton())->state().disabled);
        QTRY_VERIFY(!box->isRedeeming());
        QCOMPARE(m_notices.last(), QStringLiteral("礼品卡无效"));
        QCOMPARE(box->codeField()->text(), QStringLiteral(" GIFT-1 "));
        QCOMPARE(requests(path), 1);

        // Accepted: the notice, the payment signal, two loads of the page.
        const bool before = paymentSuccessNotifierProvider.read();
        const int loads = requests("/api/v1/user/info");
        box->redeemButton()->click();
        QTRY_COMPARE(m_notices.last(), QStringLiteral("Redeem gift card successfully"));
        QCOMPARE(paymentSuccessNotifierProvider.read(), !before);
        QTRY_COMPARE(requests("/api/v1/user/info"), loads + 2);
        QTRY_COMPARE(page.body(), ProfileFragment::Body::content);
        QCOMPARE(requests(path), 2);
        // The reload brings the box back closed and empty.
        QVERIFY(!box->isExpanded());
        QVERIFY(box->codeField()->text().isEmpty());
        const QString other = exchange == 2 ? "/api/v1/user/redeemgiftcard" : "/api/v1/user/gift-card/redeem";
        QCOMPARE(requests(other), 0);
    }

    // Website and group addresses leave only through the safe opener.
    void outsideLinks_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("notice");
        QTest::newRow("website") << true << "website" << "https://dovrin.test" << "https://dovrin.test" << "";
        QTest::newRow("group") << true << "group" << "https://t.me/dovrin" << "https://t.me/dovrin" << "";
        QTest::newRow("no configuration") << false << "website" << "" << ""
                                          << "Cannot get config, please try again later";
        QTest::newRow("empty website") << true << "website" << "" << "" << "Unable to get official website address";
        QTest::newRow("empty group") << true << "group" << "" << "" << "Unable to get group address";
        QTest::newRow("unknown kind") << true << "mail" << "x" << "" << "Unknown link type";
        QTest::newRow("file address") << true << "website" << "file:///etc/passwd" << ""
                                      << "Unable to open link:file:///etc/passwd";
    }
    void outsideLinks()
    {
        QFETCH(bool, held);
        QFETCH(QString, kind);
        QFETCH(QString, address);
        QFETCH(QString, opened);
        QFETCH(QString, notice);
        if (held) {
            m_config = config();
            m_config->hostSource = kind == "website" ? address : QString();
            m_config->customer = kind == "group" ? address : QString();
            if (kind == "mail") m_config->hostSource = address;
        }
        ProfileFragment page(hooks());
        page.launchUrl(kind);
        QCOMPARE(m_opened.isEmpty() ? QString() : m_opened.first().toString(), opened);
        QCOMPARE(m_notices.isEmpty() ? QString() : m_notices.first(), notice);
    }

    // The support entries open the support pages by their own routes
    // (each page chooses its sheet or page), not a framed placeholder.
    void supportEntriesOpenTheSupportPages()
    {
        m_config = config();
        QWidget window;
        auto *page = showInWindow(window);
        QTRY_COMPARE(page->body(), ProfileFragment::Body::content);
        for (const char *key : {"trafficDetail", "myTickets", "knowledgeCenter"}) {
            QAbstractButton *entry = page->entry(QLatin1String(key));
            QVERIFY2(entry, key);
            entry->click();
        }
        QCOMPARE(m_routes.routes, (QStringList{supportroutes::kTrafficDetail, supportroutes::kTicketList,
                                               supportroutes::kKnowledgeCenter}));
        QVERIFY(Application::routes().contains(supportroutes::kTicketList));
    }

    // The customer-service entry picks the chat page by route.
    void customerService_data()
    {
        QTest::addColumn<QString>("crisp");
        QTest::addColumn<QString>("notice");
        QTest::newRow("crisp") << "website-id" << "";
        QTest::newRow("chatwoot") << "CHATWOOT://chat.test/tok_1" << "";
        QTest::newRow("chatwoot without token") << "chatwoot://chat.test" << "Chatwoot configuration format error";
        QTest::newRow("salesmartly empty") << "salesmartly://" << "Salesmartly configuration format error";
    }
    void customerService()
    {
        QFETCH(QString, crisp);
        QFETCH(QString, notice);
        m_config = config();
        m_config->crisp = crisp;
        QString route;
        QVariantMap args;
        pageroutes::setBuilder([&](const QString &r, const QVariantMap &a) -> QWidget * {
            route = r;
            args = a;
            return nullptr;
        });
        QWidget window;
        auto *page = showInWindow(window);
        QTRY_COMPARE(page->body(), ProfileFragment::Body::content);
        page->handleCustomerServiceTap();
        pageroutes::setBuilder({});
        QCOMPARE(m_notices.isEmpty() ? QString() : m_notices.first(), notice);
        if (!notice.isEmpty()) {
            QVERIFY(route.isEmpty());
            return;
        }
        QVERIFY(args.value("user").canConvert<UserInfo>());
        if (crisp.startsWith("CHATWOOT")) {
            QCOMPARE(route, pageroutes::kChatChatwoot);
            QCOMPARE(args.value("baseUrl").toString(), QStringLiteral("https://chat.test"));
            QCOMPARE(args.value("websiteToken").toString(), QStringLiteral("tok_1"));
        } else {
            QCOMPARE(route, pageroutes::kChatCrisp);
        }
    }

    // The plan-detail dialog closes whether or not the page is still shown;
    // a fetch past 30 s says it timed out.
    void planDetailDialog()
    {
        m_standin.script(QJsonObject{{"path", "/api/v1/user/plan/fetch"}, {"delayMs", 600}, {"times", 1}});
        QWidget window;
        auto *page = showInWindow(window);
        QTRY_COMPARE(page->body(), ProfileFragment::Body::content);
        page->userCard()->actionButton()->click();
        QTRY_COMPARE(OverlayHost::of(&window)->routes().size(), 1);
        delete page;
        QTRY_VERIFY(OverlayHost::of(&window)->routes().isEmpty());
        QVERIFY(m_planOpened.isEmpty());

        // Alive: the plan detail opens with the first price option.
        page = new ProfileFragment(hooks(), &window);
        page->resize(1000, 800);
        page->show();
        page->userCard()->actionButton()->click();
        QTRY_COMPARE(m_planOpened, QStringList{"1 reset 0"});
        QTRY_VERIFY(OverlayHost::of(&window)->routes().isEmpty());

        delete page;
        // An answer later than the limit: the limit runs on the manual
        // clock, the answer comes a real second later.
        ProfileHooks slow = hooks();
        auto lateArrived = std::make_shared<bool>(false);
        slow.card.fetchPlanDetail = [lateArrived](qint64) -> QCoro::Task<Result<QJsonObject>> {
            Completer<Result<QJsonObject>> late;
            QTimer::singleShot(1000, QCoreApplication::instance(), [late, lateArrived]() mutable {
                *lateArrived = true;
                late.complete(Result<QJsonObject>::error(QStringLiteral("late")));
            });
            const std::optional<Result<QJsonObject>> answer = co_await late.wait();
            co_return *answer;
        };
        page = new ProfileFragment(slow, &window);
        page->resize(1000, 800);
        page->show();
        ManualTimeScope time;
        page->userCard()->actionButton()->click();
        time.source.advance(31'000);
        QTRY_VERIFY(!m_notices.isEmpty());
        QCOMPARE(m_notices.value(0), QStringLiteral("Failed to get plan info: Request timeout, please check your "
                                                    "network connection and try again"));
        QVERIFY(!OverlayHost::of(&window)->topRoute());
        // The late answer changes nothing.
        const qsizetype noticesBefore = m_notices.size();
        QTRY_VERIFY(*lateArrived);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_notices.size(), noticesBefore);
        QVERIFY(!OverlayHost::of(&window)->topRoute());
    }

    // The account page tells a plan it could not fetch as the dashboard
    // does: on the bar along the window's bottom, on the error colour.
    void planInfoFailureOnTheErrorBar()
    {
        ManualTimeScope time;
        QWidget window;
        window.resize(500, 400);
        auto *spot = new QWidget(&window);
        window.show();
        const QString text = QStringLiteral("Failed to get plan info: offline");
        ProfileHooks::fromServices().card.showError(spot, text);
        SnackBar *bar = SnackBar::of(spot);
        QVERIFY(bar);
        QCOMPARE(bar->text(), text);
    }

    // Logout asks first: Cancel changes nothing; Yes runs the one sign-out
    // and then replaces every page by the sign-in page.
    void logoutDialog()
    {
        QWidget window;
        auto *page = showInWindow(window);
        QTRY_COMPARE(page->body(), ProfileFragment::Body::content);
        page->logoutButton()->click();
        QWidget *dialog = window.findChild<QWidget *>("logoutDialog");
        QVERIFY(dialog);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(dialog);
        // A standard alert dialog: its texts sit on the dialog surface, in
        // the theme's colours after a live switch too.
        OverlayRoute *route = OverlayRoute::of(dialog);
        QTRY_VERIFY(dialog->isVisible() && !route->animation()->isAnimating());
        for (bool dark : {true, false}) {
            testsupport::setLiveTheme(dark);
            const QImage shot = route->grab().toImage();
            const QPoint inside = route->contentRect().topLeft() + QPoint(6, route->contentRect().height() / 2);
            QCOMPARE(QColor(shot.pixel(inside)), Theme::colors(dialog).surfaceContainerHigh);
            for (QLabel *label : dialog->findChildren<QLabel *>())
                QVERIFY2(label->palette().color(QPalette::WindowText).lightness() > 128 == dark, qPrintable(label->text()));
            DOVRIN_VERIFY_READABLE(route);
        }
        dialog->findChild<QAbstractButton *>("cancel")->click();
        QTRY_VERIFY(OverlayHost::of(&window)->routes().isEmpty());
        QCOMPARE(m_signOuts, 0);
        QVERIFY(m_routes.routes.isEmpty());

        page->logoutButton()->click();
        dialog = window.findChild<QWidget *>("logoutDialog");
        QVERIFY(dialog);
        dialog->findChild<QAbstractButton *>("confirmLogout")->click();
        QTRY_COMPARE(m_routes.routes, QStringList{"/login"});
        QCOMPARE(m_signOuts, 1);
        QTRY_VERIFY(OverlayHost::of(&window)->routes().isEmpty());
    }

    // Wide and narrow, light and dark, a CJK and a long-word language: no
    // one-line text cut off.
    void looks()
    {
        m_config = configWith(QJsonObject{{"TrafficDetails", 1}, {"OnlineTicket", 1}, {"crisp", "abc"},
                                                      {"host_source", "https://x.test"}, {"Customer", "https://t.me/x"},
                                                      {"exchange", 1}});
        const QList<std::pair<QString, bool>> looks{{"en", false}, {"en", true}, {"ja", false}, {"ru", true}};
        for (const auto &[language, dark] : looks) {
            AppLocalizations::loadForSetting(language);
            Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, dark));
            for (int width : {1200, 380}) {
                ProfileFragment page(hooks());
                page.resize(width, 1500);
                page.show();
                QTRY_COMPARE(page.body(), ProfileFragment::Body::content);
                page.giftCard()->setExpanded(true);
                verifyNothingClipped(page, QStringLiteral("profile-%1-%2-%3").arg(language).arg(width).arg(dark ? "dark" : "light"));
            }
        }
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, false));
    }
};

DOVRIN_TEST_MAIN(TestProfilePage)
#include "tst_profile_page.moc"
