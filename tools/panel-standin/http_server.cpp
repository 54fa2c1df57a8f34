/*
 * Runs a small HTTP server on the loopback interface that takes one request per connection and
 * sends back whatever reply its handler function describes, including slow, broken and endless
 * ones. Incoming bytes collect per socket until parse() finds a complete request. The reply is
 * then sent, delayed, dropped, or kept in m_held until a later reply names it for release. Sending
 * ends in respond(), which picks one of several ways to pace the body. All of it runs on the event
 * loop, where a client may vanish between two steps, so sockets kept for later are held through
 * QPointer.
 */
#include "http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

// Returns the first header with the name, ignoring case. A header that is present but empty gives
// an empty value, an absent one nullopt.
std::optional<QByteArray> StandinRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

QList<QPair<QString, QString>> StandinRequest::formFields() const
{
    QList<QPair<QString, QString>> out;
    const auto type = header("content-type").value_or(QByteArray());
    // Compares only the beginning, so that a type followed by "; charset=UTF-8" still counts as a
    // form.
    if (!type.startsWith("application/x-www-form-urlencoded")) return out;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype eq = pair.indexOf('=');
        // A field without "=" is kept as a name with an empty value.
        QByteArray key = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Must come before percent decoding: "a%2Bb+c" has to become "a+b c", and in the other
        // order the encoded plus would turn into a blank as well.
        key.replace('+', ' ');
        value.replace('+', ' ');
        out.emplaceBack(QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value));
    }
    return out;
}

StandinReply StandinReply::json(const QJsonValue &value, int status)
{
    StandinReply r;
    r.status = status;
    r.headers.emplaceBack("Content-Type", "application/json");
    // QJsonDocument holds only an object or an array. Other values are written as their plain
    // text, so a string appears without quotes and null gives an empty body.
    if (value.isObject()) r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray()) r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else r.body = value.toVariant().toString().toUtf8();
    return r;
}

StandinReply StandinReply::text(const QByteArray &body, const QByteArray &contentType, int status)
{
    StandinReply r;
    r.status = status;
    r.headers.emplaceBack("Content-Type", contentType);
    r.body = body;
    return r;
}

HttpServer::HttpServer(Handler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onConnection);
}

bool HttpServer::listen(quint16 port)
{
    // Port 0 lets the system pick a free one.
    return m_server.listen(QHostAddress::LocalHost, port);
}

namespace {
// Parses what has arrived so far; nullopt while the request is incomplete.
std::optional<StandinRequest> parse(const QByteArray &buffer)
{
    // Each call starts again from the beginning of the buffer; no state is kept between arrivals.
    // Until the blank line after the headers is there, nothing is interpreted.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return std::nullopt;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    StandinRequest req;
    req.method = first.value(0);
    QByteArray target = first.value(1);
    // A client that uses this server as a proxy sends the full address as target. The host part,
    // after the 7 characters of the scheme, is set aside and the rest is treated like a direct
    // request; without a slash the path is "/".
    if (target.startsWith("http://")) {
        const qsizetype slash = target.indexOf('/', 7);
        req.proxiedHost = QString::fromUtf8(target.mid(7, slash < 0 ? -1 : slash - 7));
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    // The query is cut off before decoding, so an encoded question mark stays part of the path.
    const qsizetype q = target.indexOf('?');
    req.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
    req.rawQuery = q < 0 ? QString() : QString::fromUtf8(target.mid(q + 1));
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        req.headers.emplaceBack(name, value);
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
    }
    // The 4 is the length of the blank line's "\r\n\r\n". With a Content-Length of 10 and 6 body
    // bytes so far the request is still incomplete. Without that header the length is 0 and the
    // body is empty.
    if (buffer.size() - (end + 4) < length) return std::nullopt;
    req.body = buffer.mid(end + 4, length);
    return req;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}
} // namespace

void HttpServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_connections.insert(socket, Connection{});
        // A closed socket deletes itself later, and its destruction removes the entry from
        // m_connections, so no key outlives its socket. By then the pointer serves only as a key.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.remove(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }
}

void HttpServer::onReadyRead(QTcpSocket *socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end()) return;
    it->buffer.append(socket->readAll());
    // One request per connection: whatever arrives after it is added to the buffer but never
    // parsed.
    if (it->answered) return;
    const auto req = parse(it->buffer);
    if (!req) return;
    // Set before anything else runs, because taking in earlier requests can deliver signals and
    // come back into this method. The iterator is not used after this, as that call may also add
    // connections.
    it->answered = true;
    // A control request (a test reading the log, resetting between cases)
    // comes after everything sent to the server before it, even when the
    // event loop has not got to those connections yet.
    if (req->path.startsWith(QLatin1String("/__standin/"))) takeInEarlierRequests(socket);
    const StandinReply reply = m_handler(*req);
    // Releasing comes before holding, so a reply that releases a name and is itself held under
    // that name does not let itself go.
    if (!reply.releases.isEmpty()) release(reply.releases);
    if (reply.dropHeld) {
        for (const auto &held : std::exchange(m_held, {}))
            if (held.first) held.first->abort();
    }
    if (!reply.hold.isEmpty()) {
        m_held.append({QPointer<QTcpSocket>(socket), reply});
        return;
    }
    answer(socket, reply);
}

void HttpServer::release(const QStringList &names)
{
    // The list is emptied first and those that stay are appended again, in their old order.
    const auto held = std::exchange(m_held, {});
    for (const auto &[socket, reply] : held) {
        if (!names.contains(reply.hold)) {
            m_held.append({socket, reply});
            continue;
        }
        // A client that gave up waiting has gone.
        if (socket) answer(socket, reply);
    }
}

void HttpServer::answer(QTcpSocket *socket, const StandinReply &reply)
{
    // The connection stays open without an answer, so the client waits until it gives up.
    if (reply.hang) return;
    if (reply.drop) {
        socket->abort();
        return;
    }
    if (reply.delayMs > 0) {
        // The client may disconnect during the delay and the socket be deleted; the guard is then
        // null and nothing is sent.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
            if (guard) respond(guard, reply);
        });
    } else {
        respond(socket, reply);
    }
}

void HttpServer::takeInEarlierRequests(QTcpSocket *current)
{
    // Connections waiting to be accepted, then the bytes already there on
    // each open one: a client that wrote its request before the control
    // request connected has it in the socket by now.
    while (m_server.waitForNewConnection(0)) {}
    // A copy of the keys, because handling a request may add or remove connections during the
    // loop.
    const QList<QTcpSocket *> open = m_connections.keys();
    for (QTcpSocket *socket : open) {
        // The contains() check must come before the subscript, which would otherwise create an
        // entry for a socket already gone.
        if (socket == current || !m_connections.contains(socket) || m_connections[socket].answered) continue;
        // With a timeout of 0 this does not wait, but it emits readyRead for bytes already there,
        // so onReadyRead handles those requests before the control request reaches its handler.
        socket->waitForReadyRead(0);
    }
}

