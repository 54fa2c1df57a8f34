#include "controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThreadPool>
#include <QtConcurrentRun>
#include <malloc.h>
#include <qcoro/qcorofuture.h>

#include "common/app_path.h"
#include "common/auto_launch.h"
#include "common/file_write.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/picker.h"
#include "common/system.h"
#include "common/window.h"
#include "common/workers.h"
#include "plugins/proxy.h"
#include "common/async.h"
#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/http_overrides.h"
#include "common/preferences.h"
#include "common/timer_source.h"
#include "common/utils.h"
#include "core/core_controller.h"
#include "core/core_environment.h"
#include "core/core_event_manager.h"
#include "providers/account.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "startup_settings.h"
#include "state.h"

namespace {

const QString kGlobal = QStringLiteral("GLOBAL");
const QString kDirect = QStringLiteral("DIRECT");
const QString kReject = QStringLiteral("REJECT");
// The platform the update manifest names for this build.
const QString kUpdatePlatform = QStringLiteral("Linux");

bool isGlobalGroup(const QString &name)
{
    return name == kGlobal || name.toUpper().contains(kGlobal);
}

Result<Unit> ok()
{
    return Result<Unit>::success(Unit{});
}

Result<Unit> fail(const QString &message)
{
    return Result<Unit>::error(message);
}

} // namespace

AppController::AppController(CoreController &core, Services services, QObject *parent)
    : QObject(parent), m_core(core), m_services(std::move(services)),
      m_profiles(ProfileStore::Hooks{
          m_services.download,
          [&core](QByteArray bytes) { return core.validateConfigFormBytes(std::move(bytes)); },
          [](QString id) { return appPath().getProfilePath(id); },
          [] { return TimerSource::current().now(); },
          [this](const Profile &p) { return mayStore(p); },
      })
{
    globalState().setListenerControl({[this] { return startListening(); }, [&core] { return core.stopListener(); }});
    // One watch over every call, wherever it comes from. Handled on the
    // next turn (stopping the core ends the calls that waited), and only
    // when that core is still the one connected and silent.
    connect(&core.service(), &CoreService::stoppedAnswering, this, [this](qint64 silentMs) {
        const quint64 mark = m_core.outputMark();
        QMetaObject::invokeMethod(
            this,
            [this, silentMs, mark] {
                if (!m_core.heardSince(mark)) coreStoppedAnswering(silentMs);
            },
            Qt::QueuedConnection);
    });
}

// The update cycle runs this controller's functions: it ends with it.
AppController::~AppController()
{
    globalState().stopUpdateTasks();
}

QString AppController::tr(const QString &key, const QStringList &arguments) const
{
    return m_services.text ? m_services.text(key, arguments) : key;
}

// The calls a frozen core left waiting fail with "no answer" once it is
// stopped; the freeze itself has been told, with what the user can do.
bool AppController::toldAlready(const QString &message) const
{
    return m_frozenTold && readableCoreFailure(message) == readableCoreFailure(kCoreNoAnswer);
}

void AppController::notify(const QString &text)
{
    if (toldAlready(text)) return;
    const QString shown = readableCoreFailure(text);
    if (shown.isEmpty() || !GlobalState::shouldShowNotice(shown)) return;
    if (m_services.showNotifier) m_services.showNotifier(shown);
}

QCoro::Task<> AppController::nextTurn()
{
    Completer<bool> turn;
    QMetaObject::invokeMethod(
        qApp, [turn]() mutable { turn.complete(true); }, Qt::QueuedConnection);
    co_await turn.wait();
}

// --- Core life cycle ---------------------------------------------------------

QCoro::Task<> AppController::init()
{
    QPointer<AppController> self(this);
    if (m_services.clearAccountCache) m_services.clearAccountCache();
    if (m_services.loadSavedToken) {
        co_await m_services.loadSavedToken();
    }
    if (!self) co_return;
    updateTray();
    autoUpdateProfiles();
    const AppSettingProps settings = appSettingProvider.read();
    if (m_services.updateAutoLaunch) m_services.updateAutoLaunch(settings.autoLaunch);
    if (settings.silentLaunch) {
        // To the tray; where the desktop shows no tray to bring it back
        // from, minimised, as closing the window does there.
        if (m_services.systemBack) m_services.systemBack();
    } else if (m_services.showWindow) {
        m_services.showWindow();
    }
    const bool storeOpened = co_await handlePreference(preferences());
    if (!storeOpened || !self) co_return;
    // Only now: the question about a store that did not open comes first,
    // and an update dialog would open over it.
    autoCheckUpdate();
    if (const QString aside = startup::takeSettingsKeptAside(); !aside.isEmpty())
        notify(tr(QStringLiteral("settingsKeptAside"), {aside}));
    const QString failure = co_await connectCore();
    if (!self) co_return;
    // A core that did not come up has been told about once; initialising it
    // or starting the proxy would only fail again, each with its own words.
    if (failure.isEmpty()) {
        const Result<Unit> ready = co_await initCore();
        if (!self) co_return;
        // Nor is a profile that could not be applied (the guard said why):
        // a start at launch would apply it again, with its download and
        // password question, to the same end.
        if (ready.isSuccess()) {
            co_await initStatus();
            if (!self) co_return;
        }
    }
    initProvider.set(true);
}

// False when the store is broken: the user was asked and the exit begun.
// Clearing moves the unreadable file aside (to the place the question
// names) rather than deleting it; declining leaves it where it is.
QCoro::Task<bool> AppController::handlePreference(Preferences &store)
{
    if (store.isInit()) co_return true;
    QPointer<AppController> self(this);
    const QString aside = store.asidePath();
    QString message = tr(QStringLiteral("cacheCorrupt"));
    if (!aside.isEmpty()) message += QStringLiteral("\n\n") + aside;
    std::optional<bool> confirmed;
    if (m_services.showMessage) {
        const QString title = tr(QStringLiteral("tip"));
        confirmed = co_await m_services.showMessage(title, message);
    }
    if (!self) co_return false;
    if (confirmed.value_or(false) && !aside.isEmpty() && !store.keepAside())
        commonPrint().log(QStringLiteral("preferences could not be moved to ") + aside, LogLevel::error);
    co_await handleExit();
    co_return false;
}

QCoro::Task<QString> AppController::connectCore(bool tellFailure)
{
    QPointer<AppController> self(this);
    coreStatusProvider.set(CoreStatus::connecting);
    // The core's start and a short pause run side by side; the pause keeps
    // the connecting state visible.
    QCoro::Task<QString> preload = m_core.preload();
    const qint64 pause = globalState().isService ? 0 : 300;
    co_await sleepFor(pause);
    const QString message = co_await preload;
    if (!self) co_return QString(message);
    if (!message.isEmpty()) {
        coreStatusProvider.set(CoreStatus::disconnected);
        // A core that is not there at all: say where it belongs, in the
        // user's language, rather than the process error.
        const QString corePath = coreEnvironment().corePath();
        const QString shown = QFileInfo::exists(corePath) ? message : tr(QStringLiteral("coreMissing"), {corePath});
        if (tellFailure && m_services.showStatus) m_services.showStatus(shown);
        co_return QString(shown);
    }
    coreStatusProvider.set(CoreStatus::connected);
    m_frozenTold = false;
    co_return QString();
}

QCoro::Task<Result<Unit>> AppController::initCore(bool silentApply)
{
    QPointer<AppController> self(this);
    const bool initialised = co_await m_core.isInit();
    if (!self) co_return ok();
    if (!initialised) {
        co_await m_core.init(int(globalState().appState().version));
        if (!self) co_return ok();
    }
    // A new core holds no configuration: its apply is its own, even while
    // the apply that restarted it (TUN granted) still waits for it.
    m_applying.reset();
    Result<Unit> applied = co_await applyProfile(silentApply);
    co_return applied;
}

