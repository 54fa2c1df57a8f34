/*
 * Opens a popup beside a control, keeps it within the visible part of the window and fills it with
 * rows that run an action or lead to a sub-menu. CommonPopupBox::open builds the content, wraps it
 * in a CommonPopupRoute and pushes that on the OverlayHost; the route derives its rectangle from
 * the anchor at each layout. Later moves and resizes reach the route through updateOffset, which
 * gives the anchor in window coordinates. Inside the menu the size of the sliding list passes up
 * through the size hints, and each animation step asks the route for a new layout.
 */
#include "widgets/popup.h"

#include "common/color_ext.h"
#include "widgets/buttons.h"
#include "widgets/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

using namespace popupsize;

QPoint overflowAwarePosition(const QPoint &offset, const QSize &layer, const QSize &popup)
{
    return overflowAwarePosition(offset, QRect(QPoint(0, 0), layer), popup);
}

QPoint overflowAwarePosition(const QPoint &offset, const QRect &room, const QSize &popup)
{
    // In a 400 × 300 room at the origin, a 200 × 100 popup has maxX = maxY = 184. An offset of
    // (390, 250) would put it at (190, 250), so it ends at (184, 184).
    const int maxX = room.x() + room.width() - kEdgeRoom - popup.width();
    const int maxY = room.y() + room.height() - kEdgeRoom - popup.height();
    // An empty range (popup larger than the room) keeps the left/top edge.
    const int x = std::max(room.x(), std::min(offset.x() - popup.width(), maxX));
    // The lower bound can exceed the upper one when the popup is too tall. The outer max then
    // decides; std::clamp is undefined for crossed bounds.
    const int y = std::max(room.y(), std::min(offset.y(), maxY));
    return {x, y};
}

// CommonPopupRoute ------------------------------------------------------------------

CommonPopupRoute::CommonPopupRoute(QWidget *popup) : OverlayRoute(kDurationMs, kDurationMs)
{
    setBarrier(Qt::transparent, true, false);
    setContent(popup);
}

void CommonPopupRoute::setAnchor(const QPoint &anchor)
{
    // Repeated updates with an unchanged position stop here and cost no layout.
    if (anchor == m_anchor) return;
    m_anchor = anchor;
    layoutContent(animation()->value());
    // The shadow and the animated snapshot are painted by the route, not by the content, so moving
    // the content alone would leave them in the old place.
    update();
}

QRect CommonPopupRoute::room() const
{
    const QRect layer = rect();
    // Before the route is shown its global position says nothing useful, so the whole layer counts
    // as room.
    if (!isVisible()) return layer;
    // screenAt gives null for an anchor that lies off every display; the screen of the route
    // itself stands in then.
    QScreen *screen = QGuiApplication::screenAt(mapToGlobal(m_anchor));
    if (!screen) screen = this->screen();
    if (!screen) return layer;
    // The available geometry is in global coordinates and has to be mapped into the route before
    // the two can be intersected. An 800 wide route at global x 1500 on a 1920 wide display keeps
    // 420 of its width.
    const QRect free = screen->availableGeometry();
    const QRect shown = layer.intersected(QRect(mapFromGlobal(free.topLeft()), free.size()));
    // A window wholly off the display keeps its own area.
    return shown.isEmpty() ? layer : shown;
}

QRect CommonPopupRoute::restingRect() const
{
    if (!content()) return {};
    const QRect inside = room();
    // A popup larger than the room is cut down to it here, so its hint never makes the card reach
    // beyond the visible area.
    const QSize s = content()->sizeHint().boundedTo(inside.size());
    const QPoint shifted = m_anchor + QPoint(kAnchorShiftX, kAnchorShiftY);
    // The popup's right edge lands on the shifted point: an anchor of (300, 100) becomes (348,
    // 92), and a 200 wide popup starts at x = 148 if the room allows it.
    return QRect(overflowAwarePosition(shifted, inside, s), s);
}

// The animation value is ignored: the content keeps its final rectangle throughout, and
// paintTransformed scales a snapshot of it instead.
void CommonPopupRoute::layoutContent(double)
{
    if (content()) content()->setGeometry(restingRect());
}

