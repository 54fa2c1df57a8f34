// The whole set-up path of the core's configuration for a large profile:
// the merge with the user's settings and added rules, YAML, scrambling and
// the atomic write of "config.yaml".

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "common/real_config.h"
#include "large_config.h"

namespace {

RealConfigInputs inputs()
{
    RealConfigInputs in;
    in.profile = largeConfig();
    in.profileId = QStringLiteral("data");
    in.userAgent = QStringLiteral("Pellam/v1.0.0 clash-verge Platform/linux");
    in.profilesPath = QStringLiteral("/tmp/profiles");
    for (int i = 0; i < 20; ++i) in.addedRules.append(Rule::create(QStringLiteral("DOMAIN-KEYWORD,kw%1,MATCH").arg(i)));
    in.patch.hosts.insert(QStringLiteral("a.example"), QStringLiteral("1.1.1.1, 2.2.2.2"));
    return in;
}

void BM_MergeRealConfig(benchmark::State &state)
{
    const RealConfigInputs in = inputs();
    for (auto _ : state) benchmark::DoNotOptimize(mergeRealConfig(in));
}
BENCHMARK(BM_MergeRealConfig)->Unit(benchmark::kMillisecond);

void BM_SetupConfigPath(benchmark::State &state)
{
    const RealConfigInputs in = inputs();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.yaml"));
    for (auto _ : state) {
        const yaml::Map merged = mergeRealConfig(in);
        const QString error = writeRealConfig(path, merged);
        if (!error.isEmpty()) state.SkipWithError(error.toStdString().c_str());
    }
}
BENCHMARK(BM_SetupConfigPath)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
