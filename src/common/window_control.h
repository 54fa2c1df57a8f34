#pragma once
// What the application needs of the desktop's window system for its one
// window. The widgets layer implements it on the real window; tests fake it.

#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <optional>

namespace platform {

// One display: where its visible area starts and its full size. Displays
// that do not report a position are skipped by the placement rule.
struct DisplayArea {
    std::optional<QPoint> visiblePosition;
    QSize size;
    bool operator==(const DisplayArea &) const = default;
};

class WindowControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowControl() override = default;

    virtual void initialise() = 0;
    // The application draws its own title bar; the system one is hidden.
    virtual void hideSystemTitleBar() = 0;
    virtual void setMaximizable(bool maximizable) = 0;
    virtual void setPosition(QPoint position) = 0;
    // On the display under the mouse pointer, else the primary one.
    virtual void centre() = 0;
    virtual QList<DisplayArea> displays() const = 0;
    // Leaves full screen, un-maximises and restores the window, then applies
    // the size and the minimum size once the window can be shown.
    virtual void prepareToShow(QSize size, QSize minimumSize) = 0;
    // A close request then only emits closeRequested().
    virtual void setPreventClose(bool prevent) = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual bool isMinimized() const = 0;
    virtual void restore() = 0;
    virtual void minimize() = 0;
    virtual bool isMaximized() const = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual bool isAlwaysOnTop() const = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;
    virtual void setSkipTaskbar(bool skip) = 0;
    virtual QPoint position() const = 0;
    virtual QSize size() const = 0;
    // Moves the window with the pointer (the title bar's drag area).
    virtual void startDragging() = 0;

Q_SIGNALS:
    void moved();
    void resized();
    void minimized();
    void restored();
    void focused();
    void closeRequested();
};

// Stops and restarts the production of frames of the window.
class FrameControl {
public:
    virtual ~FrameControl() = default;
    virtual void stopFrames() = 0;
    virtual void startFrames() = 0;
    virtual void requestFrame() = 0;
};

} // namespace platform
