// The chat pages on the real web engine, against local stand-ins of the
// three chat services (the stand-in panel serves them; no network): each
// reaches the application through the bridge, hands its values over as
// data, and keeps the page away from the user's data.

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWheelEvent>

#include "common/chat_rules.h"
#include "common/panel/panel_settings.h"
#include "common/panel/standin_process.h"
#include "common/safe_url.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "application.h"
#include "pages/account/login_controls.h"
#include "pages/chat/chat_pages.h"
#include "pages/page_routes.h"
#include "support/test_support.h"
#include "web/web_chat_surface.h"
#include "widgets/buttons.h"
#include "widgets/theme.h"

namespace {

// The longest that one wait on the engine may take. The waits return as soon as their condition
// holds, so only a failing one uses the full 30 s.
constexpr int kWebWaitMs = 30000;

// A value that breaks out of any script text it is spliced into.
const QString kHostileText = QStringLiteral("a\"b'c`${1}</script><script>window.pwned=1</script>\\\u2028\");window.pwned=2;//");

// Runs a script in the page and turns the event loop until the engine's callback brings the
// result, so a test can read it as a plain return value. A script that throws or yields undefined
// gives an invalid QVariant; a timeout gives the text "<no answer>", which no test expects.
QVariant evalIn(QWebEnginePage *page, const QString &script, quint32 world = QWebEngineScript::MainWorld)
{
    // Shared with the callback, because the engine may still call it after a timeout has ended
    // this function. The optional tells "not called yet" from "called with an invalid value".
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, world, [result](const QVariant &v) { *result = v; });
    if (!QTest::qWaitFor([result] { return result->has_value(); }, kWebWaitMs)) return QStringLiteral("<no answer>");
    return result->value_or(QVariant(QStringLiteral("<no answer>")));
}

// Carries a structured value out of the page as JSON text. The brackets are needed because the
// parser is given a whole document, and an array holds any kind of value: 5 becomes [5] and is
// read back as element 0. An undefined expression or a timeout ends as an undefined QJsonValue.
QJsonValue evalJson(QWebEnginePage *page, const QString &expression)
{
    const QString text = evalIn(page, QStringLiteral("JSON.stringify(") + expression + QLatin1Char(')')).toString();
    return QJsonDocument::fromJson(QStringLiteral("[%1]").arg(text).toUtf8()).array().at(0);
}

// Null when there is no view yet or its surface is not the web engine's, so a caller that is not
// sure checks before use.
WebChatSurface *webSurface(ChatView *view)
{
    return view ? qobject_cast<WebChatSurface *>(view->surface()) : nullptr;
}

// Hooks for a Crisp page whose configuration is already at hand. Fetching answers with an error,
// so a page that went to fetch would not come by an id that way.
CustomerServiceHooks heldCrisp(const QString &id)
{
    CustomerServiceHooks h;
    // The id is captured by value: the page calls the hook after this function has returned.
    h.remoteConfig = [id] {
        RemoteConfig c;
        c.crisp = id;
        return std::optional<RemoteConfig>(c);
    };
    h.fetchConfig = []() -> QCoro::Task<Result<RemoteConfig>> { co_return Result<RemoteConfig>::error(QStringLiteral("unused")); };
    return h;
}

// One notch of the wheel with Ctrl held.
void ctrlWheel(QWidget *target)
{
    // The empty pixel delta and the angle delta of 120, in eighths of a degree, make up one 15
    // degree notch. The event is delivered before sendEvent returns, but the engine zooms later,
    // so callers have to wait for the zoom factor.
    QWheelEvent wheel(QPointF(100, 100), target->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &wheel);
}

// Clicks the element with this id the way a user does.
void clickElement(WebChatSurface *surface, const QString &id)
{
    // The rectangle is in the page's own pixels from the top left of its viewport, which match the
    // widget's coordinates while the zoom is 1. With x 10 and width 80 the click lands at 50. An
    // id the page does not have gives an empty object, and so a click at (0, 0).
    const QJsonObject box =
        evalJson(surface->page(), QStringLiteral("document.getElementById('%1').getBoundingClientRect()").arg(id)).toObject();
    auto *view = surface->findChild<QWebEngineView *>();
    // The engine takes its input in an inner widget that the view names as its focus proxy; a
    // click sent to the view itself would not reach the page.
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    const QPoint at(int(box["x"].toDouble() + box["width"].toDouble() / 2), int(box["y"].toDouble() + box["height"].toDouble() / 2));
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
}

} // namespace

