/*
 * Drives the sign-in page from loading to the signedIn signal, with m_state as the single record
 * that the steps share and update as the way they change it. Automatic sign-in needs both the
 * loaded credentials and a panel host, which can arrive in either order, so it is requested after
 * each and its own guards let one attempt through. A failed configuration check starts a countdown
 * that leads back to loadConfig until the retries run out. The object may be destroyed during a
 * co_await, so the coroutines hold a QPointer and test it before touching members again.
 */
#include "common/account/sign_in_flow.h"

#include "common/account/remembered.h"
#include "common/common_print.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/preferences.h"
#include "common/timer_source.h"
#include "controller.h"
#include "l10n/app_localizations.h"
#include "providers/app.h"
#include "state.h"

namespace {
bool hasPanelHost()
{
    return !ConfigService::apiBaseUrl().value_or(QString()).isEmpty();
}

QString storeFailure(const QString &reason)
{
    return appLocalizations().keyringSaveFailed(reason);
}
} // namespace

SignInFlow::SignInFlow(QObject *parent) : QObject(parent) {}

SignInFlow::~SignInFlow()
{
    // The pending step captures this, so it must not outlive the object.
    if (m_retryTimer) m_retryTimer->cancel();
}

QCoro::Task<> SignInFlow::start()
{
    QPointer<SignInFlow> self(this);
    // The token first: the credentials step decides on the automatic
    // sign-in and needs to know whether one is held.
    co_await apiService().loadSavedToken();
    if (!self) co_return;
    co_await loadSavedCredentials();
    if (!self) co_return;
    co_await loadConfig(false);
}

QCoro::Task<> SignInFlow::loadSavedCredentials()
{
    QPointer<SignInFlow> self(this);
    const Result<account::Remembered> stored = co_await account::loadRemembered(apiService().credentials());
    if (!self) co_return;
    if (stored.isError()) {
        commonPrint().log(QStringLiteral("读取保存的登录信息失败: ") + stored.message);
        // A failed read still counts as loaded, and the automatic sign-in as settled, so the page
        // goes on with an empty form.
        update([](SignInState &s) {
            s.credentialsLoaded = true;
            s.autoLoginAttempted = true;
        });
        co_return;
    }
    const account::FormStart form = account::formStart(*stored.data);
    if (!form.email.isEmpty() || !form.password.isEmpty()) Q_EMIT formFilled(form.email, form.password);
    update([&form](SignInState &s) {
        s.autoLoginSelected = form.autoLoginTicked;
        s.rememberSelected = form.rememberTicked;
        s.credentialsLoaded = true;
        // Stored values that cannot support an automatic sign-in settle it now; later requests
        // then return at the first guard.
        if (!form.autoLoginPossible) s.autoLoginAttempted = true;
    });
    // Not awaited: the attempt runs alongside the loadConfig that start calls next. Without a host
    // yet, the request is left to loadConfig's success path.
    if (hasPanelHost()) checkAndAttemptAutoLogin();
}

QCoro::Task<> SignInFlow::loadConfig(bool isManualRetry)
{
    if (m_state.isLoadingConfig) co_return;
    QPointer<SignInFlow> self(this);
    if (isManualRetry) {
        // Clearing the count gives a manual check the full series of retries again, beginning with
        // 2 seconds.
        update([](SignInState &s) {
            s.retryCount = 0;
            s.isAutoRetrying = false;
            s.countdown.reset();
        });
    }
    update([](SignInState &s) {
        s.isLoadingConfig = true;
        s.configReady = false;
        s.errorMsg.reset();
    });
    const bool available = co_await configService().checkAvailability();
    if (!self) co_return;
    if (available) {
        update([](SignInState &s) {
            s.showConfigRetry = false;
            s.configReady = true;
            s.retryCount = 0;
            s.isAutoRetrying = false;
            s.countdown.reset();
            s.isLoadingConfig = false;
        });
        checkAndAttemptAutoLogin();
        co_return;
    }
    const QString message = configErrorMessage();
    update([&message](SignInState &s) {
        s.errorMsg = message;
        s.showConfigRetry = true;
        s.configReady = false;
        s.isLoadingConfig = false;
    });
    // Comes after the update because scheduleRetry extends the errorMsg just set once the retries
    // are used up.
    scheduleRetry();
}

