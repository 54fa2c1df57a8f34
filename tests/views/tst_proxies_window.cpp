// The real window against the stand-in core: the home page switches pages
// from the rail and from the bottom bar, and a proxy chosen in a select
// group reaches the core and is still chosen after the core restarts. The
// home page and the proxies view are drawn wide and narrow, light and dark
// (saved under /tmp for a look).
#include "providers/state_fixture.h"
#include "support/controller_fixture.h"
#include "support/fixtures.h"
#include "support/test_support.h"

#include <QScopeGuard>
#include <QSignalSpy>

#include "application.h"
#include "common/app_path.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_test_helpers.h"
#include "l10n/app_localizations.h"
#include "manager/app_sidebar.h"
#include "providers/app.h"
#include "pages/home_page.h"
#include "views/proxies/proxies_tab_view.h"
#include "views/proxies/proxy_card.h"
#include "widgets/page_stack.h"
#include "widgets/theme.h"

namespace {

std::optional<QString> pxwNowOf(const QString &groupName)
{
    for (const Group &g : groupsProvider.read())
        if (g.name == groupName) return g.now;
    return std::nullopt;
}

void pxwShoot(QWidget *w, const QString &name)
{
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        themeSettingProvider.update([mode](const ThemeProps &t) { return t.with(&ThemeProps::themeMode, mode); });
        QTRY_COMPARE(testsupport::drawnLightness(*w) < 0.5, mode == ThemeMode::dark);
        testsupport::keepShot(*w, QStringLiteral("proxies-%1-%2").arg(name, enums::name(mode)));
    }
    themeSettingProvider.update([](const ThemeProps &t) { return t.with(&ThemeProps::themeMode, ThemeMode::light); });
}

} // namespace

class TestProxiesWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { store::Store::instance().flush(); }

    void homeAndProxiesAgainstStandInCore()
    {
        BridgeSandbox box;
        appPath().setHomeDirOverride(box.home());
        box.writeFile(QStringLiteral("home/profiles/data.yaml"), testsupport::coreFixture(QStringLiteral("profile.yaml")));
        Config config = testsupport::windowTestConfig();
        resetState(config);
        globalState().isPreRelease = false;
        const testsupport::ScopedXdgDirs xdgDirs(box.dir.path());
        AppLocalizations::loadForSetting(config.appSetting.locale);

        auto app = std::make_unique<Application>();
        QSignalSpy initialized(app.get(), &Application::initialized);
        app->resize(1200, 760);
        app->show();
        QVERIFY(initialized.wait(30000));
        QTRY_VERIFY(!groupsProvider.read().isEmpty());

        // The home page: the rail on a wide window.
        QVERIFY(app->pushNamed(QStringLiteral("/home")));
        auto *home = qobject_cast<HomePage *>(app->navigator()->topPage());
        QVERIFY(home);
        QTRY_VERIFY(!home->view()->isLoading());
        auto *sidebar = home->findChild<AppSidebarContainer *>();
        QVERIFY(sidebar && sidebar->rail()->isVisible());
        NavigationRail *rail = sidebar->rail();
        QCOMPARE(rail->count(), 3);
        QTest::mouseClick(rail, Qt::LeftButton, {}, rail->entryRect(1).center());
        QTRY_COMPARE(currentPageLabelProvider.read(), PageLabel::plans);
        QTRY_COMPARE(home->view()->currentIndex(), 1);
        QTRY_COMPARE(rail->currentIndex(), 1);
        pxwShoot(app.get(), QStringLiteral("home-1200"));

        // The bottom bar on a narrow one.
        app->resize(380, 700);
        QTRY_VERIFY(home->bottomBar()->isVisible());
        QTRY_COMPARE(home->bottomBar()->destinations().size(), 3);
        QTest::mouseClick(home->bottomBar()->destinations()[2], Qt::LeftButton);
        QTRY_COMPARE(currentPageLabelProvider.read(), PageLabel::profile);
        QTRY_COMPARE(home->view()->currentIndex(), 2);
        QTRY_VERIFY(!home->view()->isAnimating());
        pxwShoot(app.get(), QStringLiteral("home-380"));

        // The proxies view: choose p2 in the select group "Out".
        app->resize(1200, 760);
        auto *view = new ProxiesTabView;
        BaseNavigator::push(home->view()->currentPage(), view);
        QTRY_VERIFY(view->isVisible());
        QTRY_VERIFY(view->tabController());
        const int outIndex = int(proxiesTabControllerStateProvider.read().a.indexOf(QStringLiteral("Out")));
        QVERIFY(outIndex >= 0);
        view->tabBar()->tabs()[outIndex]->click();
        ProxyGroupView *out = view->pageFor(QStringLiteral("Out"));
        QTRY_VERIFY(out && out->isVisible() && !out->liveCards().isEmpty());
        ProxyCard *p2 = nullptr;
        for (ProxyCard *c : out->liveCards())
            if (c->proxy().name == QStringLiteral("p2")) p2 = c;
        QVERIFY(p2);
        QTest::mouseClick(p2, Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(currentProfileProvider.read()->selectedMap.value(QStringLiteral("Out")), QStringLiteral("p2"));
        QTRY_VERIFY(p2->isSelected());
        // The core hears of it after the debounce and reports it back.
        QTRY_COMPARE(pxwNowOf(QStringLiteral("Out")), std::optional<QString>(QStringLiteral("p2")));

        // Test every proxy of the group at once against the stand-in.
        out->liveCards().first()->delayField()->click();
        QTRY_VERIFY(out->liveCards().first()->delayField()->look() != proxies::DelayLook::testing);
        pxwShoot(app.get(), QStringLiteral("proxies-1200"));
        app->resize(380, 700);
        QTRY_VERIFY(isMobileViewProvider.read());
        pxwShoot(app.get(), QStringLiteral("proxies-380"));

        // A new core process is told the choice with its set-up.
        QCoro::waitFor(app->controller()->restartCore());
        QTRY_VERIFY(!groupsProvider.read().isEmpty());
        QCoro::waitFor(app->controller()->updateGroups());
        QCOMPARE(pxwNowOf(QStringLiteral("Out")), std::optional<QString>(QStringLiteral("p2")));

        app.reset();
        coreController().destroy();
    }
};

DOVRIN_TEST_MAIN(TestProxiesWindow)
#include "tst_proxies_window.moc"
