/*
 * Draws the dashboard's node card and the sheet it opens for choosing a node.
 * ProxySelector::refresh gathers groups, profile and subscription status into members that
 * paintEvent draws; tapped then opens a NodeSheet, or passes a message to the alert callback when
 * nothing is available. In the sheet, renewNodes and testLatency are coroutines that report
 * through showMessage in the strip at the bottom, and a new choice in the first group closes the
 * sheet after a short wait. Work that can outlast the sheet holds it in a QPointer and tests that
 * before touching it.
 */
#include "views/dashboard/proxy_selector.h"
#include "widgets/commerce_ui.h"

#include "common/color/contrast.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "common/node_card_logic.h"
#include "controller.h"
#include "core/core_service.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "providers/subscription_status.h"
#include "state.h"
#include "views/dashboard/dashboard_glyphs.h"
#include "views/proxies/proxies_tab_view.h"
#include "proxy_actions.h"
#include "common/timer_source.h"
#include "widgets/animation.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/circular_progress.h"
#include "widgets/curves.h"
#include "widgets/icons.h"
#include "widgets/animated_boxes.h"
#include "widgets/overlay.h"
#include "widgets/widget_texts.h"
#include "widgets/sheets.h"
#include "widgets/theme.h"
#include "widgets/themed_label.h"

namespace {

// Works on a copy, so the theme's colour stays as it was. The opacity is replaced, not multiplied.
QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// Busy and info share the blue of the default case. The colours are the same in light and dark
// themes; showMessage adapts them where they have to be read.
QColor messageColor(int kind)
{
    switch (kind) {
    case renew::success: return QColor(0xFF4CAF50);
    case renew::error: return QColor(0xFFF44336);
    default: return QColor(0xFF2196F3);
    }
}

} // namespace

// --- CaptionedButton ---------------------------------------------------------------

CaptionedButton::CaptionedButton(DashGlyph glyph, const QString &caption, bool compact, QWidget *parent)
    : QAbstractButton(parent), m_glyph(glyph), m_compact(compact)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCaption(caption);
}

// The one text serves the drawing, the accessible name and the tooltip, so the whole caption can
// still be read where the drawn one is cut. The size hint depends on it, hence updateGeometry.
void CaptionedButton::setCaption(const QString &caption)
{
    setText(caption);
    setAccessibleName(caption);
    setToolTip(caption);
    updateGeometry();
    update();
}

QSize CaptionedButton::sizeHint() const
{
    // A long caption takes a second line rather than the title's room.
    const int maxWidth = m_compact ? 84 : 96;
    const QFontMetrics fm(Theme::text(this).labelSmall.font());
    // In the compact form, a caption 100 wide gives 108, more than 84, so it gets two lines at
    // width 84. One 30 wide gives 38, stays on one line and is widened to 52.
    const int single = fm.horizontalAdvance(text()) + 8;
    const int lines = single > maxWidth ? 2 : 1;
    // Fallback fonts (CJK) draw taller lines than the caption font's own.
    return {std::clamp(single, m_compact ? 52 : 56, maxWidth), circleSide() + 4 + lines * (fm.lineSpacing() + 4)};
}

