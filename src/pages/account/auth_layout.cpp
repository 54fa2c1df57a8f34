/*
 * Builds and paints the frame around the account forms, plus the small widgets those forms use.
 * AuthLayout creates the wide side panel and the scrolled column once; relayout then switches
 * between them by width, places the corner controls and emits layoutChanged when the mode flips,
 * while restyle applies fonts and colours on a theme change. The backgrounds are painted by
 * AuthLayout itself, so the holder inside the scroll area must stay unfilled. ErrorBanner,
 * SendCodeButton, Spinner and FormButton draw themselves from the current theme, and each keeps
 * its state in fields that its setters change before asking for a repaint.
 */
#include "pages/account/auth_layout.h"
#include "widgets/accessible.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <algorithm>
#include <QVBoxLayout>

#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "widgets/animation.h"
#include "widgets/buttons.h"
#include "widgets/theme.h"
#include "widgets/theme_follow.h"
#include "widgets/themed_label.h"
#include "widgets/scroll_behavior.h"

namespace {
const QString kProduct = QStringLiteral("DovrinVPN");

// The year comes from the timer source's clock rather than the system date. AuthLayout calls this
// only in its constructor, so the year stays as it was when the page was built.
QString rights()
{
    return QStringLiteral("© %1 %2").arg(TimerSource::current().now().date().year()).arg(kProduct);
}

// QLabel draws plain text in the WindowText role, so only that role changes and the rest of the
// label's palette is kept.
void setColor(QLabel *label, const QColor &c)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, c);
    label->setPalette(pal);
}

// The colour is taken by value, so the caller's stays as it was; a is a fraction from 0 to 1 and
// replaces any alpha the colour had.
QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// The emblem of the side panel: a translucent circle holding the badge.
QPixmap badgePixmap(IconGlyph glyph, qreal dpr)
{
    const int size = 160;
    // The pixmap is allocated in device pixels but drawn in logical ones: at a ratio of 1.5 it
    // holds 240 x 240 pixels, while the code below still works in 160 x 160. The ratio has to be
    // set before the painter opens, or the emblem would fill only part of the pixmap.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(size * 0.3, size * 0.3), size);
    g.setColorAt(0, QColor(255, 255, 255, 77));
    g.setColorAt(1, QColor(255, 255, 255, 26));
    p.setBrush(g);
    p.setPen(QPen(QColor(255, 255, 255, 77), 2));
    // Inset by 1, half the 2 px pen, so the outline's outer edge just touches the pixmap's border
    // and isn't cut.
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    icons::paint(p, glyph, QRectF(40, 40, 80, 80), Qt::white);
    return pm;
}
} // namespace

// The narrow layout's raised card under the column; nothing when wide.
class AuthCard : public QWidget {
public:
    bool raised = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // AuthLayout::relayout sets this flag: in the wide layout the card is only a transparent
        // container for the form.
        if (!raised) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::colors(this).surfaceContainerLow);
        p.drawRoundedRect(QRectF(rect()), 18, 18);
    }
};

namespace {
// The raised card's shadow, painted by the widget under it (a widget cannot
// paint outside itself): elevation 10, dark at 30 % where it is deepest.
class AuthCardShadow : public QObject {
public:
    // Parented to the holder, so it is deleted with it. The card is only referenced and has to be
    // the holder's child, because its geometry is used below as holder coordinates.
    AuthCardShadow(QWidget *holder, AuthCard *card) : QObject(holder), m_card(card) { holder->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees the paint event before the holder does, and the card is painted after
        // the holder as its child, so the shadow ends up beneath the card. Returning false in
        // every case lets the holder's own painting go on.
        if (event->type() != QEvent::Paint || !m_card->raised || !m_card->isVisible()) return false;
        auto *holder = static_cast<QWidget *>(watched);
        QPainter p(holder);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF card = m_card->geometry();
        constexpr int kBlur = 10;
        constexpr double kOffset = 5;
        // Rings from the outside in, each a little darker: about 30 % under
        // the card's edge, fading to nothing 10 px out.
        for (int i = kBlur; i > 0; --i) {
            // The rings overlap, so their alphas build up: where all ten cover a pixel, ten layers
            // of 8/255 give about 27 %, and where five do, about 15 %. With the offset of 5 the
            // shadow reaches 5 px above the card and 15 px below it.
            p.setBrush(QColor(0, 0, 0, 8));
            const double grow = i;
            p.drawRoundedRect(card.adjusted(-grow, -grow + kOffset, grow, grow + kOffset), 18 + grow, 18 + grow);
        }
        return false;
    }

private:
    AuthCard *m_card;
};
} // namespace

