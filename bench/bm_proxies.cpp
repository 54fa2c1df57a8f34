// The proxies view with one group of 2,000 proxies: from the groups arriving
// to the first painted card, the longest event-loop stall while scrolling
// from top to bottom, and a latency test of every proxy against the
// stand-in core (total time and longest stall while the results stream in).
// Run offscreen: QT_QPA_PLATFORM=offscreen bin/bm_proxies
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <ctime>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include "common/app_path.h"
#include "core/core_controller.h"
#include "core/core_environment.h"
#include "core/core_service.h"
#include "l10n/app_localizations.h"
#include "providers/derived.h"
#include "state.h"
#include "views/proxies/proxies_tab_view.h"
#include "proxy_actions.h"
#include "views/proxies/proxy_card.h"

namespace {

constexpr int kProxies = 2000;

// With flags the names need the colour emoji font, as real subscriptions
// do: a flag of one of 24 regions each, so scrolling meets flags not drawn
// before.
GroupList bigGroup(int count, bool flags = true)
{
    static const char *const regions[] = {"JP", "US", "HK", "SG", "TW", "KR", "GB", "DE", "FR", "NL", "CA", "AU",
                                          "IN", "BR", "RU", "TR", "AE", "IT", "ES", "SE", "CH", "PL", "AR", "MX"};
    Group g;
    g.name = QStringLiteral("Big");
    g.hidden = false;
    for (int i = 0; i < count; ++i) {
        QString name = QStringLiteral("Node %1").arg(i);
        if (flags) {
            // A flag is the region's two letters as regional indicators.
            const char *region = regions[(i / 7) % std::size(regions)];
            QString flag;
            for (int k = 0; k < 2; ++k) flag += QString::fromUcs4(std::array<char32_t, 1>{char32_t(0x1F1E6 + region[k] - 'A')}.data(), 1);
            name = flag + QLatin1Char(' ') + name;
        }
        g.all.append(Proxy{name, QStringLiteral("Shadowsocks"), std::nullopt});
    }
    return {g};
}

void freshState()
{
    store::Store::instance().flush();
    Config c;
    Profile p;
    p.id = QStringLiteral("data");
    p.label = QStringLiteral("data");
    c.profiles = {p};
    c.currentProfileId = p.id;
    globalState().setConfig(c);
    AppState a;
    a.viewSize = QSizeF(1200, 800);
    globalState().setAppState(a);
}

// Counts paint events that reach proxy cards.
class PaintCounter : public QObject {
public:
    int cards = 0;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && qobject_cast<ProxyCard *>(o)) ++cards;
        return false;
    }
};

// The longest gap between two turns of the event loop while it lives.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            maxNs = std::max(maxNs, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    qint64 maxNs = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last;
};

// Processor time of the calling thread.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Runs the event loop until a card has been painted; false when none came
// within a minute.
bool paintsCard(const PaintCounter &counter)
{
    QElapsedTimer limit;
    limit.start();
    while (counter.cards == 0 && limit.elapsed() < 60000) QCoreApplication::processEvents();
    return counter.cards > 0;
}

void settle(int ms = 50)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The first list of flag names a process shows: the colour emoji font is
// matched and read with the first emoji drawn. From showing the list (its
// groups already there) to its first painted card, after a list without
// emoji has been shown once, so only the emoji's first cost differs:
//   names:0  no emoji (the floor)
//   names:1  flags
// Reading the emoji font on a worker when the groups arrive was tried and
// gained nothing here: what remains is the interface thread's own font
// engine and the flags' pictures. Only a process that has drawn no emoji yet measures it: run each on its
// own, several times (bm_proxies --benchmark_filter=FirstEmoji/names:1).
void BM_ProxiesFirstEmoji(benchmark::State &state)
{
    const int names = int(state.range(0));
    for (auto _ : state) {
        freshState();
        {
            ProxiesTabView plain;
            plain.resize(1200, 800);
            plain.show();
            groupsProvider.notifier().set(bigGroup(kProxies, false));
            PaintCounter counter;
            qApp->installEventFilter(&counter);
            if (!paintsCard(counter)) return state.SkipWithError("no card painted");
            qApp->removeEventFilter(&counter);
            settle();
        }
        const GroupList groups = bigGroup(kProxies, names != 0);
        groupsProvider.notifier().set(groups);
        settle();
        PaintCounter counter;
        qApp->installEventFilter(&counter);
        QElapsedTimer t;
        t.start();
        ProxiesTabView view;
        view.resize(1200, 800);
        view.show();
        if (!paintsCard(counter)) return state.SkipWithError("no card painted");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        qApp->removeEventFilter(&counter);
    }
}
BENCHMARK(BM_ProxiesFirstEmoji)->ArgName("names")->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ProxiesFirstFrame(benchmark::State &state)
{
    const GroupList groups = bigGroup(kProxies, state.range(0) != 0);
    for (auto _ : state) {
        freshState();
        ProxiesTabView view;
        view.resize(1200, 800);
        view.show();
        settle();
        PaintCounter counter;
        qApp->installEventFilter(&counter);
        QElapsedTimer t;
        t.start();
        groupsProvider.notifier().set(groups);
        while (counter.cards == 0) QCoreApplication::processEvents();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        qApp->removeEventFilter(&counter);
    }
}
BENCHMARK(BM_ProxiesFirstFrame)->ArgName("flags")->Arg(0)->Arg(1)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ProxiesScrollStall(benchmark::State &state)
{
    freshState();
    ProxiesTabView view;
    view.resize(1200, 800);
    view.show();
    groupsProvider.notifier().set(bigGroup(kProxies, state.range(0) != 0));
    settle(200);
    ProxyGroupView *page = view.pageFor(QStringLiteral("Big"));
    if (!page) {
        state.SkipWithError("no page");
        return;
    }
    qint64 worst = 0;
    // The same in the interface thread's own processor time: on a busy
    // machine the wall-clock worst is mostly the scheduler's.
    qint64 worstCpu = 0;
    int steps = 0;
    int cards = 0;
    for (auto _ : state) {
        page->setScrollOffset(0);
        settle(20);
        QElapsedTimer total;
        total.start();
        // One wheel notch at a time, each step painted before the next.
        for (int offset = 0; offset <= page->maxScrollOffset(); offset += 120) {
            QElapsedTimer t;
            t.start();
            const qint64 cpu0 = threadCpuNs();
            page->setScrollOffset(offset);
            // Paints what the step exposed, as the event loop would.
            QCoreApplication::processEvents();
            worst = std::max(worst, t.nsecsElapsed());
            worstCpu = std::max(worstCpu, threadCpuNs() - cpu0);
            ++steps;
            cards = std::max(cards, int(page->liveCards().size()));
        }
        state.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
    }
    state.counters["max_stall_ms"] = double(worst) / 1e6;
    state.counters["max_stall_cpu_ms"] = double(worstCpu) / 1e6;
    state.counters["steps"] = steps / double(state.iterations());
    state.counters["cards_built"] = cards;
}
BENCHMARK(BM_ProxiesScrollStall)->ArgName("flags")->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

