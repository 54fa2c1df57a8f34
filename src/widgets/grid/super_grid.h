#pragma once
// The dashboard's edit mode: its widgets shake and carry a delete badge; one
// can be dragged while the others slide to where they would go, and flies to
// its new place on release. The owner hears of every new list and reads it
// from `items()`, after waiting for a dropped item to land.

#include "common/geometry/editable_grid.h"
#include "widgets/grid/grid.h"
#include "widgets/overlay.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class AnimationController;
class TimerHandle;

class SuperGrid : public QWidget {
    Q_OBJECT
public:
    SuperGrid(QList<GridItem> children, int crossAxisCount, double mainAxisSpacing, double crossAxisSpacing,
              std::function<void()> onUpdate, QWidget *parent = nullptr);
    ~SuperGrid() override;

    // The committed list: the very items passed in, in their order, without
    // the deleted ones.
    QList<GridItem> items() const { return m_items; }
    int length() const { return int(m_items.size()); }
    int crossCount() const { return m_crossAxisCount; }
    // Completes once a dropped item has landed (at once, on a later turn of
    // the loop, when none is flying).
    RouteResult isTransformCompleter() const;

    // State, for the owner's tests and the painter.
    int dragIndex() const { return m_model.dragIndex(); }
    bool isDropAnimating() const { return m_dropAnimating; }
    bool isDeleting() const { return m_model.hasPendingDeletes() || m_deleting >= 0; }
    const editablegrid::Model &model() const { return m_model; }
    // Where cell i lies, without translations, and its badge.
    QRectF cellRect(int index) const;
    QRectF badgeRect(int index) const;
    QPointF translation(int index) const;

    // Input steps, also driven by tests.
    void startDrag(int index, const QPointF &grabOffset);
    void dragTo(const QPointF &position);
    void endDrag();
    void deleteItem(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void commit(QList<GridItem> list);
    void relayout();
    void measure();
    void animateToTargets();
    void hoverOver(int item);
    void land(const QList<int> &order);
    void finishDeleteFade(int index);
    int cellAt(const QPointF &p) const;
    // Where the dragged item is drawn now, in the grid's coordinates.
    QRectF feedbackRect() const;
    void placeFeedback();
    // Near an edge of an enclosing scroll area, scrolls it while dragging.
    void autoScroll();
    QPixmap snapshot(int index);
    double contentLeft() const { return 0; }
    static constexpr int kBadgeReach = 8; // the badge sticks out by this much

    QList<GridItem> m_items;
    int m_crossAxisCount;
    double m_mainAxisSpacing;
    double m_crossAxisSpacing;
    std::function<void()> m_onUpdate;
    editablegrid::Model m_model;
    std::vector<QRectF> m_rects;
    std::vector<QPixmap> m_snapshots;
    std::vector<double> m_shakeFactor;
    // Slides.
    std::vector<QPointF> m_from, m_to;
    AnimationController *m_transform;
    AnimationController *m_shake;
    // The fly-back.
    AnimationController *m_flyBack;
    double m_springSeconds = 0;
    QPointF m_flyFrom, m_flyTo;
    bool m_dropAnimating = false;
    QList<int> m_pendingOrder;
    std::optional<RouteResult> m_completer;
    // The drag.
    QPointF m_grabOffset;
    QPointF m_pointer;
    std::optional<QPointF> m_pressAt;
    int m_pressIndex = -1;
    int m_hovered = -1;
    std::shared_ptr<TimerHandle> m_scrollTimer;
    class Feedback;
    QPointer<Feedback> m_feedback;
    // The fading cell.
    AnimationController *m_deleteFade;
    int m_deleting = -1;
};
