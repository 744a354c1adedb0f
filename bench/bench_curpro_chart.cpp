#include "curpro/CurProEnvelope.h"
#include "curpro/CurProParams.h"

#include "BenchChecks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

// Every edit of a characteristic redraws the chart at once, on the main
// thread, so the widest span the module offers must redraw within a second.
constexpr double LimitSeconds = 1.0;

} // namespace

// The widest span: 400 A (40 A at a ratio of 10) in 0.001 A steps, three
// characteristics of different types, the band on both sides of each step.
static void BM_ChartCurvesOver400Amperes(benchmark::State& state)
{
    CurProParams params;
    params.kI = 10;
    params.Imin = 0.1;
    params.Imax = 400;
    TCharList list;
    for (int type : {0, 2, 5}) {
        TCharRow row = newCharacteristic(type, list);
        row.I = list.empty() ? 1 : list.back().I * 3;
        row.T = 0.5;
        list.push_back(row);
    }
    double seconds = 0.0;
    size_t points = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const CurProCurves curves = makeChartCurves(list, params);
        benchmark::DoNotOptimize(curves.line.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        points = curves.x.size();
    }
    const double perRedraw = seconds / double(state.iterations());
    state.counters["ms_per_redraw"] = perRedraw * 1e3;
    state.counters["points"] = double(points);
    if (points < 390000)
        failBenchmarkCheck(state, "the walk gave " + std::to_string(points) + " points, not the whole span");
    if (perRedraw >= LimitSeconds)
        failBenchmarkCheck(state, "the curves take " + std::to_string(perRedraw * 1e3) + " ms, not under "
                                      + std::to_string(LimitSeconds * 1e3) + " ms");
}
BENCHMARK(BM_ChartCurvesOver400Amperes)->Unit(benchmark::kMillisecond)->Iterations(3);

KELVARY_BENCHMARK_MAIN()
