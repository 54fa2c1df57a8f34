/*
 * Shows content above a window as a side sheet, a bottom sheet, a sheet with snap heights or a
 * sliding page, and frames such content with a title bar. The entry points choose a form, partly
 * by view mode, wrap the content in a route, give the route the caller's theme, push it on the
 * window's overlay host and return its result. From then on the route's animation value drives
 * layoutContent(), which turns it into the content's geometry. Drags on the two kinds of bottom
 * sheet change an offset or an extent that feeds the same geometry, and on release the sheet
 * either closes or comes to rest.
 */
#include "widgets/sheets.h"
#include "widgets/themed_label.h"

#include "l10n/locale_notifier.h"

#include "widgets/buttons.h"
#include "widgets/scaffold.h"
#include "widgets/theme.h"
#include "widgets/widget_texts.h"

#include <QLabel>
#include <algorithm>
#include <cmath>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

std::function<ViewMode()> &viewModeSource()
{
    // Empty until setViewModeSource() fills it; while empty, currentViewMode() falls back to the
    // window's width.
    static std::function<ViewMode()> source;
    return source;
}

void captureTheme(QWidget *route, QWidget *context)
{
    // Content on the window's host looks as it would at the caller.
    const ThemeData &theme = Theme::of(context);
    // Compared by address: only a caller under a theme object other than the application's gets an
    // override, so the other routes are not pinned to one theme.
    if (&theme != &Theme::application()) Theme::setOverride(route, theme);
}

int contentHeightFor(QWidget *content, int width)
{
    // Content that wraps is measured at the width it will really get, since its size hint may
    // assume another width and give the wrong number of lines.
    return content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
}

// The side sheet's surface: the content at full height.
class SideSheetPanel : public QWidget {
public:
    explicit SideSheetPanel(QWidget *content)
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The layout has no margins, so this fill shows wherever the content leaves its own
        // background unpainted.
        p.fillRect(rect(), Theme::colors(this).surface);
    }
};

} // namespace

ViewMode currentViewMode(QWidget *w)
{
    if (viewModeSource()) return viewModeSource()();
    // The width is that of the whole window, not of w, so a narrow widget in a wide window does
    // not count as mobile.
    return viewModeForWidth(w->window()->width());
}

void setViewModeSource(std::function<ViewMode()> source)
{
    viewModeSource() = std::move(source);
}

// ModalSideSheetRoute -----------------------------------------------------------------

ModalSideSheetRoute::ModalSideSheetRoute(QWidget *content, int maxWidth, bool blur, bool isScrollControlled)
    : OverlayRoute(sidesheet::kForwardMs, sidesheet::kReverseMs), m_maxWidth(maxWidth),
      m_isScrollControlled(isScrollControlled)
{
    setBarrier(QColor(0, 0, 0, sidesheet::kBarrierAlpha), true, blur);
    setBarrierCurve(curves::ease);
    m_panel = new SideSheetPanel(content);
    setContent(m_panel);
}

double ModalSideSheetRoute::moveInFraction() const
{
    // Reads the animation itself, which is why layoutContent() can leave its own argument unused.
    return curves::sideSheetMove(animation()->value());
}

QRect ModalSideSheetRoute::contentRect() const
{
    return m_panel ? m_panel->geometry() : QRect();
}

void ModalSideSheetRoute::layoutContent(double)
{
    if (!m_panel) return;
    // The panel takes its whole maximum width, whatever the content's own
    // hint: pages shrunk to their hint cut their titles and scroll
    // sideways. A window narrower than that gives its own width.
    const int w = std::min(m_maxWidth, width());
    // The panel slides in from the right edge. In a window 1000 wide with a panel of 400, a
    // fraction of 0 puts x at 1000 (out of view), 0.25 at 900 and 1 at 600. The width stays the
    // same throughout, so the content is not laid out again at new widths while it moves.
    const int x = width() - int(std::lround(w * moveInFraction()));
    const QRect area = availableRect();
    m_panel->setGeometry(x, area.top(), w, area.height());
}

