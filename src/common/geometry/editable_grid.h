#pragma once
// The state behind the editable dashboard grid, without any widget: the
// would-be order while an item is dragged, the predicted places of the items
// in that order, and what a drop or a deletion commits.

#include <QList>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <optional>
#include <vector>

namespace editablegrid {

// The dragged item moves from position `from` to position `to` of `order`;
// the items between shift by one place.
QList<int> moveInOrder(const QList<int> &order, int from, int to);

// Skyline of the predicted layout: each point closes a stretch from the
// previous point's x (or 0) to its own x, filled up to y.
using Skyline = std::vector<QPointF>;
QPointF nextOffset(const Skyline &skyline, double width, double gridWidth);

// Top-left of every position of `order` in the would-be layout, laid out on
// the measured sizes of the items (indexed by item).
std::vector<QPointF> predictLayout(const QList<int> &order, const std::vector<QSizeF> &sizes, const QSizeF &gridSize,
                                   double mainAxisSpacing, double crossAxisSpacing);

class Model {
public:
    explicit Model(int count = 0) { reset(count); }

    // A new committed list of `count` items: identity order, nothing dragged.
    void reset(int count);
    int count() const { return m_count; }
    const QList<int> &order() const { return m_order; }
    int dragIndex() const { return m_dragIndex; }
    int targetIndex() const { return m_targetIndex; }
    bool isDragging() const { return m_dragIndex >= 0; }
    bool hasPendingDeletes() const { return !m_pendingDeletes.isEmpty(); }

    // Measured at drag start and when a deletion begins.
    void setMeasurements(std::vector<QSizeF> sizes, std::vector<QPointF> offsets, QSizeF gridSize);
    const std::vector<QPointF> &offsets() const { return m_offsets; }
    const std::vector<QSizeF> &sizes() const { return m_sizes; }
    QSizeF gridSize() const { return m_gridSize; }

    // False (and nothing changes) for an index outside the list, or while a
    // deletion is still sliding the others into its gap.
    bool startDrag(int index);
    // The dragged item would go where item `item` stands now. Returns true
    // when the would-be order changed; the caller then animates to targets().
    bool hover(int item);
    // Translation of each item to its would-be place, indexed by item; items
    // on their way out have none.
    std::vector<std::optional<QPointF>> targets(double mainAxisSpacing, double crossAxisSpacing) const;
    // Top-left of the drop place in the would-be layout.
    QPointF targetOffset(double mainAxisSpacing, double crossAxisSpacing) const;

    // The committed order after the drop: item indices in their new order.
    // None when no measured drag with a valid place runs: nothing is committed.
    std::optional<QList<int>> endDrag();

    // Takes an item out of the would-be order; false when it is already out.
    bool beginDelete(int item);
    // Called when the slide of the others has ended; the surviving items in
    // order. Every deletion begun so far is committed, even when a later
    // slide cut an earlier one short.
    QList<int> commitDeletes();

private:
    int m_count = 0;
    QList<int> m_order;
    int m_dragIndex = -1;
    int m_targetIndex = -1;
    std::vector<QSizeF> m_sizes;
    std::vector<QPointF> m_offsets;
    QSizeF m_gridSize;
    QSet<int> m_pendingDeletes;
};

} // namespace editablegrid