void CaptionedButton::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = circleSide();
    const QRectF circle((width() - side) / 2.0, 0, side, side);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(c.primary, underMouse() || hasFocus() ? 0.2 : 0.12));
    p.drawEllipse(circle);
    // The ring lies 1 px inside the circle because its pen is 2 wide: drawn on the edge, half of
    // it would be cut off at the top of the widget.
    if (hasFocus()) {
        p.setPen(QPen(c.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
    dashglyph::paint(p, m_glyph, circle.adjusted(side / 4.0, side / 4.0, -side / 4.0, -side / 4.0), c.primary);
    const QFont f = Theme::text(this).labelSmall.font();
    p.setFont(f);
    p.setPen(c.primary);
    const QFontMetrics fm(f);
    const QRectF box(0, side + 4, width(), height() - side - 4);
    // elidedText knows only a single line, so it is given the length of two, less one average
    // character for what wrapping leaves unused. At a width of 84 and an average of 6 that is 168
    // - 6 = 162.
    QString shown = text();
    // At most two lines; the rest cut with an ellipsis.
    if (fm.boundingRect(box.toRect(), Qt::AlignHCenter | Qt::TextWordWrap, shown).height() > 2 * fm.height())
        shown = fm.elidedText(shown, Qt::ElideRight, 2 * width() - fm.averageCharWidth());
    p.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shown);
}

// --- NodeSheet --------------------------------------------------------------------

namespace {

// The strip's icon: a mark per kind, a spinner while busy.
class MessageIcon : public QWidget {
public:
    // The spinner is a child that covers the whole icon. It is visible only for the busy kind, and
    // paintEvent draws a mark only for the others, so the two do not overlap.
    explicit MessageIcon(QWidget *parent) : QWidget(parent), m_spinner(new CircularProgress(20, 2, this))
    {
        setFixedSize(20, 20);
        m_spinner->move(0, 0);
    }
    void setKind(int kind, QColor color)
    {
        m_kind = kind;
        m_color = color;
        m_spinner->setColor(color);
        m_spinner->setVisible(kind == renew::busy);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_kind == renew::busy) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        if (m_kind == renew::success) {
            p.setPen(QPen(m_color, 1.8));
            p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
            icons::paint(p, IconGlyph::check, r.adjusted(4, 4, -4, -4), m_color);
        } else {
            icons::paint(p, m_kind == renew::error ? IconGlyph::errorOutline : IconGlyph::info, r, m_color);
        }
    }

private:
    CircularProgress *m_spinner;
    int m_kind = renew::info;
    QColor m_color;
};

// The round close button of the header.
class SheetCloseButton : public QAbstractButton {
public:
    SheetCloseButton(int side, QWidget *parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &c = Theme::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(hasFocus() ? QPen(c.primary, 2) : Qt::NoPen);
        p.setBrush(underMouse() || hasFocus() ? c.surfaceContainerHighest : c.surfaceContainerHigh);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        // The glyph keeps its proportion to the button: at 36 the inset is 11, which leaves 14; at
        // 32 it is about 9.8, which leaves about 12.4.
        const double inset = width() * 11.0 / 36.0;
        dashglyph::paint(p, DashGlyph::close, QRectF(rect()).adjusted(inset, inset, -inset, -inset), c.onSurfaceVariant);
    }
    // The fill depends on underMouse(), so entering and leaving have to ask for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

// The round icon before the title, centred in a box as tall as the
// header's buttons, so that the icon, the title and the buttons share a
// middle line.
class SheetTitleIcon : public QWidget {
public:
    SheetTitleIcon(int side, int box, QWidget *parent) : QWidget(parent), m_side(side) { setFixedSize(box, box); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &c = Theme::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.primaryContainer);
        // The circle may be smaller than its box: 32 in a box of 36 leaves 2 px on each side,
        // while 40 in 40 fills it.
        const QRectF circle((width() - m_side) / 2.0, (height() - m_side) / 2.0, m_side, m_side);
        p.drawEllipse(circle);
        const double inset = m_side * 9.0 / 40.0;
        dashglyph::paint(p, DashGlyph::explore, circle.adjusted(inset, inset, -inset, -inset), c.onPrimaryContainer);
    }

private:
    int m_side;
};

} // namespace

