/*
 * Shows the home screen: a view holding one page per navigation item, a bottom bar on narrow
 * windows, and a loading overlay above the pages. A press in the bar goes to the shell controller,
 * not to the view; the view listens to the current page label and the item list and turns them
 * into an index. Changes of page pass through showIndex(), which builds a page when first needed,
 * and end in finishSwitch(), which settles the page left behind. place() alone decides where each
 * page stands, so it runs after every change of index, size or animation value.
 */
#include "pages/home_page.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "manager/app_sidebar.h"
#include "manager/shell_box.h"
#include "manager/shell_controller.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "widgets/animated_boxes.h"
#include "widgets/animation.h"
#include "widgets/back_guards.h"
#include "widgets/curves.h"
#include "widgets/layout_items.h"
#include "widgets/page_stack.h"
#include "widgets/theme.h"

using namespace homesize;

namespace {

// One action for the whole process, empty until HomePage::setAfterFirstFrame assigns through this
// reference. Each new view looks at it once, in its queued first call.
std::function<void(HomePageView *)> &afterFirstFrame()
{
    static std::function<void(HomePageView *)> action;
    return action;
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

// Answers false on every path, because the back is carried out in here: by the topmost pushed
// sub-page if the window has one, else by the shell controller. The page comes as a QPointer since
// it may be gone when this runs.
QCoro::Task<bool> homeBack(QPointer<HomePage> page)
{
    if (!page) co_return false;
    // A sub-page of the current page closes first, as its own back decides.
    if (QWidget *sub = pagenav::topPushedPage(page->window())) {
        pagenav::back(sub);
        co_return false;
    }
    if (ShellController *c = ShellController::current()) co_await c->handleBackOrExit();
    co_return false;
}

} // namespace

// --- HomeBarDestination ---------------------------------------------------------

HomeBarDestination::HomeBarDestination(NavigationItem item, bool selected, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_selected(selected)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text());
    // Together with the equal stretch given in the bar, this shares the width evenly; the height
    // stays at that of sizeHint().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString HomeBarDestination::text() const
{
    return navigationLabel(m_item);
}

void HomeBarDestination::setSelected(bool selected)
{
    // The bar calls this on all its destinations at each page change, so unchanged ones leave here
    // without a notice to screen readers.
    if (selected == m_selected) return;
    m_selected = selected;
    accessible::notifyStateChanged(this, false);
    update();
}

void HomeBarDestination::addAccessibleState(QAccessible::State &s) const
{
    s.selectable = true;
    s.selected = m_selected;
}

bool HomeBarDestination::activate()
{
    // Only reports the press. The selected look changes later, when the bar's setState() brings
    // the new index.
    Q_EMIT activated();
    return true;
}

QSize HomeBarDestination::sizeHint() const
{
    return {72, kBarHeight};
}

void HomeBarDestination::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &c = Theme::colors(this);
    const auto &t = Theme::text(this);
    const bool dark = c.dark;

    // The glyph in a circle with an inner margin of 8.
    const int glyph = m_selected ? kSelectedGlyph : kGlyph;
    // A glyph of 24 with a margin of 8 gives a circle of 40. Its top stays at 4, so a different
    // glyph size moves the circle's bottom and the label with it.
    const int circle = glyph + 2 * kIconMargin;
    const QRectF circleRect((width() - circle) / 2.0, 4, circle, circle);
    if (m_selected) {
        // On a light theme the container colour is used, or the primary colour where the scheme
        // has no valid container colour.
        const QColor tint = dark ? withAlpha(c.primary, 0.15)
                                 : withAlpha(c.primaryContainer.isValid() ? c.primaryContainer : c.primary, 0.6);
        p.setPen(Qt::NoPen);
        // A slightly larger circle, 1.5 lower, drawn first so that its rim shows around the tinted
        // one as a soft shadow.
        p.setBrush(withAlpha(c.primary, 0.12));
        p.drawEllipse(circleRect.translated(0, 1.5).adjusted(-1, -1, 1, 1));
        p.setBrush(tint);
        p.drawEllipse(circleRect);
    }
    if (hasFocus()) {
        p.setPen(QPen(c.primary, 2));
        // Without this the ring would be filled and cover the tint.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circleRect.adjusted(-2, -2, 2, 2));
    }
    const QColor glyphColor =
        m_selected ? c.primary : withAlpha(c.onSurfaceVariant, dark ? 0.65 : 0.75);
    const QRect glyphRect(QPoint(int(circleRect.center().x() - glyph / 2.0), int(circleRect.center().y() - glyph / 2.0)),
                          QSize(glyph, glyph));
    p.setPen(glyphColor);
    m_item.icon.paint(&p, glyphRect);

