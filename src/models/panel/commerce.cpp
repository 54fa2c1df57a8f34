/*
 * Turns the panel's JSON for plans, coupons, orders and payment methods into value records, and
 * works out what a coupon does to a price. Plans and coupons read integers with bools counted as 1
 * or 0; orders and payment methods go through safeParseInt, where a bool is no number. Coupon and
 * OrderDetail refuse an object over the shape of a key they do not store, while the other two give
 * a record for any object.
 */
#include "models/panel/commerce.h"

#include <QJsonArray>
#include <algorithm>

#include "common/bounded.h"
#include "common/money.h"

using paneljson::safeInt;
using paneljson::safeIntRequired;

namespace paneljson {

std::optional<qint64> safeParseInt(const QJsonValue &v)
{
    return safeInt(v, false);
}

std::optional<QString> safeParseString(const QJsonValue &v)
{
    // Tested before safeString, which would turn null into an empty text and hide that the value
    // was missing.
    if (v.isNull() || v.isUndefined()) return std::nullopt;
    return safeString(v);
}

} // namespace paneljson

PlanDetail PlanDetail::fromJson(const QJsonObject &o)
{
    // Keeps none for a missing or unreadable value, so a period without a price stays distinct
    // from one priced 0.
    auto opt = [&o](const char *key) { return safeInt(o.value(QLatin1String(key)), true); };
    PlanDetail p;
    p.id = safeIntRequired(o.value(QLatin1String("id")), true);
    p.transferEnable = safeIntRequired(o.value(QLatin1String("transfer_enable")), true);
    p.deviceLimit = opt("device_limit");
    p.name = paneljson::safeString(o.value(QLatin1String("name")));
    p.renew = safeIntRequired(o.value(QLatin1String("renew")), true);
    p.monthPrice = opt("month_price");
    p.quarterPrice = opt("quarter_price");
    p.halfYearPrice = opt("half_year_price");
    p.yearPrice = opt("year_price");
    p.twoYearPrice = opt("two_year_price");
    p.threeYearPrice = opt("three_year_price");
    p.onetimePrice = opt("onetime_price");
    p.resetPrice = opt("reset_price");
    return p;
}

// An unknown key and a known period without a price both give none, so the caller cannot tell them
// apart. A price added to the record needs its own line here.
std::optional<qint64> PlanDetail::price(const QString &key) const
{
    if (key == QLatin1String("month_price")) return monthPrice;
    if (key == QLatin1String("quarter_price")) return quarterPrice;
    if (key == QLatin1String("half_year_price")) return halfYearPrice;
    if (key == QLatin1String("year_price")) return yearPrice;
    if (key == QLatin1String("two_year_price")) return twoYearPrice;
    if (key == QLatin1String("three_year_price")) return threeYearPrice;
    if (key == QLatin1String("onetime_price")) return onetimePrice;
    if (key == QLatin1String("reset_price")) return resetPrice;
    return std::nullopt;
}

std::optional<Coupon> Coupon::fromJson(const QJsonObject &o)
{
    const QJsonValue limits = o.value(QLatin1String("limit_plan_ids"));
    // The list is only checked, not kept: Coupon has no field for it. Null passes as absent.
    if (!limits.isNull() && !limits.isUndefined() && !limits.isArray()) return std::nullopt;
    Coupon c;
    c.code = paneljson::safeString(o.value(QLatin1String("code")));
    c.name = paneljson::safeString(o.value(QLatin1String("name")));
    c.type = safeIntRequired(o.value(QLatin1String("type")), true);
    c.value = safeIntRequired(o.value(QLatin1String("value")), true);
    return c;
}

qint64 Coupon::discountedPrice(qint64 price) const
{
    // Never below 0. A result past the top of the range (a negative amount
    // or percentage off that no price can hold) takes nothing off, as a
    // value the reader could not read.
    const qint64 unchanged = std::max<qint64>(price, 0);
    if (type == kAmountOff) {
        // A price of 1000 with 300 off gives 700; with 1500 off the difference is -500 and becomes
        // 0.
        if (const std::optional<qint64> result = bounded::subtract(price, value)) return std::max<qint64>(*result, 0);
        // Reached when the difference does not fit. A positive value can only have pushed it past
        // the bottom, hence 0; a negative one past the top, hence the price as it was.
        return value > 0 ? 0 : unchanged;
    }
    if (type == kPercentOff) {
        // A price of 1999 with 15 percent off gives 1699.15, which rounds to 1699. A value above
        // 100 makes a positive price negative, which the next test turns into 0.
        const double exact = double(price) * (100.0 - double(value)) / 100.0;
        if (exact < 0) return 0;
        return bounded::roundedHalfAway(exact).value_or(unchanged);
    }
    return unchanged;
}

QString Coupon::discountDescription() const
{
    if (type == kAmountOff) {
        // The amount without its sign; the most negative one has none to drop.
        const QString amount = money::format(value);
        return QStringLiteral("-") + (value < 0 ? amount.mid(1) : amount);
    }
    if (type != kPercentOff) return QString();
    // A percentage so far below 0 that the tenths do not fit takes nothing
    // off (see discountedPrice).
    const qint64 tenths = bounded::subtract(100, value).value_or(100);
    const QString d = tenths % 10 == 0 ? QString::number(tenths / 10) : QString::number(double(tenths) / 10.0, 'f', 1);
    return d + QStringLiteral("折");
}

std::optional<OrderDetail> OrderDetail::fromJson(const QJsonObject &o)
{
    const QJsonValue surplus = o.value(QLatin1String("surplus_order_ids"));
    // As with the plan below, a wrong shape rejects the order even though neither key is stored in
    // the record.
    if (!surplus.isNull() && !surplus.isUndefined() && !surplus.isArray()) return std::nullopt;
    const QJsonValue plan = o.value(QLatin1String("plan"));
    if (!plan.isNull() && !plan.isUndefined() && !plan.isObject()) return std::nullopt;
    auto opt = [&o](const char *key) { return paneljson::safeParseInt(o.value(QLatin1String(key))); };
    OrderDetail d;
    // Type and status fall back to 0 when missing, unparsable or a bool, so 0 does not prove that
    // the panel sent it.
    d.type = opt("type").value_or(0);
    d.totalAmount = opt("total_amount").value_or(0);
    d.handlingAmount = opt("handling_amount");
    d.discountAmount = opt("discount_amount");
    d.surplusAmount = opt("surplus_amount");
    d.balanceAmount = opt("balance_amount");
    d.status = opt("status").value_or(0);
    return d;
}

PaymentMethod PaymentMethod::fromJson(const QJsonObject &o)
{
    PaymentMethod m;
    m.id = paneljson::safeParseInt(o.value(QLatin1String("id"))).value_or(0);
    // A missing name becomes an empty text, while the icon and the fees stay none.
    m.name = paneljson::safeParseString(o.value(QLatin1String("name"))).value_or(QString());
    m.icon = paneljson::safeParseString(o.value(QLatin1String("icon")));
    m.handlingFeeFixed = paneljson::safeParseString(o.value(QLatin1String("handling_fee_fixed")));
    m.handlingFeePercent = paneljson::safeParseString(o.value(QLatin1String("handling_fee_percent")));
    return m;
}
