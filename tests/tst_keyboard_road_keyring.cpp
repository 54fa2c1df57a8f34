// The real window against the stand-in panel and core, as a keyboard user
// and a screen reader meet it: every page and sheet, wide and narrow, has a
// name for each control they can reach; with an overlay open Tab stays in
// it, and the focus comes back where it was when it closes.
#include "support/theme_support.h"
#include "support/real_window.h"

#include <QAbstractButton>
#include <QPointer>
#include <QScopeGuard>

#include "common/safe_url.h"
#include "fragments/plans_fragment.h"
#include "manager/app_sidebar.h"
#include "pages/account/profile_fragment.h"
#include "pages/payment_page.h"
#include "pages/plan_detail_page.h"
#include "providers/app.h"
#include "providers/config.h"
#include "views/dashboard/dashboard_view.h"
#include "views/dashboard/user_subscription_card.h"
#include "views/resources_view.h"
#include "views/setting_row.h"
#include "views/tools_view.h"
#include "widgets/input_dialogs.h"
#include "widgets/animated_boxes.h"
#include "widgets/commerce_ui.h"
#include "widgets/list_item.h"
#include "widgets/notice_dialog.h"
#include "widgets/panel_page_state.h"
#include "widgets/popup.h"
#include "widgets/sheets.h"

class TestKeyboardRoad : public QObject {
    Q_OBJECT
    testsupport::RealWindow m_window;
    std::unique_ptr<Application> &m_app = m_window.app;

    HomePage *home() const { return m_window.home(); }
    bool settled() const { return m_window.settled(); }

    bool useWidth(int width)
    {
        m_app->resize(width, 760);
        return QTest::qWaitFor([width] { return isMobileViewProvider.read() == (width <= 600); },
                               testsupport::kWaitLimitMs)
               && QTest::qWaitFor([this] { return settled(); }, testsupport::kWaitLimitMs);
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
        // Found once shown (the bottom bar shows its destinations a turn
        // after it made them) and named in the current language (the
        // entries take a new language's names with the change's event).
        const QString title = navigationLabel(items[index]);
        QAccessibleInterface *tab = nullptr;
        if (!QTest::qWaitFor([&] { return (tab = testsupport::findAccessible(h, QAccessible::PageTab, title)); },
                             testsupport::kWaitLimitMs)
            || !testsupport::doAccessibleAction(tab, QAccessibleActionInterface::pressAction()))
            return nullptr;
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
                   [&] { return (detail = testsupport::shownChild<PlanDetailPage>(m_app.get())) && detail->selectedType() && settled(); },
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
                       payment = testsupport::shownChild<PaymentPage>(m_app.get());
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
        return QTest::qWaitFor([&] { return (tools = testsupport::shownChild<ToolsView>(m_app.get())) && settled(); }, testsupport::kWaitLimitMs)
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
        if (!home()) QVERIFY(m_window.signIn());
    }

