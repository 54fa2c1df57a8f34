// panel-standin [--port N]: serves the stand-in panel on 127.0.0.1 and
// prints the port it listens on as the first line of standard output.

#include <QCoreApplication>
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
    if (!server.listen(port)) {
        QTextStream(stderr) << "panel-standin: cannot listen on port " << port << '\n';
        return 1;
    }
    standin.port = server.port();
    standin.data = standin.defaultData();
    QTextStream out(stdout);
    out << server.port() << Qt::endl;
    return app.exec();
}
