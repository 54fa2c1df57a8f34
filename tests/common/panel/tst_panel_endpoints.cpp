#include <QJsonArray>
#include <QTcpServer>
#include <QJsonObject>

#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/timer_source.h"
#include "standin_process.h"
#include "support/test_support.h"

namespace {
const QString kToken = QStringLiteral("standin-auth-token");

// Success and failure share one string: success starts with "ok:", failure is the bare message, so
// one "expected" column serves both. Callers spell out T because it cannot be deduced from a
// lambda passed as std::function.
template <class T>
QString outcome(const Result<T> &r, const std::function<QString(const T &)> &summary)
{
    // The data is dereferenced on success only, so a successful result has to carry data here.
    return r.isSuccess() ? QStringLiteral("ok:") + summary(*r.data) : r.message;
}
// Results without data give a plain "ok" with no colon, which keeps them apart from a data result
// whose summary is empty ("ok:").
QString outcome(const VoidResult &r)
{
    return r.isSuccess() ? QStringLiteral("ok") : r.message;
}
QString yes(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

class TestPanelEndpoints : public QObject {
    Q_OBJECT
    StandinProcess m_standin;

    // Runs one operation by name and sums up what it gave.
    QString run(ApiService &api, const QString &op)
    {
        using QCoro::waitFor;
        if (op == "login")
            return outcome<QJsonObject>(waitFor(api.login(" user@example.com ", "password123")),
                                        [](const QJsonObject &d) { return d.value("auth_data").toString(); });
        if (op == "sendEmailVerify") return outcome(waitFor(api.sendEmailVerify("a@example.com")));
        // The summary lists the keys of the returned object, not a value. The expected "ok:data"
        // therefore shows that registerAccount hands back the whole reply body, where login hands
        // back the content of its "data".
        if (op == "register")
            return outcome<QJsonObject>(waitFor(api.registerAccount("a@example.com", "p+ss&1", "", std::nullopt)),
                                        [](const QJsonObject &b) { return QStringList(b.keys()).join(','); });
        if (op == "resetPassword") return outcome(waitFor(api.resetPassword("a@example.com", "123456", "newpass")));
        if (op == "changePassword")
            return outcome<bool>(waitFor(api.changePassword("password123", "newpass1")), yes);
        if (op == "fetchSubscribeInfo")
            return outcome<SubscribeResponse>(waitFor(api.fetchSubscribeInfo()), [](const SubscribeResponse &r) {
                // A missing URL shows as "-", so it cannot be mistaken for an empty one.
                return r.data.subscribeUrl.value_or("-") + " " + r.data.plan.name;
            });
        if (op == "fetchUserInfo")
            return outcome<UserInfoResponse>(waitFor(api.fetchUserInfo()),
                                             [](const UserInfoResponse &r) { return r.data.email; });
        if (op == "fetchEmailWhitelistConfig")
            return outcome<QJsonObject>(waitFor(api.fetchEmailWhitelistConfig()), [](const QJsonObject &d) {
                // The suffix value is wrapped in an object because QJsonDocument takes only an
                // object or an array at the top. Compact output gives one line without blanks that
                // can be compared as text.
                return QJsonDocument(QJsonObject{{"s", d.value("email_whitelist_suffix")}}).toJson(QJsonDocument::Compact);
            });
        if (op == "fetchPlans")
            return outcome<PlanResponse>(waitFor(api.fetchPlans()),
                                         [](const PlanResponse &r) { return r.data.first().name; });
        if (op == "fetchPlanDetail")
            return outcome<QJsonObject>(waitFor(api.fetchPlanDetail(1)),
                                        [](const QJsonObject &d) { return d.value("name").toString(); });
        if (op == "fetchOrders")
            return outcome<OrderResponse>(waitFor(api.fetchOrders()), [](const OrderResponse &r) {
                return r.data.first().tradeNo + " " + r.data.first().plan.name;
            });
        if (op == "fetchOrderDetail")
            return outcome<QJsonObject>(waitFor(api.fetchOrderDetail("2024010112000001")),
                                        [](const QJsonObject &d) { return d.value("trade_no").toString(); });
        if (op == "checkOrderStatus")
            return outcome<qint64>(waitFor(api.checkOrderStatus("2024010112000001")),
                                   [](const qint64 &n) { return QString::number(n); });
        if (op == "cancelOrder") return outcome<bool>(waitFor(api.cancelOrder("2024010112000001")), yes);
        // The absent coupon is passed as nullopt, yet the request row expects the field
        // "coupon_code=" with an empty value.
        if (op == "createOrder")
            return outcome<QString>(waitFor(api.createOrder(1, "month_price", std::nullopt)),
                                    [](const QString &t) { return t; });
        if (op == "fetchPaymentMethods")
            return outcome<QList<QJsonObject>>(waitFor(api.fetchPaymentMethods()), [](const QList<QJsonObject> &l) {
                return QString::number(l.size());
            });
        if (op == "submitPayment")
            return outcome<QJsonObject>(waitFor(api.submitPayment("2024010112000001", 1)), [](const QJsonObject &d) {
                // toInt() gives 0 for a value that is not a number. A result of 1 for the scripted
                // type "x" thus shows that the service itself put a number in place of the text.
                return QString::number(d.value("type").toInt()) + " " + d.value("data").toString();
            });
        if (op == "checkCoupon")
            return outcome<QJsonObject>(waitFor(api.checkCoupon("TEN", 1)),
                                        [](const QJsonObject &d) { return d.value("code").toString(); });
        if (op == "fetchInviteCodes")
            return outcome<InviteCodeResponse>(waitFor(api.fetchInviteCodes()), [](const InviteCodeResponse &r) {
                // The code comes first, then how many figures "stat" holds: "ABCD1234 5" is one
                // code and five figures.
                return r.codes.first().code + " " + QString::number(r.stat.size());
            });
        if (op == "createInviteCode") return outcome(waitFor(api.createInviteCode()));
        if (op == "fetchCommissionDetails")
            return outcome<CommissionRecordsResponse>(
                waitFor(api.fetchCommissionDetails()),
                [](const CommissionRecordsResponse &r) { return QString::number(r.data.first().getAmount); });
        if (op == "fetchWithdrawConfig")
            return outcome<QJsonObject>(waitFor(api.fetchWithdrawConfig()), [](const QJsonObject &d) {
                // Going through QVariant turns the JSON array into a string list in one step, so
                // the methods are compared in the order of the reply.
                return d.value("withdraw_methods").toVariant().toStringList().join(',');
            });
        if (op == "submitWithdraw") return outcome<bool>(waitFor(api.submitWithdraw("acct", "alipay")), yes);
        if (op == "transferCommission") return outcome<bool>(waitFor(api.transferCommission(1200)), yes);
        if (op == "redeemGiftCard") return outcome<bool>(waitFor(api.redeemGiftCard("CARD")), yes);
        if (op == "redeemXboardGiftCard") return outcome<bool>(waitFor(api.redeemXboardGiftCard("CARD")), yes);
        if (op == "fetchTickets")
            return outcome<QList<Ticket>>(waitFor(api.fetchTickets()), [](const QList<Ticket> &l) {
                // The second word tells whether the ticket carries messages at all. The list is
                // expected to give "false", while fetchTicketDetail below reads the messages
                // without a check and so needs a reply that has them.
                return l.first().subject + " " + yes(l.first().messages.has_value());
            });
        if (op == "fetchTicketDetail")
            return outcome<Ticket>(waitFor(api.fetchTicketDetail(7)),
                                   [](const Ticket &t) { return QString::number(t.messages->size()); });
        if (op == "createTicket") return outcome<bool>(waitFor(api.createTicket("Help", 2, "a+b")), yes);
        if (op == "replyTicket") return outcome<bool>(waitFor(api.replyTicket(7, "thanks")), yes);
        if (op == "closeTicket") return outcome<bool>(waitFor(api.closeTicket(7)), yes);
        if (op == "fetchNotices")
            return outcome<QList<QJsonObject>>(waitFor(api.fetchNotices()), [](const QList<QJsonObject> &l) {
                return l.first().value("title").toString();
            });
        if (op == "fetchKnowledgeList")
            return outcome<KnowledgeListResponse>(waitFor(api.fetchKnowledgeList("zh-CN")),
                                                  [](const KnowledgeListResponse &r) {
                                                      // The categories are joined in the order the service
                                                      // gives them, so the comparison covers their order
                                                      // as well as their names.
                                                      QStringList names;
                                                      for (const auto &c : r.data) names << c.first;
                                                      return names.join(',');
                                                  });
        if (op == "fetchKnowledgeDetail")
            return outcome<KnowledgeDetailResponse>(waitFor(api.fetchKnowledgeDetail(11, "zh-CN")),
                                                    [](const KnowledgeDetailResponse &r) { return r.data.title; });
        if (op == "fetchTrafficLogs")
            return outcome<QList<TrafficLog>>(waitFor(api.fetchTrafficLogs()), [](const QList<TrafficLog> &l) {
                // The rate is joined as text, so "1.0" must keep its decimal; a detour through a
                // number could turn it into "1".
                return QString::number(l.first().d) + " " + l.first().serverRate;
            });
        // A mistyped operation name in a data row ends the whole run here instead of passing as an
        // empty result.
        qFatal("unknown operation %s", qPrintable(op));
        return {};
    }

    // Each client gets its own in-memory store, so a token saved in one row is not seen by the
    // next. Saving the token directly, rather than logging in, keeps the log free of a login
    // request; requestsAndResults counts on exactly one entry.
    std::unique_ptr<ApiService> client(bool signedIn)
    {
        auto api = std::make_unique<ApiService>(std::make_shared<MemoryCredentialStore>());
        if (signedIn) QCoro::waitFor(api->saveToken(kToken));
        return api;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // If the process does not start, this failed check makes Qt Test skip the test functions,
        // so they do not fail one by one for want of a server.
        QVERIFY(m_standin.start());
        ConfigService::setApiBaseUrl(m_standin.url("/api/v1"));
    }
    // The tests count log entries from zero and expect the built-in replies unless they set a
    // script themselves, so both must start afresh for each row.
    void init() { m_standin.reset(); }
    void cleanup() { testsupport::turnLoop(); }

    // Each operation's request as the panel sees it, and what it gives.
    void requestsAndResults_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");  // with the query after "?"
        QTest::addColumn<QStringList>("form"); // "key=value" in order
        QTest::addColumn<QString>("expected");

        // The operation name is also the row's tag, so a single operation can be run from the
        // command line by its name. The expected text is read as UTF-8 because some of the replies
        // are Chinese.
        auto row = [](const char *op, const char *method, const char *path, QStringList form, const char *expected) {
            QTest::newRow(op) << QString(op) << QString(method) << QString(path) << form << QString::fromUtf8(expected);
        };
        // run() passes the address with a blank on each side; the form must hold it trimmed.
        row("login", "POST", "/passport/auth/login", {"email=user@example.com", "password=password123"},
            "ok:standin-auth-token");
        // A field without a value is still sent, as an empty text. The same goes for invite_code,
        // email_code and coupon_code in the rows below.
        row("sendEmailVerify", "POST", "/passport/comm/sendEmailVerify", {"email=a@example.com", "recaptcha_data="},
            "ok");
        row("register", "POST", "/passport/auth/register",
            {"email=a@example.com", "password=p+ss&1", "invite_code=", "email_code="}, "ok:data");
        row("resetPassword", "POST", "/passport/auth/forget",
            {"email=a@example.com", "password=newpass", "email_code=123456"}, "ok");
        // An empty list for a POST says that the log holds no form pairs for it. The arguments
        // given in run() are then not compared; method, path, token and result are.
        row("changePassword", "POST", "/user/changePassword", {}, "ok:true");
        row("fetchSubscribeInfo", "GET", "/user/getSubscribe", {}, "ok:{o}/sub/sub-token Standard");
        row("fetchUserInfo", "GET", "/user/info", {}, "ok:user@example.com");
        row("fetchPlans", "GET", "/user/plan/fetch", {}, "ok:Standard");
        row("fetchPlanDetail", "GET", "/user/plan/fetch?id=1", {}, "ok:Standard");
        row("fetchOrders", "GET", "/user/order/fetch", {}, "ok:2024010112000001 Standard");
        row("fetchOrderDetail", "GET", "/user/order/detail?trade_no=2024010112000001", {}, "ok:2024010112000001");
        row("checkOrderStatus", "GET", "/user/order/check?trade_no=2024010112000001", {}, "ok:3");
        row("cancelOrder", "POST", "/user/order/cancel", {"trade_no=2024010112000001"}, "ok:true");
        // The form is compared as an ordered list, so "period" has to come before "plan_id"; the
        // same fields in another order would fail.
        row("createOrder", "POST", "/user/order/save", {"period=month_price", "plan_id=1", "coupon_code="},
            "ok:2024020112000002");
        row("fetchPaymentMethods", "GET", "/user/order/getPaymentMethod", {}, "ok:1");
        row("submitPayment", "POST", "/user/order/checkout", {"trade_no=2024010112000001", "method=1"},
            "ok:1 https://pay.example.com/checkout/1");
        row("checkCoupon", "POST", "/user/coupon/check", {"code=TEN", "plan_id=1"}, "ok:TEN");
        row("fetchInviteCodes", "GET", "/user/invite/fetch", {}, "ok:ABCD1234 5");
        // This operation creates something but is sent as a GET. Changing it to a POST to match
        // the other writing calls would break the row.
        row("createInviteCode", "GET", "/user/invite/save", {}, "ok");
        row("fetchCommissionDetails", "GET", "/user/invite/details", {}, "ok:300");
        row("fetchWithdrawConfig", "GET", "/user/comm/config", {}, "ok:alipay,USDT");
        row("submitWithdraw", "POST", "/user/ticket/withdraw", {"withdraw_account=acct", "withdraw_method=alipay"},
            "ok:true");
        row("transferCommission", "POST", "/user/transfer", {"transfer_amount=1200"}, "ok:true");
        row("redeemGiftCard", "POST", "/user/redeemgiftcard", {}, "ok:true");
        row("redeemXboardGiftCard", "POST", "/user/gift-card/redeem", {}, "ok:true");
        row("fetchTickets", "GET", "/user/ticket/fetch", {}, "ok:Cannot connect false");
        row("fetchTicketDetail", "GET", "/user/ticket/fetch?id=7", {}, "ok:2");
        row("createTicket", "POST", "/user/ticket/save", {"subject=Help", "level=2", "message=a+b"}, "ok:true");
        row("replyTicket", "POST", "/user/ticket/reply", {"id=7", "message=thanks"}, "ok:true");
        row("closeTicket", "POST", "/user/ticket/close", {"id=7"}, "ok:true");
        row("fetchNotices", "GET", "/user/notice/fetch", {}, "ok:Maintenance");
        // The order is that of the reply. QJsonObject sorts its keys, which would give
        // Apps,FAQ,使用教程, so the service must take the order from somewhere other than the parsed
        // object.
        row("fetchKnowledgeList", "GET", "/user/knowledge/fetch?language=zh-CN", {}, "ok:使用教程,Apps,FAQ");
        row("fetchKnowledgeDetail", "GET", "/user/knowledge/fetch?id=11&language=zh-CN", {}, "ok:Getting started");
        row("fetchTrafficLogs", "GET", "/user/stat/getTrafficLog", {}, "ok:4096 1.0");
    }
    void requestsAndResults()
    {
        QFETCH(QString, op);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QStringList, form);
        QFETCH(QString, expected);
        expected.replace("{o}", m_standin.origin());

        // These four operations work before a session exists and run without a token. The others
        // refuse locally or need the header, so their client is signed in first.
        auto api = client(op != "login" && op != "register" && op != "sendEmailVerify" && op != "resetPassword");
        QCOMPARE(run(*api, op), expected);

        const QJsonArray log = m_standin.log();
        // Exactly one entry: neither a repeated attempt nor a helper request may go out along with
        // the operation.
        QCOMPARE(log.size(), 1);
        const QJsonValue entry = log.first();
        QCOMPARE(entry["method"].toString(), method);
        const QString query = entry["query"].toString();
        // The "?" is added only when there is a query, so a row without one compares as a bare
        // path. For fetchPlanDetail the two parts join to "/api/v1/user/plan/fetch?id=1".
        QCOMPARE(entry["path"].toString() + (query.isEmpty() ? QString() : "?" + query), "/api/v1" + path);
        QStringList sent;
        // The log keeps each form field as a [key, value] pair in an array, which preserves order
        // and repeated keys; an object would lose both.
        for (const QJsonValue &pair : entry["form"].toArray()) sent << pair[0].toString() + "=" + pair[1].toString();
        QCOMPARE(sent, form);
        const bool needsToken = op != "login" && op != "register" && op != "sendEmailVerify" && op != "resetPassword";
        // For the four operations without a session the header must have no value, so a token may
        // not be sent along with them.
        QCOMPARE(StandinProcess::header(entry, "Authorization"), needsToken ? kToken : QString());
        // A successful login also has to leave the token in the client, since later calls take it
        // from there.
        if (op == "login") QCOMPARE(api->token(), kToken);
    }

