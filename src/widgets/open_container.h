#pragma once
// Opening a page out of a piece of closed content: a surface grows from the
// content's rectangle to the whole window while the page fades in on it, and
// shrinks back into the content when the page is closed.

#include "widgets/overlay.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace containertransform {
inline constexpr int kDurationMs = 300;

// Opacity of the opened page at progress t (0 closed, 1 open); the flipped
// sequence is used while an uninterrupted close plays.
double openOpacity(double t, bool flipped);
// The surface's rectangle at progress t, along the fast-out-slow-in curve
// (its mirror image when closing uninterrupted).
QRectF rectAt(const QRectF &closed, const QRectF &open, double t, bool reversing, bool interrupted);
} // namespace containertransform

class ContainerTransformRoute : public OverlayRoute {
    Q_OBJECT
public:
    ContainerTransformRoute(QWidget *closed, QWidget *page);
    ~ContainerTransformRoute() override;
    QRectF closedRect() const { return m_closedRect; }
    bool wasInterrupted() const { return m_previousMoving && m_currentMoving; }
    // The source content is hidden while the transform plays and while open.
    bool sourceHidden() const;

protected:
    void layoutContent(double t) override;
    void paintTransformed(QPainter &painter, double t) override;
    bool usesSnapshot() const override { return true; }
    QRect contentRect() const override { return rect(); }

private:
    void measure();
    void setSourceHidden(bool hidden);
    QPointer<QWidget> m_closed;
    QPixmap m_closedSnapshot;
    QRectF m_closedRect;
    bool m_previousMoving = false;
    bool m_currentMoving = false;
    bool m_sourceHidden = false;
};

// The closed content; a tap on it opens the page, and `onResult` receives the
// value the page was closed with.
class OpenContainer : public QWidget {
    Q_OBJECT
public:
    OpenContainer(QWidget *closed, std::function<QWidget *()> buildOpen,
                  std::function<void(RouteValue)> onResult = {}, QWidget *parent = nullptr);
    RouteResult open();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *m_closed;
    std::function<QWidget *()> m_buildOpen;
    std::function<void(RouteValue)> m_onResult;
};

RouteResult openContainer(QWidget *closed, QWidget *page);

// What an open row does: on narrow windows (600 or less) the page grows out
// of the row; on wider ones it opens in a side sheet of `maxWidth`.
RouteResult openFromRow(QWidget *row, const std::function<QWidget *()> &build, double maxWidth, bool blur);
