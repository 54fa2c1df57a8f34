/*
 * Shows one proxy on a reusable card and keeps it in step with the providers it listens to. bind()
 * stores the proxy and its group, then ties its listeners to a throwaway object, so the next
 * bind() drops them by deleting that object. The listeners push values into the child widgets: the
 * selection recolours the texts, the delay drives a small button that paints a bolt, a spinner or
 * a figure, and the fixed name shows or hides the mark. Taps read the stored fields at the moment
 * of the tap, so bind() has to run before they have a proxy to act on.
 */
#include "views/proxies/proxy_card.h"

#include "common/color/contrast.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "common/color_ext.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "providers/derived.h"
#include "proxy_actions.h"
#include "widgets/animated_boxes.h"
#include "widgets/animation.h"
#include "widgets/theme.h"

namespace {
constexpr double kCardRadius = 14;
constexpr int kSidePadding = 10;
constexpr int kTopPadding = 6;
constexpr int kNameGap = 4;
constexpr int kRowGap = 8;
constexpr int kSpinMs = 1000;

// Multiplies the alpha the colour already has instead of replacing it, so a colour at 0.5 faded by
// 0.8 ends at 0.4.
QColor faded(QColor c, double alpha)
{
    c.setAlphaF(c.alphaF() * alpha);
    return c;
}

QPainterPath boltPath(const QRectF &r)
{
    // A lightning bolt on a 24-unit grid.
    QPainterPath p;
    // Maps grid units into r whatever its size: in a 16 pixel box at the origin, at(4, 14) lands
    // on about (2.67, 9.33).
    const auto at = [&r](double x, double y) { return QPointF(r.left() + x * r.width() / 24, r.top() + y * r.height() / 24); };
    p.moveTo(at(13, 2));
    p.lineTo(at(4, 14));
    p.lineTo(at(11, 14));
    p.lineTo(at(10, 22));
    p.lineTo(at(20, 10));
    p.lineTo(at(13, 10));
    p.closeSubpath();
    return p;
}
} // namespace

// --- ProxyDelayField -----------------------------------------------------------

