// The three customer-service chat pages with a recording stand-in for the
// web view: where each page points its chat, what it hands the chat, and
// its loading, error and retry states. The real web view is tested under
// tests/web/.

#include <QAbstractButton>
#include <QDir>
#include <QLabel>

#include "application.h"
#include "common/completer.h"
#include "common/panel/panel_settings.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "pages/chat/chat_pages.h"
#include "pages/page_routes.h"
#include "support/test_support.h"
#include "widgets/buttons.h"
#include "widgets/theme.h"

// Named, not anonymous: the test class holds these as members.
namespace chat_pages_test {

// Records what a page asked of its web view; the test reports for it.
class RecordingSurface : public ChatSurface {
public:
    // Keeps the options the page built, so that a test can compare address, hosts and script
    // without any web engine.
    explicit RecordingSurface(ChatSurface::Options o) : options(std::move(o)) {}
    // Loads nothing and reports nothing; the page stays in its loading state until the test calls
    // report().
    void load() override { ++loads; }
    // Plays the web view's part by emitting the signal of that name. The message is used by
    // "failed" only, and any other name emits nothing, so a misspelt one shows up as a state that
    // does not change.
    void report(const char *what, const QString &message = {})
    {
        if (qstrcmp(what, "shown") == 0) Q_EMIT shown();
        if (qstrcmp(what, "loaded") == 0) Q_EMIT loaded();
        if (qstrcmp(what, "failed") == 0) Q_EMIT failed(message);
    }
    ChatSurface::Options options;
    // Counts the first load as well as the retries: one automatic retry after the first load makes
    // 2.
    int loads = 0;
};

// Installs a maker that hands every page a RecordingSurface and remembers it. The maker captures
// this object, so the log has to outlive the maker's use.
struct SurfaceLog {
    // The pointers turn null when a view destroys its surface, but the entries stay. The size
    // therefore counts all surfaces made since install(), and the non-null entries those still
    // alive.
    QList<QPointer<RecordingSurface>> made;
    void install()
    {
        made.clear();
        setChatSurfaceMaker([this](const ChatSurface::Options &o) {
            auto *s = new RecordingSurface(o);
            made << s;
            return s;
        });
    }
    // Null when nothing was made, and also when the newest surface has been destroyed.
    RecordingSurface *last() const { return made.isEmpty() ? nullptr : made.last().data(); }
};

RemoteConfig configWithCrisp(const QString &crisp)
{
    RemoteConfig c;
    c.crisp = crisp;
    return c;
}

// Hooks over a held configuration and a scripted fetch that counts.
struct CrispHooks {
    // What the page finds without fetching; nullopt stands for no configuration yet.
    std::optional<RemoteConfig> held;
    // A fetch that a test did not prepare ends in this error, so it cannot pass for a real answer.
    Result<RemoteConfig> fetched = Result<RemoteConfig>::error(QStringLiteral("not scripted"));
    int fetches = 0;
    // The returned hooks point back to this object, so it must outlive the page. In return, a test
    // can change held or fetched later and the next call sees the new value.
    CustomerServiceHooks hooks()
    {
        CustomerServiceHooks h;
        h.remoteConfig = [this] { return held; };
        h.fetchConfig = [this]() -> QCoro::Task<Result<RemoteConfig>> {
            // Counted when the fetch starts, so failed fetches count too.
            ++fetches;
            co_return fetched;
        };
        return h;
    }
};

} // namespace chat_pages_test
using namespace chat_pages_test;

