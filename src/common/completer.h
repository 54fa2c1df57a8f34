#pragma once
// A one-shot slot that coroutines can wait on, with a time limit taken from
// the current timer source (so tests run the limits on a manual clock).
//
//   Completer<int> slot;
//   std::optional<int> v = co_await slot.wait(10'000); // none on time-out
//   slot.complete(3);                                  // wakes every waiter

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

#include "common/timer_source.h"

template <class T>
class Completer {
    struct Waiter {
        std::coroutine_handle<> handle;
        std::optional<T> result;
        bool woken = false;
        std::shared_ptr<TimerHandle> timer;
    };
    struct State {
        std::optional<T> value;
        std::vector<std::shared_ptr<Waiter>> waiters;
    };

public:
    Completer() : m_state(std::make_shared<State>()) {}

    bool isCompleted() const { return m_state->value.has_value(); }
    const std::optional<T> &value() const { return m_state->value; }

    // Only the first call has an effect.
    void complete(T value)
    {
        if (isCompleted()) return;
        m_state->value = std::move(value);
        wakeAll(m_state, m_state->value);
    }

    // Wakes every waiter with none, leaving the slot open for later waiters.
    void failWaiters() { wakeAll(m_state, std::nullopt); }

    struct Awaiter {
        std::shared_ptr<State> state;
        qint64 timeoutMs;
        std::shared_ptr<Waiter> waiter;

        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle)
        {
            waiter = std::make_shared<Waiter>();
            waiter->handle = handle;
            state->waiters.push_back(waiter);
            if (timeoutMs < 0) return;
            std::weak_ptr<State> weakState = state;
            std::weak_ptr<Waiter> weakWaiter = waiter;
            waiter->timer = TimerSource::current().singleShot(timeoutMs, nullptr, [weakState, weakWaiter] {
                auto w = weakWaiter.lock();
                if (!w || w->woken) return;
                w->woken = true;
                if (auto s = weakState.lock()) std::erase(s->waiters, w);
                w->handle.resume();
            });
        }
        std::optional<T> await_resume()
        {
            if (!waiter) return state->value;
            return std::move(waiter->result);
        }
    };

    // Resumes with the value, or none after timeoutMs (negative: no limit)
    // or when failWaiters() runs.
    Awaiter wait(qint64 timeoutMs = -1) const { return Awaiter{m_state, timeoutMs, nullptr}; }

private:
    static void wakeAll(const std::shared_ptr<State> &state, const std::optional<T> &value)
    {
        // Waking may run code that adds waiters or replaces slots: work on a copy.
        auto waiters = std::exchange(state->waiters, {});
        std::vector<std::coroutine_handle<>> toResume;
        for (auto &w : waiters) {
            if (w->woken) continue;
            w->woken = true;
            if (w->timer) w->timer->cancel();
            w->result = value;
            toResume.push_back(w->handle);
        }
        for (auto h : toResume) h.resume();
    }

    std::shared_ptr<State> m_state;
};
