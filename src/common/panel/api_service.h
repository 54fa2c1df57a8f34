#pragma once
// The client of the subscription service's web panel: one HTTP client with
// fixed settings, the token, the retry policy, the failure wrapping, the
// gate of 10 concurrent requests and disposal.

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "common/panel/cancel_token.h"
#include "common/panel/credential_store.h"
#include "common/panel/http_client.h"
#include "models/panel/plan_order.h"
#include "models/panel/remote_config.h"
#include "models/panel/subscription.h"
#include "models/panel/support_records.h"
#include "models/result.h"

class ConfigService;

namespace apitext {
inline const QString released = QStringLiteral("ApiService 已被释放");
inline const QString releasedUnusable = QStringLiteral("ApiService 已被释放，无法继续使用");
inline const QString releasing = QStringLiteral("ApiService 正在释放资源");
inline const QString tooLarge = QStringLiteral("响应数据过大，可能导致内存溢出");
inline const QString retriedOut = QStringLiteral("请求失败，已重试3次");
inline const QString networkFailed = QStringLiteral(": 网络请求失败");
} // namespace apitext

// A place in the queue of the request gate.
class GateWaiter : public QObject {
    Q_OBJECT
public:
    bool completed = false;
    std::optional<QString> failure;
    void complete(std::optional<QString> why = std::nullopt)
    {
        if (completed) return;
        completed = true;
        failure = std::move(why);
        Q_EMIT done();
    }
Q_SIGNALS:
    void done();
};

class ApiService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 connectTimeoutMs = 30'000;
    static constexpr qint64 sendTimeoutMs = 30'000;
    static constexpr qint64 receiveTimeoutMs = 35'000;
    // Each attempt to read the update manifest ends within the time the
    // three limits allow together, however steadily the reply trickles in.
    static constexpr qint64 manifestDeadlineMs = connectTimeoutMs + sendTimeoutMs + receiveTimeoutMs;
    static constexpr int maxRedirects = 3;
    static constexpr qint64 maxReplyCharacters = 10'485'760;
    static constexpr int maxRetries = 3;
    static constexpr int maxConcurrentRequests = 10;
    // The more-links document's own clients, one a request.
    static constexpr qint64 moreLinksConnectTimeoutMs = 8'000;
    static constexpr qint64 moreLinksSendTimeoutMs = 8'000;
    static constexpr qint64 moreLinksReceiveTimeoutMs = 10'000;
    // The receive limit restarts with every chunk; a read as a whole ends
    // within the time its three limits allow together, however steadily it
    // trickles in.
    static constexpr qint64 moreLinksDeadlineMs =
        moreLinksConnectTimeoutMs + moreLinksSendTimeoutMs + moreLinksReceiveTimeoutMs;
    // A more-links document, or a resolver's answer for one, is a few
    // kilobytes; the cap only stops a server that never ends.
    static constexpr qint64 maxMoreLinksBytes = 5 * 1024 * 1024;

    // Without a store the desktop's credential store is used.
    explicit ApiService(std::shared_ptr<CredentialStore> store = nullptr, QObject *parent = nullptr);
    ~ApiService() override;

    // "Mozilla/5.0 (<library>) Morvessa"; the configuration client sends it too.
    static QByteArray userAgent();
    static HttpHeaders defaultHeaders();

    // Takes up the base address that host discovery stored.
    void updateBaseUrl();
    QString baseUrl() const { return m_client->baseUrl(); }

    std::optional<QString> token() const { return m_token; }
    // Where the token and the remembered e-mail and password are kept.
    CredentialStore &credentials() const { return *m_store; }
    // For tests that need a store that fails.
    void setCredentialStore(std::shared_ptr<CredentialStore> store) { m_store = std::move(store); }
    QCoro::Task<> saveToken(QString token);
    QCoro::Task<> loadSavedToken();
    QCoro::Task<> clearSavedToken();

    static QString currencySymbol();
    static void resetCurrencySymbol();

    // One request through the hooks and the retry policy.
    QCoro::Task<HttpResult> send(HttpRequest request);

    // The text an operation with this prefix reports for a failure.
    static QString handleError(const HttpError &error, const QString &prefix);
    // For a text the operation raised itself or a fault reading the reply.
    static QString handleError(const QString &text, const QString &prefix);

    // Runs an operation through the gate of 10; the operation gets the
    // cancellation token to give its request. Gate failures come back
    // without a prefix.
    template <class T>
    QCoro::Task<Result<T>> executeRequest(std::function<QCoro::Task<Result<T>>(std::shared_ptr<CancelToken>)> operation);

    // The update manifest for this platform, reduced to "version", "body"
    // and "download_url"; none on any failure.
    QCoro::Task<std::optional<QJsonObject>> checkAppUpdate();
    static QString platformType() { return QStringLiteral("linux"); }
    static QJsonObject extractPlatformSpecificUpdateInfo(const QJsonObject &manifest, const QString &platform);

    // The more page's link groups from an address or a DNS name (the
    // configuration's "More"); none on any failure, which is logged.
    QCoro::Task<std::optional<MoreLinkConfig>> fetchMoreLinkConfig(QString source);

    // Panel operations. A failure is the text the page shows: the server's
    // message, or the operation's prefix, ": " and the reason.
    using FormFields = QList<QPair<QString, QString>>;

    // Account and subscription.
    QCoro::Task<Result<QJsonObject>> login(QString email, QString password);
    QCoro::Task<VoidResult> sendEmailVerify(QString email);
    // "register" in the panel's words.
    QCoro::Task<Result<QJsonObject>> registerAccount(QString email, QString password, QString inviteCode,
                                                     std::optional<QString> emailCode);
    QCoro::Task<VoidResult> resetPassword(QString email, QString emailCode, QString password);
    QCoro::Task<Result<bool>> changePassword(QString oldPassword, QString newPassword);
    QCoro::Task<Result<SubscribeResponse>> fetchSubscribeInfo();
    QCoro::Task<Result<UserInfoResponse>> fetchUserInfo();
    QCoro::Task<Result<QJsonObject>> fetchEmailWhitelistConfig();

    // Asks the panel about the saved token: the user's record when it is
    // good, rejected only when the panel says nobody is signed in (401, 403
    // or its not-signed-in text), unanswered for anything else (time-out,
    // network, server error), which must not cost the user the token.
    struct TokenCheck {
        enum class Outcome { valid, rejected, unanswered };
        Outcome outcome = Outcome::unanswered;
        std::optional<UserInfo> user;
        QString message;
    };
    QCoro::Task<TokenCheck> checkSavedToken();
    static bool isNotSignedInAnswer(int status, const QString &message);

    // Plans, orders and payment. The plan detail, order detail and payment
    // methods come as the panel's objects; their pages read them.
    QCoro::Task<Result<PlanResponse>> fetchPlans();
    QCoro::Task<Result<QJsonObject>> fetchPlanDetail(qint64 planId);
    QCoro::Task<Result<OrderResponse>> fetchOrders();
    QCoro::Task<Result<QJsonObject>> fetchOrderDetail(QString tradeNo);
    QCoro::Task<Result<qint64>> checkOrderStatus(QString tradeNo);
    QCoro::Task<Result<bool>> cancelOrder(QString tradeNo);
    QCoro::Task<Result<QString>> createOrder(qint64 planId, QString period, std::optional<QString> couponCode);
    QCoro::Task<Result<QList<QJsonObject>>> fetchPaymentMethods();
    // {"type": integer, "data": text}
    QCoro::Task<Result<QJsonObject>> submitPayment(QString tradeNo, qint64 methodId);
    QCoro::Task<Result<QJsonObject>> checkCoupon(QString code, qint64 planId);

    // Invitations, commissions and gift cards.
    QCoro::Task<Result<InviteCodeResponse>> fetchInviteCodes();
    QCoro::Task<VoidResult> createInviteCode();
    QCoro::Task<Result<CommissionRecordsResponse>> fetchCommissionDetails();
    QCoro::Task<Result<QJsonObject>> fetchWithdrawConfig();
    QCoro::Task<Result<bool>> submitWithdraw(QString account, QString method);
    QCoro::Task<Result<bool>> transferCommission(qint64 amountInCents);
    QCoro::Task<Result<bool>> redeemGiftCard(QString code);
    QCoro::Task<Result<bool>> redeemXboardGiftCard(QString code);

    // Tickets, notices, knowledge base and traffic records.
    QCoro::Task<Result<QList<Ticket>>> fetchTickets();
    QCoro::Task<Result<Ticket>> fetchTicketDetail(qint64 ticketId);
    QCoro::Task<Result<bool>> createTicket(QString subject, qint64 level, QString message);
    QCoro::Task<Result<bool>> replyTicket(qint64 ticketId, QString message);
    QCoro::Task<Result<bool>> closeTicket(qint64 ticketId);
    QCoro::Task<Result<QList<QJsonObject>>> fetchNotices();
    QCoro::Task<Result<KnowledgeListResponse>> fetchKnowledgeList(QString language);
    QCoro::Task<Result<KnowledgeDetailResponse>> fetchKnowledgeDetail(qint64 articleId, QString language);
    QCoro::Task<Result<QList<TrafficLog>>> fetchTrafficLogs();

    // Every key and value percent-encoded, in the given order.
    static QByteArray formBody(const FormFields &fields);

    // Whose fetchConfig the update check awaits when no configuration is
    // current; the process-wide one unless set.
    void setConfigService(ConfigService *service) { m_configService = service; }

    void dispose();
    bool isDisposed() const { return m_disposed; }
    int activeRequests() const { return m_activeRequests; }
    int queuedRequests() const { return int(m_requestQueue.size()); }
    HttpClient *client() const { return m_client; }

