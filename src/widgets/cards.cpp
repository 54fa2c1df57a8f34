/*
 * Implements the self-painted building blocks of the interface: cards, chips, dialogs, labels and
 * small wrappers. Card and chip input, from mouse or keyboard, ends in one stored callback, and a
 * card's selection passes through refresh(), which recolours its children by palette. A dialog
 * takes its size from the window it is shown in and recomputes it in relayoutBox() when that
 * window or its content changes. The emoji label lays out text in which one letter stands for each
 * emoji, then draws cached pictures over those letters, so measuring and painting must share the
 * same layout code.
 */
#include "widgets/cards.h"

#include "common/color_ext.h"
#include "common/timer_source.h"
#include "widgets/animated_boxes.h"
#include "widgets/buttons.h"
#include "widgets/overlay.h"
#include "widgets/theme_follow.h"
#include "widgets/scroll_behavior.h"
#include "widgets/wrap_row.h"

#include <QLabel>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QFontMetricsF>
#include <QPixmap>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

using namespace cardsize;

namespace {

// A rectangle with continuous (superellipse-like) corners: the corner
// curve starts further out than a circular arc and eases into the sides.
QPainterPath continuousRect(const QRectF &r, double radius)
{
    QPainterPath path;
    // Corners may not take more than half of the shorter side, so a large radius turns into a pill
    // shape and opposite corners do not overlap.
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) {
        path.addRect(r);
        return path;
    }
    const double k = 1.28; // how far the curve reaches along each side
    // The reach is capped a second time because k stretches it. For radius 16 in 200 × 60 it is
    // 20.48; in 200 × 30 the radius drops to 15, the reach would be 19.2, and it is held at 15,
    // where the curves of two corners just meet.
    const double e = std::min(radius * k, std::min(r.width(), r.height()) / 2);
    const double c = e * 0.45;
    path.moveTo(r.left() + e, r.top());
    path.lineTo(r.right() - e, r.top());
    path.cubicTo(r.right() - c, r.top(), r.right(), r.top() + c, r.right(), r.top() + e);
    path.lineTo(r.right(), r.bottom() - e);
    path.cubicTo(r.right(), r.bottom() - c, r.right() - c, r.bottom(), r.right() - e, r.bottom());
    path.lineTo(r.left() + e, r.bottom());
    path.cubicTo(r.left() + c, r.bottom(), r.left(), r.bottom() - c, r.left(), r.bottom() - e);
    path.lineTo(r.left(), r.top() + e);
    path.cubicTo(r.left(), r.top() + c, r.left() + c, r.top(), r.left() + e, r.top());
    path.closeSubpath();
    return path;
}

int lineHeight(const TextStyle &s)
{
    // Rounded up, so a fractional scaled height does not cut off the bottom of a line.
    return int(std::ceil(s.height * Theme::textScale()));
}

QHBoxLayout *row(QWidget *w, const QMargins &m = {}, int spacing = 0)
{
    // The layout belongs to w. Margins and spacing are set explicitly because a new layout
    // otherwise takes them from the widget style.
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(m);
    l->setSpacing(spacing);
    return l;
}

} // namespace

QMargins baseInfoEdgeInsets()
{
    // Computed on the first call and kept until the program ends: ap() is read just once, and a
    // later change in its result does not show here.
    static const QMargins m = [] {
        const int h = int(std::lround(ap(kBaseInsetH)));
        const int v = int(std::lround(ap(kBaseInsetV)));
        return QMargins(h, v, h, v);
    }();
    return m;
}

int titleSmallHeight()
{
    return lineHeight(Theme::application().text.titleSmall);
}

// TooltipText -------------------------------------------------------------------

TooltipText::TooltipText(const QString &text, const TextStyle &style, QWidget *parent)
    : QWidget(parent), m_text(text), m_style(style)
{
    // The width may give way to the layout, the height stays that of one line.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TooltipText::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void TooltipText::setStyle(const TextStyle &style)
{
    m_style = style;
    updateGeometry();
    update();
}

int TooltipText::textWidth() const
{
    return QFontMetrics(m_style.font()).horizontalAdvance(m_text);
}

bool TooltipText::needsTooltip(double textWidth, double available)
{
    // A measure that is not a number counts as fitting. So does an exact fit: 120 in 120 is shown
    // whole, 121 in 120 is cut and gets a tooltip.
    if (std::isnan(textWidth) || std::isnan(available)) return false;
    return textWidth > available;
}

QSize TooltipText::sizeHint() const
{
    return QSize(textWidth(), lineHeight(m_style));
}

QSize TooltipText::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout squeeze the label below its text, which is when
    // shownText() starts to cut.
    return QSize(0, lineHeight(m_style));
}

void TooltipText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(m_style.font());
    // A style without a colour takes the palette's, which is how a label inside a CommonCard picks
    // up the colour that refresh() puts on the card.
    p.setPen(m_style.color.isValid() ? m_style.color : palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

void TooltipText::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    update();
}

QString TooltipText::shownText() const
{
    // Cut only when the measured text does not fit, so the cut and the
    // tooltip always agree.
    return showsTooltip() ? QFontMetrics(m_style.font()).elidedText(m_text, m_elide, width()) : m_text;
}

