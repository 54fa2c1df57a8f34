/*
 * Builds the theme settings page: mode cards, a colour item, a pure black switch and a text size
 * control with a slider painted by hand. The controls defined here write a changed copy of the
 * settings through themeSettingProvider and also watch it, so they follow changes made elsewhere.
 * The mode cards choose between two looks by the width they are given, measured again on each
 * resize and language change. The slider counts in whole steps, which TextScaleItem turns into a
 * scale and back.
 */
#include "views/theme_view.h"

#include "common/setting_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "providers/config.h"
#include "views/primary_color_item.h"
#include "views/setting_row.h"
#include "widgets/cards.h"
#include "widgets/scaffold.h"
#include "widgets/scroll_behavior.h"
#include "widgets/theme.h"
#include "widgets/themed_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Replaces the whole TextScale but leaves the other theme fields as they are at the moment of the
// write. Callers start from the TextScale just read, so that changing the switch keeps the scale
// and the other way round.
void writeTextScale(const TextScale &next)
{
    themeSettingProvider.notifier().updateState(
        [next](const ThemeProps &p) { return p.with(&ThemeProps::textScale, next); });
}

// A rectangle with its left and right corners rounded by their own radii.
QPainterPath sliderSegment(const QRectF &r, double left, double right)
{
    QPainterPath path;
    // A radius larger than half the width or height would make the arcs cross. A segment 6 wide
    // and 16 high that asks for 8 gets min(8, 3, 8) = 3.
    left = std::min({left, r.width() / 2, r.height() / 2});
    right = std::min({right, r.width() / 2, r.height() / 2});
    path.moveTo(r.left() + left, r.top());
    path.lineTo(r.right() - right, r.top());
    // Qt counts angles counter-clockwise from three o'clock, so from 90 a sweep of -90 runs
    // clockwise from the top to the right side. The outline goes on in that direction through all
    // four corners.
    path.arcTo(QRectF(r.right() - 2 * right, r.top(), 2 * right, 2 * right), 90, -90);
    path.lineTo(r.right(), r.bottom() - right);
    path.arcTo(QRectF(r.right() - 2 * right, r.bottom() - 2 * right, 2 * right, 2 * right), 0, -90);
    path.lineTo(r.left() + left, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * left, 2 * left, 2 * left), 270, -90);
    path.lineTo(r.left(), r.top() + left);
    path.arcTo(QRectF(r.left(), r.top(), 2 * left, 2 * left), 180, -90);
    path.closeSubpath();
    return path;
}

QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

} // namespace

ScaleSlider::ScaleSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int ScaleSlider::thumbWidth(bool disabled, bool hovered, bool focused, bool pressed)
{
    // The order of the tests matters: under the pointer the handle stays 4 wide even while
    // pressed, and it narrows to 2 only when focused or pressed without hover.
    if (disabled || hovered) return 4;
    if (focused || pressed) return 2;
    return 4;
}

QSize ScaleSlider::sizeHint() const
{
    return {200, kThumbHeight};
}

QSize ScaleSlider::minimumSizeHint() const
{
    return {48, kThumbHeight};
}

// Painting and pointer handling both take their positions from this rectangle, which keeps the
// handle under the pointer. The width stops at 0 in a widget narrower than the two insets.
QRectF ScaleSlider::trackRect() const
{
    // Room at each end for the handle and its halo.
    const double inset = kThumbHeight / 4.0;
    return {inset, (height() - kTrackHeight) / 2.0, std::max(0.0, width() - 2 * inset), double(kTrackHeight)};
}

double ScaleSlider::thumbCenter(int v) const
{
    const QRectF track = trackRect();
    // At least 1, so an empty range does not divide by zero. In a range of 0 to 200 the value 50
    // gives t = 0.25, a quarter of the way along the track.
    const int span = std::max(1, maximum() - minimum());
    const double t = std::clamp(double(v - minimum()) / span, 0.0, 1.0);
    return track.left() + t * track.width();
}