QString SignInFlow::configErrorMessage() const
{
    const std::optional<QString> kind = configService().lastErrorType();
    // An empty kind equals neither constant and ends at the general text below.
    if (kind == configtext::configError) return appLocalizations().cannotGetConfig();
    if (kind == configtext::apiHostError) return appLocalizations().cannotConnectApiHost();
    return appLocalizations().cannotGetConfigError();
}

void SignInFlow::scheduleRetry()
{
    // A countdown is already running, for example when loadConfig was called directly during one;
    // a second would count in parallel.
    if (m_state.isAutoRetrying) return;
    // The first failure finds a count of 0 and waits 2 s, the fifth finds 4 and waits 32 s, and
    // the sixth finds 5 and stops here with the hint to retry by hand.
    if (m_state.retryCount >= account::kMaxRetries) {
        const QString text = m_state.errorMsg.value_or(QStringLiteral("加载失败"));
        update([&text](SignInState &s) {
            s.isAutoRetrying = false;
            s.countdown.reset();
            s.errorMsg = text + QStringLiteral("\n已达到最大重试次数，请手动重试");
        });
        return;
    }
    // Taken before the count is raised, so the first retry uses the delay for 0.
    const int delay = account::retryDelaySeconds(m_state.retryCount);
    update([delay](SignInState &s) {
        ++s.retryCount;
        s.isAutoRetrying = true;
        s.countdown = delay;
    });
    tick(delay);
}

// One step of the countdown, a second after the last.
void SignInFlow::tick(int remaining)
{
    // Each step arms a new one-second timer. For a delay of 2, the first firing shows 1 and calls
    // tick(1); the second finds 0 left and starts the check.
    m_retryTimer = TimerSource::current().singleShot(1000, this, [this, remaining] {
        m_retryTimer.reset();
        // A check that succeeded in the meantime clears this flag without touching the timer, so
        // the leftover step ends here.
        if (!m_state.isAutoRetrying) return;
        const int left = remaining - 1;
        if (left > 0) {
            update([left](SignInState &s) { s.countdown = left; });
            tick(left);
            return;
        }
        // isAutoRetrying has to be off before loadConfig, or scheduleRetry would return at once
        // after another failure and the series would stop. retryCount is kept so that the delays
        // go on growing.
        update([](SignInState &s) {
            s.countdown.reset();
            s.isAutoRetrying = false;
        });
        loadConfig(false);
    });
}

void SignInFlow::cancelAutoRetry()
{
    if (m_retryTimer) m_retryTimer->cancel();
    m_retryTimer.reset();
    update([](SignInState &s) {
        s.isAutoRetrying = false;
        s.countdown.reset();
    });
}

void SignInFlow::refresh()
{
    if (m_state.isLoadingConfig) return;
    // loadConfig(true) resets the retry state but not the timer, so the timer is cancelled first.
    if (m_state.isAutoRetrying) cancelAutoRetry();
    loadConfig(true);
}

void SignInFlow::setAutoLoginSelected(bool on)
{
    update([on](SignInState &s) {
        s.autoLoginSelected = on;
        // Only switching on clears the other option; switching off leaves both off.
        if (on) s.rememberSelected = false;
    });
}

void SignInFlow::setRememberSelected(bool on)
{
    update([on](SignInState &s) {
        s.rememberSelected = on;
        if (on) s.autoLoginSelected = false;
    });
}

void SignInFlow::toggleObscurePassword()
{
    update([](SignInState &s) { s.obscurePassword = !s.obscurePassword; });
}

