// The panel's operations. Each one checks the token, sends its request,
// reads the reply by the panel's rules and turns every failure into the
// text that its page shows.

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include "common/common_print.h"
#include "common/panel/api_service.h"
#include "models/panel/panel_json.h"

namespace {

const QString kAbnormal = QStringLiteral("，服务器返回异常数据");

// The decoded reply of the panel with the reading rules its operations share.
struct PanelReply {
    int status = 0;
    QJsonValue body; // undefined without a body
    QByteArray raw;

    explicit PanelReply(const HttpResponse &r) : status(r.status), body(r.data()), raw(r.body) {}

    bool hasBody() const { return !body.isUndefined() && !body.isNull(); }
    // Reading a key of a body that is not an object is a fault.
    QJsonValue get(const char *key) const
    {
        if (!body.isObject()) json::typeMismatch(body, "Map<String, dynamic>");
        return body.toObject().value(QLatin1String(key));
    }
    static bool isNull(const QJsonValue &v) { return v.isNull() || v.isUndefined(); }
    std::optional<QString> message() const
    {
        const QJsonValue m = get("message");
        if (isNull(m)) return std::nullopt;
        return paneljson::safeString(m);
    }
    // A message without data.
    std::optional<QString> messageCheck() const
    {
        if (!hasBody()) return std::nullopt;
        const auto m = message();
        if (m && isNull(get("data"))) return m;
        return std::nullopt;
    }
    // Also a message on any status other than 200.
    std::optional<QString> strictMessageCheck() const
    {
        if (!hasBody()) return std::nullopt;
        const auto m = message();
        if (m && (isNull(get("data")) || status != 200)) return m;
        return std::nullopt;
    }
    bool success() const { return status == 200 && hasBody() && !isNull(get("data")); }
    QJsonObject object() const
    {
        if (!body.isObject()) json::typeMismatch(body, "Map<String, dynamic>");
        return body.toObject();
    }
};

HttpRequest get(const QString &path, bool acceptAll)
{
    HttpRequest r;
    r.path = path;
    r.acceptAllStatuses = acceptAll;
    return r;
}

HttpRequest postForm(const QString &path, const ApiService::FormFields &fields)
{
    HttpRequest r;
    r.method = "POST";
    r.path = path;
    r.acceptAllStatuses = true;
    r.setHeader("Content-Type", "application/x-www-form-urlencoded");
    r.body = ApiService::formBody(fields);
    return r;
}

HttpRequest postJson(const QString &path, const QJsonObject &body, bool acceptAll)
{
    HttpRequest r;
    r.method = "POST";
    r.path = path;
    r.acceptAllStatuses = acceptAll;
    r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return r;
}

QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// An integer literal of the reply, else a reading fault.
qint64 requireInt(const QJsonValue &v)
{
    if (!v.isDouble() || v.toVariant().metaType().id() != QMetaType::LongLong) json::typeMismatch(v, "int");
    return v.toVariant().toLongLong();
}

bool requireBool(const QJsonValue &v)
{
    return json::read<bool>(v);
}

template <class T>
QList<T> listOf(const QJsonValue &v)
{
    return json::read<QList<T>>(v);
}

QList<QJsonObject> objectsOf(const QJsonValue &v)
{
    return json::read<QList<QJsonObject>>(v);
}

// The text of a failure raised inside an operation, and whether it goes
// out as it is or behind the prefix.
struct Raise {
    QString text;
    bool bare = false;
};

template <class T>
Result<T> wrapped(const Raise &raise, const QString &prefix)
{
    return Result<T>::error(raise.bare ? raise.text : ApiService::handleError(raise.text, prefix));
}

} // namespace

