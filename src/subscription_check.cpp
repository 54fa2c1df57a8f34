/*
 * Checks an account's plan with the panel, then downloads, stores, applies and delay-tests its
 * subscription profile. A run goes from the panel's answer to removing the stored profile,
 * applying it as it is, or fetching a new one and applying that. Outside work goes through Hooks,
 * which fromController binds to an AppController, and outcomes land in shared providers. Downloads
 * of one attempt share a DownloadRound, so one deadline or a sign-out stops them together. The
 * object may be destroyed during an await, so coroutines test a QPointer before using members
 * again. renewSubscription does similar work on demand, joining a reload already running.
 */
#include "subscription_check.h"

#include <QSet>
#include <cerrno>
#include <chrono>
#include <utility>

#include "common/common_print.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/request.h"
#include "common/timer_source.h"
#include "common/utils.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "l10n/app_localizations.h"
#include "proxy_actions.h"
#include "providers/account.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "providers/subscription_status.h"
#include "state.h"

namespace {

// 24 × 60 × 60 × 1000. A profile's age is divided by this as an integer, so anything short of a
// full day gives 0.
constexpr qint64 kDayMs = 86'400'000;

void log(const QString &text)
{
    commonPrint().log(text);
}

// Takes a pointer to the getter, not its text, so that nothing is asked of the localizations
// before they are loaded; until then the English text stands in.
QString localized(QString (AppLocalizations::*text)() const, const char *english)
{
    return AppLocalizations::current() ? (appLocalizations().*text)() : QString::fromUtf8(english);
}

} // namespace

// The id is the same whatever the address, so a profile fetched from a replaced address is still
// the one that getProfile(…, kProfileId) finds. The update interval of 86400 seconds equals
// kDayMs.
Profile newSubscriptionProfile(const QString &url)
{
    Profile p;
    p.id = SubscriptionCheck::kProfileId;
    p.url = url;
    p.autoUpdate = true;
    p.autoUpdateDuration = std::chrono::seconds(86400);
    return p;
}

// A proxy often sits in several groups; the first one with a given name is kept, in the order met.
// Groups [x, y] and [y, z] give x, y, z, so y is tested once.
DelayTestPlan uniqueProxies(const GroupList &groups)
{
    DelayTestPlan plan;
    QSet<QString> seen;
    for (const Group &group : groups) {
        // A group without members cannot supply the test address, even if it has one. The first
        // group that has both members and a non-empty address decides it for the whole plan.
        if (!plan.testUrl && !group.all.isEmpty() && group.testUrl && !group.testUrl->isEmpty())
            plan.testUrl = group.testUrl;
        for (const Proxy &proxy : group.all) {
            if (seen.contains(proxy.name)) continue;
            seen.insert(proxy.name);
            plan.proxies.append(proxy);
        }
    }
    return plan;
}

// Every download of an attempt is given this one token, so the deadline covers the attempt as a
// whole, not each address. The due time is kept on the monotonic clock as well, so over() holds
// even if the timer has not fired yet.
DownloadRound::DownloadRound(qint64 deadlineMs)
    : m_token(CancelToken::create()), m_deadlineMs(deadlineMs), m_dueMs(TimerSource::current().monotonicMs() + deadlineMs)
{
    // Held weakly, so a pending timer does not keep the token alive after the round and its
    // downloads have let go of it.
    const std::weak_ptr<CancelToken> token = m_token;
    m_timer = TimerSource::current().singleShot(deadlineMs, m_token.get(), [token, deadlineMs] {
        if (const auto t = token.lock()) t->cancel(Request::downloadTooSlowText(deadlineMs));
    });
}

DownloadRound::~DownloadRound()
{
    // A round that finished early must not leave a timer behind that still cancels its token.
    if (m_timer) m_timer->cancel();
}

// Asked before trying another address: true after end(), after a cancelled token, or once the due
// time is reached. With a deadline of 1000 started at clock 5000, it turns true at 6000 at the
// latest.
bool DownloadRound::over() const
{
    // The clock too: a download's own deadline may have ended it first.
    return m_ended || m_token->isCancelled() || TimerSource::current().monotonicMs() >= m_dueMs;
}

// For an ending that is nobody's failure, such as a sign-out. Callers tell it from a deadline by
// ended().
void DownloadRound::end()
{
    // Set before the cancel: cancelling can resume the waiting run at once, and that run reads
    // ended() to choose between stopping quietly and reporting a failure.
    m_ended = true;
    m_token->cancel(QStringLiteral("the download was ended"));
}

// When time ran out, the download's own error is just a consequence of the cancel, so the too-slow
// text replaces it. After end() the error is passed through unchanged.
QString DownloadRound::failure(const QString &error) const
{
    return over() && !m_ended ? Request::downloadTooSlowText(m_deadlineMs) : error;
}

// Passes itself as the context of both subscriptions. With the hooks of fromController these are
// Qt connections, which go away with the check, so the lambdas never run on a destroyed object.
SubscriptionCheck::SubscriptionCheck(Hooks hooks, QObject *parent) : QObject(parent), m_hooks(std::move(hooks))
{
    if (m_hooks.onSignOut) m_hooks.onSignOut(this, [this] { endDownloads(); });
    if (m_hooks.onCoreBack) m_hooks.onCoreBack(this, [this] { coreBack(); });
}

namespace {
// One slot for the whole process rather than a member, so a renewal can find a running reload
// without knowing the check that started it. It is built on first use.
std::optional<Completer<bool>> &reloadSlot()
{
    static std::optional<Completer<bool>> slot;
    return slot;
}
} // namespace

// Hands out a copy to wait on. reload() completes its own copy, not the one in the slot, so this
// relies on copies of a Completer sharing their state. A finished reload counts as none.
std::optional<Completer<bool>> SubscriptionCheck::reloadUnderWay()
{
    if (reloadSlot() && !reloadSlot()->isCompleted()) return reloadSlot();
    return std::nullopt;
}