QCoro::Task<> AppController::initStatus()
{
    const bool start = globalState().isStart() || appSettingProvider.read().autoRun;
    co_await updateStatus(start);
}

QCoro::Task<> AppController::updateStatus(bool start)
{
    QPointer<AppController> self(this);
    if (start) {
        // A start by the user gives a crashing core its one restart again.
        m_lastCrashRestartMs.reset();
        // The press shows progress at once, however long the core takes to
        // answer or to be replaced; it ends with the start, whatever its end.
        struct Progress {
            Progress() { loadingProvider.set(true); }
            ~Progress() { loadingProvider.set(false); }
        };
        const Progress progress;
        const Result<Unit> ready = co_await tryStartCore();
        if (!self) co_return;
        // Told already; the proxy never ran, so the desktop proxy stays off.
        if (ready.isError()) {
            dropRun();
            co_return;
        }
        // A new core's apply had its guard switch it off.
        loadingProvider.set(true);
        // A configuration on its way to the core goes in before the proxy
        // runs. Told by its guard when it fails; a quiet one is applied
        // again below, with a guard.
        if (m_applying) {
            const bool told = m_applying->guarded;
            const Completer<Result<Unit>> applying = m_applying->done;
            const std::optional<Result<Unit>> applied = co_await applying.wait();
            if (!self) co_return;
            if (applied && applied->isError() && told) {
                dropRun();
                co_return;
            }
            loadingProvider.set(true);
        }
        // The configuration goes in before the proxy runs: one the core
        // refuses (the guard tells why) leaves it stopped.
        const SetupState state = globalState().getSetupState(currentProfileIdProvider.read());
        if (state.needSetup(globalState().lastSetupState)) {
            const Result<Unit> applied = co_await applyProfile();
            if (!self) co_return;
            if (applied.isError()) {
                dropRun();
                co_return;
            }
            // The guard of the apply has switched it off.
            loadingProvider.set(true);
        }
        QList<UpdateTask> tasks = {[self]() -> QCoro::Task<bool> {
                                       if (!self) co_return false;
                                       const bool done = co_await self->updateRunTime();
                                       co_return done;
                                   },
                                   [self]() -> QCoro::Task<bool> {
                                       if (!self) co_return false;
                                       const bool done = co_await self->updateTraffic();
                                       co_return done;
                                   }};
        const quint64 run = m_run;
        const bool listening = co_await globalState().handleStart(tasks);
        if (!self) co_return;
        // Stopped while the listener started: the stop has done the rest.
        if (run != m_run) co_return;
        // The core went while its listener started (it stopped answering):
        // that was told, and nothing runs.
        if (!m_core.isCompleted()) {
            if (!m_recovering) dropRun();
            co_return;
        }
        // Nothing listens (the port or the TUN device is taken): a proxy
        // shown running would point the desktop at nothing.
        if (!listening) {
            dropRun();
            notify(notListening());
        }
        co_return;
    }
    dropRun();
    m_core.resetTraffic();
    co_await globalState().handleStop();
}

void AppController::dropRun()
{
    ++m_run;
    m_sampleFailing = false;
    m_core.service().setWatchedWhenIdle(false);
    globalState().startTime.reset();
    globalState().stopUpdateTasks();
    trafficsProvider.notifier().clear();
    totalTrafficProvider.set(Traffic{});
    runTimeProvider.set(std::nullopt);
}

QCoro::Task<bool> AppController::startListening()
{
    QPointer<AppController> self(this);
    const std::optional<bool> answer = co_await m_core.startListenerAnswer();
    if (self) m_listenerAnswered = answer.has_value();
    co_return answer.value_or(false);
}

// A listener that did not start: the port or the TUN device was taken, or
// the core never answered the request.
QString AppController::notListening() const
{
    return m_listenerAnswered ? tr(QStringLiteral("coreNotListening")) : kCoreNoAnswer;
}

QCoro::Task<Result<Unit>> AppController::tryStartCore()
{
    QPointer<AppController> self(this);
    if (m_bringingUp) {
        // A restart (or a recovery) is bringing a core up: this takes that
        // core once it is set up, rather than a second one beside it. Its
        // failure was told on its own road.
        const Completer<Result<Unit>> bringing = m_bringingUp->done;
        const std::optional<Result<Unit>> brought = co_await bringing.wait();
        if (!self) co_return ok();
        if (brought && brought->isError()) co_return fail(QString());
    }
    if (m_core.isCompleted()) {
        // An idle core can freeze with nothing asking it anything: the
        // cheap question shows it alive before the start relies on it. A
        // frozen one is replaced, and the start goes on with the new one.
        const bool answering = co_await m_core.checkAnswering();
        if (!self) co_return ok();
        if (answering && m_core.isCompleted()) co_return ok();
        if (m_core.isCompleted()) {
            coreStatusProvider.set(CoreStatus::disconnected);
            m_core.shutdown();
        }
        commonPrint().log(QStringLiteral("the idle core did not answer; starting a new one for the start"),
                          LogLevel::warning);
    }
    Result<Unit> back = co_await reconnectCore(false);
    co_return back;
}

QCoro::Task<Result<Unit>> AppController::bringCoreUp()
{
    if (m_core.isCompleted() && !m_bringingUp) {
        Result<Unit> restarted = co_await restartCore();
        co_return restarted;
    }
    Result<Unit> started = co_await tryStartCore();
    co_return started;
}

// A core that froze is taken for one that crashed: stopped (killed if it
// does not end) and brought back under a running proxy; otherwise told,
// with what the user can do. The calls it left waiting fail quietly.
void AppController::coreStoppedAnswering(qint64 silentMs)
{
    if (m_exiting || !m_core.isCompleted() || coreStatusProvider.read() != CoreStatus::connected) return;
    const QString waited = QString::number((silentMs + 500) / 1000);
    commonPrint().log(QStringLiteral("the core has not answered for ") + waited + QStringLiteral(" s; stopping it"),
                      LogLevel::warning);
    // Read before the shutdown: it ends the calls that were waiting, and
    // what waited on them (a recovery, a start) goes on at once.
    const bool recovering = m_recovering;
    const bool running = isStartProvider.read();
    // The core being brought back: the recovery fails, and tells it once.
    if (recovering && !m_lostWhileRecovering)
        m_lostWhileRecovering = tr(QStringLiteral("coreNotAnsweringAfterRestart"));
    m_lastSilenceMs = silentMs;
    m_frozenTold = true;
    coreStatusProvider.set(CoreStatus::disconnected);
    // Told before the shutdown ends the calls it left waiting, whose
    // failures (a sign-in's servers) are told as they end: the cause
    // first. The way to a new core: the start button, or, with nothing to
    // start yet, the dashboard's control that starts the core.
    if (!recovering && !running) {
        const bool startable = startButtonSelectorStateProvider.read().hasProfile;
        notify(tr(startable ? QStringLiteral("coreNotAnsweringStopped") : QStringLiteral("coreNotAnsweringStoppedNoStart"),
                  {waited}));
    }
    m_core.shutdown();
    if (recovering || !running) return;
    recoverCore(QStringLiteral("no answer for ") + waited + QStringLiteral(" s"), true,
                tr(QStringLiteral("coreNotAnsweringRestarting"), {waited}));
}

