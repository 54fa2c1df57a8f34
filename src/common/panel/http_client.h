#pragma once
// The HTTP client under the panel, configuration and download services:
// QNetworkAccessManager with a base address, default headers, connect /
// send / receive time limits on the current TimerSource, a redirect limit,
// a reply size cap counted while the reply streams in, and cancellation.
// Failures come back as values.

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/panel/cancel_token.h"

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    QUrl url;

    // Header lookups ignore the case of the name.
    std::optional<QByteArray> header(QByteArrayView name) const;
    QList<QByteArray> headerValues(QByteArrayView name) const;
    QString text() const { return QString::fromUtf8(body); }
    bool isJson() const;
    // The decoded body: the JSON value when the reply says it is JSON and
    // parses, else the body as text; undefined when there is no body.
    QJsonValue data() const;
};

enum class HttpErrorKind { connectionTimeout, sendTimeout, receiveTimeout, connectionError, cancel, badResponse, other };

struct HttpError {
    HttpErrorKind kind = HttpErrorKind::other;
    QString message;
    // Whether the request had gone out whole before the failure; a request
    // that changes state is only sent again when it had not.
    bool requestSent = false;
    // The failure came from the socket (refused, reset, unreachable).
    bool socketError = false;
    // Refused by the client's request hook before anything was sent.
    bool rejected = false;
    // For a bad status: the reply.
    std::optional<HttpResponse> response;
};

struct HttpResult {
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;

    bool ok() const { return response.has_value() && !error; }
    static HttpResult success(HttpResponse r) { return HttpResult{std::move(r), std::nullopt}; }
    static HttpResult failure(HttpError e) { return HttpResult{std::nullopt, std::move(e)}; }
};

struct HttpRequest {
    QByteArray method = "GET";
    // Relative to the base address, or absolute (then the base is ignored).
    QString path;
    // Replace the default header of the same name (names ignore case).
    HttpHeaders headers;
    QByteArray body;
    // Every status counts as a reply; otherwise only 2xx do.
    bool acceptAllStatuses = false;
    std::shared_ptr<CancelToken> cancelToken;
    // The longest this request may take as a whole, redirects included,
    // however steadily its reply trickles in; 0: the client's deadline.
    qint64 deadlineMs = 0;
    // Travels with the request through retries.
    QVariantMap extra;

    void setHeader(const QByteArray &name, const QByteArray &value);
    std::optional<QByteArray> header(QByteArrayView name) const;
};

// Counts the UTF-16 units of a UTF-8 text that arrives in chunks, as
// QString::fromUtf8 of the whole would hold them, wherever the chunks are
// cut: a valid sequence gives one unit (two past U+FFFF), every byte of
// no valid sequence the replacement character it becomes, and a BOM at
// the start nothing.
class Utf16Measure {
public:
    qint64 measure(QByteArrayView chunk);
    // The units of a sequence the text has begun and not completed: what
    // it adds if the text ends here.
    qint64 pending() const { return m_need > 0 ? 1 + m_got : 0; }

private:
    int m_need = 0;  // continuation bytes still to come
    int m_got = 0;   // continuation bytes taken since the lead
    int m_units = 0; // of the sequence under way
    quint32 m_code = 0;
    uchar m_low = 0x80, m_high = 0xBF; // the next byte's allowed range
    bool m_atStart = true;
};

class HttpClient : public QObject {
    Q_OBJECT
public:
    // How the size cap measures a reply: raw bytes, or characters of its
    // text (UTF-16 code units, as a string of the reply would count them).
    enum class SizeMeasure { bytes, characters };

    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    void setBaseUrl(const QString &base) { m_baseUrl = base; }
    QString baseUrl() const { return m_baseUrl; }
    void setDefaultHeaders(HttpHeaders headers) { m_defaultHeaders = std::move(headers); }
    const HttpHeaders &defaultHeaders() const { return m_defaultHeaders; }
    // 0 turns a limit off. The receive limit is the longest silence between
    // two chunks of the reply.
    void setTimeouts(qint64 connectMs, qint64 sendMs, qint64 receiveMs);
    // The longest a request may take as a whole, redirects included, however
    // steadily its reply trickles in; 0: no such limit.
    void setDeadline(qint64 ms) { m_deadlineMs = ms; }
    // The same, with the words of its failure (given the deadline that ran
    // out), read in the language then in force.
    void setDeadline(qint64 ms, std::function<QString(qint64 ms)> message)
    {
        m_deadlineMs = ms;
        m_deadlineMessage = std::move(message);
    }
    void setMaxRedirects(int count) { m_maxRedirects = count; }
    void setSizeCap(qint64 limit, SizeMeasure measure, QString message);
    // The message read when the cap is passed, in the language then in force.
    void setSizeCap(qint64 limit, SizeMeasure measure, std::function<QString()> message);

    // Runs before every request; an error rejects the request unsent.
    std::function<std::optional<HttpError>(HttpRequest &)> requestHook;

    // Whether a request with credentials may follow a redirect from one
    // address to the other: the same origin, or the same host moving to https.
    static bool keepsCredentials(const QUrl &from, const QUrl &to);

    // Resolves the request's address against the base address.
    QUrl resolve(const QString &path) const;
    bool isRelative(const QString &path) const;

    QCoro::Task<HttpResult> send(HttpRequest request);

    // Aborts every request in flight; later requests still work.
    void close();
    int inFlight() const;

private:
    friend class HttpExchange;
    // One request and its reply, without following redirects.
    QCoro::Task<HttpResult> exchange(QUrl url, HttpRequest request);

    QNetworkAccessManager *m_nam;
    QString m_baseUrl;
    HttpHeaders m_defaultHeaders;
    qint64 m_connectMs = 0;
    qint64 m_sendMs = 0;
    qint64 m_receiveMs = 0;
    qint64 m_deadlineMs = 0;
    std::function<QString(qint64)> m_deadlineMessage;
    int m_maxRedirects = 5;
    qint64 m_sizeCap = 0;
    SizeMeasure m_measure = SizeMeasure::bytes;
    std::function<QString()> m_sizeMessage;
    QList<QPointer<class HttpExchange>> m_exchanges;
};