class TestWebChat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The tests compare English texts, such as "Retry (2/3)", so the language must not depend
        // on the desktop.
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        QVERIFY(m_standin.start());
        panelSettings().crispEmbedBase = m_standin.url(QStringLiteral("/crisp/embed/"));
        // Links meant for the desktop's browser are written down instead of opened. Returning true
        // tells the caller that the link was taken care of.
        setOutsideUrlOpener([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
    }
    // The opener captures this object, so it is removed before the object goes.
    void cleanupTestCase() { setOutsideUrlOpener({}); }
    void init()
    {
        // Request counts below are exact, so nothing from an earlier test may be left in the log.
        m_standin.reset();
        m_opened.clear();
    }

    // Crisp: the id in the embed address, the user and the visitor data
    // pushed as data (a hostile nickname arrives whole and runs nothing),
    // and the chat's "session:loaded" reaching the application.
    void crisp()
    {
        UserInfo user;
        user.email = kHostileText;
        SubscribeInfo subscription;
        subscription.transferEnable = 1073741824;
        subscription.plan.name = kHostileText;
        CustomerServicePage page(user, subscription, heldCrisp(QStringLiteral("site&x=1")));
        page.resize(450, 700);
        page.show();
        // The chat view need not exist right after show(), and the spy can only be attached once
        // it does.
        QTRY_VERIFY(page.chatView());
        QSignalSpy loaded(page.chatView(), &ChatView::loaded);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWebWaitMs);
        QVERIFY(!page.chatView()->isSpinning());
        WebChatSurface *surface = webSurface(page.chatView());
        QVERIFY(surface);

        const QJsonArray requests = m_standin.log(QStringLiteral("/crisp/embed/"));
        QCOMPARE(requests.size(), 1);
        // The & and = of the id must be percent-encoded. Left as they are, "site&x=1" would be
        // read as the id "site" and a second parameter x.
        QCOMPARE(requests[0]["query"].toString(), QStringLiteral("website_id=site%26x%3D1"));

        const QJsonArray pushes = evalJson(surface->page(), QStringLiteral("window.__crispPushes")).toArray();
        QCOMPARE(pushes[0].toArray(), (QJsonArray{"set", "user:nickname", QJsonArray{kHostileText}}));
        QCOMPARE(pushes[1].toArray(), (QJsonArray{"set", "user:email", QJsonArray{kHostileText}}));
        QJsonArray pairs;
        // The expected pairs come from the same function the application uses: this checks that
        // they arrive whole and in order, not what they say.
        for (const auto &[key, value] : chat::visitorData(subscription)) pairs.append(QJsonArray{key, value});
        QCOMPARE(pushes[2].toArray(), (QJsonArray{"set", "session:data", QJsonArray{pairs}}));
        // The hostile text sets window.pwned to 1 or 2 if any part of it runs as script, so an
        // undefined type means that neither part did.
        QCOMPARE(evalIn(surface->page(), QStringLiteral("typeof window.pwned")).toString(), QStringLiteral("undefined"));
        // The bridge lives in its own world: the page cannot reach it.
        QCOMPARE(evalIn(surface->page(), QStringLiteral("typeof qt")).toString(), QStringLiteral("undefined"));
        // The same question in the bridge's world finds it, which shows that the answer above
        // comes from the separation and not from a bridge that was never set up.
        QCOMPARE(evalIn(surface->page(), QStringLiteral("typeof qt"), QWebEngineScript::ApplicationWorld).toString(),
                 QStringLiteral("object"));
        // An off-the-record profile with no persistent cookies keeps the chat's data in memory, so
        // nothing of it stays on disk after the session.
        QVERIFY(surface->profile()->isOffTheRecord());
        QCOMPARE(surface->profile()->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&page);
        shoot(page, QStringLiteral("crisp"));
    }

    // A chat that cannot be reached: the error view with the engine's
    // text, the retry after 2 s, and the page's report through the bridge.
    void crispUnreachable()
    {
        // With time under manual control the retry fires only when the test advances the clock, so
        // the error view can be examined first without a race. The waits on the engine still run
        // in real time.
        ManualTimeScope time;
        const QString saved = panelSettings().crispEmbedBase;
        // Port 1 on the loopback address is expected to have no listener, so the connection is
        // refused without any network.
        panelSettings().crispEmbedBase = QStringLiteral("http://127.0.0.1:1/crisp/");
        CustomerServicePage page(std::nullopt, std::nullopt, heldCrisp(QStringLiteral("site-1")));
        page.resize(450, 700);
        page.show();
        QTRY_VERIFY(page.chatView());
        QTRY_VERIFY_WITH_TIMEOUT(page.chatView()->isShowingError(), kWebWaitMs);
        // Only the start is compared: what follows is the engine's own wording.
        QVERIFY2(page.chatView()->errorView()->message().startsWith(QStringLiteral("Failed to initialize Crisp Chat: ")),
                 qPrintable(page.chatView()->errorView()->message()));
        QCOMPARE(page.chatView()->errorView()->retryButton()->text(), QStringLiteral("Retry (2/3)"));
        // The setting is shared with the other tests. Putting it back before the retry does not
        // help this page: the second failure is still expected, so the retry uses the address the
        // page already has.
        panelSettings().crispEmbedBase = saved;
        time.source.advance(2000);
        QVERIFY(!page.chatView()->isShowingError());
        QTRY_VERIFY_WITH_TIMEOUT(page.chatView()->isShowingError(), kWebWaitMs);
        QCOMPARE(page.chatView()->retry()->count(), 2);

        // What the chat itself reports reaches the error view, cut short.
        page.chatView()->errorView()->retryButton()->click();
        WebChatSurface *surface = webSurface(page.chatView());
        QTRY_VERIFY_WITH_TIMEOUT(!page.chatView()->isShowingError(), kWebWaitMs);
        QSignalSpy failed(page.chatView(), &ChatView::failed);
        // DOM events cross from the page's script world to the bridge's, while the page's objects
        // do not, so the detail travels as JSON text.
        evalIn(surface->page(), QStringLiteral("window.dispatchEvent(new CustomEvent('dovrin-chat', {detail: "
                                               "JSON.stringify({type: 'error', message: 'x'.repeat(2000)})}))"));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kWebWaitMs);
        // Of the 2000 characters sent, the first 500 arrive: a page cannot fill the error view
        // with text of any length.
        QCOMPARE(failed.at(0).at(0).toString(), QString(500, QLatin1Char('x')));
    }

    // Chatwoot: the SDK from the installation's address, run with the
    // token (slashes kept), and told who asks.
    void chatwoot()
    {
        UserInfo user;
        user.email = QStringLiteral("me@example.com");
        const QString base = m_standin.url(QStringLiteral("/chatwoot"));
        ChatwootCustomerServicePage page(base, QStringLiteral("tok/with/slash"), user, std::nullopt);
        page.resize(450, 700);
        page.show();
        // This page gets its address and token through the constructor and has its chat view at
        // once. The spy is attached before the event loop turns again, so the load cannot finish
        // unseen.
        QSignalSpy loaded(page.chatView(), &ChatView::loaded);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWebWaitMs);
        WebChatSurface *surface = webSurface(page.chatView());
        const QJsonArray calls = evalJson(surface->page(), QStringLiteral("window.__chatwootCalls")).toArray();
        QCOMPARE(calls[0].toArray(), (QJsonArray{"run", QJsonObject{{"websiteToken", "tok/with/slash"}, {"baseUrl", base}}}));
        // The user has no name of their own here, so the email stands in for it.
        QCOMPARE(calls[1].toArray(),
                 (QJsonArray{"setUser", "me@example.com", QJsonObject{{"email", "me@example.com"}, {"name", "me@example.com"}}}));
        QCOMPARE(calls[2].toArray(), (QJsonArray{"attributes", QJsonObject{{"platform", "Linux"}}}));
        QCOMPARE(calls[3].toArray(), (QJsonArray{"toggle", "open"}));
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(&page);
        shoot(page, QStringLiteral("chatwoot"));
    }

    // An installation whose SDK does not load: the page's error with the
    // address, and its retry starts a new chat view.
    void chatwootWithoutSdk()
    {
        ChatwootCustomerServicePage page(m_standin.url(QStringLiteral("/missing")), QStringLiteral("tok"), std::nullopt,
                                         std::nullopt);
        page.resize(450, 700);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(page.errorText().has_value(), kWebWaitMs);
        QCOMPARE(*page.errorText(), m_standin.url(QStringLiteral("/missing/packs/js/sdk.js")));
        QVERIFY(page.errorView()->isVisible());
        // Kept only to compare addresses. The retry may delete the old view, so it must not be
        // read afterwards.
        ChatView *first = page.chatView();
        page.errorView()->retryButton()->click();
        // No wait is needed: the click replaces the view before it returns.
        QVERIFY(page.chatView() != first);
        QTRY_VERIFY_WITH_TIMEOUT(page.errorText().has_value(), kWebWaitMs);
    }

    // SaleSmartly: the address as a phone's browser; links to another
    // site and new windows go to the desktop's browser, a script's own
    // navigation elsewhere goes nowhere.
    void salesmartly()
    {
        SalesmartlyCustomerServicePage page(m_standin.url(QStringLiteral("/salesmartly/chat")));
        page.resize(450, 700);
        page.show();
        QSignalSpy loaded(page.chatView(), &ChatView::loaded);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWebWaitMs);
        const QJsonArray requests = m_standin.log(QStringLiteral("/salesmartly/chat"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(StandinProcess::header(requests[0], QStringLiteral("User-Agent")),
                 QString::fromLatin1(SalesmartlyCustomerServicePage::kUserAgent));
        WebChatSurface *surface = webSurface(page.chatView());
        // Kept to show at the end that the chat never left its own page.
        const QUrl chatUrl = surface->page()->url();

        clickElement(surface, QStringLiteral("out"));
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, kWebWaitMs);
        // The link's host is localhost, which the chat counts as another site than its own.
        QCOMPARE(m_opened[0].host(), QStringLiteral("localhost"));
        QCOMPARE(m_opened[0].path(), QStringLiteral("/chat/elsewhere"));
        clickElement(surface, QStringLiteral("blank"));
        QTRY_VERIFY_WITH_TIMEOUT(m_opened.size() >= 2, kWebWaitMs);
        QCOMPARE(m_opened[1].query(), QStringLiteral("window=1"));

        // A script's own navigation elsewhere and its new windows: nothing.
        QTest::qWait(1500);
        // The pause before this keeps the script's attempts apart from the user's last click, so
        // they are judged as the script's own.
        evalIn(surface->page(), QStringLiteral("location.href = elsewhere; window.open(elsewhere + '?script=1');"));
        // Nothing signals that a navigation was refused, so the test gives it a fixed time to
        // happen and then checks that nothing changed.
        QTest::qWait(500);
        QCOMPARE(surface->page()->url(), chatUrl);
        QCOMPARE(m_opened.size(), 2);
        // The links were handed over before any loading began: not even the clicked ones were
        // requested from inside the chat.
        QVERIFY(m_standin.log(QStringLiteral("/chat/elsewhere")).isEmpty());
        QVERIFY(!page.chatView()->isShowingError());
        shoot(page, QStringLiteral("salesmartly"));
    }

    // The road from the account page: the route opens the chat in a sheet
    // framed "Online customer service", and the chat loads there.
    void fromTheAccountPage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("title");
        QTest::newRow("en, wide") << "en" << 1200 << "Online customer service";
        QTest::newRow("ru, narrow") << "ru" << 380 << "Поддержка";
        QTest::newRow("ja, narrow") << "ja" << 380 << "オンラインカスタマーサービス";
    }
    void fromTheAccountPage()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(QString, title);
        const testsupport::ScopedLanguage language(locale);
        // Routes are built by the application's own function, so the test takes the same road as
        // the account page. The builder is global and is removed again once the chat has loaded.
        pageroutes::setBuilder([](const QString &route, const QVariantMap &args) { return Application::buildPage(route, args); });
        QWidget window;
        window.resize(width, 760);
        window.show();
        openChatPage(&window, account::SalesmartlyChat{m_standin.url(QStringLiteral("/salesmartly/chat"))});
        SalesmartlyCustomerServicePage *page = nullptr;
        // The page is created inside the sheet, so it is looked up under the window, and polled
        // because the sheet need not be there at once.
        QTRY_VERIFY((page = window.findChild<SalesmartlyCustomerServicePage *>()));
        QSignalSpy loaded(page->chatView(), &ChatView::loaded);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWebWaitMs);
        pageroutes::setBuilder({});
        QStringList titles;
        // The title belongs to the frame around the chat, not to the page, so all labels of the
        // window are searched; a failure lists their texts.
        for (QLabel *label : window.findChildren<QLabel *>()) titles << label->text();
        QVERIFY2(titles.contains(title), qPrintable(titles.join(QStringLiteral(" | "))));
        shoot(window, QStringLiteral("sheet-%1").arg(locale), {width});
    }

    // Escape in the chat still reaches the window (it closes the sheet);
    // Ctrl+wheel zooms only a chat that keeps zoom (not Chatwoot's).
    void keysAndZoom()
    {
        ChatwootCustomerServicePage page(m_standin.url(QStringLiteral("/chatwoot")), QStringLiteral("tok"), std::nullopt,
                                         std::nullopt);
        page.resize(450, 700);
        page.show();
        QSignalSpy loaded(page.chatView(), &ChatView::loaded);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWebWaitMs);
        WebChatSurface *surface = webSurface(page.chatView());
        auto *view = surface->findChild<QWebEngineView *>();
        QWidget *target = view->focusProxy();
        QVERIFY(target);
        int escapes = 0;
        // It only overrides a virtual function and has no signals of its own, so it can be a local
        // type without Q_OBJECT. Returning false lets the key go on its way.
        struct EscapeCounter : QObject {
            int *count;
            explicit EscapeCounter(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) ++*count;
                return false;
            }
        } counter(&escapes);
        // A filter on the page sees only events sent to the page itself. The key is pressed in the
        // engine's widget, so it is counted only if it travels up from there.
        page.installEventFilter(&counter);
        page.activateWindow();
        // A widget has keyboard focus only while its window is active, so this must come before
        // the focus check.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        target->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(target->hasFocus(), kWebWaitMs);
        QTest::keyClick(target, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(escapes, 1, kWebWaitMs);

        // An ignored wheel leaves nothing to wait for. It is sent first and judged only after a
        // later wheel, in a chat that does zoom, has taken effect.
        ctrlWheel(target);
        {
            SalesmartlyCustomerServicePage zoomPage(m_standin.url(QStringLiteral("/salesmartly/chat")));
            zoomPage.resize(450, 700);
            zoomPage.show();
            QSignalSpy zoomLoaded(zoomPage.chatView(), &ChatView::loaded);
            QTRY_COMPARE_WITH_TIMEOUT(zoomLoaded.count(), 1, kWebWaitMs);
            auto *zoomView = webSurface(zoomPage.chatView())->findChild<QWebEngineView *>();
            ctrlWheel(zoomView->focusProxy());
            // The same wheel zooms a chat that keeps zoom.
            QTRY_VERIFY_WITH_TIMEOUT(zoomView->zoomFactor() > 1.0, kWebWaitMs);
        }
        // The engine has zoomed for the later wheel: the earlier one left
        // Chatwoot as it was.
        QCOMPARE(view->zoomFactor(), 1.0);
    }

    // Whatever the page asks of the desktop, the answer is no, and the
    // engine's blocking dialogs never open.
    void permissionsDenied()
    {
        SalesmartlyCustomerServicePage page(m_standin.url(QStringLiteral("/salesmartly/chat")));
        page.show();
        QSignalSpy loaded(page.chatView(), &ChatView::loaded);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWebWaitMs);
        QWebEnginePage *web = webSurface(page.chatView())->page();
        // Both answers arrive in callbacks after the script has ended, so they are left in window
        // variables for the test to poll.
        evalIn(web, QStringLiteral("Notification.requestPermission().then(function (p) { window.__notify = p; });"
                                   "navigator.geolocation.getCurrentPosition(function () { window.__geo = 'allowed'; },"
                                   "  function (e) { window.__geo = e.code; });"));
        QTRY_COMPARE_WITH_TIMEOUT(evalIn(web, QStringLiteral("window.__notify")).toString(), QStringLiteral("denied"), kWebWaitMs);
        // Code 1 is the standard's "permission denied"; 2 and 3 would mean that the position was
        // unavailable or timed out. String() makes the number comparable as text.
        QTRY_COMPARE_WITH_TIMEOUT(evalIn(web, QStringLiteral("String(window.__geo)")).toString(), QStringLiteral("1"), kWebWaitMs);
        // The script's value is that of its last call, confirm, and false means cancelled. A
        // dialog that really opened would hold the script up, and the "<no answer>" text then
        // counts as true and fails the check.
        QCOMPARE(evalIn(web, QStringLiteral("alert('x'); confirm('y')")).toBool(), false);
        // String() turns the null of a cancelled prompt into text, which tells it from a missing
        // answer.
        QCOMPARE(evalIn(web, QStringLiteral("String(prompt('z'))")).toString(), QStringLiteral("null"));
    }

private:
    // Saves pictures for a person to look at, and does nothing unless DOVRIN_SHOT_DIR names a
    // folder. With the default widths it writes four files, for example web-crisp-1200-light.png.
    void shoot(QWidget &page, const QString &name, const QList<int> &widths = {1200, 380})
    {
        const QString dir = qEnvironmentVariable("DOVRIN_SHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        QTest::qWait(300);
        for (bool dark : {false, true}) {
            Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, dark));
            for (int width : widths) {
                page.resize(width, 700);
                // The engine draws the new size a little later, and grab() takes only what has
                // been drawn.
                QTest::qWait(300);
                page.grab().save(QStringLiteral("%1/web-%2-%3-%4.png").arg(dir, name).arg(width).arg(dark ? "dark" : "light"));
            }
        }
        // The theme belongs to the whole application, so the light one is put back for the tests
        // that follow.
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, false));
    }

    StandinProcess m_standin;
    QList<QUrl> m_opened;
};

DOVRIN_TEST_MAIN(TestWebChat)
#include "tst_web_chat.moc"
