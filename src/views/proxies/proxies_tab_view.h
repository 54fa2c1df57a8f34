#pragma once
// The proxy groups of the current profile as tabs, one grid of proxy cards
// per group. The selected tab and the profile's current group move
// together; a menu of all groups opens when the tabs do not fit; each
// grid keeps its scroll position per profile and group.
//
// A grid builds cards only for the rows in view and reuses them while it
// scrolls, so a group of thousands of proxies costs what one screen costs.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "models/runtime.h"
#include "models/selector.h"
#include "common/proxy_logic.h"

class AnimationController;
class ProxyCard;
class QScrollArea;
class QStackedWidget;
class QHBoxLayout;
class NullStatus;
class IconButton;

// One group's grid.
class ProxyGroupView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ProxyGroupView(QWidget *parent = nullptr);

    void setGroup(const Group &group, int columns, ProxyCardType cardType);
    const Group &group() const { return m_group; }
    int columns() const { return m_columns; }
    double itemHeight() const { return proxies::itemHeight(m_type, m_heights); }
    // The key its scroll position is kept under.
    QString storageKey() const { return m_key; }

    // Jumps to the row of the group's chosen proxy.
    void scrollToSelected();
    // Brings the card of the index into view and focuses it.
    void focusIndex(int index);

    // The cards built now, by proxy index.
    QList<ProxyCard *> liveCards() const { return m_live.values(); }
    ProxyCard *cardAt(int index) const { return m_live.value(index); }
    int scrollOffset() const;
    int maxScrollOffset() const;
    void setScrollOffset(int offset);

    // Scroll positions by key, for the life of the process.
    static QHash<QString, int> &pageListStore();

protected:
    void resizeEvent(QResizeEvent *) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void relayout();
    void updateCards();
    QRect cardRect(int index) const;
    int contentHeight() const;

    Group m_group;
    int m_columns = 2;
    ProxyCardType m_type = ProxyCardType::expand;
    proxies::TextHeights m_heights;
    QString m_key;
    QHash<int, ProxyCard *> m_live;
    QList<ProxyCard *> m_spare;
    // Which setGroup each card was last bound under.
    QHash<ProxyCard *, quint64> m_bound;
    quint64 m_generation = 0;
    bool m_restoring = false;
};

namespace proxytabs {
// The move of the selection from one tab to another.
inline constexpr int kMoveMs = 300;
} // namespace proxytabs

// Which tab is selected, and how many there are. A new selection holds at
// once; the tab bar's indicator and the pages follow it over kMoveMs.
class ProxyTabController : public QObject {
    Q_OBJECT
public:
    // host: the widget on whose screen time the move runs.
    ProxyTabController(int count, int initialIndex, QWidget *host);
    int count() const { return m_count; }
    int index() const { return m_index; }
    // The tab the selection is leaving while it moves.
    int previousIndex() const { return m_previous; }
    // Selects the tab and moves there with the animation.
    void animateTo(int index);
    // How far the move from previousIndex() to index() has gone, eased:
    // 0 as it starts, 1 once it has ended (or without a move).
    double moveProgress() const;
    bool isMoving() const;

Q_SIGNALS:
    void indexChanged(int index);
    // Each step of the move, its end included.
    void moved();

private:
    int m_count;
    int m_index;
    int m_previous;
    AnimationController *m_move;
};

// The row of group tabs; scrolls sideways when they do not fit.
class ProxyTabBar : public QWidget {
    Q_OBJECT
public:
    explicit ProxyTabBar(QWidget *parent = nullptr);
    void setTabs(const QStringList &names, int current);
    void setCurrent(int index);
    // The selection on its way from one tab to another (progress 0 to 1):
    // the indicator slides between them and their colours cross.
    void setMotion(int from, int to, double progress);
    QList<QAbstractButton *> tabs() const { return m_tabs; }
    bool overflows() const;
    void setOverflowInset(bool wide);
    QScrollArea *scrollArea() const { return m_scroll; }

Q_SIGNALS:
    void tabClicked(int index);
    void overflowChanged(bool overflows);

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void checkOverflow();
    QScrollArea *m_scroll;
    QWidget *m_strip;
    QHBoxLayout *m_row;
    int m_from = -1;
    int m_to = -1;
    double m_progress = 1.0;
    QList<QAbstractButton *> m_tabs;
    QStringList m_names;
    bool m_overflow = false;
};

class ProxiesTabView : public QWidget {
    Q_OBJECT
public:
    explicit ProxiesTabView(QWidget *parent = nullptr);
    ~ProxiesTabView() override;

    ProxyTabController *tabController() const { return m_controller; }
    ProxyTabBar *tabBar() const { return m_bar; }
    IconButton *moreButton() const { return m_more; }
    NullStatus *emptyState() const { return m_empty; }
    ProxyGroupView *pageFor(const QString &groupName) const { return m_pages.value(groupName); }
    ProxyGroupView *currentPage() const;
    // The page the selection is leaving while the tabs move, if any.
    ProxyGroupView *leavingPage() const;
    bool isOverflowing() const { return m_overflow; }

    // Scrolls the current group's page to its chosen proxy.
    void scrollToGroupSelected();
    // The sheet of every group name.
    void openGroupMenu();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void handleControllerState(const VM2<QStringList, std::optional<QString>> &next);
    void updateController(int count, int position);
    void tabListener(std::optional<int> position);
    void rebuild();
    void showCurrentPage();
    // The current page fills the pages' area; while the tabs move, the
    // leaving and the arriving page slide across it side by side.
    void placePages();

    std::optional<VM2<QStringList, std::optional<QString>>> m_previous;
    QPointer<ProxyTabController> m_controller;
    QWidget *m_tabsRow;
    ProxyTabBar *m_bar;
    IconButton *m_more;
    QWidget *m_moreBackdrop;
    QStackedWidget *m_stack;
    QWidget *m_pagesBox;
    NullStatus *m_empty;
    QHash<QString, ProxyGroupView *> m_pages;
    bool m_overflow = false;
};
