// The orders list, invite codes and commissions against the stand-in
// panel: every order state, cancel without a question, paying an open
// order, a code created and its QR code saved and decoded, the statistics
// of a short list, and a withdrawal and a transfer with their failures.
#include "commerce_fixture.h"
#include "support/test_support.h"
#include "support/watched_clock.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>

#include "common/commerce_rules.h"
#include "common/picker.h"
#include "fragments/orders_fragment.h"
#include "manager/status_manager.h"
#include "pages/commission_dialogs.h"
#include "pages/invite_code_page.h"
#include "pages/payment_page.h"
#include "widgets/form_field.h"
#include "widgets/panel_page_state.h"
#include "widgets/refresh_action.h"

// Named, not anonymous: the test class holds these as members.
namespace orders_invite_test {

QJsonObject listOrder(const QString &tradeNo, int status, qint64 total, QJsonValue discount = QJsonValue::Null)
{
    return QJsonObject{{"trade_no", tradeNo}, {"plan_id", 1}, {"period", status == 4 ? "reset_price" : "month_price"},
                       {"total_amount", total}, {"discount_amount", discount}, {"status", status},
                       {"created_at", 1704081000}, {"paid_at", status == 3 ? QJsonValue(1704081600) : QJsonValue::Null},
                       {"plan", QJsonObject{{"id", 1}, {"name", "Basic plan"}}}};
}

// Save dialogs that answer with a path in the test's folder, or cancel.
class ScriptedSaveDialogs : public platform::FileDialogs {
public:
    QString answer;
    QStringList suggested;
    QCoro::Task<std::optional<QString>> openFile(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString startDir, QString name) override
    {
        Q_UNUSED(startDir);
        suggested << name;
        if (answer.isEmpty()) co_return std::nullopt;
        // A copy: co_return of a member moves from it.
        const QString path = answer;
        co_return path;
    }
};

} // namespace orders_invite_test
using namespace orders_invite_test;

class TestOrdersInvite : public QObject {
    Q_OBJECT
    StandinProcess m_standin;
    ScriptedSaveDialogs m_dialogs;

private Q_SLOTS:
    void initTestCase()
    {
        signInAtStandin(m_standin);
        platform::picker().setDialogs(&m_dialogs);
    }
    void init()
    {
        resetCommerce(m_standin);
        m_dialogs.answer.clear();
        m_dialogs.suggested.clear();
    }
    void cleanup() { testsupport::turnLoop(); }

    void ordersEveryState()
    {
        m_standin.setPanel({{"orders", QJsonArray{listOrder("T0", 0, 1490, 500), listOrder("T1", 1, 1500),
                                                  listOrder("T2", 2, 1500), listOrder("T3", 3, 1500),
                                                  listOrder("T4", 4, 500), listOrder("T5", 5, 1500),
                                                  listOrder("T-1", -1, 1500)}}});
        CommerceWindow w(OrdersFragment::buildPage());
        auto *orders = w.stack->topPage()->findChild<OrdersFragment *>();
        QTRY_COMPARE(orders->state()->phase(), PanelPageState::Phase::data);
        QCOMPARE(orders->orders().size(), 7);
        for (const QString &t : {"T0", "T1", "T2", "T3", "T4", "T5", "T-1"}) {
            QWidget *card = orders->card(t);
            QVERIFY2(card, qPrintable(t));
            const bool open = t == QLatin1String("T0");
            QCOMPARE(card->findChild<QAbstractButton *>("pay") != nullptr, open);
            QCOMPARE(card->findChild<QAbstractButton *>("cancel") != nullptr, open);
        }
        // A screen reader hears each order's status, which its chip paints.
        for (int status = 0; status <= 5; ++status) {
            const QString said = AppLocalizations::lookup(commerce::statusKey(status));
            QVERIFY(!said.isEmpty());
            QVERIFY2(testsupport::findAccessible(orders->card(QStringLiteral("T%1").arg(status)), QAccessible::StaticText, said),
                     qPrintable(said));
        }
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(w.stack->topPage());
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(w.stack->topPage(), "ru");
        shoot(w, "orders-1200-light");

        // A tap on the trade number copies it alone; a screen reader hears
        // so, not only the number.
        auto *tradeNo = orders->card("T3")->findChild<QAbstractButton *>("tradeNo");
        QCOMPARE(testsupport::accessibleNamed(orders->card("T3"), QStringLiteral("Copy Trade number: T3")).size(), 1);
        tradeNo->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("T3"));
        QVERIFY(commerceRecord().hasNotice("Order number copied to clipboard"));