// BottomSheetRoute ---------------------------------------------------------------------

BottomSheetRoute::BottomSheetRoute(QWidget *content, bool isScrollControlled)
    : OverlayRoute(bottomsheet::kForwardMs, bottomsheet::kReverseMs), m_isScrollControlled(isScrollControlled)
{
    setBarrier(QColor(0, 0, 0, bottomsheet::kBarrierAlpha), true, false);
    setContent(content);
}

QRect BottomSheetRoute::panelRect(double t) const
{
    QWidget *c = content();
    if (!c) return {};
    // The width is fixed first because the content's height may depend on it.
    const int w = std::min(width(), bottomsheet::kMaxWidth);
    const int available = availableRect().height();
    // A scroll-controlled sheet may fill the available height; others stop at a fixed share of it,
    // and shorter content keeps its own height in both cases.
    const int maxH = m_isScrollControlled ? available : int(available * bottomsheet::kHeightRatio);
    const int h = std::clamp(contentHeightFor(c, w), 0, maxH);
    // The sheet rises from the bottom edge, and a drag pushes it down again. With a height of 800
    // and a sheet of 300, an eased 0.5 gives y = 650, and a drag of 40 makes that 690.
    const int y = height() - int(std::lround(h * curves::decelerate(t))) + m_dragOffset;
    return QRect((width() - w) / 2, y, w, h);
}

QRect BottomSheetRoute::contentRect() const
{
    return content() ? content()->geometry() : QRect();
}

void BottomSheetRoute::layoutContent(double t)
{
    if (content()) content()->setGeometry(panelRect(t));
}

void BottomSheetRoute::mousePressEvent(QMouseEvent *e)
{
    OverlayRoute::mousePressEvent(e);
    // A drag begins only on the sheet, not on the barrier around it. Child widgets that accept the
    // press keep it, so this sees just the presses they pass on.
    if (contentRect().contains(e->position().toPoint())) {
        m_dragging = true;
        m_dragStart = int(e->position().y());
        m_dragOffset = 0;
    }
}

void BottomSheetRoute::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragging) return;
    // Kept at 0 or more: dragging up past the starting point does not lift the sheet off the
    // bottom edge.
    m_dragOffset = std::max(0, int(e->position().y()) - m_dragStart);
    layoutContent(animation()->value());
}

void BottomSheetRoute::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_dragging) {
        m_dragging = false;
        const int h = contentRect().height();
        // Judged before the offset is cleared below. The pull must exceed a share of the sheet's
        // current height, so a tall sheet needs a longer one; a sheet without height is not
        // dismissed this way.
        const bool dismiss = h > 0 && m_dragOffset > h * bottomsheet::kDismissFraction;
        m_dragOffset = 0;
        if (dismiss) {
            close();
        } else {
            // With the offset back at 0 this returns the sheet to its resting place in one step,
            // without an animation.
            layoutContent(animation()->value());
        }
        // A release that ends a drag stops here and does not reach the base class.
        e->accept();
        return;
    }
    OverlayRoute::mouseReleaseEvent(e);
}

// SnapSheetRoute ------------------------------------------------------------------------

std::optional<double> snapsheet::settle(double extent, const QList<double> &snaps)
{
    // An empty result tells the caller to close the sheet. This check also has to precede
    // min_element and first(), which need at least one entry.
    if (snaps.isEmpty()) return std::nullopt;
    const double smallest = *std::min_element(snaps.begin(), snaps.end());
    // The limit lies somewhat below the smallest snap, so a sheet pulled only a little under it
    // returns to it instead of closing.
    if (extent < smallest * (1.0 - kDismissFraction)) return std::nullopt;
    double best = snaps.first();
    // Finds the nearest snap; the list need not be sorted. With snaps 0.5 and 1.0, an extent of
    // 0.8 goes to 1.0. At 0.75 both are equally near, and the strict comparison keeps the one
    // listed first, 0.5.
    for (double s : snaps)
        if (std::abs(s - extent) < std::abs(best - extent)) best = s;
    return best;
}

