/*
 * Reads the subscription answers and derives the traffic and expiry figures from the stored
 * fields. Sums are made in 128 bits and then held to the qint64 range, while shares are computed
 * in floating point.
 */
#include "models/panel/subscription.h"

#include "common/bounded.h"
#include "common/timer_source.h"

SubscribeInfo SubscribeInfo::fromJson(const QJsonObject &o)
{
    // An absent or odd plan never fails the subscription.
    const QJsonValue plan = o.value(QLatin1String("plan"));
    // The plan is taken out of a copy, so the strict reader never meets it; one that is no object
    // leaves the default plan.
    QJsonObject rest = o;
    rest.remove(QStringLiteral("plan"));
    SubscribeInfo r = fromJsonStrict(rest);
    if (plan.isObject()) r.plan = SubscriptionPlan::fromJson(plan.toObject());
    return r;
}

bool SubscribeInfo::isExpired() const
{
    // Whole seconds: with expiredAt 1, 1999 ms gives 1 and is not yet expired, 2000 ms is.
    return isExpiredAt(TimerSource::current().nowMs() / 1000);
}

double SubscribeInfo::usagePercentage() const
{
    return usedShare() * 100.0;
}

qint64 SubscribeInfo::usedTraffic() const
{
    return bounded::held(__int128(u) + d);
}

qint64 SubscribeInfo::remainingTraffic() const
{
    // Allowance 100 with u 80 and d 30 gives -10.
    return bounded::held(__int128(transferEnable) - u - d);
}

double SubscribeInfo::usedShare() const
{
    if (transferEnable == 0) return 0.0;
    return (double(u) + double(d)) / double(transferEnable);
}

SubscribeResponse SubscribeResponse::fromJson(const QJsonObject &body)
{
    const QJsonValue data = body.value(QLatin1String("data"));
    return SubscribeResponse{data.isObject() ? SubscribeInfo::fromJson(data.toObject()) : SubscribeInfo::empty()};
}

UserInfoResponse UserInfoResponse::fromJson(const QJsonObject &o)
{
    return UserInfoResponse{paneljson::required<UserInfo>(o, "data")};
}

qint64 TrafficLog::total() const
{
    return bounded::held(__int128(u) + d);
}
