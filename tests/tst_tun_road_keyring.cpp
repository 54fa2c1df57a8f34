// The TUN password on the real window against the stand-in core and panel,
// with sudo a recording stand-in that refuses the password and the user's
// answers given as the questions show.
#include "providers/state_fixture.h"
#include "support/test_support.h"

#include <QScopeGuard>
#include <QSignalSpy>

#include <csignal>

#include "application.h"
#include "common/app_path.h"
#include "common/debouncer.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/standin_process.h"
#include "core/core_controller.h"
#include "core/core_test_helpers.h"
#include "l10n/app_localizations.h"
#include "manager/status_manager.h"
#include "plugins/proxy.h"
#include "providers/subscription_status.h"
#include "support/accessibility_events.h"
#include "support/child_processes.h"
#include "support/tool_recorder.h"
#include "views/dashboard/dashboard_view.h"
#include "views/dashboard/feature_widgets.h"
#include "widgets/input_dialogs.h"
#include "widgets/list_item.h"
#include "widgets/overlay.h"

namespace tun_road {

// Answers every administrator password question once it shows, as a user
// would: a wrong password, or dismissed. Counts the questions.
class PasswordAnswerer : public QObject {
public:
    int questions = 0;
    bool dismiss = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<InputDialog *>(watched);
        if (event->type() != QEvent::Show || !dialog || dialog->property("answered").toBool()) return false;
        dialog->setProperty("answered", true);
        ++questions;
        QPointer<InputDialog> shown(dialog);
        QMetaObject::invokeMethod(
            this,
            [this, shown] {
                if (!shown) return;
                if (dismiss) {
                    OverlayHost::of(shown)->popTop();
                    return;
                }
                shown->field()->setText(QStringLiteral("not the password"));
                shown->handleUpdate();
            },
            Qt::QueuedConnection);
        return false;
    }
};

// Nothing the controller started is still due: no apply or settings update
// waits on its debounce, none runs.
bool controllerSettled()
{
    return !debouncer().isPending(FunctionTag::applyProfile) && !debouncer().isPending(FunctionTag::updateClashConfig)
           && !loadingProvider.read();
}

} // namespace tun_road
using namespace tun_road;

class TestTunRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { store::Store::instance().flush(); }

    // TUN wanted at launch while the core lacks the rights, and sudo
    // refuses the password: one question at launch, none for the profile
    // of the sign-in, a start and a stop, and the Feature sheet's switch
    // shows TUN off. Turned on there, it asks once more; that question
    // dismissed runs no sudo at all and leaves the switch off.
    void tunPasswordIsAskedOnceAndADismissalRunsNothing()
    {
        testsupport::ToolRecorder sudo({"sudo"});
        QVERIFY(sudo.isValid());
        sudo.readsInput("sudo");
        sudo.failOn("sudo", "chown", testsupport::kSudoRefusal);
        PasswordAnswerer answerer;
        qApp->installEventFilter(&answerer);
        const auto unfilter = qScopeGuard([&answerer] { qApp->removeEventFilter(&answerer); });

        StandinProcess panel;
        QVERIFY(panel.start());
        panel.pointSettingsHere();
        ConfigService::setApiBaseUrl(panel.url("/api/v1"));
        apiService().updateBaseUrl();
        QCoro::waitFor(apiService().saveToken(QStringLiteral("standin-auth-token")));

        BridgeSandbox box;
        appPath().setHomeDirOverride(box.home());
        Config config;
        config.appSetting.locale = QStringLiteral("en");
        config.appSetting.autoCheckUpdate = false;
        config.patchClashConfig = config.patchClashConfig.withTun(&Tun::enable, true);
        resetState(config);
        resetSubscriptionStatus();
        globalState().isPreRelease = false;
        const testsupport::ScopedXdgDirs xdgDirs(box.dir.path());
        AppLocalizations::loadForSetting(config.appSetting.locale);

        auto app = std::make_unique<Application>();
        QSignalSpy initialized(app.get(), &Application::initialized);
        app->resize(900, 700);
        app->show();
        QVERIFY(initialized.wait(30000));
        QCOMPARE(answerer.questions, 1);
        QVERIFY(app->pushNamed(QStringLiteral("/home")));

        // The sign-in's profile is applied, its proxies tested.
        QTRY_VERIFY(subscriptionStatusProvider.read().isValid);
        QTRY_VERIFY(!groupsProvider.read().isEmpty());
        auto *dashboard = app->findChild<DashboardView *>();
        QVERIFY(dashboard);
        QTRY_VERIFY(dashboard->nodeCard()->delay().value_or(0) != 0);
        // A start and a stop.
        StartButton *start = dashboard->connection()->startButton();
        QTRY_VERIFY(start->isVisible());
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY(start->isRunning());
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY(!start->isRunning());
        QTRY_VERIFY(controllerSettled());
        QCOMPARE(answerer.questions, 1);
        QCOMPARE(sudo.runs().size(), 1);
        QVERIFY(!realTunEnableProvider.read());

        dashboard->featureButton()->click();
        FeatureSwitchCard *tun = nullptr;
        QTRY_VERIFY((tun = [&]() -> FeatureSwitchCard * {
            for (FeatureSwitchCard *card : app->findChildren<FeatureSwitchCard *>())
                if (card->switchWidget()->accessibleName() == QStringLiteral("TUN")) return card;
            return nullptr;
        }()));
        QTRY_COMPARE(OverlayHost::of(tun)->topRoute()->animation()->value(), 1.0);
        QVERIFY(!tun->switchWidget()->value());
        testsupport::keepShot(*app, QStringLiteral("dashboard-road-tun-refused"));

        answerer.dismiss = true;
        QTest::mouseClick(tun->switchWidget(), Qt::LeftButton);
        QTRY_COMPARE(answerer.questions, 2);
        QTRY_VERIFY(!patchClashConfigProvider.read().tun.enable);
        QTRY_VERIFY(controllerSettled());
        QCOMPARE(answerer.questions, 2);
        QCOMPARE(sudo.runs().size(), 1);
        QVERIFY(!tun->switchWidget()->value());

        // A sudo that does not end: from the password given until sudo has
        // ended, a card over every page says what is awaited, and a screen
        // reader hears it.
        testsupport::AccessibilityEvents heard;
        answerer.dismiss = false;
        sudo.hangOn("sudo", "chown");
        LoadingIndicator *wait = app->findChild<StatusManager *>()->loadingIndicator();
        QVERIFY(!wait->isShown());
        QTest::mouseClick(tun->switchWidget(), Qt::LeftButton);
        QTRY_COMPARE(sudo.hung().size(), 1);
        QCOMPARE(answerer.questions, 3);
        const QString waiting = QStringLiteral("Waiting for administrator rights for TUN...");
        QTRY_VERIFY(wait->isShown());
        QCOMPARE(wait->text()->text(), waiting);
        QVERIFY(wait->text()->isVisible());
        QTRY_VERIFY(heard.shownMessages().contains(waiting));
        QCOMPARE(heard.shownMessages().count(waiting), 1);
        QTRY_COMPARE(wait->animation()->value(), 1.0);
        testsupport::keepShot(*app, QStringLiteral("dashboard-road-tun-waiting"));
        QVERIFY(testsupport::signalChild(sudo.hung().first(), SIGKILL));
        QTRY_VERIFY(!wait->isShown());
        QTRY_VERIFY(controllerSettled());
        QVERIFY(!tun->switchWidget()->value());

        QCoro::waitFor(apiService().clearSavedToken());
        QTRY_COMPARE(plugins::proxy().running(), 0);
        app.reset();
        coreController().destroy();
    }
};

DOVRIN_TEST_MAIN(TestTunRoad)
#include "tst_tun_road_keyring.moc"
