/*
 * Builds the rows, headers and grouped blocks of settings pages and editable lists. A press, an
 * activation key or a screen reader's action ends in a signal or in a callback from the options;
 * for a ListItem that callback is picked by its delegate in tap(). A switch or radio mark inside a
 * row handles its own presses, and the row passes its signal on to the same delegate. Painted
 * colours are looked up at each paint, while label colours sit in the labels' palettes. The
 * generate functions return widgets without a parent, so the caller has to place them in a layout
 * or delete them.
 */
#include "widgets/list_item.h"

#include "common/num_ext.h"
#include "widgets/open_container.h"
#include "widgets/theme.h"
#include "widgets/scroll_behavior.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Opacity of the onSurface colour laid over a tappable row. They are not added up: a row both
// hovered and pressed gets the press value alone.
constexpr double kHoverAlpha = 0.08;
constexpr double kPressAlpha = 0.10;

// Works on a copy, so the theme's own colour keeps its alpha.
QColor ink(const QColor &base, double alpha)
{
    QColor c = base;
    c.setAlphaF(float(alpha));
    return c;
}

void setLabelStyle(QLabel *label, const TextStyle &style, const QColor &color)
{
    label->setFont(style.font());
    QPalette pal = label->palette();
    // Without a colour group this sets the colour for all groups, so a disabled or inactive label
    // looks the same. The label now has its own text colour and must be styled again when the
    // theme changes.
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Titles can hold text typed by a user; a title such as <b>x</b> is shown as written instead
    // of being read as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    // Presses on the text land on the row beneath, so the whole row is one target.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// A mark inside a row is named after the row.
QString rowName(const QWidget *w)
{
    // Climbs from the nearest parent up and stops at the first that can answer. On one and the
    // same widget a set accessible name wins over the control's own text. The dynamic_cast crosses
    // from the QWidget base to the AccessibleControl base beside it. With no such parent the name
    // is empty.
    for (const QWidget *it = w->parentWidget(); it; it = it->parentWidget()) {
        if (!it->accessibleName().isEmpty()) return it->accessibleName();
        if (auto *row = dynamic_cast<const AccessibleControl *>(it)) return row->accessibleText();
    }
    return {};
}

bool insideRow(const QWidget *w)
{
    return qobject_cast<const ListItem *>(w->parentWidget()) != nullptr;
}

} // namespace

// ---- small controls ----------------------------------------------------------

constexpr int kSwitchRingRoom = 3;

ListSwitch::ListSwitch(bool value, QWidget *parent) : QWidget(parent), m_value(value)
{
    // The track with room round it for the focus ring: on the track's own
    // colour or outline a ring would not show.
    setFixedSize(52 + 2 * kSwitchRingRoom, 32 + 2 * kSwitchRingRoom);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ListSwitch::setValue(bool value)
{
    // An equal value causes neither a notice to screen readers nor a repaint. The new value is
    // stored before the notice, so a reader that asks back gets it. toggled is not emitted, so an
    // owner may call this from its toggled handler without a loop.
    if (value == m_value) return;
    m_value = value;
    accessible::notifyStateChanged(this);
    update();
}

QString ListSwitch::accessibleText() const
{
    return rowName(this);
}

void ListSwitch::addAccessibleState(QAccessible::State &s) const
{
    s.checkable = true;
    s.checked = m_value;
}

bool ListSwitch::activate()
{
    // Asks for the opposite value but leaves m_value alone: a switch showing true emits false, and
    // emits false again on the next press if the owner has not changed it.
    Q_EMIT toggled(!m_value);
    return true;
}

void ListSwitch::keyPressEvent(QKeyEvent *event)
{
    if (accessible::isActivationKey(event->key())) {
        activate();
        return;
    }
    // Other keys go to the base class, which ignores them, so that a parent can still use them.
    QWidget::keyPressEvent(event);
}

void ListSwitch::mousePressEvent(QMouseEvent *event)
{
    // The base class would ignore the press and let it travel to the row, which would then count
    // it as its own tap. Accepting it here also brings the release to this widget.
    event->accept();
}

void ListSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    // The position shown stays until the owner rebuilds it with a new value.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT toggled(!m_value);
}

