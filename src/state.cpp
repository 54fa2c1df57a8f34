#include "state.h"

#include "common/common_print.h"
#include "common/http_overrides.h"
#include "common/timer_source.h"
#include "controller.h"
#include "core/core_service.h"

GlobalState &GlobalState::instance()
{
    static GlobalState *state = new GlobalState;
    return *state;
}

const Config &GlobalState::config() const
{
    if (!m_config) qFatal("GlobalState: config read before start-up stored it");
    return *m_config;
}

void GlobalState::setConfig(Config config)
{
    m_config = std::move(config);
}

const AppState &GlobalState::appState() const
{
    if (!m_appState) qFatal("GlobalState: appState read before start-up stored it");
    return *m_appState;
}

void GlobalState::setAppState(AppState state)
{
    m_appState = std::move(state);
}

AppController *GlobalState::appController() const
{
    if (!m_appController) qFatal("GlobalState: no AppController stored");
    return m_appController;
}

void GlobalState::setAppController(AppController *controller)
{
    m_appController = controller;
    if (!controller) {
        commonPrint().setSink({});
        return;
    }
    // From here on the application's own lines reach the log list too.
    commonPrint().setSink([](LogLevel level, const QString &payload, const QDateTime &time) {
        if (!globalState().hasAppController()) return;
        Log log;
        log.logLevel = level;
        log.payload = payload;
        log.dateTime = time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        globalState().appController()->addLog(log);
    });
}

bool GlobalState::isStart() const
{
    return startTime && *startTime < TimerSource::current().nowMs();
}

void GlobalState::setListenerControl(ListenerControl control)
{
    m_listener = std::move(control);
}

QCoro::Task<bool> GlobalState::handleStart(std::optional<QList<UpdateTask>> tasks)
{
    if (!startTime) startTime = TimerSource::current().nowMs();
    bool listening = false;
    if (m_listener.start)
        listening = co_await m_listener.start();
    else
        listening = co_await coreService().startListener();
    // Nothing listens: the proxy does not run, whatever the window showed.
    if (!listening) {
        startTime.reset();
        co_return false;
    }
    // A stop that came while the listener started has the last word.
    if (startTime) startUpdateTasks(std::move(tasks));
    co_return true;
}

QCoro::Task<> GlobalState::handleStop()
{
    startTime.reset();
    // The cycle stops before the core is asked: a start that comes while a
    // slow core answers keeps the cycle it starts.
    stopUpdateTasks();
    if (m_listener.stop)
        co_await m_listener.stop();
    else
        co_await coreService().stopListener();
}

void GlobalState::startUpdateTasks(std::optional<QList<UpdateTask>> tasks)
{
    switch (m_cycle) {
    case Cycle::armed:
    case Cycle::busy:
        return;
    case Cycle::finishing:
        // Started again before the stopped pass ended: it goes on as usual.
        m_cycle = Cycle::busy;
        return;
    case Cycle::stopped:
        break;
    }
    if (tasks) m_updateTasks = std::move(*tasks);
    if (m_updateTasks.isEmpty()) return;
    m_cycle = Cycle::busy;
    executorUpdateTask();
}

void GlobalState::stopUpdateTasks()
{
    if (m_cycle == Cycle::armed) {
        if (m_updateTimer) m_updateTimer->cancel();
        m_updateTimer.reset();
        m_cycle = Cycle::stopped;
    } else if (m_cycle == Cycle::busy) {
        m_cycle = Cycle::finishing;
    }
}

// One pass. A stop that comes while a task runs ends the pass after that
// task: a traffic sample or run time fetched after the stop would undo the
// stop's reset of them. A task that fails ends its pass; while the proxy
// runs the next pass comes as usual (one failed sample must not stop the
// run time and the traffic, untold, for the rest of the run), otherwise
// the cycle ends.
QCoro::Task<> GlobalState::executorUpdateTask()
{
    const QList<UpdateTask> tasks = m_updateTasks;
    for (const UpdateTask &task : tasks) {
        if (m_cycle == Cycle::finishing) break;
        // Awaited outside the condition: GCC 12 mishandles co_await inside one.
        const bool ok = co_await task();
        if (!ok && !startTime) {
            m_cycle = Cycle::stopped;
            co_return;
        }
        if (!ok) break;
    }
    if (m_cycle == Cycle::finishing) {
        m_cycle = Cycle::stopped;
        co_return;
    }
    m_cycle = Cycle::armed;
    m_updateTimer = TimerSource::current().singleShot(1000, this, [this] {
        m_updateTimer.reset();
        m_cycle = Cycle::stopped;
        startUpdateTasks();
    });
}

bool GlobalState::shouldShowNotice(const QString &text)
{
    if (text.isEmpty()) return false;
    const QString t = text.toLower();
    auto has = [&t](const char *part) { return t.contains(QLatin1String(part)); };
    if (has("configuration file") && has("is empty")) return false;
    if ((has("yaml:") && has("unmarshal")) || (has("cannot unmarshal") && has("into config.rawconfig")) ||
        has("unmarshalrawconfig error"))
        return false;
    if (has("createfile") || (has("cannot find the file") && has("system cannot find")) ||
        (has("the system cannot find") && has("file specified")))
        return false;
    if (has("stat ") && has("no such file") && (has("config.yaml") || has(".config/mihomo"))) return false;
    return true;
}

SetupState GlobalState::getSetupState(const std::optional<QString> &profileId) const
{
    const Config &c = config();
    const std::optional<Profile> profile = getProfile(c.profiles, profileId);
    const Overwrite overwrite = profile ? profile->overwrite : Overwrite{};
    const StandardOverwrite &standard = overwrite.standardOverwrite;

    QList<Rule> addedRules = standard.addedRules;
    for (const Rule &rule : c.rules)
        if (!standard.disabledRuleIds.contains(rule.id)) addedRules.append(rule);

    const std::optional<Script> script = getScript(c.scripts, overwrite.scriptOverwrite.scriptId);

    SetupState s;
    s.profileId = profileId;
    if (profile && profile->lastUpdateDate) s.profileLastUpdateDate = profile->lastUpdateDate->toMSecsSinceEpoch();
    s.overwriteType = profile ? profile->overwrite.type : OverwriteType::standard;
    s.addedRules = addedRules;
    if (script) s.scriptContent = script->content;
    s.overrideDns = c.overrideDns;
    s.dns = c.patchClashConfig.dns;
    return s;
}

SetupParams GlobalState::getSetupParams() const
{
    const std::optional<Profile> current = config().currentProfile();
    SetupParams params;
    params.selectedMap = current ? current->selectedMap : SelectedMap{};
    params.testUrl = config().appSetting.testUrl;
    return params;
}

QString GlobalState::ua() const
{
    const std::optional<QString> &globalUa = config().patchClashConfig.globalUa;
    return globalUa ? *globalUa : userAgent();
}