        // Paying an open order: its total plus discount is the price before the coupon.
        orders->card("T0")->findChild<QAbstractButton *>("pay")->click();
        PaymentPage *payment = nullptr;
        QTRY_VERIFY((payment = w.top<PaymentPage>()) != nullptr);
        QCOMPARE(payment->tradeNo(), QStringLiteral("T0"));
        QTRY_COMPARE(payment->view(), PaymentPage::View::content);
        QVERIFY(payment->summaryRows().contains("Original price ¥19.90"));
    }

    // The copied trade number is told for a second. The cards are raised:
    // a shadow darkens the page under each one's lower edge.
    void copiedNumberToldForASecond()
    {
        ManualTimeScope time;
        commerceui::setNotifier({});
        const auto recordAgain = qScopeGuard([] { recordNotices(); });
        m_standin.setPanel({{"orders", QJsonArray{listOrder("T3", 3, 1500)}}});
        auto *stack = new PageStack;
        stack->setRoot(OrdersFragment::buildPage());
        StatusManager manager(stack);
        manager.resize(1000, 700);
        manager.show();
        auto *orders = stack->topPage()->findChild<OrdersFragment *>();
        QTRY_COMPARE(orders->state()->phase(), PanelPageState::Phase::data);

        auto *card = qobject_cast<TintBox *>(orders->card("T3"));
        QVERIFY(card);
        const QImage drawn = manager.grab().toImage();
        const QRect box(card->mapTo(&manager, card->boxRect().topLeft()), card->boxRect().size());
        const QColor under = drawn.pixelColor(box.center().x(), box.bottom() + 2);
        const QColor beside = drawn.pixelColor(box.left() - 6, box.bottom() + 2);
        QVERIFY2(under.lightness() < beside.lightness(), qPrintable(under.name() + " on " + beside.name()));

        orders->card("T3")->findChild<QAbstractButton *>("tradeNo")->click();
        QCOMPARE(manager.queue()->messages().size(), 1);
        QCOMPARE(manager.queue()->messages().first().text, QStringLiteral("Order number copied to clipboard"));
        time.source.advance(999);
        QCOMPARE(manager.queue()->messages().size(), 1);
        time.source.advance(1);
        QVERIFY(manager.queue()->messages().isEmpty());
    }

    // Cancel asks nothing: the request goes at once, and only that order's
    // button is busy while it runs.
    void cancelAtOnce()
    {
        m_standin.setPanel({{"orders", QJsonArray{listOrder("T0", 0, 1490), listOrder("T9", 0, 900)}}});
        CommerceWindow w(OrdersFragment::buildPage());
        auto *orders = w.stack->topPage()->findChild<OrdersFragment *>();
        QTRY_COMPARE(orders->state()->phase(), PanelPageState::Phase::data);
        orders->card("T0")->findChild<QAbstractButton *>("cancel")->click();
        QVERIFY(!OverlayHost::of(&w)->topRoute());
        QVERIFY(orders->isCancelling("T0"));
        QVERIFY(!orders->isCancelling("T9"));
        QTRY_VERIFY(commerceRecord().hasNotice("Order canceled successfully"));
        QCOMPARE(m_standin.log("/api/v1/user/order/cancel").size(), 1);
        QTRY_COMPARE(orders->state()->phase(), PanelPageState::Phase::data);
        QTRY_COMPARE(orders->orders().first().status, qint64(2));
        QVERIFY(!orders->card("T0")->findChild<QAbstractButton *>("cancel"));

        // A refusal leaves the order as it was.
        m_standin.script(QJsonObject{{"path", "/api/v1/user/order/cancel"}, {"body", QJsonObject{{"data", false}}},
                                     {"times", 1}});
        orders->card("T9")->findChild<QAbstractButton *>("cancel")->click();
        QVERIFY(!OverlayHost::of(&w)->topRoute());
        QTRY_VERIFY(commerceRecord().hasNotice("Order cancel failed, please try again later"));
        QTRY_VERIFY(!orders->isCancelling("T9"));
        QCOMPARE(orders->orders().last().status, qint64(0));
    }

    void ordersFailure()
    {
        m_standin.script(QJsonObject{{"path", "/api/v1/user/order/fetch"}, {"status", 500},
                                     {"body", QJsonObject{{"message", "维护中"}}}});
        CommerceWindow w(OrdersFragment::buildPage());
        auto *orders = w.stack->topPage()->findChild<OrdersFragment *>();
        QTRY_COMPARE(orders->state()->phase(), PanelPageState::Phase::failed);
        QCOMPARE(orders->errorText(), QStringLiteral("Failed to get order info: 维护中"));
        m_standin.reset();
        m_standin.setPanel({{"orders", QJsonArray{}}});
        detachTask(orders->handleRefresh());
        QVERIFY(orders->isRefreshing());
        QTRY_COMPARE(orders->state()->phase(), PanelPageState::Phase::empty);
        QTRY_VERIFY(!orders->isRefreshing());
    }

    // A code created, its QR code saved as a PNG and decoded back to the link.
    void inviteCodeSavedAndDecoded()
    {
        m_standin.setPanel({{"invite", QJsonObject{{"codes", QJsonArray{}}, {"stat", QJsonArray{2}}}}});
        CommerceWindow w(new InviteCodePage);
        auto *page = w.top<InviteCodePage>();
        QTRY_COMPARE(page->state()->phase(), PanelPageState::Phase::data);
        // A short statistics list: the missing entries read 0.
        QCOMPARE(page->statTexts().mid(page->user() ? 2 : 0),
                 (QStringList{"2", "0%", "¥0.00", "¥0.00"}));
        // The refresh waits until the records tab has been visited once and
        // its load has ended.
        QVERIFY(!page->refreshAction()->button()->isEnabled());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(page);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(page, "ru");

        m_standin.setPanel({{"newInviteCode", "../../ev il"}});
        page->createButton()->click();
        // Within 3 s of the last accepted press nothing is sent.
        detachTask(page->createInviteCode());
        QVERIFY(commerceRecord().hasNotice("Do not create invitation codes frequently"));
        QTRY_VERIFY(commerceRecord().hasNotice("Invitation code created successfully"));
        QTRY_COMPARE(page->state()->phase(), PanelPageState::Phase::data);
        QCOMPARE(page->inviteData()->codes.size(), 1);
        const QString code = page->inviteData()->codes.first().code;
        QCOMPARE(code, QStringLiteral("../../ev il"));
        QCOMPARE(m_standin.log("/api/v1/user/invite/save").size(), 1);
        shoot(w, "invite-1200-light");

        InviteQrDialog *dialog = page->showQrCode(code);
        QTRY_VERIFY(dialog->isVisible());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(dialog);
        QCOMPARE(dialog->link(), m_standin.origin() + "/#/register?code=" + code);
        QTemporaryDir dir;
        m_dialogs.answer = dir.path() + "/saved.png";
        shoot(w, "invite-qr-1200-light");
        dialog->saveButton()->click();
        QTRY_VERIFY(commerceRecord().hasNotice(appLocalizations().save() + "成功"));
        QCOMPARE(m_dialogs.suggested, QStringList{"invite_code_evil.png"});
        const QImage saved(m_dialogs.answer);
        QCOMPARE(saved.size(), QSize(696, 696));
        QProcess zbar;
        zbar.start("zbarimg", {"--raw", "-q", m_dialogs.answer});
        QVERIFY(zbar.waitForFinished(testsupport::kWaitLimitMs));
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), dialog->link());

        // Cancelled: the save reads as failed.
        m_dialogs.answer.clear();
        InviteQrDialog *again = page->showQrCode(code);
        QTRY_VERIFY(again->isVisible());
        again->saveButton()->click();
        QTRY_VERIFY(commerceRecord().hasNotice(appLocalizations().save() + "失败"));

        // Not writable (a file stands where its folder would be made): the
        // notice says which file and why, unlike a cancel.
        QFile blocker(dir.path() + "/file");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_dialogs.answer = dir.path() + "/file/invite.png";
        InviteQrDialog *unwritable = page->showQrCode(code);
        QTRY_VERIFY(unwritable->isVisible());
        unwritable->saveButton()->click();
        const QString told = appLocalizations().save() + "失败: The file " + m_dialogs.answer
                             + " could not be written: Not a directory";
        QTRY_VERIFY2(commerceRecord().hasNotice(told), qPrintable(commerceRecord().notices.join('\n')));
        QTRY_VERIFY(!openOverlay<InviteQrDialog>(&w));

        // The records load on the first visit of their tab.
        QVERIFY(!page->records());
        QVERIFY(!page->refreshAction()->button()->isEnabled());
        page->tabs()->setCurrentIndex(1);
        QTRY_VERIFY(page->records().has_value());
        QCOMPARE(page->records()->data.size(), 1);
        QTRY_VERIFY(page->refreshAction()->button()->isEnabled());
    }

    // Creating a code from the keyboard: the page loads again and is built
    // anew, and the keyboard user stays where they were, on the create
    // button and at the same place of the scrolled page, or on Retry when
    // the creation failed.
    void createKeepsKeyboardPlace_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("created") << false;
        QTest::newRow("failed") << true;
    }
    void createKeepsKeyboardPlace()
    {
        QFETCH(bool, fails);
        // Low enough that the create button lies below the first screen.
        CommerceWindow w(new InviteCodePage, 400, 420);
        auto *page = w.top<InviteCodePage>();
        QTRY_COMPARE(page->state()->phase(), PanelPageState::Phase::data);
        auto *scroll = qobject_cast<QScrollArea *>(page->state()->dataView());
        QVERIFY(scroll);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        page->transferButton()->setFocus(Qt::TabFocusReason);
        page->createButton()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(scroll->verticalScrollBar()->value() > 0);
        const int scrolled = scroll->verticalScrollBar()->value();
        if (fails)
            m_standin.script(QJsonObject{{"path", "/api/v1/user/invite/save"}, {"status", 500},
                                         {"body", QJsonObject{{"message", "维护中"}}}, {"times", 1}});
        QTest::keyClick(page->createButton(), Qt::Key_Space);
        if (fails) {
            QTRY_COMPARE(page->state()->phase(), PanelPageState::Phase::failed);
            QTRY_COMPARE(QApplication::focusWidget(), page->state()->retryButton());
            return;
        }
        QTRY_VERIFY(commerceRecord().hasNotice("Invitation code created successfully"));
        QTRY_COMPARE(page->state()->phase(), PanelPageState::Phase::data);
        QCOMPARE(page->inviteData()->codes.size(), 2);
        QVERIFY(page->createButton());
        QTRY_COMPARE(QApplication::focusWidget(), page->createButton());
        // The button is whole in view, where the page stood before.
        QCOMPARE(scroll->verticalScrollBar()->value(), scrolled);
        const QRect button(page->createButton()->mapTo(scroll->viewport(), QPoint()), page->createButton()->size());
        QVERIFY(scroll->viewport()->rect().contains(button));
        shoot(w, "invite-created-from-keyboard-400");
    }

    void withdrawal()
    {
        // The 2 s guard between presses measures on this clock, which moves
        // only while nothing is asked of the panel.
        testsupport::WatchedTimeScope time;
        CommerceWindow w(new InviteCodePage);
        auto *page = w.top<InviteCodePage>();
        QTRY_COMPARE(page->state()->phase(), PanelPageState::Phase::data);
        QVERIFY(page->withdrawButton()->isEnabled());
        const qint64 pressedAt = time.source.nowMs();
        page->withdrawButton()->click();
        // A second press within 2 s of the accepted one is refused.
        detachTask(page->handleWithdraw());
        QVERIFY(commerceRecord().hasNotice(appLocalizations().operationTooFrequent()));
        WithdrawDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openOverlay<WithdrawDialog>(&w)) != nullptr);
        // The dialog's opening transition runs to its end.
        for (OverlayRoute *r : OverlayHost::of(&w)->routes())
            for (int frames = 0; r->animation()->isAnimating() && frames < 100; ++frames) time.source.advance(16);
        QVERIFY(page->withdrawButton()->isBusy());
        QCOMPARE(dialog->methodBox()->count(), 2);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(dialog);
        shoot(w, "withdraw-1200-light");
        dialog->accountField()->setText("   ");
        dialog->confirmButton()->click();
        QCOMPARE(dialog->accountField()->error(), QStringLiteral("Please input the collection account"));
        QVERIFY(m_standin.log("/api/v1/user/ticket/withdraw").isEmpty());

        m_standin.script(QJsonObject{{"path", "/api/v1/user/ticket/withdraw"}, {"status", 500}, {"times", 1}});
        dialog->methodBox()->setCurrentIndex(1);
        dialog->accountField()->setText("T-address");
        dialog->confirmButton()->click();
        QTRY_VERIFY(!dialog->isSubmitting());
        const QString failed = commerceRecord().notices.last();
        QVERIFY2(failed.startsWith("The withdrawal application failed: ") && !failed.contains(": :"), qPrintable(failed));
        // The dialog stays with what was chosen and typed.
        QCOMPARE(openOverlay<WithdrawDialog>(&w), dialog);
        QCOMPARE(dialog->methodBox()->currentText(), QStringLiteral("USDT"));

        dialog->confirmButton()->click();
        QTRY_VERIFY(commerceRecord().hasNotice(appLocalizations().withdrawSubmit()));
        const QJsonArray sent = m_standin.log("/api/v1/user/ticket/withdraw");
        QCOMPARE(sent.last()["form"].toArray(), (QJsonArray{QJsonArray{"withdraw_account", "T-address"},
                                                            QJsonArray{"withdraw_method", "USDT"}}));
        QTRY_VERIFY(!page->withdrawButton()->isBusy());
        // The page has loaded again after the withdrawal.
        QTRY_COMPARE(page->state()->phase(), PanelPageState::Phase::data);
        QTRY_COMPARE(apiService().client()->inFlight(), 0);

        // No method offered: no dialog. A press less than 2 s after the
        // accepted one is refused although its dialog has closed; 2 s after
        // it, the press is taken.
        m_standin.setPanel({{"withdrawConfig", QJsonObject{{"withdraw_methods", QJsonArray{}}}}});
        time.source.advance(pressedAt + 1999 - time.source.nowMs());
        const qsizetype refusals = commerceRecord().notices.count(appLocalizations().operationTooFrequent());
        detachTask(page->handleWithdraw());
        QCOMPARE(commerceRecord().notices.count(appLocalizations().operationTooFrequent()), refusals + 1);
        time.source.advance(1);
        detachTask(page->handleWithdraw());
        QTRY_VERIFY(commerceRecord().hasNotice(appLocalizations().disableWithdraw()));
    }

    void transfer()
    {
        CommerceWindow w(new InviteCodePage);
        auto *page = w.top<InviteCodePage>();
        QTRY_COMPARE(page->state()->phase(), PanelPageState::Phase::data);
        QCOMPARE(page->user()->commissionBalance, qint64(1500));
        page->transferButton()->click();
        TransferDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openOverlay<TransferDialog>(&w)) != nullptr);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(dialog);
        // Typed, only the digits and blanks go in.
        QTest::keyClicks(dialog->amountField()->edit(), "abc-1 ");
        QCOMPARE(dialog->amountField()->text(), QStringLiteral("1 "));
        // Set all at once, what is not a whole number of at least 1 is refused.
        for (const char *typed : {"0", "-5", "abc"}) {
            dialog->amountField()->setText(typed);
            dialog->confirmButton()->click();
            QCOMPARE(commerceRecord().notices.last(), appLocalizations().pleaseInputAmount());
        }
        dialog->amountField()->setText("16");
        dialog->confirmButton()->click();
        QCOMPARE(commerceRecord().notices.last(), appLocalizations().amountMoreThanBalance());
        QVERIFY(m_standin.log("/api/v1/user/transfer").isEmpty());

        m_standin.script(QJsonObject{{"path", "/api/v1/user/transfer"}, {"status", 400},
                                     {"body", QJsonObject{{"message", "余额不足"}}}, {"times", 1}});
        dialog->amountField()->setText(" 5 ");
        dialog->confirmButton()->click();
        QTRY_VERIFY(!dialog->isSubmitting());
        const QString failed = commerceRecord().notices.last();
        QVERIFY2(failed.startsWith("Transfer failed: ") && failed.endsWith("余额不足") && !failed.contains(": :"),
                 qPrintable(failed));
        QCOMPARE(openOverlay<TransferDialog>(&w), dialog);

        dialog->confirmButton()->click();
        QTRY_VERIFY(commerceRecord().hasNotice(appLocalizations().transferSuccess()));
        QCOMPARE(m_standin.log("/api/v1/user/transfer").last()["form"].toArray(),
                 (QJsonArray{QJsonArray{"transfer_amount", "500"}}));
        // The page loads again: the balances moved.
        QTRY_COMPARE(page->user()->commissionBalance, qint64(1000));
        QCOMPARE(page->user()->balance, qint64(1750));
    }
};

DOVRIN_TEST_MAIN(TestOrdersInvite)
#include "tst_orders_invite.moc"
