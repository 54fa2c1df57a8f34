#pragma once
// The one source of truth: the settings in use (config) and the runtime
// state (appState), both replaced whole by new immutable copies; plus the
// update cycle that refreshes run time and traffic while the proxy runs.

#include <QColor>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/core_protocol.h"
#include "models/app_state.h"
#include "models/config.h"
#include "models/selector.h"

class AppController;
class TimerHandle;

// One step of a pass of the update cycle; false means it failed.
using UpdateTask = std::function<QCoro::Task<bool>()>;

class GlobalState : public QObject {
    Q_OBJECT
public:
    static GlobalState &instance();

    // Reading either before start-up stored it is a programming error.
    const Config &config() const;
    void setConfig(Config config);
    bool hasConfig() const { return m_config.has_value(); }
    const AppState &appState() const;
    void setAppState(AppState state);
    bool hasAppState() const { return m_appState.has_value(); }

    bool isPreRelease = true;
    QColor accentColor = QColor::fromRgba(0xFF1976D2);
    // Primary colour of the system palette per brightness; empty when the
    // system offers no palette.
    QMap<Brightness, QColor> corePalette;
    // Milliseconds since the epoch when the proxy was started; none while stopped.
    std::optional<qint64> startTime;
    bool suppressCrashNotice = false;
    bool isService = false;
    // The set-up state of the configuration last written to the core.
    std::optional<SetupState> lastSetupState;

    AppController *appController() const;
    void setAppController(AppController *controller);
    bool hasAppController() const { return m_appController != nullptr; }

    // Started and before now.
    bool isStart() const;

    // The core's listener, reached through the bridge unless replaced.
    struct ListenerControl {
        std::function<QCoro::Task<bool>()> start;
        std::function<QCoro::Task<bool>()> stop;
    };
    void setListenerControl(ListenerControl control);

    // Sets the start time, starts the core's listener and then the update
    // cycle. False when the listener did not start: the start time is
    // cleared and no cycle runs.
    QCoro::Task<bool> handleStart(std::optional<QList<UpdateTask>> tasks = std::nullopt);
    QCoro::Task<> handleStop();

    // The update cycle: one pass of every task in order, then a 1 s pause,
    // then the next pass. At most one pass runs and one timer is armed. A
    // failing task ends its pass; it ends the cycle only when the proxy is
    // not running (no start time).
    void startUpdateTasks(std::optional<QList<UpdateTask>> tasks = std::nullopt);
    void stopUpdateTasks();
    enum class Cycle { stopped, armed, busy, finishing };
    Cycle cycle() const { return m_cycle; }
    const QList<UpdateTask> &updateTasks() const { return m_updateTasks; }

    // Core messages known to be harmless (an empty or missing configuration
    // file while the profile is being set up) are never shown as notices.
    static bool shouldShowNotice(const QString &text);

    SetupState getSetupState(const std::optional<QString> &profileId) const;
    SetupParams getSetupParams() const;
    // The User-Agent of subscription downloads.
    QString ua() const;

private:
    GlobalState() = default;
    QCoro::Task<> executorUpdateTask();

    std::optional<Config> m_config;
    std::optional<AppState> m_appState;
    AppController *m_appController = nullptr;
    ListenerControl m_listener;
    QList<UpdateTask> m_updateTasks;
    std::shared_ptr<TimerHandle> m_updateTimer;
    Cycle m_cycle = Cycle::stopped;
};

inline GlobalState &globalState()
{
    return GlobalState::instance();
}

// The controller once the application has made one; null in tests of parts
// that run without it.
inline AppController *appControllerOrNull()
{
    return globalState().hasAppController() ? globalState().appController() : nullptr;
}
