#pragma once
// A manual clock that shows which timers are armed on it. A test moves the
// clock once the code waits on the clock alone (its request sent and the
// answer's time limit armed, or only a retry delay left), so it never runs
// out a limit while an answer is still on its way from a real process.

#include <QTest>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "common/timer_source.h"
#include "support/test_support.h"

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

// Moves the clock a second at a time under replies that trickle in without
// end, until done() or maxSeconds have passed; gives the seconds moved
// (maxSeconds + 1: still not done then; -1: the code stopped waiting on the
// clock). It moves only when every limit of receiveMs was armed since it
// last moved, so a limit that restarts with each chunk never runs out by
// the move, or, given the request limits, when none of them waits and
// something else does (a retry's pause).
template <class Done>
int moveWhileTrickling(WatchedClock &clock, Done done, qint64 receiveMs, int maxSeconds,
                       std::initializer_list<qint64> requestLimits = {})
{
    const std::vector<qint64> limits(requestLimits);
    const auto pausing = [&] {
        if (limits.empty() || clock.pendingCount() == 0) return false;
        return std::none_of(limits.begin(), limits.end(), [&](qint64 ms) { return clock.isArmed(ms); });
    };
    int seconds = 0;
    for (;;) {
        if (!QTest::qWaitFor([&] { return done() || clock.isArmedAfresh(receiveMs) || pausing(); }, kWaitLimitMs))
            return -1;
        if (done()) return seconds;
        if (seconds == maxSeconds) return maxSeconds + 1;
        clock.advance(1000);
        ++seconds;
    }
}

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
