/*
 * Draws and runs the side navigation of the wide layout. A provider change leads to rebuild(),
 * which reads the state afresh, hands it to the rail and places the parts by hand in relayout().
 * The rail paints its entries and finds the clicked one through the same entryRect(), while a
 * child widget per entry carries the keyboard focus and the accessible state. Choosing an entry
 * emits destinationSelected, which the container turns into a page change; the highlight follows
 * when the new navigation state comes back through rebuild().
 */
#include "manager/app_sidebar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_controller.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "widgets/animation.h"
#include "widgets/scroll_behavior.h"
#include "widgets/theme.h"

using namespace sidebarsize;

QString navigationLabel(const NavigationItem &item)
{
    // Both choices are lookup keys, so a profile's description is translated too.
    const QString key = item.label == PageLabel::profile && item.description ? *item.description
                                                                              : enums::name(item.label);
    return AppLocalizations::lookup(key);
}

namespace {

// The label button: three lines.
class MenuButton final : public QAbstractButton {
public:
    explicit MenuButton(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto &colors = Theme::colors(this);
        if (underMouse() || isDown()) {
            QColor hover = colors.onSurfaceVariant;
            hover.setAlphaF(isDown() ? 0.12 : 0.08);
            p.setPen(Qt::NoPen);
            p.setBrush(hover);
            p.drawEllipse(rect());
        }
        QPen pen(colors.onSurfaceVariant, 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // The lines are centred in the 40 pixel button: y runs from 14 to 26 around 20, and x from
        // 11 to 29 around 20.
        for (int y : {14, 20, 26}) p.drawLine(QPointF(11, y), QPointF(29, y));
        if (hasFocus()) accessible::paintFocusRing(p, this, QRectF(rect()), width() / 2.0);
    }
    // paintEvent() asks underMouse(), so entering and leaving must each cause a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

} // namespace

// AppIcon ------------------------------------------------------------------------------

AppIcon::AppIcon(QWidget *parent) : QWidget(parent), m_icon(QStringLiteral(":/assets/images/icon.png"))
{
    setFixedSize(sizeHint());
}

QSize AppIcon::sizeHint() const
{
    // The tile is the icon plus its padding on both sides: 34 + 2 * 8 = 50 pixels square.
    return QSize(kAppIcon + 2 * kAppIconPadding, kAppIcon + 2 * kAppIconPadding);
}

void AppIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::colors(this).surfaceContainerHighest);
    p.drawRoundedRect(QRectF(rect()), kAppIconRadius, kAppIconRadius);
    // Moved up by one pixel: the artwork sits a little low.
    p.drawPixmap(QRect(kAppIconPadding, kAppIconPadding - 1, kAppIcon, kAppIcon), m_icon);
}

// NavigationRailEntry ------------------------------------------------------------------

NavigationRailEntry::NavigationRailEntry(NavigationRail *rail, int index)
    : QWidget(rail), m_rail(rail), m_index(index)
{
    // The entry lies over the part of the rail that shows it. Letting the pointer through leaves
    // clicks to the rail's mouseReleaseEvent().
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QString NavigationRailEntry::accessibleText() const
{
    const NavigationItems &items = m_rail->items();
    // setState() replaces the items before it deletes surplus entries, so an entry's index can
    // briefly lie past the end of the list.
    return m_index < items.size() ? navigationLabel(items[m_index]) : QString();
}

void NavigationRailEntry::addAccessibleState(QAccessible::State &s) const
{
    s.selectable = true;
    s.selected = m_rail->currentIndex() == m_index;
    s.focusable = true;
    s.focused = hasFocus();
}

void NavigationRailEntry::focusInEvent(QFocusEvent *e)
{
    // The focus ring is painted by the rail, not by this widget, so the rail has to be repainted.
    m_rail->update();
    QWidget::focusInEvent(e);
}

void NavigationRailEntry::focusOutEvent(QFocusEvent *e)
{
    m_rail->update();
    // Left by Tab or a click elsewhere: coming back starts on the current
    // page's entry (not when the window only lost the activation).
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason && !m_rail->focusWithin())
        m_rail->setFocusEntry(m_rail->currentIndex());
    QWidget::focusOutEvent(e);
}

// Activation by assistive technology takes the same signal as a click or Enter. False tells the
// caller that the entry no longer has an item.
bool NavigationRailEntry::activate()
{
    if (m_index >= m_rail->count()) return false;
    Q_EMIT m_rail->destinationSelected(m_index);
    return true;
}

// NavigationRail -----------------------------------------------------------------------

