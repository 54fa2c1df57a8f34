// Every dialog the application opens, in every language at both window
// widths: no button label and no one-line text is cut, and nothing stands
// past the dialog's edge or the dialog past the window's.

#include "../providers/state_fixture.h"
#include "support/accessibility_events.h"
#include "support/test_support.h"
#include "support/theme_support.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemView>
#include <QComboBox>
#include <QPointer>
#include <QScrollArea>
#include <QApplication>
#include <QVBoxLayout>

#include "common/async.h"
#include "manager/shell_box.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "models/runtime.h"
#include "pages/account/login_controls.h"
#include "pages/account/profile_fragment.h"
#include "pages/commission_dialogs.h"
#include "pages/invite_code_page.h"
#include "pages/payment_dialog.h"
#include "pages/support/ticket_pages.h"
#include "views/added_rules_view.h"
#include "views/config_view.h"
#include "views/dashboard/campus_network_card.h"
#include "views/logs_view.h"
#include "views/primary_color_item.h"
#include "views/resources_view.h"
#include "widgets/commerce_ui.h"
#include "widgets/cards.h"
#include "widgets/input_dialogs.h"
#include "widgets/message_dialog.h"
#include "widgets/notice_dialog.h"
#include "widgets/overlay.h"
#include "widgets/update_dialog.h"

