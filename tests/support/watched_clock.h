#pragma once
// A manual clock that shows which timers are armed on it. A test moves the
// clock once the code waits on the clock alone (its request sent and the
// answer's time limit armed, or only a retry delay left), so it never runs
// out a limit while an answer is still on its way from a real process.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "common/timer_source.h"

namespace testsupport {

class WatchedClock final : public TimerSource {
public:
    qint64 nowMs() const override { return m_clock.nowMs(); }
    std::shared_ptr<TimerHandle> singleShot(qint64 ms, QObject *context, std::function<void()> fn) override
    {
        std::erase_if(m_armed, [](const Armed &a) { return !isActive(a.handle); });
        auto handle = m_clock.singleShot(ms, context, std::move(fn));
        m_armed.push_back(Armed{ms, m_clock.nowMs(), handle});
        return handle;
    }
    void advance(qint64 ms) { m_clock.advance(ms); }
    int pendingCount() const { return m_clock.pendingCount(); }
    // Whether a timer of this length waits.
    bool isArmed(qint64 ms) const
    {
        return std::any_of(m_armed.begin(), m_armed.end(), [ms](const Armed &a) { return a.ms == ms && isActive(a.handle); });
    }
    // Whether timers of this length wait and every one was armed at the
    // clock's present time: each one's code has moved on (a limit that
    // restarts with progress restarted) since the clock last moved.
    bool isArmedAfresh(qint64 ms) const
    {
        bool any = false;
        for (const Armed &a : m_armed) {
            if (a.ms != ms || !isActive(a.handle)) continue;
            if (a.at != m_clock.nowMs()) return false;
            any = true;
        }
        return any;
    }

private:
    struct Armed {
        qint64 ms;
        qint64 at;
        std::weak_ptr<TimerHandle> handle;
    };
    static bool isActive(const std::weak_ptr<TimerHandle> &handle)
    {
        const auto h = handle.lock();
        return h && h->isActive();
    }
    ManualTimerSource m_clock;
    std::vector<Armed> m_armed;
};

// Installs a WatchedClock for the scope.
class WatchedTimeScope {
public:
    WatchedTimeScope() { TimerSource::install(&source); }
    ~WatchedTimeScope() { TimerSource::install(nullptr); }
    WatchedTimeScope(const WatchedTimeScope &) = delete;
    WatchedTimeScope &operator=(const WatchedTimeScope &) = delete;
    WatchedClock source;
};

} // namespace testsupport