// Repeats a run that failed because the core gave no answer. m_undoneForCore is empty when nothing
// was left undone; otherwise its value says whether that run was forced.
void SubscriptionCheck::coreBack()
{
    if (!m_undoneForCore || !isValid()) return;
    // Taken and cleared in one step, so a second return of the core does not start the same work
    // again.
    const bool forced = *std::exchange(m_undoneForCore, std::nullopt);
    // Past the run-once gate, as after a payment.
    if (!forced) m_runOnce = false;
    reload(forced);
}

// Wraps run() so that others can wait for its outcome. After the await it touches only providers
// and its local completer, so waiters are answered even if the check was destroyed meanwhile.
QCoro::Task<> SubscriptionCheck::reload(bool forced)
{
    Completer<bool> done;
    // Published before the run starts, so that a renewal arriving while the run is suspended finds
    // it and waits instead of loading a second time.
    reloadSlot() = done;
    co_await run(forced);
    // run() returns nothing, so the outcome is read from what it left behind: it clears the
    // failure at its start and tell() sets it again. Without a stored profile, for instance when
    // the plan has lapsed, nothing was loaded either.
    const bool loaded = !subscriptionFailureProvider.read().has_value()
                        && getProfile(profilesProvider.read(), kProfileId).has_value();
    done.complete(loaded);
}

// A download still running for a check that is gone would go on beside the
// next check's. Ended on the next turn: ending it now would resume its run
// inside this destructor.
SubscriptionCheck::~SubscriptionCheck()
{
    // The list holds weak pointers; a round whose run has finished is expired and needs nothing.
    for (const std::weak_ptr<DownloadRound> &r : m_rounds) {
        const auto round = r.lock();
        if (!round) continue;
        // The queued call owns the token, so it lives until the cancel even if the round goes
        // first. The round itself is not marked ended; the resumed run finds its QPointer null and
        // returns before that matters.
        const std::shared_ptr<CancelToken> token = round->token();
        QMetaObject::invokeMethod(
            token.get(), [token] { token->cancel(QStringLiteral("the download was ended")); }, Qt::QueuedConnection);
    }
}

// Registers the round so that endDownloads() and the destructor can reach it. The caller holds the
// owning pointer and must keep it for the whole attempt; expired entries are dropped here, which
// keeps the list from growing.
std::shared_ptr<DownloadRound> SubscriptionCheck::beginRound()
{
    std::erase_if(m_rounds, [](const std::weak_ptr<DownloadRound> &r) { return r.expired(); });
    auto round = std::make_shared<DownloadRound>(Request::downloadDeadlineMs);
    m_rounds.push_back(round);
    return round;
}

// Runs at sign-out. Each resumed run sees ended() and returns without telling the user of a
// failure.
void SubscriptionCheck::endDownloads()
{
    // Copies: ending one resumes its run, which may begin or drop rounds.
    const std::vector<std::weak_ptr<DownloadRound>> rounds = std::exchange(m_rounds, {});
    for (const std::weak_ptr<DownloadRound> &r : rounds)
        if (const auto round = r.lock()) round->end();
}

// A check given no isValid hook counts as valid for as long as it exists.
bool SubscriptionCheck::isValid() const
{
    return !m_hooks.isValid || m_hooks.isValid();
}

void SubscriptionCheck::setLoading(bool loading)
{
    if (isValid() && m_hooks.setLoading) m_hooks.setLoading(loading);
}

// Looks at profiles under any id, not just kProfileId; having an address is what marks one as
// usable here.
bool SubscriptionCheck::hasValidLocalConfig() const
{
    for (const Profile &p : profilesProvider.read())
        if (!p.url.isEmpty()) return true;
    return false;
}

void SubscriptionCheck::listenToSignIn()
{
    loginSuccessNotifierProvider.listen(this, [this](bool) { onLoginSuccess(); });
}

// Forced, so neither the run-once gate nor a profile updated today holds the download back. The
// task is not awaited; run() goes on by itself and guards its own lifetime.
void SubscriptionCheck::onLoginSuccess()
{
    if (!isValid()) return;
    log(QStringLiteral("登录成功，开始强制更新订阅配置"));
    run(true);
}

// Opens the run-once gate for one more run but does not force it: a profile less than a day old is
// then applied again without a download.
void SubscriptionCheck::onPaymentSuccess()
{
    if (!isValid()) return;
    m_runOnce = false;
    run(false);
}

// Stores the panel's answer and turns it into the status shown. True needs a plan id other than 0
// and a date not yet passed. If both fail, the expiry text wins over the no-plan text.
bool SubscriptionCheck::handleSubscriptionInfo(const SubscribeInfo &info)
{
    // Signed out while the panel answered: the account's record is not kept.
    if (!isValid() || (m_hooks.hasToken && !m_hooks.hasToken())) return false;
    subscribeInfoProvider.set(info);
    const bool expired = info.isExpired();
    if (info.plan.id != 0 && !expired) {
        subscriptionStatusProvider.set(SubscriptionStatus::valid());
        return true;
    }
    const QString text = expired ? localized(&AppLocalizations::planExpired,
                                      "Your subscription package has expired, please renew after use")
                                 : localized(&AppLocalizations::noPlan,
                                      "You currently do not have a valid subscription package, please purchase after use");
    subscriptionStatusProvider.set(SubscriptionStatus::invalid(text));
    return false;
}

// A missing hook counts as a successful apply, so a check set up without one carries on as if the
// profile had been taken.
QCoro::Task<SubscriptionCheck::Applied> SubscriptionCheck::applySilently()
{
    if (!m_hooks.applyProfileSilently) {
        Applied none;
        none.result = Result<Unit>::success(Unit{});
        co_return none;
    }
    Applied applied = co_await m_hooks.applyProfileSilently();
    co_return applied;
}

