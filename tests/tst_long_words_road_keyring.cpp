// Long words and tall scripts in the real window at 400 × 600, against the
// stand-in panel: the node sheet's title beside its two captioned buttons
// (Vietnamese), the ticket form's subject over several lines (Korean), and
// the payment dialog under the notice that the payment page could not be
// opened (Korean).
#include "providers/state_fixture.h"
#include "support/real_window.h"
#include "support/test_support.h"

#include <QDir>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextCursor>

#include "common/safe_url.h"
#include "fragments/plans_fragment.h"
#include "l10n/app_localizations.h"
#include "manager/status_manager.h"
#include "pages/account/profile_fragment.h"
#include "pages/home_page.h"
#include "pages/payment_dialog.h"
#include "pages/payment_page.h"
#include "pages/plan_detail_page.h"
#include "pages/support/ticket_pages.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/subscription_status.h"
#include "views/dashboard/dashboard_view.h"
#include "views/dashboard/proxy_selector.h"
#include "widgets/commerce_ui.h"
#include "widgets/input_dialogs.h"
#include "widgets/overlay.h"
#include "widgets/panel_page_state.h"
#include "widgets/themed_label.h"

namespace long_words_road {

// The window with its overlays, written to $DOVRIN_SHOT_DIR when set.
void keepWindow(QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("DOVRIN_SHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The window's rectangle of w.
QRect inWindow(const QWidget *w, const QRect &r)
{
    return QRect(w->mapTo(w->window(), r.topLeft()), r.size());
}

} // namespace long_words_road
using namespace long_words_road;
using testsupport::shownChild;

class TestLongWordsRoad : public QObject {
    Q_OBJECT
    testsupport::RealWindow m_window;
    std::unique_ptr<Application> &m_app = m_window.app;

    HomePage *home() const { return m_window.home(); }

    void useLanguage(const QString &locale)
    {
        appSettingProvider.update([locale](const AppSettingProps &s) {
            return s.with(&AppSettingProps::locale, std::optional<QString>(locale));
        });
    }

    // The navigation's entry for the page clicked (the bottom bar of the
    // narrow window); true once the page is on screen.
    bool navigateTo(PageLabel label)
    {
        HomePage *h = home();
        if (!h || !QTest::qWaitFor([this] { return m_window.settled() && home()->isVisible(); }, testsupport::kWaitLimitMs))
            return false;
        const NavigationItems items = currentNavigationItemsStateProvider.read().value;
        int index = -1;
        for (int i = 0; i < items.size(); ++i)
            if (items[i].label == label) index = i;
        HomeBarDestination *d = index < 0 ? nullptr : h->bottomBar()->destinations().value(index);
        if (!d) return false;
        QTest::mouseClick(d, Qt::LeftButton);
        return QTest::qWaitFor(
            [h, index] {
                QWidget *page = h->view()->currentPage();
                return h->view()->currentIndex() == index && page && page->isVisible() && !h->view()->isAnimating();
            },
            testsupport::kWaitLimitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The desktop opens no browser: the payment page keeps the address.
        setOutsideUrlOpener([](const QUrl &) { return false; });
        QVERIFY(m_window.open(QSize(400, 600)));
        QVERIFY(m_window.signIn());
    }

    void cleanup()
    {
        if (m_app) commerceui::popToFirstRoute(m_app->navigator());
        useLanguage(QStringLiteral("en"));
        QTRY_COMPARE(appLocalizations().nodeSelection(), QStringLiteral("Node selection"));
        testsupport::turnLoop();
        const QStringList stray = std::exchange(m_window.stray.shown, {});
        QVERIFY2(stray.isEmpty(), qPrintable(QStringLiteral("shown as windows: ") + stray.join(QStringLiteral(", "))));
    }

    void cleanupTestCase()
    {
        m_window.close();
        setOutsideUrlOpener({});
    }

    // "Chọn node" beside "Cập nhật node" and "Kiểm tra độ trễ": the title
    // takes a smaller size and a second line rather than ending in "…".
    void nodeSheetTitleWhole()
    {
        useLanguage(QStringLiteral("vi"));
        QTRY_COMPARE(appLocalizations().nodeSelection(), QStringLiteral("Chọn node"));
        QVERIFY(navigateTo(PageLabel::dashboard));
        // The sign-in's profile is applied: the node card offers the sheet.
        QTRY_VERIFY(subscriptionStatusProvider.read().isValid);
        QTRY_VERIFY(!groupsProvider.read().isEmpty());
        auto *dashboard = m_app->findChild<DashboardView *>();
        QVERIFY(dashboard);
        QTRY_VERIFY(dashboard->nodeCard()->isVisible());
        QTest::mouseClick(dashboard->nodeCard(), Qt::LeftButton);
        NodeSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = shownChild<NodeSheet>(m_app.get())) != nullptr);
        QTRY_VERIFY(m_window.settled());
        QCoreApplication::sendPostedEvents();
        keepWindow(m_app.get(), QStringLiteral("node-sheet-vi-400x600"));
        ThemedLabel *title = sheet->title();
        QCOMPARE(title->text(), QStringLiteral("Chọn node"));
        QCOMPARE(title->shownText().replace(QLatin1Char('\n'), QLatin1Char(' ')), title->text());
        // Its lines stand within its box, and the buttons beside it whole.
        QVERIFY2(title->heightForWidth(title->width()) <= title->height(),
                 qPrintable(QStringLiteral("%1 for %2").arg(title->height()).arg(title->heightForWidth(title->width()))));
        for (QAbstractButton *b : {sheet->renewButton(), sheet->latencyButton(), sheet->closeButton()}) {
            QVERIFY2(b->width() >= b->sizeHint().width() - 1, qPrintable(b->text()));
            QVERIFY(!inWindow(b, b->rect()).intersects(inWindow(title, title->rect())));
        }
    }

    // A Korean subject longer than the form's width wraps, and the box
    // grows to show every line of it.
    void ticketSubjectShowsItsLines()
    {
        useLanguage(QStringLiteral("ko"));
        QTRY_COMPARE(appLocalizations().ticketTitle(), QStringLiteral("티켓 제목"));
        QVERIFY(navigateTo(PageLabel::profile));
        auto *account = qobject_cast<ProfileFragment *>(home()->view()->currentPage());
        QVERIFY(account);
        QTRY_COMPARE(account->body(), ProfileFragment::Body::content);
        account->entry(QStringLiteral("myTickets"))->click();
        TicketListPage *tickets = nullptr;
        QTRY_VERIFY((tickets = shownChild<TicketListPage>(m_app.get())) != nullptr);
        QTRY_VERIFY(m_window.settled());
        tickets->createButton()->click();
        CreateTicketDialog *form = nullptr;
        QTRY_VERIFY((form = shownChild<CreateTicketDialog>(m_app.get())) != nullptr);
        QTRY_VERIFY(m_window.settled());
        QPlainTextEdit *subject = form->titleField()->editor();
        // Typed as an input method commits Hangul.
        for (const QString &word : QStringLiteral("연결이 자주 끊어지고 저녁 시간에는 속도가 매우 느립니다").split(u' ')) {
            QInputMethodEvent typed;
            typed.setCommitString(subject->toPlainText().isEmpty() ? word : QStringLiteral(" ") + word);
            QCoreApplication::sendEvent(subject, &typed);
        }
        QTRY_VERIFY(m_window.settled());
        QCoreApplication::sendPostedEvents();
        // Two lines at least at this width, each in the box: the first from
        // its top, the last above its bottom.
        QTextCursor start(subject->document());
        QTextCursor end(subject->document());
        end.movePosition(QTextCursor::End);
        const QRect first = subject->cursorRect(start);
        const QRect last = subject->cursorRect(end);
        QVERIFY2(last.top() > first.bottom(), "the subject fits one line: the fixture no longer wraps");
        // The box itself is whole: nothing around it cuts it.
        QTRY_COMPARE(subject->visibleRegion().boundingRect(), subject->rect());
        QTRY_VERIFY2(subject->cursorRect(start).top() >= 0 && subject->cursorRect(end).bottom() < subject->viewport()->height(),
                     qPrintable(QStringLiteral("lines %1..%2 in a box of %3")
                                    .arg(subject->cursorRect(start).top())
                                    .arg(subject->cursorRect(end).bottom())
                                    .arg(subject->viewport()->height())));
        // Written once the dialog has grown round the box.
        keepWindow(m_app.get(), QStringLiteral("ticket-form-ko-400x600"));
    }

    // The payment address the desktop did not open: the notice that says
    // so and the confirmation dialog that keeps the address show together;
    // the dialog's title stays in view below the notice.
    void paymentNoticeLeavesTheDialogTitle()
    {
        useLanguage(QStringLiteral("ko"));
        QTRY_COMPARE(appLocalizations().ticketTitle(), QStringLiteral("티켓 제목"));
        m_window.panel.reset();
        m_window.panel.setPanel({{"checkout", QJsonValue::Null}});
        QVERIFY(navigateTo(PageLabel::plans));
        auto *plans = qobject_cast<PlansFragment *>(home()->view()->currentPage());
        QVERIFY(plans);
        QTRY_COMPARE(plans->state()->phase(), PanelPageState::Phase::data);
        plans->buyButton(1)->click();
        PlanDetailPage *detail = nullptr;
        QTRY_VERIFY((detail = shownChild<PlanDetailPage>(m_app.get())) && detail->selectedType());
        detail->buyButton()->click();
        PaymentPage *payment = nullptr;
        QTRY_VERIFY((payment = shownChild<PaymentPage>(m_app.get())) && payment->detail()
                    && payment->view() == PaymentPage::View::content);
        payment->selectMethod(1);
        payment->payButton()->click();
        PaymentDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownChild<PaymentDialog>(m_app.get())) && dialog->addressLabel());
        auto *status = m_app->findChild<StatusManager *>();
        QVERIFY(status);
        QTRY_VERIFY(status->currentCard()
                    && status->currentCard()->message().text.startsWith(appLocalizations().openPaymentPageFailed().trimmed()));
        QTRY_VERIFY(m_window.settled());
        QCoreApplication::sendPostedEvents();
        keepWindow(m_app.get(), QStringLiteral("payment-dialog-notice-ko-400x600"));
        StatusCard *card = status->currentCard();
        QLabel *title = nullptr;
        for (QLabel *l : dialog->findChildren<QLabel *>())
            if (l->text() == appLocalizations().paymentConfirmTitle()) title = l;
        QVERIFY(title);
        const QRect cardRect = inWindow(card, card->cardRect());
        const QRect titleRect = inWindow(title, title->rect());
        QVERIFY2(!cardRect.intersects(titleRect), qPrintable(QStringLiteral("notice %1..%2 over the title %3..%4")
                                                                 .arg(cardRect.top())
                                                                 .arg(cardRect.bottom())
                                                                 .arg(titleRect.top())
                                                                 .arg(titleRect.bottom())));
        // The dialog is whole in the window.
        QVERIFY(m_app->rect().contains(inWindow(dialog, dialog->rect())));
    }
};

DOVRIN_TEST_MAIN(TestLongWordsRoad)
#include "tst_long_words_road_keyring.moc"
