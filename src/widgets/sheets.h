#pragma once
// Secondary content in a presentation that suits the window: a bottom
// sheet or a pushed page on narrow windows, a modal side sheet at the
// right edge on wide ones.

#include "enum/enums.h"
#include "models/app_state.h"
#include "widgets/overlay.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

class AppBar;

namespace sidesheet {
inline constexpr int kForwardMs = 300;
inline constexpr int kReverseMs = 200;
inline constexpr int kBarrierAlpha = 138; // 54 % black
inline constexpr double kHeightRatio = 0.5625;
inline constexpr int kDefaultMaxWidth = 360;
} // namespace sidesheet

namespace bottomsheet {
inline constexpr int kForwardMs = 250;
inline constexpr int kReverseMs = 200;
inline constexpr int kBarrierAlpha = 138;
inline constexpr double kHeightRatio = 0.5625;
inline constexpr int kMaxWidth = 640;
inline constexpr int kRadius = 28;
inline constexpr int kHandleWidth = 32;
inline constexpr int kHandleHeight = 4;
inline constexpr int kHandleRadius = 2;
inline constexpr int kHandleTop = 16;
inline constexpr int kBarPadding = 8;
// A drag past this part of the panel's height dismisses it.
inline constexpr double kDismissFraction = 0.35;
} // namespace bottomsheet

namespace pageroute {
inline constexpr int kForwardMs = 300;
inline constexpr int kReverseMs = 300;
} // namespace pageroute

// The view mode at the moment of opening: from the application state when
// it has installed a source, else from the width of w's window.
ViewMode currentViewMode(QWidget *w);
void setViewModeSource(std::function<ViewMode()> source);

// The panel of the modal side sheet; slides in from the right edge.
class ModalSideSheetRoute : public OverlayRoute {
    Q_OBJECT
public:
    ModalSideSheetRoute(QWidget *content, int maxWidth, bool blur, bool isScrollControlled = false);
    int maxWidth() const { return m_maxWidth; }
    bool isScrollControlled() const { return m_isScrollControlled; }
    // How far the panel has moved in: (0, 0, 0, 1) of the route's value.
    double moveInFraction() const;
    QWidget *panel() const { return m_panel; }
    QRect contentRect() const override;

protected:
    void layoutContent(double t) override;

private:
    QWidget *m_panel;
    int m_maxWidth;
    bool m_isScrollControlled;
};

// The standard modal bottom sheet: slides up, a tap above it or a
// downward drag dismisses it.
class BottomSheetRoute : public OverlayRoute {
    Q_OBJECT
public:
    BottomSheetRoute(QWidget *content, bool isScrollControlled);
    QRect contentRect() const override;
    QRect panelRect(double t) const;

protected:
    void layoutContent(double t) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool m_isScrollControlled;
    bool m_dragging = false;
    int m_dragStart = 0;
    int m_dragOffset = 0;
};

namespace snapsheet {
inline constexpr int kSettleMs = 200;
inline constexpr int kRadius = 24;
// Released this far (as a part of the smallest height) below the smallest
// height, the sheet goes.
inline constexpr double kDismissFraction = 0.35;
// Where a drag released at extent (a part of the window's height) settles:
// the nearest of snaps, or none when the sheet should go.
std::optional<double> settle(double extent, const QList<double> &snaps);
} // namespace snapsheet

// A bottom sheet whose height is a part of the window's: dragged by any
// spot of its content that takes no press itself, it follows the pointer
// and settles on the nearest of its snap points when let go; dragged well
// below the smallest it goes.
class SnapSheetRoute : public OverlayRoute {
    Q_OBJECT
public:
    // transitionMs: the way in and the way out.
    SnapSheetRoute(QWidget *content, QList<double> snaps, double initial, int transitionMs);
    double extent() const { return m_extent; }
    // Moves to a snap point with the settling animation.
    void settleTo(double extent);
    const QList<double> &snaps() const { return m_snaps; }
    QRect panelRect(double t) const;
    QRect contentRect() const override;

protected:
    void layoutContent(double t) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QList<double> m_snaps;
    double m_extent;
    double m_from = 0;
    double m_to = 0;
    AnimationController *m_settle;
    bool m_dragging = false;
    int m_dragStartY = 0;
    double m_dragStartExtent = 0;
};

RouteResult showSnapSheet(QWidget *context, QWidget *content, QList<double> snaps, double initial,
                          int transitionMs);

// A full page pushed over the window; not dismissible by a barrier.
class PageRoute : public OverlayRoute {
    Q_OBJECT
public:
    explicit PageRoute(QWidget *content);

protected:
    void layoutContent(double t) override;
    void paintEvent(QPaintEvent *) override;
};

RouteResult showModalSideSheet(QWidget *context, std::function<QWidget *()> builder, int maxWidth, bool blur,
                               bool isScrollControlled = false, bool useRootNavigator = false);

// Pushes a full page (the narrow-window path of showExtend).
RouteResult pushPage(QWidget *context, QWidget *page);

struct SheetProps {
    bool isScrollControlled = false;
};

struct ExtendProps {
    std::optional<int> maxWidth;
    bool blur = true;
};

using SheetBuilder = std::function<QWidget *(QWidget *context, SheetType type)>;

// Short option panels: a bottom sheet on narrow windows, else a side sheet
// 360 wide over a blur.
RouteResult showSheet(QWidget *context, SheetBuilder builder, SheetProps props = {});
// Sub-pages: a full page on narrow windows, else a side sheet.
RouteResult showExtend(QWidget *context, SheetBuilder builder, ExtendProps props = {});

// The frame of sheet content in each presentation.
class AdaptiveSheetScaffold : public QWidget {
    Q_OBJECT
public:
    AdaptiveSheetScaffold(SheetType type, QWidget *body, const QString &title, QList<QWidget *> actions,
                          QWidget *parent = nullptr);
    // A title read again after every language change.
    AdaptiveSheetScaffold(SheetType type, QWidget *body, std::function<QString()> title, QList<QWidget *> actions,
                          QWidget *parent = nullptr);
    SheetType type() const { return m_type; }
    AppBar *bar() const { return m_bar; }
    QWidget *closeButton() const { return m_close; }
    QWidget *backButton() const { return m_back; }
    // Where the drag handle is drawn (bottom sheets only).
    QRect handleRect() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    SheetType m_type;
    AppBar *m_bar;
    QLabel *m_titleLabel;
    QWidget *m_close = nullptr;
    QWidget *m_back = nullptr;
};