NodeSheet::NodeSheet(SubscriptionCheck::Hooks hooks, bool compact, QWidget *parent)
    : QWidget(parent), m_hooks(std::move(hooks)), m_compact(compact), m_barGrow(new AnimationController(nodesheet::kMessageMs, this))
{
    // The strip's text and icon colours are worked out against the sheet's surface colour, so a
    // new theme needs the present message shown again.
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        if (m_message) showMessage(m_message->text, m_message->kind);
    });
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 28, 0, 0); // room for the drag handle
    col->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(m_compact ? 12 : 16, 0, m_compact ? 8 : 12, 10);
    header->setSpacing(m_compact ? 4 : 8);
    const int row = m_compact ? 36 : 40; // the buttons' circles
    m_titleIcon = new SheetTitleIcon(m_compact ? 32 : 40, row, this);
    // The header's parts are aligned to the top, since a captioned button is taller than its
    // circle. Centred, the icon and title would sit level with the middle of circle and caption
    // together, below the middle of the circle.
    header->addWidget(m_titleIcon, 0, Qt::AlignTop);
    const int titleSize = m_compact ? 18 : 20;
    auto *title = new ThemedLabel(
        appLocalizations().nodeSelection(),
        [titleSize](const ThemeData &t) {
            TextStyle s = t.text.titleLarge.withSize(titleSize);
            s.weight = 600;
            return s;
        },
        this);
    // Beside two captioned buttons a long word gets little room: a smaller
    // size on up to two lines before it ends in "…".
    title->setElided(true);
    title->setSmallerWhenCut([](const ThemeData &t) {
        TextStyle s = t.text.titleMedium;
        s.weight = 600;
        return s;
    });
    // Keeps the buttons from squeezing the title away altogether in a narrow sheet.
    title->setMinimumWidth(40);
    title->setMinimumHeight(row);
    m_title = title;
    accessible::markTitle(title);
    header->addWidget(title, 1, Qt::AlignTop);
    auto *renew = new CaptionedButton(DashGlyph::download, appLocalizations().renewSubscription(), m_compact, this);
    auto *latency = new CaptionedButton(DashGlyph::speed, appLocalizations().latencyTest(), m_compact, this);
    auto *close = new SheetCloseButton(m_compact ? 32 : 36, this);
    // The button draws only a glyph, so its name has to be given separately.
    nameWithWidgetText(close, &WidgetTexts::close, true);
    m_renew = renew;
    m_latency = latency;
    m_close = close;
    header->addWidget(renew, 0, Qt::AlignTop);
    header->addWidget(latency, 0, Qt::AlignTop);
    header->addWidget(close, 0, Qt::AlignTop);
    col->addLayout(header);
    auto *divider = new TintBox([](const color::ColorScheme &c) { return c.outlineVariant; }, 0, this);
    divider->setFixedHeight(1);
    col->addWidget(divider);
    m_groups = new ProxiesTabView(this);
    col->addWidget(m_groups, 1);

    m_bar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(16, 12, 16, 12);
    bar->setSpacing(10);
    auto *icon = new MessageIcon(m_bar);
    m_barIcon = icon;
    // 14 px, medium; its colour is the message's (showMessage). An address
    // or token longer than the strip is broken, not cut at the edge.
    auto *barText = new ThemedLabel(QString(), [](const ThemeData &) { return TextStyle{14, 500, 0, 20}; }, m_bar);
    barText->setBreaksAnywhere(true);
    m_barText = barText;
    bar->addWidget(icon, 0, Qt::AlignVCenter);
    bar->addWidget(m_barText, 1);
    // The tint behind the strip is drawn by the sheet's own paintEvent.
    m_bar->setAutoFillBackground(false);
    // The strip is part of the layout from the start but takes no room until the first message
    // makes it grow.
    m_bar->setFixedHeight(0);
    col->addWidget(m_bar);
    connect(m_barGrow, &AnimationController::valueChanged, this, [this](double) { fitMessageBar(); });

    // The task returned is dropped and the coroutine runs on by itself, which is why it has to
    // check for itself whether the sheet still exists.
    connect(renew, &QAbstractButton::clicked, this, [this] { renewNodes(); });
    connect(latency, &QAbstractButton::clicked, this, [this] { testLatency(); });
    connect(close, &QAbstractButton::clicked, this, [this] { OverlayRoute::closeFrom(this); });

    l10n::onLanguageChange(this, [title, renew, latency] {
        title->setText(appLocalizations().nodeSelection());
        renew->setCaption(appLocalizations().renewSubscription());
        latency->setCaption(appLocalizations().latencyTest());
    });
    // What chosenChanged does with a new choice, unless another function is put here.
    m_onChosen = [this] { closeSoon(); };
    // The groups may still be empty when the sheet opens, or another may come first later, so the
    // first group is looked up on every report as well as right now.
    currentGroupsStateProvider.listen(this, [this](const GroupsState &) { watchFirstGroup(); });
    watchFirstGroup();
}

