#pragma once
// Async building blocks over QCoro: a time-out bound with its delayed
// clean-up, and retry.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/completer.h"
#include "common/timer_source.h"
#include "models/result.h"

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
