/*
 * Drives one top-level widget and turns its close, move, resize, activation and minimise events
 * into signals through an event filter. Placement takes two steps: setPosition and centre act at
 * once and leave a mark, then prepareToShow fits the final size to a display, places the window
 * again by that mark and clears it. Without a window, the calls do nothing or return an empty
 * value.
 */
#include "widgets/platform/qt_window_control.h"

#include "common/window_placement.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace platform {

QtWindowControl::QtWindowControl(QWidget *window, QObject *parent) : WindowControl(parent), m_window(window)
{
    if (m_window) m_window->installEventFilter(this);
}

QtWindowControl::~QtWindowControl()
{
    if (m_window) m_window->removeEventFilter(this);
}

void QtWindowControl::initialise()
{
    if (m_window) m_window->setWindowFlag(Qt::Window, true);
}

void QtWindowControl::hideSystemTitleBar()
{
    setFlag(Qt::FramelessWindowHint, true);
}

void QtWindowControl::setMaximizable(bool maximizable)
{
    setFlag(Qt::WindowMaximizeButtonHint, maximizable);
}

void QtWindowControl::setPosition(QPoint position)
{
    // A position given after centre cancels the pending centring, or prepareToShow would move the
    // window away from it.
    m_centreWhenSized = false;
    m_placed = true;
    if (m_window) m_window->move(position);
}

void QtWindowControl::centre()
{
    // The size is applied later, once the window can be shown; centre with
    // the final size then.
    m_centreWhenSized = true;
    centreNow();
}

