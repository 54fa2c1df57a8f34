/*
 * Holds the colours and text scale that widgets paint with, and the Qt style that draws scroll
 * bars and check boxes from them. There is one application theme, plus overrides attached to
 * single widgets; a lookup climbs from a widget through its parents and takes the nearest
 * override, else the application theme. Changing the application theme or the text scale emits
 * Theme::changed, which followTheme turns into repeated callbacks, while an override only sets a
 * palette and repaints its own tree. AppStyle looks colours up at paint time, so a repaint is
 * enough to restyle what it draws.
 */
#include "widgets/theme.h"
#include "widgets/theme_follow.h"
#include "widgets/theme_style.h"
#include "widgets/accessible.h"

#include "common/color_ext.h"
#include "common/num_ext.h"

#include <QApplication>
#include <QCheckBox>
#include <QWidget>
#include <QStyleOption>
#include <QStyleFactory>
#include <QPainterPath>
#include <QPainter>
#include <algorithm>

namespace {

constexpr QRgb kDefaultSeed = 0xFF1976D2;

// Built on first use, so it is ready whatever the order of static initialisation. setApplication
// assigns into this same object: a reference taken earlier stays valid but shows the new colours.
ThemeData &applicationTheme()
{
    static ThemeData data = ThemeData::fromSeed(kDefaultSeed, color::SchemeVariant::content, false);
    return data;
}

class ThemeScope;

// Overrides by the widget they cover. Every paint asks for its theme, so
// the walk up the tree is a hash lookup per ancestor, and nothing at all
// while no override exists.
QHash<const QWidget *, ThemeScope *> &scopes()
{
    static QHash<const QWidget *, ThemeScope *> map;
    return map;
}

// Carries an override on the widget it belongs to.
class ThemeScope : public QObject {
public:
    // The widget owns the scope as a QObject child, so an override ends with its widget and the
    // map keeps no entry for a destroyed one.
    ThemeScope(QWidget *owner, const ThemeData &d) : QObject(owner), data(d), m_owner(owner)
    {
        scopes().insert(owner, this);
    }
    // The owner may already be in its own destructor here, so its address serves only as a key and
    // is not dereferenced.
    ~ThemeScope() override { scopes().remove(m_owner); }
    ThemeData data;

private:
    const QWidget *m_owner;
};

ThemeScope *scopeOf(const QWidget *w)
{
    return scopes().value(w, nullptr);
}

// findChildren descends through all levels, and so reaches child windows such as dialogs, which an
// update of the root alone would not repaint.
void repaintTree(QWidget *root)
{
    root->update();
    for (QWidget *child : root->findChildren<QWidget *>()) child->update();
}

} // namespace

QFont TextStyle::font() const
{
    return fontAt(Theme::textScale());
}

