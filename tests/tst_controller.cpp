// The application controller against the stand-in core as a child process,
// with the desktop, panel and interface replaced by recording fakes.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>

#include <csignal>

#include "common/app_path.h"
#include "common/preferences.h"
#include "common/common_print.h"
#include "common/config_scrambler.h"
#include "common/debouncer.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "core/core_test_helpers.h"
#include "l10n/app_localizations.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "providers/subscription_status.h"
#include "startup_settings.h"
#include "subscription_check.h"
#include "state.h"
#include "support/fixtures.h"
#include "support/watched_clock.h"
#include "support/child_processes.h"
#include "views/network_view.h"
#include "common/tray.h"
#include "support/test_support.h"

// Named, not anonymous: the test class holds these as members.
namespace controller_test {

Profile profile(const QString &id, const QString &url = QString())
{
    Profile p;
    p.id = id;
    p.url = url;
    p.label = id;
    return p;
}

// What the fakes saw.
struct Recorder {
    QStringList notices;
    QStringList statuses;
    QStringList messages;
    QStringList downloads;
    // What a download brings; none: it fails ("offline").
    std::optional<QByteArray> downloadBody;
    QList<int> exits;
    // The password questions shown, and the answers to them in turn (a
    // refusal when none is left); a granted one gives the core its rights.
    int passwordQuestions = 0;
    QList<AuthorizeCode> authorizeAnswers;
    bool authorizeDismissed = false; // the password question was dismissed
    bool coreAuthorised = false;
    // While set, a question stays open until it is completed.
    std::optional<Completer<bool>> questionOpen;
    bool proxyStopHangs = false;
    int proxyStops = 0;
    // A granted password that leaves the core without its rights (the
    // tool reports success and changes nothing).
    bool grantTakesNoEffect = false;
};

} // namespace controller_test
using namespace controller_test;

class TestController : public QObject {
    Q_OBJECT

    std::unique_ptr<BridgeSandbox> m_box;
    std::unique_ptr<CoreService> m_service;
    std::unique_ptr<CoreController> m_core;
    std::unique_ptr<AppController> m_controller;
    Recorder m_rec;
    Completer<bool> m_hang;
    int m_writes = 0;
    // Cores a case stopped with SIGSTOP: killed at its end.
    QList<qint64> m_stopped;

    AppController::Services fakes()
    {
        AppController::Services s;
        s.download = [this](QString url, std::shared_ptr<CancelToken>) -> QCoro::Task<HttpResult> {
            m_rec.downloads.append(url);
            if (m_rec.downloadBody) {
                HttpResponse response;
                response.status = 200;
                response.body = *m_rec.downloadBody;
                co_return HttpResult::success(response);
            }
            HttpError error;
            error.message = QStringLiteral("offline");
            co_return HttpResult::failure(error);
        };
        s.authorizeCore = [this](std::function<void()> passwordGiven) -> QCoro::Task<platform::AuthorizeOutcome> {
            if (m_rec.coreAuthorised) co_return platform::AuthorizeOutcome(AuthorizeCode::none);
            ++m_rec.passwordQuestions;
            // Typed: sudo runs until the question is completed.
            if (!m_rec.authorizeDismissed && passwordGiven) passwordGiven();
            if (m_rec.questionOpen) {
                const Completer<bool> open = *m_rec.questionOpen;
                co_await open.wait();
            }
            const AuthorizeCode code =
                m_rec.authorizeAnswers.isEmpty() ? AuthorizeCode::error : m_rec.authorizeAnswers.takeFirst();
            if (code == AuthorizeCode::success && !m_rec.grantTakesNoEffect) m_rec.coreAuthorised = true;
            platform::AuthorizeOutcome outcome(code);
            if (code == AuthorizeCode::error) {
                outcome.dismissed = m_rec.authorizeDismissed;
                if (!outcome.dismissed) outcome.reason = QStringLiteral("sudo: 1 incorrect password attempt");
            }
            co_return outcome;
        };
        s.coreIsAuthorised = [this]() -> QCoro::Task<bool> { co_return m_rec.coreAuthorised; };
        s.exitProcess = [this](int code) { m_rec.exits.append(code); };
        s.stopSystemProxy = [this]() -> QCoro::Task<bool> {
            ++m_rec.proxyStops;
            if (m_rec.proxyStopHangs) {
                const Completer<bool> hang = m_hang;
                co_await hang.wait();
            }
            co_return true;
        };
        s.showMessage = [this](QString, QString message) -> QCoro::Task<std::optional<bool>> {
            m_rec.messages.append(message);
            co_return false;
        };
        s.showNotifier = [this](QString text) { m_rec.notices.append(text); };
        s.showStatus = [this](QString text) { m_rec.statuses.append(text); };
        s.text = [](QString key, QStringList arguments) { return AppLocalizations::lookup(key, arguments); };
        return s;
    }

    // Settings with one stored profile "data" (current) and a fresh state.
    void start(Config config)
    {
        m_box = std::make_unique<BridgeSandbox>();
        appPath().setHomeDirOverride(m_box->home());
        m_box->writeFile(QStringLiteral("home/profiles/data.yaml"), testsupport::coreFixture(QStringLiteral("profile.yaml")));
        globalState().setConfig(config);
        globalState().setAppState(AppState{});
        globalState().startTime.reset();
        globalState().lastSetupState.reset();
        globalState().suppressCrashNotice = false;
        store::Store::instance().flush();
        m_service = std::make_unique<CoreService>();
        m_core = std::make_unique<CoreController>(*m_service);
        m_rec = Recorder{};
        m_writes = 0;
        m_controller = std::make_unique<AppController>(*m_core, fakes());
        connect(m_controller.get(), &AppController::configWritten, this, [this] { ++m_writes; });
    }

    static Config withProfile(bool autoRun = false)
    {
        Config c;
        c.profiles = {profile(QStringLiteral("data"))};
        c.currentProfileId = QStringLiteral("data");
        c.appSetting.autoRun = autoRun;
        return c;
    }

    template <class T>
    T run(QCoro::Task<T> &&task)
    {
        return QCoro::waitFor(std::move(task));
    }
    void run(QCoro::Task<> &&task) { QCoro::waitFor(std::move(task)); }

    // Kills the core, shuts it down as the core manager does on its crash
    // and lets the controller recover, on the test's clock (a start waits a
    // short pause on it); the killed core's process id.
    qint64 crashAndRecover(testsupport::WatchedTimeScope &time)
    {
        const qint64 pid = m_service->corePid();
        if (pid > 0) ::kill(pid_t(pid), SIGKILL);
        m_core->shutdown();
        coreStatusProvider.set(CoreStatus::disconnected);
        auto done = std::make_shared<bool>(false);
        [](QCoro::Task<> recovery, std::shared_ptr<bool> finished) -> QCoro::Task<> {
            co_await recovery;
            *finished = true;
        }(m_controller->recoverCore(QStringLiteral("socket done"), true), done);
        if (!QTest::qWaitFor([&] { return *done || time.source.isArmed(300); }, testsupport::kWaitLimitMs)) return -1;
        if (!*done) time.source.advance(300);
        if (!QTest::qWaitFor([&] { return *done; }, testsupport::kWaitLimitMs)) return -1;
        return pid;
    }

    // Runs the task on; its outcome lands in the shared slot when it ends
    // (also after the case, should it end first).
    static std::shared_ptr<std::optional<Result<Unit>>> settle(QCoro::Task<Result<Unit>> &&task)
    {
        auto outcome = std::make_shared<std::optional<Result<Unit>>>();
        [](QCoro::Task<Result<Unit>> t, std::shared_ptr<std::optional<Result<Unit>>> slot) -> QCoro::Task<> {
            const Result<Unit> r = co_await t;
            *slot = r;
        }(std::move(task), outcome);
        return outcome;
    }

    // The running proxy's update cycle waits on the test's clock for its
    // next pass (the pass under way ran on real time).
    static bool cycleOnClock(testsupport::WatchedTimeScope &time)
    {
        return QTest::qWaitFor([&] { return time.source.isArmed(1000); }, testsupport::kWaitLimitMs);
    }

    // Moves the clock while the proxy runs, a second at a time, and only
    // once the core has answered the question the silence watch may have
    // asked: a pass's traffic call waits on the real core.
    bool advanceWhileRunning(testsupport::WatchedTimeScope &time, qint64 ms)
    {
        return advanceAnswered(time.source, *m_service, ms);
    }

    // Runs the update cycle's next pass: its run time moves, and its
    // traffic call goes out in the same turn.
    static bool nextPass(testsupport::WatchedTimeScope &time)
    {
        const std::optional<qint64> before = runTimeProvider.read();
        time.source.advance(1000);
        return QTest::qWaitFor([&] { return runTimeProvider.read() != before; }, testsupport::kWaitLimitMs);
    }

    // Stops (SIGSTOP) the running core while the proxy runs and lets its
    // next traffic call go unanswered past the watch and the question it
    // asks; its process id, or -1.
    // The controller's recovery, if any, is under way after it.
    qint64 hangCore(testsupport::WatchedTimeScope &time)
    {
        const qint64 pid = m_service->corePid();
        if (pid <= 0 || !cycleOnClock(time)) return -1;
        ::kill(pid_t(pid), SIGSTOP);
        m_stopped.append(pid);
        if (!nextPass(time)) return -1;
        time.source.advance(CoreService::kSilenceMs + CoreService::kCheckLimitMs);
        return pid;
    }

    // The core's listener runs: it counts traffic.
    bool coreListens()
    {
        const QString traffic = QCoro::waitFor(m_service->getTraffic(true));
        return QJsonDocument::fromJson(traffic.toUtf8()).object().value(QStringLiteral("up")).toDouble() > 0;
    }

    // The controller is done with a core that stopped answering: a new one
    // connected and listening, or the proxy stopped. A recovery waits its
    // connecting pause on the test's clock.
    bool settledAfterHang(testsupport::WatchedTimeScope &time, qint64 stoppedPid)
    {
        if (time.source.isArmed(300)) time.source.advance(300);
        return QTest::qWaitFor(
            [&] {
                return !globalState().startTime
                       || (coreStatusProvider.read() == CoreStatus::connected && m_service->corePid() != stoppedPid
                           && coreListens());
            },
            testsupport::kWaitLimitMs);
    }

    // Sends a scripting command to the stand-in core and waits for its "ok".
    bool scriptCore(const QJsonObject &command)
    {
        // A line to a core that is gone would wait for the next one.
        if (!m_core->isCompleted()) return false;
        const QString text = QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
        const auto r = QCoro::waitFor(m_service->invoke(ActionMethod::message, text, testsupport::kWaitLimitMs));
        return r && r->data.toString() == QLatin1String("ok");
    }

    // How often the stand-in core has read a file, per method.
    QJsonObject coreReads()
    {
        const QString text = QStringLiteral("{\"cmd\":\"reads\"}");
        const auto r = QCoro::waitFor(m_service->invoke(ActionMethod::message, text, testsupport::kWaitLimitMs));
        return r ? QJsonDocument::fromJson(r->data.toString().toUtf8()).object() : QJsonObject();
    }

    // The stand-in core holds its answer to a request of this method (its
    // word on standard error reached the log): the request has arrived.
    bool coreBusyWith(const QString &method)
    {
        const QString line = QStringLiteral("stand-in core: busy with ") + method;
        return QTest::qWaitFor([&] { return !m_box->logs.filter(line).isEmpty(); }, testsupport::kWaitLimitMs);
    }

    // The stand-in core froze at a request of this method, at the given
    // number of cores in turn.
    bool coreFrozeAt(const QString &method, int cores = 1)
    {
        const QString line = QStringLiteral("stand-in core: frozen at ") + method;
        return QTest::qWaitFor([&] { return m_box->logs.filter(line).size() >= cores; }, testsupport::kWaitLimitMs);
    }

