#pragma once
// The frame every shell manager shares: it holds the view it wraps and
// gives it all of its own area.

#include <QCoreApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QWidget>
#include <qcoro/qcorotask.h>

class ShellBox : public QWidget {
    Q_OBJECT
public:
    explicit ShellBox(QWidget *child, QWidget *parent = nullptr) : QWidget(parent), m_child(child)
    {
        if (child) {
            child->setParent(this);
            child->show();
        }
    }
    QWidget *child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        if (m_child) m_child->setGeometry(rect());
        QWidget::resizeEvent(event);
    }

private:
    QPointer<QWidget> m_child;
};

// Started and not waited for; the application object keeps it running.
inline void detachTask(QCoro::Task<> task)
{
    QCoro::connect(std::move(task), QCoreApplication::instance(), [] {});
}
