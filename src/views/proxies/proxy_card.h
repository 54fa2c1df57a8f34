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
class QBoxLayout;

// The delay of a proxy: a bolt to start a test, a spinner while it runs,
// then the result in its colour.
class ProxyDelayField : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProxyDelayField(QWidget *parent = nullptr);
    void setDelay(std::optional<int> delay);
    std::optional<int> delay() const { return m_delay; }
    proxies::DelayLook look() const { return proxies::delayLook(m_delay); }
    QString shownText() const { return proxies::delayText(m_delay); }
    void setAlignRight(bool right);
    void setLineHeight(int px);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<int> m_delay;
    bool m_alignRight = false;
    int m_line = 16;
    AnimationController *m_spin;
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
