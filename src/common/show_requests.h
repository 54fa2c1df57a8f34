#pragma once
// How a second start reaches the running copy: the copy that holds the
// single-instance lock listens on a local socket beside the lock, and a
// second start asks it there to show its window before it ends. Only
// processes of the same user can reach the socket; the one request there
// is "show".

#include <QObject>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QLocalServer;

namespace platform {

class ShowRequests : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Answers requests at path from now on; false when it cannot listen.
    // Only the lock holder may call it: a socket left at path is removed.
    bool listen(const QString &path, std::function<void()> onShow);
    // Asks the copy listening at path; true when it answered in time.
    static QCoro::Task<bool> ask(QString path, int timeoutMs = 3000);

    static constexpr char kRequest[] = "show\n";
    static constexpr char kAnswer[] = "shown\n";

private:
    QLocalServer *m_server = nullptr;
    std::function<void()> m_onShow;
};

ShowRequests &showRequests();

} // namespace platform