// Turns an internal error into text that may be shown. The order matters: the known markers are
// compared as they arrive, and anything else goes through the mask. A disk quota that is used up
// reads the same as a full disk.
QString readableReason(const QString &reason)
{
    if (reason == kCoreNoAnswer)
        return localized(&AppLocalizations::coreDidNotAnswer, "The proxy core is not running or did not answer");
    // A full disk is the one failure of a write the user can mend; the
    // system says it in its own locale, not the user's.
    if (reason == qt_error_string(ENOSPC) || reason == qt_error_string(EDQUOT))
        return localized(&AppLocalizations::noSpaceOnDisk, "No space is left on the disk");
    // The subscription address in a download's error carries its token.
    return CommonPrint::mask(reason);
}

// Records a failure for the screen and reports it to the user. A missing answer from the core is
// also noted for coreBack(); once a forced run has been noted, a later unforced failure of the
// same run cannot weaken it.
void SubscriptionCheck::tell(SubscriptionFailure::Step step, const QString &reason)
{
    // Signed out or gone: nobody is waiting for these servers any more.
    if (!isValid() || !m_hooks.hasToken()) return;
    SubscriptionFailure failure;
    failure.step = step;
    failure.reason = readableReason(reason);
    failure.forCore = reason == kCoreNoAnswer;
    // The next core to come up does it again, as this run would have.
    if (failure.forCore) m_undoneForCore = m_undoneForCore.value_or(false) || m_forced;
    subscriptionFailureProvider.set(failure);
    const QString text = failure.text();
    // The provider is updated every time, but the same text is reported once per run; run()
    // empties m_told when it starts. Without this, one cause met in both the update and the apply
    // could be announced twice.
    if (m_told.contains(text)) return;
    m_told.append(text);
    if (m_hooks.report) m_hooks.report(text);
}

// The whole check, in order: gate, token, panel's answer, plan, address, then either the stored
// profile or a first load. Apart from the gated returns, an exit with the check still valid
// switches loading off, and a new exit must do so too.
QCoro::Task<> SubscriptionCheck::run(bool forceUpdate)
{
    // After each await this must be tested before any member is used, since the check may have
    // been destroyed while the run was suspended.
    QPointer<SubscriptionCheck> self(this);
    // m_awaitingAnswer counts runs suspended on the panel's answer. Past that point a run has
    // already chosen its road, so a later sign-in starts a run of its own.
    if (forceUpdate && m_awaitingAnswer > 0) {
        // A sign-in while a run still waits for the panel's answer: that run
        // takes the forced road, so one sign-in downloads, applies and tests
        // once.
        m_forceJoined = true;
        co_return;
    }
    // An unforced run passes once; onPaymentSuccess() and coreBack() open the gate again. The flag
    // is set before the first await, so a second call during the wait is turned away.
    if (!forceUpdate) {
        if (m_runOnce || !isValid()) co_return;
        m_runOnce = true;
    }
    setLoading(true);
    m_told.clear();
    if (isValid()) subscriptionFailureProvider.set(std::nullopt);

    if (!m_hooks.hasToken()) {
        if (isValid()) subscriptionStatusProvider.set(SubscriptionStatus::invalid(QStringLiteral("请先登录")));
        setLoading(false);
        co_return;
    }

    // Raised before the await and lowered right after it, so the count covers exactly the time in
    // which a sign-in can still join.
    ++m_awaitingAnswer;
    const Result<SubscribeInfo> answer = co_await m_hooks.fetchSubscribeInfo();
    if (!self) co_return;
    --m_awaitingAnswer;
    // An unforced run picks up the force left by a sign-in that joined while it waited, and clears
    // the flag in the same step.
    const bool forced = forceUpdate || std::exchange(m_forceJoined, false);
    // Kept as a member for tell(), which notes it when the core gave no answer so that coreBack()
    // repeats the run in the same way.
    m_forced = forced;
    // This run does what an earlier one left for a core.
    m_undoneForCore.reset();
    // Loading is not switched off here because setLoading() does nothing once the check is no
    // longer valid.
    if (!isValid()) co_return;
    if (answer.isError()) {
        log(QStringLiteral("检查订阅状态失败: ") + answer.message);
        subscriptionStatusProvider.set(SubscriptionStatus::invalid(QStringLiteral("检查订阅状态失败")));
        setLoading(false);
        co_return;
    }
    // A failure that nothing on the way handles ends the check with its status.
    const auto checkFailed = [this](const QString &error) {
        log(QStringLiteral("检查订阅状态失败: ") + error);
        if (isValid()) subscriptionStatusProvider.set(SubscriptionStatus::invalid(QStringLiteral("检查订阅状态失败")));
        setLoading(false);
    };
    const SubscribeInfo info = *answer.data;
    const bool valid = handleSubscriptionInfo(info);
    const bool hasLocal = hasValidLocalConfig();

    // No plan, an expired one, or a sign-out during the fetch: the account's profile is removed
    // rather than left usable.
    if (!valid) {
        if (hasLocal) {
            co_await cleanupProfiles();
            if (!self) co_return;
        }
        setLoading(false);
        co_return;
    }

    // A valid plan without an address leaves nothing to download, so the profiles at hand are
    // applied as they are.
    const QString url = info.subscribeUrl.value_or(QString());
    if (url.isEmpty()) {
        if (hasLocal) {
            const Applied applied = co_await applySilently();
            if (!self) co_return;
            if (applied.result.isError()) {
                tell(SubscriptionFailure::Step::apply, applied.result.message);
                checkFailed(applied.result.message);
                co_return;
            }
        }
        setLoading(false);
        co_return;
    }

    const std::optional<Profile> stored = getProfile(profilesProvider.read(), kProfileId);
    if (stored && !stored->url.isEmpty()) {
        // A profile that was never updated gets 0 here, but the test below also asks for a date,
        // so it is downloaded and not taken for a fresh one.
        const qint64 sinceMs = stored->lastUpdateDate
                                   ? stored->lastUpdateDate->msecsTo(TimerSource::current().now())
                                   : 0;
        // The profile in use could not be applied: told only when the
        // update that follows cannot replace it.
        std::optional<QString> inUseFailed;
        // Whole days by integer division: 23 hours is 82,800,000 / 86,400,000 = 0, so the profile
        // is used as it is; 24 hours gives 1 and it is downloaded. A date in the future, after the
        // clock was set back, also counts as fresh.
        if (!forced && stored->lastUpdateDate && sinceMs / kDayMs <= 0) {
            const Applied applied = co_await applySilently();
            if (!self) co_return;
            // Only an unreadable profile falls through to the download. Other errors end the run
            // here, because their cause lies outside the profile's content.
            if (applied.result.isSuccess() || !applied.profileUnreadable) {
                if (applied.result.isError()) {
                    // No core, a silent one, a configuration it refused: a
                    // new download of the same servers would not help.
                    log(QStringLiteral("The profile in use cannot be applied: ") + applied.result.message);
                    tell(SubscriptionFailure::Step::apply, applied.result.message);
                }
                // Not awaited: the test pauses first and can take long, and loading should end
                // without it.
                autoTestDelay();
                setLoading(false);
                co_return;
            }
            // A profile the core cannot read is downloaded again, however fresh.
            log(QStringLiteral("The profile in use cannot be applied, downloading it again: ") + applied.result.message);
            inUseFailed = applied.result.message;
        }
        log(forced ? QStringLiteral("强制更新订阅配置") : QStringLiteral("更新订阅配置"));
        // Skipped when the fresh profile has just failed to apply above; trying the same one again
        // would give the same error.
        if (!inUseFailed) {
            // The profile in hand keeps working while the new one downloads;
            // one the core cannot take is what the download replaces.
            const Applied applied = co_await applySilently();
            if (!self) co_return;
            if (applied.result.isError()) {
                log(QStringLiteral("The profile in use cannot be applied, downloading it again: ") +
                    applied.result.message);
                inUseFailed = applied.result.message;
            }
        }
        const Profile existing = *stored;
        // The result tells three cases apart: ended by a sign-out, failed before the new profile
        // was stored, or failed in its apply (inApply).
        const Stored updated = co_await updateSubscriptionProfile(existing, url);
        if (!self) co_return;
        if (updated.ended) {
            log(QStringLiteral("The subscription download was ended (signed out)"));
            setLoading(false);
            co_return;
        }
        if (updated.result.isSuccess()) {
            log(QStringLiteral("订阅配置更新成功"));
            co_await sleepFor(300);
            if (!self) co_return;
        } else {
            log(QStringLiteral("更新订阅配置失败: ") + updated.result.message + QStringLiteral("，使用现有配置"));
            tell(updated.inApply ? SubscriptionFailure::Step::apply : SubscriptionFailure::Step::update,
                 updated.result.message);
            // With the download failed, the old profile is still the one in use, so its failure
            // matters to the user as well. If the new one got as far as the apply, it has already
            // replaced the old, whose error no longer counts.
            if (inUseFailed && !updated.inApply) tell(SubscriptionFailure::Step::apply, *inUseFailed);
        }
        // Also after a failed update, since the groups of the existing configuration may still be
        // usable.
        autoTestDelay();
        setLoading(false);
        co_return;
    }

    log(QStringLiteral("开始加载订阅配置"));
    // First load: there is no profile under kProfileId, or it has no address.
    const Stored loaded = co_await loadSubscriptionProfile(url);
    if (!self) co_return;
    if (loaded.ended) {
        log(QStringLiteral("The subscription download was ended (signed out)"));
        setLoading(false);
        co_return;
    }
    if (loaded.result.isSuccess()) {
        log(QStringLiteral("订阅配置加载成功"));
        co_await sleepFor(300);
        if (!self) co_return;
        autoTestDelay();
    } else {
        log(QStringLiteral("订阅配置加载失败: ") + loaded.result.message);
        tell(loaded.inApply ? SubscriptionFailure::Step::apply : SubscriptionFailure::Step::load,
             loaded.result.message);
        // On this road hasLocal stands for a profile under another id, as one under kProfileId
        // with an address would have taken the branch above. Applying it gives the user something
        // to work with.
        if (hasLocal) {
            const Applied applied = co_await applySilently();
            if (!self) co_return;
            if (applied.result.isError()) {
                log(QStringLiteral("应用默认配置失败: ") + applied.result.message);
                tell(SubscriptionFailure::Step::apply, applied.result.message);
            }
        }
    }
    setLoading(false);
}

