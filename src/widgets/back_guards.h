#pragma once
// Back guards: a page decides what a back action means, and a mode can
// switch the application's back-or-exit action off while it is shown.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

// Asked on each back action aimed at the route that holds it; true lets
// the guard pop that route's page stack once.
class CommonPopScope : public QWidget {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<bool>(QWidget *context)>;

    explicit CommonPopScope(Handler onPopRequest, QWidget *child = nullptr, QWidget *parent = nullptr);
    ~CommonPopScope() override;

    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }
    void setHandler(Handler h) { m_handler = std::move(h); }

    // A back action reached this guard. While an earlier answer is still
    // pending the new request is dropped, so overlapping requests pop at
    // most one page.
    void handleBackRequest();
    bool isPending() const { return m_pending; }

    // Of the guards shown, the innermost (one with no shown guard inside
    // it); among unrelated ones the last. None when none is shown.
    static CommonPopScope *innermostShown(const QList<CommonPopScope *> &guards);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    static QCoro::Task<> run(QPointer<CommonPopScope> self, Handler handler);
    void attach();
    void detach();

    Handler m_handler;
    QPointer<QWidget> m_child;
    QPointer<QObject> m_attachedTo;
    bool m_pending = false;
};

// While shown, the application's back-or-exit action and the window's
// close request do nothing. The flag is one boolean, not a count.
class SystemBackBlock : public QWidget {
    Q_OBJECT
public:
    explicit SystemBackBlock(QWidget *child = nullptr, QWidget *parent = nullptr);
    ~SystemBackBlock() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool m_blocking = false;
};

namespace backblock {
// The application installs what sets and clears the controller's flag
// (which the window's close request and the back fallback obey); the
// module keeps its own flag besides, for what runs without one.
void setHandler(std::function<void(bool blocked)> handler);
bool isBlocked();
void set(bool blocked);
} // namespace backblock
