#pragma once
// The customer-service chats (Crisp, Chatwoot, SaleSmartly) without the web
// engine: what the chat is told about the user, the scripts that hand it
// over, the addresses, and the retry rules after a failed load. The web
// view itself lives in the web module (src/web/); these rules are tested
// without it.

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "models/panel/subscription.h"

class TimerHandle;

namespace chat {

// The DOM event a chat page raises to tell the application it loaded or
// failed. Its detail is a JSON text: {"type": "loaded"} or
// {"type": "error", "message": text}. A text, because an object made in
// the page's world reads as null in the bridge's isolated world.
inline constexpr const char *kBridgeEvent = "dovrin-chat";

// "1.50 GB": bytes over 2^30, two decimals.
QString formatTraffic(qint64 bytes);
// The expiry as a local date (unpadded year), or `noExpired` without one.
QString formatExpiredAt(std::optional<qint64> seconds);

// What the chat is told about the subscription, in this order.
using VisitorData = QList<QPair<QString, QString>>;
VisitorData visitorData(const std::optional<SubscribeInfo> &subscription);
// The user's e-mail as nickname whenever there is a user record (even an
// empty e-mail), else "用户".
QString nickname(const std::optional<UserInfo> &user);
QString email(const std::optional<UserInfo> &user);

// The Crisp embed page for a website id, fully percent-encoded into the
// query so an id can never add a parameter or leave the query.
QUrl crispEmbedUrl(const QString &base, const QString &websiteId);
// An http or https address with a host, else none.
std::optional<QUrl> webAddress(const QString &text);

// Scripts run in the chat page once it has loaded. Every value goes in as
// one JSON object literal; nothing is spliced into script text.
QString crispSetupScript(const QString &nickname, const QString &email, const VisitorData &data);
QString chatwootSetupScript(const QString &baseUrl, const QString &websiteToken, const QString &nickname,
                            const QString &email, const VisitorData &data);
// For a page that brings nothing of its own: reports that it loaded.
QString loadedSetupScript();

// Why the web engine cannot start here, or none. Run as root it refuses
// to start its sandboxed renderers and ends the whole process, unless the
// sandbox is switched off (QTWEBENGINE_DISABLE_SANDBOX set, or --no-sandbox
// in QTWEBENGINE_CHROMIUM_FLAGS).
std::optional<QString> webEngineRefusal(bool root, bool sandboxDisabledByEnvironment, const QByteArray &chromiumFlags);

// The state of a chat view across failed loads. With automatic retries
// (Crisp), a failure arms a retry after 2, 4 and 6 s for the first three
// failures. The user may retry while the count is below 3, which starts it
// again; from the third failure on the button is gone. Timers run on the
// current TimerSource.
class ChatRetry : public QObject {
    Q_OBJECT
public:
    enum class State { initial, loading, error };
    Q_ENUM(State)
    static constexpr int kMaxAttempts = 3;

    explicit ChatRetry(bool automatic, QObject *parent = nullptr);
    ~ChatRetry() override;

    // The view starts (or starts again): loading, unless it already is.
    void start();
    // The page failed to load with this message.
    void fail(const QString &message);
    // The user's retry while the count is below 3: the count starts again
    // and the page loads anew.
    void retryNow();
    // The page reported that it loaded.
    void loaded();

    State state() const { return m_state; }
    QString error() const { return m_error; }
    int count() const { return m_count; }
    bool isRetryArmed() const;
    bool hasLoaded() const { return m_loaded; }
    // "Retry (n/3)" while the count is below 3, then none: no button.
    QString retryLabel() const;

Q_SIGNALS:
    void changed();
    // Load the chat page again.
    void reloadRequested();

private:
    void cancelTimer();
    bool m_automatic;
    State m_state = State::initial;
    QString m_error;
    int m_count = 0;
    bool m_loaded = false;
    std::shared_ptr<TimerHandle> m_timer;
};

} // namespace chat