// Takes 90 % of the window, rounded down, up to the cap: 400 gives 360, 444 gives 399, and from
// 445 on the card stays at 400.
int authlayout::cardWidth(int windowWidth)
{
    return std::min(int(windowWidth * 0.9), kCardMaxWidth);
}

// ---- AuthLayout -----------------------------------------------------------------

AuthLayout::AuthLayout(IconGlyph badge, QWidget *parent) : QWidget(parent), m_glyph(badge)
{
    // The panel is placed by relayout, not by a layout of AuthLayout, and it has no background of
    // its own: the gradient behind its labels comes from AuthLayout::paintEvent.
    m_side = new QWidget(this);
    auto *sideLayout = new QVBoxLayout(m_side);
    sideLayout->addStretch(1);
    m_badge = new QLabel;
    m_badge->setAlignment(Qt::AlignCenter);
    sideLayout->addWidget(m_badge, 0, Qt::AlignHCenter);
    sideLayout->addSpacing(24);
    m_sideTitle = new QLabel(kProduct);
    m_sideTitle->setTextFormat(Qt::PlainText);
    m_sideTitle->setAlignment(Qt::AlignCenter);
    m_sideTitle->setWordWrap(true);
    sideLayout->addWidget(m_sideTitle);
    sideLayout->addStretch(1);
    m_sideRights = new QLabel(rights());
    m_sideRights->setAlignment(Qt::AlignCenter);
    sideLayout->addWidget(m_sideRights);
    sideLayout->setContentsMargins(24, 24, 24, 24);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(m_scroll);
    // Focus goes to the fields; the area scrolls to the focused one.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_holder = new QWidget;
    m_holder->setAutoFillBackground(false);
    auto *holderLayout = new QVBoxLayout(m_holder);
    holderLayout->setContentsMargins(24, 24, 24, 24);
    holderLayout->addStretch(1);
    m_narrowTitle = new QLabel(kProduct);
    m_narrowTitle->setTextFormat(Qt::PlainText);
    m_narrowTitle->setAlignment(Qt::AlignCenter);
    m_narrowTitle->setWordWrap(true);
    auto *titleShadow = new QGraphicsDropShadowEffect(m_narrowTitle);
    titleShadow->setColor(QColor(0, 0, 0, authlayout::kTitleShadowAlpha));
    titleShadow->setOffset(0, authlayout::kTitleShadowOffset);
    titleShadow->setBlurRadius(authlayout::kTitleShadowBlur);
    m_narrowTitle->setGraphicsEffect(titleShadow);
    holderLayout->addWidget(m_narrowTitle);
    m_narrowSubtitle = new QLabel;
    m_narrowSubtitle->setTextFormat(Qt::PlainText);
    m_narrowSubtitle->setAlignment(Qt::AlignCenter);
    m_narrowSubtitle->setWordWrap(true);
    // The gap under the title goes with the subtitle.
    m_narrowSubtitle->setContentsMargins(20, 8, 20, 0);
    m_narrowSubtitle->hide();
    holderLayout->addWidget(m_narrowSubtitle);
    holderLayout->addSpacing(16);
    m_card = new AuthCard;
    // Not kept in a member: the holder owns the filter, which works by itself from then on.
    new AuthCardShadow(m_holder, static_cast<AuthCard *>(m_card));
    m_columnLayout = new QVBoxLayout(m_card);
    m_columnLayout->setSpacing(0);
    // Centred between stretches rather than by alignment: the row asks the
    // card's height for the width it really has, so a text that wraps in
    // the card (a long hint) makes the page taller, not the form squeezed.
    auto *cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(0, 0, 0, 0);
    cardRow->addStretch(1);
    cardRow->addWidget(m_card);
    cardRow->addStretch(1);
    holderLayout->addLayout(cardRow);
    holderLayout->addSpacing(20);
    m_narrowRights = new QLabel(rights());
    m_narrowRights->setAlignment(Qt::AlignCenter);
    holderLayout->addWidget(m_narrowRights);
    holderLayout->addStretch(1);
    m_scroll->setWidget(m_holder);
    // setWidget fills the content; the page's background must show through.
    m_holder->setAutoFillBackground(false);

    connect(&Theme::instance(), &Theme::changed, this, &AuthLayout::restyle);
    restyle();
    // m_wide starts as true, so this first pass may already count as a change and emit
    // layoutChanged. Nothing can be connected yet, so a page has to read isWideLayout() for its
    // starting state.
    relayout();
}