NodeSheet::~NodeSheet() = default;

void NodeSheet::watchFirstGroup()
{
    const GroupList groups = currentGroupsStateProvider.read().value;
    // An empty list leaves the present watch as it is.
    if (groups.isEmpty()) return;
    const QString first = groups.first().name;
    // The list is reported for other changes too. Starting over for the same group would take the
    // node chosen by then as the known one, and a fresh choice could go unnoticed.
    if (m_watchedGroup == first) return;
    m_watchedGroup = first;
    // The node in use now is the base line: only a different name reported later counts as a
    // choice.
    m_lastKnown = getSelectedProxyNameProvider(first).read();
    m_seen = m_lastKnown;
    // The listener is bound to this helper object, so deleting it ends the watch on the former
    // group.
    delete m_groupWatch;
    m_groupWatch = new QObject(this);
    getSelectedProxyNameProvider(first).listen(m_groupWatch, [this](const std::optional<QString> &name) {
        chosenChanged(name);
    });
}

// m_seen is the last report of any kind, m_lastKnown the last name taken as known. If A is known
// and the reports are nothing and then A again, A differs from m_seen but equals m_lastKnown, so
// the sheet stays open. A report of B would close it.
void NodeSheet::chosenChanged(const std::optional<QString> &name)
{
    const std::optional<QString> old = m_seen;
    m_seen = name;
    // While one choice waits for its timer, further reports only update m_seen, so m_onChosen is
    // not called twice for them.
    if (m_pending || !name || name->isEmpty() || name == old) return;
    if (name == m_lastKnown) return;
    m_pending = true;
    m_lastKnown = name;
    // Once the event that made the choice has finished.
    QPointer<NodeSheet> self(this);
    TimerSource::current().singleShot(0, this, [self] {
        if (!self) return;
        self->m_pending = false;
        if (self->m_onChosen) self->m_onChosen();
    });
}

void NodeSheet::closeSoon()
{
    QPointer<NodeSheet> self(this);
    TimerSource::current().singleShot(nodesheet::kCloseAfterChoiceMs, this, [self] {
        if (!self) return;
        // The route is looked up when the time is up, not before: by then the sheet may already be
        // closing by the button or in some other way.
        OverlayRoute *route = OverlayRoute::of(self);
        if (route && !route->isClosing()) route->close();
    });
}

void NodeSheet::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_scrolled) return;
    // After the first frame, once per opening.
    QPointer<NodeSheet> self(this);
    TimerSource::current().singleShot(0, this, [self] {
        if (!self || self->m_scrolled) return;
        // Set only when the timer runs. Should the sheet be shown twice before that, two timers
        // are waiting; the first one scrolls and the second finds the flag set.
        self->m_scrolled = true;
        self->m_groups->scrollToGroupSelected();
    });
}

void NodeSheet::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r(rect());
    const double radius = nodesheet::kRadius;
    // Only the top corners are rounded. The outline runs clockwise from the bottom left, hence the
    // negative sweeps, and goes 1 px past the bottom edge so that smoothing does not fade the last
    // row.
    path.moveTo(r.left(), r.bottom() + 1);
    path.lineTo(r.left(), r.top() + radius);
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(r.right() - radius, r.top());
    path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(r.right(), r.bottom() + 1);
    path.closeSubpath();
    p.fillPath(path, c.surfaceContainerLow);
    // The drag handle.
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(c.onSurfaceVariant, 0.4));
    p.drawRoundedRect(QRectF((width() - 32) / 2.0, 10, 32, 4), 2, 2);
    // Drawn here over the area of m_bar, so a new message has to repaint the sheet and not just
    // the label.
    if (m_message) {
        const QColor mc = messageColor(m_message->kind);
        const QRect bar = m_bar->geometry();
        p.fillRect(bar, alpha(mc, 0.12));
        p.setPen(QPen(alpha(mc, 0.3), 1));
        p.drawLine(bar.topLeft(), bar.topRight());
    }
}

