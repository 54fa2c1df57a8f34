// Masking of log lines as the log view shows them.
#include <benchmark/benchmark.h>

#include <QStringList>

#include "common/utils.h"

// Cycles through four line shapes, so a run of n lines holds about a quarter of each, and the same
// n gives the same lines.
static QStringList makeLines(int n)
{
    QStringList lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i) {
        switch (i % 4) {
        case 0: lines.append(QStringLiteral("[DNS] resolve a%1b%2c.node%3.top from cache").arg(i).arg(i * 7).arg(i % 97)); break;
        case 1: lines.append(QStringLiteral("[TCP] 192.168.1.%1:53000 --> 203.0.%2.57:443 match RuleSet(proxy)").arg(i % 250).arg(i % 250)); break;
        case 2: lines.append(QStringLiteral("[UDP] [fe80::%1]:53 --> dns.google:53 using DIRECT").arg(i % 9999, 0, 16)); break;
        default: lines.append(QStringLiteral("[DNS] www.example.org --> 93.184.216.34")); break;
        }
    }
    return lines;
}

static void BM_FilterSensitiveDomains(benchmark::State &state)
{
    // Built once outside the loop, leaving only the filtering timed.
    const QStringList lines = makeLines(int(state.range(0)));
    for (auto _ : state) {
        for (const QString &line : lines) benchmark::DoNotOptimize(utils::filterSensitiveDomains(line));
    }
    // Counts lines, not passes, so the reported rate is lines per second.
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(BM_FilterSensitiveDomains)->Arg(10'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
