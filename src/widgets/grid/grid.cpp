/*
 * Places child widgets by the rectangles that spangrid::layout gives for the grid's width and the
 * items' spans. A change of items, spans or spacing ends in changed(), which reports the new
 * height to the parent layout, places the children again and repaints. heightForWidth and relayout
 * share computeLayout, so the height asked for matches the places given. Children are held through
 * QPointer, and computeLayout and relayout must skip dead ones alike, since rectangles are matched
 * to entries by counting.
 */
#include "widgets/grid/grid.h"

#include <QChildEvent>
#include <QEvent>
#include <cmath>

Grid::Grid(int crossAxisCount, double mainAxisSpacing, double crossAxisSpacing, QWidget *parent)
    : QWidget(parent), m_crossAxisCount(crossAxisCount), m_mainAxisSpacing(mainAxisSpacing),
      m_crossAxisSpacing(crossAxisSpacing)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void Grid::setCrossAxisCount(int count)
{
    if (count == m_crossAxisCount) return;
    m_crossAxisCount = count;
    changed();
}

void Grid::setMainAxisSpacing(double spacing)
{
    if (spacing == m_mainAxisSpacing) return;
    m_mainAxisSpacing = spacing;
    changed();
}

void Grid::setCrossAxisSpacing(double spacing)
{
    if (spacing == m_crossAxisSpacing) return;
    m_crossAxisSpacing = spacing;
    changed();
}

void Grid::setItems(const QList<GridItem> &items)
{
    // The old filters come off first, as addItem installs them again for children that stay. The
    // others are deleted from the event loop, so a child whose own event led here is not destroyed
    // while still running.
    for (const auto &e : std::as_const(m_entries)) {
        if (!e.child) continue;
        e.child->removeEventFilter(this);
        bool kept = false;
        for (const auto &item : items) kept = kept || item.child == e.child;
        if (!kept) e.child->deleteLater();
    }
    m_entries.clear();
    for (const auto &item : items) addItem(item);
    // addItem has already laid out after each item; this call covers an empty list.
    changed();
}

void Grid::addItem(const GridItem &item)
{
    if (!item.child) return;
    m_entries.append({item.crossAxisCellCount, item.mainAxisCellCount, item.child});
    if (item.child->parentWidget() != this) item.child->setParent(this);
    item.child->installEventFilter(this);
    // Raising on every add keeps the stacking in list order even for children already here:
    // setting A, B again as B, A leaves A on top.
    item.child->raise();
    item.child->show();
    changed();
}

void Grid::setSpans(QWidget *child, int crossAxisCellCount, std::optional<int> mainAxisCellCount)
{
    for (auto &e : m_entries) {
        if (e.child != child) continue;
        if (e.crossAxisCellCount == crossAxisCellCount && e.mainAxisCellCount == mainAxisCellCount) return;
        e.crossAxisCellCount = crossAxisCellCount;
        e.mainAxisCellCount = mainAxisCellCount;
        changed();
        return;
    }
}

QList<GridItem> Grid::items() const
{
    QList<GridItem> out;
    for (const auto &e : m_entries)
        if (e.child) out.append({e.crossAxisCellCount, e.mainAxisCellCount, e.child});
    return out;
}

spangrid::Layout Grid::computeLayout(double width) const
{
    std::vector<spangrid::Span> spans;
    std::vector<QWidget *> children;
    for (const auto &e : m_entries) {
        if (!e.child) continue;
        spans.push_back({e.crossAxisCellCount, e.mainAxisCellCount});
        children.push_back(e.child);
    }
    return spangrid::layout(width, m_crossAxisCount, m_mainAxisSpacing, m_crossAxisSpacing, spans,
                            [&](int index, double w) {
                                // index counts live children, as the spans do, so it must not be
                                // looked up in m_entries.
                                QWidget *c = children[size_t(index)];
                                const int own = c->hasHeightForWidth() ? c->heightForWidth(int(std::lround(w)))
                                                                       : c->sizeHint().height();
                                return double(std::max(own, c->minimumHeight()));
                            });
}

int Grid::heightForWidth(int width) const
{
    const auto l = computeLayout(width);
    return std::max(0, int(std::ceil(l.contentSize.height())));
}

QSize Grid::sizeHint() const
{
    const int w = width() > 0 ? width() : 200;
    return {w, heightForWidth(w)};
}

void Grid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void Grid::relayout()
{
    const auto l = computeLayout(width());
    // Events that setGeometry sends back through the filter or childEvent are held off while this
    // is set, so one placement cannot start another within itself.
    m_placing = true;
    size_t i = 0;
    for (const auto &e : std::as_const(m_entries)) {
        if (!e.child) continue;
        const QRectF r = l.rects[i++];
        // Round the edges, not the sizes, so neighbours meet without seams.
        const QRect pixels(QPoint(int(std::lround(r.left())), int(std::lround(r.top()))),
                           QPoint(int(std::lround(r.right())) - 1, int(std::lround(r.bottom())) - 1));
        // QRect's right and bottom are inclusive, hence the 1 taken off above: edges at 0, 33.3
        // and 66.7 give pixels 0 to 32 and 33 to 66.
        e.child->setGeometry(pixels);
    }
    m_placing = false;
    m_hasOverflow = l.contentSize.height() > height();
}

void Grid::changed()
{
    updateGeometry();
    relayout();
    update();
}

bool Grid::eventFilter(QObject *watched, QEvent *event)
{
    // A child of its own height that changes size lays the grid out again.
    if (!m_placing && event->type() == QEvent::LayoutRequest) {
        for (const auto &e : std::as_const(m_entries)) {
            if (e.child == watched && !e.mainAxisCellCount) {
                changed();
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Grid::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (event->type() == QEvent::ChildRemoved) {
        // The QPointer of a child being destroyed may already be null, so dead entries go along
        // with the one named.
        m_entries.removeIf([&](const Entry &e) { return !e.child || e.child == event->child(); });
        if (!m_placing) updateGeometry();
    }
}