// Last step of both load and update, run after the profile is stored and made current. inApply is
// set from the start so that run() files any error under the apply step and not under the
// download.
QCoro::Task<SubscriptionCheck::Stored> SubscriptionCheck::applyStored()
{
    QPointer<SubscriptionCheck> self(this);
    Stored outcome;
    outcome.inApply = true;
    co_await sleepFor(100);
    if (!self) {
        outcome.result = Result<Unit>::error(QString());
        co_return outcome;
    }
    const Applied applied = co_await applySilently();
    outcome.result = applied.result;
    co_return outcome;
}

// Tries the panel's address, then the one from replaceUrl, both within one round. The address is
// taken by value because the coroutine may outlive the caller's string.
QCoro::Task<SubscriptionCheck::Stored> SubscriptionCheck::loadSubscriptionProfile(QString url)
{
    QPointer<SubscriptionCheck> self(this);
    const std::shared_ptr<DownloadRound> round = beginRound();
    const std::shared_ptr<CancelToken> token = round->token();
    Stored failed;
    // Prepared as an error, so that every early return below reports a failure even before a
    // reason is known.
    failed.result = Result<Unit>::error(QString());
    const QString first = url;
    log(QStringLiteral("尝试使用原始订阅URL加载配置: ") + first);
    const Profile fresh = newSubscriptionProfile(first);
    Result<Profile> done = co_await m_hooks.downloadProfile(fresh, token);
    if (!self) co_return failed;
    // Read again after every download, because a sign-out may have ended the round during the
    // wait.
    failed.ended = round->ended();
    if (done.isSuccess()) {
        log(QStringLiteral("使用原始订阅URL加载成功"));
    } else {
        log(QStringLiteral("原始订阅URL加载失败: ") + done.message + QStringLiteral("，尝试使用替换后的URL"));
        failed.result = Result<Unit>::error(round->failure(done.message));
        const QString replaced = m_hooks.replaceUrl(first);
        // No second attempt when time is up or the round was ended, or when the replacement is
        // empty or the same address.
        if (round->over() || replaced.isEmpty() || replaced == first) co_return failed;
        log(QStringLiteral("尝试使用替换后的订阅URL加载配置: ") + replaced);
        const Profile moved = newSubscriptionProfile(replaced);
        done = co_await m_hooks.downloadProfile(moved, token);
        if (!self) co_return failed;
        failed.ended = round->ended();
        failed.result = Result<Unit>::error(round->failure(done.message));
        if (done.isError()) co_return failed;
        log(QStringLiteral("使用替换后的订阅URL加载成功"));
    }
    // Signed out while it downloaded: the profile must not come back (and
    // the store itself refuses it).
    if (round->ended() || !m_hooks.hasToken() || !m_hooks.addProfile(*done.data)) {
        // A refused addProfile() is treated like a sign-out: with ended set, run() stops without
        // telling the user of a failure.
        failed.ended = true;
        failed.result = Result<Unit>::error(QStringLiteral("signed out"));
        co_return failed;
    }
    // Must come before the apply, which works on the profile in use; fromController also compares
    // unreadable profiles with this id.
    currentProfileIdProvider.set(kProfileId);
    Stored applied = co_await applyStored();
    co_return applied;
}