void ListSwitch::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is 2 wide and centred on the track's edge, so one more pixel is kept for its
    // outer half. In the 58 by 38 widget the track runs from 4 to 54 across and 4 to 34 down,
    // which is 50 by 30, and with its outline 52 by 32.
    const double inset = kSwitchRingRoom + 1;
    const QRectF track = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(m_value ? Qt::NoPen : QPen(c.outline, 2));
    p.setBrush(m_value ? c.primary : c.surfaceContainerHighest);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The thumb is larger when on. On, its centre lies at x 54 - 15 = 39 and it spans 27 to 51;
    // off, the centre lies at 4 + 15 = 19 and it spans 11 to 27. The 15 is half the track's
    // height, so the thumb sits in the middle of the round end.
    const double r = m_value ? 12 : 8;
    const QPointF centre(m_value ? track.right() - 15 : track.left() + 15, track.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(m_value ? c.onPrimary : c.outline);
    p.drawEllipse(centre, r, r);
    if (hasFocus()) accessible::paintFocusRing(p, this, rect(), height() / 2.0);
}

RadioMark::RadioMark(bool selected, QWidget *parent) : QWidget(parent), m_selected(selected)
{
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
}

QString RadioMark::accessibleText() const
{
    return rowName(this);
}

void RadioMark::addAccessibleState(QAccessible::State &s) const
{
    s.checkable = true;
    s.checked = m_selected;
}

bool RadioMark::activate()
{
    // Reports the tap without saying whether the mark was selected; the ListItem adds that from
    // its delegate.
    Q_EMIT clicked();
    return true;
}

void RadioMark::mousePressEvent(QMouseEvent *event)
{
    // Keeps the press from reaching the row, whose tap can do something other than choose the
    // option.
    event->accept();
}

void RadioMark::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the mark cancels, so a press can be taken back by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

void RadioMark::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_selected ? c.primary : c.onSurfaceVariant;
    p.setPen(QPen(color, 2));
    p.setBrush(Qt::NoBrush);
    // Inset by half the 2 wide pen, so the ring touches the widget's edge without being cut. The
    // dot below is inset by 5 and so is 10 across in the 20 wide mark.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(rect()).adjusted(5, 5, -5, -5));
    }
}

CommonCheckBox::CommonCheckBox(bool value, std::function<void(bool)> onChanged, QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    // Set before the connection, and setChecked does not emit clicked anyway, so building the box
    // does not call onChanged. A user's click does flip the box at once, unlike ListSwitch, and
    // passes on the new state.
    setChecked(value);
    setFixedSize(24, 24);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [fn = std::move(onChanged)](bool checked) {
        if (fn) fn(checked);
    });
}

QString CommonCheckBox::accessibleText() const
{
    return rowName(this);
}

void CommonCheckBox::addAccessibleState(QAccessible::State &s) const
{
    s.checkable = true;
    s.checked = isChecked();
}

bool CommonCheckBox::activate()
{
    // click() does nothing on a disabled button, so this reports that no action took place.
    if (!isEnabled()) return false;
    click();
    return true;
}