    TextStyle style = m_selected ? TextStyle{12, 700, 0.5, 16} : TextStyle{11, 400, 0, 16};
    QFont font = style.font();
    p.setFont(font);
    p.setPen(m_selected ? c.primary : withAlpha(c.onSurfaceVariant, dark ? 0.7 : 0.85));
    // The label takes what is left below the circle: a circle of 40 ends at 44, so the text starts
    // at 46.
    const QRect labelRect(0, int(circleRect.bottom()) + 2, width(), height() - int(circleRect.bottom()) - 2);
    p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(font).elidedText(text(), Qt::ElideRight, width() - 4));
    Q_UNUSED(t);
}

void HomeBarDestination::mouseReleaseEvent(QMouseEvent *e)
{
    // A press dragged off the destination before the release does not count.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT activated();
}

void HomeBarDestination::keyPressEvent(QKeyEvent *e)
{
    if (accessible::isActivationKey(e->key())) {
        activate();
        return;
    }
    // Other keys go on to the base class, which leaves them for the parent widgets.
    QWidget::keyPressEvent(e);
}

void HomeBarDestination::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange) {
        // The accessible name is a stored copy and must be set anew; the painted label is looked
        // up at each paint.
        setAccessibleName(text());
        update();
    }
    QWidget::changeEvent(e);
}

// --- HomeBottomBar ----------------------------------------------------------------

namespace {
// Height of the strip above the bar that holds its shadow. It is added to the fixed height and
// used as the top margin, so the destinations start below it.
constexpr int kShadow = 6;
}

HomeBottomBar::HomeBottomBar(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, kShadow, 8, 0);
    row->setSpacing(0);
    setFixedHeight(kBarHeight + kShadow);
}

void HomeBottomBar::setState(const NavigationItems &items, int currentIndex)
{
    if (items == m_items && currentIndex == m_current) return;
    if (items == m_items) {
        // Only the page changed: the destinations stay, so the focus does.
        m_current = currentIndex;
        for (int i = 0; i < m_destinations.size(); ++i) m_destinations[i]->setSelected(i == currentIndex);
        return;
    }
    m_items = items;
    m_current = currentIndex;
    auto *row = static_cast<QHBoxLayout *>(layout());
    // Deleted later, not at once, because this may run while one of these destinations is still
    // sending its activated signal.
    for (auto *d : m_destinations) d->deleteLater();
    m_destinations.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto *d = new HomeBarDestination(items[i], i == currentIndex, this);
        const PageLabel label = items[i].label;
        // The label is captured by value, since the loop's variable is gone when the press comes.
        // Without a shell controller the press does nothing.
        connect(d, &HomeBarDestination::activated, this, [label] {
            if (ShellController *c = ShellController::current()) c->toPage(label);
        });
        row->addWidget(d, 1);
        m_destinations << d;
    }
}

void HomeBottomBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &c = Theme::colors(this);
    // A soft shadow cast upwards, then the bar with its top corners rounded.
    QLinearGradient shadow(0, 0, 0, kShadow + kBarRadius);
    shadow.setColorAt(0, withAlpha(c.shadow, 0));
    shadow.setColorAt(1, withAlpha(c.shadow, c.dark ? 0.35 : 0.10));
    QPainterPath bar;
    const QRectF r(0, kShadow, width(), height() - kShadow);
    // The shape runs one radius past the bottom edge, so its lower round corners fall outside the
    // widget and only the top ones show.
    bar.addRoundedRect(r.adjusted(0, 0, 0, kBarRadius), kBarRadius, kBarRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    // The same shape 2 higher; the bar painted over it leaves just the upper rim visible.
    p.drawPath(bar.translated(0, -2));
    p.setClipRect(rect());
    p.setBrush(c.surface);
    p.drawPath(bar);
}

