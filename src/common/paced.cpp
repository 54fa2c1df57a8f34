/*
 * Runs requested work through state shared with the waiting run, so a second request meanwhile is
 * dropped.
 */
#include "common/paced.h"

#include "common/timer_source.h"

void Paced::request(QObject *context, std::function<void()> work)
{
    if (std::exchange(m_state->scheduled, true)) return;
    auto run = [state = m_state, work = std::move(work)] {
        state->scheduled = false;
        state->lastRunMs = TimerSource::current().monotonicMs();
        work();
    };
    const qint64 since = TimerSource::current().monotonicMs() - m_state->lastRunMs.value_or(0);
    // A negative difference would make the computed wait longer than the interval, so it runs now.
    if (!m_state->lastRunMs || since >= m_intervalMs || since < 0)
        QMetaObject::invokeMethod(context, run, Qt::QueuedConnection);
    else
        TimerSource::current().singleShot(m_intervalMs - since, context, run);
}
