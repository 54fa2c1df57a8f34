// The real window against the stand-in panel and core, as a keyboard user
// and a screen reader meet it: every page and sheet, wide and narrow, has a
// name for each control they can reach; with an overlay open Tab stays in
// it, and the focus comes back where it was when it closes.
#include "providers/state_fixture.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSignalSpy>

#include "application.h"
#include "common/app_path.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/standin_process.h"
#include "common/safe_url.h"
#include "core/core_controller.h"
#include "core/core_test_helpers.h"
#include "fragments/plans_fragment.h"
#include "l10n/app_localizations.h"
#include "manager/app_sidebar.h"
#include "pages/account/auth_layout.h"
#include "pages/account/login_page.h"
#include "pages/account/profile_fragment.h"
#include "pages/home_page.h"
#include "pages/payment_page.h"
#include "pages/plan_detail_page.h"
#include "providers/account.h"
#include "providers/app.h"
#include "providers/config.h"
#include "views/dashboard/dashboard_view.h"
#include "views/tools_view.h"
#include "widgets/commerce_ui.h"
#include "widgets/form_field.h"
#include "widgets/list_item.h"
#include "widgets/notice_dialog.h"
#include "widgets/overlay.h"
#include "widgets/page_stack.h"
#include "widgets/panel_page_state.h"

namespace {

// The shown widget of type T, if one is on screen.
template <class T>
T *kbShown(QWidget *root)
{
    for (T *w : root->findChildren<T *>())
        if (w->isVisible()) return w;
    return nullptr;
}

} // namespace

class TestKeyboardRoad : public QObject {
    Q_OBJECT
    StandinProcess m_panel;
    std::unique_ptr<BridgeSandbox> m_box;
    std::unique_ptr<testsupport::ScopedXdgDirs> m_xdg;
    std::unique_ptr<Application> m_app;

    HomePage *home() const { return m_app->findChild<HomePage *>(); }

    bool useWidth(int width)
    {
        m_app->resize(width, 760);
        return QTest::qWaitFor([width] { return isMobileViewProvider.read() == (width <= 600); },
                               testsupport::kWaitLimitMs)
               && QTest::qWaitFor([this] { return settled(); }, testsupport::kWaitLimitMs);
    }

    // No page stack or overlay of the window is still moving.
    bool settled() const
    {
        for (PageStack *s : m_app->findChildren<PageStack *>())
            if (s->isVisible() && s->isAnimating()) return false;
        for (OverlayRoute *r : OverlayHost::of(m_app.get())->routes())
            if (r->isClosing() || r->animation()->isAnimating()) return false;
        return !(home() && home()->view()->isAnimating());
    }

    OverlayRoute *topRoute() const { return OverlayHost::of(m_app.get())->topRoute(); }

    // Waits for a new overlay above `before`, opened all the way.
    OverlayRoute *routeAbove(OverlayRoute *before) const
    {
        OverlayRoute *route = nullptr;
        const bool opened = QTest::qWaitFor(
            [&] {
                route = topRoute();
                return route && route != before && settled();
            },
            testsupport::kWaitLimitMs);
        return opened ? route : nullptr;
    }

