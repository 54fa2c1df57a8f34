// The panel's own endpoints under "/api/v1" over a small consistent data
// set: one user with a valid plan whose subscription address is served by
// this same server, plans, orders, tickets, a notice, knowledge articles
// and invite data. Requests that need sign-in carry the user's token in
// "Authorization" as it is.

#include <QDateTime>
#include <QJsonDocument>
#include <cmath>
#include <functional>

#include "standin.h"

namespace {

// The prefix of the routes below, except "/pay/", which stands for the payment provider and so
// lies outside the panel's API.
const QString kApi = QStringLiteral("/api/v1");

// Returns a copy. Changing it has no effect on the data set until it is inserted again under
// "panel", which is what editPanel does.
QJsonObject panel(Standin &s)
{
    return s.data.value("panel").toObject();
}

// Looks for the key in the form fields, then in a JSON body, then in the query, and stops at the
// first place that has it, even if the value there is empty. JSON numbers come back as text, so
// {"plan_id": 1} and plan_id=1 both give "1". A key found nowhere gives an empty string.
QString field(const StandinRequest &req, const QString &key)
{
    for (const auto &[k, v] : req.formFields()) {
        if (k == key) return v;
    }
    const QJsonObject json = QJsonDocument::fromJson(req.body).object();
    if (json.contains(key)) return json.value(key).toVariant().toString();
    return req.query().queryItemValue(key, QUrl::FullyDecoded);
}

// Routes that need the user's token.
Router::Route signedIn(std::function<StandinReply(const StandinRequest &, Standin &)> route)
{
    // The expected token is read from the data set on each request, so replacing the user's
    // "auth_data" takes effect at once.
    return [route](const StandinRequest &req, Standin &s) {
        const QString token = panel(s).value("user").toObject().value("auth_data").toString();
        // The whole header value is compared: "standin-auth-token" passes with the default data,
        // "Bearer standin-auth-token" does not.
        if (QString::fromUtf8(req.header("authorization").value_or(QByteArray())) != token)
            return Standin::panelMessage(QStringLiteral("未登录或登陆已过期"), 403);
        return route(req, s);
    };
}

StandinReply ok(const QJsonValue &data)
{
    return Standin::panelData(data);
}

// Serves one entry of the panel data as it stands at the time of the request. The lambda keeps the
// bare pointer, so the key has to outlive the router; the callers pass string literals.
Router::Route value(const char *key)
{
    return signedIn([key](const StandinRequest &, Standin &s) { return ok(panel(s).value(key)); });
}

// Compares as text, because ids are numbers in the data but arrive as strings: 7 matches "7". The
// first match wins. No match gives Null, not Undefined, since the callers test with isNull().
QJsonValue findById(const QJsonArray &list, const QString &key, const QString &id)
{
    for (const QJsonValue &v : list) {
        if (v[key].toVariant().toString() == id) return v;
    }
    return QJsonValue::Null;
}

// Changes the panel's part of the data set in place.
void editPanel(Standin &s, const std::function<void(QJsonObject &)> &edit)
{
    // Works on a copy and writes it back even when the edit returns early. An edit must not call
    // editPanel itself: the outer copy, written last, would undo the inner change.
    QJsonObject p = panel(s);
    edit(p);
    s.data.insert("panel", p);
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The index of the order with this trade number, -1 when none.
int orderIndex(const QJsonArray &orders, const QString &tradeNo)
{
    for (int i = 0; i < orders.size(); ++i)
        if (orders[i]["trade_no"].toString() == tradeNo) return i;
    return -1;
}

// Periods without a length, such as "reset_price" and "onetime_price", give 0; markPaid deals with
// both cases.
int periodMonths(const QString &period)
{
    static const QHash<QString, int> months{{"month_price", 1},     {"quarter_price", 3}, {"half_year_price", 6},
                                            {"year_price", 12},     {"two_year_price", 24},
                                            {"three_year_price", 36}};
    return months.value(period, 0);
}

// An order is created pending, at the plan's price less the coupon.
StandinReply saveOrder(const StandinRequest &req, Standin &s)
{
    const QJsonObject p = panel(s);
    const QJsonValue plan = findById(p.value("plans").toArray(), "id", field(req, "plan_id"));
    const QString period = field(req, "period");
    // A price of null means the plan isn't sold for that period, so only a number is accepted.
    // With the default plan "month_price" passes and "half_year_price" is refused.
    if (plan.isNull() || !plan[period].isDouble())
        return Standin::panelMessage(QStringLiteral("该订阅周期无法进行购买，请选择其他周期"), 400);
    const qint64 price = plan[period].toInteger();
    qint64 discount = 0;
    const QString code = field(req, "coupon_code");
    if (!code.isEmpty()) {
        // The data set holds one coupon, and a code other than its own refuses the whole order
        // rather than dropping the discount.
        const QJsonObject coupon = p.value("coupon").toObject();
        if (coupon.value("code").toString() != code) return Standin::panelMessage(QStringLiteral("优惠券无效"), 400);
        // Type 1 takes a fixed amount off; other types take a percentage, rounded to a whole unit.
        // The default coupon, type 2 with value 10, takes 150 off 1500 and leaves 1350.
        discount = coupon.value("type").toInt() == 1 ? coupon.value("value").toInteger()
                                                     : qint64(std::llround(price * coupon.value("value").toDouble() / 100.0));
        // Keeps the total from going below zero: a fixed 2000 off a price of 1500 becomes 1500,
        // and the order costs 0.
        discount = std::min(discount, price);
    }
    QJsonArray orders = p.value("orders").toArray();
    QString tradeNo = p.value("newTradeNo").toString();
    // "newTradeNo" is only a starting point and isn't advanced in the data set. While the number
    // is taken it is counted up, so with the default data the first new order gets
    // 2024020112000002 and the next one 2024020112000003. Trade numbers have to stay unique, as
    // orderIndex stops at the first match.
    for (qint64 n = tradeNo.toLongLong(); orderIndex(orders, tradeNo) >= 0;) tradeNo = QString::number(++n);
    // The order carries a full copy of its plan, and markPaid reads the plan from there. Status 0
    // marks it as pending, the one state from which it can be paid or cancelled.
    const QJsonObject order{
        {"invite_user_id", QJsonValue::Null}, {"plan_id", plan["id"]}, {"coupon_id", QJsonValue::Null},
        {"payment_id", QJsonValue::Null}, {"type", 1}, {"period", period}, {"trade_no", tradeNo},
        {"callback_no", QJsonValue::Null}, {"total_amount", price - discount}, {"handling_amount", QJsonValue::Null},
        {"discount_amount", discount > 0 ? QJsonValue(discount) : QJsonValue::Null},
        {"surplus_amount", QJsonValue::Null}, {"refund_amount", QJsonValue::Null},
        {"balance_amount", QJsonValue::Null}, {"surplus_order_ids", QJsonValue::Null}, {"status", 0},
        {"commission_status", 0}, {"commission_balance", 0}, {"actual_commission_balance", QJsonValue::Null},
        {"paid_at", QJsonValue::Null}, {"created_at", nowSeconds()}, {"updated_at", nowSeconds()}, {"plan", plan},
    };
    // Newest first, so the order list shows the new order at the top.
    orders.prepend(order);
    editPanel(s, [&](QJsonObject &e) { e.insert("orders", orders); });
    return ok(tradeNo);
}

// What the payment provider does once paid: the order completes and the
// subscription runs on (or, for a traffic reset, its traffic starts anew).
void markPaid(Standin &s, const QString &tradeNo)
{
    editPanel(s, [&](QJsonObject &p) {
        QJsonArray orders = p.value("orders").toArray();
        const int i = orderIndex(orders, tradeNo);
        // An unknown trade number changes nothing, and the caller isn't told.
        if (i < 0) return;
        QJsonObject order = orders[i].toObject();
        // Only a pending order can be paid. This keeps a payment address opened twice from
        // extending the subscription twice, and a cancelled order (status 2) from coming back.
        if (order.value("status").toInt() != 0) return;
        order.insert("status", 3);
        order.insert("paid_at", nowSeconds());
        orders[i] = order;
        p.insert("orders", orders);
        QJsonObject sub = p.value("subscribe").toObject();
        const QString period = order.value("period").toString();
        // A reset clears the used upload and download only; the expiry and the plan stay as they
        // are.
        if (period == QLatin1String("reset_price")) {
            sub.insert("u", 0);
            sub.insert("d", 0);
        } else {
            // Time is added to the later of now and the current expiry, so a running subscription
            // loses none of its remaining days and an expired one starts from now.
            const qint64 from = std::max(nowSeconds(), sub.value("expired_at").toInteger());
            // A month counts as 30 days, or 2592000 seconds. With the default expiry of 1893456000
            // still ahead, one month gives 1896048000. A period of unknown length, such as
            // "onetime_price", counts as one month.
            sub.insert("expired_at", from + qint64(std::max(periodMonths(period), 1)) * 30 * 86400);
            const QJsonObject plan = order.value("plan").toObject();
            // The subscription moves to the plan that was bought, in the short form the default
            // data uses. Its traffic counters and allowance are left alone.
            sub.insert("plan_id", plan.value("id"));
            sub.insert("plan", QJsonObject{{"id", plan.value("id")}, {"name", plan.value("name")},
                                           {"month_price", plan.value("month_price")}});
        }
        p.insert("subscribe", sub);
    });
}

} // namespace

// Builds the starting data, whose parts refer to each other by value: the order and the
// subscription name plan 1, the commission names the order's trade number, and the user and the
// subscription share an e-mail address. Change such values together. The subscription address is
// built from origin(), and main sets the port before it asks for the defaults. A "panel" entry
// given with --data replaces this whole object, so it has to bring every part its test uses.
QJsonObject Standin::defaultPanelData() const
{
    const QString o = origin();
    const QString token = QStringLiteral("standin-auth-token");
    // Prices of null are periods not on sale, which saveOrder refuses. The "transfer_enable" of
    // 100 here corresponds to 107374182400 in the subscription, which is 100 × 1073741824.
    const QJsonObject plan{
        {"id", 1}, {"group_id", 1}, {"transfer_enable", 100}, {"device_limit", 3}, {"name", "Standard"},
        {"speed_limit", QJsonValue::Null}, {"show", true}, {"sort", 1}, {"renew", true},
        {"content", "<p>100 GB every month</p>"}, {"month_price", 1500}, {"quarter_price", 4200},
        {"half_year_price", QJsonValue::Null}, {"year_price", 15000}, {"two_year_price", QJsonValue::Null},
        {"three_year_price", QJsonValue::Null}, {"onetime_price", QJsonValue::Null}, {"reset_price", 500},
        {"reset_traffic_method", QJsonValue::Null}, {"capacity_limit", QJsonValue::Null},
        {"created_at", 1700000000}, {"updated_at", 1700000000},
    };
    // Already completed (status 3), so neither cancelling nor paying changes it. A test that needs
    // a pending order has to create one first.
    const QJsonObject order{
        {"invite_user_id", QJsonValue::Null}, {"plan_id", 1}, {"coupon_id", QJsonValue::Null},
        {"payment_id", 1}, {"type", 1}, {"period", "month_price"}, {"trade_no", "2024010112000001"},
        {"callback_no", QJsonValue::Null}, {"total_amount", 1500}, {"handling_amount", QJsonValue::Null},
        {"discount_amount", QJsonValue::Null}, {"surplus_amount", QJsonValue::Null},
        {"refund_amount", QJsonValue::Null}, {"balance_amount", QJsonValue::Null},
        {"surplus_order_ids", QJsonValue::Null}, {"status", 3}, {"commission_status", 0},
        {"commission_balance", 0}, {"actual_commission_balance", QJsonValue::Null},
        {"paid_at", 1704081600}, {"created_at", 1704081000}, {"updated_at", 1704081600}, {"plan", plan},
    };
    // The messages are nested in the ticket, and "is_me" tells the user's own from the support
    // side's. The ticket list leaves them out; fetching by id returns them.
    const QJsonObject ticket{
        {"id", 7}, {"user_id", 1}, {"subject", "Cannot connect"}, {"level", 1}, {"status", 0},
        {"reply_status", 1}, {"created_at", 1704100000}, {"updated_at", 1704100500},
        {"message", QJsonArray{
            QJsonObject{{"id", 1}, {"user_id", 1}, {"ticket_id", 7}, {"message", "Nothing loads."},
                        {"created_at", 1704100000}, {"updated_at", 1704100000}, {"is_me", true}},
            QJsonObject{{"id", 2}, {"user_id", 0}, {"ticket_id", 7}, {"message", "Please update the profile."},
                        {"created_at", 1704100500}, {"updated_at", 1704100500}, {"is_me", false}},
        }},
    };
    // The "checkout" object makes the checkout route give a fixed answer and pay nothing. To
    // exercise "checkout_type" and the "/pay/" address, a test has to set it to something other
    // than an object.
    return QJsonObject{
        {"user", QJsonObject{{"email", "user@example.com"}, {"password", "password123"}, {"auth_data", token},
                             {"balance", 1250}, {"commission_balance", 1500}}},
        {"subscribe", QJsonObject{{"plan_id", 1}, {"token", "sub-token"}, {"expired_at", 1893456000},
                                  {"u", qint64(1073741824)}, {"d", qint64(2147483648)}, {"transfer_enable", qint64(107374182400)},
                                  {"email", "user@example.com"}, {"subscribe_url", o + "/sub/sub-token"},
                                  {"reset_day", 12},
                                  {"plan", QJsonObject{{"id", 1}, {"name", "Standard"}, {"month_price", 1500}}}}},
        {"plans", QJsonArray{plan}},
        {"orders", QJsonArray{order}},
        {"newTradeNo", "2024020112000002"},
        {"paymentMethods", QJsonArray{QJsonObject{{"id", 1}, {"name", "Alipay"}, {"payment", "AlipayF2F"},
                                                  {"icon", QJsonValue::Null}, {"handling_fee_fixed", QJsonValue::Null},
                                                  {"handling_fee_percent", QJsonValue::Null}}}},
        {"checkout", QJsonObject{{"type", 1}, {"data", "https://pay.example.com/checkout/1"}}},
        {"coupon", QJsonObject{{"id", 3}, {"name", "Ten off"}, {"code", "TEN"}, {"type", 2}, {"value", 10},
                               {"limit_plan_ids", QJsonValue::Null}}},
        {"invite", QJsonObject{{"codes", QJsonArray{QJsonObject{{"id", 1}, {"user_id", 1}, {"code", "ABCD1234"},
                                                                 {"status", 0}, {"pv", 5},
                                                                 {"created_at", 1704000000},
                                                                 {"updated_at", 1704000000}}}},
                               {"stat", QJsonArray{2, 3000, 800, 20, 0}}}},
        {"commissions", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"trade_no", "2024010112000001"},
                                                                    {"order_amount", 1500}, {"get_amount", 300},
                                                                    {"created_at", 1704081600}}}},
                                    {"total", 1}}},
        {"withdrawConfig", QJsonObject{{"withdraw_methods", QJsonArray{"alipay", "USDT"}}, {"withdraw_close", 0},
                                       {"currency", "CNY"}, {"currency_symbol", "¥"}}},
        {"tickets", QJsonArray{ticket}},
        {"notices", QJsonArray{QJsonObject{{"id", 1}, {"title", "Maintenance"}, {"content", "<p>Tonight.</p>"},
                                           {"img_url", QJsonValue::Null}, {"created_at", 1704000000},
                                           {"show", 1}, {"tags", QJsonArray{"notice"}}}}},
        // Categories are sent in this order, which is not the sorted one.
        {"knowledgeOrder", QJsonArray{"使用教程", "Apps", "FAQ"}},
        {"knowledge", QJsonObject{
            {"使用教程", QJsonArray{QJsonObject{{"id", 11}, {"category", "使用教程"}, {"title", "Getting started"},
                                                {"updated_at", 1704000000}}}},
            {"Apps", QJsonArray{QJsonObject{{"id", 12}, {"category", "Apps"}, {"title", "Linux"},
                                            {"updated_at", 1704000000}}}},
            {"FAQ", QJsonArray{QJsonObject{{"id", 13}, {"category", "FAQ"}, {"title", "Why slow?"},
                                           {"updated_at", 1704000000}}}},
        }},
        {"knowledgeBody", "# Getting started\n\nImport the subscription."},
        {"trafficLogs", QJsonArray{QJsonObject{{"u", 1024}, {"d", 4096}, {"record_at", 1704067200},
                                               {"server_rate", "1.0"}}}},
    };
}

