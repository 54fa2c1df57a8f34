#pragma once
// The account page (navigation page "profile"): the signed-in user's card
// with plan, expiry, traffic and the buy/renew button, the help-and-support
// card with its entries and the gift-card box, and the sign-out card.
//
// It loads the user and subscription records into the account containers,
// derives the subscription status, and loads again after every payment or
// gift-card redemption. Pages that come with their own issues (orders,
// invites, tickets, knowledge, chats, settings) are opened by route name.

#include <QAbstractButton>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "models/panel/remote_config.h"
#include "models/panel/subscription.h"
#include "models/result.h"
#include "pages/page_routes.h"
#include "widgets/icons.h"
#include "views/dashboard/user_subscription_card.h"

class QLabel;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;
class CommonScaffold;
class FormButton;
class IconButton;
class MaterialButton;

struct ProfileHooks {
    // Panel reads, plan detail and error notices.
    SubscriptionCardHooks card;
    // The remote configuration held, if any.
    std::function<std::optional<RemoteConfig>()> remoteConfig;
    std::function<QCoro::Task<Result<bool>>(QString code)> redeemGiftCard;
    std::function<QCoro::Task<Result<bool>>(QString code)> redeemXboardGiftCard;
    std::function<QCoro::Task<>()> signOut;
    // The snack bars of the page and its sheets.
    std::function<void(QWidget *context, QString text)> notify;
    static ProfileHooks fromServices();
};

// The gift-card box of the support card: collapsed at first; a code field
// and the Redeem button when expanded. The remote configuration's
// "exchange" chooses the panel route (2: the alternative panel family's).
class GiftCardManager : public QWidget {
    Q_OBJECT
public:
    explicit GiftCardManager(ProfileHooks *hooks, QWidget *parent = nullptr);
    // Disabled, the box takes no space.
    void setBoxEnabled(bool enabled);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    bool isRedeeming() const { return m_redeeming; }
    QLineEdit *codeField() const { return m_code; }
    FormButton *redeemButton() const { return m_redeem; }
    QAbstractButton *header() const { return m_header; }

    QCoro::Task<> redeemGiftCard();

Q_SIGNALS:
    void redeemed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void setRedeeming(bool on);

    ProfileHooks *m_hooks;
    QAbstractButton *m_header;
    QWidget *m_body;
    QLineEdit *m_code;
    FormButton *m_redeem;
    bool m_expanded = false;
    bool m_redeeming = false;
};

class ProfileFragment : public QWidget, public pageroutes::Refreshable {
    Q_OBJECT
public:
    enum class Body { loading, error, empty, content };

    explicit ProfileFragment(ProfileHooks hooks = ProfileHooks::fromServices(), QWidget *parent = nullptr);
    ~ProfileFragment() override;

    // Loads both records again at once; completes when done.
    QCoro::Task<> refresh() override;

    Body body() const { return m_body; }
    QString errorText() const { return m_error.value_or(QString()); }
    std::optional<UserInfo> user() const { return m_user; }
    std::optional<SubscribeInfo> subscribe() const { return m_subscribe; }
    UserSubscriptionCard *userCard() const { return m_card; }
    MaterialButton *retryButton() const { return m_retry; }
    IconButton *refreshAction() const { return m_refreshAction; }
    GiftCardManager *giftCard() const { return m_gift; }
    FormButton *logoutButton() const { return m_logout; }
    // The support entries by key ("orders", "trafficDetail", "myTickets",
    // "onlineCustomerService", "officialWebsite", "joinGroup",
    // "inviteCodeManagement", "knowledgeCenter", "changePassword",
    // "settings"); shown ones only are visible.
    QAbstractButton *entry(const QString &key) const { return m_entries.value(key); }
    QStringList visibleEntries() const;

    // Opens the website ("website") or group ("group") address.
    void launchUrl(const QString &kind);
    void handleCustomerServiceTap();
    // The confirmation, then the sign-out.
    void handleLogout();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> loadDataIfNeeded();
    QCoro::Task<> fetchData(bool immediate);
    void applyRecords(const UserInfo &user, const SubscribeInfo &subscribe);
    void setBody(Body body);
    void render();
    void renderSupport();
    void retranslate();
    QCoro::Task<> signOut(QPointer<QWidget> dialog);
    QWidget *buildSupportCard();
    QWidget *buildLogoutCard();
    void addEntry(QVBoxLayout *column, const QString &key, IconGlyph icon, std::function<void()> onTap);

    ProfileHooks m_hooks;
    Body m_body = Body::loading;
    std::optional<QString> m_error;
    std::optional<UserInfo> m_user;
    std::optional<SubscribeInfo> m_subscribe;

    CommonScaffold *m_scaffold;
    IconButton *m_refreshAction;
    QStackedLayout *m_stack;
    QLabel *m_errorLabel;
    MaterialButton *m_retry;
    QLabel *m_emptyLabel;
    UserSubscriptionCard *m_card;
    QLabel *m_supportTitle;
    QMap<QString, QAbstractButton *> m_entries;
    QLabel *m_commission;
    GiftCardManager *m_gift;
    QLabel *m_logoutTitle;
    FormButton *m_logout;
};