void CommonCheckBox::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
        p.setPen(QPen(c.primary, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
    // The circle is 18 across, which leaves 3 round it for the focus ring. The tick's points count
    // from the circle's top left corner: (4.5, 9) lies at (7.5, 12) in the widget.
    const QRectF circle = QRectF(rect()).adjusted(3, 3, -3, -3);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
        p.drawEllipse(circle);
        p.setPen(QPen(c.onPrimary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF o = circle.topLeft();
        p.drawPolyline(QList<QPointF>{o + QPointF(4.5, 9), o + QPointF(7.5, 12), o + QPointF(13.5, 6)});
    } else {
        p.setPen(QPen(c.onSurfaceVariant, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
    }
    if (hasFocus()) accessible::paintFocusRing(p, this, rect(), width() / 2.0);
}

// ---- ListItem ----------------------------------------------------------------

RowIcon::RowIcon(IconGlyph glyph, QWidget *parent) : QWidget(parent), m_glyph(glyph)
{
    setFixedSize(24, 24);
}

RowIcon::RowIcon(QIcon icon, QWidget *parent) : QWidget(parent), m_icon(std::move(icon))
{
    setFixedSize(24, 24);
}

void RowIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Each constructor fills one of the two members, and a set glyph decides. A glyph is tinted
    // with the theme's colour at each paint; an icon keeps its own colours.
    if (m_glyph) {
        icons::paint(p, *m_glyph, QRectF(rect()), Theme::colors(this).onSurfaceVariant);
        return;
    }
    m_icon.paint(&p, rect());
}


// The options are moved into m_options first and read from there on; the parameter is empty by
// then. Leading and trailing widgets become children of the row, which then deletes them.
ListItem::ListItem(ListItemOptions options, QWidget *parent) : QWidget(parent), m_options(std::move(options))
{
    auto *row = new QHBoxLayout(this);
    // Added to the top and bottom of padding, with fractions cut off: the defaults give 0 + 12 =
    // 12 on both sides.
    const int vertical = int(m_options.minVerticalPadding);
    row->setContentsMargins(m_options.padding.left(), m_options.padding.top() + vertical, m_options.padding.right(),
                            m_options.padding.bottom() + vertical);
    row->setSpacing(0);
    const int gap = int(m_options.horizontalTitleGap.value_or(16));

    QWidget *leading = m_options.leading;
    if (!leading && m_options.icon) leading = new RowIcon(*m_options.icon);
    QWidget *trailing = m_options.trailing;
    // The mark of a radio row takes the leading place, ahead of a leading widget or icon in the
    // options. In the same way the switch below takes the trailing place.
    if (auto *radio = std::get_if<RadioDelegate>(&m_options.delegate)) {
        m_radio = new RadioMark(radio->selected, this);
        connect(m_radio, &RadioMark::clicked, this, [this] {
            // Nothing replaces the delegate after construction, so std::get finds the same
            // alternative here. The value passed on is the old state: true means that the selected
            // option was chosen again.
            const auto &d = std::get<RadioDelegate>(m_options.delegate);
            if (d.onRadio) d.onRadio(d.selected);
        });
        leading = m_radio;
    }
    if (auto *sw = std::get_if<SwitchDelegate>(&m_options.delegate)) {
        m_switch = new ListSwitch(sw->value, this);
        // Takes back the focus policy set by the switch's own constructor. Otherwise Tab would
        // stop twice in one row.
        m_switch->setFocusPolicy(Qt::NoFocus);
        connect(m_switch, &ListSwitch::toggled, this, [this](bool requested) {
            const auto &d = std::get<SwitchDelegate>(m_options.delegate);
            if (d.onChanged) d.onChanged(requested);
        });
        trailing = m_switch;
    }
    if (leading) {
        leading->setParent(this);
        row->addWidget(leading, 0, Qt::AlignVCenter);
        row->addSpacing(gap);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = plainLabel(m_options.title, this);
    texts->addWidget(m_title);
    if (m_options.subtitle) {
        m_subtitle = plainLabel(*m_options.subtitle, this);
        texts->addWidget(m_subtitle);
    }
    // The stretch gives the texts all spare width, which pushes the trailing widget to the end of
    // the row.
    row->addLayout(texts, 1);
    if (trailing) {
        trailing->setParent(this);
        row->addSpacing(16);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    if (isTappable()) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    // Comes last because it styles both labels, and the subtitle exists only when the options hold
    // one.
    applyStyle();
}

QAccessible::Role ListItem::accessibleRole() const
{
    if (std::holds_alternative<SwitchDelegate>(m_options.delegate)) return QAccessible::CheckBox;
    if (std::holds_alternative<RadioDelegate>(m_options.delegate)) return QAccessible::RadioButton;
    return isTappable() ? QAccessible::Button : QAccessible::ListItem;
}

void ListItem::addAccessibleState(QAccessible::State &s) const
{
    // Read from the delegate, the source of the values given to the switch or the mark. Rows with
    // other delegates add no state.
    if (auto *sw = std::get_if<SwitchDelegate>(&m_options.delegate)) {
        s.checkable = true;
        s.checked = sw->value;
    } else if (auto *radio = std::get_if<RadioDelegate>(&m_options.delegate)) {
        s.checkable = true;
        s.checked = radio->selected;
    }
}

bool ListItem::activate()
{
    if (!isTappable()) return false;
    // A radio row without its own tap chooses its option, as its mark does.
    if (auto *radio = std::get_if<RadioDelegate>(&m_options.delegate); radio && !radio->onTap) {
        if (radio->onRadio) radio->onRadio(radio->selected);
        return true;
    }
    tap();
    return true;
}

void ListItem::keyPressEvent(QKeyEvent *event)
{
    if (isTappable() && accessible::isActivationKey(event->key())) {
        // Goes through activate() rather than tap(), so that a radio row without onTap still
        // chooses its option from the keyboard.
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ListItem::isTappable() const
{
    // A plain row needs onTap. Any other delegate makes the row tappable, even with empty
    // callbacks, which is why the callbacks are tested before each call.
    if (std::holds_alternative<PlainDelegate>(m_options.delegate)) return bool(m_options.onTap);
    return true;
}

void ListItem::applyStyle()
{
    const auto &theme = Theme::of(this);
    const TextStyle title = m_options.smallTitle ? theme.text.titleSmall
                            : m_options.dense    ? theme.text.bodyMedium
                                                 : theme.text.bodyLarge;
    setLabelStyle(m_title, title, theme.colors.onSurface);
    if (m_subtitle) setLabelStyle(m_subtitle, theme.text.bodyMedium, theme.colors.onSurfaceVariant);
}

void ListItem::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The label palettes hold fixed colours and do not follow the theme by themselves. Changing
    // them sends the event to the labels, not to this row, so this does not loop.
    if (event->type() == QEvent::PaletteChange) applyStyle();
}

QSize ListItem::sizeHint() const
{
    QSize s = QWidget::sizeHint();
    // A floor, not a fixed height: a row that needs 40 gets 56 (48 when dense), while one that
    // needs 70 because of its subtitle keeps 70.
    s.setHeight(std::max(s.height(), m_options.dense ? 48 : 56));
    return s;
}

void ListItem::tap()
{
    QPointer<ListItem> self(this);
    // One branch runs for the delegate held; the last one stands for PlainDelegate. Dialog and
    // page results arrive after tap() has returned, so those branches copy the callback into the
    // continuation instead of referring to d, which lives in the row.
    std::visit(
        [&](auto &d) {
            using D = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<D, SwitchDelegate>) {
                // Asks for the opposite of the delegate's value, just as a press on the switch
                // itself does.
                if (d.onChanged) d.onChanged(!d.value);
            } else if constexpr (std::is_same_v<D, InputDelegate>) {
                InputDialogOptions o;
                o.title = d.title;
                o.value = d.value;
                o.suffixText = d.suffixText;
                o.resetValue = d.resetValue;
                o.validator = d.validator;
                auto cb = d.onChanged;
                m_lastRoute = showInputDialog(this, o);
                // Always called, with no value when the dialog was dismissed.
                m_lastRoute.then(this, [cb](RouteValue v) {
                    if (cb) cb(inputResult(v));
                });
            } else if constexpr (std::is_same_v<D, OptionsDelegate>) {
                auto cb = d.onChanged;
                // labels and current go by index, and the callback gets an index back;
                // optionsDelegate turns it into the typed option.
                m_lastRoute = showOptionsDialog(this, d.title, d.labels, d.current);
                m_lastRoute.then(this, [cb](RouteValue v) {
                    if (cb) cb(optionsResult(v));
                });
            } else if constexpr (std::is_same_v<D, OpenDelegate>) {
                if (!d.widget) return;
                auto cb = d.onChanged;
                m_lastRoute = openFromRow(this, d.widget, d.maxWidth, d.blur);
                // Not tied to this row: a settings row is built again when
                // the theme or the language changes, and the page's result
                // must still reach the setting.
                m_lastRoute.then(nullptr, [cb](RouteValue v) {
                    if (cb) cb(v);
                });
            } else if constexpr (std::is_same_v<D, RadioDelegate>) {
                if (d.onTap) d.onTap();
            } else {
                if (m_options.onTap) m_options.onTap();
            }
        },
        m_options.delegate);
}

void ListItem::mousePressEvent(QMouseEvent *event)
{
    // Other buttons, and presses on a row that does nothing, go to the base class, which leaves
    // them to the parent.
    if (event->button() != Qt::LeftButton || !isTappable()) return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void ListItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed) return QWidget::mouseReleaseEvent(event);
    // The pressed state is cleared before tap(), and nothing in the row is touched after it: the
    // callback may lead the page to build the row again.
    m_pressed = false;
    update();
    if (rect().contains(event->position().toPoint())) tap();
}

void ListItem::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void ListItem::leaveEvent(QEvent *)
{
    m_hover = false;
    // Leaving also drops the press, so a release that comes later is no tap.
    m_pressed = false;
    update();
}

void ListItem::paintEvent(QPaintEvent *)
{
    // A row without a tap shows neither hover nor press. The ring is painted after the tint, so it
    // stays at full strength.
    if (!isTappable() || (!m_hover && !m_pressed && !hasFocus())) return;
    QPainter p(this);
    if (m_hover || m_pressed)
        p.fillRect(rect(), ink(Theme::colors(this).onSurface, m_pressed ? kPressAlpha : kHoverAlpha));
    if (hasFocus()) accessible::paintFocusRing(p, this, rect(), 4);
}

// ---- headers and sections ----------------------------------------------------

QMargins listHeaderPadding()
{
    // Worked out once and kept: later calls return the same margins, whatever ap() would give by
    // then.
    static const QMargins padding(int(std::lround(ap(16))), int(std::lround(ap(24))), int(std::lround(ap(8))),
                                  int(std::lround(ap(8))));
    return padding;
}

ListHeader::ListHeader(const QString &title, QList<QWidget *> actions, std::optional<QMargins> padding, QWidget *parent)
    : QWidget(parent), m_title(plainLabel(title, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding.value_or(listHeaderPadding()));
    row->setSpacing(0);
    // The stretch moves the actions to the end. Each action is followed by 8, and 8 more come
    // after the last: two actions stand 8 apart and leave 16 before the right margin.
    row->addWidget(m_title, 1);
    for (QWidget *a : actions) {
        row->addWidget(a);
        row->addSpacing(8);
    }
    row->addSpacing(8); // the end gap the actions always leave
    applyStyle();
}

void ListHeader::applyStyle()
{
    const auto &theme = Theme::of(this);
    TextStyle style = theme.text.labelLarge;
    // style is a copy, so the heavier weight does not reach the theme's labelLarge.
    style.weight = 600;
    const QColor base = theme.colors.onSurfaceVariant.isValid() ? theme.colors.onSurfaceVariant : theme.colors.onSurface;
    QColor color = base;
    // 204 of 255 is 80 percent opacity.
    color.setAlpha(204);
    setLabelStyle(m_title, style, color);
}

void ListHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyStyle();
}

namespace {
class Divider : public QWidget {
public:
    Divider(int indent, int endIndent, bool transparent, int height)
        : m_indent(indent), m_endIndent(endIndent), m_transparent(transparent)
    {
        // Height 0 would leave no pixel to paint, so the least is 1.
        setFixedHeight(std::max(1, height));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A transparent divider still takes up its height and so serves as a plain gap.
        if (m_transparent) return;
        QPainter p(this);
        // One pixel in the middle: with height 16, width 300 and indents 16 and 8, the line lies
        // at y 8, starts at x 16 and is 276 long.
        p.fillRect(QRect(m_indent, height() / 2, width() - m_indent - m_endIndent, 1), Theme::colors(this).outlineVariant);
    }

private:
    int m_indent, m_endIndent;
    bool m_transparent;
};

// A column of children clipped to a rounded rectangle.
class RoundedGroup : public QWidget {
public:
    explicit RoundedGroup(double radius) : m_radius(radius) {}

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        // A mask also clips the child widgets, which painting a rounded background would not do.
        // It is fixed to one size and must be made again at each resize.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

private:
    double m_radius;
};

// A filled block of one row inside a grouped section.
class FilledBlock : public QWidget {
public:
    explicit FilledBlock(QWidget *child)
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        // Makes the row a child of the block. The row paints no background of its own when idle,
        // so the block's fill shows through it.
        l->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::colors(this).surfaceContainer);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
};
} // namespace

QWidget *makeDivider(int indent, int endIndent, bool transparent, int height)
{
    return new Divider(indent, endIndent, transparent, height);
}

QList<QWidget *> generateSection(const QList<QWidget *> &items, std::optional<QString> title, bool isFirst)
{
    QList<QWidget *> out;
    // No items means no header either, even with a title given.
    if (items.isEmpty()) return out;
    if (title) {
        // A copy of the shared margins, so the smaller top for a first section stays with this
        // header.
        QMargins padding = listHeaderPadding();
        if (isFirst) padding.setTop(int(std::lround(ap(8))));
        out.append(new ListHeader(*title, {}, padding));
    }
    // Dividers go between items, not round them: three items with a title give header, item,
    // divider, item, divider, item.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) out.append(makeDivider());
        out.append(items[i]);
    }
    return out;
}

QWidget *generateSectionV2(const QList<QWidget *> &items, const QString &title)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!items.isEmpty()) layout->addWidget(new ListHeader(title));
    auto *group = new RoundedGroup(18);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(0);
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The invisible divider leaves a gap of 2 between the blocks: three items have two gaps, 4
        // in all.
        if (i > 0) groupLayout->addWidget(makeDivider(0, 0, true, 2));
        groupLayout->addWidget(new FilledBlock(items[i]));
    }
    layout->addWidget(group);
    return column;
}

