// The buying road in the real window against the stand-in panel, wide and
// narrow: plan detail and the payment page leave by their back control or
// Escape and the navigation works again, also after the window changed
// width in between; an order is paid from the orders list; and the
// messages of the account's money pages reach the window's notices.
#include "providers/state_fixture.h"
#include "support/theme_support.h"
#include "support/real_window.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QScrollArea>
#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "application.h"
#include "common/app_path.h"
#include "common/common_print.h"
#include "common/money.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/standin_process.h"
#include "common/picker.h"
#include "common/safe_url.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_test_helpers.h"
#include "fragments/orders_fragment.h"
#include "fragments/plans_fragment.h"
#include "l10n/app_localizations.h"
#include "manager/app_sidebar.h"
#include "manager/status_manager.h"
#include "manager/status_queue.h"
#include "pages/account/change_password_page.h"
#include "pages/account/login_page.h"
#include "pages/account/profile_fragment.h"
#include "pages/commission_dialogs.h"
#include "pages/home_page.h"
#include "pages/invite_code_page.h"
#include "pages/payment_dialog.h"
#include "pages/payment_page.h"
#include "pages/plan_detail_page.h"
#include "providers/account.h"
#include "providers/app.h"
#include "providers/config.h"
#include "views/dashboard/user_subscription_card.h"
#include "widgets/commerce_ui.h"
#include "widgets/form_field.h"
#include "widgets/overlay.h"
#include "widgets/page_stack.h"
#include "widgets/panel_page_state.h"
#include "widgets/scaffold.h"

namespace {

// A GET as the browser would make it: the stand-in marks the order paid.
int visitAddress(const QUrl &url)
{
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(url));
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished()) done.wait(testsupport::kWaitLimitMs);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

QAbstractButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->text() == text) return b;
    return nullptr;
}

// Save dialogs that answer with a chosen path.
class AnsweringSaveDialogs : public platform::FileDialogs {
public:
    QString answer;
    QCoro::Task<std::optional<QString>> openFile(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override
    {
        // A copy: co_return of a member moves from it.
        const QString path = answer;
        co_return path;
    }
};

} // namespace

using testsupport::shownChild;

class TestBuyingRoad : public QObject {
    Q_OBJECT
    testsupport::RealWindow m_window;
    StandinProcess &m_panel = m_window.panel;
    std::unique_ptr<Application> &m_app = m_window.app;
    QStringList m_notices;
    QList<QUrl> m_opened;
    const QStringList &m_logs = m_window.logs;

    // The subscription check that a payment starts has ended, latency
    // test included, since line `from` of the log.
    bool checkEndedSince(int from) const
    {
        for (int i = from; i < m_logs.size(); ++i)
            if (m_logs[i].contains(QStringLiteral("节点延迟测试完成")) || m_logs[i].contains(QStringLiteral("跳过延迟测试")))
                return true;
        return false;
    }

    HomePage *home() const { return m_window.home(); }
    bool settled() const { return m_window.settled(); }

    bool useWidth(int width)
    {
        m_app->resize(width, 760);
        return QTest::qWaitFor([width] { return isMobileViewProvider.read() == (width <= 600); }, testsupport::kWaitLimitMs);
    }

    bool noticed(const QString &text) const { return m_notices.contains(text); }

    // Clicks the navigation's entry for the page (the rail on wide windows,
    // the bottom bar on narrow ones); false when that navigation is not on
    // screen or the page does not come up.
    bool navigateTo(PageLabel label)
    {
        HomePage *h = home();
        if (!h || m_app->navigator()->topPage() != h) return false;
        // Past the way out of a page that covered it.
        if (!QTest::qWaitFor([h] { return h->isVisible(); }, testsupport::kWaitLimitMs)) return false;
        const NavigationItems items = currentNavigationItemsStateProvider.read().value;
        int index = -1;
        for (int i = 0; i < items.size(); ++i)
            if (items[i].label == label) index = i;
        if (index < 0) return false;
        if (isMobileViewProvider.read()) {
            if (!h->bottomBar()->isVisible()) return false;
            HomeBarDestination *d = h->bottomBar()->destinations().value(index);
            if (!d) return false;
            QTest::mouseClick(d, Qt::LeftButton);
        } else {
            auto *sidebar = qobject_cast<AppSidebarContainer *>(h->sidebar());
            NavigationRail *rail = sidebar ? sidebar->rail() : nullptr;
            if (!rail || !rail->isVisible()) return false;
            QTest::mouseClick(rail, Qt::LeftButton, {}, rail->entryRect(index).center());
        }
        return QTest::qWaitFor(
            [h, index] {
                QWidget *page = h->view()->currentPage();
                return h->view()->currentIndex() == index && page && page->isVisible() && !h->view()->isAnimating();
            },
            testsupport::kWaitLimitMs);
    }