// Tries up to three addresses in one round: the panel's, its replacement, and the one saved in the
// profile. With A, B and a saved C that is A, B, C; if the saved one equals A or B, the attempt
// ends after two.
QCoro::Task<SubscriptionCheck::Stored> SubscriptionCheck::updateSubscriptionProfile(Profile existing, QString url)
{
    QPointer<SubscriptionCheck> self(this);
    const std::shared_ptr<DownloadRound> round = beginRound();
    const std::shared_ptr<CancelToken> token = round->token();
    Stored failed;
    failed.result = Result<Unit>::error(QString());
    // Kept unchanged through the attempts: each one starts from this copy with another address,
    // and its own address is the last resort.
    const Profile original = existing;
    const QString first = url;
    const QString replaced = m_hooks.replaceUrl(first);
    const bool hasReplacement = !replaced.isEmpty() && replaced != first;

    std::optional<Profile> result;
    log(QStringLiteral("尝试使用原始订阅URL更新配置: ") + first);
    const Profile withFirst = original.with(&Profile::url, first);
    const Result<Profile> a = co_await m_hooks.downloadProfile(withFirst, token);
    if (!self) co_return failed;
    failed.ended = round->ended();
    if (a.isSuccess()) {
        log(QStringLiteral("使用原始订阅URL更新成功"));
        // The replaced address is stored even though the original one answered. On the next update
        // the saved address is then likely to equal the replacement, which leaves two addresses to
        // try.
        result = hasReplacement ? a.data->with(&Profile::url, replaced) : *a.data;
    } else {
        log(QStringLiteral("原始订阅URL更新失败: ") + a.message + QStringLiteral("，尝试使用替换后的URL"));
        failed.result = Result<Unit>::error(round->failure(a.message));
        if (round->over() || !hasReplacement) co_return failed;
        log(QStringLiteral("尝试使用替换后的订阅URL更新配置: ") + replaced);
        const Profile withReplaced = original.with(&Profile::url, replaced);
        const Result<Profile> r = co_await m_hooks.downloadProfile(withReplaced, token);
        if (!self) co_return failed;
        failed.ended = round->ended();
        if (r.isSuccess()) {
            log(QStringLiteral("使用替换后的订阅URL更新成功"));
            result = *r.data;
        } else {
            failed.result = Result<Unit>::error(round->failure(r.message));
            const QString saved = original.url;
            if (round->over() || saved.isEmpty() || saved == first || saved == replaced) co_return failed;
            log(QStringLiteral("替换后的URL也失败: ") + r.message + QStringLiteral("，尝试使用当前保存的URL: ") + saved);
            const Result<Profile> s = co_await m_hooks.downloadProfile(original, token);
            if (!self) co_return failed;
            failed.ended = round->ended();
            // Filled in before the success test; it is returned only if this last address failed
            // too.
            failed.result = Result<Unit>::error(round->failure(s.message));
            if (s.isError()) co_return failed;
            log(QStringLiteral("使用当前保存的URL更新成功"));
            result = *s.data;
        }
    }
    // The store is asked last, and only while the round and the token still stand, so that a
    // download finishing after a sign-out does not bring the profile back.
    if (round->ended() || !m_hooks.hasToken() || !m_hooks.setProfile(*result)) {
        failed.ended = true;
        failed.result = Result<Unit>::error(QStringLiteral("signed out"));
        co_return failed;
    }
    currentProfileIdProvider.set(kProfileId);
    Stored applied = co_await applyStored();
    co_return applied;
}

// Its address carries the subscription token: a failed removal is tried
// once more and then told to the user, never dropped.
QCoro::Task<> SubscriptionCheck::cleanupProfiles()
{
    QPointer<SubscriptionCheck> self(this);
    const std::optional<Profile> stored = getProfile(profilesProvider.read(), kProfileId);
    if (!stored) co_return;
    // Copied because the id is needed again for the second attempt and for the message, after the
    // stored profile may be gone.
    const QString id = stored->id;
    Result<Unit> removed = co_await m_hooks.deleteProfile(id);
    if (!self) co_return;
    if (removed.isSuccess()) co_return;
    removed = co_await m_hooks.deleteProfile(id);
    if (!self || removed.isSuccess()) co_return;
    // Reported directly and not through tell(): this is no failure to load servers, and it must
    // not set subscriptionFailureProvider.
    const QString text = QStringLiteral("删除订阅配置文件失败: ") + id + QStringLiteral(", 错误: ") + removed.message;
    commonPrint().log(text, LogLevel::warning);
    if (m_hooks.report) m_hooks.report(text);
}

