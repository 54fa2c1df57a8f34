// The real window with a screen reader on the desktop's accessibility bus
// that walks every node of the application and asks each text the text
// questions (every boundary, at, before and after offsets -1, 0, the caret,
// the length, past it, far off and at both ends of the integers; ranges to
// the end and beyond; the ranges within a box) and questions whose
// arguments do not fit, asks every node the questions of the interfaces it
// does not offer (a drop-down's items the table's) and every node the user
// cannot type into the editing questions, on the sign-in page with an
// e-mail typed, the ticket form with its priority open and shut, and a
// notice in its dialog and in the notice centre. Every question is answered within a time that says only when it
// has certainly failed; the answers hold what the text holds there or
// nothing; the refused questions are refused; no text and no name changed;
// the fields the user types into take exactly the text given; and the
// application is still there to answer.
#include "support/atspi_listener.h"
#include "support/real_window.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <climits>

#include "pages/support/notice_page.h"
#include "pages/support/ticket_pages.h"
#include "views/dashboard/dashboard_view.h"
#include "widgets/notice_dialog.h"
#include "widgets/panel_page_state.h"
#include "widgets/rich_content.h"

namespace tst_text_questions_atspi {

using testsupport::BusNode;
using testsupport::BusReader;

const QString kConnection = QStringLiteral("dovrin-text-questions");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kEditableText = QStringLiteral("org.a11y.atspi.EditableText");
const QString kTable = QStringLiteral("org.a11y.atspi.Table");
const QString kValue = QStringLiteral("org.a11y.atspi.Value");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// at-spi2's boundaries: a character, the starts and ends of words,
// sentences and lines.
constexpr uint kBoundaries = 7;
constexpr uint kWordStart = 1;
// at-spi2's states a text is typed into by.
constexpr uint kEditableState = 7;
constexpr uint kReadOnlyState = 43;

const QString kNoticeBody = QStringLiteral(
    "<p>Tonight from 22:00 the servers restart. Expect a short break, about ten minutes.</p>"
    "<p>Nothing needs doing on your side.</p>");

// One question: its interface, method and arguments.
struct Question {
    QString iface;
    QString method;
    QVariantList args;

