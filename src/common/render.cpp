/*
 * Starts and stops a FrameControl. The stop goes through the shared throttler under one tag, which
 * lets resume() cancel it, and m_isPaused keeps a repeated call from starting or stopping frames
 * twice.
 */
#include "common/render.h"

#include "common/common_print.h"
#include "common/debouncer.h"

namespace platform {

void Render::pause()
{
    throttler().call(FunctionTag::renderPause, [this] { pauseNow(); }, pauseDelayMs, false);
}

void Render::resume()
{
    throttler().cancel(FunctionTag::renderPause);
    if (!m_isPaused) return;
    m_isPaused = false;
    if (m_frames) {
        m_frames->startFrames();
        m_frames->requestFrame();
    }
    commonPrint().log(QStringLiteral("resume"));
}

void Render::active()
{
    // resume() comes first: it clears the pending pause, so pause() starts a full new delay.
    resume();
    pause();
}

void Render::pauseNow()
{
    if (m_isPaused) return;
    m_isPaused = true;
    if (m_frames) m_frames->stopFrames();
    commonPrint().log(QStringLiteral("pause"));
}

Render &render()
{
    static Render instance;
    return instance;
}

} // namespace platform
