// A large subscription profile on the sign-in road: 30,000 proxies in five
// groups and about 976,000 rules (about 52 MB), served by the stand-in panel
// at its subscribe address. The application (root view, managers,
// controller) runs against the stand-in core; the forced subscription check
// of a sign-in downloads, stores, applies and tests the delay of every node,
// then the proxies page is shown.
//
// Reports the resident memory settled after the road and its peak, the
// longest gap between two turns of the event loop from the download's start
// to the proxies page shown (the lateness of a 5 ms probe timer), and the
// process's CPU time (every thread of it). And how the core's silence watch
// saw the busy core: the longest time a call waited while the core sent
// nothing (sampled with the probe timer), the cheap questions it was asked
// and how long their answers took, and whether it was ever taken for frozen.
//
//   large-profile [PROXIES=30000] [RULES=976000]
// DOVRIN_BENCH_STACKS=1 prints the window thread's stack every 20 ms while
// it is late (to stderr): what a long gap is made of. A thread that waits
// for the processor is not interrupted, so a gap with no stack is one the
// scheduler made.
// The stand-ins are taken from beside this program (build/bin). Run it
// offscreen: QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <qcoro/qcorotask.h>

#include "app_under_load.h"
#include "controller.h"
#include "core/core_service.h"
#include "providers/app.h"
#include "providers/config.h"
#include "subscription_check.h"
#include "views/proxies/proxies_tab_view.h"
#include "widgets/page_stack.h"

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The shape of a large airport profile: every node in a selector and an
// automatic group, the rest split among three regions; the rules name the
// groups. Every server is the panel's own port, so a delay test connects.
bool writeProfile(const QString &path, int proxyCount, int ruleCount, quint16 serverPort)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray out;
    out.reserve(1 << 20);
    const auto flush = [&] {
        f.write(out);
        out.clear();
    };
    out += "mixed-port: 7890\nallow-lan: false\nmode: rule\nlog-level: info\n";
    out += "proxies:\n";
    const auto name = [](int i) { return QByteArray("🇭🇰 香港 ") + QByteArray::number(i).rightJustified(5, '0'); };
    for (int i = 0; i < proxyCount; ++i) {
        out += "  - {name: '" + name(i) + "', type: vmess, server: 127.0.0.1, port: " + QByteArray::number(serverPort) +
               ", uuid: b831381d-6324-4d53-ad4f-8cda48b30811, alterId: 0, cipher: auto, udp: true, tls: true, "
               "skip-cert-verify: true, network: ws, ws-opts: {path: /ws" +
               QByteArray::number(i) + ", headers: {Host: cdn" + QByteArray::number(i % 97) + ".example.com}}}\n";
        if (out.size() > (1 << 20)) flush();
    }
    const QByteArrayList groups = {"节点选择", "自动选择", "亚洲节点", "美洲节点", "欧洲节点"};
    out += "proxy-groups:\n";
    for (int g = 0; g < groups.size(); ++g) {
        out += "  - name: " + groups[g] + "\n    type: " + (g == 1 ? "url-test" : "select") +
               "\n    url: http://www.gstatic.com/generate_204\n    interval: 300\n    proxies:\n";
        if (g == 0) out += "      - 自动选择\n      - DIRECT\n";
        for (int i = 0; i < proxyCount; ++i) {
            if (g >= 2 && i % 3 != g - 2) continue;
            out += "      - '" + name(i) + "'\n";
            if (out.size() > (1 << 20)) flush();
        }
    }
    out += "rules:\n";
    static const char *kinds[] = {"DOMAIN-SUFFIX", "DOMAIN", "DOMAIN-KEYWORD", "IP-CIDR"};
    for (int r = 0; r < ruleCount - 1; ++r) {
        const int kind = r % 4;
        const QByteArray target = r % 5 == 0 ? QByteArray("DIRECT") : groups[r % 5];
        out += "  - ";
        out += kinds[kind];
        out += ',';
        if (kind == 3)
            out += "10." + QByteArray::number((r >> 16) & 255) + '.' + QByteArray::number((r >> 8) & 255) + '.' +
                   QByteArray::number(r & 255) + "/32";
        else
            out += "site" + QByteArray::number(r) + ".example.com";
        out += ',' + target;
        if (kind == 3) out += ",no-resolve";
        out += '\n';
        if (out.size() > (1 << 20)) flush();
    }
    out += "  - MATCH,节点选择\n";
    flush();
    return f.error() == QFile::NoError;
}

// DOVRIN_BENCH_STACKS=1: while the window's thread is late by more than
// 60 ms, a watcher interrupts it every 20 ms and prints its stack
// (file+offset, symbol when exported), to see what a long gap is made of.
std::atomic<qint64> g_lastTurnMs{0};

