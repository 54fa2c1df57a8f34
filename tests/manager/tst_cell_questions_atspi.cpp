// The real window with a screen reader on the desktop's accessibility bus
// that walks every node of the application and asks each list, table and
// tree it finds about cells outside it: past the last row and column, at
// -1 and far off, by place and by index, as a reader does from counts it
// read before the list changed. The drop-downs' lists are among them,
// closed and open, empty (the register page's hidden e-mail domains) and
// full (a ticket's priority, the withdrawal's method). Every question is
// answered, each within a time that says only when it has certainly failed
// (about a second), with nothing or false; the lists still list and choose
// their choices, and the application is still there to answer. The items of an
// open list are asked the table questions too, which they do not offer:
// each is refused.
#include "support/atspi_listener.h"
#include "support/real_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <optional>

#include "pages/account/form_parts.h"
#include "pages/account/register_page.h"
#include "pages/commission_dialogs.h"
#include "pages/invite_code_page.h"
#include "pages/support/ticket_pages.h"
#include "providers/app.h"
#include "widgets/panel_page_state.h"

namespace tst_cell_questions_atspi {

using testsupport::BusNode;
using testsupport::BusReader;

const QString kConnection = QStringLiteral("dovrin-cell-questions");
const QString kAccessibleIface = QStringLiteral("org.a11y.atspi.Accessible");
const QString kTableIface = QStringLiteral("org.a11y.atspi.Table");
const QString kPropertiesIface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kNoNodePath = QString::fromLatin1(BusReader::kNoNodePath);

// A list node as the reader found it: its size and the names of its cells.
struct AskedList {
    BusNode node;
    int rows = 0;
    int columns = 0;
    QStringList names;
};

// What a reply holds that a reader would take for something there: a true
// flag, a node, an index or an extent.
QString takenForSomething(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<bool>()) return value.toBool() ? QStringLiteral("true") : QString();
    if (value.metaType() == QMetaType::fromType<int>()) return value.toInt() > 0 ? value.toString() : QString();
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument arg = value.value<QDBusArgument>();
        if (arg.currentType() == QDBusArgument::StructureType && arg.currentSignature() == QLatin1String("(so)")) {
            QString service;
            QDBusObjectPath path;
            arg.beginStructure();
            arg >> service >> path;
            arg.endStructure();
            return path.path() == kNoNodePath ? QString() : path.path();
        }
    }
    return {};
}

class CellReader : public BusReader {
public:
    explicit CellReader(const QString &address) : BusReader(address, kConnection) {}

    // Every node offering the table interface.
    QList<BusNode> tableNodes()
    {
        QList<BusNode> tables;
        for (const Found &f : walk())
            if (f.interfaces.contains(kTableIface)) tables << f.node;
        return tables;
    }

    AskedList describe(const BusNode &n)
    {
        AskedList out{n, property(n, kTableIface, QStringLiteral("NRows")).toInt(),
                     property(n, kTableIface, QStringLiteral("NColumns")).toInt(), {}};
        for (int row = 0; row < out.rows && row < 10; ++row) {
            const std::optional<BusNode> cell = reference(ask(n, kTableIface, QStringLiteral("GetAccessibleAt"), {row, 0}));
            out.names << (cell ? property(*cell, kAccessibleIface, QStringLiteral("Name")).toString() : QString());
        }
        return out;
    }

    // The cell questions about places outside the node. What answered with
    // something there is listed; a question not answered at all too.
    QStringList askOutside(const AskedList &list)
    {
        const int rows = list.rows;
        const int columns = list.columns;
        QList<std::pair<QString, QVariantList>> questions;
        const QList<QPoint> places{{0, rows}, {columns, 0}, {-1, -1}, {1000, 1000}};
        for (const QPoint &p : places)
            for (const char *method : {"IsSelected", "GetRowExtentAt", "GetColumnExtentAt", "GetAccessibleAt", "GetIndexAt"})
                questions.append({QString::fromLatin1(method), {p.y(), p.x()}});
        for (const int index : {-1, rows * columns, 1000})
            for (const char *method : {"GetRowColumnExtentsAtIndex", "GetRowAtIndex", "GetColumnAtIndex"})
                questions.append({QString::fromLatin1(method), {index}});
        for (const int row : {rows, -1, 1000})
            for (const char *method : {"IsRowSelected", "GetRowHeader", "GetRowDescription"})
                questions.append({QString::fromLatin1(method), {row}});
        for (const int column : {columns, -1, 1000})
            for (const char *method : {"IsColumnSelected", "GetColumnHeader", "GetColumnDescription"})
                questions.append({QString::fromLatin1(method), {column}});

        QList<testsupport::BusQuestion> asked;
        for (const auto &[method, args] : questions) asked.append({kTableIface, method, args});
        const QList<QDBusMessage> replies = askInTurn(list.node, asked);
        QStringList wrong;
        for (qsizetype i = 0; i < replies.size(); ++i) {
            const QDBusMessage &reply = replies[i];
            const QString what = asked[i].describe();
            if (unanswered(reply)) {
                wrong << what + QStringLiteral(": no answer");
                continue;
            }
            if (reply.type() == QDBusMessage::ErrorMessage) continue;
            QVariantList values = reply.arguments();
            // Extents at an index: whether the bridge found a cell object
            // (it takes any it is given), then the cell's row, column, extents
            // and whether it is selected, which must say there is none.
            if (questions[i].first == QLatin1String("GetRowColumnExtentsAtIndex") && !values.isEmpty()) values.removeFirst();
            if (questions[i].first.endsWith(QLatin1String("Description"))) continue;
            for (const QVariant &value : values)
                if (const QString found = takenForSomething(value); !found.isEmpty()) wrong << what + QStringLiteral(": ") + found;
        }
        return wrong;
    }