void TooltipText::mousePressEvent(QMouseEvent *e)
{
    // Ignored, here and on release, so the event travels on to the parent and a card can still be
    // pressed on its label.
    e->ignore();
    if (!showsTooltip()) return;
    // At most one timer is pending: a second press restarts the wait, and a release before
    // kLongPressMs cancels it, so a short click shows no tooltip.
    if (m_timer) m_timer->cancel();
    m_timer = TimerSource::current().singleShot(cardsize::kLongPressMs, this, [this] {
        // Above the text when there is room, else below.
        const QPoint above = mapToGlobal(QPoint(0, -lineHeight(m_style) - 8));
        QToolTip::showText(above, m_text, this);
    });
}

void TooltipText::mouseReleaseEvent(QMouseEvent *e)
{
    e->ignore();
    if (m_timer) m_timer->cancel();
}

// InfoHeader ----------------------------------------------------------------------

InfoHeader::InfoHeader(const Info &info, QList<QWidget *> actions, std::optional<QMargins> insets, QWidget *parent)
    : QWidget(parent)
{
    m_insets = insets.value_or(baseInfoEdgeInsets());
    if (!actions.isEmpty()) {
        // Actions need vertical room, so the header gives up part of its top and bottom insets for
        // them, stopping at 0.
        const int trim = int(std::lround(ap(kHeaderActionTrim)));
        m_insets.setTop(std::max(0, m_insets.top() - trim));
        m_insets.setBottom(std::max(0, m_insets.bottom() - trim));
    }
    auto *l = row(this, m_insets, kHeaderGap);
    const auto &theme = Theme::of(parent ? parent : this);

    auto *leading = new QWidget(this);
    auto *ll = row(leading, {}, kHeaderGap);
    auto *icon = new QWidget(leading);
    icon->setFixedSize(kCardIconSize, kCardIconSize);
    struct IconPainter : QObject {
        IconGlyph g;
        // Paints the icon in place of the plain widget: returning true for a paint event keeps the
        // widget's own handler from running, while other events pass. The filter sits on the icon
        // widget alone, which makes the cast valid, and the colour is read at each paint, so it
        // needs no theme callback.
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() != QEvent::Paint) return false;
            auto *w = static_cast<QWidget *>(o);
            QPainter p(w);
            icons::paint(p, g, QRectF(w->rect()), Theme::colors(w).onSurfaceVariant);
            return true;
        }
    };
    auto *ip = new IconPainter;
    ip->g = info.icon;
    // Owned by the icon widget, so the filter goes when the widget does.
    ip->setParent(icon);
    icon->installEventFilter(ip);
    ll->addWidget(icon);
    m_title = new TooltipText(info.title, theme.text.titleSmall.withColor(theme.colors.onSurfaceVariant), leading);
    // The label keeps a copy of its style, colour included, so a theme change has to hand it a new
    // one.
    followTheme(m_title, [title = m_title] {
        const ThemeData &t = Theme::of(title);
        title->setStyle(t.text.titleSmall.withColor(t.colors.onSurfaceVariant));
    });
    // The title's natural width is left out of the layout's sums: a long title takes what the
    // actions leave and is elided, where it would otherwise widen the header.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    ll->addWidget(m_title, 1);
    l->addWidget(leading, 1);

    if (!actions.isEmpty()) {
        auto *box = new QWidget(this);
        // The height is fixed from the title's line, so tall action widgets cannot stretch the
        // header.
        box->setFixedHeight(titleSmallHeight() + int(std::lround(ap(kHeaderActionExtra))));
        auto *bl = row(box);
        // The stretch in front pushes the actions to the far end; adding them to this layout makes
        // the box their parent.
        bl->addStretch();
        for (QWidget *a : actions) bl->addWidget(a);
        l->addWidget(box, 0);
    }
}

// SelectIcon ------------------------------------------------------------------------

SelectIcon::SelectIcon(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SelectIcon::sizeHint() const
{
    const int d = kSelectIconSize + 2 * kSelectIconPadding;
    return {d, d};
}

void SelectIcon::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred at its own size even if a layout hands out more room, so the disc stays round.
    const QRectF r((width() - sizeHint().width()) / 2.0, (height() - sizeHint().height()) / 2.0, sizeHint().width(),
                   sizeHint().height());
    p.setPen(Qt::NoPen);
    p.setBrush(c.inversePrimary);
    p.drawEllipse(r);
    icons::paint(p, IconGlyph::check, r.adjusted(kSelectIconPadding, kSelectIconPadding, -kSelectIconPadding, -kSelectIconPadding),
                 c.onSurface);
}

// CommonCard ------------------------------------------------------------------------