    // The plans page's first plan opened in plan detail.
    PlanDetailPage *openPlanDetail()
    {
        if (!navigateTo(PageLabel::plans)) return nullptr;
        auto *plans = qobject_cast<PlansFragment *>(home()->view()->currentPage());
        if (!plans) return nullptr;
        if (!QTest::qWaitFor([plans] { return plans->state()->phase() == PanelPageState::Phase::data; }, testsupport::kWaitLimitMs))
            return nullptr;
        plans->buyButton(1)->click();
        PlanDetailPage *detail = nullptr;
        return QTest::qWaitFor([&] { return (detail = shownChild<PlanDetailPage>(m_app.get())) && detail->selectedType(); },
                               testsupport::kWaitLimitMs)
                   ? detail
                   : nullptr;
    }

    // A new order from plan detail, on its payment page.
    PaymentPage *openPaymentPage()
    {
        PlanDetailPage *detail = openPlanDetail();
        if (!detail) return nullptr;
        detail->buyButton()->click();
        PaymentPage *payment = nullptr;
        return QTest::qWaitFor(
                   [&] {
                       payment = shownChild<PaymentPage>(m_app.get());
                       return payment && payment->view() == PaymentPage::View::content && payment->detail();
                   },
                   testsupport::kWaitLimitMs)
                   ? payment
                   : nullptr;
    }

    // The back control of the frame of the page that holds w.
    static QAbstractButton *frameBack(QWidget *w)
    {
        QWidget *page = pagenav::pushedPageOf(w);
        if (!page && OverlayRoute::of(w)) page = OverlayRoute::of(w)->content();
        if (!page) return nullptr;
        auto *frame = qobject_cast<CommonScaffold *>(page);
        if (!frame) frame = page->findChild<CommonScaffold *>();
        QAbstractButton *back = frame ? frame->backButton() : nullptr;
        return back && back->isVisible() ? back : nullptr;
    }

    // The account page's support entry `key` opened; the page of type T it
    // shows, once on screen.
    template <class T>
    T *openFromAccount(const QString &key)
    {
        if (!QTest::qWaitFor([this] { return settled(); }, testsupport::kWaitLimitMs) || !navigateTo(PageLabel::profile)) return nullptr;
        auto *account = qobject_cast<ProfileFragment *>(home()->view()->currentPage());
        if (!account
            || !QTest::qWaitFor([account] { return account->body() == ProfileFragment::Body::content; }, testsupport::kWaitLimitMs))
            return nullptr;
        account->entry(key)->click();
        T *page = nullptr;
        return QTest::qWaitFor([&] { return (page = shownChild<T>(m_app.get())) != nullptr; }, testsupport::kWaitLimitMs) ? page
                                                                                                             : nullptr;
    }

    // The notice that begins with `prefix`, once posted.
    QString noticeStartingWith(const QString &prefix) const
    {
        for (const QString &n : m_notices)
            if (n.startsWith(prefix)) return n;
        return QString();
    }