// Runs on each step of the growth, for a later message and on a resize. Where the layout gives no
// height for the width, the size hint stands in.
void NodeSheet::fitMessageBar()
{
    // As tall as its wrapped text needs at the sheet's width, measured
    // again for every message and width: a longer message is never cut.
    const int target = m_bar->layout()->heightForWidth(width()) > 0 ? m_bar->layout()->heightForWidth(width())
                                                                   : m_bar->sizeHint().height();
    // The share of the full height reached so far: a target of 44 at an eased value of 0.5 gives
    // 22, and at 1 the whole 44. As the target is measured at each step, a message that changes
    // during the growth still ends at its own height.
    m_bar->setFixedHeight(int(std::lround(target * curves::easeInOut.transform(m_barGrow->value()))));
}

void NodeSheet::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Without a message the strip keeps its height of 0. With one, a new width can wrap the text
    // onto more or fewer lines.
    if (m_message) fitMessageBar();
}

// Replaces whatever message the strip shows. Only the first one animates the strip open; it has no
// way back to being hidden here.
void NodeSheet::showMessage(const QString &text, int kind)
{
    const bool first = !m_message;
    m_message = NodeSheetMessage{text, kind};
    const QColor c = messageColor(kind);
    // The signal colour, as dark (or light) as reading on its tinted strip
    // needs: the plain Material green or red is too faint there.
    const QColor surface = Theme::colors(this).surfaceContainerLow;
    const QColor tint = alpha(c, 0.12);
    // Mixes the tint over the surface into one opaque colour, as contrast needs a solid ground to
    // measure against. A channel of 1.0 under a tint of 0.3 gives 1.0 + (0.3 - 1.0) * 0.12 =
    // 0.916. The 0.12 has to match the one in paintEvent, or the text is fitted to a strip that is
    // not drawn.
    const QColor strip = QColor::fromRgbF(surface.redF() + (tint.redF() - surface.redF()) * tint.alphaF(),
                                          surface.greenF() + (tint.greenF() - surface.greenF()) * tint.alphaF(),
                                          surface.blueF() + (tint.blueF() - surface.blueF()) * tint.alphaF());
    m_barText->setText(text);
    QPalette pal = m_barText->palette();
    pal.setColor(QPalette::WindowText, color::readableOn(c, strip));
    m_barText->setPalette(pal);
    // The cast holds because the constructor stores a MessageIcon in m_barIcon. The icon asks for
    // a contrast of 3.0, while the text above takes the default of readableOn.
    static_cast<MessageIcon *>(m_barIcon)->setKind(kind, color::readableOn(c, strip, 3.0));
    // While the strip still grows, its next step fits the new text by itself. Once it is at rest
    // no step follows, so the height is fitted by hand.
    if (first) {
        m_barGrow->forwardFrom(0);
    } else if (!m_barGrow->isAnimating()) {
        m_barGrow->setValue(1);
        fitMessageBar();
    }
    update();
}

// The outcome is normally reported through the message callback while the renewal runs. A result
// of false means nothing was reported, and only then is the general error shown.
QCoro::Task<> NodeSheet::renewNodes()
{
    QPointer<NodeSheet> self(this);
    // Both callbacks hold the QPointer and not this, as the sheet can be closed while the renewal
    // is still waiting.
    const renew::Message message = [self](QString text, int kind) {
        if (self) self->showMessage(text, kind);
    };
    const std::function<bool()> mounted = [self] { return !self.isNull(); };
    const bool reported = co_await renew::renewSubscription(m_hooks, message, mounted);
    // After the co_await the sheet may be gone, so self is tested before showMessage uses the
    // object.
    if (!reported && self) showMessage(appLocalizations().updateNodeSubscriptionError(), renew::error);
}

