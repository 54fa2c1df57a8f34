/*
 * Carries requests through a hook and a retry loop to one shared HttpClient, and turns failures
 * into display text. Work that goes through the concurrency gate takes a slot with
 * waitForRequestSlot(), then a token from getCancelToken(), and gives both back afterwards; send()
 * itself does not touch the gate. The hook reads m_token, so the token has to be loaded or saved
 * before a request that needs it. dispose() is final: it cancels shared tokens, fails queued
 * waiters and leaves m_disposed set for later calls to see. The more-links document bypasses all
 * this with throwaway clients.
 */
#include "common/panel/api_service.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include "common/common_print.h"
#include "common/money.h"
#include "common/panel/config_service.h"
#include "common/panel/panel_settings.h"
#include "common/panel/request.h"
#include "common/panel/txt_document.h"
#include "common/preferences.h"
#include "common/timer_source.h"

namespace {
// Saving, loading and clearing share this key, so changing its text makes an already stored token
// unreachable.
const QString kTokenKey = QStringLiteral("auth_token");
const QString kEmailKey = QStringLiteral("email");
const QString kPasswordKey = QStringLiteral("password");

// The text form of a JSON value, as the panel's readers print it.
std::optional<QString> textForm(const QJsonValue &v)
{
    // Null and a missing key both give nullopt, which lets callers fall back with value_or() or
    // skip the value. Arrays and objects become compact JSON instead of being dropped.
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return std::nullopt;
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: return paneljson::numberText(v);
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

bool changesState(const QByteArray &method)
{
    // The comparison is case-sensitive, and a method other than these two counts as
    // state-changing, so an unfamiliar one falls on the cautious side of the retry rule.
    return method != "GET" && method != "HEAD";
}
} // namespace

ApiService::ApiService(std::shared_ptr<CredentialStore> store, QObject *parent)
    : QObject(parent), m_client(new HttpClient(this)), m_store(std::move(store))
{
    // A null store selects the keychain one, so credentials() has a store to dereference after
    // construction.
    if (!m_store) m_store = std::make_shared<KeychainCredentialStore>(panelSettings().credentialService);
    updateBaseUrl();
    m_client->setTimeouts(connectTimeoutMs, sendTimeoutMs, receiveTimeoutMs);
    m_client->setMaxRedirects(maxRedirects);
    m_client->setSizeCap(maxReplyCharacters, HttpClient::SizeMeasure::characters, apitext::tooLarge);
    // The hook holds a bare this pointer; the client is a child of this object and is not meant to
    // outlive it.
    m_client->requestHook = [this](HttpRequest &request) { return onRequest(request); };
    m_globalCancelToken = CancelToken::create();
}

ApiService::~ApiService() = default;

QByteArray ApiService::userAgent()
{
    // Adjacent literals are joined at compile time, so the version is that of the Qt headers built
    // against, not of the library loaded at run time.
    return "Mozilla/5.0 (QtNetwork/" QT_VERSION_STR ") Morvessa";
}

HttpHeaders ApiService::defaultHeaders()
{
    return {{"Content-Type", "application/json"}, {"Accept", "application/json"}, {"User-Agent", userAgent()}};
}

// The constructor calls this once; a base address stored later needs another call to reach the
// client.
void ApiService::updateBaseUrl()
{
    m_client->setBaseUrl(ConfigService::apiBaseUrl().value_or(QString()));
    m_client->setDefaultHeaders(defaultHeaders());
}

// Returning an error refuses the request, while nullopt lets it go on with the changes made here.
std::optional<HttpError> ApiService::onRequest(HttpRequest &request)
{
    if (m_disposed) {
        HttpError e;
        e.kind = HttpErrorKind::cancel;
        e.message = apitext::released;
        // send() tests this flag before the retry policy, so a refused request comes back at once.
        e.rejected = true;
        return e;
    }
    // The panel takes the bare token; other hosts never see it.
    if (m_token && m_client->isRelative(request.path)) request.setHeader("Authorization", m_token->toUtf8());
    // A caller's own token is kept. Otherwise the global one is attached, so that dispose() can
    // cancel requests made outside the gate too.
    if (!request.cancelToken && m_globalCancelToken) request.cancelToken = m_globalCancelToken;
    return std::nullopt;
}

bool ApiService::shouldRetry(const HttpError &error, const HttpRequest &request) const
{
    // Failures outside these kinds are final unless the client flagged a socket error. A
    // connection time-out on a POST that was never sent passes both tests and is retried.
    const bool retryable = error.kind == HttpErrorKind::connectionTimeout || error.kind == HttpErrorKind::sendTimeout
                           || error.kind == HttpErrorKind::receiveTimeout
                           || error.kind == HttpErrorKind::connectionError || error.socketError;
    if (!retryable) return false;
    // A request that may have changed state on the server is not sent twice.
    if (changesState(request.method) && error.requestSent) return false;
    return true;
}

QCoro::Task<HttpResult> ApiService::send(HttpRequest request)
{
    for (;;) {
        HttpResult result = co_await m_client->send(request);
        if (result.ok()) co_return result;
        const HttpError &error = *result.error;
        if (error.rejected || error.kind == HttpErrorKind::cancel || !shouldRetry(error, request)) co_return result;
        // The count travels in the request's extra map and starts at 0. With maxRetries at 3,
        // attempts 0, 1 and 2 lead to another try and the fourth failure ends the loop.
        const int attempt = request.extra.value(QStringLiteral("retryCount"), 0).toInt();
        if (attempt >= maxRetries) {
            HttpError out;
            out.kind = HttpErrorKind::other;
            out.message = apitext::retriedOut;
            // Carried over from the last attempt, because the replacement error would otherwise
            // lose whether the request had gone out.
            out.requestSent = error.requestSent;
            co_return HttpResult::failure(std::move(out));
        }
        request.extra.insert(QStringLiteral("retryCount"), attempt + 1);
        // The wait grows by a second each time: 1000, 2000, then 3000 ms.
        co_await sleepFor(qint64(attempt + 1) * 1000);
    }
}

// A non-blank "message" in the reply wins and is returned without the prefix. Next comes the
// error's own message after the prefix, and last a fixed text that already begins with its own
// colon.
QString ApiService::handleError(const HttpError &error, const QString &prefix)
{
    if (error.response) {
        const QJsonValue data = error.response->data();
        if (data.isObject()) {
            const auto message = textForm(data.toObject().value(QLatin1String("message")));
            if (message && !message->trimmed().isEmpty()) return *message;
        }
    }
    if (!error.message.trimmed().isEmpty()) return prefix + QStringLiteral(": ") + error.message;
    return prefix + apitext::networkFailed;
}

QString ApiService::handleError(const QString &text, const QString &prefix)
{
    return prefix + QStringLiteral(": ") + text;
}

QCoro::Task<> ApiService::saveToken(QString token)
{
    // Set before the store is awaited, so requests made during the write already carry the new
    // token.
    m_token = token;
    co_await m_store->write(kTokenKey, token);
}

QCoro::Task<> ApiService::loadSavedToken()
{
    const auto stored = co_await m_store->read(kTokenKey);
    // The read can succeed and still hold no entry, hence the nested checks. A missing or empty
    // entry leaves m_token as it was.
    if (stored.isSuccess() && stored.data && *stored.data && !(*stored.data)->isEmpty()) m_token = **stored.data;
}

QCoro::Task<> ApiService::clearSavedToken()
{
    // Forgotten in memory first, so requests made while the store is still working no longer carry
    // it.
    m_token.reset();
    // Every step runs even when an earlier one failed, so no secret is left
    // behind by a store that refused one entry.
    co_await m_store->remove(kTokenKey);
    resetCurrencySymbol();
    preferences().setBool(QStringLiteral("autoLogin"), false);
    preferences().setBool(QStringLiteral("rememberAccount"), false);
    co_await m_store->remove(kEmailKey);
    co_await m_store->remove(kPasswordKey);
}

QString ApiService::currencySymbol()
{
    return money::currencySymbol();
}

void ApiService::resetCurrencySymbol()
{
    money::resetCurrencySymbol();
}

// Returns nullopt once a slot is held, which the caller must then give back with
// releaseRequestSlot(); a returned text means no slot was taken.
QCoro::Task<std::optional<QString>> ApiService::waitForRequestSlot()
{
    if (m_disposed) co_return apitext::releasedUnusable;
    // Waking up does not reserve a slot, so the count is tested again. With 10 active, an eleventh
    // caller queues; a release brings the count to 9, the test fails and the caller raises it back
    // to 10.
    while (m_activeRequests >= maxConcurrentRequests) {
        auto waiter = std::make_shared<GateWaiter>();
        m_requestQueue.append(waiter);
        // done() is emitted once per waiter, so awaiting one that has already completed would
        // never resume.
        if (!waiter->completed) co_await qCoro(waiter.get(), &GateWaiter::done);
        if (waiter->failure) {
            m_requestQueue.removeOne(waiter);
            // A copy: co_return moves from what it is given.
            co_return std::optional<QString>(waiter->failure);
        }
    }
    ++m_activeRequests;
    co_return std::nullopt;
}

void ApiService::releaseRequestSlot()
{
    // dispose() zeroes the count while operations may still be unwinding, and their late releases
    // must not push it below 0. The decrement precedes the wake-up so that the woken waiter finds
    // the slot free.
    m_activeRequests = std::max(0, m_activeRequests - 1);
    if (!m_requestQueue.isEmpty()) {
        auto waiter = m_requestQueue.takeFirst();
        if (!waiter->completed) waiter->complete();
    }
}

std::optional<std::shared_ptr<CancelToken>> ApiService::getCancelToken()
{
    // Covers disposal between getting a slot and asking for a token; executeRequest() then
    // releases the slot and reports the failure.
    if (m_disposed) return std::nullopt;
    auto token = m_globalCancelToken ? m_globalCancelToken : CancelToken::create();
    // The global token is normally handed to every caller, so the list holds it once per running
    // operation, and removeCancelToken() drops just one of those entries.
    m_cancelTokens.append(token);
    return token;
}

void ApiService::removeCancelToken(const std::shared_ptr<CancelToken> &token)
{
    m_cancelTokens.removeOne(token);
}

void ApiService::dispose()
{
    if (m_disposed) return;
    // Set before anything is cancelled, so code resumed by the cancellations below already sees
    // the service as disposed.
    m_disposed = true;
    if (m_globalCancelToken) m_globalCancelToken->cancel(apitext::releasing);
    // The loop runs over a copy, since a cancelled operation may call removeCancelToken() and
    // alter the member list meanwhile.
    const auto tokens = m_cancelTokens;
    m_cancelTokens.clear();
    for (const auto &token : tokens) {
        // Repeated entries of the global token were cancelled above and are skipped here.
        if (!token->isCancelled()) token->cancel(apitext::releasing);
    }
    const auto waiters = m_requestQueue;
    m_requestQueue.clear();
    for (const auto &waiter : waiters) {
        // The reason passed here becomes the waiter's failure, which makes waitForRequestSlot()
        // return instead of looping for a slot.
        if (!waiter->completed) waiter->complete(apitext::releasing);
    }
    m_client->close();
    m_token.reset();
    m_globalCancelToken.reset();
    m_activeRequests = 0;
    commonPrint().log(QStringLiteral("ApiService 资源已清理，所有请求已取消"));
}

// Top-level values and defaults are filled in first, then the platform's entry overrides them key
// by key. A top-level version "1.2.0" with "1.2.1" under platforms.linux gives "1.2.1" for
// "linux"; a null in the entry overrides nothing.
QJsonObject ApiService::extractPlatformSpecificUpdateInfo(const QJsonObject &manifest, const QString &platform)
{
    QJsonObject out;
    out.insert(QStringLiteral("version"), textForm(manifest.value(QLatin1String("version"))).value_or(QStringLiteral("1.0.0")));
    out.insert(QStringLiteral("body"), textForm(manifest.value(QLatin1String("body"))).value_or(QStringLiteral("新版本发布")));
    const auto download = textForm(manifest.value(QLatin1String("download_url")));
    out.insert(QStringLiteral("download_url"), download ? QJsonValue(*download) : QJsonValue(QJsonValue::Null));

    const QJsonValue platforms = manifest.value(QLatin1String("platforms"));
    if (!platforms.isObject()) return out;
    const QJsonValue entry = platforms.toObject().value(platform);
    if (!entry.isObject()) return out;
    const QJsonObject e = entry.toObject();
    for (const char *key : {"download_url", "body", "version"}) {
        if (const auto v = textForm(e.value(QLatin1String(key)))) out.insert(QLatin1String(key), *v);
    }
    return out;
}

QCoro::Task<std::optional<QJsonObject>> ApiService::checkAppUpdate()
{
    const QString platform = platformType();
    ConfigService *configs = m_configService ? m_configService : &configService();
    if (!configs->currentConfig()) co_await configs->fetchConfig();
    // Read again after the fetch, which may have left no current configuration; the built-in
    // update source then applies.
    const auto current = configs->currentConfig();
    const QString source = current ? current->updateUrl : panelSettings().updateSource;

    std::optional<QJsonObject> manifest;
    if (source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://"))) {
        HttpRequest request;
        request.path = source;
        request.deadlineMs = manifestDeadlineMs;
        const HttpResult result = co_await send(std::move(request));
        if (!result.ok() || result.response->body.isEmpty()) co_return std::nullopt;
        manifest = txtdoc::decodeDocument(result.response->text());
    } else {
        // Named: GCC 12 destroys a converted temporary argument of co_await twice.
        const txtdoc::Sender sender = [this](HttpRequest r) {
            // Gives each request of the lookup the same limit as a direct download: 30,000 +
            // 30,000 + 35,000 = 95,000 ms per attempt.
            r.deadlineMs = manifestDeadlineMs;
            return send(std::move(r));
        };
        manifest = co_await txtdoc::lookupDocument(source, sender, true);
    }
    if (!manifest) co_return std::nullopt;
    co_return extractPlatformSpecificUpdateInfo(*manifest, platform);
}

namespace {
// The more-links document comes through short-lived clients of its own.
std::unique_ptr<HttpClient> moreLinksClient()
{
    auto client = std::make_unique<HttpClient>();
    client->setTimeouts(ApiService::moreLinksConnectTimeoutMs, ApiService::moreLinksSendTimeoutMs,
                        ApiService::moreLinksReceiveTimeoutMs);
    // 8,000 + 8,000 + 10,000 = 26,000 ms for the whole read.
    client->setDeadline(ApiService::moreLinksDeadlineMs);
    client->setSizeCap(ApiService::maxMoreLinksBytes, HttpClient::SizeMeasure::bytes,
                       std::function<QString()>([] { return Request::downloadTooLargeText(ApiService::maxMoreLinksBytes); }));
    return client;
}

QCoro::Task<HttpResult> sendOnOwnClient(HttpRequest request)
{
    // The coroutine frame owns the client, keeping it alive until the reply is in and freeing it
    // afterwards.
    auto client = moreLinksClient();
    co_return co_await client->send(std::move(request));
}
} // namespace

// The source is taken by value because the coroutine still needs it after suspending. Each failing
// branch fills in one text, logged at the end; an empty source returns without a log entry.
QCoro::Task<std::optional<MoreLinkConfig>> ApiService::fetchMoreLinkConfig(QString source)
{
    if (source.isEmpty()) co_return std::nullopt;
    QString failure;
    std::optional<QJsonObject> document;
    if (source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://"))) {
        HttpRequest request;
        request.path = source;
        // Lets a reply such as 404 arrive as a result, so the status check below can put its
        // number in the log.
        request.acceptAllStatuses = true;
        const HttpResult result = co_await sendOnOwnClient(std::move(request));
        if (!result.ok()) {
            failure = result.error->message;
        } else if (result.response->status != 200) {
            failure = QStringLiteral("服务器返回错误: ") + QString::number(result.response->status);
        } else {
            document = txtdoc::decodeDocument(result.response->text());
            if (!document) failure = QStringLiteral("配置解析失败：无法解码数据");
        }
    } else {
        // Named: GCC 12 destroys a converted temporary argument of co_await twice.
        const txtdoc::Sender sender = sendOnOwnClient;
        document = co_await txtdoc::lookupDocument(source, sender, false);
        if (!document) failure = QStringLiteral("no TXT document for ") + source;
    }
    if (document) {
        // A document can decode as JSON and still not fit the model; the exception is turned into
        // an ordinary logged failure.
        try {
            co_return MoreLinkConfig::fromJson(*document);
        } catch (const json::JsonError &e) {
            failure = e.message();
        }
    }
    commonPrint().log(QStringLiteral("获取更多链接配置失败: ") + failure);
    co_return std::nullopt;
}

ApiService &apiService()
{
    // The first call fixes the parent, so the application object must exist by then. The
    // application deletes the service as its child, and the reference must not be used after that.
    static ApiService *instance = new ApiService(nullptr, QCoreApplication::instance());
    return *instance;
}