    QString describe() const
    {
        QStringList shown;
        for (const QVariant &a : args) shown << a.toString();
        return method + QStringLiteral("(") + shown.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
};

Question getProperty(const QString &iface, const QString &name)
{
    return {kProperties, QStringLiteral("Get"), {iface, name}};
}

// A reply, or why it is not one: no answer within the limit is not an
// answer; any other error is.
bool unanswered(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::InvalidMessage
           || (reply.type() == QDBusMessage::ErrorMessage
               && (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
                   || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout")
                   || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Disconnected")));
}

// What a node said it was before and after the questions.
struct Seen {
    QString name;
    QString text;
};

class TextReader : public BusReader {
public:
    explicit TextReader(const QString &address) : BusReader(address, kConnection, testsupport::kWaitLimitMs) {}

    // The questions asked together, their answers in order; none when one
    // went unanswered (listed in `wrong`).
    QList<QDBusMessage> askAll(const BusNode &n, const QList<Question> &questions, const QString &where, QStringList *wrong)
    {
        QList<QDBusPendingCall> calls;
        for (const Question &q : questions) calls << send(n, q.iface, q.method, q.args);
        finished(calls);
        QList<QDBusMessage> replies;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const QDBusMessage reply = calls[i].isFinished() ? calls[i].reply() : QDBusMessage();
            if (unanswered(reply)) {
                *wrong << where + QStringLiteral(" ") + n.path + QStringLiteral(": no answer to ") + questions[i].describe();
                return {};
            }
            replies << reply;
        }
        return replies;
    }

    Seen seen(const BusNode &n, bool text)
    {
        Seen s;
        s.name = property(n, kAccessible, QStringLiteral("Name")).toString();
        if (text) s.text = ask(n, kText, QStringLiteral("GetText"), {0, -1}).arguments().value(0).toString();
        return s;
    }

    // The text questions a screen reader may ask, at every offset that
    // matters. `wrong` lists what was not answered, or answered with what
    // the text does not hold there.
    void askText(const BusNode &n, const QString &where, QStringList *wrong)
    {
        const QString text = ask(n, kText, QStringLiteral("GetText"), {0, -1}).arguments().value(0).toString();
        const int length = property(n, kText, QStringLiteral("CharacterCount")).toInt();
        const int caret = property(n, kText, QStringLiteral("CaretOffset")).toInt();
        // A password field tells its length, not its text.
        const bool hidden = text.isEmpty() && length > 0;
        const QString here = where + QStringLiteral(" ") + n.path + QStringLiteral(" \"") + text.left(20) + QStringLiteral("\": ");
        if (!hidden && text.size() != length) {
            *wrong << here + QStringLiteral("%1 characters, told %2").arg(text.size()).arg(length);
            return;
        }
        if (caret < 0 || caret > length) *wrong << here + QStringLiteral("caret at %1").arg(caret);

        const QList<int> offsets{-1, 0, caret, length, length + 1, 1000000, INT_MIN, INT_MAX};
        QList<Question> questions;
        for (const char *method : {"GetTextAtOffset", "GetTextBeforeOffset", "GetTextAfterOffset"})
            for (uint boundary = 0; boundary < kBoundaries; ++boundary)
                for (const int offset : offsets)
                    questions.append({kText, QString::fromLatin1(method), {offset, QVariant::fromValue(boundary)}});
        const qsizetype boundaryQuestions = questions.size();
        const QList<std::pair<int, int>> ranges{{0, -1}, {0, INT_MAX}, {INT_MIN, INT_MAX}, {length, 0}, {-5, 3}, {length + 1, INT_MAX}};
        for (const auto &[from, to] : ranges) questions.append({kText, QStringLiteral("GetText"), {from, to}});
        for (const auto &[from, to] : ranges)
            for (const uint coordinates : {0u, 1u})
                questions.append({kText, QStringLiteral("GetRangeExtents"), {from, to, QVariant::fromValue(coordinates)}});
        for (const int offset : offsets) {
            questions.append({kText, QStringLiteral("GetCharacterAtOffset"), {offset}});
            questions.append({kText, QStringLiteral("GetCharacterExtents"), {offset, QVariant::fromValue(1u)}});
            questions.append({kText, QStringLiteral("GetAttributes"), {offset}});
            questions.append({kText, QStringLiteral("GetAttributeRun"), {offset, true}});
            questions.append({kText, QStringLiteral("GetAttributeValue"), {offset, QStringLiteral("family-name")}});
            questions.append({kText, QStringLiteral("GetSelection"), {offset}});
        }
        for (const uint coordinates : {0u, 1u}) {
            questions.append({kText,
                              QStringLiteral("GetBoundedRanges"),
                              {0, 0, INT_MAX, INT_MAX, QVariant::fromValue(coordinates), QVariant::fromValue(0u),
                               QVariant::fromValue(0u)}});
            questions.append({kText,
                              QStringLiteral("GetBoundedRanges"),
                              {INT_MIN, INT_MIN, INT_MAX, INT_MAX, QVariant::fromValue(coordinates), QVariant::fromValue(2u),
                               QVariant::fromValue(2u)}});
            questions.append({kText, QStringLiteral("GetOffsetAtPoint"), {INT_MIN, INT_MIN, QVariant::fromValue(coordinates)}});
            questions.append({kText, QStringLiteral("GetOffsetAtPoint"), {INT_MAX, INT_MAX, QVariant::fromValue(coordinates)}});
        }
        questions.append({kText, QStringLiteral("GetNSelections"), {}});
        questions.append({kText, QStringLiteral("GetDefaultAttributeSet"), {}});

        const QList<QDBusMessage> replies = askAll(n, questions, where, wrong);
        if (replies.isEmpty()) return;
        for (qsizetype i = 0; i < replies.size(); ++i) {
            const Question &q = questions[i];
            const QDBusMessage &reply = replies[i];
            if (reply.type() != QDBusMessage::ReplyMessage) {
                *wrong << here + q.describe() + QStringLiteral(" refused: ") + reply.errorMessage();
                continue;
            }
            const QVariantList values = reply.arguments();
            if (i < boundaryQuestions) {
                const QString said = values.value(0).toString();
                const int start = values.value(1).toInt();
                const int end = values.value(2).toInt();
                const bool none = start == -1 && end == -1;
                const bool inText = start >= 0 && start <= end && end <= length;
                int offset = q.args[0].toInt();
                if (offset == -1) offset = length;
                const bool within = q.method != QLatin1String("GetTextAtOffset") || offset < 0 || offset > length
                                    || (start <= offset && offset <= end);
                if ((none && !said.isEmpty()) || (!none && (!inText || !within))
                    || (!none && said != (hidden ? QString() : text.mid(start, end - start))))
                    *wrong << here + q.describe() + QStringLiteral(" -> \"%1\" %2..%3").arg(said).arg(start).arg(end);
            } else if (q.method == QLatin1String("GetText")) {
                const QString said = values.value(0).toString();
                const bool whole = q.args[0].toInt() <= 0 && (q.args[1].toInt() == -1 || q.args[1].toInt() >= length);
                if ((whole && said != text) || !text.contains(said))
                    *wrong << here + q.describe() + QStringLiteral(" -> \"%1\"").arg(said);
            }
        }

        // The caret and the selection moved by offsets outside the text:
        // answered, and the caret stays within it.
        const QList<Question> moves{
            {kText, QStringLiteral("SetCaretOffset"), {INT_MAX}},
            {kText, QStringLiteral("SetCaretOffset"), {INT_MIN}},
            {kText, QStringLiteral("SetCaretOffset"), {length + 1}},
            {kText, QStringLiteral("SetSelection"), {0, INT_MIN, INT_MAX}},
            {kText, QStringLiteral("SetSelection"), {0, length + 1, -5}},
            {kText, QStringLiteral("AddSelection"), {0, INT_MAX}},
            {kText, QStringLiteral("RemoveSelection"), {INT_MAX}},
            {kText, QStringLiteral("GetSelection"), {0}},
        };
        for (const QDBusMessage &reply : askAll(n, moves, where, wrong))
            if (reply.type() != QDBusMessage::ReplyMessage) *wrong << here + QStringLiteral("refused: ") + reply.errorMessage();
        const int moved = property(n, kText, QStringLiteral("CaretOffset")).toInt();
        if (moved < 0 || moved > length) *wrong << here + QStringLiteral("caret moved to %1").arg(moved);
    }

    // The questions of the interfaces a node does not offer: each refused.
    void askNotOffered(const BusNode &n, const QStringList &interfaces, const QString &where, QStringList *wrong)
    {
        QList<Question> questions;
        if (!interfaces.contains(kText)) {
            questions.append({kText, QStringLiteral("GetTextAtOffset"), {0, QVariant::fromValue(kWordStart)}});
            questions.append({kText, QStringLiteral("GetRangeExtents"), {0, INT_MAX, QVariant::fromValue(0u)}});
            questions.append(getProperty(kText, QStringLiteral("CharacterCount")));
        }
        if (!interfaces.contains(kTable)) {
            questions.append({kTable, QStringLiteral("GetAccessibleAt"), {0, 0}});
            questions.append({kTable, QStringLiteral("IsSelected"), {0, 0}});
            questions.append({kTable, QStringLiteral("GetRowColumnExtentsAtIndex"), {0}});
            questions.append({kTable, QStringLiteral("GetColumnExtentAt"), {0, 0}});
            questions.append(getProperty(kTable, QStringLiteral("NRows")));
        }
        if (!interfaces.contains(kValue)) questions.append(getProperty(kValue, QStringLiteral("CurrentValue")));
        const QList<QDBusMessage> replies = askAll(n, questions, where, wrong);
        for (qsizetype i = 0; i < replies.size(); ++i)
            if (replies[i].type() != QDBusMessage::ErrorMessage)
                *wrong << where + QStringLiteral(" ") + n.path + QStringLiteral(" answered ") + questions[i].iface
                              + QStringLiteral(".") + questions[i].describe();
    }

    // Questions whose arguments do not fit, and properties no interface
    // has (the bridge reads a property as a method of that name, with the
    // arguments where the method's would be): each refused.
    void askMalformed(const BusNode &n, const QString &where, QStringList *wrong)
    {
        const QList<Question> questions{
            {kText, QStringLiteral("GetTextAtOffset"), {}},
            {kText, QStringLiteral("GetBoundedRanges"), {0, 0}},
            {kText, QStringLiteral("GetText"), {QStringLiteral("0"), QStringLiteral("-1")}},
            {kEditableText, QStringLiteral("InsertText"), {0}},
            {kTable, QStringLiteral("IsSelected"), {}},
            {kProperties, QStringLiteral("GetAll"), {kText}},
            {kProperties, QStringLiteral("Get"), {kAccessible}},
            getProperty(kText, QStringLiteral("BoundedRanges")),
            {kProperties, QStringLiteral("Set"), {kEditableText, QStringLiteral("TextContents"), QVariant::fromValue(QDBusVariant(QStringLiteral("ZZZ")))}},
        };
        const QList<QDBusMessage> replies = askAll(n, questions, where, wrong);
        for (qsizetype i = 0; i < replies.size(); ++i)
            if (replies[i].type() != QDBusMessage::ErrorMessage)
                *wrong << where + QStringLiteral(" ") + n.path + QStringLiteral(" answered ") + questions[i].iface
                              + QStringLiteral(".") + questions[i].describe();
    }

    // Whether the node says the user types there: editable, not read-only.
    bool saysEditable(const BusNode &n)
    {
        const QDBusMessage reply = ask(n, kAccessible, QStringLiteral("GetState"));
        const QList<uint> words = qdbus_cast<QList<uint>>(reply.arguments().value(0));
        const auto has = [&words](uint state) {
            return state / 32 < uint(words.size()) && ((words[state / 32] >> (state % 32)) & 1u);
        };
        return has(kEditableState) && !has(kReadOnlyState);
    }

    // The editing questions, with a length in bytes past the text: refused
    // where the user cannot type.
    void askEditing(const BusNode &n, int length, const QString &where, QStringList *wrong)
    {
        const QList<Question> questions{
            {kEditableText, QStringLiteral("InsertText"), {0, QStringLiteral("EDITED-BY-AT"), length + 200}},
            {kEditableText, QStringLiteral("DeleteText"), {0, INT_MAX}},
            {kEditableText, QStringLiteral("DeleteText"), {0, length}},
            {kEditableText, QStringLiteral("SetTextContents"), {QStringLiteral("ZZZ")}},
            {kEditableText, QStringLiteral("CutText"), {0, length}},
            {kEditableText, QStringLiteral("PasteText"), {0}},
        };
        const QList<QDBusMessage> replies = askAll(n, questions, where, wrong);
        for (qsizetype i = 0; i < replies.size(); ++i)
            if (replies[i].type() != QDBusMessage::ErrorMessage)
                *wrong << where + QStringLiteral(" ") + n.path + QStringLiteral(" answered ") + questions[i].describe();
    }
};

} // namespace tst_text_questions_atspi

using namespace tst_text_questions_atspi;
using testsupport::shownChild;

class TestTextQuestionsSpeech : public QObject {
    Q_OBJECT
    testsupport::RealWindow m_window;
    std::unique_ptr<Application> &m_app = m_window.app;
    std::unique_ptr<TextReader> m_reader;

