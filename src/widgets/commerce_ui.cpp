/*
 * Shared building blocks for dialogs and pages: notices, a confirmation dialog, a tinted box, a
 * button that can be busy and an animated tab strip. Notices from every overload of notify meet in
 * one function, where a handler kept for the whole process can take them instead of the status
 * display. The confirmation dialog is assembled from tinted boxes and buttons, measured once
 * complete, and then shown as an overlay route that its buttons close with true or false. The tab
 * strip owns the selection and paints the moving highlight, while its tabs draw just icon and
 * label over it.
 */
#include "widgets/commerce_ui.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "common/commerce_rules.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "widgets/accessible.h"
#include "manager/status_manager.h"
#include "widgets/animated_boxes.h"
#include "widgets/page_stack.h"
#include "widgets/wrap_row.h"

namespace commerceui {

namespace {
// One handler for the process, returned by reference so that the setters assign to it. While it is
// empty, notices go to StatusManager.
std::function<void(const QString &, NoticeKind)> &commerceRecorder()
{
    static std::function<void(const QString &, NoticeKind)> r;
    return r;
}
} // namespace

QString text(const char *key)
{
    return AppLocalizations::lookup(QString::fromLatin1(key));
}

// The shorter overloads each fill in one default, first the duration, then the kind, and pass the
// call on. The last overload does the work.
void notify(const QWidget *context, const QString &message)
{
    notify(context, message, CommonMessage::kDurationMs);
}

void notify(const QWidget *context, const QString &message, qint64 durationMs)
{
    notify(context, message, NoticeKind::ordinary, durationMs);
}

void notify(const QWidget *context, const QString &message, NoticeKind kind, qint64 durationMs)
{
    // A handler replaces the display altogether: it receives the message and kind, but neither the
    // context nor the duration.
    if (commerceRecorder()) {
        commerceRecorder()(message, kind);
        return;
    }
    StatusManager::showNotifier(context, message, durationMs, kind);
}

// Shares its slot with setKindNotifier, so whichever is called last wins. The empty case is
// handled before wrapping, because a lambda around an empty function would itself count as set,
// and the next notice would call the empty function and throw.
void setNotifier(std::function<void(const QString &)> r)
{
    if (!r) {
        commerceRecorder() = {};
        return;
    }
    commerceRecorder() = [r = std::move(r)](const QString &text, NoticeKind) { r(text); };
}

void setKindNotifier(std::function<void(const QString &, NoticeKind)> r)
{
    commerceRecorder() = std::move(r);
}

// True means the caller must skip the refresh, and the user has already been told to wait. With a
// guard of 5000 and a last refresh 2000 ms ago the answer is true; at exactly 5000 ms, or with no
// earlier refresh, it is false and nothing is shown. The time of the new refresh is not stored
// here, so the caller keeps it, and lastMs must come from the same monotonic clock.
bool refreshTooSoon(const QWidget *context, std::optional<qint64> lastMs, qint64 guardMs)
{
    const qint64 now = TimerSource::current().monotonicMs();
    if (!lastMs || now - *lastMs >= guardMs) return false;
    notify(context, appLocalizations().pleaseWaitSeconds(commerce::waitSeconds(now - *lastMs, guardMs)), kRefreshNoticeMs);
    return true;
}

// Closes the overlays first, then empties each page stack down to its first page. The stacks are
// collected up front as guarded pointers, since closing a route or popping a page may destroy a
// stack nested inside it.
void popToFirstRoute(QWidget *context)
{
    if (!context) return;
    QWidget *window = context->window();
    // Every stack of the window, the navigation pages' own included: a page
    // left open under another tab would show again when that tab is chosen.
    QList<QPointer<PageStack>> stacks;
    for (PageStack *s : window->findChildren<PageStack *>()) stacks.append(s);
    if (OverlayHost *host = OverlayHost::of(window)) {
        const QList<OverlayRoute *> routes = host->routes();
        // Walks a copy of the list from its end, so closing a route cannot disturb the loop.
        // Routes already closing are left to finish.
        for (auto it = routes.rbegin(); it != routes.rend(); ++it)
            if (!(*it)->isClosing()) (*it)->close();
    }
    // The pointer is tested again before each pop, as the pop itself may have taken the stack
    // away.
    for (const QPointer<PageStack> &s : stacks) {
        while (s && s->depth() > 1) s->pop();
    }
}

// Call it once the dialog's content is complete: the height is fixed from what the layout holds at
// that moment. The width comes first because wrapped text gets its height from it. A layout
// without height-for-width keeps a free height.
void fitDialog(QWidget *dialog, int width)
{
    dialog->setFixedWidth(width);
    if (QLayout *layout = dialog->layout()) {
        layout->activate();
        if (layout->hasHeightForWidth()) dialog->setFixedHeight(layout->totalHeightForWidth(width));
    }
}

// Sums the buttons' hints and the space around them, kept between base and 356. With base 320 and
// 40 around, buttons of 120 and 130 give 290, so 320; two of 150 give 340; two of 200 give 440, so
// 356. The upper bound is raised to base when base is larger, since std::clamp needs its bounds in
// order.
int dialogWidthFor(int base, int around, std::initializer_list<const QWidget *> buttons)
{
    // The narrowest window (380) less a margin on each side.
    constexpr int kWidest = 356;
    int needed = around;
    for (const QWidget *b : buttons) needed += b->sizeHint().width();
    return std::clamp(needed, base, std::max(base, kWidest));
}

QColor warningColor(bool dark)
{
    return dark ? QColor(0xFFFFB74D) : warningFill();
}

// The same in light and dark, because the confirmation header puts white text and a white icon on
// it.
QColor warningFill()
{
    return QColor(0xFF9A4A00);
}

QColor successColor(bool dark)
{
    return dark ? QColor(0xFF81C784) : QColor(0xFF2E7D32);
}

// Only the confirm button closes the route with true; cancel closes it with false. Stacked puts
// confirm above a text-style cancel at a fixed width of 320; otherwise the two share a row and the
// dialog may grow to fit them.
RouteResult showConfirm(QWidget *context, const QString &title, const QString &question, const QString &confirmText,
                        const QString &cancelText, bool stacked)
{
    auto *frame = new TintBox([](const color::ColorScheme &c) { return c.surfaceContainerHigh; }, 24);
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(12);

    auto *header = new TintBox([](const color::ColorScheme &) { return warningFill(); }, 24);
    auto *hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(20, 16, 20, 16);
    hrow->addWidget(new GlyphLabel(IconGlyph::warning, 24, [](const color::ColorScheme &) { return QColor(Qt::white); }));
    auto *titleLabel = new ThemedLabel(title, [](const TextTheme &t) { return t.titleMedium; },
                                       [](const color::ColorScheme &) { return QColor(Qt::white); });
    accessible::markTitle(titleLabel);
    hrow->addWidget(titleLabel, 1);
    col->addWidget(header);

    auto *info = new TintBox([](const color::ColorScheme &c) { return c.surfaceContainerHighest; }, 12);
    auto *irow = new QHBoxLayout(info);
    irow->setContentsMargins(12, 12, 12, 12);
    irow->addWidget(new GlyphLabel(IconGlyph::info, 20, [](const color::ColorScheme &c) { return warningColor(c.dark); }), 0,
                    Qt::AlignTop);
    irow->addWidget(new ThemedLabel(question, [](const TextTheme &t) { return t.bodyMedium; },
                                    [](const color::ColorScheme &c) { return c.onSurface; }),
                    1);
    auto *infoWrap = new QHBoxLayout;
    infoWrap->setContentsMargins(16, 0, 16, 0);
    infoWrap->addWidget(info);
    col->addLayout(infoWrap);

    // The button handlers hold a guarded pointer, which reads null once the frame is destroyed,
    // rather than a bare one.
    QPointer<QWidget> self(frame);
    auto *cancel = new MaterialButton(cancelText, stacked ? MaterialButton::Kind::text : MaterialButton::Kind::outlined);
    auto *confirm = new MaterialButton(confirmText, MaterialButton::Kind::filled);
    cancel->setAccessibleName(cancelText);
    confirm->setAccessibleName(confirmText);
    QObject::connect(cancel, &QAbstractButton::clicked, frame, [self] { OverlayRoute::closeFrom(self, QVariant(false)); });
    QObject::connect(confirm, &QAbstractButton::clicked, frame, [self] { OverlayRoute::closeFrom(self, QVariant(true)); });
    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->setSpacing(8);
    if (stacked) {
        buttons->addWidget(confirm);
        buttons->addWidget(cancel);
    } else {
        // Side by side while both labels fit whole, else one under the other.
        buttons->addWidget(new WrapRow({cancel, confirm}, WrapRow::Align::fill));
    }
    col->addLayout(buttons);
    constexpr int kConfirmWidth = 320;
    const QMargins m = buttons->contentsMargins();
    // Measured last, when all rows are in the frame. Around the buttons lie 16 + 16 of margin and
    // 8 of spacing, 40 in all, which leaves them 316 at the widest dialog of 356.
    fitDialog(frame, stacked ? kConfirmWidth
                             : dialogWidthFor(kConfirmWidth, m.left() + m.right() + buttons->spacing(),
                                              {cancel, confirm}));
    DialogOptions options;
    options.dismissible = true;
    return showCommonDialog(context, frame, options);
}

} // namespace commerceui

