/*
 * Receives the core's events as a CoreEventListener and passes them on to providers and the
 * controller through the functions in m_hooks. Each hook is tested before it is called, so a
 * partly filled Hooks is valid. Log lines and requests are forwarded at once, while delay results
 * are gathered into pieces and group refreshes are debounced. Provider loads and crashes run as
 * detached coroutines that may outlive the widget, so they hold a QPointer and test it after each
 * wait. The constructor also listens to the settings that must reach the core.
 */
#include "manager/core_manager.h"

#include <QGuiApplication>
#include <QWindow>

#include "common/debouncer.h"
#include "common/timer_source.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "state.h"

namespace {

// Some window of the application is on screen and not minimised.
bool applicationInForeground()
{
    const auto state = QGuiApplication::applicationState();
    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) return false;
    // An inactive application still counts as foreground as long as one top-level window is
    // visible and not minimised; with no windows at all the answer is false.
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->visibility() != QWindow::Minimized) return true;
    return false;
}

} // namespace

CoreManager::Hooks CoreManager::applicationHooks()
{
    Hooks h;
    h.events = &coreEventManager();
    h.addLog = [](const Log &log) { logsProvider.notifier().addLog(log); };
    h.addRequest = [](const TrackerInfo &info) { requestsProvider.notifier().addRequest(info); };
    h.setDelays = [](const QList<Delay> &delays) {
        if (appControllerOrNull()) delayDataSourceProvider.notifier().setDelays(delays);
    };
    h.updateGroupsDebounce = [] {
        // The controller is looked up at each call rather than captured, so the hooks can be built
        // before it exists and do nothing while there is none.
        if (auto *c = appControllerOrNull()) c->updateGroupsDebounce();
    };
    h.handleChangeProfile = [] {
        if (auto *c = appControllerOrNull()) c->handleChangeProfile();
    };
    h.updateClashConfigDebounce = [] {
        if (auto *c = appControllerOrNull()) c->updateClashConfigDebounce();
    };
    h.getExternalProvider = [](QString name) -> QCoro::Task<std::optional<ExternalProvider>> {
        const Result<std::optional<ExternalProvider>> result = co_await coreController().getExternalProvider(name);
        // A failed call and a successful one without data both end as nullopt, which leaves the
        // caller a single empty case to handle.
        if (!result.isSuccess() || !result.data) co_return std::nullopt;
        const std::optional<ExternalProvider> provider = *result.data;
        co_return provider;
    };
    h.setLogStream = [](bool on) {
        if (on)
            coreController().startLog();
        else
            coreController().stopLog();
    };
    h.shutdownCore = []() -> QCoro::Task<> {
        coreController().shutdown();
        co_return;
    };
    h.recoverCore = [](QString message, bool tell) {
        if (auto *c = appControllerOrNull()) c->recoverCore(std::move(message), tell);
    };
    h.showNotifier = [](QString text) {
        auto *c = appControllerOrNull();
        // The filter comes before the notifier: an empty text, or one that shouldShowNotice turns
        // down, is dropped here.
        if (!c || text.isEmpty() || !GlobalState::shouldShowNotice(text)) return;
        if (c->services().showNotifier) c->services().showNotifier(text);
    };
    h.isForeground = applicationInForeground;
    return h;
}

CoreManager::CoreManager(QWidget *child, QWidget *parent) : CoreManager(child, applicationHooks(), parent) {}

CoreManager::CoreManager(QWidget *child, Hooks hooks, QWidget *parent)
    : ShellBox(child, parent), m_hooks(std::move(hooks))
{
    // The event manager gets a plain pointer to this object, so the destructor has to hand the
    // same pointer to removeListener.
    if (m_hooks.events) m_hooks.events->addListener(this);
    needSetupProvider.listen(this, [this](const auto &) {
        if (m_hooks.handleChangeProfile) m_hooks.handleChangeProfile();
    });
    updateParamsProvider.listen(this, [this](const UpdateParams &) {
        if (m_hooks.updateClashConfigDebounce) m_hooks.updateClashConfigDebounce();
    });
    appSettingProvider.select(
        this, [](const AppSettingProps &s) { return s.openLogs; },
        [this](bool open) {
            if (m_hooks.setLogStream) m_hooks.setLogStream(open);
        },
        true);
}

CoreManager::~CoreManager()
{
    if (m_hooks.events) m_hooks.events->removeListener(this);
}

