/*
 * Holds the decisions behind the dashboard's controls and the hooks that carry them out. The
 * functions in the dashboard namespace read the providers, decide whether a tap may act, and then
 * call a DashboardActions hook instead of the controller itself. fromController fills those hooks
 * with closures that look the controller up at the moment of the call. Start and stop go through
 * the debouncer, while mode changes and core restarts are passed on at once.
 */
#include "views/dashboard/dashboard_actions.h"

#include <QPointer>

#include "common/debouncer.h"
#include "controller.h"
#include "l10n/app_localizations.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/subscription_status.h"
#include "state.h"

namespace {

// A failure that came back untold is told as a notice.
void tellUntold(const QPointer<AppController> &c, const Result<Unit> &done)
{
    // The controller may have gone during the wait that produced the result, so it is checked
    // before its services are read.
    if (!c || !done.isError() || done.message.isEmpty()) return;
    if (c->services().showNotifier && GlobalState::shouldShowNotice(done.message))
        c->services().showNotifier(done.message);
}

} // namespace

DashboardActions DashboardActions::fromController()
{
    DashboardActions a;
    // Looked up anew at each call, so the hooks may be built before a controller exists; until
    // then they do nothing.
    auto controller = [] { return globalState().hasAppController() ? globalState().appController() : nullptr; };
    a.updateStatus = [controller](bool start) {
        if (AppController *c = controller()) c->updateStatus(start);
    };
    a.updateSystemProxy = [controller] {
        if (AppController *c = controller()) c->updateSystemProxy();
    };
    a.changeMode = [controller](Mode mode) {
        if (AppController *c = controller()) c->changeMode(mode);
    };
    a.restartCore = [controller]() -> QCoro::Task<> {
        // A guarded pointer, because it is used again after the wait, in tellUntold.
        QPointer<AppController> c = controller();
        if (!c) co_return;
        // The restart applies the profile without a guard of its own.
        const Result<Unit> restarted = co_await c->restartCore();
        tellUntold(c, restarted);
    };
    a.bringCoreUp = [controller]() -> QCoro::Task<> {
        QPointer<AppController> c = controller();
        if (!c) co_return;
        const Result<Unit> up = co_await c->bringCoreUp();
        tellUntold(c, up);
    };
    a.toPlans = [controller] {
        if (AppController *c = controller()) c->toPage(PageLabel::plans);
    };
    a.showMessage = [controller](QString title, QString text) -> QCoro::Task<std::optional<bool>> {
        AppController *c = controller();
        // Without a controller or a dialog service the answer is none, which handleCoreStatusTap
        // takes as a refusal.
        if (!c || !c->services().showMessage) co_return std::nullopt;
        const std::optional<bool> answer = co_await c->services().showMessage(title, text);
        co_return answer;
    };
    return a;
}

namespace dashboard {

void handleStartTap(const DashboardActions &actions)
{
    // Copied, because the debounced call runs later, when the caller's actions may no longer
    // exist.
    auto update = actions.updateStatus;
    // A run time is present exactly while this code regards the connection as running, so a tap
    // then means stop, without asking about the subscription.
    if (runTimeProvider.read().has_value()) {
        debouncer().call(FunctionTag::updateStatus, [update] { update(false); }, kStartDebounceMs);
        return;
    }
    const SubscriptionStatus status = subscriptionStatusProvider.read();
    if (!status.isValid) {
        const QString text = status.message.value_or(appLocalizations().noPlan());
        // The returned task is dropped: this is a notice, and its answer changes nothing.
        actions.showMessage(appLocalizations().tip(), text);
        return;
    }
    // The hook takes no on or off argument, so it is called just when the setting is off. It runs
    // at once, ahead of the debounced start.
    if (!networkSettingProvider.read().systemProxy) actions.updateSystemProxy();
    debouncer().call(FunctionTag::updateStatus, [update] { update(true); }, kStartDebounceMs);
}

void handleModeChoice(const DashboardActions &actions, Mode mode)
{
    if (patchClashConfigProvider.read().mode == mode) return;
    actions.changeMode(mode);
}

// The actions come by value so that the coroutine keeps its own copy across both waits; a
// reference could outlive the caller's object.
QCoro::Task<> handleCoreStatusTap(DashboardActions actions, std::function<void(bool)> restarting)
{
    const CoreStatus status = coreStatusProvider.read();
    if (status == CoreStatus::connecting) co_return;
    const QString text = status == CoreStatus::connected ? appLocalizations().forceRestartCoreTip()
                                                         : appLocalizations().restartCoreTip();
    const std::optional<bool> answer = co_await actions.showMessage(appLocalizations().tip(), text);
    if (!answer.value_or(false)) co_return;
    if (restarting) restarting(true);
    co_await actions.restartCore();
    // Reported whatever the outcome, since restartCore returns no result; otherwise the control
    // would go on showing a restart.
    if (restarting) restarting(false);
}

} // namespace dashboard
