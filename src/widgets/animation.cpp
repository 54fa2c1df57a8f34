#include "widgets/animation.h"

#include "common/timer_source.h"

#include <algorithm>
#include <cmath>

AnimationController::AnimationController(int durationMs, QObject *parent, int reverseDurationMs)
    : QObject(parent), m_duration(durationMs), m_reverseDuration(reverseDurationMs)
{
}

AnimationController::~AnimationController()
{
    if (m_timer) m_timer->cancel();
}

void AnimationController::forward()
{
    m_repeat = false;
    start(1.0, m_duration);
}

void AnimationController::reverse()
{
    m_repeat = false;
    start(0.0, m_reverseDuration >= 0 ? m_reverseDuration : m_duration);
}

void AnimationController::forwardFrom(double from)
{
    m_value = std::clamp(from, 0.0, 1.0);
    forward();
}

void AnimationController::repeat(bool pingPong)
{
    m_repeat = true;
    m_pingPong = pingPong;
    start(1.0, m_duration);
}

void AnimationController::stop()
{
    m_running = false;
    m_repeat = false;
    if (m_timer) m_timer->cancel();
    m_timer.reset();
}

void AnimationController::setValue(double v)
{
    stop();
    v = std::clamp(v, 0.0, 1.0);
    const bool changed = v != m_value;
    m_value = v;
    if (m_value >= 1.0)
        setStatus(Status::completed);
    else if (m_value <= 0.0)
        setStatus(Status::dismissed);
    if (changed) Q_EMIT valueChanged(m_value);
}

void AnimationController::start(double target, int fullDurationMs)
{
    if (m_timer) m_timer->cancel();
    m_from = m_value;
    m_to = target;
    m_runMs = qint64(std::llround(std::abs(m_to - m_from) * fullDurationMs));
    m_startMs = TimerSource::current().nowMs();
    m_running = true;
    setStatus(target >= m_from ? Status::forward : Status::reverse);
    if (m_runMs <= 0) {
        tick();
        return;
    }
    schedule();
}

void AnimationController::schedule()
{
    m_timer = TimerSource::current().singleShot(frameMs, this, [this] { tick(); });
}

void AnimationController::tick()
{
    if (!m_running) return;
    const qint64 elapsed = TimerSource::current().nowMs() - m_startMs;
    const double frac = m_runMs <= 0 ? 1.0 : std::clamp(double(elapsed) / double(m_runMs), 0.0, 1.0);
    const double v = m_from + (m_to - m_from) * frac;
    if (v != m_value) {
        m_value = v;
        Q_EMIT valueChanged(m_value);
    }
    if (frac < 1.0) {
        schedule();
        return;
    }
    if (m_repeat) {
        if (m_pingPong) {
            start(m_to >= 1.0 ? 0.0 : 1.0, m_duration);
        } else {
            m_value = 0.0;
            start(1.0, m_duration);
        }
        return;
    }
    m_running = false;
    setStatus(m_to >= 1.0 ? Status::completed : Status::dismissed);
}

void AnimationController::setStatus(Status s)
{
    if (s == m_status) return;
    m_status = s;
    Q_EMIT statusChanged(s);
}
