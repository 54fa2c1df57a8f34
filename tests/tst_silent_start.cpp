// A silent start: the window as main() builds it (the desktop platform
// installed on it, never shown before the controller's start-up), against
// the stand-in core, with and without a tray host on the desktop.
#include "providers/state_fixture.h"
#include "support/controller_fixture.h"
#include "support/fixtures.h"
#include "support/test_support.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "application.h"
#include "common/app_path.h"
#include "common/system.h"
#include "core/core_controller.h"
#include "core/core_test_helpers.h"
#include "l10n/app_localizations.h"
#include "plugins/proxy.h"
#include "widgets/platform/desktop_platform.h"
#include "widgets/platform/qt_tray_control.h"

class TestSilentStart : public QObject {
    Q_OBJECT

    // One sandbox for the class: the core bridge is made once a process.
    std::unique_ptr<BridgeSandbox> m_box;
    std::unique_ptr<testsupport::ScopedXdgDirs> m_xdg;

private Q_SLOTS:
    void initTestCase()
    {
        m_box = std::make_unique<BridgeSandbox>();
        appPath().setHomeDirOverride(m_box->home());
        m_box->writeFile(QStringLiteral("home/profiles/data.yaml"), testsupport::coreFixture(QStringLiteral("profile.yaml")));
        // The proxy manager switches the desktop proxy off at start: keep
        // the desktop tools' settings inside the sandbox.
        m_xdg = std::make_unique<testsupport::ScopedXdgDirs>(m_box->dir.path());
    }

    void cleanupTestCase()
    {
        coreController().destroy();
        store::Store::instance().flush();
        m_xdg.reset();
        m_box.reset();
    }

    // Started silently the window goes to the tray; where the desktop shows
    // no tray icons it is minimised instead, as closing does there, rather
    // than hidden with nothing to bring it back.
    void minimisedWhereNoTrayCanBringItBack_data()
    {
        QTest::addColumn<bool>("trayHost");
        QTest::newRow("tray host: hidden") << true;
        QTest::newRow("no tray host: minimised") << false;
    }
    void minimisedWhereNoTrayCanBringItBack()
    {
        QFETCH(bool, trayHost);
        Config config = testsupport::windowTestConfig();
        config.appSetting.silentLaunch = true;
        resetState(config);
        globalState().isPreRelease = false;
        AppLocalizations::loadForSetting(config.appSetting.locale);

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        const platform::DesktopPlatform desktop = platform::installDesktopPlatform(&window);
        platform::system().setTrayHostProbe([trayHost] { return trayHost; });
        const auto probe = qScopeGuard([] { platform::system().setTrayHostProbe({}); });
        auto *app = new Application(desktop.trayControl, &window);
        layout->addWidget(app);
        QSignalSpy initialized(app, &Application::initialized);
        QVERIFY(initialized.wait(testsupport::kWaitLimitMs));
        QCOMPARE(window.isVisible(), !trayHost);
        QCOMPARE(window.isMinimized(), !trayHost);

        // The desktop's proxy settings are put back before the window goes.
        QTRY_COMPARE(plugins::proxy().running(), 0);
        delete app;
        coreController().shutdown();
    }
};

DOVRIN_TEST_MAIN(TestSilentStart)
#include "tst_silent_start.moc"
