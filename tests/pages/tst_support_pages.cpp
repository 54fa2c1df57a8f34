#include "common/common_print.h"
#include "support/test_support.h"
#include "support/theme_support.h"

#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "common/safe_url.h"
#include "common/support_rules.h"
#include "pages/support/knowledge_pages.h"
#include "pages/support/more_page.h"
#include "pages/support/notice_page.h"
#include "pages/support/support_routes.h"
#include "pages/support/support_widgets.h"
#include "pages/support/ticket_pages.h"
#include "pages/support/traffic_detail_page.h"
#include "providers/config.h"
#include "support_fixture.h"
#include "widgets/buttons.h"
#include "widgets/carousel_banner.h"
#include "widgets/refresh_action.h"
#include "widgets/rich_content.h"
#include "widgets/themed_label.h"

using supporttest::PageWindow;
using supporttest::signInToStandin;
using supporttest::SupportPhase;

namespace {

// Each page that loads from the panel, by route, with the endpoint it asks.
struct SupportPageKind {
    // Also used as the data row's name, so a failing row shows which page it was.
    QString route;
    QString path;
    // Data that leaves the page with nothing to show.
    QJsonObject emptyPanel;
    // What the page says when the panel answers 500 with a message.
    QString failure = QStringLiteral("面板维护中");
    // The icon its empty view shows in place of the library's picture.
    std::optional<IconGlyph> emptyIcon = std::nullopt;
};

// Builds the table anew on each call, in a fixed order, so an index taken in a _data function
// still names the same page in the test. The entries are positional: an entry that stops early,
// like the ticket list's, gets the default failure text and no icon, while one that sets an icon
// has to spell out the failure text before it.
QList<SupportPageKind> supportPageKinds()
{
    // Goes into each emptyPanel, so the panel data that replaces the old still holds the token the
    // application signed in with, and the page comes out empty rather than refused.
    const QJsonObject user{{"auth_data", supporttest::kToken}};
    return {
        {supportroutes::kTicketList, "/api/v1/user/ticket/fetch", {{"user", user}, {"tickets", QJsonArray{}}}},
        {supportroutes::kKnowledgeCenter, "/api/v1/user/knowledge/fetch",
         {{"user", user}, {"knowledge", QJsonObject{}}, {"knowledgeOrder", QJsonArray{}}},
         QStringLiteral("获取文档列表失败: HTTP 500")},
        {supportroutes::kTrafficDetail, "/api/v1/user/stat/getTrafficLog", {{"user", user}, {"trafficLogs", QJsonArray{}}},
         QStringLiteral("面板维护中"), IconGlyph::dataUsage},
        {supportroutes::kNoticeCenter, "/api/v1/user/notice/fetch", {{"user", user}, {"notices", QJsonArray{}}},
         QStringLiteral("面板维护中"), IconGlyph::notificationsOff},
    };
}

// Searches the whole widget tree below the page, so it works for any page class without a cast. It
// gives null when the page holds no PanelPageState, and the callers use the result without a
// check.
PanelPageState *pageState(QWidget *page)
{
    return page->findChild<PanelPageState *>();
}

// An article with every kind of block the pages draw, for looking at.
QString everyBlockKind(const QString &picture)
{
    // The picture's address goes in at %1, the single place marker in the text. A literal percent
    // sign followed by a digit added to this text would be taken for another marker.
    return QStringLiteral(
               "# Getting connected :rocket:\n\n"
               "Intro with **bold**, *italic*, ~~old~~, `inline code`, a [link](https://example.com) and the brand "
               "colour `#1976d2`.\n\n"
               "## Steps\n\n1. Open the application\n2. Import the subscription\n\n"
               "- [x] Signed in\n- [ ] Connected\n\n"
               "### Settings\n\n> A quoted hint from support.\n\n"
               "> [!NOTE]\n> Nodes restart at 04:00 every day.\n\n"
               "> [!TIP]\n> Pick the fastest node with one click :zap:\n\n"
               "> [!IMPORTANT]\n> Keep the application up to date.\n\n"
               "> [!WARNING]\n> Never share your subscription link.\n\n"
               "> [!CAUTION]\n> A reset cannot be undone.\n\n"
               "| Plan | Traffic | Price |\n|---|---|---|\n| Basic | 100 GB | ¥10 |\n| Pro | 500 GB | ¥30 |\n\n"
               "```yaml\nmixed-port: 7890\nallow-lan: false\n```\n\n---\n\n"
               "#### Fourth level\n\n##### Fifth level\n\n###### Sixth level\n\n"
               "![Map of the regions](%1)\n\nSee the footnote[^1].\n\n[^1]: The footnote's text.\n")
        .arg(picture);
}

// Makes a panel document with the signed-in user and one more entry, the same shape as the
// emptyPanel values above.
QJsonObject panelWith(const QString &key, const QJsonValue &value)
{
    return QJsonObject{{"user", QJsonObject{{"auth_data", supporttest::kToken}}}, {key, value}};
}

} // namespace

// The knowledge centre and article, the notice centre, the traffic detail
// and the more-links page against the stand-in panel, and the states every
// support page shares.
class TestSupportPages : public QObject {
    Q_OBJECT
    StandinProcess m_standin;

    // The remote configuration held, as start-up would have fetched it.
    void holdConfig(const QJsonObject &changes)
    {
        QJsonObject config = m_standin.configDocument({m_standin.origin()});
        for (auto it = changes.begin(); it != changes.end(); ++it) config.insert(it.key(), it.value());
        m_standin.setData(QJsonObject{{"config", config}});
        // Blocks until the fetch ends, running the event loop meanwhile, so a page built after
        // this helper finds the configuration held. On failure QVERIFY2 records it and returns
        // from this helper, before the base address below is set.
        const Result<RemoteConfig> fetched = QCoro::waitFor(configService().fetchConfig());
        QVERIFY2(fetched.isSuccess(), qPrintable(fetched.message));
        ConfigService::setApiBaseUrl(m_standin.url(QStringLiteral("/api/v1")));
        apiService().updateBaseUrl();
    }

    // The remote configuration of the pages' showcase: more links and a slide.
    void holdShowcaseConfig()
    {
        // The slide has a picture but an empty link address, so it is there to be drawn and not to
        // be followed.
        holdConfig(QJsonObject{
            {"More", m_standin.url(QStringLiteral("/more/links.json"))},
            {"Carousel", QJsonArray{QJsonObject{{"Carouselimages", m_standin.url(QStringLiteral("/img/slide.png?w=900&h=300"))},
                                                {"Carouseladdress", ""}}}}});
    }

