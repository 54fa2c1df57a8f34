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
        std::erase_if(m_armed, [](const auto &a) { return !isActive(a.second); });
        auto handle = m_clock.singleShot(ms, context, std::move(fn));
        m_armed.emplace_back(ms, handle);
        return handle;
    }
    void advance(qint64 ms) { m_clock.advance(ms); }
    int pendingCount() const { return m_clock.pendingCount(); }
    // Whether a timer of this length waits.
    bool isArmed(qint64 ms) const
    {
        return std::any_of(m_armed.begin(), m_armed.end(),
                           [ms](const auto &a) { return a.first == ms && isActive(a.second); });
    }

private:
    static bool isActive(const std::weak_ptr<TimerHandle> &handle)
    {
        const auto h = handle.lock();
        return h && h->isActive();
    }
    ManualTimerSource m_clock;
    std::vector<std::pair<qint64, std::weak_ptr<TimerHandle>>> m_armed;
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