// The profile is applied silently: the caller runs its own guard and
// shows the failure once.
QCoro::Task<Result<Unit>> AppController::restartCore()
{
    QPointer<AppController> self(this);
    // Asked for by the user or for granted rights, as a start is: a core
    // lost now has its one recovery again.
    m_lastCrashRestartMs.reset();
    m_lastSilenceMs = 0;
    const quint64 run = m_run;
    m_core.shutdown();
    bool connected = false;
    Result<Unit> restarted = co_await reconnectCore(true, true, &connected);
    if (!self || restarted.isSuccess()) co_return restarted;
    // The new core came up and was lost (it stopped answering, or died)
    // under the proxy that still runs: a crash under a running proxy.
    if (connected && run == m_run && isStartProvider.read() && !m_core.isCompleted()) {
        Result<Unit> recovered = co_await recoverLostRestart();
        co_return recovered;
    }
    // The proxy runs only while a working core does (its caller tells why).
    if (isStartProvider.read()) {
        co_await updateStatus(false);
    }
    // A frozen new core was told as it was stopped.
    const QString why = toldAlready(restarted.message) ? QString() : readableCoreFailure(restarted.message);
    co_return fail(why);
}

// Whoever saw the restart's core go (the crash handler, the running proxy's
// watch) brings one more core back, and tells it, right after the loss;
// the restart waits for that. When nobody did (the restart's own watch
// stopped the silent core), the restart brings it back the same way.
QCoro::Task<Result<Unit>> AppController::recoverLostRestart()
{
    QPointer<AppController> self(this);
    co_await nextTurn();
    if (!self) co_return ok();
    if (m_recovering) {
        const Completer<bool> recovery = m_recovered;
        co_await recovery.wait();
    } else if (isStartProvider.read() && !m_core.isCompleted()) {
        const QString waited = QString::number((m_lastSilenceMs + 500) / 1000);
        const QString crash = m_lastSilenceMs > 0 ? QStringLiteral("no answer for ") + waited + QStringLiteral(" s")
                                                  : QStringLiteral("lost during a restart");
        const QString notice =
            m_lastSilenceMs > 0 ? tr(QStringLiteral("coreNotAnsweringRestarting"), {waited}) : QString();
        co_await recoverCore(crash, true, notice);
    }
    if (!self) co_return ok();
    // Told by the recovery, whatever its end.
    if (isStartProvider.read() && m_core.isCompleted()) co_return ok();
    co_return fail(QString());
}

// Whoever needs a core meanwhile (a start) waits for this one.
QCoro::Task<Result<Unit>> AppController::reconnectCore(bool silentApply, bool tellFailure, bool *connected)
{
    QPointer<AppController> self(this);
    const quint64 seq = ++m_bringUps;
    Completer<Result<Unit>> done;
    m_bringingUp = BringingUp{seq, done};
    Result<Unit> brought = co_await connectAndSetUp(silentApply, tellFailure, connected);
    if (self && m_bringingUp && m_bringingUp->seq == seq) m_bringingUp.reset();
    done.complete(brought);
    co_return brought;
}

// The crash that comes with it is expected: no notice for it.
QCoro::Task<Result<Unit>> AppController::connectAndSetUp(bool silentApply, bool tellFailure, bool *connected)
{
    QPointer<AppController> self(this);
    globalState().suppressCrashNotice = true;
    const QString failure = co_await connectCore(tellFailure);
    if (!self) co_return ok();
    // A connection the controller dropped raises no crash later; only one
    // already on its way is its own. With none queued, the next crash is
    // the new core's and is told.
    if (!coreEventManager().hasQueued(CoreEventType::crash)) globalState().suppressCrashNotice = false;
    // No core came up: there is nothing to initialise, and the calls would
    // only add their own failures to the one told. When told, the core's
    // status message has said why.
    if (!failure.isEmpty()) {
        initProvider.set(true);
        co_return fail(tellFailure ? QString() : failure);
    }
    if (connected) *connected = true;
    // A new core that freezes in its set-up is stopped by the watch; the
    // calls that waited on it fail.
    Result<Unit> initialised = co_await initCore(silentApply);
    if (!self) co_return ok();
    initProvider.set(true);
    // What waited for a core (the subscription's servers a sign-in could
    // not load without one) is done now, whichever road brought it.
    if (m_core.isCompleted()) Q_EMIT coreBroughtBack();
    // Without its configuration the core has nothing to listen with.
    if (initialised.isSuccess() && isStartProvider.read()) {
        const bool listening = co_await globalState().handleStart();
        if (!self) co_return ok();
        // A core that went meanwhile was told about on its own road.
        if (!listening) co_return fail(m_core.isCompleted() ? notListening() : QString());
    }
    co_return initialised;
}

QCoro::Task<> AppController::recoverCore(QString message, bool tell, QString notice)
{
    QPointer<AppController> self(this);
    const QString crash = message;
    // The lost connection is the system's own mark: only the core's own
    // words are shown as they came.
    const QString told = !notice.isEmpty()              ? notice
                         : crash == kCoreConnectionLost ? tr(QStringLiteral("coreStoppedRestarting"))
                                                        : tr(QStringLiteral("coreRestarting"), {crash});
    // The core being brought back died: the recovery under way fails.
    if (m_recovering) {
        if (!m_lostWhileRecovering) m_lostWhileRecovering = tr(QStringLiteral("coreStoppedAgain"));
        co_return;
    }
    if (m_exiting || !isStartProvider.read()) co_return;
    const qint64 now = TimerSource::current().monotonicMs();
    // Named locals: GCC 12 destroys a temporary argument of a co_await
    // expression twice.
    const QString diedAgain = tr(QStringLiteral("coreStoppedAgain"));
    if (m_lastCrashRestartMs && now - *m_lastCrashRestartMs < kCrashRestartSpacingMs) {
        co_await stopAfterCrash(diedAgain);
        co_return;
    }
    m_lastCrashRestartMs = now;
    commonPrint().log(QStringLiteral("core crashed under a running proxy (") + crash + QStringLiteral("), restarting it"),
                      LogLevel::warning);
    if (tell) notify(told);
    m_recovering = true;
    m_lostWhileRecovering.reset();
    m_recovered = Completer<bool>();
    Completer<bool> recovered = m_recovered;
    const quint64 run = m_run;
    const Result<Unit> back = co_await reconnectCore(true, false);
    if (!self) co_return;
    // A core lost during the reconnect is reported right after its calls
    // failed (the crash handler shuts it down first, then tells): heard
    // before the outcome is told, so the reason is the loss's own.
    if (back.isError()) {
        co_await nextTurn();
        if (!self) co_return;
    }
    m_recovering = false;
    const std::optional<QString> lost = std::exchange(m_lostWhileRecovering, std::nullopt);
    // Stopped by the user meanwhile: nothing is left to resume.
    if (run != m_run) {
        recovered.complete(false);
        co_return;
    }
    if (back.isSuccess() && !lost) {
        recovered.complete(true);
        co_return;
    }
    QString reason = lost.value_or(back.message);
    // The new core let a call run out its time limit unanswered: it is
    // stopped, not asked to stop its listener, so the silence is told once.
    if (reason == kCoreNoAnswer) {
        reason = tr(QStringLiteral("coreNotAnsweringAfterRestart"));
        coreStatusProvider.set(CoreStatus::disconnected);
        m_core.shutdown();
    }
    if (reason.isEmpty()) reason = diedAgain;
    co_await stopAfterCrash(reason);
    recovered.complete(false);
}

