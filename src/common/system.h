#pragma once
// Small platform services: the version, whether the core may open a TUN
// device (owned by root with the set-user-id bit) and granting it, and the
// application's "back" and "exit".

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "enum/enums.h"

namespace platform {

// Owner uid 0 and the set-user-id bit, read with stat(2); a missing file is
// false.
bool isOwnedByRootWithSetUid(const QString &path);

// What the authorisation came to, and why when it failed: the tool's own
// last words, or empty when the password question was dismissed.
struct AuthorizeOutcome {
    AuthorizeOutcome(AuthorizeCode c = AuthorizeCode::error, QString why = {}) : code(c), reason(std::move(why)) {}
    AuthorizeCode code;
    QString reason;
    bool dismissed = false;
};

class System {
public:
    struct Hooks {
        std::function<QString()> corePath;
        // The administrator password dialog; none when dismissed.
        std::function<QCoro::Task<std::optional<QString>>()> askAdminPassword;
        std::function<QCoro::Task<>()> hideWindow;
        std::function<void()> closeWindow;
        // Whether the desktop shows tray icons; without a probe it does.
        std::function<bool()> trayHostPresent;
        std::function<QCoro::Task<>()> minimizeWindow;
    };

    // The longest a sudo run may take (a password typed, a slow PAM module);
    // past it sudo is ended and the authorisation fails.
    static constexpr qint64 kSudoLimitMs = 30'000;

    explicit System(Hooks hooks);
    void setAdminPasswordPrompt(std::function<QCoro::Task<std::optional<QString>>()> prompt)
    {
        m_hooks.askAdminPassword = std::move(prompt);
    }
    void setTrayHostProbe(std::function<bool()> probe) { m_hooks.trayHostPresent = std::move(probe); }

    QCoro::Task<int> version() { co_return 0; }
    QCoro::Task<bool> checkIsAdmin();
    // none: already authorised; success: chown and chmod both succeeded;
    // error: a command failed, or the question was dismissed (then nothing
    // ran).
    QCoro::Task<AuthorizeCode> authorizeCore();
    // passwordGiven is called once the password is in, before sudo runs.
    QCoro::Task<AuthorizeOutcome> authorizeCoreWithReason(std::function<void()> passwordGiven = {});
    // Hides the window to the tray; where the desktop has no tray to bring
    // it back from, minimises it instead.
    QCoro::Task<> back();
    QCoro::Task<> exit();

private:
    Hooks m_hooks;
};

System &system();

// The embedded web view of the customer-service pages is always present on
// this desktop; the answer is cached like on platforms where it is probed.
class WebView2Checker {
public:
    QCoro::Task<bool> isWebView2Available()
    {
        if (!m_available) m_available = true;
        co_return *m_available;
    }

private:
    std::optional<bool> m_available;
};

} // namespace platform