void CommonPopupRoute::paintEvent(QPaintEvent *e)
{
    OverlayRoute::paintEvent(e);
    // During the animation the card is not yet drawn at its resting rectangle, so a shadow placed
    // there would not match it.
    if (animation()->isAnimating() || !content()) return;
    // The card's elevation: a soft shadow that fades out over 12 px.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF card = content()->geometry();
    // Six faint layers, widest first, add up to the darkest tone close to the card. The first has
    // a spread of 9: it reaches 4.5 px to each side, 2.25 above and 9 below, so the shadow falls
    // downwards. The last has a spread of 1.5.
    for (int i = kMenuElevation; i > 0; i -= 2) {
        const double spread = i * 0.75;
        p.setBrush(QColor(0, 0, 0, 4));
        p.drawRoundedRect(card.adjusted(-spread / 2, -spread / 4, spread / 2, spread), kMenuRadius + spread / 2,
                          kMenuRadius + spread / 2);
    }
}

void CommonPopupRoute::paintTransformed(QPainter &p, double t)
{
    // This curve overshoots 1 before it settles. The scale keeps the overshoot, while the opacity
    // has to be clamped to its valid range.
    const double e = curves::easeOutBack(t);
    const QRect r = restingRect();
    p.save();
    p.setOpacity(std::clamp(e, 0.0, 1.0));
    // Scale about the top-right corner; slide down from 2 % of its height.
    p.translate(r.right() + 1, r.top() - kSlideFraction * r.height() * (1.0 - e));
    p.scale(std::max(e, 0.0), std::max(e, 0.0));
    // The painter's origin is the card's top-right corner, so the picture is drawn from -width to
    // 0 and that corner stays fixed while the scale changes. A 200 high card begins its slide 4 px
    // above its final place.
    p.drawPixmap(QRect(-r.width(), 0, r.width(), r.height()), snapshot());
    p.restore();
}

// CommonPopupBox ----------------------------------------------------------------------

CommonPopupBox::CommonPopupBox(std::function<QWidget *(Open open)> targetBuilder, std::function<QWidget *()> popup,
                               QWidget *parent)
    : QWidget(parent), m_popup(std::move(popup))
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // The builder gets a callback that opens the popup, with an offset added to the box's top-left
    // corner. It captures this; the target becomes a child of the box through the layout and so
    // goes with it.
    m_target = targetBuilder([this](QPoint offset) { open(offset); });
    l->addWidget(m_target);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CommonPopupBox::updateOffset()
{
    // A hidden box keeps its last anchor.
    if (!window() || !isVisible()) return;
    QWidget *host = OverlayHost::of(this);
    m_anchor = mapTo(window(), QPoint(0, 0)) + m_extraOffset;
    if (host && m_route) m_route->setAnchor(m_anchor);
}

void CommonPopupBox::open(QPoint offset)
{
    m_extraOffset = offset;
    // The anchor has to be current before the new route receives it below, so that its first
    // layout is already in the right place.
    updateOffset();
    m_isOpen = true;
    auto *route = new CommonPopupRoute(m_popup());
    route->setAnchor(m_anchor);
    m_route = route;
    const ThemeData &theme = Theme::of(this);
    // The route is pushed on the overlay host and not placed under the box, so a theme that
    // applies only around the box is handed over explicitly.
    if (&theme != &Theme::application()) Theme::setOverride(route, theme);
    QWidget *window = this->window();
    // The box may have moved to another window since it was last opened. The filter follows it,
    // and is not installed twice on the same window.
    if (window != m_watchedWindow) {
        if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window;
        window->installEventFilter(this);
    }
    OverlayHost::of(this)->push(route);
    // The flag stays set until the route delivers its result, whatever the value is; until then
    // scheduleUpdate keeps the anchor current.
    route->result().then(this, [this](RouteValue) { m_isOpen = false; });
}

void CommonPopupBox::scheduleUpdate()
{
    if (!m_isOpen) return;
    // The zero timer waits for the event loop, so that layouts still in progress can finish before
    // the position is read. The popup can close in between, hence the second test.
    QTimer::singleShot(0, this, [this] {
        if (m_isOpen) updateOffset();
    });
}