// The proxy stops as a stop by the user stops it: the desktop proxy
// follows the stopped state, so browsing no longer points at a dead port.
QCoro::Task<> AppController::stopAfterCrash(QString reason)
{
    QPointer<AppController> self(this);
    const QString why = reason;
    commonPrint().log(QStringLiteral("proxy stopped, the core could not be brought back: ") + why, LogLevel::warning);
    co_await updateStatus(false);
    // Nothing more to say while the application exits.
    if (!self || m_exiting || !m_services.showMessage) co_return;
    m_services.showMessage(tr(QStringLiteral("tip")), tr(QStringLiteral("coreStoppedProxyOff"), {why}));
}

// After the work on a large profile the heap holds hundreds of megabytes of
// freed pages; glibc keeps them unless asked. Trimmed on a worker, once the
// work around it has settled: a trim holds each arena's lock while it walks
// it, and the window's own allocations meanwhile would wait for it.
void AppController::releaseFreedMemory()
{
    debouncer().call(FunctionTag::releaseMemory, [] { workers()->start([] { malloc_trim(0); }); }, kReleaseQuietMs);
}

QCoro::Task<Result<Unit>> AppController::doApplyProfile()
{
    QPointer<AppController> self(this);
    Result<Unit> setup = co_await doSetupClashConfig();
    if (!self || setup.isError()) co_return setup;
    co_await updateGroups();
    if (!self) co_return ok();
    Result<Unit> providers = co_await updateProviders();
    co_return providers;
}

QCoro::Task<Result<Unit>> AppController::applyProfile(bool silence)
{
    QPointer<AppController> self(this);
    const SetupState state = setupStateProvider(currentProfileIdProvider.read().value_or(QString())).read();
    if (m_applying && m_applying->state == state) {
        // The sign-in's check and the home page's, a change and its
        // debounce: one load of a large profile is enough for both.
        const Completer<Result<Unit>> running = m_applying->done;
        const bool told = m_applying->guarded;
        // A caller that wants the loading overlay gets it, though the apply
        // it joins runs without one; it tells the outcome too, once.
        const bool shows = !silence && !told;
        if (shows) {
            m_applying->guarded = true;
            loadingProvider.set(true);
        }
        const std::optional<Result<Unit>> joined = co_await running.wait();
        const Result<Unit> outcome = joined.value_or(ok());
        if (!self) co_return outcome;
        if (shows) {
            loadingProvider.set(false);
            if (outcome.isError() && !outcome.message.isEmpty()) notify(outcome.message);
        }
        co_return outcome;
    }
    const quint64 run = ++m_applyRuns;
    Completer<Result<Unit>> done;
    RunningApply running;
    running.run = run;
    running.state = state;
    running.guarded = !silence;
    running.done = done;
    m_applying = running;
    Result<Unit> r = ok();
    if (silence) {
        r = co_await doApplyProfile();
    } else {
        r = co_await runGuarded(&AppController::doApplyProfile);
    }
    if (self && m_applying && m_applying->run == run) m_applying.reset();
    done.complete(r);
    // The profile's document and the merged configuration are gone now:
    // their pages go back to the system, not to the heap's free lists.
    releaseFreedMemory();
    co_return r;
}

void AppController::applyProfileDebounce(bool silence)
{
    QPointer<AppController> self(this);
    debouncer().call(FunctionTag::applyProfile, [self, silence] {
        if (!self) return;
        // Nobody waits for a debounced apply: its failure goes to the log.
        [](QPointer<AppController> c, bool quiet) -> QCoro::Task<> {
            const Result<Unit> r = co_await c->applyProfile(quiet);
            if (r.isError() && !r.message.isEmpty()) commonPrint().log(r.message, LogLevel::warning);
        }(self, silence);
    });
}

QCoro::Task<> AppController::setupClashConfig()
{
    co_await runGuarded(&AppController::doSetupClashConfig);
}

QCoro::Task<Result<Unit>> AppController::doSetupClashConfig()
{
    QPointer<AppController> self(this);
    if (const std::optional<Profile> current = currentProfileProvider.read()) {
        const std::shared_ptr<CancelToken> token = accountToken(*current, nullptr);
        Result<std::optional<Profile>> checked = co_await m_profiles.checkAndUpdate(*current, token);
        if (!self) co_return ok();
        if (checked.isError()) co_return fail(checked.message);
        // Keep the fresh record, so the next tick does not download it again.
        if (checked.data && *checked.data) setProfile(**checked.data);
    }
    const ClashConfig patch = patchClashConfigProvider.read();
    Result<bool> admin = co_await requestAdmin(patch.tun.enable);
    if (!self) co_return ok();
    if (admin.isError()) co_return admin.message.isEmpty() ? ok() : fail(admin.message);
    const ClashConfig real = patch.withTun(&Tun::enable, realTunEnableProvider.read());
    const SetupState state = setupStateProvider(currentProfileIdProvider.read().value_or(QString())).read();
    globalState().lastSetupState = state;
    const QString message = co_await setupConfig(real, state);
    if (!self) co_return ok();
    if (!message.isEmpty()) {
        // The core holds no configuration of this state: the next start sets it up again.
        globalState().lastSetupState.reset();
        co_return fail(message);
    }
    co_return ok();
}

QCoro::Task<Result<bool>> AppController::requestAdmin(bool enable)
{
    QPointer<AppController> self(this);
    bool wanted = enable;
    if (wanted && !realTunEnableProvider.read()) {
        platform::AuthorizeOutcome outcome(AuthorizeCode::error);
        bool asked = false;
        if (m_tunQuestion) {
            // Open already (an apply and an update both need it): one
            // question, its answer for both.
            const Completer<platform::AuthorizeOutcome> open = *m_tunQuestion;
            const std::optional<platform::AuthorizeOutcome> answer = co_await open.wait();
            if (answer) outcome = *answer;
        } else if (m_tunMayAsk) {
            asked = true;
            Completer<platform::AuthorizeOutcome> question;
            m_tunQuestion = question;
            if (m_services.authorizeCore) {
                // From the password given until sudo has ended (up to its
                // limit), the wait shows.
                const std::function<void()> given = [] { tunAuthorisingProvider.set(true); };
                outcome = co_await m_services.authorizeCore(given);
                tunAuthorisingProvider.set(false);
            }
            if (self) {
                m_tunQuestion.reset();
                // Rights present asked nothing; anything else was the question.
                if (outcome.code != AuthorizeCode::none) m_tunMayAsk = false;
            }
            question.complete(outcome);
        } else {
            // Asked already: only rights granted meanwhile (the restart after
            // a granted question) put TUN in effect; nothing is asked again.
            bool authorised = false;
            if (m_services.coreIsAuthorised) {
                authorised = co_await m_services.coreIsAuthorised();
            }
            outcome = platform::AuthorizeOutcome(authorised ? AuthorizeCode::none : AuthorizeCode::error);
        }
        if (!self) co_return Result<bool>::error(QString());
        if (outcome.code == AuthorizeCode::success) {
            // The tool may report success and change nothing: only the
            // rights themselves count, and without them it is a refusal.
            bool granted = true;
            if (m_services.coreIsAuthorised) {
                granted = co_await m_services.coreIsAuthorised();
            }
            if (!self) co_return Result<bool>::error(QString());
            if (!granted) outcome = platform::AuthorizeOutcome(AuthorizeCode::error, tr(QStringLiteral("tunRightsNotGranted")));
        }
        const AuthorizeCode code = outcome.code;
        if (code == AuthorizeCode::success) {
            // The restart applies the configuration again, for every caller
            // that shared the question; only its failure is new.
            if (!asked) co_return Result<bool>::error(QString());
            const Result<Unit> restarted = co_await restartCore();
            co_return Result<bool>::error(restarted.isError() ? restarted.message : QString());
        }
        if (code == AuthorizeCode::error) {
            wanted = false;
            if (asked) {
                // Refused or failed: the wish goes too, so neither this run
                // nor the next start asks again until the user turns it on.
                patchClashConfigProvider.notifier().updateState(
                    [](const ClashConfig &c) { return c.withTun(&Tun::enable, false); });
                const QString reason = outcome.dismissed || outcome.reason.isEmpty()
                                           ? tr(QStringLiteral("adminPasswordNotEntered"))
                                           : outcome.reason;
                notify(tr(QStringLiteral("tunNotInEffect"), {reason}));
            }
        }
    }
    realTunEnableProvider.set(wanted);
    co_return Result<bool>::success(wanted);
}

