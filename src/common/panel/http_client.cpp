#include "common/panel/http_client.h"

#include <QJsonObject>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <qcoro/qcorosignal.h>

#include "common/timer_source.h"

std::optional<QByteArray> HttpResponse::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

QList<QByteArray> HttpResponse::headerValues(QByteArrayView name) const
{
    QList<QByteArray> out;
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0) out.append(value);
    }
    return out;
}

bool HttpResponse::isJson() const
{
    return header("content-type").value_or(QByteArray()).toLower().contains("json");
}

QJsonValue HttpResponse::data() const
{
    if (body.isEmpty()) return QJsonValue(QJsonValue::Undefined);
    if (isJson()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error == QJsonParseError::NoError) {
            if (doc.isObject()) return doc.object();
            if (doc.isArray()) return doc.array();
        }
    }
    return QString::fromUtf8(body);
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    headers.append({name, value});
}

std::optional<QByteArray> HttpRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

namespace {
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A body that can be read once. The network stack quietly sends a request
// again when a connection closes before any answer; for a request that
// changes state on the server that must not happen, and a body that
// cannot be rewound stops it.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_pos >= m_data.size() && QIODevice::atEnd(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_data.size() - m_pos);
        if (n <= 0) return m_pos >= m_data.size() ? -1 : 0;
        memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};
} // namespace

// What the waiting request reads; it outlives the exchange, so a request
// always ends, even when its client is destroyed under it.
class ExchangeOutcome : public QObject {
    Q_OBJECT
public:
    bool done = false;
    HttpResult result;
    void finish(HttpResult r)
    {
        if (done) return;
        done = true;
        result = std::move(r);
        Q_EMIT finished();
    }
Q_SIGNALS:
    void finished();
};

// One request in flight: watches its phases with timers, counts the reply
// as it streams in, and turns the outcome into an HttpResult.
class HttpExchange : public QObject {
    Q_OBJECT
public:
    // passedOver: a reply the client does not keep (one it follows, or a
    // status it fails with) whose body would pass the cap; its status and
    // headers are what count, and they have come.
    enum class Abort { none, connectTimeout, sendTimeout, receiveTimeout, tooLarge, passedOver, cancelled, closed };

    // Unread reply bytes the network stack may hold for an exchange: past
    // them it stops reading the socket until the exchange takes its share,
    // so a large reply never piles up in memory faster than it is counted.
    static constexpr qint64 readAheadBytes = 1024 * 1024;

    HttpExchange(HttpClient *client, QNetworkReply *reply, const HttpRequest &request,
                 std::shared_ptr<ExchangeOutcome> outcome)
        : QObject(client), m_client(client), m_reply(reply), m_token(request.cancelToken), m_outcome(std::move(outcome)),
          m_head(request.method == "HEAD"), m_anyStatus(request.acceptAllStatuses)
    {
        reply->setParent(this);
        reply->setReadBufferSize(readAheadBytes);
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (sent > 0) onConnected();
        });
        connect(reply, &QNetworkReply::requestSent, this, &HttpExchange::onRequestSent);
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            onRequestSent();
            if (onHeaders()) armReceive();
        });
        connect(reply, &QNetworkReply::readyRead, this, &HttpExchange::onReadyRead);
        connect(reply, &QNetworkReply::finished, this, &HttpExchange::onFinished);
        if (const std::shared_ptr<CancelToken> &token = request.cancelToken) {
            connect(token.get(), &CancelToken::cancelled, this,
                    [this](const QString &reason) { abortWith(Abort::cancelled, reason); });
        }
        if (client->m_connectMs > 0) {
            m_connectTimer = TimerSource::current().singleShot(client->m_connectMs, this, [this] {
                abortWith(Abort::connectTimeout, QString());
            });
        }
    }

    ~HttpExchange() override
    {
        stopTimers();
        HttpError e;
        e.kind = HttpErrorKind::cancel;
        e.message = QStringLiteral("The client was closed");
        m_outcome->finish(HttpResult::failure(std::move(e)));
    }

    bool isDone() const { return m_done; }
    void abortWith(Abort reason, const QString &message)
    {
        if (m_done || m_abort != Abort::none) return;
        m_abort = reason;
        m_abortMessage = message;
        m_reply->abort();
    }

