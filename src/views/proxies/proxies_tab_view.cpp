/*
 * Shows the proxy groups as a strip of tabs over one grid of cards per group, or a placeholder
 * when there are none. ProxiesTabView subscribes to the providers: a change in the group names
 * replaces ProxyTabController, and other changes run rebuild(), which reuses grids by group name.
 * A tab click goes to the controller's animateTo(); its indexChanged stores the new group and its
 * moved signal drives the tab indicator and the sliding pages with the same progress. Each
 * ProxyGroupView binds cards to visible rows only and shares a process-wide store of scroll
 * offsets with the other grids. The range has to be set before an offset is restored, and cards
 * are placed after both.
 */
#include "views/proxies/proxies_tab_view.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "common/color_ext.h"
#include "controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "state.h"
#include "views/proxies/proxy_card.h"
#include "widgets/animation.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/curves.h"
#include "widgets/measure.h"
#include "widgets/null_status.h"
#include "widgets/layout_items.h"
#include "widgets/overlay.h"
#include "widgets/scaffold.h"
#include "widgets/scroll_helpers.h"
#include "widgets/sheets.h"
#include "widgets/theme.h"
#include "widgets/scroll_behavior.h"

using namespace proxies;

namespace {
constexpr int kTabHeight = 46;
constexpr int kTabInset = 16;
constexpr int kTabPadding = 16;
constexpr int kIndicator = 3;
constexpr int kMoreWidth = 48;
constexpr int kScrollStep = 40;

// The constructor calls this for the placeholder's first text and rebuild() calls it again, so the
// text is renewed with each rebuild that ends in the empty state. The fixed English text covers
// the case where no localizations are loaded yet.
QString proxiesEmptyText()
{
    return AppLocalizations::current() ? appLocalizations().nullTip(appLocalizations().proxies())
                                       : QStringLiteral("No Proxies at the moment");
}

} // namespace

// --- ProxyGroupView -----------------------------------------------------------------

QHash<QString, int> &ProxyGroupView::pageListStore()
{
    // One store serves all the grids and outlives them, so a grid discarded with its group and
    // built again later under the same key can find its old offset.
    static QHash<QString, int> store;
    return store;
}

ProxyGroupView::ProxyGroupView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Replacing the bar deletes the former one, so this has to come before the connect below; a
    // connection made earlier would go away with the old bar.
    setVerticalScrollBar(new ThinScrollBar(Qt::Vertical));
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setSingleStep(kScrollStep);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Only movement that comes from outside relayout() and setScrollOffset() is recorded here.
        // Those two raise m_restoring, because the value can change merely from being clamped to a
        // new range.
        if (!m_restoring && !m_key.isEmpty()) pageListStore().insert(m_key, value);
    });
}

// Safe to call again with the same group: the key stays equal, so the scroll position is left to
// relayout(), while the new generation makes each visible card bind afresh. The text heights are
// measured on every call, which is how a changed text scale reaches the row height.
void ProxyGroupView::setGroup(const Group &group, int columns, ProxyCardType cardType)
{
    const QString key = pageStorageKey(currentProfileIdProvider.read(), group.name);
    const bool keyChanged = key != m_key;
    m_group = group;
    // At least one column, since the row arithmetic divides by this number.
    m_columns = std::max(1, columns);
    m_type = cardType;
    Measure measure = Measure::of(this, Theme::textScale());
    m_heights = TextHeights{measure.bodyMediumHeight(), measure.bodySmallHeight(), measure.labelSmallHeight()};
    m_key = key;
    // updateCards() compares this with the generation each card was bound under. It is raised
    // before any card is built, so a new card, which m_bound reports as 0, does not match and gets
    // bound.
    ++m_generation;
    // Cards of proxies that left the group go back to the spares.
    for (auto it = m_live.begin(); it != m_live.end();) {
        if (it.key() >= m_group.all.size()) {
            it.value()->hide();
            m_spare << it.value();
            it = m_live.erase(it);
        } else {
            ++it;
        }
    }
    // The range must fit the new content before an offset is set, or the bar would clamp the
    // offset to the previous group's range.
    relayout();
    if (keyChanged) setScrollOffset(pageListStore().value(m_key, 0));
    updateCards();
}