// --- TintBox ----------------------------------------------------------------------

TintBox::TintBox(commerceui::ColorRole fill, double radius, QWidget *parent)
    : QWidget(parent), m_fill(std::move(fill)), m_radius(radius)
{
}

void TintBox::setFill(commerceui::ColorRole fill)
{
    m_fill = std::move(fill);
    update();
}

void TintBox::setBorder(commerceui::ColorRole border, double width)
{
    m_border = std::move(border);
    m_borderWidth = width;
    update();
}

// The shadow takes its room from the contents margins. The old shadow's share is removed before
// the new one is added, so margins set by the caller survive: 12 of its own plus a shadow of 4 is
// 16, and with a shadow of 8 it becomes 20. Setting the contents margins afterwards must therefore
// include the shadow. A negative elevation counts as 0.
void TintBox::setElevation(int elevation)
{
    const QMargins before = shadowMargins(m_elevation);
    m_elevation = std::max(0, elevation);
    setContentsMargins(contentsMargins() - before + shadowMargins(m_elevation));
    update();
}

QRect TintBox::boxRect() const
{
    return rect().marginsRemoved(shadowMargins(m_elevation));
}

void TintBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const color::ColorScheme &c = Theme::colors(this);
    if (m_elevation > 0) paintElevatedCard(p, QRectF(boxRect()), m_radius, m_elevation, Qt::transparent);
    // A pen is centred on its path, so the box shrinks by half the border to keep the whole stroke
    // inside: a border of 2 insets by 1.
    const double inset = m_border ? m_borderWidth / 2 : 0;
    const QRectF r = QRectF(boxRect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(m_border ? QPen(m_border(c), m_borderWidth) : QPen(Qt::NoPen));
    p.setBrush(m_fill ? m_fill(c) : QColor(Qt::transparent));
    p.drawRoundedRect(r, m_radius, m_radius);
}

