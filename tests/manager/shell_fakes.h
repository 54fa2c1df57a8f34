/*
 * Both fakes replace real behaviour with plain state and a log of strings, so a test can drive the
 * shell and then compare what it asked for, in order. Each fake keeps its own log, so the order
 * between a window call and a controller call is not recorded.
 */
#pragma once
// Stand-ins for the window system and the application controller, for the
// shell's tests.

#include <QStringList>

#include "common/window_control.h"
#include "manager/shell_controller.h"

class FakeWindowControl final : public platform::WindowControl, public platform::FrameControl {
public:
    // Holds only minimize, maximize, unmaximize, setAlwaysOnTop and startDragging; the other
    // overrides change a field or do nothing, and leave no entry.
    QStringList calls;
    QPoint pos;
    QSize sz{800, 600};
    bool isMin = false;
    bool maximized = false;
    bool onTop = false;
    // A flag, not a count: one startFrames clears it however many stopFrames came before.
    bool framesStopped = false;

    void initialise() override {}
    void hideSystemTitleBar() override {}
    void setMaximizable(bool) override {}
    void setPosition(QPoint p) override { pos = p; }
    void centre() override {}
    QList<platform::DisplayArea> displays() const override { return {}; }
    void prepareToShow(QSize, QSize) override {}
    void setPreventClose(bool) override {}
    void show() override {}
    void hide() override {}
    void focus() override {}
    bool isMinimized() const override { return isMin; }
    // Clears only the minimized flag, so a window maximized before it was minimized still reports
    // maximized.
    void restore() override { isMin = false; }
    void minimize() override
    {
        isMin = true;
        calls << QStringLiteral("minimize");
    }
    bool isMaximized() const override { return maximized; }
    void maximize() override
    {
        maximized = true;
        calls << QStringLiteral("maximize");
    }
    void unmaximize() override
    {
        maximized = false;
        calls << QStringLiteral("unmaximize");
    }
    bool isAlwaysOnTop() const override { return onTop; }
    void setAlwaysOnTop(bool v) override
    {
        onTop = v;
        // The bool is formatted as an integer: true logs "setAlwaysOnTop 1", false "setAlwaysOnTop
        // 0".
        calls << QStringLiteral("setAlwaysOnTop %1").arg(v);
    }
    void setSkipTaskbar(bool) override {}
    QPoint position() const override { return pos; }
    QSize size() const override { return sz; }
    void startDragging() override { calls << QStringLiteral("startDragging"); }

    void stopFrames() override { framesStopped = true; }
    void startFrames() override { framesStopped = false; }
    void requestFrame() override {}
};

// Records the controller calls; installed for its lifetime.
class RecordingController final : public ShellController {
public:
    RecordingController() { install(this); }
    // Installs null rather than whatever was installed before, so lifetimes must not overlap.
    ~RecordingController() override { install(nullptr); }

    QStringList calls;
    void savePreferencesDebounce() override { calls << QStringLiteral("savePreferencesDebounce"); }
    QCoro::Task<> handleBackOrExit() override
    {
        // A QCoro task runs at once up to its first suspension, so the entry is there even if the
        // caller never awaits it.
        calls << QStringLiteral("handleBackOrExit");
        co_return;
    }
    QCoro::Task<> handleExit() override
    {
        calls << QStringLiteral("handleExit");
        co_return;
    }
    void toPage(PageLabel label) override { calls << QStringLiteral("toPage ") + enums::name(label); }
};