int ProxyGroupView::contentHeight() const
{
    const qsizetype n = m_group.all.size();
    if (n == 0) return 0;
    // Rounds up to whole rows: 5 proxies in 2 columns give (5 + 1) / 2 = 3 rows, with 2 gaps
    // between them. The empty group returns earlier because zero rows would count minus one gap.
    const qsizetype rows = (n + m_columns - 1) / m_columns;
    return int(std::ceil(kInset + rows * itemHeight() + (rows - 1) * kSpacing + kBottomInset));
}

int ProxyGroupView::scrollOffset() const
{
    return verticalScrollBar()->value();
}

int ProxyGroupView::maxScrollOffset() const
{
    return verticalScrollBar()->maximum();
}

void ProxyGroupView::setScrollOffset(int offset)
{
    m_restoring = true;
    verticalScrollBar()->setValue(offset);
    m_restoring = false;
    // The handler on the bar is muted during the set, so the store is written here. The value is
    // read back from the bar because setValue() may have clamped the requested offset.
    if (!m_key.isEmpty()) pageListStore().insert(m_key, verticalScrollBar()->value());
}

void ProxyGroupView::relayout()
{
    const int page = viewport()->height();
    // Keep the stored position while the range is still unknown.
    m_restoring = true;
    // Read before setRange(), which may clamp the bar's value when the content shrinks or the
    // viewport grows. The bar's own value is the fallback for a key with no entry.
    const int stored = pageListStore().value(m_key, verticalScrollBar()->value());
    // Content of 1000 in a viewport of 400 gives a range of 0 to 600; content of 300 gives 0 to 0,
    // so the grid does not scroll.
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - page));
    verticalScrollBar()->setPageStep(std::max(1, page));
    if (page > 0) verticalScrollBar()->setValue(stored);
    m_restoring = false;
}

QRect ProxyGroupView::cardRect(int index) const
{
    const int row = index / m_columns;
    const int col = index % m_columns;
    const double width = (viewport()->width() - 2 * kInset - (m_columns - 1) * kSpacing) / m_columns;
    const double h = itemHeight();
    const double x = kInset + col * (width + kSpacing);
    const double y = kInset + row * (h + kSpacing) - scrollOffset();
    // Edges are rounded rather than sizes, so the fractions do not add up from column to column.
    // QRect's corners are inclusive, hence the minus one: x 10.5 with width 100.5 runs from pixel
    // 11 to pixel 110. The result is in viewport coordinates, so a row scrolled off the top has a
    // negative y.
    return QRect(QPoint(int(std::round(x)), int(std::round(y))),
                 QPoint(int(std::round(x + width)) - 1, int(std::round(y + h)) - 1));
}