QWidget *generateListView(const QList<QWidget *> &items)
{
    auto *scroll = new QScrollArea;
    // The body takes the width of the viewport, so long texts wrap rather than run off to the
    // side.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(scroll);
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(0);
    for (QWidget *w : items) layout->addWidget(w);
    // Takes the height left over in a tall window, so that a few rows stay together at the top
    // instead of being spread out.
    layout->addStretch(1);
    scroll->setWidget(body);
    return scroll;
}

// ---- selectable rows ---------------------------------------------------------

CommonSelectedListItem::CommonSelectedListItem(bool isSelected, const QString &title,
                                               std::function<void(bool)> onSelected, std::function<void()> onPressed,
                                               QWidget *parent)
    : QWidget(parent), m_selected(isSelected), m_title(title), m_onPressed(std::move(onPressed)),
      m_check(new CommonCheckBox(isSelected, std::move(onSelected), this))
{
    // Tests the member, since the parameter has been moved from. A row without onPressed is no Tab
    // stop; its check box still is one.
    setFocusPolicy(m_onPressed ? Qt::StrongFocus : Qt::NoFocus);
    auto *outer = new QHBoxLayout(this);
    // Margin 16 left and right, 4 above and below; content padding 16 and 12.
    outer->setContentsMargins(16 + 16, 4 + 12, 16 + 16, 4 + 12);
    auto *label = plainLabel(title, this);
    label->setFont(Theme::text(this).bodyMedium.font());
    outer->addWidget(label, 1);
    outer->addWidget(m_check);
    setMinimumHeight(QFontMetrics(Theme::text(this).bodyMedium.font()).height() + 32 + 8);
    setCursor(Qt::PointingHandCursor);
}