// Tests each distinct proxy of the current groups once. Callers do not wait for it, so it checks
// its own lifetime, and its failures go to the log without troubling the user.
QCoro::Task<> SubscriptionCheck::autoTestDelay()
{
    QPointer<SubscriptionCheck> self(this);
    if (!isValid()) co_return;
    // The pause comes before the groups are read, which gives a configuration applied just now
    // time to show up in them.
    co_await sleepFor(500);
    if (!self || !isValid()) co_return;
    const Result<GroupList> current = m_hooks.currentGroups();
    if (current.isError()) {
        log(QStringLiteral("自动测试延迟失败: ") + current.message);
        co_return;
    }
    const GroupList groups = *current.data;
    if (groups.isEmpty()) {
        log(QStringLiteral("没有可用的节点组，跳过延迟测试"));
        co_return;
    }
    log(QStringLiteral("开始自动测试节点延迟..."));
    const DelayTestPlan plan = uniqueProxies(groups);
    if (plan.proxies.isEmpty()) {
        log(QStringLiteral("没有可用的节点，跳过延迟测试"));
        co_return;
    }
    log(QStringLiteral("准备测试 ") + QString::number(plan.proxies.size()) + QStringLiteral(" 个唯一节点的延迟"));
    if (!isValid()) co_return;
    const Result<Unit> tested = co_await m_hooks.delayTest(plan.proxies, plan.testUrl);
    // This branch uses nothing but locals, so it is fine to log here even if the check is gone;
    // the success line below asks self first.
    if (tested.isError()) {
        log(QStringLiteral("延迟测试失败: ") + tested.message);
        co_return;
    }
    if (self && isValid()) log(QStringLiteral("节点延迟测试完成"));
}

// Binds the hooks to a live controller. They hold it through a QPointer, so they may outlive it
// and then return errors or do nothing. isValid and setLoading stay unset here, and the methods
// that use them allow for that.
SubscriptionCheck::Hooks SubscriptionCheck::fromController(AppController &controller)
{
    QPointer<AppController> c(&controller);
    Hooks h;
    h.hasToken = [] { return apiService().token().has_value() && !apiService().token()->isEmpty(); };
    h.fetchSubscribeInfo = []() -> QCoro::Task<Result<SubscribeInfo>> {
        const Result<SubscribeResponse> r = co_await apiService().fetchSubscribeInfo();
        if (r.isError()) co_return Result<SubscribeInfo>::error(r.message);
        co_return Result<SubscribeInfo>::success(r.data->data);
    };
    h.replaceUrl = [](QString url) { return utils::replaceSubscribeUrlDomain(url, configService().apiBaseUrl()); };
    // The captured pointer lives in the hook's closure, not in the coroutine frame, so it is read
    // before the first suspension and not after it.
    h.downloadProfile = [c](Profile p, std::shared_ptr<CancelToken> cancel) -> QCoro::Task<Result<Profile>> {
        if (!c) co_return Result<Profile>::error(QString());
        Result<Profile> r = co_await c->downloadProfile(p, std::move(cancel));
        co_return r;
    };
    h.applyProfileSilently = [c]() -> QCoro::Task<Applied> {
        Applied applied;
        if (!c) {
            applied.result = Result<Unit>::error(QStringLiteral("the application is closing"));
            co_return applied;
        }
        // Said while the apply runs, for the profile it applies.
        auto unreadable = std::make_shared<bool>(false);
        // The apply returns just success or an error; that the profile itself could not be read
        // arrives as a signal. The id is compared because the signal may concern a profile other
        // than the one in use.
        const QMetaObject::Connection watch =
            QObject::connect(c.data(), &AppController::profileUnreadable, c.data(), [unreadable](const QString &id) {
                if (currentProfileIdProvider.read() == id) *unreadable = true;
            });
        applied.result = co_await c->applyProfile(true);
        QObject::disconnect(watch);
        // Counts only together with an error: a signal followed by a successful apply must not
        // lead to another download.
        applied.profileUnreadable = applied.result.isError() && *unreadable;
        co_return applied;
    };
    // With the controller gone both hooks return false, which callers handle like a refusal after
    // a sign-out.
    h.addProfile = [c](Profile p) { return c && c->addProfile(p); };
    h.setProfile = [c](Profile p) { return c && c->setProfile(p); };
    h.deleteProfile = [c](QString id) -> QCoro::Task<Result<Unit>> {
        if (!c) co_return Result<Unit>::error(QString());
        Result<Unit> r = co_await c->removeProfile(id);
        co_return r;
    };
    h.currentGroups = [c]() -> Result<GroupList> {
        if (!c) return Result<GroupList>::error(QStringLiteral("the application is closing"));
        return Result<GroupList>::success(currentGroupsStateProvider.read().value);
    };
    // The shared list test: all started at once, awaited in runs of 100.
    // Without a core every proxy would only read as timed out; a core that
    // froze meanwhile is no column of timeouts either (kCoreNoAnswer).
    h.delayTest = [c](QList<Proxy> list, std::optional<QString> testUrl) -> QCoro::Task<Result<Unit>> {
        // In the frame: the hook that started the test may be gone when it ends.
        const QPointer<AppController> controller = c;
        if (!controller || !controller->core().isCompleted())
            co_return Result<Unit>::error(QStringLiteral("the core is not running"));
        // Remembered to compare afterwards: if it goes from 2 to 3 during the test, the core froze
        // on the way and the result is kCoreNoAnswer, even if the core answers again by then.
        const int frozen = controller->core().frozenCount();
        proxies::DelayTestOptions options;
        // On the controller's own core.
        CoreController *core = &controller->core();
        options.measure = [core](QString url, QString name) { return core->getDelay(std::move(url), std::move(name)); };
        co_await proxies::delayTest(std::move(list), std::move(testUrl), options);
        if (!controller) co_return Result<Unit>::error(QStringLiteral("the application is closing"));
        // Tests that ran out unanswered: a frozen core, or a slow one?
        bool answering = true;
        // The extra question is put to the core only when requests are still unanswered; otherwise
        // the results already prove that it responds.
        if (controller->core().owesAnswers()) {
            answering = co_await controller->core().checkAnswering();
        }
        if (!controller) co_return Result<Unit>::error(QStringLiteral("the application is closing"));
        if (!answering || controller->core().frozenCount() != frozen) co_return Result<Unit>::error(kCoreNoAnswer);
        co_return Result<Unit>::success(Unit{});
    };
    h.report = [c](QString text) {
        if (c && c->services().showNotifier) c->services().showNotifier(text);
    };
    // Using the caller's object as context ties the connection to it, so the function is not
    // called once that object is destroyed.
    h.onSignOut = [c](QObject *context, std::function<void()> fn) {
        if (c) QObject::connect(c.data(), &AppController::signingOut, context, std::move(fn));
    };
    h.onCoreBack = [c](QObject *context, std::function<void()> fn) {
        if (c) QObject::connect(c.data(), &AppController::coreBroughtBack, context, std::move(fn));
    };
    // An empty error text means that there is nothing for the renewal to display;
    // renewSubscription() then returns false and leaves the wording to its caller.
    h.bringCoreUp = [c]() -> QCoro::Task<Result<Unit>> {
        const QPointer<AppController> controller = c;
        if (!controller) co_return Result<Unit>::error(QString());
        if (controller->core().isCompleted()) co_return Result<Unit>::success(Unit{});
        Result<Unit> up = co_await controller->bringCoreUp();
        co_return up;
    };
    return h;
}

