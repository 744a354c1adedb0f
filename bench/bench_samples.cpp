#include "device/UploadBytes.h"

#include "BenchChecks.h"
#include "ReferenceWork.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Building must take less than this share of the transfer, in CPU time.
// Absolute: about 5,700 times faster than the line on an idle 8-core
// machine and 5,900 times beside stress-ng --cpu 32 there.
constexpr double RequiredSpeedUp = 100.0;

} // namespace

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

    double builtSeconds = 0.0;
    for (auto _ : state) {
        const double start = processCpuSeconds();
        std::vector<uint8_t> bytes = buildSamples(count, u, i, scale);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
        builtSeconds += processCpuSeconds() - start;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.SetBytesProcessed(int64_t(state.iterations()) * count * 4);

    const double perBuild = builtSeconds / double(state.iterations());
    const double line = transferSeconds(double(count) * 4 + 5);
    checkAgainstLimit(state, "speed_up",
                      "building " + std::to_string(count) + " pairs in " + std::to_string(perBuild * 1e3)
                          + " ms of CPU against " + std::to_string(line * 1e3) + " ms on the line",
                      line / perBuild, "times faster than the line", RequiredSpeedUp, true);
}
BENCHMARK(BM_BuildSamples100k)->Unit(benchmark::kMicrosecond);

KELVARY_BENCHMARK_MAIN()