    // Form values are percent-encoded, so "+" and "&" arrive as typed.
    void formValuesArriveAsTyped()
    {
        auto api = client(false);
        const auto r = QCoro::waitFor(api->login("user@example.com", "pa+ss&w=rd "));
        QVERIFY(r.isError());
        QCOMPARE(r.message, QStringLiteral("邮箱或密码错误"));
        const QJsonValue entry = m_standin.log().first();
        // The raw body is compared because the decoded form would hide the encoding: "@" is %40,
        // "+" is %2B, "&" is %26 and "=" is %3D. Nothing follows "rd", so the blank was cut off
        // and not encoded.
        QCOMPARE(entry["body"].toString(), QStringLiteral("email=user%40example.com&password=pa%2Bss%26w%3Drd"));
    }

    void queryValuesArePercentEncoded()
    {
        auto api = client(true);
        // The results are ignored; the two calls only serve to put entries 0 and 1 into the log,
        // in this order.
        QCoro::waitFor(api->fetchKnowledgeDetail(11, "zh CN&x=1"));
        QCoro::waitFor(api->checkOrderStatus("A/B+1"));
        const QJsonArray log = m_standin.log();
        // The blank becomes %20 and not "+", and the "&" and "=" inside the value must not open a
        // second parameter named "x".
        QCOMPARE(log[0]["query"].toString(), QStringLiteral("id=11&language=zh%20CN%26x%3D1"));
        QCOMPARE(log[1]["query"].toString(), QStringLiteral("trade_no=A%2FB%2B1"));
    }