void AuthLayout::setSideTitle(const QString &text)
{
    m_sideTitle->setText(text);
}

void AuthLayout::setNarrowTitle(const QString &text)
{
    m_narrowTitle->setText(text);
}

// The same visibility rule stands in relayout, since either the text or the width can change
// first; keep the two in step.
void AuthLayout::setNarrowSubtitle(const QString &text)
{
    m_narrowSubtitle->setText(text);
    m_narrowSubtitle->setVisible(!m_wide && !text.isEmpty());
}

// The member is set before relayout runs, because relayout positions whatever the two corner
// pointers hold. The widget must not be null, as adoptCorner uses it directly.
void AuthLayout::setTopLeft(QWidget *w)
{
    m_topLeft = w;
    adoptCorner(w);
    relayout();
}

void AuthLayout::setTopRight(QWidget *w)
{
    m_topRight = w;
    adoptCorner(w);
    relayout();
}

// Makes the widget a direct child, because relayout moves it in this widget's coordinates, and
// watches it so that eventFilter can run relayout when it changes.
void AuthLayout::adoptCorner(QWidget *w)
{
    if (w->parentWidget() != this) w->setParent(this);
    // A corner that grows (a button shown in it), shows or hides moves
    // the column's top.
    w->removeEventFilter(this);
    w->installEventFilter(this);
}

