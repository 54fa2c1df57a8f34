/*
 * Builds the dashboard page and its painted controls: start button, speeds, mode switch,
 * core-status button and the notice flow. Provider changes reach ConnectionControl::refresh, which
 * decides what is visible, and place, which both measures and positions it. Taps go the other way,
 * through the DashboardActions hooks, and come back as provider changes. DashboardView assembles
 * the parts, passes width and text scale down to them, and starts a delayed coroutine that shows a
 * notice at most once per run, tracked by a process-wide flag.
 */
#include "views/dashboard/dashboard_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>

#include "common/common_print.h"
#include "common/num_ext.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/timer_source.h"
#include "common/utils.h"
#include "core/core_environment.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "providers/subscription_status.h"
#include "views/dashboard/dashboard_glyphs.h"
#include "views/dashboard/feature_widgets.h"
#include "widgets/animated_boxes.h"
#include "widgets/sheets.h"
#include "widgets/animation.h"
#include "widgets/buttons.h"
#include "widgets/accessible.h"
#include "widgets/commerce_ui.h"
#include "widgets/notice_dialog.h"
#include "widgets/scaffold.h"
#include "widgets/theme.h"
#include "widgets/scroll_behavior.h"

namespace {

// A cubic ease in and out that keeps 0, 0.5 and 1 in place: 0.25 gives 0.0625 and 0.75 gives
// 0.9375, so the pulse lingers at both ends.
double eased(double t)
{
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

// Replaces the colour's alpha rather than multiplying it, so a translucent theme colour loses its
// own value.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// Lives for the whole process rather than in the view, so a dashboard that is closed and built
// again remembers that the notice question is settled.
bool &noticeFlag()
{
    static bool settled = false;
    return settled;
}

// An empty function means that no notice page is registered; the bell is then hidden and
// openNotices does nothing.
std::function<QWidget *(SheetType)> &noticePage()
{
    static std::function<QWidget *(SheetType)> page;
    return page;
}

DashboardView::NoticeHooks &noticeHooks()
{
    static DashboardView::NoticeHooks hooks;
    return hooks;
}

std::optional<SubscriptionCardHooks> &cardHooks()
{
    static std::optional<SubscriptionCardHooks> hooks;
    return hooks;
}

// The rounded frame of the core section.
class SectionFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &t = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Two pixels stay free below, so the shadow, moved down by 1.5, still ends inside the
        // widget. It is drawn before the fill, which covers all but its lower edge.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -2);
        QColor shadow = t.colors.shadow;
        shadow.setAlphaF(0.06f);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawRoundedRect(r.translated(0, 1.5), dashsize::kSectionRadius, dashsize::kSectionRadius);
        QColor fill = t.isDark() ? t.colors.surfaceContainerHigh : t.colors.surfaceContainerLowest;
        if (t.isDark()) fill.setAlphaF(0.5f);
        p.setBrush(fill);
        p.setPen(QPen(t.colors.outlineVariant, 1));
        p.drawRoundedRect(r, dashsize::kSectionRadius, dashsize::kSectionRadius);
    }
};