    // Gives the stand-in what the route's page shows off best: a month of
    // traffic, notices with a picture, tickets of each kind, a long article.
    void showcase(const QString &route)
    {
        // Thirty records, newest first, a day (86400 seconds) apart. The remainders make the
        // amounts vary without being random, so pictures of two runs can be compared. For i = 29
        // the upload is 1073 % 11 + 1 = 7 times 50 MiB, or 350 MiB, and the download 1537 % 13 + 2
        // = 5 times 120 MiB, or 600 MiB. The cast to qint64 comes before the multiplications, so
        // the byte counts are worked out in 64 bits.
        QJsonArray logs;
        for (int i = 29; i >= 0; --i)
            logs.append(QJsonObject{{"u", qint64((i * 37) % 11 + 1) * 50 * 1024 * 1024},
                                    {"d", qint64((i * 53) % 13 + 2) * 120 * 1024 * 1024},
                                    {"record_at", 1'704'067'200 + i * 86400}, {"server_rate", "1.0"}});
        // The screenshots call this function many times within one test, with no init() in
        // between. The reset keeps the answers scripted for one route from reaching the next page.
        m_standin.reset();
        if (route == supportroutes::kTrafficDetail)
            m_standin.setData(QJsonObject{{"panel", panelWith("trafficLogs", logs)}});
        // The two notices differ in each way the page has to handle: show as the number 1 and as
        // true, a body in Markdown and one in HTML, a picture inside the text and one given by
        // img_url.
        if (route == supportroutes::kNoticeCenter)
            m_standin.setData(QJsonObject{{"panel", panelWith("notices", QJsonArray{
                QJsonObject{{"title", "Maintenance tonight"}, {"show", 1}, {"created_at", 1704000000},
                            {"content", QStringLiteral("## Window\n\nFrom **22:00** to 23:00.\n\n- Nodes in Tokyo\n- [Status](https://status.example.com)\n\n![Map](%1)")
                                               .arg(m_standin.url(QStringLiteral("/img/window.png?w=640&h=200")))}},
                QJsonObject{{"title", "New nodes"}, {"show", true}, {"created_at", 1703000000},
                            {"img_url", m_standin.url(QStringLiteral("/img/nodes.png?w=800&h=300"))},
                            {"content", "<p>Three new regions.</p>"}}})}});
        // Scripts the answer of the list endpoint itself, so the tickets reach the page just as
        // written here. They differ in level and status, and the second has no message entry,
        // which shows a card with nothing to quote.
        if (route == supportroutes::kTicketList)
            m_standin.script(QJsonObject{{"path", "/api/v1/user/ticket/fetch"},
                                         {"body", QJsonObject{{"data", QJsonArray{
                QJsonObject{{"id", 7}, {"subject", "Cannot connect"}, {"level", 2}, {"status", 0},
                            {"created_at", 1704100000},
                            {"message", QJsonArray{QJsonObject{
                                {"id", 1}, {"is_me", false},
                                {"message", "Open the profile page, press update, wait until the list of nodes "
                                            "reloads, then choose the fastest node and connect again."}}}}},
                QJsonObject{{"id", 8}, {"subject", "Invoice"}, {"level", 0}, {"status", 1},
                            {"created_at", 1704000000}}}}}}});
        // The list and the single article share one endpoint. For an article the data entry is an
        // object, not an array, and its id matches the 11 that showcasePage() asks for.
        if (route == QLatin1String("/article"))
            m_standin.script(QJsonObject{{"path", "/api/v1/user/knowledge/fetch"},
                                         {"body", QJsonObject{{"data", QJsonObject{
                                             {"id", 11}, {"title", "Connecting on a new computer"},
                                             {"category", "使用教程"}, {"updated_at", 1704000000},
                                             {"body", everyBlockKind(m_standin.url(QStringLiteral("/img/map.png?w=640&h=240")))}}}}}});
    }

    // The three names tested here belong to pages built directly because they are not made through
    // build() in these tests; two of them need an id. Any other route goes to the same build() the
    // application's routes use. The page has no parent yet, so the caller puts it in a PageWindow.
    static QWidget *showcasePage(const QString &route)
    {
        if (route == QLatin1String("/more")) return new MorePage;
        if (route == QLatin1String("/article")) return new KnowledgeArticlePage(11);
        if (route == QLatin1String("/ticket")) return new TicketDetailPage(7);
        return supportroutes::build(route, SheetType::page);
    }

private Q_SLOTS:
    // Signs in once for the whole class. If this fails, Qt Test runs none of the test functions,
    // which spares a row of failures with the same cause.
    void initTestCase() { QVERIFY(signInToStandin(m_standin)); }
    // Qt Test calls this before every data row, not just once per function. Tests that expect
    // exactly one logged request rely on it, as earlier rows have asked the same endpoints.
    void init()
    {
        m_standin.reset();
        // Accepts each link without handing it to the desktop, so a test run starts no browser.
        // Tests that care about the link put their own function in its place.
        setOutsideUrlOpener([](const QUrl &) { return true; });
    }
    // Takes the opener away even when a test returned early on a failure. That matters for openers
    // that hold a test's local list by reference, since the list is gone by now. The turn of the
    // event loop lets work left over from the closed window run before the next row starts.
    void cleanup()
    {
        setOutsideUrlOpener({});
        testsupport::turnLoop();
    }

    // Loading, failed with Retry, empty and data for every page.
    void sharedStates_data()
    {
        QTest::addColumn<int>("kind");
        // The row holds just the index into supportPageKinds(), a type Qt Test can already store
        // in a column, and the test looks the entry up again.
        for (int i = 0; i < supportPageKinds().size(); ++i)
            QTest::newRow(qPrintable(supportPageKinds()[i].route)) << i;
    }
    // Takes one page through loading, failed, data and empty in a single window, so the changes
    // from one phase to the next are covered as well as the phases themselves.
    void sharedStates()
    {
        QFETCH(int, kind);
        ManualTimeScope time;
        const SupportPageKind k = supportPageKinds()[kind];
        m_standin.script(QJsonObject{{"path", k.path}, {"status", 500}, {"times", 1},
                                     {"body", QJsonObject{{"message", "面板维护中"}}}});
        QWidget *page = supportroutes::build(k.route, SheetType::page);
        QVERIFY(page);
        PageWindow w(page);
        PanelPageState *state = pageState(page);
        // Checked before the event loop has had a chance to bring the answer in, so the page must
        // be in its loading phase from the very start.
        QCOMPARE(state->phase(), SupportPhase::loading);
        QTRY_COMPARE(state->phase(), SupportPhase::failed);
        // Tests for a part of the message, so a page may put words around it. The knowledge centre
        // is the one that shows its own text with the status code instead of the panel's message.
        QVERIFY2(state->failureMessage().contains(k.failure), qPrintable(state->failureMessage()));
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(w.window());
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(w.window(), "ru");
        // The notice centre spaces every fetch, Retry included.
        time.source.advance(2000);
        state->retryButton()->click();
        QTRY_COMPARE(state->phase(), SupportPhase::data);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(w.window());
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(w.window(), "ru");

        // Replaces the panel's data while the page shows the old data, so the page must drop what
        // it has when the next answer is empty.
        m_standin.setData(QJsonObject{{"panel", k.emptyPanel}});
        time.source.advance(2000);
        state->retryButton()->click(); // Retry runs the page's own fetch
        QTRY_COMPARE(state->phase(), SupportPhase::empty);
        const auto *icon = qobject_cast<GlyphLabel *>(state->emptyView()->glyph());
        // Here -1 means no icon on either side. A page without an icon in the table must not have
        // a GlyphLabel at this place: the cast then gives null, and -1 equals -1. For the notice
        // centre both sides are the number of notificationsOff.
        QCOMPARE(icon ? int(icon->glyph()) : -1, k.emptyIcon ? int(*k.emptyIcon) : -1);
        // The icon takes the place of the picture, so exactly one of the two may be visible.
        if (icon) {
            QVERIFY(icon->isVisible());
            QVERIFY(!state->emptyView()->illustration()->isVisible());
        }
    }

    // Open, close before the answer, the answer arrives: nothing happens.
    void answerAfterCloseIsDropped_data() { sharedStates_data(); }
    void answerAfterCloseIsDropped()
    {
        QFETCH(int, kind);
        const SupportPageKind k = supportPageKinds()[kind];
        // The delay leaves time to close the window between the request and its answer. An empty
        // array will do for every page, as nobody is left to show it.
        m_standin.script(QJsonObject{{"path", k.path}, {"delayMs", 300}, {"body", QJsonObject{{"data", QJsonArray{}}}}});
        {
            // The inner scope is what closes the page: the window ends with it, while the request
            // goes on in the shared API client.
            PageWindow w(supportroutes::build(k.route, SheetType::sideSheet));
            QTRY_COMPARE(m_standin.log(k.path).size(), 1);
        }
        // The answer has come in, and whatever it set off has run.
        QTRY_COMPARE(apiService().client()->inFlight(), 0);
        // Delivers what the answer has queued, so a late call into the closed page would happen
        // here, inside the test. The count below then shows that nothing asked the panel a second
        // time.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_standin.log(k.path).size(), 1);
    }

    // The two widths lie well to either side of the point where the scaffold changes its form; the
    // exact point is not tested here.
    void routesOpenAsSheetsOrPages_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sheet");
        QTest::newRow("wide") << 1200 << true;
        QTest::newRow("narrow") << 380 << false;
    }
    void routesOpenAsSheetsOrPages()
    {
        QFETCH(int, width);
        QFETCH(bool, sheet);
        // An empty widget that serves as the place to open from. The route finds its window
        // through it and picks sheet or page by that window's width.
        auto *base = new QWidget;
        PageWindow w(base, QSize(width, 700));
        QVERIFY(supportroutes::open(base, supportroutes::kTrafficDetail));
        QTRY_VERIFY(w.find<TrafficDetailPage>());
        QCOMPARE(w.find<AdaptiveSheetScaffold>()->type(), sheet ? SheetType::sideSheet : SheetType::page);
        // An unknown route is reported by the return value, so a caller can tell that nothing was
        // opened.
        QVERIFY(!supportroutes::open(base, QStringLiteral("/nowhere")));
    }

    // A screen reader opens a ticket, an article or a notice with the press
    // action, as Enter does; the focus action alone opened nothing.
    void rowsOpenWithThePressAction_data()
    {
        // The second column is the object name of the row widget. The names are part of the
        // contract between the pages and this test: renaming one in a page makes the lookup find
        // nothing.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("row");
        QTest::newRow("ticket card") << supportroutes::kTicketList << "ticketCard";
        QTest::newRow("knowledge article") << supportroutes::kKnowledgeCenter << "knowledgeRow";
        QTest::newRow("notice header") << supportroutes::kNoticeCenter << "noticeHeader";
    }
    void rowsOpenWithThePressAction()
    {
        QFETCH(QString, route);
        QFETCH(QString, row);
        QWidget *page = supportroutes::build(route, SheetType::sideSheet);
        PageWindow w(page, QSize(1200, 760));
        QTRY_COMPARE(pageState(page)->phase(), SupportPhase::data);
        // Looks the row up on each use rather than keeping a pointer, because a page may build its
        // rows again and delete the old ones.
        const auto firstRow = [&] { return page->findChild<supportui::ClickableBox *>(row); };
        QTRY_VERIFY(firstRow());
        const QString name = firstRow()->accessibleName();
        QVERIFY(!name.isEmpty());
        // Goes through the accessibility tree from the window down, as a screen reader would, and
        // not straight to the widget. It therefore also proves that the row can be reached there
        // as a button under its name.
        QAccessibleInterface *node = testsupport::findAccessible(w.window(), QAccessible::Button, name);
        QVERIFY2(node, qPrintable(name));
        const QString press = QAccessibleActionInterface::pressAction();
        // Taken before the press, so the expanded state checked at the end is known to be a
        // change.
        if (route == supportroutes::kNoticeCenter) QVERIFY(node->state().collapsed);
        QVERIFY2(testsupport::doAccessibleAction(node, press), qPrintable(node->actionInterface()->actionNames().join(',')));

        if (route == supportroutes::kTicketList) {
            QTRY_VERIFY(w.find<TicketDetailPage>());
        } else if (route == supportroutes::kKnowledgeCenter) {
            QTRY_VERIFY(w.find<KnowledgeArticlePage>());
        } else {
            // A notice opens in place, with no page of its own to look for. The header list can be
            // empty for a moment while the page rebuilds, hence the check for it before first() is
            // called.
            auto *notices = qobject_cast<NoticePage *>(page);
            QTRY_VERIFY(notices->isExpanded(0));
            // Built again, expanded, and told so.
            QTRY_VERIFY(!notices->headers().isEmpty()
                        && QAccessible::queryAccessibleInterface(notices->headers().first())->state().expanded);
        }
    }

    // One focus move per action, straight to where it ends: a notice opened
    // from its header stays on its header; Escape from an article opened
    // from the knowledge centre's sheet goes back to the article's entry.
    void oneFocusMovePerAction_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("notice opened") << "notice";
        QTest::newRow("article left with Escape") << "article";
    }
    void oneFocusMovePerAction()
    {
        QFETCH(QString, action);
        auto *base = new QPushButton(QStringLiteral("Open"));
        PageWindow w(base, QSize(1200, 760));
        // QApplication::focusWidget() gives a widget only while a window of the application is
        // active, so everything below depends on this wait.
        QApplication::setActiveWindow(w.window());
        QVERIFY(QTest::qWaitForWindowActive(w.window()));
        // Gives the focus a known place outside the page, so that the route has to move it in.
        base->setFocus(Qt::TabFocusReason);
        const bool notice = action == QLatin1String("notice");
        QVERIFY(supportroutes::open(base, notice ? supportroutes::kNoticeCenter : supportroutes::kKnowledgeCenter));
        QWidget *page = nullptr;
        // The cast gives the two branches a common type: the compiler finds none for two unrelated
        // page pointers, but it can convert the second to QWidget once the first is one.
        QTRY_VERIFY((page = notice ? static_cast<QWidget *>(w.find<NoticePage>()) : w.find<KnowledgeCenterPage>()));
        QTRY_COMPARE(pageState(page)->phase(), SupportPhase::data);
        const auto row = [&] {
            return page->findChild<supportui::ClickableBox *>(notice ? QStringLiteral("noticeHeader") : QStringLiteral("knowledgeRow"));
        };
        QTRY_VERIFY(row() && row()->isVisible());
        // Opening a route moves the focus into it, at a moment the test does not control. Setting
        // the focus by hand before that has happened would let the route take it away again.
        QTRY_VERIFY(w.routes().size() == 1 && w.routes().last()->isAncestorOf(QApplication::focusWidget()));
        row()->setFocus(Qt::TabFocusReason);
        // Read before the action and compared after it, so the name must also survive the header
        // being built again.
        const QString name = row()->accessibleName();

        // Starts listening only now; the focus moves made while setting up do not count.
        testsupport::AccessibilityEvents told;
        if (notice) {
            QTest::keyClick(row(), Qt::Key_Space);
            QTRY_VERIFY(static_cast<NoticePage *>(page)->isExpanded(0));
        } else {
            // The notice is opened with Space and the article with Return, so between them the two
            // rows cover both keys.
            QTest::keyClick(row(), Qt::Key_Return);
            KnowledgeArticlePage *article = nullptr;
            QTRY_VERIFY((article = w.find<KnowledgeArticlePage>()));
            QTRY_COMPARE(article->state()->phase(), SupportPhase::data);
            QTRY_VERIFY(w.routes().size() == 2 && w.routes().last()->isAncestorOf(QApplication::focusWidget()));
            // Leaving is tested from a settled state: article loaded, focus inside it, entrance
            // finished. Only then is the record cleared, so what remains in it comes from Escape
            // alone.
            QTRY_VERIFY(!w.routes().last()->animation()->isAnimating());
            told.clear();
            // Sent to whatever has the focus inside the article, as a real key press would be, and
            // not to the sheet directly.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_COMPARE(w.routes().size(), 1);
        }
        // The row is looked up afresh here. After a notice expands, the focus has to be on the
        // header that is there now, not on the one that was pressed.
        QTRY_VERIFY(row() && QApplication::focusWidget() == row());
        testsupport::turnLoop();
        // Compares the whole record, so a detour is caught too: a stop on some other widget on the
        // way would add a line before the expected one.
        QCOMPARE(supporttest::heard(told), QStringList{QStringLiteral("focus: ") + name});
    }

    // A page that fails to load while its sheet or page comes in: its
    // failure is heard once, after the focus moved into it (a focus move
    // after it would cut it short).
    void loadFailureIsHeardAfterTheFocus_data()
    {
        // At 1200 the detail comes in as a side sheet and at 380 as a full page, which have
        // entrances of their own, so the order is checked for both.
        QTest::addColumn<int>("width");
        QTest::newRow("side sheet") << 1200;
        QTest::newRow("page") << 380;
    }
    void loadFailureIsHeardAfterTheFocus()
    {
        QFETCH(int, width);
        // The manual clock holds the entrance animation where it is while the answer arrives in
        // real time. This makes the failure come first in each run, whatever the speed of the
        // machine.
        ManualTimeScope time;
        m_standin.script(QJsonObject{{"path", "/api/v1/user/stat/getTrafficLog"}, {"status", 500}, {"times", 1},
                                     {"body", QJsonObject{{"message", "面板维护中"}}}});
        auto *base = new QPushButton(QStringLiteral("Open"));
        PageWindow w(base, QSize(width, 700));
        QApplication::setActiveWindow(w.window());
        QVERIFY(QTest::qWaitForWindowActive(w.window()));
        base->setFocus(Qt::TabFocusReason);
        testsupport::AccessibilityEvents told;
        QVERIFY(supportroutes::open(base, supportroutes::kTrafficDetail));
        TrafficDetailPage *page = nullptr;
        QTRY_VERIFY((page = w.find<TrafficDetailPage>()));
        // The answer comes while the sheet is still on its way in.
        QTRY_COMPARE(pageState(page)->phase(), SupportPhase::failed);
        // Lets the entrance finish. The focus moves into the route after this, and the message
        // that was held back until then can be spoken.
        time.source.advance(1000);
        QTRY_VERIFY(!w.routes().isEmpty() && !w.routes().last()->animation()->isAnimating());
        QTRY_VERIFY(w.routes().last()->isAncestorOf(QApplication::focusWidget()));
        testsupport::turnLoop();
        const QString said = QStringLiteral("says: ") + pageState(page)->failureMessage();
        const QStringList heard = supporttest::heard(told);
        // Two conditions: the failure is the one thing spoken, and it is the last entry, behind
        // the focus move. The order of the operands matters, since last() must not be called on an
        // empty list; with nothing heard the first comparison is false already.
        QVERIFY2(heard.filter(QStringLiteral("says: ")) == QStringList{said} && heard.last() == said,
                 qPrintable(heard.join(QStringLiteral(" | "))));
    }

    // The expected order cannot come from walking a QJsonObject, which keeps its keys sorted: that
    // would give Apps, FAQ, 使用教程. The request is checked as well: one fetch for the whole page,
    // with the article language worked out from the current locale as its entire query.
    void knowledgeKeepsThePanelsOrder()
    {
        auto *page = new KnowledgeCenterPage;
        PageWindow w(page);
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        // Sent in this order, which is not the sorted one.
        QCOMPARE(page->shownCategories(), (QStringList{"使用教程", "Apps", "FAQ"}));
        QCOMPARE(page->rows().size(), 3);
        const QJsonArray asked = m_standin.log(QStringLiteral("/api/v1/user/knowledge/fetch"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0]["query"].toString(),
                 QStringLiteral("language=") + support::articleLanguage(appSettingProvider.read().locale));
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(w.window());
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(w.window(), "ru");
    }

    void knowledgeArticleOpensInItsSheet()
    {
        auto *page = new KnowledgeCenterPage;
        PageWindow w(page, QSize(1200, 760));
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        // Emits the row's signal directly, without mouse or key; the ways a user can reach the row
        // are tested above.
        page->rows().first()->activated();
        KnowledgeArticlePage *article = nullptr;
        QTRY_VERIFY((article = w.find<KnowledgeArticlePage>()));
        QTRY_COMPARE(article->state()->phase(), SupportPhase::data);
        QCOMPARE(article->titleLabel()->text(), QStringLiteral("Getting started"));
        QVERIFY(article->content()->toHtml().contains(QStringLiteral("Import the subscription")));
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(article);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(article, "ru");

        // The sheet's refresh shows its spinner until the article is fetched again.
        m_standin.script(QJsonObject{{"path", "/api/v1/user/knowledge/fetch"}, {"delayMs", 200}, {"times", 1},
                                     {"body", QJsonObject{{"data", QJsonObject{{"id", 11}, {"title", "Again"},
                                                                               {"body", "x"}}}}}});
        RefreshAction *action = nullptr;
        // The window can hold more than one scaffold, so the right one is found by asking which
        // contains the article. Taking just any refresh button could reload the wrong page.
        for (auto *frame : w.window()->findChildren<AdaptiveSheetScaffold *>())
            if (frame->isAncestorOf(article)) action = frame->findChild<RefreshAction *>();
        QVERIFY(action);
        action->button()->click();
        // Checked in the same turn as the click, before any answer can arrive, so the spinner must
        // start at once.
        QVERIFY(action->isBusy());
        // The new title shows that the scripted answer was used; the spinner has to stop
        // afterwards without any further input.
        QTRY_COMPARE(article->titleLabel()->text(), QStringLiteral("Again"));
        QTRY_VERIFY(!action->isBusy());
    }

    // The title and category scroll away with the body; a link to a
    // heading scrolls the page to it; a link that cannot open shows
    // nothing and is only logged.
    void articleScrollsAsOne()
    {
        // The link to the heading and the refused link both go in the first paragraph, and sixty
        // paragraphs follow. In a window 500 pixels high this puts the last heading well below the
        // visible part.
        QString body = QStringLiteral("[To the end](#the-end) and [a script](javascript:alert(1))\n\n");
        for (int i = 0; i < 60; ++i) body += QStringLiteral("Paragraph %1 of the guide.\n\n").arg(i);
        body += QStringLiteral("## The end\n\nDone.\n");
        m_standin.script(QJsonObject{{"path", "/api/v1/user/knowledge/fetch"},
                                     {"body", QJsonObject{{"data", QJsonObject{{"id", 11}, {"title", "Long guide"},
                                                                               {"category", "FAQ"}, {"body", body}}}}}});
        auto *article = new KnowledgeArticlePage(11);
        PageWindow w(article, QSize(600, 500));
        QTRY_COMPARE(article->state()->phase(), SupportPhase::data);
        auto *scroll = qobject_cast<QScrollArea *>(article->state()->dataView());
        QVERIFY(scroll);
        QVERIFY(scroll->widget()->isAncestorOf(article->titleLabel()));
        QVERIFY(scroll->widget()->isAncestorOf(article->content()));
        // A maximum of 0 means that the content view is as tall as its text and has nothing to
        // scroll itself. The outer area moves everything; otherwise the title would stay in place
        // while the body scrolled under it.
        QTRY_COMPARE(article->content()->verticalScrollBar()->maximum(), 0);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        // The anchor is the heading's text in lower case with a hyphen for the space: "The end"
        // becomes the-end.
        article->content()->openLink(QUrl(QStringLiteral("#the-end")));
        QTRY_VERIFY(scroll->verticalScrollBar()->value() > 0);
        // The title went up and away with the text above the heading.
        QVERIFY(article->titleLabel()->mapTo(scroll->viewport(), QPoint(0, 0)).y() < 0);
        QStringList logged;
        // Catches the log lines in a local list. The printer holds that list by reference, so it
        // is set back before the list goes out of scope.
        commonPrint().setPrinter([&logged](const QString &line) { logged << line; });
        // Compared with the list after the refused link, so notices shown earlier do not disturb
        // the check.
        const QStringList noticesBefore = w.notices;
        QVERIFY(!article->content()->openLink(QUrl(QStringLiteral("javascript:alert(1)"))));
        commonPrint().setPrinter({});
        QCOMPARE(logged, QStringList{QStringLiteral("[APP] Unable to open link: javascript:alert(1)")});
        QCOMPARE(w.notices, noticesBefore);
    }

    void noticesListOnlyShownOnes()
    {
        QJsonArray notices;
        int n = 0;
        // Of these six only true and the number 1 count as shown. The 2 is there to prove that the
        // test is for exactly 1 and not for any number but zero, and the undefined value stands
        // for a notice without the entry. Titles run from N0 to N5 by position, so N0 and N1 must
        // remain, in that order.
        for (const QJsonValue show : {QJsonValue(true), QJsonValue(1), QJsonValue(false), QJsonValue(0), QJsonValue(2),
                                      QJsonValue(QJsonValue::Undefined)}) {
            QJsonObject notice{{"title", QStringLiteral("N%1").arg(n++)}, {"content", "**Body**"}};
            if (!show.isUndefined()) notice.insert("show", show);
            notices.append(notice);
        }
        m_standin.setData(QJsonObject{{"panel", panelWith("notices", notices)}});
        auto *page = new NoticePage(SheetType::sideSheet);
        PageWindow w(page);
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        QCOMPARE(page->notices().size(), 2);
        QCOMPARE(page->notices()[0]["title"].toString(), QStringLiteral("N0"));
        QCOMPARE(page->notices()[1]["title"].toString(), QStringLiteral("N1"));

        // A card expands to its rendered body and collapses again.
        QVERIFY(!page->card(0)->findChild<RichContentView *>());
        // The body view is created on expanding and does not exist before, so a long list costs no
        // rendering for closed cards. The expanded flag changes at once, while the view may take
        // another turn of the event loop, hence the waiting check for it.
        page->headers().first()->activated();
        QVERIFY(page->isExpanded(0));
        QTRY_VERIFY(page->card(0)->findChild<RichContentView *>());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(w.window());
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(w.window(), "ru");
    }

    // Notice fetches must be at least 2000 ms apart, counted from the last fetch made. The opening
    // fetch is at 0. A press at 1900 is refused with a notice, keeps the data on show and sends no
    // request; a press at 2000 goes through. This also shows that a refused press does not start
    // the interval again, or the second would be refused too.
    void noticeFetchesAreSpaced()
    {
        ManualTimeScope time;
        auto *page = new NoticePage;
        PageWindow w(page);
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        const QString path = QStringLiteral("/api/v1/user/notice/fetch");
        time.source.advance(1900);
        page->refreshAction()->button()->click();
        QTRY_VERIFY(w.notices.contains(QStringLiteral("Do not refresh frequently")));
        QCOMPARE(page->state()->phase(), SupportPhase::data);
        QCOMPARE(m_standin.log(path).size(), 1);
        time.source.advance(100);
        page->refreshAction()->button()->click();
        QTRY_COMPARE(m_standin.log(path).size(), 2);
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
    }

    // Thirty days of records: thirty cards in the panel's order, and
    // nothing but them in the list; each card's total under the
    // data-usage icon, as the empty view shows it.
    void trafficCardsOfThirtyDays()
    {
        // Record i has i MiB up and 3i MiB down, so the first card is 29 + 87 = 116 MiB and the
        // last one 0 B, the edge case for formatting. Only the last record has the rate 1.50.
        QJsonArray logs;
        const qint64 day0 = 1'704'067'200;
        for (int i = 29; i >= 0; --i) // newest first, as the panel sends them
            logs.append(QJsonObject{{"u", qint64(i) * 1024 * 1024}, {"d", qint64(i) * 3 * 1024 * 1024},
                                    {"record_at", day0 + i * 86400}, {"server_rate", i == 0 ? "1.50" : "1"}});
        m_standin.setData(QJsonObject{{"panel", panelWith("trafficLogs", logs)}});
        auto *page = new TrafficDetailPage(SheetType::sideSheet);
        PageWindow w(page, QSize(450, 760));
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        QCOMPARE(page->records().size(), 30);
        QCOMPARE(page->cards().size(), 30);
        QCOMPARE(page->records().first().recordAt, day0 + 29 * 86400);
        // The first card heads the list.
        const QWidget *list = page->cards().first()->parentWidget();
        // Any visible widget above the first card would be a header or a gap that does not belong
        // in the list. Hidden children do not count.
        for (const QWidget *child : list->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible()) QVERIFY2(child->y() >= page->cards().first()->y(), child->metaObject()->className());
        // The rate as the panel wrote it, not reformatted.
        QStringList texts;
        // The rate is sent as a string, and 1.50 has a trailing zero on purpose: read as a number
        // and printed again it would become 1.5.
        for (QLabel *l : page->cards().last()->findChildren<QLabel *>()) texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("Magnification:1.50x")));
        QVERIFY(texts.contains(QStringLiteral("0 B")));
        // Upload, download and the total under the data-usage icon.
        QList<int> icons;
        // The icons come in the order in which the card's widgets are found, so this fixes their
        // sequence as well as their choice.
        for (GlyphLabel *g : page->cards().first()->findChildren<GlyphLabel *>()) icons << int(g->glyph());
        QCOMPARE(icons, (QList<int>{int(IconGlyph::calendar), int(IconGlyph::upload), int(IconGlyph::download),
                                    int(IconGlyph::dataUsage)}));
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(w.window());
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(w.window(), "ru");
    }

    // The refresh action stays busy for at least 500 ms, even if the answer is quicker. The answer
    // arrives in real time while the manual clock stands still, so the page has its data again at
    // 0 ms, is still busy at 499 and is released at 500.
    void trafficRefreshStaysBusyHalfASecond()
    {
        ManualTimeScope time;
        auto *page = new TrafficDetailPage;
        PageWindow w(page);
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        page->refreshAction()->button()->click();
        QVERIFY(page->refreshAction()->isBusy());
        QTRY_COMPARE(m_standin.log(QStringLiteral("/api/v1/user/stat/getTrafficLog")).size(), 2);
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        time.source.advance(499);
        QVERIFY(page->refreshAction()->isBusy());
        time.source.advance(1);
        QTRY_VERIFY(!page->refreshAction()->isBusy());
    }

    // The more-links page fetches the remote configuration when it opens
    // ("正在加载..." meanwhile) and again when asked to, at most once a
    // second from the buttons.
    void moreLinksFetchTheConfiguration()
    {
        ManualTimeScope time;
        holdConfig(QJsonObject{
            {"More", m_standin.url(QStringLiteral("/more/links.json"))},
            {"Carousel", QJsonArray{QJsonObject{{"Carouselimages", m_standin.url(QStringLiteral("/img/slide.png"))},
                                                {"Carouseladdress", "https://example.com"}}}}});
        auto *page = new MorePage;
        PageWindow w(page, QSize(1200, 760));
        // Although holdConfig() has already put a configuration in place, the page starts in
        // loading, as it fetches its own copy first.
        QCOMPARE(page->state()->phase(), SupportPhase::loading);
        QCOMPARE(page->state()->loadingText(), QStringLiteral("正在加载..."));
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        QVERIFY(page->banner());
        QCOMPARE(page->tiles().size(), 1);
        QVERIFY(!page->hintCard());
        // Counts the page's own fetches; the one made by holdConfig() is not among them.
        QCOMPARE(page->configFetches(), 1);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(w.window());
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(w.window(), "ru");

        // The clock has not moved since the page opened, yet this press goes through: the limit
        // runs between presses and does not count the opening fetch.
        page->refreshAction()->button()->click();
        QTRY_COMPARE(page->configFetches(), 2);
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        // 999 ms after the last accepted press is one too few, so the press brings a notice and
        // the count stays at 2. One more millisecond makes 1000, and the next press is accepted.
        time.source.advance(999);
        page->refreshAction()->button()->click();
        QCOMPARE(w.notices, QStringList{QStringLiteral("Refresh too frequent, please try again later")});
        QCOMPARE(w.posted.first().durationMs, 1500);
        QCOMPARE(page->configFetches(), 2);
        time.source.advance(1);
        page->refreshAction()->button()->click();
        QTRY_COMPARE(page->configFetches(), 3);
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
    }

    void moreLinksViews_data()
    {
        // The last row has slides that could be shown, yet expects the failed phase: an error
        // while loading the links wins over the carousel. With slides alone the page counts as
        // having data, and the hint card appears with them.
        QTest::addColumn<bool>("links");
        QTest::addColumn<bool>("slides");
        QTest::addColumn<bool>("linksFail");
        QTest::addColumn<SupportPhase>("phase");
        QTest::addColumn<bool>("hint");
        QTest::newRow("nothing: the empty view") << false << false << false << SupportPhase::empty << false;
        QTest::newRow("slides only: the hint card") << false << true << false << SupportPhase::data << true;
        QTest::newRow("links fail beside slides: the error") << true << true << true << SupportPhase::failed << false;
    }
    void moreLinksViews()
    {
        QFETCH(bool, links);
        QFETCH(bool, slides);
        QFETCH(bool, linksFail);
        QFETCH(SupportPhase, phase);
        QFETCH(bool, hint);
        QJsonArray carousel;
        if (slides)
            carousel.append(QJsonObject{{"Carouselimages", m_standin.url(QStringLiteral("/img/s.png"))},
                                        {"Carouseladdress", ""}});
        holdConfig(QJsonObject{{"More", links ? m_standin.url(QStringLiteral("/more/links.json")) : QString()},
                               {"Carousel", carousel}});
        // Fails the list of links alone. The configuration itself still arrives, so the error
        // tested is the one from the second step of the load.
        if (linksFail) m_standin.script(QJsonObject{{"path", "/more/links.json"}, {"status", 500}});
        auto *page = new MorePage;
        PageWindow w(page);
        QTRY_COMPARE(page->state()->phase(), phase);
        QCOMPARE(page->hintCard() != nullptr, hint);
        if (phase == SupportPhase::failed)
            QCOMPARE(page->state()->failureMessage(), QStringLiteral("Cannot get config, please try again later"));
    }

    void moreLinkTilesOpenThroughTheSafeOpener()
    {
        QList<QUrl> opened;
        // Records the links instead of opening them. The list is held by reference and cleanup()
        // removes the function after the test.
        setOutsideUrlOpener([&](const QUrl &u) {
            opened << u;
            return true;
        });
        holdConfig(QJsonObject{{"More", m_standin.url(QStringLiteral("/more/links.json"))}});
        auto *page = new MorePage;
        PageWindow w(page);
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        page->tiles().first()->activated();
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://status.example.com"))});
        // An address that does not parse is only logged.
        MoreLink broken;
        // The space in the host name makes the address invalid, so it is turned away before the
        // opener is asked and without a notice.
        broken.link = QStringLiteral("https://exa mple.com/");
        page->openLink(broken);
        QVERIFY(w.notices.isEmpty());
        // Another scheme is refused and told.
        MoreLink file;
        // A well-formed address with a scheme that is not allowed. The count of opened links stays
        // at 1 from the tile above, and the single notice in the list comes from this call, as the
        // broken address left none.
        file.link = QStringLiteral("file:///etc/passwd");
        page->openLink(file);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(w.notices, QStringList{QStringLiteral("Unable to open link")});
    }

    // A slide whose link the desktop refuses says so on the error colour.
    void refusedSlideLinkOnTheErrorColour()
    {
        // Replaces the accepting opener from init(). The address itself is fine here, so the
        // refusal can come only from the desktop's side.
        setOutsideUrlOpener([](const QUrl &) { return false; });
        holdConfig(QJsonObject{
            {"Carousel", QJsonArray{QJsonObject{{"Carouselimages", m_standin.url(QStringLiteral("/img/slide.png"))},
                                                {"Carouseladdress", "https://example.com"}}}}});
        auto *page = new MorePage;
        PageWindow w(page);
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        QVERIFY(page->banner());
        page->banner()->openCurrent();
        QCOMPARE(w.notices, QStringList{QStringLiteral("Unable to open link")});
        QVERIFY(w.posted.first().kind == NoticeKind::error);
    }

    // A tile's label takes two lines at most; one cut there ends in "…".
    void moreLinkLabelsEndInEllipsis_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        QTest::newRow("one line") << QStringLiteral("Status") << 1 << false;
        // Too long for two lines of a tile in the narrow window used below, where two tiles share
        // 380 pixels.
        QTest::newRow("cut at two lines")
            << QStringLiteral("Uptime board of every server in every region we run, updated each minute") << 2 << true;
    }
    void moreLinkLabelsEndInEllipsis()
    {
        QFETCH(QString, label);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        // Sets the list of links first; holdConfig() then calls setData() again with just the
        // configuration. The test relies on that second call leaving this entry in place.
        m_standin.setData(QJsonObject{
            {"moreLinks", QJsonObject{{"groups", QJsonArray{QJsonObject{
                                                     {"name", "Links"},
                                                     {"list", QJsonArray{QJsonObject{{"text", label},
                                                                                     {"icon", ""},
                                                                                     {"link", "https://status.example.com"},
                                                                                     {"needConnected", true}}}}}}}}}});
        holdConfig(QJsonObject{{"More", m_standin.url(QStringLiteral("/more/links.json"))}});
        auto *page = new MorePage;
        PageWindow w(page, QSize(380, 760));
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        QCOMPARE(page->tiles().size(), 1);
        auto *text = page->tiles().first()->findChild<ThemedLabel *>(QStringLiteral("moreLinkText"));
        QVERIFY(text);
        QTRY_VERIFY(text->isVisible());
        // shownText() is the text as drawn, with its line breaks and the ellipsis, unlike the full
        // label, which stays available as the accessible name.
        const QStringList shown = text->shownText().split(QLatin1Char('\n'));
        QCOMPARE(shown.size(), lines);
        QCOMPARE(shown.last().endsWith(QStringLiteral("…")), cut);
        // What is drawn fits the label's width, line by line.
        for (const QString &line : shown) QVERIFY2(text->fontMetrics().horizontalAdvance(line) <= text->contentsRect().width(), qPrintable(line));
        // The whole label stays the accessible name.
        QCOMPARE(page->tiles().first()->accessibleName(), label);
    }

    void moreLinkGridColumns_data()
    {
        // With gaps of 10 pixels the tiles come out nearly equal in each case: (1200 - 50) / 6 =
        // 191, (600 - 20) / 3 = 193 and (380 - 10) / 2 = 185.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("1200") << 1200 << 6;
        QTest::newRow("600") << 600 << 3;
        QTest::newRow("380") << 380 << 2;
    }
    void moreLinkGridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        MoreLinkGrid grid;
        // Seven tiles are one more than the widest row takes, so there is a second row to measure
        // at each width.
        for (int i = 0; i < 7; ++i) {
            auto *tile = new QWidget;
            // An empty widget asks for no height of its own, and without this the rows would have
            // nothing to measure.
            tile->setMinimumHeight(80);
            grid.addTile(tile);
        }
        grid.resize(width, grid.heightForWidth(width));
        grid.show();
        QCOMPARE(grid.columns(), columns);
        // The division drops the remainder, which the grid may give to some of the tiles; the
        // check therefore allows a difference of one pixel.
        const int tileWidth = (width - (columns - 1) * 10) / columns;
        QVERIFY(qAbs(grid.tiles()[0]->width() - tileWidth) <= 1);
        // The tile at index columns is the first of the second row, so its top must be one tile
        // height and one gap below the top of the grid.
        QCOMPARE(grid.tiles()[columns]->y(), grid.tiles()[0]->height() + 10);
    }

    // Every text of the loaded pages reads on what is drawn behind it, in
    // the default colours, light and after a live switch to dark, and every
    // control shows when it has the focus. The ticket band's colours are
    // the ones its page is told to use.
    void pagesRead_data()
    {
        // The second column lists object names whose colours the contrast check takes as given.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("asTold");
        for (const QString &route : {supportroutes::kKnowledgeCenter, supportroutes::kTrafficDetail,
                                     supportroutes::kNoticeCenter, QStringLiteral("/more"), QStringLiteral("/article"),
                                     QStringLiteral("/ticket")})
            QTest::newRow(qPrintable(route)) << route << QStringList();
        QTest::newRow(qPrintable(supportroutes::kTicketList))
            << QString(supportroutes::kTicketList) << QStringList{QStringLiteral("priorityBand")};
    }
    void pagesRead()
    {
        QFETCH(QString, route);
        QFETCH(QStringList, asTold);
        holdShowcaseConfig();
        showcase(route);
        // Sets the light theme before the page is built, so the later switch happens to widgets
        // that already exist. Colours read only once, on construction, would show up as unreadable
        // text in the dark half.
        testsupport::setLiveTheme(false);
        QWidget *page = showcasePage(route);
        PageWindow w(page);
        QTRY_COMPARE(pageState(page)->phase(), SupportPhase::data);
        // Opens the first notice, so that its rendered body is checked too and not just the
        // headers.
        if (auto *notices = qobject_cast<NoticePage *>(page)) notices->headers().first()->activated();
        DOVRIN_VERIFY_READABLE(w.window(), asTold);
        DOVRIN_VERIFY_FOCUS_VISIBLE(w.window());
        testsupport::setLiveTheme(true);
        DOVRIN_VERIFY_READABLE(w.window(), asTold);
        DOVRIN_VERIFY_FOCUS_VISIBLE(w.window());
        // The theme belongs to the whole application, so it is set back to light for the tests
        // that follow.
        testsupport::setLiveTheme(false);
    }

    // Screenshots for looking at: DOVRIN_SHOT_DIR=/tmp/shots ctest -R tst_support_pages
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("DOVRIN_SHOT_DIR");
        // An ordinary run skips here. With the variable set, the loops take three languages, two
        // themes and two widths for seven pages, which is 84 pictures, plus the further parts of
        // the article and the empty views.
        if (dir.isEmpty()) QSKIP("DOVRIN_SHOT_DIR not set");
        QDir().mkpath(dir);
        holdShowcaseConfig();
        const QStringList pages{supportroutes::kTicketList, supportroutes::kKnowledgeCenter, supportroutes::kTrafficDetail,
                                supportroutes::kNoticeCenter, QStringLiteral("/more"), QStringLiteral("/article"),
                                QStringLiteral("/ticket")};
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("ja")}) {
            // Language and theme are set before any page of the round is built, so each picture
            // shows a page that started out in them.
            AppLocalizations::loadForSetting(lang);
            for (bool dark : {false, true}) {
                Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::content, dark));
                for (int width : {1200, 380}) {
                    for (const QString &route : pages) {
                        showcase(route);
                        QWidget *page = showcasePage(route);
                        PageWindow w(page, QSize(width, 760));
                        PanelPageState *state = pageState(page);
                        // Waits for any end of the load. A page that failed is still photographed,
                        // which shows more than a test that stopped.
                        QTRY_VERIFY(state->phase() != SupportPhase::loading);
                        if (auto *notices = qobject_cast<NoticePage *>(page)) {
                            if (!notices->headers().isEmpty()) notices->headers().first()->activated();
                        }
                        // Real time, in contrast to the manual clock elsewhere: gives pictures and
                        // animations a moment to finish before the window is grabbed.
                        QTest::qWait(400);
                        // mid(1) drops the slash at the start of the route. With the directory
                        // /tmp/shots, the route /more in English, dark and narrow becomes
                        // /tmp/shots/more-en-dark-380.png.
                        const QString name = QStringLiteral("%1/%2-%3-%4-%5.png")
                                                 .arg(dir, route.mid(1), lang, dark ? "dark" : "light")
                                                 .arg(width);
                        QVERIFY(w.window()->grab().save(name));
                        // The rest of a long article, page by page.
                        if (auto *article = qobject_cast<KnowledgeArticlePage *>(page)) {
                            auto *scroll = qobject_cast<QScrollArea *>(article->state()->dataView());
                            // Each step is 40 pixels shorter than the visible height, so
                            // neighbouring pictures overlap and no line is lost at a cut.
                            // setValue() stops at the maximum, which ends the loop: with a visible
                            // height of 700 and a maximum of 1500 the positions are 660, 1320 and
                            // 1500, saved with the endings -1, -2 and -3.
                            for (int part = 1; scroll && scroll->verticalScrollBar()->value() < scroll->verticalScrollBar()->maximum(); ++part) {
                                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + scroll->viewport()->height() - 40);
                                QVERIFY(w.window()->grab().save(QString(name).replace(QLatin1String(".png"), QStringLiteral("-%1.png").arg(part))));
                            }
                        }
                    }
                    // The pages whose empty view has an icon of its own, empty.
                    for (const SupportPageKind &k : supportPageKinds()) {
                        if (!k.emptyIcon) continue;
                        m_standin.setData(QJsonObject{{"panel", k.emptyPanel}});
                        QWidget *page = supportroutes::build(k.route, SheetType::page);
                        PageWindow w(page, QSize(width, 760));
                        QTRY_COMPARE(pageState(page)->phase(), SupportPhase::empty);
                        QVERIFY(w.window()->grab().save(QStringLiteral("%1/%2-empty-%3-%4-%5.png")
                                                            .arg(dir, k.route.mid(1), lang, dark ? "dark" : "light")
                                                            .arg(width)));
                    }
                }
            }
        }
        // Language and theme are global, so both go back to English and light once the pictures
        // are taken.
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::content, false));
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the output of moc
// has to be included below, after the class is complete.
DOVRIN_TEST_MAIN(TestSupportPages)
#include "tst_support_pages.moc"