    // The table questions asked of each of a list's items, which offer no
    // table: each must be refused. What was answered is listed.
    QStringList askItems(const BusNode &list)
    {
        QStringList wrong;
        const QList<BusNode> items = references(ask(list, kAccessibleIface, QStringLiteral("GetChildren")));
        const QList<std::pair<QString, QVariantList>> questions{
            {QStringLiteral("GetAccessibleAt"), {0, 0}},
            {QStringLiteral("IsSelected"), {0, 0}},
            {QStringLiteral("GetRowExtentAt"), {0, 0}},
            {QStringLiteral("GetColumnExtentAt"), {0, 0}},
            {QStringLiteral("GetIndexAt"), {0, 0}},
            {QStringLiteral("GetRowColumnExtentsAtIndex"), {0}},
            {QStringLiteral("GetRowAtIndex"), {0}},
            {QStringLiteral("IsRowSelected"), {0}},
            {QStringLiteral("GetRowHeader"), {0}},
            {QStringLiteral("GetColumnDescription"), {0}},
            {QStringLiteral("GetSelectedRows"), {}},
            {QStringLiteral("AddRowSelection"), {0}},
        };
        for (const BusNode &item : items) {
            QList<testsupport::BusQuestion> asked;
            for (const auto &[method, args] : questions) asked.append({kTableIface, method, args});
            for (const char *property : {"NRows", "NColumns", "Caption", "NSelectedRows"})
                asked.append({kPropertiesIface, QStringLiteral("Get"), {kTableIface, QString::fromLatin1(property)}});
            const QList<QDBusMessage> replies = askInTurn(item, asked);
            for (qsizetype i = 0; i < replies.size(); ++i) {
                if (unanswered(replies[i])) wrong << item.path + QStringLiteral(": no answer to ") + asked[i].describe();
                else if (replies[i].type() != QDBusMessage::ErrorMessage) wrong << item.path + QStringLiteral(" answered ") + asked[i].describe();
            }
        }
        if (items.isEmpty()) wrong << list.path + QStringLiteral(": no items");
        return wrong;
    }
};

} // namespace tst_cell_questions_atspi

using namespace tst_cell_questions_atspi;
using testsupport::shownChild;

class TestCellQuestionsSpeech : public QObject {
    Q_OBJECT
    testsupport::RealWindow m_window;
    std::unique_ptr<Application> &m_app = m_window.app;
    std::unique_ptr<CellReader> m_reader;

    HomePage *home() const { return m_window.home(); }
    bool settled() const { return m_window.settled(); }

    // Asks every list the walk finds; `box`'s own list must be among them,
    // listing its choices, the chosen one selected while it is open.
    void askEveryList(const QString &where, QComboBox *box)
    {
        QVERIFY(QTest::qWaitFor([this] { return settled(); }, testsupport::kWaitLimitMs));
        const QList<BusNode> tables = m_reader->tableNodes();
        QStringList choices;
        for (int i = 0; i < box->count(); ++i) choices << box->itemText(i);
        bool found = false;
        QStringList wrong;
        for (const BusNode &n : tables) {
            const AskedList list = m_reader->describe(n);
            if (list.rows == box->count() && list.columns == 1 && list.names == choices) found = true;
            for (const QString &w : m_reader->askOutside(list)) wrong << where + QStringLiteral(": ") + w;
            // Still there to answer.
            QCOMPARE(m_reader->ask(n, kAccessibleIface, QStringLiteral("GetRoleName")).type(), QDBusMessage::ReplyMessage);
        }
        QVERIFY2(found, qPrintable(QStringLiteral("%1: the drop-down's list (%2) among %3 lists")
                                       .arg(where, choices.join(QStringLiteral(", ")))
                                       .arg(tables.size())));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        QVERIFY(m_app->isVisible());
    }