void ProxyGroupView::updateCards()
{
    const int vh = viewport()->height();
    const qsizetype n = m_group.all.size();
    // With nothing to show, the cards go to the spares instead of being deleted. showEvent() and
    // resizeEvent() call this again once the grid is visible or has a height.
    if (vh <= 0 || n == 0 || !isVisible()) {
        for (ProxyCard *c : std::as_const(m_live)) {
            c->hide();
            m_spare << c;
        }
        m_live.clear();
        return;
    }
    // A page drawn while still hidden (the page stack's snapshot) can find
    // its viewport with updates off; cards built then would never paint.
    if (updatesEnabled() && !viewport()->updatesEnabled()) viewport()->setUpdatesEnabled(true);
    const double rowH = itemHeight() + kSpacing;
    const int offset = scrollOffset();
    const int firstRow = std::max(0, int(std::floor((offset - kInset) / rowH)));
    const int lastRow = int(std::floor((offset + vh - kInset) / rowH));
    const int first = firstRow * m_columns;
    // The range covers whole rows and is cut at the last proxy. With 10 proxies in 3 columns and
    // rows 2 to 3 in view, first is 6 and last is min(9, 4 * 3 - 1) = 9.
    const int last = int(std::min<qsizetype>(n - 1, qsizetype(lastRow + 1) * m_columns - 1));

    // Cards outside the range are released before the loop below asks for any, so a scroll by one
    // row can reuse the row that just left instead of building new cards.
    for (auto it = m_live.begin(); it != m_live.end();) {
        if (it.key() < first || it.key() > last) {
            it.value()->hide();
            m_spare << it.value();
            it = m_live.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = first; i <= last; ++i) {
        ProxyCard *card = m_live.value(i);
        if (!card) {
            if (!m_spare.isEmpty()) {
                card = m_spare.takeLast();
            } else {
                card = new ProxyCard(viewport());
                card->installEventFilter(this);
            }
            m_live.insert(i, card);
        }
        // Binding is skipped for a card that still shows the right proxy from the latest
        // setGroup(). The name check catches a spare that was bound in this generation for a
        // different index.
        if (m_bound.value(card) != m_generation || card->proxy().name != m_group.all[i].name) {
            card->bind(m_group.name, m_group.all[i], m_group.type, m_type, m_group.testUrl, m_heights);
            m_bound.insert(card, m_generation);
        }
        const QRect r = cardRect(i);
        if (card->geometry() != r) card->setGeometry(r);
        if (card->isHidden()) card->show();
    }
}

void ProxyGroupView::scrollToSelected()
{
    if (maxScrollOffset() == 0) return;
    const std::optional<QString> chosen = getSelectedProxyNameProvider(m_group.name).read();
    const double offset = scrollToSelectedOffset(m_group.all, chosen, m_columns, itemHeight()) + kInset;
    setScrollOffset(int(std::min(offset, double(maxScrollOffset()))));
}

void ProxyGroupView::focusIndex(int index)
{
    if (index < 0 || index >= m_group.all.size()) return;
    const QRect r = cardRect(index);
    // cardRect() is relative to the viewport, so a negative top is the distance to scroll back.
    // Likewise a card ending at 620 in a viewport 600 high moves the offset on by 20 plus the
    // spacing.
    if (r.top() < 0)
        setScrollOffset(scrollOffset() + r.top() - int(kSpacing));
    else if (r.bottom() > viewport()->height())
        setScrollOffset(scrollOffset() + r.bottom() - viewport()->height() + int(kSpacing));
    // The target may have had no card until now. This call creates it even when the offset did not
    // change, so that cardAt() below can find it and give it the focus.
    updateCards();
    if (ProxyCard *c = cardAt(index)) c->setFocus(Qt::TabFocusReason);
}

void ProxyGroupView::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    relayout();
    updateCards();
}

void ProxyGroupView::scrollContentsBy(int dx, int dy)
{
    // The cards move with the pixels; only the rows that come into view are
    // bound and painted.
    viewport()->scroll(dx, dy);
    updateCards();
}

void ProxyGroupView::showEvent(QShowEvent *e)
{
    QAbstractScrollArea::showEvent(e);
    // While the grid was hidden updateCards() built nothing, so the range and the cards are
    // brought up to date here.
    relayout();
    updateCards();
}

bool ProxyGroupView::viewportEvent(QEvent *event)
{
    // The cards paint themselves; the viewport has nothing of its own.
    if (event->type() == QEvent::Paint) return true;
    return QAbstractScrollArea::viewportEvent(event);
}

bool ProxyGroupView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *card = qobject_cast<ProxyCard *>(watched);
        const int index = card ? int(m_live.key(card, -1)) : -1;
        if (index >= 0) {
            int next = -1;
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Left: next = index - 1; break;
            case Qt::Key_Right: next = index + 1; break;
            case Qt::Key_Up: next = index - m_columns; break;
            case Qt::Key_Down: next = index + m_columns; break;
            case Qt::Key_Home: next = 0; break;
            case Qt::Key_End: next = int(m_group.all.size()) - 1; break;
            default: break;
            }
            // Indexes run straight through the rows, so Left on the first card of a row goes to
            // the last card of the row above. A target outside the group leaves the key unhandled:
            // with 7 proxies in 3 columns, Down on index 5 gives 8 and the event passes on.
            if (next >= 0 && next < m_group.all.size()) {
                focusIndex(next);
                return true;
            }
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// --- ProxyTabController ----------------------------------------------------------------

ProxyTabController::ProxyTabController(int count, int initialIndex, QWidget *host)
    : QObject(host), m_count(count), m_index(std::clamp(initialIndex, 0, std::max(0, count - 1))), m_previous(m_index),
      m_move(new AnimationController(proxytabs::kMoveMs, this))
{
    m_move->setHost(host);
    // Starting at the end value means no move is under way, so isMoving() is false and the first
    // page fills its area at once. The connection is made afterwards, which keeps this initial
    // value from going out as a step.
    m_move->setValue(1.0);
    connect(m_move, &AnimationController::valueChanged, this, &ProxyTabController::moved);
}

