// The logs page under a flood: the application (root view, managers,
// controller) runs against the stand-in core, the logs page is open on top,
// and the core sends RATE log lines a second. Reports resident memory of the
// whole process at each checkpoint and the largest stall of the event loop
// (the lateness of a 5 ms probe timer).
//
//   logs-flood [SECONDS=600] [RATE=10000]
// The stand-in core is taken from beside this program (build/bin). Run it
// offscreen: QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>
#include <qcoro/qcorotask.h>

#include "app_under_load.h"
#include "controller.h"
#include "core/core_controller.h"
#include "providers/app.h"
#include "providers/config.h"
#include "views/logs_view.h"
#include "widgets/page_stack.h"

namespace {

double residentMb()
{
    return bench::statusMb("VmRSS:");
}

// Page faults that had to wait for a disk read (code or data the machine
// had dropped from memory): a stall with these is the machine's, not ours.
long majorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_majflt;
}

// Time this (the interface) thread has spent ready to run but waiting for
// a processor, in ms: a stall made of this is other programs' load.
double runQueueWaitMs()
{
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().split(' ').value(1).toDouble() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication qapp(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 600;
    const int rate = argc > 2 ? QByteArray(argv[2]).toInt() : 10000;
    QTemporaryDir home;
    const std::unique_ptr<Application> shown =
        bench::showApplication(home.path(), [](Config &config) { config.appSetting.openLogs = true; });
    Application &app = *shown;

    qint64 lines = 0;
    logsProvider.listen(&app, [&lines](const auto &) { ++lines; });

    QElapsedTimer clock;
    qint64 lastProbe = 0;
    qint64 maxStall = 0;
    qint64 maxStallAfterStart = 0;
    LogsView *view = nullptr;
    QTimer probe;
    probe.setInterval(5);
    long faultsAtProbe = majorFaults();
    double waitAtProbe = runQueueWaitMs();
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const qint64 late = now - lastProbe - 5;
        lastProbe = now;
        const long faults = majorFaults();
        const double wait = runQueueWaitMs();
        // Each stall over the target, to find it again in a profile.
        if (late >= 50) {
            std::printf("stall %lld ms at %.3f s (clock %.3f), major page faults in it: %ld, waiting for a CPU: %.0f ms\n",
                        (long long)late, now / 1000.0, QDateTime::currentMSecsSinceEpoch() / 1000.0,
                        faults - faultsAtProbe, wait - waitAtProbe);
            std::fflush(stdout);
        }
        faultsAtProbe = faults;
        waitAtProbe = wait;
        maxStall = std::max(maxStall, late);
        maxStallAfterStart = std::max(maxStallAfterStart, late);
    });

    QObject::connect(&app, &Application::initialized, &app, [&] {
        view = new LogsView;
        BaseNavigator::push(app.navigator(), view);
        coreController().startLog();
        const QString command = QStringLiteral("{\"cmd\":\"flood\",\"rate\":%1}").arg(rate);
        QCoro::waitFor(coreService().invoke(ActionMethod::message, command, 5000));
        clock.start();
        lastProbe = 0;
        maxStall = 0;
        probe.start();
        std::printf("flood: %d lines/s for %d s, logs page open\n", rate, seconds);
        std::fflush(stdout);
    });

    // Checkpoints: every minute, with the stall of that minute.
    QTimer minute;
    minute.setInterval(60 * 1000);
    int elapsedMin = 0;
    qint64 linesAtLast = 0;
    long faultsAtMinute = majorFaults();
    QObject::connect(&minute, &QTimer::timeout, [&] {
        ++elapsedMin;
        const long faults = majorFaults();
        std::printf("t=%3d min  rss=%7.1f MB  stall(max this minute)=%4lld ms  lines/s=%lld  rows=%d  page updates=%d"
                    "  major faults=%ld\n",
                    elapsedMin, residentMb(), (long long)maxStall, (long long)((lines - linesAtLast) / 60),
                    view ? view->model()->rowCount() : -1, view ? view->updates() : -1, faults - faultsAtMinute);
        std::fflush(stdout);
        faultsAtMinute = faults;
        linesAtLast = lines;
        maxStall = 0;
    });
    QObject::connect(&app, &Application::initialized, &minute, [&minute] { minute.start(); });

    QTimer::singleShot((seconds + 30) * 1000, &qapp, [&] {
        std::printf("done: largest stall %lld ms, rss %.1f MB, lines %lld\n", (long long)maxStallAfterStart, residentMb(),
                    (long long)lines);
        std::fflush(stdout);
        coreController().destroy();
        std::_Exit(0);
    });
    return qapp.exec();
}