QByteArray ApiService::formBody(const FormFields &fields)
{
    QByteArray out;
    for (const auto &[key, value] : fields) {
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// Runs the part of an operation after the request inside a guard: a read
// fault becomes a raised text.
#define PANEL_GUARD_BEGIN try {
#define PANEL_GUARD_END(T, prefix)                                             \
    }                                                                          \
    catch (const json::JsonError &fault)                                       \
    {                                                                          \
        co_return wrapped<T>(Raise{fault.message()}, prefix);                  \
    }

// ---- Account and subscription -------------------------------------------

QCoro::Task<Result<QJsonObject>> ApiService::login(QString email, QString password)
{
    using R = Result<QJsonObject>;
    const QString prefix = QStringLiteral("登录失败");
    email = email.trimmed();
    password = password.trimmed();
    if (email.isEmpty()) co_return R::error(QStringLiteral("请输入邮箱地址"));
    if (password.isEmpty()) co_return R::error(QStringLiteral("请输入密码"));
    if (password.size() < 6) co_return R::error(QStringLiteral("密码长度不能少于6位"));

    HttpRequest outgoing = postForm(QStringLiteral("/passport/auth/login"),
                                                     {{QStringLiteral("email"), email},
                                                      {QStringLiteral("password"), password}});
    const HttpResult result = co_await send(outgoing);
    if (!result.ok()) {
        const HttpError &e = *result.error;
        if (e.kind == HttpErrorKind::connectionTimeout || e.kind == HttpErrorKind::sendTimeout
            || e.kind == HttpErrorKind::receiveTimeout)
            co_return R::error(QStringLiteral("网络连接超时，请检查网络后重试"));
        if (e.kind == HttpErrorKind::connectionError) co_return R::error(QStringLiteral("无法连接到服务器，请检查网络"));
        co_return R::error(handleError(e, prefix));
    }
    const PanelReply reply(*result.response);
    if (!reply.hasBody()) co_return R::error(QStringLiteral("登录失败，服务器返回空数据"));
    if (!reply.body.isObject())
        co_return R::error(QStringLiteral("登录失败，服务器返回格式错误（%1）").arg(reply.status));
    const QJsonValue data = reply.get("data");
    if (data.isObject()) {
        const QJsonValue token = data.toObject().value(QLatin1String("auth_data"));
        if (token.isString() && !token.toString().isEmpty()) {
            co_await saveToken(token.toString());
            co_return R::success(data.toObject());
        }
    }
    const QString message = reply.message().value_or(QString()).trimmed();
    co_return R::error(message.isEmpty() ? QStringLiteral("登录失败，请重试") : message);
}

QCoro::Task<VoidResult> ApiService::sendEmailVerify(QString email)
{
    using R = VoidResult;
    const QString prefix = QStringLiteral("发送验证码失败");
    HttpRequest outgoing = postForm(QStringLiteral("/passport/comm/sendEmailVerify"),
                                                     {{QStringLiteral("email"), email},
                                                      {QStringLiteral("recaptcha_data"), QString()}});
    const HttpResult result = co_await send(outgoing);
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (reply.status != 200) {
        const auto m = reply.hasBody() ? reply.message() : std::nullopt;
        co_return wrapped<Unit>(Raise{m ? *m : QStringLiteral("服务器错误 (%1)").arg(reply.status)}, prefix);
    }
    if (PanelReply::isNull(reply.get("data")))
        co_return wrapped<Unit>(Raise{reply.message().value_or(QStringLiteral("发送验证码失败"))}, prefix);
    co_return R::success({});
    PANEL_GUARD_END(Unit, prefix)
}

QCoro::Task<Result<QJsonObject>> ApiService::registerAccount(QString email, QString password, QString inviteCode,
                                                             std::optional<QString> emailCode)
{
    using R = Result<QJsonObject>;
    const QString prefix = QStringLiteral("注册失败");
    HttpRequest outgoing = postForm(QStringLiteral("/passport/auth/register"),
                                                     {{QStringLiteral("email"), email},
                                                      {QStringLiteral("password"), password},
                                                      {QStringLiteral("invite_code"), inviteCode},
                                                      {QStringLiteral("email_code"), emailCode.value_or(QString())}});
    const HttpResult result = co_await send(outgoing);
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (PanelReply::isNull(reply.get("data")))
        co_return wrapped<QJsonObject>(Raise{reply.message().value_or(QStringLiteral("注册失败，请稍后重试"))}, prefix);
    co_return R::success(reply.object());
    PANEL_GUARD_END(QJsonObject, prefix)
}

QCoro::Task<VoidResult> ApiService::resetPassword(QString email, QString emailCode, QString password)
{
    using R = VoidResult;
    const QString prefix = QStringLiteral("重置密码失败");
    HttpRequest outgoing = postForm(QStringLiteral("/passport/auth/forget"),
                                                     {{QStringLiteral("email"), email},
                                                      {QStringLiteral("password"), password},
                                                      {QStringLiteral("email_code"), emailCode}});
    const HttpResult result = co_await send(outgoing);
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (PanelReply::isNull(reply.get("data"))) {
        const QString text = reply.message().value_or(QStringLiteral("重置密码失败，请稍后重试"));
        commonPrint().log(QStringLiteral("重置密码失败: ") + text);
        co_return wrapped<Unit>(Raise{text}, prefix);
    }
    co_return R::success({});
    PANEL_GUARD_END(Unit, prefix)
}

QCoro::Task<Result<bool>> ApiService::changePassword(QString oldPassword, QString newPassword)
{
    using R = Result<bool>;
    const QString prefix = QStringLiteral("修改密码失败");
    if (!m_token) co_return wrapped<bool>(Raise{QStringLiteral("未登录，无法修改密码")}, prefix);
    HttpRequest outgoing = postJson(
        QStringLiteral("/user/changePassword"),
        QJsonObject{{QStringLiteral("old_password"), oldPassword}, {QStringLiteral("new_password"), newPassword}}, true);
    const HttpResult result = co_await send(outgoing);
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    const QJsonValue data = reply.get("data");
    if (data.isBool() && data.toBool()) co_return R::success(true);
    co_return wrapped<bool>(Raise{reply.message().value_or(QStringLiteral("修改密码失败"))}, prefix);
    PANEL_GUARD_END(bool, prefix)
}

namespace {
// The shape shared by the subscription and the user answers.
template <class T>
QCoro::Task<Result<T>> fetchAccountRecord(ApiService *api, QString path, QString notSignedIn, QString prefix)
{
    if (!api->token()) co_return wrapped<T>(Raise{notSignedIn}, prefix);
    const HttpResult result = co_await api->send(get(path, false));
    if (!result.ok()) co_return Result<T>::error(ApiService::handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    try {
        if (const auto m = reply.messageCheck()) co_return wrapped<T>(Raise{*m}, prefix);
        if (reply.status != 200 || !reply.hasBody()) co_return wrapped<T>(Raise{prefix + kAbnormal}, prefix);
        co_return Result<T>::success(T::fromJson(reply.object()));
    } catch (const json::JsonError &fault) {
        co_return wrapped<T>(Raise{fault.message()}, prefix);
    }
}
} // namespace

QCoro::Task<Result<SubscribeResponse>> ApiService::fetchSubscribeInfo()
{
    co_return co_await fetchAccountRecord<SubscribeResponse>(this, QStringLiteral("/user/getSubscribe"),
                                                             QStringLiteral("未登录，无法获取订阅信息"),
                                                             QStringLiteral("获取订阅信息失败"));
}

QCoro::Task<Result<UserInfoResponse>> ApiService::fetchUserInfo()
{
    co_return co_await fetchAccountRecord<UserInfoResponse>(this, QStringLiteral("/user/info"),
                                                            QStringLiteral("未登录，无法获取用户信息"),
                                                            QStringLiteral("获取用户信息失败"));
}

namespace {
QString clientFailure(const HttpError &e)
{
    return e.message.trimmed().isEmpty() ? QStringLiteral("网络请求失败") : e.message;
}
} // namespace

QCoro::Task<Result<QJsonObject>> ApiService::fetchEmailWhitelistConfig()
{
    using R = Result<QJsonObject>;
    // Named: GCC 12 destroys a converted temporary argument of co_await twice.
    const std::function<QCoro::Task<R>(std::shared_ptr<CancelToken>)> operation = [this](std::shared_ptr<CancelToken> token) -> QCoro::Task<R> {
        HttpRequest request = get(QStringLiteral("/guest/comm/config"), false);
        request.cancelToken = token;
        const HttpResult result = co_await send(request);
        if (!result.ok()) co_return R::error(clientFailure(*result.error));
        const PanelReply reply(*result.response);
        try {
            if (!reply.hasBody() || PanelReply::isNull(reply.get("data")))
                co_return R::error(QStringLiteral("获取邮箱白名单配置失败:返回数据为空"));
            QJsonObject data = json::read<QJsonObject>(reply.get("data"));
            const QJsonValue suffixes = data.value(QLatin1String("email_whitelist_suffix"));
            if (suffixes.isArray()) {
                QJsonArray cleaned;
                for (const QJsonValue &entry : suffixes.toArray()) {
                    QString text = paneljson::safeString(entry);
                    if (text.isEmpty()) continue;
                    if (!text.startsWith(QLatin1Char('@'))) text.prepend(QLatin1Char('@'));
                    cleaned.append(text);
                }
                data.insert(QStringLiteral("email_whitelist_suffix"), cleaned);
            }
            co_return R::success(data);
        } catch (const json::JsonError &fault) {
            co_return R::error(fault.message());
        }
    };
    co_return co_await executeRequest<QJsonObject>(operation);
}

// ---- Plans, orders and payment -------------------------------------------

QCoro::Task<Result<PlanResponse>> ApiService::fetchPlans()
{
    using R = Result<PlanResponse>;
    // Named: GCC 12 destroys a converted temporary argument of co_await twice.
    const std::function<QCoro::Task<R>(std::shared_ptr<CancelToken>)> operation = [this](std::shared_ptr<CancelToken> token) -> QCoro::Task<R> {
        if (!m_token) co_return R::error(QStringLiteral("未登录，无法获取套餐数据"));
        HttpRequest request = get(QStringLiteral("/user/plan/fetch"), false);
        request.cancelToken = token;
        const HttpResult result = co_await send(request);
        if (!result.ok()) co_return R::error(clientFailure(*result.error));
        try {
            co_return R::success(PlanResponse::fromJson(PanelReply(*result.response).object()));
        } catch (const json::JsonError &fault) {
            co_return R::error(fault.message());
        }
    };
    co_return co_await executeRequest<PlanResponse>(operation);
}

QCoro::Task<Result<QJsonObject>> ApiService::fetchPlanDetail(qint64 planId)
{
    using R = Result<QJsonObject>;
    // Named: GCC 12 destroys a converted temporary argument of co_await twice.
    const std::function<QCoro::Task<R>(std::shared_ptr<CancelToken>)> operation = [this, planId](std::shared_ptr<CancelToken> token)
                                                       -> QCoro::Task<R> {
        if (!m_token) co_return R::error(QStringLiteral("未登录，无法获取套餐详情"));
        HttpRequest request = get(QStringLiteral("/user/plan/fetch?id=%1").arg(planId), false);
        request.cancelToken = token;
        const HttpResult result = co_await send(request);
        if (!result.ok()) co_return R::error(clientFailure(*result.error));
        const PanelReply reply(*result.response);
        if (reply.status != 200) co_return R::error(QStringLiteral("获取套餐详情失败: %1").arg(reply.status));
        try {
            const QJsonValue data = reply.get("data");
            if (PanelReply::isNull(data)) co_return R::error(QStringLiteral("获取套餐详情失败: 数据格式错误"));
            if (!data.isObject()) co_return R::error(QStringLiteral("解析套餐详情数据失败，请联系客服"));
            co_return R::success(data.toObject());
        } catch (const json::JsonError &fault) {
            co_return R::error(fault.message());
        }
    };
    co_return co_await executeRequest<QJsonObject>(operation);
}

QCoro::Task<Result<OrderResponse>> ApiService::fetchOrders()
{
    using R = Result<OrderResponse>;
    const QString prefix = QStringLiteral("获取订单数据失败");
    if (!m_token) co_return wrapped<OrderResponse>(Raise{QStringLiteral("未登录，无法获取订单数据")}, prefix);
    const HttpResult result = co_await send(get(QStringLiteral("/user/order/fetch"), false));
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (const auto m = reply.messageCheck()) co_return wrapped<OrderResponse>(Raise{*m}, prefix);
    if (!reply.success()) co_return wrapped<OrderResponse>(Raise{prefix + kAbnormal}, prefix);
    co_return R::success(OrderResponse::fromJson(reply.object()));
    PANEL_GUARD_END(OrderResponse, prefix)
}

QCoro::Task<Result<QJsonObject>> ApiService::fetchOrderDetail(QString tradeNo)
{
    using R = Result<QJsonObject>;
    const QString prefix = QStringLiteral("获取订单详情失败");
    if (!m_token) co_return wrapped<QJsonObject>(Raise{QStringLiteral("未登录，无法获取订单详情")}, prefix);
    const HttpResult result =
        co_await send(get(QStringLiteral("/user/order/detail?trade_no=") + encoded(tradeNo), true));
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (const auto m = reply.strictMessageCheck()) co_return wrapped<QJsonObject>(Raise{*m}, prefix);
    if (!reply.success()) co_return wrapped<QJsonObject>(Raise{prefix + kAbnormal}, prefix);
    co_return R::success(json::read<QJsonObject>(reply.get("data")));
    PANEL_GUARD_END(QJsonObject, prefix)
}

QCoro::Task<Result<qint64>> ApiService::checkOrderStatus(QString tradeNo)
{
    using R = Result<qint64>;
    const QString prefix = QStringLiteral("检查订单状态失败");
    if (!m_token) co_return wrapped<qint64>(Raise{QStringLiteral("未登录，无法检查订单状态")}, prefix);
    const HttpResult result = co_await send(get(QStringLiteral("/user/order/check?trade_no=") + encoded(tradeNo), false));
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (const auto m = reply.messageCheck()) co_return wrapped<qint64>(Raise{*m}, prefix);
    if (!reply.success()) co_return wrapped<qint64>(Raise{prefix + kAbnormal}, prefix);
    co_return R::success(requireInt(reply.get("data")));
    PANEL_GUARD_END(qint64, prefix)
}

QCoro::Task<Result<bool>> ApiService::cancelOrder(QString tradeNo)
{
    using R = Result<bool>;
    const QString prefix = QStringLiteral("取消订单失败");
    if (!m_token) co_return wrapped<bool>(Raise{QStringLiteral("未登录，无法取消订单")}, prefix);
    HttpRequest outgoing = postForm(QStringLiteral("/user/order/cancel"), {{QStringLiteral("trade_no"), tradeNo}});
    const HttpResult result = co_await send(outgoing);
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (const auto m = reply.messageCheck()) co_return wrapped<bool>(Raise{*m}, prefix);
    if (!reply.success()) co_return wrapped<bool>(Raise{prefix + kAbnormal}, prefix);
    co_return R::success(paneljson::lenientBool(reply.get("data")));
    PANEL_GUARD_END(bool, prefix)
}

QCoro::Task<Result<QString>> ApiService::createOrder(qint64 planId, QString period, std::optional<QString> couponCode)
{
    using R = Result<QString>;
    const QString prefix = QStringLiteral("创建订单失败");
    if (!m_token) co_return wrapped<QString>(Raise{QStringLiteral("未登录，无法创建订单")}, prefix);
    HttpRequest outgoing = postForm(QStringLiteral("/user/order/save"),
                                                     {{QStringLiteral("period"), period},
                                                      {QStringLiteral("plan_id"), QString::number(planId)},
                                                      {QStringLiteral("coupon_code"), couponCode.value_or(QString())}});
    const HttpResult result = co_await send(outgoing);
    if (!result.ok()) {
        const HttpError &e = *result.error;
        if (e.response) {
            const QJsonValue body = e.response->data();
            if (body.isObject() && !PanelReply::isNull(body.toObject().value(QLatin1String("message"))))
                co_return R::error(paneljson::safeString(body.toObject().value(QLatin1String("message"))));
        }
        co_return R::error(QStringLiteral("创建订单失败，请检查网络连接或稍后重试"));
    }
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (const auto m = reply.strictMessageCheck()) co_return wrapped<QString>(Raise{*m}, prefix);
    if (!reply.success()) co_return wrapped<QString>(Raise{prefix + kAbnormal}, prefix);
    co_return R::success(paneljson::safeString(reply.get("data")));
    PANEL_GUARD_END(QString, prefix)
}

QCoro::Task<Result<QList<QJsonObject>>> ApiService::fetchPaymentMethods()
{
    using R = Result<QList<QJsonObject>>;
    const QString prefix = QStringLiteral("获取支付方式失败");
    if (!m_token) co_return wrapped<QList<QJsonObject>>(Raise{QStringLiteral("未登录，无法获取支付方式")}, prefix);
    HttpRequest request = get(QStringLiteral("/user/order/getPaymentMethod"), true);
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    const HttpResult result = co_await send(request);
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (const auto m = reply.strictMessageCheck()) co_return wrapped<QList<QJsonObject>>(Raise{*m}, prefix);
    if (!reply.success()) co_return wrapped<QList<QJsonObject>>(Raise{prefix + kAbnormal}, prefix);
    co_return R::success(objectsOf(reply.get("data")));
    PANEL_GUARD_END(QList<QJsonObject>, prefix)
}

QCoro::Task<Result<QJsonObject>> ApiService::submitPayment(QString tradeNo, qint64 methodId)
{
    using R = Result<QJsonObject>;
    const QString prefix = QStringLiteral("提交支付失败");
    if (!m_token) co_return wrapped<QJsonObject>(Raise{QStringLiteral("未登录，无法提交支付")}, prefix);
    HttpRequest request = postForm(QStringLiteral("/user/order/checkout"),
                                   {{QStringLiteral("trade_no"), tradeNo}, {QStringLiteral("method"), QString::number(methodId)}});
    request.setHeader("Authorization", m_token->toUtf8());
    const HttpResult result = co_await send(request);
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (const auto m = reply.strictMessageCheck()) co_return wrapped<QJsonObject>(Raise{*m}, prefix);
    if (!reply.success()) co_return wrapped<QJsonObject>(Raise{prefix + kAbnormal}, prefix);
    const QJsonValue type = reply.get("type");
    qint64 kind = 1;
    if (type.isDouble() && type.toVariant().metaType().id() == QMetaType::LongLong) {
        kind = type.toVariant().toLongLong();
    } else if (type.isString()) {
        bool ok = false;
        const qint64 n = type.toString().toLongLong(&ok);
        if (ok) kind = n;
    }
    co_return R::success(QJsonObject{{QStringLiteral("type"), kind},
                                     {QStringLiteral("data"), paneljson::safeString(reply.get("data"))}});
    PANEL_GUARD_END(QJsonObject, prefix)
}

QCoro::Task<Result<QJsonObject>> ApiService::checkCoupon(QString code, qint64 planId)
{
    using R = Result<QJsonObject>;
    const QString prefix = QStringLiteral("检查优惠券失败");
    if (!m_token) co_return wrapped<QJsonObject>(Raise{QStringLiteral("未登录，无法检查优惠券")}, prefix);
    HttpRequest outgoing = postForm(
        QStringLiteral("/user/coupon/check"),
        {{QStringLiteral("code"), code}, {QStringLiteral("plan_id"), QString::number(planId)}});
    const HttpResult result = co_await send(outgoing);
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (const auto m = reply.messageCheck()) co_return wrapped<QJsonObject>(Raise{*m}, prefix);
    if (!reply.success()) co_return wrapped<QJsonObject>(Raise{prefix + kAbnormal}, prefix);
    co_return R::success(json::read<QJsonObject>(reply.get("data")));
    PANEL_GUARD_END(QJsonObject, prefix)
}

// ---- Invitations, commissions and gift cards ------------------------------

QCoro::Task<Result<InviteCodeResponse>> ApiService::fetchInviteCodes()
{
    using R = Result<InviteCodeResponse>;
    using T = InviteCodeResponse;
    const QString prefix = QStringLiteral("获取邀请码失败");
    if (!m_token) co_return wrapped<T>(Raise{QStringLiteral("未登录，无法获取邀请码信息")}, prefix);
    const HttpResult result = co_await send(get(QStringLiteral("/user/invite/fetch"), true));
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (reply.status != 200) co_return wrapped<T>(Raise{QStringLiteral("获取邀请码失败: HTTP %1").arg(reply.status)}, prefix);
    if (!reply.hasBody()) co_return wrapped<T>(Raise{QStringLiteral("获取邀请码失败: 响应数据为空")}, prefix);
    if (const auto m = reply.messageCheck()) co_return wrapped<T>(Raise{*m}, prefix);
    const QJsonValue data = reply.get("data");
    if (PanelReply::isNull(data)) co_return wrapped<T>(Raise{QStringLiteral("获取邀请码失败: 数据为空")}, prefix);
    if (!data.isObject()) co_return wrapped<T>(Raise{QStringLiteral("获取邀请码失败: 数据格式错误")}, prefix);
    const QJsonObject o = data.toObject();
    if (!o.contains(QLatin1String("codes")) || !o.contains(QLatin1String("stat")))
        co_return wrapped<T>(Raise{QStringLiteral("获取邀请码失败: 缺少必要的数据字段")}, prefix);
    co_return R::success(InviteCodeResponse::fromJson(o));
    PANEL_GUARD_END(T, prefix)
}

QCoro::Task<VoidResult> ApiService::createInviteCode()
{
    using R = VoidResult;
    const QString prefix = QStringLiteral("创建邀请码失败");
    if (!m_token) co_return R::error(QStringLiteral("未登录，无法创建邀请码"));
    const HttpResult result = co_await send(get(QStringLiteral("/user/invite/save"), true));
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (reply.status != 200) {
        const auto m = reply.hasBody() ? reply.message() : std::nullopt;
        co_return wrapped<Unit>(Raise{m ? *m : QStringLiteral("服务器错误 (%1)").arg(reply.status)}, prefix);
    }
    if (!reply.hasBody()) co_return wrapped<Unit>(Raise{QStringLiteral("创建邀请码失败:服务器返回数据为空")}, prefix);
    const QJsonValue data = reply.get("data");
    if (PanelReply::isNull(data))
        co_return wrapped<Unit>(Raise{reply.message().value_or(QStringLiteral("创建邀请码失败:响应数据无效"))}, prefix);
    if (data.isBool() && data.toBool()) co_return R::success({});
    co_return wrapped<Unit>(Raise{reply.message().value_or(QStringLiteral("创建邀请码失败"))}, prefix);
    PANEL_GUARD_END(Unit, prefix)
}

QCoro::Task<Result<CommissionRecordsResponse>> ApiService::fetchCommissionDetails()
{
    using T = CommissionRecordsResponse;
    using R = Result<T>;
    const QString prefix = QStringLiteral("获取返佣记录失败");
    if (!m_token) co_return wrapped<T>(Raise{QStringLiteral("未登录，无法获取返佣记录")}, prefix);
    const HttpResult result = co_await send(get(QStringLiteral("/user/invite/details"), true));
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (reply.status != 200)
        co_return wrapped<T>(Raise{QStringLiteral("获取返佣记录失败: HTTP %1").arg(reply.status)}, prefix);
    if (!reply.hasBody()) co_return wrapped<T>(Raise{QStringLiteral("获取返佣记录失败: 响应数据为空")}, prefix);
    if (const auto m = reply.messageCheck()) co_return wrapped<T>(Raise{*m}, prefix);
    co_return R::success(T::fromJson(reply.object()));
    PANEL_GUARD_END(T, prefix)
}

QCoro::Task<Result<QJsonObject>> ApiService::fetchWithdrawConfig()
{
    using R = Result<QJsonObject>;
    const QString prefix = QStringLiteral("获取提现配置失败");
    if (!m_token) co_return wrapped<QJsonObject>(Raise{QStringLiteral("未登录，无法获取提现配置")}, prefix);
    HttpRequest request = get(QStringLiteral("/user/comm/config"), true);
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    const HttpResult result = co_await send(request);
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (const auto m = reply.messageCheck()) co_return wrapped<QJsonObject>(Raise{*m}, prefix);
    if (!reply.success()) co_return wrapped<QJsonObject>(Raise{prefix + kAbnormal}, prefix);
    const QJsonValue data = reply.get("data");
    if (!data.isObject())
        co_return wrapped<QJsonObject>(Raise{QStringLiteral("获取提现配置失败，服务器返回的数据格式不正确")}, prefix);
    co_return R::success(data.toObject());
    PANEL_GUARD_END(QJsonObject, prefix)
}

QCoro::Task<Result<bool>> ApiService::submitWithdraw(QString account, QString method)
{
    using R = Result<bool>;
    const QString prefix = QStringLiteral("提交提现申请失败");
    if (!m_token) co_return wrapped<bool>(Raise{QStringLiteral("未登录，无法提交提现申请")}, prefix);
    HttpRequest outgoing = postForm(
        QStringLiteral("/user/ticket/withdraw"),
        {{QStringLiteral("withdraw_account"), account}, {QStringLiteral("withdraw_method"), method}});
    const HttpResult result = co_await send(outgoing);
    if (!result.ok()) co_return R::error(QStringLiteral("获取API请求失败,请检查余额信息!"));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (const auto m = reply.messageCheck()) co_return wrapped<bool>(Raise{*m}, prefix);
    if (!reply.success()) co_return wrapped<bool>(Raise{prefix + kAbnormal}, prefix);
    co_return R::success(paneljson::lenientBool(reply.get("data")));
    PANEL_GUARD_END(bool, prefix)
}

QCoro::Task<Result<bool>> ApiService::transferCommission(qint64 amountInCents)
{
    using R = Result<bool>;
    const QString prefix = QStringLiteral("划转佣金失败");
    if (!m_token) co_return wrapped<bool>(Raise{QStringLiteral("未登录，无法划转佣金")}, prefix);
    HttpRequest outgoing = postForm(
        QStringLiteral("/user/transfer"), {{QStringLiteral("transfer_amount"), QString::number(amountInCents)}});
    const HttpResult result = co_await send(outgoing);
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (const auto m = reply.messageCheck()) co_return wrapped<bool>(Raise{*m}, prefix);
    if (!reply.success()) co_return wrapped<bool>(Raise{prefix + kAbnormal}, prefix);
    const bool done = paneljson::lenientBool(reply.get("data"));
    if (done) commonPrint().log(QStringLiteral("划转佣金成功"));
    co_return R::success(done);
    PANEL_GUARD_END(bool, prefix)
}

QCoro::Task<Result<bool>> ApiService::redeemGiftCard(QString code)
{
    using R = Result<bool>;
    const QString prefix = QStringLiteral("兑换礼品卡失败");
    if (!m_token) co_return wrapped<bool>(Raise{QStringLiteral("未登录，无法兑换礼品卡")}, prefix);
    HttpRequest outgoing = postJson(QStringLiteral("/user/redeemgiftcard"), QJsonObject{{QStringLiteral("giftcard"), code}}, false);
    const HttpResult result = co_await send(outgoing);
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    const QJsonValue data = reply.get("data");
    if (data.isBool() && data.toBool()) co_return R::success(true);
    co_return wrapped<bool>(Raise{reply.message().value_or(QStringLiteral("兑换礼品卡失败"))}, prefix);
    PANEL_GUARD_END(bool, prefix)
}

QCoro::Task<Result<bool>> ApiService::redeemXboardGiftCard(QString code)
{
    using R = Result<bool>;
    const QString prefix = QStringLiteral("兑换礼品卡失败");
    if (!m_token) co_return wrapped<bool>(Raise{QStringLiteral("未登录，无法兑换礼品卡")}, prefix);
    HttpRequest outgoing = postJson(QStringLiteral("/user/gift-card/redeem"), QJsonObject{{QStringLiteral("code"), code}}, false);
    const HttpResult result = co_await send(outgoing);
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    const QString fallback = QStringLiteral("兑换礼品卡失败");
    if (reply.status == 200 && reply.hasBody()) {
        const QJsonValue status = reply.get("status");
        if (status == QJsonValue(QStringLiteral("success"))) co_return R::success(true);
        if (status == QJsonValue(QStringLiteral("fail")))
            co_return wrapped<bool>(Raise{reply.message().value_or(fallback)}, prefix);
    }
    const auto m = reply.hasBody() ? reply.message() : std::nullopt;
    co_return wrapped<bool>(Raise{m.value_or(fallback)}, prefix);
    PANEL_GUARD_END(bool, prefix)
}

// ---- Tickets, notices, knowledge base, traffic -----------------------------

QCoro::Task<Result<QList<Ticket>>> ApiService::fetchTickets()
{
    using T = QList<Ticket>;
    using R = Result<T>;
    const QString prefix = QStringLiteral("获取工单列表失败");
    if (!m_token) co_return wrapped<T>(Raise{QStringLiteral("未登录，无法获取工单列表")}, prefix);
    const HttpResult result = co_await send(get(QStringLiteral("/user/ticket/fetch"), false));
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (const auto m = reply.messageCheck()) co_return wrapped<T>(Raise{*m}, prefix);
    if (!reply.success()) co_return wrapped<T>(Raise{prefix + kAbnormal}, prefix);
    co_return R::success(listOf<Ticket>(reply.get("data")));
    PANEL_GUARD_END(T, prefix)
}

QCoro::Task<Result<Ticket>> ApiService::fetchTicketDetail(qint64 ticketId)
{
    using R = Result<Ticket>;
    const QString prefix = QStringLiteral("获取工单详情失败");
    if (!m_token) co_return wrapped<Ticket>(Raise{QStringLiteral("未登录，无法获取工单详情")}, prefix);
    const HttpResult result = co_await send(get(QStringLiteral("/user/ticket/fetch?id=%1").arg(ticketId), false));
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (const auto m = reply.messageCheck()) co_return wrapped<Ticket>(Raise{*m}, prefix);
    if (!reply.success()) co_return wrapped<Ticket>(Raise{prefix + kAbnormal}, prefix);
    co_return R::success(json::read<Ticket>(reply.get("data")));
    PANEL_GUARD_END(Ticket, prefix)
}

namespace {
// Ticket changes answer a boolean.
QCoro::Task<Result<bool>> ticketChange(ApiService *api, QString path, ApiService::FormFields fields,
                                       QString notSignedIn, QString prefix, bool strict)
{
    if (!api->token()) co_return wrapped<bool>(Raise{notSignedIn}, prefix);
    const HttpResult result = co_await api->send(postForm(path, fields));
    if (!result.ok()) co_return Result<bool>::error(ApiService::handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    try {
        if (const auto m = strict ? reply.strictMessageCheck() : reply.messageCheck())
            co_return wrapped<bool>(Raise{*m}, prefix);
        if (!reply.success()) co_return wrapped<bool>(Raise{prefix + kAbnormal}, prefix);
        co_return Result<bool>::success(requireBool(reply.get("data")));
    } catch (const json::JsonError &fault) {
        co_return wrapped<bool>(Raise{fault.message()}, prefix);
    }
}
} // namespace

QCoro::Task<Result<bool>> ApiService::createTicket(QString subject, qint64 level, QString message)
{
    const FormFields fields = {{QStringLiteral("subject"), subject},
                                     {QStringLiteral("level"), QString::number(level)},
                                     {QStringLiteral("message"), message}};
    co_return co_await ticketChange(this, QStringLiteral("/user/ticket/save"),
                                    fields,
                                    QStringLiteral("未登录，无法创建工单"), QStringLiteral("创建工单失败"), true);
}

QCoro::Task<Result<bool>> ApiService::replyTicket(qint64 ticketId, QString message)
{
    const FormFields fields = {{QStringLiteral("id"), QString::number(ticketId)},
                                     {QStringLiteral("message"), message}};
    co_return co_await ticketChange(this, QStringLiteral("/user/ticket/reply"),
                                    fields,
                                    QStringLiteral("未登录，无法回复工单"), QStringLiteral("回复工单失败"), true);
}

QCoro::Task<Result<bool>> ApiService::closeTicket(qint64 ticketId)
{
    const FormFields fields = {{QStringLiteral("id"), QString::number(ticketId)}};
    co_return co_await ticketChange(this, QStringLiteral("/user/ticket/close"),
                                    fields,
                                    QStringLiteral("未登录，无法关闭工单"), QStringLiteral("关闭工单失败"), false);
}

QCoro::Task<Result<QList<QJsonObject>>> ApiService::fetchNotices()
{
    using T = QList<QJsonObject>;
    using R = Result<T>;
    const QString prefix = QStringLiteral("获取公告信息失败");
    if (!m_token) co_return wrapped<T>(Raise{QStringLiteral("未登录，无法获取公告信息")}, prefix);
    const HttpResult result = co_await send(get(QStringLiteral("/user/notice/fetch"), false));
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    if (const auto m = reply.messageCheck()) co_return wrapped<T>(Raise{*m}, prefix);
    if (!reply.success()) co_return wrapped<T>(Raise{prefix + kAbnormal}, prefix);
    co_return R::success(objectsOf(reply.get("data")));
    PANEL_GUARD_END(T, prefix)
}

namespace {
// The knowledge list and detail share their steps and texts.
template <class T>
QCoro::Task<Result<T>> fetchKnowledge(ApiService *api, QString path, QString notSignedIn, QString prefix)
{
    if (!api->token()) co_return wrapped<T>(Raise{notSignedIn}, prefix);
    const HttpResult result = co_await api->send(get(path, true));
    if (!result.ok()) co_return Result<T>::error(ApiService::handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    try {
        if (reply.status != 200) co_return wrapped<T>(Raise{prefix + QStringLiteral(": HTTP %1").arg(reply.status)}, prefix);
        if (!reply.hasBody()) co_return wrapped<T>(Raise{prefix + QStringLiteral(": 响应数据为空")}, prefix);
        if (const auto m = reply.messageCheck()) co_return wrapped<T>(Raise{*m}, prefix);
        const QJsonValue data = reply.get("data");
        if (PanelReply::isNull(data)) co_return wrapped<T>(Raise{prefix + QStringLiteral(": 数据为空")}, prefix);
        if (!data.isObject()) co_return wrapped<T>(Raise{prefix + QStringLiteral(": 数据格式错误")}, prefix);
        const QJsonObject wrappedData{{QStringLiteral("data"), data}};
        if constexpr (std::is_same_v<T, KnowledgeListResponse>) {
            co_return Result<T>::success(
                KnowledgeListResponse::fromJson(wrappedData, jsonKeyOrder(reply.raw, {QStringLiteral("data")})));
        } else {
            co_return Result<T>::success(T::fromJson(wrappedData));
        }
    } catch (const json::JsonError &fault) {
        co_return wrapped<T>(Raise{fault.message()}, prefix);
    }
}
} // namespace

QCoro::Task<Result<KnowledgeListResponse>> ApiService::fetchKnowledgeList(QString language)
{
    co_return co_await fetchKnowledge<KnowledgeListResponse>(
        this, QStringLiteral("/user/knowledge/fetch?language=") + encoded(language),
        QStringLiteral("未登录，无法获取文档列表"), QStringLiteral("获取文档列表失败"));
}

QCoro::Task<Result<KnowledgeDetailResponse>> ApiService::fetchKnowledgeDetail(qint64 articleId, QString language)
{
    co_return co_await fetchKnowledge<KnowledgeDetailResponse>(
        this, QStringLiteral("/user/knowledge/fetch?id=%1&language=").arg(articleId) + encoded(language),
        QStringLiteral("未登录，无法获取文档详情"), QStringLiteral("获取文档详情失败"));
}

QCoro::Task<Result<QList<TrafficLog>>> ApiService::fetchTrafficLogs()
{
    using T = QList<TrafficLog>;
    using R = Result<T>;
    const QString prefix = QStringLiteral("获取流量明细失败");
    if (!m_token) co_return R::error(QStringLiteral("未登录,无法获取流量明细"));
    const HttpResult result = co_await send(get(QStringLiteral("/user/stat/getTrafficLog"), false));
    if (!result.ok()) co_return R::error(handleError(*result.error, prefix));
    const PanelReply reply(*result.response);
    PANEL_GUARD_BEGIN
    const QJsonValue data = reply.get("data");
    if (PanelReply::isNull(data)) co_return wrapped<T>(Raise{reply.message().value_or(prefix)}, prefix);
    co_return R::success(listOf<TrafficLog>(data));
    PANEL_GUARD_END(T, prefix)
}
