#pragma once
// Placement in a grid of equal columns where each item spans one or more
// adjacent columns and goes to the highest free place, leftmost on a tie.
// Pure geometry: the Grid widget and the editable grid both use it.

#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>
#include <vector>

namespace spangrid {

// Two column heights closer than this count as level (about one pixel).
inline constexpr double kLevelEpsilon = 1.0000000001;

struct Origin {
    int crossAxisIndex = 0;
    double mainAxisOffset = 0;
    bool operator==(const Origin &) const = default;
};

struct Span {
    int crossAxisCellCount = 1;               // columns spanned
    std::optional<int> mainAxisCellCount;     // height in cells; none: own height
};

// Highest level at which `span` adjacent columns all reach at most that
// level; the leftmost such run.
Origin findOrigin(const std::vector<double> &heights, int span);

struct Layout {
    std::vector<QRectF> rects; // one per item, in item order
    QSizeF contentSize;        // width offered × tallest column
    double stride = 0;         // column width plus one gap; also a cell's height
};

// `naturalHeight(index, width)` gives the own height of an item without a
// cell count. A grid of fewer than one column or no width places nothing.
Layout layout(double width, int crossAxisCount, double mainAxisSpacing, double crossAxisSpacing,
              const std::vector<Span> &spans, const std::function<double(int, double)> &naturalHeight);

} // namespace spangrid