void CommonPopupBox::resizeEvent(QResizeEvent *)
{
    scheduleUpdate();
}

void CommonPopupBox::moveEvent(QMoveEvent *)
{
    scheduleUpdate();
}

// A widget gets a move event only when its position in its own parent changes. Shifts of an
// ancestor after the window is resized or laid out again are caught here. Returning false leaves
// the event to the window.
bool CommonPopupBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        scheduleUpdate();
    return false;
}

// PopupMenuRow ------------------------------------------------------------------------

PopupMenuRow::PopupMenuRow(const PopupMenuItemData &item, QWidget *parent) : QAbstractButton(parent), m_item(item)
{
    setText(item.label);
    // An entry with sub-items is enabled even without an action of its own; one with neither is
    // shown disabled.
    setEnabled(item.isEnabled());
    setCursor(item.isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor PopupMenuRow::foreground() const
{
    const QColor c = Theme::colors(this).onSurface;
    return m_item.isEnabled() ? c : colorext::withAlpha(c, kDisabledAlpha);
}

QSize PopupMenuRow::sizeHint() const
{
    QFont f = Theme::text(this).bodyMedium.withSize(kFontSize).font();
    const QFontMetrics fm(f);
    // A 60 px label with an icon needs 16 + 60 + 64 + 19 + 16 = 175, which the minimum raises to
    // 200.
    int w = kItemPadding + fm.horizontalAdvance(m_item.label) + kItemTrailing;
    if (m_item.icon) w += kItemIcon + kItemPadding;
    const int h = kItemPadding + std::max(fm.height(), m_item.icon ? kItemIcon : 0) + kItemPadding;
    return {std::max(w, kMinItemWidth), h};
}

void PopupMenuRow::paintEvent(QPaintEvent *)
{
    const auto &theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Keep the highlight inside the card's rounded corners.
    for (QWidget *it = parentWidget(); it; it = it->parentWidget()) {
        // The search climbs past nested lists, so rows of a sub-menu are clipped to the same card.
        // The card's rectangle is shifted into row coordinates: for a row at y = 52 in the menu
        // the shape starts at -52. Outside such a menu nothing is clipped.
        if (auto *menu = qobject_cast<CommonPopupMenu *>(it)) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(menu->rect()).translated(-mapTo(menu, QPoint(0, 0))), kMenuRadius, kMenuRadius);
            p.setClipPath(shape);
            break;
        }
    }
    if (isEnabled() && (underMouse() || isDown())) p.fillRect(rect(), colorext::withAlpha(theme.colors.onSurface, isDown() ? 26 : 20));
    const QColor fg = foreground();
    int x = kItemPadding;
    if (m_item.icon) {
        icons::paint(p, *m_item.icon, QRectF(x, (height() - kItemIcon) / 2.0, kItemIcon, kItemIcon), fg);
        x += kItemIcon + kItemPadding;
    }
    QFont f = theme.text.bodyMedium.withSize(kFontSize).font();
    p.setFont(f);
    p.setPen(fg);
    // These are the paddings sizeHint adds up, so a row at its hinted width shows the whole label.
    // A row squeezed by a narrow room elides it.
    const QRect textRect(x, 0, width() - x - kItemTrailing, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(f).elidedText(m_item.label, Qt::ElideRight, textRect.width()));
}

// CommonPopupMenuItems ----------------------------------------------------------------

namespace {

class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::colors(this).outlineVariant);
    }
};

} // namespace

CommonPopupMenuItems::CommonPopupMenuItems(std::vector<PopupMenuItemData> items, QWidget *parent)
    : QWidget(parent), m_items(std::move(items))
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    AnimatedCrossSlide::Options opts;
    opts.durationMs = kDurationMs;
    // Both builders run before m_slide has a value, so they must not use it directly; their click
    // handlers do so only later. With no sub-items yet, the second view is an empty widget.
    m_slide = new AnimatedCrossSlide(buildItems(), buildSubMenu(), CrossSlideState::showFirst, opts, this);
    l->addWidget(m_slide);
    connect(m_slide->controller(), &AnimationController::valueChanged, this, [this] {
        // Layouts cache size hints, so both levels are invalidated before the route is laid out
        // again and asks the menu for its size.
        updateGeometry();
        if (QWidget *menu = parentWidget()) menu->updateGeometry();
        // The card follows the size of the shown view.
        if (OverlayRoute *route = OverlayRoute::of(this)) route->relayout();
    });
}