// --- HomeLoadingOverlay -------------------------------------------------------------

namespace {
constexpr int kOverlaySpinner = 32;
}

HomeLoadingOverlay::HomeLoadingOverlay(std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), m_onDismiss(std::move(onDismiss)), m_spinner(new CommonCircleLoading(this))
{
    m_spinner->setFixedSize(kOverlaySpinner, kOverlaySpinner);
    setAccessibleName(text());
}

QString HomeLoadingOverlay::text() const
{
    // The overlay can be built before any localizations are loaded, hence the fixed text.
    return AppLocalizations::current() ? appLocalizations().fetchingNodes() : QStringLiteral("Fetching nodes...");
}

QRect HomeLoadingOverlay::cardRect() const
{
    const QFont font = TextStyle{16, 700, 0, 24}.font();
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    // The card is as wide as its wider content plus padding, but keeps 16 free on each side: in a
    // view 400 wide it stops at 368. Layout, painting and the tap test all call this method, so
    // they agree on the card.
    const int w = std::min(width() - 32, std::max(kOverlaySpinner, textWidth) + 2 * kOverlayPadding);
    const int h = kOverlaySpinner + kOverlayGap + QFontMetrics(font).height() + 2 * kOverlayPadding;
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void HomeLoadingOverlay::resizeEvent(QResizeEvent *)
{
    const QRect card = cardRect();
    m_spinner->move(card.center().x() - kOverlaySpinner / 2, card.top() + kOverlayPadding);
}

void HomeLoadingOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &c = Theme::colors(this);
    p.fillRect(rect(), QColor(0, 0, 0, 77));
    const QRect card = cardRect();
    // Elevation 8: a soft shadow under the card.
    for (int i = 4; i >= 1; --i) {
        // Four faint layers, each shifted down by 3. They reach from 4 to 7 below the card but at
        // most 1 above it, and where all four overlap their alpha of 10 adds up to about 15
        // percent.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawRoundedRect(QRectF(card).adjusted(-i, -i + 3, i, i + 3), kOverlayRadius + i, kOverlayRadius + i);
    }
    p.setBrush(c.surface);
    p.drawRoundedRect(card, kOverlayRadius, kOverlayRadius);
    const QFont font = TextStyle{16, 700, 0, 24}.font();
    p.setFont(font);
    p.setPen(c.onSurface);
    const QRect textRect(card.left() + kOverlayPadding, card.top() + kOverlayPadding + kOverlaySpinner + kOverlayGap,
                         card.width() - 2 * kOverlayPadding, QFontMetrics(font).height());
    p.drawText(textRect, Qt::AlignCenter, QFontMetrics(font).elidedText(text(), Qt::ElideRight, textRect.width()));
}

void HomeLoadingOverlay::mouseReleaseEvent(QMouseEvent *e)
{
    // Taps on the card do nothing.
    if (cardRect().contains(e->position().toPoint())) return;
    // The overlay does not hide itself; the callback given by its owner does that.
    if (m_onDismiss) m_onDismiss();
}

// --- HomePageView ---------------------------------------------------------------------

struct HomePageView::Slot {
    // The item's label identifies the slot: syncSlots() carries a slot over to a new list by it.
    NavigationItem item;
    // The page's own navigator; on narrow windows it lets pushes through to
    // the window's page stack.
    QPointer<PageStack> stack;
    // Page and stack are null until the page is first shown, and again once a page that is not
    // kept has been discarded.
    QPointer<QWidget> page;
};

