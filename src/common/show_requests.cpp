/*
 * Lets a second start of the application reach the copy already running. In the running copy
 * listen() takes the socket path, reads a line from each connection, calls the stored callback
 * when it is the request, answers and hangs up. In the second start ask() sends the request once
 * connected and folds the answer, an error, a disconnect or the time limit into one bool. Both
 * messages end in a newline, which is how either side knows it has the whole of one.
 */
#include "common/show_requests.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include "common/completer.h"
#include "common/common_print.h"

namespace platform {

bool ShowRequests::listen(const QString &path, std::function<void()> onShow)
{
    // Stored before the early return, so a later call swaps the callback while the server stays as
    // it is.
    m_onShow = std::move(onShow);
    if (m_server) return m_server->isListening();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Left by a copy that ended without tidying up; the lock says it is gone.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        commonPrint().log(QStringLiteral("second starts cannot reach this copy: ") + m_server->errorString(),
                          LogLevel::warning);
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied until it
        // gives null.
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // Half a line stays buffered until the next readyRead.
                if (!socket->canReadLine()) return;
                const QByteArray line = socket->readLine(64);
                if (line == kRequest) {
                    if (m_onShow) m_onShow();
                    socket->write(kAnswer);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

QCoro::Task<bool> ShowRequests::ask(QString path, int timeoutMs)
{
    // Waited on the socket's own signals, with one time limit for the lot.
    auto *socket = new QLocalSocket;
    Completer<bool> done;
    QObject::connect(socket, &QLocalSocket::connected, socket, [socket] { socket->write(kRequest); });
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, done]() mutable {
        if (socket->canReadLine()) done.complete(socket->readLine(64) == kAnswer);
    });
    QObject::connect(socket, &QLocalSocket::errorOccurred, socket, [done]() mutable { done.complete(false); });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [done]() mutable { done.complete(false); });
    socket->connectToServer(path);
    const std::optional<bool> answered = co_await done.wait(timeoutMs);
    // abort() may still emit disconnected; its late false changes nothing, as the result is
    // already taken.
    socket->abort();
    socket->deleteLater();
    co_return answered.value_or(false);
}

ShowRequests &showRequests()
{
    // A child of the application object, which deletes it: the first call must come after that
    // object exists.
    static ShowRequests *instance = new ShowRequests(QCoreApplication::instance());
    return *instance;
}

} // namespace platform
