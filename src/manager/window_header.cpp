/*
 * Draws the title bar and turns its clicks and drags into calls on the window control.
 * WindowHeader keeps copies of the maximised and pinned states, reads them back from the control
 * after each change it makes, and refreshGlyphs() carries them to the buttons' glyphs, check state
 * and names. Closing goes through the shell controller instead of the control.
 * WindowHeaderContainer stacks the header above the child and tells the window how much room the
 * strip takes.
 */
#include "manager/window_header.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <qcoro/qcorotask.h>

#include "common/constants.h"
#include "common/window.h"
#include "common/window_control.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_controller.h"
#include "widgets/overlay.h"
#include "widgets/theme.h"
#include "widgets/widget_texts.h"

namespace {
constexpr int kHeader = int(kHeaderHeight);

// Drawn on a 24-unit grid.
void paintGlyph(QPainter &p, HeaderGlyph glyph, const QRectF &box, const QColor &color)
{
    // Paired with restore() at the end, so the shift, scale, pen and brush set here don't leak
    // into the caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // The scale applies to the pen too: in an 18 px box the factor is 0.75, so the 1.8 stroke
    // comes out 1.35 px wide.
    p.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case HeaderGlyph::pin:
    case HeaderGlyph::pinOutlined: {
        QPainterPath head;
        head.moveTo(8, 4);
        head.lineTo(16, 4);
        head.lineTo(15, 6);
        head.lineTo(15, 11);
        head.lineTo(18, 14);
        head.lineTo(18, 15.5);
        head.lineTo(6, 15.5);
        head.lineTo(6, 14);
        head.lineTo(9, 11);
        head.lineTo(9, 6);
        head.closeSubpath();
        // The two pins share one outline; only the fill tells the pinned state from the unpinned
        // one.
        if (glyph == HeaderGlyph::pin) p.setBrush(color);
        p.drawPath(head);
        p.drawLine(QPointF(12, 15.5), QPointF(12, 21));
        break;
    }
    case HeaderGlyph::minimize:
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        break;
    case HeaderGlyph::maximize:
        p.drawRect(QRectF(6, 6, 12, 12));
        break;
    case HeaderGlyph::restore:
        p.drawRect(QRectF(5, 8, 11, 11));
        p.drawPolyline(QPolygonF{QPointF(8, 5), QPointF(19, 5), QPointF(19, 16)});
        break;
    case HeaderGlyph::close:
        p.drawLine(QPointF(7, 7), QPointF(17, 17));
        p.drawLine(QPointF(17, 7), QPointF(7, 17));
        break;
    }
    p.restore();
}

// May still return null when the application has no window control, so the header checks m_control
// before each use.
platform::WindowControl *orApplicationWindow(platform::WindowControl *control)
{
    return control ? control : platform::window().control();
}
} // namespace

// HeaderButton -------------------------------------------------------------------------

HeaderButton::HeaderButton(HeaderGlyph glyph, QWidget *parent) : QAbstractButton(parent), m_glyph(glyph)
{
    setCursor(Qt::ArrowCursor);
    // Out of the Tab chain like a system title bar's; reachable by pointer
    // and by assistive technology.
    setFocusPolicy(Qt::NoFocus);
}

void HeaderButton::setGlyph(HeaderGlyph glyph)
{
    // Refreshes set every glyph again, changed or not; an equal one costs no repaint.
    if (glyph == m_glyph) return;
    m_glyph = glyph;
    update();
}

void HeaderButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const auto &colors = Theme::colors(this);
    if (underMouse() || isDown()) {
        QColor hover = colors.onSurfaceVariant;
        // The colour is laid over the bar almost transparent, a little stronger while pressed
        // (0.12) than while hovered (0.08).
        hover.setAlphaF(isDown() ? 0.12 : 0.08);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(hover);
        // The inset of 4 px on each side leaves a 32 px circle in the 40 px button.
        p.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
    }
    // The two squares of "restore" are drawn at 20, the rest at 18.
    const double size = m_glyph == HeaderGlyph::restore ? 20 : 18;
    // Centres the glyph: in a 40 px button an 18 px box starts at 11, a 20 px one at 10.
    const QRectF box((width() - size) / 2, (height() - size) / 2, size, size);
    paintGlyph(p, m_glyph, box, colors.onSurfaceVariant);
}

// WindowHeader -------------------------------------------------------------------------

WindowHeader::WindowHeader(platform::WindowControl *control, QWidget *parent)
    : QWidget(parent), m_control(orApplicationWindow(control)), m_pin(new HeaderButton(HeaderGlyph::pinOutlined, this)),
      m_minimize(new HeaderButton(HeaderGlyph::minimize, this)),
      m_maximize(new HeaderButton(HeaderGlyph::maximize, this)), m_close(new HeaderButton(HeaderGlyph::close, this))
{
    setFixedHeight(kHeader);
    setProperty(overlay::kStaysReachableProperty, true);
    // Checked while pinned, so assistive technology hears the state.
    m_pin->setCheckable(true);
    connect(m_pin, &QAbstractButton::clicked, this, &WindowHeader::updatePin);
    connect(m_minimize, &QAbstractButton::clicked, this, [this] {
        if (m_control) m_control->minimize();
    });
    connect(m_maximize, &QAbstractButton::clicked, this, &WindowHeader::updateMaximized);
    connect(m_close, &QAbstractButton::clicked, this, [] {
        // handleBackOrExit() is a coroutine. Its continuation is tied to the application object,
        // not to this header, which may go away while the exit is under way.
        if (auto *c = ShellController::current())
            QCoro::connect(c->handleBackOrExit(), QCoreApplication::instance(), [] {});
    });
    // Needs the four buttons, since it ends in refreshGlyphs(). Without a control both states stay
    // false.
    initNotifier();
    // The accessible names and tooltips are stored strings, so they must be set again in the new
    // language.
    l10n::onLanguageChange(this, [this] { refreshGlyphs(); });
}

