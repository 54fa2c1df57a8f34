/*
 * Reads plans and orders from the panel's JSON and writes plans back. Plan's reader and writer
 * name their keys by hand, so they have to be kept in step with each other and with the field list
 * in the header. The two response readers take the list under "data" and leave its elements to the
 * readers of Plan and Order.
 */
#include "models/panel/plan_order.h"

using paneljson::boolToInt;
using paneljson::safeInt;
using paneljson::safeIntRequired;

// Sets traffic to 0 where a default Plan has none; apart from the name, the other fields keep
// their defaults, so the id is 0.
Plan Plan::placeholder()
{
    Plan p;
    p.transferEnable = 0;
    p.name = QStringLiteral("未知套餐");
    return p;
}

Plan Plan::fromJson(const QJsonObject &o)
{
    // Differs from opt only for unreadable values: req gives 0, opt gives none.
    auto req = [&o](const char *key) { return safeIntRequired(o.value(QLatin1String(key)), true); };
    auto opt = [&o](const char *key) { return safeInt(o.value(QLatin1String(key)), true); };
    Plan p;
    p.id = req("id");
    p.groupId = req("group_id");
    p.transferEnable = opt("transfer_enable");
    p.deviceLimit = opt("device_limit");
    // The strict reader, so a plan without a usable name fails the read, where a bad integer would
    // only become 0 or none.
    p.name = json::read<QString>(o.value(QLatin1String("name")));
    p.speedLimit = opt("speed_limit");
    // The flags go through boolToInt, so a text such as "1" counts as 0 here although the integer
    // fields would parse it.
    p.show = boolToInt(o.value(QLatin1String("show")));
    p.sort = opt("sort");
    p.renew = boolToInt(o.value(QLatin1String("renew")));
    p.content = json::read<std::optional<QString>>(o.value(QLatin1String("content")));
    p.monthPrice = opt("month_price");
    p.quarterPrice = opt("quarter_price");
    p.halfYearPrice = opt("half_year_price");
    p.yearPrice = opt("year_price");
    p.twoYearPrice = opt("two_year_price");
    p.threeYearPrice = opt("three_year_price");
    p.onetimePrice = opt("onetime_price");
    p.resetPrice = opt("reset_price");
    p.resetTrafficMethod = opt("reset_traffic_method");
    p.capacityLimit = opt("capacity_limit");
    p.createdAt = req("created_at");
    p.updatedAt = req("updated_at");
    return p;
}

QJsonObject Plan::toJson() const
{
    QJsonObject o;
// Takes the same four arguments as a row of the field list but ignores the last, which is why the
// calls below pass 0 whatever the type.
#define PLAN_WRITE(Type, name, key, def) json::writeField<Type>(o, QStringLiteral(key), name);
    // The calls are spelled out, not generated from the field list, because show and renew are
    // stored as int but written as bool. A show of 2 is therefore written as true and reads back
    // as 1.
    PLAN_WRITE(qint64, id, "id", 0)
    PLAN_WRITE(qint64, groupId, "group_id", 0)
    PLAN_WRITE(std::optional<qint64>, transferEnable, "transfer_enable", 0)
    PLAN_WRITE(std::optional<qint64>, deviceLimit, "device_limit", 0)
    PLAN_WRITE(QString, name, "name", 0)
    PLAN_WRITE(std::optional<qint64>, speedLimit, "speed_limit", 0)
    o.insert(QStringLiteral("show"), show != 0);
    PLAN_WRITE(std::optional<qint64>, sort, "sort", 0)
    o.insert(QStringLiteral("renew"), renew != 0);
    PLAN_WRITE(std::optional<QString>, content, "content", 0)
    PLAN_WRITE(std::optional<qint64>, monthPrice, "month_price", 0)
    PLAN_WRITE(std::optional<qint64>, quarterPrice, "quarter_price", 0)
    PLAN_WRITE(std::optional<qint64>, halfYearPrice, "half_year_price", 0)
    PLAN_WRITE(std::optional<qint64>, yearPrice, "year_price", 0)
    PLAN_WRITE(std::optional<qint64>, twoYearPrice, "two_year_price", 0)
    PLAN_WRITE(std::optional<qint64>, threeYearPrice, "three_year_price", 0)
    PLAN_WRITE(std::optional<qint64>, onetimePrice, "onetime_price", 0)
    PLAN_WRITE(std::optional<qint64>, resetPrice, "reset_price", 0)
    PLAN_WRITE(std::optional<qint64>, resetTrafficMethod, "reset_traffic_method", 0)
    PLAN_WRITE(std::optional<qint64>, capacityLimit, "capacity_limit", 0)
    PLAN_WRITE(qint64, createdAt, "created_at", 0)
    PLAN_WRITE(qint64, updatedAt, "updated_at", 0)
#undef PLAN_WRITE
    return o;
}

PlanResponse PlanResponse::fromJson(const QJsonObject &o)
{
    // An absent or null "data" fails the read and does not pass for an empty catalogue.
    return PlanResponse{paneljson::required<QList<Plan>>(o, "data")};
}

OrderResponse OrderResponse::fromJson(const QJsonObject &o)
{
    return OrderResponse{paneljson::required<QList<Order>>(o, "data")};
}
