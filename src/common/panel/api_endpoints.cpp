// The panel's operations. Each one is an exchange: the request it sends,
// the texts of its failures and how it reads the panel's answer. The
// exchange checks the token, sends, and turns every failure into the text
// that the operation's page shows.

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include "common/common_print.h"
#include "common/panel/api_service.h"
#include "models/panel/panel_json.h"

namespace {

// Appended straight after an operation's prefix, which is why it begins with a comma: the order
// list's prefix gives "获取订单数据失败，服务器返回异常数据".
const QString kAbnormal = QStringLiteral("，服务器返回异常数据");

// The decoded reply of the panel with the reading rules its operations share.
struct PanelReply {
    int status = 0;
    QJsonValue body; // undefined without a body
    // The bytes are kept beside the decoded body because QJsonObject sorts its keys; readKnowledge
    // takes the written key order from here.
    QByteArray raw;

    explicit PanelReply(const HttpResponse &r) : status(r.status), body(r.data()), raw(r.body) {}

    // A JSON null counts as no body, just like an absent one. An array or a bare text does count
    // as a body, so get() can still fault after this returned true.
    bool hasBody() const { return !body.isUndefined() && !body.isNull(); }
    // Reading a key of a body that is not an object is a fault.
    QJsonValue get(const char *key) const
    {
        // Readers run inside the try block of answer(), so this fault ends as the operation's
        // error text. Code that calls get() outside a reader has to check the body itself.
        if (!body.isObject()) json::typeMismatch(body, "Map<String, dynamic>");
        return body.toObject().value(QLatin1String(key));
    }
    // value() yields undefined for a missing key, so a missing key and an explicit null are
    // treated alike by all the checks built on this.
    static bool isNull(const QJsonValue &v) { return v.isNull() || v.isUndefined(); }
    std::optional<QString> message() const
    {
        const QJsonValue m = get("message");
        // Only a missing or null message gives nothing. The checks below test whether there is a
        // message, not whether its text has any length.
        if (isNull(m)) return std::nullopt;
        return paneljson::safeString(m);
    }
    // A message without data.
    std::optional<QString> messageCheck() const
    {
        if (!hasBody()) return std::nullopt;
        const auto m = message();
        // {"message": "x", "data": null} fails with "x", while {"message": "ok", "data": 1}
        // passes, so a friendly message beside real data is not taken for a failure. Data that is
        // false or an empty list counts as present too.
        if (m && isNull(get("data"))) return m;
        return std::nullopt;
    }
    // Also a message on any status other than 200.
    std::optional<QString> strictMessageCheck() const
    {
        if (!hasBody()) return std::nullopt;
        const auto m = message();
        // With status 500 and {"message": "x", "data": {}} this returns "x". messageCheck() would
        // return nothing there, and the user would get the abnormal-data text instead of the
        // panel's own words.
        if (m && (isNull(get("data")) || status != 200)) return m;
        return std::nullopt;
    }
    // hasBody() has to come before get(), which faults on an undefined body. False, 0, an empty
    // text or an empty list all pass as data.
    bool success() const { return status == 200 && hasBody() && !isNull(get("data")); }
    QJsonObject object() const
    {
        if (!body.isObject()) json::typeMismatch(body, "Map<String, dynamic>");
        return body.toObject();
    }
};

// ---- Requests ---------------------------------------------------------------

HttpRequest get(const QString &path, bool acceptAll)
{
    HttpRequest r;
    // The path goes out as it is given, so a caller that puts free text into the query has to pass
    // it through encoded() first.
    r.path = path;
    r.acceptAllStatuses = acceptAll;
    return r;
}

HttpRequest formTyped(HttpRequest r)
{
    // Takes and returns the request by value so it can wrap another builder. Besides postForm()
    // two body-less get() requests use it, for the payment methods and the withdrawal settings.
    r.setHeader("Content-Type", "application/x-www-form-urlencoded");
    return r;
}

HttpRequest postForm(const QString &path, const ApiService::FormFields &fields)
{
    HttpRequest r;
    r.method = "POST";
    r.path = path;
    // Form posts ask for every status to be handed over as a reply, so the reader can use the
    // message in a refusal. postJson() leaves that choice to its caller.
    r.acceptAllStatuses = true;
    r.body = ApiService::formBody(fields);
    return formTyped(r);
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
    // Percent-encoding yields plain ASCII, so the Latin-1 conversion loses nothing. A value "a&b"
    // becomes "a%26b" and cannot start a second query parameter.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// ---- The exchange -------------------------------------------------------------

// A text a reader raises: the error of any result.
struct Raised {
    // The conversion is a template, so one Raised fits a Result of any type. It needs a known
    // target, which is why the reader lambdas that return it spell out their return type.
    QString text;
    template <class T>
    operator Result<T>() const
    {
        return Result<T>::error(text);
    }
};

// How an operation reads the panel's answer; it gets the operation's
// prefix for the texts that name it. Its error is the text it raises, and
// a fault while reading is raised too.
template <class T>
using Reader = std::function<Result<T>(const PanelReply &reply, const QString &prefix)>;

// One operation: what it sends, the texts of its failures, how it reads.
template <class T>
struct Exchange {
    // Operations fill this struct with designated initializers, which C++ accepts only in
    // declaration order. Moving a member breaks the operations that name it. Members they leave
    // out keep the defaults given here.
    HttpRequest request;
    // Put in front of every raised text ("<prefix>: <text>"); none: every
    // failure goes out as it is.
    std::optional<QString> prefix;
    // Raised before anything is sent when no one is signed in; none: the
    // operation needs no token.
    std::optional<QString> notSignedIn;
    // Used where the text should stand alone, as when an invitation code is created or the traffic
    // log is read. It affects only the signed-out text; later failures of the same operation still
    // get the prefix.
    bool notSignedInBare = false; // that text goes out without the prefix
    // Must be set: answer() calls it without a test, and calling an empty std::function throws an
    // exception that the handler there does not catch.
    Reader<T> read;
    // The text of a request that failed; unless set, the panel's message or
    // the prefixed reason.
    QString (*failed)(const HttpError &) = nullptr;

    // What the page shows for a raised text.
    QString shown(const QString &text) const { return prefix ? ApiService::handleError(text, *prefix) : text; }
};

// The operation's result from what came back.
template <class T>
Result<T> answer(const Exchange<T> &ex, const HttpResult &result)
{
    // The request itself failed, so there is no reply to read. A text from `failed` goes out
    // exactly as returned, without the prefix, and this part runs outside the try block, so such a
    // function must not let a reading fault escape.
    if (!result.ok()) {
        const HttpError &e = *result.error;
        return Result<T>::error(ex.failed ? ex.failed(e) : ApiService::handleError(e, ex.prefix.value_or(QString())));
    }
    const PanelReply reply(*result.response);
    try {
        Result<T> out = ex.read(reply, ex.prefix.value_or(QString()));
        // Readers return raw texts and the prefix handling happens once, here. A reader that
        // called shown() itself would have it applied twice.
        if (out.isError()) out.message = ex.shown(out.message);
        return out;
    } catch (const json::JsonError &fault) {
        // Catches what get(), json::read and the fromJson functions raise on a value of the wrong
        // type, so a malformed answer becomes an error result and does not throw into the awaiting
        // page.
        return Result<T>::error(ex.shown(fault.message()));
    }
}

// Taken by value, so an operation hands over a braced Exchange without
// being a coroutine itself: no temporary of it lives across a co_await.
template <class T>
QCoro::Task<Result<T>> exchange(ApiService *api, Exchange<T> ex)
{
    // Runs before the request, so a signed-out user causes no network traffic. Sign-in,
    // registration, the mail code, the password reset and the guest configuration set no such text
    // and pass through.
    if (ex.notSignedIn && !api->token())
        co_return Result<T>::error(ex.notSignedInBare ? *ex.notSignedIn : ex.shown(*ex.notSignedIn));
    const HttpResult result = co_await api->send(ex.request);
    co_return answer(ex, result);
}

// Through the gate of concurrent requests; the request carries the gate's
// cancellation token.
template <class T>
QCoro::Task<Result<T>> gatedExchange(ApiService *api, Exchange<T> ex)
{
    // The lambda is not a coroutine: it only starts exchange(), which takes the pointer and the
    // Exchange by value into its own frame. The captures therefore need not outlive the call.
    std::function<QCoro::Task<Result<T>>(std::shared_ptr<CancelToken>)> operation =
        [api, ex](std::shared_ptr<CancelToken> token) {
            // The captured exchange is const inside the lambda and stays unchanged; the
            // cancellation token goes into a fresh copy, so each call of the operation can carry a
            // different one.
            Exchange<T> withToken = ex;
            withToken.request.cancelToken = token;
            return exchange(api, std::move(withToken));
        };
    return api->executeRequest<T>(std::move(operation));
}

// ---- Reading the answers --------------------------------------------------------

// The answer most operations share: a message without data fails with that
// message; then anything but a 200 with data is abnormal.
enum class Check {
    // For a 200 with {"data": null} and no message, `data` and `strictData` fail and `body`
    // passes. If that answer also has a message, all three fail with it.
    data,
    strictData, // a message on any status but 200 fails too
    body,       // a 200 with a body will do, the data may be missing
};

std::optional<QString> commonFailure(const PanelReply &reply, const QString &prefix, Check check)
{
    // The message is looked for first, so a 404 that carries a message but no data shows the
    // panel's words; the generic text is left for answers that explain nothing.
    const auto m = check == Check::strictData ? reply.strictMessageCheck() : reply.messageCheck();
    if (m) return m;
    // For `body` the data is not examined here, which leaves it to the value function to cope with
    // missing data.
    const bool answered = check == Check::body ? reply.status == 200 && reply.hasBody() : reply.success();
    if (!answered) return prefix + kAbnormal;
    return std::nullopt;
}

template <class T>
Reader<T> checked(Check check, T (*value)(const PanelReply &))
{
    // `value` is a plain function pointer, so only functions and lambdas without captures fit. T
    // cannot be deduced from a lambda, hence callers that pass one write checked<bool> or
    // checked<QJsonObject>. It runs only after the check has passed.
    return [check, value](const PanelReply &reply, const QString &prefix) -> Result<T> {
        if (const auto failure = commonFailure(reply, prefix, check)) return Raised{*failure};
        return Result<T>::success(value(reply));
    };
}

template <class T>
Reader<T> unchecked(T (*value)(const PanelReply &))
{
    // Neither status nor message is examined, so the only error this reader can give is a fault
    // raised while the value is read, such as a body that is not an object.
    return [value](const PanelReply &reply, const QString &) { return Result<T>::success(value(reply)); };
}

// The whole answer as a record.
template <class T>
T record(const PanelReply &reply)
{
    // fromJson gets the complete body with "data" still inside it, unlike dataAs(), which passes
    // on only what is under that key.
    return T::fromJson(reply.object());
}

// The answer's data read as T.
template <class T>
T dataAs(const PanelReply &reply)
{
    // A value that does not fit T is a reading fault, so the operation fails with the fault's
    // text.
    return json::read<T>(reply.get("data"));
}

// An integer literal, else a reading fault.
qint64 dataInt(const PanelReply &reply)
{
    const QJsonValue v = reply.get("data");
    // isDouble() is true for every JSON number, so the variant's type tells whole numbers apart: 3
    // is a LongLong and passes, while 3.5 and the text "3" are faults.
    if (!v.isDouble() || v.toVariant().metaType().id() != QMetaType::LongLong) json::typeMismatch(v, "int");
    return v.toVariant().toLongLong();
}

bool dataFlag(const PanelReply &reply)
{
    // The flag becomes the value of a successful result, so a false from the panel arrives as
    // success with false. Callers have to look at the value and not only at isSuccess().
    return paneljson::lenientBool(reply.get("data"));
}

QString dataText(const PanelReply &reply)
{
    return paneljson::safeString(reply.get("data"));
}

// Done only when the data is true; else the panel's message or the prefix.
Result<bool> confirmed(const PanelReply &reply, const QString &prefix)
{
    const QJsonValue data = reply.get("data");
    // Only a literal true counts; 1 or "true" raises an error. Unlike dataFlag(), a false here
    // becomes an error result, so success from this reader always carries true.
    if (data.isBool() && data.toBool()) return Result<bool>::success(true);
    return Raised{reply.message().value_or(prefix)};
}

// A status other than 200: the panel's message, else the status.
std::optional<QString> serverError(const PanelReply &reply)
{
    if (reply.status == 200) return std::nullopt;
    // message() faults on an absent body, so the body is tested first. A 502 without a body gives
    // "服务器错误 (502)"; one with {"message": "x"} gives "x".
    const auto m = reply.hasBody() ? reply.message() : std::nullopt;
    return m ? *m : QStringLiteral("服务器错误 (%1)").arg(reply.status);
}

// The stricter answer of the invitation and knowledge pages, each failure
// naming the operation in the raised text itself.
std::optional<QString> statusFailure(const PanelReply &reply, const QString &prefix)
{
    // The status comes first and hides any message: a 500 with {"message": "x"} still reads as the
    // prefix followed by ": HTTP 500". Only a 200 reaches the message check.
    if (reply.status != 200) return prefix + QStringLiteral(": HTTP %1").arg(reply.status);
    if (!reply.hasBody()) return prefix + QStringLiteral(": 响应数据为空");
    return reply.messageCheck();
}

// ...with data that is an object.
std::optional<QString> dataObjectFailure(const PanelReply &reply, const QString &prefix)
{
    // The steps go from the outside in, each relying on the one before. Once this returns nothing,
    // get("data").toObject() yields the real object and not an empty stand-by.
    if (const auto failure = statusFailure(reply, prefix)) return failure;
    const QJsonValue data = reply.get("data");
    if (PanelReply::isNull(data)) return prefix + QStringLiteral(": 数据为空");
    if (!data.isObject()) return prefix + QStringLiteral(": 数据格式错误");
    return std::nullopt;
}

// Time-outs and unreachable hosts in the words of the sign-in page.
QString transportFailure(const HttpError &e, const QString &prefix)
{
    // The three kinds of time-out share one text. Kinds not named in this function go to
    // handleError with the prefix. Signing in and checking the saved token both use it.
    if (e.kind == HttpErrorKind::connectionTimeout || e.kind == HttpErrorKind::sendTimeout
        || e.kind == HttpErrorKind::receiveTimeout)
        return QStringLiteral("网络连接超时，请检查网络后重试");
    if (e.kind == HttpErrorKind::connectionError) return QStringLiteral("无法连接到服务器，请检查网络");
    return ApiService::handleError(e, prefix);
}

QString clientFailure(const HttpError &e)
{
    // Trimming serves only the test: a message of blanks is replaced, any other goes out with its
    // spacing intact. Being a `failed` function, its text gets no prefix.
    return e.message.trimmed().isEmpty() ? QStringLiteral("网络请求失败") : e.message;
}

} // namespace

QByteArray ApiService::formBody(const FormFields &fields)
{
    QByteArray out;
    for (const auto &[key, value] : fields) {
        // Every field adds at least its '=', so an empty buffer means that no field has been
        // written yet.
        if (!out.isEmpty()) out += '&';
        // The pair ("a b", "1&2") becomes a%20b=1%262. An empty value is still sent as "key=",
        // which is how an absent coupon or mail code goes out.
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// ---- Account and subscription -------------------------------------------

QCoro::Task<Result<QJsonObject>> ApiService::login(QString email, QString password)
{
    using R = Result<QJsonObject>;
    // Trimming comes before the checks and also decides what is sent. " 12345 " counts as five
    // characters and is refused here without a request.
    email = email.trimmed();
    password = password.trimmed();
    if (email.isEmpty()) co_return R::error(QStringLiteral("请输入邮箱地址"));
    if (password.isEmpty()) co_return R::error(QStringLiteral("请输入密码"));
    if (password.size() < 6) co_return R::error(QStringLiteral("密码长度不能少于6位"));

    // A named local and not a temporary inside the co_await, because this function is a coroutine
    // itself. No prefix is set, so the texts below reach the page as they are.
    const Exchange<QJsonObject> op{
        .request = postForm(QStringLiteral("/passport/auth/login"),
                            {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}}),
        .read = [](const PanelReply &reply, const QString &) -> R {
            if (!reply.hasBody()) return Raised{QStringLiteral("登录失败，服务器返回空数据")};
            // Tested before get(), which would turn a non-object body into a reading fault; this
            // way the page shows a sign-in text with the status.
            if (!reply.body.isObject())
                return Raised{QStringLiteral("登录失败，服务器返回格式错误（%1）").arg(reply.status)};
            const QJsonValue data = reply.get("data");
            if (data.isObject()) {
                const QJsonValue token = data.toObject().value(QLatin1String("auth_data"));
                // A sign-in counts only with a non-empty text under auth_data, whatever else the
                // answer says. The data object is returned, not the whole answer.
                if (token.isString() && !token.toString().isEmpty()) return R::success(data.toObject());
            }
            // The message is trimmed, so one made of blanks falls back to the general text and the
            // page does not show an empty error.
            const QString message = reply.message().value_or(QString()).trimmed();
            return Raised{message.isEmpty() ? QStringLiteral("登录失败，请重试") : message};
        },
        .failed = [](const HttpError &e) { return transportFailure(e, QStringLiteral("登录失败")); },
    };
    R result = co_await exchange(this, op);
    if (result.isSuccess()) {
        // The reader has already made sure that auth_data is a non-empty text. Saving is awaited
        // before the result goes back, so a caller that continues on success finds that step
        // finished.
        const QString token = result.data->value(QLatin1String("auth_data")).toString();
        co_await saveToken(token);
    }
    co_return result;
}

QCoro::Task<VoidResult> ApiService::sendEmailVerify(QString email)
{
    return exchange<Unit>(this, {
        .request = postForm(QStringLiteral("/passport/comm/sendEmailVerify"),
                            {{QStringLiteral("email"), email}, {QStringLiteral("recaptcha_data"), QString()}}),
        .prefix = QStringLiteral("发送验证码失败"),
        .read = [](const PanelReply &reply, const QString &prefix) -> VoidResult {
            // The status is judged before the data, so a refusal ends here with the panel's
            // message, or with the status number if it has none.
            if (const auto failure = serverError(reply)) return Raised{*failure};
            // Data that is present is enough, whatever its value; only missing or null data is a
            // failure.
            if (PanelReply::isNull(reply.get("data"))) return Raised{reply.message().value_or(prefix)};
            return VoidResult::success({});
        },
    });
}

QCoro::Task<Result<QJsonObject>> ApiService::registerAccount(QString email, QString password, QString inviteCode,
                                                             std::optional<QString> emailCode)
{
    return exchange<QJsonObject>(this, {
        .request = postForm(QStringLiteral("/passport/auth/register"),
                            {{QStringLiteral("email"), email},
                             {QStringLiteral("password"), password},
                             {QStringLiteral("invite_code"), inviteCode},
                             {QStringLiteral("email_code"), emailCode.value_or(QString())}}),
        .prefix = QStringLiteral("注册失败"),
        .read = [](const PanelReply &reply, const QString &) -> Result<QJsonObject> {
            if (PanelReply::isNull(reply.get("data")))
                return Raised{reply.message().value_or(QStringLiteral("注册失败，请稍后重试"))};
            // Returns the whole answer, with "data" as one of its keys, whereas login() returns
            // the content of "data". Callers cannot treat the two results alike.
            return Result<QJsonObject>::success(reply.object());
        },
    });
}

QCoro::Task<VoidResult> ApiService::resetPassword(QString email, QString emailCode, QString password)
{
    return exchange<Unit>(this, {
        .request = postForm(QStringLiteral("/passport/auth/forget"),
                            {{QStringLiteral("email"), email},
                             {QStringLiteral("password"), password},
                             {QStringLiteral("email_code"), emailCode}}),
        .prefix = QStringLiteral("重置密码失败"),
        .read = [](const PanelReply &reply, const QString &) -> VoidResult {
            if (PanelReply::isNull(reply.get("data"))) {
                // The text is worked out once so that the log line and the raised error agree.
                const QString text = reply.message().value_or(QStringLiteral("重置密码失败，请稍后重试"));
                commonPrint().log(QStringLiteral("重置密码失败: ") + text);
                return Raised{text};
            }
            return VoidResult::success({});
        },
    });
}

QCoro::Task<Result<bool>> ApiService::changePassword(QString oldPassword, QString newPassword)
{
    // Sent as JSON, not as form fields, and accepting every status so that confirmed() can take
    // the message from a refusal.
    return exchange<bool>(this, {
        .request = postJson(QStringLiteral("/user/changePassword"),
                            QJsonObject{{QStringLiteral("old_password"), oldPassword},
                                        {QStringLiteral("new_password"), newPassword}},
                            true),
        .prefix = QStringLiteral("修改密码失败"),
        .notSignedIn = QStringLiteral("未登录，无法修改密码"),
        .read = &confirmed,
    });
}

QCoro::Task<Result<SubscribeResponse>> ApiService::fetchSubscribeInfo()
{
    // Check::body lets a 200 without data through to SubscribeResponse::fromJson, provided it has
    // no message either. A message without data fails earlier with that message.
    return exchange<SubscribeResponse>(this, {
        .request = get(QStringLiteral("/user/getSubscribe"), false),
        .prefix = QStringLiteral("获取订阅信息失败"),
        .notSignedIn = QStringLiteral("未登录，无法获取订阅信息"),
        .read = checked(Check::body, &record<SubscribeResponse>),
    });
}

QCoro::Task<Result<UserInfoResponse>> ApiService::fetchUserInfo()
{
    return exchange<UserInfoResponse>(this, {
        .request = get(QStringLiteral("/user/info"), false),
        .prefix = QStringLiteral("获取用户信息失败"),
        .notSignedIn = QStringLiteral("未登录，无法获取用户信息"),
        .read = checked(Check::body, &record<UserInfoResponse>),
    });
}

bool ApiService::isNotSignedInAnswer(int status, const QString &message)
{
    // Either sign is enough: a 401 or 403 with any message, or one of these phrases under any
    // status, a 200 included. The last two phrases differ in one character, and both spellings
    // have to match.
    if (status == 401 || status == 403) return true;
    return message.contains(QStringLiteral("未登录")) || message.contains(QStringLiteral("登录已过期"))
           || message.contains(QStringLiteral("登陆已过期"));
}

QCoro::Task<ApiService::TokenCheck> ApiService::checkSavedToken()
{
    using Outcome = TokenCheck::Outcome;
    // The outcome is changed only on clear evidence: rejected without a token or after a sign-in
    // refusal, valid once the user has been read. Network failures and unexpected answers leave it
    // at its initial value and fill in only the message.
    TokenCheck check;
    if (!token()) {
        check.outcome = Outcome::rejected;
        check.message = QStringLiteral("未登录，无法获取用户信息");
        co_return check;
    }
    const QString prefix = QStringLiteral("获取用户信息失败");
    // Asks for every status as a reply, since a 401 or 403 has to get as far as
    // isNotSignedInAnswer() below.
    const HttpResult result = co_await send(get(QStringLiteral("/user/info"), true));
    if (!result.ok()) {
        check.message = transportFailure(*result.error, prefix);
        co_return check;
    }
    const PanelReply reply(*result.response);
    // toObject() gives an empty object for any other kind of body, so the lookups below find
    // nothing and do not fault. That matters because this code is outside the try block.
    const QJsonObject body = reply.body.toObject();
    const QString message = paneljson::safeString(body.value(QLatin1String("message")));
    // Has to come before the data check: a 200 whose message says that the sign-in has expired is
    // a rejection even if it carries data.
    if (isNotSignedInAnswer(reply.status, message)) {
        check.outcome = Outcome::rejected;
        check.message = message.isEmpty() ? prefix + QStringLiteral(": HTTP %1").arg(reply.status) : message;
        co_return check;
    }
    if (reply.status == 200 && body.value(QLatin1String("data")).isObject()) {
        try {
            // The user is read before the outcome is set. If fromJson raises a fault, the
            // assignment of `valid` is skipped and the handler adds only the message.
            check.user = UserInfoResponse::fromJson(body).data;
            check.outcome = Outcome::valid;
        } catch (const json::JsonError &fault) {
            check.message = handleError(fault.message(), prefix);
        }
        co_return check;
    }
    check.message = message.isEmpty() ? prefix + kAbnormal : message;
    co_return check;
}

QCoro::Task<Result<QJsonObject>> ApiService::fetchEmailWhitelistConfig()
{
    return gatedExchange<QJsonObject>(this, {
        .request = get(QStringLiteral("/guest/comm/config"), false),
        .read = [](const PanelReply &reply, const QString &) -> Result<QJsonObject> {
            // Handled here because the operation uses no shared check. It has no prefix either, so
            // this text names the operation itself.
            if (!reply.hasBody() || PanelReply::isNull(reply.get("data")))
                return Raised{QStringLiteral("获取邮箱白名单配置失败:返回数据为空")};
            QJsonObject data = json::read<QJsonObject>(reply.get("data"));
            const QJsonValue suffixes = data.value(QLatin1String("email_whitelist_suffix"));
            if (suffixes.isArray()) {
                QJsonArray cleaned;
                // Brings the suffixes into one form for the caller: ["a.com", "@b.com", ""]
                // becomes ["@a.com", "@b.com"]. Order and duplicates are kept, and a value that is
                // not an array stays in the data unchanged.
                for (const QJsonValue &entry : suffixes.toArray()) {
                    QString text = paneljson::safeString(entry);
                    if (text.isEmpty()) continue;
                    if (!text.startsWith(QLatin1Char('@'))) text.prepend(QLatin1Char('@'));
                    cleaned.append(text);
                }
                data.insert(QStringLiteral("email_whitelist_suffix"), cleaned);
            }
            return Result<QJsonObject>::success(data);
        },
        .failed = &clientFailure,
    });
}

// ---- Plans, orders and payment -------------------------------------------

QCoro::Task<Result<PlanResponse>> ApiService::fetchPlans()
{
    // Goes through the request gate. Without a prefix, both the reader's faults and the texts of
    // clientFailure go out as they are.
    return gatedExchange<PlanResponse>(this, {
        .request = get(QStringLiteral("/user/plan/fetch"), false),
        .notSignedIn = QStringLiteral("未登录，无法获取套餐数据"),
        .read = unchecked(&record<PlanResponse>),
        .failed = &clientFailure,
    });
}

QCoro::Task<Result<QJsonObject>> ApiService::fetchPlanDetail(qint64 planId)
{
    return gatedExchange<QJsonObject>(this, {
        .request = get(QStringLiteral("/user/plan/fetch?id=%1").arg(planId), false),
        .notSignedIn = QStringLiteral("未登录，无法获取套餐详情"),
        .read = [](const PanelReply &reply, const QString &) -> Result<QJsonObject> {
            // Three failures with three texts: a wrong status, missing data, and data of the wrong
            // kind. The status comes first because get() would fault on an error page that is not
            // a JSON object.
            if (reply.status != 200) return Raised{QStringLiteral("获取套餐详情失败: %1").arg(reply.status)};
            const QJsonValue data = reply.get("data");
            if (PanelReply::isNull(data)) return Raised{QStringLiteral("获取套餐详情失败: 数据格式错误")};
            if (!data.isObject()) return Raised{QStringLiteral("解析套餐详情数据失败，请联系客服")};
            return Result<QJsonObject>::success(data.toObject());
        },
        .failed = &clientFailure,
    });
}

QCoro::Task<Result<OrderResponse>> ApiService::fetchOrders()
{
    // Check::data requires data that is not null, and an empty list satisfies that, so a user
    // without orders gets a successful result.
    return exchange<OrderResponse>(this, {
        .request = get(QStringLiteral("/user/order/fetch"), false),
        .prefix = QStringLiteral("获取订单数据失败"),
        .notSignedIn = QStringLiteral("未登录，无法获取订单数据"),
        .read = checked(Check::data, &record<OrderResponse>),
    });
}

QCoro::Task<Result<QJsonObject>> ApiService::fetchOrderDetail(QString tradeNo)
{
    // Accepts every status and checks strictly, so a refusal shows its message even if the panel
    // sends data along with it.
    return exchange<QJsonObject>(this, {
        .request = get(QStringLiteral("/user/order/detail?trade_no=") + encoded(tradeNo), true),
        .prefix = QStringLiteral("获取订单详情失败"),
        .notSignedIn = QStringLiteral("未登录，无法获取订单详情"),
        .read = checked(Check::strictData, &dataAs<QJsonObject>),
    });
}

QCoro::Task<Result<qint64>> ApiService::checkOrderStatus(QString tradeNo)
{
    // Hands the panel's status number on without interpreting it. Anything but a whole number
    // under "data" is an error.
    return exchange<qint64>(this, {
        .request = get(QStringLiteral("/user/order/check?trade_no=") + encoded(tradeNo), false),
        .prefix = QStringLiteral("检查订单状态失败"),
        .notSignedIn = QStringLiteral("未登录，无法检查订单状态"),
        .read = checked(Check::data, &dataInt),
    });
}

QCoro::Task<Result<bool>> ApiService::cancelOrder(QString tradeNo)
{
    // The result's value is the panel's flag, so an order that was not cancelled can come back as
    // success with false.
    return exchange<bool>(this, {
        .request = postForm(QStringLiteral("/user/order/cancel"), {{QStringLiteral("trade_no"), tradeNo}}),
        .prefix = QStringLiteral("取消订单失败"),
        .notSignedIn = QStringLiteral("未登录，无法取消订单"),
        .read = checked(Check::data, &dataFlag),
    });
}

QCoro::Task<Result<QString>> ApiService::createOrder(qint64 planId, QString period, std::optional<QString> couponCode)
{
    // The result is the answer's data as text. Without a coupon the field is still sent, with an
    // empty value.
    return exchange<QString>(this, {
        .request = postForm(QStringLiteral("/user/order/save"),
                            {{QStringLiteral("period"), period},
                             {QStringLiteral("plan_id"), QString::number(planId)},
                             {QStringLiteral("coupon_code"), couponCode.value_or(QString())}}),
        .prefix = QStringLiteral("创建订单失败"),
        .notSignedIn = QStringLiteral("未登录，无法创建订单"),
        .read = checked(Check::strictData, &dataText),
        // A refusal shows the panel's message as it is.
        .failed = [](const HttpError &e) {
            // This runs outside the try block of answer(), so the body is tested by hand and not
            // read through PanelReply::get(), which could raise a fault. A failure without a
            // usable message gets the fixed text.
            if (e.response) {
                const QJsonValue body = e.response->data();
                if (body.isObject() && !PanelReply::isNull(body.toObject().value(QLatin1String("message"))))
                    return paneljson::safeString(body.toObject().value(QLatin1String("message")));
            }
            return QStringLiteral("创建订单失败，请检查网络连接或稍后重试");
        },
    });
}

QCoro::Task<Result<QList<QJsonObject>>> ApiService::fetchPaymentMethods()
{
    // The payment methods stay plain JSON objects, so the caller looks up their fields itself.
    return exchange<QList<QJsonObject>>(this, {
        .request = formTyped(get(QStringLiteral("/user/order/getPaymentMethod"), true)),
        .prefix = QStringLiteral("获取支付方式失败"),
        .notSignedIn = QStringLiteral("未登录，无法获取支付方式"),
        .read = checked(Check::strictData, &dataAs<QList<QJsonObject>>),
    });
}

QCoro::Task<Result<QJsonObject>> ApiService::submitPayment(QString tradeNo, qint64 methodId)
{
    // Built ahead of the exchange so that the header can be added when there is a token. Without
    // one no header is set, and exchange() stops before sending anyway.
    HttpRequest request = postForm(QStringLiteral("/user/order/checkout"),
                                   {{QStringLiteral("trade_no"), tradeNo}, {QStringLiteral("method"), QString::number(methodId)}});
    // The checkout names the token itself too.
    if (m_token) request.setHeader("Authorization", m_token->toUtf8());
    return exchange<QJsonObject>(this, {
        .request = request,
        .prefix = QStringLiteral("提交支付失败"),
        .notSignedIn = QStringLiteral("未登录，无法提交支付"),
        // {"type": 1 unless an integer or a numeric text says otherwise, "data": text}
        .read = checked<QJsonObject>(Check::strictData, [](const PanelReply &reply) {
            const QJsonValue type = reply.get("type");
            // The default stays for a missing type, a fraction or a text that is no number: 0
            // gives 0, "2" gives 2, while 1.5 and "abc" both give 1.
            qint64 kind = 1;
            if (type.isDouble() && type.toVariant().metaType().id() == QMetaType::LongLong) {
                kind = type.toVariant().toLongLong();
            } else if (type.isString()) {
                bool ok = false;
                const qint64 n = type.toString().toLongLong(&ok);
                // toLongLong() returns 0 when it fails, so without this test "abc" would become
                // type 0 and not the default 1.
                if (ok) kind = n;
            }
            return QJsonObject{{QStringLiteral("type"), kind}, {QStringLiteral("data"), dataText(reply)}};
        }),
    });
}

QCoro::Task<Result<QJsonObject>> ApiService::checkCoupon(QString code, qint64 planId)
{
    return exchange<QJsonObject>(this, {
        .request = postForm(QStringLiteral("/user/coupon/check"),
                            {{QStringLiteral("code"), code}, {QStringLiteral("plan_id"), QString::number(planId)}}),
        .prefix = QStringLiteral("检查优惠券失败"),
        .notSignedIn = QStringLiteral("未登录，无法检查优惠券"),
        .read = checked(Check::data, &dataAs<QJsonObject>),
    });
}

// ---- Invitations, commissions and gift cards ------------------------------

QCoro::Task<Result<InviteCodeResponse>> ApiService::fetchInviteCodes()
{
    return exchange<InviteCodeResponse>(this, {
        .request = get(QStringLiteral("/user/invite/fetch"), true),
        .prefix = QStringLiteral("获取邀请码失败"),
        .notSignedIn = QStringLiteral("未登录，无法获取邀请码信息"),
        .read = [](const PanelReply &reply, const QString &prefix) -> Result<InviteCodeResponse> {
            // This check has to pass first: toObject() on the next line would turn wrong data into
            // an empty object, and the user would read about missing fields instead.
            if (const auto failure = dataObjectFailure(reply, prefix)) return Raised{*failure};
            const QJsonObject o = reply.get("data").toObject();
            // Tests only that both keys are there; a null under either one passes and is left to
            // fromJson, which gets the inner data object here.
            if (!o.contains(QLatin1String("codes")) || !o.contains(QLatin1String("stat")))
                return Raised{prefix + QStringLiteral(": 缺少必要的数据字段")};
            return Result<InviteCodeResponse>::success(InviteCodeResponse::fromJson(o));
        },
    });
}

QCoro::Task<VoidResult> ApiService::createInviteCode()
{
    return exchange<Unit>(this, {
        .request = get(QStringLiteral("/user/invite/save"), true),
        .prefix = QStringLiteral("创建邀请码失败"),
        .notSignedIn = QStringLiteral("未登录，无法创建邀请码"),
        .notSignedInBare = true,
        .read = [](const PanelReply &reply, const QString &prefix) -> VoidResult {
            if (const auto failure = serverError(reply)) return Raised{*failure};
            // The body is tested before get(), which would otherwise report a type fault in place
            // of this text.
            if (!reply.hasBody()) return Raised{QStringLiteral("创建邀请码失败:服务器返回数据为空")};
            const QJsonValue data = reply.get("data");
            // Missing data and false data are kept apart: without a message from the panel, the
            // first gives the text about an invalid answer and the second only the prefix.
            if (PanelReply::isNull(data))
                return Raised{reply.message().value_or(QStringLiteral("创建邀请码失败:响应数据无效"))};
            if (data.isBool() && data.toBool()) return VoidResult::success({});
            return Raised{reply.message().value_or(prefix)};
        },
    });
}

QCoro::Task<Result<CommissionRecordsResponse>> ApiService::fetchCommissionDetails()
{
    return exchange<CommissionRecordsResponse>(this, {
        .request = get(QStringLiteral("/user/invite/details"), true),
        .prefix = QStringLiteral("获取返佣记录失败"),
        .notSignedIn = QStringLiteral("未登录，无法获取返佣记录"),
        .read = [](const PanelReply &reply, const QString &prefix) -> Result<CommissionRecordsResponse> {
            // The data is not required to be an object, because the record reads the whole answer.
            // Non-null data of another type is left to fromJson.
            if (const auto failure = statusFailure(reply, prefix)) return Raised{*failure};
            return Result<CommissionRecordsResponse>::success(record<CommissionRecordsResponse>(reply));
        },
    });
}

QCoro::Task<Result<QJsonObject>> ApiService::fetchWithdrawConfig()
{
    return exchange<QJsonObject>(this, {
        .request = formTyped(get(QStringLiteral("/user/comm/config"), true)),
        .prefix = QStringLiteral("获取提现配置失败"),
        .notSignedIn = QStringLiteral("未登录，无法获取提现配置"),
        .read = [](const PanelReply &reply, const QString &prefix) -> Result<QJsonObject> {
            if (const auto failure = commonFailure(reply, prefix, Check::data)) return Raised{*failure};
            const QJsonValue data = reply.get("data");
            // Uses the shared check directly and then tests the type itself, so data of another
            // type gives this text and not the wording of a reading fault.
            if (!data.isObject()) return Raised{QStringLiteral("获取提现配置失败，服务器返回的数据格式不正确")};
            return Result<QJsonObject>::success(data.toObject());
        },
    });
}

QCoro::Task<Result<bool>> ApiService::submitWithdraw(QString account, QString method)
{
    // The fixed `failed` text covers only requests that failed. A refusal that arrives as a reply
    // goes through the check and shows the panel's message.
    return exchange<bool>(this, {
        .request = postForm(QStringLiteral("/user/ticket/withdraw"),
                            {{QStringLiteral("withdraw_account"), account}, {QStringLiteral("withdraw_method"), method}}),
        .prefix = QStringLiteral("提交提现申请失败"),
        .notSignedIn = QStringLiteral("未登录，无法提交提现申请"),
        .read = checked(Check::data, &dataFlag),
        .failed = [](const HttpError &) { return QStringLiteral("获取API请求失败,请检查余额信息!"); },
    });
}

QCoro::Task<Result<bool>> ApiService::transferCommission(qint64 amountInCents)
{
    // The amount is sent as the whole number it was given, with no conversion, so the caller has
    // to turn it into cents first.
    return exchange<bool>(this, {
        .request = postForm(QStringLiteral("/user/transfer"),
                            {{QStringLiteral("transfer_amount"), QString::number(amountInCents)}}),
        .prefix = QStringLiteral("划转佣金失败"),
        .notSignedIn = QStringLiteral("未登录，无法划转佣金"),
        .read = checked<bool>(Check::data, [](const PanelReply &reply) {
            // Read once and used for both the log line and the result. A false is returned as
            // success with false and leaves no line in the log.
            const bool done = dataFlag(reply);
            if (done) commonPrint().log(QStringLiteral("划转佣金成功"));
            return done;
        }),
    });
}

QCoro::Task<Result<bool>> ApiService::redeemGiftCard(QString code)
{
    // Uses confirmed(), so a refused card comes back as an error with the panel's message and
    // never as success with false.
    return exchange<bool>(this, {
        .request = postJson(QStringLiteral("/user/redeemgiftcard"), QJsonObject{{QStringLiteral("giftcard"), code}}, false),
        .prefix = QStringLiteral("兑换礼品卡失败"),
        .notSignedIn = QStringLiteral("未登录，无法兑换礼品卡"),
        .read = &confirmed,
    });
}

QCoro::Task<Result<bool>> ApiService::redeemXboardGiftCard(QString code)
{
    return exchange<bool>(this, {
        .request = postJson(QStringLiteral("/user/gift-card/redeem"), QJsonObject{{QStringLiteral("code"), code}}, false),
        .prefix = QStringLiteral("兑换礼品卡失败"),
        .notSignedIn = QStringLiteral("未登录，无法兑换礼品卡"),
        .read = [](const PanelReply &reply, const QString &prefix) -> Result<bool> {
            if (reply.status == 200 && reply.hasBody()) {
                // This is the "status" text inside the answer, separate from the HTTP status
                // tested above it. Success is decided by that text alone; "data" is not looked at.
                const QJsonValue status = reply.get("status");
                if (status == QJsonValue(QStringLiteral("success"))) return Result<bool>::success(true);
                if (status == QJsonValue(QStringLiteral("fail"))) return Raised{reply.message().value_or(prefix)};
            }
            // Reached by any other HTTP status, an absent body or an unknown status text.
            // message() needs a body, hence the test before it.
            const auto m = reply.hasBody() ? reply.message() : std::nullopt;
            return Raised{m.value_or(prefix)};
        },
    });
}

// ---- Tickets, notices, knowledge base, traffic -----------------------------

QCoro::Task<Result<QList<Ticket>>> ApiService::fetchTickets()
{
    return exchange<QList<Ticket>>(this, {
        .request = get(QStringLiteral("/user/ticket/fetch"), false),
        .prefix = QStringLiteral("获取工单列表失败"),
        .notSignedIn = QStringLiteral("未登录，无法获取工单列表"),
        .read = checked(Check::data, &dataAs<QList<Ticket>>),
    });
}

QCoro::Task<Result<Ticket>> ApiService::fetchTicketDetail(qint64 ticketId)
{
    // The path is the one the ticket list uses; the id makes the difference, and the data is then
    // read as a single Ticket and not as a list.
    return exchange<Ticket>(this, {
        .request = get(QStringLiteral("/user/ticket/fetch?id=%1").arg(ticketId), false),
        .prefix = QStringLiteral("获取工单详情失败"),
        .notSignedIn = QStringLiteral("未登录，无法获取工单详情"),
        .read = checked(Check::data, &dataAs<Ticket>),
    });
}

QCoro::Task<Result<bool>> ApiService::createTicket(QString subject, qint64 level, QString message)
{
    // Success means that the panel answered with a boolean; the value may still be false, so
    // callers have to check it.
    return exchange<bool>(this, {
        .request = postForm(QStringLiteral("/user/ticket/save"),
                            {{QStringLiteral("subject"), subject},
                             {QStringLiteral("level"), QString::number(level)},
                             {QStringLiteral("message"), message}}),
        .prefix = QStringLiteral("创建工单失败"),
        .notSignedIn = QStringLiteral("未登录，无法创建工单"),
        .read = checked(Check::strictData, &dataAs<bool>),
    });
}

QCoro::Task<Result<bool>> ApiService::replyTicket(qint64 ticketId, QString message)
{
    return exchange<bool>(this, {
        .request = postForm(QStringLiteral("/user/ticket/reply"),
                            {{QStringLiteral("id"), QString::number(ticketId)}, {QStringLiteral("message"), message}}),
        .prefix = QStringLiteral("回复工单失败"),
        .notSignedIn = QStringLiteral("未登录，无法回复工单"),
        .read = checked(Check::strictData, &dataAs<bool>),
    });
}

QCoro::Task<Result<bool>> ApiService::closeTicket(qint64 ticketId)
{
    // With the plain check, a status other than 200 that carries both a message and data gives the
    // abnormal-data text, where replyTicket() would show the message.
    return exchange<bool>(this, {
        .request = postForm(QStringLiteral("/user/ticket/close"), {{QStringLiteral("id"), QString::number(ticketId)}}),
        .prefix = QStringLiteral("关闭工单失败"),
        .notSignedIn = QStringLiteral("未登录，无法关闭工单"),
        .read = checked(Check::data, &dataAs<bool>),
    });
}

QCoro::Task<Result<QList<QJsonObject>>> ApiService::fetchNotices()
{
    return exchange<QList<QJsonObject>>(this, {
        .request = get(QStringLiteral("/user/notice/fetch"), false),
        .prefix = QStringLiteral("获取公告信息失败"),
        .notSignedIn = QStringLiteral("未登录，无法获取公告信息"),
        .read = checked(Check::data, &dataAs<QList<QJsonObject>>),
    });
}

namespace {
// The knowledge list and detail read the data under its own key; the list
// keeps its categories in the order the answer gave them.
template <class T>
Result<T> readKnowledge(const PanelReply &reply, const QString &prefix)
{
    if (const auto failure = dataObjectFailure(reply, prefix)) return Raised{*failure};
    // The data is wrapped again so that fromJson finds it under the key it expects, without the
    // other fields of the answer.
    const QJsonObject wrappedData{{QStringLiteral("data"), reply.get("data")}};
    // Has to be if constexpr: only the list's fromJson is given a key order, and an ordinary if
    // would compile both calls for both types. The order comes from the raw bytes, since the
    // decoded object has lost it.
    if constexpr (std::is_same_v<T, KnowledgeListResponse>)
        return Result<T>::success(T::fromJson(wrappedData, jsonKeyOrder(reply.raw, {QStringLiteral("data")})));
    else
        return Result<T>::success(T::fromJson(wrappedData));
}
} // namespace

QCoro::Task<Result<KnowledgeListResponse>> ApiService::fetchKnowledgeList(QString language)
{
    return exchange<KnowledgeListResponse>(this, {
        .request = get(QStringLiteral("/user/knowledge/fetch?language=") + encoded(language), true),
        .prefix = QStringLiteral("获取文档列表失败"),
        .notSignedIn = QStringLiteral("未登录，无法获取文档列表"),
        .read = &readKnowledge<KnowledgeListResponse>,
    });
}

QCoro::Task<Result<KnowledgeDetailResponse>> ApiService::fetchKnowledgeDetail(qint64 articleId, QString language)
{
    // arg() is applied before the language is appended. The other way round, a percent code in the
    // encoded language, such as %20, could be taken for a place marker.
    return exchange<KnowledgeDetailResponse>(this, {
        .request = get(QStringLiteral("/user/knowledge/fetch?id=%1&language=").arg(articleId) + encoded(language), true),
        .prefix = QStringLiteral("获取文档详情失败"),
        .notSignedIn = QStringLiteral("未登录，无法获取文档详情"),
        .read = &readKnowledge<KnowledgeDetailResponse>,
    });
}

QCoro::Task<Result<QList<TrafficLog>>> ApiService::fetchTrafficLogs()
{
    return exchange<QList<TrafficLog>>(this, {
        .request = get(QStringLiteral("/user/stat/getTrafficLog"), false),
        .prefix = QStringLiteral("获取流量明细失败"),
        .notSignedIn = QStringLiteral("未登录,无法获取流量明细"),
        .notSignedInBare = true,
        .read = [](const PanelReply &reply, const QString &prefix) -> Result<QList<TrafficLog>> {
            const QJsonValue data = reply.get("data");
            // Only missing or null data fails, with the panel's message or else the prefix. An
            // empty list is a valid answer and means that there are no entries.
            if (PanelReply::isNull(data)) return Raised{reply.message().value_or(prefix)};
            return Result<QList<TrafficLog>>::success(json::read<QList<TrafficLog>>(data));
        },
    });
}