CommonCard::CommonCard(QWidget *child, CommonCardOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    // Makes the card repaint when the pointer enters or leaves; isHighlighted() is only read while
    // painting, so without it the outline would lag behind.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(m_options.onPressed ? Qt::StrongFocus : Qt::NoFocus);
    if (m_options.onPressed) setCursor(Qt::PointingHandCursor);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    if (m_options.info) {
        QMargins insets = baseInfoEdgeInsets();
        // The header adds no space below itself; the gap above the child is the child's own
        // affair.
        insets.setBottom(0);
        m_header = new InfoHeader(*m_options.info, {}, insets, this);
        l->addWidget(m_header);
    }
    if (child) l->addWidget(child, 1);
    if (m_options.selectedOverlay) {
        m_overlay = m_options.selectedOverlay;
        // The overlay is a child outside the layout: refresh() and resizeEvent() stretch it over
        // the card, and it lets the mouse through so the card can still be pressed under it.
        m_overlay->setParent(this);
        m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The text colour set on the card comes from the theme in force.
    followTheme(this, [this] { refresh(); });
}

QWidget *CommonCard::framed()
{
    // The returned widget, not the card, is what belongs in a layout. The animated box is made on
    // the first call and handed out again later, so the card is wrapped just once.
    if (!m_options.animateEntry) return this;
    if (!m_framed) m_framed = new FadeScaleEnterBox(this);
    return m_framed;
}

void CommonCard::setInfoTitle(const QString &title)
{
    // Only changes a title that exists; a card built without info gets no header here. The stored
    // title and the label are changed together because accessibleText() reads the stored one.
    if (!m_options.info || !m_header) return;
    m_options.info->title = title;
    m_header->titleLabel()->setText(title);
}

void CommonCard::setSelected(bool selected)
{
    // An unchanged value stops here, so it is not announced to assistive technology again.
    if (m_options.selected == selected) return;
    m_options.selected = selected;
    refresh();
    accessible::notifyStateChanged(this);
}

void CommonCard::setOnPressed(std::function<void()> fn)
{
    m_options.onPressed = std::move(fn);
    // Focus and cursor follow the callback: a card that does nothing is skipped by Tab and shows
    // the plain arrow.
    setFocusPolicy(m_options.onPressed ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(m_options.onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CommonCard::refresh()
{
    // Child widgets inherit the palette, so this recolours the card's labels without touching them
    // one by one. Anything that changes the selection or the theme has to come through here.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, foregroundColor());
    pal.setColor(QPalette::Text, foregroundColor());
    setPalette(pal);
    if (m_overlay) {
        m_overlay->setVisible(m_options.selected);
        m_overlay->setGeometry(rect());
        // Raised each time, because children added after the overlay would otherwise lie on top of
        // it.
        m_overlay->raise();
    }
    update();
}

QColor CommonCard::backgroundColor() const
{
    const auto &c = Theme::colors(this);
    if (m_options.type == CommonCardType::filled)
        return m_options.selected ? colorext::opacity80(c.secondaryContainer) : c.surfaceContainerHigh;
    return m_options.selected ? c.secondaryContainer : c.surfaceContainerLow;
}

QColor CommonCard::foregroundColor() const
{
    const auto &c = Theme::colors(this);
    return m_options.selected ? c.onSecondaryContainer : c.onSurfaceVariant;
}

bool CommonCard::isHighlighted() const
{
    return m_pressed || underMouse() || hasFocus();
}

std::optional<QColor> CommonCard::outlineColor() const
{
    // Filled cards have no outline, not even when hovered or focused; the empty value makes
    // paintEvent() skip the stroke.
    if (m_options.type == CommonCardType::filled) return std::nullopt;
    const auto &c = Theme::colors(this);
    if (isHighlighted()) return m_options.selected ? colorext::opacity80(c.primary) : colorext::opacity60(c.primary);
    return m_options.selected ? c.primary : c.surfaceContainerHighest;
}

void CommonCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRect(r, m_options.radius);
    p.fillPath(shape, backgroundColor());
    // The press tint is the text colour at alpha 26 of 255, about 10 %, laid over the background.
    if (m_pressed && m_options.onPressed) p.fillPath(shape, colorext::withAlpha(foregroundColor(), 26));
    if (auto outline = outlineColor()) {
        p.setPen(QPen(*outline, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }
    // Inside the outline: a selected card's outline is already the ring's
    // colour.
    if (hasFocus()) accessible::paintFocusRing(p, this, QRectF(rect()).adjusted(1, 1, -1, -1), m_options.radius - 1);
}

QAccessible::Role CommonCard::accessibleRole() const
{
    return m_options.onPressed ? QAccessible::Button : QAccessible::Grouping;
}

QString CommonCard::accessibleText() const
{
    // With info the title is the name. The search below looks at all depths and counts labels, so
    // two or more leave the card unnamed.
    if (m_options.info) return m_options.info->title;
    // A card of one text (a setting's option) is named by it.
    const auto labels = findChildren<TooltipText *>();
    return labels.size() == 1 ? labels.first()->text() : QString();
}

void CommonCard::addAccessibleState(QAccessible::State &s) const
{
    // Both flags are set together, so an unselected card is not presented as an unchecked box.
    if (m_options.selected) {
        s.checkable = true;
        s.checked = true;
    }
}

bool CommonCard::activate()
{
    // The result says whether anything ran: on false, keyPressEvent() hands the key to the base
    // class, and from there it can reach a parent.
    if (!m_options.onPressed) return false;
    m_options.onPressed();
    return true;
}

void CommonCard::mousePressEvent(QMouseEvent *e)
{
    // Ignoring the press passes it to the parent, so a card without a callback does not swallow
    // clicks, nor does the right button.
    if (!m_options.onPressed || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    m_pressed = true;
    update();
}

void CommonCard::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_pressed) {
        e->ignore();
        return;
    }
    m_pressed = false;
    update();
    // A release outside the card cancels the press. The callback runs last, after the pressed
    // state is cleared, and no member is touched once it returns.
    if (rect().contains(e->position().toPoint()) && m_options.onPressed) m_options.onPressed();
}

void CommonCard::keyPressEvent(QKeyEvent *e)
{
    if (accessible::isActivationKey(e->key()) && activate()) return;
    QWidget::keyPressEvent(e);
}

void CommonCard::resizeEvent(QResizeEvent *)
{
    if (m_overlay) m_overlay->setGeometry(rect());
}

SettingTextCard::SettingTextCard(const QString &text, bool selected, std::function<void()> onPressed, QWidget *parent)
    : CommonCard(nullptr, {false, selected, std::move(onPressed), nullptr, std::nullopt, CommonCardType::plain, double(kSettingTextRadius)},
                 parent)
{
    // The label and its box need the card as their parent, so the base gets no child and the box
    // goes into the layout the base constructor made. As the only TooltipText in the card, the
    // label also names it for assistive technology.
    auto *label = new TooltipText(text, Theme::of(this).text.bodyMedium, this);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *inner = new QWidget(this);
    auto *il = row(inner, QMargins(kSettingTextPadding, kSettingTextPadding, kSettingTextPadding, kSettingTextPadding));
    il->addWidget(label);
    layout()->addWidget(inner);
}

// CommonChip ------------------------------------------------------------------------

CommonChip::CommonChip(const QString &label, std::function<void()> onPressed, ChipType type,
                       std::optional<IconGlyph> avatar, QWidget *parent)
    : QWidget(parent), m_label(label), m_onPressed(std::move(onPressed)), m_type(type), m_avatar(avatar)
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(m_onPressed ? Qt::StrongFocus : Qt::NoFocus);
}

bool CommonChip::activate()
{
    // The keyboard has no pointer position, so on a delete chip the key runs the callback
    // directly, where a click must hit the delete button.
    if (!m_onPressed) return false;
    m_onPressed();
    return true;
}

void CommonChip::keyPressEvent(QKeyEvent *e)
{
    if (accessible::isActivationKey(e->key()) && activate()) return;
    QWidget::keyPressEvent(e);
}

QSize CommonChip::sizeHint() const
{
    const QFontMetrics fm(Theme::text(this).labelLarge.font());
    // Padding, inset, label, inset, padding, plus one icon width for the avatar and one for the
    // delete button. paintEvent() walks the same sums from the left, so both have to change
    // together.
    int w = kChipPadding + kChipLabelInset + fm.horizontalAdvance(m_label) + kChipLabelInset + kChipPadding;
    if (m_avatar) w += kChipAvatar;
    if (m_type == ChipType::delete_) w += kChipAvatar;
    return {w, kChipHeight};
}

QRect CommonChip::deleteRect() const
{
    if (m_type != ChipType::delete_) return {};
    return QRect(width() - kChipPadding - kChipAvatar, (height() - kChipAvatar) / 2, kChipAvatar, kChipAvatar);
}

void CommonChip::paintEvent(QPaintEvent *)
{
    const auto &theme = Theme::of(this);
    const auto &c = theme.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, kChipRadius, kChipRadius);
    p.setPen(QPen(c.outlineVariant, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    // On hover, an action chip is tinted at once; other types only while pressed.
    if (underMouse() && (m_type == ChipType::action || m_pressed)) p.fillPath(shape, colorext::withAlpha(c.onSurfaceVariant, 20));
    int x = kChipPadding;
    if (m_avatar) {
        icons::paint(p, *m_avatar, QRectF(x, (height() - kChipAvatar) / 2.0, kChipAvatar, kChipAvatar), c.primary);
        x += kChipAvatar;
    }
    x += kChipLabelInset;
    p.setFont(theme.text.labelLarge.font());
    p.setPen(c.onSurfaceVariant);
    // The label ends one inset before the delete button, or before the right padding when there is
    // none.
    const int labelRight = (m_type == ChipType::delete_ ? deleteRect().left() : width() - kChipPadding) - kChipLabelInset;
    p.drawText(QRect(x, 0, labelRight - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    if (m_type == ChipType::delete_) icons::paint(p, IconGlyph::close, deleteRect(), c.onSurfaceVariant);
    if (hasFocus()) accessible::paintFocusRing(p, this, rect(), kChipRadius);
}

void CommonChip::mousePressEvent(QMouseEvent *e)
{
    m_pressed = e->button() == Qt::LeftButton;
    update();
}

void CommonChip::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_pressed) return;
    m_pressed = false;
    update();
    // The position is tested at release, so dragging off the chip cancels. The delete button's
    // target is widened by 4 on each side to make it easier to hit.
    const QPoint pos = e->position().toPoint();
    if (!rect().contains(pos) || !m_onPressed) return;
    // A delete chip is not pressable itself; only its delete button is.
    if (m_type == ChipType::delete_ && !deleteRect().adjusted(-4, -4, 4, 4).contains(pos)) return;
    m_onPressed();
}

// CommonDialog ------------------------------------------------------------------------

CommonDialog::CommonDialog(const QString &title, QWidget *content, QList<QWidget *> actions,
                           std::optional<QMargins> contentInsets, QWidget *parent)
    : QWidget(parent), m_content(content), m_contentInsets(contentInsets.value_or(defaultContentInsets()))
{
    const auto &theme = Theme::of(this);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, kDialogPadding, 0, 0);
    l->setSpacing(0);

    auto *titleLabel = new QLabel(title, this);
    m_title = titleLabel;
    // Markup in a title is shown as typed and not interpreted.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    titleLabel->setFont(theme.text.headlineSmall.font());
    titleLabel->setContentsMargins(kDialogPadding, 0, kDialogPadding, 0);
    // Only the colour follows the theme from here on; the font was set once above.
    followTheme(titleLabel, [titleLabel] {
        QPalette tp = titleLabel->palette();
        tp.setColor(QPalette::WindowText, Theme::colors(titleLabel).onSurface);
        titleLabel->setPalette(tp);
    });
    accessible::markTitle(titleLabel);
    l->addWidget(titleLabel);

    auto *body = new QWidget(this);
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(m_contentInsets);
    m_scroll = new QScrollArea(body);
    m_scroll->setAccessibleName(title);
    m_scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(m_scroll);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_scroll->setWidget(content);
    // Has to come after setWidget(), which switches the content's background filling on. Left on,
    // the content would paint a plain block over the dialog's own surface.
    content->setAutoFillBackground(false);
    // A body whose size hint changes once shown (a field growing to its
    // wrapped lines) gets its box again; a scroll area does not pass that on.
    content->installEventFilter(this);
    bl->addWidget(m_scroll);
    l->addWidget(body);

    if (!actions.isEmpty()) {
        // Stays null without actions; chromeHeight() checks it, and relayoutBox() checks m_actions
        // in the same way.
        m_actionRow = new QWidget(this);
        auto *al = new QVBoxLayout(m_actionRow);
        al->setContentsMargins(kDialogPadding, 0, kDialogPadding, kDialogPadding);
        // At the end side by side, or one under another where their labels
        // would not fit whole.
        m_actions = new WrapRow(actions, WrapRow::Align::end);
        al->addWidget(m_actions);
        l->addWidget(m_actionRow);
    }
    relayoutBox();
}

QMargins CommonDialog::defaultContentInsets()
{
    return QMargins(kDialogPadding, kDialogTitleGap, kDialogPadding, kDialogPadding);
}

CommonDialog::BoxLimits CommonDialog::contentBoxLimits(const QSize &view)
{
    // Each side is the view less the margin, held between 0 and its maximum, so a view smaller
    // than the margin gives 0 and not a negative size.
    return {std::clamp(view.width() - kDialogMargin, 0, kDialogMaxWidth),
            std::max(0, std::min(view.height() - kDialogMargin, kDialogMaxHeight))};
}

QSize CommonDialog::contentBoxSize() const
{
    return m_scroll->size();
}

void CommonDialog::setViewSize(const QSize &view)
{
    m_view = view;
    relayoutBox();
}

void CommonDialog::relayoutBox()
{
    const BoxLimits limits = contentBoxLimits(m_view);
    // The width is settled first, because the height of wrapped content and of the title depends
    // on it.
    m_scroll->setFixedWidth(limits.width);
    // As wide as the box and its insets: a long title wraps inside that
    // instead of widening the dialog past its surface. Only a button whose
    // own label is wider than that widens it, as far as the view allows.
    int width = limits.width + m_contentInsets.left() + m_contentInsets.right();
    if (limits.width > 0) {
        if (m_actions) {
            const int widest = m_actions->widestItem() + 2 * kDialogPadding;
            // With width 600 and a button needing 700, a view that leaves 650 gives 650; one that
            // leaves 500 keeps 600, as the inner max() does not let the view push the dialog below
            // its normal width.
            width = std::max(width, std::min(widest, std::max(width, m_view.width() - kDialogMargin)));
        }
        setFixedWidth(width);
    }
    // Wrapping content is asked for its height at the box's width; its plain size hint would
    // assume another line length.
    const int wanted = m_content->hasHeightForWidth() ? m_content->heightForWidth(limits.width)
                                                      : m_content->sizeHint().height();
    // The title and the action row take their share of the height the
    // window leaves the dialog, so the body scrolls within what is left
    // and never runs under the buttons.
    const int room = roomHeight() - kDialogMargin - chromeHeight(width);
    // Short content shrinks the box, long content stops at the smaller of the fixed maximum and
    // the room left, and scrolls. Room can be negative in a low window, hence the floor at 0.
    m_scroll->setFixedHeight(std::clamp(wanted, 0, std::max(0, std::min(limits.maxHeight, room))));
    updateGeometry();
    adjustSize();
}

int CommonDialog::roomHeight() const
{
    // Overlays lie below the strip the window keeps for itself.
    const int inset = m_watched ? m_watched->property(overlay::kTopInsetProperty).toInt() : 0;
    // Before the first show there is no watched window, and one without the property reads as 0;
    // in both cases the full height counts.
    return m_view.height() - inset;
}

int CommonDialog::chromeHeight(int width) const
{
    // The title and the action row may wrap, so both are measured at the dialog's final width;
    // relayoutBox() must have settled that before calling.
    const auto heightOf = [width](const QWidget *w) {
        return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    };
    // These are the parts the constructor stacks around the scroll area: top margin, title,
    // insets, action row. A part added there has to be added here, or the dialog outgrows the
    // window.
    int h = kDialogPadding + heightOf(m_title) + m_contentInsets.top() + m_contentInsets.bottom();
    if (m_actionRow) h += heightOf(m_actionRow);
    return h;
}

void CommonDialog::showEvent(QShowEvent *)
{
    // The view is the window the dialog is shown in; follow its size.
    QWidget *view = window();
    // A dialog moved to another window drops its filter on the old one, so it no longer resizes
    // with that.
    if (view != m_watched) {
        if (m_watched) m_watched->removeEventFilter(this);
        m_watched = view;
        view->installEventFilter(this);
    }
    setViewSize(view->size());
}

bool CommonDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && event->type() == QEvent::Resize) setViewSize(m_watched->size());
    // A hidden dialog is left alone, since showEvent() measures it anyway. The queued call is
    // dropped if the dialog is destroyed first.
    if (watched == m_content && event->type() == QEvent::LayoutRequest && isVisible()) {
        // Measured after the content's own layout has taken the change in.
        QMetaObject::invokeMethod(this, [this] { relayoutBox(); }, Qt::QueuedConnection);
    }
    // The dialog only listens; the window and the content still receive their events.
    return false;
}

void CommonDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kDialogRadius, kDialogRadius);
    p.fillPath(path, Theme::colors(this).surfaceContainerHigh);
}

