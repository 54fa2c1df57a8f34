#pragma once
// The customer-service chat pages: Crisp (website id from the remote
// configuration), Chatwoot (an installation's address and a website token)
// and SaleSmartly (a plain chat address). Each shows a third party's web
// page through a ChatSurface from the web module; the rules (what the chat
// is told, the retries) are in common/chat_rules.h.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/chat_rules.h"
#include "models/panel/remote_config.h"
#include "models/panel/subscription.h"
#include "models/result.h"
#include "widgets/chat_surface.h"

class QLabel;
class QStackedLayout;
class CommonCircleLoading;
class GlyphLabel;
class MaterialButton;

// An error-outline icon, the message in the error colour and a retry
// button (hidden while its label is empty).
class ChatErrorView : public QWidget {
    Q_OBJECT
public:
    explicit ChatErrorView(QWidget *parent = nullptr);
    void setMessage(const QString &message);
    void setRetryLabel(const QString &label);
    QString message() const;
    QLabel *messageLabel() const { return m_message; }
    MaterialButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryClicked();

private:
    QLabel *m_message;
    MaterialButton *m_retry;
};

// A chat page in its web view on a white page at most 559 wide, with a
// spinner until the page shows and, when it keeps its own errors, the
// error view with the retry label of its ChatRetry.
class ChatView : public QWidget {
    Q_OBJECT
public:
    struct Config {
        ChatSurface::Options surface;
        // Automatic retries after 2, 4 and 6 s (Crisp).
        bool automaticRetries = false;
        // Shows its own error view; else reports failures only.
        bool ownErrors = true;
        // The text shown for a failure's message, in the current language.
        std::function<QString(const QString &message)> describe;
    };

    explicit ChatView(Config config, QWidget *parent = nullptr);
    ~ChatView() override;

    chat::ChatRetry *retry() const { return m_retry; }
    ChatSurface *surface() const { return m_surface; }
    ChatErrorView *errorView() const { return m_error; }
    bool isShowingError() const;
    bool isSpinning() const;

Q_SIGNALS:
    void loaded();
    void failed(const QString &message);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool ensureSurface();
    void refresh();
    void placeSpinner();

    Config m_config;
    chat::ChatRetry *m_retry;
    QPointer<ChatSurface> m_surface;
    QWidget *m_webHolder;
    CommonCircleLoading *m_spinner;
    ChatErrorView *m_error;
    QStackedLayout *m_stack;
    bool m_pageShown = false;
    QString m_unavailable;
};

struct CustomerServiceHooks {
    std::function<std::optional<RemoteConfig>()> remoteConfig;
    std::function<QCoro::Task<Result<RemoteConfig>>()> fetchConfig;
    static CustomerServiceHooks fromServices();
};

// Crisp: finds its website id in the remote configuration (fetching one
// when none is held) and tells the chat who is asking.
class CustomerServicePage : public QWidget {
    Q_OBJECT
public:
    CustomerServicePage(std::optional<UserInfo> user, std::optional<SubscribeInfo> subscribe,
                        CustomerServiceHooks hooks = CustomerServiceHooks::fromServices(), QWidget *parent = nullptr);

    // Finds the website id again (the error view's retry).
    QCoro::Task<> initCrisp();

    std::optional<QString> websiteId() const { return m_websiteId; }
    std::optional<QString> errorText() const;
    ChatView *chatView() const { return m_chat; }
    ChatErrorView *errorView() const { return m_errorView; }
    bool isBusy() const { return m_busy; }

private:
    void refresh();

    std::optional<UserInfo> m_user;
    std::optional<SubscribeInfo> m_subscribe;
    CustomerServiceHooks m_hooks;
    std::optional<QString> m_websiteId;
    // The failure: none, the missing "crisp" value, or the fetch's text.
    std::optional<std::optional<QString>> m_failure;
    bool m_busy = false;
    QStackedLayout *m_stack;
    CommonCircleLoading *m_spinner;
    ChatErrorView *m_errorView;
    ChatView *m_chat = nullptr;
};

// Chatwoot: the SDK of the installation brought into a blank page. The
// page shows what the chat reports; its retry starts a new chat view.
class ChatwootCustomerServicePage : public QWidget {
    Q_OBJECT
public:
    ChatwootCustomerServicePage(QString baseUrl, QString websiteToken, std::optional<UserInfo> user,
                                std::optional<SubscribeInfo> subscribe, QWidget *parent = nullptr);

    std::optional<QString> errorText() const { return m_errorText; }
    ChatView *chatView() const { return m_chat; }
    ChatErrorView *errorView() const { return m_errorView; }
    // Drops the error and starts a new chat view.
    void retry();

private:
    void startChat();
    void showError(const QString &message);

    QString m_baseUrl;
    QString m_websiteToken;
    std::optional<UserInfo> m_user;
    std::optional<SubscribeInfo> m_subscribe;
    std::optional<QString> m_errorText;
    QStackedLayout *m_stack;
    ChatErrorView *m_errorView;
    QPointer<ChatView> m_chat;
};

// SaleSmartly: the chat address itself, as a phone's browser sees it.
class SalesmartlyCustomerServicePage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kUserAgent =
        "Mozilla/5.0 (iPhone; CPU iPhone OS 14_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
        "Version/14.0 Mobile/15E148 Safari/604.1";

    explicit SalesmartlyCustomerServicePage(QString address, QWidget *parent = nullptr);

    ChatView *chatView() const { return m_chat; }
    // Shown instead of the chat when the address is not http(s) with a host.
    ChatErrorView *formatErrorView() const { return m_formatError; }

private:
    ChatView *m_chat = nullptr;
    ChatErrorView *m_formatError = nullptr;
};

// The page of a chat route ("/chat/crisp", "/chat/chatwoot",
// "/chat/salesmartly") from its arguments (pages/page_routes.h).
QWidget *buildChatPage(const QString &route, const QVariantMap &args);
