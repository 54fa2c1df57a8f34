// The root view: the profile auto-update timer, the connectivity rule, and
// the whole window against the stand-in core: start-up connects the core,
// the proxy starts and stops, and the window is drawn at the two layouts
// in both appearances (saved under /tmp for a look).
#include "providers/state_fixture.h"
#include "support/controller_fixture.h"
#include "support/fixtures.h"
#include "support/test_support.h"

#include <QLabel>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QSignalSpy>

#include "application.h"
#include "common/app_path.h"
#include "common/timer_source.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_test_helpers.h"
#include "l10n/app_localizations.h"
#include "manager/shell_controller.h"
#include "manager/shell_managers.h"
#include "plugins/proxy.h"
#include "providers/app.h"
#include "common/system.h"
#include "widgets/back_guards.h"
#include "widgets/page_stack.h"
#include "widgets/theme.h"
#include "widgets/theme_fade.h"

namespace {

} // namespace

class TestApplication : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { store::Store::instance().flush(); }

    // The first run comes 1200 s after start-up, every later one 1200 s
    // after the end of the previous run, however long that took.
    void autoUpdateRearmsAfterEachRun()
    {
        ManualTimeScope t;
        int started = 0, finished = 0;
        ProfileAutoUpdater updater([&]() -> QCoro::Task<> {
            ++started;
            co_await sleepFor(100'000);
            ++finished;
        });
        updater.arm();
        t.source.advance(ProfileAutoUpdater::kIntervalMs - 1);
        QCOMPARE(started, 0);
        t.source.advance(1);
        QCOMPARE(started, 1);
        QVERIFY(!updater.isArmed());
        t.source.advance(100'000);
        QCOMPARE(finished, 1);
        QVERIFY(updater.isArmed());
        t.source.advance(ProfileAutoUpdater::kIntervalMs - 1);
        QCOMPARE(started, 1);
        t.source.advance(1);
        QCOMPARE(started, 2);
        t.source.advance(100'000);
        QVERIFY(updater.isArmed());
        updater.cancel();
        t.source.advance(10 * ProfileAutoUpdater::kIntervalMs);
        QCOMPARE(started, 2);
    }

    void connectivity_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("closes");
        QTest::newRow("wifi") << QStringList{connectivity::wifi} << true;
        QTest::newRow("none") << QStringList{connectivity::none} << true;
        QTest::newRow("only vpn") << QStringList{connectivity::vpn} << false;
        QTest::newRow("ethernet and vpn") << QStringList{connectivity::ethernet, connectivity::vpn} << false;
    }
    // Connections stay open while a VPN is among the kinds; the local
    // address is looked up again in every case.
    void connectivity()
    {
        QFETCH(QStringList, kinds);
        QFETCH(bool, closes);
        int closed = 0, lookups = 0;
        handleConnectivityChange(kinds, [&] { ++closed; }, [&] { ++lookups; });
        QCOMPARE(closed, closes ? 1 : 0);
        QCOMPARE(lookups, 1);
    }

    void themeMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << int(ThemeMode::light) << int(Brightness::dark) << false;
        QTest::newRow("dark") << int(ThemeMode::dark) << int(Brightness::light) << true;
        QTest::newRow("system light") << int(ThemeMode::system) << int(Brightness::light) << false;
        QTest::newRow("system dark") << int(ThemeMode::system) << int(Brightness::dark) << true;
    }
    void themeMode()
    {
        QFETCH(int, mode);
        QFETCH(int, platform);
        QFETCH(bool, dark);
        resetState();
        const ThemeProps props = ThemeProps().with(&ThemeProps::themeMode, ThemeMode(mode));
        QCOMPARE(Application::themeFor(props, Brightness(platform)).isDark(), dark);
    }

    // A shown mode that blocks the back action (the page frame's search)
    // reaches the controller: the window's close request does nothing
    // while it shows, and hides the window again once it has gone.
    void backBlockReachesTheController()
    {
        resetState();
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        QVERIFY(appSettingProvider.read().minimizeOnExit);
        auto app = std::make_unique<Application>(); // not shown: nothing starts
        int backs = 0;
        platform::system().setTrayHostProbe([&backs] {
            ++backs;
            return true;
        });
        const auto probe = qScopeGuard([] { platform::system().setTrayHostProbe({}); });
        ShellController *shell = ShellController::current();
        QVERIFY(shell);

        QWidget mode;
        new QVBoxLayout(&mode);
        mode.layout()->addWidget(new SystemBackBlock(new QLabel(QStringLiteral("search"))));
        mode.show();
        QTRY_VERIFY(backBlockProvider.read());
        QCoro::waitFor(shell->handleBackOrExit());
        QCOMPARE(backs, 0);

        mode.hide();
        QTRY_VERIFY(!backBlockProvider.read());
        QCoro::waitFor(shell->handleBackOrExit());
        QCOMPARE(backs, 1);
    }

    void windowAgainstStandInCore()
    {
        BridgeSandbox box;
        appPath().setHomeDirOverride(box.home());
        box.writeFile(QStringLiteral("home/profiles/data.yaml"), testsupport::coreFixture(QStringLiteral("profile.yaml")));
        Config config = testsupport::windowTestConfig();
        resetState(config);
        globalState().isPreRelease = false;
        // The proxy manager switches the desktop proxy off at start: keep
        // the desktop tools' settings inside the sandbox.
        const testsupport::ScopedXdgDirs xdgDirs(box.dir.path());
        AppLocalizations::loadForSetting(config.appSetting.locale);

        auto app = std::make_unique<Application>();
        QSignalSpy initialized(app.get(), &Application::initialized);
        app->resize(800, 600);
        app->show();
        QVERIFY(initialized.wait(30000));
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        QVERIFY(initProvider.read());
        QVERIFY(app->autoUpdater()->isArmed());

        // "/" and "/login" open the same sign-in page.
        QWidget *first = app->navigator()->topPage();
        QVERIFY(app->pushNamed(QStringLiteral("/login")));
        QCOMPARE(app->navigator()->topPage()->metaObject(), first->metaObject());
        QVERIFY(!app->pushNamed(QStringLiteral("/nowhere")));

        QCoro::waitFor(app->controller()->updateStatus(true));
        QVERIFY(isStartProvider.read());
        QCoro::waitFor(app->controller()->updateStatus(false));
        QVERIFY(!isStartProvider.read());

        // The language setting is applied at once.
        const QString english = AppLocalizations::lookup(QStringLiteral("login"));
        appSettingProvider.update([](const AppSettingProps &s) {
            return s.with(&AppSettingProps::locale, std::optional<QString>(QStringLiteral("zh_TW")));
        });
        QVERIFY(AppLocalizations::lookup(QStringLiteral("login")) != english);
        appSettingProvider.update([](const AppSettingProps &s) {
            return s.with(&AppSettingProps::locale, std::optional<QString>(QStringLiteral("en")));
        });
        QCOMPARE(AppLocalizations::lookup(QStringLiteral("login")), english);

        // The home frame, wide and narrow, light and dark.
        QVERIFY(app->pushNamed(QStringLiteral("/home")));
        for (const QSize size : {QSize(800, 600), QSize(380, 700)}) {
            for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
                const bool turns = Theme::application().isDark() != (mode == ThemeMode::dark);
                themeSettingProvider.update([mode](const ThemeProps &t) { return t.with(&ThemeProps::themeMode, mode); });
                // A turn between light and dark eases in over the window.
                QCOMPARE(ThemeFade::of(app.get()) != nullptr, turns);
                app->resize(size);
                QTRY_COMPARE(Theme::application().isDark(), mode == ThemeMode::dark);
                QTRY_VERIFY(!ThemeFade::of(app.get()));
                QTRY_COMPARE(isMobileViewProvider.read(), size.width() <= 600);
                testsupport::keepShot(*app, QStringLiteral("app-%1x%2-%3")
                                                .arg(size.width())
                                                .arg(size.height())
                                                .arg(enums::name(mode)));
            }
        }

        // The desktop's proxy settings are put back before the window goes.
        QTRY_COMPARE(plugins::proxy().running(), 0);
        app.reset();
        coreController().destroy();
    }
};

DOVRIN_TEST_MAIN(TestApplication)
#include "tst_application.moc"