// Registers the panel's routes. Those for login, registration, the e-mail code, the forgotten
// password and "/pay/" are open; the others go through signedIn, directly or by way of value().
// Handlers read the data set afresh on each request, so a change made by one shows in the next.
void addPanelRoutes(Router &router)
{
    // Sign-in and account.
    router.add("POST", kApi + "/passport/auth/login", [](const StandinRequest &req, Standin &s) {
        const QJsonObject user = panel(s).value("user").toObject();
        // A wrong address and a wrong password get the same message, so the client can't tell
        // which one failed.
        if (field(req, "email") != user.value("email").toString()
            || field(req, "password") != user.value("password").toString())
            return Standin::panelMessage(QStringLiteral("邮箱或密码错误"), 400);
        // "auth_data" is what signedIn later expects in the Authorization header; "token" isn't
        // checked by the routes here.
        return ok(QJsonObject{{"token", "t"}, {"is_admin", 0}, {"auth_data", user.value("auth_data")}});
    });
    // Reports success without sending a message or keeping a code.
    router.add("POST", kApi + "/passport/comm/sendEmailVerify",
               [](const StandinRequest &, Standin &) { return ok(true); });
    // Ignores the submitted fields and creates no account: the answer signs the client in as the
    // data set's one user, whose e-mail and password stay as they were.
    router.add("POST", kApi + "/passport/auth/register", [](const StandinRequest &, Standin &s) {
        return ok(QJsonObject{{"token", "t"}, {"auth_data", panel(s).value("user").toObject().value("auth_data")}});
    });
    // Only confirms. The stored password doesn't change, so the next sign-in still needs the old
    // one.
    router.add("POST", kApi + "/passport/auth/forget", [](const StandinRequest &, Standin &) { return ok(true); });
    // The current password must match; the new one is kept for the next sign-in.
    router.add("POST", kApi + "/user/changePassword", signedIn([](const StandinRequest &req, Standin &s) {
        if (field(req, "old_password") != panel(s).value("user").toObject().value("password").toString())
            return Standin::panelMessage(QStringLiteral("旧密码有误"), 400);
        const QString next = field(req, "new_password");
        // The user is a copy inside a copy and has to be put back into the panel object.
        // "auth_data" stays the same, so the client remains signed in.
        editPanel(s, [&](QJsonObject &p) {
            QJsonObject user = p.value("user").toObject();
            user.insert("password", next);
            p.insert("user", user);
        });
        return ok(true);
    }));
    router.add("GET", kApi + "/user/getSubscribe", value("subscribe"));
    router.add("GET", kApi + "/user/info", signedIn([](const StandinRequest &, Standin &s) {
        QJsonObject user = panel(s).value("user").toObject();
        // The stored user also holds the sign-in secrets. They are taken out of this copy only, so
        // the answer lacks them and the data set keeps them.
        user.remove("password");
        user.remove("auth_data");
        return ok(user);
    }));

    // Plans, orders and payment.
    router.add("GET", kApi + "/user/plan/fetch", signedIn([](const StandinRequest &req, Standin &s) {
        const QString id = req.query().queryItemValue("id");
        const QJsonArray plans = panel(s).value("plans").toArray();
        // Without an id the answer is the array of plans; with one it is a single plan object, or
        // an error if no plan has it.
        if (id.isEmpty()) return ok(plans);
        const QJsonValue plan = findById(plans, "id", id);
        return plan.isNull() ? Standin::panelMessage(QStringLiteral("该订阅不存在"), 400) : ok(plan);
    }));
    router.add("GET", kApi + "/user/order/fetch", value("orders"));
    router.add("GET", kApi + "/user/order/detail", signedIn([](const StandinRequest &req, Standin &s) {
        const QJsonValue order = findById(panel(s).value("orders").toArray(), "trade_no",
                                          req.query().queryItemValue("trade_no"));
        return order.isNull() ? Standin::panelMessage(QStringLiteral("订单不存在"), 400) : ok(order);
    }));
    // "orderStatus" in the data set, when given, answers for every order.
    router.add("GET", kApi + "/user/order/check", signedIn([](const StandinRequest &req, Standin &s) {
        const QJsonObject p = panel(s);
        // A null "orderStatus" counts as not given. Otherwise the value is returned without
        // looking at the trade number, so even an unknown order gets an answer.
        if (p.contains("orderStatus") && !p.value("orderStatus").isNull()) return ok(p.value("orderStatus"));
        const QJsonValue order = findById(p.value("orders").toArray(), "trade_no", req.query().queryItemValue("trade_no"));
        return order.isNull() ? Standin::panelMessage(QStringLiteral("订单不存在"), 400) : ok(order["status"]);
    }));
    router.add("POST", kApi + "/user/order/cancel", signedIn([](const StandinRequest &req, Standin &s) {
        const QString tradeNo = field(req, "trade_no");
        editPanel(s, [&](QJsonObject &p) {
            QJsonArray orders = p.value("orders").toArray();
            const int i = orderIndex(orders, tradeNo);
            // Only a pending order turns to status 2. For an unknown, paid or already cancelled
            // one nothing changes, yet the answer is still true, so a test has to fetch the order
            // to see the result.
            if (i < 0 || orders[i].toObject().value("status").toInt() != 0) return;
            QJsonObject order = orders[i].toObject();
            order.insert("status", 2);
            orders[i] = order;
            p.insert("orders", orders);
        });
        return ok(true);
    }));
    router.add("POST", kApi + "/user/order/save", signedIn(&saveOrder));
    router.add("GET", kApi + "/user/order/getPaymentMethod", value("paymentMethods"));
    // A fixed "checkout" answer when the data set holds one; otherwise the
    // method's "checkout_type" (0 a code to scan, 1 an address, -1 paid at
    // once from the balance) with this server's payment address.
    router.add("POST", kApi + "/user/order/checkout", signedIn([](const StandinRequest &req, Standin &s) {
        const QJsonObject p = panel(s);
        // Comes before the checks of method and order, so a fixed answer is given even for an
        // unknown trade number, and the order stays pending. It is sent as it is because it has
        // its own "type" and "data" fields.
        if (p.value("checkout").isObject()) return StandinReply::json(p.value("checkout"));
        const QJsonValue method = findById(p.value("paymentMethods").toArray(), "id", field(req, "method"));
        const QString tradeNo = field(req, "trade_no");
        if (method.isNull()) return Standin::panelMessage(QStringLiteral("支付方式不可用"), 400);
        if (orderIndex(p.value("orders").toArray(), tradeNo) < 0)
            return Standin::panelMessage(QStringLiteral("订单不存在"), 400);
        // A method without "checkout_type", like the default one, counts as 1 and gets an address.
        const int kind = method.toObject().value("checkout_type").toInt(1);
        // Payment from the balance settles the order within this request. The user's "balance"
        // isn't reduced.
        if (kind < 0) {
            markPaid(s, tradeNo);
            return StandinReply::json(QJsonObject{{"type", -1}, {"data", true}});
        }
        // The order stays pending here; opening this address is what pays it. Until then the
        // status check keeps reporting 0.
        return StandinReply::json(QJsonObject{{"type", kind}, {"data", s.origin() + "/pay/" + tradeNo}});
    }));
    // Paying at the provider: opening the address (or scanning the code).
    router.addPrefix("GET", "/pay/", [](const StandinRequest &req, Standin &s) {
        // Drops the 5 characters of "/pay/", leaving the trade number. No token is needed, as the
        // address is opened outside the signed-in client. The answer is "paid" even if markPaid
        // found nothing to change.
        markPaid(s, req.path.mid(5));
        return StandinReply::text("paid");
    });
    router.add("POST", kApi + "/user/coupon/check", signedIn([](const StandinRequest &req, Standin &s) {
        // Makes the same comparison as saveOrder, so a code accepted here is accepted there while
        // the data set is unchanged. Nothing is reserved or used up.
        const QJsonObject coupon = panel(s).value("coupon").toObject();
        if (field(req, "code") != coupon.value("code").toString())
            return Standin::panelMessage(QStringLiteral("优惠券无效"), 400);
        return ok(coupon);
    }));

    // Invitations, commissions and gift cards.
    router.add("GET", kApi + "/user/invite/fetch", value("invite"));
    // A new code: "newInviteCode" of the data set, else a numbered one.
    router.add("GET", kApi + "/user/invite/save", signedIn([](const StandinRequest &, Standin &s) {
        editPanel(s, [](QJsonObject &p) {
            QJsonObject invite = p.value("invite").toObject();
            QJsonArray codes = invite.value("codes").toArray();
            // Numbered by the count of existing codes: with the one default code the next is
            // "NEW2", with id 101. A "newInviteCode" isn't used up, so each further call adds the
            // same code again.
            const QString code = p.value("newInviteCode").toString(QStringLiteral("NEW%1").arg(codes.size() + 1));
            codes.append(QJsonObject{{"id", codes.size() + 100}, {"user_id", 1}, {"code", code}, {"status", 0},
                                     {"pv", 0}, {"created_at", nowSeconds()}, {"updated_at", nowSeconds()}});
            invite.insert("codes", codes);
            p.insert("invite", invite);
        });
        return ok(true);
    }));
    router.add("GET", kApi + "/user/invite/details", signedIn([](const StandinRequest &, Standin &s) {
        // Sent without the usual wrapping, because "commissions" already has its own "data" list
        // with "total" beside it.
        return StandinReply::json(panel(s).value("commissions"));
    }));
    router.add("GET", kApi + "/user/comm/config", value("withdrawConfig"));
    router.add("POST", kApi + "/user/ticket/withdraw",
               signedIn([](const StandinRequest &, Standin &) { return ok(true); }));
    // Moves whole cents from the commission balance to the balance.
    router.add("POST", kApi + "/user/transfer", signedIn([](const StandinRequest &req, Standin &s) {
        // Text that isn't a whole number becomes 0 here and is then refused along with negative
        // amounts.
        const qint64 amount = field(req, "transfer_amount").toLongLong();
        QJsonObject user = panel(s).value("user").toObject();
        if (amount <= 0 || amount > user.value("commission_balance").toInteger())
            return Standin::panelMessage(QStringLiteral("推广佣金余额不足"), 400);
        // Both sums change on one copy of the user that is stored once, so the total is kept:
        // moving 500 turns the default 1500 and 1250 into 1000 and 1750.
        user.insert("commission_balance", user.value("commission_balance").toInteger() - amount);
        user.insert("balance", user.value("balance").toInteger() + amount);
        editPanel(s, [&](QJsonObject &p) { p.insert("user", user); });
        return ok(true);
    }));
    router.add("POST", kApi + "/user/redeemgiftcard",
               signedIn([](const StandinRequest &, Standin &) { return ok(true); }));
    // Unlike the older-style route above, this one answers with "status" and "message" at the top
    // level, not under "data".
    router.add("POST", kApi + "/user/gift-card/redeem", signedIn([](const StandinRequest &, Standin &) {
        return StandinReply::json(QJsonObject{{"status", "success"}, {"message", "兑换成功"}});
    }));

    // Tickets, notices, knowledge and traffic.
    router.add("GET", kApi + "/user/ticket/fetch", signedIn([](const StandinRequest &req, Standin &s) {
        const QJsonArray tickets = panel(s).value("tickets").toArray();
        const QString id = req.query().queryItemValue("id");
        // The list leaves the messages out, so a client has to fetch a ticket by its id to read
        // the conversation. Only the copies are trimmed.
        if (id.isEmpty()) {
            QJsonArray list;
            for (const QJsonValue &t : tickets) {
                QJsonObject brief = t.toObject();
                brief.remove("message");
                list.append(brief);
            }
            return ok(list);
        }
        const QJsonValue ticket = findById(tickets, "id", id);
        return ticket.isNull() ? Standin::panelMessage(QStringLiteral("工单不存在"), 400) : ok(ticket);
    }));
    // The ticket actions change the data set, so a test can follow one
    // ticket from creation through a reply to its close.
    router.add("POST", kApi + "/user/ticket/save", signedIn([](const StandinRequest &req, Standin &s) {
        QJsonObject p = panel(s);
        QJsonArray tickets = p.value("tickets").toArray();
        qint64 id = 1;
        // One above the highest id in use: after the default ticket 7 comes 8, and an empty list
        // starts at 1. Counting the tickets instead could repeat an id.
        for (const QJsonValue &t : tickets) id = std::max(id, t["id"].toInteger() + 1);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QJsonObject first{{"id", 1}, {"user_id", 1}, {"ticket_id", id}, {"message", field(req, "message")},
                                {"created_at", now}, {"updated_at", now}, {"is_me", true}};
        // New tickets go to the end of the list, while new orders go to the front. A level that
        // isn't a number is stored as 0.
        tickets.append(QJsonObject{{"id", id}, {"user_id", 1}, {"subject", field(req, "subject")},
                                   {"level", field(req, "level").toInt()}, {"status", 0}, {"reply_status", 0},
                                   {"created_at", now}, {"updated_at", now}, {"message", QJsonArray{first}}});
        p.insert("tickets", tickets);
        s.data.insert("panel", p);
        return ok(true);
    }));
    // Finds the ticket by the request's id, applies the change to a copy and stores ticket, list
    // and panel again, since each level is a copy. An unknown id changes nothing and gives an
    // error. The handlers below capture this lambda by value because they outlive addPanelRoutes.
    const auto changeTicket = [](const StandinRequest &req, Standin &s,
                                 const std::function<void(QJsonObject &)> &change) {
        QJsonObject p = panel(s);
        QJsonArray tickets = p.value("tickets").toArray();
        for (qsizetype i = 0; i < tickets.size(); ++i) {
            QJsonObject t = tickets[i].toObject();
            if (t["id"].toVariant().toString() != field(req, "id")) continue;
            change(t);
            tickets[i] = t;
            p.insert("tickets", tickets);
            s.data.insert("panel", p);
            return ok(true);
        }
        return Standin::panelMessage(QStringLiteral("工单不存在"), 400);
    };
    router.add("POST", kApi + "/user/ticket/reply", signedIn([changeTicket](const StandinRequest &req, Standin &s) {
        // Capturing by reference works because the change runs before changeTicket returns.
        return changeTicket(req, s, [&](QJsonObject &t) {
            QJsonArray messages = t.value("message").toArray();
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            // Message ids count up within their own ticket: the default ticket has two, so the
            // first reply gets 3. The ticket's own status fields and "updated_at" stay as they
            // were.
            messages.append(QJsonObject{{"id", messages.size() + 1}, {"user_id", 1}, {"ticket_id", t["id"]},
                                        {"message", field(req, "message")}, {"created_at", now},
                                        {"updated_at", now}, {"is_me", true}});
            t.insert("message", messages);
        });
    }));
    router.add("POST", kApi + "/user/ticket/close", signedIn([changeTicket](const StandinRequest &req, Standin &s) {
        // Status 1 is closed. The messages are kept, and closing a ticket again gives the same
        // result.
        return changeTicket(req, s, [](QJsonObject &t) { t.insert("status", 1); });
    }));
    router.add("GET", kApi + "/user/notice/fetch", value("notices"));
    router.add("GET", kApi + "/user/knowledge/fetch", signedIn([](const StandinRequest &req, Standin &s) {
        const QJsonObject p = panel(s);
        const QString id = req.query().queryItemValue("id");
        const QJsonObject categories = p.value("knowledge").toObject();
        if (!id.isEmpty()) {
            // Ids are looked up across the categories, so the request needn't name one, and an id
            // should be used only once among them.
            for (const QJsonValue &items : categories) {
                QJsonValue item = findById(items.toArray(), "id", id);
                if (item.isNull()) continue;
                QJsonObject detail = item.toObject();
                detail.insert("language", req.query().queryItemValue("language"));
                // Articles share one body from the data set, and "language" simply repeats what
                // the query asked for.
                detail.insert("body", p.value("knowledgeBody"));
                detail.insert("show", 1);
                return ok(detail);
            }
            return Standin::panelMessage(QStringLiteral("文章不存在"), 400);
        }
        // Written by hand: a JSON object here keeps the panel's order.
        QByteArray body = "{\"data\":{";
        // The comma goes before each entry except the first, so an empty "knowledgeOrder" still
        // gives a valid empty object.
        bool first = true;
        for (const QJsonValue &name : p.value("knowledgeOrder").toArray()) {
            if (!first) body += ',';
            first = false;
            // QJsonDocument writes only arrays and objects, so the name is wrapped in an array to
            // get it quoted and escaped, and the brackets are cut off: ["Apps"] becomes "Apps"
            // with its quotes. A name without articles gets an empty list, and a category absent
            // from "knowledgeOrder" isn't listed, though its articles can still be fetched by id.
            body += QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + ':'
                    + QJsonDocument(categories.value(name.toString()).toArray()).toJson(QJsonDocument::Compact);
        }
        body += "}}";
        return StandinReply::text(body, "application/json");
    }));
    router.add("GET", kApi + "/user/stat/getTrafficLog", value("trafficLogs"));
}