QCoro::Task<> AppController::updateClashConfig()
{
    co_await runGuarded(&AppController::doUpdateClashConfig);
}

QCoro::Task<Result<Unit>> AppController::doUpdateClashConfig()
{
    QPointer<AppController> self(this);
    UpdateParams params = updateParamsProvider.read();
    Result<bool> admin = co_await requestAdmin(params.tun.value(QStringLiteral("enable")).toBool());
    if (!self) co_return ok();
    if (admin.isError()) co_return admin.message.isEmpty() ? ok() : fail(admin.message);
    params.tun.insert(QStringLiteral("enable"), realTunEnableProvider.read());
    const QString message = co_await m_core.updateConfig(params);
    if (!message.isEmpty()) co_return fail(message);
    co_return ok();
}

void AppController::updateClashConfigDebounce()
{
    QPointer<AppController> self(this);
    debouncer().call(FunctionTag::updateClashConfig, [self] {
        if (self) self->updateClashConfig();
    });
}

void AppController::handleChangeProfile()
{
    delayDataSourceProvider.set(DelayMap{});
    applyProfile();
    logsProvider.set(FixedList<Log>(500));
    requestsProvider.set(FixedList<TrackerInfo>(500));
}

QCoro::Task<bool> AppController::updateRunTime()
{
    const std::optional<qint64> start = globalState().startTime;
    runTimeProvider.set(start ? std::optional(TimerSource::current().nowMs() - *start) : std::nullopt);
    // A running proxy's core is watched from its first pass on, whatever
    // the cycle does later; the stop ends it (dropRun).
    m_core.service().setWatchedWhenIdle(start.has_value());
    co_return true;
}

// An answer that comes after a stop belongs to the run that ended: it
// changes nothing (the stop has emptied the figures) and asks nothing more.
QCoro::Task<bool> AppController::updateTraffic()
{
    QPointer<AppController> self(this);
    const quint64 run = m_run;
    const bool onlyProxy = appSettingProvider.read().onlyStatisticsProxy;
    Result<Traffic> traffic = co_await m_core.getTraffic(onlyProxy);
    if (!self) co_return false;
    if (run != m_run) co_return true;
    if (traffic.isError() || !traffic.data) co_return sampleFailed(traffic.message);
    trafficsProvider.notifier().addTraffic(*traffic.data);
    Result<Traffic> total = co_await m_core.getTotalTraffic(onlyProxy);
    if (!self) co_return false;
    if (run != m_run) co_return true;
    if (total.isError() || !total.data) co_return sampleFailed(total.message);
    totalTrafficProvider.set(*total.data);
    m_sampleFailing = false;
    co_return true;
}

// The pass ends there and the next one tries again. Logged once until a
// sample comes through again; a core that is still connected and let the
// call run out is told once too (a lost or frozen core is told on its road).
bool AppController::sampleFailed(const QString &why)
{
    if (m_sampleFailing) return false;
    m_sampleFailing = true;
    commonPrint().log(QStringLiteral("traffic sample failed: ") + why, LogLevel::warning);
    if (why == kCoreNoAnswer && m_core.isCompleted()) notify(why);
    return false;
}

QCoro::Task<Result<Unit>> AppController::runGuarded(QCoro::Task<Result<Unit>> (AppController::*step)())
{
    QPointer<AppController> self(this);
    auto outcome = std::make_shared<Result<Unit>>(ok());
    // A named function object: GCC 12 destroys a converted temporary
    // argument of a co_await expression twice.
    const std::function<QCoro::Task<Result<Unit>>()> action = [self, step, outcome]() -> QCoro::Task<Result<Unit>> {
        if (!self) co_return ok();
        Result<Unit> r = co_await (self.data()->*step)();
        *outcome = r;
        co_return r;
    };
    co_await safeRun(action, true);
    co_return Result<Unit>(*outcome);
}

QCoro::Task<bool> AppController::safeRun(const std::function<QCoro::Task<Result<Unit>>()> &action, bool needLoading,
                                         bool silence, const std::optional<QString> &title)
{
    QPointer<AppController> self(this);
    const auto run = action;
    const std::optional<QString> heading = title;
    if (needLoading) {
        silence = true;
        loadingProvider.set(true);
    }
    Result<Unit> result = co_await run();
    if (!self) co_return false;
    if (result.isError()) {
        commonPrint().log(heading.value_or(QStringLiteral("null")) + QStringLiteral("===> ") + result.message,
                          LogLevel::warning);
        if (silence) {
            notify(result.message);
        } else if (m_services.showMessage && !toldAlready(result.message)) {
            m_services.showMessage(tr(QStringLiteral("tip")), readableCoreFailure(result.message));
        }
    }
    loadingProvider.set(false);
    co_return result.isSuccess();
}

QCoro::Task<> AppController::handleExit()
{
    m_exiting = true;
    // Whatever hangs below, the process ends 3 s from now, and the core and
    // its socket file go first: the end does not return through main.
    TimerSource::current().singleShot(3000, nullptr, [exit = m_services.exitProcess, self = QPointer<AppController>(this)] {
        if (self) self->m_core.destroy();
        if (exit) exit(0);
    });
    QPointer<AppController> self(this);
    // Quitting while TUN waits for its password or sudo grants nothing: the
    // wish goes, saved at once, so the next launch does not ask unasked.
    if (m_tunQuestion) {
        patchClashConfigProvider.notifier().updateState([](const ClashConfig &c) { return c.withTun(&Tun::enable, false); });
        co_await savePreferences();
        if (!self) co_return;
    }
    if (m_services.disposePanel) m_services.disposePanel();
    coreEventManager().dispose();
    // The desktop proxy first, so the user is never left pointing at a dead port.
    if (m_services.stopSystemProxy) {
        co_await m_services.stopSystemProxy();
    }
    if (!self) co_return;
    co_await savePreferences();
    if (!self) co_return;
    m_core.destroy();
    commonPrint().log(QStringLiteral("exit"));
    if (m_services.exitProcess) m_services.exitProcess(0);
}

// --- Profiles, groups, proxies ---------------------------------------------

QCoro::Task<> AppController::updateGroups()
{
    QPointer<AppController> self(this);
    const QString testUrl = appSettingProvider.read().testUrl;
    const DelayMap delays = delayDataSourceProvider.read();
    const std::optional<Profile> current = currentProfileProvider.read();
    const SelectedMap selected = current ? current->selectedMap : SelectedMap{};
    const ProxiesSortType sortType = proxiesStyleSettingProvider.read().sortType;
    CoreController *core = &m_core;
    // Named locals: GCC 12 destroys capturing lambdas built inside a co_await statement twice.
    const auto request = [core, testUrl, delays, selected, sortType] {
        return core->getProxiesGroups(testUrl, delays, selected, sortType);
    };
    const auto emptyAnswer = [](const Result<QList<Group>> &answer) {
        return answer.isSuccess() && answer.data && answer.data->isEmpty();
    };
    const Result<Result<QList<Group>>> answer = co_await retry<Result<QList<Group>>>(request, emptyAnswer);
    if (!self) co_return;
    // A failure, or the third empty answer, leaves an empty list.
    groupsProvider.set(answer.data ? answer.data->data.value_or(QList<Group>{}) : QList<Group>{});
}

