// The buying road, an order, a ticket and the invite page walked with the
// keyboard in the real window against the stand-in panel, while a screen
// reader listens on the real accessibility bus: every focus it is told of
// lands on a node with a name, and an order's cancel notice is not followed
// by the focus bouncing while the orders load again.
#include "support/atspi_listener.h"
#include "support/real_window.h"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QKeyEvent>

#include "fragments/orders_fragment.h"
#include "fragments/plans_fragment.h"
#include "manager/app_sidebar.h"
#include "pages/account/profile_fragment.h"
#include "pages/invite_code_page.h"
#include "pages/payment_page.h"
#include "pages/plan_detail_page.h"
#include "pages/support/support_widgets.h"
#include "pages/support/ticket_pages.h"
#include "providers/app.h"
#include "views/dashboard/user_subscription_card.h"
#include "widgets/commerce_ui.h"
#include "widgets/panel_page_state.h"

namespace tst_focus_road_atspi {

const QString kConnection = QStringLiteral("dovrin-focus-listener");

// A screen reader: it asks the registry for focus and "showing" changes,
// as Orca does, and asks each node what it is the moment it is told of it.
class FocusListener : public QObject {
    Q_OBJECT
public:
    struct Told {
        bool focus = false;
        QString sender;
        QString path;
        QDBusPendingReply<QString> role;
        QDBusPendingReply<QDBusVariant> name;
    };

    explicit FocusListener(const QString &address) : m_bus(QDBusConnection::connectToBus(address, kConnection)) {}
    ~FocusListener() override { QDBusConnection::disconnectFromBus(kConnection); }

    bool start(QString *why)
    {
        return testsupport::subscribe(
            m_bus, {QStringLiteral("object:state-changed:focused"), QStringLiteral("object:state-changed:showing")}, this,
            SLOT(stateChanged(QDBusMessage)), why);
    }

    QList<Told> told;
    QString application;

    // What the node said it was when told of: role and name, "gone" when
    // it no longer answered.
    std::pair<QString, QString> describe(Told &t)
    {
        if (!QTest::qWaitFor([&] { return t.role.isFinished() && t.name.isFinished(); }, testsupport::kWaitLimitMs))
            return {QStringLiteral("no answer"), QString()};
        if (t.role.isError() || t.name.isError()) return {QStringLiteral("gone"), QString()};
        return {t.role.value(), t.name.value().variant().toString()};
    }

    // Everything the application told before now has arrived: its answer
    // to a question comes after the signals it sent before it.
    bool sync()
    {
        if (application.isEmpty()) return false;
        QDBusMessage ask = QDBusMessage::createMethodCall(application, QStringLiteral("/org/a11y/atspi/accessible/root"),
                                                          QStringLiteral("org.a11y.atspi.Accessible"),
                                                          QStringLiteral("GetRoleName"));
        QDBusPendingReply<QString> reply = m_bus.asyncCall(ask);
        if (!QTest::qWaitFor([&] { return reply.isFinished(); }, testsupport::kWaitLimitMs)) return false;
        QCoreApplication::processEvents();
        return true;
    }

private Q_SLOTS:
    void stateChanged(const QDBusMessage &message)
    {
        const QVariantList args = message.arguments();
        if (args.size() < 2 || args[1].toInt() != 1) return;
        const QString what = args[0].toString();
        if (what != QStringLiteral("focused") && what != QStringLiteral("showing")) return;
        if (application.isEmpty()) application = message.service();
        Told t;
        t.focus = what == QStringLiteral("focused");
        t.sender = message.service();
        t.path = message.path();
        const testsupport::NodeAnswers answers = testsupport::askRoleAndName(m_bus, t.sender, t.path);
        t.role = answers.role;
        t.name = answers.name;
        told << t;
    }

private:
    QDBusConnection m_bus;
};

} // namespace tst_focus_road_atspi

using namespace tst_focus_road_atspi;
using testsupport::shownChild;

class TestFocusRoad : public QObject {
    Q_OBJECT
    testsupport::RealWindow m_window;
    std::unique_ptr<Application> &m_app = m_window.app;
    std::unique_ptr<FocusListener> m_listener;
    qsizetype m_checked = 0;
    QStringList m_nameless;

    HomePage *home() const { return m_window.home(); }
    bool settled() const { return m_window.settled(); }

