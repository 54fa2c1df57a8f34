#pragma once
// Keyed timers that coalesce calls. One pending timer per FunctionTag.

#include <QHash>
#include <functional>
#include <memory>

#include "common/timer_source.h"
#include "enum/enums.h"

class Debouncer {
public:
    // Runs fn once, durationMs after the last call for this tag.
    void call(FunctionTag tag, std::function<void()> fn, qint64 durationMs = 600);
    void cancel(FunctionTag tag);
    bool isPending(FunctionTag tag) const;

private:
    QHash<FunctionTag, std::shared_ptr<TimerHandle>> m_timers;
};

class Throttler {
public:
    // The call that opens a window runs (now when fire, else at its end);
    // calls inside the window are dropped. Returns true when dropped.
    bool call(FunctionTag tag, std::function<void()> fn, qint64 durationMs = 600, bool fire = false);
    void cancel(FunctionTag tag);

private:
    QHash<FunctionTag, std::shared_ptr<TimerHandle>> m_timers;
};

Debouncer &debouncer();
Throttler &throttler();
