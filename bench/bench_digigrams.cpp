#include "waveforms/ComtradeReader.h"
#include "waveforms/PlaybackSeries.h"

#include "BenchChecks.h"
#include "ReferenceWork.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double Tick = 0.0001;
constexpr double Seconds = 10.0;

// Building must take less than this share of the upload, in CPU time
// (every thread's). Absolute: 600-650 (10 kHz) and 2,900 (1 kHz) times
// faster than the upload on an idle 8-core machine, 590-610 and 1,300-2,200
// beside stress-ng --cpu 32 there.
constexpr double RequiredSpeedUp = 100.0;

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

} // namespace

// A 10 s channel plays as 100,000 ticks: 100,000 sample pairs of 4 bytes
// take about 5.2 s on the line, and the window rebuilds the series at every
// edit of its scale or shift, so building must be negligible beside that.
// The argument is the recording's sampling rate: one interpolator window per
// recorded sample.
static void BM_PlaybackSeriesOf10s(benchmark::State& state)
{
    const auto recorded = recording(double(state.range(0)));
    PlaybackSettings settings;
    settings.scale = 0.02;
    settings.skew = 0.0;
    settings.limit = 300.0;
    settings.tick = Tick;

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
    else
        checkAgainstLimit(state, "speed_up",
                          "building " + std::to_string(points) + " points from " + std::to_string(state.range(0))
                              + " Hz in " + std::to_string(perBuild * 1e3) + " ms of CPU against "
                              + std::to_string(line * 1e3) + " ms of upload",
                          line / perBuild, "times faster than the upload", RequiredSpeedUp, true);
}
BENCHMARK(BM_PlaybackSeriesOf10s)->Arg(10000)->Arg(1000)->Unit(benchmark::kMillisecond);

KELVARY_BENCHMARK_MAIN()