HomePageView::HomePageView(QWidget *parent)
    : QWidget(parent), m_animation(new AnimationController(kAnimateMs, this)),
      m_overlay(new HomeLoadingOverlay(
          [this] {
              if (isValid()) setLoading(false);
          },
          this))
{
    // Has to come before showIndex(), as ensureBuilt() passes this value to the first page's
    // stack.
    m_mobile = isMobileViewProvider.read();
    syncSlots(currentNavigationItemsStateProvider.read().value);
    const int initial = indexOf(currentPageLabelProvider.read());
    // An unknown label opens the first page. With no items at all showIndex() does nothing and the
    // index stays at -1.
    showIndex(initial < 0 ? 0 : initial, false);

    connect(m_animation, &AnimationController::valueChanged, this, [this] { place(); });
    connect(m_animation, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
        if (s == AnimationController::Status::completed) finishSwitch();
    });

    currentPageLabelProvider.listen(this, [this](PageLabel label) { toPage(label); });
    currentNavigationItemsStateProvider.listen(this, [this](const NavigationItemsState &state) {
        // The slots come first: updatePageController() looks the label up among them and would
        // otherwise search the old list.
        syncSlots(state.value);
        updatePageController();
    });
    isMobileViewProvider.listen(this, [this](bool mobile) { setMobile(mobile); });

    m_overlay->setVisible(m_loading);
    m_overlay->raise();

    // The subscription check runs once the first frame is on its way.
    QPointer<HomePageView> self(this);
    // Queued, so it runs from the event loop after the constructor has returned. With an action
    // set, the overlay is left for that action to remove; without one it goes right away.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || !self->isValid()) return;
            if (afterFirstFrame())
                afterFirstFrame()(self);
            else
                self->setLoading(false);
        },
        Qt::QueuedConnection);
}

HomePageView::~HomePageView()
{
    m_disposed = true;
}

int HomePageView::indexOf(PageLabel label) const
{
    for (int i = 0; i < int(m_slots.size()); ++i)
        if (m_slots[i]->item.label == label) return i;
    return -1;
}

void HomePageView::syncSlots(const NavigationItems &items)
{
    // The shown page is remembered by label, since its index may differ in the new list. With A,
    // B, C and C shown, a new list of C, A gives index 0 and drops B.
    const std::optional<PageLabel> shown =
        m_index >= 0 && m_index < count() ? std::optional(m_slots[m_index]->item.label) : std::nullopt;
    // A slide under way refers to the old indices, so it is ended before they change.
    if (m_animation->isAnimating()) finishSwitch();
    std::vector<std::unique_ptr<Slot>> next;
    for (const NavigationItem &item : items) {
        std::unique_ptr<Slot> slot;
        for (auto &old : m_slots) {
            if (old && old->item.label == item.label) {
                // Moving a slot out leaves a null behind, so the slots still set after the loop
                // are those whose item has gone.
                slot = std::move(old);
                break;
            }
        }
        if (!slot) slot = std::make_unique<Slot>();
        // A slot carried over takes the new item too, while a page already built stays as it is.
        slot->item = item;
        next.push_back(std::move(slot));
    }
    QList<QPointer<PageStack>> gone;
    for (auto &old : m_slots)
        if (old && old->stack) gone << old->stack;
    m_slots = std::move(next);
    // If the shown item has gone this is -1, and the updatePageController() call that follows in
    // the listener picks a page.
    m_index = shown ? indexOf(*shown) : -1;
    m_leaving = -1;
    place();
    for (const QPointer<PageStack> &stack : gone) {
        // Done after the new slots and index are in place, because the focus is handed to the page
        // found through them.
        handFocusOn(stack);
        discardWidget(stack);
    }
}

void HomePageView::ensureBuilt(Slot &slot)
{
    // Pages are built on first showing only; later calls find the stack and return.
    if (slot.stack) return;
    slot.stack = new PageStack(this);
    slot.stack->setPassThrough(m_mobile);
    QWidget *page = slot.item.builder ? slot.item.builder() : nullptr;
    if (!page) page = new QWidget;
    slot.page = page;
    slot.stack->setRoot(page);
    slot.stack->hide();
    // A new child widget lies above its older siblings, so the overlay has to be lifted over it
    // again.
    m_overlay->raise();
}

void HomePageView::setMobile(bool mobile)
{
    m_mobile = mobile;
    for (auto &slot : m_slots)
        if (slot->stack) slot->stack->setPassThrough(mobile);
}