QCoro::Task<> NodeSheet::testLatency()
{
    QPointer<NodeSheet> self(this);
    // The hooks are empty when the sheet was opened without a controller (see
    // ProxySelector::tapped); the button then does nothing.
    if (!m_hooks.currentGroups || !m_hooks.delayTest) co_return;
    const Result<GroupList> shown = m_hooks.currentGroups();
    if (shown.isError() || shown.data->isEmpty()) co_return;
    const GroupList groups = *shown.data;
    const std::optional<QString> current =
        globalState().hasAppController() ? globalState().appController()->getCurrentGroupName() : std::nullopt;
    // The first group is the fallback. With groups A and B, a current name of B tests B; no
    // current name, or one that matches neither, tests A.
    Group chosen = groups.first();
    for (const Group &g : groups)
        if (current && g.name == *current) chosen = g;
    // The busy message stays until one of the results below replaces it, so every way out after
    // this point with the sheet still open has to show one.
    showMessage(appLocalizations().testingNodeLatency(), renew::busy);
    const Result<Unit> tested = co_await m_hooks.delayTest(chosen.all, chosen.testUrl);
    // Comes before anything else that uses the object, since the sheet can be closed during the
    // test.
    if (!self) co_return;
    // Refused when no core could measure: nothing was tested. A core that
    // froze during the test left only timeouts, which say nothing of the nodes.
    if (tested.isError() && tested.message == kCoreNoAnswer)
        showMessage(appLocalizations().nodeTestCoreNotAnswering(), renew::error);
    else if (tested.isError())
        showMessage(appLocalizations().nodeTestCoreDisconnected(), renew::error);
    else
        showMessage(appLocalizations().nodeTestCompleted(), renew::success);
}

NodeSheet *openNodeSheet(QWidget *context, SubscriptionCheck::Hooks hooks)
{
    // Decided once, from the window's width at opening, and handed to the constructor. A window of
    // exactly the limit is not compact.
    const bool compact = context->window()->width() < nodecard::kCompactBelowWidth;
    auto *sheet = new NodeSheet(std::move(hooks), compact);
    showSnapSheet(context, sheet, {nodesheet::kSmallest, nodesheet::kInitial, nodesheet::kLargest}, nodesheet::kInitial,
                  nodesheet::kTransitionMs);
    return sheet;
}

// --- ProxySelector --------------------------------------------------------------

ProxySelector::ProxySelector(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { tapped(); });
    // Four providers, one reaction: refresh reads everything anew and ignores the value reported,
    // so the order in which they report does not matter.
    auto again = [this](const auto &) { refresh(); };
    currentGroupsStateProvider.listen(this, again);
    groupsProvider.listen(this, again);
    profilesProvider.listen(this, again);
    subscriptionStatusProvider.listen(this, again);
    refresh();
}

