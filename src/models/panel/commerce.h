#pragma once
// The records of buying: a plan's detail, a coupon the panel accepted, an
// order's detail and a payment method. All amounts in cents.

#include <QJsonObject>
#include <optional>

#include "models/panel/panel_json.h"

struct PlanDetail {
#define PLAN_DETAIL_FIELDS(F)                                                  \
    F(qint64, id, "id", 0)                                                     \
    F(qint64, transferEnable, "transfer_enable", 0)                            \
    F(std::optional<qint64>, deviceLimit, "device_limit", std::nullopt)        \
    F(QString, name, "name", {})                                               \
    F(qint64, renew, "renew", 0)                                               \
    F(std::optional<qint64>, monthPrice, "month_price", std::nullopt)          \
    F(std::optional<qint64>, quarterPrice, "quarter_price", std::nullopt)      \
    F(std::optional<qint64>, halfYearPrice, "half_year_price", std::nullopt)   \
    F(std::optional<qint64>, yearPrice, "year_price", std::nullopt)            \
    F(std::optional<qint64>, twoYearPrice, "two_year_price", std::nullopt)     \
    F(std::optional<qint64>, threeYearPrice, "three_year_price", std::nullopt) \
    F(std::optional<qint64>, onetimePrice, "onetime_price", std::nullopt)      \
    F(std::optional<qint64>, resetPrice, "reset_price", std::nullopt)
    DOVRIN_VALUE(PlanDetail, PLAN_DETAIL_FIELDS)
#undef PLAN_DETAIL_FIELDS

    // Every integer read leniently (a bool 1/0, a number truncated, a
    // numeric text parsed); "name" takes the text form of any value.
    static PlanDetail fromJson(const QJsonObject &o);
    // The price stored under one of the panel's price keys ("month_price" …).
    std::optional<qint64> price(const QString &key) const;
};

struct Coupon {
#define COUPON_FIELDS(F)                   \
    F(QString, code, "code", {})           \
    F(QString, name, "name", {})           \
    F(qint64, type, "type", 0)             \
    F(qint64, value, "value", 0)
    DOVRIN_VALUE(Coupon, COUPON_FIELDS)
#undef COUPON_FIELDS

    static constexpr qint64 kAmountOff = 1;
    static constexpr qint64 kPercentOff = 2;

    // None when "limit_plan_ids" is present and not a list.
    static std::optional<Coupon> fromJson(const QJsonObject &o);
    // Never below 0; a type the client does not know leaves the price, and
    // so does a coupon whose result no price can hold.
    qint64 discountedPrice(qint64 price) const;
    // "-¥5.00" for an amount off, "8.5折" for a percentage off, else "".
    QString discountDescription() const;
};

struct OrderDetail {
#define ORDER_DETAIL_FIELDS(F)                                                 \
    F(qint64, type, "type", 0)                                                 \
    F(qint64, totalAmount, "total_amount", 0)                                  \
    F(std::optional<qint64>, handlingAmount, "handling_amount", std::nullopt)  \
    F(std::optional<qint64>, discountAmount, "discount_amount", std::nullopt)  \
    F(std::optional<qint64>, surplusAmount, "surplus_amount", std::nullopt)    \
    F(std::optional<qint64>, balanceAmount, "balance_amount", std::nullopt)    \
    F(qint64, status, "status", 0)
    DOVRIN_VALUE(OrderDetail, ORDER_DETAIL_FIELDS)
#undef ORDER_DETAIL_FIELDS

    // An order of this type changes the plan; the checkout asks first.
    static constexpr qint64 kChangePlan = 3;

    // None when "surplus_order_ids" is present and no list, or "plan"
    // present and no object.
    static std::optional<OrderDetail> fromJson(const QJsonObject &o);
};

struct PaymentMethod {
#define PAYMENT_METHOD_FIELDS(F)                                                       \
    F(qint64, id, "id", 0)                                                             \
    F(QString, name, "name", {})                                                       \
    F(std::optional<QString>, icon, "icon", std::nullopt)                              \
    F(std::optional<QString>, handlingFeeFixed, "handling_fee_fixed", std::nullopt)    \
    F(std::optional<QString>, handlingFeePercent, "handling_fee_percent", std::nullopt)
    DOVRIN_VALUE(PaymentMethod, PAYMENT_METHOD_FIELDS)
#undef PAYMENT_METHOD_FIELDS

    // The fees as the text form of whatever the panel sent.
    static PaymentMethod fromJson(const QJsonObject &o);
};

namespace paneljson {
// The readers of the order pages: an integer, a whole-valued number
// truncated, a decimal text parsed; none for anything else (bools too).
std::optional<qint64> safeParseInt(const QJsonValue &v);
// None for null or absent, else the value's text form.
std::optional<QString> safeParseString(const QJsonValue &v);
} // namespace paneljson
