#pragma once
// Work that may be asked for hundreds of times a second but should run at
// most once every interval: the first request runs at the end of its turn,
// the ones after it once the interval since the last run has passed.
// Requests made while a run is waiting join it; the work reads what has
// collected when it runs.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class Paced {
public:
    explicit Paced(qint64 intervalMs) : m_intervalMs(intervalMs) {}
    // work runs on context's thread, and not at all once context is gone.
    void request(QObject *context, std::function<void()> work);

private:
    struct State {
        bool scheduled = false;
        std::optional<qint64> lastRunMs;
    };
    qint64 m_intervalMs;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