// --- Renewing from the node sheet ------------------------------------------------

namespace renew {

namespace {

// Why it failed goes to reasons, once per distinct reason. Once the
// renewal's deadline has passed, no further address is tried.
QCoro::Task<std::optional<Profile>> tryUrl(SubscriptionCheck::Hooks hooks, std::shared_ptr<DownloadRound> round,
                                           Profile profile, QString url, QStringList *reasons)
{
    // Lets the caller list its addresses without checking the time between them: after the
    // deadline each remaining call returns at once.
    if (round->over()) co_return std::nullopt;
    log(QStringLiteral("尝试使用订阅URL更新配置: ") + url);
    const Profile withUrl = profile.with(&Profile::url, url);
    const std::shared_ptr<CancelToken> token = round->token();
    const Result<Profile> done = co_await hooks.downloadProfile(withUrl, token);
    if (done.isError()) {
        log(QStringLiteral("使用订阅URL更新失败: ") + done.message);
        // Made readable before the comparison, so that two addresses failing for the same cause
        // leave one entry and no address token is shown.
        const QString reason = readableReason(round->failure(done.message));
        if (!reason.isEmpty() && !reasons->contains(reason)) reasons->append(reason);
        co_return std::nullopt;
    }
    log(QStringLiteral("使用订阅URL更新成功"));
    // As in updateSubscriptionProfile(), the profile is stored under the replaced address,
    // whichever one answered.
    const QString moved = hooks.replaceUrl(url);
    if (!moved.isEmpty() && moved != url) co_return done.data->with(&Profile::url, moved);
    co_return *done.data;
}

// After a fixed text that says every address failed: why they did.
QString withReasons(const QString &text, const QStringList &reasons)
{
    return reasons.isEmpty() ? text : text + QStringLiteral(": ") + reasons.join(QStringLiteral("; "));
}

// The failure of the apply comes back for the caller's own message; a
// profile not stored (signed out meanwhile) comes back as kNotStored.
const QString kNotStored = QStringLiteral("not stored: signed out");

// Stores the profile, makes it current, applies it and announces success. Errors are returned and
// not shown, so the caller can put its own words in front; kNotStored means that it should stay
// silent.
QCoro::Task<Result<Unit>> applyAndReport(SubscriptionCheck::Hooks hooks, Profile profile, Message message,
                                         std::function<bool()> mounted, std::optional<QString> successText)
{
    if (!hooks.setProfile(profile)) co_return Result<Unit>::error(kNotStored);
    currentProfileIdProvider.set(SubscriptionCheck::kProfileId);
    co_await sleepFor(100);
    const SubscriptionCheck::Applied outcome = co_await hooks.applyProfileSilently();
    const Result<Unit> applied = outcome.result;
    if (applied.isError()) co_return applied;
    co_await sleepFor(200);
    // The sheet may have been closed during the waits; the result is returned all the same.
    if (mounted())
        message(successText.value_or(localized(&AppLocalizations::updateNodeSubscriptionSuccess,
                                               "Node subscription updated successfully")),
                success);
    co_return applied;
}

// A new profile has an empty address, which is how the renewal recognises that nothing was saved
// before.
Profile storedOrNew()
{
    const std::optional<Profile> stored = getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId);
    return stored ? *stored : newSubscriptionProfile(QString());
}

} // namespace

