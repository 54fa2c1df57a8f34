// Stand-in for the proxy core. Usage: DovrinCore SOCKET_PATH
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "standin_core.h"

int main(int argc, char *argv[])
{
    // The real core runs set-uid root once authorised for TUN; tests run a
    // copy of the stand-in so, and Qt refuses that unless told.
    QCoreApplication::setSetuidAllowed(true);
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: DovrinCore SOCKET_PATH\n");
        return 2;
    }
    const QByteArray stderrText = qgetenv("DOVRIN_CORE_STANDIN_STDERR");
    if (!stderrText.isEmpty()) {
        std::fputs(stderrText.constData(), stderr);
        std::fflush(stderr);
    }
    bool ok = false;
    const int exitStatus = qEnvironmentVariableIntValue("DOVRIN_CORE_STANDIN_EXIT", &ok);
    if (ok) return exitStatus;
    if (qEnvironmentVariableIsSet("DOVRIN_CORE_STANDIN_NO_CONNECT")) return app.exec();

    StandinCore core(QString::fromLocal8Bit(argv[1]));
    QTimer::singleShot(0, &core, [&core] {
        core.connectToApp();
        if (qEnvironmentVariableIsSet("DOVRIN_CORE_STANDIN_CONNECT_TWICE")) core.connectToApp();
    });
    return app.exec();
}
