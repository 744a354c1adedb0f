#include "curpro/CurProChart.h"
#include "curpro/CurProEnvelope.h"
#include "curpro/CurProParams.h"

#include "BenchApplication.h"
#include "BenchChecks.h"
#include "ReferenceWork.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <string>

namespace {

// Every edit of a characteristic redraws the chart at once: the curves
// walked again (shared out over the cores), handed to the chart and the
// chart drawn, within 50 ms on a machine of three cores: within 150 ms of
// CPU time, every thread's. Absolute: 70-74 ms on an idle 8-core machine,
// 65-67 ms beside stress-ng --cpu 32 there.
constexpr double LimitMs = 150.0;

} // namespace

// The widest span: 400 A (40 A at a ratio of 10) in 0.001 A steps, three
// characteristics of different types, the band on both sides of each step;
// the walk and the chart's redraw as an edit makes them, on a chart of the
// window's size.
static void BM_ChartRedrawOver400Amperes(benchmark::State& state)
{
    application();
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
    CurProChart chart;
    chart.resize(1200, 700);
    chart.show();
    chart.setRanges(0.01, params.Tmax, 0.1, params.Imax);
    QApplication::processEvents();
    double seconds = 0.0, walkSeconds = 0.0;
    size_t points = 0;
    CurProCurves curves; // kept from edit to edit, as the window keeps it
    // The window draws the chart when it opens: an edit finds it drawn.
    makeChartCurves(list, params, curves);
    chart.setCurves(curves.x, curves.line, curves.upper, curves.lower);
    chart.replot(QCustomPlot::rpImmediateRefresh);
    QApplication::processEvents();
    for (auto _ : state) {
        const double start = processCpuSeconds();
        makeChartCurves(list, params, curves);
        walkSeconds += processCpuSeconds() - start;
        chart.setCurves(curves.x, curves.line, curves.upper, curves.lower);
        chart.replot(QCustomPlot::rpImmediateRefresh);
        seconds += processCpuSeconds() - start;
        points = curves.x.size();
        QApplication::processEvents(); // the chart's own queued redraw, outside the figure
    }
    const double perRedraw = seconds / double(state.iterations());
    state.counters["cpu_ms_per_walk"] = walkSeconds / double(state.iterations()) * 1e3;
    state.counters["points"] = double(points);
    std::printf("current-protection edit over 400 A: of its CPU the walk %.1f ms\n",
                walkSeconds / double(state.iterations()) * 1e3);
    if (points < 390000)
        failBenchmarkCheck(state, "the walk gave " + std::to_string(points) + " points, not the whole span");
    checkAgainstLimit(state, "cpu_ms_per_redraw", "an edit redrawing the chart over 400 A", perRedraw * 1e3,
                      "ms of CPU", LimitMs);
}
BENCHMARK(BM_ChartRedrawOver400Amperes)->Unit(benchmark::kMillisecond)->Iterations(5);

KELVARY_BENCHMARK_MAIN()
