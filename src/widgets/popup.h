#pragma once
// A control that anchors a small popup, and the menu shown in it: a card
// of entries whose sub-entries slide over to a sub-menu.

#include "widgets/animated_boxes.h"
#include "widgets/icons.h"
#include "widgets/overlay.h"

#include <QAbstractButton>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

namespace popupsize {
inline constexpr int kDurationMs = 250;
inline constexpr int kAnchorShiftX = 48;
inline constexpr int kAnchorShiftY = -8;
inline constexpr int kEdgeRoom = 16;
inline constexpr double kSlideFraction = 0.02;
inline constexpr int kMenuRadius = 14;
inline constexpr int kMenuElevation = 12;
inline constexpr int kMinItemWidth = 200;
inline constexpr int kItemPadding = 16;
inline constexpr int kItemTrailing = 64;
inline constexpr double kFontSize = 15;
inline constexpr int kItemIcon = 19;
inline constexpr int kSubBackIcon = 18;
inline constexpr int kSubBackPadding = 8;
inline constexpr int kSubHeaderGap = 4;
inline constexpr int kDisabledAlpha = 77;
inline constexpr int kSubHeaderAlpha = 204;
} // namespace popupsize

// Where a popup of size w × h goes in a layer of W × H for an anchor point
// `offset` (already moved by 48 right and 8 up): its right edge at the
// point, pushed left or up to leave 16 free, never past the left or top
// edge; a popup larger than the room stays at the left or top edge.
QPoint overflowAwarePosition(const QPoint &offset, const QSize &layer, const QSize &popup);
// The same inside `room`, a part of the layer (what of it a display shows).
QPoint overflowAwarePosition(const QPoint &offset, const QRect &room, const QSize &popup);

struct PopupMenuItemData {
    QString label;
    std::function<void()> onPressed;
    std::optional<IconGlyph> icon;
    std::vector<PopupMenuItemData> subItems;

    bool hasSubItems() const { return !subItems.empty(); }
    bool isEnabled() const { return hasSubItems() || bool(onPressed); }
};

class CommonPopupRoute : public OverlayRoute {
    Q_OBJECT
public:
    explicit CommonPopupRoute(QWidget *popup);
    void setAnchor(const QPoint &anchor);
    QPoint anchor() const { return m_anchor; }
    // The popup's place when fully open.
    QRect restingRect() const;
    // Where the popup may go: the route's area, less what lies off the
    // display the anchor is on (a window partly moved off the screen).
    QRect room() const;

protected:
    bool usesSnapshot() const override { return true; }
    QWidget *focusOnOpening() const override { return overlay::openingFocus(content()); }
    void layoutContent(double t) override;
    void paintEvent(QPaintEvent *e) override;
    void paintTransformed(QPainter &p, double t) override;

private:
    QPoint m_anchor;
};

class CommonPopupBox : public QWidget {
    Q_OBJECT
public:
    using Open = std::function<void(QPoint offset)>;
    CommonPopupBox(std::function<QWidget *(Open open)> targetBuilder, std::function<QWidget *()> popup,
                   QWidget *parent = nullptr);

    void open(QPoint offset = {});
    bool isOpen() const { return m_isOpen; }
    CommonPopupRoute *route() const { return m_route; }
    QWidget *target() const { return m_target; }
    // Recomputes the anchor point from where the box is now.
    void updateOffset();

protected:
    void resizeEvent(QResizeEvent *) override;
    void moveEvent(QMoveEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleUpdate();
    std::function<QWidget *()> m_popup;
    QWidget *m_target;
    QPointer<CommonPopupRoute> m_route;
    QPoint m_extraOffset;
    QPoint m_anchor;
    bool m_isOpen = false;
    QPointer<QWidget> m_watchedWindow;
};

// One entry row of the menu.
class PopupMenuRow : public QAbstractButton {
    Q_OBJECT
public:
    PopupMenuRow(const PopupMenuItemData &item, QWidget *parent = nullptr);
    QColor foreground() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    PopupMenuItemData m_item;
};

// The list of entries with its sub-menu.
class CommonPopupMenuItems : public QWidget {
    Q_OBJECT
public:
    explicit CommonPopupMenuItems(std::vector<PopupMenuItemData> items, QWidget *parent = nullptr);
    bool showsSubMenu() const { return m_showSubMenu; }
    QString subTitle() const { return m_subTitle; }
    AnimatedCrossSlide *slide() const { return m_slide; }
    QList<PopupMenuRow *> rows() const { return m_rows; }
    QWidget *subBackButton() const { return m_subBack; }
    CommonPopupMenuItems *subMenu() const { return m_subMenu; }
    QSize sizeHint() const override;

private:
    QWidget *buildItems();
    QWidget *buildSubMenu();
    void press(const PopupMenuItemData &item);
    std::vector<PopupMenuItemData> m_items;
    std::vector<PopupMenuItemData> m_subItems;
    QString m_subTitle;
    bool m_showSubMenu = false;
    AnimatedCrossSlide *m_slide;
    QList<PopupMenuRow *> m_rows;
    QPointer<QWidget> m_subBack;
    QPointer<CommonPopupMenuItems> m_subMenu;
};

class CommonPopupMenu : public QWidget {
    Q_OBJECT
public:
    explicit CommonPopupMenu(std::vector<PopupMenuItemData> items, QWidget *parent = nullptr);
    CommonPopupMenuItems *list() const { return m_list; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    CommonPopupMenuItems *m_list;
};
