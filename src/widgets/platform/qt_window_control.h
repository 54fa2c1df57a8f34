/*
 * Puts two interfaces on one object for a single QWidget: window commands such as showing, sizing
 * and placing, and the control of frame production. The widget is handed in at construction and
 * held by a weak pointer, so it can be destroyed before this object is. The private flags carry
 * state from one call to later ones, and the event filter lets the object see events meant for
 * another.
 */
#pragma once
// The window-control service on a real top-level widget: frameless, close
// requests turned into an event, frame production stopped while paused.

#include <QPointer>
#include <QWidget>

#include "common/window_control.h"

namespace platform {

// Q_OBJECT needs the QObject base to come first, so WindowControl must stay ahead of FrameControl
// in this list.
class QtWindowControl final : public WindowControl, public FrameControl {
    Q_OBJECT
public:
    explicit QtWindowControl(QWidget *window, QObject *parent = nullptr);
    ~QtWindowControl() override;

    // Null once the widget has been destroyed, because m_window is a QPointer.
    QWidget *widget() const { return m_window; }

    void initialise() override;
    void hideSystemTitleBar() override;
    void setMaximizable(bool maximizable) override;
    void setPosition(QPoint position) override;
    void centre() override;
    QList<DisplayArea> displays() const override;
    void prepareToShow(QSize size, QSize minimumSize) override;
    void setPreventClose(bool prevent) override;
    void show() override;
    void hide() override;
    void focus() override;
    bool isMinimized() const override;
    void restore() override;
    void minimize() override;
    bool isMaximized() const override;
    void maximize() override;
    void unmaximize() override;
    bool isAlwaysOnTop() const override;
    void setAlwaysOnTop(bool onTop) override;
    void setSkipTaskbar(bool skip) override;
    QPoint position() const override;
    QSize size() const override;
    void startDragging() override;

    void stopFrames() override;
    void startFrames() override;
    void requestFrame() override;

    bool preventsClose() const { return m_preventClose; }
    bool skipsTaskbar() const { return m_skipTaskbar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centreNow();
    void setFlag(Qt::WindowType flag, bool on);

    QPointer<QWidget> m_window;
    bool m_preventClose = false;
    bool m_skipTaskbar = false;
    bool m_centreWhenSized = false;
    // The saved position was applied: the window is fitted where it is.
    bool m_placed = false;
};

} // namespace platform