QString navigationListName()
{
    // Without loaded localizations the name is empty, because appLocalizations() is asked only
    // once current() is set.
    return AppLocalizations::current() ? appLocalizations().navigation() : QString();
}

NavigationRail::NavigationRail(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Keyboard: Tab reaches the rail, the arrows move between entries and
    // Enter or Space opens one. The focus is on the entry itself (the
    // rail's focus proxy, the one entry that is a Tab stop), so a screen
    // reader is told of the entry alone, never of the list as well.
    setFocusPolicy(Qt::StrongFocus);
}

// Entries are matched to items by position and reused: going from four items to three deletes just
// the last entry. An entry holds no text of its own and reads its item through its index, so the
// kept ones need no update.
void NavigationRail::setState(const NavigationItems &items, int currentIndex, bool showLabel)
{
    const int before = m_current;
    // Read before the entries change, since deleting the focused entry would take the focus out of
    // the rail.
    const bool within = focusWithin();
    m_items = items;
    m_current = currentIndex;
    m_showLabel = showLabel;
    while (m_entries.size() > m_items.size()) {
        NavigationRailEntry *gone = m_entries.takeLast();
        // The focus proxy is taken off an entry before its deletion; setFocusEntry() below names a
        // new one if an entry is left.
        if (focusProxy() == gone) setFocusProxy(nullptr);
        delete gone;
    }
    while (m_entries.size() < m_items.size()) {
        auto *entry = new NavigationRailEntry(this, int(m_entries.size()));
        // A child created under a parent that is already visible stays hidden until it is shown.
        entry->show();
        m_entries.append(entry);
    }
    placeEntries();
    if (before != m_current) {
        // The previous index may belong to an entry that was just deleted, hence the range check
        // against the new list.
        if (before >= 0 && before < m_entries.size()) accessible::notifyStateChanged(m_entries[before], false);
        if (m_current >= 0 && m_current < m_entries.size()) accessible::notifyStateChanged(m_entries[m_current], false);
    }
    // While the user is in the rail the keys stay at their position, clamped to the new count;
    // otherwise they start at the current page.
    setFocusEntry(within ? m_focus : currentIndex);
    // The size hint depends on the number of items and on the labels, so the scroll area must ask
    // for it again.
    updateGeometry();
    update();
}

void NavigationRail::placeEntries()
{
    for (int i = 0; i < m_entries.size(); ++i) m_entries[i]->setGeometry(entryRect(i));
}

void NavigationRail::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    placeEntries();
}

bool NavigationRail::focusWithin() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || m_entries.contains(focus));
}

// Moves the keyboard position without opening a page. The index is clamped, so the arrow keys stop
// at the ends instead of wrapping: with four entries, Down on entry 3 asks for 4 and stays on 3.
// With no items m_focus is 0 and no entry is touched.
void NavigationRail::setFocusEntry(int index)
{
    const bool within = focusWithin();
    m_focus = m_items.isEmpty() ? 0 : std::clamp(index, 0, int(m_items.size()) - 1);
    if (m_focus < m_entries.size()) {
        NavigationRailEntry *entry = m_entries[m_focus];
        for (NavigationRailEntry *e : std::as_const(m_entries)) e->setFocusPolicy(e == entry ? Qt::TabFocus : Qt::NoFocus);
        if (focusProxy() != entry) setFocusProxy(entry);
        // The real focus moves along only if it was in the rail already; a state change must not
        // pull it away from another widget.
        if (within && !entry->hasFocus()) entry->setFocus(Qt::OtherFocusReason);
    }
    update();
}

// The focus is on an entry, which does not handle keys itself, so Qt passes the press up to the
// rail as its parent.
void NavigationRail::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Up: setFocusEntry(m_focus - 1); return;
    case Qt::Key_Down: setFocusEntry(m_focus + 1); return;
    case Qt::Key_Home: setFocusEntry(0); return;
    case Qt::Key_End: setFocusEntry(int(m_items.size()) - 1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!m_items.isEmpty()) Q_EMIT destinationSelected(m_focus);
        return;
    default: QWidget::keyPressEvent(e);
    }
}

// Without labels an entry is 48 + 2 * 8 = 64 pixels high. With labels it grows by the gap of 4 and
// one line of the label font, so a font change alters it too.
int NavigationRail::entryHeight() const
{
    int h = kIndicator + 2 * kEntryPadding;
    if (m_showLabel) h += kLabelGap + QFontMetrics(Theme::text(this).labelMedium.font()).height();
    return h;
}

QSize NavigationRail::sizeHint() const
{
    return QSize(kRailWidth, entryHeight() * int(m_items.size()));
}