SnapSheetRoute::SnapSheetRoute(QWidget *content, QList<double> snaps, double initial, int transitionMs)
    : OverlayRoute(transitionMs, transitionMs), m_snaps(std::move(snaps)), m_extent(initial),
      m_settle(new AnimationController(snapsheet::kSettleMs, this))
{
    setBarrier(QColor(0, 0, 0, bottomsheet::kBarrierAlpha), true, false);
    setContent(content);
    m_settle->setHost(this);
    // This animation changes the extent, a fraction of the route's height, while the route's own
    // animation slides the sheet in and out. The last step takes m_to itself, so the sheet rests
    // on the snap exactly and not on a rounded neighbour. From 0.8 to 0.5, an eased 0.5 gives
    // 0.65.
    connect(m_settle, &AnimationController::valueChanged, this, [this](double v) {
        m_extent = v >= 1.0 ? m_to : m_from + (m_to - m_from) * curves::decelerate(v);
        relayout();
    });
}

void SnapSheetRoute::settleTo(double extent)
{
    // Starts from the extent now shown, so the sheet does not jump when the finger lets go between
    // two snaps.
    m_from = m_extent;
    m_to = extent;
    m_settle->forwardFrom(0);
}

QRect SnapSheetRoute::panelRect(double t) const
{
    const int w = std::min(width(), bottomsheet::kMaxWidth);
    const int available = availableRect().height();
    // The fraction is of the full height, but the result is capped at the available part. With a
    // height of 800 and 760 available, 0.5 gives 400 and 1.0 gives 760.
    const int h = std::clamp(int(std::lround(height() * std::max(0.0, m_extent))), 0, available);
    const int y = height() - int(std::lround(h * curves::decelerate(t)));
    return QRect((width() - w) / 2, y, w, h);
}

QRect SnapSheetRoute::contentRect() const
{
    return content() ? content()->geometry() : QRect();
}

void SnapSheetRoute::layoutContent(double t)
{
    if (content()) content()->setGeometry(panelRect(t));
}

void SnapSheetRoute::mousePressEvent(QMouseEvent *e)
{
    OverlayRoute::mousePressEvent(e);
    if (contentRect().contains(e->position().toPoint())) {
        // A settle still running would go on writing m_extent against the drag. It is stopped
        // before the extent is read, so the drag takes over from where the sheet stands.
        m_settle->stop();
        m_dragging = true;
        m_dragStartY = int(e->position().y());
        m_dragStartExtent = m_extent;
    }
}

void SnapSheetRoute::mouseMoveEvent(QMouseEvent *e)
{
    // The height is a divisor below, so a route without height ignores the move.
    if (!m_dragging || height() <= 0) return;
    const double largest = m_snaps.isEmpty() ? 1.0 : *std::max_element(m_snaps.begin(), m_snaps.end());
    // Upward movement is positive. At a height of 800, going from y = 600 to 400 adds 200 / 800 =
    // 0.25, so a sheet that began at 0.5 now stands at 0.75.
    const double moved = (m_dragStartY - e->position().y()) / double(height());
    // Measured from the start of the drag and not from the last move, so a pointer that overshoots
    // the largest snap must come back by the same amount before the sheet shrinks.
    m_extent = std::clamp(m_dragStartExtent + moved, 0.0, largest);
    relayout();
}

void SnapSheetRoute::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_dragging) {
        OverlayRoute::mouseReleaseEvent(e);
        return;
    }
    m_dragging = false;
    e->accept();
    const std::optional<double> target = snapsheet::settle(m_extent, m_snaps);
    // No target means pulled below the limit, or no snaps at all; both close the sheet.
    if (!target) {
        close();
        return;
    }
    settleTo(*target);
}

RouteResult showSnapSheet(QWidget *context, QWidget *content, QList<double> snaps, double initial, int transitionMs)
{
    auto *route = new SnapSheetRoute(content, std::move(snaps), initial, transitionMs);
    // The theme is set before the push, so the route already has it when the host takes it over.
    captureTheme(route, context);
    OverlayHost::of(context)->push(route);
    return route->result();
}