// True means that the matter is settled: a message was given, or the sheet closed or the account
// signed out and none is due. False leaves it to the caller to say that the renewal failed.
QCoro::Task<bool> renewSubscription(SubscriptionCheck::Hooks hooks, Message message, std::function<bool()> mounted)
{
    if (!mounted()) co_return true;
    // Without a controller there is nobody to download or apply.
    if (!hooks.fetchSubscribeInfo || !hooks.downloadProfile || !hooks.applyProfileSilently || !hooks.setProfile)
        co_return false;
    message(localized(&AppLocalizations::updateNodeSubscription, "Updating node subscription..."), busy);
    // A sign-out ends the renewal where it stands, without a word: the
    // account it was for is gone.
    struct SignedOut {
        bool yes = false;
        std::shared_ptr<DownloadRound> round;
    };
    // Shared with the sign-out callback, which runs while this coroutine is suspended.
    const auto signedOut = std::make_shared<SignedOut>();
    // Lives in the coroutine frame, so the sign-out connection ends together with the renewal,
    // whichever return it takes.
    QObject whileRenewing;
    if (hooks.onSignOut)
        hooks.onSignOut(&whileRenewing, [signedOut] {
            // Set before the round is ended, because ending it can resume the renewal at once, and
            // fail() must already see the flag to stay silent. The round is null until the panel
            // has answered.
            signedOut->yes = true;
            if (signedOut->round) signedOut->round->end();
        });
    // The servers go through the core: without one, one is brought up first.
    if (hooks.bringCoreUp) {
        const Result<Unit> up = co_await hooks.bringCoreUp();
        if (signedOut->yes) co_return true;
        // Told already (the core's status message): the sheet says the renewal failed.
        if (up.isError() && up.message.isEmpty()) co_return false;
        if (up.isError()) {
            if (mounted()) message(QStringLiteral("更新配置失败: ") + up.message, error);
            co_return true;
        }
        // The new core began the load a sign-in left undone: one load, and
        // its outcome is this renewal's.
        const std::optional<Completer<bool>> reload = SubscriptionCheck::reloadUnderWay();
        if (reload) {
            const Completer<bool> running = *reload;
            // An empty result counts as not loaded. The message then comes from the failure the
            // reload recorded; if it recorded none, false is returned.
            const std::optional<bool> loaded = co_await running.wait();
            if (!mounted() || signedOut->yes) co_return true;
            const std::optional<SubscriptionFailure> failed = subscriptionFailureProvider.read();
            if (loaded.value_or(false))
                message(localized(&AppLocalizations::updateNodeSubscriptionSuccess, "Node subscription updated successfully"),
                        success);
            else if (failed)
                message(failed->text(), error);
            else
                co_return false;
            co_return true;
        }
    }
    const Result<SubscribeInfo> answer = co_await hooks.fetchSubscribeInfo();
    if (signedOut->yes) co_return true;
    // One deadline for every address the renewal tries.
    const auto round = std::make_shared<DownloadRound>(Request::downloadDeadlineMs);
    // From here on a sign-out also cancels the running download, and not just the steps that
    // follow it.
    signedOut->round = round;
    const std::shared_ptr<CancelToken> token = round->token();
    const Profile stored = storedOrNew();
    const QString saved = stored.url;
    // Captures by reference, which holds because it is called from this frame alone. It stays
    // quiet once the sheet is closed or the account has signed out.
    const auto fail = [&](const QString &text) {
        if (mounted() && !signedOut->yes) message(text, error);
    };

    // The panel gave no answer, but a saved address may still work, so the profile is refreshed
    // from it. If that fails as well, the message carries both reasons.
    if (answer.isError()) {
        const QString first = QStringLiteral("获取订阅信息失败: ") + answer.message;
        if (saved.isEmpty()) {
            fail(first);
            co_return true;
        }
        log(QStringLiteral("获取订阅信息失败，尝试使用本地配置更新: ") + saved);
        const Result<Profile> refreshed = co_await hooks.downloadProfile(stored, token);
        if (refreshed.isError()) {
            fail(first + QStringLiteral("，本地配置更新也失败: ") + readableReason(round->failure(refreshed.message)));
            co_return true;
        }
        const std::optional<QString> text = QStringLiteral("使用本地配置更新成功（网络请求失败）");
        const Result<Unit> applied = co_await applyAndReport(hooks, *refreshed.data, message, mounted, text);
        if (applied.isError() && applied.message != kNotStored)
            fail(first + QStringLiteral("，本地配置更新也失败: ") + readableReason(applied.message));
        co_return true;
    }

    const QString url = answer.data->subscribeUrl.value_or(QString());
    if (url.isEmpty()) {
        message(localized(&AppLocalizations::noFoundSubscription, "No found subscription"), error);
        co_return true;
    }

    std::optional<Profile> result;
    QStringList reasons;
    if (!saved.isEmpty()) {
        // Order of the attempts: the panel's address, its replacement, then the saved one. Each is
        // skipped once an earlier one has given a profile.
        result = co_await tryUrl(hooks, round, stored, url, &reasons);
        const QString movedUrl = hooks.replaceUrl(url);
        if (!result && !movedUrl.isEmpty() && movedUrl != url)
            result = co_await tryUrl(hooks, round, stored, movedUrl, &reasons);
        // With panel address A and replacement B, a saved C is tried only if its own replacement
        // is neither A nor B. So a saved address that differs from A just in the domain that
        // replaceUrl changes is not tried again.
        const QString movedSaved = hooks.replaceUrl(saved);
        if (!result && saved != url && movedSaved != url && movedSaved != movedUrl)
            result = co_await tryUrl(hooks, round, stored, saved, &reasons);
        if (!result) {
            fail(withReasons(QStringLiteral("更新配置失败: 无法使用任何URL更新配置"), reasons));
            co_return true;
        }
        const Result<Unit> applied = co_await applyAndReport(hooks, *result, message, mounted, std::nullopt);
        if (applied.isError() && applied.message != kNotStored)
            fail(QStringLiteral("更新配置失败: ") + readableReason(applied.message));
        co_return true;
    }

    // Nothing was saved, so there are two candidates at most: the panel's address and its
    // replacement.
    const Profile fresh = newSubscriptionProfile(url);
    result = co_await tryUrl(hooks, round, fresh, url, &reasons);
    if (!result) {
        const QString movedUrl = hooks.replaceUrl(url);
        result = co_await tryUrl(hooks, round, fresh, movedUrl, &reasons);
    }
    if (!result) {
        fail(withReasons(QStringLiteral("导入配置失败: 无法使用任何URL加载配置"), reasons));
        co_return true;
    }
    // The profile must exist before applyAndReport() sets and applies it. A refusal ends the
    // renewal without a message, as kNotStored does elsewhere.
    if (hooks.addProfile && !hooks.addProfile(*result)) co_return true;
    const Result<Unit> applied = co_await applyAndReport(hooks, *result, message, mounted, std::nullopt);
    if (applied.isError() && applied.message != kNotStored)
        fail(QStringLiteral("导入配置失败: ") + readableReason(applied.message));
    co_return true;
}

} // namespace renew