QSize NavigationRail::minimumSizeHint() const
{
    // The scroll area fits the rail to its viewport but not below this size. Equal to the size
    // hint, it makes a low window scroll rather than cut entries off.
    return sizeHint();
}

QRect NavigationRail::entryRect(int index) const
{
    const int h = entryHeight();
    // With a height of 600 and four entries of 64, top is (600 - 256) / 2 = 172 and entry 2 starts
    // at 300. The lower bound of 0 keeps the first entry inside the rail when the entries are
    // taller than it.
    const int top = std::max(0, (height() - h * int(m_items.size())) / 2);
    return QRect(0, top + index * h, width(), h);
}

void NavigationRail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &colors = Theme::colors(this);
    const QFont labelFont = Theme::text(this).labelMedium.font();
    for (int i = 0; i < int(m_items.size()); ++i) {
        const QRect r = entryRect(i);
        const bool selected = i == m_current;
        const QRectF indicator((r.width() - kIndicator) / 2.0, r.top() + kEntryPadding, kIndicator, kIndicator);
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(colors.secondaryContainer);
            p.drawEllipse(indicator);
        }
        // hasFocus() follows the focus proxy, so it is true for the rail while its entry has the
        // focus.
        if (hasFocus() && i == m_focus) {
            p.setPen(QPen(colors.primary, 2));
            p.setBrush(Qt::NoBrush);
            // The ring lies 3 pixels outside the 48 pixel circle and still fits into the entry's
            // padding of 8.
            p.drawEllipse(indicator.adjusted(-3, -3, 3, 3));
        }
        const int iconSize = selected ? kSelectedIcon : kIcon;
        const QRect iconRect(int(indicator.center().x() - iconSize / 2.0), int(indicator.center().y() - iconSize / 2.0),
                             iconSize, iconSize);
        p.setPen(selected ? colors.onSecondaryContainer : colors.onSurfaceVariant);
        m_items[i].icon.paint(&p, iconRect);
        if (m_showLabel) {
            p.setFont(labelFont);
            p.setPen(selected ? colors.onSurface : colors.onSurfaceVariant);
            // The bottom of a QRectF is its true edge, so the label starts 8 + 48 + 4 = 60 pixels
            // below the top of the entry.
            const QRect label(0, int(indicator.bottom()) + kLabelGap, r.width(), QFontMetrics(labelFont).height());
            p.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                       QFontMetrics(labelFont).elidedText(navigationLabel(m_items[i]), Qt::ElideRight, r.width() - 4));
        }
    }
}

void NavigationRail::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return;
    // The rectangles span the full width and touch each other, so a click beside an icon counts
    // too. Above and below the group nothing is hit.
    for (int i = 0; i < int(m_items.size()); ++i)
        if (entryRect(i).contains(e->position().toPoint())) {
            Q_EMIT destinationSelected(i);
            return;
        }
}

// VerticalLoadingBar -------------------------------------------------------------------

VerticalLoadingBar::VerticalLoadingBar(QWidget *parent)
    : QWidget(parent), m_animation(new AnimationController(1800, this))
{
    setFixedWidth(kLoadingWidth);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_animation, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    // Runs only while the bar is on screen (the controller watches it).
    m_animation->repeat();
}

void VerticalLoadingBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const auto &colors = Theme::colors(this);
    p.fillRect(rect(), colors.secondaryContainer);
    // A segment running down the track, growing then shrinking.
    const double t = m_animation->value();
    // The segment grows from the top until t = 1/3, where it covers half of the track, slides down
    // at that length until 2/3, then shrinks into the bottom. At t = 0.5 it spans 0.25 to 0.75. It
    // is empty at both 0 and 1, so the repeat shows no jump.
    const double head = std::min(1.0, t * 1.5);
    const double tail = std::max(0.0, t * 1.5 - 0.5);
    p.fillRect(QRectF(0, tail * height(), width(), (head - tail) * height()), colors.primary);
}

// AppSidebarContainer ------------------------------------------------------------------

