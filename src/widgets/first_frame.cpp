#include "widgets/first_frame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "common/timer_source.h"

namespace {

// Lives on the widget, so it goes with it; ends itself once it has run.
class FirstFrameWatch final : public QObject {
public:
    static constexpr qint64 kLongestWaitMs = 1000;

    FirstFrameWatch(QWidget *widget, std::function<void()> action)
        : QObject(widget), m_widget(widget), m_action(std::move(action))
    {
        // Whoever creates the widget may show its window later in this
        // turn: look at it on the next one.
        QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
    }

    ~FirstFrameWatch() override
    {
        if (m_timer) m_timer->cancel();
    }

protected:
    // Any paint in the window: the top-level widget itself may be fully
    // covered by opaque children and never get one.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && m_widget && w->window() == m_widget->window()) {
                m_painted = true;
                QCoreApplication::instance()->removeEventFilter(this);
                QMetaObject::invokeMethod(this, [this] { run(); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    void start()
    {
        if (!m_widget->window()->isVisible()) {
            run();
            return;
        }
        QCoreApplication::instance()->installEventFilter(this);
        m_timer = TimerSource::current().singleShot(kLongestWaitMs, this, [this] { run(); });
    }

    void run()
    {
        if (m_done) return;
        m_done = true;
        QCoreApplication::instance()->removeEventFilter(this);
        if (m_timer) m_timer->cancel();
        const auto action = std::move(m_action);
        deleteLater();
        if (action) action();
    }

    QPointer<QWidget> m_widget;
    std::function<void()> m_action;
    std::shared_ptr<TimerHandle> m_timer;
    bool m_painted = false;
    bool m_done = false;
};

} // namespace

void whenFirstFrameShown(QWidget *widget, std::function<void()> action)
{
    if (!widget) return;
    new FirstFrameWatch(widget, std::move(action));
}
