#pragma once
// First-value race over concurrent tasks, on the event loop.

#include <QObject>
#include <memory>
#include <optional>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <vector>

class RaceNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void settled();
};

namespace race_detail {
template <class T>
struct State {
    std::optional<T> value;
    int remaining = 0;
    bool settled = false;
    RaceNotifier notifier;
};

template <class T>
QCoro::Task<> watch(QCoro::Task<std::optional<T>> task, std::shared_ptr<State<T>> state)
{
    std::optional<T> v = co_await std::move(task);
    --state->remaining;
    if (state->settled) co_return;
    if (v) state->value = std::move(v);
    if (state->value || state->remaining == 0) {
        state->settled = true;
        Q_EMIT state->notifier.settled();
    }
}
template <class T>
QCoro::Task<> whenSettled(std::shared_ptr<State<T>> state)
{
    co_await qCoro(&state->notifier, &RaceNotifier::settled);
}
} // namespace race_detail

namespace txtdoc {
template <class T>
QCoro::Task<std::optional<T>> firstValue(std::vector<QCoro::Task<std::optional<T>>> tasks)
{
    auto state = std::make_shared<race_detail::State<T>>();
    state->remaining = int(tasks.size());
    if (tasks.empty()) co_return std::nullopt;
    auto wait = race_detail::whenSettled<T>(state);
    // The waiter listens before any task can settle the race, so it is
    // always resumed, also when every task ends at once.
    for (auto &t : tasks) race_detail::watch<T>(std::move(t), state);
    co_await std::move(wait);
    // A copy: co_return moves from what it is given.
    co_return std::optional<T>(state->value);
}
} // namespace txtdoc
