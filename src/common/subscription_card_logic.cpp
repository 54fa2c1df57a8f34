/*
 * Works out what the subscription card shows from the panel's record and a time given by the
 * caller. actionButton() tries the plan, expiry and usage checks in a fixed order and returns the
 * first that fits; the other functions give the usage bar, the expiry and the texts. The record
 * holds its expiry in seconds and now comes in milliseconds, so comparisons go through expiryMs().
 * Nothing is kept between calls, so answers agree only when given the same nowMs.
 */
#include "common/subscription_card_logic.h"

#include <QStringList>
#include <algorithm>

#include "common/unix_time.h"

namespace subcard {

namespace {
constexpr qint64 kDayMs = 86'400'000;

// The expiry in milliseconds, worked out wide: any second the panel sends
// has one, though not every one fits 64 bits.
__int128 expiryMs(qint64 expiredAtSeconds)
{
    return __int128(expiredAtSeconds) * 1000;
}
} // namespace

qint64 daysLeft(const std::optional<SubscribeInfo> &info, qint64 nowMs)
{
    if (!info || !info->expiredAt) return 0;
    // 36 hours ahead gives 1, 12 hours past gives 0 and 36 hours past gives -1. Dividing by a day
    // also brings the wide value back within 64 bits.
    return qint64((expiryMs(*info->expiredAt) - nowMs) / kDayMs); // truncates toward zero
}

bool isExpiringSoon(const std::optional<SubscribeInfo> &info, qint64 nowMs)
{
    if (!info || !info->expiredAt) return false;
    const qint64 days = daysLeft(info, nowMs);
    // 5 days and 23 hours still counts, as does the first day after the expiry, where daysLeft()
    // is 0.
    return days >= 0 && days <= 5;
}

bool isExpiredForCard(const std::optional<SubscribeInfo> &info, qint64 nowMs)
{
    return info && info->expiredAt && daysLeft(info, nowMs) < 0;
}

bool hasPlan(const std::optional<SubscribeInfo> &info)
{
    return info && info->plan.id != 0;
}

bool isResetWanted(const std::optional<SubscribeInfo> &info, qint64 nowMs)
{
    if (!hasPlan(info) || !info->expiredAt) return false;
    // Compares the exact instant, as daysLeft() would still give 0 an hour after the expiry.
    if (nowMs > expiryMs(*info->expiredAt)) return false;
    if (info->transferEnable <= 0) return false;
    return info->usedShare() >= 0.8;
}

double usageRatio(const std::optional<SubscribeInfo> &info)
{
    if (!info || info->transferEnable < 1) return 0;
    return std::clamp(info->usedShare(), 0.0, 1.0);
}

ActionButton actionButton(const std::optional<SubscribeInfo> &info, qint64 nowMs)
{
    // Comes first because the later branches read info without checking it.
    if (!hasPlan(info)) return {ButtonKind::buyPlan, 0, false};
    if (isExpiredForCard(info, nowMs)) return {ButtonKind::alreadyExpired, 0, true};
    if (isExpiringSoon(info, nowMs)) {
        const qint64 days = daysLeft(info, nowMs);
        if (days == 0) return {ButtonKind::todayExpired, 0, true};
        return {ButtonKind::remainingDays, days, true};
    }
    // Reached only with six or more whole days left, or no expiry, which isResetWanted() refuses.
    // With 85 % used, 10 days left gives buyReset, but 3 days left has already given
    // remainingDays.
    if (isResetWanted(info, nowMs)) return {ButtonKind::buyReset, 0, false};
    if (info->expiredAt && daysLeft(info, nowMs) > 5) return {ButtonKind::renewPlan, 0, false};
    // A plan without an expiry ends here, with no button.
    return {};
}

QString maskEmail(const QString &email)
{
    if (email.isEmpty()) return QString();
    const QStringList parts = email.split(QLatin1Char('@'));
    if (parts.size() != 2) return email;
    const QString first = parts[0].isEmpty() ? QString() : parts[0].left(1);
    const QStringList labels = parts[1].split(QLatin1Char('.'));
    QString last;
    QString rest;
    if (labels.size() >= 2) {
        if (!labels[0].isEmpty()) last = labels[0].right(1);
        rest = QStringLiteral(".") + labels.mid(1).join(QLatin1Char('.'));
    }
    return first + QStringLiteral("****") + last + rest;
}

QString trafficText(qint64 usedBytes, qint64 totalBytes)
{
    auto gb = [](qint64 bytes) { return QString::number(double(bytes) / 1073741824.0, 'f', 2) + QStringLiteral(" GB"); };
    return gb(usedBytes) + QStringLiteral(" / ") + gb(totalBytes);
}

ExpiryKind expiryKind(const std::optional<qint64> &expiredAt, qint64 nowMs)
{
    if (!expiredAt) return ExpiryKind::infinite;
    // Tested before the calendar check, so a time too far back for any date is expired, not
    // infinite.
    if (nowMs > expiryMs(*expiredAt)) return ExpiryKind::expired;
    // Ahead, and later than any date a calendar holds: no expiry to show.
    if (!unixtime::localMoment(*expiredAt)) return ExpiryKind::infinite;
    return ExpiryKind::date;
}

QString expiryDate(qint64 expiredAtSeconds)
{
    return unixtime::yearMonthDay(expiredAtSeconds);
}

QString planDetailFailureText(const QString &failure, const PlanDetailFailureTexts &texts)
{
    QString text = failure;
    text.remove(QStringLiteral("Exception: "));
    // Matched anywhere in the text, so a name wrapped in a longer message counts too; the first
    // match wins.
    if (text.contains(QLatin1String("TimeoutException"))) return texts.timeout;
    if (text.contains(QLatin1String("SocketException"))) return texts.socket;
    if (text.contains(QStringLiteral("未登录"))) return texts.signedOut;
    return text;
}

} // namespace subcard
