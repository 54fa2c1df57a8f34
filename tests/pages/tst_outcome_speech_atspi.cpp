// Outcomes of the user's actions that show as text on a page, not as a
// message of their own, over the real accessibility bus: the coupon Check
// applied, the panel's answer to "I have paid", a page that failed to load
// again after Retry. A listener hears each as a screen reader would.
#include "commerce_fixture.h"
#include "support/atspi_listener.h"
#include "support/test_support.h"

#include "fragments/plans_fragment.h"
#include "pages/payment_dialog.h"
#include "pages/plan_detail_page.h"
#include "widgets/buttons.h"
#include "widgets/form_field.h"
#include "widgets/overlay.h"
#include "widgets/panel_page_state.h"

namespace tst_outcome_speech_atspi {
enum class Outcome { couponApplied, orderUnpaid, loadFailed };
} // namespace tst_outcome_speech_atspi

using namespace tst_outcome_speech_atspi;
Q_DECLARE_METATYPE(tst_outcome_speech_atspi::Outcome)

class TestOutcomeSpeech : public QObject {
    Q_OBJECT
    StandinProcess m_standin;
    std::unique_ptr<testsupport::BusListener> m_listener;

    // Heard since `from`: a notification named text.
    void verifyHeard(qsizetype from, const QString &text)
    {
        QString heard;
        QVERIFY2(m_listener->heardNotification(from, text, &heard),
                 qPrintable(QStringLiteral("waited for '") + text + QStringLiteral("', heard: ") + heard));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString skip;
        QString failure;
        m_listener = testsupport::listenOnAccessibilityBus(&skip, &failure);
        if (!skip.isEmpty()) QSKIP(qPrintable(skip));
        QVERIFY2(m_listener, qPrintable(failure));
        signInAtStandin(m_standin);
    }
    void cleanupTestCase() { m_listener.reset(); }
    void init() { resetCommerce(m_standin); }
    void cleanup() { testsupport::turnLoop(); }

    void eachOutcomeIsHeard_data()
    {
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("coupon applied, with the new price") << Outcome::couponApplied;
        QTest::newRow("order to be paid") << Outcome::orderUnpaid;
        QTest::newRow("page failed to load, Retry") << Outcome::loadFailed;
    }
    void eachOutcomeIsHeard()
    {
        QFETCH(Outcome, outcome);
        switch (outcome) {
        case Outcome::couponApplied: {
            CommerceWindow w(new PlansFragment);
            auto *plans = w.top<PlansFragment>();
            QTRY_COMPARE(plans->state()->phase(), PanelPageState::Phase::data);
            plans->buyButton(1)->click();
            PlanDetailPage *detail = nullptr;
            QTRY_VERIFY((detail = w.top<PlanDetailPage>()) != nullptr);
            QTRY_COMPARE(detail->selectedType(), std::optional<QString>("month_price"));
            const qsizetype from = m_listener->shown.size();
            detail->couponField()->setText(QStringLiteral("TEN"));
            detail->checkButton()->click();
            // The stand-in's coupon takes a tenth off the monthly ¥15.00.
            verifyHeard(from, QStringLiteral("Ten off, Sale: 9折, Amount to pay: ¥13.50"));
            break;
        }
        case Outcome::orderUnpaid: {
            QWidget window;
            window.resize(800, 600);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            PaymentDialog::Callbacks answers;
            answers.checkOrderStatus = [](QString) -> QCoro::Task<qint64> { co_return 0; };
            auto *dialog = new PaymentDialog(QStringLiteral("2024010112000001"), false, std::nullopt, answers);
            showCommonDialog(&window, dialog);
            QTRY_VERIFY(dialog->paidButton()->isVisible());
            const qsizetype from = m_listener->shown.size();
            dialog->paidButton()->click();
            verifyHeard(from, QStringLiteral("Order to be paid"));
            break;
        }
        case Outcome::loadFailed: {
            m_standin.script(QJsonObject{{"path", "/api/v1/user/plan/fetch"}, {"status", 500}, {"body", "down"}});
            CommerceWindow w(new PlansFragment);
            auto *plans = w.top<PlansFragment>();
            QTRY_COMPARE(plans->state()->phase(), PanelPageState::Phase::failed);
            const qsizetype from = m_listener->shown.size();
            plans->state()->retryButton()->click();
            // Only what shows after Retry counts: the same failure again.
            verifyHeard(from, plans->state()->failureMessage());
            break;
        }
        }
    }
};

DOVRIN_TEST_MAIN(TestOutcomeSpeech)
#include "tst_outcome_speech_atspi.moc"