    void failureTexts_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QJsonObject>("script"); // empty: no script
        QTest::addColumn<QString>("expected");

        // Describes one scripted reply: for this path, answer with this status and body. The
        // prefix is added here so that the rows can use the same short paths as above.
        auto reply = [](const char *path, int status, const QJsonValue &body) {
            return QJsonObject{{"path", QString("/api/v1") + path}, {"status", status}, {"body", body}};
        };
        const QJsonObject none;
        auto row = [](const char *name, const char *op, bool signedIn, const QJsonObject &script, const char *text) {
            QTest::newRow(name) << QString(op) << signedIn << script << QString::fromUtf8(text);
        };
        // Before any request.
        row("login: short password", "login-short", false, none, "密码长度不能少于6位");
        // "login-short" and "login-blank" are not names that run() knows; failureTexts calls login
        // itself for them with special input.
        row("login: no e-mail", "login-blank", false, none, "请输入邮箱地址");
        row("subscription without token", "fetchSubscribeInfo", false, none, "获取订阅信息失败: 未登录，无法获取订阅信息");
        row("plans without token, no prefix", "fetchPlans", false, none, "未登录，无法获取套餐数据");
        // This text has an ASCII comma where the plans row above has a full-width one. The texts
        // are compared exactly, so the punctuation must stay as each operation has it.
        row("traffic without token, no prefix", "fetchTrafficLogs", false, none, "未登录,无法获取流量明细");
        row("invite code without token, no prefix", "createInviteCode", false, none, "未登录，无法创建邀请码");
        row("orders without token", "fetchOrders", false, none, "获取订单数据失败: 未登录，无法获取订单数据");
        // Server messages and odd replies.
        row("login: data without auth_data", "login", false,
            reply("/passport/auth/login", 200, QJsonObject{{"data", QJsonObject{}}, {"message", "  账号已封禁 "}}),
            "账号已封禁");
        row("login: list body", "login", false, reply("/passport/auth/login", 200, QJsonArray{1}),
            "登录失败，服务器返回格式错误（200）");
        row("sendEmailVerify: 422 without body", "sendEmailVerify", false,
            QJsonObject{{"path", "/api/v1/passport/comm/sendEmailVerify"}, {"status", 422}, {"body", ""}},
            "发送验证码失败: 服务器错误 (422)");
        // Only a real boolean counts here: the text "true" is taken as failure. cancelOrder
        // further down accepts the text "TRUE". The fallback message equals the prefix, so it
        // appears twice.
        row("changePassword: data is the text true", "changePassword", true,
            reply("/user/changePassword", 200, QJsonObject{{"data", "true"}}), "修改密码失败: 修改密码失败");
        row("orders: server message", "fetchOrders", true,
            reply("/user/order/fetch", 200, QJsonObject{{"message", "请稍后再试"}, {"data", QJsonValue::Null}}),
            "获取订单数据失败: 请稍后再试");
        // With status 500 the server's message stands alone, while the row above, with status 200
        // and null data, puts the operation's prefix before it.
        row("orders: bad status from the panel", "fetchOrders", true,
            reply("/user/order/fetch", 500, QJsonObject{{"message", "服务器内部错误"}}), "服务器内部错误");
        row("orders: malformed order", "fetchOrders", true,
            reply("/user/order/fetch", 200, QJsonObject{{"data", QJsonArray{QJsonObject{{"total_amount", "100"}}}}}),
            "获取订单数据失败: type 'string' is not a subtype of type 'int'");
        row("plan detail as a list", "fetchPlanDetail", true,
            reply("/user/plan/fetch", 200, QJsonObject{{"data", QJsonArray{}}}), "解析套餐详情数据失败，请联系客服");
        row("createOrder: message with null data", "createOrder", true,
            reply("/user/order/save", 200, QJsonObject{{"message", "套餐已售罄"}, {"data", QJsonValue::Null}}),
            "创建订单失败: 套餐已售罄");
        // Here a 400 does get the prefix, unlike the 500 for the orders: the reply carries "data"
        // as well as a message.
        row("createOrder: refused with a message", "createOrder", true,
            reply("/user/order/save", 400, QJsonObject{{"message", "优惠券无效"}, {"data", 1}}),
            "创建订单失败: 优惠券无效");
        // A number with a fraction is not an error but reads as false, so the operation succeeds
        // with "ok:false".
        row("cancelOrder: fraction is false", "cancelOrder", true,
            reply("/user/order/cancel", 200, QJsonObject{{"data", 1.5}}), "ok:false");
        row("cancelOrder: TRUE text", "cancelOrder", true,
            reply("/user/order/cancel", 200, QJsonObject{{"data", "TRUE"}}), "ok:true");
        row("submitPayment: type text 0", "submitPayment", true,
            reply("/user/order/checkout", 200, QJsonObject{{"type", "0"}, {"data", "x"}}), "ok:0 x");
        row("submitPayment: type text x", "submitPayment", true,
            reply("/user/order/checkout", 200, QJsonObject{{"type", "x"}, {"data", "x"}}), "ok:1 x");
        // The inner error already contains the operation's prefix and gets it a second time on the
        // way out, so the doubled text is what callers receive.
        row("invite codes: stat missing", "fetchInviteCodes", true,
            reply("/user/invite/fetch", 200, QJsonObject{{"data", QJsonObject{{"codes", QJsonArray{}}}}}),
            "获取邀请码失败: 获取邀请码失败: 缺少必要的数据字段");
        row("invite codes: 500", "fetchInviteCodes", true, reply("/user/invite/fetch", 500, QJsonObject{}),
            "获取邀请码失败: 获取邀请码失败: HTTP 500");
        row("withdraw config as a list", "fetchWithdrawConfig", true,
            reply("/user/comm/config", 200, QJsonObject{{"data", QJsonArray{}}}),
            "获取提现配置失败: 获取提现配置失败，服务器返回的数据格式不正确");
        row("xboard gift card: fail without message", "redeemXboardGiftCard", true,
            reply("/user/gift-card/redeem", 200, QJsonObject{{"status", "fail"}}), "兑换礼品卡失败: 兑换礼品卡失败");
        row("gift card refused with 4xx", "redeemGiftCard", true,
            reply("/user/redeemgiftcard", 400, QJsonObject{{"message", "卡号无效"}}), "卡号无效");
        row("createTicket: data is a text", "createTicket", true,
            reply("/user/ticket/save", 200, QJsonObject{{"data", "true"}}),
            "创建工单失败: type 'string' is not a subtype of type 'bool'");
        // The same reply as in the next row, but closeTicket drops the server's "m" for a text of
        // its own, while replyTicket shows it.
        row("closeTicket: 400 with message and data", "closeTicket", true,
            reply("/user/ticket/close", 400, QJsonObject{{"message", "m"}, {"data", true}}),
            "关闭工单失败: 关闭工单失败，服务器返回异常数据");
        row("replyTicket: 400 with message and data", "replyTicket", true,
            reply("/user/ticket/reply", 400, QJsonObject{{"message", "m"}, {"data", true}}), "回复工单失败: m");
        row("knowledge list as a list", "fetchKnowledgeList", true,
            reply("/user/knowledge/fetch", 200, QJsonObject{{"data", QJsonArray{}}}),
            "获取文档列表失败: 获取文档列表失败: 数据格式错误");
        row("traffic logs: null data without message", "fetchTrafficLogs", true,
            reply("/user/stat/getTrafficLog", 200, QJsonObject{{"data", QJsonValue::Null}}),
            "获取流量明细失败: 获取流量明细失败");
        // Each suffix ends up with a single leading "@": "gmail.com" gains one and "@qq.com" keeps
        // its own. The empty text and the null are left out, so four entries become two.
        row("whitelist suffixes cleaned", "fetchEmailWhitelistConfig", false,
            reply("/guest/comm/config", 200,
                  QJsonObject{{"data", QJsonObject{{"email_whitelist_suffix",
                                                    QJsonArray{"gmail.com", "@qq.com", "", QJsonValue::Null}}}}}),
            "ok:{\"s\":[\"@gmail.com\",\"@qq.com\"]}");
        row("whitelist without data", "fetchEmailWhitelistConfig", false,
            reply("/guest/comm/config", 200, QJsonObject{}), "获取邮箱白名单配置失败:返回数据为空");
    }
    void failureTexts()
    {
        QFETCH(QString, op);
        QFETCH(bool, signedIn);
        QFETCH(QJsonObject, script);
        QFETCH(QString, expected);
        if (!script.isEmpty()) m_standin.script(script);
        auto api = client(signedIn);
        QString got;
        // "12345 " has six characters with the blank and five without. The expected "too short"
        // answer shows that the length is counted after trimming.
        if (op == "login-short") got = QCoro::waitFor(api->login(" user@example.com ", "12345 ")).message;
        else if (op == "login-blank") got = QCoro::waitFor(api->login("  ", "123456")).message;
        else got = run(*api, op);
        QCOMPARE(got, expected);
        if (op.startsWith("login-") || (!signedIn && script.isEmpty())) QCOMPARE(m_standin.log().size(), 0);
        // The "login" rows of this test all fail, and a failed login must not leave a token
        // behind.
        if (op == "login") QVERIFY(!api->token());
    }

    // Retries used up: the operations that name their own text for it.
    void networkFailureTexts_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("expected");
        QTest::newRow("createOrder") << "createOrder" << QStringLiteral("创建订单失败，请检查网络连接或稍后重试");
        QTest::newRow("submitWithdraw") << "submitWithdraw" << QStringLiteral("获取API请求失败,请检查余额信息!");
        // An operation without its own text gives its usual prefix followed by the general message
        // about three retries.
        QTest::newRow("fetchUserInfo") << "fetchUserInfo" << QStringLiteral("获取用户信息失败: 请求失败，已重试3次");
    }
    void networkFailureTexts()
    {
        QFETCH(QString, op);
        QFETCH(QString, expected);
        QTcpServer closed;
        // Listening without a port lets the system pick a free one. The number must be read before
        // close(), which resets it; afterwards nobody listens there and connections are refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        ConfigService::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        ManualTimeScope time;
        auto api = client(true);
        ConfigService::setApiBaseUrl(m_standin.url("/api/v1"));
        // Retries wait on the clock; a ticker moves it while the operation runs.
        QTimer ticker;
        ticker.setInterval(5);
        // Each tick moves the manual clock by 1000 after 5 ms of real time, so the retry waits
        // pass quickly. This works because waitFor keeps the event loop running. The ticker is
        // declared after "time" and so is destroyed before the clock it refers to.
        connect(&ticker, &QTimer::timeout, this, [&time] { time.source.advance(1000); });
        ticker.start();
        const QString got = run(*api, op);
        ticker.stop();
        QCOMPARE(got, expected);
    }
};

DOVRIN_TEST_CORE_MAIN(TestPanelEndpoints)
#include "tst_panel_endpoints.moc"