void AppController::updateGroupsDebounce()
{
    QPointer<AppController> self(this);
    debouncer().call(FunctionTag::updateGroups, [self] {
        if (self) self->updateGroups();
    });
}

QCoro::Task<Result<Unit>> AppController::updateProviders()
{
    Result<QList<ExternalProvider>> providers = co_await m_core.getExternalProviders();
    if (providers.isError()) co_return fail(providers.message);
    providersProvider.set(providers.data.value_or(QList<ExternalProvider>{}));
    co_return ok();
}

QCoro::Task<> AppController::changeProxy(const QString &groupName, const QString &proxyName)
{
    const ChangeProxyParams params{groupName, proxyName};
    QPointer<AppController> self(this);
    co_await m_core.changeProxy(params);
    if (!self) co_return;
    if (appSettingProvider.read().closeConnections) m_core.closeConnections();
}

void AppController::changeProxyDebounce(const QString &groupName, const QString &proxyName)
{
    QPointer<AppController> self(this);
    debouncer().call(FunctionTag::changeProxy, [self, groupName, proxyName]() {
        if (!self) return;
        [](QPointer<AppController> c, QString g, QString p) -> QCoro::Task<> {
            co_await c->changeProxy(g, p);
            if (c) c->updateGroupsDebounce();
        }(self, groupName, proxyName);
    });
}

void AppController::updateCurrentSelectedMap(const QString &groupName, const QString &proxyName)
{
    const std::optional<Profile> current = currentProfileProvider.read();
    auto store = [&](const QString &proxy) {
        if (current && current->selectedMap.value(groupName) != proxy) {
            SelectedMap map = current->selectedMap;
            map.insert(groupName, proxy);
            profilesProvider.notifier().setProfile(current->with(&Profile::selectedMap, map));
        }
    };
    if (isGlobalGroup(groupName) && (proxyName == kDirect || proxyName == kReject)) {
        Group group;
        group.name = groupName;
        for (const Group &g : groupsProvider.read()) {
            if (g.name == groupName) {
                group = g;
                break;
            }
        }
        for (const Proxy &p : group.all) {
            if (p.name == kDirect || p.name == kReject) continue;
            store(p.name);
            // After the next frame: the views show the stored choice first.
            QPointer<AppController> self(this);
            const QString chosen = p.name;
            QMetaObject::invokeMethod(this, [self, groupName, chosen] {
                if (self) self->changeProxy(groupName, chosen);
            }, Qt::QueuedConnection);
            return;
        }
    }
    store(proxyName);
}

void AppController::updateCurrentGroupName(const QString &groupName)
{
    const std::optional<Profile> current = currentProfileProvider.read();
    if (current && current->currentGroupName != groupName)
        profilesProvider.notifier().setProfile(current->with(&Profile::currentGroupName, std::optional(groupName)));
}

std::optional<QString> AppController::getCurrentGroupName() const
{
    const std::optional<Profile> current = currentProfileProvider.read();
    return current ? current->currentGroupName : std::nullopt;
}

void AppController::setDelay(const Delay &delay)
{
    delayDataSourceProvider.notifier().setDelay(delay);
}

qint64 AppController::addSortNum()
{
    return sortNumProvider.notifier().add();
}

void AppController::changeMode(Mode mode)
{
    patchClashConfigProvider.notifier().updateState([mode](const ClashConfig &c) { return c.with(&ClashConfig::mode, mode); });
    if (mode != Mode::global) return;
    updateCurrentGroupName(kGlobal);
    for (const Group &group : groupsProvider.read()) {
        if (!isGlobalGroup(group.name)) continue;
        const std::optional<QString> selected = getProxyNameProvider(group.name).read();
        if (selected == kDirect || selected == kReject) updateCurrentSelectedMap(group.name, *selected);
    }
}

bool AppController::mayStore(const Profile &profile) const
{
    if (profile.id != kSubscriptionProfileId) return true;
    return !m_signingOut && (!m_services.signedIn || m_services.signedIn());
}

std::shared_ptr<CancelToken> AppController::accountToken(const Profile &profile, std::shared_ptr<CancelToken> given)
{
    if (profile.id != kSubscriptionProfileId) return given;
    std::shared_ptr<CancelToken> token = given ? given : CancelToken::create();
    std::erase_if(m_accountDownloads, [](const std::weak_ptr<CancelToken> &t) { return t.expired(); });
    m_accountDownloads.push_back(token);
    return token;
}

bool AppController::addProfile(const Profile &profile)
{
    if (!mayStore(profile)) return false;
    profilesProvider.notifier().setProfile(profile);
    if (!currentProfileIdProvider.read()) currentProfileIdProvider.set(profile.id);
    return true;
}

bool AppController::setProfile(const Profile &profile)
{
    if (!mayStore(profile)) return false;
    profilesProvider.notifier().setProfile(profile);
    return true;
}

QCoro::Task<Result<Unit>> AppController::updateProfile(const Profile &profile)
{
    const Profile original = profile;
    QPointer<AppController> self(this);
    const std::shared_ptr<CancelToken> token = accountToken(original, nullptr);
    Result<Profile> updated = co_await m_profiles.update(original, token);
    if (!self) co_return ok();
    if (updated.isError()) co_return fail(updated.message);
    if (!setProfile(*updated.data)) co_return fail(QStringLiteral("not stored: nobody is signed in"));
    if (updated.data->id == currentProfileIdProvider.read()) applyProfileDebounce(true);
    co_return ok();
}

QCoro::Task<> AppController::autoUpdateProfiles()
{
    QPointer<AppController> self(this);
    const QList<Profile> profiles = profilesProvider.read();
    const QDateTime now = TimerSource::current().now();
    for (const Profile &profile : profiles) {
        if (!profile.autoUpdate) continue;
        if (profile.lastUpdateDate &&
            !(profile.lastUpdateDate->addMSecs(profile.autoUpdateDuration.count() / 1000) < now))
            continue;
        if (profile.url.isEmpty()) continue;
        Result<Unit> r = co_await updateProfile(profile);
        if (!self) co_return;
        if (r.isError()) commonPrint().log(r.message, LogLevel::warning);
    }
}

QCoro::Task<> AppController::deleteProfile(const QString &id)
{
    Result<Unit> r = co_await removeProfile(id);
    if (r.isError()) commonPrint().log(r.message, LogLevel::warning);
}

QCoro::Task<> AppController::signOut(SignOutReason reason)
{
    QPointer<AppController> self(this);
    // From here on nothing stores the subscription profile, and every
    // download of it ends, whichever road started it.
    m_signingOut = true;
    Q_EMIT signingOut();
    if (!self) co_return;
    const std::vector<std::weak_ptr<CancelToken>> downloads = std::exchange(m_accountDownloads, {});
    for (const std::weak_ptr<CancelToken> &t : downloads)
        if (const auto token = t.lock()) token->cancel(QStringLiteral("the download was ended"));
    // A write that had passed its checks ends before the file is removed.
    co_await m_profiles.writesEnded();
    if (!self) co_return;
    const QList<Profile> profiles = profilesProvider.read();
    const bool hasSubscription = std::any_of(profiles.begin(), profiles.end(),
                                             [](const Profile &p) { return p.id == kSubscriptionProfileId; });
    if (hasSubscription) {
        const Result<Unit> removed = co_await removeProfile(kSubscriptionProfileId);
        if (removed.isSuccess())
            commonPrint().log(QStringLiteral("已清除订阅配置文件"));
        else
            commonPrint().log(QStringLiteral("清除订阅配置失败: ") + removed.message);
    }
    if (m_services.clearSavedToken) co_await m_services.clearSavedToken();
    if (!self) co_return;
    if (m_services.clearAccountCache) m_services.clearAccountCache();
    if (reason == SignOutReason::logout) preferences().setBool(QStringLiteral("hasLoggedInBefore"), false);
    m_signingOut = false;
    updateTray();
}

