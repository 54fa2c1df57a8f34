// panel-standin [--port N] [--data JSON] [--profile-file PATH]: serves the
// stand-in panel on 127.0.0.1 and prints the port it listens on as the first
// line of standard output. --data replaces top-level entries of its data, as a
// POST to /__standin/data does; --profile-file serves that file's bytes as the
// subscription profile (one too large for a command line or a JSON text).

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <signal.h>
#include <sys/prctl.h>

#include "standin.h"

int main(int argc, char *argv[])
{
    // Ends with the test that started it, however that test ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication app(argc, argv);
    quint16 port = 0;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--port"));
    if (at >= 0 && at + 1 < args.size()) port = quint16(args[at + 1].toUInt());

    Standin standin;
    HttpServer server([&standin](const StandinRequest &req) { return standin.handle(req); });
    server.onDelivered = [&standin](qint64 serial, qint64 sent, bool whole) { standin.delivered(serial, sent, whole); };
    if (!server.listen(port)) {
        QTextStream(stderr) << "panel-standin: cannot listen on port " << port << '\n';
        return 1;
    }
    standin.port = server.port();
    standin.data = standin.defaultData();
    const qsizetype dataAt = args.indexOf(QStringLiteral("--data"));
    if (dataAt >= 0 && dataAt + 1 < args.size()) {
        QJsonParseError error;
        const QJsonDocument patch = QJsonDocument::fromJson(args[dataAt + 1].toUtf8(), &error);
        if (!patch.isObject()) {
            QTextStream(stderr) << "panel-standin: --data is not a JSON object: " << error.errorString() << '\n';
            return 1;
        }
        const QJsonObject entries = patch.object();
        for (auto it = entries.begin(); it != entries.end(); ++it) standin.data.insert(it.key(), it.value());
    }
    const qsizetype fileAt = args.indexOf(QStringLiteral("--profile-file"));
    if (fileAt >= 0 && fileAt + 1 < args.size()) {
        QFile file(args[fileAt + 1]);
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "panel-standin: cannot read " << args[fileAt + 1] << '\n';
            return 1;
        }
        standin.profileBytes = file.readAll();
    }
    QTextStream out(stdout);
    out << server.port() << Qt::endl;
    return app.exec();
}
