/*
 * Downloads files over HTTP and checks whether a newer release is on offer. Downloads without a
 * cap of their own share one client, whose size cap and deadline can be changed later; a capped
 * download gets a short-lived client that takes over the current deadline. Failures travel back
 * inside the HttpResult. The update check reads a manifest through the panel API and yields a
 * release only when its version beats the installed one.
 */
#include "common/panel/request.h"

#include <QPointer>

#include <QCoreApplication>

#include "common/http_overrides.h"
#include "common/num_ext.h"
#include "common/panel/api_service.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "models/panel/panel_json.h"

namespace {

// Lets a manifest carry a scalar of another type: true becomes "true", while null, arrays and
// objects count as absent.
std::optional<QString> textOf(const QJsonValue &v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) return paneljson::numberText(v);
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return std::nullopt;
}

// Drops each lowercase v, so "v1.2.0" is compared as "1.2.0".
QString withoutV(QString version)
{
    return version.remove(QLatin1Char('v')).trimmed();
}
} // namespace

Request::Request(QObject *parent) : QObject(parent), m_downloadClient(new HttpClient(this))
{
    m_downloadClient->setTimeouts(connectTimeoutMs, sendTimeoutMs, inactivityTimeoutMs);
    setMaxDownloadBytes(maxDownloadBytes);
    setDownloadDeadline(downloadDeadlineMs);
}

void Request::setDownloadDeadline(qint64 ms)
{
    // Kept here as well because getLimitedResponseForUrl passes it to each client it creates.
    m_deadlineMs = ms;
    m_downloadClient->setDeadline(ms, &Request::downloadTooSlowText);
}

QString Request::downloadTooSlowText(qint64 ms)
{
    // Rounds up to whole seconds: 1500 ms reads as 2, and 1 ms as 1 rather than 0.
    const QString seconds = QString::number((ms + 999) / 1000);
    if (const AppLocalizations *l10n = AppLocalizations::current()) return l10n->downloadTooSlow(seconds);
    return QStringLiteral("The download was stopped: it did not finish within %1 seconds").arg(seconds);
}

void Request::setMaxDownloadBytes(qint64 bytes)
{
    // The text is built when the cap is passed, so it follows the language in use then; the lambda
    // holds only the number, not this object.
    m_downloadClient->setSizeCap(bytes, HttpClient::SizeMeasure::bytes,
                                 std::function<QString()>([bytes] { return downloadTooLargeText(bytes); }));
}

QString Request::downloadTooLargeText(qint64 bytes)
{
    const QString size = traffic(double(bytes)).show();
    if (const AppLocalizations *l10n = AppLocalizations::current()) return l10n->downloadTooLarge(size);
    return QStringLiteral("The download was stopped: it is larger than %1").arg(size);
}

QCoro::Task<HttpResult> Request::getFileResponseForUrl(QString url, std::shared_ptr<CancelToken> cancel)
{
    HttpRequest req;
    req.path = url;
    req.cancelToken = std::move(cancel);
    const QString ua = m_userAgent ? m_userAgent() : userAgent();
    if (!ua.isEmpty()) req.setHeader("User-Agent", ua.toUtf8());
    co_return co_await m_downloadClient->send(std::move(req));
}

QCoro::Task<HttpResult> Request::getTextResponseForUrl(QString url)
{
    co_return co_await getFileResponseForUrl(std::move(url));
}

QCoro::Task<HttpResult> Request::getLimitedResponseForUrl(QString url, qint64 maxBytes, QString tooLarge)
{
    // A client of its own: the cap belongs to the client, and the shared
    // one's is the larger one that profiles need.
    QPointer<HttpClient> client = new HttpClient(this);
    client->setTimeouts(connectTimeoutMs, sendTimeoutMs, inactivityTimeoutMs);
    client->setSizeCap(maxBytes, HttpClient::SizeMeasure::bytes, tooLarge);
    client->setDeadline(m_deadlineMs, &Request::downloadTooSlowText);
    HttpRequest req;
    req.path = url;
    const QString ua = m_userAgent ? m_userAgent() : userAgent();
    if (!ua.isEmpty()) req.setHeader("User-Agent", ua.toUtf8());
    HttpResult result = co_await client->send(std::move(req));
    // The client is a child of this object, so the QPointer is null if both went away during the
    // wait. deleteLater leaves it alive until control is back in the event loop.
    if (client) client->deleteLater();
    co_return result;
}

QCoro::Task<std::optional<UpdateRelease>> Request::checkForUpdate()
{
    ApiService &api = m_api ? *m_api : apiService();
    const std::optional<QJsonObject> manifest = co_await api.checkAppUpdate();
    if (!manifest) co_return std::nullopt;
    const auto version = textOf(manifest->value(QLatin1String("version")));
    if (!version) co_return std::nullopt;
    const auto body = textOf(manifest->value(QLatin1String("body")));
    const auto download = textOf(manifest->value(QLatin1String("download_url")));

    const QString installed = m_installedVersion ? m_installedVersion() : QStringLiteral(DOVRIN_VERSION);
    const auto order = utils::compareVersions(withoutV(*version), withoutV(installed));
    // No comparison result counts as no update, as do equal and older versions.
    if (!order || *order <= 0) co_return std::nullopt;

    UpdateRelease release;
    release.tagName = *version;
    release.name = *version;
    release.body = body;
    // Without a download address this is an empty string, while downloadUrl stays unset.
    release.htmlUrl = download.value_or(QString());
    release.downloadUrl = download;
    release.version = *version;
    co_return release;
}

Request &request()
{
    // The application owns the instance, so call this first once the application exists, and not
    // after it is destroyed.
    static Request *instance = new Request(QCoreApplication::instance());
    return *instance;
}