QCoro::Task<Result<Unit>> AppController::removeProfile(const QString &id)
{
    const QString target = id;
    profilesProvider.notifier().deleteProfileById(target);
    if (currentProfileIdProvider.read() == target) {
        const QList<Profile> remaining = profilesProvider.read();
        if (!remaining.isEmpty()) {
            currentProfileIdProvider.set(remaining.first().id);
        } else {
            currentProfileIdProvider.set(std::nullopt);
            updateStatus(false);
        }
    }
    Result<Unit> cleared = co_await clearEffect(target);
    co_return cleared;
}

QCoro::Task<Result<Profile>> AppController::downloadProfile(const Profile &profile, std::shared_ptr<CancelToken> cancel)
{
    const Profile original = profile;
    const std::shared_ptr<CancelToken> token = accountToken(original, std::move(cancel));
    Result<Profile> r = co_await m_profiles.update(original, token);
    co_return r;
}

QCoro::Task<Result<Unit>> AppController::clearEffect(const QString &id)
{
    // The id names files: anything but a plain id must not reach the disk.
    if (!isValidProfileId(id)) co_return ok();
    const QString profilePath = appPath().getProfilePath(id);
    const QString providersDir = appPath().getProvidersDirPath(id);
    auto removal = QtConcurrent::run(workers(), [profilePath]() -> QString {
        QFile file(profilePath);
        if (!QFileInfo(profilePath).isFile() || file.remove()) return QString();
        return file.errorString();
    });
    const QString failure = co_await removal;
    co_await m_core.deleteFile(providersDir);
    if (!failure.isEmpty()) co_return fail(failure);
    co_return ok();
}

// --- Settings, tray, logs, update check --------------------------------------

QCoro::Task<> AppController::updateTray()
{
    if (!m_services.updateTray) co_return;
    const platform::TrayInput input = platform::TrayInput::from(trayStateProvider.read());
    co_await m_services.updateTray(input);
}

void AppController::updateAutoLaunch()
{
    appSettingProvider.notifier().updateState(
        [](const AppSettingProps &s) { return s.with(&AppSettingProps::autoLaunch, !s.autoLaunch); });
}

void AppController::updateSystemProxy()
{
    networkSettingProvider.notifier().updateState(
        [](const NetworkProps &s) { return s.with(&NetworkProps::systemProxy, !s.systemProxy); });
}

void AppController::updateTun()
{
    // From what the tray shows: TUN wished but not in effect is off there,
    // and a press asks for it again.
    requestTun(!tunInEffectProvider.read());
}

void AppController::requestTun(bool on)
{
    if (on) m_tunMayAsk = true;
    if (on && patchClashConfigProvider.read().tun.enable) {
        // Wanted but not in effect (the core was not up, or the rights went):
        // the wish is unchanged, so nothing else would ask.
        if (!realTunEnableProvider.read()) updateClashConfigDebounce();
        return;
    }
    patchClashConfigProvider.notifier().updateState(
        [on](const ClashConfig &c) { return c.withTun(&Tun::enable, on); });
}

QCoro::Task<> AppController::savePreferences()
{
    commonPrint().log(QStringLiteral("save preferences"));
    Preferences &store = preferences();
    // The store writes a new file and swaps it in: a failure (a full disk)
    // leaves the previous settings as they were, so only the user needs telling.
    if (!store.setString(QStringLiteral("config"), QString::fromUtf8(globalState().config().toJsonText()))) {
        commonPrint().log(QStringLiteral("preferences not saved: ") + store.lastError(), LogLevel::error);
        notify(tr(QStringLiteral("settingsSaveFailed"), {store.lastError()}));
    }
    co_return;
}

void AppController::savePreferencesDebounce()
{
    QPointer<AppController> self(this);
    debouncer().call(FunctionTag::savePreferences, [self] {
        if (self) self->savePreferences();
    }, 3000);
}

QCoro::Task<> AppController::handleClear()
{
    preferences().clearPreferences();
    commonPrint().log(QStringLiteral("clear preferences"));
    const Config cleared;
    globalState().setConfig(cleared);
    // Through every container, so that pages, the derived state and the
    // running core all see the cleared settings, and a later edit is
    // saved over them rather than over what was shown before.
    appSettingProvider.set(cleared.appSetting);
    profilesProvider.set(cleared.profiles);
    currentProfileIdProvider.set(cleared.currentProfileId);
    overrideDnsProvider.set(cleared.overrideDns);
    appDAVSettingProvider.set(cleared.dav);
    networkSettingProvider.set(cleared.networkProps);
    vpnSettingProvider.set(cleared.vpnProps);
    themeSettingProvider.set(cleared.themeProps);
    proxiesStyleSettingProvider.set(cleared.proxiesStyle);
    windowSettingProvider.set(cleared.windowProps);
    patchClashConfigProvider.set(cleared.patchClashConfig);
    scriptsProvider.set(cleared.scripts);
    rulesProvider.set(cleared.rules);
    co_return;
}

void AppController::addLog(const Log &log)
{
    // Through the container, so that whoever watches the list hears of it.
    logsProvider.notifier().addLog(log);
}

QCoro::Task<Result<bool>> AppController::exportLogs()
{
    QPointer<AppController> self(this);
    const QList<Log> lines = globalState().appState().logs.list();
    auto future = QtConcurrent::run(workers(), [lines] {
        QStringList texts;
        texts.reserve(lines.size());
        // Masked as the log printer masks: an exported file is shared with
        // others, and core lines carry subscription addresses and tokens.
        for (const Log &l : lines) texts.append(l.with(&Log::payload, CommonPrint::mask(l.payload)).toString());
        return texts.join(QLatin1Char('\n')).toUtf8();
    });
    const QByteArray bytes = co_await future;
    if (!self || !m_services.saveFile) co_return Result<bool>::success(false);
    const platform::SavedFile saved = co_await m_services.saveFile(utils::logFile(), bytes);
    if (!self || saved.cancelled()) co_return Result<bool>::success(false);
    if (!saved.written()) co_return Result<bool>::error(tr(QStringLiteral("saveFileFailed"), {saved.path, saved.failure}));
    co_return Result<bool>::success(true);
}

QCoro::Task<> AppController::updateLocalIp()
{
    QPointer<AppController> self(this);
    localIpProvider.set(std::nullopt);
    co_await sleepFor(300);
    if (!self) co_return;
    localIpProvider.set(m_services.localIpAddress ? m_services.localIpAddress() : utils::getLocalIpAddress());
}

void AppController::updateViewSize(const QSizeF &size)
{
    viewSizeProvider.set(size);
}

void AppController::toPage(PageLabel label)
{
    currentPageLabelProvider.set(label);
}

void AppController::backBlock()
{
    backBlockProvider.set(true);
}

void AppController::unBackBlock()
{
    backBlockProvider.set(false);
}

QCoro::Task<> AppController::handleBackOrExit()
{
    if (backBlockProvider.read()) co_return;
    QPointer<AppController> self(this);
    if (appSettingProvider.read().minimizeOnExit) {
        co_await savePreferences();
        if (self && m_services.systemBack) {
            co_await m_services.systemBack();
        }
        co_return;
    }
    co_await handleExit();
}

