#pragma once
// A value running from 0 to 1 and back, ticked through the TimerSource so
// tests move it with a manual clock.

#include <QObject>
#include <memory>

class TimerHandle;

class AnimationController : public QObject {
    Q_OBJECT
public:
    enum class Status { dismissed, forward, reverse, completed };
    Q_ENUM(Status)

    explicit AnimationController(int durationMs, QObject *parent = nullptr, int reverseDurationMs = -1);
    ~AnimationController() override;

    double value() const { return m_value; }
    Status status() const { return m_status; }
    bool isAnimating() const { return m_running; }
    bool isForwardOrCompleted() const { return m_status == Status::forward || m_status == Status::completed; }
    int duration() const { return m_duration; }
    void setDuration(int ms) { m_duration = ms; }
    void setReverseDuration(int ms) { m_reverseDuration = ms; }

    // Runs from where it stands; the time is the part of the duration left.
    void forward();
    void reverse();
    void forwardFrom(double from);
    // Endless: 0..1 again and again, or back and forth when `pingPong`.
    void repeat(bool pingPong = false);
    void stop();
    // Jumps without animating.
    void setValue(double v);

    static constexpr int frameMs = 16;

Q_SIGNALS:
    void valueChanged(double value);
    void statusChanged(AnimationController::Status status);

private:
    void start(double target, int fullDurationMs);
    void tick();
    void schedule();
    void setStatus(Status s);

    int m_duration;
    int m_reverseDuration;
    double m_value = 0.0;
    Status m_status = Status::dismissed;
    bool m_running = false;
    bool m_repeat = false;
    bool m_pingPong = false;
    double m_from = 0.0;
    double m_to = 1.0;
    qint64 m_startMs = 0;
    qint64 m_runMs = 0;
    std::shared_ptr<TimerHandle> m_timer;
};
