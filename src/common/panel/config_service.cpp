/*
 * Races the configured sources against each other, then the hosts listed in the winning document.
 * checkAvailability() drives a run: fetchConfig() stores the winner in m_currentConfig, then
 * findAvailableHost() probes its hosts and publishes the address that answers through g_apiBaseUrl
 * and the panel client. The single fetches and host checks yield an empty optional on failure, not
 * an error. They share one HttpClient and one cancel token, so dispose() can end them together;
 * after that, new requests are refused.
 */
#include "common/panel/config_service.h"

#include <QCoreApplication>
#include <qcoro/qcorosignal.h>

#include "common/common_print.h"
#include "common/panel/api_service.h"
#include "common/panel/panel_settings.h"
#include "common/panel/txt_document.h"

namespace {
// Written by findAvailableHost() on success; a later search that fails leaves the old address in
// place.
std::optional<QString> g_apiBaseUrl;

bool isHttp(const QString &s)
{
    return s.startsWith(QLatin1String("http://")) || s.startsWith(QLatin1String("https://"));
}

// A missing document and one rejected with a JsonError look the same to callers: the source gave
// nothing.
std::optional<RemoteConfig> readConfig(const std::optional<QJsonObject> &document)
{
    if (!document) return std::nullopt;
    try {
        return RemoteConfig::fromJson(*document);
    } catch (const json::JsonError &) {
        return std::nullopt;
    }
}

class Yield : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void resumed();
};
} // namespace

ConfigService::ConfigService(ApiService *api, QObject *parent)
    : QObject(parent), m_sharedToken(CancelToken::create()), m_client(new HttpClient(this)), m_api(api)
{
    m_client->setTimeouts(connectTimeoutMs, sendTimeoutMs, receiveTimeoutMs);
    m_client->setDeadline(deadlineMs);
    m_client->setDefaultHeaders(
        {{"content-type", "application/json"}, {"accept", "application/json"}, {"User-Agent", ApiService::userAgent()}});
    m_client->setSizeCap(maxBodyBytes, HttpClient::SizeMeasure::bytes, configtext::tooLarge);
    // Runs at the start of send(), before anything reaches the network. An error returned here
    // ends the request, so a disposed service also turns away requests made directly through
    // client().
    m_client->requestHook = [this](HttpRequest &request) -> std::optional<HttpError> {
        if (m_disposed) {
            HttpError e;
            e.kind = HttpErrorKind::cancel;
            e.message = configtext::released;
            e.rejected = true;
            return e;
        }
        // A request that brings its own token keeps it; cancelling the shared token does not reach
        // it, but close() in dispose() does.
        if (!request.cancelToken && m_sharedToken) request.cancelToken = m_sharedToken;
        return std::nullopt;
    };
}

std::optional<QString> ConfigService::apiBaseUrl()
{
    return g_apiBaseUrl;
}

void ConfigService::setApiBaseUrl(std::optional<QString> base)
{
    g_apiBaseUrl = std::move(base);
}

ApiService &ConfigService::api()
{
    return m_api ? *m_api : apiService();
}

std::optional<std::shared_ptr<CancelToken>> ConfigService::getCancelToken()
{
    if (m_disposed) return std::nullopt;
    if (m_sharedToken) return m_sharedToken;
    auto token = CancelToken::create();
    m_tokens.append(token);
    return token;
}

QString ConfigService::normaliseHost(const QString &entry)
{
    QString host = entry.trimmed();
    if (host.endsWith(QLatin1Char('/'))) host.chop(1);
    if (!isHttp(host)) host.prepend(QStringLiteral("https://"));
    const qsizetype afterScheme = host.indexOf(QLatin1String("//")) + 2;
    if (host.indexOf(QLatin1Char('/'), afterScheme) < 0) host += QStringLiteral("/api/v1");
    return host;
}

// QCoro tasks start running when they are called, so filling the vector already puts the fetches
// in flight side by side. m_currentConfig changes only when there is a winner; a failed run keeps
// the previous configuration.
QCoro::Task<Result<RemoteConfig>> ConfigService::fetchConfig()
{
    QStringList files, names;
    for (const QString &source : panelSettings().configSources) (isHttp(source) ? files : names).append(source);
    if (files.isEmpty() && names.isEmpty()) co_return Result<RemoteConfig>::error(configtext::noSources);

    auto done = std::make_shared<bool>(false);
    auto withoutHost = std::make_shared<int>(0);
    std::vector<QCoro::Task<std::optional<RemoteConfig>>> sources;
    for (const QString &file : files) sources.push_back(probeSource(fetchFromUrl(file), done, withoutHost));
    for (const QString &name : names) sources.push_back(probeSource(fetchFromDnsTxtRecord(name), done, withoutHost));

    const std::optional<RemoteConfig> winner = co_await txtdoc::firstValue(std::move(sources));
    if (winner) {
        m_currentConfig = winner;
        co_return Result<RemoteConfig>::success(*winner);
    }
    // A count above zero means at least one source delivered a readable configuration whose hosts
    // all failed the check; zero means no source got that far.
    co_return Result<RemoteConfig>::error(*withoutHost > 0 ? configtext::noHosts : configtext::allFailed);
}

