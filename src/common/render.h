#pragma once
// Stops frame production while the window is hidden or minimised. The pause
// waits 5 s, so a quick hide-and-show costs nothing.

#include "common/window_control.h"

namespace platform {

class Render {
public:
    static constexpr qint64 pauseDelayMs = 5000;

    explicit Render(FrameControl *frames = nullptr) : m_frames(frames) {}
    void setFrameControl(FrameControl *frames) { m_frames = frames; }

    // Pauses 5 s after the first request; later requests in that window are
    // dropped.
    void pause();
    // Cancels a pending pause and, when paused, renders again at once.
    void resume();
    // Render now and pause again in 5 s unless something resumes first.
    void active();

    bool isPaused() const { return m_isPaused; }

private:
    void pauseNow();

    FrameControl *m_frames = nullptr;
    bool m_isPaused = false;
};

Render &render();

} // namespace platform