void HomePageView::toPage(PageLabel label, bool skipAnimation)
{
    if (!isValid()) return;
    const int index = indexOf(label);
    if (index < 0) return;
    // Slides only when the setting is on, the window is narrow and the caller did not ask to skip
    // it.
    const bool animate = appSettingProvider.read().isAnimateToPage && isMobileViewProvider.read() && !skipAnimation;
    showIndex(index, animate);
}

void HomePageView::updatePageController()
{
    const int index = indexOf(currentPageLabelProvider.read());
    // A label missing from the items leaves the shown page alone; the first page is used only when
    // none is shown.
    if (index >= 0)
        showIndex(index, false);
    else if (m_index < 0 || m_index >= count())
        showIndex(0, false);
}

bool HomePageView::isAnimating() const
{
    return m_animation->isAnimating();
}

QWidget *HomePageView::pageAt(int index) const
{
    if (index < 0 || index >= count()) return nullptr;
    return m_slots[index]->page;
}

PageStack *HomePageView::currentNavigator() const
{
    // With no page built, the answer is the stack found from the parent widget.
    if (m_index < 0 || m_index >= count() || !m_slots[m_index]->stack) return PageStack::of(parentWidget());
    return PageStack::of(m_slots[m_index]->stack);
}

void HomePageView::showIndex(int index, bool animate)
{
    if (index < 0 || index >= count()) return;
    // Ending the running slide settles the page it was leaving. Otherwise m_leaving would be
    // overwritten below and a page that is not kept would never be discarded.
    if (m_animation->isAnimating()) finishSwitch();
    if (index == m_index) {
        place();
        return;
    }
    m_leaving = m_index;
    m_index = index;
    ensureBuilt(*m_slots[index]);
    if (animate && m_leaving >= 0 && m_leaving < count()) {
        m_animation->setValue(0);
        m_animation->forward();
        // Comes after forward(), because place() asks the controller whether a slide is running.
        place();
    } else {
        finishSwitch();
    }
    // Sent when the switch begins, so during a slide the old page is still partly in view.
    Q_EMIT currentIndexChanged(m_index);
}

void HomePageView::finishSwitch()
{
    // Stopped first, so that place() at the end sees no slide and hides the old page.
    m_animation->stop();
    if (m_leaving >= 0 && m_leaving < count() && m_leaving != m_index) {
        Slot &old = *m_slots[m_leaving];
        handFocusOn(old.stack);
        // A page that is not kept goes when it is no longer shown.
        if (!old.item.keep && old.stack) {
            discardWidget(old.stack);
            // Cleared by hand at once, as ensureBuilt() goes by this pointer to decide whether a
            // new page is needed.
            old.stack = nullptr;
            old.page = nullptr;
        }
    }
    m_leaving = -1;
    place();
}

void HomePageView::handFocusOn(QWidget *leaving)
{
    // The focus in a page that goes (the page tab was pressed by a screen
    // reader, the focus stayed in the page) moves once, straight to the
    // shown page's first control: hidden with the page, it would walk
    // through the next Tab stop; deleted with it, the window kept none.
    const QWidget *focus = QApplication::focusWidget();
    if (!leaving || !focus || !leaving->isAncestorOf(focus)) return;
    if (m_index < 0 || m_index >= count() || !m_slots[m_index]->stack) return;
    PageStack *shown = m_slots[m_index]->stack;
    // In a switch without a slide place() has not yet run, so the new page may still be hidden,
    // and a hidden page cannot take the focus.
    if (!shown->isVisible()) {
        shown->setGeometry(rect());
        shown->show();
    }
    focusFirstTabStop(shown);
}

