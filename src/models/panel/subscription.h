#pragma once
// What the panel reports about the signed-in user: the subscription, the
// account and the daily traffic records. Traffic in bytes, money in cents,
// times in Unix seconds.

#include "models/panel/panel_json.h"

struct SubscriptionPlan {
#define SUBSCRIPTION_PLAN_FIELDS(F)                                   \
    F(qint64, id, "id", 0)                                            \
    F(QString, name, "name", QStringLiteral("未知套餐"))              \
    F(std::optional<qint64>, monthPrice, "month_price", std::nullopt)
    DOVRIN_RECORD(SubscriptionPlan, SUBSCRIPTION_PLAN_FIELDS)
#undef SUBSCRIPTION_PLAN_FIELDS
};

struct SubscribeInfo {
#define SUBSCRIBE_INFO_FIELDS(F)                                        \
    F(std::optional<qint64>, expiredAt, "expired_at", std::nullopt)    \
    F(qint64, u, "u", 0)                                                \
    F(qint64, d, "d", 0)                                                \
    F(qint64, transferEnable, "transfer_enable", 0)                     \
    F(SubscriptionPlan, plan, "plan", {})                               \
    F(std::optional<QString>, subscribeUrl, "subscribe_url", std::nullopt) \
    F(std::optional<qint64>, resetDay, "reset_day", std::nullopt)
    DOVRIN_RECORD_CUSTOM_READER(SubscribeInfo, SUBSCRIBE_INFO_FIELDS)
#undef SUBSCRIBE_INFO_FIELDS

    static SubscribeInfo empty() { return SubscribeInfo(); }
    // Expired once the current second is past the expiry time.
    bool isExpired() const;
    bool isExpiredAt(qint64 nowSeconds) const { return expiredAt && nowSeconds > *expiredAt; }
    // Not rounded or capped: above 100 when the traffic is overdrawn.
    double usagePercentage() const;
    // u + d, and what is left of the allowance (negative when the traffic is
    // overdrawn); held to the integer range, which figures from the panel
    // may pass together.
    qint64 usedTraffic() const;
    qint64 remainingTraffic() const;
    // (u + d) ÷ transferEnable in floating point; 0 without an allowance.
    double usedShare() const;
};

struct SubscribeResponse {
    SubscribeInfo data;
    bool operator==(const SubscribeResponse &) const = default;
    // The whole answer body; a "data" that is no object gives the empty record.
    static SubscribeResponse fromJson(const QJsonObject &body);
};

struct UserInfo {
#define USER_INFO_FIELDS(F)                                  \
    F(QString, email, "email", {})                           \
    F(qint64, balance, "balance", 0)                         \
    F(qint64, commissionBalance, "commission_balance", 0)
    DOVRIN_RECORD(UserInfo, USER_INFO_FIELDS)
#undef USER_INFO_FIELDS
};

struct UserInfoResponse {
#define USER_INFO_RESPONSE_FIELDS(F) F(UserInfo, data, "data", {})
    DOVRIN_RECORD_CUSTOM_READER(UserInfoResponse, USER_INFO_RESPONSE_FIELDS)
#undef USER_INFO_RESPONSE_FIELDS
};

struct TrafficLog {
#define TRAFFIC_LOG_FIELDS(F)                                   \
    F(qint64, u, "u", 0)                                        \
    F(qint64, d, "d", 0)                                        \
    F(qint64, recordAt, "record_at", 0)                         \
    F(QString, serverRate, "server_rate", QStringLiteral("1.0"))
    DOVRIN_RECORD(TrafficLog, TRAFFIC_LOG_FIELDS)
#undef TRAFFIC_LOG_FIELDS

    // u + d, held to the integer range.
    qint64 total() const;
};
