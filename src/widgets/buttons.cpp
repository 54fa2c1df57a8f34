/*
 * Paints and sizes the theme-coloured buttons and supplies the wrappers that make them compact. A
 * wrapper only sets a dynamic property on itself; a button looks up its chain of parents for that
 * property whenever it needs its measures, so compactness depends on where the button sits and not
 * on a flag of its own. Painting reads the theme afresh, then works from the back to the front:
 * fill, translucent state layer, icon or label, focus ring. The size hints and the paint code
 * share the same paddings and icon sizes, so a change to one has to be matched in the other.
 */
#include "widgets/buttons.h"

#include "widgets/accessible.h"
#include "widgets/animated_boxes.h"
#include "common/color_ext.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// Set by the wrappers' constructors and looked up by ancestorHas(); both sides must use the same
// names, or compactness is silently lost.
const char *kMinFilledProperty = "dovrinMinFilledButtons";
const char *kMinIconProperty = "dovrinMinIconButtons";

bool ancestorHas(const QWidget *w, const char *property)
{
    // The walk starts at the parent, so a property on the widget itself does not count. A property
    // that was not set reads as an invalid QVariant, which toBool() turns into false.
    for (const QWidget *it = w->parentWidget(); it; it = it->parentWidget()) {
        if (it->property(property).toBool()) return true;
    }
    return false;
}

QColor stateLayer(const QColor &c, const QAbstractButton *b)
{
    // Pressed wins over hovered or focused. With none of them the alpha stays 0, which the callers
    // take as "no layer". The alpha replaces the one c came with, so a faded disabled colour still
    // gives a layer of 0.08 on hover.
    double a = 0;
    if (b->isDown())
        a = buttonsize::kPressAlpha;
    else if (b->underMouse() || b->hasFocus())
        a = buttonsize::kHoverAlpha;
    QColor out = c;
    out.setAlphaF(float(a));
    return out;
}

void wrap(QWidget *self, QWidget *child)
{
    // addWidget() makes self the child's parent, which is what lets the buttons below find self on
    // their way up. A null child leaves an empty wrapper.
    auto *l = new QHBoxLayout(self);
    l->setContentsMargins(0, 0, 0, 0);
    if (child) l->addWidget(child);
}

} // namespace

