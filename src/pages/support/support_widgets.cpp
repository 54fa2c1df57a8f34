/*
 * Supplies the boxes, pictures, frames and helpers that support pages are assembled from. Colours
 * are held as functions of the theme and evaluated while painting, so a theme change needs only a
 * repaint. ClickableBox draws its hover layer and focus ring over TintedBox's painting and turns
 * mouse, key and accessibility input into one activated() signal. NetworkPicture goes from loading
 * to loaded or failed and paints by that state. The factory functions return widgets without a
 * parent, for the caller to place.
 */
#include "pages/support/support_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QShortcut>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <cmath>
#include <QVBoxLayout>

#include "common/color/contrast.h"
#include "common/color_ext.h"
#include "common/network_image_cache.h"
#include "l10n/locale_notifier.h"
#include "manager/status_manager.h"
#include "widgets/accessible.h"
#include "widgets/animated_boxes.h"
#include "widgets/rich_content.h"
#include "widgets/sheets.h"
#include "widgets/scroll_behavior.h"

namespace supportui {

TintedBox::TintedBox(ColorOf fill, double radius, Corners corners, QWidget *parent)
    : QWidget(parent), m_fill(std::move(fill)), m_radius(radius), m_corners(corners), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(12, 12, 12, 12);
    m_layout->setSpacing(8);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void TintedBox::setFill(ColorOf fill)
{
    m_fill = std::move(fill);
    update();
}

void TintedBox::setBorder(ColorOf border)
{
    m_border = std::move(border);
    update();
}

// Swaps only the shadow's share of the layout margins, so margins set earlier by the caller
// survive. If the shadow needs 4 pixels on a side, a margin of 12 becomes 16 and returns to 12
// once that share is gone. Margins set after this call replace the shadow's room too. A negative
// elevation counts as 0.
void TintedBox::setElevation(int elevation)
{
    const QMargins before = shadowMargins(m_elevation);
    m_elevation = std::max(0, elevation);
    const QMargins after = shadowMargins(m_elevation);
    m_layout->setContentsMargins(m_layout->contentsMargins() - before + after);
    update();
}

QRect TintedBox::boxRect() const
{
    return rect().marginsRemoved(shadowMargins(m_elevation));
}

void TintedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = Theme::of(this);
    const QRectF box(boxRect());
    // The fill is drawn below; the shadow alone here.
    if (m_elevation > 0) paintElevatedCard(p, box, m_radius, m_elevation, Qt::transparent);
    // The half-pixel inset centres the one-pixel border on pixel centres: in a box 100 wide the
    // path runs from 0.5 to 99.5, and the pen stays inside the box.
    const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    const double rad = m_corners == Corners::none ? 0 : m_radius;
    path.addRoundedRect(r, rad, rad);
    // A rectangle over the opposite half squares the corners that are not to be rounded: for top,
    // it covers the lower half.
    if (m_corners == Corners::top) path.addRect(r.adjusted(0, r.height() / 2, 0, 0));
    if (m_corners == Corners::bottom) path.addRect(r.adjusted(0, 0, 0, -r.height() / 2));
    // The winding rule must be set before simplified(): under the default odd-even rule the
    // overlap of the two shapes would become a hole. Simplifying merges them, so the border does
    // not trace the inner edges.
    path.setFillRule(Qt::WindingFill);
    path = path.simplified();
    if (m_fill) p.fillPath(path, m_fill(theme));
    if (m_border) {
        p.setPen(QPen(m_border(theme), 1));
        p.drawPath(path);
    }
}

// A translucent fill has no contrast of its own, so it is blended over the surface first; without
// a fill the surface itself counts.
QColor TintedBox::drawnFill(const ThemeData &theme) const
{
    return m_fill ? colorext::over(m_fill(theme), theme.colors.surface) : theme.colors.surface;
}