    // The page chosen through its navigation entry (the rail on wide
    // windows, the bottom bar on narrow ones) by its accessible action, as
    // a screen reader chooses it.
    QWidget *navigateTo(PageLabel label)
    {
        HomePage *h = home();
        if (!h || !QTest::qWaitFor([h, this] { return h->isVisible() && settled(); }, testsupport::kWaitLimitMs))
            return nullptr;
        const NavigationItems items = currentNavigationItemsStateProvider.read().value;
        int index = -1;
        for (int i = 0; i < items.size(); ++i)
            if (items[i].label == label) index = i;
        if (index < 0) return nullptr;
        const QString title = navigationLabel(items[index]);
        QAccessibleInterface *tab = testsupport::findAccessible(h, QAccessible::PageTab, title);
        if (!tab || !testsupport::doAccessibleAction(tab, QAccessibleActionInterface::pressAction())) return nullptr;
        QWidget *page = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                page = h->view()->currentPage();
                return h->view()->currentIndex() == index && page && page->isVisible() && settled();
            },
            testsupport::kWaitLimitMs);
        return shown ? page : nullptr;
    }

    DashboardView *dashboard()
    {
        QWidget *page = navigateTo(PageLabel::dashboard);
        return page ? (qobject_cast<DashboardView *>(page) ? qobject_cast<DashboardView *>(page)
                                                           : page->findChild<DashboardView *>())
                    : nullptr;
    }

    ProfileFragment *account()
    {
        QWidget *page = navigateTo(PageLabel::profile);
        auto *profile = page ? qobject_cast<ProfileFragment *>(page) : nullptr;
        if (!profile) return nullptr;
        if (!QTest::qWaitFor([profile] { return profile->body() == ProfileFragment::Body::content; },
                             testsupport::kWaitLimitMs))
            return nullptr;
        return profile;
    }

    PlanDetailPage *planDetail()
    {
        auto *plans = qobject_cast<PlansFragment *>(navigateTo(PageLabel::plans));
        if (!plans || !QTest::qWaitFor([plans] { return plans->state()->phase() == PanelPageState::Phase::data; },
                                       testsupport::kWaitLimitMs))
            return nullptr;
        plans->buyButton(1)->click();
        PlanDetailPage *detail = nullptr;
        return QTest::qWaitFor(
                   [&] { return (detail = kbShown<PlanDetailPage>(m_app.get())) && detail->selectedType() && settled(); },
                   testsupport::kWaitLimitMs)
                   ? detail
                   : nullptr;
    }

    PaymentPage *paymentPage()
    {
        PlanDetailPage *detail = planDetail();
        if (!detail) return nullptr;
        detail->buyButton()->click();
        PaymentPage *payment = nullptr;
        return QTest::qWaitFor(
                   [&] {
                       payment = kbShown<PaymentPage>(m_app.get());
                       return payment && payment->view() == PaymentPage::View::content && payment->detail() && settled();
                   },
                   testsupport::kWaitLimitMs)
                   ? payment
                   : nullptr;
    }

    // The settings hub, on top of the window.
    ToolsView *hub()
    {
        ProfileFragment *profile = account();
        if (!profile || !profile->entry(QStringLiteral("settings"))) return nullptr;
        profile->entry(QStringLiteral("settings"))->click();
        ToolsView *tools = nullptr;
        return QTest::qWaitFor([&] { return (tools = kbShown<ToolsView>(m_app.get())) && settled(); }, testsupport::kWaitLimitMs)
                   ? tools
                   : nullptr;
    }

    static QList<ListItem *> hubEntries(ToolsView *tools)
    {
        return tools->moreBlock() ? tools->moreBlock()->entries() + tools->entries() : tools->entries();
    }

    // The hub's entry at index tapped; true once what it opens is on top.
    bool openFromHub(ToolsView *tools, int index)
    {
        QList<ListItem *> entries = hubEntries(tools);
        if (index >= entries.size()) return false;
        OverlayRoute *before = topRoute();
        const QPointer<QWidget> pageBefore = m_app->navigator()->topPage();
        entries[index]->tap();
        return QTest::qWaitFor(
            [&] {
                return ((topRoute() && topRoute() != before) || m_app->navigator()->topPage() != pageBefore.data())
                       && settled();
            },
            testsupport::kWaitLimitMs);
    }

    // Nothing open above the home page.
    void closeAll()
    {
        commerceui::popToFirstRoute(m_app->navigator());
        QTRY_VERIFY(!topRoute() && settled());
    }

    void ensureSignedIn()
    {
        if (home()) return;
        auto *login = qobject_cast<LoginPage *>(m_app->navigator()->topPage());
        QVERIFY(login);
        QTRY_VERIFY(login->flow()->state().configReady);
        login->emailField()->setText(QStringLiteral("user@example.com"));
        login->passwordField()->setText(QStringLiteral("password123"));
        login->loginButton()->click();
        QTRY_VERIFY(home() && home()->isVisible());
        QTRY_VERIFY(!home()->view()->isLoading());
    }

    // A check that names what is nameless and where.
    void verifyNamed(const QString &where)
    {
        QVERIFY2(QTest::qWaitFor([this] { return settled(); }, testsupport::kWaitLimitMs), qPrintable(where));
        const QStringList nameless = testsupport::namelessControls(m_app.get());
        QVERIFY2(nameless.isEmpty(), qPrintable(where + QStringLiteral(": ") + nameless.join(QStringLiteral(", "))));
    }

    struct Target {
        QString name;
        std::function<bool(TestKeyboardRoad *)> open;
    };

    static const QList<Target> &targets()
    {
        using T = TestKeyboardRoad;
        static const QList<Target> list{
            {QStringLiteral("dashboard"), [](T *t) { return t->dashboard() != nullptr; }},
            {QStringLiteral("feature sheet"),
             [](T *t) {
                 DashboardView *d = t->dashboard();
                 if (!d || !d->featureButton()) return false;
                 d->featureButton()->click();
                 return t->routeAbove(nullptr) != nullptr;
             }},
            {QStringLiteral("notice dialog"),
             [](T *t) {
                 DashboardView *d = t->dashboard();
                 if (!d) return false;
                 showNoticeDialog(d, QStringLiteral("Maintenance"), QStringLiteral("Tonight from 22:00."));
                 return t->routeAbove(nullptr) != nullptr;
             }},
            {QStringLiteral("plans"), [](T *t) { return t->navigateTo(PageLabel::plans) != nullptr; }},
            {QStringLiteral("plan detail"), [](T *t) { return t->planDetail() != nullptr; }},
            {QStringLiteral("payment"), [](T *t) { return t->paymentPage() != nullptr; }},
            {QStringLiteral("account"), [](T *t) { return t->account() != nullptr; }},
            {QStringLiteral("sign-out question"),
             [](T *t) {
                 ProfileFragment *p = t->account();
                 if (!p) return false;
                 p->handleLogout();
                 return t->routeAbove(nullptr) != nullptr;
             }},
            {QStringLiteral("settings hub"), [](T *t) { return t->hub() != nullptr; }},
        };
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_panel.start());
        m_panel.pointSettingsHere();
        ConfigService::setApiBaseUrl(std::nullopt);
        QCoro::waitFor(apiService().clearSavedToken());
        m_box = std::make_unique<BridgeSandbox>();
        appPath().setHomeDirOverride(m_box->home());
        Config config;
        config.appSetting.locale = QStringLiteral("en");
        config.appSetting.autoCheckUpdate = false;
        config.networkProps.systemProxy = false;
        resetState(config);
        clearAccountData();
        globalState().isPreRelease = false;
        m_xdg = std::make_unique<testsupport::ScopedXdgDirs>(m_box->dir.path());
        AppLocalizations::loadForSetting(config.appSetting.locale);
        setOutsideUrlOpener([](const QUrl &) { return true; });

        m_app = std::make_unique<Application>();
        QSignalSpy initialized(m_app.get(), &Application::initialized);
        m_app->resize(1200, 760);
        m_app->show();
        QApplication::setActiveWindow(m_app.get());
        QVERIFY(initialized.wait(30000));
    }

    void init() { activate(); }

