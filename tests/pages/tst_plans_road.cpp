// The road of buying against the stand-in panel: the catalogue, plan
// detail with a coupon, the order, the payment page paying by address and
// by QR code, the status check and the subscription loaded again; and the
// mended cases (no cancel after a failed check, no refresh claimed after a
// failed load, checkout addresses only over http(s), a choice that left
// the offer is not bought).
#include "commerce_fixture.h"
#include "support/test_support.h"
#include "support/theme_support.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QJsonObject>
#include <QScopeGuard>

#include "common/timer_source.h"
#include "fragments/plans_fragment.h"
#include "manager/status_manager.h"
#include "pages/payment_dialog.h"
#include "pages/payment_page.h"
#include "pages/plan_detail_page.h"
#include "providers/payment.h"
#include "views/dashboard/user_subscription_card.h"
#include "widgets/buttons.h"
#include "widgets/form_field.h"
#include "widgets/panel_page_state.h"
#include "widgets/qr_code_view.h"
#include "widgets/refresh_action.h"
#include "widgets/rich_content.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

namespace {

QJsonObject roadPlan(int id, const QString &name, QJsonObject prices)
{
    QJsonObject p{{"id", id}, {"group_id", 1}, {"transfer_enable", 100}, {"device_limit", 3}, {"name", name},
                  {"show", true}, {"renew", true}, {"content", "<p>Fast <strong>nodes</strong></p>"},
                  {"created_at", 1700000000}, {"updated_at", 1700000000}};
    for (auto it = prices.begin(); it != prices.end(); ++it) p.insert(it.key(), it.value());
    return p;
}

QJsonArray roadMethods()
{
    return QJsonArray{
        QJsonObject{{"id", 1}, {"name", "Alipay"}, {"payment", "AlipayF2F"}, {"icon", QJsonValue::Null},
                    {"checkout_type", 1}},
        QJsonObject{{"id", 2}, {"name", "WeChat Pay"}, {"payment", "WechatPay"}, {"icon", QJsonValue::Null},
                    {"handling_fee_percent", "2.5"}, {"handling_fee_fixed", 100}, {"checkout_type", 0}},
    };
}

QStringList requestPaths(StandinProcess &standin, const QString &path)
{
    QStringList forms;
    for (const QJsonValue &e : standin.log(path)) {
        QStringList fields;
        for (const QJsonValue &f : e["form"].toArray()) fields << f[0].toString() + "=" + f[1].toString();
        forms << fields.join('&');
    }
    return forms;
}

} // namespace

class TestPlansRoad : public QObject {
    Q_OBJECT
    StandinProcess m_standin;

    // From the catalogue to the payment page of a new order with the coupon.
    PaymentPage *orderWithCoupon(CommerceWindow &w)
    {
        auto *plans = w.top<PlansFragment>();
        [&] { QTRY_COMPARE(plans->state()->phase(), PanelPageState::Phase::data); }();
        BusyButton *buy = plans->buyButton(1);
        if (!buy) return nullptr;
        buy->click();
        PlanDetailPage *detail = nullptr;
        [&] { QTRY_VERIFY((detail = w.top<PlanDetailPage>()) != nullptr); }();
        // The subscription arrives; this user may not buy the traffic reset.
        [&] { QTRY_COMPARE(detail->selectedType(), std::optional<QString>("month_price")); }();
        [&] { QTRY_COMPARE(detail->options().size(), 3); }();
        [&] { DOVRIN_VERIFY_ACCESSIBLE_NAMES(w.stack->topPage()); }();
        // The stand-in's plan is called "Standard", an English text too.
        [&] { DOVRIN_VERIFY_FOLLOWS_LANGUAGE_BUT(w.stack->topPage(), "ru", QStringList{"Standard"}); }();
        detail->couponField()->setText(" TEN ");
        detail->checkButton()->click();
        [&] { QTRY_VERIFY(detail->coupon().has_value()); }();
        if (detail->amountToPayText() != QStringLiteral("¥13.50")) return nullptr;
        shoot(w, QStringLiteral("plan-detail-1200-light"));
        detail->buyButton()->click();
        PaymentPage *payment = nullptr;
        [&] { QTRY_VERIFY((payment = w.top<PaymentPage>()) != nullptr); }();
        [&] { QTRY_COMPARE(payment->view(), PaymentPage::View::content); }();
        [&] { QTRY_VERIFY(payment->detail().has_value()); }();
        return payment;
    }

private Q_SLOTS:
    void initTestCase() { signInAtStandin(m_standin); }
    void init()
    {
        resetCommerce(m_standin);
        m_standin.setPanel({{"checkout", QJsonValue::Null}, {"paymentMethods", roadMethods()}});
    }
    void cleanup() { testsupport::turnLoop(); }

    // Which plans each tab lists, and the page's empty and failed states.
    void catalogue()
    {
        m_standin.setPanel({{"plans", QJsonArray{roadPlan(1, "Monthly", {{"month_price", 1500}, {"onetime_price", 9000}}),
                                                 roadPlan(2, "Top-up", {{"reset_price", 500}}),
                                                 roadPlan(3, "Free", {}),
                                                 roadPlan(4, "Forever", {{"onetime_price", 30000}})}}});
        CommerceWindow w(new PlansFragment);
        auto *plans = w.top<PlansFragment>();
        QTRY_COMPARE(plans->state()->phase(), PanelPageState::Phase::data);
        QCOMPARE(plans->shownPlanIds(), (QList<qint64>{1, 2, 3, 4}));
        plans->tabs()->setCurrentIndex(1);
        QCOMPARE(plans->shownPlanIds(), (QList<qint64>{1}));
        plans->tabs()->setCurrentIndex(2);
        QCOMPARE(plans->shownPlanIds(), (QList<qint64>{2, 4}));
        // A screen reader hears each plan's content after its heading, once.
        QVERIFY(testsupport::findAccessible(plans, QAccessible::StaticText, QStringLiteral("Fast nodes")));
        QCOMPARE(testsupport::accessibleNamed(plans, appLocalizations().planContent()).size(), 2);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(plans);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(plans, "ru");

        m_standin.setPanel({{"plans", QJsonArray{}}});
        detachTask(plans->handleRefresh());
        QVERIFY(plans->isRefreshing());
        QTRY_COMPARE(plans->state()->phase(), PanelPageState::Phase::empty);
        // The refresh stays held a moment after its fetch.
        QVERIFY(plans->isRefreshing());
        QTRY_VERIFY(!plans->isRefreshing());

        m_standin.script(QJsonObject{{"path", "/api/v1/user/plan/fetch"}, {"status", 500}, {"body", "down"}});
        detachTask(plans->fetchPlans());
        QTRY_COMPARE(plans->state()->phase(), PanelPageState::Phase::failed);
        // The label, then the panel client's own words straight after it.
        const Result<PlanResponse> failed = QCoro::waitFor(apiService().fetchPlans());
        QVERIFY(failed.isError());
        QCOMPARE(plans->state()->failureMessage(), QStringLiteral("Failed to get plan detail") + failed.message);
    }

