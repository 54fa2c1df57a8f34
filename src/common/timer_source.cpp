/*
 * Supplies the application's clock and one-shot timers, and a coroutine sleep built on them.
 * Callers go through one process-wide source: the installed one, or else a real-time source that
 * arms a QTimer per request. The manual source keeps its requests in a list instead, and its clock
 * moves only in advance(), which runs the due callbacks on the caller's stack.
 */
#include "common/timer_source.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <qcoro/qcorosignal.h>

namespace {
TimerSource *g_installed = nullptr;

class QtTimerHandle final : public TimerHandle {
public:
    // Becomes null once the timer is destroyed, so a handle kept longer reports inactive and
    // cancelling it does nothing.
    QPointer<QTimer> timer;
    void cancel() override
    {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }
    bool isActive() const override { return timer && timer->isActive(); }
};
} // namespace

TimerSource &TimerSource::current()
{
    static SystemTimerSource system;
    return g_installed ? *g_installed : system;
}

void TimerSource::install(TimerSource *source)
{
    g_installed = source;
}

qint64 SystemTimerSource::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemTimerSource::monotonicMs() const
{
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

std::shared_ptr<TimerHandle> SystemTimerSource::singleShot(qint64 ms, QObject *context, std::function<void()> fn)
{
    auto handle = std::make_shared<QtTimerHandle>();
    auto *timer = new QTimer(context ? context : QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn = std::move(fn)] {
        // The deletion is deferred, so the timer and the lambda held by its connection outlive the
        // fn() call.
        timer->deleteLater();
        fn();
    });
    timer->start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    handle->timer = timer;
    return handle;
}

struct ManualTimerSource::Entry final : TimerHandle {
    qint64 due = 0;
    quint64 seq = 0;
    QPointer<QObject> context;
    // Tells a timer given no context, which still fires, from one whose context has died, which is
    // dropped: the pointer is null in both cases.
    bool hasContext = false;
    std::function<void()> fn;
    bool active = true;
    void cancel() override { active = false; }
    bool isActive() const override { return active; }
};

ManualTimerSource::ManualTimerSource(qint64 startMs) : m_now(startMs) {}
ManualTimerSource::~ManualTimerSource() = default;

std::shared_ptr<TimerHandle> ManualTimerSource::singleShot(qint64 ms, QObject *context, std::function<void()> fn)
{
    auto e = std::make_shared<Entry>();
    e->due = m_now + std::max<qint64>(ms, 0);
    e->seq = m_seq++;
    e->context = context;
    e->hasContext = context != nullptr;
    e->fn = std::move(fn);
    m_entries.push_back(e);
    return e;
}

// Steps the clock to each due time in turn, so a callback's new timer counts from that moment: a
// 30 ms timer that re-arms itself fires at 30, 60 and 90 in advance(100), and the clock ends at
// 100.
void ManualTimerSource::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    for (;;) {
        QCoreApplication::sendPostedEvents();
        std::erase_if(m_entries, [](const auto &e) { return !e->active; });
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const auto &a, const auto &b) {
            return a->due != b->due ? a->due < b->due : a->seq < b->seq;
        });
        if (next == m_entries.end() || (*next)->due > target) break;
        std::shared_ptr<Entry> e = *next;
        // Taken out before its callback runs, since that may add entries and invalidate the
        // iterator.
        m_entries.erase(next);
        m_now = e->due;
        e->active = false;
        if (e->hasContext && !e->context) continue;
        e->fn();
    }
    m_now = target;
    QCoreApplication::sendPostedEvents();
}

int ManualTimerSource::pendingCount() const
{
    // Cancelled entries stay in the list until the next advance(), so they are left out here.
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const auto &e) { return e->active; }));
}

namespace {
class SleepNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done();
};
} // namespace

QCoro::Task<> sleepFor(qint64 ms)
{
    SleepNotifier notifier;
    // The notifier lives in the coroutine's frame and is the timer's context, so destroying the
    // suspended coroutine also keeps the callback from running.
    TimerSource::current().singleShot(ms, &notifier, [&notifier] { Q_EMIT notifier.done(); });
    co_await qCoro(&notifier, &SleepNotifier::done);
}

#include "timer_source.moc"
