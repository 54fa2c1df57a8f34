/*
 * Two ways to thin out repeated calls, each with one timer per tag. The debouncer restarts its
 * timer on every call, so the last function given wins; the throttler ignores calls while its
 * timer runs, so the first one wins. Timers come from the current timer source.
 */
#include "common/debouncer.h"

#include <QCoreApplication>

namespace {
bool pending(const std::shared_ptr<TimerHandle> &h)
{
    // A cancelled tag keeps a null handle in the hash, and an absent tag yields one too; both
    // count as not pending.
    return h && h->isActive();
}
} // namespace

void Debouncer::call(FunctionTag tag, std::function<void()> fn, qint64 durationMs)
{
    // Drops the earlier function along with its timer, which is what restarts the wait.
    cancel(tag);
    m_timers[tag] = TimerSource::current().singleShot(durationMs, QCoreApplication::instance(),
                                                      [this, tag, fn = std::move(fn)] {
                                                          // Removed first, so a throwing or
                                                          // re-entrant fn cannot wedge the key.
                                                          m_timers.remove(tag);
                                                          fn();
                                                      });
}

void Debouncer::cancel(FunctionTag tag)
{
    if (auto it = m_timers.find(tag); it != m_timers.end() && *it) {
        (*it)->cancel();
        *it = nullptr;
    }
}

bool Debouncer::isPending(FunctionTag tag) const
{
    return pending(m_timers.value(tag));
}

bool Throttler::call(FunctionTag tag, std::function<void()> fn, qint64 durationMs, bool fire)
{
    if (pending(m_timers.value(tag))) return true;
    if (fire) {
        fn();
        // The window is counted from the return of fn, and this timer only closes it.
        m_timers[tag] = TimerSource::current().singleShot(durationMs, QCoreApplication::instance(),
                                                          [this, tag] { m_timers.remove(tag); });
    } else {
        // Here the function waits for the end of the window, so cancel before then means it does
        // not run.
        m_timers[tag] = TimerSource::current().singleShot(durationMs, QCoreApplication::instance(),
                                                          [this, tag, fn = std::move(fn)] {
                                                              m_timers.remove(tag);
                                                              fn();
                                                          });
    }
    return false;
}

void Throttler::cancel(FunctionTag tag)
{
    if (auto it = m_timers.find(tag); it != m_timers.end() && *it) {
        (*it)->cancel();
        *it = nullptr;
    }
}

Debouncer &debouncer()
{
    static Debouncer instance;
    return instance;
}

Throttler &throttler()
{
    static Throttler instance;
    return instance;
}
