// Writing a large core configuration: 5,000 proxies, 300 groups and 30,000
// rules as YAML, then scrambled, as the configuration builder does.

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
        const QString text = encryptConfig(yaml::encode(config));
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["scrambled_chars"] = double(bytes);
}
BENCHMARK(BM_EncodeLargeConfig)->Unit(benchmark::kMillisecond);

void BM_EncodeOnly(benchmark::State &state)
{
    const yaml::Map config = largeConfig();
    for (auto _ : state) benchmark::DoNotOptimize(yaml::encode(config));
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