    // What in root scrolls sideways or is cut, or nothing.
    static QString firstMisfit(QWidget *root)
    {
        for (QScrollArea *a : root->findChildren<QScrollArea *>()) {
            if (!a->isVisible()) continue;
            if (a->horizontalScrollBar()->maximum() != 0 || a->horizontalScrollBar()->isVisible())
                return QStringLiteral("scrolls sideways");
        }
        for (QLabel *l : root->findChildren<QLabel *>()) {
            if (!l->isVisible() || l->wordWrap() || l->text().isEmpty()) continue;
            if (l->width() < l->sizeHint().width()) return l->text();
        }
        for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
            // Tabs elide their labels themselves.
            if (!b->isVisible() || b->text().isEmpty() || qobject_cast<TabStrip *>(b->parentWidget())) continue;
            if (b->width() < b->sizeHint().width() - 1) return b->text();
        }
        return {};
    }

    // In `w`'s sheet, dialog or page nothing scrolls sideways and no
    // one-line text or button is cut; the window is written to
    // $DOVRIN_SHOT_DIR as `name` when that is set.
    void verifyFits(QWidget *w, const QString &name)
    {
        QVERIFY2(w, qPrintable(name));
        QVERIFY2(QTest::qWaitFor([this] { return settled(); }, testsupport::kWaitLimitMs), qPrintable(name));
        // A page that has just changed lays itself out on a later turn of the
        // loop: a misfit counts once the layouts have had their turn.
        QWidget *root = OverlayRoute::of(w) ? OverlayRoute::of(w)->content() : w;
        QString misfit;
        const bool fits =
            QTest::qWaitFor([&] { return (misfit = firstMisfit(root)).isEmpty(); }, testsupport::kWaitLimitMs);
        const QString dir = qEnvironmentVariable("DOVRIN_SHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            m_app->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
        QVERIFY2(fits, qPrintable(name + ": " + misfit));
        // Every control it holds shows when it has the focus.
        const QStringList unseen = testsupport::unseenFocus(root);
        QVERIFY2(unseen.isEmpty(), qPrintable(name + ": focus not shown: " + unseen.join(QStringLiteral(" | "))));
    }

    void setLook(const QString &locale, bool dark)
    {
        appSettingProvider.update([locale](const AppSettingProps &s) {
            return s.with(&AppSettingProps::locale, std::optional<QString>(locale));
        });
        themeSettingProvider.update([dark](const ThemeProps &t) {
            return t.with(&ThemeProps::themeMode, dark ? ThemeMode::dark : ThemeMode::light);
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        setOutsideUrlOpener([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
        QVERIFY(m_window.open());
        auto *status = m_app->findChild<StatusManager *>();
        QVERIFY(status);
        connect(status->queue(), &StatusQueue::posted, this, [this](const CommonMessage &m) { m_notices << m.text; });
        QVERIFY(m_window.signIn());
    }

    void init()
    {
        m_panel.reset();
        // Checkout answers with the stand-in's own payment address.
        m_panel.setPanel({{"checkout", QJsonValue::Null}});
        m_notices.clear();
        m_opened.clear();
    }

    void cleanup()
    {
        // Whatever a failed case left open goes.
        if (m_app) commerceui::popToFirstRoute(m_app->navigator());
        testsupport::turnLoop();
        // Nothing the case did showed a window of its own.
        const QStringList stray = std::exchange(m_window.stray.shown, {});
        QVERIFY2(stray.isEmpty(), qPrintable(QStringLiteral("shown as windows: ") + stray.join(QStringLiteral(", "))));
    }

    void cleanupTestCase()
    {
        m_window.close();
        setOutsideUrlOpener({});
    }

    // Plan detail by Escape, then the payment page by its back control:
    // the pending order's question, "Continue cancel", the page closes and
    // the navigation takes the user anywhere, Plans included, whose page is
    // the catalogue again. The window may change width on the way.
    void leaveByTheBackControl_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("widthAfterPush");
        QTest::newRow("wide") << 1200 << 1200;
        QTest::newRow("narrow") << 380 << 380;
        QTest::newRow("narrow, then wide") << 380 << 1200;
        QTest::newRow("wide, then narrow") << 1200 << 380;
    }
    void leaveByTheBackControl()
    {
        QFETCH(int, width);
        QFETCH(int, widthAfterPush);
        QVERIFY(useWidth(width));

        PlanDetailPage *detail = openPlanDetail();
        QVERIFY(detail);
        QVERIFY(frameBack(detail));
        QTest::keyClick(m_app->focusWidget() ? m_app->focusWidget() : m_app.get(), Qt::Key_Escape);
        QTRY_VERIFY(!shownChild<PlanDetailPage>(m_app.get()));
        QVERIFY(navigateTo(PageLabel::dashboard));

        PaymentPage *payment = openPaymentPage();
        QVERIFY(payment);
        const QString tradeNo = payment->tradeNo();
        QVERIFY(useWidth(widthAfterPush));
        QTRY_VERIFY(payment->isVisible());
        QAbstractButton *back = frameBack(payment);
        QVERIFY(back);
        back->click();
        OverlayRoute *question = nullptr;
        QTRY_VERIFY((question = OverlayHost::of(m_app.get())->topRoute()) != nullptr);
        QAbstractButton *cancel = nullptr;
        QTRY_VERIFY((cancel = buttonWithText(question, appLocalizations().continueCancel())) != nullptr);
        cancel->click();
        QTRY_VERIFY(noticed(appLocalizations().orderCanceled()));
        QTRY_VERIFY(!shownChild<PaymentPage>(m_app.get()));
        // Back on plan detail, which the order came from; its back control
        // leaves it too.
        QTRY_VERIFY((detail = shownChild<PlanDetailPage>(m_app.get())) != nullptr);
        QVERIFY(frameBack(detail));
        frameBack(detail)->click();
        QTRY_VERIFY(!shownChild<PlanDetailPage>(m_app.get()));
        QCOMPARE(m_panel.log("/api/v1/user/order/cancel").size(), 1);
        QVERIFY(m_panel.log("/api/v1/user/order/cancel").first()["form"].toArray().first()[1].toString() == tradeNo);

        // The navigation is back and leads everywhere; Plans shows the
        // catalogue, not a closed page.
        QVERIFY(navigateTo(PageLabel::dashboard));
        QVERIFY(navigateTo(PageLabel::plans));
        QVERIFY(qobject_cast<PlansFragment *>(home()->view()->currentPage()));
        QVERIFY(!shownChild<PaymentPage>(m_app.get()));
        QVERIFY(!shownChild<PlanDetailPage>(m_app.get()));
        QVERIFY(navigateTo(PageLabel::profile));
    }

    // A plan's detail whose answer comes after the user left opens nowhere,
    // not in the page they left: the catalogue's Buy (the user pressed
    // Home), the account page's and the dashboard card's renew (the page
    // changed under the loading dialog, as the controller changes it). The
    // panel holds the answer until the user has gone. Staying, the page
    // opens when the answer comes.
    void lateAnswerOpensNoPage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("leave");
        QTest::newRow("plans, wide") << 1200 << "plans" << true;
        QTest::newRow("plans, narrow") << 380 << "plans" << true;
        QTest::newRow("plans, staying") << 1200 << "plans" << false;
        QTest::newRow("account, wide") << 1200 << "profile" << true;
        QTest::newRow("account, narrow") << 380 << "profile" << true;
        QTest::newRow("account, staying") << 1200 << "profile" << false;
        QTest::newRow("dashboard card") << 1200 << "dashboard" << true;
    }
    void lateAnswerOpensNoPage()
    {
        QFETCH(int, width);
        QFETCH(QString, from);
        QFETCH(bool, leave);
        const PageLabel page =
            from == "plans" ? PageLabel::plans : from == "profile" ? PageLabel::profile : PageLabel::dashboard;
        const PageLabel elsewhere = page == PageLabel::dashboard ? PageLabel::profile : PageLabel::dashboard;
        QVERIFY(useWidth(width));
        QVERIFY(QTest::qWaitFor([this] { return settled(); }, testsupport::kWaitLimitMs));
        QVERIFY(navigateTo(page));
        // The detail of plan 1, not the catalogue (the same path bare).
        m_panel.script(QJsonObject{{"path", "/api/v1/user/plan/fetch"}, {"query", "id=1"}, {"hold", "plan"}});
        const auto detailAsked = [this] {
            int n = 0;
            for (const QJsonValue &e : m_panel.log("/api/v1/user/plan/fetch")) n += e["query"].toString() == "id=1";
            return n;
        };
        if (page == PageLabel::plans) {
            auto *plans = qobject_cast<PlansFragment *>(home()->view()->currentPage());
            QVERIFY(plans);
            QTRY_COMPARE(plans->state()->phase(), PanelPageState::Phase::data);
            plans->buyButton(1)->click();
        } else {
            UserSubscriptionCard *card = nullptr;
            QTRY_VERIFY((card = shownChild<UserSubscriptionCard>(home()->view()->currentPage())) != nullptr
                        && card->view() == UserSubscriptionCard::View::data && card->actionButton()->isVisible());
            card->actionButton()->click();
        }
        QTRY_COMPARE(detailAsked(), 1);
        if (leave) {
            if (page == PageLabel::plans) {
                QVERIFY(navigateTo(elsewhere));
            } else {
                // The loading dialog lies over the navigation.
                globalState().appController()->toPage(elsewhere);
                QTRY_VERIFY(home()->view()->currentPage() && home()->view()->currentPage()->isVisible()
                            && !home()->view()->isAnimating()
                            && currentPageLabelProvider.read() == elsewhere);
            }
        }
        m_panel.release(QStringLiteral("plan"));
        // The answer has come and whatever it set off has run.
        QTRY_COMPARE(apiService().client()->inFlight(), 0);
        QTRY_VERIFY(OverlayHost::of(m_app.get())->routes().isEmpty() && settled());
        testsupport::turnLoop();
        if (!leave) {
            QTRY_VERIFY(shownChild<PlanDetailPage>(m_app.get()));
            return;
        }
        QVERIFY(m_app->findChildren<PlanDetailPage *>().isEmpty());
        // Back there, the page is as the user left it.
        QVERIFY(navigateTo(page));
        QVERIFY(!pagenav::topPushedPage(m_app.get()));
        if (page == PageLabel::plans) {
            auto *plans = qobject_cast<PlansFragment *>(home()->view()->currentPage());
            QVERIFY(plans && !plans->buyButton(1)->isBusy());
        }
    }

    // Pay opens the payment page above the orders sheet; the address goes
    // to the browser, "I have paid" before paying says so, after paying
    // the success path runs: the dashboard with the new expiry, nothing
    // left open, the success notice.
    void payFromTheOrdersList_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1200;
        QTest::newRow("narrow") << 380;
    }
    void payFromTheOrdersList()
    {
        QFETCH(int, width);
        QVERIFY(useWidth(width));
        const Result<QString> created = QCoro::waitFor(apiService().createOrder(1, QStringLiteral("month_price"), std::nullopt));
        QVERIFY(created.isSuccess());
        const QString tradeNo = *created.data;
        // As the panel has it now (an earlier case extended another copy).
        const Result<SubscribeResponse> before = QCoro::waitFor(apiService().fetchSubscribeInfo());
        QVERIFY(before.isSuccess());
        const qint64 expiryBefore = before.data->data.expiredAt.value_or(0);

        QVERIFY(navigateTo(PageLabel::profile));
        auto *account = qobject_cast<ProfileFragment *>(home()->view()->currentPage());
        QVERIFY(account);
        QTRY_COMPARE(account->body(), ProfileFragment::Body::content);
        account->entry(QStringLiteral("orders"))->click();
        OrdersFragment *orders = nullptr;
        QTRY_VERIFY((orders = shownChild<OrdersFragment>(m_app.get())) != nullptr);
        QTRY_COMPARE(orders->state()->phase(), PanelPageState::Phase::data);
        QWidget *card = orders->card(tradeNo);
        QVERIFY(card);
        card->findChild<QAbstractButton *>(QStringLiteral("pay"))->click();

        PaymentPage *payment = nullptr;
        QTRY_VERIFY((payment = shownChild<PaymentPage>(m_app.get())) != nullptr);
        QCOMPARE(payment->tradeNo(), tradeNo);
        QTRY_VERIFY(payment->view() == PaymentPage::View::content && payment->detail());
        QVERIFY(frameBack(payment));
        payment->selectMethod(1);
        payment->payButton()->click();
        PaymentDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownChild<PaymentDialog>(m_app.get())) != nullptr);
        QCOMPARE(m_opened.size(), 1);
        dialog->paidButton()->click();
        QTRY_COMPARE(dialog->statusMessage(), appLocalizations().orderPaidWaiting());

        QCOMPARE(visitAddress(m_opened.first()), 200);
        const int logged = int(m_logs.size());
        dialog->paidButton()->click();
        QTRY_VERIFY(noticed(appLocalizations().buySuccess()));
        QTRY_VERIFY(OverlayHost::of(m_app.get())->routes().isEmpty());
        QVERIFY(!shownChild<PaymentPage>(m_app.get()));
        QVERIFY(!shownChild<OrdersFragment>(m_app.get()));
        QCOMPARE(currentPageLabelProvider.read(), PageLabel::dashboard);
        auto *subscription = shownChild<UserSubscriptionCard>(m_app.get());
        QVERIFY(subscription);
        QTRY_VERIFY(subscribeInfoProvider.read() && subscribeInfoProvider.read()->expiredAt > expiryBefore);
        const QDateTime expiry = QDateTime::fromSecsSinceEpoch(*subscribeInfoProvider.read()->expiredAt);
        QTRY_COMPARE(subscription->expiryText(), expiry.toString(QStringLiteral("yyyy-MM-dd")));
        QVERIFY(navigateTo(PageLabel::plans));
        QTRY_VERIFY(checkEndedSince(logged));
    }
    // Every page of the road in the real window, wide and narrow, light
    // and dark, in English and Russian: it fits its sheet, dialog or page
    // (see verifyFits). The theme and the language change while the
    // window is open.
    void everyPageFits_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        for (const char *locale : {"en", "ru"})
            for (bool dark : {false, true})
                for (int width : {1200, 380})
                    QTest::addRow("%s-%d-%s", locale, width, dark ? "dark" : "light")
                        << QString::fromLatin1(locale) << dark << width;
    }
    void everyPageFits()
    {
        QFETCH(QString, locale);
        QFETCH(bool, dark);
        QFETCH(int, width);
        const QString look = QString::fromLatin1(QTest::currentDataTag());
        auto restore = qScopeGuard([this] { setLook(QStringLiteral("en"), false); });
        // An address to open, one with fees, a code to scan with its own picture.
        m_panel.setPanel({{"paymentMethods",
                           QJsonArray{QJsonObject{{"id", 1}, {"name", "Alipay"}, {"payment", "AlipayF2F"}},
                                      QJsonObject{{"id", 2}, {"name", "WeChat Pay"}, {"payment", "WechatPay"},
                                                  {"handling_fee_percent", "2.5"}, {"handling_fee_fixed", 100}},
                                      QJsonObject{{"id", 3}, {"name", "USDT"}, {"payment", "Crypto"}, {"checkout_type", 0},
                                                  {"icon", m_panel.url(QStringLiteral("/img/usdt.png?w=64&h=64"))}}}}});
        setLook(locale, dark);
        QVERIFY(useWidth(width));

        QVERIFY(navigateTo(PageLabel::plans));
        auto *plans = qobject_cast<PlansFragment *>(home()->view()->currentPage());
        QVERIFY(plans);
        QTRY_COMPARE_WITH_TIMEOUT(plans->state()->phase(), PanelPageState::Phase::data, testsupport::kWaitLimitMs);
        verifyFits(plans, "plans-" + look);
        if (QTest::currentTestFailed()) return;

        plans->buyButton(1)->click();
        PlanDetailPage *detail = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((detail = shownChild<PlanDetailPage>(m_app.get())) && detail->selectedType(), testsupport::kWaitLimitMs);
        detail->couponField()->setText(QStringLiteral("TEN"));
        detail->checkButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(detail->coupon().has_value(), testsupport::kWaitLimitMs);
        verifyFits(pagenav::pushedPageOf(detail), "plan-detail-" + look);
        if (QTest::currentTestFailed()) return;

        detail->buyButton()->click();
        PaymentPage *payment = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((payment = shownChild<PaymentPage>(m_app.get())) && payment->detail()
                                     && payment->view() == PaymentPage::View::content,
                                 testsupport::kWaitLimitMs);
        payment->selectMethod(2);
        verifyFits(pagenav::pushedPageOf(payment), "payment-" + look);
        if (QTest::currentTestFailed()) return;

        payment->selectMethod(3);
        payment->payButton()->click();
        PaymentDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownChild<PaymentDialog>(m_app.get())) && dialog->isQrMode(), testsupport::kWaitLimitMs);
        verifyFits(dialog, "payment-dialog-qr-" + look);
        if (QTest::currentTestFailed()) return;
        OverlayRoute::closeFrom(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!shownChild<PaymentDialog>(m_app.get()) && payment->view() == PaymentPage::View::content, testsupport::kWaitLimitMs);

        payment->selectMethod(1);
        payment->payButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownChild<PaymentDialog>(m_app.get())) && !dialog->isQrMode(), testsupport::kWaitLimitMs);
        dialog->paidButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->statusMessage(), appLocalizations().orderPaidWaiting(), testsupport::kWaitLimitMs);
        verifyFits(dialog, "payment-dialog-" + look);
        if (QTest::currentTestFailed()) return;
        dialog->thinkAgainButton()->click();
        QAbstractButton *keep = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((keep = buttonWithText(OverlayHost::of(m_app.get())->topRoute(),
                                                        appLocalizations().confirmReturn()))
                                     != nullptr,
                                 testsupport::kWaitLimitMs);
        verifyFits(keep, "payment-cancel-question-" + look);
        if (QTest::currentTestFailed()) return;
        commerceui::popToFirstRoute(m_app->navigator());

        auto *orders = openFromAccount<OrdersFragment>(QStringLiteral("orders"));
        QVERIFY(orders);
        QTRY_COMPARE_WITH_TIMEOUT(orders->state()->phase(), PanelPageState::Phase::data, testsupport::kWaitLimitMs);
        verifyFits(orders, "orders-" + look);
        if (QTest::currentTestFailed()) return;
        commerceui::popToFirstRoute(m_app->navigator());

        auto *invite = openFromAccount<InviteCodePage>(QStringLiteral("inviteCodeManagement"));
        QVERIFY(invite);
        QTRY_COMPARE_WITH_TIMEOUT(invite->state()->phase(), PanelPageState::Phase::data, testsupport::kWaitLimitMs);
        verifyFits(invite, "invite-" + look);
        if (QTest::currentTestFailed()) return;
        invite->tabs()->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(invite->records().has_value() && !invite->isRecordsLoading(), testsupport::kWaitLimitMs);
        verifyFits(invite, "invite-records-" + look);
        if (QTest::currentTestFailed()) return;
        // The dialogs as the page opens them, past its guard against
        // repeated presses.
        auto *transfer = new TransferDialog(invite->user()->commissionBalance, {});
        showCommonDialog(invite, transfer);
        verifyFits(transfer, "transfer-" + look);
        if (QTest::currentTestFailed()) return;
        OverlayRoute::closeFrom(transfer);
        auto *withdraw = new WithdrawDialog({QStringLiteral("alipay"), QStringLiteral("USDT")},
                                            invite->user()->commissionBalance, {});
        showCommonDialog(invite, withdraw);
        withdraw->confirmButton()->click();
        QCOMPARE(withdraw->accountField()->error(), appLocalizations().pleaseInputCollectionAccount());
        verifyFits(withdraw, "withdraw-" + look);
        if (QTest::currentTestFailed()) return;
        OverlayRoute::closeFrom(withdraw);
        InviteQrDialog *qr = invite->showQrCode(QStringLiteral("ABCD1234"));
        verifyFits(qr, "invite-qr-" + look);
        if (QTest::currentTestFailed()) return;
        commerceui::popToFirstRoute(m_app->navigator());

        QVERIFY(navigateTo(PageLabel::profile));
        auto *account = qobject_cast<ProfileFragment *>(home()->view()->currentPage());
        QVERIFY(account);
        QTRY_COMPARE_WITH_TIMEOUT(account->body(), ProfileFragment::Body::content, testsupport::kWaitLimitMs);
        account->giftCard()->setExpanded(true);
        for (QScrollArea *area : account->findChildren<QScrollArea *>())
            if (area->isAncestorOf(account->giftCard())) area->ensureWidgetVisible(account->giftCard());
        verifyFits(account, "account-gift-card-" + look);
        if (QTest::currentTestFailed()) return;

        auto *password = openFromAccount<ChangePasswordPage>(QStringLiteral("changePassword"));
        verifyFits(password, "password-change-" + look);
        if (QTest::currentTestFailed()) return;
        commerceui::popToFirstRoute(m_app->navigator());
    }

    // What the invite page's money actions and its QR code tell the user
    // reaches the window: a transfer the panel refuses, in the panel's
    // words; a transfer made, after which the invite page and the account
    // page under its sheet show the new commission balance; a withdrawal
    // filed; a QR code saved.
    void commissionOutcomesAreShown()
    {
        QVERIFY(useWidth(1200));
        auto *page = openFromAccount<InviteCodePage>(QStringLiteral("inviteCodeManagement"));
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->state()->phase(), PanelPageState::Phase::data, testsupport::kWaitLimitMs);
        const qint64 balance = page->user()->commissionBalance;
        QVERIFY(balance >= 500);

        page->transferButton()->click();
        TransferDialog *transfer = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((transfer = shownChild<TransferDialog>(m_app.get())) != nullptr, testsupport::kWaitLimitMs);
        // Spent elsewhere meanwhile: the panel refuses in its own words.
        m_panel.script(QJsonObject{{"path", "/api/v1/user/transfer"}, {"status", 400},
                                   {"body", QJsonObject{{"message", "推广佣金余额不足"}}}, {"times", 1}});
        transfer->amountField()->setText(QStringLiteral("5"));
        transfer->confirmButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!noticeStartingWith(appLocalizations().transferFailed()).isEmpty(), testsupport::kWaitLimitMs);
        QVERIFY(noticeStartingWith(appLocalizations().transferFailed()).endsWith(QStringLiteral("推广佣金余额不足")));
        QVERIFY(transfer->isVisible());
        transfer->confirmButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(noticed(appLocalizations().transferSuccess()), testsupport::kWaitLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(page->user()->commissionBalance, balance - 500, testsupport::kWaitLimitMs);
        auto *account = shownChild<ProfileFragment>(m_app.get());
        QVERIFY(account);
        QTRY_VERIFY_WITH_TIMEOUT(account->entry(QStringLiteral("inviteCodeManagement"))
                                     ->accessibleDescription()
                                     .endsWith(money::format(balance - 500)),
                                 testsupport::kWaitLimitMs);

        page->withdrawButton()->click();
        WithdrawDialog *withdraw = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((withdraw = shownChild<WithdrawDialog>(m_app.get())) != nullptr, testsupport::kWaitLimitMs);
        withdraw->accountField()->setText(QStringLiteral("user@alipay"));
        withdraw->confirmButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(noticed(appLocalizations().withdrawSubmit()), testsupport::kWaitLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!shownChild<WithdrawDialog>(m_app.get()), testsupport::kWaitLimitMs);

        QTemporaryDir dir;
        AnsweringSaveDialogs dialogs;
        dialogs.answer = dir.filePath(QStringLiteral("code.png"));
        platform::FileDialogs *before = platform::picker().dialogs();
        platform::picker().setDialogs(&dialogs);
        auto restore = qScopeGuard([before] { platform::picker().setDialogs(before); });
        QTRY_VERIFY_WITH_TIMEOUT(page->state()->phase() == PanelPageState::Phase::data && page->findChild<QAbstractButton *>(QStringLiteral("qr")), testsupport::kWaitLimitMs);
        page->findChild<QAbstractButton *>(QStringLiteral("qr"))->click();
        InviteQrDialog *qr = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((qr = shownChild<InviteQrDialog>(m_app.get())) != nullptr, testsupport::kWaitLimitMs);
        qr->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(noticed(appLocalizations().save() + QStringLiteral("成功")), testsupport::kWaitLimitMs);
        QVERIFY(QFile::exists(dialogs.answer));
    }

    // A wrong current password says what the panel said and keeps the
    // user signed in; a change the panel takes says why the user is signed
    // out before the sign-in page opens, where the new password signs in.
    void passwordChangeSaysWhy()
    {
        QVERIFY(useWidth(1200));
        auto *page = openFromAccount<ChangePasswordPage>(QStringLiteral("changePassword"));
        QVERIFY(page);
        page->currentField()->setText(QStringLiteral("not-my-password"));
        page->newField()->setText(QStringLiteral("brand-new-pass"));
        page->repeatField()->setText(QStringLiteral("brand-new-pass"));
        page->submitButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!noticeStartingWith(QStringLiteral("修改密码失败")).isEmpty(), testsupport::kWaitLimitMs);
        QVERIFY(noticeStartingWith(QStringLiteral("修改密码失败")).endsWith(QStringLiteral("旧密码有误")));
        QVERIFY(shownChild<ChangePasswordPage>(m_app.get()));
        QVERIFY(m_app->navigator()->topPage() == home());

        auto *status = m_app->findChild<StatusManager *>();
        QPointer<StatusManager> manager(status);
        bool toldBeforeSignIn = false;
        connect(status->queue(), &StatusQueue::posted, page, [this, &toldBeforeSignIn](const CommonMessage &m) {
            if (m.text == appLocalizations().changePasswordSuccess())
                toldBeforeSignIn = !qobject_cast<LoginPage *>(m_app->navigator()->topPage());
        });
        page->currentField()->setText(QStringLiteral("password123"));
        page->submitButton()->click();
        LoginPage *login = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((login = qobject_cast<LoginPage *>(m_app->navigator()->topPage())) != nullptr, testsupport::kWaitLimitMs);
        QVERIFY(toldBeforeSignIn);
        // The notice is still the window's to show over the sign-in page.
        QVERIFY(manager && m_app->findChild<StatusManager *>() == manager);
        QVERIFY(manager->queue()->isShowing() || manager->queue()->queued() > 0);

        QTRY_VERIFY_WITH_TIMEOUT(login->flow()->state().configReady, testsupport::kWaitLimitMs);
        login->emailField()->setText(QStringLiteral("user@example.com"));
        login->passwordField()->setText(QStringLiteral("brand-new-pass"));
        const int logged = int(m_logs.size());
        login->loginButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(home() && home()->isVisible(), testsupport::kWaitLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!home()->view()->isLoading(), testsupport::kWaitLimitMs);
        // The sign-in's subscription check ends before the window goes.
        QTRY_VERIFY_WITH_TIMEOUT(checkEndedSince(logged), testsupport::kWaitLimitMs);
    }

};

DOVRIN_TEST_MAIN(TestBuyingRoad)
#include "tst_buying_road_keyring.moc"