// --- BusyButton -------------------------------------------------------------------

BusyButton::BusyButton(const QString &text, Kind kind, QWidget *parent)
    : MaterialButton(text, kind, parent), m_spinner(new CommonCircleLoading(this))
{
    setAccessibleName(text);
    m_spinner->setFixedSize(16, 16);
    m_spinner->hide();
}

// Shares m_busy with setWaiting; the two differ only in whether the spinner shows. Either one
// called with false ends the state, whichever began it.
void BusyButton::setBusy(bool busy)
{
    m_busy = busy;
    m_spinnerShown = true;
    refresh();
}

void BusyButton::setWaiting(bool waiting)
{
    m_busy = waiting;
    m_spinnerShown = false;
    refresh();
}

void BusyButton::setAllowed(bool allowed)
{
    m_allowed = allowed;
    refresh();
}

// Only m_allowed decides whether the widget is enabled. A busy button stays enabled for Qt, so it
// does not lose the keyboard focus as a disabled one would; the key handlers and the accessible
// state account for busy separately.
void BusyButton::refresh()
{
    setEnabled(m_allowed);
    m_spinner->setVisible(m_busy && m_spinnerShown);
    m_spinner->raise();
    update();
}

// Reports a busy button as disabled too, although the widget itself is still enabled.
void BusyButton::addAccessibleState(QAccessible::State &s) const
{
    if (!m_busy) return;
    s.busy = true;
    s.disabled = true;
}

// Returns whether the click was sent, so a caller can tell a refused activation from a performed
// one.
bool BusyButton::activate()
{
    if (m_busy || !isEnabled()) return false;
    click();
    return true;
}

// Activation keys are accepted while busy, so they neither press the button nor travel on to the
// parent. Other keys, such as Tab, keep working.
void BusyButton::keyPressEvent(QKeyEvent *e)
{
    if (m_busy && accessible::isActivationKey(e->key())) {
        e->accept();
        return;
    }
    MaterialButton::keyPressEvent(e);
}