// EmojiText ------------------------------------------------------------------------

namespace {
// Stands in for an emoji in the laid-out text: a letter, so lines break
// around it as around a word's letters.
constexpr QChar kEmojiStandIn = u'M';
} // namespace

EmojiText::EmojiText(const QString &text, const TextStyle &style, std::optional<int> maxLines, Overflow overflow,
                     QWidget *parent)
    : QWidget(parent), m_style(style), m_maxLines(maxLines), m_overflow(overflow)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setText(text);
}

void EmojiText::setText(const QString &text)
{
    m_text = text;
    m_runs = emojiRuns(text);
    m_laid.clear();
    m_standIns.clear();
    for (const EmojiRun &run : std::as_const(m_runs)) {
        if (run.emoji) {
            m_standIns.append({int(m_laid.size()), run.text});
            m_laid += kEmojiStandIn;
        } else {
            m_laid += run.text;
        }
    }
    // Forgetting the font makes checkCache() discard the heights and the natural width of the old
    // text at the next measurement.
    m_cachedFor.clear();
    updateGeometry();
    update();
}

namespace {

struct EmojiMetrics {
    qreal advance = 0;
    qreal ascent = 0;
    qreal descent = 0;
    // Room around the advance for ink that overhangs it.
    qreal pad() const { return std::ceil((ascent + descent) / 4.0); }
};

QFont emojiFontFor(const QFont &base)
{
    QFont f = base;
    // Size and weight stay those of the text; only the family changes, with the second one tried
    // for glyphs the first lacks.
    f.setFamilies({QString::fromLatin1(kEmojiFontFamily), QStringLiteral("Noto Color Emoji")});
    return f;
}

QString emojiKey(const QString &sequence, const QFont &base)
{
    // The control character keeps the sequence and the font key apart, so two different pairs do
    // not join into one key.
    return sequence + QChar(0x1F) + base.key();
}

// Measuring or drawing text in a colour emoji font decodes its bitmap
// glyphs every time, which made a scrolling list of flag names stutter:
// each emoji is measured and drawn once per font (and colour and pixel
// ratio) and kept. The tables stay small: a few hundred emoji at most.
constexpr qsizetype kMostKeptEmoji = 2048;

EmojiMetrics emojiMetrics(const QString &sequence, const QFont &base)
{
    static QHash<QString, EmojiMetrics> cache;
    const QString key = emojiKey(sequence, base);
    const auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    const QFontMetricsF fm(emojiFontFor(base));
    const EmojiMetrics m{fm.horizontalAdvance(sequence), fm.ascent(), fm.descent()};
    // A full table is emptied outright, with no record of use to maintain. Results are returned by
    // value, so a caller's copy survives this.
    if (cache.size() >= kMostKeptEmoji) cache.clear();
    cache.insert(key, m);
    return m;
}

QPixmap emojiPixmap(const QString &sequence, const QFont &base, const QColor &color, qreal dpr)
{
    static QHash<QString, QPixmap> cache;
    // Colour and pixel ratio are baked into the picture, so both belong in the key, unlike for the
    // metrics.
    const QString key = emojiKey(sequence, base) + QChar(0x1F) + QString::number(color.rgba(), 16) + QChar(0x1F) +
                        QString::number(dpr);
    const auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    const EmojiMetrics m = emojiMetrics(sequence, base);
    const qreal pad = m.pad();
    // The size is in device pixels: advance 20, padding 5, height 19 and a ratio of 1.5 give 45 ×
    // 29, the latter rounded up from 28.5.
    QPixmap pixmap(QSize(int(std::ceil((m.advance + 2 * pad) * dpr)), int(std::ceil((m.ascent + m.descent) * dpr))));
    // Set before painting, so the painter below works in the same logical units as the metrics.
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the table.
        QPainter p(&pixmap);
        p.setFont(emojiFontFor(base));
        // Colour glyphs ignore it; a monochrome fallback font follows the text.
        p.setPen(color);
        p.drawText(QPointF(pad, m.ascent), sequence);
    }
    if (cache.size() >= kMostKeptEmoji) cache.clear();
    cache.insert(key, pixmap);
    return pixmap;
}

} // namespace

