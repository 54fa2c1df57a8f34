/*
 * Runs the panel-standin program for a test and wraps its control endpoints in blocking calls.
 * start() has to succeed first, because the port in each URL comes from the line the child prints.
 * A test then aims the global panel settings at the process, scripts its replies and reads back
 * the log of requests. The control calls go through control(), which spins a local event loop, so
 * other work on the thread goes on while they wait. The templates at the end start a coroutine
 * without blocking, so a test can act while it is still running.
 */
#pragma once
// Starts the stand-in panel server as a real process on a free loopback
// port and talks to its control endpoints.

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/panel/panel_settings.h"
#include "support/test_support.h"

class StandinProcess {
public:
    StandinProcess() = default;
    StandinProcess(const StandinProcess &) = delete;
    ~StandinProcess()
    {
        // The child is killed and given up to 3 seconds to end, so that it does not outlive the
        // test object.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    bool start()
    {
        m_process.setProgram(testsupport::toolsDir() + QStringLiteral("/panel-standin"));
        // The child's error output goes straight to the test's own, while its standard output
        // stays readable here for the port line.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(testsupport::kWaitLimitMs)) return false;
        // Output can arrive in pieces, so reading waits for a whole line; half a line would give a
        // wrong port. A timeout, or a child that ends before that, makes start() fail.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(testsupport::kWaitLimitMs)) return false;
        }
        // The line "40123" gives port 40123. Text that is not a number converts to 0, which the
        // return below reports as failure.
        m_port = quint16(m_process.readLine().trimmed().toUInt());
        return m_port != 0;
    }

    quint16 port() const { return m_port; }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // The path is appended as it is, so it has to begin with a slash.
    QString url(const QString &path) const { return origin() + path; }

    // Resolvers and configuration sources of the panel client, all here.
    void pointSettingsHere(const QStringList &sources = {})
    {
        // These settings are global, so with several processes the last one to call this receives
        // the requests. An empty list means the two defaults, one file and one DNS name; a test
        // that wants no sources has to set configSources itself.
        PanelSettings &s = panelSettings();
        s.aliDnsHost = url(QStringLiteral("/ali"));
        s.cloudflareDnsHost = url(QStringLiteral("/cloudflare"));
        s.googleDnsHost = url(QStringLiteral("/google"));
        s.tencentDnsHost = url(QStringLiteral("/tencent"));
        s.configSources = sources.isEmpty() ? QStringList{url(QStringLiteral("/ConFigOss.json")),
                                                          QStringLiteral("config.standin.test")}
                                            : sources;
        s.updateSource = QStringLiteral("update.standin.test");
    }

    void reset() { control("/__standin/reset", QJsonObject()); }
    void script(const QJsonObject &spec) { control("/__standin/script", spec); }
    // Sends several scripts in one request, as one JSON array.
    void script(const QJsonArray &specs) { control("/__standin/script", specs); }
    // Answers the requests a script held under this name ("hold").
    void release(const QString &hold) { control("/__standin/release", QJsonObject{{"hold", hold}}); }
    void setData(const QJsonObject &patch) { control("/__standin/data", patch); }
    // A null body makes control() send a GET, which reads the data; setData() posts to the same
    // path to change it.
    QJsonObject data() { return control("/__standin/data", QJsonValue()).object(); }
    void setPanel(const QJsonObject &patch) { control("/__standin/panel", patch); }
    QJsonArray log() { return control("/__standin/log", QJsonValue()).array(); }
    // The log entries whose path is this one.
    QJsonArray log(const QString &path)
    {
        QJsonArray out;
        for (const QJsonValue &e : log()) {
            if (e[QLatin1String("path")].toString() == path) out.append(e);
        }
        return out;
    }
    // A remote configuration document with these hosts.
    QJsonObject configDocument(const QStringList &hosts) const
    {
        // The hosts go in unchanged. Callers replace single keys afterwards, as a test does to
        // mark its files.
        return QJsonObject{
            {"Authentication", ""}, {"host_source", ""}, {"Customer", ""}, {"crisp", ""}, {"InviteLink", ""},
            {"UpdateUrl", url(QStringLiteral("/update/manifest.json"))}, {"hosts", QJsonArray::fromStringList(hosts)},
            {"Carousel", QJsonArray{}},
        };
    }

    // A script whose reply at this path trickles in without end, in slices
    // close enough together that a receive limit never runs out.
    static QJsonObject tricklingForever(const QString &path)
    {
        return QJsonObject{{"path", path}, {"endless", true}, {"sliceBytes", 16}, {"trickleMs", 4}};
    }

    // A log entry keeps its headers as pairs of name and value. Names are compared without regard
    // to case, as in HTTP, and the first match wins. A missing header and an empty one both read
    // as empty text; hasHeader() tells them apart.
    static QString header(const QJsonValue &entry, const QString &name)
    {
        for (const QJsonValue &h : entry[QLatin1String("headers")].toArray()) {
            if (h[0].toString().compare(name, Qt::CaseInsensitive) == 0) return h[1].toString();
        }
        return QString();
    }
    static bool hasHeader(const QJsonValue &entry, const QString &name)
    {
        for (const QJsonValue &h : entry[QLatin1String("headers")].toArray()) {
            if (h[0].toString().compare(name, Qt::CaseInsensitive) == 0) return true;
        }
        return false;
    }

private:
    // Null or undefined sends a GET, anything else a POST with JSON. An error or timeout is not
    // reported: a reply that does not parse becomes a null document, which callers see as an empty
    // object or array.
    QJsonDocument control(const char *path, const QJsonValue &body)
    {
        QNetworkRequest request(QUrl(url(QString::fromLatin1(path))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply;
        if (body.isUndefined() || body.isNull()) {
            reply = m_nam.get(request);
        } else {
            const QByteArray bytes = body.isArray() ? QJsonDocument(body.toArray()).toJson()
                                                    : QJsonDocument(body.toObject()).toJson();
            reply = m_nam.post(request, bytes);
        }
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Ends the wait even when no reply comes.
        QTimer::singleShot(testsupport::kWaitLimitMs, &loop, &QEventLoop::quit);
        // If the reply were already finished, its signal would not come again and the loop would
        // run until the timer.
        if (!reply->isFinished()) loop.exec();
        const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
        reply->deleteLater();
        return doc;
    }

    QProcess m_process;
    quint16 m_port = 0;
    QNetworkAccessManager m_nam;
};

// Runs a task to its end in the background and keeps its result.
template <class T>
struct Pending {
    // Empty until the task ends, which is what done() tests.
    std::optional<T> value;
    bool done() const { return value.has_value(); }
};

// Takes its own share of pending, so there is a place for the result even if the test has dropped
// its pointer by then.
template <class T>
QCoro::Task<> keepResult(QCoro::Task<T> task, std::shared_ptr<Pending<T>> pending)
{
    pending->value = co_await std::move(task);
}

template <class T>
std::shared_ptr<Pending<T>> startTask(QCoro::Task<T> task)
{
    auto pending = std::make_shared<Pending<T>>();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on after its
    // Task object is gone. One that does not need to suspend is done when startTask() returns.
    keepResult<T>(std::move(task), pending);
    return pending;
}
