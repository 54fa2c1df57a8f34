#pragma once
// What the dashboard's controls do, apart from their widgets: the start
// button, the outbound-mode switch and the core-status control. They act
// through these hooks, which fromController() wires to the application
// controller and tests record.

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "enum/enums.h"

struct DashboardActions {
    std::function<void(bool start)> updateStatus;
    std::function<void()> updateSystemProxy;
    std::function<void(Mode)> changeMode;
    std::function<QCoro::Task<>()> restartCore;
    // Brings a core up when none runs (or replaces one that did not answer).
    std::function<QCoro::Task<>()> bringCoreUp;
    std::function<void()> toPlans;
    // A confirmation: true confirm, false cancel, none dismissed.
    std::function<QCoro::Task<std::optional<bool>>(QString title, QString text)> showMessage;

    static DashboardActions fromController();
};

namespace dashboard {
inline constexpr qint64 kStartDebounceMs = 300;

// A tap on the start button: stops when running; starts (the system proxy
// switched on first) when the subscription allows it; else says why not.
void handleStartTap(const DashboardActions &actions);
// A choice in the mode switch; the current mode chosen again does nothing.
void handleModeChoice(const DashboardActions &actions, Mode mode);
// A press on the core-status control: nothing while connecting or while a
// restart runs, else a restart once the user confirms. `restarting` hears
// true when the restart starts and false when it has ended, so the control
// can show it running and the user sees when it is done.
QCoro::Task<> handleCoreStatusTap(DashboardActions actions, std::function<void(bool)> restarting = {});
} // namespace dashboard