struct EmojiText::LineBox {
    // A handle into the QTextLayout that made it, not a copy: a box must not outlive its layout,
    // which is why callers create the layout and pass it in.
    QTextLine line;
    qreal top = 0;
    qreal ascent = 0;
    qreal height = 0;
};

// The laid-out text from `from` to `to` and a suffix, in the base font; each
// emoji's stand-in gets the emoji's width and is drawn transparent.
void EmojiText::prepare(QTextLayout &layout, const QFont &base, int from, int to, const QString &suffix) const
{
    layout.setText(m_laid.mid(from, to - from) + suffix);
    layout.setFont(base);
    QFont plain = base;
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    // Measured without letter spacing, because the spacing set below replaces that of the base
    // font for this one letter.
    const qreal standInWidth = QFontMetricsF(plain).horizontalAdvance(kEmojiStandIn);
    QList<QTextLayout::FormatRange> formats;
    for (const StandIn &s : m_standIns) {
        // The range includes from but not to, and the format counts from the start of the
        // extracted text, hence the shift.
        if (s.pos < from || s.pos >= to) continue;
        QTextLayout::FormatRange f;
        f.start = s.pos - from;
        f.length = 1;
        QFont wide = plain;
        // The added spacing makes up the difference: a letter 12 wide standing for an emoji 20
        // wide gets 8 more. It turns negative when the emoji is the narrower.
        wide.setLetterSpacing(QFont::AbsoluteSpacing, emojiMetrics(s.sequence, base).advance - standInWidth);
        f.format.setFont(wide);
        f.format.setForeground(QColor(Qt::transparent));
        formats.append(f);
    }
    layout.setFormats(formats);
    QTextOption opt;
    // Breaks between words where possible, and inside a word that is too long for a line of its
    // own.
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
}