QByteArray bigProfile(int count)
{
    QByteArray y = "mixed-port: 7890\nproxies:\n";
    for (int i = 0; i < count; ++i)
        y += QStringLiteral("  - {name: \"node %1\", type: ss, server: 127.0.0.1, port: %2}\n").arg(i).arg(1 + i % 1000).toUtf8();
    y += "proxy-groups:\n  - {name: Big, type: select, proxies: [";
    for (int i = 0; i < count; ++i) y += (i ? ", " : "") + QStringLiteral("\"node %1\"").arg(i).toUtf8();
    y += "]}\nrules:\n  - MATCH,Big\n";
    return y;
}

template <class T>
T await(QCoro::Task<T> task)
{
    std::optional<T> out;
    QCoro::connect(std::move(task), qApp, [&out](T v) { out = std::move(v); });
    while (!out) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *out;
}

void BM_LatencyTestStall(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    QDir().mkpath(home);
    CoreEnvironment env = defaultCoreEnvironment();
    env.socketPath = [root = dir.path()] { return root + QStringLiteral("/core.sock"); };
    env.homeDirPath = [home] { return home; };
    env.log = [](const QString &, LogLevel) {};
    coreEnvironment() = env;
    appPath().setHomeDirOverride(home);
    QFile config(home + QStringLiteral("/config.yaml"));
    config.open(QIODevice::WriteOnly);
    config.write(bigProfile(kProxies));
    config.close();

    freshState();
    const QString started = await(coreController().preload());
    if (!started.isEmpty()) {
        state.SkipWithError(started.toUtf8().constData());
        return;
    }
    await(coreController().init(1));
    const QString url = QStringLiteral("http://127.0.0.1:1/generate_204");
    SetupParams params;
    params.testUrl = url;
    const QString setup = await(coreController().setupConfig(params));
    if (!setup.isEmpty()) {
        state.SkipWithError(setup.toUtf8().constData());
        return;
    }
    const Result<QList<Group>> groups =
        await(coreController().getProxiesGroups(url, {}, {}, ProxiesSortType::none));
    if (!groups.data) {
        state.SkipWithError(groups.message.toUtf8().constData());
        return;
    }
    groupsProvider.notifier().set(*groups.data);
    ProxiesTabView view;
    view.resize(1200, 800);
    view.show();
    settle(200);
    QList<Proxy> all;
    for (const Group &g : *groups.data)
        if (g.name == QStringLiteral("Big")) all = g.all;

    qint64 worst = 0;
    for (auto _ : state) {
        delayDataSourceProvider.notifier().set(DelayMap{});
        settle(20);
        StallMeter meter;
        bool done = false;
        QElapsedTimer t;
        t.start();
        QCoro::connect(proxies::delayTest(all, url), qApp, [&done] { done = true; });
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        worst = std::max(worst, meter.maxNs);
    }
    state.counters["max_stall_ms"] = double(worst) / 1e6;
    state.counters["proxies"] = all.size();
    coreController().destroy();
    coreEnvironment() = defaultCoreEnvironment();
}
BENCHMARK(BM_LatencyTestStall)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppLocalizations::loadForSetting(QStringLiteral("en"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