namespace tst_dialog_buttons {

PaymentDialog::Callbacks idlePayment()
{
    PaymentDialog::Callbacks c;
    c.onPaymentSuccess = [] {};
    c.onCancelOrder = []() -> QCoro::Task<bool> { co_return false; };
    c.checkOrderStatus = [](QString) -> QCoro::Task<qint64> { co_return -1; };
    return c;
}

// An account page that loads nothing: only its sign-out question is asked.
ProfileHooks idleProfile()
{
    ProfileHooks h;
    h.card.fetchUserInfo = []() -> QCoro::Task<Result<UserInfo>> { co_return Result<UserInfo>::error(QStringLiteral("-")); };
    h.card.fetchSubscribeInfo = []() -> QCoro::Task<Result<SubscribeInfo>> {
        co_return Result<SubscribeInfo>::error(QStringLiteral("-"));
    };
    h.card.loadsItself = false;
    h.remoteConfig = [] { return std::optional<RemoteConfig>(); };
    h.notify = [](QWidget *, QString) {};
    h.card.showError = h.notify;
    h.signOut = []() -> QCoro::Task<> { co_return; };
    return h;
}

// Opens the dialog named `name` over the window, as the application does.
void openDialog(const QString &name, QWidget *window)
{
    const AppLocalizations &l = appLocalizations();
    if (name == "message") {
        showMessageDialog(window, l.tip(), l.confirmClearAllData());
    } else if (name == "system proxy still on") {
        // As the proxy manager asks after a failed clear: Cancel or Retry.
        showMessageDialog(window, l.systemProxyLeftSet(),
                          l.systemProxyLeftSetDesc(QStringLiteral("gsettings ended with status 1"),
                                                   QStringLiteral("127.0.0.1:7892")),
                          l.retry());
    } else if (name == "update") {
        showUpdateDialog(window, QStringLiteral("Fixes"), QStringLiteral("Linux"), QStringLiteral("1.2.3"));
    } else if (name == "input") {
        InputDialogOptions o;
        o.title = l.pleaseInputAdminPassword();
        o.value = QStringLiteral("7890");
        o.resetValue = QStringLiteral("7891");
        showInputDialog(window, o);
    } else if (name == "add") {
        showAddDialog(window, l.add(), Field{l.key(), QString(), {}}, Field{l.value(), QString(), {}});
    } else if (name == "options") {
        QStringList labels;
        for (const char *key : {"tonalSpotScheme", "fidelityScheme", "fruitSaladScheme", "monochromeScheme"})
            labels << AppLocalizations::lookup(QString::fromLatin1(key));
        showOptionsDialog(window, l.colorSchemes(), labels, 0);
    } else if (name == "notice") {
        showNoticeDialog(window, l.noticeCenter(), QStringLiteral("<p>Maintenance tonight.</p>"));
    } else if (name == "cancel order") {
        commerceui::showConfirm(window, l.cancelOrderConfirm(), l.cancelOrderDesc(), l.continueCancel(),
                                l.confirmReturn());
    } else if (name == "change plan") {
        commerceui::showConfirm(window, l.changePlanConfirmTitle(), l.changePlanConfirmDesc(), l.confirmChangePlan(),
                                l.cancel(), true);
    } else if (name == "payment by QR code") {
        showCommonDialog(window, new PaymentDialog(QStringLiteral("2024010112000001"), true,
                                                   QStringLiteral("https://pay.example/qr/1"), idlePayment()));
    } else if (name == "payment by address") {
        showCommonDialog(window, new PaymentDialog(QStringLiteral("2024010112000001"), false, std::nullopt,
                                                   idlePayment()));
    } else if (name == "withdraw") {
        showCommonDialog(window, new WithdrawDialog({QStringLiteral("Alipay")}, 1990, [] {}));
    } else if (name == "transfer") {
        showCommonDialog(window, new TransferDialog(1990, [] {}));
    } else if (name == "invite QR code") {
        showCommonDialog(window, new InviteQrDialog(QStringLiteral("AbC123"),
                                                    QStringLiteral("https://example.com/#/register?code=AbC123")));
    } else if (name == "ports") {
        showCommonDialog(window, new PortDialog);
    } else if (name == "rule") {
        showCommonDialog(window, new AddOrEditRuleDialog(std::nullopt));
    } else if (name == "log line") {
        showCommonDialog(window, new LogDetailDialog(Log::app(QStringLiteral("[TCP] 127.0.0.1:5000 --> example.com:443"))));
    } else if (name == "palette") {
        showCommonDialog(window, new PaletteDialog);
    } else if (name == "geo address") {
        showCommonDialog(window, new UpdateGeoUrlFormDialog(QStringLiteral("GEOIP"), QStringLiteral("https://a.example/geoip.dat"),
                                                            QStringLiteral("https://b.example/geoip.dat")));
    } else if (name == "ticket") {
        showCommonDialog(window, new CreateTicketDialog(std::make_shared<CreateTicketDialog::Draft>()));
    } else if (name == "campus mode") {
        detachTask([](QPointer<QWidget> w) -> QCoro::Task<> {
            QWidget *card = w.data();
            co_await confirmCampusMode(card);
        }(window));
    } else if (name == "campus mode done") {
        showCampusDoneDialog(window, l.campusNetworkEnabled());
    } else if (name == "sign out") {
        auto *page = new ProfileFragment(idleProfile(), window);
        page->hide();
        page->handleLogout();
    } else if (name == "accent colour" || name == "colour scheme") {
        // The sign-in page's corner row, on screen as its menus open it.
        auto *controls = new LoginControls(window);
        window->layout()->addWidget(controls);
        controls->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (name == "accent colour") controls->showColorPicker();
        else controls->showSchemeVariantPicker();
    } else {
        QFAIL(qPrintable(QStringLiteral("no such dialog: ") + name));
    }
}

const QStringList &dialogNames()
{
    static const QStringList names{"message", "system proxy still on", "update", "input", "add", "options", "notice", "cancel order",
                                   "change plan", "payment by QR code", "payment by address", "withdraw", "transfer",
                                   "invite QR code", "ports", "rule", "log line", "palette", "geo address", "ticket",
                                   "campus mode", "campus mode done", "sign out", "accent colour", "colour scheme"};
    return names;
}

// What of the dialog is cut: its texts and buttons, a button standing past
// the dialog's edge, the dialog past the window's.
QStringList cutParts(QWidget *window, QWidget *dialog)
{
    QStringList out = testsupport::cutTexts(dialog);
    const QRect surface = dialog->rect();
    for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || b->text().isEmpty()) continue;
        if (!surface.contains(QRect(b->mapTo(dialog, QPoint()), b->size())))
            out << QStringLiteral("\"%1\" stands past the dialog's edge").arg(b->text());
    }
    if (!window->rect().contains(QRect(dialog->mapTo(window, QPoint()), dialog->size())))
        out << QStringLiteral("the dialog (%1 wide) stands past the window's edge").arg(dialog->width());
    return out;
}

// The Tab stop lowest in the dialog's scrolling body, if it has one.
QWidget *lowestInBody(QScrollArea *body)
{
    QWidget *lowest = nullptr;
    int bottom = -1;
    for (QWidget *w : body->widget()->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(body->widget()) || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled()) continue;
        const int b = w->mapTo(body->widget(), QPoint(0, w->height())).y();
        if (b > bottom) {
            bottom = b;
            lowest = w;
        }
    }
    return lowest;
}