IconButton::IconButton(IconGlyph glyph, QWidget *parent) : QAbstractButton(parent), m_glyph(glyph)
{
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab but not by a click, so a mouse press leaves no focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconButton::setGlyph(IconGlyph g)
{
    m_glyph = g;
    update();
}

void IconButton::setColor(const std::optional<QColor> &c)
{
    m_color = c;
    update();
}

void IconButton::setIconSize(int px)
{
    m_iconSize = px;
    updateGeometry();
}

void IconButton::setPadding(std::optional<int> px)
{
    m_padding = px;
    updateGeometry();
}

void IconButton::setTonal(bool tonal)
{
    m_tonal = tonal;
    update();
}

bool IconButton::isCompact() const
{
    return ancestorHas(this, kMinIconProperty);
}

int IconButton::effectiveIconSize() const
{
    // A size set by the caller wins over the compact one, and that over the default.
    if (m_iconSize) return *m_iconSize;
    if (isCompact()) return int(std::lround(ap(buttonsize::kMinIconSize)));
    return buttonsize::kIcon;
}

QSize IconButton::sizeHint() const
{
    const int icon = effectiveIconSize();
    // Padding set by the caller overrides compactness as well. A compact button is not square: an
    // icon of 20 gives 20 + 2 × 4 = 28 wide and 40 - 8 = 32 high.
    if (m_padding) return QSize(icon + 2 * *m_padding, icon + 2 * *m_padding);
    if (isCompact())
        return QSize(icon + 2 * buttonsize::kMinIconPadding, buttonsize::kIconButton - buttonsize::kCompactDensity);
    // The icon keeps at least 8 on each side: 24 gives the usual 40, while an icon of 32 grows the
    // box to 48.
    const int side = std::max(buttonsize::kIconButton, icon + 16);
    return QSize(side, side);
}

void IconButton::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QColor fg = m_color.value_or(m_tonal ? c.onSecondaryContainer : c.onSurfaceVariant);
    if (!isEnabled()) fg = colorext::withAlpha(c.onSurface, 97);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle takes the shorter side and is centred, so in a compact box of 28 × 32 it is 28
    // across and starts 2 below the top.
    const int d = std::min(width(), height());
    const QRectF circle((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    p.setPen(Qt::NoPen);
    if (m_tonal) {
        p.setBrush(isEnabled() ? c.secondaryContainer : colorext::withAlpha(c.onSurface, 31));
        p.drawEllipse(circle);
    }
    const QColor layer = stateLayer(fg, this);
    if (layer.alpha() > 0) {
        p.setBrush(layer);
        p.drawEllipse(circle);
    }
    const int icon = effectiveIconSize();
    icons::paint(p, m_glyph, QRectF((width() - icon) / 2.0, (height() - icon) / 2.0, icon, icon), fg);
    // The state layer alone (8 %) is too faint to find the focus by. An
    // icon coloured for the container it sits on (a floating button's)
    // gives the ring its colour: the primary may not read there.
    if (hasFocus()) accessible::paintFocusRing(p, this, circle, d / 2.0, m_color && !m_tonal ? fg : QColor());
}

MaterialButton::MaterialButton(const QString &text, Kind kind, QWidget *parent) : QAbstractButton(parent), m_kind(kind)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MaterialButton::setIconGlyph(std::optional<IconGlyph> g)
{
    m_icon = g;
    updateGeometry();
}

bool MaterialButton::isCompact() const
{
    return m_kind == Kind::filled && ancestorHas(this, kMinFilledProperty);
}

int MaterialButton::horizontalPadding() const
{
    if (isCompact()) return buttonsize::kMinFilledPadding;
    return m_kind == Kind::text ? buttonsize::kTextPadding : buttonsize::kFilledPadding;
}

int MaterialButton::textAdvance() const
{
    const QFont f = Theme::text(this).labelLarge.font();
    // Comparing font and text is the whole invalidation: a new theme font or label misses here and
    // is measured on the next call.
    if (f != m_measuredFont || text() != m_measuredText) {
        m_measuredFont = f;
        m_measuredText = text();
        m_textAdvance = QFontMetrics(f).horizontalAdvance(m_measuredText);
    }
    return m_textAdvance;
}

void MaterialButton::setBusy(bool busy)
{
    if (busy == isBusy()) return;
    if (busy) {
        m_spinner = new CommonCircleLoading(this);
        // Clicks on the spinner fall through to the button, which stays pressable while busy.
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_spinner->setGeometry(iconRect());
        m_spinner->show();
    } else {
        // The pointer is cleared before the deletion, so isBusy() is already false while the
        // spinner goes away.
        delete std::exchange(m_spinner, nullptr);
    }
    update();
}

QRect MaterialButton::iconRect() const
{
    // The same place paintEvent() gives the icon: at a height of 40, the 18 square starts at y =
    // 11.
    return QRect(horizontalPadding(), (height() - 18) / 2, 18, 18);
}

void MaterialButton::resizeEvent(QResizeEvent *)
{
    if (m_spinner) m_spinner->setGeometry(iconRect());
}

QSize MaterialButton::sizeHint() const
{
    int w = textAdvance() + 2 * horizontalPadding();
    // 18 for the icon and 8 for the gap, counted once since the spinner replaces the icon;
    // paintEvent() shifts the label by the same 26.
    if (m_icon || m_spinner) w += 18 + 8;
    const int h = isCompact() ? buttonsize::kHeight - buttonsize::kCompactDensity : buttonsize::kHeight;
    return QSize(std::max(w, isCompact() ? 0 : 64), h);
}

void MaterialButton::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QColor bg = Qt::transparent;
    QColor fg = c.primary;
    switch (m_kind) {
    case Kind::filled:
        bg = c.primary;
        fg = c.onPrimary;
        break;
    case Kind::tonal:
        bg = c.secondaryContainer;
        fg = c.onSecondaryContainer;
        break;
    case Kind::outlined:
    case Kind::text:
        break;
    }
    if (!looksPressable()) {
        fg = colorext::withAlpha(c.onSurface, 97);
        // Kinds without a fill stay transparent when they look disabled.
        if (bg.alpha()) bg = colorext::withAlpha(c.onSurface, 31);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in from the edge, so the 1 wide outline lies wholly inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2;
    p.setPen(m_kind == Kind::outlined ? QPen(c.outline, 1) : Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(r, radius, radius);
    const QColor layer = stateLayer(fg, this);
    if (layer.alpha()) {
        p.setPen(Qt::NoPen);
        p.setBrush(layer);
        p.drawRoundedRect(r, radius, radius);
    }
    p.setPen(fg);
    p.setFont(Theme::text(this).labelLarge.font());
    QRect textRect = rect().adjusted(horizontalPadding(), 0, -horizontalPadding(), 0);
    if (m_icon || m_spinner) {
        // The spinner paints itself as a child widget. Without one, m_icon must be set for this
        // branch to be reached, so it can be dereferenced.
        if (!m_spinner) icons::paint(p, *m_icon, QRectF(textRect.left(), (height() - 18) / 2.0, 18, 18), fg);
        textRect.setLeft(textRect.left() + 26);
    }
    p.drawText(textRect, Qt::AlignCenter, text());
    // A ring, not only the faint state layer; on the primary fill it is
    // drawn in the label's colour, inside the edge.
    if (hasFocus()) {
        const bool onPrimary = m_kind == Kind::filled && looksPressable();
        // Inside the edge on a fill, and inside an outline, which the ring
        // would only recolour.
        const double inset = onPrimary ? 2 : m_kind == Kind::outlined ? 1 : 0;
        const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        accessible::paintFocusRing(p, this, ring, ring.height() / 2, onPrimary ? fg : QColor());
    }
}

CommonMinFilledButtonTheme::CommonMinFilledButtonTheme(QWidget *child, QWidget *parent) : QWidget(parent)
{
    setProperty(kMinFilledProperty, true);
    wrap(this, child);
}

CommonMinIconButtonTheme::CommonMinIconButtonTheme(QWidget *child, QWidget *parent) : QWidget(parent)
{
    setProperty(kMinIconProperty, true);
    wrap(this, child);
}