ClickableBox::ClickableBox(ColorOf fill, double radius, QWidget *parent)
    : TintedBox(std::move(fill), radius, Corners::all, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void ClickableBox::paintEvent(QPaintEvent *e)
{
    // The base class ends its own painter before returning, which it must, since a widget takes
    // one active painter at a time.
    TintedBox::paintEvent(e);
    const ThemeData &theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (underMouse() || m_pressed) {
        QColor overlay = theme.colors.onSurface;
        overlay.setAlphaF(m_pressed ? 0.10 : 0.05);
        QPainterPath path;
        path.addRoundedRect(r, 12, 12);
        p.fillPath(path, overlay);
    }
    if (hasFocus()) {
        // On a tint the primary hardly shows (a notice's header): the ring
        // takes the text's colour there, as on a filled button.
        const QColor primary = theme.colors.primary;
        // Measured against the blended fill: a ratio of 3 gives the ring the text colour, a ratio
        // of 5 keeps the primary.
        const bool clear = color::contrastRatio(primary, drawnFill(theme)) >= 4.5;
        accessible::paintFocusRing(p, this, QRectF(rect()), 12, clear ? primary : theme.colors.onSurface);
    }
}

void ClickableBox::mousePressEvent(QMouseEvent *)
{
    m_pressed = true;
    update();
}

void ClickableBox::mouseReleaseEvent(QMouseEvent *e)
{
    // The pressed state is cleared before the signal, because a slot may replace this box, as the
    // notice cards do. Releasing outside the box cancels the click.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    if (wasPressed && rect().contains(e->position().toPoint())) Q_EMIT activated();
}

void ClickableBox::addAccessibleState(QAccessible::State &s) const
{
    // Without a value the box is a plain button and reports neither expanded nor collapsed.
    if (!m_expanded) return;
    s.expandable = true;
    s.expanded = *m_expanded;
    s.collapsed = !*m_expanded;
}

bool ClickableBox::activate()
{
    Q_EMIT activated();
    return true;
}

void ClickableBox::keyPressEvent(QKeyEvent *e)
{
    if (accessible::isActivationKey(e->key()) && activate()) return;
    // Other keys reach QWidget's handler, which ignores them so that they travel on to the parent.
    TintedBox::keyPressEvent(e);
}

NetworkPicture::NetworkPicture(const QString &address, double radius, int failGlyphSize, bool spinner, QWidget *parent)
    : QWidget(parent), m_address(address), m_radius(radius), m_failGlyph(failGlyphSize)
{
    // Set before the address check, because a picture that fails right here is painted with them
    // too.
    m_failColor = [](const ThemeData &t) { return t.colors.onSurfaceVariant; };
    m_failFill = [](const ThemeData &t) { return t.colors.surfaceContainer; };
    const QUrl url(address);
    if (!NetworkImageCache::isLoadable(url)) {
        // An address that cannot be loaded fails at once and never emits settled(), so a user of
        // that signal has to look at state() first.
        m_state = State::failed;
        return;
    }
    if (spinner) {
        auto *ring = new CommonCircleLoading(this);
        ring->setFixedSize(20, 20);
        m_spinner = ring;
    }
    QPointer<NetworkPicture> self(this);
    NetworkImageCache::instance().load(url, this, [self](const ImageLoad &load) {
        // The widget may be gone when the load ends; the members are reached only through this
        // pointer.
        if (!self) return;
        self->m_state = load.ok() ? State::loaded : State::failed;
        self->m_image = load.image;
        if (self->m_spinner) {
            self->m_spinner->deleteLater();
            self->m_spinner = nullptr;
        }
        self->update();
        Q_EMIT self->settled();
    }, {}, QSize(1600, 1600));
}

void NetworkPicture::paintEvent(QPaintEvent *)
{
    // Centred on each paint, so the spinner follows size changes: in a width of 200 it sits at x =
    // 90.
    if (m_spinner) m_spinner->move((width() - 20) / 2, (height() - 20) / 2);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.setClipPath(clip);
    const ThemeData &theme = Theme::of(this);
    if (m_state == State::loaded && !m_image.isNull()) {
        // Cover: scale to fill and crop the overflow, centred.
        const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                           scaled.height());
        p.drawImage(target, m_image);
    } else if (m_state == State::failed) {
        if (m_failFill) p.fillPath(clip, m_failFill(theme));
        // The glyph shrinks with the box: a size of 48 becomes 30 in a box 30 high.
        const int g = std::min({m_failGlyph, width(), height()});
        icons::paint(p, IconGlyph::imageNotSupported, QRectF((width() - g) / 2.0, (height() - g) / 2.0, g, g),
                     m_failColor(theme));
    }
}

