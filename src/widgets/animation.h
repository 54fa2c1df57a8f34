#pragma once
// A value running from 0 to 1 and back, ticked through the TimerSource so
// tests move it with a manual clock.
//
// A controller whose parent is a widget (or that is given a host) only
// ticks while that widget is on screen: hidden, on a page not shown, or in
// a window hidden to the tray, it arms no frame timer. A repeating
// animation then holds where it stands and goes on when the widget shows
// again; a finite one wakes once, when its time is up, and reports its end
// value and status as if it had run (callers waiting for "completed" or
// "dismissed" are never left hanging).

#include <QObject>
#include <QPointer>
#include <memory>

class QWidget;
class TimerHandle;
class AnimationController;

// The finite runs under way, for code that draws a picture of widgets and
// must take it again once they have stopped moving (the blurred page
// behind an overlay). Endless runs never stop and are not listed.
class AnimationRuns : public QObject {
    Q_OBJECT
public:
    static AnimationRuns &instance();
    QList<AnimationController *> finite() const;

Q_SIGNALS:
    // One of them ended, was stopped or went away.
    void ended();

private:
    friend class AnimationController;
    QList<AnimationController *> m_finite;
};

class AnimationController : public QObject {
    Q_OBJECT
public:
    enum class Status { dismissed, forward, reverse, completed };
    Q_ENUM(Status)

    // A widget `parent` is the host.
    explicit AnimationController(int durationMs, QObject *parent = nullptr, int reverseDurationMs = -1);
    ~AnimationController() override;

    double value() const { return m_value; }
    Status status() const { return m_status; }
    bool isAnimating() const { return m_running; }
    bool isRepeating() const { return m_running && m_repeat; }
    bool isForwardOrCompleted() const { return m_status == Status::forward || m_status == Status::completed; }
    int duration() const { return m_duration; }
    void setDuration(int ms) { m_duration = ms; }
    void setReverseDuration(int ms) { m_reverseDuration = ms; }

    // The widget whose visibility gates the frames; none runs always.
    void setHost(QWidget *host);
    QWidget *host() const { return m_host; }
    // A frame is due: running with the host on screen.
    bool isTicking() const;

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start(double target, int fullDurationMs);
    void tick();
    void arm();
    void cancelTimer();
    void setHostShown(bool shown);
    void setStatus(Status s);
    // Keeps AnimationRuns current after m_running or m_repeat changed.
    void noteRun();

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
    // Where a repeating run stood when its host went off screen.
    qint64 m_heldElapsedMs = 0;
    QPointer<QWidget> m_host;
    bool m_hostShown = true;
    std::shared_ptr<TimerHandle> m_timer;
};