    // The drop-down asked closed, then open with its choice selected, then
    // closed again.
    void askClosedAndOpen(const QString &where, QComboBox *box)
    {
        askEveryList(where + QStringLiteral(", closed"), box);
        if (QTest::currentTestFailed()) return;
        box->showPopup();
        QTRY_VERIFY_WITH_TIMEOUT(box->view()->isVisible(), testsupport::kWaitLimitMs);
        askEveryList(where + QStringLiteral(", open"), box);
        if (QTest::currentTestFailed()) return;
        const QList<BusNode> tables = m_reader->tableNodes();
        bool chosen = false;
        for (const BusNode &n : tables) {
            const QDBusMessage reply = m_reader->ask(n, kTableIface, QStringLiteral("IsSelected"), {box->currentIndex(), 0});
            const AskedList list = m_reader->describe(n);
            if (list.rows == box->count() && reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool())
                chosen = true;
        }
        QVERIFY2(chosen, qPrintable(where + QStringLiteral(": the choice is not selected in the open list")));
        QStringList choices;
        for (int i = 0; i < box->count(); ++i) choices << box->itemText(i);
        for (const BusNode &n : tables) {
            const AskedList list = m_reader->describe(n);
            if (list.rows != box->count() || list.names != choices) continue;
            const QStringList wrong = m_reader->askItems(n);
            QVERIFY2(wrong.isEmpty(), qPrintable(where + QStringLiteral(": ") + wrong.join(QStringLiteral("; "))));
            QCOMPARE(m_reader->ask(n, kAccessibleIface, QStringLiteral("GetRoleName")).type(), QDBusMessage::ReplyMessage);
        }
        box->hidePopup();
        QTRY_VERIFY_WITH_TIMEOUT(!box->view()->isVisible(), testsupport::kWaitLimitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString skip;
        QString failure;
        const QString address = testsupport::accessibilityBusAddress(&skip, &failure);
        if (!skip.isEmpty()) QSKIP(qPrintable(skip));
        QVERIFY2(!address.isEmpty(), qPrintable(failure));
        m_reader = std::make_unique<CellReader>(address);
        QVERIFY(m_reader->connected());
        QVERIFY(m_window.open(QSize(1280, 800)));
    }

    void cleanupTestCase()
    {
        m_window.close();
        m_reader.reset();
    }

    // Before signing in: the register page, whose e-mail domains are a
    // hidden drop-down with nothing in it until the panel names some.
    void registerPageLists()
    {
        auto *login = qobject_cast<LoginPage *>(m_app->navigator()->topPage());
        QVERIFY(login);
        login->registerButton()->click();
        RegisterPage *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = shownChild<RegisterPage>(m_app.get())) && settled() && !page->isLoadingConfig(),
                                 testsupport::kWaitLimitMs);
        QCOMPARE(page->suffixBox()->count(), 0);
        askEveryList(QStringLiteral("register page"), page->suffixBox());
        if (QTest::currentTestFailed()) return;
        formparts::closePage(page);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->navigator()->topPage() == login && settled(), testsupport::kWaitLimitMs);
        QVERIFY(m_window.signIn());
        QTRY_VERIFY_WITH_TIMEOUT(settled() && !isMobileViewProvider.read(), testsupport::kWaitLimitMs);
    }

    void ticketFormLists()
    {
        QVERIFY(home());
        auto *tickets = m_window.openFromAccount<TicketListPage>(QStringLiteral("myTickets"));
        QVERIFY(tickets);
        QTRY_COMPARE_WITH_TIMEOUT(tickets->state()->phase(), PanelPageState::Phase::data, testsupport::kWaitLimitMs);
        tickets->createButton()->click();
        CreateTicketDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownChild<CreateTicketDialog>(m_app.get())) && settled(), testsupport::kWaitLimitMs);
        QCOMPARE(dialog->priorityBox()->count(), 3);
        askClosedAndOpen(QStringLiteral("ticket form"), dialog->priorityBox());
        if (QTest::currentTestFailed()) return;
        QVERIFY(m_window.closeToHome(dialog));
    }

    void withdrawDialogLists()
    {
        QVERIFY(home());
        auto *invite = m_window.openFromAccount<InviteCodePage>(QStringLiteral("inviteCodeManagement"));
        QVERIFY(invite);
        QTRY_COMPARE_WITH_TIMEOUT(invite->state()->phase(), PanelPageState::Phase::data, testsupport::kWaitLimitMs);
        invite->withdrawButton()->click();
        WithdrawDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownChild<WithdrawDialog>(m_app.get())) && settled(), testsupport::kWaitLimitMs);
        QVERIFY(dialog->methodBox()->count() >= 2);
        askClosedAndOpen(QStringLiteral("withdraw dialog"), dialog->methodBox());
        if (QTest::currentTestFailed()) return;
        QVERIFY(m_window.closeToHome(dialog));
    }
};

DOVRIN_TEST_MAIN(TestCellQuestionsSpeech)
#include "tst_cell_questions_atspi.moc"