bool AuthLayout::eventFilter(QObject *watched, QEvent *event)
{
    // Compared with the current corners, so a widget that another has replaced no longer causes a
    // relayout even though it is still watched.
    if (watched == m_topLeft || watched == m_topRight) {
        switch (event->type()) {
        case QEvent::LayoutRequest:
        // The ToParent events follow the corner's own show and hide calls, and relayout's
        // isHidden() test looks at that same state.
        case QEvent::ShowToParent:
        case QEvent::HideToParent: relayout(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Sets all fonts and label colours again from the current theme. It runs once in the constructor
// and then on each Theme::changed; sizes and visibility are left to relayout.
void AuthLayout::restyle()
{
    const auto &theme = Theme::of(this);
    // White on any theme: drawn again only for another pixel ratio.
    if (m_badge->pixmap().isNull() || m_badge->pixmap().devicePixelRatio() != devicePixelRatioF())
        m_badge->setPixmap(badgePixmap(m_glyph, devicePixelRatioF()));
    QFont display = theme.text.displaySmall.font();
    display.setBold(true);
    display.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    m_sideTitle->setFont(display);
    setColor(m_sideTitle, Qt::white);
    QFont small = theme.text.bodySmall.font();
    m_sideRights->setFont(small);
    setColor(m_sideRights, withAlpha(Qt::white, 0.7));
    QFont headline = theme.text.headlineLarge.font();
    headline.setBold(true);
    headline.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_narrowTitle->setFont(headline);
    m_narrowRights->setFont(theme.text.bodySmall.withSize(13).font());
    const bool darkNarrow = theme.isDark();
    // White in both themes, lifted off the gradient (or the dark surface)
    // by its soft dark shadow.
    setColor(m_narrowTitle, Qt::white);
    m_narrowSubtitle->setFont(theme.text.bodyLarge.font());
    // On a dark theme the narrow page has a plain surface behind it, so the subtitle takes a
    // surface text colour; on a light one it lies on the primary gradient and has to be near
    // white. The rights line follows the same choice.
    setColor(m_narrowSubtitle, darkNarrow ? theme.colors.onSurfaceVariant : withAlpha(Qt::white, 0.85));
    setColor(m_narrowRights, withAlpha(darkNarrow ? theme.colors.onSurface : QColor(Qt::white), 0.7));
    update();
}

// Recomputes everything that depends on the width, from the current size and state alone, so it
// can be called again at any time. The order matters: the mode gives the side width, that gives
// the card width, and the card and the corners together give the top of the scroll area.
void AuthLayout::relayout()
{
    const bool wide = authlayout::isWide(width());
    const bool changed = wide != m_wide;
    m_wide = wide;
    // Integer arithmetic: a width of 1000 gives a panel of 400, and 701, the narrowest wide
    // layout, gives 280.
    const int sideWidth = wide ? width() * 4 / 10 : 0;
    m_side->setVisible(wide);
    m_side->setGeometry(0, 0, sideWidth, height());
    m_narrowTitle->setVisible(!wide);
    m_narrowSubtitle->setVisible(!wide && !m_narrowSubtitle->text().isEmpty());
    m_narrowRights->setVisible(!wide);
    for (const auto &w : m_wideOnly) {
        // The pointers turn null when a page deletes its widget, so stale entries are skipped.
        if (w) w->setVisible(wide);
    }
    if (wide) {
        static_cast<AuthCard *>(m_card)->raised = false;
        // The 48 is the holder's 24 px margin on both sides. At a width of 1000 there is room for
        // 552, so the cap of 420 applies; at 701 the card gets 701 - 280 - 48 = 373. The max keeps
        // the width from going negative.
        m_card->setFixedWidth(std::min(authlayout::kColumnMaxWidth, std::max(0, width() - sideWidth - 48)));
        m_columnLayout->setContentsMargins(0, 0, 0, 0);
        m_holder->layout()->setContentsMargins(24, 24, 24, 24);
    } else {
        static_cast<AuthCard *>(m_card)->raised = true;
        m_card->setFixedWidth(authlayout::cardWidth(width()));
        m_columnLayout->setContentsMargins(16, 16, 16, 16);
        // No side margins here: cardWidth has already left at least a tenth of the window free
        // around the card.
        m_holder->layout()->setContentsMargins(0, 20, 0, 20);
    }
    const int margin = 16;
    if (m_topLeft) {
        // Sized before it is moved, since the right corner's position depends on its width, and
        // raised so that the scroll area doesn't cover it.
        m_topLeft->adjustSize();
        m_topLeft->move(margin, margin);
        m_topLeft->raise();
    }
    if (m_topRight) {
        m_topRight->adjustSize();
        m_topRight->move(width() - margin - m_topRight->width(), margin);
        m_topRight->raise();
    }
    // The form's column starts under a corner control that stands above
    // it (both corners on a narrow window, the refresh area beside a
    // narrow form column), so the title never lies under a button and a
    // field scrolled into view is never covered by one.
    const int columnWidth = m_card->width();
    // The card's fixed width takes effect at once, but its position waits for the layout to run,
    // so the left edge is worked out here instead of read. At 1000 wide it is 400 + (600 - 420) /
    // 2 = 490.
    const int columnLeft = sideWidth + (width() - sideWidth - columnWidth) / 2;
    int top = 0;
    for (const QPointer<QWidget> &corner : {m_topLeft, m_topRight}) {
        if (!corner || corner->isHidden()) continue;
        const QRect r = corner->geometry();
        // Only a corner that overlaps the column sideways pushes it down. At 1000 wide the column
        // spans 490 to 909; a right corner of 100 x 40 starts at 884, overlaps, and ends at row
        // 55, so the scroll area begins at 56. QRect's right() and bottom() are the last pixels
        // inside, hence >= and + 1.
        if (r.right() >= columnLeft && r.left() < columnLeft + columnWidth) top = std::max(top, r.bottom() + 1);
    }
    m_scroll->setGeometry(sideWidth, top, width() - sideWidth, height() - top);
    update();
    // Emitted last and only when the mode flips, so a listener finds the new mode and sizes
    // already in place.
    if (changed) Q_EMIT layoutChanged(wide);
}

void AuthLayout::resizeEvent(QResizeEvent *)
{
    relayout();
}

void AuthLayout::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) relayout();
    QWidget::changeEvent(event);
}

void AuthLayout::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &theme = Theme::of(this);
    const auto &c = theme.colors;
    if (m_wide) {
        // The decorative picture: a deep diagonal of the primary colour.
        const QRect side = m_side->geometry();
        // Painted in layers from the back: gradient, two faint circles, then a black veil that
        // dims them so the white labels stand out.
        QLinearGradient g(side.topLeft(), side.bottomRight());
        g.setColorAt(0, c.primary);
        g.setColorAt(1, c.tertiary.darker(160));
        p.fillRect(side, g);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(Qt::white, 0.06));
        p.drawEllipse(QPointF(side.left() + side.width() * 0.1, side.top() + side.height() * 0.15), side.width() * 0.45,
                      side.width() * 0.45);
        p.drawEllipse(QPointF(side.right(), side.bottom()), side.width() * 0.6, side.width() * 0.6);
        p.fillRect(side, withAlpha(Qt::black, theme.isDark() ? 0.6 : 0.4));
        // Has to follow the circles: the one centred on the panel's lower right corner spills over
        // into the form's side, and this fill covers the spill.
        p.fillRect(QRect(m_side->width(), 0, width() - m_side->width(), height()), c.surface);
    } else if (theme.isDark()) {
        p.fillRect(rect(), c.surface);
    } else {
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, c.primary);
        g.setColorAt(1, withAlpha(c.primary, 0.8));
        // The gradient ends at 80 % opacity, so white goes under it first to make the far corner a
        // paler primary.
        p.fillRect(rect(), Qt::white);
        p.fillRect(rect(), g);
    }
}