void CommonSelectedListItem::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_selected ? c.secondaryContainer : c.surfaceContainer);
    // The card leaves out the outer margin of 16 and 4, so neighbouring cards stand 8 apart when
    // the layout adds no spacing. Presses in that margin still count, since the release is tested
    // against the whole widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(16, 4, -16, -4), 18, 18);
    if (hasFocus()) accessible::paintFocusRing(p, this, QRectF(rect()).adjusted(16, 4, -16, -4), 18);
}

bool CommonSelectedListItem::activate()
{
    if (!m_onPressed) return false;
    m_onPressed();
    return true;
}

void CommonSelectedListItem::keyPressEvent(QKeyEvent *event)
{
    // activate() runs for an activation key alone. When it returns false for lack of onPressed,
    // the key goes on to the base class.
    if (accessible::isActivationKey(event->key()) && activate()) return;
    QWidget::keyPressEvent(event);
}

void CommonSelectedListItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void CommonSelectedListItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onPressed) m_onPressed();
}

// m_options is declared before m_title and so is filled first; the title has to be read from it
// because the parameter is already moved from.
CommonInputListItem::CommonInputListItem(InputListItemOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_title(plainLabel(m_options.title, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    const auto &theme = Theme::of(this);
    setLabelStyle(m_title, theme.text.bodyLarge, theme.colors.onSurface);
    texts->addWidget(m_title);
    if (m_options.subtitle) {
        m_subtitle = plainLabel(*m_options.subtitle, this);
        setLabelStyle(m_subtitle, theme.text.bodyMedium, theme.colors.onSurfaceVariant);
        texts->addWidget(m_subtitle);
    }
    row->addLayout(texts, 1);
    if (m_options.trailing) {
        m_options.trailing->setParent(this);
        row->addWidget(m_options.trailing, 0, Qt::AlignVCenter);
    }
    // A decorator row takes no tap even when onTap is set. The same test guards the role,
    // activate() and both mouse handlers, and has to stay alike in all of them.
    if (m_options.onTap && !m_options.isDecorator) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
}

QAccessible::Role CommonInputListItem::accessibleRole() const
{
    if (!m_options.onTap || m_options.isDecorator) return QAccessible::ListItem;
    return m_options.tapSelects ? QAccessible::CheckBox : QAccessible::Button;
}

void CommonInputListItem::addAccessibleState(QAccessible::State &s) const
{
    // Two separate facts: tapSelects makes the row a check box, checked or not, while isSelected
    // marks it as selected whatever its tap does.
    if (m_options.tapSelects) {
        s.checkable = true;
        s.checked = m_options.isSelected;
    }
    if (m_options.isSelected) {
        s.selectable = true;
        s.selected = true;
    }
}

bool CommonInputListItem::activate()
{
    if (!m_options.onTap || m_options.isDecorator) return false;
    m_options.onTap();
    return true;
}

void CommonInputListItem::keyPressEvent(QKeyEvent *event)
{
    if (accessible::isActivationKey(event->key()) && activate()) return;
    QWidget::keyPressEvent(event);
}

QPainterPath CommonInputListItem::shape() const
{
    QPainterPath path;
    const QRectF r(rect());
    if (m_options.isDecorator) {
        path.addRect(r);
        return path;
    }
    // A radius of 0 turns a corner into a plain point. A first row of 300 by 60 starts at (0, 24),
    // curves to (24, 0), runs to (276, 0), curves to (300, 24) and has square corners at the
    // bottom. A row that is both first and last is round at all four.
    const double top = m_options.isFirst ? 24 : 0;
    const double bottom = m_options.isLast ? 24 : 0;
    path.moveTo(r.left(), r.top() + top);
    if (top > 0) path.quadTo(r.topLeft(), QPointF(r.left() + top, r.top()));
    path.lineTo(r.right() - top, r.top());
    if (top > 0) path.quadTo(r.topRight(), QPointF(r.right(), r.top() + top));
    path.lineTo(r.right(), r.bottom() - bottom);
    if (bottom > 0) path.quadTo(r.bottomRight(), QPointF(r.right() - bottom, r.bottom()));
    path.lineTo(r.left() + bottom, r.bottom());
    if (bottom > 0) path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - bottom));
    path.closeSubpath();
    return path;
}

void CommonInputListItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Clipped hard to the shape, so the content never pokes out of a corner.
    if (!m_options.isDecorator) setMask(QRegion(shape().toFillPolygon().toPolygon()));
    else clearMask();
}

void CommonInputListItem::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shape(), m_options.isSelected ? c.secondaryContainer : c.surfaceContainer);
    // Painted over the fill on the lowest pixel row, 14 in from each side: a row 300 wide gets a
    // line of 272. The last row has none, as no row follows it.
    if (hasDivider()) p.fillRect(QRect(14, height() - 1, width() - 28, 1), c.outlineVariant);
    if (hasFocus()) accessible::paintFocusRing(p, this, rect(), m_options.isFirst || m_options.isLast ? 12 : 4);
}

void CommonInputListItem::mousePressEvent(QMouseEvent *event)
{
    // A row without a tap hands the press to the base class, so a parent can take it.
    if (m_options.onTap && !m_options.isDecorator) event->accept();
    else QWidget::mousePressEvent(event);
}

void CommonInputListItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_options.onTap && !m_options.isDecorator &&
        rect().contains(event->position().toPoint()))
        m_options.onTap();
    else
        QWidget::mouseReleaseEvent(event);
}

CommonInputListItem *makeSelectedInputListItem(const SelectedInputListItemOptions &o, QWidget *parent)
{
    InputListItemOptions io;
    io.isDecorator = o.isDecorator;
    io.isFirst = o.isFirst;
    io.isLast = o.isLast;
    io.title = o.title;
    io.subtitle = o.subtitle;
    io.isSelected = o.isSelected;
    // Copied because o is a reference that may be gone when the box is clicked. The box's new
    // value is dropped: onSelected takes none, so the owner has to work out the selection itself.
    auto onSelected = o.onSelected;
    io.trailing = new CommonCheckBox(o.isSelected, [onSelected](bool) {
        if (onSelected) onSelected();
    });
    // While selecting, a tap on the row does the same as its check box; otherwise it runs
    // onPressed. A decorator gets the box but no tap.
    if (!o.isDecorator) io.onTap = o.isSelecting ? o.onSelected : o.onPressed;
    io.tapSelects = o.isSelecting && !o.isDecorator;
    // The constructor makes the check box a child of the row, which from then on owns it.
    return new CommonInputListItem(io, parent);
}
