#pragma once
// The rules of the sign-in, registration and password pages as pure
// functions: what the remembered values fill in, what a sign-in stores,
// the retry schedule, the field checks, invite links and the customer
// service address from the remote configuration.

#include <QString>
#include <optional>
#include <variant>

namespace account {

// Stored keys: the flags in the preference file, the texts in the
// credential store.
inline const QString kAutoLogin = QStringLiteral("autoLogin");
inline const QString kRememberAccount = QStringLiteral("rememberAccount");
inline const QString kHasLoggedInBefore = QStringLiteral("hasLoggedInBefore");
inline const QString kEmail = QStringLiteral("email");
inline const QString kPassword = QStringLiteral("password");

struct Remembered {
    bool autoLogin = false;
    bool rememberAccount = false;
    bool hasLoggedInBefore = false;
    QString email;
    QString password;
    bool operator==(const Remembered &) const = default;
};

// What the sign-in form starts with.
struct FormStart {
    QString email;
    QString password;
    bool autoLoginTicked = false;
    bool rememberTicked = false;
    // Automatic sign-in may be tried on this page.
    bool autoLoginPossible = false;
    bool operator==(const FormStart &) const = default;
};
FormStart formStart(const Remembered &stored);

// What a sign-in stores for the ticked option (at most one is ticked).
// hasLoggedInBefore is left to the caller.
Remembered toRemember(bool autoLoginTicked, bool rememberTicked, const QString &email, const QString &password);

// Seconds before automatic retry number retryCount + 1: 2, 4, 8, 16, 32.
int retryDelaySeconds(int retryCount);
inline constexpr int kMaxRetries = 5;

// A failure text as the pages show it: every "Exception: " removed.
QString shownError(QString text);

// Field checks: none when valid, else the message key.
std::optional<QString> checkRegisterEmail(const QString &text, bool hasSuffixes);
std::optional<QString> checkRegisterPassword(const QString &text);
std::optional<QString> checkNewPassword(const QString &text);
std::optional<QString> checkRepeatedPassword(const QString &text, const QString &newPassword);

// The address a registration uses: with a selected suffix the local part
// (before the first "@", trimmed) followed by the suffix, else the trimmed
// text.
QString composeEmail(const QString &text, const std::optional<QString> &suffix);
// The local part that composeEmail keeps.
QString localPart(const QString &text);

// The invite code carried by a link ("...#/register?code=X" or an ordinary
// "?code=X"), or none.
std::optional<QString> extractInviteCode(const QString &text);

// The customer-service chat named by the remote configuration's "crisp".
struct CrispChat {
    QString websiteId;
};
struct ChatwootChat {
    QString baseUrl;
    QString websiteToken;
};
struct SalesmartlyChat {
    QString address;
};
using ChatTarget = std::variant<CrispChat, ChatwootChat, SalesmartlyChat>;
// The chat, or the message key of the format error. Addresses are taken
// only over http(s) with a host, and a Chatwoot token only of letters,
// digits, "_", "-" and "/".
std::variant<ChatTarget, QString> parseChatTarget(const QString &crisp);

} // namespace account