private:
    void onConnected()
    {
        if (m_connected) return;
        m_connected = true;
        cancel(m_connectTimer);
        if (!m_sent && m_client->m_sendMs > 0) {
            m_sendTimer = TimerSource::current().singleShot(m_client->m_sendMs, this, [this] {
                abortWith(Abort::sendTimeout, QString());
            });
        }
    }

    void onRequestSent()
    {
        if (m_sent) return;
        onConnected();
        m_sent = true;
        cancel(m_sendTimer);
        armReceive();
    }

    void armReceive()
    {
        cancel(m_receiveTimer);
        if (m_done || m_client->m_receiveMs <= 0) return;
        m_receiveTimer = TimerSource::current().singleShot(m_client->m_receiveMs, this, [this] {
            abortWith(Abort::receiveTimeout, QString());
        });
    }

    bool capsBytes() const
    {
        return m_client->m_sizeCap > 0 && m_client->m_measure == HttpClient::SizeMeasure::bytes;
    }

    // Whether the reply is the answer the client hands on: not a redirect
    // it follows, nor a status it turns into a failure.
    bool keeps(int status) const
    {
        if (isRedirect(status) && !m_reply->rawHeader("Location").isEmpty()) return false;
        return m_anyStatus || (status >= 200 && status <= 299);
    }

    // A reply that announces more than the cap is refused before its body
    // is read; one that announces what it brings gets room for it at once.
    // The cap is for answers the client keeps: the body of another is kept
    // while it fits, and past that it is not read at all. False when the
    // reply ends here.
    bool onHeaders()
    {
        if (m_head || m_abort != Abort::none) return true;
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200) return true;
        m_kept = keeps(status);
        if (status == 204 || status == 304) return true;
        bool known = false;
        const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (!known || length < 0) return true;
        // A compressed length is not that of what it unpacks to: such a
        // reply is counted as it unpacks.
        const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
        const bool plain = encoding.isEmpty() || encoding == "identity";
        if (capsBytes() && length > m_client->m_sizeCap && plain) {
            passCap();
            return false;
        }
        // The room is only what the cap allows (a text of n characters
        // takes at most three bytes each), and some without one: a server
        // may announce more than it sends.
        const qint64 cap = m_client->m_sizeCap;
        const qint64 room = cap <= 0 ? qint64(16 * 1024 * 1024) : capsBytes() ? cap : 3 * cap;
        if (plain && length > m_body.capacity() && length <= room) m_body.reserve(qsizetype(length));
        return true;
    }

    void passCap()
    {
        if (!m_kept) {
            m_body = QByteArray();
            abortWith(Abort::passedOver, QString());
            return;
        }
        refuseTooLarge();
    }

    void refuseTooLarge()
    {
        // What came so far is of no use: it goes now, not with the exchange.
        m_body = QByteArray();
        abortWith(Abort::tooLarge, m_client->m_sizeMessage ? m_client->m_sizeMessage() : QString());
    }

    // Counts a chunk against the cap before it is kept; false when it
    // passes the cap (and the reply is then aborted).
    bool take(const QByteArray &chunk)
    {
        if (chunk.isEmpty()) return true;
        if (m_client->m_sizeCap > 0) {
            if (m_client->m_measure == HttpClient::SizeMeasure::bytes) {
                m_measured += chunk.size();
            } else {
                // The characters the text will have: bytes that are no
                // valid UTF-8 count too, each becomes one.
                m_measured += m_text.measure(chunk);
            }
            if (m_measured > m_client->m_sizeCap) {
                passCap();
                return false;
            }
        }
        const qsizetype needed = m_body.size() + chunk.size();
        if (needed > m_body.capacity() && !m_body.isEmpty()) {
            // Grown by half at a time rather than doubled, and never past a
            // cap in bytes: a reply of just under the cap takes no room
            // for twice that.
            qsizetype room = std::max<qsizetype>(needed, m_body.capacity() + m_body.capacity() / 2);
            if (capsBytes()) room = std::min<qsizetype>(room, std::max<qsizetype>(needed, m_client->m_sizeCap));
            m_body.reserve(room);
        }
        m_body.append(chunk);
        return true;
    }

    void onReadyRead()
    {
        onRequestSent();
        if (m_abort != Abort::none) return;
        if (!take(m_reply->readAll())) return;
        armReceive();
    }

    void onFinished()
    {
        if (m_done) return;
        if (m_abort == Abort::none) take(m_reply->readAll());
        if (m_abort != Abort::none) m_body = QByteArray();
        // Room left over from growing is given back before the body is
        // handed on and kept for a while.
        if (m_body.capacity() - m_body.size() > std::max<qsizetype>(64 * 1024, m_body.size() / 16)) m_body.squeeze();
        m_done = true;
        stopTimers();
        m_outcome->finish(build());
    }

    HttpResult build() const
    {
        auto fail = [this](HttpErrorKind kind, QString message, bool socket = false) {
            HttpError e;
            e.kind = kind;
            e.message = std::move(message);
            e.requestSent = m_sent;
            e.socketError = socket;
            return HttpResult::failure(std::move(e));
        };
        auto seconds = [](qint64 ms) { return QString::number(double(ms) / 1000.0); };
        switch (m_abort) {
        case Abort::connectTimeout:
            return fail(HttpErrorKind::connectionTimeout,
                        QStringLiteral("The connection timed out after %1 s").arg(seconds(m_client->m_connectMs)));
        case Abort::sendTimeout:
            return fail(HttpErrorKind::sendTimeout,
                        QStringLiteral("Sending the request timed out after %1 s").arg(seconds(m_client->m_sendMs)));
        case Abort::receiveTimeout:
            return fail(HttpErrorKind::receiveTimeout,
                        QStringLiteral("Receiving the reply timed out after %1 s").arg(seconds(m_client->m_receiveMs)));
        case Abort::tooLarge: return fail(HttpErrorKind::other, m_abortMessage);
        case Abort::passedOver: return HttpResult::success(response());
        case Abort::cancelled: return fail(HttpErrorKind::cancel, m_abortMessage);
        case Abort::closed: return fail(HttpErrorKind::cancel, QStringLiteral("The client was closed"));
        case Abort::none: break;
        }

        const QNetworkReply::NetworkError code = m_reply->error();
        const QString text = m_reply->errorString();
        switch (code) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::UnknownProxyError:
            return fail(HttpErrorKind::connectionError, text, true);
        case QNetworkReply::TimeoutError: return fail(HttpErrorKind::connectionTimeout, text);
        case QNetworkReply::OperationCanceledError: return fail(HttpErrorKind::cancel, text);
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::InsecureRedirectError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
            return fail(HttpErrorKind::other, text);
        default: break;
        }

        const QVariant statusAttr = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusAttr.isValid()) return fail(HttpErrorKind::other, text);
        return HttpResult::success(response());
    }

    HttpResponse response() const
    {
        HttpResponse response;
        response.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.body = m_body;
        response.url = m_reply->url();
        for (const auto &pair : m_reply->rawHeaderPairs()) response.headers.append(pair);
        return response;
    }

    void stopTimers()
    {
        cancel(m_connectTimer);
        cancel(m_sendTimer);
        cancel(m_receiveTimer);
    }
    static void cancel(std::shared_ptr<TimerHandle> &handle)
    {
        if (handle) handle->cancel();
        handle.reset();
    }

    HttpClient *m_client;
    QNetworkReply *m_reply;
    std::shared_ptr<CancelToken> m_token;
    std::shared_ptr<TimerHandle> m_connectTimer, m_sendTimer, m_receiveTimer;
    bool m_connected = false;
    bool m_sent = false;
    bool m_done = false;
    const bool m_head;
    const bool m_anyStatus;
    bool m_kept = true;
    Abort m_abort = Abort::none;
    QString m_abortMessage;
    QByteArray m_body;
    qint64 m_measured = 0;
    Utf16Measure m_text;
    std::shared_ptr<ExchangeOutcome> m_outcome;

    friend class HttpClient;
};

