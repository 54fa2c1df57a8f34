#include "support/test_support.h"
#include "support/watched_clock.h"

#include <QComboBox>
#include <QPlainTextEdit>

#include "pages/support/support_widgets.h"
#include "pages/support/ticket_pages.h"
#include "support_fixture.h"
#include "widgets/buttons.h"

using supporttest::PageWindow;
using supporttest::signInToStandin;
using supporttest::SupportPhase;

namespace {

// A scripted answer of the ticket operations.
QJsonObject ticketAnswer(const char *path, const QJsonObject &body, int status = 200, int times = -1)
{
    return QJsonObject{{"path", QStringLiteral("/api/v1") + QLatin1String(path)},
                       {"status", status},
                       {"body", body},
                       {"times", times}};
}

} // namespace

// The ticket list and the ticket detail against the stand-in panel: the
// road of one ticket (created, replied to, closed), the panel's refusals,
// the detail's retries and the action guard.
class TestTicketPages : public QObject {
    Q_OBJECT
    StandinProcess m_standin;

    TicketDetailPage *openDetail(PageWindow &w, TicketListPage *list, qint64 id)
    {
        list->openTicket(id);
        TicketDetailPage *detail = nullptr;
        [&] { QTRY_VERIFY((detail = w.find<TicketDetailPage>())); }();
        return detail;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(signInToStandin(m_standin)); }
    void init() { m_standin.reset(); }
    void cleanup() { testsupport::turnLoop(); }

    void listShowsTheTickets()
    {
        auto *page = new TicketListPage;
        PageWindow w(page);
        QCOMPARE(page->state()->phase(), SupportPhase::loading);
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        QCOMPARE(page->tickets().size(), 1);
        QCOMPARE(page->cards().size(), 1);
        // Pending: a close button, no status chip.
        QCOMPARE(page->closeButtons().size(), 1);
        // A refresh builds the cards again at once: the ones it discarded are
        // not counted, though the loop has not deleted them yet.
        detachTask(page->fetchTickets());
        QVERIFY(page->isRefreshing());
        QCOMPARE(page->cards().size(), 1);
        QCOMPARE(page->closeButtons().size(), 1);
        QTRY_VERIFY(!page->isRefreshing());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(w.window());
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(w.window(), "ru");
    }

    void listFailsThenRetries()
    {
        m_standin.script(ticketAnswer("/user/ticket/fetch", QJsonObject{{"message", "工单服务维护中"}}, 500, 1));
        auto *page = new TicketListPage;
        PageWindow w(page);
        QTRY_COMPARE(page->state()->phase(), SupportPhase::failed);
        QCOMPARE(page->state()->failureMessage(), QStringLiteral("工单服务维护中"));
        page->state()->retryButton()->click();
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
    }

    void listWithoutTicketsIsEmpty()
    {
        m_standin.setData(QJsonObject{{"panel", QJsonObject{{"user", QJsonObject{{"auth_data", supporttest::kToken}}},
                                                            {"tickets", QJsonArray{}}}}});
        auto *page = new TicketListPage;
        PageWindow w(page);
        QTRY_COMPARE(page->state()->phase(), SupportPhase::empty);
        QCOMPARE(page->state()->emptyView()->message(), QStringLiteral("No ticket"));
    }

    // Created, replied to and closed; each step as the panel sees it.
    void ticketRoad()
    {
        ManualTimeScope time;
        auto *page = new TicketListPage;
        PageWindow w(page);
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);