// PageRoute ---------------------------------------------------------------------------

PageRoute::PageRoute(QWidget *content) : OverlayRoute(pageroute::kForwardMs, pageroute::kReverseMs)
{
    setBarrier(Qt::transparent, false, false);
    setContent(content);
}

void PageRoute::layoutContent(double t)
{
    if (!content()) return;
    // Comes in from the right at full width. For a width of 400, an eased 0 gives x = 400, 0.75
    // gives 100 and 1 gives 0.
    const int x = int(std::lround(width() * (1.0 - curves::fastOutSlowIn(t))));
    const QRect area = availableRect();
    content()->setGeometry(x, area.top(), width(), area.height());
}

void PageRoute::paintEvent(QPaintEvent *e)
{
    OverlayRoute::paintEvent(e);
}

// Entry points --------------------------------------------------------------------------

RouteResult showModalSideSheet(QWidget *context, std::function<QWidget *()> builder, int maxWidth, bool blur,
                               bool isScrollControlled, bool)
{
    // One host per window serves as both the nearest and the root stack.
    auto *route = new ModalSideSheetRoute(builder(), maxWidth, blur, isScrollControlled);
    captureTheme(route, context);
    OverlayHost::of(context)->push(route);
    return route->result();
}

RouteResult pushPage(QWidget *context, QWidget *page)
{
    auto *route = new PageRoute(page);
    captureTheme(route, context);
    OverlayHost::of(context)->push(route);
    return route->result();
}

RouteResult showSheet(QWidget *context, SheetBuilder builder, SheetProps props)
{
    if (currentViewMode(context) == ViewMode::mobile) {
        // The builder is told which form was chosen, so the content can frame itself to match.
        auto *route = new BottomSheetRoute(builder(context, SheetType::bottomSheet), props.isScrollControlled);
        captureTheme(route, context);
        OverlayHost::of(context)->push(route);
        return route->result();
    }
    // Capturing by reference holds because showModalSideSheet() calls the builder before it
    // returns and does not keep it.
    return showModalSideSheet(
        context, [&] { return builder(context, SheetType::sideSheet); }, sidesheet::kDefaultMaxWidth, true,
        props.isScrollControlled);
}

RouteResult showExtend(QWidget *context, SheetBuilder builder, ExtendProps props)
{
    // Unlike showSheet(), the mobile form here is a full page, and the width and blur in props
    // have no effect on it.
    if (currentViewMode(context) == ViewMode::mobile) return pushPage(context, builder(context, SheetType::page));
    return showModalSideSheet(
        context, [&] { return builder(context, SheetType::sideSheet); },
        props.maxWidth.value_or(sidesheet::kDefaultMaxWidth), props.blur, false, true);
}

// AdaptiveSheetScaffold ----------------------------------------------------------------

