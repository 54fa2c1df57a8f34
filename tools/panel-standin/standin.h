#pragma once
// The stand-in panel: a router of endpoints over a data set, with scripted
// answers that take precedence and a log of every request.
//
// Control endpoints (never logged):
//   POST /__standin/script  one script object or a list of them
//   POST /__standin/data    merges the given keys into the data set
//   POST /__standin/panel   merges the given keys into the panel's part
//   POST /__standin/reset   default data, no scripts, empty log, held
//                           requests closed
//   POST /__standin/release answers the requests held under {"hold": name}
//   GET  /__standin/log     the request log; once an answer's connection
//                           has closed, its entry tells "bodyBytesSent"
//                           and whether that was the whole body ("bodyWhole")
//
// A script matches "path" (and "method", and the raw "query" when given).
// It answers with "status" and "body" (or "size" bytes of "fillHex", or
// "endless" slices of it), after "delayMs", in "sliceBytes" slices
// "trickleMs" apart, in "chunked" transfer coding, or not at all ("hang",
// "drop"); "holdBody" sends the head and never the body. With "hold" alone it
// holds the usual answer until that name is released; with an answer of
// its own, that one.
//
// A path that starts with "/vh/<name>" is routed without that prefix, so one
// server can stand for several panel hosts that tests tell apart.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <algorithm>

#include "http_server.h"

class Standin;

class Router {
public:
    using Route = std::function<StandinReply(const StandinRequest &, Standin &)>;
    // method "*" matches every method.
    void add(const QByteArray &method, const QString &path, Route route);
    // For families of paths ("/sub/" followed by a token).
    void addPrefix(const QByteArray &method, const QString &prefix, Route route);
    std::optional<StandinReply> dispatch(const StandinRequest &request, Standin &standin) const;

private:
    struct Entry {
        QByteArray method;
        QString path;
        bool prefix = false;
        Route route;
    };
    QList<Entry> m_entries;
};

class Standin {
public:
    Standin();
    StandinReply handle(const StandinRequest &request);
    // The server's word on how much of an answer's body went out.
    void delivered(qint64 serial, qint64 bodyBytesSent, bool whole);

    // The data set every route reads; see defaultData().
    QJsonObject data;
    // Served at /sub/ in place of data's subscription profile (--profile-file).
    QByteArray profileBytes;
    quint16 port = 0;
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    QJsonObject defaultData() const;
    // The panel's part of the data set, under "panel".
    QJsonObject defaultPanelData() const;

    // Panel answer shapes.
    static StandinReply panelData(const QJsonValue &data);
    static StandinReply panelMessage(const QString &message, int status = 400);

private:
    struct Script {
        QJsonObject answer;
        int remaining = -1; // -1: always
    };
    // The router's answer, past the scripts.
    StandinReply routed(const StandinRequest &request);
    std::optional<StandinReply> scripted(const StandinRequest &request);
    StandinReply control(const StandinRequest &request);
    // Its serial, which the answer carries.
    qint64 logRequest(const StandinRequest &request);

    Router m_router;
    QList<Script> m_scripts;
    QJsonArray m_log;
    qint64 m_serial = 0;
};

// Route families, one function per file; each adds its endpoints.
void addDiscoveryRoutes(Router &router);
void addPanelRoutes(Router &router);
void addMediaRoutes(Router &router);
void addChatRoutes(Router &router);