// Each case builds a page, takes the surface it made from m_surfaces, and drives the page by
// reporting for that surface, clicking its retry button or moving a manual clock.
class TestChatPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected texts below are the English ones, so the language is set before the first case.
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }
    // Runs before every case and every data row, so each starts with an empty log.
    void init() { m_surfaces.install(); }
    // Takes out the maker, including the one that webModuleMissing() puts in itself, so none
    // carries over to the next case.
    void cleanup() { setChatSurfaceMaker({}); }

    // A configuration already held is used as it is: no fetch.
    void crispFromHeldConfiguration()
    {
        CrispHooks hooks;
        // The id contains & and =, which have a meaning in a query. websiteId() must return it
        // unchanged, while the address is whatever crispEmbedUrl() makes of it.
        hooks.held = configWithCrisp(QStringLiteral("site&x=1"));
        UserInfo user;
        user.email = QStringLiteral("me@example.com");
        CustomerServicePage page(user, std::nullopt, hooks.hooks());
        // The configuration is read through a coroutine, so the view is waited for instead of
        // being expected right after construction.
        QTRY_VERIFY(page.chatView());
        QCOMPARE(hooks.fetches, 0);
        QCOMPARE(page.websiteId(), QStringLiteral("site&x=1"));
        RecordingSurface *s = m_surfaces.last();
        QVERIFY(s);
        QCOMPARE(s->loads, 1);
        QCOMPARE(s->options.address, chat::crispEmbedUrl(panelSettings().crispEmbedBase, QStringLiteral("site&x=1")));
        // Only the host of the embed page is allowed.
        QCOMPARE(s->options.allowedHosts, QStringList{QUrl(panelSettings().crispEmbedBase).host()});
        // The user's email fills both of the first two arguments, and the missing subscription
        // goes through visitorData() as nullopt.
        QCOMPARE(s->options.setupScript, chat::crispSetupScript(QStringLiteral("me@example.com"),
                                                                QStringLiteral("me@example.com"), chat::visitorData(std::nullopt)));
        page.resize(450, 700);
        page.show();
        // The spinner runs from the start of the load until the surface reports "shown".
        QVERIFY(page.chatView()->isSpinning());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&page);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(&page, "ru");
        s->report("shown");
        QVERIFY(!page.chatView()->isSpinning());
        QCOMPARE(s->accessibleName(), QStringLiteral("Online customer service"));
    }

    // Without a held value the page fetches; an empty value and a failed
    // fetch are the page's error, and its retry fetches again.
    void crispFetchesAndFails_data()
    {
        // Both rows end in the same error view; they differ in whether the fetch itself failed or
        // succeeded with an empty value.
        QTest::addColumn<bool>("fetchFails");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no crisp value") << false << "Loading failed: No found subscription";
        QTest::newRow("fetch failed") << true << "Loading failed: 请求失败，已重试3次";
    }
    void crispFetchesAndFails()
    {
        QFETCH(bool, fetchFails);
        QFETCH(QString, expected);
        CrispHooks hooks;
        // A held configuration with an empty Crisp value does not count as held: the page still
        // fetches once.
        hooks.held = configWithCrisp(QString());
        hooks.fetched = fetchFails ? Result<RemoteConfig>::error(QStringLiteral("请求失败，已重试3次"))
                                   : Result<RemoteConfig>::success(configWithCrisp(QString()));
        CustomerServicePage page(std::nullopt, std::nullopt, hooks.hooks());
        page.resize(450, 700);
        page.show();
        QTRY_COMPARE(page.errorText(), std::optional<QString>(expected));
        QCOMPARE(hooks.fetches, 1);
        QCOMPARE(page.errorView()->message(), expected);
        QVERIFY(page.errorView()->retryButton()->isVisible());
        QCOMPARE(page.errorView()->retryButton()->text(), QStringLiteral("Retry"));
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&page);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(&page, "ru");

        // Scripted before the click, because the retry reads fetched when it runs. The held value
        // is still empty, so only the fetch can supply the id.
        hooks.fetched = Result<RemoteConfig>::success(configWithCrisp(QStringLiteral("site-1")));
        page.errorView()->retryButton()->click();
        QTRY_VERIFY(page.chatView());
        // One fetch when the page opened and one for the retry.
        QCOMPARE(hooks.fetches, 2);
        QCOMPARE(page.errorText(), std::nullopt);
        QCOMPARE(page.websiteId(), QStringLiteral("site-1"));
        QVERIFY(page.chatView()->isVisible());
    }

    // Closed before the configuration arrives: the late answer is dropped.
    void crispClosedBeforeTheAnswer()
    {
        Completer<Result<RemoteConfig>> answer;
        CustomerServiceHooks hooks;
        hooks.remoteConfig = [] { return std::optional<RemoteConfig>(); };
        // Stays suspended until the test completes the answer, which keeps the page waiting for as
        // long as the test needs.
        hooks.fetchConfig = [answer]() -> QCoro::Task<Result<RemoteConfig>> {
            const std::optional<Result<RemoteConfig>> r = co_await answer.wait();
            co_return r.value_or(Result<RemoteConfig>::error(QStringLiteral("none")));
        };
        auto *page = new CustomerServicePage(std::nullopt, std::nullopt, hooks);
        // Shows that the fetch is really under way; without this the deletion below would prove
        // nothing.
        QVERIFY(page->isBusy());
        // The page has to go before the answer is completed, since the late arrival is what is
        // being tested.
        delete page;
        answer.complete(Result<RemoteConfig>::success(configWithCrisp(QStringLiteral("site-1"))));
        // Gives a continuation that was queued by the answer the chance to run before the check.
        QCoreApplication::processEvents();
        QVERIFY(m_surfaces.made.isEmpty());
    }

    // Failed loads of the Crisp chat: its own error view, retries after 2,
    // 4 and 6 s; the retry button for the first two failures only.
    void crispChatFailures()
    {
        // Set up before the page, so that the retry timers the page starts run on the manual
        // clock.
        ManualTimeScope time;
        CrispHooks hooks;
        hooks.held = configWithCrisp(QStringLiteral("site-1"));
        CustomerServicePage page(std::nullopt, std::nullopt, hooks.hooks());
        page.resize(450, 700);
        page.show();
        QTRY_VERIFY(page.chatView());
        ChatView *view = page.chatView();
        RecordingSurface *s = m_surfaces.last();
        // Reported by hand, as the recording surface never fails by itself. A message from the web
        // view is shown after the "Failed to initialize" text.
        s->report("failed", QStringLiteral("net::ERR_NAME_NOT_RESOLVED"));
        QVERIFY(view->isShowingError());
        QCOMPARE(view->errorView()->message(), QStringLiteral("Failed to initialize Crisp Chat: net::ERR_NAME_NOT_RESOLVED"));
        // The button names the attempt to come: after the first failed load it is the second of
        // three.
        QCOMPARE(view->errorView()->retryButton()->text(), QStringLiteral("Retry (2/3)"));
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&page);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(&page, "ru");
        // The first automatic retry is due after 2 s and loads the same surface again, which also
        // takes the error view away.
        time.source.advance(2000);
        QCOMPARE(s->loads, 2);
        QVERIFY(!view->isShowingError());
        // With an empty message the fixed text is shown alone, without the prefix used above.
        s->report("failed", QString());
        QCOMPARE(view->errorView()->message(), QStringLiteral("加载失败"));
        QCOMPARE(view->errorView()->retryButton()->text(), QStringLiteral("Retry (3/3)"));
        QVERIFY(view->errorView()->retryButton()->isVisible());
        // The second retry waits 4 s and makes the third load.
        time.source.advance(4000);
        // The third failure: the last automatic retry is armed, the button gone.
        s->report("failed", QString());
        QVERIFY(view->retry()->isRetryArmed());
        QVERIFY(!view->errorView()->retryButton()->isVisible());
        // The third retry waits 6 s. With the first load that makes 1 + 3 = 4 loads.
        time.source.advance(6000);
        QCOMPARE(s->loads, 4);
        // After the fourth failure no retry is armed and no button is offered; the error view
        // stays.
        s->report("failed", QStringLiteral("x"));
        QVERIFY(!view->retry()->isRetryArmed());
        QVERIFY(view->isShowingError());
        QVERIFY(!view->errorView()->retryButton()->isVisible());
        // All four loads went to one surface: retries reload it instead of making a new one.
        QCOMPARE(m_surfaces.made.size(), 1);
    }

    // Closed with a retry armed: nothing is left to fire.
    void crispClosedWhileArmed()
    {
        ManualTimeScope time;
        CrispHooks hooks;
        hooks.held = configWithCrisp(QStringLiteral("site-1"));
        // On the heap, so that the test can destroy the page while its retry is still pending.
        auto *page = new CustomerServicePage(std::nullopt, std::nullopt, hooks.hooks());
        QTRY_VERIFY(page->chatView());
        m_surfaces.last()->report("failed", QStringLiteral("x"));
        // The armed retry is the only timer on the clock; this makes the zero after the deletion
        // meaningful.
        QCOMPARE(time.source.pendingCount(), 1);
        delete page;
        QCOMPARE(time.source.pendingCount(), 0);
    }

    // Chatwoot: a blank page that brings the SDK in; each failure is the
    // page's error with its own message, each retry a new chat view.
    void chatwoot()
    {
        SubscribeInfo subscription;
        subscription.transferEnable = 1073741824;
        // The base address ends in a slash and the token contains some; both must reach the setup
        // script as they are.
        ChatwootCustomerServicePage page(QStringLiteral("https://chat.example.com/"), QStringLiteral("tok/with/slash"),
                                         std::nullopt, subscription);
        page.resize(450, 700);
        page.show();
        // Read without waiting: this page needs no configuration fetch, so its surface exists as
        // soon as the page is shown.
        RecordingSurface *first = m_surfaces.last();
        QVERIFY(first);
        // The view itself opens a blank page, so the allowed host comes from the base address and
        // not from the page's own address.
        QCOMPARE(first->options.address, QUrl(QStringLiteral("about:blank")));
        QCOMPARE(first->options.allowedHosts, QStringList{QStringLiteral("chat.example.com")});
        QVERIFY(!first->options.zoom);
        // Without a user the name falls back to "用户" and the email stays empty.
        QCOMPARE(first->options.setupScript,
                 chat::chatwootSetupScript(QStringLiteral("https://chat.example.com/"), QStringLiteral("tok/with/slash"),
                                           QStringLiteral("用户"), QString(), chat::visitorData(subscription)));
        // One failure with a message, which is shown as it is, and one without, which gets the
        // fixed text.
        for (const QString &message : {QStringLiteral("https://chat.example.com/packs/js/sdk.js"), QString()}) {
            // Asked for anew in each round, because the retry of the round before has replaced the
            // surface.
            m_surfaces.last()->report("failed", message);
            const QString shown = message.isEmpty() ? QStringLiteral("加载失败") : message;
            QCOMPARE(page.errorText(), std::optional<QString>(shown));
            QCOMPARE(page.errorView()->message(), shown);
            QVERIFY(page.errorView()->isVisible());
            QCOMPARE(page.errorView()->retryButton()->text(), QStringLiteral("Retry"));
            DOVRIN_VERIFY_ACCESSIBLE_NAMES(&page);
            // Taken before the click. Entries of destroyed surfaces stay in the list, so a retry
            // that makes a new view raises the size by exactly one.
            const int made = m_surfaces.made.size();
            page.errorView()->retryButton()->click();
            QCOMPARE(m_surfaces.made.size(), made + 1);
            // The new surface has its own count, so a single load is expected here, unlike in the
            // Crisp case where the count goes on.
            QCOMPARE(m_surfaces.last()->loads, 1);
            QCOMPARE(page.errorText(), std::nullopt);
            QVERIFY(page.chatView()->isVisible());
        }
        // The old views and their web pages are gone.
        QTRY_COMPARE(std::count_if(m_surfaces.made.begin(), m_surfaces.made.end(), [](const auto &s) { return !s.isNull(); }), 1);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(&page, "ru");
    }

    // SaleSmartly: the address as a phone's browser, no automatic retry,
    // and the button's count never runs out.
    void salesmartly()
    {
        ManualTimeScope time;
        SalesmartlyCustomerServicePage page(QStringLiteral("https://chat.example.com/w?id=1"));
        page.resize(450, 700);
        page.show();
        RecordingSurface *s = m_surfaces.last();
        QCOMPARE(s->options.address, QUrl(QStringLiteral("https://chat.example.com/w?id=1")));
        // The page passes its own user agent constant to the view.
        QCOMPARE(s->options.userAgent, QString::fromLatin1(SalesmartlyCustomerServicePage::kUserAgent));
        QCOMPARE(s->options.allowedHosts, QStringList{QStringLiteral("chat.example.com")});
        QCOMPARE(s->loads, 1);
        // Four rounds, one more than the "3" in the button's text, to show that the button is not
        // taken away. The loads go from 1 to 5.
        for (int round = 0; round < 4; ++round) {
            s->report("failed", QString());
            QVERIFY(page.chatView()->isShowingError());
            QCOMPARE(page.chatView()->errorView()->message(), QStringLiteral("加载失败"));
            // The same text in every round: manual retries do not move the count.
            QCOMPARE(page.chatView()->errorView()->retryButton()->text(), QStringLiteral("Retry (1/3)"));
            // A whole minute, far beyond the 2, 4 and 6 s of the Crisp chat, and still no load;
            // only the click below adds one.
            time.source.advance(60000);
            QCOMPARE(s->loads, round + 1);
            page.chatView()->errorView()->retryButton()->click();
            QCOMPARE(s->loads, round + 2);
        }
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&page);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(&page, "ru");
    }

    // Only http(s) with a host is opened; anything else is the format error.
    void salesmartlyRefusesOtherAddresses_data()
    {
        // The first two rows have another scheme; the last has the right scheme but an empty host,
        // so checking the scheme alone would let it through.
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << "file:///home/user/.ssh/id_rsa";
        QTest::newRow("javascript") << "javascript:alert(1)";
        QTest::newRow("no host") << "https:///x";
    }
    void salesmartlyRefusesOtherAddresses()
    {
        QFETCH(QString, address);
        SalesmartlyCustomerServicePage page(address);
        page.show();
        // The address is refused before any surface is made, so nothing could have started to load
        // it.
        QVERIFY(m_surfaces.made.isEmpty());
        QVERIFY(!page.chatView());
        // A view of its own, apart from the chat's error view, as there is no chat view here. It
        // offers no retry.
        QVERIFY(page.formatErrorView());
        QCOMPARE(page.formatErrorView()->message(), QStringLiteral("Salesmartly configuration format error"));
        QVERIFY(!page.formatErrorView()->retryButton()->isVisible());
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(&page, "ru");
    }

    // Without the web module the chat says why, and a retry tries again.
    void webModuleMissing()
    {
        // Replaces the maker from init() with one that returns null, which the chat must treat as
        // a failed load and not dereference.
        setChatSurfaceMaker([](const ChatSurface::Options &) -> ChatSurface * { return nullptr; });
        SalesmartlyCustomerServicePage page(QStringLiteral("https://chat.example.com"));
        page.show();
        QTRY_VERIFY(page.chatView()->isShowingError());
        // From here on surfaces can be made again, so the retry has to ask the maker a second time
        // instead of remembering the failure.
        m_surfaces.install();
        page.chatView()->errorView()->retryButton()->click();
        QVERIFY(m_surfaces.last());
        QCOMPARE(m_surfaces.last()->loads, 1);
        QVERIFY(!page.chatView()->isShowingError());
    }

    // The routes build their pages from what the account page passes.
    void routes()
    {
        UserInfo user;
        user.email = QStringLiteral("route@example.com");
        // The user travels as a QVariant holding the UserInfo itself; the addresses and the token
        // are plain strings.
        QVariantMap args{{"user", QVariant::fromValue(user)},
                         {"baseUrl", "https://chat.example.com"},
                         {"websiteToken", "tok"}};
        // The page has no parent to delete it, so the unique_ptr owns it.
        std::unique_ptr<QWidget> chatwoot(Application::buildPage(pageroutes::kChatChatwoot, args));
        QVERIFY(qobject_cast<ChatwootCustomerServicePage *>(chatwoot.get()));
        // The email passed in the arguments ends up as the nickname in the setup script, which
        // shows that the user was unpacked.
        QVERIFY(m_surfaces.last()->options.setupScript.contains(QStringLiteral("\"nickname\":\"route@example.com\"")));
        std::unique_ptr<QWidget> salesmartly(
            Application::buildPage(pageroutes::kChatSalesmartly, {{"address", "https://s.example.com/c"}}));
        // The Chatwoot page is still alive here; last() gives the newest surface, the one of the
        // SaleSmartly page.
        QCOMPARE(m_surfaces.last()->options.address, QUrl(QStringLiteral("https://s.example.com/c")));
        // The route must cope with an empty argument map. Only the type is checked, since no
        // configuration is scripted for this page.
        std::unique_ptr<QWidget> crisp(Application::buildPage(pageroutes::kChatCrisp, {}));
        QVERIFY(qobject_cast<CustomerServicePage *>(crisp.get()));
    }

    // The error views, wide and narrow, light and dark, in three
    // languages; with DOVRIN_SHOT_DIR set they are written there.
    void screenshots()
    {
        // Without the variable no picture is written, but the pages are still built and the button
        // width is checked in all 3 × 2 × 2 = 12 combinations.
        const QString dir = qEnvironmentVariable("DOVRIN_SHOT_DIR");
        if (!dir.isEmpty()) QDir().mkpath(dir);
        for (const char *locale : {"en", "ru", "ja"}) {
            // Lives for one round of the locale loop, so it covers both themes and both widths.
            const testsupport::ScopedLanguage language{QString::fromLatin1(locale)};
            for (bool dark : {false, true}) {
                Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, dark));
                for (int width : {1200, 380}) {
                    // A held clock for each picture: the automatic retry armed by the failure
                    // cannot fire and replace the error view before the grab.
                    ManualTimeScope time;
                    CrispHooks hooks;
                    hooks.held = configWithCrisp(QStringLiteral("site-1"));
                    CustomerServicePage page(std::nullopt, std::nullopt, hooks.hooks());
                    page.resize(width, 640);
                    page.show();
                    QTRY_VERIFY(page.chatView());
                    m_surfaces.last()->report("failed", QStringLiteral("net::ERR_CONNECTION_REFUSED"));
                    // Translated labels differ in length, so the button must be at least as wide
                    // as its text asks for, even at a width of 380.
                    QVERIFY(page.chatView()->errorView()->retryButton()->width()
                            >= page.chatView()->errorView()->retryButton()->sizeHint().width());
                    // The name carries every loop variable, as in crisp-error-ru-380-dark.png, so
                    // no picture overwrites another.
                    if (!dir.isEmpty())
                        page.grab().save(QStringLiteral("%1/crisp-error-%2-%3-%4.png")
                                             .arg(dir, QString::fromLatin1(locale))
                                             .arg(width)
                                             .arg(dark ? "dark" : "light"));
                }
            }
        }
        // The theme belongs to the application and not to a page, so the light one is put back
        // after the last dark round.
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, false));
    }

private:
    // A member and not a local, because the installed maker keeps a pointer to it from init()
    // until cleanup().
    SurfaceLog m_surfaces;
};

DOVRIN_TEST_MAIN(TestChatPages)
#include "tst_chat_pages.moc"