void ProxyTabController::animateTo(int index)
{
    if (index < 0 || index >= m_count || index == m_index) return;
    // The tab being left is the last one selected, even if the move to it had not finished: a
    // click on 1 during a move from 0 to 2 leaves 2 and starts again from progress 0.
    m_previous = m_index;
    m_index = index;
    // Sent before the animation restarts, so listeners already read the new index while the
    // progress is still that of the previous run. The steps that follow as moved bring the pages
    // and the indicator into line.
    Q_EMIT indexChanged(index);
    m_move->forwardFrom(0.0);
}

double ProxyTabController::moveProgress() const
{
    return curves::ease.transform(m_move->value());
}

bool ProxyTabController::isMoving() const
{
    // The last step reports its end value while the run still counts as
    // running.
    return m_move->value() < 1.0;
}

// --- ProxyTabBar -------------------------------------------------------------------------

namespace {

// A page tab to a screen reader, told apart from a proxy's card of the
// same name (a group and a proxy may both be "Proxy").
class ProxyTab : public QAbstractButton, public AccessibleControl {
    Q_OBJECT
public:
    explicit ProxyTab(const QString &name, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setText(name);
        setAccessibleName(name);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
    // Not checkable: a click on the current tab must not clear it.
    void setSelected(bool selected)
    {
        // setCurrent() calls this on every tab, so the check limits the accessibility notice and
        // the repaint to the tabs whose state really changes.
        if (selected == m_selected) return;
        m_selected = selected;
        accessible::notifyStateChanged(this, false);
        update();
    }
    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    void addAccessibleState(QAccessible::State &s) const override
    {
        s.selectable = true;
        s.selected = m_selected;
    }
    bool activate() override
    {
        // Goes through click() so that a screen reader's activation emits clicked and takes the
        // same path as a mouse press.
        click();
        return true;
    }
    bool isSelected() const { return m_selected; }
    // How much of the selected colour the label takes (it crosses over
    // while the selection moves).
    void setEmphasis(double emphasis)
    {
        // setMotion() visits all tabs at each animation step; those that take no part stay at the
        // same value and are not repainted.
        if (emphasis == m_emphasis) return;
        m_emphasis = emphasis;
        update();
    }
    QSize sizeHint() const override
    {
        const QFont font = Theme::text(this).titleSmall.font();
        // A label 60 pixels wide gives a tab of 60 + 2 * 16 = 92 by 46.
        return {QFontMetrics(font).horizontalAdvance(text()) + 2 * kTabPadding, kTabHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto &c = Theme::colors(this);
        p.setFont(Theme::text(this).titleSmall.font());
        QColor selected = c.primary;
        selected.setAlphaF(float(m_emphasis));
        p.setPen(colorext::over(selected, c.onSurfaceVariant));
        p.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            p.setPen(QPen(c.primary, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 6.5, -2.5, -6.5), 6, 6);
        }
    }

private:
    bool m_selected = false;
    double m_emphasis = 0;
};

// The tabs' row; it draws the selection's indicator under them.
class TabStrip : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(QPainter &)> paintIndicator;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!paintIndicator) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintIndicator(p);
    }
};

// Under the label of a tab, as wide as its text.
QRectF indicatorUnder(const QAbstractButton *tab)
{
    const int w = QFontMetrics(Theme::text(tab).titleSmall.font()).horizontalAdvance(tab->text());
    const QRect g = tab->geometry();
    // Centred on the tab: at x 16 with width 92 and a label of 60, the bar starts at 16 + 16 = 32.
    // It is 2 pixels taller than the visible 3, so its lower rounded corners fall below the strip
    // and are cut off, leaving a flat bottom edge.
    return QRectF(g.x() + (g.width() - w) / 2.0, g.bottom() + 1 - kIndicator, w, kIndicator + 2);
}

} // namespace

