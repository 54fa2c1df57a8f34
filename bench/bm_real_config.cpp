// The whole set-up path of the core's configuration for a large profile:
// the merge with the user's settings and added rules, YAML, scrambling and
// the atomic write of "config.yaml", beside its floor.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <vector>

#include "common/file_write.h"
#include "common/real_config.h"
#include "common/yaml_writer.h"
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

// The floor: Base64 of the same YAML bytes and the atomic write of the
// result, nothing else. Printed in the path's row as floor_ms and x_floor.
double floorMs(const QString &path, const QByteArray &yamlBytes)
{
    std::vector<double> runs;
    for (int i = 0; i < 7; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const QByteArray base64 = yamlBytes.toBase64();
        const QString error = writeFileAtomically(path, base64);
        benchmark::DoNotOptimize(error);
        runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void BM_SetupConfigPath(benchmark::State &state)
{
    const RealConfigInputs in = inputs();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.yaml"));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const yaml::Map merged = mergeRealConfig(in);
        const QString error = writeRealConfig(path, merged);
        if (!error.isEmpty()) state.SkipWithError(error.toStdString().c_str());
    }
    const double pathMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double floor = floorMs(dir.filePath(QStringLiteral("floor.yaml")), yaml::encodeUtf8(mergeRealConfig(in)));
    state.counters["floor_ms"] = floor;
    state.counters["x_floor"] = pathMs / floor;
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