void HomePageView::place()
{
    const bool sliding = m_animation->isAnimating() && m_leaving >= 0;
    const double t = sliding ? curves::easeOut(m_animation->value()) : 1.0;
    // Going to a higher index, the new page comes from the right. At width 400 and t = 0.25 it
    // stands at 300 and the old one at -100; going back, the signs are reversed.
    const int dir = m_index > m_leaving ? 1 : -1;
    for (int i = 0; i < count(); ++i) {
        PageStack *stack = m_slots[i]->stack;
        if (!stack) continue;
        // Set for the leaving page as soon as the switch starts, even while it is still sliding
        // out.
        stack->setProperty(pagenav::kOutOfViewProperty, i != m_index);
        if (i == m_index) {
            stack->setGeometry(rect().translated(sliding ? int(dir * width() * (1 - t)) : 0, 0));
            stack->show();
        } else if (sliding && i == m_leaving) {
            stack->setGeometry(rect().translated(int(-dir * width() * t), 0));
            stack->show();
        } else {
            stack->hide();
        }
    }
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

void HomePageView::setLoading(bool loading)
{
    m_loading = loading;
    m_overlay->setVisible(loading);
    if (loading) m_overlay->raise();
}

void HomePageView::resizeEvent(QResizeEvent *)
{
    // During a slide this also recomputes both offsets for the new width.
    place();
}

// --- HomePage -------------------------------------------------------------------------

void HomePage::setAfterFirstFrame(std::function<void(HomePageView *)> action)
{
    // Must be set before a view's queued first call runs; a later change reaches only views whose
    // call is still to come.
    afterFirstFrame() = std::move(action);
}

HomePage::HomePage(QWidget *parent) : QWidget(parent), m_surfaceFade(new AnimationController(kSurfaceFadeMs, this))
{
    m_surfaceTo = Theme::colors(this).surface;
    m_surfaceFrom = m_surfaceTo;
    // Starting at the end value with both colours equal means no fade when the page opens.
    m_surfaceFade->setValue(1.0);
    connect(m_surfaceFade, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&Theme::instance(), &Theme::changed, this, [this] { followSurface(); });
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_view = new HomePageView;
    m_bar = new HomeBottomBar;
    column->addWidget(m_view, 1);
    column->addWidget(m_bar);

    auto *sidebar = new AppSidebarContainer(content);
    m_sidebar = sidebar;
    QPointer<HomePage> self(this);
    m_guard = new CommonPopScope([self](QWidget *) { return homeBack(self); }, sidebar);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_guard);

    navigationStateProvider.listen(this, [this](const NavigationState &) { refresh(); });
    // Fills the bar from the present state; the listener takes care of later changes.
    refresh();
}

void HomePage::refresh()
{
    const NavigationState nav = navigationStateProvider.read();
    const bool mobile = nav.viewMode == ViewMode::mobile;
    m_bar->setVisible(mobile);
    // While hidden the bar keeps its old items, and is brought up to date by the refresh that
    // shows it again.
    if (mobile) m_bar->setState(nav.navigationItems, nav.currentIndex);
    update();
}

void HomePage::handleBack()
{
    m_guard->handleBackRequest();
}

void HomePage::followSurface()
{
    const QColor target = Theme::colors(this).surface;
    // Compared with the colour being faded to, so a theme change that leaves the surface alone
    // does not restart a running fade.
    if (target == m_surfaceTo) return;
    // From what is on screen now, so a switch back mid-way does not jump.
    m_surfaceFrom = surfaceColor();
    // Set only after surfaceColor() was read, since that mixes the old start and end colours.
    m_surfaceTo = target;
    m_surfaceFade->forwardFrom(0.0);
}

QColor HomePage::surfaceColor() const
{
    const double t = m_surfaceFade->value();
    // At the end the exact target is returned; before that each channel is mixed, so one going
    // from 0.2 to 0.8 is at 0.5 halfway.
    if (t >= 1.0) return m_surfaceTo;
    return QColor::fromRgbF(float(curves::lerp(m_surfaceFrom.redF(), m_surfaceTo.redF(), t)),
                            float(curves::lerp(m_surfaceFrom.greenF(), m_surfaceTo.greenF(), t)),
                            float(curves::lerp(m_surfaceFrom.blueF(), m_surfaceTo.blueF(), t)),
                            float(curves::lerp(m_surfaceFrom.alphaF(), m_surfaceTo.alphaF(), t)));
}

void HomePage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), surfaceColor());
}
