#pragma once
// The node card under the subscription card: the node in use in the main
// group with its delay; a tap opens the node sheet (groups, latency test,
// renew) when something can be offered, else says why and offers plans.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "providers/derived.h"
#include "subscription_check.h"
#include "views/dashboard/dashboard_glyphs.h"

class QLabel;
class ThemedLabel;

struct NodeSheetMessage {
    QString text;
    int kind = 0; // renew::Kind
};

namespace nodesheet {
// Parts of the window's height.
inline constexpr double kInitial = 0.85;
inline constexpr double kSmallest = 0.5;
inline constexpr double kLargest = 0.95;
inline constexpr int kTransitionMs = 300;
inline constexpr int kCloseAfterChoiceMs = 200;
inline constexpr int kMessageMs = 200;
inline constexpr int kRadius = 24;
} // namespace nodesheet

class AnimationController;
class ProxiesTabView;

// A round action with its caption below, in the sheet's header; compact,
// a little smaller.
class CaptionedButton : public QAbstractButton {
    Q_OBJECT
public:
    CaptionedButton(DashGlyph glyph, const QString &caption, bool compact = false, QWidget *parent = nullptr);
    void setCaption(const QString &caption);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    int circleSide() const { return m_compact ? 36 : 40; }
    DashGlyph m_glyph;
    bool m_compact;
};

// The node sheet: handle and header (title, "Renew subscription",
// "Latency test", close), the groups, and the message strip. A new choice
// of node in the first group closes it 200 ms later.
class NodeSheet : public QWidget {
    Q_OBJECT
public:
    // compact: a narrow window; slightly smaller type.
    NodeSheet(SubscriptionCheck::Hooks hooks, bool compact = false, QWidget *parent = nullptr);
    ~NodeSheet() override;
    void showMessage(const QString &text, int kind);
    std::optional<NodeSheetMessage> message() const { return m_message; }
    QAbstractButton *renewButton() const { return m_renew; }
    QAbstractButton *latencyButton() const { return m_latency; }
    QAbstractButton *closeButton() const { return m_close; }
    QWidget *titleIcon() const { return m_titleIcon; }
    ThemedLabel *title() const { return m_title; }
    ProxiesTabView *groups() const { return m_groups; }
    QWidget *messageBar() const { return m_bar; }
    // Runs when the first group's node changes; by default the sheet
    // closes kCloseAfterChoiceMs later.
    void setOnChosen(std::function<void()> fn) { m_onChosen = std::move(fn); }
    bool hasScrolledToSelected() const { return m_scrolled; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void fitMessageBar();
    QCoro::Task<> renewNodes();
    QCoro::Task<> testLatency();
    void watchFirstGroup();
    void chosenChanged(const std::optional<QString> &name);
    void closeSoon();

    SubscriptionCheck::Hooks m_hooks;
    bool m_compact;
    std::optional<NodeSheetMessage> m_message;
    QAbstractButton *m_renew;
    QAbstractButton *m_latency;
    QAbstractButton *m_close;
    QWidget *m_titleIcon;
    ThemedLabel *m_title;
    ProxiesTabView *m_groups;
    QWidget *m_bar;
    QWidget *m_barIcon;
    QLabel *m_barText;
    AnimationController *m_barGrow;
    // The selection listener: the group it watches, the node last known
    // there, the node last seen, and a change being handled.
    std::optional<QString> m_watchedGroup;
    std::optional<QString> m_lastKnown;
    std::optional<QString> m_seen;
    bool m_pending = false;
    QObject *m_groupWatch = nullptr;
    std::function<void()> m_onChosen;
    bool m_scrolled = false;
};

// Opens the node sheet over context's window.
NodeSheet *openNodeSheet(QWidget *context, SubscriptionCheck::Hooks hooks);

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
    // Its window is narrower than kCompactBelowWidth.
    bool isCompact() const { return m_compact; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void refresh();
    void tapped();
    void updateCompact();

    bool m_compact = false;
    std::optional<QString> m_main;
    bool m_hasNodes = false;
    bool m_available = false;
    QString m_label;
    std::optional<int> m_delay;
    QObject *m_watch = nullptr; // listeners of the current main group
    QObject *m_delayWatch = nullptr; // the listener of the shown node's delay
    std::optional<DelayQuery> m_delayQuery;
    std::function<void()> m_openSheet;
    std::function<void(QString)> m_alert;
};