// Lines up to the limit, each as tall as its text and its emoji together.
QList<EmojiText::LineBox> EmojiText::layOut(QTextLayout &layout, const QFont &base, qreal width) const
{
    prepare(layout, base, 0, int(m_laid.size()), {});
    layout.beginLayout();
    QList<LineBox> boxes;
    qreal y = 0;
    for (;;) {
        if (m_maxLines && boxes.size() >= *m_maxLines) break;
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides where the line breaks, so its metrics and text range are read only
        // after this.
        line.setLineWidth(width);
        qreal ascent = line.ascent();
        qreal descent = line.descent();
        const int start = line.textStart();
        const int end = start + line.textLength();
        for (const StandIn &s : m_standIns) {
            if (s.pos < start || s.pos >= end) continue;
            const EmojiMetrics m = emojiMetrics(s.sequence, base);
            ascent = std::max(ascent, m.ascent);
            descent = std::max(descent, m.descent);
        }
        // A line is positioned by its top, so a taller emoji pushes the text down to a shared
        // baseline. With text ascent 12 and emoji ascent 15 at y = 0, the line is placed at 3 and
        // the baseline falls at 15.
        line.setPosition(QPointF(0, y + ascent - line.ascent()));
        boxes.append({line, y, ascent, ascent + descent});
        y += ascent + descent;
    }
    layout.endLayout();
    return boxes;
}

