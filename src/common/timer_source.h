#pragma once
// Time as the application sees it. Everything that waits goes through the
// current TimerSource so that tests can replace real time with a manual clock
// and run a 180 s rule in microseconds.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class TimerHandle;

class TimerSource {
public:
    virtual ~TimerSource() = default;
    // Milliseconds since the epoch.
    virtual qint64 nowMs() const = 0;
    // Milliseconds on a clock that never goes back: guards between repeated
    // actions measure on it, so a clock set back does not lock them out.
    virtual qint64 monotonicMs() const { return nowMs(); }
    // Runs fn once after ms on the owning thread's loop, unless the handle
    // is cancelled or `context` is destroyed first.
    virtual std::shared_ptr<TimerHandle> singleShot(qint64 ms, QObject *context, std::function<void()> fn) = 0;

    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    static TimerSource &current();
    // Tests install a manual source; nullptr restores real time.
    static void install(TimerSource *source);
};

class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Suspends the calling coroutine for ms on the current timer source.
QCoro::Task<> sleepFor(qint64 ms);

// Real time, driven by QTimer.
class SystemTimerSource final : public TimerSource {
public:
    qint64 nowMs() const override;
    qint64 monotonicMs() const override;
    std::shared_ptr<TimerHandle> singleShot(qint64 ms, QObject *context, std::function<void()> fn) override;
};

// Manual time for tests: nothing fires until advance() moves the clock.
class ManualTimerSource final : public TimerSource {
public:
    explicit ManualTimerSource(qint64 startMs = 1'700'000'000'000);
    ~ManualTimerSource() override;
    qint64 nowMs() const override { return m_now; }
    std::shared_ptr<TimerHandle> singleShot(qint64 ms, QObject *context, std::function<void()> fn) override;
    // Moves the clock forward, firing every due timer in order of its due
    // time; events posted by the fired functions are processed in between.
    void advance(qint64 ms);
    int pendingCount() const;

private:
    struct Entry;
    qint64 m_now;
    quint64 m_seq = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

// Installs a ManualTimerSource for the lifetime of the guard.
class ManualTimeScope {
public:
    ManualTimeScope() { TimerSource::install(&source); }
    ~ManualTimeScope() { TimerSource::install(nullptr); }
    ManualTimerSource source;
};
