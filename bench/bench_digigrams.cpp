#include "waveforms/ComtradeReader.h"
#include "waveforms/PlaybackSeries.h"

#include "BenchChecks.h"
#include "InstructionCount.h"
#include "ReferenceWork.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double Tick = 0.0001;
constexpr double Seconds = 10.0;

// Building is negligible beside the upload, in CPU time (every thread's):
// 600-650 (10 kHz) and 2,900 (1 kHz) times faster than the upload on an
// idle 8-core machine, 590-610 and 1,300-2,200 beside stress-ng --cpu 32
// there. Shown, not checked: beside other builds the CPU time stretched so
// that a build twice as costly came out 72-179 times faster at 10 kHz, on
// either side of the hundred times a check would need, so such a check
// would decide by the load. The limit that catches a slower build is on
// instructions (callgrind), which the load cannot change: building 10 s
// from a recording may execute this many times the instructions of a
// plain sine of as many points written into fresh memory: 161 (10 kHz)
// and 32.5 (1 kHz) times them; a build twice as costly gives 280-310 and
// 60-63 and fails.
constexpr double InstructionLimitRatio10k = 240.0;
constexpr double InstructionLimitRatio1k = 49.0;

PlaybackSettings playbackSettings()
{
    PlaybackSettings settings;
    settings.scale = 0.02;
    settings.skew = 0.0;
    settings.limit = 300.0;
    settings.tick = Tick;
    return settings;
}

// A 10 s recording of a 10 kV line with a fault in the middle: 50 Hz with a
// third harmonic, the amplitude tripled from 4 s on.
std::shared_ptr<const RecordedSeries> recording(double rate)
{
    const size_t count = size_t(Seconds * rate);
    auto times = std::make_shared<std::vector<double>>(count);
    std::vector<double> values(count);
    for (size_t k = 0; k < count; ++k) {
        const double t = double(k) / rate;
        (*times)[k] = t;
        const double w = 2.0 * std::numbers::pi * 50.0 * t;
        values[k] = (t < 4.0 ? 1.0 : 3.0) * 14142.0 * (std::sin(w) + 0.1 * std::sin(3.0 * w));
    }
    return std::make_shared<const RecordedSeries>(std::move(times), 0.0, std::move(values));
}

void countPlayback(double rate)
{
    const auto recorded = recording(rate);
    countedPart("reference", [] { plainCurveSeconds(size_t(Seconds / Tick)); });
    countedPart("program", [&] {
        PlaybackBuild build = buildPlaybackSeries(*recorded, playbackSettings());
        benchmark::DoNotOptimize(build.series.setCurve->data());
    });
}

} // namespace

KELVARY_INSTRUCTION_CASE(playback_10k)
{
    countPlayback(10000);
}

KELVARY_INSTRUCTION_CASE(playback_1k)
{
    countPlayback(1000);
}

// A 10 s channel plays as 100,000 ticks: 100,000 sample pairs of 4 bytes
// take about 5.2 s on the line, and the window rebuilds the series at every
// edit of its scale or shift, so building must be negligible beside that.
// The argument is the recording's sampling rate: one interpolator window per
// recorded sample.
static void BM_PlaybackSeriesOf10s(benchmark::State& state)
{
    const auto recorded = recording(double(state.range(0)));
    const PlaybackSettings settings = playbackSettings();

    double builtSeconds = 0.0;
    size_t points = 0;
    for (auto _ : state) {
        const double start = processCpuSeconds();
        PlaybackBuild build = buildPlaybackSeries(*recorded, settings);
        benchmark::DoNotOptimize(build.series.setCurve->data());
        benchmark::ClobberMemory();
        builtSeconds += processCpuSeconds() - start;
        points = build.series.setPoints();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points));

    const double perBuild = builtSeconds / double(state.iterations());
    const double line = transferSeconds(double(points) * 4 + 5);
    state.counters["ticks"] = double(points);
    state.counters["ms_per_build"] = perBuild * 1e3;
    // The last recorded sample of 1 kHz lies 1 ms before 10 s.
    if (points + 10 < size_t(Seconds / Tick))
        failBenchmarkCheck(state, "the series has " + std::to_string(points) + " points, not 100,000");
    state.counters["speed_up"] = line / perBuild;
    std::printf("building %zu points from %ld Hz in %.3f ms of CPU against %.1f ms of upload: %.0f times faster "
                "than the upload (shown only)\n",
                points, long(state.range(0)), perBuild * 1e3, line * 1e3, line / perBuild);
    const bool tenK = state.range(0) == 10000;
    checkInstructionsAgainstReference(state, "build", tenK ? "playback_10k" : "playback_1k",
                                      "building 10 s from " + std::to_string(state.range(0)) + " Hz",
                                      "a plain sine of 100,000 points into fresh memory",
                                      tenK ? InstructionLimitRatio10k : InstructionLimitRatio1k);
}
BENCHMARK(BM_PlaybackSeriesOf10s)->Arg(10000)->Arg(1000)->Unit(benchmark::kMillisecond);

KELVARY_BENCHMARK_MAIN()