// ---- ErrorBanner ------------------------------------------------------------------

ErrorBanner::ErrorBanner(QWidget *parent) : QWidget(parent)
{
    m_icon = new QLabel;
    m_icon->setFixedSize(20, 20);
    m_text = new StatusText;
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_action = new MaterialButton(QString(), MaterialButton::Kind::text);
    m_action->hide();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    connect(m_action, &QAbstractButton::clicked, this, &ErrorBanner::actionTriggered);
    // Starts hidden; setMessage is what shows it.
    hide();
    followTheme(this, [this] { restyle(); });
}

// No value and an empty string both hide the banner. The glyph is stored before restyle, which
// draws the icon from it in the theme's red.
void ErrorBanner::setMessage(const std::optional<QString> &text, IconGlyph icon)
{
    m_glyph = icon;
    m_text->setMessage(text.value_or(QString()));
    restyle();
    setVisible(text.has_value() && !text->isEmpty());
}

void ErrorBanner::restyle()
{
    const QColor red = Theme::colors(this).dark ? QColor(0xFF, 0x8A, 0x80) : QColor(0xB7, 0x1C, 0x1C);
    m_icon->setPixmap(icons::pixmap(m_glyph, 20, red, devicePixelRatioF()));
    m_text->setFont(Theme::text(this).bodyMedium.font());
    setColor(m_text, red);
}

QString ErrorBanner::message() const
{
    // Asks about visibility relative to the parent, so a message that has been set is still
    // reported while the page around it is hidden. A banner hidden by setMessage gives an empty
    // string.
    return isVisibleTo(parentWidget()) ? m_text->text() : QString();
}

void ErrorBanner::setAction(const QString &text)
{
    m_action->setText(text);
    m_action->setAccessibleName(text);
    m_action->setVisible(!text.isEmpty());
}

void ErrorBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(Qt::red, 0.3), 1));
    p.setBrush(withAlpha(Qt::red, 0.1));
    // Moved in by half a pixel so the 1 px outline falls on whole pixels and stays within the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- SendCodeButton ---------------------------------------------------------------

SendCodeButton::SendCodeButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    refresh();
}