AdaptiveSheetScaffold::AdaptiveSheetScaffold(SheetType type, QWidget *body, const QString &title,
                                             QList<QWidget *> actions, QWidget *parent)
    : QWidget(parent), m_type(type)
{
    m_bar = new AppBar;
    auto *titleLabel = new ThemedLabel(title, [](const ThemeData &t) { return t.text.titleLarge; });
    m_titleLabel = titleLabel;
    titleLabel->setTextFormat(Qt::PlainText);
    // A long title ends in "…" before the bar's actions.
    titleLabel->setElided(true);

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    if (type == SheetType::bottomSheet) {
        m_bar->setBackground(Qt::transparent);
        m_bar->setTitle(titleLabel, actions.isEmpty());
        m_bar->setActions(genActions(actions));
        // Leaves room for the handle that paintEvent() draws; the bar begins right at the handle's
        // lower edge, matching handleRect().
        l->addSpacing(bottomsheet::kHandleTop + bottomsheet::kHandleHeight);
        auto *barBox = new QWidget(this);
        auto *bl = new QVBoxLayout(barBox);
        bl->setContentsMargins(bottomsheet::kBarPadding, 0, bottomsheet::kBarPadding, 0);
        bl->addWidget(m_bar);
        l->addWidget(barBox);
        if (body) l->addWidget(body, 1);
        // The sheet's height comes from this widget's own height, so vertically it asks for what
        // its content prefers; the other forms fill the height they are given.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return;
    }

    m_bar->setTitle(titleLabel, false);
    QList<QWidget *> barActions = actions;
    // A page always gets a back button. A side sheet gets one only when it has actions of its own;
    // without them a close button takes their place.
    const bool implyBack = type == SheetType::page || !actions.isEmpty();
    if (implyBack) {
        auto *back = new IconButton(IconGlyph::arrowBack);
        nameWithWidgetText(back, &WidgetTexts::back, true);
        connect(back, &QAbstractButton::clicked, this, [this] {
            // The route is looked up at the click, because this widget is built before any route
            // contains it.
            if (OverlayRoute *r = OverlayRoute::of(this)) r->handleBack();
        });
        m_back = back;
        m_bar->setLeading(back);
    } else {
        auto *close = new IconButton(IconGlyph::close);
        nameWithWidgetText(close, &WidgetTexts::close, true);
        connect(close, &QAbstractButton::clicked, this, [this] { OverlayRoute::closeFrom(this); });
        m_close = close;
        // Replaces nothing: this branch is reached only when the caller passed no actions.
        barActions = {close};
    }
    m_bar->setActions(genActions(barActions));
    // No colour of its own: the bar shows the frame below it, which paints
    // the surface colour of the theme in force.
    CommonScaffold::Config config;
    config.appBar = m_bar;
    auto *frame = new CommonScaffold(body, config, this);
    l->addWidget(frame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

AdaptiveSheetScaffold::AdaptiveSheetScaffold(SheetType type, QWidget *body, std::function<QString()> title,
                                             QList<QWidget *> actions, QWidget *parent)
    : AdaptiveSheetScaffold(type, body, title(), std::move(actions), parent)
{
    // The delegated constructor has already called title() for the first text, so moving it here
    // is in order. The function is kept and called again at each language change, so what it
    // captures must live as long as that.
    l10n::onLanguageChange(this, [this, title = std::move(title)] { m_titleLabel->setText(title()); });
}

QRect AdaptiveSheetScaffold::handleRect() const
{
    // Only the bottom sheet has a handle; the other forms give an empty rectangle.
    if (m_type != SheetType::bottomSheet) return {};
    return QRect((width() - bottomsheet::kHandleWidth) / 2, bottomsheet::kHandleTop, bottomsheet::kHandleWidth,
                 bottomsheet::kHandleHeight);
}

void AdaptiveSheetScaffold::paintEvent(QPaintEvent *)
{
    // The other forms are painted by the scaffold inside them.
    if (m_type != SheetType::bottomSheet) return;
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Rounded top corners, square bottom ones.
    const QRectF r = rect();
    const double rad = bottomsheet::kRadius;
    QPainterPath path;
    path.moveTo(r.left(), r.bottom() + 1);
    path.lineTo(r.left(), r.top() + rad);
    // Angles count counter-clockwise from three o'clock, so starting at 180 with a sweep of -90
    // runs clockwise from the left edge up to the top edge. The second arc does the same from the
    // top to the right edge.
    path.arcTo(QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 180, -90);
    path.lineTo(r.right() + 1 - rad, r.top());
    path.arcTo(QRectF(r.right() + 1 - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -90);
    path.lineTo(r.right() + 1, r.bottom() + 1);
    path.closeSubpath();
    p.fillPath(path, c.surface);
    p.setPen(Qt::NoPen);
    // A theme that leaves the variant colour unset still gets a visible handle, in the main text
    // colour.
    p.setBrush(c.onSurfaceVariant.isValid() ? c.onSurfaceVariant : c.onSurface);
    p.drawRoundedRect(QRectF(handleRect()), bottomsheet::kHandleRadius, bottomsheet::kHandleRadius);
}