QCoro::Task<std::optional<RemoteConfig>> ConfigService::probeSource(QCoro::Task<std::optional<RemoteConfig>> source,
                                                                    std::shared_ptr<bool> done,
                                                                    std::shared_ptr<int> withoutHost)
{
    std::optional<RemoteConfig> config = co_await std::move(source);
    // Once another source has won, a late document is dropped without probing its hosts. The flag
    // is not read again after the probe, so two sources probed at the same time may both return a
    // configuration.
    if (*done || !config) co_return std::nullopt;
    // The source only counts as finished once its hosts were probed.
    // Awaited outside the condition: GCC 12 mishandles co_await inside one.
    const bool available = co_await hasAvailableHost(*config);
    if (available) {
        *done = true;
        co_return config;
    }
    ++*withoutHost;
    co_return std::nullopt;
}

QCoro::Task<std::optional<RemoteConfig>> ConfigService::fetchFromUrl(QString source)
{
    if (m_disposed) co_return std::nullopt;
    if (!isHttp(source)) co_return co_await fetchFromDnsTxtRecord(source);
    const auto token = getCancelToken();
    if (!token) co_return std::nullopt;
    HttpRequest request;
    request.path = source;
    // With this set, a 404 comes back as an ok() result instead of a failure, which is why the
    // status is compared separately below.
    request.acceptAllStatuses = true;
    request.cancelToken = *token;
    const HttpResult result = co_await m_client->send(std::move(request));
    if (!result.ok() || result.response->status != 200) co_return std::nullopt;
    co_return readConfig(txtdoc::decodeDocument(result.response->text()));
}

QCoro::Task<std::optional<RemoteConfig>> ConfigService::fetchFromDnsTxtRecord(QString name)
{
    const QString bare = txtdoc::stripScheme(name);
    std::vector<QCoro::Task<std::optional<RemoteConfig>>> resolvers;
    for (DnsProvider p : {DnsProvider::aliDns, DnsProvider::cloudflare, DnsProvider::googleDns})
        resolvers.push_back(fetchFromDnsProvider(bare, p));
    co_return co_await txtdoc::firstValue(std::move(resolvers));
}

QCoro::Task<std::optional<RemoteConfig>> ConfigService::fetchFromDnsProvider(QString name, DnsProvider provider)
{
    if (m_disposed) co_return std::nullopt;
    const PanelSettings &s = panelSettings();
    HttpRequest request;
    request.acceptAllStatuses = true;
    switch (provider) {
    case DnsProvider::aliDns: request.path = txtdoc::queryUrl(s.aliDnsHost, QStringLiteral("/resolve"), name); break;
    case DnsProvider::cloudflare:
        request.path = txtdoc::queryUrl(s.cloudflareDnsHost, QStringLiteral("/dns-query"), name);
        // Replaces the client's default "application/json", which is sent when a request has no
        // accept header of its own, as with aliDns.
        request.setHeader("accept", "application/dns-json");
        break;
    case DnsProvider::googleDns:
        request.path = txtdoc::queryUrl(s.googleDnsHost, QStringLiteral("/resolve"), name);
        request.setHeader("accept", "application/dns-json");
        break;
    }
    const auto token = getCancelToken();
    if (!token) co_return std::nullopt;
    request.cancelToken = *token;
    const HttpResult result = co_await m_client->send(std::move(request));
    if (!result.ok() || result.response->status != 200) co_return std::nullopt;
    const auto body = txtdoc::replyObject(*result.response);
    if (!body) co_return std::nullopt;
    // Zero is the DNS code for success. The field is accepted under either spelling and may be
    // missing, but if present it must be the number 0: a 3 (no such name) or the string "0" ends
    // this resolver's attempt.
    QJsonValue status = body->value(QLatin1String("Status"));
    if (status.isUndefined()) status = body->value(QLatin1String("status"));
    if (!status.isUndefined() && !(status.isDouble() && status.toDouble() == 0)) co_return std::nullopt;
    co_return processDnsTxtResponse(*body);
}

