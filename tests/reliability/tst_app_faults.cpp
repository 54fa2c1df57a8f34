// The whole window against a misbehaving stand-in core and a failing disk,
// in a sandboxed home: the core killed or stopped while the proxy runs, a
// flood of log lines, writes that fail, and a settings save cut off by a
// kill.
#include "providers/state_fixture.h"
#include "support/child_processes.h"
#include "support/controller_fixture.h"
#include "support/fixtures.h"
#include "support/test_support.h"
#include "support/watched_clock.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>

#include <algorithm>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "application.h"
#include "common/app_path.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/standin_process.h"
#include "common/preferences.h"
#include "common/timer_source.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "core/core_test_helpers.h"
#include "l10n/app_localizations.h"
#include "manager/status_manager.h"
#include "manager/status_queue.h"
#include "plugins/proxy.h"
#include "views/dashboard/dashboard_view.h"
#include "widgets/theme_fade.h"
#include "widgets/overlay.h"
#include "widgets/theme.h"

namespace {

QByteArray readAllOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


// The event loop still turns: a queued call runs while the test waits.
bool eventLoopTurns()
{
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&ran] { return ran; }, testsupport::kWaitLimitMs);
}

// Writes of this process fail past a few bytes, as on a full disk (as
// root a read-only folder does not stop a write).
class FullDisk {
public:
    FullDisk()
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit small = m_saved;
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
};

} // namespace

class TestAppFaults : public QObject {
    Q_OBJECT

    StandinProcess m_panel;
    std::unique_ptr<BridgeSandbox> m_box;
    std::unique_ptr<testsupport::ScopedXdgDirs> m_xdg;
    std::unique_ptr<Application> m_app;
    // Every notice the window has posted (each shows in its turn).
    QStringList m_notices;
    // Cores a case stopped with SIGSTOP: killed at its end.
    QList<pid_t> m_stopped;

    static Config settings()
    {
        Config config = testsupport::windowTestConfig();
        config.patchClashConfig.mixedPort = 7345;
        return config;
    }

    // The window up, its start-up done, with these settings in place.
    void launch(const Config &config)
    {
        resetState(config);
        globalState().isPreRelease = false;
        AppLocalizations::loadForSetting(config.appSetting.locale);
        m_app = std::make_unique<Application>();
        QSignalSpy initialized(m_app.get(), &Application::initialized);
        m_app->resize(900, 700);
        m_app->show();
        QVERIFY(initialized.wait(30000));
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        auto *status = m_app->findChild<StatusManager *>();
        QVERIFY(status);
        // Posted, not shown: a notice waits its turn for 3 s of the clock a
        // case may hold still.
        connect(status->queue(), &StatusQueue::posted, this,
                [this](const CommonMessage &m) { m_notices.append(m.text); });
    }

    bool noticeShown(const QString &text) const { return !m_notices.filter(text).isEmpty(); }

    // The crash notice, and the start of the stopped state's reason.
    inline static const QString kRestarting =
        QStringLiteral("The proxy core stopped unexpectedly and is being started again.");
    inline static const QString kNotAnswering =
        QStringLiteral("The proxy core did not answer for 10 s and is being started again.");
    inline static const QString kFrozenStopped = QStringLiteral(
        "The proxy core did not answer for 10 s, so it was stopped. Starting the connection brings up a new one.");
    inline static const QString kStopped = QStringLiteral(
        "The proxy core stopped and could not be restarted, so the connection and the system proxy are off. ");

    DashboardView *dashboard()
    {
        if (!m_app->findChild<DashboardView *>()) m_app->pushNamed(QStringLiteral("/home"));
        QTest::qWaitFor([this] { return m_app->findChild<DashboardView *>() != nullptr; }, testsupport::kWaitLimitMs);
        return m_app->findChild<DashboardView *>();
    }

    // Kills the running core; its process id.
    static qint64 killCore()
    {
        const qint64 pid = coreService().corePid();
        if (pid > 0) ::kill(pid_t(pid), SIGKILL);
        return pid;
    }