QSize CommonPopupMenuItems::sizeHint() const
{
    return m_slide->sizeHint();
}

QWidget *CommonPopupMenuItems::buildItems()
{
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    m_rows.clear();
    for (size_t i = 0; i < m_items.size(); ++i) {
        const PopupMenuItemData &item = m_items[i];
        auto *row = new PopupMenuRow(item, w);
        // The index stays valid because m_items is not changed after construction.
        connect(row, &QAbstractButton::clicked, this, [this, i] { press(m_items[i]); });
        l->addWidget(row);
        m_rows.append(row);
        if (i + 1 < m_items.size()) l->addWidget(new Divider(w));
    }
    return w;
}

QWidget *CommonPopupMenuItems::buildSubMenu()
{
    if (m_subItems.empty()) return new QWidget;
    const auto &theme = Theme::of(this);
    QColor headerColor = theme.colors.onSurfaceVariant.isValid() ? theme.colors.onSurfaceVariant : theme.colors.onSurface;
    headerColor = colorext::withAlpha(headerColor, kSubHeaderAlpha);

    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *header = new QWidget(w);
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(8, 6, 0, 2);
    hl->setSpacing(kSubHeaderGap);
    auto *back = new IconButton(IconGlyph::arrowBackOutlined, header);
    back->setIconSize(kSubBackIcon);
    back->setPadding(kSubBackPadding);
    back->setColor(headerColor);
    connect(back, &QAbstractButton::clicked, this, [this] {
        // Only the state changes; the sub-menu widget is left in place so that it can still be
        // seen sliding away.
        m_showSubMenu = false;
        m_slide->setState(CrossSlideState::showFirst);
    });
    m_subBack = back;
    hl->addWidget(back);
    if (!m_subTitle.isEmpty()) {
        auto *title = new QLabel(m_subTitle, header);
        // QLabel would otherwise detect markup in the label by itself; the entry's text has to
        // appear as written.
        title->setTextFormat(Qt::PlainText);
        title->setFont(theme.text.bodySmall.font());
        QPalette pal = title->palette();
        pal.setColor(QPalette::WindowText, headerColor);
        title->setPalette(pal);
        hl->addWidget(title);
    }
    hl->addStretch();
    l->addWidget(header);
    // The sub-menu is another instance of this class with its own slide, so entries can nest to
    // further levels.
    m_subMenu = new CommonPopupMenuItems(m_subItems, w);
    l->addWidget(m_subMenu);
    return w;
}

void CommonPopupMenuItems::press(const PopupMenuItemData &item)
{
    if (!item.hasSubItems()) {
        // Close first, then act while the popup leaves.
        const auto action = item.onPressed;
        // The entry refers into m_items, which closing may destroy along with this list; the
        // action copied above stays usable.
        OverlayRoute::closeFrom(this);
        if (action) action();
        return;
    }
    m_subItems = item.subItems;
    m_subTitle = item.label;
    m_showSubMenu = true;
    // buildSubMenu reads m_subItems and m_subTitle, so both are set before it runs, and the new
    // view is in place before the slide towards it starts.
    m_slide->setSecondChild(buildSubMenu());
    m_slide->setState(CrossSlideState::showSecond);
}

// CommonPopupMenu -----------------------------------------------------------------------

CommonPopupMenu::CommonPopupMenu(std::vector<PopupMenuItemData> items, QWidget *parent) : QWidget(parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    m_list = new CommonPopupMenuItems(std::move(items), this);
    l->addWidget(m_list);
}

QSize CommonPopupMenu::sizeHint() const
{
    return m_list->sizeHint();
}

void CommonPopupMenu::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kMenuRadius, kMenuRadius);
    // A scheme without a container colour gets the plain surface.
    p.fillPath(path, c.surfaceContainer.isValid() ? c.surfaceContainer : c.surface);
}