    void activate()
    {
        m_app->activateWindow();
        QApplication::setActiveWindow(m_app.get());
        QTRY_VERIFY(m_app->isActiveWindow());
    }

    static QString describeWidget(const QWidget *w)
    {
        if (!w) return QStringLiteral("nothing");
        return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->accessibleName());
    }

    // Every focus the listener was told of since the last look, on a node
    // with a name; the nameless are kept with where they came.
    void lookAtFocus(const QString &where)
    {
        QVERIFY(m_listener->sync());
        for (; m_checked < m_listener->told.size(); ++m_checked) {
            FocusListener::Told &t = m_listener->told[m_checked];
            if (!t.focus) continue;
            const auto [role, name] = m_listener->describe(t);
            // A control that lets the focus go as its page leaves is told
            // of once more and is gone before it can be asked: not a
            // nameless node.
            if (role == QStringLiteral("gone")) continue;
            if (name.trimmed().isEmpty()) m_nameless << QStringLiteral("%1: a %2 without a name").arg(where, role);
        }
    }

    // One key to the focused control, then the loop turns once (a layout
    // shows what it took in with the next turn). Sent as the application's
    // own: the bridge holds back every key from the window system until
    // the bus's key listeners have answered, which this bus never does.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QPointer<QWidget> focus = QApplication::focusWidget();
        QVERIFY2(focus, "no focus");
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(focus, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        if (focus) QApplication::sendEvent(focus, &up);
        QCoreApplication::processEvents();
    }

    // Tab until the focus is on a widget for which `reached` holds.
    void tabUntil(const std::function<bool(QWidget *)> &reached, const QString &what)
    {
        for (int i = 0; i < 150; ++i) {
            QWidget *focus = QApplication::focusWidget();
            if (focus && reached(focus)) return;
            press(Qt::Key_Tab);
            if (QTest::currentTestFailed()) return;
        }
        QFAIL(qPrintable(QStringLiteral("Tab never reached %1; the focus is on %2")
                             .arg(what, describeWidget(QApplication::focusWidget()))));
    }
    void tabTo(QWidget *target, const QString &what)
    {
        QVERIFY2(target, qPrintable(what + QStringLiteral(" is not there")));
        QPointer<QWidget> guarded(target);
        tabUntil([guarded](QWidget *w) { return w == guarded.data(); }, what);
    }

    // Space on the control, then what it opens has settled.
    void pressAndSettle(int key, const std::function<bool()> &opened, const QString &what)
    {
        press(key);
        QVERIFY2(QTest::qWaitFor([&] { return opened() && settled(); }, testsupport::kWaitLimitMs),
                 qPrintable(what + QStringLiteral(" did not come")));
        activate();
    }

    // The rail's entry of the page, reached with Tab and the arrows, opened
    // with Enter.
    void railTo(PageLabel label)
    {
        auto *sidebar = home() ? home()->findChild<AppSidebarContainer *>() : nullptr;
        NavigationRail *rail = sidebar ? sidebar->rail() : nullptr;
        QVERIFY(rail && rail->isVisible());
        const NavigationItems items = rail->items();
        int index = -1;
        for (int i = 0; i < items.size(); ++i)
            if (items[i].label == label) index = i;
        QVERIFY(index >= 0);
        tabUntil([rail](QWidget *w) { return w == rail || rail->isAncestorOf(w); }, QStringLiteral("the navigation"));
        if (QTest::currentTestFailed()) return;
        while (rail->focusEntry() != index) {
            const int before = rail->focusEntry();
            press(rail->focusEntry() < index ? Qt::Key_Down : Qt::Key_Up);
            QVERIFY2(rail->focusEntry() != before,
                     qPrintable(QStringLiteral("the arrows do not move in the navigation; the focus is on ")
                                + describeWidget(QApplication::focusWidget())));
        }
        HomePage *h = home();
        pressAndSettle(
            Qt::Key_Return,
            [h, index] { return h->view()->currentIndex() == index && !h->view()->isAnimating(); },
            QStringLiteral("the page"));
    }

    // Escape until the home page is on top with nothing above it.
    void escapeHome()
    {
        for (int i = 0; i < 4 && (m_app->navigator()->topPage() != home() || OverlayHost::of(m_app.get())->topRoute()); ++i) {
            press(Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor([this] { return settled(); }, testsupport::kWaitLimitMs));
            activate();
        }
        QVERIFY(m_app->navigator()->topPage() == home() && !OverlayHost::of(m_app.get())->topRoute());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString skip;
        QString failure;
        const QString address = testsupport::accessibilityBusAddress(&skip, &failure);
        if (!skip.isEmpty()) QSKIP(qPrintable(skip));
        QVERIFY2(!address.isEmpty(), qPrintable(failure));
        m_listener = std::make_unique<FocusListener>(address);
        QString why;
        QVERIFY2(m_listener->start(&why), qPrintable(why));
        QVERIFY(testsupport::showUntilHeard([this] { return !m_listener->told.isEmpty(); }));
        QVERIFY(m_window.open(QSize(1280, 800)));
        QVERIFY(m_window.signIn());
        QVERIFY(QTest::qWaitFor([this] { return settled() && !isMobileViewProvider.read(); }, testsupport::kWaitLimitMs));
        activate();
    }

    void cleanupTestCase()
    {
        m_window.close();
        m_listener.reset();
    }

    void keyboardWalkFocusesNamedNodes()
    {
        lookAtFocus(QStringLiteral("signed in"));
        m_nameless.clear();

        // The dashboard's first control.
        UserSubscriptionCard *card = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] { return (card = shownChild<UserSubscriptionCard>(m_app.get())) && card->emailToggle()->isVisible(); },
            testsupport::kWaitLimitMs));
        tabTo(card->emailToggle(), QStringLiteral("Show/Hide Email"));
        if (QTest::currentTestFailed()) return;
        lookAtFocus(QStringLiteral("tabbing onto the e-mail's eye"));

        // Plans, a plan, its payment page.
        railTo(PageLabel::plans);
        if (QTest::currentTestFailed()) return;
        auto *plans = qobject_cast<PlansFragment *>(home()->view()->currentPage());
        QVERIFY(plans);
        QVERIFY(QTest::qWaitFor([plans] { return plans->state()->phase() == PanelPageState::Phase::data; },
                                testsupport::kWaitLimitMs));
        lookAtFocus(QStringLiteral("plans"));
        tabTo(plans->buyButton(1), QStringLiteral("the plan's Buy"));
        if (QTest::currentTestFailed()) return;
        PlanDetailPage *detail = nullptr;
        pressAndSettle(
            Qt::Key_Space, [&] { return (detail = shownChild<PlanDetailPage>(m_app.get())) && detail->selectedType(); },
            QStringLiteral("the plan"));
        if (QTest::currentTestFailed()) return;
        lookAtFocus(QStringLiteral("opening the plan"));
        tabTo(detail->buyButton(), QStringLiteral("Buy now"));
        if (QTest::currentTestFailed()) return;
        PaymentPage *payment = nullptr;
        pressAndSettle(
            Qt::Key_Space,
            [&] {
                payment = shownChild<PaymentPage>(m_app.get());
                return payment && payment->view() == PaymentPage::View::content && payment->detail();
            },
            QStringLiteral("the payment page"));
        if (QTest::currentTestFailed()) return;
        lookAtFocus(QStringLiteral("opening the payment page"));
        escapeHome();
        if (QTest::currentTestFailed()) return;
        lookAtFocus(QStringLiteral("back from the payment page"));

        // The account page's orders: the new order is canceled there.
        railTo(PageLabel::profile);
        if (QTest::currentTestFailed()) return;
        auto *profile = qobject_cast<ProfileFragment *>(home()->view()->currentPage());
        QVERIFY(profile);
        QVERIFY(QTest::qWaitFor([profile] { return profile->body() == ProfileFragment::Body::content; },
                                testsupport::kWaitLimitMs));
        lookAtFocus(QStringLiteral("the account page"));
        tabTo(profile->entry(QStringLiteral("orders")), QStringLiteral("Orders"));
        if (QTest::currentTestFailed()) return;
        OrdersFragment *orders = nullptr;
        QAbstractButton *cancel = nullptr;
        pressAndSettle(
            Qt::Key_Space,
            [&] {
                orders = shownChild<OrdersFragment>(m_app.get());
                if (!orders || orders->state()->phase() != PanelPageState::Phase::data) return false;
                for (auto *b : orders->findChildren<QAbstractButton *>(QStringLiteral("cancel")))
                    if (b->isVisible()) cancel = b;
                return cancel != nullptr;
            },
            QStringLiteral("the orders with one to cancel"));
        if (QTest::currentTestFailed()) return;
        lookAtFocus(QStringLiteral("opening the orders"));
        tabTo(cancel, QStringLiteral("Cancel"));
        if (QTest::currentTestFailed()) return;
        lookAtFocus(QStringLiteral("the orders"));
        const qsizetype beforeCancel = m_listener->told.size();
        press(Qt::Key_Space);
        // The reload has ended once the order shows canceled, without its
        // Cancel.
        const QPointer<OrdersFragment> guarded(orders);
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (!guarded || guarded->state()->phase() != PanelPageState::Phase::data) return false;
                for (const Order &o : guarded->orders())
                    if (o.status == 0) return false;
                for (auto *b : guarded->findChildren<QAbstractButton *>(QStringLiteral("cancel")))
                    if (b->isVisible()) return false;
                return settled();
            },
            testsupport::kWaitLimitMs));
        QVERIFY(m_listener->sync());
        qsizetype notice = -1;
        QStringList after;
        for (qsizetype i = beforeCancel; i < m_listener->told.size(); ++i) {
            auto [role, name] = m_listener->describe(m_listener->told[i]);
            if (notice < 0 && !m_listener->told[i].focus && role == QStringLiteral("notification")
                && name == QStringLiteral("Order canceled successfully"))
                notice = i;
            else if (notice >= 0 && m_listener->told[i].focus)
                after << QStringLiteral("%1 '%2'").arg(role, name);
        }
        QVERIFY2(notice >= 0, "the cancel notice was not heard");
        // The focus stays where the user acted, or, with that control
        // gone, moves once.
        QVERIFY2(after.size() <= 1, qPrintable(QStringLiteral("after the notice: ") + after.join(QStringLiteral(", "))));
        lookAtFocus(QStringLiteral("canceling the order"));
        press(Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([this] { return settled() && !OverlayHost::of(m_app.get())->topRoute(); },
                                testsupport::kWaitLimitMs));
        activate();
        lookAtFocus(QStringLiteral("closing the orders"));

        // A ticket.
        tabTo(profile->entry(QStringLiteral("myTickets")), QStringLiteral("My tickets"));
        if (QTest::currentTestFailed()) return;
        TicketListPage *tickets = nullptr;
        pressAndSettle(
            Qt::Key_Space,
            [&] {
                tickets = shownChild<TicketListPage>(m_app.get());
                return tickets && tickets->state()->phase() == PanelPageState::Phase::data && !tickets->cards().isEmpty();
            },
            QStringLiteral("the tickets"));
        if (QTest::currentTestFailed()) return;
        lookAtFocus(QStringLiteral("opening the tickets"));
        tabTo(tickets->cards().constFirst(), QStringLiteral("the first ticket"));
        if (QTest::currentTestFailed()) return;
        TicketDetailPage *ticket = nullptr;
        pressAndSettle(
            Qt::Key_Space,
            [&] {
                ticket = shownChild<TicketDetailPage>(m_app.get());
                return ticket && ticket->state()->phase() == PanelPageState::Phase::data;
            },
            QStringLiteral("the ticket"));
        if (QTest::currentTestFailed()) return;
        lookAtFocus(QStringLiteral("opening a ticket"));
        escapeHome();
        if (QTest::currentTestFailed()) return;
        lookAtFocus(QStringLiteral("back from the ticket"));

        // The invite page.
        railTo(PageLabel::profile);
        if (QTest::currentTestFailed()) return;
        profile = qobject_cast<ProfileFragment *>(home()->view()->currentPage());
        QVERIFY(profile);
        tabTo(profile->entry(QStringLiteral("inviteCodeManagement")), QStringLiteral("Invite"));
        if (QTest::currentTestFailed()) return;
        InviteCodePage *invite = nullptr;
        pressAndSettle(
            Qt::Key_Space,
            [&] {
                invite = shownChild<InviteCodePage>(m_app.get());
                return invite && invite->state()->phase() == PanelPageState::Phase::data;
            },
            QStringLiteral("the invite page"));
        if (QTest::currentTestFailed()) return;
        lookAtFocus(QStringLiteral("opening the invite page"));
        escapeHome();

        QVERIFY2(m_nameless.isEmpty(), qPrintable(m_nameless.join(QStringLiteral("; "))));
    }
};

DOVRIN_TEST_MAIN(TestFocusRoad)
#include "tst_focus_road_atspi.moc"
