/*
 * Moves a value between 0 and 1 by the clock: start() records the starting value, the target and
 * the time, and tick() works out the value from the time elapsed instead of adding steps, so late
 * frames do not lengthen a run. Between frames arm() holds one single-shot timer, and at the end
 * tick() either starts the next lap or reports the final status. Show and hide events of the host
 * switch between frame timers and waiting. Finite runs are also listed in the shared
 * AnimationRuns, so noteRun() has to follow changes of the running and repeat flags.
 */
#include "widgets/animation.h"

#include "common/timer_source.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

AnimationRuns &AnimationRuns::instance()
{
    static AnimationRuns runs;
    return runs;
}

QList<AnimationController *> AnimationRuns::finite() const
{
    return m_finite;
}

void AnimationController::noteRun()
{
    AnimationRuns &runs = AnimationRuns::instance();
    // Compares the new flags with the list, so a restarted run is not entered twice and ended()
    // goes out only if this controller was listed. Turning a finite run into a repeating one also
    // takes it off the list.
    if (m_running && !m_repeat) {
        if (!runs.m_finite.contains(this)) runs.m_finite.append(this);
    } else if (runs.m_finite.removeOne(this)) {
        Q_EMIT runs.ended();
    }
}

AnimationController::AnimationController(int durationMs, QObject *parent, int reverseDurationMs)
    : QObject(parent), m_duration(durationMs), m_reverseDuration(reverseDurationMs)
{
    setHost(qobject_cast<QWidget *>(parent));
}

AnimationController::~AnimationController()
{
    cancelTimer();
    // With the flag cleared, noteRun() takes this raw pointer out of the shared list, where it
    // would otherwise dangle.
    m_running = false;
    noteRun();
}

void AnimationController::setHost(QWidget *host)
{
    if (m_host == host) return;
    if (m_host) m_host->removeEventFilter(this);
    m_host = host;
    if (m_host) m_host->installEventFilter(this);
    setHostShown(!m_host || m_host->isVisible());
}

bool AnimationController::isTicking() const
{
    return m_running && m_hostShown;
}

bool AnimationController::eventFilter(QObject *watched, QEvent *event)
{
    // Hide also comes when an ancestor hides (the window to the tray, a page
    // stack covering the page) and, spontaneously, when the window is
    // minimised: the widget then still counts as visible but nothing shows.
    if (watched == m_host) {
        if (event->type() == QEvent::Show)
            setHostShown(m_host->isVisible());
        else if (event->type() == QEvent::Hide)
            setHostShown(false);
    }
    return false;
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
    cancelTimer();
    noteRun();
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
    cancelTimer();
    m_from = m_value;
    m_to = target;
    // The time shrinks with the distance: at a full 300 ms, going from 0.4 to 1 takes 180 ms.
    // Standing at the target already gives 0, and tick() below then ends a finite run before this
    // call returns.
    m_runMs = qint64(std::llround(std::abs(m_to - m_from) * fullDurationMs));
    m_startMs = TimerSource::current().nowMs();
    m_heldElapsedMs = 0;
    m_running = true;
    noteRun();
    setStatus(target >= m_from ? Status::forward : Status::reverse);
    if (m_runMs <= 0) {
        tick();
        return;
    }
    arm();
}

// On screen: the next frame. Off screen: a finite run wakes once when its
// time is up; a repeating one waits for the host to show again.
void AnimationController::arm()
{
    cancelTimer();
    if (!m_running) return;
    if (m_hostShown) {
        m_timer = TimerSource::current().singleShot(frameMs, this, [this] { tick(); });
        return;
    }
    if (m_repeat) return;
    const qint64 left = std::max<qint64>(0, m_startMs + m_runMs - TimerSource::current().nowMs());
    m_timer = TimerSource::current().singleShot(left, this, [this] { tick(); });
}

void AnimationController::cancelTimer()
{
    if (m_timer) m_timer->cancel();
    m_timer.reset();
}

void AnimationController::setHostShown(bool shown)
{
    if (shown == m_hostShown) return;
    m_hostShown = shown;
    if (!m_running) return;
    const qint64 now = TimerSource::current().nowMs();
    // A repeating run is frozen while hidden: 400 ms into a 1000 ms lap it resumes at 400 ms. A
    // finite run keeps its start time, so hidden time counts towards its end.
    if (m_repeat) {
        if (shown)
            m_startMs = now - m_heldElapsedMs;
        else
            m_heldElapsedMs = std::clamp<qint64>(now - m_startMs, 0, m_runMs);
    }
    if (shown) {
        cancelTimer();
        tick();
    } else {
        arm();
    }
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
    // A valueChanged handler may have called stop() or setValue(), and arming after that would
    // revive the run.
    if (!m_running) return;
    if (frac < 1.0) {
        arm();
        return;
    }
    if (m_repeat) {
        if (m_pingPong) {
            start(m_to >= 1.0 ? 0.0 : 1.0, m_duration);
        } else {
            // Without this reset start() would see no distance to cover, make a lap of 0 ms and
            // recurse through tick() without end.
            m_value = 0.0;
            start(1.0, m_duration);
        }
        return;
    }
    m_running = false;
    m_timer.reset();
    // Before the status: a handler of it may delete this controller.
    noteRun();
    setStatus(m_to >= 1.0 ? Status::completed : Status::dismissed);
}

void AnimationController::setStatus(Status s)
{
    if (s == m_status) return;
    m_status = s;
    Q_EMIT statusChanged(s);
}