// Every node of the window that reports the focused state, as a screen
// reader finds them when it looks for the focus by state.
QStringList focusedNodes(QAccessibleInterface *node, int depth = 0)
{
    QStringList out;
    if (!node || !node->isValid() || depth > 64) return out;
    if (node->state().focused) {
        QObject *o = node->object();
        out << QStringLiteral("%1 '%2' (%3)")
                   .arg(QString::number(int(node->role()), 16), node->text(QAccessible::Name),
                        o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("-"));
    }
    for (int i = 0; i < node->childCount(); ++i) out << focusedNodes(node->child(i), depth + 1);
    return out;
}

// Shows the window at `size`, active, and opens the dialog over it with its
// opening transition run to its end on the test's clock; its route, or null
// when none opened.
OverlayRoute *openOverActiveWindow(const QString &dialog, QWidget &window, QSize size, ManualTimeScope &time)
{
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(size);
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window)) return nullptr;
    openDialog(dialog, &window);
    OverlayRoute *route = nullptr;
    if (!QTest::qWaitFor([&] { return (route = OverlayHost::of(&window)->topRoute()) != nullptr && route->content(); },
                         testsupport::kWaitLimitMs))
        return nullptr;
    time.source.advance(1000);
    QCoreApplication::processEvents();
    return route;
}

} // namespace tst_dialog_buttons

using namespace tst_dialog_buttons;