    // A check that names what is nameless and where.
    void verifyNamed(const QString &where)
    {
        QVERIFY2(QTest::qWaitFor([this] { return settled(); }, testsupport::kWaitLimitMs), qPrintable(where));
        const QStringList nameless = testsupport::namelessControls(m_app.get());
        QVERIFY2(nameless.isEmpty(), qPrintable(where + QStringLiteral(": ") + nameless.join(QStringLiteral(", "))));
        // Every dialog and sheet is named (by its title); the top one shows.
        for (OverlayRoute *r : OverlayHost::of(m_app.get())->routes()) {
            if (r->isClosing() || qobject_cast<CommonPopupRoute *>(r)) continue;
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(r);
            QVERIFY2(!node->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(where + QStringLiteral(": a nameless ")
                                + QString::fromLatin1(r->content() ? r->content()->metaObject()->className() : "route")));
            if (r == topRoute()) QVERIFY2(!node->state().offscreen, qPrintable(where));
        }
        // The whole window: title bar, navigation and the page.
        const QStringList unseen = testsupport::unseenFocus(
            m_app.get(), {QStringLiteral("NavigationRail"), QStringLiteral("HomeBarDestination")});
        QVERIFY2(unseen.isEmpty(), qPrintable(where + QStringLiteral(": focus not shown: ") + unseen.join(QStringLiteral(" | "))));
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


    // ---- the keyboard alone ----

    // Where the keys work now: the overlay on top, else the page on top.
    QWidget *keyScope() const
    {
        if (OverlayRoute *r = topRoute()) return r;
        return m_app->navigator()->topPage();
    }

    static QString describe(const QWidget *w)
    {
        if (!w) return QStringLiteral("nothing");
        QString name = w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName();
        if (name.isEmpty() && w->parentWidget()) name = w->parentWidget()->objectName();
        return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), name);
    }

    // The shown control of the top scope named name: a settings row (its
    // list item), a hub entry, or any control of that accessible name.
    QWidget *control(const QString &name) const
    {
        QWidget *scope = keyScope();
        if (!scope) return nullptr;
        for (QWidget *w : scope->findChildren<QWidget *>(name)) {
            if (auto *row = qobject_cast<WatchedRow *>(w)) w = row->item();
            if (w && w->isVisible() && w->focusPolicy() != Qt::NoFocus) return w;
        }
        for (QWidget *w : scope->findChildren<QWidget *>())
            if (w->isVisible() && w->focusPolicy() != Qt::NoFocus && w->accessibleName() == name) return w;
        return nullptr;
    }

    // One key to the focused control; then whatever it set moving settles.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus, "no focus");
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
        QVERIFY(QTest::qWaitFor([this] { return settled(); }, testsupport::kWaitLimitMs));
    }

    // Tab until the control named name has the focus; the focus never
    // leaves what is on top on the way.
    void tabTo(const QString &name)
    {
        QWidget *scope = keyScope();
        QVERIFY(scope);
        for (int i = 0; i < 150; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY2(focus && scope->isAncestorOf(focus),
                     qPrintable(QStringLiteral("looking for %1, the focus is on %2 outside %3")
                                    .arg(name, describe(focus), describe(scope))));
            if (focus == control(name)) return;
            QTest::keyClick(focus, Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        QFAIL(qPrintable(QStringLiteral("Tab never reached %1 in %2").arg(name, describe(scope))));
    }

    // Space on the control named name opens a sheet, a page or a dialog.
    void open(const QString &name)
    {
        tabTo(name);
        if (QTest::currentTestFailed()) return;
        const QPointer<QWidget> before = keyScope();
        press(Qt::Key_Space);
        QVERIFY2(QTest::qWaitFor([&] { return keyScope() != before.data() && settled(); }, testsupport::kWaitLimitMs),
                 qPrintable(name + QStringLiteral(" opened nothing")));
        // Opening a page drops the offscreen platform's activation.
        activate();
        QTRY_VERIFY2(QApplication::focusWidget() && keyScope()->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(QStringLiteral("%1 opened %2, the focus is on %3")
                                    .arg(name, describe(keyScope()), describe(QApplication::focusWidget()))));
    }

    // Escape closes what is on top; the focus is back on the control named
    // opener (built again, it may be a new one).
    void closeBackTo(const QString &opener)
    {
        const QPointer<QWidget> before = keyScope();
        const QString what = describe(before);
        press(Qt::Key_Escape);
        QVERIFY2(QTest::qWaitFor([&] { return keyScope() != before.data() && settled(); }, testsupport::kWaitLimitMs),
                 qPrintable(QStringLiteral("Escape did not close %1").arg(what)));
        activate();
        QTRY_VERIFY2(QApplication::focusWidget() && QApplication::focusWidget() == control(opener),
                     qPrintable(QStringLiteral("closed back to %1, the focus is on %2")
                                    .arg(opener, describe(QApplication::focusWidget()))));
    }

    // Space on the control named name, which then still has the focus.
    void switchWithSpace(const QString &name)
    {
        tabTo(name);
        if (QTest::currentTestFailed()) return;
        press(Qt::Key_Space);
        QVERIFY2(QApplication::focusWidget() == control(name),
                 qPrintable(QStringLiteral("after Space on %1 the focus is on %2")
                                .arg(name, describe(QApplication::focusWidget()))));
    }

    // Chooses in the options dialog on top the option after the current
    // one (Down, Space): the dialog closes back to its opener.
    void chooseNextOption(const QString &opener)
    {
        auto *dialog = topRoute() ? qobject_cast<OptionsDialog *>(topRoute()->content()) : nullptr;
        QVERIFY(dialog && dialog->rows().size() > 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCoreApplication::processEvents();
        const QPointer<QWidget> before = keyScope();
        QVERIFY2(dialog->rows().contains(QApplication::focusWidget()), qPrintable(describe(QApplication::focusWidget())));
        press(Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return keyScope() != before.data() && settled(); }, testsupport::kWaitLimitMs));
        activate();
        QTRY_VERIFY2(QApplication::focusWidget() && QApplication::focusWidget() == control(opener),
                     qPrintable(QStringLiteral("chosen, the focus is on %1").arg(describe(QApplication::focusWidget()))));
    }

    // The hub opened from the account page with Space.
    ToolsView *hubByKeys()
    {
        ProfileFragment *profile = account();
        QWidget *entry = profile ? profile->entry(QStringLiteral("settings")) : nullptr;
        if (!entry) return nullptr;
        activate();
        entry->setFocus(Qt::TabFocusReason);
        QTest::keyClick(entry, Qt::Key_Space);
        ToolsView *tools = nullptr;
        if (!QTest::qWaitFor([&] { return (tools = testsupport::shownChild<ToolsView>(m_app.get())) && settled(); },
                             testsupport::kWaitLimitMs))
            return nullptr;
        activate();
        return tools;
    }

    struct HubWalk {
        QString entry;
        // With the entry's page open: a setting changed with keys alone.
        std::function<void(TestKeyboardRoad *)> change;
    };

    static const QList<HubWalk> &hubWalks()
    {
        using T = TestKeyboardRoad;
        static const QList<HubWalk> list{
            {QStringLiteral("resources"),
             [](T *t) {
                 // Edit opens the address dialog: Escape leaves it; a new
                 // address typed and Enter stores it.
                 const QString edit = appLocalizations().edit() + QStringLiteral(" GEOIP");
                 t->open(edit);
                 t->closeBackTo(edit);
                 t->open(edit);
                 const QString url = QStringLiteral("http://127.0.0.1:9/geoip.dat");
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
                 QTest::keyClicks(QApplication::focusWidget(), url);
                 t->press(Qt::Key_Return);
                 QTRY_COMPARE(patchClashConfigProvider.read().geoXUrl.geoip, url);
                 QTRY_VERIFY2(QApplication::focusWidget() == t->control(edit),
                              qPrintable(describe(QApplication::focusWidget())));
                 // Sync: while the file downloads its spinner holds the
                 // focus, named as the chip, and Tab goes on from there.
                 const QString sync = appLocalizations().sync() + QStringLiteral(" GEOIP");
                 const QString nextEdit = appLocalizations().edit() + QStringLiteral(" GEOSITE");
                 t->tabTo(sync);
                 if (QTest::currentTestFailed()) return;
                 auto *row = t->keyScope()->findChild<GeoDataListItem *>(QStringLiteral("GEOIP"));
                 QVERIFY(row);
                 const QPointer<QWidget> page = t->keyScope();
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
                 QVERIFY(row->isUpdating());
                 QWidget *busy = QApplication::focusWidget();
                 QVERIFY2(qobject_cast<CommonCircleLoading *>(busy) && busy->accessibleName() == sync,
                          qPrintable(describe(busy)));
                 QTest::keyClick(busy, Qt::Key_Tab);
                 QVERIFY2(QApplication::focusWidget() == t->control(nextEdit),
                          qPrintable(describe(QApplication::focusWidget())));
                 // Nothing to download there: the failure is told in a
                 // dialog, which Escape closes back to where the user is.
                 QTRY_VERIFY(!row->isUpdating() && t->settled());
                 if (t->keyScope() != page.data()) t->closeBackTo(nextEdit);
             }},
            {QStringLiteral("LocaleItem"), {}},
            {QStringLiteral("ThemeItem"),
             [](T *t) {
                 t->switchWithSpace(appLocalizations().dark());
                 QCOMPARE(themeSettingProvider.read().themeMode, ThemeMode::dark);
             }},
            {QStringLiteral("ConfigItem"),
             [](T *t) {
                 const bool allowLan = patchClashConfigProvider.read().allowLan;
                 t->switchWithSpace(QStringLiteral("AllowLanItem"));
                 QCOMPARE(patchClashConfigProvider.read().allowLan, !allowLan);
                 t->open(QStringLiteral("PortItem"));
                 t->closeBackTo(QStringLiteral("PortItem"));
                 t->open(QStringLiteral("KeepAliveIntervalItem"));
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
                 QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("45"));
                 t->press(Qt::Key_Return);
                 QTRY_COMPARE(patchClashConfigProvider.read().keepAliveInterval, 45);
                 QTRY_VERIFY2(QApplication::focusWidget() == t->control(QStringLiteral("KeepAliveIntervalItem")),
                              qPrintable(describe(QApplication::focusWidget())));
             }},
            {QStringLiteral("AdvancedConfigItem"),
             [](T *t) {
                 t->open(QStringLiteral("NetworkItem"));
                 t->closeBackTo(QStringLiteral("NetworkItem"));
                 t->open(QStringLiteral("DnsItem"));
                 const bool override = overrideDnsProvider.read();
                 t->switchWithSpace(QStringLiteral("OverrideItem"));
                 QCOMPARE(bool(overrideDnsProvider.read()), !override);
                 t->closeBackTo(QStringLiteral("DnsItem"));
                 t->open(QStringLiteral("AddedRulesItem"));
                 const qsizetype rules = rulesProvider.read().size();
                 const QString add = appLocalizations().add();
                 t->open(add);
                 t->closeBackTo(add);
                 t->open(add);
                 QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("example.org"));
                 t->press(Qt::Key_Return);
                 QTRY_COMPARE(rulesProvider.read().size(), rules + 1);
                 t->closeBackTo(QStringLiteral("AddedRulesItem"));
                 t->open(QStringLiteral("ScriptItem"));
                 t->closeBackTo(QStringLiteral("ScriptItem"));
             }},
            {QStringLiteral("SettingItem"),
             [](T *t) {
                 const bool minimize = appSettingProvider.read().minimizeOnExit;
                 t->switchWithSpace(QStringLiteral("MinimizeItem"));
                 QCOMPARE(appSettingProvider.read().minimizeOnExit, !minimize);
             }},
            {QStringLiteral("DeveloperItem"),
             [](T *t) {
                 const LogLevel level = patchClashConfigProvider.read().logLevel;
                 t->open(QStringLiteral("LogLevelItem"));
                 t->chooseNextOption(QStringLiteral("LogLevelItem"));
                 QVERIFY(patchClashConfigProvider.read().logLevel != level);
             }},
            {QStringLiteral("InfoItem"), {}},
        };
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        setOutsideUrlOpener([](const QUrl &) { return true; });
        QVERIFY(m_window.open());
        QApplication::setActiveWindow(m_app.get());
    }

    void init() { activate(); }

    // Nothing the case did showed a window of its own.
    void cleanup()
    {
        const QStringList stray = std::exchange(m_window.stray.shown, {});
        QVERIFY2(stray.isEmpty(), qPrintable(QStringLiteral("shown as windows: ") + stray.join(QStringLiteral(", "))));
    }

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
        m_window.close();
        setOutsideUrlOpener({});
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
        // Wide, the page is a side sheet lying over the hub's whole: the
        // hub is not showing to a screen reader, until the page closes.
        OverlayRoute *hubRoute = OverlayRoute::of(tools);
        if (width > 600 && hubRoute && hubRoute != topRoute() && qobject_cast<ModalSideSheetRoute *>(topRoute())) {
            QVERIFY(QAccessible::queryAccessibleInterface(hubRoute)->state().offscreen);
            topRoute()->close();
            QTRY_VERIFY(topRoute() == hubRoute && settled());
            QVERIFY(!QAccessible::queryAccessibleInterface(hubRoute)->state().offscreen);
        }
        closeAll();
    }

    // A keyboard user opens every page of the settings hub (Tab to its
    // entry, Space), changes a setting there with keys alone, and closes
    // every sheet and dialog on the way with Escape: the focus comes back
    // to the control that opened it each time.
    void settingsWithTheKeyboard_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("walk");
        // Wide: the pages open in side sheets over the hub's own sheet;
        // narrow: the hub and its pages are pages of the window.
        for (const int width : {1200, 380}) {
            for (int i = 0; i < hubWalks().size(); ++i)
                QTest::addRow("%s %d", qPrintable(hubWalks()[i].entry), width) << width << i;
        }
    }
    void settingsWithTheKeyboard()
    {
        QFETCH(int, width);
        QFETCH(int, walk);
        const HubWalk &w = hubWalks()[walk];
        ensureSignedIn();
        QVERIFY(useWidth(width));
        closeAll();
        const AppSettingProps app = appSettingProvider.read();
        const ThemeProps theme = themeSettingProvider.read();
        const ClashConfig core = patchClashConfigProvider.read();
        const auto dns = overrideDnsProvider.read();
        const auto rules = rulesProvider.read();
        const auto restore = qScopeGuard([&] {
            closeAll();
            appSettingProvider.set(app);
            themeSettingProvider.set(theme);
            patchClashConfigProvider.set(core);
            overrideDnsProvider.set(dns);
            rulesProvider.set(rules);
        });
        if (w.entry == QLatin1String("DeveloperItem"))
            appSettingProvider.update([](const AppSettingProps &p) { return p.with(&AppSettingProps::developerMode, true); });

        QVERIFY(hubByKeys());
        if (w.entry == QLatin1String("LocaleItem")) {
            // The language: its dialog, the next language (Down, Space).
            // The hub is built again in it; the focus is back on the new
            // Language entry, and Tab goes on to the next entry.
            open(w.entry);
            if (QTest::currentTestFailed()) return;
            chooseNextOption(w.entry);
            if (QTest::currentTestFailed()) return;
            QVERIFY(appSettingProvider.read().locale != app.locale);
            press(Qt::Key_Tab);
            QVERIFY2(QApplication::focusWidget() == control(QStringLiteral("ThemeItem")),
                     qPrintable(describe(QApplication::focusWidget())));
            return;
        }
        open(w.entry);
        if (QTest::currentTestFailed()) return;
        if (w.change) w.change(this);
        if (QTest::currentTestFailed()) return;
        closeBackTo(w.entry);
    }

    // A screen reader presses the account page's Tools entry by its action,
    // the focus left on the page's first control (the e-mail's eye, where
    // choosing the page by its tab puts it): closed, Tools gives the focus
    // to the entry that opened it, not back to the eye.
    void toolsPressedByAScreenReaderReturnToTheEntry_data()
    {
        QTest::addColumn<int>("width");
        QTest::addRow("wide") << 1200;
        QTest::addRow("narrow") << 380;
    }
    void toolsPressedByAScreenReaderReturnToTheEntry()
    {
        QFETCH(int, width);
        ensureSignedIn();
        QVERIFY(useWidth(width));
        closeAll();
        ProfileFragment *profile = account();
        QVERIFY(profile);
        activate();
        QWidget *eye = profile->userCard()->emailToggle();
        QWidget *entry = profile->entry(QStringLiteral("settings"));
        QVERIFY(eye->isVisible() && entry->isVisible());
        eye->setFocus(Qt::TabFocusReason);
        const QPointer<QWidget> pageBefore = m_app->navigator()->topPage();
        QVERIFY(testsupport::doAccessibleAction(QAccessible::queryAccessibleInterface(entry),
                                                QAccessibleActionInterface::pressAction()));
        QVERIFY(QTest::qWaitFor([&] { return testsupport::shownChild<ToolsView>(m_app.get()) && settled(); },
                                testsupport::kWaitLimitMs));
        activate();
        press(Qt::Key_Escape);
        QTRY_VERIFY(!topRoute() && m_app->navigator()->topPage() == pageBefore.data() && settled());
        QTRY_VERIFY2(QApplication::focusWidget() == entry, qPrintable(describe(QApplication::focusWidget())));
    }

    // A page that replaces every page starts on a control whose focus
    // shows: the sign-in page after signing out with the keys, the home
    // page after signing in with them (the control that had the focus went
    // with the page it was on).
    void replacedPagesStartWithShownFocus_data()
    {
        QTest::addColumn<int>("width");
        QTest::addRow("wide") << 1200;
        QTest::addRow("narrow") << 380;
    }
    void replacedPagesStartWithShownFocus()
    {
        QFETCH(int, width);
        ensureSignedIn();
        QVERIFY(useWidth(width));
        closeAll();
        const auto verifyShownFocusIn = [this](QWidget *page, const char *where) {
            activate();
            QWidget *focus = QApplication::focusWidget();
            QVERIFY2(focus && page->isAncestorOf(focus) && focus->isVisible(),
                     qPrintable(QStringLiteral("%1: the focus is on %2").arg(QString::fromLatin1(where), describe(focus))));
            const QStringList unseen = testsupport::unseenFocus(focus);
            QVERIFY2(unseen.isEmpty(), qPrintable(QString::fromLatin1(where) + QStringLiteral(": ") + unseen.join(QStringLiteral(" | "))));
            // The check drew it without the focus too.
            focus->setFocus(Qt::TabFocusReason);
        };

        ProfileFragment *profile = account();
        QVERIFY(profile);
        activate();
        profile->logoutButton()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        QVERIFY(routeAbove(nullptr));
        tabTo(QStringLiteral("confirmLogout"));
        press(Qt::Key_Space);
        LoginPage *login = nullptr;
        QTRY_VERIFY((login = qobject_cast<LoginPage *>(m_app->navigator()->topPage())) && !topRoute() && settled());
        verifyShownFocusIn(login, "after signing out");
        if (QTest::currentTestFailed()) return;

        QTRY_VERIFY(login->flow()->state().configReady);
        activate();
        tabTo(QStringLiteral("Email"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("user@example.com"));
        press(Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("password123"));
        press(Qt::Key_Return);
        QTRY_VERIFY(home() && home()->isVisible() && !home()->view()->isLoading() && settled());
        verifyShownFocusIn(home(), "after signing in");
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
