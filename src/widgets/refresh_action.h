#pragma once
// The refresh action of a title bar: the refresh icon, or a 20 × 20 spinner
// that takes no clicks while busy. Screen readers and the tooltip say the
// "refresh" text of the language in force.

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class CommonCircleLoading;
class IconButton;

class RefreshAction : public QWidget {
    Q_OBJECT
public:
    using Task = std::function<QCoro::Task<>()>;

    explicit RefreshAction(QWidget *parent = nullptr);
    // A press runs task and the spinner shows until it ends.
    explicit RefreshAction(Task task, QWidget *parent = nullptr);
    // task, run only while guard lives: for an action that may outlive the
    // page it reloads.
    static Task whileAlive(QObject *guard, Task task);

    // Another tooltip until the next language change. The name a screen
    // reader says stays "refresh" in the language in force.
    void setTooltipText(const QString &tooltip);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    IconButton *button() const { return m_button; }
    QSize sizeHint() const override { return {40, 40}; }

Q_SIGNALS:
    // A press while not busy.
    void triggered();

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QCoro::Task<> run();

    IconButton *m_button;
    CommonCircleLoading *m_spinner;
    Task m_task;
    bool m_busy = false;
};
