#pragma once
// The card of one proxy in a group's grid: its name, its type or
// description, its delay, and whether it is the group's proxy in use. A
// tap chooses it for the group; a tap on the delay tests it.
//
// Cards are reused while the grid scrolls: bind() points a card at another
// proxy and drops what it watched for the previous one.

#include <QAbstractButton>
#include <QPointer>
#include <optional>

#include "models/runtime.h"
#include "common/proxy_logic.h"
#include "widgets/cards.h"

class AnimationController;
class EmojiText;
struct ChildLook;
class QPainter;
class QBoxLayout;

// The delay of a proxy: a bolt to start a test, a spinner while it runs,
// then the result in its colour. A change between these forms fades through.
class ProxyDelayField : public QAbstractButton {
    Q_OBJECT
public:
    enum class Form { bolt, spinner, text };
    explicit ProxyDelayField(QWidget *parent = nullptr);
    // animate: off for the value a card finds when it is bound.
    void setDelay(std::optional<int> delay, bool animate = true);
    std::optional<int> delay() const { return m_delay; }
    proxies::DelayLook look() const { return proxies::delayLook(m_delay); }
    static Form formOf(std::optional<int> delay);
    Form form() const { return formOf(m_delay); }
    QString shownText() const { return proxies::delayText(m_delay); }
    bool isChangingForm() const;
    AnimationController *formFade() const { return m_fade; }
    void setAlignRight(bool right);
    void setLineHeight(int px);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void paintForm(QPainter &p, std::optional<int> delay, const ChildLook &look);
    void refreshName();
    std::optional<int> m_delay;
    std::optional<int> m_leaving;
    bool m_alignRight = false;
    int m_line = 16;
    AnimationController *m_spin;
    AnimationController *m_fade;
};

// The check over an automatic group's card whose proxy the user fixed.
class ProxyComputedMark : public QWidget {
    Q_OBJECT
public:
    explicit ProxyComputedMark(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent *) override;
};

class ProxyCard : public CommonCard {
    Q_OBJECT
public:
    explicit ProxyCard(QWidget *parent = nullptr);

    void bind(const QString &groupName, const Proxy &proxy, GroupType groupType, ProxyCardType cardType,
              const std::optional<QString> &testUrl, const proxies::TextHeights &heights);
    const Proxy &proxy() const { return m_proxy; }
    const QString &groupName() const { return m_group; }
    ProxyDelayField *delayField() const { return m_delay; }
    ProxyComputedMark *computedMark() const { return m_mark; }
    QString descriptionText() const;

    // One choice among the group's proxies: a radio button to a screen
    // reader, checked for the proxy in use.
    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    void addAccessibleState(QAccessible::State &s) const override;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void setDescription(const QString &text);
    void restyle();

    QString m_group;
    Proxy m_proxy;
    GroupType m_groupType = GroupType::Selector;
    ProxyCardType m_cardType = ProxyCardType::expand;
    std::optional<QString> m_testUrl;
    QPointer<QObject> m_binding;
    QWidget *m_body;
    EmojiText *m_name;
    TooltipText *m_desc;
    ProxyDelayField *m_delay;
    QBoxLayout *m_row;
    ProxyComputedMark *m_mark;
};