AdaptiveSheetScaffold *pageFrame(SheetType type, QWidget *body, std::function<QString()> title, QList<QWidget *> actions)
{
    return new AdaptiveSheetScaffold(type, body, std::move(title), std::move(actions));
}

void notify(const QWidget *context, const QString &text, NoticeKind kind)
{
    StatusManager::showNotifier(context, text, CommonMessage::kDurationMs, kind);
}

void addRefreshShortcut(QWidget *page, std::function<void()> refresh)
{
    for (const QKeySequence &key : {QKeySequence(QKeySequence::Refresh), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto *shortcut = new QShortcut(key, page);
        // The keys work only while the page or one of its children has the focus, so pages open
        // side by side do not trigger each other.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, page, refresh);
    }
}

namespace {

// Keeps a text browser at its document's height. It is a child of the view, so the raw pointer
// lives as long as the filter needs it.
class SupportFitFilter : public QObject {
public:
    SupportFitFilter(QTextBrowser *view) : QObject(view), m_view(view) {}
    void fit()
    {
        // Rounded up so that the last line is not cut: a document of 120.3 with a frame of 1 gives
        // 121 + 2 = 123.
        const int h = int(std::ceil(m_view->document()->size().height())) + 2 * m_view->frameWidth();
        // Setting the height only when it differs ends the cycle in which each resize asks for
        // another fit.
        if (m_view->height() != h) m_view->setFixedHeight(std::max(h, 1));
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The filter sees the resize before the view does. Queuing the fit lets the view lay its
        // text out for the new width first; false passes the event on.
        if (e->type() == QEvent::Resize) QMetaObject::invokeMethod(this, [this] { fit(); }, Qt::QueuedConnection);
        return false;
    }

private:
    QTextBrowser *m_view;
};

} // namespace

QScrollArea *scrollArea(QWidget *content, std::function<QString()> name)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(scroll);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAccessibleName(name());
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget() turns the content's background filling on, so it has to be turned off after that
    // call.
    content->setAutoFillBackground(false);
    // The name is moved into the handler only here, after its first use above.
    l10n::onLanguageChange(scroll, [scroll, name = std::move(name)] { scroll->setAccessibleName(name()); });
    return scroll;
}

void fitToContent(QTextBrowser *view)
{
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *filter = new SupportFitFilter(view);
    view->installEventFilter(filter);
    // A document that outgrows the view changes the scroll range even though the bar is hidden.
    QObject::connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, filter, [filter] { filter->fit(); });
    // A document that shrinks leaves the range at zero: the view says so itself.
    if (auto *rich = qobject_cast<RichContentView *>(view))
        QObject::connect(rich, &RichContentView::documentHeightChanged, filter, [filter] { filter->fit(); });
    filter->fit();
}

QWidget *chip(const QString &text, ColorOf fill, ColorOf textColor, std::optional<IconGlyph> glyph)
{
    auto *box = new TintedBox(std::move(fill), 12);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    box->contentLayout()->setContentsMargins(10, 4, 10, 4);
    box->contentLayout()->addLayout(row);
    if (glyph) row->addWidget(new GlyphLabel(*glyph, 14, textColor));
    row->addWidget(new ThemedLabel(text, [textColor](const ThemeData &t) {
        return t.text.labelMedium.withColor(textColor(t));
    }));
    // Keeps the chip no wider than its text and glyph when a row has room to spare.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

} // namespace supportui
