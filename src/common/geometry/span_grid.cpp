/*
 * Packs items into equal columns by keeping the height reached in each one. For every item in
 * turn, layout() asks findOrigin() for the highest run of columns wide enough, then raises those
 * columns to the item's bottom edge. Earlier items are never moved, so item order decides the
 * result.
 */
#include "common/geometry/span_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace spangrid {

// Tries each column's height as a level. For heights {0, 50, 50} and span 2, level 0 fits one
// column only, while level 50 fits from column 0, giving {0, 50}. A span wider than the grid
// leaves the offset infinite.
Origin findOrigin(const std::vector<double> &heights, int span)
{
    const int n = int(heights.size());
    Origin best{0, std::numeric_limits<double>::infinity()};
    for (int i = 0; i < n; ++i) {
        const double v = heights[size_t(i)];
        if (v > best.mainAxisOffset) continue;
        if (std::abs(best.mainAxisOffset - v) < kLevelEpsilon) continue;
        int start = 0;
        int run = 0;
        for (int j = 0; run < span && j < n && (n - j) >= span - run; ++j) {
            const double h = heights[size_t(j)];
            if (h < v || h - v < kLevelEpsilon) {
                ++run;
                if (run == span) {
                    best = {start, v};
                    break;
                }
            } else {
                run = 0;
                start = j + 1;
            }
        }
    }
    return best;
}

Layout layout(double width, int crossAxisCount, double mainAxisSpacing, double crossAxisSpacing,
              const std::vector<Span> &spans, const std::function<double(int, double)> &naturalHeight)
{
    Layout out;
    if (crossAxisCount < 1 || !(width > 0)) {
        // One empty rectangle per item keeps the result indexable by item.
        out.rects.assign(spans.size(), QRectF());
        return out;
    }
    const int n = crossAxisCount;
    // There is one gap fewer than columns, so adding a gap to the width makes the division even.
    // Width 320, spacing 10 and 3 columns give a stride of 110; an item over two columns is 210
    // wide.
    const double stride = (width + crossAxisSpacing) / n;
    out.stride = stride;
    std::vector<double> heights(size_t(n), 0.0);
    out.rects.reserve(spans.size());
    for (size_t index = 0; index < spans.size(); ++index) {
        const Span &item = spans[index];
        // Clamping to the column count ensures that findOrigin() has a run to find.
        const int s = std::clamp(item.crossAxisCellCount, 1, n);
        const double w = s * stride - crossAxisSpacing;
        const double h = item.mainAxisCellCount
                             ? *item.mainAxisCellCount * stride - mainAxisSpacing
                             : (naturalHeight ? naturalHeight(int(index), w) : 0.0);
        const Origin origin = findOrigin(heights, s);
        out.rects.emplace_back(origin.crossAxisIndex * stride, origin.mainAxisOffset, w, h);
        for (int c = origin.crossAxisIndex; c < origin.crossAxisIndex + s; ++c)
            heights[size_t(c)] = origin.mainAxisOffset + h + mainAxisSpacing;
    }
    const double tallest = *std::max_element(heights.begin(), heights.end());
    // Every column height includes the gap below its last item, which is not part of the content.
    out.contentSize = QSizeF(width, tallest - mainAxisSpacing);
    return out;
}

} // namespace spangrid