private:
    bool shouldRetry(const HttpError &error, const HttpRequest &request) const;
    std::optional<HttpError> onRequest(HttpRequest &request);

    QCoro::Task<std::optional<QString>> waitForRequestSlot();
    void releaseRequestSlot();
    std::optional<std::shared_ptr<CancelToken>> getCancelToken();
    void removeCancelToken(const std::shared_ptr<CancelToken> &token);

    HttpClient *m_client;
    std::shared_ptr<CredentialStore> m_store;
    std::optional<QString> m_token;
    bool m_disposed = false;
    std::shared_ptr<CancelToken> m_globalCancelToken;
    QList<std::shared_ptr<CancelToken>> m_cancelTokens;
    int m_activeRequests = 0;
    QList<std::shared_ptr<GateWaiter>> m_requestQueue;
    ConfigService *m_configService = nullptr;
};

// The process-wide panel client, created on first use.
ApiService &apiService();

template <class T>
QCoro::Task<Result<T>> ApiService::executeRequest(
    std::function<QCoro::Task<Result<T>>(std::shared_ptr<CancelToken>)> operation)
{
    if (m_disposed) co_return Result<T>::error(apitext::releasedUnusable);
    // Awaited outside the condition: GCC 12 mishandles co_await inside one.
    const std::optional<QString> failure = co_await waitForRequestSlot();
    if (failure) co_return Result<T>::error(*failure);
    const auto token = getCancelToken();
    if (!token) {
        releaseRequestSlot();
        co_return Result<T>::error(apitext::releasedUnusable);
    }
    Result<T> result = co_await operation(*token);
    releaseRequestSlot();
    removeCancelToken(*token);
    co_return result;
}
