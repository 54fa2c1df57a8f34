#pragma once
// Turns the core's events into state and notices, and the settings that
// reach the core into controller calls: a new set-up when the profile or
// the DNS section changes, a debounced update when only parameters change,
// and the core's log stream switched with the logs setting.

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/paced.h"
#include "core/core_event_manager.h"
#include "manager/shell_box.h"
#include "providers/app.h"

class CoreManager : public ShellBox, public CoreEventListener {
    Q_OBJECT
public:
    struct Hooks {
        CoreEventManager *events = nullptr;
        std::function<void(const Log &)> addLog;
        std::function<void(const TrackerInfo &)> addRequest;
        // The delay results that arrived in one turn of the event loop.
        std::function<void(const QList<Delay> &)> setDelays;
        std::function<void()> updateGroupsDebounce;
        std::function<void()> handleChangeProfile;
        std::function<void()> updateClashConfigDebounce;
        std::function<QCoro::Task<std::optional<ExternalProvider>>(QString name)> getExternalProvider;
        // True starts the core's log stream, false stops it.
        std::function<void(bool)> setLogStream;
        std::function<QCoro::Task<>()> shutdownCore;
        // A crash under a running proxy, once the core is shut down: the
        // controller brings it back and tells what became of the
        // connection; `tell` says whether the crash is announced.
        std::function<void(QString message, bool tell)> recoverCore;
        std::function<void(QString)> showNotifier;
        // The application is in the foreground.
        std::function<bool()> isForeground;
    };
    // The running application's controller, core and event manager.
    static Hooks applicationHooks();

    // How long a burst of delay results or loaded providers is collected
    // before the groups are refreshed.
    static constexpr qint64 kBurstMs = 5000;

    explicit CoreManager(QWidget *child, QWidget *parent = nullptr);
    CoreManager(QWidget *child, Hooks hooks, QWidget *parent = nullptr);
    ~CoreManager() override;

    void onLog(const Log &log) override;
    void onDelay(const Delay &delay) override;
    void onRequest(const TrackerInfo &info) override;
    void onLoaded(const QString &providerName) override;
    void onCrash(const QString &message) override;

    // Error lines worth a notice: not the empty or missing configuration
    // file that every profile set-up passes through.
    static bool isNoticeWorthy(const Log &log);

private:
    QCoro::Task<> loaded(QString providerName);
    QCoro::Task<> crashed(QString message);
    Hooks m_hooks;
    // Delay results waiting for their piece.
    QList<Delay> m_delays;
    Paced m_delayPieces{DelayDataSource::kPieceMs};
};
