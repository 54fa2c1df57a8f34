#pragma once
// The home page: the top-level pages of the navigation, one shown at a
// time and never scrolled by the user, the bottom navigation bar on narrow
// windows (the side rail of AppSidebarContainer on wider ones), the
// "Fetching nodes..." overlay while the subscription check runs, and the
// back action that closes a sub-page before it hides or exits.
//
// Hosting a page: the page of a navigation item comes from its builder,
// which Navigation::setPageBuilder(label, builder) sets (see
// src/pages/home_pages.cpp, where every top-level page is registered). On
// wide windows each page sits in a page stack of its own, so what it pushes
// with BaseNavigator::push opens inside the page area; on narrow windows
// pushes go to the window's page stack and cover the bottom bar. A page
// whose item does not keep it is destroyed when another page is shown and
// built again when it comes back.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "models/common.h"
#include "models/selector.h"
#include "manager/app_sidebar.h"
#include "widgets/accessible.h"

class AnimationController;
class CommonPopScope;
class PageStack;
class QAbstractButton;
class QVBoxLayout;

namespace homesize {
inline constexpr int kBarHeight = 65;
inline constexpr int kBarRadius = 16;
inline constexpr int kIconMargin = 8;
inline constexpr int kSelectedGlyph = 22;
inline constexpr int kGlyph = 20;
inline constexpr int kAnimateMs = 300;
inline constexpr int kOverlayRadius = 16;
inline constexpr int kOverlayPadding = 20;
inline constexpr int kOverlayGap = 16;
inline constexpr int kSurfaceFadeMs = 200;
} // namespace homesize

// One destination of the bottom bar: the icon in its circle and the label.
class HomeBarDestination : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    HomeBarDestination(NavigationItem item, bool selected, QWidget *parent = nullptr);
    const NavigationItem &item() const { return m_item; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QString text() const;
    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    QString accessibleText() const override { return text(); }
    void addAccessibleState(QAccessible::State &s) const override;
    bool activate() override;

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void changeEvent(QEvent *) override;

private:
    NavigationItem m_item;
    bool m_selected;
};

// The bar of narrow windows: one destination per navigation item.
class HomeBottomBar : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit HomeBottomBar(QWidget *parent = nullptr);
    void setState(const NavigationItems &items, int currentIndex);
    QList<HomeBarDestination *> destinations() const { return m_destinations; }
    int currentIndex() const { return m_current; }

    QAccessible::Role accessibleRole() const override { return QAccessible::PageTabList; }
    QString accessibleText() const override { return navigationListName(); }
    bool activate() override { return false; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<HomeBarDestination *> m_destinations;
    NavigationItems m_items;
    int m_current = -1;
};

// Dims the pages while the subscription check runs; a tap on the dimmed
// area (not on the card) runs onDismiss.
class HomeLoadingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit HomeLoadingOverlay(std::function<void()> onDismiss, QWidget *parent = nullptr);
    QRect cardRect() const;
    QString text() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    std::function<void()> m_onDismiss;
    QWidget *m_spinner;
};

// The pages and the overlay.
class HomePageView : public QWidget {
    Q_OBJECT
public:
    explicit HomePageView(QWidget *parent = nullptr);
    ~HomePageView() override;

    // Shows the page of the label; nothing when the label is not among the
    // current navigation items. Animates only on narrow windows with the
    // page animation setting on and skipAnimation clear.
    void toPage(PageLabel label, bool skipAnimation = false);
    // Shows the page of the application's current page label at once.
    void updatePageController();

    int currentIndex() const { return m_index; }
    int count() const { return int(m_slots.size()); }
    bool isAnimating() const;
    // The page of the index, once built (none before it is first shown).
    QWidget *pageAt(int index) const;
    QWidget *currentPage() const { return pageAt(m_index); }
    // The page stack a sub-page of the current page opens on.
    PageStack *currentNavigator() const;

    // The subscription check's state (see HomePage::setAfterFirstFrame).
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    bool runOnce() const { return m_runOnce; }
    void setRunOnce(bool value) { m_runOnce = value; }
    // Still on screen: every step after an await checks this first.
    bool isValid() const { return !m_disposed; }
    HomeLoadingOverlay *overlay() const { return m_overlay; }

Q_SIGNALS:
    void currentIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    struct Slot;
    void syncSlots(const NavigationItems &items);
    void setMobile(bool mobile);
    void ensureBuilt(Slot &slot);
    void place();
    void showIndex(int index, bool animate);
    void finishSwitch();
    void handFocusOn(QWidget *leaving);
    int indexOf(PageLabel label) const;

    std::vector<std::unique_ptr<Slot>> m_slots;
    int m_index = -1;
    int m_leaving = -1;
    bool m_mobile = false;
    bool m_loading = true;
    bool m_runOnce = false;
    bool m_disposed = false;
    AnimationController *m_animation;
    HomeLoadingOverlay *m_overlay;
};

// The route "/home": the back guard around the side rail around the pages
// and, on narrow windows, the bottom bar.
class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);

    HomePageView *view() const { return m_view; }
    HomeBottomBar *bottomBar() const { return m_bar; }
    QWidget *sidebar() const { return m_sidebar; }

    // What runs once after the home page's first frame: the subscription
    // check sets this and clears the view's loading flag when it ends.
    // While none is set the overlay goes away after the first frame, as
    // there is nothing to fetch.
    static void setAfterFirstFrame(std::function<void(HomePageView *)> action);

    // The back action: closes the current page's sub-page when it has one,
    // else hides the window or exits (AppController.handleBackOrExit).
    // Never pops the home page itself.
    void handleBack();

    // The surface colour painted now: a new theme's blends in over 200 ms.
    QColor surfaceColor() const;
    AnimationController *surfaceFade() const { return m_surfaceFade; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refresh();
    void followSurface();

    QColor m_surfaceFrom;
    QColor m_surfaceTo;
    AnimationController *m_surfaceFade;
    HomePageView *m_view;
    HomeBottomBar *m_bar;
    QWidget *m_sidebar;
    CommonPopScope *m_guard;
};