// The release needs the same guard: a Qt button clicks when Space is released, and it may have
// become busy since the press.
void BusyButton::keyReleaseEvent(QKeyEvent *e)
{
    if (m_busy && accessible::isActivationKey(e->key())) {
        e->accept();
        return;
    }
    MaterialButton::keyReleaseEvent(e);
}

void BusyButton::resizeEvent(QResizeEvent *e)
{
    MaterialButton::resizeEvent(e);
    m_spinner->move(10, (height() - m_spinner->height()) / 2);
}

// --- TabStrip ---------------------------------------------------------------------

#include <QKeyEvent>

#include "widgets/animation.h"
#include "widgets/curves.h"

namespace {

// Ease-out cubic.
constexpr curves::Cubic kStripCurve{0.215, 0.61, 0.355, 1};
constexpr int kStripTabMinWidth = 48;

// A checkable tab without a background of its own: TabStrip paints the highlight beneath it, and
// the checked state here selects only the ink and the bold type.
class StripTab : public QAbstractButton {
    Q_OBJECT
public:
    StripTab(IconGlyph icon, const QString &label, QWidget *parent) : QAbstractButton(parent), m_icon(icon)
    {
        accessible::setChoice(this, QAccessible::PageTab);
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // Equal shares of the strip, whatever the labels' lengths: the
        // highlight is painted at those shares, and a long label never
        // widens the strip past its page.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumWidth(kStripTabMinWidth);
    }
    QSize sizeHint() const override
    {
        // Measured in bold even when unchecked, so the hint, and the shares TabStrip derives from
        // it, do not change with the selection. The 24 is the icon of 18 and the gap of 6; the 20
        // is side padding.
        QFont f = Theme::text(this).labelLarge.toBold().font();
        return {QFontMetrics(f).horizontalAdvance(text()) + 24 + 20, 36};
    }
    QSize minimumSizeHint() const override { return {kStripTabMinWidth, 36}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const color::ColorScheme &c = Theme::colors(this);
        const QColor ink = isChecked() ? c.onPrimary : c.onSurfaceVariant;
        TextStyle style = Theme::text(this).labelLarge;
        TextStyle smaller = Theme::text(this).labelMedium;
        if (isChecked()) {
            style = style.toBold();
            smaller = smaller.toBold();
        }
        const int iconSize = 18;
        const int gap = 6;
        // The 16 is 8 of padding on each side: a tab 100 wide leaves 100 - 18 - 6 - 16 = 60 for
        // the label.
        const int room = std::max(0, width() - iconSize - gap - 16);
        QFont f = style.font();
        QString label = text();
        int textWidth = QFontMetrics(f).horizontalAdvance(label);
        int flags = Qt::AlignVCenter | Qt::AlignLeft;
        if (textWidth > room) {
            // Two lines of a smaller type before the label is cut.
            const QFont small = smaller.font();
            const QFontMetrics sm(small);
            const QRect wrapped = sm.boundingRect(QRect(0, 0, room, height()), Qt::TextWordWrap, label);
            // The width is checked as well because a single long word cannot wrap and may stick
            // out of the rectangle. Such a label is elided in the normal type instead.
            if (wrapped.width() <= room && wrapped.height() <= std::min(2 * sm.lineSpacing(), height() - 4)) {
                f = small;
                textWidth = wrapped.width();
                flags |= Qt::TextWordWrap;
            } else {
                label = QFontMetrics(f).elidedText(label, Qt::ElideRight, room);
                textWidth = QFontMetrics(f).horizontalAdvance(label);
            }
        }
        const int x = std::max(8, (width() - iconSize - gap - textWidth) / 2);
        icons::paint(p, m_icon, QRectF(x, (height() - iconSize) / 2.0, iconSize, iconSize), ink);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRect(x + iconSize + gap, 0, textWidth, height()), flags, label);
        // Inside the strip's pill highlight, on the chosen tab in its
        // label's colour.
        if (hasFocus())
            accessible::paintFocusRing(p, this, QRectF(rect()).adjusted(2, 2, -2, -2), (height() - 10) / 2.0,
                                       isChecked() ? ink : QColor());
    }

private:
    IconGlyph m_icon;
};

} // namespace

