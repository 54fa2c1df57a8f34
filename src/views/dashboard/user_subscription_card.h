#pragma once
// The card at the top of the dashboard: the signed-in user's e-mail, the
// plan, its expiry, the traffic used with a bar, the days to the next
// reset and one action that leads to buying, renewing or topping up.

#include <QAbstractButton>
#include <QJsonObject>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/subscription_card_logic.h"
#include "models/panel/subscription.h"
#include "models/result.h"
#include "widgets/icons.h"

class QHBoxLayout;
class QLabel;
class QStackedLayout;
class TooltipText;
class AnimationController;

struct SubscriptionCardHooks {
    std::function<QCoro::Task<Result<UserInfo>>()> fetchUserInfo;
    std::function<QCoro::Task<Result<SubscribeInfo>>()> fetchSubscribeInfo;
    std::function<QCoro::Task<Result<QJsonObject>>(qint64 planId)> fetchPlanDetail;
    std::function<void()> toPlans;
    // The plan detail page, with the reset option chosen when asked.
    std::function<void(QWidget *context, QJsonObject detail, bool reset)> openPlanDetail;
    std::function<void(QWidget *context, QString text)> showError;
    // What a failed plan-detail fetch says after "Failed to get plan info: ",
    // and what a fetch past the time limit fails with.
    std::function<QString(QString failure)> planDetailFailureText = [](QString failure) {
        return subcard::planDetailFailureText(failure);
    };
    std::function<QString()> planDetailTimeoutText = [] { return QStringLiteral("请求超时，请检查网络连接后重试"); };
    // The card loads its records itself; off, its page hands them over
    // with showRecords.
    bool loadsItself = true;
    // A subscription without a plan (the panel's placeholder, id 0) is
    // named "No subscription" rather than by the placeholder's name, as the
    // account page does; the dashboard names it.
    bool planlessNamedNoSubscription = false;
    // An icon before the expiry caption, the traffic caption and the reset
    // line (the account page's card).
    bool captionIcons = false;
    static SubscriptionCardHooks fromServices();
};

// The user record, then the subscription record, both put into the account
// containers (whether or not the asker is still shown); the first failure's
// text otherwise. The hooks are taken by value: the asker may be gone by
// the time the first answer is in.
struct AccountRecords {
    UserInfo user;
    SubscribeInfo subscribe;
};
QCoro::Task<Result<AccountRecords>> loadAccountRecords(SubscriptionCardHooks hooks);

namespace subcardsize {
inline constexpr int kLoadingHeight = 120;
inline constexpr int kPressMs = 150;
inline constexpr qint64 kPlanDetailLimitMs = 30'000;
} // namespace subcardsize

// The wide action button; shrinks a little while pressed.
class CardActionButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CardActionButton(QWidget *parent = nullptr);
    void setLook(const QString &text, bool error, IconGlyph glyph);
    bool isError() const { return m_error; }
    IconGlyph glyph() const { return m_glyph; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_error = false;
    IconGlyph m_glyph = IconGlyph::shoppingCart;
    AnimationController *m_press;
};

class UserSubscriptionCard : public QWidget {
    Q_OBJECT
public:
    enum class View { loading, error, data };
    explicit UserSubscriptionCard(SubscriptionCardHooks hooks = SubscriptionCardHooks::fromServices(),
                                  QWidget *parent = nullptr);

    // Loads both records now.
    QCoro::Task<> refreshData();
    // Shows records its page has loaded.
    void showRecords(const UserInfo &user, const SubscribeInfo &subscribe);

    View view() const { return m_view; }
    bool showsEmail() const { return m_showEmail; }
    QString emailText() const;
    // The address as drawn, cut where the card is too narrow for it.
    QString shownEmail() const;
    QString planText() const;
    QString expiryText() const;
    QString trafficText() const;
    QString resetLine() const; // "" when hidden
    CardActionButton *actionButton() const { return m_action; }
    QAbstractButton *emailToggle() const { return m_eye; }
    QAbstractButton *retryButton() const { return m_retry; }

private:
    QCoro::Task<> loadDataIfNeeded();
    QCoro::Task<> fetchData(bool immediate);
    void applyLoaded(const UserInfo &user, const SubscribeInfo &subscribe);
    void updateSubscriptionStatus();
    QCoro::Task<> navigateToPlanDetail(qint64 planId);
    void pressAction();
    void setView(View view);
    void rebuild();
    // The caption, after its icon when the hooks ask for one.
    QHBoxLayout *withCaptionIcon(IconGlyph glyph, QLabel *caption, bool atEnd = false) const;

    SubscriptionCardHooks m_hooks;
    View m_view = View::loading;
    bool m_showEmail = true;
    std::optional<UserInfo> m_user;
    std::optional<SubscribeInfo> m_subscribe;
    std::optional<QString> m_error;

    QStackedLayout *m_stack;
    TooltipText *m_email;
    QAbstractButton *m_eye;
    QLabel *m_plan;
    QLabel *m_expiryCaption;
    QLabel *m_expiry;
    QLabel *m_usedCaption;
    QLabel *m_traffic;
    QWidget *m_bar;
    QLabel *m_reset;
    QWidget *m_resetRow;
    CardActionButton *m_action;
    QLabel *m_loadingText;
    QLabel *m_errorText;
    QAbstractButton *m_retry;
};