    // A core that is coming up waits its connecting pause on the test's
    // clock: run it out.
    static bool connectingPause(testsupport::WatchedTimeScope &time)
    {
        if (!QTest::qWaitFor([&] { return time.source.isArmed(300); }, testsupport::kWaitLimitMs)) return false;
        time.source.advance(300);
        return true;
    }

    // The core dies, and the core manager hands it to the controller as it
    // does on the crash event.
    void coreDies()
    {
        if (!testsupport::signalChild(m_service->corePid(), SIGKILL)) return;
        coreStatusProvider.set(CoreStatus::disconnected);
        m_core->shutdown();
        m_controller->recoverCore(QStringLiteral("socket done"), true);
    }

    // Every core process launched from now on, and whether each core
    // launched before it had been reaped by then.
    struct Launches {
        QList<qint64> pids;
        QList<bool> earlierGone;
    };
    std::shared_ptr<Launches> recordLaunches(QObject *context)
    {
        auto launches = std::make_shared<Launches>();
        launches->pids.append(m_service->corePid());
        connect(m_service.get(), &CoreService::processStarted, context, [launches](qint64 pid) {
            bool gone = true;
            for (const qint64 earlier : std::as_const(launches->pids)) gone = gone && ::kill(pid_t(earlier), 0) != 0;
            launches->earlierGone.append(gone);
            launches->pids.append(pid);
        });
        return launches;
    }