QCoro::Task<> SignInFlow::checkAndAttemptAutoLogin()
{
    // isAutoLoggingIn stops an overlapping attempt while the token check is awaited, and
    // autoLoginAttempted stops a repeat after it.
    if (!m_state.credentialsLoaded || m_state.isAutoLoggingIn || m_state.autoLoginAttempted) co_return;
    QPointer<SignInFlow> self(this);
    update([](SignInState &s) {
        s.isAutoLoggingIn = true;
        s.autoLoginRetryOffered = false;
    });
    // Reads the stored flag and not the tick box, so changing the box on this page does not affect
    // the attempt.
    const bool wanted = preferences().getBool(account::kAutoLogin).value_or(false);
    bool signedIn = false;
    if (wanted && apiService().token() && hasPanelHost()) {
        const ApiService::TokenCheck check = co_await apiService().checkSavedToken();
        if (!self) co_return;
        switch (check.outcome) {
        case ApiService::TokenCheck::Outcome::valid: signedIn = true; break;
        case ApiService::TokenCheck::Outcome::rejected:
            // Only the panel's own "not signed in" costs the saved sign-in.
            co_await apiService().clearSavedToken();
            if (!self) co_return;
            break;
        // The token stays in place here, which is what lets retryAutoLogin try again with it.
        case ApiService::TokenCheck::Outcome::unanswered: {
            const QString message = account::shownError(check.message);
            update([&message](SignInState &s) {
                s.errorMsg = message;
                s.autoLoginRetryOffered = true;
            });
            break;
        }
        }
    }
    // Reached also when no attempt was made because the flag, token or host was absent; that
    // settles the matter too.
    update([](SignInState &s) {
        s.isAutoLoggingIn = false;
        s.autoLoginAttempted = true;
    });
    if (signedIn) enterApplication();
}

void SignInFlow::retryAutoLogin()
{
    if (!m_state.autoLoginRetryOffered || m_state.isAutoLoggingIn) return;
    // autoLoginAttempted must be cleared first, or the guard in checkAndAttemptAutoLogin would end
    // the new attempt.
    update([](SignInState &s) {
        s.autoLoginAttempted = false;
        s.autoLoginRetryOffered = false;
        s.errorMsg.reset();
    });
    checkAndAttemptAutoLogin();
}

QCoro::Task<> SignInFlow::login(QString email, QString password)
{
    if (m_state.isAutoLoggingIn || m_state.isLoading) co_return;
    QPointer<SignInFlow> self(this);
    update([](SignInState &s) {
        s.isLoading = true;
        s.errorMsg.reset();
        s.autoLoginRetryOffered = false;
    });
    std::optional<QString> failure;
    // Asks the service directly instead of through loadConfig, so a failure here starts no
    // countdown and leaves the retry count alone.
    if (!hasPanelHost()) {
        const bool available = co_await configService().checkAvailability();
        if (!self) co_return;
        if (!available) failure = QStringLiteral("无法连接API服务器，请点击右上角刷新按钮重试");
    }
    if (!failure) {
        const Result<QJsonObject> result = co_await apiService().login(email, password);
        if (!self) co_return;
        if (result.isError()) failure = result.message;
    }
    if (failure) {
        const QString message = account::shownError(*failure);
        update([&message](SignInState &s) {
            s.errorMsg = message;
            s.isLoading = false;
        });
        co_return;
    }
    // Set here because storeRemembered leaves this flag out.
    preferences().setBool(account::kHasLoggedInBefore, true);
    // The boxes are read after the panel has accepted the sign-in, so a change made while waiting
    // is what gets stored.
    const account::Remembered values =
        account::toRemember(m_state.autoLoginSelected, m_state.rememberSelected, email, password);
    const VoidResult stored = co_await account::storeRemembered(apiService().credentials(), values);
    if (!self) co_return;
    if (stored.isError()) {
        commonPrint().log(QStringLiteral("保存登录信息失败: ") + stored.message);
        Q_EMIT notice(storeFailure(stored.message));
    }
    update([](SignInState &s) { s.isLoading = false; });
    enterApplication();
}

void SignInFlow::enterApplication()
{
    if (globalState().hasAppController()) globalState().appController()->updateTray();
    // Set before the signal, so its receivers already find the dashboard as the current page.
    currentPageLabelProvider.set(PageLabel::dashboard);
    Q_EMIT signedIn();
}