HttpClient::HttpClient(QObject *parent) : QObject(parent), m_nam(new QNetworkAccessManager(this))
{
    m_nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpClient::~HttpClient()
{
    close();
}

void HttpClient::setTimeouts(qint64 connectMs, qint64 sendMs, qint64 receiveMs)
{
    m_connectMs = connectMs;
    m_sendMs = sendMs;
    m_receiveMs = receiveMs;
}

void HttpClient::setSizeCap(qint64 limit, SizeMeasure measure, QString message)
{
    setSizeCap(limit, measure, [message] { return message; });
}

void HttpClient::setSizeCap(qint64 limit, SizeMeasure measure, std::function<QString()> message)
{
    m_sizeCap = limit;
    m_measure = measure;
    m_sizeMessage = std::move(message);
}

qint64 Utf16Measure::measure(QByteArrayView chunk)
{
    qint64 units = 0;
    for (const char c : chunk) {
        const auto b = static_cast<uchar>(c);
        if (m_need > 0) {
            if (b >= m_low && b <= m_high) {
                m_low = 0x80;
                m_high = 0xBF;
                ++m_got;
                m_code = (m_code << 6) | (b & 0x3F);
                if (--m_need == 0) {
                    if (!(m_atStart && m_code == 0xFEFF)) units += m_units;
                    m_atStart = false;
                    m_got = 0;
                }
                continue;
            }
            // Cut short: the lead and what followed it are one character
            // each; this byte starts afresh.
            units += 1 + m_got;
            m_need = m_got = 0;
            m_low = 0x80;
            m_high = 0xBF;
            m_atStart = false;
        }
        if (b < 0x80) {
            ++units;
            m_atStart = false;
        } else if (b >= 0xC2 && b <= 0xDF) {
            m_need = 1;
            m_units = 1;
            m_code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            // No overlong form (E0 A0..) and no surrogate (ED ..9F).
            m_need = 2;
            m_units = 1;
            m_code = b & 0x0F;
            if (b == 0xE0) m_low = 0xA0;
            if (b == 0xED) m_high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // No overlong form (F0 90..) and nothing past U+10FFFF (F4 ..8F).
            m_need = 3;
            m_units = 2;
            m_code = b & 0x07;
            if (b == 0xF0) m_low = 0x90;
            if (b == 0xF4) m_high = 0x8F;
        } else {
            ++units;
            m_atStart = false;
        }
    }
    return units;
}

bool HttpClient::isRelative(const QString &path) const
{
    return QUrl(path).isRelative();
}

QUrl HttpClient::resolve(const QString &path) const
{
    if (!isRelative(path)) return QUrl(path);
    return QUrl(m_baseUrl + path);
}

int HttpClient::inFlight() const
{
    int n = 0;
    for (const auto &ex : m_exchanges) {
        if (ex && !ex->isDone()) ++n;
    }
    return n;
}

void HttpClient::close()
{
    const auto exchanges = m_exchanges;
    for (const auto &ex : exchanges) {
        if (ex) ex->abortWith(HttpExchange::Abort::closed, QString());
    }
}

namespace {

HttpResult refusedRedirect(QString message)
{
    HttpError e;
    e.kind = HttpErrorKind::other;
    e.message = std::move(message);
    e.requestSent = true;
    return HttpResult::failure(std::move(e));
}

} // namespace

bool HttpClient::keepsCredentials(const QUrl &from, const QUrl &to)
{
    if (from.host().compare(to.host(), Qt::CaseInsensitive) != 0) return false;
    const QString a = from.scheme().toLower();
    const QString b = to.scheme().toLower();
    const auto port = [](const QUrl &url, const QString &scheme) {
        return url.port(scheme == QLatin1String("https") ? 443 : 80);
    };
    if (a == b) return port(from, a) == port(to, b);
    // The same host moving to https on its default port.
    return a == QLatin1String("http") && b == QLatin1String("https") && port(to, b) == 443;
}

QCoro::Task<HttpResult> HttpClient::send(HttpRequest request)
{
    if (requestHook) {
        if (auto rejected = requestHook(request)) co_return HttpResult::failure(*rejected);
    }
    if (request.cancelToken && request.cancelToken->isCancelled()) {
        HttpError e;
        e.kind = HttpErrorKind::cancel;
        e.message = request.cancelToken->reason();
        co_return HttpResult::failure(std::move(e));
    }

    // Redirects are followed here rather than by the network stack, which
    // would hand every header, the panel's token included, to whatever
    // host a reply points at.
    QUrl url = resolve(request.path);
    HttpRequest hop = request;
    int redirects = 0;
    HttpResult result;
    // The deadline cancels a token of its own, which the caller's token
    // cancels too.
    const qint64 deadlineMs = request.deadlineMs > 0 ? request.deadlineMs : m_deadlineMs;
    // A copy: the client may be gone by the time the deadline is told.
    const std::function<QString(qint64)> deadlineMessage = m_deadlineMessage;
    std::shared_ptr<CancelToken> overall;
    std::shared_ptr<TimerHandle> deadline;
    auto pastDeadline = std::make_shared<bool>(false);
    if (deadlineMs > 0) {
        overall = CancelToken::create();
        CancelToken *limit = overall.get();
        if (request.cancelToken)
            connect(request.cancelToken.get(), &CancelToken::cancelled, limit, [limit](const QString &why) { limit->cancel(why); });
        deadline = TimerSource::current().singleShot(deadlineMs, limit, [limit, pastDeadline] {
            *pastDeadline = true;
            limit->cancel(QString());
        });
        hop.cancelToken = overall;
    }
    for (;;) {
        const QUrl target = url;
        const HttpRequest current = hop;
        QPointer<HttpClient> self(this);
        result = co_await exchange(target, current);
        if (!self || !result.ok() || !isRedirect(result.response->status)) break;
        const std::optional<QByteArray> location = result.response->header("location");
        if (!location || location->isEmpty()) break;
        const QUrl next = url.resolved(QUrl(QString::fromUtf8(*location)));
        if (++redirects > m_maxRedirects) co_return refusedRedirect(QStringLiteral("Too many redirects"));
        if (url.scheme().toLower() == QLatin1String("https") && next.scheme().toLower() != QLatin1String("https"))
            co_return refusedRedirect(QStringLiteral("Insecure redirect"));
        if (!next.isValid() || (next.scheme().toLower() != QLatin1String("http") && next.scheme().toLower() != QLatin1String("https")))
            co_return refusedRedirect(QStringLiteral("Invalid redirect"));
        if (hop.header("authorization") && !keepsCredentials(url, next))
            co_return refusedRedirect(QStringLiteral("Redirect to another host refused: the request carries credentials"));
        const int status = result.response->status;
        // As browsers do: 303, and 301/302 after a POST, continue as GET.
        if (status == 303 || ((status == 301 || status == 302) && hop.method == "POST")) {
            if (hop.method != "HEAD") hop.method = "GET";
            hop.body.clear();
            hop.headers.removeIf([](const auto &h) {
                return h.first.compare("content-type", Qt::CaseInsensitive) == 0;
            });
        }
        url = next;
    }
    if (deadline) deadline->cancel();
    if (*pastDeadline) {
        HttpError e;
        e.kind = HttpErrorKind::receiveTimeout;
        e.message = deadlineMessage ? deadlineMessage(deadlineMs)
                                    : QStringLiteral("The request did not complete within %1 s").arg(double(deadlineMs) / 1000.0);
        e.requestSent = true;
        co_return HttpResult::failure(std::move(e));
    }
    if (result.ok() && !request.acceptAllStatuses && (result.response->status < 200 || result.response->status > 299)) {
        HttpError e;
        e.kind = HttpErrorKind::badResponse;
        e.message = QStringLiteral("The request returned an invalid status code of %1.").arg(result.response->status);
        e.requestSent = true;
        e.response = std::move(result.response);
        co_return HttpResult::failure(std::move(e));
    }
    co_return result;
}

QCoro::Task<HttpResult> HttpClient::exchange(QUrl url, HttpRequest request)
{
    QNetworkRequest nr(url);
    for (const auto &[name, value] : m_defaultHeaders) {
        if (!request.header(name)) nr.setRawHeader(name, value);
    }
    for (const auto &[name, value] : request.headers) nr.setRawHeader(name, value);
    nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    nr.setTransferTimeout(0);

    QNetworkReply *reply = nullptr;
    if (request.method == "GET" || request.method == "HEAD") {
        reply = request.body.isEmpty() ? m_nam->sendCustomRequest(nr, request.method)
                                       : m_nam->sendCustomRequest(nr, request.method, request.body);
    } else {
        // With the length given the stack streams the body instead of
        // buffering it into something it could replay.
        nr.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
        nr.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto *body = new OneShotBody(request.body);
        reply = m_nam->sendCustomRequest(nr, request.method, body);
        body->setParent(reply);
    }
    auto outcome = std::make_shared<ExchangeOutcome>();
    QPointer<HttpExchange> exchange = new HttpExchange(this, reply, request, outcome);
    m_exchanges.removeIf([](const QPointer<HttpExchange> &p) { return p.isNull(); });
    m_exchanges.append(exchange);

    if (!outcome->done) co_await qCoro(outcome.get(), &ExchangeOutcome::finished);
    // Nothing of the client is touched from here on: it may be gone.
    HttpResult result = outcome->result;
    if (exchange) exchange->deleteLater();
    co_return result;
}

#include "http_client.moc"
