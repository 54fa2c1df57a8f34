// Round trips over the core socket against the stand-in core, and group
// building and delay sorting for a large profile.
#include <QCoreApplication>
#include <QJsonArray>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/core_environment.h"
#include "core/core_groups.h"
#include "core/core_service.h"

namespace {

// Proxies, groups and GLOBAL share one flat object keyed by name. The member count is an integer
// division: 5000 proxies in 300 groups give 16 each. proxyCount must be at least groupCount, or
// the last group has no first member to select.
QJsonObject largeProxies(int proxyCount, int groupCount)
{
    QJsonObject out;
    QJsonArray globalAll;
    for (int g = 0; g < groupCount; ++g) {
        QJsonArray members;
        // Each group holds a slice of the proxies plus the next group, so
        // delay sorting has chains to resolve.
        for (int i = 0; i < proxyCount / groupCount; ++i)
            members.append(QStringLiteral("proxy-%1").arg((g * 17 + i * 31) % proxyCount));
        // Links only point forward, so the chain cannot loop; it ends at the last group, which
        // holds proxies alone.
        if (g + 1 < groupCount) members.append(QStringLiteral("group-%1").arg(g + 1));
        const QString name = QStringLiteral("group-%1").arg(g);
        out.insert(name, QJsonObject{{"name", name},
                                     {"type", g % 3 == 0 ? "URLTest" : "Selector"},
                                     {"all", members},
                                     {"now", members.first()}});
        globalAll.append(name);
    }
    for (int i = 0; i < proxyCount; ++i) {
        const QString name = QStringLiteral("proxy-%1").arg(i);
        out.insert(name, QJsonObject{{"name", name}, {"type", "Shadowsocks"}});
        globalAll.append(name);
    }
    // QJsonObject sorts its keys, so this array is what keeps an order: the groups first, then the
    // proxies.
    out.insert("GLOBAL", QJsonObject{{"name", "GLOBAL"}, {"type", "Selector"}, {"all", globalAll}});
    return out;
}

DelayMap largeDelays(int proxyCount)
{
    DelayMap delays;
    // The same URL must be passed to buildGroups, since the delays are filed under it.
    auto &table = delays[QStringLiteral("https://test/204")];
    for (int i = 0; i < proxyCount; ++i) {
        // Spreads values over -50 to 549, so negative delays occur too: i = 1 gives 7919 % 600 -
        // 50 = 69. Each eleventh proxy, starting with 0, gets an empty entry instead.
        const int v = (i * 7919) % 600 - 50;
        table.insert(QStringLiteral("proxy-%1").arg(i), i % 11 == 0 ? std::nullopt : std::optional<int>(v));
    }
    return delays;
}

// Both inputs are built before the loop, so the time covers buildGroups alone; the argument is the
// sort type cast to int.
void BM_BuildGroups(benchmark::State &state)
{
    const QJsonObject proxies = largeProxies(5000, 300);
    const DelayMap delays = largeDelays(5000);
    const auto sort = ProxiesSortType(state.range(0));
    for (auto _ : state) {
        auto groups = buildGroups(proxies, QStringLiteral("https://test/204"), delays, {}, sort);
        benchmark::DoNotOptimize(groups);
    }
}
BENCHMARK(BM_BuildGroups)->Arg(int(ProxiesSortType::none))->Arg(int(ProxiesSortType::delay))
    ->Arg(int(ProxiesSortType::name))->Unit(benchmark::kMillisecond);

void BM_SocketRoundTrip(benchmark::State &state)
{
    QTemporaryDir dir;
    CoreEnvironment env = defaultCoreEnvironment();
    const QString socket = dir.path() + QStringLiteral("/core.sock");
    // The socket lives in the temporary folder, so runs do not share one. The environment is
    // replaced before the service is created.
    env.socketPath = [socket] { return socket; };
    env.log = [](const QString &, LogLevel) {};
    coreEnvironment() = env;
    CoreService service;
    std::optional<QString> started;
    // The lambda captures nothing and takes references as parameters: those are kept in the
    // coroutine frame, while captures would die with the temporary lambda at the first suspension.
    [](CoreService &s, std::optional<QString> &out) -> QCoro::Task<> { out = co_await s.start(); }(service, started);
    while (!started) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // An empty string means the start succeeded; other text is the error, reported as the reason
    // for skipping.
    if (!started->isEmpty()) {
        state.SkipWithError(started->toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        bool done = false;
        [](CoreService &s, bool &flag) -> QCoro::Task<> {
            co_await s.isInit();
            flag = true;
        }(service, done);
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    state.SetItemsProcessed(state.iterations());
    service.destroy();
}
BENCHMARK(BM_SocketRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The event loop that the socket benchmark turns needs an application object first.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
