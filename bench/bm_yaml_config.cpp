// Writing a large core configuration: 5,000 proxies, 300 groups and 30,000
// rules as YAML, scrambled as it is written, as the configuration builder does.

#include <benchmark/benchmark.h>

#include "common/config_scrambler.h"
#include "common/yaml_writer.h"
#include "large_config.h"
#include "models/clash_config.h"

namespace {

void BM_EncodeLargeConfig(benchmark::State &state)
{
    const yaml::Map config = largeConfig();
    qint64 bytes = 0;
    for (auto _ : state) {
        ConfigScrambler scrambler;
        yaml::encodeTo(config, [&scrambler](QByteArrayView piece) { scrambler.add(piece); });
        const QByteArray scrambled = scrambler.finish();
        bytes = scrambled.size();
        benchmark::DoNotOptimize(scrambled);
    }
    state.counters["scrambled_chars"] = double(bytes);
}
BENCHMARK(BM_EncodeLargeConfig)->Unit(benchmark::kMillisecond);

void BM_EncodeOnly(benchmark::State &state)
{
    const yaml::Map config = largeConfig();
    for (auto _ : state) benchmark::DoNotOptimize(yaml::encodeUtf8(config));
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
