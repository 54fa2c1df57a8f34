/*
 * Predicts where grid items land and tracks one drag or a set of deletions over them. Model keeps
 * two numberings apart: an item index, which stays fixed until reset(), and a position in m_order,
 * which hover() and beginDelete() change. predictLayout() places the items of m_order one by one,
 * asking nextOffset() for the highest free place and raising the skyline there. A drag runs
 * startDrag(), hover(), endDrag(), and needs setMeasurements() before hover() has any effect.
 * Neither endDrag() nor commitDeletes() touches m_order; reset() starts the next round.
 */
#include "common/geometry/editable_grid.h"

#include "common/geometry/span_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace editablegrid {

using spangrid::kLevelEpsilon;

// Each place reads from the untouched `order`, so no value is overwritten before use. Moving 0 to
// 2 in [5, 6, 7, 8] gives [6, 7, 5, 8]. A position out of range returns the order unchanged.
QList<int> moveInOrder(const QList<int> &order, int from, int to)
{
    const int n = int(order.size());
    if (from < 0 || from >= n || to < 0 || to >= n) return order;
    QList<int> out = order;
    const int dragged = order[from];
    for (int i = 0; i < n; ++i) {
        if (i == to) out[i] = dragged;
        else if (from > to && to < i && i <= from) out[i] = order[i - 1];
        else if (from < to && from <= i && i < to) out[i] = order[i + 1];
        else out[i] = order[i];
    }
    return out;
}

// Tries the level of each skyline point and looks from the left for a stretch at least `w` wide
// that is nowhere higher. Returns an infinite y when nothing fits, which callers must test for. A
// width of 0 or less also ends that way, since the inner loop never runs.
QPointF nextOffset(const Skyline &points, double w, double gridWidth)
{
    double best = std::numeric_limits<double>::infinity();
    QPointF result(0, best);
    const size_t m = points.size();
    for (size_t i = 0; i < m; ++i) {
        const double v = points[i].y();
        // Only a level clearly above the best one so far replaces it; near-equal levels keep the
        // place already found.
        if (v > best || std::abs(best - v) < kLevelEpsilon) continue;
        double x = 0;
        double c = 0;
        for (size_t j = 0; c < w && j < m; ++j) {
            if (x + w >= gridWidth && x + w - gridWidth >= kLevelEpsilon) break;
            const double y = points[j].y();
            if (y >= v && y - v >= kLevelEpsilon) {
                // This stretch is too low down to fit under, so the search starts again at its
                // right end.
                x = points[j].x();
                c = 0;
            } else {
                c = points[j].x() - x;
                if (c > w || std::abs(w - c) < kLevelEpsilon) {
                    result = QPointF(x, v);
                    best = v;
                }
            }
        }
    }
    return result;
}

std::vector<QPointF> predictLayout(const QList<int> &order, const std::vector<QSizeF> &sizes, const QSizeF &gridSize,
                                   double mainAxisSpacing, double crossAxisSpacing)
{
    const double W = gridSize.width();
    const double H = gridSize.height();
    Skyline sky{QPointF(W, 0)};
    std::vector<QPointF> pos;
    pos.reserve(size_t(order.size()));
    for (int m : order) {
        // An item without a measurement gets an invalid size of width −1, for which nextOffset()
        // finds no place.
        const QSizeF size = (m >= 0 && size_t(m) < sizes.size()) ? sizes[size_t(m)] : QSizeF();
        const QPointF lt = nextOffset(sky, size.width(), W);
        pos.push_back(lt);
        // Nowhere to go (an item wider than the grid): leave the skyline be.
        if (!std::isfinite(lt.y())) continue;
        const double L = lt.x();
        // The spacing is counted into the item's footprint, and the cap at W lets an item touch
        // the right edge without room for a gap after it.
        const double R = std::min(L + size.width() + crossAxisSpacing, W);
        const double B = std::min(lt.y() + size.height() + mainAxisSpacing, H);
        auto firstAtLeast = [&](double x) {
            size_t k = 0;
            while (k < sky.size() && sky[k].x() < x) ++k;
            return k;
        };
        // Replaces the skyline between L and R by one stretch at level B. With W = 300, spacing 10
        // and a first item of 100 × 50, R is 110 and B is 60 (if H allows), so {(300, 0)} becomes
        // {(110, 60), (300, 0)}. The next item of that size then lands at (110, 0).
        size_t j = firstAtLeast(L);
        size_t q = firstAtLeast(R);
        if (j < sky.size() && j != q && sky[j].x() != L) sky[j] = QPointF(L, sky[j].y());
        if (q < sky.size() && sky[q].x() == R) sky[q] = QPointF(R, B);
        else sky.insert(sky.begin() + std::ptrdiff_t(std::min(q, sky.size())), QPointF(R, B));
        // q now holds (R, B); drop the points it covers.
        const size_t from = std::min(j + 1, q);
        if (from < q) sky.erase(sky.begin() + std::ptrdiff_t(from), sky.begin() + std::ptrdiff_t(q));
    }
    return pos;
}

