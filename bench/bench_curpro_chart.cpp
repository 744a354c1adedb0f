#include "curpro/CurProChart.h"
#include "curpro/CurProEnvelope.h"
#include "curpro/CurProParams.h"

#include "BenchApplication.h"
#include "BenchChecks.h"
#include "InstructionCount.h"
#include "ReferenceWork.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every edit of a characteristic redraws the chart at once: the curves
// walked again (shared out over the cores), handed to the chart and the
// chart drawn, within 50 ms on a machine of three cores: within 150 ms of
// CPU time, every thread's. Absolute: 70-74 ms on an idle 8-core machine,
// 65-67 ms beside stress-ng --cpu 32 there.
constexpr double LimitMs = 150.0;

// The limits that catch a slower edit are on instructions (callgrind), which
// the load cannot change, over 40 A (about 40,000 points): the walk may
// execute this many times the instructions of the plainest walk of the same
// currents (three inverse-time curves, the least of them and its band
// written into the kept curves), and handing the curves to the chart and
// drawing it this many times those of the plainest chart of the same
// points (three graphs of a plain QCustomPlot of the same size, on the same
// logarithmic axes). Measured: the walk 3.61 times, the redraw 2.14
// times; either twice as costly fails.
constexpr double WalkLimitRatio = 5.4;
constexpr double RedrawLimitRatio = 3.2;
constexpr double CountedImax = 40.0;

// The span, the characteristics and the chart as an edit meets them.
struct EditSetup {
    CurProParams params;
    TCharList list;
    explicit EditSetup(double imax)
    {
        params.kI = 10;
        params.Imin = 0.1;
        params.Imax = imax;
        for (int type : {0, 2, 5}) {
            TCharRow row = newCharacteristic(type, list);
            row.I = list.empty() ? 1 : list.back().I * 3;
            row.T = 0.5;
            list.push_back(row);
        }
    }
};

void showChart(QCustomPlot& chart)
{
    chart.resize(1200, 700);
    chart.show();
    QApplication::processEvents();
}

// The plainest walk of the same currents into the kept curves.
void plainWalk(const CurProParams& params, CurProCurves& curves)
{
    curves.x.clear();
    curves.line.clear();
    curves.upper.clear();
    curves.lower.clear();
    for (double current = params.Imin; current <= params.Imax; current += ChartStep) {
        double least = params.Tmax;
        for (double pickUp : {1.0, 3.0, 9.0})
            if (current > pickUp)
                least = std::min(least, 0.5 * 0.14 / (std::pow(current / pickUp, 0.02) - 1.0));
        curves.x.push_back(current);
        curves.line.push_back(least);
        curves.upper.push_back(least * 1.1);
        curves.lower.push_back(least * 0.9);
    }
}

// The plainest chart of the curves: three graphs on logarithmic axes.
void plainRedraw(QCustomPlot& chart, const CurProCurves& curves, double timeMax, double currentMax)
{
    const QVector<double> x(curves.x.begin(), curves.x.end());
    const std::vector<double>* ys[] = {&curves.upper, &curves.lower, &curves.line};
    for (int g = 0; g < 3; ++g) {
        if (chart.graphCount() <= g)
            chart.addGraph();
        chart.graph(g)->setData(x, QVector<double>(ys[g]->begin(), ys[g]->end()), true);
    }
    for (QCPAxis* axis : {chart.xAxis, chart.yAxis}) {
        axis->setScaleType(QCPAxis::stLogarithmic);
        axis->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
    }
    chart.yAxis->setRange(0.01, timeMax);
    chart.xAxis->setRange(0.1, currentMax);
    chart.replot(QCustomPlot::rpImmediateRefresh);
}

} // namespace

// An edit over 40 A: the walk and the redraw, each beside its plainest
// reference.
KELVARY_INSTRUCTION_CASE(edit)
{
    application();
    const EditSetup setup(CountedImax);
    CurProChart chart;
    showChart(chart);
    chart.setRanges(0.01, setup.params.Tmax, 0.1, setup.params.Imax);
    CurProCurves curves, plain;
    makeChartCurves(setup.list, setup.params, curves);
    chart.setCurves(curves.x, curves.line, curves.upper, curves.lower);
    chart.replot(QCustomPlot::rpImmediateRefresh);
    QCustomPlot plainChart;
    showChart(plainChart);
    plainWalk(setup.params, plain);
    plainRedraw(plainChart, plain, setup.params.Tmax, setup.params.Imax);
    countedPart("walk_reference", [&] { plainWalk(setup.params, plain); });
    countedPart("walk", [&] { makeChartCurves(setup.list, setup.params, curves); });
    countedPart("redraw_reference", [&] { plainRedraw(plainChart, curves, setup.params.Tmax, setup.params.Imax); });
    countedPart("redraw", [&] {
        chart.setCurves(curves.x, curves.line, curves.upper, curves.lower);
        chart.replot(QCustomPlot::rpImmediateRefresh);
    });
}

// The widest span: 400 A (40 A at a ratio of 10) in 0.001 A steps, three
// characteristics of different types, the band on both sides of each step;
// the walk and the chart's redraw as an edit makes them, on a chart of the
// window's size.
static void BM_ChartRedrawOver400Amperes(benchmark::State& state)
{
    application();
    const EditSetup setup(400);
    const CurProParams& params = setup.params;
    const TCharList& list = setup.list;
    CurProChart chart;
    showChart(chart);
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
    checkInstructionsAgainstReference(state, "walk", "edit", "the walk over 40 A",
                                      "the plainest walk of the same currents", WalkLimitRatio, "walk",
                                      "walk_reference");
    checkInstructionsAgainstReference(state, "redraw", "edit", "the chart's redraw over 40 A",
                                      "the plainest chart of the same points", RedrawLimitRatio, "redraw",
                                      "redraw_reference");
}
BENCHMARK(BM_ChartRedrawOver400Amperes)->Unit(benchmark::kMillisecond)->Iterations(5);

KELVARY_BENCHMARK_MAIN()
