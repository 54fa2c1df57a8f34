#pragma once
// The application's own downloads (subscription profiles, texts for the
// editor) and the update check. Connections follow the application-wide
// proxy rule (VeloranHttpOverrides).

#include <QObject>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/json.h"
#include "common/panel/http_client.h"

class ApiService;

struct UpdateRelease {
#define UPDATE_RELEASE_FIELDS(F)                                   \
    F(QString, tagName, "tag_name", {})                            \
    F(QString, name, "name", {})                                   \
    F(std::optional<QString>, body, "body", std::nullopt)          \
    F(QString, htmlUrl, "html_url", {})                            \
    F(std::optional<QString>, downloadUrl, "download_url", std::nullopt) \
    F(QString, version, "version", {})
    DOVRIN_RECORD(UpdateRelease, UPDATE_RELEASE_FIELDS)
#undef UPDATE_RELEASE_FIELDS
};

class Request : public QObject {
    Q_OBJECT
public:
    // A stalled subscription host must not hang the profile load.
    static constexpr qint64 connectTimeoutMs = 30'000;
    static constexpr qint64 sendTimeoutMs = 30'000;
    static constexpr qint64 inactivityTimeoutMs = 35'000;
    // The longest a download may take as a whole: a host that trickles a
    // byte now and then never trips the inactivity limit, and would hold
    // the sign-in's check for hours before the cap ended it.
    static constexpr qint64 downloadDeadlineMs = 300'000;
    // Generous: a profile of tens of megabytes still loads, while a server
    // that never stops sending does not fill the memory.
    static constexpr qint64 maxDownloadBytes = 128 * 1024 * 1024;

    explicit Request(QObject *parent = nullptr);

    // The User-Agent of each download, read at the moment of the request
    // (the user's global one when set); the application's own until set.
    void setUserAgentProvider(std::function<QString()> provider) { m_userAgent = std::move(provider); }
    // The installed version; the build's own until set.
    void setInstalledVersionProvider(std::function<QString()> provider) { m_installedVersion = std::move(provider); }
    // The panel client whose update check is used; the process-wide one unless set.
    void setApiService(ApiService *api) { m_api = api; }
    // The most a download may bring (maxDownloadBytes unless set); a larger
    // one stops there and fails with downloadTooLargeText.
    void setMaxDownloadBytes(qint64 bytes);
    static QString downloadTooLargeText(qint64 bytes);
    // The longest a download may take (downloadDeadlineMs unless set); a
    // slower one stops there and fails with downloadTooSlowText.
    void setDownloadDeadline(qint64 ms);
    static QString downloadTooSlowText(qint64 ms);

    // GET with the reply whole, at most the download cap; only 2xx statuses
    // count. Headers are looked up without regard to case. Cancelling the
    // token ends the download with the token's reason.
    QCoro::Task<HttpResult> getFileResponseForUrl(QString url, std::shared_ptr<CancelToken> cancel = nullptr);
    QCoro::Task<HttpResult> getTextResponseForUrl(QString url);
    // The same, but an answer longer than maxBytes fails with tooLarge as
    // its text (the download stops there).
    QCoro::Task<HttpResult> getLimitedResponseForUrl(QString url, qint64 maxBytes, QString tooLarge);

    // A release newer than the installed version, or none; never fails.
    QCoro::Task<std::optional<UpdateRelease>> checkForUpdate();

    HttpClient *downloadClient() const { return m_downloadClient; }

private:
    HttpClient *m_downloadClient;
    qint64 m_deadlineMs = downloadDeadlineMs;
    std::function<QString()> m_userAgent;
    std::function<QString()> m_installedVersion;
    ApiService *m_api = nullptr;
};

// The process-wide download client, created on first use.
Request &request();