AppSidebarContainer::AppSidebarContainer(QWidget *child, QWidget *parent)
    : QWidget(parent), m_child(child), m_content(new QWidget(this)), m_sidebar(new QWidget(this)),
      m_scroll(new QScrollArea), m_rail(new NavigationRail), m_labelButton(new MenuButton),
      m_loading(new VerticalLoadingBar(this))
{
    if (m_child) m_child->setParent(m_content);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll area takes ownership of the rail, which was created without a parent.
    m_scroll->setWidget(m_rail);
    const auto nameControls = [this] {
        m_labelButton->setAccessibleName(AppLocalizations::lookup(QStringLiteral("action_view")));
        m_rail->retranslate();
    };
    nameControls();
    // The accessible names are stored texts, unlike the painted labels, so they have to be set
    // again for each language.
    connect(l10n::LocaleNotifier::instance(), &l10n::LocaleNotifier::localeChanged, this, nameControls);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns the background fill on. With it off, the colour
    // that the container paints behind the side bar shows through.
    m_rail->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(m_sidebar);
    column->setContentsMargins(0, kTopGap, 0, kBottomGap);
    column->setSpacing(0);
    column->addWidget(new AppIcon, 0, Qt::AlignHCenter);
    column->addSpacing(kIconGap);
    // The stretch of 1 gives the list all the height left over, which keeps the label button at
    // the bottom.
    column->addWidget(HiddenBarScrollBehavior().apply(m_scroll, Qt::Vertical), 1);
    column->addSpacing(kBottomGap);
    column->addWidget(m_labelButton, 0, Qt::AlignHCenter);
    // relayout() relies on this fixed width: even when it asks for a width of 0 the side bar stays
    // 80 wide, so width() is right again on the return to the wide layout.
    m_sidebar->setFixedWidth(kRailWidth);

    connect(m_rail, &NavigationRail::destinationSelected, this, [this](int index) {
        // The index is checked against the container's own copy of the items, which rebuild() sets
        // together with the rail's.
        if (index < 0 || index >= m_items.size()) return;
        if (auto *c = ShellController::current()) c->toPage(m_items[index].label);
    });
    // A click changes only the setting; the listener below then brings the new value to the rail.
    // The cast is needed because the member is kept as a plain QWidget.
    connect(static_cast<QAbstractButton *>(m_labelButton), &QAbstractButton::clicked, this, [] {
        appSettingProvider.update(
            [](const AppSettingProps &s) { return s.with(&AppSettingProps::showLabel, !s.showLabel); });
    });

    // The labels are looked up while painting.
    connect(l10n::LocaleNotifier::instance(), &l10n::LocaleNotifier::localeChanged, m_rail,
            qOverload<>(&QWidget::update));
    navigationStateProvider.listen(this, [this](const NavigationState &) { rebuild(); });
    appSettingProvider.listen(this, [this](const AppSettingProps &) { rebuild(); });
    loadingProvider.listen(this, [this](bool) { rebuild(); });
    isMobileViewProvider.listen(this, [this](bool) { rebuild(); });
    // Sets the first state without waiting for a provider to change.
    rebuild();
}

void AppSidebarContainer::rebuild()
{
    const NavigationState nav = navigationStateProvider.read();
    // Set before relayout() and update(), since both the placing and the painting depend on it.
    m_mobile = nav.viewMode == ViewMode::mobile;
    m_items = nav.navigationItems;
    m_rail->setState(nav.navigationItems, nav.currentIndex, appSettingProvider.read().showLabel);
    m_sidebar->setVisible(!m_mobile);
    m_loading->setVisible(!m_mobile && loadingProvider.read());
    relayout();
    update();
}

void AppSidebarContainer::relayout()
{
    // In a container 1000 wide, the side bar takes 0 to 80, the loading bar the last 4 pixels of
    // that from 76, and the content the remaining 920. In the narrow layout side is 0 and the
    // content gets the full width.
    const int side = m_mobile ? 0 : m_sidebar->width();
    m_sidebar->setGeometry(0, 0, side, height());
    m_loading->setGeometry(side - kLoadingWidth, 0, kLoadingWidth, height());
    // The loading bar overlaps the side bar's right edge, so it has to be on top to be seen.
    m_loading->raise();
    m_content->setGeometry(side, 0, width() - side, height());
    // No layout manages the content widget, so its child is sized here; the QPointer is null once
    // the child has been deleted.
    if (m_child) m_child->setGeometry(m_content->rect());
    if (!m_mobile) updateSideBarWidth(m_content->width());
}

void AppSidebarContainer::updateSideBarWidth(double contentWidth)
{
    // After the current frame; what the content leaves over is the side bar.
    QPointer<AppSidebarContainer> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, contentWidth] {
            if (!self) return;
            // The content width is the one from the time of the call, while the view size is read
            // when the queued call runs: 1000 - 920 gives 80.
            sideWidthProvider.set(viewSizeProvider.read().width() - contentWidth);
        },
        Qt::QueuedConnection);
}

void AppSidebarContainer::resizeEvent(QResizeEvent *)
{
    // The container has no layout of its own, so each resize must place the parts again.
    relayout();
}

void AppSidebarContainer::paintEvent(QPaintEvent *)
{
    if (m_mobile) return;
    QPainter p(this);
    p.fillRect(m_sidebar->geometry(), Theme::colors(this).surfaceContainer);
}