SendCodeButton::~SendCodeButton()
{
    // The handle is null before the first countdown and after one has ended.
    if (m_timer) m_timer->cancel();
}

// Calling it during a countdown starts again from kSeconds. The pending shot is cancelled first;
// otherwise two chains of shots would run and the number would fall twice as fast.
void SendCodeButton::startCountdown()
{
    m_counting = true;
    m_left = kSeconds;
    refresh();
    if (m_timer) m_timer->cancel();
    m_timer = TimerSource::current().singleShot(1000, this, [this] { step(); });
}

// Each shot lowers the number and arms the next, so the label goes 60, 59, 58 and so on; the shot
// that finds 0 ends the count and arms nothing. The handle is dropped first because its shot has
// already fired.
void SendCodeButton::step()
{
    m_timer.reset();
    if (m_left > 0) {
        --m_left;
        refresh();
        m_timer = TimerSource::current().singleShot(1000, this, [this] { step(); });
        return;
    }
    m_counting = false;
    refresh();
}

void SendCodeButton::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// The one place where the count and the busy flag turn into label and enabled state. Both must be
// clear for the button to be enabled, so the end of a request doesn't enable it while the
// countdown runs. Without localizations it falls back to English words.
void SendCodeButton::refresh()
{
    const auto *l = AppLocalizations::current();
    const QString label = m_counting ? QString::number(m_left) + (l ? l->seconds() : QStringLiteral("Seconds"))
                                     : (l ? l->send() : QStringLiteral("Send"));
    setText(label);
    // With localizations loaded, the accessible name stays the action's name instead of changing
    // with each second.
    setAccessibleName(l ? l->send() : label);
    setEnabled(!m_counting && !m_busy);
    // The label's width changes with its text and sizeHint measures it, so the layout has to ask
    // again.
    updateGeometry();
    update();
}

QSize SendCodeButton::sizeHint() const
{
    const QFontMetrics fm(Theme::text(this).labelLarge.font());
    // 12 px on each side of the label: a text 50 px wide gives 74 x 40.
    return {fm.horizontalAdvance(text()) + 24, 40};
}

void SendCodeButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &c = Theme::colors(this);
    const QColor fg = isEnabled() ? c.primary : withAlpha(c.onSurface, 0.38);
    if (hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(c.primary, 0.12));
        p.drawRoundedRect(QRectF(rect()), 20, 20);
        accessible::paintFocusRing(p, this, QRectF(rect()), std::min(20.0, height() / 2.0));
    }
    p.setPen(fg);
    p.setFont(Theme::text(this).labelLarge.font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- Spinner ------------------------------------------------------------------------

// Twelve steps of 30 degrees, one every 50 ms.
constexpr int kSpinnerTurnMs = 600;

Spinner::Spinner(int size, QWidget *parent)
    : QWidget(parent), m_color(Qt::white), m_turn(new AnimationController(kSpinnerTurnMs, this))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_turn, &AnimationController::valueChanged, this, [this] {
        // The controller may report values more often than the picture changes. Comparing with the
        // angle last painted limits repaints to the twelve steps of a turn; the initial -1 matches
        // no step, so the first one counts as new.
        if (angle() != m_paintedAngle) update();
    });
    m_turn->repeat();
}

int Spinner::angle() const
{
    // Rounds the progress down to a step: 0.5 gives step 6, or 180 degrees. The min keeps a value
    // of exactly 1 on step 11, at 330, instead of a thirteenth step at 360.
    return std::min(11, int(m_turn->value() * 12)) * 30;
}

void Spinner::setColor(const QColor &c)
{
    m_color = c;
    update();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A tenth of the size but at least 2 px: a 24 px spinner gets 2.4, a 16 px one gets 2.
    const double w = std::max(2.0, width() / 10.0);
    p.setPen(QPen(m_color, w, Qt::SolidLine, Qt::RoundCap));
    m_paintedAngle = angle();
    // Qt counts arcs in sixteenths of a degree, anticlockwise, so the minus sign makes it turn
    // clockwise. The arc spans 270 degrees and leaves a quarter open, which makes the turning
    // visible.
    p.drawArc(QRectF(rect()).adjusted(w, w, -w, -w), -m_paintedAngle * 16, 270 * 16);
}