public:
    // The window takes the keys (the offscreen platform has no window
    // manager to give them).
    void activate()
    {
        m_app->activateWindow();
        QApplication::setActiveWindow(m_app.get());
        QTRY_VERIFY2(m_app->isActiveWindow(), QApplication::activeWindow()
                                                  ? QApplication::activeWindow()->metaObject()->className()
                                                  : "no active window");
    }

private Q_SLOTS:

    void cleanupTestCase()
    {
        setOutsideUrlOpener({});
        QCoro::waitFor(apiService().clearSavedToken());
        m_app.reset();
        coreController().destroy();
        m_xdg.reset();
        m_box.reset();
    }

    // Before signing in: the sign-in page and the two it leads to.
    void signInPagesNamed_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("route");
        for (const int width : {1200, 380}) {
            for (const char *route : {"/", "/register", "/reset_password"})
                QTest::addRow("%s %d", route, width) << width << QString::fromLatin1(route);
        }
    }
    void signInPagesNamed()
    {
        QFETCH(int, width);
        QFETCH(QString, route);
        QVERIFY(!home());
        QVERIFY(useWidth(width));
        auto *login = qobject_cast<LoginPage *>(m_app->navigator()->topPage());
        if (route != QLatin1String("/")) {
            QVERIFY(m_app->pushNamed(route));
            QTRY_VERIFY(m_app->navigator()->topPage() != login && settled());
        }
        verifyNamed(route);
        commerceui::popToFirstRoute(m_app->navigator());
        QTRY_VERIFY(m_app->navigator()->topPage() == login && settled());
    }

    // Signed in: every page and sheet, wide and narrow.
    void everyPageNamed_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("target");
        for (const int width : {1200, 380}) {
            for (int i = 0; i < targets().size(); ++i)
                QTest::addRow("%s %d", qPrintable(targets()[i].name), width) << width << i;
        }
    }
    void everyPageNamed()
    {
        QFETCH(int, width);
        QFETCH(int, target);
        ensureSignedIn();
        QVERIFY(useWidth(width));
        closeAll();
        QVERIFY2(targets()[target].open(this), "did not open");
        verifyNamed(targets()[target].name);
        closeAll();
    }

    // Every page of the settings hub, wide (in a side sheet) and narrow.
    void settingsPagesNamed_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("entry");
        for (const int width : {1200, 380}) {
            for (int i = 0; i < 8; ++i) QTest::addRow("entry %d %d", i, width) << width << i;
        }
    }
    void settingsPagesNamed()
    {
        QFETCH(int, width);
        QFETCH(int, entry);
        ensureSignedIn();
        QVERIFY(useWidth(width));
        closeAll();
        ToolsView *tools = hub();
        QVERIFY(tools);
        if (entry >= hubEntries(tools).size()) QSKIP("no such entry");
        const QString title = QAccessible::queryAccessibleInterface(hubEntries(tools)[entry])->text(QAccessible::Name);
        QVERIFY(openFromHub(tools, entry));
        verifyNamed(title);
        closeAll();
    }

    // With an overlay open, Tab and Shift+Tab go round inside it (the page
    // behind takes no focus), and when it closes the focus is back on the
    // control that had it.
    void focusStaysInOverlay_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("overlay");
        for (const int width : {1200, 380}) {
            for (const char *overlay : {"notice dialog", "sign-out question", "feature sheet", "settings hub"})
                QTest::addRow("%s %d", overlay, width) << width << QString::fromLatin1(overlay);
        }
    }
    void focusStaysInOverlay()
    {
        QFETCH(int, width);
        QFETCH(QString, overlay);
        ensureSignedIn();
        QVERIFY(useWidth(width));
        closeAll();

        // The control that opens it holds the focus, as when a keyboard
        // user opens it; the notice dialog comes by itself, over the start
        // button.
        QWidget *opener = nullptr;
        std::function<void()> open;
        if (overlay == QLatin1String("notice dialog")) {
            DashboardView *d = dashboard();
            QVERIFY(d);
            opener = d->featureButton();
            open = [d] { showNoticeDialog(d, QStringLiteral("Maintenance"), QStringLiteral("Tonight from 22:00.")); };
        } else if (overlay == QLatin1String("feature sheet")) {
            DashboardView *d = dashboard();
            QVERIFY(d);
            opener = d->featureButton();
            open = [opener] { QTest::keyClick(opener, Qt::Key_Space); };
        } else {
            ProfileFragment *p = account();
            QVERIFY(p);
            if (overlay == QLatin1String("settings hub")) opener = p->entry(QStringLiteral("settings"));
            else opener = p->logoutButton();
            open = [opener] { QTest::keyClick(opener, Qt::Key_Space); };
        }
        QVERIFY(opener && opener->isVisible());
        activate();
        opener->setFocus(Qt::TabFocusReason);
        QVERIFY2(QApplication::focusWidget() == opener,
                 QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");

        const QPointer<QWidget> pageBefore = m_app->navigator()->topPage();
        open();
        // What now covers the window: an overlay, or the hub's own page.
        QWidget *top = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (OverlayRoute *r = topRoute()) top = r;
                else if (m_app->navigator()->topPage() != pageBefore.data()) top = m_app->navigator()->topPage();
                return top && settled();
            },
            testsupport::kWaitLimitMs));
        // Building the hub drops the offscreen platform's activation
        // (there is no window manager to keep it).
        activate();
        QTRY_VERIFY2(QApplication::focusWidget()
                         && (QApplication::focusWidget() == top || top->isAncestorOf(QApplication::focusWidget())),
                     qPrintable(QStringLiteral("focus on %1 in %2, top %3")
                                    .arg(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
                                    .arg(QApplication::focusWidget() && QApplication::focusWidget()->parentWidget() ? QApplication::focusWidget()->parentWidget()->metaObject()->className() : "-")
                                    .arg(top->metaObject()->className())
                                    + QStringLiteral(" active %1").arg(QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")));

        QSet<QWidget *> visited;
        for (int i = 0; i < 40; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY2(focus && (focus == top || top->isAncestorOf(focus)),
                     qPrintable(QStringLiteral("focus left it at Tab %1: %2")
                                    .arg(i)
                                    .arg(focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("none"))));
            visited.insert(focus);
            QTest::keyClick(focus, Qt::Key_Tab, i >= 30 ? Qt::ShiftModifier : Qt::NoModifier);
        }
        QVERIFY(!visited.isEmpty());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!topRoute() && m_app->navigator()->topPage() == pageBefore.data() && settled());
        QTRY_COMPARE(QApplication::focusWidget(), opener);
    }
};

DOVRIN_TEST_MAIN(TestKeyboardRoad)
#include "tst_keyboard_road_keyring.moc"