// Works out all that the card shows and whether it can open the sheet. paintEvent and tapped rely
// on the members set here, so a new source of data needs a listener that leads back to this
// method.
void ProxySelector::refresh()
{
    QStringList names;
    for (const Group &g : currentGroupsStateProvider.read().value) names.append(g.name);
    const std::optional<QString> main = nodecard::mainGroup(names);
    m_hasNodes = nodecard::hasNodes(main, groupsProvider.read());
    const std::optional<Profile> data = getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId);
    const SubscriptionStatus status = subscriptionStatusProvider.read();
    // Any one of the three is enough: a group, a profile with an address, or a valid status. A
    // status that is not valid therefore does not block the card by itself.
    m_available = !names.isEmpty() || (data && !data->url.isEmpty()) || status.isValid;

    // The second test is for the first call: with no main group, main and m_main are both empty
    // and equal, yet the helper object has still to be made. Deleting it ends the watch on the
    // former group.
    if (main != m_main || !m_watch) {
        m_main = main;
        delete m_watch;
        m_watch = new QObject(this);
        if (m_main) {
            getSelectedProxyNameProvider(*m_main).listen(m_watch, [this](const auto &) { refresh(); });
        }
    }
    std::optional<QString> chosen;
    // Read after m_main is brought up to date, so that the node belongs to the group now watched.
    if (m_main) chosen = getSelectedProxyNameProvider(*m_main).read();

    switch (nodecard::labelKind(m_hasNodes, m_available)) {
    case nodecard::LabelKind::statusMessage:
        m_label = status.message.value_or(appLocalizations().invalidSubscription());
        break;
    case nodecard::LabelKind::chosenNode:
        // A main group with nodes but without a chosen one shows "no nodes available" rather than
        // a blank line.
        m_label = chosen && !chosen->isEmpty() ? *chosen : appLocalizations().noNodesAvailable();
        break;
    case nodecard::LabelKind::clickToUpdate: m_label = appLocalizations().clickToUpdateNodes(); break;
    }
    std::optional<DelayQuery> query;
    // A delay is looked up only for a node that the label really names. chosen can be set only
    // when m_main is, so *m_main holds a value in the loop.
    if (m_hasNodes && m_available && chosen && !chosen->isEmpty()) {
        std::optional<QString> testUrl;
        for (const Group &g : groupsProvider.read())
            if (g.name == *m_main) testUrl = g.testUrl.value_or(QString());
        query = DelayQuery{*chosen, testUrl};
    }
    // One listener for the node shown, made again only when the node or
    // its test address changes.
    if (query != m_delayQuery) {
        m_delayQuery = query;
        delete m_delayWatch;
        m_delayWatch = nullptr;
        if (query) {
            m_delayWatch = new QObject(this);
            // Only repaints: neither the label nor the size depends on the delay, so a full
            // refresh is not needed.
            getDelayProvider(*query).listen(m_delayWatch, [this](const std::optional<int> &delay) {
                m_delay = delay;
                update();
            });
        }
    }
    // Read on each refresh and not left to the listener, so a new node shows its known delay at
    // once; without a query the old figure goes away.
    m_delay = query ? getDelayProvider(*query).read() : std::nullopt;
    // The label is painted and not set as the button's text, so a screen reader learns the node
    // only from here.
    setAccessibleName(appLocalizations().nodeSelection() + QStringLiteral(": ") + m_label);
    updateGeometry();
    update();
}

void ProxySelector::tapped()
{
    if (m_available) {
        // A function set here takes the place of the built-in sheet.
        if (m_openSheet) {
            m_openSheet();
            return;
        }
        // Without a controller the hooks stay empty; the sheet still opens and lists the groups.
        SubscriptionCheck::Hooks hooks;
        if (globalState().hasAppController())
            hooks = SubscriptionCheck::fromController(*globalState().appController());
        openNodeSheet(this, hooks);
        return;
    }
    // Reached only when refresh found no group, no profile address and no valid status. The
    // status's own message goes first, and without an alert callback the press has no effect.
    const QString text = subscriptionStatusProvider.read().message.value_or(appLocalizations().planError());
    if (m_alert) m_alert(text);
}

namespace {

// The card's sizes, a little smaller when compact.
struct NodeCardMetrics {
    int height;
    double inset;
    double icon;
    // From the edge of the circle to the globe in it: 36 - 2 * 8 leaves a globe of 20, and 30 - 2
    // * 7 one of 16 in the compact form.
    double glyphInset;
    double gap;
    TextStyle caption;
    TextStyle label;
    TextStyle pill;
    double pillHeight;
};

NodeCardMetrics nodeCardMetrics(const QWidget *w, bool compact)
{
    const TextTheme &t = Theme::text(w);
    // The values go by the order of the struct's fields, so a field added there needs its value at
    // the same place in both rows.
    if (compact) return {56, 10, 30, 7, 10, t.labelSmall, t.titleSmall.withSize(t.titleSmall.size - 1), t.labelSmall, 20};
    return {64, 12, 36, 8, 12, t.labelMedium, t.titleSmall, t.labelMedium, 22};
}

} // namespace

// Goes by the window's width, not the card's own. The early return matters: the new height can
// resize the card and lead back here through resizeEvent, and an unchanged state ends that.
void ProxySelector::updateCompact()
{
    const bool compact = window()->width() < nodecard::kCompactBelowWidth;
    if (compact == m_compact) return;
    m_compact = compact;
    updateGeometry();
    update();
}