std::optional<RemoteConfig> ConfigService::processDnsTxtResponse(const QJsonObject &body)
{
    const auto joined = txtdoc::joinTxtAnswers(body, true);
    if (!joined) return std::nullopt;
    return readConfig(txtdoc::decodeDocument(*joined));
}

QCoro::Task<std::optional<QString>> ConfigService::checkHost(QString host)
{
    if (host.isEmpty() || m_disposed) co_return std::nullopt;
    const QString base = normaliseHost(host);
    const auto token = getCancelToken();
    if (!token) co_return std::nullopt;
    HttpRequest request;
    request.path = base + QStringLiteral("/guest/comm/config");
    request.acceptAllStatuses = true;
    request.cancelToken = *token;
    const HttpResult result = co_await m_client->send(std::move(request));
    if (result.ok() && result.response->status == 200) co_return base;
    co_return std::nullopt;
}

QCoro::Task<bool> ConfigService::hasAvailableHost(RemoteConfig config)
{
    if (config.hosts.isEmpty() || m_disposed) co_return false;
    std::vector<QCoro::Task<std::optional<QString>>> probes;
    for (const QString &host : config.hosts) probes.push_back(checkHost(host));
    const auto base = co_await txtdoc::firstValue(std::move(probes));
    co_return base.has_value();
}

QCoro::Task<std::optional<QString>> ConfigService::findAvailableHost()
{
    if (!m_currentConfig) co_await fetchConfig();
    if (!m_currentConfig || m_currentConfig->hosts.isEmpty()) co_return std::nullopt;
    // hasAvailableHost() reported just that some host answered, not which one, so the hosts are
    // probed again here to obtain an address.
    std::vector<QCoro::Task<std::optional<QString>>> probes;
    for (const QString &host : m_currentConfig->hosts) probes.push_back(checkHost(host));
    const auto base = co_await txtdoc::firstValue(std::move(probes));
    if (!base) co_return std::nullopt;
    setApiBaseUrl(*base);
    api().updateBaseUrl();
    co_return base;
}

QCoro::Task<bool> ConfigService::checkAvailability()
{
    const Result<RemoteConfig> fetched = co_await fetchConfig();
    if (fetched.isError()) {
        // The two failures are told apart by part of the text of configtext::noHosts. If that
        // string is reworded without changing this one, unreachable hosts are reported as
        // CONFIG_ERROR.
        m_lastErrorType = fetched.message.contains(QStringLiteral("hosts API都不可用")) ? configtext::apiHostError
                                                                                     : configtext::configError;
        co_return false;
    }
    const auto host = co_await findAvailableHost();
    if (!host) {
        m_lastErrorType = configtext::apiHostError;
        co_return false;
    }
    m_lastErrorType.reset();
    co_return true;
}

void ConfigService::dispose()
{
    if (m_disposed) return;
    // Set before the tokens are cancelled: cancelling emits a signal, and code that runs in
    // response must already find the service closed to new requests.
    m_disposed = true;
    if (m_sharedToken) m_sharedToken->cancel(configtext::releasing);
    const auto tokens = m_tokens;
    m_tokens.clear();
    for (const auto &token : tokens) {
        if (!token->isCancelled()) token->cancel(configtext::releasing);
    }
    // Comes after the cancelling because an exchange keeps its first abort reason: requests on the
    // shared token end with the releasing message, and close() ends those still running.
    m_client->close();
    m_sharedToken.reset();
    commonPrint().log(QStringLiteral("ConfigService 资源已清理，所有请求已取消"));
}

ConfigService &configService()
{
    static ConfigService *instance = new ConfigService(nullptr, QCoreApplication::instance());
    return *instance;
}

QCoro::Task<> InitService::initApp(ConfigService *service)
{
    // Let the caller finish its turn of the loop first.
    Yield yield;
    // Queued, so the signal is emitted from the event loop, after the await below has connected to
    // it. A direct call would emit before anyone listens and leave the coroutine waiting.
    QMetaObject::invokeMethod(&yield, &Yield::resumed, Qt::QueuedConnection);
    co_await qCoro(&yield, &Yield::resumed);

    ConfigService &configs = service ? *service : configService();
    // Awaited outside the condition: GCC 12 mishandles co_await inside one.
    const bool available = co_await configs.checkAvailability();
    if (!available)
        commonPrint().log(QStringLiteral("警告: 无法获取有效的API配置"));
}

#include "config_service.moc"