bool CoreManager::isNoticeWorthy(const Log &log)
{
    if (log.logLevel != LogLevel::error) return false;
    // The payload is lowered once, so the literals below must stay in lower case to match.
    const QString text = log.payload.toLower();
    if (text.contains(QLatin1String("configuration file")) && text.contains(QLatin1String("is empty"))) return false;
    // All three parts are needed: "stat /x/config.yaml: no such file" is held back, while the same
    // error about "/x/rules.dat" is still shown, as neither config.yaml nor .config/mihomo occurs
    // in it.
    if (text.contains(QLatin1String("stat ")) && text.contains(QLatin1String("no such file"))
        && (text.contains(QLatin1String("config.yaml")) || text.contains(QLatin1String(".config/mihomo"))))
        return false;
    return true;
}

void CoreManager::onLog(const Log &log)
{
    if (m_hooks.addLog) m_hooks.addLog(log);
    if (isNoticeWorthy(log) && m_hooks.showNotifier) m_hooks.showNotifier(log.payload);
}

void CoreManager::onDelay(const Delay &delay)
{
    // A test of thousands of nodes answers hundreds a turn: stored one by
    // one, each would copy the whole delay table and notify every view.
    // At most one piece every DelayDataSource::kPieceMs: the first of a test at the end
    // of its turn, the rest collected meanwhile.
    m_delays.append(delay);
    // The debouncer is shared and may run its callback after this widget is gone, hence the
    // guarded pointer instead of a bare this.
    QPointer<CoreManager> self(this);
    m_delayPieces.request(this, [self] {
        if (!self) return;
        // The list is emptied before the hook runs, so a result that arrives during the hook goes
        // into the next piece and is neither lost nor sent twice.
        const QList<Delay> delays = std::exchange(self->m_delays, {});
        if (self->m_hooks.setDelays) self->m_hooks.setDelays(delays);
    });
    debouncer().call(
        FunctionTag::updateDelay,
        [self] {
            if (self && self->m_hooks.updateGroupsDebounce) self->m_hooks.updateGroupsDebounce();
        },
        kBurstMs);
}

void CoreManager::onRequest(const TrackerInfo &info)
{
    if (m_hooks.addRequest) m_hooks.addRequest(info);
}

void CoreManager::onLoaded(const QString &providerName)
{
    detachTask(loaded(providerName));
}

// The name is taken by value because the coroutine goes on after onLoaded has returned, when the
// caller's reference may no longer be valid.
QCoro::Task<> CoreManager::loaded(QString providerName)
{
    QPointer<CoreManager> self(this);
    if (m_hooks.getExternalProvider) {
        const QString name = providerName;
        const std::optional<ExternalProvider> provider = co_await m_hooks.getExternalProvider(name);
        // The widget can be destroyed during the wait; m_hooks and the other members must not be
        // touched before this test.
        if (!self) co_return;
        if (provider) providersProvider.notifier().setProvider(provider);
    }
    // The refresh is requested even when no provider came back, and several providers loading
    // together share one tag and so one refresh.
    debouncer().call(
        FunctionTag::loadedProvider,
        [self] {
            if (self && self->m_hooks.updateGroupsDebounce) self->m_hooks.updateGroupsDebounce();
        },
        kBurstMs);
}

void CoreManager::onCrash(const QString &message)
{
    detachTask(crashed(message));
}

// Decides everything from the state at the moment of the crash, then marks the core disconnected,
// shuts it down and, under a running proxy, hands over to recoverCore. The order matters, since
// the status and the foreground test are read before anything changes them.
QCoro::Task<> CoreManager::crashed(QString message)
{
    QPointer<CoreManager> self(this);
    GlobalState &state = globalState();
    // The end of a connection the controller dropped itself, still on its
    // way: the core it concerns is gone already, and the one now connected
    // is the controller's new core, which must not go with it.
    if (state.suppressCrashNotice) {
        // The flag is good for one crash: it is used up here, so the next one is handled in full.
        state.suppressCrashNotice = false;
        co_return;
    }
    // Without a foreground hook the crash is announced.
    const bool tell = m_hooks.isForeground ? m_hooks.isForeground() : true;
    const bool connected = coreStatusProvider.read() == CoreStatus::connected;
    // Under a running proxy the user's connection went with the core: the
    // controller's recovery tells the crash together with what it does.
    const bool recover = connected && isStartProvider.read() && m_hooks.recoverCore;
    // With the window in front and the core connected, a stopped proxy gives the notice here; a
    // running one stays silent here and passes tell = true to recoverCore, so the user is told
    // once.
    if (tell && !recover && m_hooks.showNotifier) m_hooks.showNotifier(readableCoreCrash(message));
    if (!connected) co_return;
    // Set before the wait below: a second crash event arriving during the shutdown then finds the
    // core disconnected and returns above, without a second shutdown or recovery.
    coreStatusProvider.set(CoreStatus::disconnected);
    if (m_hooks.shutdownCore) co_await m_hooks.shutdownCore();
    if (self && recover) m_hooks.recoverCore(message, tell);
}
