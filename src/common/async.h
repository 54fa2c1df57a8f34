#pragma once
// Small async building blocks over QCoro: a completer that a coroutine can
// wait on, a time-out bound with its delayed clean-up, and retry.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "common/timer_source.h"
#include "models/result.h"

class AsyncSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void fire() { Q_EMIT fired(); }
Q_SIGNALS:
    void fired();
};

// A value that is set once, later, by someone else; waiters resume when it
// is set. Completing twice keeps the first value.
template <class T>
class Completer {
public:
    Completer() : m_state(std::make_shared<State>()) {}

    bool isCompleted() const { return m_state->completed; }

    void complete(std::optional<T> value)
    {
        if (m_state->completed) return;
        m_state->completed = true;
        m_state->value = std::move(value);
        m_state->signal.fire();
    }
    // Completes with no value unless already completed.
    void safeComplete() { complete(std::nullopt); }

    QCoro::Task<std::optional<T>> wait() const
    {
        auto state = m_state;
        if (!state->completed) co_await qCoro(&state->signal, &AsyncSignal::fired);
        co_return state->value;
    }

private:
    struct State {
        bool completed = false;
        std::optional<T> value;
        AsyncSignal signal;
    };
    std::shared_ptr<State> m_state;
};

inline constexpr qint64 kDefaultTimeoutMs = 180'000;
inline constexpr qint64 kTimeoutCleanUpDelayMs = 300;

// The task's result if it completes within timeoutMs, else onTimeout().
// cleanUp runs timeoutMs + 300 ms after the call whatever happened.
template <class T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, qint64 timeoutMs, std::function<T()> onTimeout,
                           std::function<void()> cleanUp = {})
{
    if (cleanUp) TimerSource::current().singleShot(timeoutMs + kTimeoutCleanUpDelayMs, nullptr, std::move(cleanUp));
    Completer<T> result;
    auto timer = TimerSource::current().singleShot(timeoutMs, nullptr, [result, onTimeout]() mutable {
        if (!result.isCompleted()) result.complete(onTimeout());
    });
    auto inner = [](QCoro::Task<T> t, Completer<T> r) -> QCoro::Task<> { r.complete(co_await std::move(t)); };
    inner(std::move(task), result);
    std::optional<T> value = co_await result.wait();
    timer->cancel();
    co_return std::move(*value);
}

// Runs task until retryWhen(result) is false, at most three times; after
// the third result that still asks for a retry, an error "retry error".
template <class T, class Task, class Pred>
QCoro::Task<Result<T>> retry(Task task, Pred retryWhen)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        T value = co_await task();
        if (!retryWhen(value)) co_return Result<T>::success(std::move(value));
    }
    co_return Result<T>::error(QStringLiteral("retry error"));
}