    // A plan whose detail cannot be fetched: the label, a colon and the
    // panel client's words straight after it; the plan can be bought again.
    void planInfoFailureAfterItsLabel()
    {
        const QString path = QStringLiteral("/api/v1/user/plan/fetch");
        CommerceWindow w(new PlansFragment);
        auto *plans = w.top<PlansFragment>();
        QTRY_COMPARE(plans->state()->phase(), PanelPageState::Phase::data);
        const QJsonObject refusal{{"path", path}, {"status", 500}, {"body", QJsonObject{{"message", "套餐已下架"}}},
                                  {"times", 1}};
        m_standin.script(refusal);
        const Result<QJsonObject> failed = QCoro::waitFor(apiService().fetchPlanDetail(1));
        QVERIFY(failed.isError());
        m_standin.script(refusal);
        BusyButton *buy = plans->buyButton(1);
        buy->click();
        QTRY_COMPARE(commerceRecord().notices, QStringList{QStringLiteral("Failed to get plan info:") + failed.message});
        // On the theme's error colour.
        QVERIFY(commerceRecord().kinds == QList<NoticeKind>{NoticeKind::error});
        QVERIFY(!buy->isBusy());
        QVERIFY(!w.top<PlanDetailPage>());
    }

    // A plan's description is the panel's HTML as written (no Markdown read
    // into it), in the descriptions' own sizes: 14 px on a wide page, 13 px
    // on a narrow one, paragraphs 2 px apart.
    void descriptionAsWritten_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("paragraph");
        QTest::newRow("html, wide") << "<p>Fast <strong>nodes</strong></p><ul><li>Many</li></ul>" << 1200
                                    << "Fast nodes\nMany" << 14 << true;
        QTest::newRow("html, narrow") << "<p>Fast <strong>nodes</strong></p><ul><li>Many</li></ul>" << 380
                                      << "Fast nodes\nMany" << 13 << true;
        QTest::newRow("markdown marks stay") << "**Fast** nodes" << 1200 << "**Fast** nodes" << 14 << false;
    }
    void descriptionAsWritten()
    {
        QFETCH(QString, content);
        QFETCH(int, width);
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        QFETCH(bool, paragraph);
        QJsonObject plan = roadPlan(1, "Monthly", {{"month_price", 1500}});
        plan.insert("content", content);
        m_standin.setPanel({{"plans", QJsonArray{plan}}});
        CommerceWindow w(new PlansFragment, width, 760);
        auto *plans = w.top<PlansFragment>();
        QTRY_COMPARE(plans->state()->phase(), PanelPageState::Phase::data);
        RichContentView *view = nullptr;
        for (RichContentView *v : plans->findChildren<RichContentView *>())
            if (v->isVisibleTo(plans)) view = v;
        QVERIFY(view);
        QCOMPARE(view->toPlainText(), text);
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it)
                QCOMPARE(it.fragment().charFormat().intProperty(QTextFormat::FontPixelSize), pixelSize);
            // A paragraph keeps its own small gap, and every line its height.
            if (paragraph && !block.textList()) QCOMPARE(block.blockFormat().bottomMargin(), 2.0);
            QCOMPARE(block.blockFormat().lineHeight(), 120.0);
        }
    }

    // Plan, coupon, order, payment by address, status paid, subscription again.
    void payByAddress()
    {
        const qint64 expiryBefore = 1893456000;
        auto *card = new UserSubscriptionCard;
        auto *root = new QWidget;
        auto *col = new QVBoxLayout(root);
        col->addWidget(card);
        auto *plans = new PlansFragment;
        col->addWidget(plans, 1);
        CommerceWindow w(root);
        QTRY_COMPARE(card->view(), UserSubscriptionCard::View::data);
        QTRY_COMPARE(plans->state()->phase(), PanelPageState::Phase::data);
        NoticeCounter payments(paymentSuccessNotifierProvider);

        plans->buyButton(1)->click();
        PlanDetailPage *detail = nullptr;
        QTRY_VERIFY((detail = w.top<PlanDetailPage>()) != nullptr);
        QTRY_COMPARE(detail->options().size(), 3); // month, quarter, year
        QTRY_COMPARE(detail->selectedType(), std::optional<QString>("month_price"));
        detail->couponField()->setText("NOPE");
        detail->checkButton()->click();
        QTRY_VERIFY(!detail->isCheckingCoupon());
        QCOMPARE(detail->couponField()->error(), QStringLiteral("Failed to check coupon"));
        detail->couponField()->setText(" TEN ");
        detail->checkButton()->click();
        QTRY_VERIFY(detail->coupon().has_value());
        QCOMPARE(detail->amountToPayText(), QStringLiteral("¥13.50"));
        detail->buyButton()->click();
        PaymentPage *payment = nullptr;
        QTRY_VERIFY((payment = w.top<PaymentPage>()) != nullptr);
        QCOMPARE(requestPaths(m_standin, "/api/v1/user/order/save"),
                 QStringList{"period=month_price&plan_id=1&coupon_code=TEN"});
        QTRY_COMPARE(payment->view(), PaymentPage::View::content);
        QTRY_VERIFY(payment->detail().has_value());
        QCOMPARE(payment->detail()->totalAmount, qint64(1350));
        QCOMPARE(payment->detail()->status, qint64(0));
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(payment);
        DOVRIN_VERIFY_FOLLOWS_LANGUAGE(payment, "ru");

        payment->selectMethod(1);
        QCOMPARE(payment->payButton()->text(), QStringLiteral("Pay now ¥13.50"));
        shoot(w, QStringLiteral("payment-1200-light"));
        payment->payButton()->click();
        PaymentDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openOverlay<PaymentDialog>(&w)) != nullptr);
        QVERIFY(!dialog->isQrMode());
        QCOMPARE(commerceRecord().opened.size(), 1);
        const QUrl address = commerceRecord().opened.first();
        QCOMPARE(address.path(), QStringLiteral("/pay/2024020112000002"));
        QVERIFY(commerceRecord().hasNotice(appLocalizations().redirectingToPayment()));
        // The browser has it: no address to copy.
        QVERIFY(!dialog->addressLabel());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(dialog);

        // Not paid yet: the dialog says so and stays.
        dialog->paidButton()->click();
        QTRY_VERIFY(!dialog->statusMessage().isEmpty());
        QCOMPARE(dialog->statusMessage(), QStringLiteral("Order to be paid"));
        shoot(w, QStringLiteral("payment-dialog-confirm-1200-light"));

        QCOMPARE(visit(address), 200);
        dialog->paidButton()->click();
        QTRY_COMPARE(payments.count, 1);
        QTRY_COMPARE(w.stack->depth(), 1);
        QTRY_VERIFY(!openOverlay<PaymentDialog>(&w));
        // The card heard of it and loaded the renewed subscription.
        QTRY_VERIFY(subscribeInfoProvider.read() && subscribeInfoProvider.read()->expiredAt
                                     && *subscribeInfoProvider.read()->expiredAt > expiryBefore);
        QTRY_VERIFY(commerceRecord().hasNotice(appLocalizations().buySuccess()));
        QVERIFY(commerceRecord().kindOf(appLocalizations().buySuccess()) == NoticeKind::green);
    }

    // The same road paid by scanning the code: it decodes to the payment address.
    void payByQrCode()
    {
        CommerceWindow w(new PlansFragment);
        NoticeCounter payments(paymentSuccessNotifierProvider);
        PaymentPage *payment = orderWithCoupon(w);
        QVERIFY(payment);
        payment->selectMethod(2);
        // 1350 + 2.5 % (34) + 100 fixed.
        QCOMPARE(payment->finalPayAmount(), qint64(1484));
        QCOMPARE(payment->feeLine(2), QStringLiteral("Handling amount:2.5% + ¥1.00"));
        payment->payButton()->click();
        PaymentDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openOverlay<PaymentDialog>(&w)) != nullptr);
        QVERIFY(dialog->isQrMode());
        QVERIFY(dialog->qrView() && dialog->qrView()->isEncoded());
        shoot(w, QStringLiteral("payment-dialog-qr-1200-light"));
        const QString scanned = scanQr(*dialog->qrView()->matrix());
        QCOMPARE(scanned, m_standin.url("/pay/2024020112000002"));
        QVERIFY(commerceRecord().opened.isEmpty());
        // Not paid yet: a notice says so and the code stays to be scanned.
        dialog->paidButton()->click();
        QTRY_VERIFY(commerceRecord().hasNotice(appLocalizations().orderPaidWaiting()));
        QCOMPARE(openOverlay<PaymentDialog>(&w), dialog);
        QTRY_VERIFY(!dialog->paidButton()->isBusy());

        QCOMPARE(visit(QUrl(scanned)), 200);
        dialog->paidButton()->click();
        QTRY_COMPARE(payments.count, 1);
        QTRY_COMPARE(w.stack->depth(), 1);
    }

    // The whole purchase with the accessibility actions alone, as a screen
    // reader drives it: the period and the method are options that their
    // action chooses, not check boxes that flip without choosing.
    void buyWithAccessibilityActions()
    {
        CommerceWindow w(new PlansFragment);
        auto *plans = w.top<PlansFragment>();
        QTRY_COMPARE_WITH_TIMEOUT(plans->state()->phase(), PanelPageState::Phase::data, testsupport::kWaitLimitMs);
        const QString press = QAccessibleActionInterface::pressAction();
        QVERIFY(testsupport::doAccessibleAction(QAccessible::queryAccessibleInterface(plans->buyButton(1)), press));
        PlanDetailPage *detail = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((detail = w.top<PlanDetailPage>()) != nullptr, testsupport::kWaitLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(detail->options().size(), 3, testsupport::kWaitLimitMs);
        QTRY_COMPARE(detail->selectedType(), std::optional<QString>("month_price"));

        const QString quarter = AppLocalizations::lookup(detail->options().at(1).labelKey);
        // Cards built again show with the next turn of the loop.
        QAccessibleInterface *option = nullptr;
        QTRY_VERIFY((option = testsupport::findAccessible(detail, QAccessible::RadioButton, quarter)) != nullptr);
        QVERIFY(!option->state().checked);
        QVERIFY(testsupport::doAccessibleAction(option, press));
        QCOMPARE(detail->selectedType(), std::optional<QString>("quarter_price"));
        QTRY_VERIFY((option = testsupport::findAccessible(detail, QAccessible::RadioButton, quarter)) != nullptr);
        QVERIFY(option->state().checked);

        QAccessibleInterface *coupon = testsupport::findAccessible(detail, QAccessible::EditableText, QString());
        QVERIFY(coupon && coupon->editableTextInterface());
        coupon->editableTextInterface()->insertText(0, QStringLiteral("TEN"));
        QVERIFY(testsupport::doAccessibleAction(
            testsupport::findAccessible(detail, QAccessible::Button, appLocalizations().check()), press));
        QTRY_VERIFY_WITH_TIMEOUT(detail->coupon().has_value(), testsupport::kWaitLimitMs);
        QVERIFY(testsupport::doAccessibleAction(
            testsupport::findAccessible(detail, QAccessible::Button, appLocalizations().buyNow()), press));

        PaymentPage *payment = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((payment = w.top<PaymentPage>()) != nullptr, testsupport::kWaitLimitMs);
        QCOMPARE(requestPaths(m_standin, "/api/v1/user/order/save"),
                 QStringList{"period=quarter_price&plan_id=1&coupon_code=TEN"});
        QTRY_COMPARE_WITH_TIMEOUT(payment->view(), PaymentPage::View::content, testsupport::kWaitLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(payment->detail().has_value(), testsupport::kWaitLimitMs);
        QVERIFY(QAccessible::queryAccessibleInterface(payment->payButton())->state().disabled);
        // The methods come in their own answer.
        QAccessibleInterface *method = nullptr;
        QTRY_VERIFY((method = testsupport::findAccessible(payment, QAccessible::RadioButton, QStringLiteral("WeChat Pay"))));
        QVERIFY(testsupport::doAccessibleAction(method, press));
        // The button is built again for the chosen method.
        QAccessibleInterface *pay = QAccessible::queryAccessibleInterface(payment->payButton());
        QVERIFY(!pay->state().disabled);
        QVERIFY(testsupport::doAccessibleAction(pay, press));
        PaymentDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openOverlay<PaymentDialog>(&w)) != nullptr, testsupport::kWaitLimitMs);
        QVERIFY(dialog->isQrMode());
    }

    // The same with the keyboard alone: Tab to a card, Space chooses it, and
    // the focus stays on the chosen card, which is built again, so the next
    // Tab goes on from there. Enter (Return or the keypad's) does all that
    // Space does.
    void buyWithTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void buyWithTheKeyboard()
    {
        QFETCH(int, key);
        const auto pressKey = [key](QWidget *w) {
            QTest::keyClick(w, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        };
        CommerceWindow w(new PlansFragment);
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *plans = w.top<PlansFragment>();
        QTRY_COMPARE_WITH_TIMEOUT(plans->state()->phase(), PanelPageState::Phase::data, testsupport::kWaitLimitMs);
        // Tab until `found` holds for the focused widget; it fails past a round.
        const auto tabTo = [](const std::function<bool(QWidget *)> &found) {
            for (int i = 0; i < 60; ++i) {
                QWidget *focus = QApplication::focusWidget();
                if (focus && found(focus)) return focus;
                QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Tab);
                // What a key asked for (widgets shown later) is done before the next.
                QCoreApplication::processEvents();
            }
            return static_cast<QWidget *>(nullptr);
        };
        QWidget *buy = tabTo([plans](QWidget *f) { return f == plans->buyButton(1); });
        QVERIFY(buy);
        pressKey(buy);
        PlanDetailPage *detail = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((detail = w.top<PlanDetailPage>()) != nullptr, testsupport::kWaitLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(detail->options().size(), 3, testsupport::kWaitLimitMs);
        QTRY_COMPARE(detail->selectedType(), std::optional<QString>("month_price"));
        // The focus went on into the new page.
        const auto focusIn = [](QWidget *page) {
            QWidget *focus = QApplication::focusWidget();
            return focus && (focus == page || page->isAncestorOf(focus));
        };
        QTRY_VERIFY(focusIn(w.stack->topPage()));

        const auto isOption = [](const char *type) {
            return [type](QWidget *f) { return f->property("optionType").toString() == QLatin1String(type); };
        };
        QWidget *quarter = tabTo(isOption("quarter_price"));
        QVERIFY(quarter);
        pressKey(quarter);
        QCOMPARE(detail->selectedType(), std::optional<QString>("quarter_price"));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && isOption("quarter_price")(focus));
        QVERIFY(qobject_cast<QAbstractButton *>(focus)->isChecked());
        // The other new cards show with the next turn of the loop, before
        // a person's next key.
        const auto shown = [detail](const char *type) {
            for (QWidget *c : detail->findChildren<QWidget *>())
                if (c->property("optionType").toString() == QLatin1String(type) && c->isVisible()) return true;
            return false;
        };
        QTRY_VERIFY(shown("year_price"));
        QTest::keyClick(focus, Qt::Key_Tab);
        QVERIFY(isOption("year_price")(QApplication::focusWidget()));

        QWidget *coupon = tabTo([detail](QWidget *f) { return detail->couponField()->isAncestorOf(f); });
        QVERIFY(coupon);
        QTest::keyClicks(coupon, QStringLiteral("TEN"));
        QWidget *check = tabTo([detail](QWidget *f) { return f == detail->checkButton(); });
        QVERIFY(check);
        pressKey(check);
        QTRY_VERIFY_WITH_TIMEOUT(detail->coupon().has_value(), testsupport::kWaitLimitMs);
        QWidget *buyNow = tabTo([detail](QWidget *f) { return f == detail->buyButton(); });
        QVERIFY(buyNow);
        pressKey(buyNow);
        // Busy while the order is made, Buy keeps the focus.
        QVERIFY(detail->buyButton()->isBusy());
        QCOMPARE(QApplication::focusWidget(), buyNow);

        PaymentPage *payment = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((payment = w.top<PaymentPage>()) != nullptr, testsupport::kWaitLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(payment->view(), PaymentPage::View::content, testsupport::kWaitLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(payment->detail().has_value(), testsupport::kWaitLimitMs);
        QTRY_VERIFY(focusIn(w.stack->topPage()));
        const auto isMethod = [](qint64 id) { return [id](QWidget *f) { return f->property("methodId") == id; }; };
        QWidget *method = tabTo(isMethod(2));
        QVERIFY(method);
        pressKey(method);
        focus = QApplication::focusWidget();
        QVERIFY(focus && isMethod(2)(focus));
        QVERIFY(qobject_cast<QAbstractButton *>(focus)->isChecked());
        QWidget *pay = tabTo([payment](QWidget *f) { return f == payment->payButton(); });
        QVERIFY(pay);
        pressKey(pay);
        // While the payment is sent the page shows its spinner, which holds
        // the focus; closing the payment dialog gives it back to Pay.
        QVERIFY(payment->state()->phase() == PanelPageState::Phase::loading);
        QWidget *holding = QApplication::focusWidget();
        QVERIFY2(holding && payment->state()->isAncestorOf(holding) && holding->isVisible(),
                 holding ? holding->metaObject()->className() : "no focus");
        PaymentDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openOverlay<PaymentDialog>(&w)) != nullptr, testsupport::kWaitLimitMs);
        QVERIFY(dialog->isQrMode());
        // The dialog opens on "I have paid". The order is not paid yet: the
        // button keeps the focus through the check, so Space asks again.
        QWidget *paid = dialog->paidButton();
        QTRY_COMPARE(QApplication::focusWidget(), paid);
        QTest::keyClick(paid, Qt::Key_Space);
        QVERIFY(dialog->isChecking());
        QCOMPARE(QApplication::focusWidget(), paid);
        QTRY_VERIFY_WITH_TIMEOUT(commerceRecord().hasNotice(appLocalizations().orderPaidWaiting()),
                                 testsupport::kWaitLimitMs);
        QTRY_VERIFY(!dialog->isChecking());
        QCOMPARE(QApplication::focusWidget(), paid);
        QTest::keyClick(paid, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(m_standin.log("/api/v1/user/order/check").size(), 2, testsupport::kWaitLimitMs);
        QTRY_VERIFY(!dialog->isChecking());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!openOverlay<PaymentDialog>(&w));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(payment->payButton()));
    }

    // On a window too short for the plan detail, what is about to be paid
    // lies below the fold: from the Buy bar under the page, End brings the
    // amount to pay into view and Home goes back to the top.
    void amountToPayReachedWithThePageKeys()
    {
        CommerceWindow w(new PlansFragment, 1280, 480);
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *plans = w.top<PlansFragment>();
        QTRY_COMPARE_WITH_TIMEOUT(plans->state()->phase(), PanelPageState::Phase::data, testsupport::kWaitLimitMs);
        plans->buyButton(1)->click();
        PlanDetailPage *detail = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((detail = w.top<PlanDetailPage>()) != nullptr, testsupport::kWaitLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(detail->options().size(), 3, testsupport::kWaitLimitMs);
        QTRY_VERIFY(!detail->amountToPayText().isEmpty());
        QWidget *amount = detail->findChild<QWidget *>(QStringLiteral("amountToPay"));
        QVERIFY(amount);
        QTRY_VERIFY(amount->isVisible());
        QScrollArea *area = nullptr;
        for (QWidget *p = amount->parentWidget(); p && !area; p = p->parentWidget()) area = qobject_cast<QScrollArea *>(p);
        QVERIFY(area);
        const auto inView = [area](QWidget *widget) {
            return area->viewport()->rect().contains(
                QRect(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size()));
        };
        QWidget *buy = detail->buyButton();
        buy->setFocus(Qt::TabFocusReason);
        testsupport::turnLoop();
        QCOMPARE(area->verticalScrollBar()->value(), 0);
        QVERIFY(!inView(amount));

        QTest::keyClick(buy, Qt::Key_End);
        QVERIFY(inView(amount));
        QTest::keyClick(buy, Qt::Key_Home);
        QCOMPARE(area->verticalScrollBar()->value(), 0);
        QTest::keyClick(buy, Qt::Key_PageDown);
        QVERIFY(area->verticalScrollBar()->value() > 0);
        QCOMPARE(QApplication::focusWidget(), buy);
    }

    // A status check that fails: no "updated" notice, and no cancel offered
    // for an order that may well be paid.
    void failedStatusCheck()
    {
        CommerceWindow w(new PlansFragment);
        PaymentPage *payment = orderWithCoupon(w);
        QVERIFY(payment);
        payment->selectMethod(2);
        payment->payButton()->click();
        PaymentDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openOverlay<PaymentDialog>(&w)) != nullptr);
        m_standin.script(QJsonObject{{"path", "/api/v1/user/order/check"}, {"status", 500},
                                     {"body", QJsonObject{{"message", "服务器繁忙"}}}});
        commerceRecord().notices.clear();
        dialog->paidButton()->click();
        QTRY_VERIFY(!commerceRecord().notices.isEmpty());
        QTRY_VERIFY(!dialog->isChecking());
        QCOMPARE(commerceRecord().notices, QStringList{"Failed to check order status: 服务器繁忙"});

        commerceRecord().notices.clear();
        dialog->thinkAgainButton()->click();
        QTRY_VERIFY(!commerceRecord().notices.isEmpty());
        QTRY_VERIFY(!dialog->isChecking());
        QCoreApplication::sendPostedEvents();
        // No cancel question: the dialog alone is open, and nothing was cancelled.
        QCOMPARE(OverlayHost::of(&w)->topRoute()->findChild<PaymentDialog *>(), dialog);
        QVERIFY(m_standin.log("/api/v1/user/order/cancel").isEmpty());
        QVERIFY(dialog->thinkAgainButton()->isEnabled() && !dialog->thinkAgainButton()->isBusy());

        // With the panel answering "unpaid", Think again asks, and Return keeps the dialog.
        m_standin.reset();
        m_standin.setPanel({{"orderStatus", 0}});
        dialog->thinkAgainButton()->click();
        QTRY_VERIFY(OverlayHost::of(&w)->topRoute()->findChild<PaymentDialog *>() == nullptr);
        shoot(w, QStringLiteral("payment-cancel-question-1200-light"));
        auto *returnButton = [&]() -> QAbstractButton * {
            for (auto *b : OverlayHost::of(&w)->topRoute()->findChildren<QAbstractButton *>())
                if (b->text() == QStringLiteral("Return")) return b;
            return nullptr;
        }();
        QVERIFY(returnButton);
        returnButton->click();
        QTRY_COMPARE(OverlayHost::of(&w)->topRoute()->findChild<PaymentDialog *>(), dialog);
        QVERIFY(m_standin.log("/api/v1/user/order/cancel").isEmpty());
    }

    // The panel's checkout address is opened only over http or https, and
    // redirecting is said only once the desktop took it. An address not
    // opened stays in the payment dialog to be copied.
    void checkoutAddressSchemes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("browser"); // the desktop opens what it is given
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://pay.example.com/c/1" << true << true;
        QTest::newRow("https, no browser opens it") << "https://pay.example.com/c/1" << false << false;
        QTest::newRow("file") << "file:///etc/passwd" << true << false;
        QTest::newRow("custom scheme") << "alipays://platformapi/startapp" << true << false;
        QTest::newRow("mailto") << "mailto:pay@example.com" << true << false;
    }
    void checkoutAddressSchemes()
    {
        QFETCH(QString, address);
        QFETCH(bool, browser);
        QFETCH(bool, opened);
        commerceRecord().openFails = !browser;
        m_standin.setPanel({{"checkout", QJsonObject{{"type", 1}, {"data", address}}}});
        const Result<QString> order = QCoro::waitFor(apiService().createOrder(1, "month_price", std::nullopt));
        QVERIFY(order.isSuccess());
        CommerceWindow w(new PaymentPage(*order.data, std::nullopt, 1500, 1500));
        auto *payment = w.top<PaymentPage>();
        QTRY_COMPARE(payment->view(), PaymentPage::View::content);
        payment->selectMethod(1);
        payment->payButton()->click();
        PaymentDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openOverlay<PaymentDialog>(&w)) != nullptr);
        QVERIFY(!dialog->isQrMode());
        // Handed to the desktop only over http(s).
        QCOMPARE(commerceRecord().opened.size(), address.startsWith("https:") ? 1 : 0);
        QCOMPARE(commerceRecord().hasNotice(appLocalizations().redirectingToPayment()), opened);
        if (opened) {
            QVERIFY(!dialog->addressLabel());
            return;
        }
        QCOMPARE(commerceRecord().notices.last(), "Failed to open payment page: " + address);
        QVERIFY(dialog->addressLabel() && dialog->copyAddressButton());
        QCOMPARE(dialog->addressLabel()->text(), address);
        QTRY_VERIFY(dialog->addressLabel()->isVisible() && dialog->copyAddressButton()->isVisible());
    }

    // The address no browser opened is reached and copied with the
    // keyboard alone and with a screen reader's actions; the copy is
    // confirmed. It stays while the order waits ("I have paid", unpaid).
    void unopenedAddressIsCopied()
    {
        const QString address = QStringLiteral("https://pay.example.com/submit.php?pid=1001&type=alipay"
                                               "&out_trade_no=2024020112000002&sign=0123456789abcdef0123456789abcdef");
        commerceRecord().openFails = true;
        m_standin.setPanel({{"checkout", QJsonObject{{"type", 1}, {"data", address}}}, {"orderStatus", 0}});
        const Result<QString> order = QCoro::waitFor(apiService().createOrder(1, "month_price", std::nullopt));
        QVERIFY(order.isSuccess());
        CommerceWindow w(new PaymentPage(*order.data, std::nullopt, 1500, 1500), 380, 760);
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *payment = w.top<PaymentPage>();
        QTRY_COMPARE(payment->view(), PaymentPage::View::content);
        payment->selectMethod(1);
        payment->payButton()->click();
        PaymentDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openOverlay<PaymentDialog>(&w)) != nullptr);
        QVERIFY(dialog->addressLabel());
        QCOMPARE(dialog->addressLabel()->text(), address);
        // Whole, wrapped inside the dialog's width.
        QTRY_VERIFY(dialog->addressLabel()->isVisible());
        QVERIFY(dialog->addressLabel()->height() >= dialog->addressLabel()->heightForWidth(dialog->addressLabel()->width()));
        QVERIFY(dialog->addressLabel()->width() <= dialog->width());
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(dialog);
        shoot(w, QStringLiteral("payment-dialog-address-380-light"));

        // Tab goes round the dialog and reaches Copy.
        QWidget *copy = dialog->copyAddressButton();
        bool reached = false;
        for (int i = 0; i < 8 && !reached; ++i) {
            QWidget *focus = QApplication::focusWidget();
            reached = focus == copy;
            if (!reached) QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        QVERIFY2(reached, QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        QApplication::clipboard()->clear();
        QTest::keyClick(copy, Qt::Key_Space);
        QCOMPARE(QApplication::clipboard()->text(), address);
        QVERIFY(commerceRecord().hasNotice(QStringLiteral("Copied successfully")));

        // A screen reader hears what it copies, and the address itself.
        QAccessibleInterface *button = testsupport::findAccessible(dialog, QAccessible::Button, QStringLiteral("Copy link"));
        QVERIFY(button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Copy link"));
        QVERIFY(testsupport::findAccessible(dialog, QAccessible::StaticText, address));
        QApplication::clipboard()->clear();
        commerceRecord().notices.clear();
        QVERIFY(testsupport::doAccessibleAction(button, QAccessibleActionInterface::pressAction()));
        QTRY_VERIFY(commerceRecord().hasNotice(QStringLiteral("Copied successfully")));
        QCOMPARE(QApplication::clipboard()->text(), address);

        // Not paid yet: the dialog and the address stay.
        dialog->paidButton()->click();
        QTRY_COMPARE(dialog->statusMessage(), QStringLiteral("Order to be paid"));
        QCOMPARE(openOverlay<PaymentDialog>(&w), dialog);
        QVERIFY(dialog->addressLabel()->isVisible());
    }

    // The amount to pay adds up: a method that charges a fee shows it as a
    // row of the summary with the amount; one that charges none changes
    // nothing.
    void summaryShowsTheMethodFee_data()
    {
        QTest::addColumn<qint64>("method");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("no fee") << qint64(1) << QStringList{};
        // 1500 + 2.5 % (38) + 100 fixed.
        QTest::newRow("percent and fixed fee")
            << qint64(2) << QStringList{"Handling amount (WeChat Pay) +¥1.38", "Amount to pay: ¥16.38"};
    }
    void summaryShowsTheMethodFee()
    {
        QFETCH(qint64, method);
        QFETCH(QStringList, rows);
        const Result<QString> order = QCoro::waitFor(apiService().createOrder(1, "month_price", std::nullopt));
        QVERIFY(order.isSuccess());
        CommerceWindow w(new PaymentPage(*order.data, std::nullopt, 1500, 1500));
        auto *payment = w.top<PaymentPage>();
        QTRY_VERIFY(payment->view() == PaymentPage::View::content && payment->detail());
        payment->selectMethod(method);
        const QStringList shown = payment->summaryRows();
        QCOMPARE(shown.mid(2, shown.size() - 3), rows); // between the price and the status
        QCOMPARE(shown.first(), QStringLiteral("Trade number ") + *order.data);
        QCOMPARE(shown.last(), QStringLiteral("Status Waiting payment"));
    }

    // The page writes an amount without its sign (the rows carry their own):
    // a negative price from the panel is not written "--¥5.00" or "-¥5.00".
    void amountsWithoutTheirSign()
    {
        const Result<QString> order = QCoro::waitFor(apiService().createOrder(1, "month_price", std::nullopt));
        QVERIFY(order.isSuccess());
        CommerceWindow w(new PaymentPage(*order.data, std::nullopt, -500, -500));
        auto *payment = w.top<PaymentPage>();
        QTRY_VERIFY(payment->view() == PaymentPage::View::content && payment->detail());
        payment->selectMethod(1);
        const QStringList rows = payment->summaryRows();
        QCOMPARE(rows.at(1), QStringLiteral("Original price ¥5.00"));
        for (const QString &row : rows) QVERIFY2(!row.contains(QStringLiteral("-¥")), qPrintable(row));
    }

    // A completed order is not paid again: the button stays off and nothing
    // reaches the panel.
    void completedOrderIsNotPaidAgain()
    {
        CommerceWindow w(new PaymentPage("2024010112000001", std::nullopt, 1500, 1500));
        auto *payment = w.top<PaymentPage>();
        QTRY_VERIFY(payment->view() == PaymentPage::View::content && payment->detail());
        QCOMPARE(payment->detail()->status, qint64(3));
        payment->selectMethod(1);
        QVERIFY(!payment->payButton()->isEnabled());
        QCoro::waitFor(payment->submitPayment());
        QVERIFY(m_standin.log("/api/v1/user/order/checkout").isEmpty());
    }

    // The payment page's refresh keeps its fixed tooltip, but a screen
    // reader hears it named in the language in force, in every view.
    void paymentRefreshNamedInTheLanguage()
    {
        testsupport::ScopedLanguage russian(QStringLiteral("ru"));
        CommerceWindow w(new PaymentPage("2024010112000001", std::nullopt, 1500, 1500));
        auto *payment = w.top<PaymentPage>();
        QTRY_COMPARE(payment->view(), PaymentPage::View::content);
        QAbstractButton *refresh = payment->refreshAction()->button();
        QCOMPARE(refresh->toolTip(), QStringLiteral("刷新"));
        QCOMPARE(refresh->accessibleName(), appLocalizations().refresh());
        QVERIFY(appLocalizations().refresh() != QStringLiteral("刷新"));
    }

    // "Refresh successful" only when both loads came back.
    void refreshSaysSuccessOnlyAfterLoads()
    {
        CommerceWindow w(new PaymentPage("2024010112000001", std::nullopt, 1500, 1500));
        auto *payment = w.top<PaymentPage>();
        QTRY_COMPARE(payment->view(), PaymentPage::View::content);
        m_standin.script(QJsonObject{{"path", "/api/v1/user/order/detail"}, {"status", 500},
                                     {"body", QJsonObject{{"message", "维护中"}}}, {"times", 1}});
        detachTask(payment->refreshData());
        QTRY_COMPARE(payment->view(), PaymentPage::View::error);
        QTRY_VERIFY(!payment->refreshAction()->isBusy());
        QVERIFY2(payment->errorText().startsWith("Failed to get order info: ")
                     && payment->errorText().endsWith("维护中") && !payment->errorText().contains(": :"),
                 qPrintable(payment->errorText()));
        QVERIFY(!commerceRecord().hasNotice(appLocalizations().refreshSuccess()));
        payment->retryButton()->click();
        QTRY_COMPARE(payment->view(), PaymentPage::View::content);
        detachTask(payment->refreshData());
        QTRY_VERIFY(commerceRecord().hasNotice(appLocalizations().refreshSuccess()));
        // A second one at once is asked to wait.
        detachTask(payment->refreshData());
        QVERIFY(commerceRecord().notices.last().startsWith("Please wait "));
    }

    // A choice that left the offer is not bought at its old price.
    void choiceThatLeftTheOfferIsNotBought()
    {
        // 90 % used: this user may buy the traffic reset.
        m_standin.setPanel({{"subscribe", QJsonObject{{"plan_id", 1}, {"expired_at", 1893456000}, {"u", 90}, {"d", 0},
                                                      {"transfer_enable", 100},
                                                      {"plan", QJsonObject{{"id", 1}, {"name", "Standard"}}}}}});
        QCoro::waitFor(subscribeInfoProvider.notifier().fetchSubscribeInfo());
        const Result<QJsonObject> plan = QCoro::waitFor(apiService().fetchPlanDetail(1));
        QVERIFY(plan.isSuccess());
        auto *scaffold = new PlanDetailScaffold(PlanDetail::fromJson(*plan.data), true);
        CommerceWindow w(scaffold);
        PlanDetailPage *page = scaffold->page();
        QTRY_COMPARE(page->selectedType(), std::optional<QString>("reset_price"));
        QCOMPARE(page->noticeText(), appLocalizations().resetPackageNotice());
        QVERIFY(page->buyButton()->isEnabled());

        // The traffic was reset elsewhere; the refresh takes the reset off the offer.
        m_standin.setPanel({{"subscribe", QJsonObject{{"plan_id", 1}, {"expired_at", 1893456000}, {"u", 1}, {"d", 0},
                                                      {"transfer_enable", 100},
                                                      {"plan", QJsonObject{{"id", 1}, {"name", "Standard"}}}}}});
        scaffold->refreshAction()->button()->click();
        QTRY_VERIFY(commerceRecord().hasNotice(appLocalizations().refreshSuccess()));
        QTRY_COMPARE(page->selectedType(), std::optional<QString>("month_price"));
        page->buyButton()->click();
        QTRY_VERIFY(!m_standin.log("/api/v1/user/order/save").isEmpty());
        QCOMPARE(requestPaths(m_standin, "/api/v1/user/order/save"),
                 QStringList{"period=month_price&plan_id=1&coupon_code="});
    }

    // An order the panel refuses to create: its words on red; the page
    // stays as it was, the coupon kept.
    void refusedOrderOnRed()
    {
        const Result<QJsonObject> plan = QCoro::waitFor(apiService().fetchPlanDetail(1));
        QVERIFY(plan.isSuccess());
        CommerceWindow w(new PlanDetailScaffold(PlanDetail::fromJson(*plan.data)));
        auto *page = w.top<PlanDetailPage>();
        QTRY_VERIFY(page->selectedType().has_value());
        page->couponField()->setText("TEN");
        page->checkButton()->click();
        QTRY_VERIFY(page->coupon().has_value());
        m_standin.script(QJsonObject{{"path", "/api/v1/user/order/save"}, {"status", 500},
                                     {"body", QJsonObject{{"message", "库存不足"}}}, {"times", 1}});
        page->buyButton()->click();
        QTRY_COMPARE(commerceRecord().notices.size(), 1);
        QVERIFY2(commerceRecord().notices.first().contains("库存不足"), qPrintable(commerceRecord().notices.first()));
        QVERIFY(commerceRecord().kinds == QList<NoticeKind>{NoticeKind::red});
        QVERIFY(!page->isBuying());
        QVERIFY(page->coupon().has_value());
        QCOMPARE(w.stack->depth(), 1);
    }

    // A failed subscription load is a failed refresh, not a successful one.
    void planDetailRefreshFailure()
    {
        const Result<QJsonObject> plan = QCoro::waitFor(apiService().fetchPlanDetail(1));
        auto *scaffold = new PlanDetailScaffold(PlanDetail::fromJson(*plan.data));
        CommerceWindow w(scaffold);
        QTRY_VERIFY(subscribeInfoProvider.read().has_value());
        m_standin.script(QJsonObject{{"path", "/api/v1/user/getSubscribe"}, {"status", 500},
                                     {"body", QJsonObject{{"message", "维护中"}}}, {"times", 1}});
        detachTask(scaffold->page()->refreshData());
        QTRY_VERIFY(!scaffold->page()->isRefreshing());
        QCOMPARE(commerceRecord().notices, QStringList{"Refresh failed: 维护中"});
        QVERIFY(commerceRecord().kinds == QList<NoticeKind>{NoticeKind::red});
        // Without a record the reset waits in its loading form and cannot be bought.
        QVERIFY(!subscribeInfoProvider.read());
        QCOMPARE(scaffold->page()->options().last().isLoading, true);
    }

    // The refresh notices last their own time: "please wait" and success a
    // second, a failure two; a success on green (dark green on the payment
    // page), a failure on red. A panel without payment methods is told for
    // two seconds.
    void refreshNoticesLastTheirTime_data()
    {
        QTest::addColumn<bool>("payment");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<int>("kind");
        QTest::newRow("plan detail, success") << false << "success" << "Refresh successful" << 1000 << int(NoticeKind::green);
        QTest::newRow("plan detail, failure") << false << "failure" << "Refresh failed: 维护中" << 2000 << int(NoticeKind::red);
        QTest::newRow("plan detail, too soon") << false << "too soon" << "Please wait 0 seconds before refreshing" << 1000
                                               << int(NoticeKind::ordinary);
        QTest::newRow("payment, success") << true << "success" << "Refresh successful" << 1000 << int(NoticeKind::darkGreen);
        QTest::newRow("payment, too soon") << true << "too soon" << "Please wait 0 seconds before refreshing" << 1000
                                           << int(NoticeKind::ordinary);
        QTest::newRow("payment, no method") << true << "no method" << "No payment method" << 2000
                                            << int(NoticeKind::ordinary);
    }
    void refreshNoticesLastTheirTime()
    {
        QFETCH(bool, payment);
        QFETCH(QString, outcome);
        QFETCH(QString, notice);
        QFETCH(int, durationMs);
        QFETCH(int, kind);
        ManualTimeScope time;
        commerceui::setNotifier({});
        const auto recordAgain = qScopeGuard([] { recordNotices(); });
        const Result<QJsonObject> plan = QCoro::waitFor(apiService().fetchPlanDetail(1));
        QVERIFY(plan.isSuccess());
        auto *stack = new PageStack;
        StatusManager manager(stack);
        manager.resize(1000, 700);
        manager.show();
        PlanDetailPage *detail = nullptr;
        PaymentPage *pay = nullptr;
        const bool noMethod = outcome == QLatin1String("no method");
        if (noMethod) m_standin.setPanel({{"paymentMethods", QJsonArray{}}});
        if (payment) {
            pay = new PaymentPage("2024010112000001", std::nullopt, 1500, 1500);
            stack->setRoot(pay);
            QTRY_COMPARE(pay->view(), PaymentPage::View::content);
        } else {
            auto *scaffold = new PlanDetailScaffold(PlanDetail::fromJson(*plan.data));
            stack->setRoot(scaffold);
            detail = scaffold->page();
            QTRY_VERIFY(subscribeInfoProvider.read().has_value());
        }
        const auto refresh = [&] { detachTask(payment ? pay->refreshData() : detail->refreshData()); };
        const auto shown = [&] {
            QStringList texts;
            for (const CommonMessage &m : manager.queue()->messages()) texts << m.text;
            return texts;
        };
        if (outcome == QLatin1String("failure"))
            m_standin.script(QJsonObject{{"path", "/api/v1/user/getSubscribe"}, {"status", 500},
                                         {"body", QJsonObject{{"message", "维护中"}}}, {"times", 1}});
        if (!noMethod) refresh();
        if (outcome == QLatin1String("too soon")) {
            QTRY_COMPARE(shown(), QStringList{"Refresh successful"});
            time.source.advance(1000);
            QVERIFY(shown().isEmpty());
            refresh();
        }
        QTRY_COMPARE(shown(), QStringList{notice});
        QCOMPARE(int(manager.queue()->messages().first().kind), kind);
        time.source.advance(durationMs - 1);
        QCOMPARE(shown(), QStringList{notice});
        time.source.advance(1);
        QVERIFY(shown().isEmpty());
    }

    // Wide and narrow, light and dark, a language of long words and one of
    // CJK: no single-line text or button is cut. With DOVRIN_SHOT_DIR set
    // the pages are written there to be looked at.
    void layoutsThemesLanguages()
    {
        const Result<QJsonObject> plan = QCoro::waitFor(apiService().fetchPlanDetail(1));
        QVERIFY(plan.isSuccess());
        QCoro::waitFor(subscribeInfoProvider.notifier().fetchSubscribeInfo());
        auto check = [](QWidget &w, const QString &name) {
            const auto cut = [&w] {
                QStringList texts;
                for (QLabel *l : w.findChildren<QLabel *>()) {
                    if (!l->isVisibleTo(&w) || l->wordWrap() || l->text().isEmpty()) continue;
                    if (l->width() < l->sizeHint().width()) texts << l->text();
                }
                for (QAbstractButton *b : w.findChildren<QAbstractButton *>()) {
                    // Tabs elide their labels themselves.
                    if (!b->isVisibleTo(&w) || b->text().isEmpty() || qobject_cast<TabStrip *>(b->parentWidget()))
                        continue;
                    if (b->width() < b->sizeHint().width() - 1) texts << b->text();
                }
                return texts;
            };
            // Laid out once the page's transitions are over.
            QTRY_VERIFY2(cut().isEmpty(), qPrintable(name + ": " + cut().join(QStringLiteral(" | "))));
            shoot(w, name);
        };
        for (const char *locale : {"en", "ru", "ja"}) {
            AppLocalizations::loadForSetting(QString::fromLatin1(locale));
            for (bool dark : {false, true}) {
                Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, dark));
                for (int width : {1200, 380}) {
                    const QString suffix = QStringLiteral("%1-%2-%3").arg(locale).arg(width).arg(dark ? "dark" : "light");
                    {
                        CommerceWindow w(new PlansFragment, width, 760);
                        auto *plans = w.top<PlansFragment>();
                        QTRY_COMPARE(plans->state()->phase(), PanelPageState::Phase::data);
                        check(w, "plans-" + suffix);
                    }
                    {
                        CommerceWindow w(new PlanDetailScaffold(PlanDetail::fromJson(*plan.data)), width, 760);
                        auto *page = w.top<PlanDetailPage>();
                        QTRY_VERIFY(page->selectedType().has_value());
                        page->couponField()->setText("TEN");
                        page->checkButton()->click();
                        QTRY_VERIFY(page->coupon().has_value());
                        check(w, "plan-detail-" + suffix);
                    }
                    {
                        CommerceWindow w(new PaymentPage("2024010112000001", QStringLiteral("TEN"), 1990, 1500), width, 760);
                        auto *payment = w.top<PaymentPage>();
                        QTRY_COMPARE(payment->view(), PaymentPage::View::content);
                        payment->selectMethod(2);
                        check(w, "payment-" + suffix);
                    }
                }
            }
        }
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, false));
    }

    // The coupon field's hint shows whole beside the Check button, wrapped
    // where the window is narrow, in languages with long hints.
    void couponHintShowsWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        for (int width : {400, 1280})
            for (const char *language : {"en", "id", "ru", "vi", "ja"})
                QTest::addRow("%d-%s", width, language) << width << QString::fromLatin1(language);
    }
    void couponHintShowsWhole()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        AppLocalizations::loadForSetting(language);
        const auto english = qScopeGuard([] { AppLocalizations::loadForSetting(QStringLiteral("en")); });
        const Result<QJsonObject> plan = QCoro::waitFor(apiService().fetchPlanDetail(1));
        QVERIFY(plan.isSuccess());
        CommerceWindow w(new PlanDetailScaffold(PlanDetail::fromJson(*plan.data)), width, 800);
        auto *page = w.top<PlanDetailPage>();
        QVERIFY(page);
        QTRY_VERIFY(page->selectedType().has_value());
        FormField *field = page->couponField();
        QVERIFY(field->text().isEmpty() && field->isVisible());
        // Laid out once the field is as high as its hint needs.
        QTRY_VERIFY(field->edit()->height() == field->edit()->heightForWidth(field->edit()->width()) &&
                    field->height() == field->heightForWidth(field->width()));
        DOVRIN_VERIFY_UNCUT(field);
        shoot(w, QStringLiteral("plan-detail-coupon-%1-%2").arg(width).arg(language));
    }

    // What Check answers (the coupon's box, or the error under the field)
    // is brought into view above the buy bar, in a window 600 high, in
    // languages whose rows wrap, from the top of the page.
    void couponAnswerInView_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        for (const char *language : {"ru", "ja"})
            for (const char *code : {"", "NOPE", "TEN"})
                QTest::addRow("%s, '%s'", language, code) << QString::fromLatin1(language) << QString::fromLatin1(code);
    }
    void couponAnswerInView()
    {
        QFETCH(QString, language);
        QFETCH(QString, code);
        AppLocalizations::loadForSetting(language);
        const auto english = qScopeGuard([] { AppLocalizations::loadForSetting(QStringLiteral("en")); });
        const Result<QJsonObject> plan = QCoro::waitFor(apiService().fetchPlanDetail(1));
        QVERIFY(plan.isSuccess());
        CommerceWindow w(new PlanDetailScaffold(PlanDetail::fromJson(*plan.data)), 400, 600);
        auto *page = w.top<PlanDetailPage>();
        QTRY_VERIFY(page->selectedType().has_value());
        QTRY_VERIFY(subscribeInfoProvider.read().has_value());
        auto *scroll = page->findChild<QScrollArea *>();
        scroll->verticalScrollBar()->setValue(0);
        page->couponField()->setText(code);
        page->checkButton()->click();
        QTRY_VERIFY(!page->isCheckingCoupon());
        QWidget *answer = page->couponField();
        if (code == QLatin1String("TEN")) {
            QVERIFY(page->coupon().has_value());
            answer = page->couponBox();
        } else {
            QVERIFY(!page->couponField()->error().isEmpty());
        }
        QWidget *viewport = scroll->viewport();
        const auto box = [&] { return QRect(answer->mapTo(viewport, QPoint()), answer->size()); };
        QTRY_VERIFY2(answer->isVisible() && viewport->rect().contains(box()),
                     qPrintable(QStringLiteral("%1..%2 in a view 0..%3").arg(box().top()).arg(box().bottom()).arg(viewport->height())));
        shoot(w, QStringLiteral("plan-detail-coupon-answer-%1-%2").arg(language, code.isEmpty() ? QStringLiteral("empty") : code));
    }

    // A page closed before its answers arrive is never touched.
    void closedBeforeAnswer()
    {
        m_standin.script(QJsonArray{QJsonObject{{"path", "/api/v1/user/order/detail"}, {"delayMs", 300}},
                                    QJsonObject{{"path", "/api/v1/user/order/getPaymentMethod"}, {"delayMs", 300}},
                                    QJsonObject{{"path", "/api/v1/user/plan/fetch"}, {"delayMs", 300}}});
        delete new PaymentPage("2024010112000001", std::nullopt, 1500, 1500);
        delete new PlansFragment;
        // The answers have come in, and whatever they set off has run.
        QTRY_COMPARE(apiService().client()->inFlight(), 0);
        QCoreApplication::sendPostedEvents();
        QVERIFY(commerceRecord().notices.isEmpty());
    }
};

DOVRIN_TEST_MAIN(TestPlansRoad)
#include "tst_plans_road.moc"
