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

class System {
public:
    struct Hooks {
        std::function<QString()> corePath;
        // The administrator password dialog; none when dismissed.
        std::function<QCoro::Task<std::optional<QString>>()> askAdminPassword;
        std::function<QCoro::Task<>()> hideWindow;
        std::function<void()> closeWindow;
    };

    explicit System(Hooks hooks);
    void setAdminPasswordPrompt(std::function<QCoro::Task<std::optional<QString>>()> prompt)
    {
        m_hooks.askAdminPassword = std::move(prompt);
    }

    QCoro::Task<int> version() { co_return 0; }
    QCoro::Task<bool> checkIsAdmin();
    // none: already authorised; success: chown and chmod both succeeded;
    // error: the dialog was dismissed or a command failed.
    QCoro::Task<AuthorizeCode> authorizeCore();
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