void ProxySelector::resizeEvent(QResizeEvent *e)
{
    QAbstractButton::resizeEvent(e);
    // A change of the window's width reaches the card as its own resize.
    updateCompact();
}

void ProxySelector::showEvent(QShowEvent *e)
{
    QAbstractButton::showEvent(e);
    // The card may have come into its window without being resized there, so the width is checked
    // again on showing.
    updateCompact();
}

QSize ProxySelector::sizeHint() const
{
    return {300, nodeCardMetrics(this, m_compact).height};
}

void ProxySelector::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    const NodeCardMetrics m = nodeCardMetrics(this, m_compact);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = m_available ? c.primary : c.outline;
    // Leaves room for the 2 px pen of the focused state, which would otherwise be cut at the
    // edges.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(alpha(accent, hasFocus() ? 0.9 : 0.35), hasFocus() ? 2 : 1));
    p.setBrush(alpha(accent, underMouse() ? 0.08 : 0.04));
    p.drawRoundedRect(r, 14, 14);

    const QRectF circle(m.inset, (height() - m.icon) / 2, m.icon, m.icon);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(accent, 0.14));
    p.drawEllipse(circle);
    dashglyph::paint(p, DashGlyph::globe, circle.adjusted(m.glyphInset, m.glyphInset, -m.glyphInset, -m.glyphInset), accent);

    // The right limit of what is still free: the arrow takes its part, then the pill, and the
    // texts get the rest. At a width of 300 in the larger form it starts at 288 and falls to 266
    // after the arrow. A pill text 40 wide makes a pill of 56, from 210, so the limit becomes 202.
    // The texts start at 12 + 36 + 12 = 60 and have 142.
    double right = width() - m.inset;
    // Arrow.
    p.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double ay = height() / 2.0;
    p.drawPolyline(QPolygonF({QPointF(right - 10, ay - 6), QPointF(right - 4, ay), QPointF(right - 10, ay + 6)}));
    right -= 22;
    // Delay pill.
    if (m_delay) {
        // A delay for which delayColor gives no colour gets no pill, and the texts keep its room.
        if (const std::optional<QColor> color = nodecard::delayColor(*m_delay)) {
            const QString text = QString::number(*m_delay) + QStringLiteral("ms");
            const QFont f = m.pill.font();
            p.setFont(f);
            const int w = QFontMetrics(f).horizontalAdvance(text) + (m_compact ? 12 : 16);
            const QRectF pill(right - w, ay - m.pillHeight / 2, w, m.pillHeight);
            p.setPen(QPen(alpha(*color, 0.3), 1));
            p.setBrush(alpha(*color, 0.12));
            p.drawRoundedRect(pill, m.pillHeight / 2, m.pillHeight / 2);
            // The pill's own colour can be too faint for small figures, so the text takes a shade
            // that can be read on the surface.
            p.setPen(color::readableOn(*color, Theme::colors(this).surfaceContainerLow));
            p.drawText(pill, Qt::AlignCenter, text);
            right = pill.left() - 8;
        }
    }
    const double textX = circle.right() + m.gap;
    p.setFont(m.caption.font());
    p.setPen(c.onSurfaceVariant);
    // The caption ends 2 px above the card's middle and the node's name starts at it, so the pair
    // keeps its place in both heights.
    p.drawText(QRectF(textX, ay - 20, right - textX, 18), Qt::AlignLeft | Qt::AlignVCenter,
               appLocalizations().nodeSelection());
    const QFont body = m.label.font();
    p.setFont(body);
    p.setPen(m_available ? c.onSurface : c.outline);
    // Cut to the room left by the pill, so a long name ends in an ellipsis instead of running
    // under it.
    const QString shown = QFontMetrics(body).elidedText(m_label, Qt::ElideRight, int(right - textX));
    p.drawText(QRectF(textX, ay, right - textX, 20), Qt::AlignLeft | Qt::AlignVCenter, shown);
}
