#pragma once
// The sign-in page's state and flow, apart from its widgets: the check
// that the remote configuration and a panel host are there (retried by
// itself 2, 4, 8, 16 and 32 s apart with a countdown), the remembered
// values, the automatic sign-in with the saved token and the sign-in with
// e-mail and password. The page draws the state and validates the form.

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/account/account_rules.h"

class TimerHandle;

struct SignInState {
    bool isLoading = false;        // a sign-in started by the user runs
    bool isLoadingConfig = false;  // an availability check runs
    bool showConfigRetry = true;   // the refresh area is shown
    bool obscurePassword = true;
    bool autoLoginSelected = false;
    bool rememberSelected = false;
    std::optional<QString> errorMsg;
    bool isAutoLoggingIn = false;
    bool autoLoginAttempted = false; // settled for this page
    bool configReady = false;
    bool credentialsLoaded = false;
    int retryCount = 0;
    bool isAutoRetrying = false;
    std::optional<int> countdown;
    // The automatic sign-in got no answer (time-out, network, server
    // error): everything is kept and the error box offers to try again.
    bool autoLoginRetryOffered = false;
    bool operator==(const SignInState &) const = default;
};

class SignInFlow : public QObject {
    Q_OBJECT
public:
    explicit SignInFlow(QObject *parent = nullptr);
    ~SignInFlow() override;

    const SignInState &state() const { return m_state; }

    // Loads the token and the remembered values, then checks the panel.
    QCoro::Task<> start();
    // The refresh button: stops a countdown and checks at once.
    void refresh();
    // One availability check; a manual one starts the retry count again.
    QCoro::Task<> loadConfig(bool isManualRetry = false);
    // The option boxes exclude each other.
    void setAutoLoginSelected(bool on);
    void setRememberSelected(bool on);
    void toggleObscurePassword();
    // The sign-in with the form's texts, which the page has validated.
    QCoro::Task<> login(QString email, QString password);
    // Tries the automatic sign-in again after it got no answer.
    void retryAutoLogin();

Q_SIGNALS:
    void changed();
    // The remembered e-mail and password for the form.
    void formFilled(const QString &email, const QString &password);
    // Signed in: the page leaves for the home page.
    void signedIn();
    // A short notice for the user (the remembered values could not be stored).
    void notice(const QString &text);

private:
    template <class F>
    void update(F &&change)
    {
        SignInState next = m_state;
        change(next);
        if (next == m_state) return;
        m_state = std::move(next);
        Q_EMIT changed();
    }
    QCoro::Task<> loadSavedCredentials();
    QCoro::Task<> checkAndAttemptAutoLogin();
    void scheduleRetry();
    void tick(int remaining);
    void cancelAutoRetry();
    QString configErrorMessage() const;
    void enterApplication();

    SignInState m_state;
    std::shared_ptr<TimerHandle> m_retryTimer;
};