// ---- FormButton -----------------------------------------------------------------------

FormButton::FormButton(const QString &text, IconGlyph icon, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_spinner(new Spinner(24, this))
{
    setText(text);
    setAccessibleName(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spinner->hide();
}

// Leaves the enabled state alone; presses are refused in hitButton, activate and the key handlers
// instead. The spinner is 24 px when it stands alone and 16 px beside a text, and paintEvent puts
// it in place.
void FormButton::setBusy(bool busy, const QString &busyText)
{
    m_busy = busy;
    m_busyText = busyText;
    m_spinner->setFixedSize(busyText.isEmpty() ? QSize(24, 24) : QSize(16, 16));
    m_spinner->setVisible(busy);
    update();
}

// Reports the button as disabled to assistive technology while it is busy, because the widget
// itself is still enabled then.
void FormButton::addAccessibleState(QAccessible::State &s) const
{
    if (!m_busy) return;
    s.busy = true;
    s.disabled = true;
}

bool FormButton::activate()
{
    if (m_busy || !isEnabled()) return false;
    click();
    return true;
}

void FormButton::keyPressEvent(QKeyEvent *event)
{
    if (m_busy && accessible::isActivationKey(event->key())) {
        // Accepted rather than ignored, so the key doesn't travel on to a parent widget that might
        // act on it. Other keys, such as Tab, keep their usual handling.
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void FormButton::keyReleaseEvent(QKeyEvent *event)
{
    if (m_busy && accessible::isActivationKey(event->key())) {
        event->accept();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void FormButton::setGradient(bool on)
{
    m_gradient = on;
    update();
}

void FormButton::setLeadingIcon(bool on)
{
    m_leadingIcon = on;
    update();
}

void FormButton::setAnimatedBox(int ms)
{
    // Works once: a duration of zero or less keeps the instant changes, and a second call keeps
    // the first duration.
    if (ms <= 0 || m_hover) return;
    m_hover = new AnimationController(ms, this);
    m_focusLayer = new AnimationController(ms, this);
    m_off = new AnimationController(ms, this);
    for (AnimationController *a : {m_hover, m_focusLayer, m_off})
        connect(a, &AnimationController::valueChanged, this, [this] { update(); });
    // Each controller starts at the state the button is in now, so turning the animation on
    // doesn't itself play one.
    m_hover->setValue(underMouse() ? 1 : 0);
    m_focusLayer->setValue(hasFocus() ? 1 : 0);
    m_off->setValue(!isEnabled() && !m_busy ? 1 : 0);
}

// Called when hover, focus or the enabled state changes. With controllers it sends each toward its
// new end; without them paintEvent reads the states directly and the repaint is enough.
void FormButton::boxChanged()
{
    if (m_hover) {
        // Acts only when the direction has to change, so a focus change doesn't restart a hover
        // fade that is already on its way.
        const auto toward = [](AnimationController *a, bool on) {
            if (on && !a->isForwardOrCompleted()) a->forward();
            if (!on && a->isForwardOrCompleted()) a->reverse();
        };
        toward(m_hover, underMouse());
        toward(m_focusLayer, hasFocus());
        toward(m_off, !isEnabled() && !m_busy);
    }
    update();
}

void FormButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    boxChanged();
}

void FormButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    boxChanged();
}

void FormButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) boxChanged();
}

// Shared by sizeHint and paintEvent, so the width measured for the label is the width drawn.
QFont FormButton::labelFont() const
{
    QFont f = Theme::text(this).titleMedium.withSize(18).font();
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return f;
}

QSize FormButton::sizeHint() const
{
    // The label, 8, the icon, and room on both sides.
    return {QFontMetrics(labelFont()).horizontalAdvance(text()) + 8 + 22 + 2 * 16, 56};
}

void FormButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &theme = Theme::of(this);
    const auto &c = theme.colors;
    const QColor base = m_errorTone ? c.error : c.primary;
    const QColor offFill = withAlpha(c.onSurface, 0.12);
    // How far the button has gone to its disabled look, from 0 to 1. A busy button doesn't count
    // as off and keeps its full colour.
    const double off = m_off ? m_off->value() : (!isEnabled() && !m_busy ? 1 : 0);
    // The face stops 2 px above the bottom and the shadow starts 2 px below the top, so a thin
    // dark edge shows underneath. The label and spinner are centred on this shorter face.
    const QRectF face = QRectF(rect()).adjusted(0, 0, 0, -2);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::black, 0.12));
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, 0), 12, 12);
    // Going off, the face fades into the disabled fill.
    if (off < 1) {
        if (m_gradient) {
            QLinearGradient g(face.topLeft(), face.bottomRight());
            g.setColorAt(0, base);
            g.setColorAt(1, base.darker(125));
            p.setBrush(g);
        } else {
            p.setBrush(base);
        }
        // The two fills cross over: at off = 0.25 the face is drawn at 75 % and the disabled fill
        // at 25 %.
        p.setOpacity(1 - off);
        p.drawRoundedRect(face, 12, 12);
    }
    if (off > 0) {
        p.setOpacity(off);
        p.setBrush(offFill);
        p.drawRoundedRect(face, 12, 12);
    }
    // Back to full opacity, or the overlay, the ring and the label would take on the fade of the
    // last fill.
    p.setOpacity(1);
    const QColor onBase = m_errorTone ? c.onError : c.onPrimary;
    const double hover = m_hover ? m_hover->value() : underMouse() ? 1 : 0;
    const double focusLayer = m_focusLayer ? m_focusLayer->value() : hasFocus() ? 1 : 0;
    // The stronger layer wins instead of both adding up: hovered and focused together give 0.16,
    // hover alone 0.08.
    const double layer = std::max(0.08 * hover, 0.16 * focusLayer);
    if (layer > 0) {
        p.setBrush(withAlpha(onBase, layer));
        p.drawRoundedRect(face, 12, 12);
    }
    const QColor fg = onBase;
    // A ring, not only the faint layer: in the label's colour, inside the edge.
    if (hasFocus()) accessible::paintFocusRing(p, this, QRectF(rect()).adjusted(2, 2, -2, -4), 10, fg);
    const QRect inner = rect().adjusted(0, 0, 0, -2);
    if (m_busy) {
        m_spinner->setColor(fg);
        QFont f = theme.text.labelLarge.font();
        const int textWidth = m_busyText.isEmpty() ? 0 : QFontMetrics(f).horizontalAdvance(m_busyText) + 8;
        const int x = inner.center().x() - (m_spinner->width() + textWidth) / 2;
        // The spinner is a child that paints itself, so it is only moved here, where the text's
        // width is known. Spinner and text are centred as one group: with the middle at 149, a 16
        // px spinner and a 92 px text, x is 149 - (16 + 100) / 2 = 91 and the text starts at 115.
        m_spinner->move(x, inner.center().y() - m_spinner->height() / 2);
        if (!m_busyText.isEmpty()) {
            p.setPen(fg);
            p.setFont(f);
            p.drawText(QRect(x + m_spinner->width() + 8, inner.top(), textWidth, inner.height()), Qt::AlignVCenter,
                       m_busyText);
        }
        return;
    }
    const QFont f = labelFont();
    const int textWidth = QFontMetrics(f).horizontalAdvance(text());
    const int total = textWidth + 8 + 22;
    // Label, gap and icon are centred as one block. With the middle at 149 and a label of 120, the
    // block is 150 wide and starts at 74; the icon then stands at 202, or, when it leads, at 74
    // with the label at 104.
    const int x = inner.center().x() - total / 2;
    const QColor ink = isEnabled() ? fg : withAlpha(c.onSurface, 0.38);
    const int textX = m_leadingIcon ? x + 22 + 8 : x;
    const int iconX = m_leadingIcon ? x : x + textWidth + 8;
    p.setPen(ink);
    p.setFont(f);
    p.drawText(QRect(textX, inner.top(), textWidth + 2, inner.height()), Qt::AlignVCenter, text());
    icons::paint(p, m_icon, QRectF(iconX, inner.center().y() - 11, 22, 22), ink);
}