// The family comes from the application font. Size is in pixels, rounded and kept at 1 or more
// because Qt rejects a pixel size of zero: 14 at scale 1.2 is 16.8, so 17. Letter spacing is not
// scaled.
QFont TextStyle::fontAt(double scale) const
{
    QFont f = QApplication::font();
    f.setPixelSize(std::max(1, int(std::lround(size * scale))));
    f.setWeight(QFont::Weight(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

TextStyle TextStyle::withColor(const QColor &c) const
{
    TextStyle s = *this;
    s.color = c;
    return s;
}

TextStyle TextStyle::withSize(double px) const
{
    TextStyle s = *this;
    s.size = px;
    return s;
}

TextStyle TextStyle::toBold() const
{
    TextStyle s = *this;
    s.weight = 700;
    return s;
}

TextStyle TextStyle::toLight() const
{
    TextStyle s = *this;
    // An invalid colour means none was set, and it stays that way instead of turning into a real
    // one.
    if (s.color.isValid()) s.color = colorext::opacity80(s.color);
    return s;
}

ThemeData ThemeData::fromSeed(QRgb seed, color::SchemeVariant variant, bool dark, bool pureBlack)
{
    ThemeData d;
    // pureBlack counts only together with dark; a light theme ignores it.
    d.colors = color::toPureBlack(color::generateScheme(seed, variant, dark), dark && pureBlack);
    return d;
}

QPalette ThemeData::palette() const
{
    const auto &c = colors;
    QPalette p;
    // Active and inactive get the same colours, so a window does not change its look when it loses
    // focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, c.surface);
        p.setColor(group, QPalette::WindowText, c.onSurface);
        p.setColor(group, QPalette::Base, c.surfaceContainerLowest);
        p.setColor(group, QPalette::AlternateBase, c.surfaceContainerLow);
        p.setColor(group, QPalette::Text, c.onSurface);
        p.setColor(group, QPalette::PlaceholderText, c.onSurfaceVariant);
        p.setColor(group, QPalette::Button, c.surfaceContainer);
        p.setColor(group, QPalette::ButtonText, c.primary);
        p.setColor(group, QPalette::Highlight, c.primary);
        p.setColor(group, QPalette::HighlightedText, c.onPrimary);
        p.setColor(group, QPalette::ToolTipBase, c.inverseSurface);
        p.setColor(group, QPalette::ToolTipText, c.onInverseSurface);
        p.setColor(group, QPalette::Link, c.primary);
        p.setColor(group, QPalette::Mid, c.outlineVariant);
        p.setColor(group, QPalette::Dark, c.outline);
        p.setColor(group, QPalette::Light, c.surfaceContainerHighest);
    }
    const QColor disabled = colorext::withAlpha(c.onSurface, 97);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Window, c.surface);
    p.setColor(QPalette::Disabled, QPalette::Base, c.surfaceContainerLowest);
    p.setColor(QPalette::Disabled, QPalette::Button, c.surfaceContainer);
    return p;
}

Theme &Theme::instance()
{
    // Never deleted, so connections and calls made late in shutdown still find a live object.
    static Theme *theme = new Theme;
    return *theme;
}

// The widget's own override comes before those of its parents, and a null widget gets the
// application theme. The climb crosses window borders, so a dialog takes the override of the
// widget it was parented to. The reference points into the override's data: don't keep it past
// clearOverride or the widget's life.
const ThemeData &Theme::of(const QWidget *w)
{
    if (scopes().isEmpty()) return applicationTheme();
    for (const QWidget *it = w; it; it = it->parentWidget()) {
        if (const ThemeScope *scope = scopeOf(it)) return scope->data;
    }
    return applicationTheme();
}

const ThemeData &Theme::application()
{
    return applicationTheme();
}

void Theme::setApplication(const ThemeData &data)
{
    // Widgets are built in the application theme: the same one again (the
    // user's usual theme at start-up is the default) restyles nothing.
    const bool changed = !(applicationTheme() == data);
    // Stored after the comparison, which would otherwise always find them equal, and before
    // setPalette, whose change events can make widgets ask for the theme again.
    applicationTheme() = data;
    // Without a widget application there is no palette to set and nothing to repaint; the data is
    // still stored and the signal still sent.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // The first call with an application must set the palette even when the theme equals the
        // default, since Qt's own palette is in force until then. A call made before the
        // application exists leaves this false, so the next one catches up.
        static bool paletteSet = false;
        if (changed || !paletteSet) QApplication::setPalette(data.palette());
        paletteSet = true;
        if (changed)
            for (QWidget *w : QApplication::topLevelWidgets()) repaintTree(w);
    }
    if (changed) Q_EMIT instance().changed();
}

// An existing scope is updated in place, so a widget has at most one. Theme::changed is not
// emitted, so followTheme callbacks do not run for an override.
void Theme::setOverride(QWidget *w, const ThemeData &data)
{
    if (ThemeScope *scope = scopeOf(w))
        scope->data = data;
    else
        new ThemeScope(w, data);
    w->setPalette(data.palette());
    repaintTree(w);
}

void Theme::clearOverride(QWidget *w)
{
    // Deleting the scope takes it out of the map, so the repaint below finds the next override up
    // or the application theme. Without an override this deletes null, which does nothing.
    delete scopeOf(w);
    // An empty palette has no roles set explicitly, which lets the widget inherit its palette
    // again.
    w->setPalette(QPalette());
    repaintTree(w);
}

double Theme::textScale()
{
    return textScaleFactor();
}

// Nothing is repainted here: text follows the new scale when listeners to changed, or a later
// paint, call font() again.
void Theme::setTextScale(double factor)
{
    if (factor == textScaleFactor()) return;
    setTextScaleFactor(factor);
    Q_EMIT instance().changed();
}

// Runs fn at once, then after each change, so set-up and update share one piece of code. The
// connection ends when context is destroyed; whatever fn captures must live as long as context
// does.
void followTheme(QObject *context, std::function<void()> fn)
{
    fn();
    QObject::connect(&Theme::instance(), &Theme::changed, context, std::move(fn));
}

// AppStyle -----------------------------------------------------------------------------