ProxyTabBar::ProxyTabBar(QWidget *parent)
    : QWidget(parent), m_scroll(new QScrollArea(this)), m_strip(new TabStrip), m_row(new QHBoxLayout(m_strip))
{
    static_cast<TabStrip *>(m_strip)->paintIndicator = [this](QPainter &p) {
        // The indexes start at -1 and may not match the current tab list, so both ends are checked
        // before use.
        if (m_to < 0 || m_to >= m_tabs.size()) return;
        QRectF r = indicatorUnder(m_tabs[m_to]);
        if (m_from >= 0 && m_from < m_tabs.size() && m_from != m_to) {
            const QRectF from = indicatorUnder(m_tabs[m_from]);
            // Position and width are blended together, so the indicator changes length as it
            // slides. Halfway from x 32, width 60 to x 132, width 100 it lies at x 82 with width
            // 80.
            r = QRectF(curves::lerp(from.x(), r.x(), m_progress), r.y(), curves::lerp(from.width(), r.width(), m_progress),
                       r.height());
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::colors(this).primary);
        p.drawRoundedRect(r, 2, 2);
    };
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_strip->setAutoFillBackground(false);
    m_scroll->setWidget(m_strip);
    m_row->setContentsMargins(kTabInset, 0, kTabInset, 0);
    m_row->setSpacing(0);
    // The strip takes exactly the size its tabs need, whatever the viewport's width. Together with
    // the non-resizable scroll area, this is what lets the row grow wider than the bar and scroll.
    m_row->setSizeConstraint(QLayout::SetFixedSize);
    setFixedHeight(kTabHeight);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_scroll);
}

void ProxyTabBar::setTabs(const QStringList &names, int current)
{
    // With unchanged names the buttons stay, and with them the keyboard focus; only the selection
    // and the overflow are looked at again.
    if (names != m_names) {
        m_names = names;
        // Deferred deletion keeps a button alive until control is back in the event loop, in case
        // the change of tabs was set off by that button's own signal.
        for (QAbstractButton *t : std::as_const(m_tabs)) t->deleteLater();
        m_tabs.clear();
        for (int i = 0; i < names.size(); ++i) {
            auto *tab = new ProxyTab(names[i], m_strip);
            connect(tab, &QAbstractButton::clicked, this, [this, i] { Q_EMIT tabClicked(i); });
            m_row->addWidget(tab);
            m_tabs << tab;
        }
        // The layout runs now because setCurrent() below scrolls to the selected tab and needs its
        // real geometry.
        m_row->activate();
        m_strip->adjustSize();
    }
    setCurrent(current);
    checkOverflow();
}

void ProxyTabBar::setCurrent(int index)
{
    for (int i = 0; i < m_tabs.size(); ++i) static_cast<ProxyTab *>(m_tabs[i])->setSelected(i == index);
    if (index >= 0 && index < m_tabs.size()) m_scroll->ensureWidgetVisible(m_tabs[index], kTabInset, 0);
    // Equal ends put the indicator at rest, which also drops a move in progress. showCurrentPage()
    // therefore sets the motion again afterwards if the controller is still moving.
    setMotion(index, index, 1.0);
}

void ProxyTabBar::setMotion(int from, int to, double progress)
{
    m_from = from;
    m_to = to;
    m_progress = progress;
    for (int i = 0; i < m_tabs.size(); ++i) {
        double emphasis = i == to ? progress : 0.0;
        // The two shares add up to one: from tab 0 to tab 2 at progress 0.25, tab 2 gets 0.25, tab
        // 0 gets 0.75 and the others 0. At rest both indexes are the same and that tab takes the
        // full progress.
        if (i == from && from != to) emphasis += 1.0 - progress;
        static_cast<ProxyTab *>(m_tabs[i])->setEmphasis(emphasis);
    }
    m_strip->update();
}

bool ProxyTabBar::overflows() const
{
    return m_overflow;
}

void ProxyTabBar::setOverflowInset(bool wide)
{
    m_row->setContentsMargins(kTabInset, 0, kTabInset + (wide ? kTabInset : 0), 0);
    m_strip->adjustSize();
}

void ProxyTabBar::checkOverflow()
{
    m_strip->adjustSize();
    // Not laid out yet: the resize that follows measures again.
    if (!isVisible()) return;
    // The tabs and the plain insets, without the extra one overflowing adds.
    int needed = 2 * kTabInset;
    for (QAbstractButton *t : std::as_const(m_tabs)) needed += t->sizeHint().width();
    // Leaving the extra inset out keeps the answer from depending on itself. In a viewport of 400,
    // tabs of 360 need 392 and fit; counting the extra 16 would give 408, so the state could stick
    // or flip once it was set.
    const bool overflow = needed > m_scroll->viewport()->width();
    if (overflow == m_overflow) return;
    m_overflow = overflow;
    Q_EMIT overflowChanged(overflow);
}

void ProxyTabBar::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Put off to the next pass of the event loop, when the layout has given the scroll area its
    // new width; checkOverflow() measures that inner viewport and not this widget.
    QTimer::singleShot(0, this, [this] { checkOverflow(); });
}