    bool settled() const { return m_window.settled(); }

    // Every node asked: texts the text questions, every node the questions
    // of what it does not offer, every node the user cannot type into the
    // editing questions. Nothing said changes, and the application answers.
    void askEveryNode(const QString &where)
    {
        QVERIFY(QTest::qWaitFor([this] { return settled(); }, testsupport::kWaitLimitMs));
        QGuiApplication::clipboard()->setText(QStringLiteral("PASTED-BY-AT"));
        // The application's root first, then every node below it.
        const QList<BusReader::Found> nodes = m_reader->walk();
        QVERIFY(!nodes.isEmpty());
        int texts = 0;
        QHash<QString, Seen> before;
        for (const BusReader::Found &f : nodes) before.insert(f.node.path, m_reader->seen(f.node, f.interfaces.contains(kText)));
        QStringList wrong;
        for (const BusReader::Found &f : nodes) {
            if (!f.interfaces.contains(kText) || wrong.size() > 20) continue;
            ++texts;
            m_reader->askText(f.node, where, &wrong);
            m_reader->askMalformed(f.node, where, &wrong);
        }
        for (const BusReader::Found &f : nodes) {
            if (wrong.size() > 20) break;
            m_reader->askNotOffered(f.node, f.interfaces, where, &wrong);
            // A read-only text is asked whatever interfaces it lists.
            if (!f.interfaces.contains(kEditableText) || !m_reader->saysEditable(f.node))
                m_reader->askEditing(f.node, before.value(f.node.path).text.size(), where, &wrong);
        }
        for (const BusReader::Found &f : nodes) {
            const Seen now = m_reader->seen(f.node, f.interfaces.contains(kText));
            const Seen was = before.value(f.node.path);
            if (now.name != was.name || now.text != was.text)
                wrong << where + QStringLiteral(" ") + f.node.path
                             + QStringLiteral(": \"%1\" \"%2\" became \"%3\" \"%4\"").arg(was.name, was.text, now.name, now.text);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 20).join(QStringLiteral("\n"))));
        QVERIFY2(texts > 0, qPrintable(where + QStringLiteral(": no text among %1 nodes").arg(nodes.size())));
        QCOMPARE(m_reader->ask(nodes.first().node, kAccessible, QStringLiteral("GetRoleName")).type(), QDBusMessage::ReplyMessage);
        QVERIFY(m_app->isVisible());
    }