// The reverse of thumbCenter, rounded to the nearest step. With a range of 0 to 200 and a track
// starting at 10 and 100 wide, x = 35 gives t = 0.25 and so 50; an x beyond either end gives that
// end's value. A track without width leaves the value as it is.
int ScaleSlider::valueAt(double x) const
{
    const QRectF track = trackRect();
    if (track.width() <= 0) return value();
    const double t = std::clamp((x - track.left()) / track.width(), 0.0, 1.0);
    return minimum() + int(std::lround(t * (maximum() - minimum())));
}

// Paints from back to front: the two track segments, the stop dot, the halo and last the handle,
// which must lie on top of its halo.
void ScaleSlider::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    const bool disabled = !isEnabled();
    const bool pressed = isSliderDown();
    const bool focused = hasFocus();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    const QRectF track = trackRect();
    const double x = thumbCenter(value());
    const double outer = kTrackHeight / 2.0;
    const double inner = 2;
    const int thumb = thumbWidth(disabled, m_hovered, focused, pressed);
    // The track is cut open around the handle. With x = 100, a handle 4 wide and a gap of, say, 6,
    // the filled part ends at 92 and the rest begins at 108.
    const double gapLeft = x - thumb / 2.0 - kTrackGap;
    const double gapRight = x + thumb / 2.0 + kTrackGap;

    const QColor active = disabled ? withOpacity(c.onSurface, 0.38) : c.primary;
    const QColor inactive = disabled ? withOpacity(c.onSurface, 0.12) : c.secondaryContainer;
    // Close to the minimum nothing is left of the filled part, and its width would be zero or
    // negative; the same holds for the other part close to the maximum.
    if (gapLeft > track.left()) {
        p.setBrush(active);
        p.drawPath(sliderSegment(QRectF(track.left(), track.top(), gapLeft - track.left(), track.height()), outer, inner));
    }
    if (gapRight < track.right()) {
        p.setBrush(inactive);
        p.drawPath(sliderSegment(QRectF(gapRight, track.top(), track.right() - gapRight, track.height()), inner, outer));
    }
    // The stop dot at the end of a continuous track, a circular tick mark of
    // radius 2; hidden while the handle covers it.
    const QPointF stop(track.right() - outer, track.center().y());
    // The 2 is the dot's radius, so the dot is drawn only if all of it lies past the gap.
    if (stop.x() > gapRight + 2) {
        p.setBrush(disabled ? c.onSurface : c.onSecondaryContainer);
        p.drawEllipse(stop, 2, 2);
    }

    QColor overlay = Qt::transparent;
    if (!disabled) {
        // Press and focus come before hover, so the halo does not fade when the pointer moves over
        // a focused slider.
        if (pressed || focused) overlay = withOpacity(c.primary, 0.10);
        else if (m_hovered) overlay = withOpacity(c.primary, 0.08);
    }
    if (overlay.alpha() > 0) {
        p.setBrush(overlay);
        // Reaches 4 past the handle on each side, making 12 for a handle 4 wide, and fills the
        // height of the widget.
        p.drawRoundedRect(QRectF(x - thumb / 2.0 - 4, 0, thumb + 8, height()), 4, 4);
    }
    p.setBrush(disabled ? withOpacity(c.onSurface, 0.38) : c.primary);
    p.drawRoundedRect(QRectF(x - thumb / 2.0, (height() - kThumbHeight) / 2.0, thumb, kThumbHeight), thumb / 2.0,
                      thumb / 2.0);
}

// Takes the place of QSlider's own handling: a press anywhere moves the value straight to the
// pointer and starts a drag. The slider-down state set here is what the move and release handlers
// test and what the painting shows as pressed. Other buttons are ignored, so the event can go on
// to the parent.
void ScaleSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setSliderDown(true);
    setValue(valueAt(event->position().x()));
    update();
    event->accept();
}

void ScaleSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    // The pointer may leave the track during a drag; valueAt then holds the value at the nearer
    // end.
    setValue(valueAt(event->position().x()));
    event->accept();
}

void ScaleSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    // The value needs no last update, since the press or the latest move has set it.
    setSliderDown(false);
    update();
    event->accept();
}