qint64 monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void printStack(int)
{
    void *frames[48];
    const int n = backtrace(frames, 48);
    char line[512];
    int len = std::snprintf(line, sizeof line, "  stack at +%lld ms late:\n",
                            (long long)(monotonicMs() - g_lastTurnMs.load()));
    write(STDERR_FILENO, line, len);
    for (int i = 2; i < n; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) && info.dli_fname) {
            len = std::snprintf(line, sizeof line, "    %s+0x%lx %s\n", info.dli_fname,
                                (unsigned long)((char *)frames[i] - (char *)info.dli_fbase),
                                info.dli_sname ? info.dli_sname : "");
        } else {
            len = std::snprintf(line, sizeof line, "    %p\n", frames[i]);
        }
        write(STDERR_FILENO, line, len);
    }
}

void watchStacks(pthread_t window)
{
    void *warm[4];
    backtrace(warm, 4); // loads the unwinder outside the signal handler
    std::signal(SIGPROF, printStack);
    std::thread([window] {
        for (;;) {
            usleep(20000);
            if (monotonicMs() - g_lastTurnMs.load() > 60) pthread_kill(window, SIGPROF);
        }
    }).detach();
}

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication qapp(argc, argv);
    const int proxyCount = argc > 1 ? QByteArray(argv[1]).toInt() : 30000;
    const int ruleCount = argc > 2 ? QByteArray(argv[2]).toInt() : 976000;
    QTemporaryDir home;
    const QString toolDir = QCoreApplication::applicationDirPath();

    // The panel first: its port is every node's server.
    QProcess panel;
    panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString profilePath = QDir(home.path()).filePath(QStringLiteral("subscription.yaml"));
    {
        QFile(profilePath).open(QIODevice::WriteOnly);
    }
    quint16 port = 0;
    {
        // The port is not known before the panel listens: a first panel
        // tells a free one, the real one listens on it with the profile.
        QProcess probe;
        probe.start(toolDir + QStringLiteral("/panel-standin"), {});
        if (!probe.waitForReadyRead(30000)) return 1;
        port = quint16(probe.readLine().trimmed().toUInt());
        probe.kill();
        probe.waitForFinished();
    }
    if (!writeProfile(profilePath, proxyCount, ruleCount, port)) return 1;
    std::printf("profile: %d proxies, %d rules, %.1f MB\n", proxyCount, ruleCount,
                QFileInfo(profilePath).size() / 1048576.0);
    panel.start(toolDir + QStringLiteral("/panel-standin"),
                {QStringLiteral("--port"), QString::number(port), QStringLiteral("--profile-file"), profilePath});
    if (!panel.waitForReadyRead(30000)) return 1;
    panel.readLine();
    const QString url = QStringLiteral("http://127.0.0.1:%1/sub/sub-token").arg(port);

    const std::unique_ptr<Application> shown = bench::showApplication(home.path());
    Application &app = *shown;

    QElapsedTimer clock;
    qint64 lastProbe = 0;
    qint64 longestGap = 0;
    qint64 longestAt = 0;
    bool measuring = false;
    // The silence watch, seen from outside: the core's output mark sampled
    // at every turn while a call waits.
    quint64 heardMark = 0;
    qint64 silentFrom = -1;
    qint64 longestSilence = 0;
    double longestSilenceAt = 0;
    QList<qint64> checkAnswers;
    int frozen = 0;
    QObject::connect(&coreService(), &CoreService::checkAnswered, &qapp, [&](qint64 ms) {
        checkAnswers.append(ms);
        std::printf("  core asked the cheap question at %.2f s: answered in %lld ms\n", clock.elapsed() / 1000.0,
                    (long long)ms);
    });
    QObject::connect(&coreService(), &CoreService::stoppedAnswering, &qapp, [&](qint64 ms) {
        ++frozen;
        std::printf("  core taken for frozen at %.2f s after %lld ms of silence\n", clock.elapsed() / 1000.0,
                    (long long)ms);
    });
    const auto watchSilence = [&](qint64 now) {
        const bool waiting = coreService().pendingCount() > 0;
        if (!waiting || coreService().heardSince(heardMark)) {
            heardMark = coreService().outputMark();
            silentFrom = waiting ? now : -1;
            return;
        }
        if (silentFrom < 0) silentFrom = now;
        if (now - silentFrom > longestSilence) {
            longestSilence = now - silentFrom;
            longestSilenceAt = now / 1000.0;
        }
    };
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        g_lastTurnMs = monotonicMs();
        const qint64 now = clock.elapsed();
        const qint64 gap = now - lastProbe - 5;
        lastProbe = now;
        if (!measuring) return;
        watchSilence(now);
        if (gap >= 100) std::printf("  gap %lld ms at %.2f s\n", (long long)gap, now / 1000.0);
        if (gap > longestGap) {
            longestGap = gap;
            longestAt = now;
        }
    });

    const double rssBefore = bench::statusMb("VmRSS:");
    double cpuAtStart = 0;
    QPointer<ProxiesTabView> page;
    std::unique_ptr<SubscriptionCheck> check;

    const auto finish = [&] {
        measuring = false;
        const double shownAt = clock.elapsed() / 1000.0;
        std::printf("proxies page shown at %.2f s\n", shownAt);
        std::fflush(stdout);
        // Settled: what stays once the work and its clean-up are over.
        QTimer::singleShot(5000, &qapp, [&, shownAt] {
            const double cpu = cpuSeconds() - cpuAtStart;
            std::printf("\nlarge profile road (%d proxies, %d rules)\n", proxyCount, ruleCount);
            std::printf("  rss before          %8.1f MB\n", rssBefore);
            std::printf("  rss settled         %8.1f MB\n", bench::statusMb("VmRSS:"));
            std::printf("  rss peak            %8.1f MB\n", bench::statusMb("VmHWM:"));
            std::printf("  longest loop gap    %8lld ms (at %.2f s)\n", (long long)longestGap, longestAt / 1000.0);
            std::printf("  road to page shown  %8.2f s\n", shownAt);
            std::printf("  app cpu time        %8.2f s\n", cpu);
            std::sort(checkAnswers.begin(), checkAnswers.end());
            std::printf("  longest core silence with a call waiting %lld ms (at %.2f s)\n", (long long)longestSilence,
                        longestSilenceAt);
            std::printf("  cheap questions asked %lld, answered in %lld..%lld ms (median %lld)\n",
                        (long long)checkAnswers.size(), (long long)(checkAnswers.isEmpty() ? 0 : checkAnswers.first()),
                        (long long)(checkAnswers.isEmpty() ? 0 : checkAnswers.last()),
                        (long long)(checkAnswers.isEmpty() ? 0 : checkAnswers[checkAnswers.size() / 2]));
            std::printf("  core taken for frozen %d times\n", frozen);
            std::fflush(stdout);
            panel.kill();
            panel.waitForFinished();
            std::_Exit(0);
        });
    };

    // The page counts as shown when its current group's list has painted.
    struct PaintWatch : QObject {
        std::function<bool(QObject *)> match;
        std::function<void()> done;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && done && match(o)) {
                auto d = std::exchange(done, {});
                QTimer::singleShot(0, this, d);
            }
            return false;
        }
    } watch;

    QObject::connect(&app, &Application::initialized, &app, [&] {
        AppController &controller = *globalState().appController();
        SubscriptionCheck::Hooks hooks = SubscriptionCheck::fromController(controller);
        hooks.hasToken = [] { return true; };
        hooks.fetchSubscribeInfo = [url]() -> QCoro::Task<Result<SubscribeInfo>> {
            SubscribeInfo info;
            info.plan.id = 1;
            info.expiredAt = 4102444800;
            info.subscribeUrl = url;
            co_return Result<SubscribeInfo>::success(info);
        };
        hooks.report = [](QString text) { std::printf("told: %s\n", qPrintable(text)); };
        const auto test = hooks.delayTest;
        hooks.delayTest = [&, test](QList<Proxy> list, std::optional<QString> testUrl) -> QCoro::Task<Result<Unit>> {
            std::printf("delay test of %lld nodes from %.2f s\n", (long long)list.size(), clock.elapsed() / 1000.0);
            std::fflush(stdout);
            const Result<Unit> r = co_await test(std::move(list), std::move(testUrl));
            std::printf("delay test done at %.2f s\n", clock.elapsed() / 1000.0);
            page = new ProxiesTabView;
            watch.match = [&](QObject *o) {
                return page && page->currentPage() && o == page->currentPage();
            };
            watch.done = finish;
            qapp.installEventFilter(&watch);
            BaseNavigator::push(app.navigator(), page.data());
            co_return r;
        };
        check = std::make_unique<SubscriptionCheck>(hooks);
        cpuAtStart = cpuSeconds();
        clock.start();
        lastProbe = 0;
        measuring = true;
        probe.start();
        g_lastTurnMs = monotonicMs();
        if (qEnvironmentVariableIsSet("DOVRIN_BENCH_STACKS")) watchStacks(pthread_self());
        std::printf("sign-in road from %s\n", qPrintable(url));
        std::fflush(stdout);
        check->run(true);
    });

    QTimer::singleShot(600 * 1000, &qapp, [&] {
        std::printf("gave up after 600 s\n");
        std::_Exit(1);
    });
    return qapp.exec();
}