void ProxyTabBar::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    QTimer::singleShot(0, this, [this] { checkOverflow(); });
}

// --- ProxiesTabView -------------------------------------------------------------------------

namespace {

// Where the group pages lie; they are placed by hand so that two can slide.
class PagesBox : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        if (onResize) onResize();
    }
};

// The more button's backdrop: the surface fading in from the left.
class FadeBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor from = Theme::colors(this).surface;
        from.setAlphaF(0.1);
        // The backdrop is 96 wide and opaque from its middle on, at 48. The more button's layout
        // has a left margin of the same 48, so the button stands on the solid half and the tabs
        // fade out under the other.
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, from);
        g.setColorAt(0.5, Theme::colors(this).surface);
        g.setColorAt(1, Theme::colors(this).surface);
        p.fillRect(rect(), g);
    }
};

} // namespace

ProxiesTabView::ProxiesTabView(QWidget *parent)
    : QWidget(parent), m_tabsRow(new QWidget), m_bar(new ProxyTabBar(m_tabsRow)), m_more(new IconButton(IconGlyph::chevronRight)),
      m_moreBackdrop(new FadeBackdrop(m_tabsRow)), m_stack(new QStackedWidget), m_pagesBox(new PagesBox), m_empty(new NullStatus(proxiesEmptyText(), EmptyIllustration::Kind::proxy))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabsRow->setFixedHeight(kTabHeight);
    // The more button lies over the right end of the tabs.
    auto *overlay = new QGridLayout(m_tabsRow);
    overlay->setContentsMargins(0, 0, 0, 0);
    overlay->addWidget(m_bar, 0, 0);
    overlay->addWidget(m_moreBackdrop, 0, 0, Qt::AlignRight);
    m_moreBackdrop->setFixedSize(2 * kMoreWidth, kTabHeight);
    auto *moreLayout = new QHBoxLayout(m_moreBackdrop);
    moreLayout->setContentsMargins(kMoreWidth, 0, 4, 0);
    moreLayout->addWidget(m_more, 0, Qt::AlignCenter);
    m_more->setAccessibleName(AppLocalizations::current() ? appLocalizations().proxyGroup() : QStringLiteral("Proxy group"));
    l10n::onLanguageChange(m_more, [more = m_more] { more->setAccessibleName(appLocalizations().proxyGroup()); });
    column->addWidget(m_tabsRow);
    column->addWidget(m_stack, 1);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_pagesBox);
    static_cast<PagesBox *>(m_pagesBox)->onResize = [this] { placePages(); };

    connect(m_bar, &ProxyTabBar::tabClicked, this, [this](int i) {
        if (m_controller) m_controller->animateTo(i);
    });
    connect(m_bar, &ProxyTabBar::overflowChanged, this, [this](bool overflow) {
        m_overflow = overflow;
        m_bar->setOverflowInset(overflow);
        m_moreBackdrop->setVisible(overflow);
    });
    connect(m_more, &QAbstractButton::clicked, this, [this] { openGroupMenu(); });
    // Hidden by hand because overflowChanged is emitted only when the state differs from its
    // initial false.
    m_moreBackdrop->hide();

    // The names and the current group decide about the controller; the subscriptions after this
    // one only refresh the pages and the tabs through rebuild().
    proxiesTabControllerStateProvider.listen(
        this, [this](const VM2<GroupNames, std::optional<QString>> &v) { handleControllerState(v); }, true);
    proxiesTabStateProvider.listen(this, [this](const ProxiesTabState &) { rebuild(); });
    themeSettingProvider.select(
        this, [](const ThemeProps &t) { return t.textScale; }, [this](const TextScale &) { rebuild(); });
    isMobileViewProvider.listen(this, [this](bool) { rebuild(); });
    rebuild();
}

ProxiesTabView::~ProxiesTabView()
{
    // The controller is also a child of this view. Deleting it here ends it while the members its
    // connected lambdas use still exist, instead of in the base class destructor.
    delete m_controller;
}

void ProxiesTabView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::colors(this).surface);
}

