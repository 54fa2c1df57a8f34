#pragma once
// Finds the panel: fetches the remote configuration from every source at
// once (an HTTPS file and DNS TXT records read over DNS-over-HTTPS), keeps
// the first one with a host that answers, and hands that host to the panel
// client as its base address.

#include <QObject>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/panel/cancel_token.h"
#include "common/panel/http_client.h"
#include "models/panel/remote_config.h"
#include "models/result.h"

class ApiService;

namespace configtext {
inline const QString noSources = QStringLiteral("没有可用的配置源");
inline const QString noHosts = QStringLiteral("所有配置源的hosts API都不可用");
inline const QString allFailed = QStringLiteral("所有配置源都失败");
inline const QString released = QStringLiteral("ConfigService 已被释放");
inline const QString releasedUnusable = QStringLiteral("ConfigService 已被释放，无法继续使用");
inline const QString releasing = QStringLiteral("ConfigService 正在释放资源");
inline const QString tooLarge = QStringLiteral("配置数据过大，可能导致内存溢出");
inline const QString apiHostError = QStringLiteral("API_HOST_ERROR");
inline const QString configError = QStringLiteral("CONFIG_ERROR");
inline const QString unknownError = QStringLiteral("UNKNOWN_ERROR");
} // namespace configtext

class ConfigService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 connectTimeoutMs = 10'000;
    static constexpr qint64 sendTimeoutMs = 10'000;
    static constexpr qint64 receiveTimeoutMs = 15'000;
    // The receive limit restarts with every chunk; a read as a whole ends
    // within the time its three limits allow together, however steadily
    // it trickles in.
    static constexpr qint64 deadlineMs = connectTimeoutMs + sendTimeoutMs + receiveTimeoutMs;
    static constexpr qint64 maxBodyBytes = 5'242'880;

    enum class DnsProvider { aliDns, cloudflare, googleDns };

    // api: the panel client that takes up a found host; the process-wide
    // one unless given.
    explicit ConfigService(ApiService *api = nullptr, QObject *parent = nullptr);

    // The panel base address that discovery settled on (a host followed by
    // "/api/v1"); process-wide.
    static std::optional<QString> apiBaseUrl();
    static void setApiBaseUrl(std::optional<QString> base);

    std::optional<RemoteConfig> currentConfig() const { return m_currentConfig; }
    // "API_HOST_ERROR", "CONFIG_ERROR", "UNKNOWN_ERROR", or none after a success.
    std::optional<QString> lastErrorType() const { return m_lastErrorType; }

    // A full race of every source; each call runs its own.
    QCoro::Task<Result<RemoteConfig>> fetchConfig();
    QCoro::Task<std::optional<QString>> findAvailableHost();
    QCoro::Task<bool> checkAvailability();

    void dispose();
    bool isDisposed() const { return m_disposed; }

    // A host entry as a base address: trimmed, one trailing "/" dropped,
    // "https://" added when it has no scheme, "/api/v1" added when it has
    // no path.
    static QString normaliseHost(const QString &entry);

    QCoro::Task<std::optional<RemoteConfig>> fetchFromUrl(QString source);
    QCoro::Task<std::optional<RemoteConfig>> fetchFromDnsTxtRecord(QString name);
    QCoro::Task<std::optional<RemoteConfig>> fetchFromDnsProvider(QString name, DnsProvider provider);
    static std::optional<RemoteConfig> processDnsTxtResponse(const QJsonObject &body);
    QCoro::Task<std::optional<QString>> checkHost(QString host);
    QCoro::Task<bool> hasAvailableHost(RemoteConfig config);

    HttpClient *client() const { return m_client; }

private:
    QCoro::Task<std::optional<RemoteConfig>> probeSource(QCoro::Task<std::optional<RemoteConfig>> source,
                                                         std::shared_ptr<bool> done, std::shared_ptr<int> withoutHost);
    std::optional<std::shared_ptr<CancelToken>> getCancelToken();
    ApiService &api();

    bool m_disposed = false;
    std::shared_ptr<CancelToken> m_sharedToken;
    QList<std::shared_ptr<CancelToken>> m_tokens;
    HttpClient *m_client;
    ApiService *m_api;
    std::optional<RemoteConfig> m_currentConfig;
    std::optional<QString> m_lastErrorType;
};

// The process-wide configuration service, created on first use.
ConfigService &configService();

struct InitService {
    // Start-up check of the remote configuration and the panel host; never fails.
    static QCoro::Task<> initApp(ConfigService *service = nullptr);
};