ProxyDelayField::ProxyDelayField(QWidget *parent)
    : QAbstractButton(parent), m_spin(new AnimationController(kSpinMs, this)),
      m_fade(new AnimationController(animtiming::kSwitcherMs, this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_fade->setValue(1.0);
    connect(m_spin, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_fade, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    refreshName();
    l10n::onLanguageChange(this, [this] { refreshName(); });
}

void ProxyDelayField::refreshName()
{
    // The figure, not only what the field is: "Delay: 125 ms".
    const QString label = AppLocalizations::lookup(QStringLiteral("delay"));
    const QString shown = shownText();
    setAccessibleName(shown.isEmpty() ? label : label + QStringLiteral(": ") + shown);
}

// A timeout takes the text form like a measured delay, so going from one result to another is no
// change of form and does not fade.
ProxyDelayField::Form ProxyDelayField::formOf(std::optional<int> delay)
{
    switch (proxies::delayLook(delay)) {
    case proxies::DelayLook::untested: return Form::bolt;
    case proxies::DelayLook::testing: return Form::spinner;
    case proxies::DelayLook::timeout:
    case proxies::DelayLook::fast:
    case proxies::DelayLook::slow: break;
    }
    return Form::text;
}

void ProxyDelayField::setDelay(std::optional<int> delay, bool animate)
{
    // Skips the work only when the value is unchanged and the spinner already agrees with it,
    // running for a test and stopped otherwise.
    if (delay == m_delay && m_spin->isAnimating() == (look() == proxies::DelayLook::testing)) return;
    // Another form fades through; a new figure in the same form just shows.
    if (animate && formOf(delay) != formOf(m_delay) && isVisible()) {
        // The old value has to be saved before m_delay is overwritten below, since paintEvent()
        // draws both during the fade. When a shown 125 goes back to testing, 125 stays here and
        // fades out while the spinner fades in.
        m_leaving = m_delay;
        m_fade->forwardFrom(0.0);
    } else if (!animate) {
        // Also cuts short a fade still running for the previous proxy, whose old form would
        // otherwise go on fading out on the reused card.
        m_fade->stop();
        m_fade->setValue(1.0);
    }
    m_delay = delay;
    const bool testing = look() == proxies::DelayLook::testing;
    if (testing && !m_spin->isAnimating())
        m_spin->repeat();
    else if (!testing)
        m_spin->stop();
    // A disabled button takes no clicks, so a second test can't be started from this field while
    // one is running.
    setEnabled(!testing);
    refreshName();
    // The size hint depends on the width of the text, so the row has to be laid out again.
    updateGeometry();
    update();
}

bool ProxyDelayField::isChangingForm() const
{
    return m_fade->isAnimating();
}

void ProxyDelayField::setAlignRight(bool right)
{
    m_alignRight = right;
    update();
}

void ProxyDelayField::setLineHeight(int px)
{
    m_line = std::max(8, px);
    setFixedHeight(m_line);
    updateGeometry();
}

QSize ProxyDelayField::sizeHint() const
{
    const QString text = shownText();
    if (text.isEmpty()) return {m_line, m_line};
    const QFont font = Theme::text(this).labelSmall.font();
    // The 2 extra pixels match the width paintForm() reckons with: a text 30 pixels wide asks for
    // 32. Without a text the field is a square of the line height.
    return {QFontMetrics(font).horizontalAdvance(text) + 2, m_line};
}

// Draws one value in its own form, faded and scaled by look. It works from the delay passed in and
// not from m_delay, because a fade needs it for the leaving value too.
void ProxyDelayField::paintForm(QPainter &p, std::optional<int> delay, const ChildLook &look)
{
    if (look.opacity <= 0) return;
    const auto &c = Theme::colors(this);
    const QString text = proxies::delayText(delay);
    const QFont font = Theme::text(this).labelSmall.font();
    const QFontMetrics fm(font);
    const double w = text.isEmpty() ? m_line : std::min<double>(width(), fm.horizontalAdvance(text) + 2);
    // The box is also the centre of the scaling, so a right-aligned form grows around itself and
    // not around the middle of the widget.
    const QRectF box(m_alignRight ? width() - w : 0, (height() - m_line) / 2.0, w, m_line);
    p.save();
    p.setOpacity(look.opacity);
    if (look.scale != 1.0) {
        p.translate(box.center());
        p.scale(look.scale, look.scale);
        p.translate(-box.center());
    }
    if (text.isEmpty()) {
        if (formOf(delay) == Form::spinner) {
            // A small circular progress indicator with a stroke of 2.
            p.setPen(QPen(c.primary, 2, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise when positive, so
            // the minus sign turns the spinner clockwise. At value 0.25 the start is -1440, a
            // quarter turn; the arc itself spans 270 degrees.
            const int start = int(-m_spin->value() * 360 * 16);
            p.drawArc(box.adjusted(2, 2, -2, -2), start, 270 * 16);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(hasFocus() ? c.primary : c.onSurfaceVariant);
            p.drawPath(boltPath(box));
        }
    } else {
        p.setFont(font);
        // The signal colour at a tone that reads on the card, chosen or not.
        p.setPen(color::readableOn(color::readableOn(proxies::delayColor(delay), c.surfaceContainerLow),
                                   c.secondaryContainer));
        const Qt::Alignment align = Qt::AlignVCenter | (m_alignRight ? Qt::AlignRight : Qt::AlignLeft);
        p.drawText(rect(), int(align), fm.elidedText(text, Qt::ElideRight, width()));
    }
    p.restore();
}

void ProxyDelayField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_fade->isAnimating()) {
        const double v = m_fade->value();
        // The two forms run in opposite directions on one clock: at 0.25 the leaving form gets
        // 0.75 and the arriving one 0.25. The arriving form is painted last and so lies on top.
        paintForm(p, m_leaving, looks::fadeThrough(1.0 - v, false));
        paintForm(p, m_delay, looks::fadeThrough(v, true));
    } else {
        paintForm(p, m_delay, ChildLook{});
    }
    // The line marks focus for the text form; the bolt shows it by its primary colour instead, and
    // the spinner belongs to a disabled button.
    if (hasFocus() && !shownText().isEmpty()) {
        p.setPen(QPen(Theme::colors(this).primary, 1));
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
}

// --- ProxyComputedMark -----------------------------------------------------------

ProxyComputedMark::ProxyComputedMark(QWidget *parent) : QWidget(parent)
{
    // Clicks on the mark go through to the card beneath, so its corner still chooses the proxy.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void ProxyComputedMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &c = Theme::colors(this);
    p.setPen(Qt::NoPen);
    p.setBrush(c.secondaryContainer.isValid() ? c.secondaryContainer : c.secondary);
    // The half pixel inset keeps the smoothed edge of the circle inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    QPen pen(c.onSecondaryContainer, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double w = width(), h = height();
    QPainterPath check;
    // The points are fractions of the size, so the check scales with it; at 18 pixels the stroke
    // starts near (5, 9.4).
    check.moveTo(w * 0.28, h * 0.52);
    check.lineTo(w * 0.44, h * 0.68);
    check.lineTo(w * 0.73, h * 0.36);
    p.drawPath(check);
}

// --- ProxyCard ---------------------------------------------------------------------

ProxyCard::ProxyCard(QWidget *parent)
    : CommonCard(nullptr, CommonCardOptions{false, false, [] {}, nullptr, std::nullopt, CommonCardType::plain, kCardRadius},
                 parent),
      m_body(new QWidget(this)), m_name(nullptr), m_desc(new TooltipText(QString(), TextStyle{})),
      m_delay(new ProxyDelayField), m_mark(new ProxyComputedMark(this))
{
    layout()->addWidget(m_body);
    m_body->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(kSidePadding, kTopPadding, kSidePadding, kTopPadding);
    column->setSpacing(0);
    auto *row = new QWidget;
    m_row = new QHBoxLayout(row);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(kRowGap);
    m_row->addWidget(m_desc, 1);
    m_row->addWidget(m_delay, 0);
    // The name is missing from the column until the first bind(), which inserts it at index 0,
    // above this gap.
    column->addSpacing(kNameGap);
    column->addWidget(row);
    m_mark->hide();
    // The callback reads the members when the card is tapped, so a card bound to another proxy
    // needs no new connection.
    setOnPressed([this] { proxies::selectProxy(m_group, m_groupType, m_proxy.name); });
    connect(&Theme::instance(), &Theme::changed, this, [this] { restyle(); });
    connect(m_delay, &QAbstractButton::clicked, this, [this] {
        Proxy p = m_proxy;
        detachTask(proxies::proxyDelayTest(p, m_testUrl));
    });
}

void ProxyCard::bind(const QString &groupName, const Proxy &proxy, GroupType groupType, ProxyCardType cardType,
                     const std::optional<QString> &testUrl, const proxies::TextHeights &heights)
{
    const bool typeChanged = !m_name || cardType != m_cardType;
    // Has to be worked out before the fields below are overwritten, as it compares the arguments
    // with the old binding. With no binding yet, as on the first call, it is false.
    const bool same = !typeChanged && groupName == m_group && proxy == m_proxy && groupType == m_groupType &&
                      testUrl == m_testUrl && m_binding;
    m_group = groupName;
    m_proxy = proxy;
    m_groupType = groupType;
    m_cardType = cardType;
    m_testUrl = testUrl;

    const auto &text = Theme::text(this);
    if (typeChanged) {
        // The number of lines is given when the name widget is made, so another card type needs a
        // new widget. On the first call m_name is null and the delete does nothing.
        delete m_name;
        const bool twoLines = cardType != ProxyCardType::min;
        m_name = new EmojiText(proxy.name, text.bodyMedium, twoLines ? 2 : 1, EmojiText::Overflow::ellipsis);
        static_cast<QVBoxLayout *>(m_body->layout())->insertWidget(0, m_name, 1);
        m_delay->setAlignRight(cardType != ProxyCardType::expand);
        m_row->setStretch(0, 1);
    }
    m_delay->setLineHeight(int(std::ceil(heights.labelSmall)));
    // Heights are rounded up so that text isn't clipped: 16.2 becomes 17. The expand type takes
    // the taller of the two text heights, the other types that of bodySmall alone.
    m_row->parentWidget()->setFixedHeight(int(std::ceil(cardType == ProxyCardType::expand
                                                             ? std::max(heights.bodySmall, heights.labelSmall)
                                                             : heights.bodySmall)));
    // The heights above are applied even for an unchanged proxy, since they may differ between
    // calls; the running listeners are kept.
    if (same) return;
    m_name->setText(proxy.name);
    setAccessibleName(proxy.name);

    // What the previous proxy watched goes with its binding.
    delete m_binding;
    m_binding = new QObject(this);
    getSelectedProxyNameProvider(groupName).listen(
        m_binding,
        [this](const std::optional<QString> &chosen) {
            // A missing choice equals no name, so the card is then unselected. restyle() has to
            // come second, because the foreground colour it reads follows the selection.
            setSelected(chosen == m_proxy.name);
            restyle();
        },
        true);
    const DelayQuery query{proxy.name, testUrl};
    // The value found on binding shows at once; later ones change form
    // through the fade.
    auto bound = std::make_shared<bool>(false);
    getDelayProvider(query).listen(
        m_binding,
        [this, bound](const std::optional<int> &delay) {
            // exchange() hands back the old flag and sets it, so the first call passes false for
            // animate and later ones true. The flag is shared because it has to outlive bind().
            m_delay->setDelay(delay, std::exchange(*bound, true));
            setAccessibleDescription(m_delay->shownText());
        },
        true);
    if (cardType == ProxyCardType::expand) {
        getProxyDescProvider(proxy).listen(m_binding, [this](const QString &d) { setDescription(d); }, true);
    } else {
        setDescription(proxy.type);
    }
    if (isComputedSelected(groupType)) {
        getProxyNameProvider(groupName).listen(
            m_binding, [this](const std::optional<QString> &fixed) { m_mark->setVisible(fixed == m_proxy.name); },
            true);
    } else {
        // A reused card may still show the mark from an earlier group, and no listener is set up
        // here to hide it.
        m_mark->hide();
    }
}

void ProxyCard::addAccessibleState(QAccessible::State &s) const
{
    s.checkable = true;
    s.checked = isSelected();
}

void ProxyCard::restyle()
{
    // The texts follow the card's own foreground, which changes with the
    // selection and the theme.
    const QColor fg = foregroundColor();
    // The theme can change before the first bind(), while there is no name widget yet.
    if (m_name) {
        QPalette pal = m_name->palette();
        pal.setColor(QPalette::WindowText, fg);
        m_name->setPalette(pal);
    }
    TextStyle descStyle = Theme::text(this).bodySmall;
    descStyle.color = faded(fg, 0.8);
    m_desc->setStyle(descStyle);
}

void ProxyCard::setDescription(const QString &text)
{
    m_desc->setText(text);
}

QString ProxyCard::descriptionText() const
{
    return m_desc->text();
}

void ProxyCard::resizeEvent(QResizeEvent *e)
{
    CommonCard::resizeEvent(e);
    // The mark is in no layout, so it is placed by hand, 4 pixels from the top and right edges: on
    // a card 200 wide, the 18 pixel mark starts at x = 178. Raising it keeps it above the card's
    // body.
    m_mark->move(width() - m_mark->width() - 4, 4);
    m_mark->raise();
}
