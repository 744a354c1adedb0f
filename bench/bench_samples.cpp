#include "device/UploadBytes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// 100 000 sample pairs take about 5.2 s on the link (400 000 bytes at
// 921600 baud with 12 bits a byte: start, 8 data, odd parity, 2 stop);
// building them must be negligible beside that.
static void BM_BuildSamples100k(benchmark::State& state)
{
    const uint32_t count = 100000;
    const double peakU = 300 * std::sqrt(2.0), peakI = 40 * std::sqrt(2.0);
    std::vector<double> u(count + 1), i(count + 1);
    for (uint32_t k = 0; k <= count; ++k) {
        const double phase = 2 * 3.14159265358979323846 * 50 * k * 0.0001;
        u[k] = 0.9 * peakU * std::sin(phase);
        i[k] = 0.9 * peakI * std::sin(phase - 0.5);
    }
    SampleScale scale;
    scale.PeakValue[0] = peakU;
    scale.PeakValue[1] = peakI;
    scale.AmplitudeCoef[0] = 0.97;
    scale.AmplitudeCoef[1] = 0.95;

    for (auto _ : state) {
        std::vector<uint8_t> bytes = buildSamples(count, u, i, scale);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.SetBytesProcessed(int64_t(state.iterations()) * count * 4);
}
BENCHMARK(BM_BuildSamples100k)->Unit(benchmark::kMicrosecond);
