/*
 * Draws the closed box entirely by itself and leaves the entries, the selection and the popup to
 * QComboBox. The size hints and paintEvent() share one set of measures, so the width asked for is
 * the width the text gets. A change of caption or theme leads to a repaint. Opening goes through
 * openChoices(), which takes a plain QComboBox so that other drop-downs can use it too.
 */
#include "widgets/outlined_combo_box.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QPainter>

#include "widgets/icons.h"
#include "widgets/theme.h"

namespace {
// sizeHint() and paintEvent() also share a bare 8, the gap between text and chevron; change it in
// both.
constexpr int kBoxHeight = 56;
constexpr int kBoxRadius = 12;
constexpr int kPadLeft = 16;
constexpr int kChevron = 20;
constexpr int kPadRight = 12;
} // namespace

OutlinedComboBox::OutlinedComboBox(const QString &caption, QWidget *parent) : QComboBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCaption(caption);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void OutlinedComboBox::setCaption(const QString &caption)
{
    m_caption = caption;
    setAccessibleName(caption);
    // The caption counts towards the hinted width, so the layout has to ask again.
    updateGeometry();
    update();
}

// Measures the caption and every entry, so the width does not change with the selection. A widest
// text of 100 gives 16 + 100 + 8 + 20 + 12 = 156.
QSize OutlinedComboBox::sizeHint() const
{
    const QFontMetrics text(Theme::text(this).bodyLarge.font());
    int widest = QFontMetrics(Theme::text(this).bodySmall.font()).horizontalAdvance(m_caption);
    for (int i = 0; i < count(); ++i) widest = std::max(widest, text.horizontalAdvance(itemText(i)));
    return {kPadLeft + widest + 8 + kChevron + kPadRight, kBoxHeight};
}

void OutlinedComboBox::showPopup()
{
    openChoices(this);
}

void openChoices(QComboBox *box)
{
    QAbstractItemView *list = box->view();
    list->setAccessibleName(box->accessibleName());
    // The qualified call bypasses the virtual showPopup(), which would lead back here without end.
    box->QComboBox::showPopup();
    const QModelIndex current = list->currentIndex();
    // Without an active reader, focus in the list or a current entry there is nothing to announce.
    if (!QAccessible::isActive() || !list->hasFocus() || !current.isValid()) return;
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(list);
    QAccessibleTableInterface *table = node ? node->tableInterface() : nullptr;
    QAccessibleInterface *cell = table ? table->cellAt(current.row(), current.column()) : nullptr;
    const int child = cell ? node->indexOfChild(cell) : -1;
    if (child < 0) return;
    // Sent after the popup has opened, so that it follows Qt's own focus events. The child index
    // makes it speak of the entry and not of the list.
    QAccessibleEvent focus(list, QAccessible::Focus);
    focus.setChild(child);
    QAccessible::updateAccessibility(&focus);
}

QSize OutlinedComboBox::minimumSizeHint() const
{
    // 96 in all, which leaves 40 for elided text once the gap is taken off.
    return {kPadLeft + kChevron + kPadRight + 48, kBoxHeight};
}

void OutlinedComboBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const color::ColorScheme &c = Theme::colors(this);
    const TextTheme &t = Theme::text(this);
    const bool focused = hasFocus();
    QColor fill = c.onSurface;
    fill.setAlphaF(isEnabled() ? 0.05f : 0.03f);
    QColor border = focused ? c.primary : c.outline;
    if (!isEnabled()) border.setAlphaF(0.4f);
    const double w = focused ? 2 : 1;
    p.setPen(QPen(border, w));
    p.setBrush(fill);
    // The pen is centred on the path, so insetting by half its width keeps the outline inside the
    // widget: 1 when focused, 0.5 otherwise.
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), kBoxRadius, kBoxRadius);

    const int textRight = width() - kPadRight - kChevron - 8;
    const QFont small = t.bodySmall.font();
    const QFont large = t.bodyLarge.font();
    const QFontMetrics sm(small);
    const QFontMetrics lm(large);
    // Caption and entry are centred as one block: line heights of 16 and 24 in 56 put the caption
    // at 8 and the entry at 24.
    const int top = (height() - sm.height() - lm.height()) / 2;
    if (!m_caption.isEmpty()) {
        p.setFont(small);
        p.setPen(focused ? c.primary : c.onSurfaceVariant);
        p.drawText(QRect(kPadLeft, top, textRight - kPadLeft, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sm.elidedText(m_caption, Qt::ElideRight, textRight - kPadLeft));
    }
    p.setFont(large);
    p.setPen(isEnabled() ? c.onSurface : c.outline);
    // Without a caption the entry is centred alone, at 16 for the same 24 high line.
    const int y = m_caption.isEmpty() ? (height() - lm.height()) / 2 : top + sm.height();
    p.drawText(QRect(kPadLeft, y, textRight - kPadLeft, lm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               lm.elidedText(currentText(), Qt::ElideRight, textRight - kPadLeft));
    icons::paint(p, IconGlyph::expandMore,
                 QRectF(width() - kPadRight - kChevron, (height() - kChevron) / 2.0, kChevron, kChevron),
                 isEnabled() ? c.onSurfaceVariant : c.outline);
}