TabStrip::TabStrip(QList<Tab> tabs, int height, QWidget *parent)
    : QWidget(parent), m_slide(new AnimationController(200, this))
{
    setFixedHeight(height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    for (int i = 0; i < tabs.size(); ++i) {
        auto *b = new StripTab(tabs[i].icon, tabs[i].label, this);
        b->setChecked(i == 0);
        row->addWidget(b, 1);
        m_buttons.append(b);
        connect(b, &QAbstractButton::clicked, this, [this, i] { setCurrentIndex(i); });
        b->installEventFilter(this);
    }
    // Each step of the animation repaints the strip, and paintEvent works out the highlight's
    // place from the controller's value.
    connect(m_slide, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
}

// Surplus labels are ignored, and tabs without a new label keep theirs. The shares are worked out
// again because the size hints follow the text.
void TabStrip::setLabels(const QStringList &labels)
{
    for (int i = 0; i < labels.size() && i < m_buttons.size(); ++i) {
        m_buttons[i]->setText(labels[i]);
        m_buttons[i]->setAccessibleName(labels[i]);
    }
    shareWidth();
}

void TabStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    shareWidth();
}

void TabStrip::shareWidth()
{
    // Equal tabs while every label fits its equal share; otherwise each
    // takes a share in proportion to its label, so that one long word
    // ("Периодические") is not cut while a short one leaves room unused.
    auto *row = qobject_cast<QBoxLayout *>(layout());
    if (!row || m_buttons.isEmpty()) return;
    // The 4 is the row's left and right margins of 2. At a width of 304 the room is 300: hints of
    // 90, 80 and 100 need 3 * 100 and stay equal, while 90, 80 and 140 would need 420, so the
    // hints themselves become the stretches.
    const int room = width() - 4;
    int widest = 0;
    for (QAbstractButton *b : std::as_const(m_buttons)) widest = std::max(widest, b->sizeHint().width());
    const bool equal = widest * int(m_buttons.size()) <= room;
    for (int i = 0; i < m_buttons.size(); ++i) {
        const int stretch = equal ? 1 : m_buttons[i]->sizeHint().width();
        if (row->stretch(i) != stretch) row->setStretch(i, stretch);
    }
    update();
}

void TabStrip::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_buttons.size()) return;
    // Done before the early return: clicking the chosen tab has just unchecked it, as any
    // checkable button, and this checks it again.
    for (int i = 0; i < m_buttons.size(); ++i) m_buttons[i]->setChecked(i == index);
    if (index == m_current) return;
    const double t = kStripCurve(m_slide->value());
    // A change in mid-slide starts from where the highlight is now, so this must run before
    // m_current and the controller are reset. Halfway in position from tab 0 to tab 2 it stands at
    // 1; choosing tab 0 then slides from 1 back to 0.
    m_from = m_from + (m_current - m_from) * t;
    m_current = index;
    m_slide->setValue(0);
    m_slide->forward();
    update();
    // Sent last, when the state is settled, and for changes made in code as well as for clicks and
    // keys.
    Q_EMIT currentChanged(index);
}

void TabStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const color::ColorScheme &c = Theme::colors(this);
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceContainerHighest);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    if (m_buttons.isEmpty()) return;
    const double t = kStripCurve(m_slide->value());
    // Clamped so that the index taken from it stays within the tabs. At 0.25, between a tab at x 2
    // of width 100 and one at x 102 of width 200, the highlight lies at x 27 with width 125.
    const double pos = std::clamp(m_from + (m_current - m_from) * t, 0.0, double(m_buttons.size() - 1));
    // Between the two tabs it passes, the highlight takes their places and
    // widths in proportion (tabs may differ in width).
    const int lo = int(std::floor(pos));
    const int hi = std::min(lo + 1, int(m_buttons.size()) - 1);
    const double f = pos - lo;
    const QRect a = m_buttons[lo]->geometry();
    const QRect b = m_buttons[hi]->geometry();
    const double x = a.x() + (b.x() - a.x()) * f;
    const double w = a.width() + (b.width() - a.width()) * f;
    p.setBrush(c.primary);
    p.drawRoundedRect(QRectF(x, 2, w, height() - 4), (height() - 4) / 2.0, (height() - 4) / 2.0);
}

// Installed on each tab, so the arrow keys reach the strip before the button. They step from the
// current tab and take selection and focus along together. At either end the index is clamped and
// the key still consumed, which keeps Qt's own arrow handling from moving the focus elsewhere.
bool TabStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int step = key == Qt::Key_Right ? 1 : key == Qt::Key_Left ? -1 : 0;
        if (step != 0) {
            const int next = std::clamp(m_current + step, 0, int(m_buttons.size()) - 1);
            setCurrentIndex(next);
            m_buttons[next]->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "commerce_ui.moc"
