#pragma once
// A minimal HTTP/1.1 server on loopback: one request per connection, the
// body read by Content-Length, the answer written whole (or in slices, or
// never) and the connection closed.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <functional>
#include <optional>

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct StandinRequest {
    QByteArray method;
    QString path;  // decoded path, without the query
    QString rawQuery;
    HeaderList headers;
    QByteArray body;
    // Set when the request came in proxy form ("GET http://host/path").
    QString proxiedHost;

    std::optional<QByteArray> header(const QByteArray &name) const;
    QUrlQuery query() const { return QUrlQuery(rawQuery); }
    // Form fields in the order they were sent.
    QList<QPair<QString, QString>> formFields() const;
};

struct StandinReply {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    int delayMs = 0;      // wait before the status line
    bool hang = false;    // never answer
    bool drop = false;    // close without answering
    int trickleMs = 0;    // send the body in slices this far apart
    int sliceBytes = 16;  // the size of those slices
    bool endless = false; // the body repeated in slices for ever, no length
    bool chunked = false; // the body in chunked transfer coding, no length
    bool holdBody = false; // the head only; the body never follows
    qint64 serial = 0;    // of the logged request it answers; 0: none
    QString hold;         // answered once the test releases this name
    QStringList releases; // a control answer: the held names to answer now
    bool dropHeld = false; // a control answer: close every held request

    static StandinReply json(const QJsonValue &value, int status = 200);
    static StandinReply text(const QByteArray &body, const QByteArray &contentType = "text/plain; charset=utf-8",
                             int status = 200);
    StandinReply &withHeader(const QByteArray &name, const QByteArray &value)
    {
        headers.append({name, value});
        return *this;
    }
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<StandinReply(const StandinRequest &)>;
    explicit HttpServer(Handler handler, QObject *parent = nullptr);
    // Once the connection of an answer to a logged request has closed:
    // how many bytes of its body went out, and whether all of them did.
    std::function<void(qint64 serial, qint64 bodyBytesSent, bool whole)> onDelivered;
    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }

private:
    struct Connection {
        QByteArray buffer;
        bool answered = false;
    };
    void onConnection();
    void onReadyRead(QTcpSocket *socket);
    void takeInEarlierRequests(QTcpSocket *current);
    void respond(QTcpSocket *socket, const StandinReply &reply);
    void answer(QTcpSocket *socket, const StandinReply &reply);
    void release(const QStringList &names);

    QTcpServer m_server;
    Handler m_handler;
    // Answers held until their name is released.
    QList<QPair<QPointer<QTcpSocket>, StandinReply>> m_held;
    QHash<QTcpSocket *, Connection> m_connections;
};