namespace {

const color::ColorScheme &styleSchemeFor(const QWidget *widget)
{
    return widget ? Theme::colors(widget) : Theme::application().colors;
}

} // namespace

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return themestyle::kScrollBarExtent;
    case PM_ScrollBarSliderMin:
        return themestyle::kThumbMin;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return themestyle::kCheckSize;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *returnData) const
{
    // A click beside the thumb moves it there, as on every bar without arrows.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition) return true;
    // Turns off the menu Qt would open on a right click on the bar.
    if (hint == SH_ScrollBar_ContextMenu) return false;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// Splits the bar into the part before the thumb, the thumb and the part after it. With a length of
// 200, values 0 to 300, a page of 100 and kThumbMin below 50, the thumb is 100 * 200 / 400 = 50;
// at position 150 it starts at 75, leaving 75 on either side.
QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                 const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, sub, widget);
    // No arrow buttons: the groove is the whole bar.
    const QRect r = bar->rect;
    const bool vertical = bar->orientation == Qt::Vertical;
    const int length = vertical ? r.height() : r.width();
    // In 64 bits, because the difference of two ints, and the product below, can overflow an int.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int thumb = length;
    if (range > 0) {
        thumb = int(qint64(bar->pageStep) * length / (range + bar->pageStep));
        // The lower bound is itself capped at the length: std::clamp needs low <= high, which a
        // bar shorter than kThumbMin would break.
        thumb = std::clamp(thumb, std::min(themestyle::kThumbMin, length), length);
    }
    // Spread over the length less the thumb, so at the maximum the thumb ends exactly at the bar's
    // edge.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb,
                                              bar->upsideDown);
    auto along = [&](int from, int size) {
        return vertical ? QRect(r.left(), r.top() + from, r.width(), size) : QRect(r.left() + from, r.top(), size, r.height());
    };
    switch (sub) {
    case SC_ScrollBarSlider:
        return along(start, thumb);
    case SC_ScrollBarSubPage:
        return along(0, start);
    case SC_ScrollBarAddPage:
        return along(start + thumb, length - start - thumb);
    case SC_ScrollBarGroove:
        return r;
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
    case SC_ScrollBarFirst:
    case SC_ScrollBarLast:
        return {};
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // With nothing to scroll the bar stays blank. Otherwise only the thumb is painted, with no
    // groove behind it.
    if (bar->maximum <= bar->minimum) return;
    const auto &c = styleSchemeFor(widget);
    // The same rectangle that takes the mouse, drawn smaller by the inset, so the thumb can be
    // grabbed slightly outside its painted shape.
    const QRect thumb = subControlRect(control, option, SC_ScrollBarSlider, widget)
                            .adjusted(themestyle::kThumbInset, themestyle::kThumbInset, -themestyle::kThumbInset, -themestyle::kThumbInset);
    const bool active = (bar->state & State_MouseOver) || (bar->activeSubControls & SC_ScrollBarSlider);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(active ? c.onSurfaceVariant : colorext::opacity60(c.onSurfaceVariant));
    const double radius = std::min(thumb.width(), thumb.height()) / 2.0;
    painter->drawRoundedRect(QRectF(thumb), radius, radius);
    painter->restore();
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    if (element == PE_FrameFocusRect && qobject_cast<const QCheckBox *>(widget)) {
        // A ring round the label, as the other controls draw, in light and
        // dark alike (the base style's is faint and only after a Tab).
        accessible::paintFocusRing(*painter, widget, QRectF(option->rect), 4);
        return;
    }
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The check box of the theme: an outline in onSurfaceVariant, filled
    // with primary and a mark in onPrimary when checked.
    const auto &c = styleSchemeFor(widget);
    const bool enabled = option->state & State_Enabled;
    // A partly checked box is filled like a checked one, and gets a dash in place of the tick.
    const bool on = option->state & (State_On | State_NoChange);
    const QColor disabled = colorext::withAlpha(c.onSurface, 97);
    const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (on) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(enabled ? c.primary : disabled);
        painter->drawRoundedRect(box, themestyle::kCheckRadius, themestyle::kCheckRadius);
        QPen mark(enabled ? c.onPrimary : c.surface, 2);
        mark.setCapStyle(Qt::RoundCap);
        mark.setJoinStyle(Qt::RoundJoin);
        painter->setPen(mark);
        if (option->state & State_NoChange) {
            painter->drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                              QPointF(box.right() - box.width() * 0.25, box.center().y()));
        } else {
            QPainterPath path;
            // The points are fractions of the box, so the tick scales with it: in a box 16 wide
            // and high they are about (3.5, 8.3), (6.7, 11.5) and (12.5, 4.8).
            path.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            path.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
            path.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(path);
        }
    } else {
        painter->setPen(QPen(enabled ? c.onSurfaceVariant : disabled, 2));
        painter->setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the path, so half of it falls outside; moving the path
        // in by 1 makes the outline's outer edge meet that of the filled box.
        painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), themestyle::kCheckRadius, themestyle::kCheckRadius);
    }
    painter->restore();
}

// Qt's check box drawing hands this rectangle on to PE_FrameFocusRect, where drawPrimitive paints
// the ring. A box without text keeps the base style's rectangle.
QRect AppStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != SE_CheckBoxFocusRect || !button || button->text.isEmpty())
        return QProxyStyle::subElementRect(element, option, widget);
    // The label with room for the ring, clear of its letters.
    const QRect contents = proxy()->subElementRect(SE_CheckBoxContents, option, widget);
    // The mnemonic flag keeps the ampersand of a shortcut out of the measured width.
    const QRect text = option->fontMetrics.boundingRect(contents, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                                                        button->text);
    // A label of 60 by 16 gives 70 by 22, cut to the widget's rectangle because painting outside
    // it would be clipped.
    return text.adjusted(-5, -3, 5, 3).intersected(option->rect);
}

void installThemeStyle()
{
    // A repeated call keeps the installed style; setStyle would delete it and restyle every
    // widget.
    if (dynamic_cast<AppStyle *>(QApplication::style())) return;
    QApplication::setStyle(new AppStyle);
}
