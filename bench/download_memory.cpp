// Resident memory of the application around subscription downloads: before
// each, at its peak and once it has ended, for a profile larger than the
// download cap (announced with its length, and sent chunked without one)
// and for one that loads. The stand-in panel serves them on loopback; the
// profile download client is the application's own.
//
//   build/rel/bin/download-memory [LARGE_MIB [LOADS_MIB]]
// LARGE_MIB (default 200) is the refused profile, LOADS_MIB (default 100)
// the one that loads. Run it on a release build: a sanitizer keeps what is
// freed.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include "common/panel/request.h"

namespace {

qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QString text = QString::fromLatin1(f.readAll());
    const QRegularExpression re(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)), QRegularExpression::MultilineOption);
    return re.match(text).captured(1).toLongLong();
}

// The peak (VmHWM) starts again from what is resident now.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// Serves events for a while: replies and exchanges deleted later go.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class Standin {
public:
    bool start()
    {
        m_process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/panel-standin"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10'000)) return false;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10'000)) return false;
        }
        m_port = quint16(m_process.readLine().trimmed().toUInt());
        return m_port != 0;
    }
    ~Standin()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    void script(const QJsonObject &spec)
    {
        QNetworkRequest request(QUrl(url(QStringLiteral("/__standin/script"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = m_nam.post(request, QJsonDocument(spec).toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
    QNetworkAccessManager m_nam;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 mib = 1024 * 1024;
    const qint64 large = (args.size() > 1 ? args[1].toLongLong() : 200) * mib;
    const qint64 loads = (args.size() > 2 ? args[2].toLongLong() : 100) * mib;
    QTextStream out(stdout);

    Standin standin;
    if (!standin.start()) {
        QTextStream(stderr) << "download-memory: the stand-in panel did not start\n";
        return 1;
    }
    // The client and the network stack set up before the first reading.
    standin.script(QJsonObject{{"path", "/sub/warm"}, {"size", 4096}});
    QCoro::waitFor(request().getFileResponseForUrl(standin.url(QStringLiteral("/sub/warm"))));
    settle(200);

    struct Case {
        const char *name;
        QJsonObject script;
    };
    const QList<Case> cases{
        {"refused, with its length", QJsonObject{{"path", "/sub/a"}, {"size", large}}},
        {"refused, chunked", QJsonObject{{"path", "/sub/b"}, {"size", large}, {"chunked", true}}},
        {"loads, with its length", QJsonObject{{"path", "/sub/c"}, {"size", loads}}},
    };
    out << QStringLiteral("cap %1 MiB; RSS in MiB\n").arg(Request::maxDownloadBytes / mib);
    out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
               .arg(QStringLiteral("case"), -28)
               .arg(QStringLiteral("MiB"), 5)
               .arg(QStringLiteral("before"), 7)
               .arg(QStringLiteral("peak"), 7)
               .arg(QStringLiteral("after"), 7)
               .arg(QStringLiteral("s"), 6);
    for (const Case &c : cases) {
        standin.script(c.script);
        settle(200);
        const qint64 before = statusKb("VmRSS");
        resetPeak();
        QElapsedTimer clock;
        clock.start();
        HttpResult result = QCoro::waitFor(request().getFileResponseForUrl(standin.url(c.script.value("path").toString())));
        const double seconds = double(clock.elapsed()) / 1000.0;
        const qint64 body = result.ok() ? result.response->body.size() : 0;
        // A profile that loads is read while it is kept; then it goes.
        const qint64 holding = statusKb("VmRSS");
        result = HttpResult();
        settle(500);
        const qint64 peak = statusKb("VmHWM");
        const qint64 after = statusKb("VmRSS");
        out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(QString::fromLatin1(c.name), -28)
                   .arg(c.script.value("size").toInteger() / mib, 5)
                   .arg(double(before) / 1024.0, 7, 'f', 1)
                   .arg(double(peak) / 1024.0, 7, 'f', 1)
                   .arg(double(after) / 1024.0, 7, 'f', 1)
                   .arg(seconds, 6, 'f', 2);
        if (body > 0)
            out << QStringLiteral("  loaded %1 MiB, resident while held %2 MiB\n")
                       .arg(body / mib)
                       .arg(double(holding) / 1024.0, 0, 'f', 1);
        out.flush();
    }
    return 0;
}