    // The core's listener runs: it counts traffic.
    static bool coreListens()
    {
        const QString traffic = QCoro::waitFor(coreService().getTraffic(true));
        return QJsonDocument::fromJson(traffic.toUtf8()).object().value(QStringLiteral("up")).toDouble() > 0;
    }

    static QString coreScript(const QJsonObject &command)
    {
        const auto r = QCoro::waitFor(coreService().invoke(
            ActionMethod::message, QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)), 5000));
        return r ? r->data.toString() : QString();
    }

    // The stopped state's reasons in the dialogs open over the window.
    QStringList shownMessages() const
    {
        QStringList texts;
        for (OverlayRoute *route : OverlayHost::of(m_app.get())->routes())
            for (QLabel *label : route->findChildren<QLabel *>())
                if (label->isVisible() && label->text().startsWith(kStopped)) texts << label->text();
        return texts;
    }

    // With DOVRIN_SHOT_DIR: the window as it is, wide and narrow, light
    // and dark.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("DOVRIN_SHOT_DIR");
        if (dir.isEmpty()) return;
        const QSize size = m_app->size();
        for (const QSize shot : {QSize(1200, 760), QSize(380, 700)}) {
            for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
                themeSettingProvider.update([mode](const ThemeProps &t) { return t.with(&ThemeProps::themeMode, mode); });
                m_app->resize(shot);
                QTRY_COMPARE(Theme::application().isDark(), mode == ThemeMode::dark);
                QTRY_COMPARE(isMobileViewProvider.read(), shot.width() <= 600);
                QTRY_VERIFY(!ThemeFade::of(m_app.get()));
                for (OverlayRoute *route : OverlayHost::of(m_app.get())->routes())
                    QTRY_VERIFY(!route->isBackdropPending());
                testsupport::turnLoop();
                m_app->grab().save(QStringLiteral("%1/%2-%3-%4.png").arg(dir, name).arg(shot.width()).arg(enums::name(mode)));
            }
        }
        themeSettingProvider.update([](const ThemeProps &t) { return t.with(&ThemeProps::themeMode, ThemeMode::light); });
        m_app->resize(size);
    }

    // Stops (SIGSTOP) the running core once the update cycle waits on the
    // test's clock, and lets its next traffic call go out; the process id.
    pid_t stopCoreUnderItsTrafficCall(testsupport::WatchedTimeScope &time)
    {
        if (!QTest::qWaitFor([&] { return time.source.isArmed(1000); }, testsupport::kWaitLimitMs)) return -1;
        const pid_t pid = pid_t(coreService().corePid());
        if (pid <= 0 || ::kill(pid, SIGSTOP) != 0) return -1;
        m_stopped.append(pid);
        // The pass's run time moves, and its traffic call goes out in the same turn.
        const std::optional<qint64> before = runTimeProvider.read();
        time.source.advance(1000);
        if (!QTest::qWaitFor([&] { return runTimeProvider.read() != before; }, testsupport::kWaitLimitMs)) return -1;
        return pid;
    }

    void startProxy()
    {
        QCoro::waitFor(m_app->controller()->updateStatus(true));
        QVERIFY(isStartProvider.read());
        QTRY_VERIFY(QFileInfo::exists(appPath().configFilePath()));
        QTRY_VERIFY(!groupsProvider.read().isEmpty());
    }

    void script(const QJsonObject &command)
    {
        const auto r = QCoro::waitFor(coreService().invoke(
            ActionMethod::message, QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)), 5000));
        QVERIFY(r && r->data.toString() == QLatin1String("ok"));
    }

    static QString storedSettings()
    {
        const auto doc = QJsonDocument::fromJson(readAllOf(preferences().filePath()));
        return doc.object().value(QStringLiteral("config")).toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_panel.start());
        m_panel.pointSettingsHere();
        ConfigService::setApiBaseUrl(m_panel.url(QStringLiteral("/api/v1")));
        apiService().updateBaseUrl();
        // One sandbox for the class: the preference store keeps the path it
        // first opened.
        m_box = std::make_unique<BridgeSandbox>();
        appPath().setHomeDirOverride(m_box->home());
        m_box->writeFile(QStringLiteral("home/profiles/data.yaml"), testsupport::coreFixture(QStringLiteral("profile.yaml")));
        m_xdg = std::make_unique<testsupport::ScopedXdgDirs>(m_box->dir.path());
        // One window for the class: the core bridge is made once a process.
        launch(settings());
    }

    // Each case starts from a connected core with the proxy running.
    void init()
    {
        m_notices.clear();
        if (coreStatusProvider.read() != CoreStatus::connected || !coreController().isCompleted())
            QCoro::waitFor(m_app->controller()->restartCore());
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        startProxy();
    }

    // The dialogs a case left open go with it.
    void cleanup()
    {
        // The application may have killed and reaped one already, and its
        // number may belong to another program by now.
        for (const pid_t pid : std::as_const(m_stopped)) testsupport::killUnreapedChild(pid);
        m_stopped.clear();
        for (OverlayRoute *route : OverlayHost::of(m_app.get())->routes()) route->close();
        QTRY_VERIFY(OverlayHost::of(m_app.get())->routes().isEmpty());
    }

    void cleanupTestCase()
    {
        // The desktop's proxy settings are put back before the window goes.
        QTRY_COMPARE(plugins::proxy().running(), 0);
        m_app.reset();
        coreController().destroy();
        store::Store::instance().flush();
        m_xdg.reset();
        m_box.reset();
    }

    // Killed outright while the proxy is stopped: the window marks the core
    // disconnected, a start brings a new core up, and no setting is lost.
    void coreKilledWhileStoppedComesBackWithAStart()
    {
        QCoro::waitFor(m_app->controller()->updateStatus(false));
        QCoro::waitFor(m_app->controller()->savePreferences());
        const Config before = globalState().config();
        const QString saved = storedSettings();
        const qint64 pid = coreService().corePid();
        QVERIFY(pid > 0);

        CoreStatusButton *status = dashboard()->coreStatus();
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_COMPARE(coreStatusProvider.read(), CoreStatus::disconnected);
        QTRY_COMPARE(status->status(), CoreStatus::disconnected);
        QVERIFY(eventLoopTurns());
        // Nothing ran: the core stays down until the user starts.
        QCOMPARE(coreService().corePid(), qint64(0));

        QCoro::waitFor(m_app->controller()->updateStatus(true));
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        QVERIFY(coreService().corePid() != pid);
        QVERIFY(isStartProvider.read());
        // The new core answers.
        QVERIFY(!QCoro::waitFor(coreService().getProxies()).isEmpty());
        QCOMPARE(globalState().config(), before);
        QCOMPARE(storedSettings(), saved);
    }

    // Killed while the proxy runs: the user reads that the core stopped
    // and is started again, a new core comes up with the configuration and
    // listens, and the proxy (with the desktop proxy) stays on throughout.
    void coreKilledWhileTheProxyRunsIsBroughtBack()
    {
        QCoro::waitFor(m_app->controller()->savePreferences());
        const Config before = globalState().config();
        const QString saved = storedSettings();
        StartButton *start = dashboard()->connection()->startButton();
        QVERIFY(start->isRunning());

        const qint64 pid = killCore();
        QTRY_VERIFY(noticeShown(kRestarting));
        QTRY_VERIFY(coreService().corePid() > 0 && coreService().corePid() != pid);
        QTRY_VERIFY(coreListens());
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        QVERIFY(QJsonDocument::fromJson(coreScript({{"cmd", "config"}}).toUtf8()).object().contains("mixed-port"));
        QVERIFY(isStartProvider.read());
        QVERIFY(proxyStateProvider.read().isStart);
        QVERIFY(start->isRunning());
        QCOMPARE(m_notices.filter(kRestarting).size(), 1);
        QVERIFY(shownMessages().isEmpty());
        QCOMPARE(globalState().config(), before);
        QCOMPARE(storedSettings(), saved);
    }

    // A core that dies again right after it was brought back is not
    // restarted again: the proxy stops, the desktop proxy with it, and the
    // window says why.
    void coreThatDiesAgainAtOnceStopsWithTheReason()
    {
        QVERIFY(dashboard());
        const qint64 first = killCore();
        QTRY_VERIFY(noticeShown(kRestarting));
        shoot(QStringLiteral("core-restarting"));
        QTRY_VERIFY(coreService().corePid() > 0 && coreService().corePid() != first);
        QTRY_VERIFY(coreListens());

        killCore();
        QTRY_VERIFY(!isStartProvider.read());
        QTRY_VERIFY(!shownMessages().isEmpty());
        QCOMPARE(shownMessages(),
                 QStringList{kStopped + QStringLiteral("It stopped again within a minute of its restart.")});
        QVERIFY(!proxyStateProvider.read().isStart);
        QCOMPARE(coreStatusProvider.read(), CoreStatus::disconnected);
        QVERIFY(!dashboard()->connection()->startButton()->isRunning());
        QCOMPARE(dashboard()->coreStatus()->status(), CoreStatus::disconnected);
        // The second crash is told once, in the reason.
        QCOMPARE(m_notices.filter(kRestarting).size(), 1);
        shoot(QStringLiteral("core-stopped"));
    }

    // A core that cannot be started again: the same stopped state, with
    // the start's own failure as the reason, told once.
    void coreThatCannotBeBroughtBackStopsWithTheReason()
    {
        qputenv("DOVRIN_CORE_STANDIN_EXIT", "3");
        const auto restore = qScopeGuard([] { qunsetenv("DOVRIN_CORE_STANDIN_EXIT"); });
        killCore();
        QTRY_VERIFY(!isStartProvider.read());
        QTRY_VERIFY(!shownMessages().isEmpty());
        const QString reason = QStringLiteral("The core exited with status 3 before it connected");
        QCOMPARE(shownMessages(), QStringList{kStopped + reason});
        QVERIFY(m_notices.filter(reason).isEmpty());
        QVERIFY(!proxyStateProvider.read().isStart);
        QCOMPARE(coreStatusProvider.read(), CoreStatus::disconnected);
    }

    // A crash of the core reaches an Indonesian window in Indonesian: the
    // lost connection is the system's own mark and never shows; words the
    // core sent itself follow as they came.
    void coreCrashToldInTheUsersLanguage_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("coreSays"); // empty: the core is killed
        QTest::addColumn<QString>("told");
        QTest::newRow("killed while the proxy is stopped") << false << "" << "Inti proksi berhenti tiba-tiba.";
        QTest::newRow("killed under a running proxy")
            << true << "" << "Inti proksi berhenti tiba-tiba dan sedang dimulai lagi.";
        QTest::newRow("its own words while the proxy is stopped")
            << false << "panic: out of memory" << "Inti proksi berhenti tiba-tiba: panic: out of memory";
    }
    void coreCrashToldInTheUsersLanguage()
    {
        QFETCH(bool, running);
        QFETCH(QString, coreSays);
        QFETCH(QString, told);
        const testsupport::ScopedLanguage language(QStringLiteral("id"));
        if (!running) QCoro::waitFor(m_app->controller()->updateStatus(false));
        const qint64 before = coreService().corePid();
        if (coreSays.isEmpty())
            QVERIFY(killCore() > 0);
        else
            coreEventManager().sendEvent(CoreEvent{CoreEventType::crash, coreSays});
        QTRY_VERIFY2(noticeShown(told), qPrintable(m_notices.join(QLatin1Char('|'))));
        QVERIFY(m_notices.filter(kCoreConnectionLost).isEmpty());
        if (running) {
            QTRY_VERIFY(coreService().corePid() > 0 && coreService().corePid() != before);
            QTRY_VERIFY(coreListens());
        } else {
            QTRY_COMPARE(coreStatusProvider.read(), CoreStatus::disconnected);
        }
        QCOMPARE(m_notices.filter(QStringLiteral("berhenti tiba-tiba")).size(), 1);
    }

    // The controller's own restart is not announced; a crash of the core
    // it started is.
    void crashAfterTheControllersOwnRestartIsTold()
    {
        const qint64 before = coreService().corePid();
        QVERIFY(QCoro::waitFor(m_app->controller()->restartCore()).isSuccess());
        QVERIFY(coreService().corePid() != before);
        QVERIFY(eventLoopTurns());
        QVERIFY(m_notices.filter(QStringLiteral("stopped unexpectedly")).isEmpty());

        const qint64 restarted = killCore();
        QTRY_VERIFY(noticeShown(kRestarting));
        QTRY_VERIFY(coreService().corePid() > 0 && coreService().corePid() != restarted);
        QTRY_VERIFY(coreListens());
    }

    // The end of the old connection, still on its way when the
    // controller's own restart has connected the new core: nothing is
    // announced, and the new core stays.
    void crashOfTheDroppedConnectionLeavesTheNewCore()
    {
        bool sent = false;
        QObject listening;
        coreStatusProvider.listen(&listening, [&sent](CoreStatus status) {
            if (status != CoreStatus::connected || sent) return;
            sent = true;
            coreEventManager().sendEvent(CoreEvent{CoreEventType::crash, QStringLiteral("socket done")});
        });
        QVERIFY(QCoro::waitFor(m_app->controller()->restartCore()).isSuccess());
        QVERIFY(sent);
        const qint64 restarted = coreService().corePid();
        QTRY_COMPARE(coreEventManager().queuedCount(), qsizetype(0));
        QVERIFY(eventLoopTurns());
        QVERIFY(!globalState().suppressCrashNotice);
        QCOMPARE(coreService().corePid(), restarted);
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        QVERIFY(isStartProvider.read());
        QVERIFY(m_notices.filter(QStringLiteral("stopped unexpectedly")).isEmpty());
        QVERIFY(coreListens());
    }

    // Stopped (SIGSTOP) while the proxy is stopped: an idle core owes
    // nothing, but its next calls (a latency test's, the proxies) find it
    // frozen within the watch and the question's limit: it is stopped and
    // told once, every call ends, the window keeps turning and shows the
    // core disconnected. The clock is the test's.
    void idleCoreStoppedIsFoundAtItsNextCalls()
    {
        QCoro::waitFor(m_app->controller()->updateStatus(false));
        const pid_t pid = pid_t(coreService().corePid());
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        m_stopped.append(pid);

        testsupport::WatchedTimeScope time;
        auto traffic = track(coreService().getTraffic(true));
        auto delay = track(coreService().asyncTestDelay(QStringLiteral("https://t.example/204"),
                                                        QStringLiteral("standin-a")));
        auto proxies = track(coreService().getProxies());
        QVERIFY(eventLoopTurns());
        QVERIFY(!traffic->has_value() && !delay->has_value() && !proxies->has_value());

        time.source.advance(CoreService::kSilenceMs + CoreService::kCheckLimitMs);
        QTRY_VERIFY(noticeShown(kFrozenStopped));
        QTRY_VERIFY(traffic->has_value() && delay->has_value() && proxies->has_value());
        QVERIFY(traffic->value().isEmpty());
        QVERIFY(proxies->value().isEmpty());
        QVERIFY(eventLoopTurns());
        QCOMPARE(coreStatusProvider.read(), CoreStatus::disconnected);
        QCOMPARE(dashboard()->coreStatus()->status(), CoreStatus::disconnected);
        QTRY_VERIFY(::kill(pid, 0) != 0);
        m_stopped.removeAll(pid);
        QCOMPARE(m_notices.filter(kFrozenStopped).size(), 1);
        QVERIFY(shownMessages().isEmpty());
    }

    // Stopped (SIGSTOP) while the proxy runs: once its traffic call has gone
    // unanswered for the watch, the user reads that the core did not answer
    // and is started again, a new core comes up and listens, and the proxy
    // (with the desktop proxy) stays on throughout. The clock is the test's.
    void coreThatStopsAnsweringIsBroughtBack()
    {
        StartButton *start = dashboard()->connection()->startButton();
        QVERIFY(start->isRunning());
        bool wentOff = false;
        QObject watching;
        proxyStateProvider.listen(&watching, [&wentOff](const ProxyState &state) { wentOff |= !state.isStart; });

        testsupport::WatchedTimeScope time;
        const pid_t pid = stopCoreUnderItsTrafficCall(time);
        QVERIFY(pid > 0);
        time.source.advance(CoreService::kSilenceMs + CoreService::kCheckLimitMs);
        QTRY_VERIFY(noticeShown(kNotAnswering));
        // The new core waits its connecting pause on the test's clock.
        QTRY_VERIFY(time.source.isArmed(300));
        time.source.advance(300);
        QTRY_VERIFY(coreService().corePid() > 0 && coreService().corePid() != pid);
        QTRY_VERIFY(coreListens());
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        QCOMPARE(dashboard()->coreStatus()->status(), CoreStatus::connected);
        QVERIFY(!wentOff);
        QVERIFY(proxyStateProvider.read().isStart);
        QVERIFY(start->isRunning());
        QCOMPARE(m_notices.filter(kNotAnswering).size(), 1);
        QVERIFY(shownMessages().isEmpty());
        // The update cycle waits on this case's clock: it stops with it.
        QCoro::waitFor(m_app->controller()->updateStatus(false));
    }

    // Stop pressed while the core does not answer: the start button and the
    // proxy (with the desktop proxy) are off as soon as the tap's debounce
    // has run, without waiting for the core; the core's late answers change
    // nothing.
    void stopWhileTheCoreDoesNotAnswerIsImmediate()
    {
        StartButton *start = dashboard()->connection()->startButton();
        QVERIFY(start->isRunning());
        testsupport::WatchedTimeScope time;
        const pid_t pid = stopCoreUnderItsTrafficCall(time);
        QVERIFY(pid > 0);

        start->click();
        QVERIFY(time.source.isArmed(dashboard::kStartDebounceMs));
        time.source.advance(dashboard::kStartDebounceMs);
        QVERIFY(!proxyStateProvider.read().isStart);
        QVERIFY(!start->isRunning());
        QVERIFY(dashboard()->connection()->quickLabel()->isVisibleTo(dashboard()));
        QCOMPARE(globalState().appState().traffics.size(), 0);

        QCOMPARE(::kill(pid, SIGCONT), 0);
        m_stopped.removeAll(pid);
        // The core answers in order: its answer to this comes after the late ones.
        QVERIFY(!QCoro::waitFor(coreService().getProxies()).isEmpty());
        QTRY_COMPARE(globalState().cycle(), GlobalState::Cycle::stopped);
        QCOMPARE(globalState().appState().traffics.size(), 0);
        QCOMPARE(totalTrafficProvider.read(), Traffic{});
        QVERIFY(!start->isRunning());
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        QVERIFY(m_notices.filter(kNotAnswering).isEmpty());
    }

    // Ten thousand log lines a second: the log list stays at its bound, the
    // event queue drains, and the window turns in between.
    void logFloodStaysBounded()
    {
        constexpr int kLines = 20'000;
        script({{"cmd", "flood"}, {"lines", kLines}, {"perSecond", 10'000}});
        int turnsDuringFlood = 0;
        QElapsedTimer flooding;
        flooding.start();
        qsizetype longest = 0;
        qsizetype mostQueued = 0;
        while (true) {
            const QList<Log> logs = globalState().appState().logs.list();
            longest = std::max(longest, logs.size());
            mostQueued = std::max(mostQueued, coreEventManager().queuedCount());
            if (!logs.isEmpty() && logs.last().payload == QStringLiteral("flood end %1").arg(kLines)) break;
            QVERIFY2(flooding.elapsed() < 120'000, "the flood did not arrive");
            if (eventLoopTurns()) ++turnsDuringFlood;
        }
        QVERIFY(longest <= qsizetype(kMaxLogs));
        QCOMPARE(globalState().appState().logs.list().size(), qsizetype(kMaxLogs));
        QVERIFY(turnsDuringFlood > 1);
        QTRY_COMPARE(coreEventManager().queuedCount(), qsizetype(0));
        qInfo("flood: at most %lld events waiting, %d turns of the loop", qlonglong(mostQueued), turnsDuringFlood);
    }

    // Nothing can be written (a full disk): the configuration file and the
    // settings stay as they were and the user reads why.
    void fullDiskKeepsThePreviousFiles()
    {
        QCoro::waitFor(m_app->controller()->savePreferences());
        const QByteArray configFile = readAllOf(appPath().configFilePath());
        const QByteArray settingsFile = readAllOf(preferences().filePath());
        QVERIFY(!configFile.isEmpty() && !settingsFile.isEmpty());

        patchClashConfigProvider.update([](const ClashConfig &c) { return c.with(&ClashConfig::mixedPort, 7346); });
        {
            const FullDisk full;
            QCoro::waitFor(m_app->controller()->applyProfile());
            QCoro::waitFor(m_app->controller()->savePreferences());
        }
        QVERIFY(!preferences().lastError().isEmpty());
        QCOMPARE(readAllOf(appPath().configFilePath()), configFile);
        QCOMPARE(readAllOf(preferences().filePath()), settingsFile);
        QTRY_VERIFY(noticeShown(QStringLiteral("The settings could not be saved: File too large")));
        // The configuration file's failure is told too.
        QVERIFY2(m_notices.filter(QStringLiteral("File too large")).size() >= 2, qPrintable(m_notices.join(QLatin1Char('|'))));

        // Room again: the next save goes through.
        QCoro::waitFor(m_app->controller()->savePreferences());
        QVERIFY(preferences().lastError().isEmpty());
        QVERIFY(storedSettings().contains(QStringLiteral("7346")));
    }

    // Killed in the middle of saving: the file is the old document or the
    // new one, never a mix. A child saves two large documents in turn
    // until it is killed at an arbitrary moment after its first save.
    void killDuringSaveLeavesOldOrNew()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shared_preferences.json"));
        QString first, second;
        for (int i = 0; i < 4000; ++i) {
            first += QStringLiteral("first %1 ").arg(i);
            second += QStringLiteral("second %1 ").arg(i);
        }
        QVERIFY(Preferences(path).setString(QStringLiteral("config"), first));
        for (int round = 0; round < 12; ++round) {
            int saved[2];
            QCOMPARE(::pipe(saved), 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(saved[0]);
                Preferences store(path);
                for (int i = 0;; ++i) {
                    store.setString(QStringLiteral("config"), i % 2 ? first : second);
                    if (i == 0) {
                        [[maybe_unused]] const ssize_t n = ::write(saved[1], "s", 1);
                        ::close(saved[1]);
                    }
                }
            }
            ::close(saved[1]);
            // The child got to save (the first document is in); the kill
            // then falls anywhere in the saves that follow.
            char mark = 0;
            const ssize_t marked = ::read(saved[0], &mark, 1);
            ::close(saved[0]);
            if (marked != 1) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
                QFAIL("the child saved nothing");
            }
            ::usleep(useconds_t(1000 * round));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            QVERIFY(WIFSIGNALED(status));
            Preferences store(path);
            QVERIFY2(store.isInit(), "the file reads after the kill");
            const std::optional<QString> kept = store.getString(QStringLiteral("config"));
            QVERIFY(kept == first || kept == second);
        }
    }
};

DOVRIN_TEST_MAIN(TestAppFaults)
#include "tst_app_faults.moc"