void Model::reset(int count)
{
    m_count = std::max(0, count);
    m_order.clear();
    for (int i = 0; i < m_count; ++i) m_order.append(i);
    m_dragIndex = -1;
    m_targetIndex = -1;
    m_sizes.assign(size_t(m_count), QSizeF());
    // With no offsets, hover() refuses to move anything until the new list has been measured.
    m_offsets.clear();
    m_gridSize = QSizeF();
    m_pendingDeletes.clear();
}

void Model::setMeasurements(std::vector<QSizeF> sizes, std::vector<QPointF> offsets, QSizeF gridSize)
{
    m_sizes = std::move(sizes);
    m_offsets = std::move(offsets);
    m_gridSize = gridSize;
}

bool Model::startDrag(int index)
{
    if (index < 0 || index >= m_count || hasPendingDeletes()) return false;
    m_dragIndex = index;
    m_targetIndex = int(m_order.indexOf(index));
    return m_targetIndex >= 0;
}

bool Model::hover(int item)
{
    // Only a measured drag moves anything.
    if (m_dragIndex < 0 || size_t(m_dragIndex) >= m_offsets.size()) return false;
    // `item` is an item index and p its current position. After a move the dragged item itself
    // stands at p, so hovering over it again changes nothing.
    const int p = int(m_order.indexOf(item));
    if (p < 0 || p == m_targetIndex) return false;
    m_order = moveInOrder(m_order, m_targetIndex, p);
    m_targetIndex = p;
    return true;
}

std::vector<std::optional<QPointF>> Model::targets(double mainAxisSpacing, double crossAxisSpacing) const
{
    std::vector<std::optional<QPointF>> out(static_cast<size_t>(m_count));
    const auto pos = predictLayout(m_order, m_sizes, m_gridSize, mainAxisSpacing, crossAxisSpacing);
    for (qsizetype k = 0; k < m_order.size(); ++k) {
        const int m = m_order[k];
        // Items without a finite place or a measured offset keep an empty entry, as do those
        // beginDelete() took out of m_order.
        if (size_t(m) < m_offsets.size() && std::isfinite(pos[size_t(k)].y()))
            out[size_t(m)] = pos[size_t(k)] - m_offsets[size_t(m)];
    }
    return out;
}

QPointF Model::targetOffset(double mainAxisSpacing, double crossAxisSpacing) const
{
    if (m_targetIndex < 0) return {};
    const auto pos = predictLayout(m_order, m_sizes, m_gridSize, mainAxisSpacing, crossAxisSpacing);
    // Without a finite place the drop goes back to where the item was measured. Note the two
    // indices: `pos` goes by position, m_offsets by item.
    if (size_t(m_targetIndex) >= pos.size() || !std::isfinite(pos[size_t(m_targetIndex)].y())) {
        return size_t(m_dragIndex) < m_offsets.size() ? m_offsets[size_t(m_dragIndex)] : QPointF();
    }
    return pos[size_t(m_targetIndex)];
}

std::optional<QList<int>> Model::endDrag()
{
    const int from = m_dragIndex;
    const int to = m_targetIndex;
    m_dragIndex = -1;
    m_targetIndex = -1;
    // A drag whose place fell outside the list commits nothing.
    if (from < 0 || from >= m_count || to < 0 || to >= m_count) return std::nullopt;
    // Hovering moves only the dragged item, so one move on the identity order gives the same list
    // as all the hovers together, provided the drag began from that order.
    QList<int> list;
    for (int i = 0; i < m_count; ++i) list.append(i);
    const int dragged = list.takeAt(from);
    list.insert(to, dragged);
    return list;
}

// m_count and the other indices stay as they are, so several deletions can overlap without
// renumbering.
bool Model::beginDelete(int item)
{
    if (item < 0 || item >= m_count || m_pendingDeletes.contains(item)) return false;
    m_pendingDeletes.insert(item);
    m_order.removeAll(item);
    return true;
}

QList<int> Model::commitDeletes()
{
    QList<int> out;
    // With four items and 1 and 3 pending, the result is [0, 2]. The pending set stays filled, and
    // startDrag() blocked, until reset().
    for (int i = 0; i < m_count; ++i)
        if (!m_pendingDeletes.contains(i)) out.append(i);
    return out;
}

} // namespace editablegrid
