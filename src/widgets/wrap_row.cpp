/*
 * Lays its visible items out in a row when their own widths and the gaps fit, and otherwise in a
 * column. The measuring methods and place() share shown(), fits() and the two item size helpers,
 * so the height promised for a width matches the geometry set at that width. place() runs after a
 * resize and on a layout request, and raises the row's minimum height to what the current width
 * needs.
 */
#include "widgets/wrap_row.h"

#include <QEvent>
#include <algorithm>

namespace {
constexpr int kWrapRowSpacing = 8;

// The size an item takes: its size hint, within its own limits.
int wrapItemWidth(const QWidget *w)
{
    // The inner max keeps the bounds in order, as std::clamp requires: with minimum 100 and
    // maximum 80 the range becomes 100 to 100.
    return std::clamp(w->sizeHint().width(), w->minimumWidth(), std::max(w->minimumWidth(), w->maximumWidth()));
}

int wrapItemHeight(const QWidget *w)
{
    return std::clamp(w->sizeHint().height(), w->minimumHeight(), std::max(w->minimumHeight(), w->maximumHeight()));
}
} // namespace

WrapRow::WrapRow(QList<QWidget *> items, Align align, QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_align(align)
{
    // The row becomes the Qt parent of each item, so the items are deleted with it.
    for (QWidget *w : m_items) w->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QList<QWidget *> WrapRow::shown() const
{
    QList<QWidget *> out;
    for (QWidget *w : m_items) {
        // isVisibleTo() asks whether the item would show if the row did, so measuring works before
        // the row is on screen. Hidden items take neither room nor a gap.
        if (w->isVisibleTo(this)) out << w;
    }
    return out;
}

// Items 90 and 120 wide need 90 + 8 + 120 = 218.
int WrapRow::rowWidth() const
{
    int sum = 0;
    for (QWidget *w : shown()) {
        if (sum > 0) sum += kWrapRowSpacing;
        sum += wrapItemWidth(w);
    }
    return sum;
}

int WrapRow::widestItem() const
{
    int widest = 0;
    for (QWidget *w : shown()) widest = std::max(widest, wrapItemWidth(w));
    return widest;
}

bool WrapRow::fits(int width) const
{
    return rowWidth() <= width;
}

int WrapRow::columnGap() const
{
    // Buttons one under another keep the gap they had side by side; a text
    // over its button sits closer.
    return m_align == Align::end || m_align == Align::fill ? kWrapRowSpacing : kWrapRowSpacing / 2;
}

// Adds up both arrangements and picks one at the end. Two end-aligned buttons, 90 and 120 wide and
// 40 high, need 40 at width 218, but 40 + 8 + 40 = 88 at width 217.
int WrapRow::heightForWidth(int width) const
{
    int across = 0;
    int down = 0;
    for (QWidget *w : shown()) {
        const int h = w->hasHeightForWidth() ? w->heightForWidth(width) : wrapItemHeight(w);
        across = std::max(across, wrapItemHeight(w));
        down += (down > 0 ? columnGap() : 0) + h;
    }
    return fits(width) ? across : down;
}

QSize WrapRow::sizeHint() const
{
    int height = 0;
    for (QWidget *w : shown()) height = std::max(height, wrapItemHeight(w));
    return {rowWidth(), height};
}

// Buttons ask for the widest item, so that a column still shows it whole. The other alignments ask
// for 120 at most, as their items may get narrower. The height is 0 here because place() sets the
// real minimum.
QSize WrapRow::minimumSizeHint() const
{
    if (m_align == Align::end || m_align == Align::fill) return {widestItem(), 0};
    int width = 0;
    for (QWidget *w : shown()) width = std::max(width, w->minimumSizeHint().width());
    return {std::min(width, 120), 0};
}

void WrapRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

bool WrapRow::event(QEvent *event)
{
    // A child changed its text or was shown: place again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void WrapRow::place()
{
    // The layout above keeps the height the row needs at its width.
    const int needed = heightForWidth(width());
    // Changing the minimum starts another layout pass, so it is set only when it differs. It comes
    // before the empty check so that a row with nothing shown drops to 0.
    if (minimumHeight() != needed) setMinimumHeight(needed);
    const QList<QWidget *> items = shown();
    if (items.isEmpty()) return;
    const int n = int(items.size());
    const int gaps = kWrapRowSpacing * (n - 1);
    if (fits(width())) {
        const int rowHeight = height();
        const int total = rowWidth();
        QList<int> widths;
        int widest = 0;
        for (QWidget *w : items) {
            widths << wrapItemWidth(w);
            widest = std::max(widest, widths.last());
        }
        int x = 0;
        int gap = kWrapRowSpacing;
        switch (m_align) {
        case Align::spread:
            // total already holds the normal gaps, so they are added back before sharing. Items 90
            // and 120 in width 400 give 400 - 218 + 8 = 190, and the second runs from 280 to 400.
            gap = n > 1 ? (width() - total + gaps) / (n - 1) : kWrapRowSpacing;
            break;
        case Align::centre: x = (width() - total) / 2; break;
        case Align::end: x = width() - total; break;
        case Align::fill: {
            // Equal shares when the widest label fits in one; otherwise each
            // its own width and an equal part of what is left.
            const int room = width() - gaps;
            // With items 90 and 120, width 300 leaves room 292; twice 120 fits, so each gets 146.
            // Width 240 leaves 232, which is too little for that; the extra 22 is halved and the
            // widths become 101 and 131.
            const bool equal = widest * n <= room;
            const int extra = room - (total - gaps);
            for (int i = 0; i < n; ++i) widths[i] = equal ? room / n : widths[i] + extra / n;
            int used = 0;
            for (int i = 0; i < n - 1; ++i) used += widths[i];
            // The last item takes what integer division left over, so the row ends exactly at the
            // right edge: room 293 gives 146 and 147.
            widths[n - 1] = room - used;
            break;
        }
        }
        for (int i = 0; i < n; ++i) {
            const int h = wrapItemHeight(items[i]);
            items[i]->setGeometry(x, (rowHeight - h) / 2, widths[i], h);
            x += widths[i] + gap;
        }
        return;
    }
    int y = 0;
    for (QWidget *w : items) {
        // In a column an item wider than the row is held to the row's width, and its height is
        // then asked for at that narrower width.
        const int wWidth = m_align == Align::fill ? width() : std::min(width(), wrapItemWidth(w));
        const int h = w->hasHeightForWidth() ? w->heightForWidth(wWidth) : wrapItemHeight(w);
        const int x = m_align == Align::end ? width() - wWidth : m_align == Align::fill ? 0 : (width() - wWidth) / 2;
        w->setGeometry(x, y, wWidth, h);
        y += h + columnGap();
    }
}
