#pragma once
// The vertical navigation of wide windows: the application icon, one entry
// per navigation item, the button that shows or hides the labels, and a
// loading bar along its right edge. In the narrow layout the content shows
// alone (the home page then has its bottom navigation).

#include <QPointer>
#include <QWidget>

#include "models/common.h"
#include "models/selector.h"
#include "widgets/accessible.h"

class AnimationController;
class QScrollArea;

namespace sidebarsize {
inline constexpr int kTopGap = 10;
inline constexpr int kIconGap = 12;
inline constexpr int kBottomGap = 16;
inline constexpr int kRailWidth = 80;
inline constexpr int kEntryPadding = 8;
inline constexpr int kIndicator = 48;
inline constexpr int kIcon = 24;
inline constexpr int kSelectedIcon = 26;
inline constexpr int kLabelGap = 4;
inline constexpr int kLoadingWidth = 4;
inline constexpr int kAppIcon = 34;
inline constexpr int kAppIconPadding = 8;
inline constexpr int kAppIconRadius = 14;
} // namespace sidebarsize

// The text of an entry: the description of a profile entry that has one,
// else the name of its label, in the current language.
QString navigationLabel(const NavigationItem &item);

// What the navigation's tab list is called, in the current language.
QString navigationListName();

// The application's icon on its tile.
class AppIcon : public QWidget {
    Q_OBJECT
public:
    explicit AppIcon(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPixmap m_icon;
};

class NavigationRail;

// What assistive technology sees of one entry of the rail: a page tab named
// after its page. The rail paints the entries and takes the pointer.
class NavigationRailEntry : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    NavigationRailEntry(NavigationRail *rail, int index);
    int index() const { return m_index; }

    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    QString accessibleText() const override;
    void addAccessibleState(QAccessible::State &s) const override;
    bool activate() override;

protected:
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    NavigationRail *m_rail;
    int m_index;
};

// The entries, grouped at the vertical centre.
class NavigationRail : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit NavigationRail(QWidget *parent = nullptr);
    void setState(const NavigationItems &items, int currentIndex, bool showLabel);
    int currentIndex() const { return m_current; }
    // Draws the labels again in the current language.
    void retranslate() { setFocusEntry(m_focus); }
    int count() const { return int(m_items.size()); }
    bool showsLabels() const { return m_showLabel; }
    QRect entryRect(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int focusEntry() const { return m_focus; }
    const NavigationItems &items() const { return m_items; }
    QList<NavigationRailEntry *> entries() const { return m_entries; }

    QAccessible::Role accessibleRole() const override { return QAccessible::PageTabList; }
    QString accessibleText() const override { return navigationListName(); }
    bool activate() override { return false; }

Q_SIGNALS:
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    friend class NavigationRailEntry;
    int entryHeight() const;
    // The entry the keys are on; with the focus in the rail, it takes it.
    void setFocusEntry(int index);
    bool focusWithin() const;
    void placeEntries();
    NavigationItems m_items;
    QList<NavigationRailEntry *> m_entries;
    int m_current = 0;
    int m_focus = 0;
    bool m_showLabel = true;
};

// An indeterminate progress bar running from top to bottom.
class VerticalLoadingBar : public QWidget {
    Q_OBJECT
public:
    explicit VerticalLoadingBar(QWidget *parent = nullptr);
    AnimationController *animation() const { return m_animation; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    AnimationController *m_animation;
};

class AppSidebarContainer : public QWidget {
    Q_OBJECT
public:
    explicit AppSidebarContainer(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    QWidget *sidebar() const { return m_sidebar; }
    NavigationRail *rail() const { return m_rail; }
    QWidget *labelButton() const { return m_labelButton; }
    VerticalLoadingBar *loadingBar() const { return m_loading; }

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void rebuild();
    void relayout();
    void updateSideBarWidth(double contentWidth);

    QPointer<QWidget> m_child;
    QWidget *m_content;
    QWidget *m_sidebar;
    QScrollArea *m_scroll;
    NavigationRail *m_rail;
    QWidget *m_labelButton;
    VerticalLoadingBar *m_loading;
    NavigationItems m_items;
    bool m_mobile = false;
};