void HttpServer::respond(QTcpSocket *socket, const StandinReply &reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) hasLength = true;
    }
    // A chunked body marks its own end and an endless one has no size to announce. Otherwise the
    // length is added unless the reply brings its own, which lets a reply state a wrong one.
    if (reply.chunked) head += "Transfer-Encoding: chunked\r\n";
    else if (!hasLength && !reply.endless) head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    // What reached the client's side of the connection, told when it closes.
    struct Delivery {
        qint64 written = 0;
        qint64 head = 0;
        bool whole = false;
        bool told = false;
    };
    auto delivery = std::make_shared<Delivery>();
    delivery->head = head.size();
    if (reply.serial > 0 && onDelivered) {
        // Connected before the first write so that no byte goes uncounted. The count includes the
        // head, which is subtracted later: 1120 bytes written with a head of 120 make 1000. A
        // connection lost within the head gives 0.
        connect(socket, &QTcpSocket::bytesWritten, socket, [delivery](qint64 n) { delivery->written += n; });
        connect(socket, &QTcpSocket::disconnected, this, [this, delivery, serial = reply.serial] {
            if (delivery->told || !onDelivered) return;
            delivery->told = true;
            onDelivered(serial, std::max<qint64>(0, delivery->written - delivery->head), delivery->whole);
        });
    }
    socket->write(head);
    // Only the head goes out and the connection stays open, so the reader is left waiting for the
    // body.
    if (reply.holdBody) return;
    if (reply.chunked || (reply.trickleMs <= 0 && !reply.endless)) {
        // In slices as the reader takes them, so that how much of the body
        // went out says how much the reader wanted.
        constexpr qsizetype slice = 256 * 1024;
        constexpr qint64 ahead = 1024 * 1024;
        auto offset = std::make_shared<qsizetype>(0);
        QPointer<QTcpSocket> guard(socket);
        const bool chunked = reply.chunked;
        const QByteArray body = reply.body;
        auto more = [guard, body, offset, chunked, delivery] {
            // bytesWritten also fires for the last bytes, after the body is complete. Without the
            // check on whole, the final chunk would be written a second time.
            if (!guard || guard->state() != QAbstractSocket::ConnectedState || delivery->whole) return;
            // Fills the queue up to about 1 MiB and then stops; the next bytesWritten signal calls
            // this again once the reader has taken some.
            while (*offset < body.size() && guard->bytesToWrite() < ahead) {
                const QByteArray part = body.mid(*offset, slice);
                *offset += part.size();
                // Each chunk starts with its size in hexadecimal: a full slice of 262144 bytes is
                // announced as 40000.
                guard->write(chunked ? QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n" : part);
            }
            if (*offset < body.size()) return;
            if (chunked) guard->write("0\r\n\r\n");
            delivery->whole = true;
            // Closes only after the bytes still queued have been written, unlike abort().
            guard->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        // Starts the sending, since no signal has come yet. An empty body is finished within this
        // call.
        more();
        return;
    }
    if (reply.endless) {
        // Until the reader hangs up; never more than a little ahead of it.
        const QByteArray fill = reply.body.isEmpty() ? QByteArray("a") : reply.body;
        // Repeats the body often enough to fill a slice, rounding up, then cuts: "abc" with a
        // slice of 8 is repeated 3 times to 9 bytes and cut to 8.
        const QByteArray slice = fill.repeated((qMax(reply.sliceBytes, 1) + fill.size() - 1) / fill.size()).left(qMax(reply.sliceBytes, 1));
        QPointer<QTcpSocket> guard(socket);
        // As a child of the socket the timer is deleted with it, which is what ends the stream.
        auto timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [guard, slice] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState && guard->bytesToWrite() < 1024 * 1024)
                guard->write(slice);
        });
        timer->start(qMax(reply.trickleMs, 1));
        return;
    }
    // Small slices, to keep a reader waiting between them.
    QPointer<QTcpSocket> guard(socket);
    auto offset = std::make_shared<qsizetype>(0);
    auto timer = new QTimer(socket);
    // At least 1, as otherwise the offset would never advance and the reply never end.
    const qsizetype sliceBytes = qMax(reply.sliceBytes, 1);
    connect(timer, &QTimer::timeout, socket, [guard, reply, offset, timer, sliceBytes, delivery] {
        if (!guard) return;
        guard->write(reply.body.mid(*offset, sliceBytes));
        *offset += sliceBytes;
        // A body of 10 bytes in slices of 4 goes out as 4, 4 and 2; the offset is then 12 and the
        // connection closes. An empty body closes on the first tick.
        if (*offset >= reply.body.size()) {
            delivery->whole = true;
            timer->stop();
            guard->disconnectFromHost();
        }
    });
    timer->start(reply.trickleMs);
}