        // Create: blanks are refused in the dialog; the trimmed text is sent.
        page->createButton()->click();
        CreateTicketDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = w.find<CreateTicketDialog>()));
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(dialog);
        QVERIFY(!page->createButton()->isEnabled());
        QVERIFY(page->createButton()->isBusy());
        dialog->titleField()->setText(QStringLiteral("   "));
        dialog->contentField()->setText(QStringLiteral("Nothing prints"));
        dialog->createButton()->click();
        QCOMPARE(dialog->titleField()->error(), QStringLiteral("Please input the ticket title"));
        dialog->titleField()->setText(QStringLiteral("  Printer  "));
        dialog->priorityBox()->setCurrentIndex(2);
        dialog->createButton()->click();
        QTRY_VERIFY(w.notices.contains(QStringLiteral("Ticket created successfully")));
        QTRY_VERIFY(page->createButton()->isEnabled());
        QVERIFY(!page->createButton()->isBusy());
        const QJsonArray saves = m_standin.log(QStringLiteral("/api/v1/user/ticket/save"));
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves[0]["form"].toArray(),
                 (QJsonArray{QJsonArray{"subject", "Printer"}, QJsonArray{"level", "2"},
                             QJsonArray{"message", "Nothing prints"}}));
        QCOMPARE(page->tickets().size(), 2);
        const qint64 id = page->tickets().last().id;

        // Reply from the detail.
        TicketDetailPage *detail = openDetail(w, page, id);
        QTRY_COMPARE(detail->state()->phase(), SupportPhase::data);
        QVERIFY(detail->replyBar()->isVisible());
        QVERIFY(detail->closeAction()->isVisible());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(detail);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(detail, "ru");
        detail->replyInput()->setPlainText(QStringLiteral("  Still broken  "));
        detail->sendButton()->click();
        QTRY_COMPARE(detail->ticket()->messages->size(), 2);
        QTRY_COMPARE(detail->state()->phase(), SupportPhase::data);
        QCOMPARE(detail->ticket()->messages->last().message, QStringLiteral("Still broken"));
        QVERIFY(detail->replyInput()->toPlainText().isEmpty());

        // Close: within two seconds of the reply the guard refuses silently.
        const int closesBefore = int(m_standin.log(QStringLiteral("/api/v1/user/ticket/close")).size());
        static_cast<QAbstractButton *>(detail->closeAction())->click();
        time.source.advance(2000);
        static_cast<QAbstractButton *>(detail->closeAction())->click();
        QTRY_VERIFY(w.notices.contains(QStringLiteral("Ticket closed")));
        // On green.
        QVERIFY(w.posted.at(w.notices.lastIndexOf(QStringLiteral("Ticket closed"))).kind == NoticeKind::green);
        // One: the press within the two seconds sent nothing.
        QCOMPARE(m_standin.log(QStringLiteral("/api/v1/user/ticket/close")).size(), closesBefore + 1);
        // The detail's view closes and the list fetches again.
        QTRY_VERIFY(w.routes().isEmpty());
        QTRY_COMPARE(page->tickets().size(), 2);
        QTRY_COMPARE(page->tickets().last().status, qint64(1));
        QCOMPARE(page->closeButtons().size(), 1); // only the stand-in's first ticket is pending
    }

    // A keyboard user keeps their place: the create dialog hands the focus
    // back to the button that opened it, and a ticket card keeps it though
    // the list is fetched and its cards built again when the detail closes.
    void focusComesBackToWhatOpened()
    {
        auto *page = new TicketListPage;
        PageWindow w(page);
        QApplication::setActiveWindow(w.window());
        QVERIFY(QTest::qWaitForWindowActive(w.window()));
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);

        page->createButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(page->createButton(), Qt::Key_Return);
        CreateTicketDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = w.find<CreateTicketDialog>()));
        QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(w.routes().isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), page->createButton());

        page->cards().first()->setFocus(Qt::TabFocusReason);
        const int fetches = int(m_standin.log(QStringLiteral("/api/v1/user/ticket/fetch")).size());
        QTest::keyClick(page->cards().first(), Qt::Key_Return);
        TicketDetailPage *detail = nullptr;
        QTRY_VERIFY((detail = w.find<TicketDetailPage>()));
        QTRY_COMPARE(detail->state()->phase(), SupportPhase::data);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(w.routes().isEmpty());
        // The list and the detail fetched; then the list again, on closing.
        QTRY_VERIFY(m_standin.log(QStringLiteral("/api/v1/user/ticket/fetch")).size() >= fetches + 2);
        QTRY_VERIFY(!page->isRefreshing());
        QCOMPARE(page->cards().size(), 1);
        QTRY_COMPARE(QApplication::focusWidget(), page->cards().first());
    }

    // A ticket closed from its detail by the keyboard: the focus goes back
    // once, to the ticket's card, which the list's fetch afterwards leaves
    // in place (no stop on a card dropped a moment later), and "Ticket
    // closed" is heard after it.
    void closeFromTheDetailMovesTheFocusOnce()
    {
        auto *page = new TicketListPage;
        PageWindow w(page);
        QApplication::setActiveWindow(w.window());
        QVERIFY(QTest::qWaitForWindowActive(w.window()));
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        QTRY_VERIFY(!page->cards().isEmpty());
        QCOMPARE(page->tickets().first().status, qint64(0));
        page->cards().first()->setFocus(Qt::TabFocusReason);
        const QString name = page->cards().first()->accessibleName();
        QTest::keyClick(page->cards().first(), Qt::Key_Return);
        TicketDetailPage *detail = nullptr;
        QTRY_VERIFY((detail = w.find<TicketDetailPage>()));
        QTRY_COMPARE(detail->state()->phase(), SupportPhase::data);
        QTRY_VERIFY(detail->closeAction()->isVisible());
        QTRY_VERIFY(!w.routes().isEmpty() && !w.routes().last()->animation()->isAnimating());
        detail->closeAction()->setFocus(Qt::TabFocusReason);

        testsupport::AccessibilityEvents told;
        QTest::keyClick(detail->closeAction(), Qt::Key_Space);
        QTRY_VERIFY(w.routes().isEmpty());
        QTRY_COMPARE(page->tickets().first().status, qint64(1));
        QTRY_VERIFY(!page->isRefreshing());
        QTRY_VERIFY(supporttest::heard(told).contains(QStringLiteral("says: Ticket closed")));
        testsupport::turnLoop();
        QCOMPARE(supporttest::heard(told), (QStringList{QStringLiteral("focus: ") + name, QStringLiteral("says: Ticket closed")}));
        QCOMPARE(QApplication::focusWidget(), page->cards().first());
    }

    // After a ticket is closed from its detail, the list's cards are filled
    // again with the focus on the card that opened it: Tab walks the cards
    // as they show, each pending card's Close after it, "Create ticket"
    // last (the first card's new Close went after "Create ticket").
    void tabFollowsTheCardsAfterAClose()
    {
        const Result<bool> created =
            QCoro::waitFor(apiService().createTicket(QStringLiteral("Second"), 0, QStringLiteral("Help")));
        QVERIFY(created.isSuccess());
        auto *page = new TicketListPage;
        PageWindow w(page, QSize(600, 900));
        QApplication::setActiveWindow(w.window());
        QVERIFY(QTest::qWaitForWindowActive(w.window()));
        QTRY_COMPARE(page->cards().size(), 2);
        QTRY_VERIFY(!page->isRefreshing());
        QWidget *second = page->cards().last();
        second->setFocus(Qt::TabFocusReason);
        QTest::keyClick(second, Qt::Key_Return);
        TicketDetailPage *detail = nullptr;
        QTRY_VERIFY((detail = w.find<TicketDetailPage>()));
        QTRY_COMPARE(detail->state()->phase(), SupportPhase::data);
        QTRY_VERIFY(!w.routes().isEmpty() && !w.routes().last()->animation()->isAnimating());
        detail->closeAction()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(detail->closeAction(), Qt::Key_Space);
        QTRY_VERIFY(w.routes().isEmpty());
        QTRY_COMPARE(page->tickets().last().status, qint64(1));
        QTRY_VERIFY(!page->isRefreshing());
        testsupport::turnLoop();
        QCOMPARE(QApplication::focusWidget(), second);

        QCOMPARE(page->closeButtons().size(), 1);
        const QList<QWidget *> order{page->cards().first(), page->closeButtons().first(), second, page->createButton()};
        order.first()->setFocus(Qt::TabFocusReason);
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            QVERIFY2(focus == order[i], qPrintable(QStringLiteral("Tab %1 went to %2 \"%3\"")
                                                       .arg(i)
                                                       .arg(focus ? focus->metaObject()->className() : "nothing")
                                                       .arg(focus ? focus->accessibleName() : QString())));
        }
    }

    // A reply sent from the keyboard, with Send or with Ctrl+Enter in the
    // box, leaves the focus in the reply box (Send is disabled meanwhile),
    // ready for the next reply, after the thread has been fetched again
    // and after a refusal alike. From the box the focus never moves; from
    // Send it moves once, to the box: the thread is fetched again behind
    // it, not behind the loading ring that took the focus and gave it back.
    void replyKeepsTheFocus_data()
    {
        QTest::addColumn<bool>("withSend");
        QTest::addColumn<bool>("refused");
        QTest::newRow("Send") << true << false;
        QTest::newRow("Ctrl+Enter") << false << false;
        QTest::newRow("Send refused") << true << true;
    }
    void replyKeepsTheFocus()
    {
        QFETCH(bool, withSend);
        QFETCH(bool, refused);
        if (refused) m_standin.script(ticketAnswer("/user/ticket/reply", QJsonObject{{"message", "忙"}}, 500, 1));
        auto *detail = new TicketDetailPage(7);
        PageWindow w(detail, QSize(600, 760));
        QApplication::setActiveWindow(w.window());
        QVERIFY(QTest::qWaitForWindowActive(w.window()));
        QTRY_COMPARE(detail->state()->phase(), SupportPhase::data);
        const int fetches = int(m_standin.log(QStringLiteral("/api/v1/user/ticket/fetch")).size());
        QPlainTextEdit *input = detail->replyInput();
        input->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(input, QStringLiteral("thanks"));
        if (withSend) detail->sendButton()->setFocus(Qt::TabFocusReason);
        // Each widget the focus moves to, by its class.
        QStringList moves;
        // Goes before moves does, also when a check returns early.
        QObject watching;
        connect(qApp, &QApplication::focusChanged, &watching, [&moves](QWidget *, QWidget *now) {
                moves << (now ? QString::fromLatin1(now->metaObject()->className()) : QStringLiteral("nothing"));
            });
        if (withSend)
            QTest::keyClick(detail->sendButton(), Qt::Key_Space);
        else
            QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(detail->isSending());
        QTRY_VERIFY(!detail->isSending());
        QObject::disconnect(qApp, nullptr, &watching, nullptr);
        QCOMPARE(moves, withSend ? QStringList{QStringLiteral("QPlainTextEdit")} : QStringList{});
        if (refused) {
            QTRY_VERIFY2(!w.notices.filter(QStringLiteral("Failed to reply")).isEmpty(), qPrintable(w.notices.join('\n')));
            QCOMPARE(input->toPlainText(), QStringLiteral("thanks"));
        } else {
            QCOMPARE(m_standin.log(QStringLiteral("/api/v1/user/ticket/fetch")).size(), fetches + 1);
            QVERIFY(input->toPlainText().isEmpty());
        }
        QCOMPARE(detail->state()->phase(), SupportPhase::data);
        QCOMPARE(QApplication::focusWidget(), input);
    }

    // A reply's outcome, sent or failed, is heard once, with the focus in
    // the reply box.
    void replyOutcomeIsHeardOnce_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("said");
        QTest::newRow("sent") << false << "Reply successful";
        QTest::newRow("failed") << true << "Failed to reply:回复工单失败: 忙";
    }
    void replyOutcomeIsHeardOnce()
    {
        QFETCH(bool, refused);
        QFETCH(QString, said);
        if (refused) m_standin.script(ticketAnswer("/user/ticket/reply", QJsonObject{{"message", "忙"}}, 500, 1));
        auto *detail = new TicketDetailPage(7);
        PageWindow w(detail, QSize(600, 760));
        QApplication::setActiveWindow(w.window());
        QVERIFY(QTest::qWaitForWindowActive(w.window()));
        QTRY_COMPARE(detail->state()->phase(), SupportPhase::data);
        QPlainTextEdit *input = detail->replyInput();
        input->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(input, QStringLiteral("thanks"));
        testsupport::AccessibilityEvents told;
        QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!detail->isSending());
        QTRY_VERIFY(!supporttest::heard(told).filter(QStringLiteral("says: ")).isEmpty());
        testsupport::turnLoop();
        const QStringList heard = supporttest::heard(told);
        QCOMPARE(heard.filter(QStringLiteral("says: ")), QStringList{QStringLiteral("says: ") + said});
        QCOMPARE(heard.last(), QStringLiteral("says: ") + said);
        QCOMPARE(QApplication::focusWidget(), input);
    }

    // The panel answering false is a failure the user hears about: on red
    // from the ticket's own page, as the list's ordinary notice from the list.
    void panelRefusals_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("kind");
        QTest::newRow("close from the detail") << "detailClose" << QStringLiteral("Failed to close ticket") << int(NoticeKind::red);
        QTest::newRow("close from the list") << "listClose" << QStringLiteral("Failed to close ticket")
                                             << int(NoticeKind::ordinary);
        QTest::newRow("create") << "create" << QStringLiteral("创建工单失败") << int(NoticeKind::ordinary);
        QTest::newRow("reply keeps the text") << "reply" << QStringLiteral("Failed to reply") << int(NoticeKind::red);
    }
    void panelRefusals()
    {
        QFETCH(QString, action);
        QFETCH(QString, notice);
        QFETCH(int, kind);
        const auto kindOf = [](const PageWindow &w, const QString &text) { return int(w.posted.at(w.notices.indexOf(text)).kind); };
        const QJsonObject no{{"data", false}};
        m_standin.script(QJsonArray{ticketAnswer("/user/ticket/close", no), ticketAnswer("/user/ticket/save", no),
                                    ticketAnswer("/user/ticket/reply", no)});
        auto *page = new TicketListPage;
        PageWindow w(page);
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        const int fetches = int(m_standin.log(QStringLiteral("/api/v1/user/ticket/fetch")).size());
        if (action == QLatin1String("create")) {
            page->createButton()->click();
            CreateTicketDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = w.find<CreateTicketDialog>()));
            dialog->titleField()->setText(QStringLiteral("t"));
            dialog->contentField()->setText(QStringLiteral("c"));
            dialog->createButton()->click();
        } else if (action == QLatin1String("listClose")) {
            page->closeButtons().first()->click();
            // Confirm the question.
            MaterialButton *confirm = nullptr;
            QTRY_VERIFY([&] {
                for (MaterialButton *b : w.window()->findChildren<MaterialButton *>())
                    if (b->text() == QLatin1String("Confirm") && b->isVisible()) confirm = b;
                return confirm != nullptr;
            }());
            // Filled, beside a text Cancel.
            QCOMPARE(confirm->kind(), MaterialButton::Kind::filled);
            confirm->click();
        } else {
            TicketDetailPage *detail = openDetail(w, page, 7);
            QTRY_COMPARE(detail->state()->phase(), SupportPhase::data);
            if (action == QLatin1String("reply")) {
                detail->replyInput()->setPlainText(QStringLiteral("keep me"));
                detail->sendButton()->click();
            } else {
                static_cast<QAbstractButton *>(detail->closeAction())->click();
            }
            QTRY_VERIFY(w.notices.contains(notice));
            QCOMPARE(kindOf(w, notice), kind);
            // Nothing lost: the view stays, the typed text too.
            QVERIFY(w.find<TicketDetailPage>() == detail);
            if (action == QLatin1String("reply")) QCOMPARE(detail->replyInput()->toPlainText(), QStringLiteral("keep me"));
            return;
        }
        QTRY_VERIFY(w.notices.contains(notice));
        QCOMPARE(kindOf(w, notice), kind);
        QTRY_VERIFY(!page->isClosing() && !page->isCreating());
        // A refusal fetches nothing again.
        QCOMPARE(m_standin.log(QStringLiteral("/api/v1/user/ticket/fetch")).size(), fetches);
    }

    // Two failures then an answer: the thread shows after the two pauses,
    // without an error in between; three failures show the last one.
    void detailRetriesTwice_data()
    {
        QTest::addColumn<int>("failures");
        QTest::newRow("third attempt answers") << 2;
        QTest::newRow("three failures") << 3;
    }
    void detailRetriesTwice()
    {
        QFETCH(int, failures);
        testsupport::WatchedTimeScope time;
        m_standin.script(
            ticketAnswer("/user/ticket/fetch", QJsonObject{{"message", "Exception: 服务器繁忙"}}, 500, failures));
        auto *detail = new TicketDetailPage(7);
        PageWindow w(detail);
        const QString path = QStringLiteral("/api/v1/user/ticket/fetch");
        for (int attempt = 1; attempt < 3; ++attempt) {
            // The failure came in: the page pauses a second before asking again.
            QTRY_VERIFY(time.source.isArmed(1000));
            QCOMPARE(m_standin.log(path).size(), attempt);
            QCOMPARE(detail->state()->phase(), SupportPhase::loading);
            // Nothing is asked before the second has passed.
            time.source.advance(999);
            QVERIFY(time.source.isArmed(1000));
            QCOMPARE(m_standin.log(path).size(), attempt);
            time.source.advance(1);
        }
        QTRY_COMPARE(m_standin.log(path).size(), 3);
        if (failures == 2) {
            QTRY_COMPARE(detail->state()->phase(), SupportPhase::data);
        } else {
            QTRY_COMPARE(detail->state()->phase(), SupportPhase::failed);
            QCOMPARE(detail->state()->failureMessage(), QStringLiteral("服务器繁忙"));
        }
    }

    // Every message shows all its lines, at any width: a short one on one
    // line, a long one wrapped inside its bubble.
    void messagesShowAllTheirLines_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1200;
        QTest::newRow("narrow") << 380;
    }
    void messagesShowAllTheirLines()
    {
        QFETCH(int, width);
        const QString longMessage = QStringLiteral("Open the profile page, press update, wait until the list of "
                                                   "nodes reloads, then choose the fastest node and connect again.");
        const QJsonObject ticket{
            {"id", 7}, {"subject", "Cannot connect"}, {"level", 1}, {"status", 0}, {"created_at", 1704100000},
            {"message", QJsonArray{QJsonObject{{"id", 1}, {"message", "Please update the profile."},
                                               {"created_at", 1704100000}, {"is_me", false}},
                                   QJsonObject{{"id", 2}, {"message", longMessage}, {"created_at", 1704100500},
                                               {"is_me", true}}}}};
        m_standin.setData(QJsonObject{{"panel", QJsonObject{{"user", QJsonObject{{"auth_data", supporttest::kToken}}},
                                                            {"tickets", QJsonArray{ticket}}}}});
        auto *detail = new TicketDetailPage(7);
        PageWindow w(detail, QSize(width, 760));
        QTRY_COMPARE(detail->state()->phase(), SupportPhase::data);
        // Every layout request made so far is handled.
        QCoreApplication::sendPostedEvents();
        QStringList shown;
        for (QLabel *label : detail->thread()->findChildren<QLabel *>()) {
            if (label->text() != QStringLiteral("Please update the profile.") && label->text() != longMessage) continue;
            shown << label->text();
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
            if (width == 1200 && label->text() != longMessage)
                QVERIFY2(label->height() < 2 * label->fontMetrics().lineSpacing(), "a short message on one line");
        }
        QCOMPARE(shown.size(), 2);
        QCOMPARE(detail->thread()->findChildren<QWidget *>(QStringLiteral("messageDivider")).size(), 1);
    }

    // A card shows the last message on two lines at most, the second cut
    // with "…" when more would follow.
    void cardCutsTheLastMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << "Thanks, it works." << 1 << false;
        QTest::newRow("two short lines") << "Thanks.\nIt works." << 2 << false;
        QTest::newRow("many lines") << "one\ntwo\nthree\nfour" << 2 << true;
        QTest::newRow("long paragraph") << QString("word ").repeated(80).trimmed() << 2 << true;
    }
    void cardCutsTheLastMessage()
    {
        QFETCH(QString, message);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        const QJsonObject ticket{{"id", 7}, {"subject", "Cannot connect"}, {"level", 0}, {"status", 1},
                                 {"created_at", 1704100000},
                                 {"message", QJsonArray{QJsonObject{{"id", 1}, {"message", "first"}, {"is_me", true}},
                                                        QJsonObject{{"id", 2}, {"message", message}, {"is_me", false}}}}};
        // The panel's list leaves the messages out; one that sends them is scripted.
        m_standin.script(ticketAnswer("/user/ticket/fetch", QJsonObject{{"data", QJsonArray{ticket}}}));
        auto *page = new TicketListPage;
        PageWindow w(page, QSize(380, 760));
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        QLabel *last = nullptr;
        QTRY_VERIFY((last = page->findChild<QLabel *>(QStringLiteral("lastMessage"))) && last->width() > 0);
        QTRY_COMPARE(int(last->text().split(QLatin1Char('\n')).size()), lines);
        QCOMPARE(last->text().endsWith(QStringLiteral("…")), cut);
        for (const QString &line : last->text().split(QLatin1Char('\n')))
            QVERIFY2(last->fontMetrics().horizontalAdvance(line) <= last->contentsRect().width(), qPrintable(line));
        QVERIFY(last->height() >= lines * last->fontMetrics().lineSpacing());
    }

    // The create form's content box is three lines high from the start, in
    // the language's own script.
    void createFormLineHeights_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("ko") << QStringLiteral("ko");
    }
    void createFormLineHeights()
    {
        QFETCH(QString, language);
        const testsupport::ScopedLanguage scoped(language);
        auto *page = new TicketListPage;
        PageWindow w(page, QSize(400, 600));
        QTRY_COMPARE(page->state()->phase(), SupportPhase::data);
        page->createButton()->click();
        CreateTicketDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = w.find<CreateTicketDialog>()) && dialog->isVisible());
        testsupport::turnLoop();
        const auto lines = [](QPlainTextEdit *e) { return e->viewport()->height() / QFontMetricsF(e->font()).lineSpacing(); };
        QPlainTextEdit *content = dialog->contentField()->editor();
        QVERIFY2(lines(content) >= 3, qPrintable(QString::number(lines(content))));
        // Still three when a line is typed.
        content->setPlainText(QStringLiteral("Nothing prints"));
        testsupport::turnLoop();
        QVERIFY2(lines(content) >= 3, qPrintable(QString::number(lines(content))));
    }

    // The reply box starts one line high and grows with its text up to a
    // few lines; past them it scrolls.
    void replyBoxGrowsWithItsText()
    {
        auto *detail = new TicketDetailPage(7);
        PageWindow w(detail, QSize(600, 760));
        QTRY_COMPARE(detail->state()->phase(), SupportPhase::data);
        QPlainTextEdit *input = detail->replyInput();
        const int one = input->height();
        input->setPlainText(QStringLiteral("a\nb\nc"));
        QTRY_VERIFY(input->height() > one);
        const int three = input->height();
        QCOMPARE(three - one, 2 * input->fontMetrics().lineSpacing());
        input->setPlainText(QStringLiteral("line\n").repeated(30));
        QTRY_VERIFY(input->height() > three);
        QCOMPARE(input->height() - one, 5 * input->fontMetrics().lineSpacing());
        input->clear();
        QTRY_COMPARE(input->height(), one);
    }

    void closedTicketIsReadOnly()
    {
        QJsonObject closed{{"id", 9}, {"subject", "Old"}, {"level", 9}, {"status", 2}, {"created_at", 0},
                           {"message", QJsonArray{}}};
        m_standin.setData(QJsonObject{{"panel", QJsonObject{{"user", QJsonObject{{"auth_data", supporttest::kToken}}},
                                                            {"tickets", QJsonArray{closed}}}}});
        auto *detail = new TicketDetailPage(9);
        PageWindow w(detail);
        QTRY_COMPARE(detail->state()->phase(), SupportPhase::data);
        QVERIFY(!detail->replyBar()->isVisible());
        QVERIFY(!detail->closeAction()->isVisible());
        // No messages: "No ticket" under the header; time 0 is unknown.
        QStringList texts;
        for (QLabel *l : detail->thread()->findChildren<QLabel *>()) texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("No ticket")));
        QVERIFY(texts.contains(QStringLiteral("Unknown time")));
        QVERIFY(texts.contains(QStringLiteral("Priority:未知")));
        QVERIFY(texts.contains(QStringLiteral("已处理")));
        // Holding only text, the thread is a Tab stop (so the keys scroll
        // it), named for what it holds rather than by the page's title.
        QWidget *area = detail->thread()->parentWidget()->parentWidget();
        QVERIFY(area->focusPolicy() & Qt::TabFocus);
        QCOMPARE(QAccessible::queryAccessibleInterface(area)->text(QAccessible::Name), QStringLiteral("Conversation"));
    }

    // The detail closed while its answer is on its way: nothing happens
    // when it arrives (the sanitizers watch for a touch of the freed page).
    void answerAfterCloseIsDropped_data()
    {
        QTest::addColumn<bool>("detail");
        QTest::newRow("list") << false;
        QTest::newRow("detail") << true;
    }
    void answerAfterCloseIsDropped()
    {
        QFETCH(bool, detail);
        // A whole answer: one that a slow machine hands over while the page
        // still stands must not start the detail's retries.
        const QJsonObject ticket{{"id", 7}, {"subject", "Late"}, {"level", 0}, {"status", 0}, {"created_at", 1704100000}};
        m_standin.script(QJsonObject{{"path", "/api/v1/user/ticket/fetch"}, {"delayMs", 300},
                                     {"body", QJsonObject{{"data", detail ? QJsonValue(ticket) : QJsonValue(QJsonArray{ticket})}}}});
        {
            QWidget *page = detail ? static_cast<QWidget *>(new TicketDetailPage(7)) : new TicketListPage;
            PageWindow w(page);
            QTRY_COMPARE(m_standin.log(QStringLiteral("/api/v1/user/ticket/fetch")).size(), 1);
        }
        // The answer has come in, and whatever it set off has run.
        QTRY_COMPARE(apiService().client()->inFlight(), 0);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_standin.log(QStringLiteral("/api/v1/user/ticket/fetch")).size(), 1);
    }
};

DOVRIN_TEST_MAIN(TestTicketPages)
#include "tst_ticket_pages.moc"