void ProxiesTabView::handleControllerState(const VM2<GroupNames, std::optional<QString>> &next)
{
    const std::optional<VM2<GroupNames, std::optional<QString>>> previous = m_previous;
    // Stored before the early return, since currentPage() and leavingPage() look up names here.
    // The return also ends the loop from tabListener(): storing the current group comes back as a
    // change with the same names and leaves the running move alone.
    m_previous = next;
    // A change of the current group alone keeps the controller.
    if (previous && (*previous == next || previous->a == next.a)) return;
    delete m_controller;
    // Becomes -1 when there is no current group or its name is not among the groups;
    // updateController() then selects the first tab.
    const int position = next.b ? int(next.a.indexOf(*next.b)) : -1;
    updateController(int(next.a.size()), position);
}

void ProxiesTabView::updateController(int count, int position)
{
    // m_controller is a QPointer, so after the delete in handleControllerState() it is null and
    // this does nothing. With a count of zero it stays null, which is what makes rebuild() show
    // the placeholder.
    delete m_controller;
    if (count == 0) {
        rebuild();
        return;
    }
    m_controller = new ProxyTabController(count, position < 0 ? 0 : position, this);
    // Stores the group of the starting tab too, so when no current group was found the first one
    // becomes current.
    tabListener(m_controller->index());
    connect(m_controller, &ProxyTabController::indexChanged, this, [this] {
        tabListener(std::nullopt);
        showCurrentPage();
    });
    connect(m_controller, &ProxyTabController::moved, this, [this] {
        m_bar->setMotion(m_controller->previousIndex(), m_controller->index(), m_controller->moveProgress());
        placePages();
    });
    rebuild();
}

void ProxiesTabView::tabListener(std::optional<int> position)
{
    // After the current frame, as the selection settles.
    QPointer<ProxiesTabView> self(this);
    QTimer::singleShot(0, this, [self, position] {
        if (!self) return;
        if (position && *position == -1) return;
        int index = -1;
        // A given position is used as it is; without one the controller is asked when the timer
        // fires. Two quick selections, 1 and then 2, therefore both store group 2.
        if (position)
            index = *position;
        else if (self->m_controller)
            index = self->m_controller->index();
        if (index < 0) return;
        const GroupList groups = currentGroupsStateProvider.read().value;
        // The groups are read only now and may have become fewer since the call, so the index is
        // checked again.
        if (index < groups.size()) {
            if (AppController *c = appControllerOrNull()) c->updateCurrentGroupName(groups[index].name);
        }
    });
}