namespace {

QScreen *centringScreen()
{
    // No screen is found when the pointer lies in a gap between displays; the primary one then
    // serves.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The display a window placed at `frame` shows on: the one that holds a
// corner of it, else the one it overlaps most, else the primary one.
QScreen *screenShowing(const QRect &frame)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The top left corner is tried on every screen first, so a window lying across two displays
    // belongs to the one holding its title bar's start.
    for (const QPoint &corner : {frame.topLeft(), frame.bottomRight()})
        for (QScreen *screen : screens)
            if (screen->geometry().contains(corner)) return screen;
    QScreen *best = nullptr;
    qint64 bestArea = 0;
    for (QScreen *screen : screens) {
        const QRect common = screen->geometry().intersected(frame);
        // Reached only when both corners are off every screen. An overlap of 200 by 600 (120000)
        // beats one of 100 by 600 (60000); no overlap gives 0 and is never chosen.
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

} // namespace

void QtWindowControl::centreNow()
{
    if (!m_window) return;
    QScreen *screen = centringScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize size = m_window->size();
    // A free area of 1920 by 1040 at 0,0 and a window of 800 by 600 give x = 560 and y = 220. The
    // area's own origin is added because displays may start anywhere, even at negative
    // coordinates.
    m_window->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

QList<DisplayArea> QtWindowControl::displays() const
{
    QList<DisplayArea> result;
    for (const QScreen *screen : QGuiApplication::screens())
        result.append({screen->availableGeometry().topLeft(), screen->geometry().size()});
    return result;
}

void QtWindowControl::prepareToShow(QSize size, QSize minimumSize)
{
    if (!m_window) return;
    // Cleared first, so that the resize and move below act on a normal window and not on one
    // filling the screen or minimised.
    m_window->setWindowState(m_window->windowState()
                             & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    m_window->setMinimumSize(minimumSize);
    // The first size and place fit the display's free area: a size saved
    // on a larger screen would leave the title bar out of reach.
    const QRect saved(m_window->pos(), size);
    // Centring is tested first because centre leaves m_placed set. With neither mark, the window's
    // present screen limits the size and the position is left alone.
    QScreen *screen = m_centreWhenSized ? centringScreen() : m_placed ? screenShowing(saved) : m_window->screen();
    const QRect fitted = fitIntoArea(saved, minimumSize, screen ? screen->availableGeometry() : QRect());
    // The resize comes before centreNow, which reads the window's current size.
    m_window->resize(fitted.size());
    if (m_centreWhenSized)
        centreNow();
    else if (m_placed)
        m_window->move(fitted.topLeft());
    // The marks serve one showing: a later call without a new setPosition or centre changes only
    // the size.
    m_centreWhenSized = false;
    m_placed = false;
}

void QtWindowControl::setPreventClose(bool prevent)
{
    m_preventClose = prevent;
}

void QtWindowControl::show()
{
    if (m_window) m_window->show();
}

void QtWindowControl::hide()
{
    if (m_window) m_window->hide();
}

void QtWindowControl::focus()
{
    if (!m_window) return;
    m_window->raise();
    m_window->activateWindow();
}

bool QtWindowControl::isMinimized() const
{
    return m_window && m_window->isMinimized();
}

void QtWindowControl::restore()
{
    // Only the minimised bit is dropped, so a window that was maximised before comes back
    // maximised; unmaximize goes to the normal state instead.
    if (m_window) m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
}

void QtWindowControl::minimize()
{
    if (m_window) m_window->showMinimized();
}

bool QtWindowControl::isMaximized() const
{
    return m_window && m_window->isMaximized();
}

void QtWindowControl::maximize()
{
    if (m_window) m_window->showMaximized();
}

void QtWindowControl::unmaximize()
{
    if (m_window) m_window->showNormal();
}

bool QtWindowControl::isAlwaysOnTop() const
{
    return m_window && m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void QtWindowControl::setAlwaysOnTop(bool onTop)
{
    setFlag(Qt::WindowStaysOnTopHint, onTop);
}

void QtWindowControl::setSkipTaskbar(bool skip)
{
    // Qt lists exactly the visible top-level windows in the task bar, and
    // show/hide already go with this call; the flag is kept for callers.
    m_skipTaskbar = skip;
}

QPoint QtWindowControl::position() const
{
    return m_window ? m_window->pos() : QPoint();
}

QSize QtWindowControl::size() const
{
    return m_window ? m_window->size() : QSize();
}

void QtWindowControl::startDragging()
{
    // The native handle exists only once the window has been created. From here the window system
    // follows the pointer itself.
    if (m_window && m_window->windowHandle()) m_window->windowHandle()->startSystemMove();
}

void QtWindowControl::stopFrames()
{
    // While updates are off, update() has no effect, so requestFrame does nothing until
    // startFrames, which itself repaints the window.
    if (m_window) m_window->setUpdatesEnabled(false);
}

void QtWindowControl::startFrames()
{
    if (m_window) m_window->setUpdatesEnabled(true);
}

void QtWindowControl::requestFrame()
{
    if (m_window) m_window->update();
}

void QtWindowControl::setFlag(Qt::WindowType flag, bool on)
{
    // Returning when the flag already has this value spares a visible window from being hidden and
    // shown again for nothing.
    if (!m_window || m_window->windowFlags().testFlag(flag) == on) return;
    // Changing flags re-creates the native window and hides it.
    const bool wasVisible = m_window->isVisible();
    m_window->setWindowFlag(flag, on);
    if (wasVisible) m_window->show();
}

bool QtWindowControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window) return false;
    switch (event->type()) {
    case QEvent::Close:
        if (m_preventClose) {
            // Ignoring the event keeps the window open, and returning true keeps it from the
            // window's own close handler, which could accept it again.
            event->ignore();
            Q_EMIT closeRequested();
            return true;
        }
        break;
    case QEvent::Move: Q_EMIT moved(); break;
    case QEvent::Resize: Q_EMIT resized(); break;
    case QEvent::WindowActivate: Q_EMIT focused(); break;
    case QEvent::WindowStateChange: {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
        // The widget already has its new state here, so the old one comes from the event. Going
        // from normal to maximised emits neither signal.
        const bool isMin = m_window->windowState().testFlag(Qt::WindowMinimized);
        if (isMin && !wasMinimized) Q_EMIT minimized();
        if (!isMin && wasMinimized) Q_EMIT restored();
        break;
    }
    default: break;
    }
    return false;
}

} // namespace platform