    // The text node that says `text`.
    std::optional<BusNode> textNode(const QString &text)
    {
        for (const BusReader::Found &f : m_reader->walk())
            if (f.interfaces.contains(kText)
                && m_reader->ask(f.node, kText, QStringLiteral("GetText"), {0, -1}).arguments().value(0).toString() == text)
                return f.node;
        return std::nullopt;
    }

    // "日本語" inserted at the end of a field the user types into, with its
    // length in bytes, as at-spi2 gives it: exactly that text goes in.
    void insertJapanese(const QString &typed, const std::function<QString()> &fieldText)
    {
        const std::optional<BusNode> node = textNode(typed);
        QVERIFY2(node, qPrintable(QStringLiteral("no text node says \"%1\"").arg(typed)));
        const QString japanese = QStringLiteral("日本語");
        const QDBusMessage reply = m_reader->ask(*node, kEditableText, QStringLiteral("InsertText"),
                                                 {int(typed.size()), japanese, int(japanese.toUtf8().size())});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(fieldText(), typed + japanese);
        const QDBusMessage longer =
            m_reader->ask(*node, kEditableText, QStringLiteral("InsertText"), {0, QStringLiteral("Z"), 200});
        QCOMPARE(longer.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(fieldText(), QStringLiteral("Z") + typed + japanese);
        // Outside the text nothing is done, and the answer says so.
        for (const auto &[method, args] : QList<std::pair<QString, QVariantList>>{
                 {QStringLiteral("InsertText"), {INT_MAX, QStringLiteral("Z"), 1}},
                 {QStringLiteral("DeleteText"), {0, INT_MAX}},
                 {QStringLiteral("DeleteText"), {INT_MIN, 3}}}) {
            const QDBusMessage outside = m_reader->ask(*node, kEditableText, method, args);
            QCOMPARE(outside.type(), QDBusMessage::ReplyMessage);
            QVERIFY2(!outside.arguments().value(0).toBool(), qPrintable(method));
        }
        QCOMPARE(fieldText(), QStringLiteral("Z") + typed + japanese);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString skip;
        QString failure;
        const QString address = testsupport::accessibilityBusAddress(&skip, &failure);
        if (!skip.isEmpty()) QSKIP(qPrintable(skip));
        QVERIFY2(!address.isEmpty(), qPrintable(failure));
        m_reader = std::make_unique<TextReader>(address);
        QVERIFY(m_reader->connected());
        QVERIFY(m_window.open(QSize(1280, 800)));
    }

    void cleanupTestCase()
    {
        m_window.close();
        m_reader.reset();
    }

    // The word at the caret after typing an e-mail, then everything.
    void signInPage()
    {
        auto *login = qobject_cast<LoginPage *>(m_app->navigator()->topPage());
        QVERIFY(login);
        QLineEdit *email = login->emailField()->edit();
        const QString typed = QStringLiteral("probe@example.com");
        email->setFocus();
        QTest::keyClicks(email, typed);
        QCOMPARE(email->text(), typed);
        QCOMPARE(email->cursorPosition(), int(typed.size()));

        const std::optional<BusNode> node = textNode(typed);
        QVERIFY(node);
        const QDBusMessage word = m_reader->ask(*node, kText, QStringLiteral("GetTextAtOffset"),
                                                {int(typed.size()), QVariant::fromValue(kWordStart)});
        QCOMPARE(word.type(), QDBusMessage::ReplyMessage);
        const QString said = word.arguments().value(0).toString();
        QVERIFY2(!said.isEmpty() && typed.endsWith(said) && word.arguments().value(2).toInt() == typed.size(), qPrintable(said));

        askEveryNode(QStringLiteral("sign-in page"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(email->text(), typed);
        insertJapanese(typed, [email] { return email->text(); });
        QVERIFY(m_window.signIn());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), testsupport::kWaitLimitMs);
    }

    void noticeDialog()
    {
        QVERIFY(m_window.home());
        showNoticeDialog(m_window.home(), QStringLiteral("Maintenance"), kNoticeBody);
        NoticeDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownChild<NoticeDialog>(m_app.get())) && settled(), testsupport::kWaitLimitMs);
        const QString body = dialog->body()->toPlainText();
        askEveryNode(QStringLiteral("notice dialog"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(dialog->body()->toPlainText(), body);
        QPointer<NoticeDialog> guarded(dialog);
        OverlayRoute::closeFrom(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!guarded && settled(), testsupport::kWaitLimitMs);
    }

    void noticeCentre()
    {
        QVERIFY(m_window.navigateTo(PageLabel::dashboard));
        auto *dashboard = m_window.home()->findChild<DashboardView *>();
        QVERIFY(dashboard);
        dashboard->noticeButton()->click();
        NoticePage *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = shownChild<NoticePage>(m_app.get())) && settled(), testsupport::kWaitLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(page->state()->phase(), PanelPageState::Phase::data, testsupport::kWaitLimitMs);
        QVERIFY(!page->notices().isEmpty());
        page->toggleExpanded(0);
        RichContentView *body = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((body = shownChild<RichContentView>(page)) && settled(), testsupport::kWaitLimitMs);
        const QString said = body->toPlainText();
        askEveryNode(QStringLiteral("notice centre"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(body->toPlainText(), said);
        QVERIFY(m_window.closeToHome(page));
    }

    void ticketForm()
    {
        auto *tickets = m_window.openFromAccount<TicketListPage>(QStringLiteral("myTickets"));
        QVERIFY(tickets);
        QTRY_COMPARE_WITH_TIMEOUT(tickets->state()->phase(), PanelPageState::Phase::data, testsupport::kWaitLimitMs);
        tickets->createButton()->click();
        CreateTicketDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownChild<CreateTicketDialog>(m_app.get())) && settled(), testsupport::kWaitLimitMs);
        QPlainTextEdit *subject = dialog->titleField()->editor();
        const QString typed = QStringLiteral("Cannot connect. It stopped today");
        subject->setFocus();
        QTest::keyClicks(subject, typed);
        QCOMPARE(subject->toPlainText(), typed);
        askEveryNode(QStringLiteral("ticket form"));
        if (QTest::currentTestFailed()) return;

        QComboBox *box = dialog->priorityBox();
        QStringList choices;
        for (int i = 0; i < box->count(); ++i) choices << box->itemText(i);
        box->showPopup();
        QTRY_VERIFY_WITH_TIMEOUT(box->view()->isVisible(), testsupport::kWaitLimitMs);
        askEveryNode(QStringLiteral("ticket form, priority open"));
        if (QTest::currentTestFailed()) return;
        QStringList now;
        for (int i = 0; i < box->count(); ++i) now << box->itemText(i);
        QCOMPARE(now, choices);
        box->hidePopup();
        QTRY_VERIFY_WITH_TIMEOUT(!box->view()->isVisible(), testsupport::kWaitLimitMs);

        insertJapanese(typed, [subject] { return subject->toPlainText(); });
        QVERIFY(m_window.closeToHome(dialog));
    }
};

DOVRIN_TEST_MAIN(TestTextQuestionsSpeech)
#include "tst_text_questions_atspi.moc"