class TestDialogButtons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The settings dialogs read the settings.
    void initTestCase() { resetState(); }
    void cleanupTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }

    void wholeInEveryLanguage_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        for (const QString &dialog : dialogNames())
            for (const char *locale : {"en", "id", "ja", "ko", "ru", "vi", "zh_CN", "zh_TW"})
                for (int width : {1200, 380})
                    QTest::addRow("%s %s %d", qPrintable(dialog), locale, width) << dialog << QString::fromLatin1(locale) << width;
    }
    void wholeInEveryLanguage()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, locale);
        QFETCH(int, width);
        AppLocalizations::loadForSetting(locale);
        ManualTimeScope time;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(width, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        openDialog(dialog, &window);
        OverlayRoute *route = nullptr;
        QTRY_VERIFY((route = OverlayHost::of(&window)->topRoute()) != nullptr && route->content());
        // The opening transition runs to its end.
        time.source.advance(1000);
        QCoreApplication::processEvents();
        QVERIFY(!route->animation()->isAnimating());
        QWidget *content = route->content();
        // Laid out once its own layout has taken everything in.
        QTRY_VERIFY2(cutParts(&window, content).isEmpty(), qPrintable(cutParts(&window, content).join(QStringLiteral(" | "))));
        route->close();
        testsupport::turnLoop();
    }

    // With the focus on the control a dialog opens on (a field of a form,
    // whose box and whose dialog hand their focus to it), that control is
    // the one node of the window that says it has the focus.
    void onlyTheFocusSaysItIsFocused_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const QString &dialog : dialogNames()) QTest::newRow(qPrintable(dialog)) << dialog;
    }
    void onlyTheFocusSaysItIsFocused()
    {
        QFETCH(QString, dialog);
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        ManualTimeScope time;
        QWidget window;
        OverlayRoute *route = openOverActiveWindow(dialog, window, QSize(1000, 800), time);
        QVERIFY(route);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && route->isAncestorOf(focus));
        // The control it opens on, then each of its Tab stops (the
        // withdrawal's account field after its drop-down).
        QList<QWidget *> stops{focus};
        for (QWidget *w = focus->nextInFocusChain(); w && w != focus; w = w->nextInFocusChain())
            if (route->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()
                && !w->focusProxy() && !stops.contains(w))
                stops << w;
        for (QWidget *stop : std::as_const(stops)) {
            stop->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), stop);
            QAccessibleInterface *own = QAccessible::queryAccessibleInterface(stop);
            QVERIFY(own && own->state().focused);
            const QStringList focused = focusedNodes(QAccessible::queryAccessibleInterface(&window));
            QVERIFY2(focused.size() == 1, qPrintable(focused.join(QStringLiteral(" | "))));
        }
        route->close();
        testsupport::turnLoop();
    }

    // A drop-down of a dialog opened from the keyboard: the last focus a
    // screen reader is told of is the current choice, and no node it is
    // told of is nameless (Qt told of the choice, then of the nameless list
    // it lies in, where a reader stayed).
    void dropDownOpensOnTheChoice_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("locale");
        for (const char *dialog : {"ticket", "withdraw"})
            for (const char *locale : {"ja", "zh_CN", "en"})
                QTest::addRow("%s %s", dialog, locale) << QString::fromLatin1(dialog) << QString::fromLatin1(locale);
    }
    void dropDownOpensOnTheChoice()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, locale);
        AppLocalizations::loadForSetting(locale);
        ManualTimeScope time;
        QWidget window;
        OverlayRoute *route = openOverActiveWindow(dialog, window, QSize(400, 600), time);
        QVERIFY(route);
        auto *box = route->content()->findChild<QComboBox *>();
        QVERIFY(box);
        box->setFocus(Qt::TabFocusReason);
        testsupport::AccessibilityEvents told;
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(box->view()->isVisible() && box->view()->hasFocus());
        testsupport::turnLoop();
        QStringList focused;
        for (const auto &e : told.events())
            if (e.type == QAccessible::Focus) focused << QStringLiteral("%1 '%2'").arg(int(e.role), 0, 16).arg(e.name);
        QVERIFY(!focused.isEmpty());
        const QString choice = QStringLiteral("%1 '%2'").arg(int(QAccessible::ListItem), 0, 16).arg(box->currentText());
        QVERIFY2(focused.last() == choice, qPrintable(focused.join(QStringLiteral(" | "))));
        QVERIFY2(focused.filter(QStringLiteral("''")).isEmpty(), qPrintable(focused.join(QStringLiteral(" | "))));
        box->hidePopup();
        route->close();
        testsupport::turnLoop();
    }

    // In a window 600 high, below the title bar's strip, in languages whose
    // rows wrap: every dialog lies inside what the window leaves it, and
    // the lowest control of a scrolling body, once focused, shows whole
    // in the body's view, above the buttons (the ports opened out).
    void bodyEndsAboveTheButtons_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("locale");
        for (const QString &dialog : dialogNames())
            for (const char *locale : {"ru", "ja"})
                QTest::addRow("%s %s", qPrintable(dialog), locale) << dialog << QString::fromLatin1(locale);
    }
    void bodyEndsAboveTheButtons()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, locale);
        AppLocalizations::loadForSetting(locale);
        ManualTimeScope time;
        QWidget window;
        constexpr int kStrip = 40;
        window.setProperty(overlay::kTopInsetProperty, kStrip);
        OverlayRoute *route = openOverActiveWindow(dialog, window, QSize(400, 600), time);
        QVERIFY(route);
        QWidget *content = route->content();
        if (auto *ports = qobject_cast<PortDialog *>(content)) {
            ports->toggleExpanded();
            time.source.advance(1000);
            QCoreApplication::processEvents();
            QVERIFY(ports->isExpanded());
        }
        const QRect area(0, kStrip, 400, 600 - kStrip);
        QTRY_VERIFY2(area.contains(QRect(content->mapTo(&window, QPoint()), content->size())),
                     qPrintable(QStringLiteral("%1 high at %2").arg(content->height()).arg(content->mapTo(&window, QPoint()).y())));
        auto *frame = qobject_cast<CommonDialog *>(content);
        if (!frame) frame = content->findChild<CommonDialog *>();
        if (frame) {
            auto *body = frame->findChild<QScrollArea *>();
            QVERIFY(body);
            // The buttons outside the body stand below it.
            const int bodyBottom = body->mapTo(frame, QPoint(0, body->height())).y();
            for (QAbstractButton *b : frame->findChildren<QAbstractButton *>()) {
                if (!b->isVisible() || body->isAncestorOf(b)) continue;
                QVERIFY2(b->mapTo(frame, QPoint()).y() >= bodyBottom,
                         qPrintable(QStringLiteral("\"%1\" over the body").arg(b->accessibleName())));
            }
            if (QWidget *lowest = lowestInBody(body)) {
                lowest->setFocus(Qt::TabFocusReason);
                QVERIFY(lowest->hasFocus());
                QWidget *viewport = body->viewport();
                const auto box = [&] { return QRect(lowest->mapTo(viewport, QPoint()), lowest->size()); };
                QTRY_VERIFY2(viewport->rect().contains(box()),
                             qPrintable(QStringLiteral("%1..%2 in a view 0..%3")
                                            .arg(box().top()).arg(box().bottom()).arg(viewport->height())));
            }
        }
        testsupport::keepShot(window, QStringLiteral("dialog-%1-%2-400x600").arg(dialog, locale).replace(u' ', u'-'));
        route->close();
        testsupport::turnLoop();
    }
};

DOVRIN_TEST_MAIN(TestDialogButtons)
#include "tst_dialog_buttons.moc"