// One segment of the mode switch.
class ModeSegment : public QAbstractButton {
    Q_OBJECT
public:
    ModeSegment(bool left, QWidget *parent) : QAbstractButton(parent), m_left(left)
    {
        // One of two modes: a screen reader's action chooses it as a click
        // does (a check box's toggle would only flip the mark).
        accessible::setChoice(this);
        // A checkable button flips its own mark on a click, before the mode is known to have
        // changed. ModeSwitch::refresh sets both marks again from the configuration afterwards.
        setCheckable(true);
        setAutoExclusive(false);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
    void setPadding(int h, int v)
    {
        m_h = h;
        m_v = v;
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(Theme::text(this).labelLarge.font());
        // The 22 pixels are the 18-pixel check mark and a 4-pixel gap. paintEvent uses the same
        // figure, so the two must change together.
        const int check = isChecked() ? 22 : 0;
        return {fm.horizontalAdvance(text()) + 2 * m_h + check, fm.height() + 2 * m_v};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &c = Theme::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        const double radius = 12;
        // The rounded shape reaches 12 pixels past the inner side and is then cut at the widget's
        // edge. That leaves the outer corners round and the inner ones square, so the two segments
        // join as one control.
        path.addRoundedRect(r.adjusted(m_left ? 0 : -radius, 0, m_left ? radius : 0, 0), radius, radius);
        QPainterPath clip;
        clip.addRect(r);
        path = path.intersected(clip);
        if (isChecked()) p.fillPath(path, c.secondaryContainer);
        if (hasFocus() || underMouse()) p.fillPath(path, withAlpha(c.onSurface, 0.08));
        p.setPen(QPen(c.outline, 1));
        p.drawPath(path);
        const QColor fg = isChecked() ? c.onSecondaryContainer : c.onSurface;
        QFont f = Theme::text(this).labelLarge.font();
        p.setFont(f);
        const QFontMetrics fm(f);
        const int textWidth = fm.horizontalAdvance(text());
        const int check = isChecked() ? 22 : 0;
        // Mark and text are centred as one group, so in the chosen segment the text sits 11 pixels
        // right of the middle.
        const double x = (width() - textWidth - check) / 2.0;
        if (isChecked()) dashglyph::paint(p, DashGlyph::check, QRectF(x, (height() - 18) / 2.0, 18, 18), fg);
        p.setPen(fg);
        p.drawText(QRectF(x + check, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        // The 8 % layer alone hardly shows the focus.
        if (hasFocus()) accessible::paintFocusRing(p, this, r.adjusted(2, 2, -2, -2), 9);
    }
    // The hover tint is read from underMouse while painting, so entering and leaving must each ask
    // for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    bool m_left;
    int m_h = 24;
    int m_v = 12;
};

} // namespace

// --- StartButton ---------------------------------------------------------------

StartButton::StartButton(QWidget *parent) : QAbstractButton(parent), m_pulse(new AnimationController(dashsize::kPulseMs, this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(m_pulse, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    // The button can be built before any translations are loaded; the fixed English name covers
    // that case until refresh sets the name again.
    setAccessibleName(AppLocalizations::current() ? appLocalizations().openConnect() : QStringLiteral("Quick connect"));
}

void StartButton::setRunning(bool running)
{
    // ConnectionControl::refresh calls this on each change of the run time, and without the early
    // return each call would start the pulse anew. Comparing with the animation as well lets a
    // call through when the flag and the pulse disagree.
    if (running == m_running && (running == m_pulse->isAnimating())) return;
    m_running = running;
    if (running) {
        m_pulse->repeat(true);
    } else {
        m_pulse->stop();
        // Stopping alone would leave the animation at whatever value it had reached; zero puts it
        // back at rest for the next start.
        m_pulse->setValue(0);
    }
    update();
}

bool StartButton::isPulsing() const
{
    return m_pulse->isAnimating();
}

void StartButton::setDiameter(int diameter, int iconSize)
{
    m_diameter = diameter;
    m_icon = iconSize;
    setFixedSize(sizeHint());
    update();
}

// In the parent's coordinates and without the margin kept for the pulse. With a diameter of 120
// the side is 140 + 4 = 144, so the disc starts 12 pixels inside the widget.
QRect StartButton::discRect() const
{
    const int side = sizeHint().width();
    const int offset = (side - m_diameter) / 2;
    return QRect(geometry().x() + offset, geometry().y() + offset, m_diameter, m_diameter);
}

QSize StartButton::sizeHint() const
{
    // Room for the ring's pulse (1.15).
    const int side = int(std::ceil(m_diameter * 1.16)) + 4;
    return {side, side};
}

void StartButton::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = Theme::of(this);
    const auto &c = theme.colors;
    const bool dark = theme.isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double t = eased(m_pulse->value());
    // The eased value drives both size and glow: over one pulse the ring grows from 1.0 to 1.15
    // times the disc, and glow goes from 0.3 to 0.7, or from 0.18 to 0.42 in the dark theme.
    const double pulse = 1.0 + 0.15 * t;
    double glow = 0.3 + 0.4 * t;
    if (dark) glow *= 0.6;
    const double d = m_diameter;

    // Ring.
    const double ringD = m_running ? d * pulse : d;
    const double ringAlpha = m_running ? glow * (dark ? 0.25 : 0.4) : 0.15;
    p.setPen(QPen(withAlpha(c.primary, ringAlpha), 2));
    p.setBrush(Qt::NoBrush);
    // The 2-pixel pen straddles its path, so the radius is one less to keep the outer edge at half
    // of ringD.
    p.drawEllipse(centre, ringD / 2 - 1, ringD / 2 - 1);

    // Halo: a soft glow made of a few widening translucent circles.
    const double haloD = d * 0.9 * (m_running ? 0.9 * pulse : 1.0);
    QRadialGradient halo(centre, haloD / 2 + 12);
    // Inside 0.7 of the radius the gradient keeps this colour, then it fades to nothing at the
    // rim. The disc is painted over the middle, which leaves a soft edge around it.
    halo.setColorAt(0.7, withAlpha(c.primary, m_running ? 0.25 * glow + 0.05 : 0.06));
    halo.setColorAt(1.0, withAlpha(c.primary, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(centre, haloD / 2 + 12, haloD / 2 + 12);

    // Disc.
    const QRectF disc(centre.x() - d / 2, centre.y() - d / 2, d, d);
    QLinearGradient fill(disc.topLeft(), disc.bottomRight());
    if (m_running) {
        fill.setColorAt(0, c.primary);
        fill.setColorAt(1, c.primary.darker(115));
    } else {
        const QColor base = dark ? c.surfaceContainerHigh : c.surfaceContainerHighest;
        fill.setColorAt(0, withAlpha(base, 0.85));
        fill.setColorAt(0.5, withAlpha(base, 0.7225));
        fill.setColorAt(1, withAlpha(base, 0.782));
    }
    // Only the resting disc casts this shadow, 4 pixels lower; it must be painted before the disc
    // to lie under it.
    if (!m_running) {
        QRadialGradient shadow(centre + QPointF(0, 4), d / 2 + 8);
        shadow.setColorAt(0.85, withAlpha(c.shadow, 0.12));
        shadow.setColorAt(1, withAlpha(c.shadow, 0));
        p.setBrush(shadow);
        p.drawEllipse(centre + QPointF(0, 4), d / 2 + 8, d / 2 + 8);
    }
    p.setBrush(fill);
    p.drawEllipse(disc);
    // The focus ring lies 4 pixels outside the disc, in the margin that sizeHint reserves for the
    // pulse.
    if (hasFocus()) {
        p.setPen(QPen(c.secondary, 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc.adjusted(-4, -4, 4, 4));
    }
    const QRectF iconRect(centre.x() - m_icon / 2.0, centre.y() - m_icon / 2.0, m_icon, m_icon);
    if (m_running)
        dashglyph::paint(p, DashGlyph::bolt, iconRect, c.onPrimary);
    else
        dashglyph::paint(p, DashGlyph::power, iconRect, withAlpha(c.primary, 0.7));
}

// --- SpeedDisplay ----------------------------------------------------------------

SpeedDisplay::SpeedDisplay(QWidget *parent) : QWidget(parent)
{
    // Keeps just the newest sample, the last in the list; an empty list counts as a
    // default-constructed one. An equal sample returns early and spares a layout pass and a
    // repaint.
    auto take = [this](const FixedList<Traffic> &list) {
        const Traffic newest = list.size() == 0 ? Traffic{} : list[list.size() - 1];
        if (newest == m_sample) return;
        m_sample = newest;
        updateGeometry();
        update();
    };
    // Read once by hand so that the first size and paint already use the current sample.
    take(trafficsProvider.read());
    trafficsProvider.listen(this, take);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

void SpeedDisplay::setWide(bool wide)
{
    m_wide = wide;
    updateGeometry();
}

QString SpeedDisplay::downText() const
{
    return traffic(m_sample.down).show();
}

QString SpeedDisplay::upText() const
{
    return traffic(m_sample.up).show();
}

QSize SpeedDisplay::sizeHint() const
{
    const QFontMetrics fm(Theme::text(this).titleMedium.font());
    const int gap = m_wide ? 20 : 16;
    // Two 20-pixel icon slots, both texts, the gap between the pairs and 8 pixels to spare.
    // paintEvent takes those 8 off again to centre what it draws, so both must follow the same
    // sum.
    return {2 * 20 + fm.horizontalAdvance(downText()) + fm.horizontalAdvance(upText()) + gap + 8, fm.height() + 4};
}

void SpeedDisplay::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = Theme::text(this).titleMedium.font();
    p.setFont(f);
    const QFontMetrics fm(f);
    const int gap = m_wide ? 20 : 16;
    const int total = sizeHint().width() - 8;
    double x = (width() - total) / 2.0;
    const double iconY = (height() - 18) / 2.0;
    dashglyph::paint(p, DashGlyph::arrowDown, QRectF(x, iconY, 18, 18), c.primary);
    // An 18-pixel arrow and 2 pixels of space make up one 20-pixel slot of sizeHint.
    x += 20;
    p.setPen(c.onSurface);
    p.drawText(QRectF(x, 0, fm.horizontalAdvance(downText()) + 2, height()), Qt::AlignVCenter, downText());
    x += fm.horizontalAdvance(downText()) + gap;
    dashglyph::paint(p, DashGlyph::arrowUp, QRectF(x, iconY, 18, 18), c.error);
    x += 20;
    p.setPen(c.onSurface);
    p.drawText(QRectF(x, 0, fm.horizontalAdvance(upText()) + 2, height()), Qt::AlignVCenter, upText());
}

// --- ModeSwitch ---------------------------------------------------------------------

ModeSwitch::ModeSwitch(DashboardActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)), m_rule(new ModeSegment(true, this)), m_global(new ModeSegment(false, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_rule);
    row->addWidget(m_global);
    // The refresh is needed even when nothing changes: a click on the mode already chosen clears
    // the button's mark, handleModeChoice returns without an update, and no provider change would
    // put the mark back.
    connect(m_rule, &QAbstractButton::clicked, this, [this] {
        dashboard::handleModeChoice(m_actions, Mode::rule);
        refresh();
    });
    connect(m_global, &QAbstractButton::clicked, this, [this] {
        dashboard::handleModeChoice(m_actions, Mode::global);
        refresh();
    });
    patchClashConfigProvider.select(this, [](const ClashConfig &c) { return c.mode; }, [this](Mode) { refresh(); });
    l10n::onLanguageChange(this, [this] { refresh(); });
    setWide(false);
    refresh();
}

void ModeSwitch::setWide(bool wide)
{
    // The casts rest on the constructor, which makes both buttons as ModeSegment; the members hold
    // the base type because that class is local to this file.
    static_cast<ModeSegment *>(m_rule)->setPadding(wide ? 28 : 24, wide ? 14 : 12);
    static_cast<ModeSegment *>(m_global)->setPadding(wide ? 28 : 24, wide ? 14 : 12);
}

QAbstractButton *ModeSwitch::segment(Mode mode) const
{
    // Gives null for a mode that has no segment, so callers must check.
    return mode == Mode::global ? m_global : mode == Mode::rule ? m_rule : nullptr;
}

void ModeSwitch::refresh()
{
    const Mode mode = patchClashConfigProvider.read().mode;
    m_rule->setText(appLocalizations().rule());
    m_global->setText(appLocalizations().global());
    m_rule->setAccessibleName(m_rule->text());
    m_global->setAccessibleName(m_global->text());
    // In a mode other than these two, neither segment is marked.
    m_rule->setChecked(mode == Mode::rule);
    m_global->setChecked(mode == Mode::global);
    // The mark adds 22 pixels and the texts change with the language, so the layout must ask both
    // segments for their size again.
    m_rule->updateGeometry();
    m_global->updateGeometry();
}

// --- CoreStatusButton ----------------------------------------------------------------

CoreStatusButton::CoreStatusButton(QWidget *parent) : QAbstractButton(parent), m_spin(new AnimationController(1000, this))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(m_spin, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    m_status = coreStatusProvider.read();
    coreStatusProvider.listen(this, [this](CoreStatus s) {
        m_status = s;
        restyle();
    });
    restyle();
}

void CoreStatusButton::showEvent(QShowEvent *e)
{
    QAbstractButton::showEvent(e);
    // A replacement button is asked for focus before it is on screen, so the request waits for the
    // first show. The exchange clears it, and later shows leave the focus where it is.
    if (std::exchange(m_focusWhenShown, false)) setFocus(Qt::OtherFocusReason);
}

void CoreStatusButton::setRestarting(bool restarting)
{
    m_restarting = restarting;
    restyle();
}

CoreStatus CoreStatusButton::shownStatus() const
{
    // A restart the user asked for covers the real status, so the control keeps showing one steady
    // state while the core goes down and comes up again.
    return m_restarting ? CoreStatus::connecting : m_status;
}

void CoreStatusButton::restyle()
{
    // The spinner runs just while connecting is shown; otherwise its value changes would keep
    // repainting a still picture.
    if (shownStatus() == CoreStatus::connecting)
        m_spin->repeat();
    else
        m_spin->stop();
    setToolTip(appLocalizations().coreStatus());
    setAccessibleName(spokenName());
    updateGeometry();
    update();
}

QString CoreStatusButton::label() const
{
    switch (shownStatus()) {
    case CoreStatus::connecting: return appLocalizations().connecting();
    case CoreStatus::disconnected: return appLocalizations().disconnected();
    case CoreStatus::connected: break;
    }
    // Connected has no visible text, which is why spokenName supplies the word itself.
    return QString();
}

QString CoreStatusButton::spokenName() const
{
    // Connected shows only the icon; the name still says it.
    const QString value = shownStatus() == CoreStatus::connected ? appLocalizations().connected() : label();
    return appLocalizations().coreStatus() + QStringLiteral(": ") + value;
}

QSize CoreStatusButton::sizeHint() const
{
    if (shownStatus() == CoreStatus::connected) return {32, 32};
    const QFontMetrics fm(Theme::text(this).labelLarge.font());
    // 8 pixels at the left, a 20-pixel icon slot, 8 of gap, the text and 12 at the right. The text
    // therefore starts at 36, the figure paintEvent uses.
    return {8 + 20 + 8 + fm.horizontalAdvance(label()) + 12, 32};
}

void CoreStatusButton::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange) {
        setToolTip(appLocalizations().coreStatus());
        setAccessibleName(spokenName());
        updateGeometry();
    }
    QAbstractButton::changeEvent(e);
}

void CoreStatusButton::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const CoreStatus shown = shownStatus();
    const bool error = shown == CoreStatus::disconnected;
    const QColor bg = error ? c.error : c.primary;
    const QColor fg = error ? c.onError : c.onPrimary;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    // A radius of half the height makes a pill of the wide form and a circle of the 32 by 32
    // connected form.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    if (hasFocus() || underMouse()) {
        p.setBrush(withAlpha(fg, 0.12));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    // On its own fill, in the label's colour, inside the edge.
    if (hasFocus()) {
        const QRectF ring = r.adjusted(2, 2, -2, -2);
        accessible::paintFocusRing(p, this, ring, ring.height() / 2 - 1, fg);
    }
    if (shown == CoreStatus::connected) {
        dashglyph::paint(p, DashGlyph::check, QRectF((width() - 20) / 2.0, (height() - 20) / 2.0, 20, 20), fg);
        return;
    }
    const QRectF icon(8, (height() - 18) / 2.0, 18, 18);
    if (shown == CoreStatus::connecting) {
        p.setPen(QPen(fg, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // A three-quarter arc whose start moves with the animation. The minus turns it clockwise,
        // as Qt counts angles the other way: at 0.25 it starts at -90 degrees, or -1440
        // sixteenths. One turn takes 1000 ms.
        p.drawArc(icon.adjusted(1, 1, -1, -1), int(-m_spin->value() * 360 * 16), 270 * 16);
    } else {
        dashglyph::paint(p, DashGlyph::restart, icon, fg);
    }
    p.setFont(Theme::text(this).labelLarge.font());
    p.setPen(fg);
    p.drawText(QRectF(8 + 20 + 8, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft, label());
}

// --- ConnectionControl ------------------------------------------------------------

ConnectionControl::ConnectionControl(DashboardActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)), m_button(new StartButton(this)), m_time(new QLabel(this)),
      m_quick(new QLabel(this)), m_speed(new SpeedDisplay(this)), m_mode(new ModeSwitch(m_actions, this)),
      m_reason(new QLabel(this)), m_startCore(new BusyButton(QString(), MaterialButton::Kind::tonal, this))
{
    // The height is taken from sizeHint, which measures through place, so a change of content must
    // be followed by updateGeometry.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The texts lie over the room of the button's pulse.
    for (QWidget *w : {static_cast<QWidget *>(m_time), static_cast<QWidget *>(m_speed), static_cast<QWidget *>(m_quick)})
        w->raise();
    // Plain text keeps the label from reading markup into what it is given.
    m_time->setTextFormat(Qt::PlainText);
    m_quick->setTextFormat(Qt::PlainText);
    QFont tf = Theme::text(this).headlineLarge.font();
    tf.setWeight(QFont::DemiBold);
    tf.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    m_time->setFont(tf);
    m_quick->setFont(Theme::text(this).titleMedium.font());
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setWordWrap(true);
    m_reason->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_reason->setFont(Theme::text(this).bodyLarge.font());
    m_reason->hide();
    m_startCore->hide();
    connect(m_button, &QAbstractButton::clicked, this, [this] { dashboard::handleStartTap(m_actions); });
    connect(m_startCore, &QAbstractButton::clicked, this, [this] { startCore(); });

    // All five sources lead to the same refresh, which works everything out from the current
    // providers, so the order in which they change does not matter.
    startButtonSelectorStateProvider.listen(this, [this](const StartButtonSelectorState &) { refresh(); });
    runTimeProvider.listen(this, [this](const std::optional<qint64> &) { refresh(); });
    coreStatusProvider.listen(this, [this](CoreStatus) { refresh(); });
    subscriptionFailureProvider.listen(this, [this](const std::optional<SubscriptionFailure> &) { refresh(); });
    l10n::onLanguageChange(this, [this] { refresh(); });
    setWide(false);
    refresh();
}

// The children's sizes change first, then the layout is told and they are positioned anew; placing
// earlier would use the old size hints.
void ConnectionControl::setWide(bool wide)
{
    m_button->setDiameter(wide ? dashsize::kButtonWide : dashsize::kButton, wide ? dashsize::kIconWide : dashsize::kIcon);
    m_speed->setWide(wide);
    m_mode->setWide(wide);
    updateGeometry();
    place(true);
}

void ConnectionControl::setSpacingUnit(double unit)
{
    m_unit = unit;
    updateGeometry();
    place(true);
}

namespace {

// The start button waits for a profile, which waits for a running core.
bool nothingToStartWithoutCore(const StartButtonSelectorState &state)
{
    // Initialised, no profile and a disconnected core: all three are needed, so the message does
    // not appear during start-up or while the core is still connecting.
    return state.isInit && !state.hasProfile && coreStatusProvider.read() == CoreStatus::disconnected;
}

// Nothing can start: the core does not run, or the subscription check
// failed to bring the servers in and said why.
bool reasonToShow(const StartButtonSelectorState &state)
{
    // With a profile the start button is shown instead, even if an earlier subscription failure is
    // still recorded.
    if (state.isInit && state.hasProfile) return false;
    return nothingToStartWithoutCore(state) || subscriptionFailureProvider.read().has_value();
}

// What is missing is a working core, and there is one to start.
bool coreIsTheWayOn(const StartButtonSelectorState &state)
{
    // Without the core's file a start button for it could do nothing, so it is not offered;
    // refresh names the expected path instead.
    if (!QFileInfo::exists(coreEnvironment().corePath())) return false;
    const std::optional<SubscriptionFailure> failure = subscriptionFailureProvider.read();
    // A subscription failure counts here just when it is marked as the core's; for others the
    // reason appears without the button.
    return nothingToStartWithoutCore(state) || (failure && failure->forCore);
}

constexpr int kReasonMaxWidth = 440;
constexpr int kReasonButtonGap = 16;

} // namespace

// The reason stays, its control busy, while the control brings a core up.
bool ConnectionControl::showsReason() const
{
    const StartButtonSelectorState state = startButtonSelectorStateProvider.read();
    // The second part keeps the message in place during a start made here, although the core
    // status no longer matches it. Once a profile arrives, the normal controls take over.
    return reasonToShow(state) || (m_startingCore && !(state.isInit && state.hasProfile));
}

// Measures and positions with the same arithmetic, so the height sizeHint promises is the height
// used. With apply false it moves nothing; either way it returns the lower edge of the last item.
// Visibility must be set beforehand, as part of the result depends on it.
int ConnectionControl::place(bool apply)
{
    const StartButtonSelectorState state = startButtonSelectorStateProvider.read();
    if (showsReason()) {
        // Before the first layout the width may be 0, and the maximum stands in for it. At a width
        // of 600 the text gets 440 and starts at x = 80.
        const int w = std::min(width() > 0 ? width() : kReasonMaxWidth, kReasonMaxWidth);
        int h = m_reason->heightForWidth(w);
        if (apply) m_reason->setGeometry((width() - w) / 2, 0, w, h);
        // isHidden tells whether the button itself was hidden. isVisible would also be false while
        // the page is not on screen yet, and its height would then be missed.
        if (!m_startCore->isHidden()) {
            const QSize s = m_startCore->sizeHint();
            h += kReasonButtonGap;
            if (apply) m_startCore->setGeometry((width() - s.width()) / 2, h, s.width(), s.height());
            h += s.height();
        }
        return h;
    }
    // Neither a reason nor a profile: the control takes no height.
    if (!(state.isInit && state.hasProfile)) return 0;
    const bool running = runTimeProvider.read().has_value();
    auto centred = [this, apply](QWidget *w, int y) {
        const QSize s = w->sizeHint();
        if (apply) w->setGeometry((width() - s.width()) / 2, y, s.width(), s.height());
        return y + s.height();
    };
    int bottom = centred(m_button, 0);
    const int side = m_button->sizeHint().height();
    // The texts hang from the disc, not from the widget around it. With a diameter of 120 the
    // widget is 144 high, but the disc ends at 12 + 120 = 132, so the label may overlap the
    // pulse's margin.
    int y = (side - m_button->diameter()) / 2 + m_button->diameter();
    if (running) {
        y = centred(m_time, y + dashsize::kRunningGap);
        y = centred(m_speed, y + dashsize::kSpeedGap);
    } else {
        y = centred(m_quick, y + dashsize::kStoppedGap);
    }
    // The mode switch starts below whichever reaches lower, the text or the button with its
    // margin, so it does not cover the area that takes taps.
    y = std::max(y, bottom);
    bottom = centred(m_mode, y + int(std::lround(2 * m_unit)));
    return bottom;
}

QSize ConnectionControl::sizeHint() const
{
    // Hidden parts count towards the width too, so it does not jump between the running and the
    // stopped look.
    int width = 0;
    for (QWidget *w : {static_cast<QWidget *>(m_button), static_cast<QWidget *>(m_time), static_cast<QWidget *>(m_speed),
                       static_cast<QWidget *>(m_quick), static_cast<QWidget *>(m_mode)})
        width = std::max(width, w->sizeHint().width());
    // The cast is needed because place can also move children; with false it only measures, so the
    // object stays as it is.
    return {width, const_cast<ConnectionControl *>(this)->place(false)};
}

// Positions the parts for the new width and asks for another layout only if the height they need
// differs from the present one. That check ends the cycle of resize and layout once the two agree.
void ConnectionControl::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A wrapped reason is as tall as the width lets it be.
    if (place(true) != height()) updateGeometry();
}

// Works out the whole look from the providers: visibility and texts first, then the geometry,
// since place reads both.
void ConnectionControl::refresh()
{
    const StartButtonSelectorState state = startButtonSelectorStateProvider.read();
    const bool shown = state.isInit && state.hasProfile;
    for (QWidget *w : {static_cast<QWidget *>(m_button), static_cast<QWidget *>(m_mode)}) w->setVisible(shown);
    const std::optional<qint64> runTime = runTimeProvider.read();
    const bool running = runTime.has_value();
    m_button->setRunning(running);
    m_time->setVisible(shown && running);
    m_speed->setVisible(shown && running);
    m_quick->setVisible(shown && !running);
    if (running) m_time->setText(utils::getTimeText(*runTime));
    m_quick->setText(appLocalizations().openConnect());
    m_button->setAccessibleName(running ? AppLocalizations::lookup(QStringLiteral("stop")) : appLocalizations().openConnect());
    const bool reason = reasonToShow(state);
    // The missing core goes before a subscription failure when both apply, and its message gains
    // the expected path if the file is not there.
    if (reason && nothingToStartWithoutCore(state)) {
        QString text = appLocalizations().noStartWithoutCore();
        // Not there at all: where it belongs, as the start's own message says.
        const QString corePath = coreEnvironment().corePath();
        if (!QFileInfo::exists(corePath))
            text += QStringLiteral("\n\n") + AppLocalizations::lookup(QStringLiteral("coreMissing"), {corePath});
        m_reason->setText(text);
    } else if (reason) {
        // The value is certain to be present: reasonToShow was true and the missing core was ruled
        // out, which leaves the failure as its cause.
        m_reason->setText(subscriptionFailureProvider.read()->text());
    }
    // While a press brings the core up, the reason it answers stays.
    const bool shownReason = showsReason();
    m_reason->setVisible(shownReason);
    m_startCore->setText(appLocalizations().startProxyCore());
    m_startCore->setBusy(m_startingCore || coreStatusProvider.read() == CoreStatus::connecting);
    // Must be settled before place runs at the end, because place adds the button's height just
    // when it is not hidden.
    m_startCore->setVisible(shownReason && (m_startingCore || coreIsTheWayOn(state)));
    updateGeometry();
    place(true);
}

void ConnectionControl::startCore()
{
    // A second press during a start is ignored, as is one without a hook to call.
    if (m_startingCore || !m_actions.bringCoreUp) return;
    m_startingCore = true;
    refresh();
    // The pointer and the actions are passed as parameters, which live in the coroutine's frame.
    // Captures would belong to the temporary lambda and be gone after the first wait. The actions
    // are a copy, so they also outlast this control.
    [](QPointer<ConnectionControl> self, DashboardActions actions) -> QCoro::Task<> {
        co_await actions.bringCoreUp();
        if (!self) co_return;
        // Cleared whether or not the core came up, so that a failed attempt can be repeated.
        self->m_startingCore = false;
        self->refresh();
    }(QPointer<ConnectionControl>(this), m_actions);
}

// --- Notice flow -------------------------------------------------------------------

Result<std::optional<NoticeChoice>> chooseNotice(const QList<QJsonObject> &notices)
{
    using R = Result<std::optional<NoticeChoice>>;
    // The first notice that fits wins, and later ones are not looked at. A malformed notice before
    // it fails the whole choice, even if a good one follows.
    for (const QJsonObject &n : notices) {
        const QJsonValue show = n.value(QStringLiteral("show"));
        // Accepts a boolean or a whole number: true and 1 show the notice, 0 and 2 hide it, while
        // 1.5 or the text "1" is an error.
        bool shown = false;
        if (show.isBool()) {
            shown = show.toBool();
        } else if (show.isDouble() && show.toDouble() == std::floor(show.toDouble())) {
            shown = show.toInteger() == 1;
        } else {
            return R::error(QStringLiteral("show is neither boolean nor integer"));
        }
        const QJsonValue tags = n.value(QStringLiteral("tags"));
        // Checked before the notice is skipped, so a hidden notice without a list of tags is an
        // error too.
        if (!tags.isArray()) return R::error(QStringLiteral("tags is not a list"));
        if (!shown || !tags.toArray().contains(QJsonValue(QStringLiteral("Brisel")))) continue;
        NoticeChoice choice;
        const QJsonValue title = n.value(QStringLiteral("title"));
        // A title that is not a string falls back to the notice centre's name; such a content
        // becomes an empty string.
        choice.title = title.isString() ? title.toString() : appLocalizations().noticeCenter();
        choice.content = n.value(QStringLiteral("content")).toString();
        return R::success(choice);
    }
    // Finding nothing is a success without a value, distinct from an error: loadDashboardData
    // settles the question for the first and leaves it open for the second.
    return R::success(std::nullopt);
}

bool DashboardView::noticeSettled()
{
    return noticeFlag();
}

// Lets the next load go through the notice flow again within the same process.
void DashboardView::resetNoticeSettled()
{
    noticeFlag() = false;
}

void DashboardView::setNoticeHooks(NoticeHooks hooks)
{
    noticeHooks() = std::move(hooks);
}

void DashboardView::setCardHooks(std::optional<SubscriptionCardHooks> hooks)
{
    cardHooks() = std::move(hooks);
}

// --- DashboardView ------------------------------------------------------------------

DashboardView::DashboardView(DashboardActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)), m_statusBox(new FadeScaleBox(nullptr, Qt::AlignLeft | Qt::AlignVCenter)),
      m_section(new SectionFrame), m_card(nullptr), m_sectionLayout(new QVBoxLayout(m_section)), m_connection(nullptr),
      m_noticeButton(nullptr), m_featureButton(nullptr)
{
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    // Kept because applySpacing has to invalidate this layout after changing the gap.
    m_bodyLayout = col;
    col->setContentsMargins(16, 8, 16, dashsize::kBodyBottom);
    col->setSpacing(0);
    m_sectionLayout->setSpacing(1);
    m_section->setObjectName(QStringLiteral("coreSection"));
    m_card = new UserSubscriptionCard(cardHooks().value_or(SubscriptionCardHooks::fromServices()), m_section);
    m_sectionLayout->addWidget(m_card);
    m_selector = new ProxySelector(m_section);
    m_selector->setOnAlert([this](QString text) { showAlert(text); });
    m_sectionLayout->addWidget(m_selector);
    col->addWidget(m_section);
    // The layout owns the spacer once it is added; the member is kept just to change its height.
    m_sectionGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    col->addSpacerItem(m_sectionGap);
    m_connection = new ConnectionControl(m_actions, content);
    col->addWidget(m_connection);
    col->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(scroll);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which turns background filling on for the widget it takes.
    content->setAutoFillBackground(false);

    // The bar: the core-status control and the version at the left; a new
    // look of the control scales in over the old one.
    auto *leading = new QWidget;
    auto *lead = new QHBoxLayout(leading);
    lead->setContentsMargins(0, 0, 0, 0);
    lead->addWidget(m_statusBox);
    lead->addStretch(1);
    // The row is built once by hand, then again from the listener whenever the shown status
    // changes.
    showStatusRow();
    coreStatusProvider.listen(this, [this](CoreStatus) { showStatusRow(); });

    auto *notice = new IconButton(IconGlyph::notifications);
    notice->setToolTip(appLocalizations().noticeCenter());
    notice->setAccessibleName(appLocalizations().noticeCenter());
    m_noticeButton = notice;
    // The notice centre page comes with the support pages (setNoticePage).
    // Only hidden here: shown before it has a parent, it would flash up as
    // a window of its own.
    if (!noticePage()) notice->hide();
    auto *feature = new IconButton(IconGlyph::menuOpen);
    feature->setToolTip(appLocalizations().feature());
    feature->setAccessibleName(appLocalizations().feature());
    m_featureButton = feature;
    m_featureBox = new FadeRotationScaleBox(feature);
    l10n::onLanguageChange(this, [notice, feature] {
        notice->setToolTip(appLocalizations().noticeCenter());
        notice->setAccessibleName(appLocalizations().noticeCenter());
        feature->setToolTip(appLocalizations().feature());
        feature->setAccessibleName(appLocalizations().feature());
    });
    connect(notice, &QAbstractButton::clicked, this, [this] { openNotices(); });
    connect(feature, &QAbstractButton::clicked, this, [this] { openFeatureSheet(); });

    CommonScaffold::Config config;
    config.actions = {notice, m_featureBox};
    m_scaffold = new CommonScaffold(scroll, config, this);
    m_scaffold->bar()->setTitle(leading, false);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);

    // The spacing unit grows with the text scale.
    connect(&Theme::instance(), &Theme::changed, this, [this] { applySpacing(); });
    // Called once the section gap and the connection control exist, since it uses both.
    applySpacing();

    // A timer rather than a sleep: leaving the page cancels it outright.
    m_noticeTimer = TimerSource::current().singleShot(dashsize::kNoticeDelayMs, this, [this] { loadDashboardData(); });
}

double DashboardView::spacingUnit()
{
    return ap(dashsize::kSpacing);
}

void DashboardView::applySpacing()
{
    const double unit = spacingUnit();
    // The section's inner margin depends on both text scale and width: a unit of 16 gives 19 when
    // wide and 12 when narrow.
    const int inner = int(std::lround(unit * (m_wide ? 1.2 : 0.75)));
    m_sectionLayout->setContentsMargins(inner, inner, inner, inner);
    m_sectionGap->changeSize(0, int(std::lround(2.5 * unit)), QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Qt does not notice a spacer's new size by itself; without this the old gap would stay until
    // something else caused a layout.
    m_bodyLayout->invalidate();
    m_connection->setSpacingUnit(unit);
}

void DashboardView::showStatusRow()
{
    // The same rule as CoreStatusButton::shownStatus, with a restart shown as connecting; the two
    // must agree, or the row would be replaced at the wrong moments.
    const CoreStatus shown = m_restarting ? CoreStatus::connecting : coreStatusProvider.read();
    // When the look stays the same the existing button is kept, with its focus and spinner, and is
    // just told about the restart flag.
    if (m_status && shown == m_shownStatus) {
        m_status->setRestarting(m_restarting);
        return;
    }
    m_shownStatus = shown;
    auto *row = new QWidget;
    auto *lead = new QHBoxLayout(row);
    lead->setContentsMargins(0, 0, 0, 0);
    lead->setSpacing(3);
    m_status = new CoreStatusButton(row);
    m_status->setRestarting(m_restarting);
    auto *version = new QLabel(row);
    version->setTextFormat(Qt::PlainText);
    // The version compiled in serves when the application has not set one.
    const QString number = QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral(DOVRIN_VERSION)
                                                                            : QCoreApplication::applicationVersion();
    version->setText(QStringLiteral("V") + number);
    version->setFont(Theme::text(this).labelMedium.font());
    lead->addWidget(m_status);
    lead->addWidget(version);
    connect(m_status, &QAbstractButton::clicked, this, [this] { tapCoreStatus(); });
    // Keyboard focus stays on the control when its look changes.
    const bool hadFocus = m_statusBox->child() && m_statusBox->child()->isAncestorOf(QApplication::focusWidget());
    // Focus was looked up in the old row, which is still in the box at this point; after setChild
    // that answer could be lost.
    if (hadFocus) m_status->focusWhenShown();
    // The status number is the key by which the box can tell one look from another.
    m_statusBox->setChild(row, QString::number(int(shown)));
}

void DashboardView::tapCoreStatus()
{
    // One restart at a time: the flag is set by the callback below when the restart begins and
    // cleared when it ends.
    if (m_restarting) return;
    QPointer<DashboardView> self(this);
    dashboard::handleCoreStatusTap(m_actions, [self](bool running) {
        if (!self) return;
        self->m_restarting = running;
        self->showStatusRow();
    });
}

void DashboardView::showAlert(const QString &text)
{
    // Built at the first alert and reused afterwards. It belongs to no layout, so it lies over the
    // page and is placed by hand.
    if (!m_alert) {
        m_alert = new QWidget(this);
        m_alert->setAutoFillBackground(true);
        auto *row = new QHBoxLayout(m_alert);
        row->setContentsMargins(16, 8, 8, 8);
        m_alertText = new QLabel(m_alert);
        m_alertText->setTextFormat(Qt::PlainText);
        m_alertText->setWordWrap(true);
        auto *buy = new MaterialButton(appLocalizations().buyPlan(), MaterialButton::Kind::text, m_alert);
        buy->setAccessibleName(buy->text());
        QPalette bp = buy->palette();
        bp.setColor(QPalette::ButtonText, Qt::white);
        buy->setPalette(bp);
        buy->setStyleSheet(QStringLiteral("color: white;"));
        row->addWidget(m_alertText, 1);
        row->addWidget(buy);
        connect(buy, &QAbstractButton::clicked, this, [this] {
            if (m_actions.toPlans) m_actions.toPlans();
            m_alert->hide();
        });
        QPalette pal = m_alert->palette();
        pal.setColor(QPalette::Window, QColor(0xFFF44336));
        pal.setColor(QPalette::WindowText, Qt::white);
        m_alert->setPalette(pal);
        m_alertText->setPalette(pal);
    }
    m_alertText->setText(text);
    // Measured after the new text is set, because a longer message may need a different height.
    const int h = m_alert->sizeHint().height();
    m_alert->setGeometry(0, height() - h, width(), h);
    m_alert->show();
    m_alert->raise();
    // Without this an earlier alert's timer would cut the new one short: a second alert after 2
    // seconds would vanish 1 second later.
    if (m_alertTimer) m_alertTimer->cancel();
    QPointer<QWidget> bar(m_alert);
    m_alertTimer = TimerSource::current().singleShot(3000, this, [bar] {
        if (bar) bar->hide();
    });
}

// Cancels both timers, so leaving the page before the delay is over also drops a notice that was
// waiting to be shown.
DashboardView::~DashboardView()
{
    if (m_noticeTimer) m_noticeTimer->cancel();
    if (m_alertTimer) m_alertTimer->cancel();
}

void DashboardView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Just the width decides between the wide and the narrow form, so a change of height alone
    // skips the work.
    if (width() == m_lastWidth) return;
    m_lastWidth = width();
    m_wide = width() > dashsize::kWideWidth;
    m_connection->setWide(m_wide);
    // The inner margin depends on m_wide, so it is worked out after the new value is stored.
    applySpacing();
}

void DashboardView::openNotices()
{
    const std::function<QWidget *(SheetType)> page = noticePage();
    if (page) showExtend(this, [page](QWidget *, SheetType type) { return page(type); }, ExtendProps{400, true});
}

void DashboardView::setNoticePage(std::function<QWidget *(SheetType)> page)
{
    noticePage() = std::move(page);
}

void DashboardView::openFeatureSheet()
{
    showSheet(this, [](QWidget *, SheetType type) -> QWidget * {
        return new AdaptiveSheetScaffold(type, buildFeatureGrid(), appLocalizations().feature(), {});
    });
}

// Asks for the notice switch, then the notices, then shows the chosen one after a second delay.
// Failed fetches and malformed lists end the flow with the flag unset, so the next dashboard tries
// again; a definite answer sets it.
QCoro::Task<> DashboardView::loadDashboardData()
{
    QPointer<DashboardView> self(this);
    // A copy for this run: empty hooks are filled in here while the shared ones stay empty. It
    // lives in the coroutine's frame and so lasts through the waits.
    NoticeHooks hooks = noticeHooks();
    if (!hooks.fetchNoticeSwitch) {
        hooks.fetchNoticeSwitch = []() -> QCoro::Task<std::optional<qint64>> {
            const Result<RemoteConfig> config = co_await configService().fetchConfig();
            if (config.isError()) co_return std::nullopt;
            co_return config.data->notice;
        };
    }
    if (!hooks.fetchNotices) hooks.fetchNotices = [] { return apiService().fetchNotices(); };
    if (!hooks.show)
        hooks.show = [](QWidget *page, NoticeChoice choice) { showNoticeDialog(page, choice.title, choice.content); };
    const std::optional<qint64> noticeSwitch = co_await hooks.fetchNoticeSwitch();
    if (!self || !noticeSwitch) co_return;
    // Checked after the wait, as another dashboard may have settled the question in the meantime.
    if (noticeFlag()) co_return;
    // Any value but 1 means no notice, and that is settled for the whole run.
    if (*noticeSwitch != 1) {
        noticeFlag() = true;
        co_return;
    }
    const Result<QList<QJsonObject>> notices = co_await hooks.fetchNotices();
    if (notices.isError()) co_return;
    // Left while they loaded: settled for this run all the same.
    if (!self || notices.data->isEmpty()) {
        noticeFlag() = true;
        co_return;
    }
    const Result<std::optional<NoticeChoice>> chosen = chooseNotice(*notices.data);
    if (chosen.isError()) co_return;
    if (!chosen.data->has_value()) {
        noticeFlag() = true;
        co_return;
    }
    // Copied out of the result, which ends with this coroutine, long before the timer fires.
    const NoticeChoice choice = **chosen.data;
    auto show = hooks.show;
    // The first timer has already fired, so its member can hold this one, and the destructor
    // cancels it in the same way. No wait lies between the last check of self and this line, so
    // the members are still there.
    m_noticeTimer = TimerSource::current().singleShot(dashsize::kNoticeDelayMs, this, [self, choice, show] {
        if (!self) return;
        // Set when the notice is about to appear rather than when it was chosen, so leaving during
        // the delay keeps it for the next visit.
        noticeFlag() = true;
        if (show) show(self, choice);
    });
}

#include "dashboard_view.moc"