void EmojiText::checkCache(const QFont &base) const
{
    const QString key = base.key();
    // The font is worked out from the style on each call, so a change in it is noticed here. Both
    // measuring methods must call this before they read a cached value.
    if (key == m_cachedFor) return;
    m_cachedFor = key;
    m_heights.clear();
    m_natural.reset();
}

QSize EmojiText::sizeHint() const
{
    const QFont base = m_style.font();
    checkCache(base);
    if (!m_natural) {
        QTextLayout layout;
        prepare(layout, base, 0, int(m_laid.size()), {});
        layout.beginLayout();
        QTextLine line = layout.createLine();
        int w = 0;
        if (line.isValid()) {
            // Puts the entire text on one line without wrapping, which gives the width it would
            // like to have.
            line.setNumColumns(int(m_laid.size()));
            // Rounded up, so the text does not wrap at its own natural width for lack of a
            // fraction.
            w = int(std::ceil(line.naturalTextWidth()));
        }
        layout.endLayout();
        m_natural = w;
    }
    return QSize(*m_natural, heightForWidth(std::max(*m_natural, 1)));
}

int EmojiText::heightForWidth(int w) const
{
    if (m_text.isEmpty()) return 0;
    const QFont base = m_style.font();
    checkCache(base);
    const auto it = m_heights.constFind(w);
    if (it != m_heights.constEnd()) return *it;
    QTextLayout layout;
    const QList<LineBox> boxes = layOut(layout, base, w);
    // The lower edge of the last line, so a line limit also limits the height.
    const int h = boxes.isEmpty() ? 0 : int(std::ceil(boxes.last().top + boxes.last().height));
    // A window being resized asks for every width on the way.
    if (m_heights.size() >= 16) m_heights.clear();
    m_heights.insert(w, h);
    return h;
}

void EmojiText::drawEmoji(QPainter &p, const QTextLine &line, int offset, int end, qreal baseline, const QFont &base,
                          const QColor &color) const
{
    const int start = line.textStart();
    const int stop = std::min(start + line.textLength(), end - offset);
    for (const StandIn &s : m_standIns) {
        const int pos = s.pos - offset;
        if (pos < start || pos >= stop) continue;
        const EmojiMetrics m = emojiMetrics(s.sequence, base);
        const QPixmap pixmap = emojiPixmap(s.sequence, base, color, p.device()->devicePixelRatioF());
        p.drawPixmap(QPointF(line.cursorToX(pos) - m.pad(), baseline - m.ascent), pixmap);
    }
}