void ScaleSlider::enterEvent(QEnterEvent *event)
{
    // The handle's width and halo depend on this flag, so each change of it asks for a repaint.
    m_hovered = true;
    update();
    QSlider::enterEvent(event);
}

void ScaleSlider::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QSlider::leaveEvent(event);
}

namespace {
// A mode card: at least 96 wide with the icon beside its label, 16 inside
// each side; above it, at least 72 wide and 12 inside.
constexpr int kModeCardLeast = 96;
constexpr int kModeCardPadding = 16;
constexpr int kStackedLeast = 72;
constexpr int kStackedPadding = 12;
} // namespace

// The layout has to exist before build(), which fills it through layout(). The subscription is
// made once and looks into m_cards when it is called, so it also serves the cards of later builds.
ThemeModeItem::ThemeModeItem(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
    themeSettingProvider.select(
        this, [](const ThemeProps &p) { return p.themeMode; },
        [this](ThemeMode mode) {
            // Cards and modes are matched by position, so the order of the cards in build() must
            // be the order in which enums::values lists the modes.
            const QList<ThemeMode> modes = enums::values<ThemeMode>();
            for (int i = 0; i < m_cards.size(); ++i) m_cards[i]->setSelected(modes.value(i) == mode);
        });
}

// Makes everything below the layout anew, at the start and after a language change. takeAt hands
// over the layout item, which is deleted here, but not its widget; that one goes later, from the
// event loop.
void ThemeModeItem::build()
{
    QLayout *layout = this->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // Both lists point into the widgets just given up. They must be empty before the loop appends,
    // or positions would no longer match the modes.
    m_cards.clear();
    m_parts.clear();
    layout->addWidget(new InfoHeader(Info{appLocalizations().themeMode(), IconGlyph::brightness}));
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(16, 0, 16, 8);
    rowLayout->setSpacing(16);
    const ThemeMode current = themeSettingProvider.read().themeMode;
    struct ModeCard {
        ThemeMode mode;
        IconGlyph icon;
        QString label;
    };
    const QList<ModeCard> cards{{ThemeMode::system, IconGlyph::brightnessAuto, appLocalizations().auto_()},
                                {ThemeMode::light, IconGlyph::lightMode, appLocalizations().light()},
                                {ThemeMode::dark, IconGlyph::darkMode, appLocalizations().dark()}};
    for (const auto &[mode, icon, label] : cards) {
        // The icon, then the label: beside it, or above it where the three
        // would not fit so (fitCards). Never narrower than the icon and the
        // whole label (a fixed minimum would squeeze a long label:
        // "Тёмная"); the row scrolls sideways when even then they do not fit.
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // Has no height and shows nothing; its width alone sets the least width of the card's
        // content, and setCardsLook changes it with the look.
        auto *least = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        column->addSpacerItem(least);
        auto *contentLayout = new QHBoxLayout;
        // A strut works across the layout's direction: 48 high with the icon beside the label, 48
        // wide when stacked.
        contentLayout->addStrut(48);
        auto *glyph = new GlyphLabel(icon, 24, SchemeColor{});
        auto *text = new ThemedLabel(label, ThemeStyle([](const ThemeData &t) { return t.text.bodyMedium; }));
        contentLayout->addWidget(glyph);
        contentLayout->addWidget(text);
        column->addLayout(contentLayout);
        m_parts.append({contentLayout, least, glyph, text});
        CommonCardOptions o;
        o.selected = mode == current;
        const ThemeMode m = mode;
        // A press only writes the mode. The selection moves when the subscription in the
        // constructor reports it, the same way as for a change made elsewhere.
        o.onPressed = [m] {
            themeSettingProvider.notifier().updateState(
                [m](const ThemeProps &p) { return p.with(&ThemeProps::themeMode, m); });
        };
        auto *card = new CommonCard(content, o);
        card->setAccessibleName(label);
        m_cards.append(card);
        rowLayout->addWidget(card);
    }
    rowLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(row);
    scroll->setFocusPolicy(Qt::NoFocus);
    m_row = row;
    m_scroll = scroll;
    // Dragged sideways by any pointer, with no bar, as every horizontal list.
    layout->addWidget(BaseScrollBehavior().apply(scroll, Qt::Horizontal));
    // fitCards acts only when the look differs from m_stacked, which may still be true from an
    // earlier build. Setting the plain look first gives the new parts their margins and widths in
    // either case.
    setCardsLook(false);
    fitCards();
}