QSize WindowHeader::sizeHint() const
{
    return QSize(4 * 40, kHeader);
}

void WindowHeader::initNotifier()
{
    if (m_control) {
        m_maximized = m_control->isMaximized();
        m_pinned = m_control->isAlwaysOnTop();
    }
    refreshGlyphs();
}

// Reached from the button and from a double click on the bar. The direction is chosen from the
// control's state, not from m_maximized, and the result is read back, so a request the window
// refuses doesn't leave the wrong glyph.
void WindowHeader::updateMaximized()
{
    if (!m_control) return;
    if (m_control->isMaximized())
        m_control->unmaximize();
    else
        m_control->maximize();
    m_maximized = m_control->isMaximized();
    refreshGlyphs();
}

void WindowHeader::updatePin()
{
    if (!m_control) return;
    m_control->setAlwaysOnTop(!m_control->isAlwaysOnTop());
    m_pinned = m_control->isAlwaysOnTop();
    refreshGlyphs();
}

void WindowHeader::refreshGlyphs()
{
    m_pin->setGlyph(m_pinned ? HeaderGlyph::pin : HeaderGlyph::pinOutlined);
    // A checkable button flips its own check on a click, before clicked() is emitted; this sets it
    // to the state the control reported. setChecked() doesn't emit clicked(), so updatePin() isn't
    // entered again.
    m_pin->setChecked(m_pinned);
    m_maximize->setGlyph(m_maximized ? HeaderGlyph::restore : HeaderGlyph::maximize);
    const WidgetTexts texts = WidgetTexts::current();
    // The maximise button is named for what a click will do next, so its name changes along with
    // its glyph.
    const QList<std::pair<HeaderButton *, QString>> names{{m_pin, texts.pin},
                                                          {m_minimize, texts.minimize},
                                                          {m_maximize, m_maximized ? texts.restore : texts.maximize},
                                                          {m_close, texts.close}};
    for (const auto &[button, name] : names) {
        button->setAccessibleName(name);
        button->setToolTip(name);
    }
}

void WindowHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::colors(this).surface);
}

void WindowHeader::resizeEvent(QResizeEvent *)
{
    // The buttons sit at the right end, in order.
    int x = width();
    // Listed from the right edge inwards: at a width of 400, close starts at 360, maximise at 320,
    // minimise at 280 and pin at 240.
    for (HeaderButton *b : {m_close, m_maximize, m_minimize, m_pin}) {
        x -= 40;
        b->setGeometry(x, 0, 40, kHeader);
    }
}

// A press only arms a drag. The window starts to move in mouseMoveEvent(), so a plain click or a
// double click doesn't drag it.
void WindowHeader::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return;
    m_pressed = true;
    m_pressPos = e->position().toPoint();
}

void WindowHeader::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_pressed) return;
    // Small jitters of the hand stay below the platform's drag distance and leave the press armed.
    if ((e->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) return;
    // Disarmed before the drag is handed over: the window system may take the pointer, and the
    // release may then never arrive here. It also keeps one press from starting a second drag.
    m_pressed = false;
    if (m_control) m_control->startDragging();
}

void WindowHeader::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
}

// Qt delivers the second press of a double click here instead of to mousePressEvent(). Left
// disarmed, moving the pointer before the release doesn't drag the window just maximised or
// restored.
void WindowHeader::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return;
    m_pressed = false;
    updateMaximized();
}

// WindowHeaderContainer ----------------------------------------------------------------

WindowHeaderContainer::WindowHeaderContainer(QWidget *child, platform::WindowControl *control, QWidget *parent)
    : QWidget(parent), m_child(child), m_header(new WindowHeader(control, this))
{
    if (m_child) m_child->setParent(this);
    // The child was given its parent after the header was created and so lies above it; raising
    // puts the header back on top.
    m_header->raise();
}

// The window is looked up at each resize, as the container can be placed in one after its
// construction. The property is written only when it differs, which spares the window a change
// event on every resize.
void WindowHeaderContainer::resizeEvent(QResizeEvent *)
{
    // Dialogs and sheets open below the title bar, which stays usable.
    if (window()->property(overlay::kTopInsetProperty).toInt() != kHeader)
        window()->setProperty(overlay::kTopInsetProperty, kHeader);
    // The child gets what is left below the strip; in a container lower than the strip its height
    // is 0, not negative.
    if (m_child) m_child->setGeometry(0, kHeader, width(), std::max(0, height() - kHeader));
    m_header->setGeometry(0, 0, width(), kHeader);
    m_header->raise();
}