void ProxiesTabView::rebuild()
{
    const ProxiesTabState state = proxiesTabStateProvider.read();
    m_more->setGlyph(isMobileViewProvider.read() ? IconGlyph::expandMore : IconGlyph::chevronRight);
    if (state.groups.isEmpty() || !m_controller) {
        m_tabsRow->hide();
        m_empty->setMessage(proxiesEmptyText());
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    m_tabsRow->show();
    QStringList names;
    QHash<QString, ProxyGroupView *> pages;
    for (const Group &g : state.groups) {
        names << g.name;
        // Pages still needed move from m_pages to the new hash, so what remains belongs to groups
        // that are gone. With pages A and B and groups B and C, B is reused, C is created and A is
        // discarded below. Reuse keeps a grid's cards and offset.
        ProxyGroupView *page = m_pages.take(g.name);
        if (!page) {
            page = new ProxyGroupView;
            (new CommonScrollBar(page, m_pagesBox))->hide();
        }
        page->setGroup(g, state.columns, state.proxyCardType);
        pages.insert(g.name, page);
    }
    // Pages of groups that are gone.
    for (ProxyGroupView *gone : std::as_const(m_pages)) discardWidget(gone->parentWidget());
    m_pages = pages;
    m_bar->setTabs(names, m_controller->index());
    showCurrentPage();
}

ProxyGroupView *ProxiesTabView::currentPage() const
{
    if (!m_controller || !m_previous) return nullptr;
    const QStringList names = m_previous->a;
    const int i = m_controller->index();
    // The names come from the controller's provider and the pages from the tab state, so a name
    // may have no page; the result is then null and callers have to check for it.
    return i >= 0 && i < names.size() ? m_pages.value(names[i]) : nullptr;
}

ProxyGroupView *ProxiesTabView::leavingPage() const
{
    if (!m_controller || !m_controller->isMoving() || !m_previous) return nullptr;
    const QStringList names = m_previous->a;
    const int i = m_controller->previousIndex();
    return i != m_controller->index() && i >= 0 && i < names.size() ? m_pages.value(names[i]) : nullptr;
}

void ProxiesTabView::showCurrentPage()
{
    if (!m_controller) return;
    m_bar->setCurrent(m_controller->index());
    if (m_controller->isMoving())
        m_bar->setMotion(m_controller->previousIndex(), m_controller->index(), m_controller->moveProgress());
    m_stack->setCurrentWidget(m_pagesBox);
    placePages();
    m_moreBackdrop->raise();
}

void ProxiesTabView::placePages()
{
    ProxyGroupView *current = currentPage();
    if (!current) return;
    QWidget *arriving = current->parentWidget();
    ProxyGroupView *leavingView = leavingPage();
    QWidget *leaving = leavingView ? leavingView->parentWidget() : nullptr;
    // Only direct children are visited: these are the wrappers around the grids, not the grids or
    // their cards. After this at most the arriving and the leaving page remain on show.
    for (QWidget *frame : m_pagesBox->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (frame != arriving && frame != leaving && !frame->isHidden()) frame->hide();
    const QRect area = m_pagesBox->rect();
    if (!leaving) {
        arriving->setGeometry(area);
        arriving->show();
        return;
    }
    // Side by side, a page's width apart; the arriving page comes in from
    // the side of its tab.
    const int direction = m_controller->index() > m_controller->previousIndex() ? 1 : -1;
    // With an area 400 wide and progress 0.25 the shift is 100. Going to a later tab, the leaving
    // page lies at -100 and the arriving one at 300; going to an earlier tab, they lie at 100 and
    // -300. Both use the same rounded shift, so no gap opens between them.
    const int shift = int(std::lround(area.width() * m_controller->moveProgress()));
    leaving->setGeometry(area.translated(-direction * shift, 0));
    arriving->setGeometry(area.translated(direction * (area.width() - shift), 0));
    leaving->show();
    arriving->show();
}

void ProxiesTabView::scrollToGroupSelected()
{
    const std::optional<QString> name = appControllerOrNull() ? appControllerOrNull()->getCurrentGroupName() : std::nullopt;
    // Before the tab has stored its group (a profile's first opening), the
    // page on show is the current group's.
    ProxyGroupView *page = name ? m_pages.value(*name) : currentPage();
    // A stored name without a page gives null here, and nothing is scrolled.
    if (page) page->scrollToSelected();
}

void ProxiesTabView::openGroupMenu()
{
    QPointer<ProxiesTabView> self(this);
    showSheet(this, [self](QWidget *, SheetType type) -> QWidget * {
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("groupMenu"));
        auto *flow = new FlowLayout(body, 8);
        flow->setCentered(true);
        flow->setContentsMargins(16, 16, 16, 16);
        // The cards follow the group names and the current group while the
        // menu is open.
        auto fill = [self, body, flow](const VM2<GroupNames, std::optional<QString>> &state) {
            // takeAt() hands over the layout item but does not remove its widget, so the two are
            // disposed of separately.
            while (QLayoutItem *item = flow->takeAt(0)) {
                discardWidget(item->widget());
                delete item;
            }
            for (const QString &name : state.a) {
                auto *card = new SettingTextCard(name, state.b == name, [self, name, body] {
                    if (!self) return;
                    const auto names = proxiesTabControllerStateProvider.read().a;
                    // The card remembers its name and not its position, because the groups may
                    // have changed by the time of the click. A name that is gone leaves the menu
                    // open and the selection as it was.
                    const int index = int(names.indexOf(name));
                    if (index < 0) return;
                    if (self->m_controller) self->m_controller->animateTo(index);
                    // Stored directly as well, since animateTo() returns without a signal when
                    // that tab is already selected.
                    if (AppController *c = appControllerOrNull()) c->updateCurrentGroupName(name);
                    OverlayRoute::closeFrom(body);
                });
                card->setAccessibleName(name);
                flow->addWidget(card);
                card->show();
            }
            flow->invalidate();
            body->updateGeometry();
        };
        // Filled once by hand for the opening state; the subscription, registered on the sheet's
        // body, then refills it on changes.
        fill(proxiesTabControllerStateProvider.read());
        proxiesTabControllerStateProvider.listen(body, fill);
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scrollsWithKeyboard(scroll);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(body);
        return new AdaptiveSheetScaffold(type, scroll, l10n::textOf(&AppLocalizations::proxyGroup), {});
    });
}

#include "proxies_tab_view.moc"