QCoro::Task<> AppController::autoCheckUpdate()
{
    if (!appSettingProvider.read().autoCheckUpdate || !m_services.checkForUpdate) co_return;
    QPointer<AppController> self(this);
    std::optional<UpdateRelease> info = co_await m_services.checkForUpdate();
    if (self) checkUpdateResultHandle(info);
}

QCoro::Task<> AppController::checkUpdateResultHandle(std::optional<UpdateRelease> info, bool isUser)
{
    QPointer<AppController> self(this);
    const std::optional<UpdateRelease> release = std::move(info);
    if (!release) {
        if (isUser && m_services.showMessage)
            co_await m_services.showMessage(tr(QStringLiteral("checkUpdate")), tr(QStringLiteral("checkUpdateError")));
        co_return;
    }
    const QString version = release->version.isEmpty() ? QStringLiteral("新版本") : release->version;
    const QString body = release->body.value_or(QStringLiteral("有新版本可用"));
    const QString address = release->downloadUrl.value_or(QString());
    if (!m_services.showUpdateDialog) co_return;
    const std::optional<bool> download = co_await m_services.showUpdateDialog(body, kUpdatePlatform, version);
    if (!self || !download.value_or(false)) co_return;
    auto snack = [this](const QString &text) {
        if (m_services.showSnackBar) m_services.showSnackBar(text);
    };
    if (address.isEmpty()) {
        snack(tr(QStringLiteral("updateApiNoDownloadLink"), {kUpdatePlatform}));
        co_return;
    }
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only web addresses from the manifest are handed to the desktop.
    const bool opened = url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                        m_services.openUrl && m_services.openUrl(url);
    if (!opened) snack(tr(QStringLiteral("unableToOpenLink")));
}

// --- The real configuration ------------------------------------------------

QCoro::Task<Result<yaml::Map>> AppController::makeRealConfig(const ClashConfig &patch, const SetupState &state)
{
    const ClashConfig patchCopy = patch;
    const SetupState setup = state;
    QPointer<AppController> self(this);
    if (!setup.profileId || setup.profileId->isEmpty()) co_return Result<yaml::Map>::success(yaml::Map());
    Result<QJsonObject> parsed = co_await m_core.getConfig(*setup.profileId);
    if (!self) co_return Result<yaml::Map>::error(QString());
    // The core's words alone name no profile and no way out.
    if (parsed.isError() && parsed.message != kCoreNoAnswer) {
        Q_EMIT profileUnreadable(*setup.profileId);
        co_return Result<yaml::Map>::error(m_profiles.unreadableText(profilesProvider.read(), *setup.profileId, parsed.message));
    }
    if (parsed.isError()) co_return Result<yaml::Map>::error(parsed.message);
    // A large profile's document is read into the form the merge needs on a
    // worker, and the document goes there too, so that neither the reading
    // nor the freeing of a million rules holds up the window.
    QJsonObject document = parsed.data.value_or(QJsonObject());
    parsed.data.reset();
    auto converting = QtConcurrent::run(workers(), [document = std::move(document)]() mutable {
        yaml::Map converted = yaml::Node::fromJson(document).toMap();
        document = QJsonObject();
        normalizeProfileRules(converted);
        return converted;
    });
    yaml::Map profile = co_await converting;
    if (!self) co_return Result<yaml::Map>::error(QString());

    const bool script = setup.overwriteType == OverwriteType::script;
    RealConfigInputs inputs;
    inputs.addedRules = script ? QList<Rule>{} : setup.addedRules;
    inputs.userAgent = userAgent();
    inputs.appendSystemDns = networkSettingProvider.read().appendSystemDns;
    inputs.patch = patchCopy.with(&ClashConfig::tun, getRealTun(patchCopy.tun, networkSettingProvider.read().routeMode));
    inputs.overrideDns = overrideDnsProvider.read();
    inputs.profileId = *setup.profileId;
    inputs.profilesPath = appPath().profilesPath();
    if (script && setup.scriptContent && !setup.scriptContent->isEmpty()) {
        Result<yaml::Map> evaluated = co_await handleEvaluate(*setup.scriptContent, profile);
        if (!self) co_return Result<yaml::Map>::error(QString());
        if (evaluated.isError()) co_return evaluated;
        profile = *evaluated.data;
    }
    inputs.profile = std::move(profile);
    // Moved, not copied: a second holder would make the merge copy every rule.
    auto merge = QtConcurrent::run(workers(),
        [inputs = std::move(inputs)]() mutable { return mergeRealConfig(std::move(inputs)); });
    yaml::Map merged = co_await merge;
    co_return Result<yaml::Map>::success(std::move(merged));
}

QCoro::Task<QString> AppController::setupConfig(const ClashConfig &patch, const SetupState &state,
                                                std::function<void()> preloadInvoke)
{
    QPointer<AppController> self(this);
    const auto invoke = std::move(preloadInvoke);
    Result<yaml::Map> config = co_await makeRealConfig(patch, state);
    if (!self) co_return QString();
    if (config.isError()) co_return config.message;
    // The merged configuration is written and let go on the worker: the core
    // reads the file, and nothing here needs it after.
    yaml::Map merged = std::move(*config.data);
    config.data.reset();
    const QString path = appPath().configFilePath();
    auto writing = QtConcurrent::run(workers(), [path, merged = std::move(merged)]() mutable {
        const QString failure = writeRealConfig(path, merged);
        merged = yaml::Map();
        return failure;
    });
    const QString error = co_await writing;
    if (!self) co_return QString();
    if (!error.isEmpty()) co_return error;
    Q_EMIT configWritten();
    makePrivateFolders(appPath().homeDirPath());
    const QString answer = co_await m_core.setupConfig(globalState().getSetupParams(), invoke);
    co_return answer;
}

// --- The real services ---------------------------------------------------------

AppController::Services AppController::defaultServices()
{
    Services s;
    s.loadSavedToken = [] { return apiService().loadSavedToken(); };
    s.clearSavedToken = [] { return apiService().clearSavedToken(); };
    s.clearAccountCache = [] { clearAccountData(); };
    s.disposePanel = [] {
        apiService().dispose();
        configService().dispose();
    };
    s.signedIn = [] { return apiService().token().has_value() && !apiService().token()->isEmpty(); };
    s.checkForUpdate = [] { return request().checkForUpdate(); };
    s.download = [](QString url, std::shared_ptr<CancelToken> cancel) {
        return request().getFileResponseForUrl(std::move(url), std::move(cancel));
    };
    s.authorizeCore = [](std::function<void()> passwordGiven) {
        return platform::system().authorizeCoreWithReason(std::move(passwordGiven));
    };
    s.coreIsAuthorised = [] { return platform::system().checkIsAdmin(); };
    s.showWindow = [] { return platform::window().show(); };
    s.systemBack = [] { return platform::system().back(); };
    s.exitProcess = [](int code) {
        platform::window().close();
        QCoreApplication::exit(code);
    };
    s.updateTray = [](platform::TrayInput input) { return platform::tray().update(input); };
    s.updateAutoLaunch = [](bool wanted) { return platform::autoLaunch().updateStatus(wanted); };
    s.stopSystemProxy = []() -> QCoro::Task<bool> {
        // Ends a run in progress (a start whose tool hangs) rather than
        // waiting behind it; the exit's own guard bounds the rest.
        const plugins::ProxyOutcome outcome = co_await plugins::proxy().stopProxy();
        co_return outcome.succeeded();
    };
    s.saveFile = [](QString name, QByteArray bytes) { return platform::picker().saveFile(std::move(name), std::move(bytes)); };
    return s;
}