// Measures for the side by side look even while stacked, so the result depends on the width and
// the labels alone and does not flip between looks. Margins of 16 + 16 and two spacings of 16 make
// 64. A label 40 wide needs 32 + 24 + 8 + 40 = 104, one of 20 would need 84 and gets 96. Labels of
// 20, 40 and 40 thus need 368, and at a width of 360 the cards stack.
void ThemeModeItem::fitCards()
{
    if (!m_row) return;
    // The width the three need with the icon beside the label.
    const auto *row = static_cast<QBoxLayout *>(m_row->layout());
    const QMargins rowMargins = row->contentsMargins();
    int needed = rowMargins.left() + rowMargins.right() + row->spacing() * int(m_parts.size() - 1);
    for (const CardParts &part : std::as_const(m_parts))
        needed += std::max(kModeCardLeast, 2 * kModeCardPadding + 24 + 8 + part.label->sizeHint().width());
    // A width of 0 is no measure to decide by, so the plain look is kept until there is one.
    const bool stacked = width() > 0 && needed > width();
    if (stacked != m_stacked) setCardsLook(stacked);
}

void ThemeModeItem::setCardsLook(bool stacked)
{
    m_stacked = stacked;
    for (const CardParts &part : std::as_const(m_parts)) {
        part.content->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        part.content->setContentsMargins(stacked ? QMargins(kStackedPadding, 10, kStackedPadding, 10)
                                                 : QMargins(kModeCardPadding, 0, kModeCardPadding, 0));
        part.content->setSpacing(stacked ? 4 : 8);
        part.content->setAlignment(part.icon, stacked ? Qt::AlignHCenter : Qt::Alignment());
        part.content->setAlignment(part.label, stacked ? Qt::AlignHCenter : Qt::Alignment());
        part.label->setAlignment(stacked ? Qt::AlignHCenter | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
        part.least->changeSize(stacked ? kStackedLeast : kModeCardLeast, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        // Qt does not notice a spacer changed by changeSize; sizes already worked out must be
        // dropped, or the old width would stay in use.
        part.content->invalidate();
        // Each box up to the row measures the card again.
        for (QWidget *w = part.label->parentWidget(); w && w != m_row; w = w->parentWidget()) w->updateGeometry();
    }
    // Done after all parts have changed, because the two looks differ in height. The area has no
    // vertical bar, so its height has to follow the row's.
    m_scroll->setFixedHeight(m_row->sizeHint().height() + 4);
}

void ThemeModeItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitCards();
}

void ThemeModeItem::changeEvent(QEvent *event)
{
    // Built again and not just relabelled: new labels have other widths, and the fitting has to
    // start over.
    if (event->type() == QEvent::LanguageChange) build();
    QWidget::changeEvent(event);
}

// Goes through watchedRow instead of the shorter switchRow, because smallTitle must be set on the
// options before the item is made.
QWidget *buildPureBlackItem()
{
    const auto field = memberField(&ThemeProps::pureBlack);
    return namedRow(watchedRow(themeSettingProvider, field.get,
                               [field](bool value) -> QWidget * {
                                   ListItemOptions o = switchOptions(
                                       appLocalizations().pureBlackMode(), std::nullopt, value,
                                       [field](bool v) { writeField(themeSettingProvider, field, v); },
                                       IconGlyph::contrast);
                                   o.smallTitle = true;
                                   return new ListItem(o);
                               }),
                    "PureBlackItem");
}

// The switch row is built again when enable changes, while the slider and its label stay and are
// updated by show(). A slider replaced during a drag would lose the pointer.
TextScaleItem::TextScaleItem(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_switch = watchedRow(
        themeSettingProvider, [](const ThemeProps &p) { return p.textScale.enable; },
        [](bool enable) -> QWidget * {
            ListItemOptions o = switchOptions(
                appLocalizations().textScale(), std::nullopt, enable,
                [](bool on) {
                    const TextScale current = themeSettingProvider.read().textScale;
                    writeTextScale(current.with(&TextScale::enable, on));
                },
                IconGlyph::textFields);
            o.smallTitle = true;
            return new ListItem(o);
        });
    m_switch->setObjectName(QStringLiteral("TextScaleSwitch"));
    layout->addWidget(m_switch);

    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(16, 0, 16, 8);
    m_slider = new ScaleSlider;
    // QSlider holds whole numbers only, so the scale is kept multiplied by kSteps: with 1000 steps
    // to 1.0, say, a scale of 1.2 is 1200. kSteps must be at least 100, or the single step below
    // would come to 0.
    m_slider->setRange(int(settingrules::kMinTextScale * kSteps), int(settingrules::kMaxTextScale * kSteps));
    // The arrow keys move by 1 %, Page Up and Down by 5 %.
    m_slider->setSingleStep(kSteps / 100);
    m_slider->setPageStep(kSteps / 20);
    m_slider->setAccessibleName(appLocalizations().textScale());
    l10n::onLanguageChange(m_slider, [slider = m_slider] { slider->setAccessibleName(appLocalizations().textScale()); });
    m_label = new QLabel;
    m_label->setFont(Theme::text(this).titleMedium.font());
    // Room for four characters from the start keeps the slider's length steady when the number
    // goes from 99% to 100%.
    m_label->setMinimumWidth(QFontMetrics(m_label->font()).horizontalAdvance(QStringLiteral("140%")) + 4);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rowLayout->addWidget(m_slider, 1);
    rowLayout->addWidget(m_label);
    layout->addWidget(row);

    // Every step of a drag is written at once: the window rescales live.
    connect(m_slider, &QSlider::valueChanged, this, [](int v) {
        // Read at each step, so the copy written back carries the present enable flag. While
        // scaling is off, a changed value is not stored.
        const TextScale current = themeSettingProvider.read().textScale;
        if (!current.enable) return;
        writeTextScale(current.with(&TextScale::scale, double(v) / kSteps));
    });
    themeSettingProvider.select(
        this, [](const ThemeProps &p) { return p.textScale; },
        [this](const TextScale &s) { show(s.scale, s.enable); });
    const TextScale s = themeSettingProvider.read().textScale;
    // The first values are shown by hand, so the display does not depend on a change being
    // reported.
    show(s.scale, s.enable);
}

void TextScaleItem::show(double scale, bool enable)
{
    // Rounded, because a product of doubles can fall just short: 1.15 times 100 is slightly under
    // 115 and would be cut to 114.
    const int steps = int(std::lround(scale * kSteps));
    if (m_slider->value() != steps) {
        // show() also runs from the provider's report. Without the blocker, setValue would emit
        // valueChanged and the handler above would write to the provider again from within its own
        // report.
        QSignalBlocker block(m_slider);
        m_slider->setValue(steps);
    }
    // Greyed and deaf to the pointer, the value still shown.
    m_slider->setEnabled(enable);
    m_label->setText(QString::number(settingrules::textScalePercent(scale)) + u'%');
}

// The sections appear in the order they are added, and finish() must follow the last one. The
// spaces between them are plain widgets of fixed height, as the list takes nothing but widgets.
// The title is passed as a function, so that it can be asked for again in another language.
QWidget *buildThemeView()
{
    auto *view = new SettingsListView([] { return appLocalizations().theme(); });
    auto gap = [](int height) {
        auto *w = new QWidget;
        w->setFixedHeight(height);
        return w;
    };
    view->addWidget(new ThemeModeItem);
    view->addWidget(gap(16));
    view->addWidget(new PrimaryColorItem);
    view->addWidget(gap(16));
    view->addWidget(buildPureBlackItem());
    view->addWidget(gap(16));
    view->addWidget(new TextScaleItem);
    view->addWidget(gap(32));
    view->finish();
    return new BaseScaffold([] { return appLocalizations().theme(); }, {}, view);
}