// The last line shown of a text that goes on: as much as fits with "…".
void EmojiText::drawElided(QPainter &p, const LineBox &box, const QFont &base, const QColor &color) const
{
    const int from = box.line.textStart();
    const int total = int(m_laid.size());
    QTextLayout rest;
    prepare(rest, base, from, total, {});
    rest.beginLayout();
    QTextLine whole = rest.createLine();
    // The rest of the text is measured as one unwrapped line. It can still fit, for instance when
    // a line break and not the width ended the line, and is then drawn without an ellipsis.
    whole.setNumColumns(total - from);
    rest.endLayout();
    int to = total;
    QString suffix;
    if (whole.naturalTextWidth() > width()) {
        const QString ellipsis(QChar(0x2026));
        const qreal room = width() - QFontMetricsF(base).horizontalAdvance(ellipsis);
        // Gives the character lying at the end of the room, and the text stops before it, so no
        // character is cut in two; an emoji, being one letter here, stays or goes whole. With no
        // room at all only the ellipsis is left.
        to = from + (room > 0 ? whole.xToCursor(room, QTextLine::CursorOnCharacter) : 0);
        suffix = ellipsis;
    }
    QTextLayout shown;
    prepare(shown, base, from, to, suffix);
    shown.beginLayout();
    QTextLine line = shown.createLine();
    line.setNumColumns(to - from + int(suffix.size()));
    // The baseline comes from the original box, so the line stays level with the place
    // heightForWidth() counted for it.
    const qreal baseline = box.top + box.ascent;
    line.setPosition(QPointF(0, baseline - line.ascent()));
    shown.endLayout();
    line.draw(&p, QPointF(0, 0));
    drawEmoji(p, line, from, to, baseline, base, color);
}

void EmojiText::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty()) return;
    QPainter p(this);
    const QColor color = m_style.color.isValid() ? m_style.color : palette().color(QPalette::WindowText);
    p.setPen(color);
    const QFont base = m_style.font();
    QTextLayout layout;
    // Laid out anew at the current width: the caches keep only numbers, and the lines need a live
    // layout to be drawn.
    const QList<LineBox> boxes = layOut(layout, base, width());
    // Keeps emoji ink that overhangs its advance, and lines too tall for the widget, inside its
    // bounds.
    p.setClipRect(rect());
    const int total = int(m_laid.size());
    // Text is left over only when the line limit stopped the layout. Only then, and only in
    // ellipsis mode, does the last line take the elided path.
    const bool cut = !boxes.isEmpty() && boxes.last().line.textStart() + boxes.last().line.textLength() < total;
    for (int i = 0; i < boxes.size(); ++i) {
        const LineBox &box = boxes[i];
        if (cut && m_overflow == Overflow::ellipsis && i == boxes.size() - 1) {
            drawElided(p, box, base, color);
        } else {
            box.line.draw(&p, QPointF(0, 0));
            drawEmoji(p, box.line, 0, total, box.top + box.ascent, base, color);
        }
    }
}

// Wrappers ------------------------------------------------------------------------

KeepScope::KeepScope(QWidget *child, bool keepAlive, QWidget *parent) : QWidget(parent), m_keepAlive(keepAlive)
{
    row(this)->addWidget(child);
}

ActivateBox::ActivateBox(QWidget *child, bool active, QWidget *parent) : QWidget(parent), m_child(child), m_active(true)
{
    row(this)->addWidget(child);
    setActive(active);
}

void ActivateBox::setActive(bool active)
{
    m_active = active;
    // Covers the child's own children too. It only takes the mouse away: the child stays enabled
    // and looks the same.
    m_child->setAttribute(Qt::WA_TransparentForMouseEvents, !active);
}

QRgb disabledMaskPixel(QRgb px)
{
    const int a = qAlpha(px);
    // A fully transparent pixel has no colour to recover, and the divisions below need an alpha
    // above 0.
    if (a == 0) return px;
    // Work on straight colour, then premultiply again.
    const double r = qRed(px) * 255.0 / a;
    const double g = qGreen(px) * 255.0 / a;
    const double b = qBlue(px) * 255.0 / a;
    // A weighted brightness, in which green counts most, lifted by 30 and capped: white would
    // reach 285 and stays 255.
    const int grey = std::clamp(int(std::lround(0.2126 * r + 0.7152 * g + 0.0722 * b + 30.0)), 0, 255);
    // Adding 127 rounds the integer division to the nearest value. A pure red at alpha 128 has
    // brightness 54.2, becomes grey 84, and is stored as 10879 / 255 = 42.
    const int pg = (grey * a + 127) / 255;
    return qRgba(pg, pg, pg, a);
}

void DisabledEffect::draw(QPainter *painter)
{
    QPoint offset;
    // The widget's finished picture in device pixels, with the place where it belongs. Nothing to
    // draw gives a null pixmap.
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset);
    if (source.isNull()) return;
    QImage img = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) line[x] = disabledMaskPixel(line[x]);
    }
    painter->save();
    // The picture and its offset are already in device coordinates, so the painter's own transform
    // would move or scale it a second time.
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, img);
    painter->restore();
}

DisabledMask::DisabledMask(QWidget *child, bool disabled, QWidget *parent) : QWidget(parent)
{
    // The box keeps the child for the mask's whole life.
    m_box = new QWidget(this);
    row(m_box)->addWidget(child);
    row(this)->addWidget(m_box);
    setDisabled(disabled);
}

void DisabledMask::setDisabled(bool disabled)
{
    // Returns only if the flag and the installed effect both match the request, so a flag that
    // merely starts out equal cannot leave the effect missing.
    if (disabled == m_disabled && (disabled == (m_box->graphicsEffect() != nullptr))) return;
    m_disabled = disabled;
    // The box owns its effect, and setting another, or null, deletes the one before. Only the
    // drawing changes here; the child is not disabled.
    m_box->setGraphicsEffect(disabled ? new DisabledEffect(m_box) : nullptr);
}