    QString writtenText()
    {
        QFile f(appPath().configFilePath());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return decryptConfig(QString::fromUtf8(f.readAll())).value_or(QString());
    }

private Q_SLOTS:
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }

    // A release without a download address: the snack bar names the
    // platform in the user's language.
    void updateWithoutDownloadLinkNamesThePlatform()
    {
        start(Config{});
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        QStringList snacks;
        AppController::Services s = fakes();
        s.text = [](QString key, QStringList arguments) { return AppLocalizations::lookup(key, arguments); };
        s.showUpdateDialog = [](QString, QString, QString) -> QCoro::Task<std::optional<bool>> { co_return true; };
        s.showSnackBar = [&snacks](QString text) { snacks.append(text); };
        AppController controller(*m_core, s);
        UpdateRelease release;
        release.version = QStringLiteral("2.0.0");
        run(controller.checkUpdateResultHandle(release, true));
        QCOMPARE(snacks, QStringList{QStringLiteral("Update API did not provide download link for Linux platform")});
    }

    // With the store open, the start-up's release check still offers a
    // newer release (it waits for the store's check, which comes first).
    void startUpOffersANewerRelease()
    {
        start(withProfile(false));
        QStringList offered;
        AppController::Services s = fakes();
        s.checkForUpdate = []() -> QCoro::Task<std::optional<UpdateRelease>> {
            UpdateRelease release;
            release.version = QStringLiteral("9.9.9");
            co_return release;
        };
        s.showUpdateDialog = [&offered](QString, QString platform, QString version) -> QCoro::Task<std::optional<bool>> {
            offered << version + QStringLiteral(" ") + platform;
            co_return false;
        };
        m_controller = std::make_unique<AppController>(*m_core, s);
        run(m_controller->init());
        QTRY_COMPARE(offered, QStringList{QStringLiteral("9.9.9 Linux")});
        QVERIFY(m_rec.messages.isEmpty());
    }

    // A store that cannot be read: the question names where its file goes;
    // confirming moves it there, declining leaves it; both end the run.
    void unreadableStoreIsClearedOnlyOnConsent_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }
    void unreadableStoreIsClearedOnlyOnConsent()
    {
        QFETCH(bool, confirm);
        start(Config{});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.json"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"config\": ");
        f.close();
        Preferences store(file);
        QStringList asked;
        AppController::Services s = fakes();
        s.showMessage = [&](QString, QString message) -> QCoro::Task<std::optional<bool>> {
            asked.append(message);
            co_return confirm;
        };
        AppController controller(*m_core, s);
        QVERIFY(!run(controller.handlePreference(store)));
        QCOMPARE(asked.size(), 1);
        const QString aside = asked.first().section(QLatin1Char('\n'), -1);
        QVERIFY2(aside.startsWith(file + QStringLiteral(".corrupt-")), qPrintable(asked.first()));
        QCOMPARE(QFileInfo::exists(file), !confirm);
        QCOMPARE(QFileInfo::exists(aside), confirm);
        QFile kept(confirm ? aside : file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{\"config\": "));
        QCOMPARE(m_rec.exits, QList<int>{0});
    }

    // Start-up copied an unreadable settings document aside: the controller's
    // start-up names the copy once, in the user's language.
    void keptAsideSettingsAreNamedOnce()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.json"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("config"), QStringLiteral("{\"profiles\": 7}")}}).toJson());
        f.close();
        Preferences store(file);
        commonPrint().setPrinter([](const QString &) {});
        const startup::LoadedSettings loaded = startup::loadSettings(store);
        commonPrint().setPrinter({});
        QVERIFY(!loaded.keptAside.isEmpty());
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        start(withProfile(false));
        AppController::Services s = fakes();
        s.text = [](QString key, QStringList arguments) { return AppLocalizations::lookup(key, arguments); };
        m_controller = std::make_unique<AppController>(*m_core, s);
        run(m_controller->init());
        QCOMPARE(m_rec.notices.filter(loaded.keptAside).size(), 1);
        QVERIFY(m_rec.notices.filter(loaded.keptAside).first().startsWith(QStringLiteral("The settings could not be read")));
        QVERIFY(startup::takeSettingsKeptAside().isEmpty());
    }

    // No core beside the application: pressing start says where it belongs,
    // in the user's language, and the core counts as disconnected.
    void missingCoreSaysWhereItBelongs()
    {
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        start(withProfile(false));
        const QString missing = m_box->dir.path() + QStringLiteral("/app/DovrinCore");
        coreEnvironment().corePath = [missing] { return missing; };
        AppController::Services s = fakes();
        s.text = [](QString key, QStringList arguments) { return AppLocalizations::lookup(key, arguments); };
        m_controller = std::make_unique<AppController>(*m_core, s);
        run(m_controller->updateStatus(true));
        QCOMPARE(coreStatusProvider.read(), CoreStatus::disconnected);
        QVERIFY(!m_rec.statuses.isEmpty());
        QCOMPARE(m_rec.statuses.first(),
                 QStringLiteral("The proxy core DovrinCore was not found. It must be installed next to the "
                                "application, as ") + missing);
        QVERIFY(m_box->logs.filter(QStringLiteral("DovrinCore is missing")).size() >= 1);
    }

    void cleanup()
    {
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        for (const qint64 pid : std::as_const(m_stopped)) testsupport::killUnreapedChild(pid);
        m_stopped.clear();
        qunsetenv("DOVRIN_CORE_STANDIN_EXIT");
        qunsetenv("DOVRIN_CORE_STANDIN_BUSY");
        qunsetenv("DOVRIN_CORE_STANDIN_FREEZE");
        m_controller.reset();
        if (m_core) m_core->destroy();
        m_core.reset();
        m_service.reset();
        store::Store::instance().flush();
        m_box.reset();
    }

    void autoRunWritesConfigurationOnceAndStartsListener()
    {
        start(withProfile(true));
        run(m_controller->init());
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        QVERIFY(initProvider.read());
        QVERIFY(globalState().isStart() || globalState().startTime.has_value());
        QVERIFY(writtenText().contains(QStringLiteral("mixed-port: 7892")));
        // A changed set-up state would write again after a debounce: none
        // is pending once what the start-up queued has run.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!debouncer().isPending(FunctionTag::applyProfile));
        QVERIFY(!debouncer().isPending(FunctionTag::updateClashConfig));
        QCOMPARE(m_writes, 1);
        QVERIFY2(m_rec.notices.isEmpty(), qPrintable(m_rec.notices.join(QLatin1Char('|'))));
        QVERIFY(!groupsProvider.read().isEmpty());
    }

    void startAfterCoreDiedReconnectsQuietly()
    {
        start(withProfile(false));
        run(m_controller->init());
        QVERIFY(!globalState().startTime);
        m_core->shutdown();
        QTRY_VERIFY(!m_core->isCompleted());
        run(m_controller->updateStatus(true));
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        // The dropped connection has no crash on its way: the next crash
        // is the new core's, and is told.
        QVERIFY(!globalState().suppressCrashNotice);
        QVERIFY(globalState().startTime.has_value());
        QVERIFY(m_rec.statuses.isEmpty());
        QVERIFY2(m_rec.notices.isEmpty(), qPrintable(m_rec.notices.join(QLatin1Char('|'))));
    }

    // The core dies under the running proxy (the core manager has shut it
    // down): it is brought back, told; one that dies again within a minute
    // of that is not, and the proxy stops with the reason. Times count from
    // the first restart.
    void crashRestartsAreSpaced_data()
    {
        QTest::addColumn<qint64>("sinceFirstRestart");
        QTest::addColumn<bool>("broughtBack");
        QTest::newRow("dies again just within the minute") << AppController::kCrashRestartSpacingMs - 1 << false;
        QTest::newRow("dies again a minute later") << AppController::kCrashRestartSpacingMs << true;
    }
    void crashRestartsAreSpaced()
    {
        QFETCH(qint64, sinceFirstRestart);
        QFETCH(bool, broughtBack);
        start(withProfile(true));
        run(m_controller->init());
        QTRY_VERIFY(isStartProvider.read());
        testsupport::WatchedTimeScope time;
        const QString restarting =
            QStringLiteral("The proxy core stopped unexpectedly and is being started again.");

        const qint64 first = crashAndRecover(time);
        QVERIFY(first > 0 && m_service->corePid() != first);
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        QVERIFY(isStartProvider.read());
        QCOMPARE(m_rec.notices, QStringList{restarting});
        QVERIFY(m_rec.messages.isEmpty());

        // The restart waited the connecting pause.
        QVERIFY(advanceWhileRunning(time, sinceFirstRestart - 300));
        const qint64 second = crashAndRecover(time);
        if (broughtBack) {
            QVERIFY(m_service->corePid() != second);
            QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
            QVERIFY(isStartProvider.read());
            QCOMPARE(m_rec.notices, QStringList({restarting, restarting}));
            QVERIFY(m_rec.messages.isEmpty());
            // No pass of the update cycle is left armed on this clock.
            run(m_controller->updateStatus(false));
        } else {
            QCOMPARE(coreStatusProvider.read(), CoreStatus::disconnected);
            QVERIFY(!isStartProvider.read());
            QVERIFY(!globalState().startTime);
            QCOMPARE(m_rec.notices, QStringList{restarting});
            QCOMPARE(m_rec.messages,
                     QStringList{QStringLiteral("The proxy core stopped and could not be restarted, so the "
                                                "connection and the system proxy are off. It stopped again within "
                                                "a minute of its restart.")});
        }
    }

    // A core that cannot be brought back (here: no longer there) stops the
    // proxy; the reason is told once, with the stop.
    void crashWithoutACoreToBringBackStopsTheProxy()
    {
        start(withProfile(true));
        run(m_controller->init());
        QTRY_VERIFY(isStartProvider.read());
        const QString missing = m_box->dir.path() + QStringLiteral("/app/DovrinCore");
        coreEnvironment().corePath = [missing] { return missing; };
        m_core->shutdown();
        coreStatusProvider.set(CoreStatus::disconnected);
        run(m_controller->recoverCore(QStringLiteral("socket done"), false));
        QVERIFY(!isStartProvider.read());
        QCOMPARE(coreStatusProvider.read(), CoreStatus::disconnected);
        QVERIFY(m_rec.notices.isEmpty());
        QVERIFY(m_rec.statuses.isEmpty());
        QCOMPARE(m_rec.messages.size(), 1);
        QVERIFY2(m_rec.messages.first().endsWith(QStringLiteral("are off. The proxy core DovrinCore was not found. "
                                                                "It must be installed next to the application, as ")
                                                 + missing),
                 qPrintable(m_rec.messages.first()));
    }

    // The controller's own restart (after the TUN authorisation) that
    // cannot bring a core back stops the running proxy: the desktop proxy
    // does not stay pointed at a port nothing listens on. Told once.
    void restartThatFailsStopsTheRunningProxy()
    {
        start(withProfile(true));
        run(m_controller->init());
        QTRY_VERIFY(isStartProvider.read());
        const QString missing = m_box->dir.path() + QStringLiteral("/app/DovrinCore");
        coreEnvironment().corePath = [missing] { return missing; };
        const Result<Unit> restarted = run(m_controller->restartCore());
        QVERIFY(restarted.isError());
        QVERIFY(!isStartProvider.read());
        QVERIFY(!globalState().startTime);
        QCOMPARE(globalState().cycle(), GlobalState::Cycle::stopped);
        QCOMPARE(coreStatusProvider.read(), CoreStatus::disconnected);
        QCOMPARE(m_rec.statuses.size(), 1);
        QVERIFY(m_rec.notices.isEmpty() && m_rec.messages.isEmpty());
    }

    // A start that cannot bring up a working core ends stopped: the proxy
    // never runs, so the desktop proxy, which follows it, never points at a
    // dead port; no run time ticks; the reason is told once.
    void failedStartEndsStopped_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told"); // the start of the one text shown
        QTest::newRow("no core beside the application") << "missing"
                                                        << "The proxy core DovrinCore was not found. It must be installed";
        QTest::newRow("a core that exits at its start") << "exits" << "The core exited with status 3 before it connected";
        QTest::newRow("a profile the core cannot read") << "unreadable"
                                                          << "The profile \"data\" cannot be read: yaml";
        QTest::newRow("a configuration the core refuses") << "refused" << "proxy group Out: no proxies";
    }
    void failedStartEndsStopped()
    {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        start(withProfile(false));
        if (fault == QLatin1String("missing")) {
            const QString missing = m_box->dir.path() + QStringLiteral("/app/DovrinCore");
            coreEnvironment().corePath = [missing] { return missing; };
        } else if (fault == QLatin1String("exits")) {
            qputenv("DOVRIN_CORE_STANDIN_EXIT", "3");
        } else if (fault == QLatin1String("unreadable")) {
            m_box->writeFile(QStringLiteral("home/profiles/data.yaml"), "proxies: [\n  - {name: a\n");
            run(m_controller->init());
            QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        } else {
            run(m_controller->init());
            QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
            const QJsonObject command{{"cmd", "fail"}, {"method", "setupConfig"}, {"data", told}};
            const QString text = QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
            QVERIFY(QCoro::waitFor(m_service->invoke(ActionMethod::message, text, testsupport::kWaitLimitMs)).has_value());
            // A setting that asks for a new configuration before the next start.
            overrideDnsProvider.set(true);
        }
        m_rec = Recorder{};
        bool everStarted = false;
        QObject watching;
        proxyStateProvider.listen(&watching, [&everStarted](const ProxyState &state) { everStarted |= state.isStart; });

        run(m_controller->updateStatus(true));
        QVERIFY(!everStarted);
        QVERIFY(!proxyStateProvider.read().isStart);
        QVERIFY(!runTimeProvider.read());
        QVERIFY(!globalState().startTime);
        QCOMPARE(globalState().cycle(), GlobalState::Cycle::stopped);
        const QStringList shown = m_rec.statuses + m_rec.notices + m_rec.messages;
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(told), qPrintable(shown.first()));
        QVERIFY(!loadingProvider.read());
    }

    // With "start at launch" on, a start whose profile cannot be applied
    // in the start-up is told once, and nothing of it is done again: no
    // second download, configuration or password question.
    void failedStartAtLaunchIsToldOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told"); // the start of the one failure shown
        QTest::addColumn<int>("downloads");
        QTest::addColumn<int>("authorizations");
        QTest::newRow("a downloaded profile the core refuses") << "download" << "configuration has no proxies" << 1 << 0;
        QTest::newRow("a stored profile the core cannot read")
            << "unreadable" << "The profile \"data\" cannot be read: yaml" << 0 << 0;
        QTest::newRow("TUN refused, a stored profile the core cannot read")
            << "tun" << "The profile \"data\" cannot be read: yaml" << 0 << 1;
    }
    void failedStartAtLaunchIsToldOnce()
    {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        QFETCH(int, downloads);
        QFETCH(int, authorizations);
        Config c = withProfile(true);
        // Downloaded for the start alone: not due for the auto-update.
        if (fault == QLatin1String("download"))
            c.profiles = {profile(QStringLiteral("data"), QStringLiteral("http://sub.example/data"))
                              .with(&Profile::autoUpdate, false)};
        if (fault == QLatin1String("tun")) c.patchClashConfig = c.patchClashConfig.withTun(&Tun::enable, true);
        start(c);
        if (fault == QLatin1String("download")) {
            QVERIFY(QFile::remove(appPath().getProfilePath(QStringLiteral("data"))));
            m_rec.downloadBody = QByteArray("mode: rule\n");
        } else {
            m_box->writeFile(QStringLiteral("home/profiles/data.yaml"), "proxies: [\n  - {name: a\n");
        }
        m_rec.authorizeAnswers = {AuthorizeCode::error, AuthorizeCode::error};
        bool everStarted = false;
        QObject watching;
        proxyStateProvider.listen(&watching, [&everStarted](const ProxyState &state) { everStarted |= state.isStart; });

        run(m_controller->init());
        // Whatever the start-up queued has run.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!debouncer().isPending(FunctionTag::applyProfile));
        QVERIFY(initProvider.read());
        QVERIFY(!everStarted);
        QVERIFY(!globalState().startTime);
        QCOMPARE(globalState().cycle(), GlobalState::Cycle::stopped);
        const QStringList failures = m_rec.notices.filter(told);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().startsWith(told), qPrintable(failures.first()));
        if (fault != QLatin1String("tun")) QCOMPARE(m_rec.notices.size(), 1);
        QVERIFY(m_rec.messages.isEmpty() && m_rec.statuses.isEmpty());
        QCOMPARE(m_rec.downloads.size(), downloads);
        QCOMPARE(m_rec.passwordQuestions, authorizations);
    }

    // A core that stops answering (SIGSTOP) under the running proxy is taken
    // for one that crashed once its traffic call has waited the watch: the
    // user reads it, a new core comes up and the proxy goes on. The next
    // one to stop answering within a minute stops the proxy with the reason.
    void coreThatStopsAnsweringIsTakenForACrash()
    {
        start(withProfile(true));
        run(m_controller->init());
        QTRY_VERIFY(isStartProvider.read());
        testsupport::WatchedTimeScope time;
        const QString restarting = QStringLiteral("The proxy core did not answer for 10 s and is being started again.");

        const qint64 first = hangCore(time);
        QVERIFY(first > 0);
        QVERIFY(settledAfterHang(time, first));
        QVERIFY(m_service->corePid() > 0 && m_service->corePid() != first);
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        QVERIFY(isStartProvider.read());
        QVERIFY(globalState().startTime.has_value());
        QCOMPARE(m_rec.notices, QStringList{restarting});
        QVERIFY(m_rec.messages.isEmpty());
        QVERIFY(m_rec.statuses.isEmpty());

        const qint64 second = hangCore(time);
        QVERIFY(second > 0 && second != first);
        QVERIFY(settledAfterHang(time, second));
        QVERIFY(!isStartProvider.read());
        QVERIFY(!proxyStateProvider.read().isStart);
        QCOMPARE(globalState().cycle(), GlobalState::Cycle::stopped);
        QCOMPARE(coreStatusProvider.read(), CoreStatus::disconnected);
        QCOMPARE(m_rec.notices, QStringList{restarting});
        QCOMPARE(m_rec.messages,
                 QStringList{QStringLiteral("The proxy core stopped and could not be restarted, so the connection and "
                                            "the system proxy are off. It stopped again within a minute of its restart.")});
    }

    // A core that stops answering under the running proxy is ended and
    // reaped before its replacement starts, also when only a kill ends it
    // (it ignores SIGTERM and outlives its connection): never two cores at
    // once, which would hold the mixed port and the TUN device twice.
    void noTwoCoresAliveThroughARecovery_data()
    {
        QTest::addColumn<bool>("ignoresTerm");
        QTest::newRow("stopped (SIGSTOP)") << false;
        QTest::newRow("stopped, and only a kill ends it") << true;
    }
    void noTwoCoresAliveThroughARecovery()
    {
        QFETCH(bool, ignoresTerm);
        start(withProfile(true));
        run(m_controller->init());
        QTRY_VERIFY(isStartProvider.read());
        if (ignoresTerm) QVERIFY(scriptCore({{"cmd", "ignoreTerm"}}));
        testsupport::WatchedTimeScope time;
        QObject watching;
        const auto launches = recordLaunches(&watching);

        const qint64 hung = hangCore(time);
        QVERIFY(hung > 0);
        // Asked to end, it is given its grace; nothing new starts meanwhile.
        QVERIFY(QTest::qWaitFor([&] { return time.source.isArmed(CoreService::kEndGraceMs); },
                                testsupport::kWaitLimitMs));
        QCOMPARE(m_service->corePid(), qint64(0));
        if (ignoresTerm) {
            QVERIFY(::kill(pid_t(hung), 0) == 0);
            QVERIFY(launches->earlierGone.isEmpty());
            time.source.advance(CoreService::kEndGraceMs);
        }
        QVERIFY(settledAfterHang(time, hung));
        QCOMPARE(launches->earlierGone, QList<bool>{true});
        QCOMPARE(launches->pids.size(), 2);
        QCOMPARE(m_service->corePid(), launches->pids.last());
        QVERIFY(isStartProvider.read());
        QCOMPARE(m_rec.notices,
                 QStringList{QStringLiteral("The proxy core did not answer for 10 s and is being started again.")});
        run(m_controller->updateStatus(false));
    }

    // A core busy with long work (a listener's start, a large configuration,
    // a whole profile read, the proxies of a large profile) still answers
    // the cheap question: it is never taken for a frozen one, whatever its
    // silence, while its call is within its own limit; the proxy, when it
    // runs, goes on meanwhile.
    void busyCoreIsNeverStoppedWithinItsCallsLimit_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("running");
        QTest::newRow("a listener's start") << "startListener" << false;
        QTest::newRow("the proxies of a large profile") << "getProxies" << false;
        QTest::newRow("a configuration, proxy on") << "setupConfig" << true;
        QTest::newRow("a profile read for the configuration, proxy on") << "getConfig" << true;
        QTest::newRow("a downloaded profile checked, proxy on") << "validateConfig" << true;
    }
    void busyCoreIsNeverStoppedWithinItsCallsLimit()
    {
        QFETCH(QString, method);
        QFETCH(bool, running);
        start(withProfile(running));
        run(m_controller->init());
        QTRY_COMPARE(isStartProvider.read(), running);
        const qint64 pid = m_service->corePid();
        testsupport::WatchedTimeScope time;
        if (running) QVERIFY(cycleOnClock(time));
        QVERIFY(scriptCore({{"cmd", "busy"}, {"method", method}}));
        std::shared_ptr<std::optional<Result<Unit>>> done;
        if (method == QLatin1String("validateConfig")) {
            m_rec.downloadBody = testsupport::coreFixture(QStringLiteral("profile.yaml"));
            done = settle([](AppController *c) -> QCoro::Task<Result<Unit>> {
                const Profile subscription = profile(QStringLiteral("data"), QStringLiteral("http://sub.example/data"));
                const Result<Profile> downloaded = co_await c->downloadProfile(subscription);
                if (downloaded.isError()) co_return Result<Unit>::error(downloaded.message);
                co_return Result<Unit>::success(Unit{});
            }(m_controller.get()));
        } else if (method == QLatin1String("startListener")) {
            done = settle([](AppController *c) -> QCoro::Task<Result<Unit>> {
                co_await c->updateStatus(true);
                co_return Result<Unit>::success(Unit{});
            }(m_controller.get()));
        } else if (method == QLatin1String("getProxies")) {
            done = settle([](AppController *c) -> QCoro::Task<Result<Unit>> {
                co_await c->updateGroups();
                co_return Result<Unit>::success(Unit{});
            }(m_controller.get()));
        } else {
            done = settle(m_controller->applyProfile(true));
        }
        QVERIFY(coreBusyWith(method));
        QVERIFY(advanceWhileRunning(time, CoreHandlerInterface::kDefaultTimeLimitMs - 1000));
        QVERIFY(!done->has_value());
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        QVERIFY(scriptCore({{"cmd", "release"}}));
        QTRY_VERIFY(done->has_value());
        QVERIFY2((*done)->isSuccess(), qPrintable((*done)->message));
        QCOMPARE(m_service->corePid(), pid);
        QCOMPARE(m_service->frozenCount(), 0);
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        QTRY_COMPARE(isStartProvider.read(), running || method == QLatin1String("startListener"));
        if (method == QLatin1String("getProxies")) QVERIFY(!groupsProvider.read().isEmpty());
        QVERIFY2(m_rec.notices.isEmpty(), qPrintable(m_rec.notices.join(QLatin1Char('|'))));
        QVERIFY(m_rec.messages.isEmpty());
        run(m_controller->updateStatus(false));
    }

    // The core brought back after a crash stops answering: the recovery
    // fails with that reason, in the user's words, told once with the
    // stop; the silent core is not asked anything more.
    void hangDuringARecoveryIsToldOnce_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("frozen"); // else alive, its call left unanswered
        QTest::newRow("frozen at its listener's start") << "startListener" << true;
        QTest::newRow("frozen at its configuration") << "setupConfig" << true;
        QTest::newRow("its configuration left past its limit") << "setupConfig" << false;
    }
    void hangDuringARecoveryIsToldOnce()
    {
        QFETCH(QString, method);
        QFETCH(bool, frozen);
        start(withProfile(true));
        run(m_controller->init());
        QTRY_VERIFY(isStartProvider.read());
        testsupport::WatchedTimeScope time;
        QVERIFY(cycleOnClock(time));
        qputenv(frozen ? "DOVRIN_CORE_STANDIN_FREEZE" : "DOVRIN_CORE_STANDIN_BUSY", method.toUtf8());
        const qint64 crashed = m_service->corePid();
        if (!testsupport::signalChild(crashed, SIGKILL)) return;
        m_core->shutdown();
        coreStatusProvider.set(CoreStatus::disconnected);
        const auto recovered = begin(m_controller->recoverCore(QStringLiteral("socket done"), true));
        QVERIFY(QTest::qWaitFor([&] { return time.source.isArmed(300); }, testsupport::kWaitLimitMs));
        time.source.advance(300);
        QVERIFY(frozen ? coreFrozeAt(method) : coreBusyWith(method));
        const qint64 silent = m_service->corePid();
        QVERIFY(silent > 0 && silent != crashed);
        if (frozen) {
            m_stopped.append(silent);
            time.source.advance(CoreService::kSilenceMs + CoreService::kCheckLimitMs);
        } else {
            QVERIFY(advanceWhileRunning(time, CoreHandlerInterface::kDefaultTimeLimitMs + CoreService::kCleanUpDelayMs));
        }
        QTRY_VERIFY(*recovered);
        QVERIFY(!isStartProvider.read());
        QVERIFY(!globalState().startTime);
        QCOMPARE(coreStatusProvider.read(), CoreStatus::disconnected);
        QVERIFY2(m_rec.notices.size() == 1, qPrintable(m_rec.notices.join(QLatin1Char('|'))));
        QCOMPARE(m_rec.notices, QStringList{QStringLiteral(
                                    "The proxy core stopped unexpectedly and is being started again.")});
        QCOMPARE(m_rec.messages,
                 QStringList{QStringLiteral("The proxy core stopped and could not be restarted, so the connection and "
                                            "the system proxy are off. It did not answer after its restart.")});
        QTRY_VERIFY(::kill(pid_t(silent), 0) != 0);
        // Nothing more is told afterwards: the silent core was not asked to stop listening.
        time.source.advance(CoreService::kSilenceMs + CoreService::kCheckLimitMs);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_rec.notices.size(), 1);
        QCOMPARE(m_rec.messages.size(), 1);
    }

    // A listener that does not start (its port or TUN device taken) is a
    // failed start: stopped, told once, the desktop proxy never on.
    void listenerThatDoesNotStartEndsTheStart()
    {
        start(withProfile(false));
        run(m_controller->init());
        QVERIFY(scriptCore({{"cmd", "wrong"}, {"method", "startListener"}, {"data", false}}));
        bool everStarted = false;
        QObject watching;
        proxyStateProvider.listen(&watching, [&everStarted](const ProxyState &state) { everStarted |= state.isStart; });
        run(m_controller->updateStatus(true));
        QVERIFY(!everStarted);
        QVERIFY(!globalState().startTime);
        QVERIFY(!runTimeProvider.read());
        QCOMPARE(globalState().cycle(), GlobalState::Cycle::stopped);
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        QCOMPARE(m_rec.notices, QStringList{QStringLiteral("The proxy core could not open its port or the TUN device; "
                                                           "another program may be using them.")});
        QVERIFY(m_rec.messages.isEmpty());
    }

    // Stop pressed while the core does not answer: the proxy is down at
    // once (the desktop proxy follows it), whatever the core does, and the
    // answers the core gives late for the run that ended change nothing.
    void stopWhileTheCoreHangsIsImmediateAndFinal()
    {
        start(withProfile(true));
        run(m_controller->init());
        QTRY_VERIFY(globalState().appState().traffics.size() > 0);
        testsupport::WatchedTimeScope time;
        QVERIFY(cycleOnClock(time));
        const pid_t pid = pid_t(m_service->corePid());
        if (!testsupport::signalChild(pid, SIGSTOP)) return;
        m_stopped.append(pid);
        // A traffic call is on its way to the stopped core.
        QVERIFY(nextPass(time));

        const auto stopped = begin(m_controller->updateStatus(false));
        QVERIFY(!proxyStateProvider.read().isStart);
        QVERIFY(!runTimeProvider.read());
        QVERIFY(!globalState().startTime);
        QCOMPARE(globalState().appState().traffics.size(), 0);
        QCOMPARE(totalTrafficProvider.read(), Traffic{});

        // Going on, the core answers the traffic call, then the stop.
        if (!testsupport::signalChild(pid, SIGCONT)) return;
        m_stopped.removeAll(pid);
        QTRY_VERIFY(*stopped);
        // The pass that waited on the core has ended.
        QTRY_COMPARE(globalState().cycle(), GlobalState::Cycle::stopped);
        QCOMPARE(globalState().appState().traffics.size(), 0);
        QCOMPARE(totalTrafficProvider.read(), Traffic{});
        QVERIFY(!runTimeProvider.read());
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        QVERIFY(m_rec.notices.isEmpty());
    }

    // The restart of the core status item under a running proxy whose new
    // core is lost once it came up: it stops answering, or it dies (the
    // core manager shuts it down and hands it over, as coreDies does). It
    // is recovered as a crash under a running proxy is: one more core,
    // told once; when that one is lost too, the proxy stops, told once.
    void restartThatLosesItsCoreIsRecovered_data()
    {
        QTest::addColumn<bool>("hangs"); // else it dies
        QTest::addColumn<bool>("nextWorks");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("message"); // "" none
        const QString silent = QStringLiteral("The proxy core did not answer for 10 s and is being started again.");
        const QString died =
            QStringLiteral("The proxy core stopped unexpectedly and is being started again.");
        const QString off = QStringLiteral("The proxy core stopped and could not be restarted, so the connection "
                                           "and the system proxy are off. ");
        QTest::newRow("stops answering; the next core runs") << true << true << silent << "";
        QTest::newRow("stops answering; the next core too")
            << true << false << silent << off + QStringLiteral("It did not answer after its restart.");
        QTest::newRow("dies; the next core runs") << false << true << died << "";
        QTest::newRow("dies; the next core too")
            << false << false << died << off + QStringLiteral("It stopped again within a minute of its restart.");
    }
    void restartThatLosesItsCoreIsRecovered()
    {
        QFETCH(bool, hangs);
        QFETCH(bool, nextWorks);
        QFETCH(QString, notice);
        QFETCH(QString, message);
        start(withProfile(true));
        run(m_controller->init());
        QTRY_VERIFY(isStartProvider.read());
        testsupport::WatchedTimeScope time;
        QVERIFY(cycleOnClock(time));
        QObject watching;
        const auto launches = recordLaunches(&watching);
        // Each new core freezes at its first request.
        qputenv("DOVRIN_CORE_STANDIN_FREEZE", "getIsInit");
        const auto restarting = settle(m_controller->restartCore());
        const int lost = nextWorks ? 1 : 2;
        for (int core = 1; core <= lost; ++core) {
            QVERIFY(connectingPause(time));
            QVERIFY(coreFrozeAt(QStringLiteral("getIsInit"), core));
            m_stopped.append(m_service->corePid());
            if (nextWorks) qunsetenv("DOVRIN_CORE_STANDIN_FREEZE");
            if (hangs)
                time.source.advance(CoreService::kSilenceMs + CoreService::kCheckLimitMs);
            else
                coreDies();
        }
        if (nextWorks) QVERIFY(connectingPause(time));
        QVERIFY(QTest::qWaitFor([&] { return restarting->has_value(); }, testsupport::kWaitLimitMs));
        const Result<Unit> restarted = **restarting;

        // One core for the restart, one more for its recovery, no other.
        QCOMPARE(launches->pids.size(), 3);
        QCOMPARE(m_rec.notices, QStringList{notice});
        QCOMPARE(m_rec.messages, message.isEmpty() ? QStringList{} : QStringList{message});
        QVERIFY(m_rec.statuses.isEmpty());
        if (nextWorks) {
            QVERIFY2(restarted.isSuccess(), qPrintable(restarted.message));
            QCOMPARE(m_service->corePid(), launches->pids.last());
            QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
            QVERIFY(isStartProvider.read());
            QVERIFY(coreListens());
            run(m_controller->updateStatus(false));
        } else {
            // Told by the recovery: nothing more for the restart to show.
            QVERIFY(restarted.isError());
            QCOMPARE(restarted.message, QString());
            QVERIFY(!isStartProvider.read());
            QVERIFY(!globalState().startTime);
            QCOMPARE(coreStatusProvider.read(), CoreStatus::disconnected);
        }
    }

    // A core that freezes (alive, connected, silent) is noticed within
    // 15 s on the test's clock at every moment of its life, whatever call
    // it leaves waiting: under a running proxy it is replaced once and told
    // once, and the proxy goes on; otherwise it is stopped and told once,
    // with what the user can do. The core is never shown connected after.
    void frozenCoreIsNoticedAtEveryMoment_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("method"); // the call it freezes at
        QTest::newRow("at launch, before sign-in") << "launch" << "getIsInit";
        QTest::newRow("after a TUN restart, proxy on") << "tun" << "getConfig";
        QTest::newRow("during a start") << "start" << "startListener";
        QTest::newRow("during a latency test, proxy off") << "latency" << "asyncTestDelay";
        QTest::newRow("during an applied profile, proxy off") << "apply" << "setupConfig";
        QTest::newRow("during an applied profile, proxy on") << "applyRunning" << "setupConfig";
    }
    void frozenCoreIsNoticedAtEveryMoment()
    {
        QFETCH(QString, moment);
        QFETCH(QString, method);
        const bool running = moment == QLatin1String("tun") || moment == QLatin1String("applyRunning");
        start(withProfile(running));
        bool everStarted = false;
        QObject watching;
        if (!running)
            proxyStateProvider.listen(&watching, [&everStarted](const ProxyState &state) { everStarted |= state.isStart; });
        std::unique_ptr<testsupport::WatchedTimeScope> time;
        std::shared_ptr<std::optional<Result<Unit>>> outcome;
        const SubscriptionCheck::Hooks hooks = SubscriptionCheck::fromController(*m_controller);
        const auto finished = [](QCoro::Task<> task) {
            return settle([](QCoro::Task<> t) -> QCoro::Task<Result<Unit>> {
                co_await t;
                co_return Result<Unit>::success(Unit{});
            }(std::move(task)));
        };
        if (moment == QLatin1String("launch")) {
            qputenv("DOVRIN_CORE_STANDIN_FREEZE", method.toUtf8());
            time = std::make_unique<testsupport::WatchedTimeScope>();
            outcome = finished(m_controller->init());
            QVERIFY(connectingPause(*time));
        } else {
            run(m_controller->init());
            QTRY_COMPARE(isStartProvider.read(), running);
            time = std::make_unique<testsupport::WatchedTimeScope>();
            if (running) QVERIFY(cycleOnClock(*time));
            if (moment == QLatin1String("tun")) {
                // The password is given; the restart's new core freezes.
                m_rec.authorizeAnswers = {AuthorizeCode::success};
                qputenv("DOVRIN_CORE_STANDIN_FREEZE", method.toUtf8());
                m_controller->requestTun(true);
                outcome = finished(m_controller->updateClashConfig());
                QVERIFY(connectingPause(*time));
            } else {
                QVERIFY(scriptCore({{"cmd", "freeze"}, {"method", method}}));
                if (moment == QLatin1String("start")) {
                    outcome = finished(m_controller->updateStatus(true));
                } else if (moment == QLatin1String("latency")) {
                    const QList<Group> groups = groupsProvider.read();
                    QVERIFY(!groups.isEmpty());
                    outcome = settle(hooks.delayTest(groups.first().all, std::nullopt));
                } else {
                    outcome = settle(m_controller->applyProfile());
                }
            }
        }
        QVERIFY(coreFrozeAt(method));
        qunsetenv("DOVRIN_CORE_STANDIN_FREEZE");
        const qint64 frozen = m_service->corePid();
        m_stopped.append(frozen);
        QObject launching;
        const auto launches = recordLaunches(&launching);

        // From the freeze, on the test's clock.
        const qint64 noticed =
            advanceUntil(time->source, [&] { return !m_rec.notices.isEmpty() || !m_rec.messages.isEmpty(); }, 15'000);
        QVERIFY2(noticed >= 0, "not noticed within 15 s");
        QVERIFY(coreStatusProvider.read() != CoreStatus::connected || m_service->corePid() != frozen);
        QTRY_VERIFY(::kill(pid_t(frozen), 0) != 0);
        if (running) {
            // One new core, connected and listening; the proxy stayed on.
            QVERIFY(settledAfterHang(*time, frozen));
            QTRY_VERIFY(outcome->has_value());
            QCOMPARE(launches->pids.size(), 2);
            QCOMPARE(m_service->corePid(), launches->pids.last());
            QVERIFY(isStartProvider.read());
            QVERIFY(proxyStateProvider.read().isStart);
            QCOMPARE(m_rec.notices,
                     QStringList{QStringLiteral("The proxy core did not answer for 10 s and is being started again.")});
            if (moment == QLatin1String("tun")) {
                QVERIFY(realTunEnableProvider.read());
                QCOMPARE(m_rec.passwordQuestions, 1);
            }
            run(m_controller->updateStatus(false));
        } else {
            QTRY_VERIFY(outcome->has_value());
            QCOMPARE(coreStatusProvider.read(), CoreStatus::disconnected);
            QCOMPARE(launches->pids.size(), 1);
            QVERIFY(!everStarted);
            QVERIFY(!globalState().startTime);
            QCOMPARE(m_rec.notices, QStringList{QStringLiteral("The proxy core did not answer for 10 s, so it was "
                                                               "stopped. Starting the connection brings up a new one.")});
            // A latency test says the core did not answer, not that it is done.
            if (moment == QLatin1String("latency")) {
                QVERIFY((*outcome)->isError());
                QCOMPARE((*outcome)->message, kCoreNoAnswer);
            }
            if (moment == QLatin1String("launch")) QVERIFY(initProvider.read());
        }
        QVERIFY2(m_rec.messages.isEmpty(), qPrintable(m_rec.messages.join(QLatin1Char('|'))));
        QVERIFY(m_rec.statuses.isEmpty());
        QVERIFY(!loadingProvider.read());
    }

    // Start pressed while the idle core hangs (stopped, nothing asking it
    // anything): progress shows at once; the silence is noticed within the
    // usual limit, the core replaced and the start goes on with the new
    // one, or the reason it cannot be is told, once.
    void startOnAHungIdleCore_data()
    {
        QTest::addColumn<bool>("replaceable");
        QTest::newRow("replaced, and the start goes through") << true;
        QTest::newRow("no core to replace it: told") << false;
    }
    void startOnAHungIdleCore()
    {
        QFETCH(bool, replaceable);
        start(withProfile(false));
        run(m_controller->init());
        QVERIFY(!globalState().startTime);
        const qint64 hung = m_service->corePid();
        if (!testsupport::signalChild(hung, SIGSTOP)) return;
        m_stopped.append(hung);
        if (!replaceable) {
            const QString missing = m_box->dir.path() + QStringLiteral("/app/DovrinCore");
            coreEnvironment().corePath = [missing] { return missing; };
        }
        testsupport::WatchedTimeScope time;
        const auto started = begin(m_controller->updateStatus(true));
        QVERIFY(loadingProvider.read());
        QVERIFY(!*started);
        QVERIFY(time.source.isArmed(CoreService::kFrozenAfterMs));
        time.source.advance(CoreService::kFrozenAfterMs);
        QVERIFY(connectingPause(time));
        QVERIFY(QTest::qWaitFor([&] { return *started; }, testsupport::kWaitLimitMs));
        QVERIFY(!loadingProvider.read());
        QTRY_VERIFY(::kill(pid_t(hung), 0) != 0);
        m_stopped.removeAll(hung);
        if (replaceable) {
            QVERIFY(globalState().startTime.has_value());
            QVERIFY(m_service->corePid() > 0 && m_service->corePid() != hung);
            QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
            QVERIFY(coreListens());
            QVERIFY(m_rec.statuses.isEmpty());
            run(m_controller->updateStatus(false));
        } else {
            QVERIFY(!globalState().startTime);
            QCOMPARE(globalState().cycle(), GlobalState::Cycle::stopped);
            QCOMPARE(coreStatusProvider.read(), CoreStatus::disconnected);
            QCOMPARE(m_rec.statuses.size(), 1);
            QVERIFY2(m_rec.statuses.first().startsWith(QStringLiteral("The proxy core DovrinCore was not found.")),
                     qPrintable(m_rec.statuses.first()));
        }
        QVERIFY2(m_rec.notices.isEmpty(), qPrintable(m_rec.notices.join(QLatin1Char('|'))));
        QVERIFY(m_rec.messages.isEmpty());
    }

    // Whatever the running proxy's update cycle does (one sample fails,
    // samples keep failing, no cycle at all), its core is watched: a freeze
    // after it is noticed within 15 s and handled as a freeze under a
    // running proxy (replaced, told once). A failed sample ends only its
    // pass: the run time goes on, and the failure is logged once.
    void coreIsWatchedWhateverTheCycleDoes_data()
    {
        QTest::addColumn<QString>("cycle");
        QTest::newRow("one sample fails") << "failsOnce";
        QTest::newRow("samples keep failing") << "fails";
        QTest::newRow("no cycle") << "none";
    }
    void coreIsWatchedWhateverTheCycleDoes()
    {
        QFETCH(QString, cycle);
        QStringList logged;
        commonPrint().setPrinter([&logged](const QString &line) { logged << line; });
        const auto unhook = qScopeGuard([] { commonPrint().setPrinter({}); });
        start(withProfile(true));
        run(m_controller->init());
        QTRY_VERIFY(isStartProvider.read());
        testsupport::WatchedTimeScope time;
        QVERIFY(cycleOnClock(time));
        if (cycle == QLatin1String("none")) {
            globalState().stopUpdateTasks();
        } else {
            QJsonObject fail{{"cmd", "fail"}, {"method", "getTraffic"}, {"data", "no statistics"}};
            if (cycle == QLatin1String("failsOnce")) fail.insert(QStringLiteral("times"), 1);
            QVERIFY(scriptCore(fail));
            // The clock runs on, pass after pass.
            for (int pass = 0; pass < 3; ++pass) {
                QVERIFY(nextPass(time));
                QVERIFY(cycleOnClock(time));
            }
            QCOMPARE(logged.filter(QStringLiteral("traffic sample failed")).size(), 1);
            QVERIFY(m_rec.notices.isEmpty());
        }
        const qint64 frozen = m_service->corePid();
        QVERIFY(testsupport::signalChild(frozen, SIGSTOP));
        m_stopped.append(frozen);
        if (cycle != QLatin1String("none")) QVERIFY(nextPass(time));
        const qint64 noticed = advanceUntil(time.source, [&] { return !m_rec.notices.isEmpty(); }, 15'000);
        QVERIFY2(noticed >= 0, "not noticed within 15 s");
        QVERIFY(settledAfterHang(time, frozen));
        QCOMPARE(m_rec.notices,
                 QStringList{QStringLiteral("The proxy core did not answer for 10 s and is being started again.")});
        QVERIFY(m_rec.messages.isEmpty());
        QVERIFY(isStartProvider.read());
        QVERIFY(m_service->corePid() != frozen);
        run(m_controller->updateStatus(false));
    }

    // A core that answers the cheap question at once and nothing else: its
    // calls keep their own limit, and then the user reads that the core
    // did not answer, once: not that it could not open its port, and not
    // a silent stop of the counters.
    void coreAnsweringOnlyTheCheckIsToldAsSilent_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("a start") << false;
        QTest::newRow("under a running proxy") << true;
    }
    void coreAnsweringOnlyTheCheckIsToldAsSilent()
    {
        QFETCH(bool, running);
        start(withProfile(running));
        run(m_controller->init());
        QTRY_COMPARE(isStartProvider.read(), running);
        testsupport::WatchedTimeScope time;
        if (running) QVERIFY(cycleOnClock(time));
        QVERIFY(scriptCore({{"cmd", "silence"}, {"except", QJsonArray{QStringLiteral("getIsInit")}}}));
        std::shared_ptr<bool> started;
        if (running)
            QVERIFY(nextPass(time));
        else
            started = begin(m_controller->updateStatus(true));
        // The listener's start, or the traffic sample, waits its limit.
        QTRY_COMPARE(m_service->pendingCount(), 1);
        QVERIFY(advanceAnswered(time.source, *m_service, CoreHandlerInterface::kDefaultTimeLimitMs));
        if (running) {
            // The next pass waits as long, and is not told again.
            QVERIFY(cycleOnClock(time));
            QVERIFY(nextPass(time));
            QTRY_COMPARE(m_service->pendingCount(), 1);
            QVERIFY(advanceAnswered(time.source, *m_service, CoreHandlerInterface::kDefaultTimeLimitMs));
            QVERIFY(cycleOnClock(time));
            QVERIFY(isStartProvider.read());
        } else {
            QVERIFY(QTest::qWaitFor([&] { return *started; }, testsupport::kWaitLimitMs));
            QVERIFY(!globalState().startTime);
            QVERIFY(!proxyStateProvider.read().isStart);
        }
        QCOMPARE(m_rec.notices, QStringList{QStringLiteral("The proxy core is not running or did not answer")});
        QVERIFY(m_rec.messages.isEmpty() && m_rec.statuses.isEmpty());
        QCOMPARE(m_service->frozenCount(), 0);
        // Answering again, so the stop is answered.
        QVERIFY(scriptCore({{"cmd", "clear"}}));
        if (running) run(m_controller->updateStatus(false));
    }

    // A start pressed while a restart's new core still takes in its
    // configuration waits for it: the proxy runs only once the
    // configuration is in, and shows the start in progress until then,
    // never running beside a restart under way.
    void startWaitsForTheConfigurationBeingApplied()
    {
        start(withProfile(false));
        run(m_controller->init());
        QVERIFY(!globalState().startTime);
        testsupport::WatchedTimeScope time;
        qputenv("DOVRIN_CORE_STANDIN_BUSY", "setupConfig");
        const auto restarting = settle(m_controller->restartCore());
        QVERIFY(connectingPause(time));
        QVERIFY(coreBusyWith(QStringLiteral("setupConfig")));
        qunsetenv("DOVRIN_CORE_STANDIN_BUSY");
        QList<bool> ranWhileRestarting;
        QObject watching;
        proxyStateProvider.listen(&watching, [&ranWhileRestarting, restarting](const ProxyState &state) {
            if (state.isStart) ranWhileRestarting.append(!restarting->has_value());
        });
        const auto started = begin(m_controller->updateStatus(true));
        // What the start asked of the core meanwhile has been answered.
        QVERIFY(scriptCore({{"cmd", "fence"}}));
        QVERIFY(scriptCore({{"cmd", "fence"}}));
        QVERIFY(!globalState().startTime);
        QVERIFY(!*started);
        QVERIFY(loadingProvider.read());
        QVERIFY(scriptCore({{"cmd", "release"}}));
        QVERIFY(QTest::qWaitFor([&] { return *started; }, testsupport::kWaitLimitMs));
        QVERIFY(restarting->has_value());
        QVERIFY2((*restarting)->isSuccess(), qPrintable((*restarting)->message));
        QVERIFY(globalState().startTime.has_value());
        QVERIFY(coreListens());
        QCOMPARE(ranWhileRestarting, QList<bool>{false});
        QVERIFY(!loadingProvider.read());
        QVERIFY(m_rec.notices.isEmpty() && m_rec.messages.isEmpty() && m_rec.statuses.isEmpty());
        run(m_controller->updateStatus(false));
    }

    // The core is lost (frozen, or killed) before the user signs in: the
    // sign-in's servers cannot be loaded without it. A frozen core is
    // told with the way on; the dashboard's control that starts the core
    // (its action, one press) brings a new one up and the servers load
    // with it, without another action; the start (a second press) runs
    // the proxy on them. A core brought back on another road does the
    // same: the node sheet's renewal (it brings a core up, and is that one
    // load, not a second beside it), a restart from the core status.
    void coreLostBeforeSignInIsTwoPressesFromRunning_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<QString>("road"); // what brings the new core
        QTest::newRow("frozen") << true << "control";
        QTest::newRow("killed") << false << "control";
        QTest::newRow("killed, renewed from the node sheet") << false << "renewal";
        QTest::newRow("killed, restarted from the core status") << false << "restart";
    }
    void coreLostBeforeSignInIsTwoPressesFromRunning()
    {
        QFETCH(bool, frozen);
        QFETCH(QString, road);
        QStringList logged;
        commonPrint().setPrinter([&logged](const QString &line) { logged << line; });
        const auto unhook = qScopeGuard([] { commonPrint().setPrinter({}); });
        start(Config{});
        m_rec.downloadBody = testsupport::coreFixture(QStringLiteral("profile.yaml"));
        run(m_controller->init());
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        resetSubscriptionStatus();
        SubscriptionCheck::Hooks hooks = SubscriptionCheck::fromController(*m_controller);
        hooks.hasToken = [] { return true; };
        hooks.fetchSubscribeInfo = []() -> QCoro::Task<Result<SubscribeInfo>> {
            SubscribeInfo info;
            info.plan.id = 1;
            info.subscribeUrl = QStringLiteral("http://sub.example/s");
            co_return Result<SubscribeInfo>::success(info);
        };
        hooks.replaceUrl = [](QString url) { return url; };
        SubscriptionCheck check(hooks);
        const qint64 lost = m_service->corePid();
        m_stopped.append(lost);
        {
            testsupport::WatchedTimeScope time;
            if (frozen) {
                QVERIFY(testsupport::signalChild(lost, SIGSTOP));
            } else {
                QVERIFY(testsupport::signalChild(lost, SIGKILL));
                // What the core manager does on the crash event.
                coreStatusProvider.set(CoreStatus::disconnected);
                m_core->shutdown();
            }
            // Signed in: the servers are downloaded, and need the core.
            const auto checked = begin(check.run(true));
            if (frozen) {
                QTRY_COMPARE(m_service->pendingCount(), 1);
                const qint64 noticed = advanceUntil(time.source, [&] { return !m_rec.notices.isEmpty(); }, 15'000);
                QVERIFY2(noticed >= 0, "not noticed within 15 s");
            }
            QVERIFY(QTest::qWaitFor([&] { return *checked; }, testsupport::kWaitLimitMs));
        }
        const QString didNotAnswer = QStringLiteral("The proxy core is not running or did not answer");
        QStringList told{QStringLiteral("The servers of your subscription could not be loaded: ") + didNotAnswer};
        if (frozen)
            told.prepend(QStringLiteral("The proxy core did not answer for 10 s, so it was stopped. Bring up a new "
                                        "one with Start the proxy core on Home; your servers then load."));
        QVERIFY2(m_rec.notices == told, qPrintable(m_rec.notices.join(QLatin1Char('|'))));
        QVERIFY(subscriptionFailureProvider.read().has_value() && subscriptionFailureProvider.read()->forCore);
        QVERIFY(!getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId).has_value());
        QCOMPARE(coreStatusProvider.read(), CoreStatus::disconnected);

        if (road == QLatin1String("restart")) {
            const Result<Unit> restarted = run(m_controller->restartCore());
            QVERIFY2(restarted.isSuccess(), qPrintable(restarted.message));
        } else if (road == QLatin1String("renewal")) {
            QList<QPair<QString, int>> said;
            const bool reported = run(renew::renewSubscription(
                hooks, [&said](QString text, int kind) { said.append({text, kind}); }, [] { return true; }));
            QVERIFY(reported);
            QCOMPARE(said.last(), (QPair<QString, int>{QStringLiteral("Node subscription updated successfully"),
                                                        int(renew::success)}));
        } else {
            // First press: the control that starts the core.
            const Result<Unit> up = run(m_controller->bringCoreUp());
            QVERIFY2(up.isSuccess(), qPrintable(up.message));
        }
        QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
        // The servers come, and what was told goes, without another action.
        QTRY_VERIFY(getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId).has_value());
        QTRY_VERIFY(!groupsProvider.read().isEmpty());
        QVERIFY(!subscriptionFailureProvider.read().has_value());
        QCOMPARE(currentProfileIdProvider.read(), std::optional<QString>(SubscriptionCheck::kProfileId));
        QCOMPARE(m_rec.downloads.size(), 2);
        // The check ends with its latency test of the servers.
        QTRY_VERIFY(!logged.filter(QStringLiteral("节点延迟测试完成")).isEmpty());

        // Second press: the start.
        run(m_controller->updateStatus(true));
        QVERIFY(globalState().startTime.has_value());
        QVERIFY(coreListens());
        QCOMPARE(m_rec.notices, told);
        QVERIFY(m_rec.messages.isEmpty() && m_rec.statuses.isEmpty());
        run(m_controller->updateStatus(false));
    }

    // What the application itself says about the core reaches an
    // Indonesian window in Indonesian: a core that ends before it
    // connects, and a call the core never answers, as a notice or as what
    // a restart gives back for the core status item to show.
    void coreFailuresInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told");
        const QString noAnswer = QStringLiteral("Inti proksi tidak berjalan atau tidak menjawab");
        QTest::newRow("a core that exits at its start") << "exits"
                                                        << "Inti keluar dengan status 3 sebelum tersambung";
        QTest::newRow("a configuration the core never answers") << "apply" << noAnswer;
        QTest::newRow("a restart whose core never answers its configuration") << "restart" << noAnswer;
    }
    void coreFailuresInTheUsersLanguage()
    {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        AppLocalizations::loadForSetting(QStringLiteral("id"));
        start(withProfile(false));
        QStringList shown;
        if (fault == QLatin1String("exits")) {
            qputenv("DOVRIN_CORE_STANDIN_EXIT", "3");
            run(m_controller->updateStatus(true));
        } else {
            run(m_controller->init());
            QCOMPARE(coreStatusProvider.read(), CoreStatus::connected);
            m_rec = Recorder{};
            testsupport::WatchedTimeScope time;
            std::shared_ptr<std::optional<Result<Unit>>> outcome;
            if (fault == QLatin1String("apply")) {
                QVERIFY(scriptCore({{"cmd", "busy"}, {"method", "setupConfig"}}));
                outcome = settle(m_controller->applyProfile());
            } else {
                qputenv("DOVRIN_CORE_STANDIN_BUSY", "setupConfig");
                outcome = settle(m_controller->restartCore());
                QVERIFY(connectingPause(time));
            }
            QVERIFY(coreBusyWith(QStringLiteral("setupConfig")));
            QVERIFY(advanceAnswered(time.source, *m_service,
                                    CoreHandlerInterface::kDefaultTimeLimitMs + CoreService::kCleanUpDelayMs));
            QVERIFY(QTest::qWaitFor([&] { return outcome->has_value(); }, testsupport::kWaitLimitMs));
            QVERIFY((*outcome)->isError());
            if (fault == QLatin1String("restart")) shown.append((*outcome)->message);
        }
        shown += m_rec.statuses + m_rec.notices + m_rec.messages;
        QCOMPARE(shown, QStringList{told});
    }

    void stopZeroesTraffic()
    {
        start(withProfile(true));
        run(m_controller->init());
        QTRY_VERIFY(globalState().appState().traffics.size() > 0);
        run(m_controller->updateStatus(false));
        QCOMPARE(globalState().appState().traffics.size(), 0);
        QCOMPARE(totalTrafficProvider.read(), Traffic{});
        QVERIFY(!runTimeProvider.read());
        QVERIFY(!globalState().startTime);
    }

    void tunNeedsAuthorisation_data()
    {
        QTest::addColumn<QList<AuthorizeCode>>("answers");
        QTest::addColumn<bool>("authorised"); // the core has the rights already
        QTest::addColumn<bool>("tunInFile");
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<bool>("grantTakesNoEffect");
        QTest::addColumn<QString>("notice"); // "" none
        QTest::newRow("granted: restart, then written with TUN")
            << QList<AuthorizeCode>{AuthorizeCode::success} << false << true << false << false << "";
        QTest::newRow("refused: written without TUN, and said why")
            << QList<AuthorizeCode>{AuthorizeCode::error} << false << false << false << false
            << "TUN is not in effect: sudo: 1 incorrect password attempt";
        QTest::newRow("question dismissed: without TUN, and said why")
            << QList<AuthorizeCode>{AuthorizeCode::error} << false << false << true << false
            << "TUN is not in effect: no administrator password was entered";
        QTest::newRow("granted, yet the core has no rights: a refusal, said why")
            << QList<AuthorizeCode>{AuthorizeCode::success} << false << false << false << true
            << "TUN is not in effect: the password was accepted, but the proxy core still lacks the administrator "
               "rights (owned by root, set-user-ID)";
        QTest::newRow("already authorised: nothing asked")
            << QList<AuthorizeCode>{} << true << true << false << false << "";
    }
    void tunNeedsAuthorisation()
    {
        QFETCH(QList<AuthorizeCode>, answers);
        QFETCH(bool, authorised);
        QFETCH(bool, tunInFile);
        QFETCH(bool, dismissed);
        QFETCH(bool, grantTakesNoEffect);
        QFETCH(QString, notice);
        Config c = withProfile(false);
        c.patchClashConfig = c.patchClashConfig.withTun(&Tun::enable, true);
        start(c);
        m_rec.authorizeAnswers = answers;
        m_rec.authorizeDismissed = dismissed;
        m_rec.grantTakesNoEffect = grantTakesNoEffect;
        m_rec.coreAuthorised = authorised;
        run(m_controller->init());
        QTRY_COMPARE(realTunEnableProvider.read(), tunInFile);
        const QString text = writtenText();
        const qsizetype tun = text.indexOf(QStringLiteral("\ntun:\n"));
        QVERIFY(tun >= 0);
        QCOMPARE(text.mid(tun, 40).contains(QStringLiteral("enable: true")), tunInFile);
        QCOMPARE(m_rec.passwordQuestions, int(answers.size()));
        // A refused or dismissed question takes the wish with it: the next
        // start does not ask again unasked.
        QCOMPARE(patchClashConfigProvider.read().tun.enable, tunInFile);
        QCOMPARE(m_rec.notices, notice.isEmpty() ? QStringList{} : QStringList{notice});
        run(m_controller->applyProfile(true));
        QCOMPARE(m_rec.passwordQuestions, int(answers.size()));
    }

    // TUN wanted at launch and the core without the rights: the question
    // comes once at launch, and after a refusal or a dismissal the applies
    // and updates that follow (a sign-in, a start) ask nothing; only the
    // user turning TUN on again asks once more.
    void tunPasswordIsAskedOnceUntilTheUserAsks_data()
    {
        QTest::addColumn<bool>("dismissed");
        QTest::newRow("refused") << false;
        QTest::newRow("dismissed") << true;
    }
    void tunPasswordIsAskedOnceUntilTheUserAsks()
    {
        QFETCH(bool, dismissed);
        Config c = withProfile(false);
        c.patchClashConfig = c.patchClashConfig.withTun(&Tun::enable, true);
        start(c);
        m_rec.authorizeDismissed = dismissed;
        run(m_controller->init());
        QCOMPARE(m_rec.passwordQuestions, 1);
        run(m_controller->applyProfile());
        run(m_controller->updateClashConfig());
        run(m_controller->updateStatus(true));
        run(m_controller->applyProfile(true));
        QCOMPARE(m_rec.passwordQuestions, 1);
        QVERIFY(!realTunEnableProvider.read());
        QCOMPARE(m_rec.notices.size(), 1);

        // Turned on by the user: asked again, once.
        m_controller->requestTun(true);
        QVERIFY(patchClashConfigProvider.read().tun.enable);
        run(m_controller->updateClashConfig());
        run(m_controller->applyProfile());
        QCOMPARE(m_rec.passwordQuestions, 2);
        QVERIFY(!patchClashConfigProvider.read().tun.enable);

        // Wanted again by a write that is no turn of the user's (settings
        // restored): nothing asks. The user turning it on then asks, though
        // the wish does not change.
        patchClashConfigProvider.notifier().updateState(
            [](const ClashConfig &config) { return config.withTun(&Tun::enable, true); });
        run(m_controller->updateClashConfig());
        QCOMPARE(m_rec.passwordQuestions, 2);
        m_controller->requestTun(true);
        QTRY_COMPARE(m_rec.passwordQuestions, 3);
        QTRY_VERIFY(!patchClashConfigProvider.read().tun.enable);
        run(m_controller->updateStatus(false));
    }

    // TUN wished but not in effect (the question was refused, then the wish
    // came back with restored settings): the tray's item reads off, as the
    // switches do, and pressing it asks for the rights again instead of
    // dropping the wish.
    void trayTunItemShowsWhatIsInEffect()
    {
        Config c = withProfile(false);
        c.patchClashConfig = c.patchClashConfig.withTun(&Tun::enable, true);
        start(c);
        run(m_controller->init());
        QCOMPARE(m_rec.passwordQuestions, 1);
        run(m_controller->updateStatus(true));
        patchClashConfigProvider.notifier().updateState(
            [](const ClashConfig &config) { return config.withTun(&Tun::enable, true); });
        run(m_controller->updateClashConfig());
        QVERIFY(!realTunEnableProvider.read());
        const platform::TrayInput tray = platform::TrayInput::from(trayStateProvider.read());
        QVERIFY(tray.isStart);
        QVERIFY(!tray.tunEnable);
        QCOMPARE(tray.tunEnable, tunSwitchValue());

        m_controller->updateTun();
        QTRY_COMPARE(m_rec.passwordQuestions, 2);
        QTRY_VERIFY(!loadingProvider.read());
        QVERIFY(!trayStateProvider.read().tunEnable);
        run(m_controller->updateStatus(false));
    }

    // An apply and an update that both need the password while its
    // question is open share it: one question, and the grant's one restart.
    void openPasswordQuestionIsShared()
    {
        Config c = withProfile(false);
        start(c);
        run(m_controller->init());
        Completer<bool> answer;
        m_rec.questionOpen = answer;
        m_rec.authorizeAnswers = {AuthorizeCode::success};
        patchClashConfigProvider.notifier().updateState(
            [](const ClashConfig &config) { return config.withTun(&Tun::enable, true); });
        const qint64 corePid = m_service->corePid();
        const std::shared_ptr<bool> applied = begin(m_controller->setupClashConfig());
        QTRY_COMPARE(m_rec.passwordQuestions, 1);
        // The update reaches the question in this turn.
        const std::shared_ptr<bool> updated = begin(m_controller->updateClashConfig());
        QCOMPARE(m_rec.passwordQuestions, 1);
        QVERIFY(!*applied && !*updated);
        answer.complete(true);
        QTRY_VERIFY(*applied && *updated);
        QCOMPARE(m_rec.passwordQuestions, 1);
        QVERIFY(realTunEnableProvider.read());
        QVERIFY(m_service->corePid() != corePid);
        QVERIFY(m_rec.notices.isEmpty());
    }

    // Quitting while TUN waits for sudo grants nothing: the wish goes from
    // the settings, saved at once (the rest of the exit may hang until its
    // guard ends the process), and the next launch asks nothing.
    void quitDuringTheTunWaitLeavesNoWish()
    {
        start(withProfile(false));
        run(m_controller->init());
        // The store keeps the folder it opened first, a sandbox an earlier
        // case may have taken with it: made again for this case.
        QVERIFY(preferences().isInit());
        QString made = QFileInfo(preferences().filePath()).absolutePath();
        while (!QFileInfo::exists(QFileInfo(made).absolutePath())) made = QFileInfo(made).absolutePath();
        if (QFileInfo::exists(made)) made.clear();
        else QVERIFY(QDir().mkpath(QFileInfo(preferences().filePath()).absolutePath()));
        const auto unmake = qScopeGuard([made] {
            if (!made.isEmpty()) QDir(made).removeRecursively();
        });
        Completer<bool> answer;
        m_rec.questionOpen = answer;
        patchClashConfigProvider.notifier().updateState(
            [](const ClashConfig &config) { return config.withTun(&Tun::enable, true); });
        // The settings' debounce has saved the wish by then.
        run(m_controller->savePreferences());
        const std::shared_ptr<bool> applied = begin(m_controller->setupClashConfig());
        QTRY_COMPARE(m_rec.passwordQuestions, 1);
        QVERIFY(tunAuthorisingProvider.read());
        const auto stored = [] {
            Preferences reread(preferences().filePath());
            const QString text = reread.getString(QStringLiteral("config")).value_or(QString());
            return Config::compatibleFromJson(QJsonDocument::fromJson(text.toUtf8()).object());
        };
        QVERIFY(stored().patchClashConfig.tun.enable);
        {
            ManualTimeScope time;
            m_hang = Completer<bool>();
            m_rec.proxyStopHangs = true;
            const std::shared_ptr<bool> exited = begin(m_controller->handleExit());
            QVERIFY(!*exited);
            QVERIFY(!patchClashConfigProvider.read().tun.enable);
            QVERIFY(!stored().patchClashConfig.tun.enable);
            time.source.advance(3000);
            QCOMPARE(m_rec.exits, QList<int>{0});
        }
        answer.complete(true);
        m_hang.complete(true);
        m_hang = Completer<bool>();
        QTRY_VERIFY(*applied);
        QVERIFY(!tunAuthorisingProvider.read());

        // The next launch, with what was saved.
        start(stored());
        run(m_controller->init());
        QCOMPARE(m_rec.passwordQuestions, 0);
        QVERIFY(!realTunEnableProvider.read());
    }

    // A configuration the core refuses: the quiet apply gives the failure
    // back and shows nothing; the guarded one shows it and gives it back.
    void applyFailureReachesTheCaller()
    {
        start(withProfile(false));
        run(m_controller->init());
        const QString refusal = QStringLiteral("proxy group Out: no proxies");
        const QJsonObject command{{"cmd", "fail"}, {"method", "setupConfig"}, {"data", refusal}};
        const QString text = QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
        QVERIFY(QCoro::waitFor(m_service->invoke(ActionMethod::message, text, testsupport::kWaitLimitMs)).has_value());
        const Result<Unit> quiet = run(m_controller->applyProfile(true));
        QVERIFY(quiet.isError());
        QCOMPARE(quiet.message, refusal);
        QVERIFY(m_rec.notices.isEmpty());
        const Result<Unit> guarded = run(m_controller->applyProfile(false));
        QCOMPARE(guarded.message, refusal);
        QCOMPARE(m_rec.notices, QStringList{refusal});
        QVERIFY(!loadingProvider.read());
    }

    // Two applies of one state on their way at once (the sign-in's check
    // and the home page's, a change and its debounce) read the profile and
    // load the configuration once, and both callers get its outcome.
    void twoAppliesOfOneStateLoadOnce()
    {
        start(withProfile(false));
        run(m_controller->init());
        const QJsonObject before = coreReads();
        Result<Unit> first = Result<Unit>::error(QStringLiteral("not yet"));
        Result<Unit> second = first;
        const auto apply = [](AppController *c, Result<Unit> *out, bool quiet) -> QCoro::Task<> {
            *out = co_await c->applyProfile(quiet);
        };
        const auto a = begin(apply(m_controller.get(), &first, true));
        const auto b = begin(apply(m_controller.get(), &second, false));
        QTRY_VERIFY_WITH_TIMEOUT(*a && *b, testsupport::kWaitLimitMs);
        QVERIFY2(first.isSuccess() && second.isSuccess(), qPrintable(first.message + second.message));
        const QJsonObject after = coreReads();
        for (const QString method : {QStringLiteral("getConfig"), QStringLiteral("setupConfig")})
            QCOMPARE(after.value(method).toInt() - before.value(method).toInt(), 1);
        // Once settled, the next apply is a new one.
        QVERIFY(run(m_controller->applyProfile(true)).isSuccess());
        QCOMPARE(coreReads().value(QStringLiteral("setupConfig")).toInt() - before.value(QStringLiteral("setupConfig")).toInt(), 2);
    }

    // A caller that wants the loading overlay gets it while it waits for
    // an apply already running without one, and the failure is told once,
    // however many such callers join; quiet callers alone show nothing.
    void joinedApplyShowsTheOverlayAsked_data()
    {
        QTest::addColumn<QList<bool>>("quiet"); // the callers in turn
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<int>("told");
        QTest::newRow("quiet, then one that wants it") << QList<bool>{true, false} << false << true << 0;
        QTest::newRow("quiet, then one that wants it, failing") << QList<bool>{true, false} << true << true << 1;
        QTest::newRow("quiet, then two that want it, failing") << QList<bool>{true, false, false} << true << true << 1;
        QTest::newRow("with it, then a quiet one, failing") << QList<bool>{false, true} << true << true << 1;
        QTest::newRow("quiet ones only, failing") << QList<bool>{true, true} << true << false << 0;
    }
    void joinedApplyShowsTheOverlayAsked()
    {
        QFETCH(QList<bool>, quiet);
        QFETCH(bool, fails);
        QFETCH(bool, overlay);
        QFETCH(int, told);
        start(withProfile(false));
        run(m_controller->init());
        const QString refusal = QStringLiteral("proxy group Out: no proxies");
        if (fails) QVERIFY(scriptCore({{"cmd", "fail"}, {"method", "setupConfig"}, {"data", refusal}}));
        const int reads = coreReads().value(QStringLiteral("getConfig")).toInt();
        QVERIFY(scriptCore({{"cmd", "holdReads"}}));
        // Each outcome in a slot of its own that outlives the case: an apply
        // still running when a check fails writes there, not into freed memory.
        QList<std::shared_ptr<std::optional<Result<Unit>>>> results;
        results << settle(m_controller->applyProfile(quiet[0]));
        // The first has reached the core, which holds its read.
        QTRY_COMPARE_WITH_TIMEOUT(coreReads().value(QStringLiteral("getConfig")).toInt(), reads + 1,
                                  testsupport::kWaitLimitMs);
        for (qsizetype i = 1; i < quiet.size(); ++i) results << settle(m_controller->applyProfile(quiet[i]));
        QCOMPARE(loadingProvider.read(), overlay);
        QVERIFY(scriptCore({{"cmd", "releaseReads"}}));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(results.begin(), results.end(), [](const auto &r) { return r->has_value(); }),
                                 testsupport::kWaitLimitMs);
        for (const auto &r : std::as_const(results)) QCOMPARE((*r)->message, fails ? refusal : QString());
        QVERIFY(!loadingProvider.read());
        QCOMPARE(m_rec.notices, QStringList(told, refusal));
        QVERIFY(m_rec.messages.isEmpty());
        QCOMPARE(coreReads().value(QStringLiteral("getConfig")).toInt(), reads + 1);
    }

    // While the core reads a configuration it answers other calls, as a
    // real core does: a large profile does not make it look hung.
    void coreAnswersWhileItReadsAConfiguration()
    {
        start(withProfile(false));
        run(m_controller->init());
        const int reads = coreReads().value(QStringLiteral("getConfig")).toInt();
        QVERIFY(scriptCore({{"cmd", "holdReads"}}));
        Result<Unit> applied = Result<Unit>::error(QStringLiteral("not yet"));
        const auto done = begin([](AppController *c, Result<Unit> *out) -> QCoro::Task<> {
            *out = co_await c->applyProfile(true);
        }(m_controller.get(), &applied));
        QTRY_COMPARE_WITH_TIMEOUT(coreReads().value(QStringLiteral("getConfig")).toInt(), reads + 1,
                                  testsupport::kWaitLimitMs);
        const auto init = QCoro::waitFor(m_service->invoke(ActionMethod::getIsInit, {}, testsupport::kWaitLimitMs));
        QVERIFY(init.has_value());
        QCOMPARE(init->data.toBool(), true);
        QVERIFY(!*done);
        QVERIFY(scriptCore({{"cmd", "releaseReads"}}));
        QTRY_VERIFY_WITH_TIMEOUT(*done, testsupport::kWaitLimitMs);
        QVERIFY2(applied.isSuccess(), qPrintable(applied.message));
    }

    // A stored profile the core cannot read is named, with its file and
    // the way out, where the core's words alone named nothing.
    void unreadableProfileIsNamedWithTheWayOut()
    {
        Config c = withProfile(false);
        c.profiles = {profile(QStringLiteral("data")).with(&Profile::label, std::optional<QString>("Dovrin Standin"))};
        start(c);
        run(m_controller->init());
        QVERIFY(m_rec.notices.isEmpty());
        const QString file = m_box->writeFile(QStringLiteral("home/profiles/data.yaml"), "proxies: [\"\\q\"]\n");
        const Result<Unit> guarded = run(m_controller->applyProfile(false));
        QVERIFY(guarded.isError());
        QCOMPARE(m_rec.notices, QStringList{guarded.message});
        for (const QString &part : {QStringLiteral("\"Dovrin Standin\""), file, QStringLiteral("yaml"),
                                    appLocalizations().renewSubscription(), appLocalizations().nodeSelection()})
            QVERIFY2(guarded.message.contains(part), qPrintable(guarded.message));
    }

    void emptyGroupAnswersLeaveAnEmptyListQuietly()
    {
        start(withProfile(false));
        run(m_controller->init());
        QVERIFY(!groupsProvider.read().isEmpty());
        const QJsonObject command{{"cmd", "wrong"}, {"method", "getProxies"}, {"data", QJsonObject{}}};
        const QString text = QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
        QVERIFY(QCoro::waitFor(m_service->invoke(ActionMethod::message, text, testsupport::kWaitLimitMs)).has_value());
        run(m_controller->updateGroups());
        QVERIFY(groupsProvider.read().isEmpty());
        QVERIFY(m_rec.notices.isEmpty());
    }

    void directInGlobalSelectsFirstRealProxy()
    {
        start(withProfile(false));
        Group global;
        global.name = QStringLiteral("GLOBAL");
        for (const char *name : {"DIRECT", "A", "B"}) {
            Proxy p;
            p.name = QString::fromLatin1(name);
            global.all.append(p);
        }
        Group lonely;
        lonely.name = QStringLiteral("global-direct");
        Proxy direct;
        direct.name = QStringLiteral("DIRECT");
        lonely.all = {direct};
        groupsProvider.set({global, lonely});
        m_controller->updateCurrentSelectedMap(QStringLiteral("GLOBAL"), QStringLiteral("DIRECT"));
        QCOMPARE(currentProfileProvider.read()->selectedMap.value(QStringLiteral("GLOBAL")), QStringLiteral("A"));
        // A global group without other proxies keeps the choice as made.
        m_controller->updateCurrentSelectedMap(QStringLiteral("global-direct"), QStringLiteral("DIRECT"));
        QCOMPARE(currentProfileProvider.read()->selectedMap.value(QStringLiteral("global-direct")), QStringLiteral("DIRECT"));
    }

    void autoUpdateDueDates_data()
    {
        QTest::addColumn<bool>("autoUpdate");
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("updatedHoursAgo"); // -1: never
        QTest::addColumn<qint64>("periodHours");
        QTest::addColumn<bool>("downloaded");
        QTest::newRow("never updated") << true << "http://sub.example/a" << qint64(-1) << qint64(24) << true;
        QTest::newRow("an hour ago, daily") << true << "http://sub.example/a" << qint64(1) << qint64(24) << false;
        QTest::newRow("two days ago, daily") << true << "http://sub.example/a" << qint64(48) << qint64(24) << true;
        QTest::newRow("auto update off") << false << "http://sub.example/a" << qint64(48) << qint64(24) << false;
        QTest::newRow("no address") << true << "" << qint64(-1) << qint64(24) << false;
    }
    void autoUpdateDueDates()
    {
        QFETCH(bool, autoUpdate);
        QFETCH(QString, url);
        QFETCH(qint64, updatedHoursAgo);
        QFETCH(qint64, periodHours);
        QFETCH(bool, downloaded);
        Profile p = profile(QStringLiteral("data"), url);
        p.autoUpdate = autoUpdate;
        p.autoUpdateDuration = std::chrono::hours(periodHours);
        if (updatedHoursAgo >= 0) p.lastUpdateDate = QDateTime::currentDateTime().addSecs(-updatedHoursAgo * 3600);
        Config c;
        c.profiles = {p};
        start(c);
        run(m_controller->autoUpdateProfiles());
        QCOMPARE(m_rec.downloads.size(), downloaded ? 1 : 0);
    }

    void deletingCurrentProfile()
    {
        Config c = withProfile(false);
        c.profiles.append(profile(QStringLiteral("second")));
        start(c);
        run(m_controller->init());
        const QString file = appPath().getProfilePath(QStringLiteral("data"));
        QVERIFY(QFileInfo::exists(file));
        run(m_controller->deleteProfile(QStringLiteral("data")));
        QCOMPARE(currentProfileIdProvider.read(), std::optional<QString>(QStringLiteral("second")));
        QTRY_VERIFY(!QFileInfo::exists(file));
        globalState().startTime = QDateTime::currentMSecsSinceEpoch();
        runTimeProvider.set(5);
        run(m_controller->deleteProfile(QStringLiteral("second")));
        QCOMPARE(currentProfileIdProvider.read(), std::nullopt);
        QVERIFY(profilesProvider.read().isEmpty());
        QTRY_VERIFY(!runTimeProvider.read()); // the proxy stops with the last profile
    }

    void deletionStaysInsideTheProfiles()
    {
        start(withProfile(false));
        const QString outside = m_box->writeFile(QStringLiteral("home/keep.yaml"), "keep");
        run(m_controller->clearEffect(QStringLiteral("../keep")));
        QVERIFY(QFileInfo::exists(outside));
    }

    void exitEndsWithinThreeSecondsWhateverHangs()
    {
        ManualTimeScope time;
        start(withProfile(false));
        m_rec.proxyStopHangs = true;
        m_controller->handleExit();
        time.source.advance(2999);
        QVERIFY(m_rec.exits.isEmpty());
        time.source.advance(1);
        QCOMPARE(m_rec.exits, QList<int>{0});
        QCOMPARE(m_rec.proxyStops, 1);
        m_hang.complete(true); // let the stuck step finish so nothing is left suspended
    }

    // The filter's own table is in tst_global_state; here: the guard uses it.
    void failuresAreShownUnlessHarmless_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("shown");
        QTest::newRow("plain failure") << "proxy group Out: no proxies" << true;
        QTest::newRow("unmarshal, any case") << "YAML: Unmarshal errors" << false;
        QTest::newRow("missing mihomo file") << "Stat /root/.config/mihomo/x: no such file or directory" << false;
        QTest::newRow("missing other file") << "stat /tmp/other: no such file or directory" << true;
        QTest::newRow("empty configuration") << "configuration file /x is empty" << false;
    }
    void failuresAreShownUnlessHarmless()
    {
        QFETCH(QString, message);
        QFETCH(bool, shown);
        start(withProfile(false));
        const bool succeeded = run(m_controller->safeRun(
            [message]() -> QCoro::Task<Result<Unit>> { co_return Result<Unit>::error(message); }, true, false));
        QVERIFY(!succeeded);
        QCOMPARE(m_rec.notices.size(), shown ? 1 : 0);
        QVERIFY(!loadingProvider.read());
    }
};

DOVRIN_TEST_MAIN(TestController)
#include "tst_controller.moc"
