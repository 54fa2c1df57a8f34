#pragma once
// The node card under the subscription card: the node in use in the main
// group with its delay; a tap opens the node sheet (groups, latency test,
// renew) when something can be offered, else says why and offers plans.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "subscription_check.h"

class QLabel;

struct NodeSheetMessage {
    QString text;
    int kind = 0; // renew::Kind
};

// The sheet's header actions and its message strip.
class NodeSheet : public QWidget {
    Q_OBJECT
public:
    NodeSheet(SubscriptionCheck::Hooks hooks, QWidget *parent = nullptr);
    ~NodeSheet() override;
    void showMessage(const QString &text, int kind);
    std::optional<NodeSheetMessage> message() const { return m_message; }
    QAbstractButton *renewButton() const { return m_renew; }
    QAbstractButton *latencyButton() const { return m_latency; }
    QWidget *groups() const { return m_groups; }

private:
    QCoro::Task<> testLatency();
    SubscriptionCheck::Hooks m_hooks;
    std::optional<NodeSheetMessage> m_message;
    QAbstractButton *m_renew;
    QAbstractButton *m_latency;
    QWidget *m_groups;
    QLabel *m_bar;
    bool m_alive = true;
};

class ProxySelector : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProxySelector(QWidget *parent = nullptr);
    // What a tap does; the real sheet and alert unless replaced.
    void setOnOpenSheet(std::function<void()> fn) { m_openSheet = std::move(fn); }
    void setOnAlert(std::function<void(QString)> fn) { m_alert = std::move(fn); }

    std::optional<QString> mainGroup() const { return m_main; }
    bool hasNodes() const { return m_hasNodes; }
    bool isAvailable() const { return m_available; }
    QString label() const { return m_label; }
    std::optional<int> delay() const { return m_delay; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refresh();
    void tapped();

    std::optional<QString> m_main;
    bool m_hasNodes = false;
    bool m_available = false;
    QString m_label;
    std::optional<int> m_delay;
    QObject *m_watch = nullptr; // listeners of the current main group
    std::function<void()> m_openSheet;
    std::function<void(QString)> m_alert;
};
