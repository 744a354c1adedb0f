#include "device/UploadBytes.h"

#include "BenchChecks.h"
#include "InstructionCount.h"
#include "ReferenceWork.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Building must take less than this share of the transfer, in CPU time.
// Absolute: about 5,700 times faster than the line on an idle 8-core
// machine and 5,900 times beside stress-ng --cpu 32 there. Shown; the
// limit that catches a slower build is on instructions (callgrind), which
// the load cannot change: building may execute this many times the
// instructions of the plainest build of the same bytes (every value
// scaled, rounded and written as a little-endian word in a plain loop):
// 1.76 times them; a build twice as costly fails.
constexpr double RequiredSpeedUp = 100.0;
constexpr double InstructionLimitRatio = 2.6;

constexpr uint32_t Count = 100000;

struct Waves {
    std::vector<double> u, i;
    SampleScale scale;
    Waves() : u(Count + 1), i(Count + 1)
    {
        const double peakU = 300 * std::sqrt(2.0), peakI = 40 * std::sqrt(2.0);
        for (uint32_t k = 0; k <= Count; ++k) {
            const double phase = 2 * 3.14159265358979323846 * 50 * k * 0.0001;
            u[k] = 0.9 * peakU * std::sin(phase);
            i[k] = 0.9 * peakI * std::sin(phase - 0.5);
        }
        scale.PeakValue[0] = peakU;
        scale.PeakValue[1] = peakI;
        scale.AmplitudeCoef[0] = 0.97;
        scale.AmplitudeCoef[1] = 0.95;
    }
};

// The plainest build of the same bytes.
std::vector<uint8_t> plainSamples(const Waves& w)
{
    std::vector<uint8_t> bytes(size_t(Count) * 4);
    const double su = 32767.0 / w.scale.PeakValue[0], si = 32767.0 / w.scale.PeakValue[1];
    for (uint32_t k = 0; k < Count; ++k) {
        const auto u = uint16_t(int16_t(std::lround(w.u[k] * su))), i = uint16_t(int16_t(std::lround(w.i[k] * si)));
        bytes[4 * k] = uint8_t(u);
        bytes[4 * k + 1] = uint8_t(u >> 8);
        bytes[4 * k + 2] = uint8_t(i);
        bytes[4 * k + 3] = uint8_t(i >> 8);
    }
    return bytes;
}

} // namespace

KELVARY_INSTRUCTION_CASE(samples)
{
    const Waves w;
    countedPart("reference", [&] {
        std::vector<uint8_t> bytes = plainSamples(w);
        benchmark::DoNotOptimize(bytes.data());
    });
    countedPart("program", [&] {
        std::vector<uint8_t> bytes = buildSamples(Count, w.u, w.i, w.scale);
        benchmark::DoNotOptimize(bytes.data());
    });
}

// 100 000 sample pairs take about 5.2 s on the link (400 000 bytes at
// 921600 baud with 12 bits a byte: start, 8 data, odd parity, 2 stop);
// building them must be negligible beside that.
static void BM_BuildSamples100k(benchmark::State& state)
{
    const uint32_t count = Count;
    const Waves w;
    const std::vector<double>& u = w.u;
    const std::vector<double>& i = w.i;
    const SampleScale& scale = w.scale;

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
    checkInstructionsAgainstReference(state, "build", "samples", "building 100,000 pairs",
                                      "the plainest build of the same bytes", InstructionLimitRatio);
}
BENCHMARK(BM_BuildSamples100k)->Unit(benchmark::kMicrosecond);

KELVARY_BENCHMARK_MAIN()
