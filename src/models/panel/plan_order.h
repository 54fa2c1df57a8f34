/*
 * Declares the records for the plans on offer and for the user's orders, with a response wrapper
 * around a list of each. Every record lists its fields once in a macro, which is handed to a
 * DOVRIN macro and then undefined. An Order holds a whole Plan by value and uses
 * Plan::placeholder() as that field's default, so Plan has to be declared first. Plan and the two
 * wrappers have their readers in the source file, while Order has no handwritten one there.
 */
#pragma once
// The plan catalogue and the user's orders. Prices and amounts in cents,
// times in Unix seconds, a plan's traffic in gigabytes.

#include "models/panel/panel_json.h"

// One plan of the catalogue. The optional fields keep "not sent" apart from 0, which matters most
// for the prices: none means that the period has no price, 0 that its price is zero.
struct Plan {
// Each row gives the type, member, JSON key and default. Adding a row is not enough to load or
// save a field: fromJson and toJson in the source file list the keys themselves and need the same
// addition. The flags show and renew are int here, though toJson writes them as booleans.
#define PLAN_FIELDS(F)                                                           \
    F(qint64, id, "id", 0)                                                       \
    F(qint64, groupId, "group_id", 0)                                            \
    F(std::optional<qint64>, transferEnable, "transfer_enable", std::nullopt)    \
    F(std::optional<qint64>, deviceLimit, "device_limit", std::nullopt)          \
    F(QString, name, "name", {})                                                 \
    F(std::optional<qint64>, speedLimit, "speed_limit", std::nullopt)            \
    F(int, show, "show", 0)                                                      \
    F(std::optional<qint64>, sort, "sort", std::nullopt)                         \
    F(int, renew, "renew", 0)                                                    \
    F(std::optional<QString>, content, "content", std::nullopt)                  \
    F(std::optional<qint64>, monthPrice, "month_price", std::nullopt)            \
    F(std::optional<qint64>, quarterPrice, "quarter_price", std::nullopt)        \
    F(std::optional<qint64>, halfYearPrice, "half_year_price", std::nullopt)     \
    F(std::optional<qint64>, yearPrice, "year_price", std::nullopt)              \
    F(std::optional<qint64>, twoYearPrice, "two_year_price", std::nullopt)       \
    F(std::optional<qint64>, threeYearPrice, "three_year_price", std::nullopt)   \
    F(std::optional<qint64>, onetimePrice, "onetime_price", std::nullopt)        \
    F(std::optional<qint64>, resetPrice, "reset_price", std::nullopt)            \
    F(std::optional<qint64>, resetTrafficMethod, "reset_traffic_method", std::nullopt) \
    F(std::optional<qint64>, capacityLimit, "capacity_limit", std::nullopt)      \
    F(qint64, createdAt, "created_at", 0)                                        \
    F(qint64, updatedAt, "updated_at", 0)
    // Plan declares its own fromJson and toJson below because its lenient integers and its flags
    // need rules of their own.
    DOVRIN_VALUE(Plan, PLAN_FIELDS)
#undef PLAN_FIELDS

    // Lenient integers and flags; "name" must be a text.
    static Plan fromJson(const QJsonObject &o);
    // "show" and "renew" as booleans.
    QJsonObject toJson() const;
    // The plan of an order that carries none.
    static Plan placeholder();
};

// The answer that carries the catalogue, as a list of plans under "data".
struct PlanResponse {
// The empty default serves a record built in code; when reading, fromJson requires the key.
#define PLAN_RESPONSE_FIELDS(F) F(QList<Plan>, data, "data", {})
    // The reader is written by hand in the source file and fills the record by position, so a
    // field added before data would break it.
    DOVRIN_RECORD_CUSTOM_READER(PlanResponse, PLAN_RESPONSE_FIELDS)
#undef PLAN_RESPONSE_FIELDS
};

using OrderIdList = std::optional<QList<qint64>>;

// One order of the user, with the plan it is for. The ids of the related user, coupon and payment
// are optional, so an order without them is not confused with one that refers to id 0.
struct Order {
// The surplus order ids are an optional list, so none and an empty list remain two different
// states. The plan's default is a placeholder with a visible name, so code that shows an order can
// use its plan without testing for one.
#define ORDER_FIELDS(F)                                                                \
    F(std::optional<qint64>, inviteUserId, "invite_user_id", std::nullopt)             \
    F(qint64, planId, "plan_id", 0)                                                    \
    F(std::optional<qint64>, couponId, "coupon_id", std::nullopt)                      \
    F(std::optional<qint64>, paymentId, "payment_id", std::nullopt)                    \
    F(qint64, type, "type", 0)                                                         \
    F(QString, period, "period", {})                                                   \
    F(QString, tradeNo, "trade_no", {})                                                \
    F(std::optional<QString>, callbackNo, "callback_no", std::nullopt)                 \
    F(qint64, totalAmount, "total_amount", 0)                                          \
    F(std::optional<qint64>, handlingAmount, "handling_amount", std::nullopt)          \
    F(std::optional<qint64>, discountAmount, "discount_amount", std::nullopt)          \
    F(std::optional<qint64>, surplusAmount, "surplus_amount", std::nullopt)            \
    F(std::optional<qint64>, refundAmount, "refund_amount", std::nullopt)              \
    F(std::optional<qint64>, balanceAmount, "balance_amount", std::nullopt)            \
    F(OrderIdList, surplusOrderIds, "surplus_order_ids", std::nullopt)                 \
    F(qint64, status, "status", 0)                                                     \
    F(qint64, commissionStatus, "commission_status", 0)                                \
    F(qint64, commissionBalance, "commission_balance", 0)                              \
    F(std::optional<qint64>, actualCommissionBalance, "actual_commission_balance", std::nullopt) \
    F(std::optional<qint64>, paidAt, "paid_at", std::nullopt)                          \
    F(qint64, createdAt, "created_at", 0)                                              \
    F(qint64, updatedAt, "updated_at", 0)                                              \
    F(Plan, plan, "plan", Plan::placeholder())
    // Order uses a different macro from Plan and declares no reader or writer of its own, so the
    // field rows above are the one place here that states its keys and defaults.
    DOVRIN_RECORD(Order, ORDER_FIELDS)
#undef ORDER_FIELDS
};

// The counterpart of PlanResponse for orders, with the same rule that "data" must be present.
struct OrderResponse {
#define ORDER_RESPONSE_FIELDS(F) F(QList<Order>, data, "data", {})
    DOVRIN_RECORD_CUSTOM_READER(OrderResponse, ORDER_RESPONSE_FIELDS)
#undef ORDER_RESPONSE_FIELDS
};
