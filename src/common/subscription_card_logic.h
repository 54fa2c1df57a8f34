#pragma once
// What the user subscription card shows, as pure functions of the panel's
// records and the current time (milliseconds since the epoch).

#include <QString>
#include <optional>

#include "models/panel/subscription.h"

namespace subcard {

// Whole days from now to the expiry, rounded toward zero; 0 without one.
qint64 daysLeft(const std::optional<SubscribeInfo> &info, qint64 nowMs);
// An expiry 0 to 5 whole days ahead.
bool isExpiringSoon(const std::optional<SubscribeInfo> &info, qint64 nowMs);
// At least a whole day past the expiry.
bool isExpiredForCard(const std::optional<SubscribeInfo> &info, qint64 nowMs);
bool hasPlan(const std::optional<SubscribeInfo> &info);
// A plan still running whose traffic is at least 80 % used.
bool isResetWanted(const std::optional<SubscribeInfo> &info, qint64 nowMs);
// Used / total clamped to 0..1; 0 when the total is below 1.
double usageRatio(const std::optional<SubscribeInfo> &info);

enum class ButtonKind { none, buyPlan, alreadyExpired, todayExpired, remainingDays, buyReset, renewPlan };
struct ActionButton {
    ButtonKind kind = ButtonKind::none;
    qint64 days = 0;   // for remainingDays
    bool error = false; // error container colours
    bool operator==(const ActionButton &) const = default;
};
ActionButton actionButton(const std::optional<SubscribeInfo> &info, qint64 nowMs);

// The local part cut to its first letter: "a****e.com" for "alice@example.com".
QString maskEmail(const QString &email);
// "1.50 GB / 100.00 GB".
QString trafficText(qint64 usedBytes, qint64 totalBytes);

// An expiry ahead that no calendar date holds counts as none.
enum class ExpiryKind { infinite, expired, date };
ExpiryKind expiryKind(const std::optional<qint64> &expiredAt, qint64 nowMs);
// The local date as year-MM-dd; empty past the dates a calendar holds.
QString expiryDate(qint64 expiredAtSeconds);

// A failure text as the card shows it: "Exception: " removed, known
// kinds replaced by their fixed texts (the card's Chinese ones unless
// others are given).
struct PlanDetailFailureTexts {
    QString timeout = QStringLiteral("网络连接超时，请检查网络后重试");
    QString socket = QStringLiteral("网络连接失败，请检查网络设置");
    QString signedOut = QStringLiteral("登录状态已过期，请重新登录");
};
QString planDetailFailureText(const QString &failure, const PlanDetailFailureTexts &texts = {});

} // namespace subcard
