// The state layer under the core's pace: log events through the log
// container with one subscriber, and the groups shown for the mode
// recomputed when the core reports its groups.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "providers/derived.h"
#include "state.h"

static void resetState()
{
    store::Store::instance().flush();
    globalState().setConfig(Config{});
    globalState().setAppState(AppState{});
}

// 10,000 events, as a busy core sends in a second.
static void BM_LogEvents(benchmark::State &state)
{
    resetState();
    QObject view;
    qint64 seen = 0;
    logsProvider.listen(&view, [&seen](const LogList &) { ++seen; });
    const Log line{LogLevel::info, QStringLiteral("[TCP] 192.168.1.2:53000 --> example.org:443 match Match using Proxy"),
                   QStringLiteral("2024-05-01 08:09:10")};
    const int events = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < events; ++i) logsProvider.notifier().addLog(line);
    }
    benchmark::DoNotOptimize(seen);
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_LogEvents)->Arg(10'000)->Unit(benchmark::kMillisecond);

static GroupList makeGroups(int count, int proxiesPerGroup, int round)
{
    GroupList groups;
    for (int g = 0; g < count; ++g) {
        Group group;
        group.name = QStringLiteral("group-%1").arg(g);
        group.hidden = false;
        for (int p = 0; p < proxiesPerGroup; ++p)
            group.all.append(Proxy{QStringLiteral("node-%1").arg(p), QStringLiteral("Shadowsocks"), std::nullopt});
        group.now = group.all[round % proxiesPerGroup].name;
        groups.append(group);
    }
    return groups;
}

// The core's choices change every round; the shown groups do not, so the
// tray and the proxies page hear nothing.
static void BM_GroupsRecompute(benchmark::State &state)
{
    resetState();
    QObject view;
    qint64 seen = 0;
    currentGroupsStateProvider.listen(&view, [&seen](const GroupsState &) { ++seen; });
    const int count = int(state.range(0));
    const GroupList a = makeGroups(count, 50, 0), b = makeGroups(count, 50, 1);
    bool flip = false;
    for (auto _ : state) {
        groupsProvider.set((flip = !flip) ? a : b);
    }
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_GroupsRecompute)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
