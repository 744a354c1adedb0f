#include "waveforms/HarmonicSynthesis.h"
#include "waveforms/TFormHarmonic.h"
#include "waveforms/WaveformChart.h"

#include "BenchChecks.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

// The longest test time the window takes, at the tick of a test set without
// a time correction: 10,000,000 points per curve.
constexpr double LongestTestTime = 1000.0;
constexpr double Tick = 0.0001;

// Every change of a component rebuilds both channels on the main thread.
constexpr double RebuildLimitSeconds = 1.0;
// A zoom or a drag redraws the chart at once.
constexpr double RedrawLimitMs = 50.0;
constexpr double RedrawGrowthLimit = 3.0;
// What the window may hold above its idle size with both channels built.
constexpr double MemoryLimitMb = 400.0;

// Five components each: a fundamental with a decay, harmonics, a
// fractional order and a growing offset.
HarmonicChannel voltage()
{
    return {100.0, 50.0, 300.0,
            {THarmonic{true, 100, 1, 0, 0.2}, THarmonic{true, 20, 3, 30, 0}, THarmonic{true, 10, 5, 60, 0},
             THarmonic{true, 5, 2.5, 0, 0.01}, THarmonic{true, 15, 0, 90, -0.001}}};
}

HarmonicChannel current()
{
    return {5.0, 50.0, 40.0,
            {THarmonic{true, 100, 1, -30, 0}, THarmonic{true, 40, 2, 0, 0.5}, THarmonic{true, 10, 7, 45, 0},
             THarmonic{true, 8, 11, 0, 0}, THarmonic{true, 50, 0, 90, 0.05}}};
}

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_harmonics";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        if (qgetenv("QT_QPA_PLATFORM").isEmpty())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv); // lives for the whole program
    }
    return *qobject_cast<QApplication*>(QApplication::instance());
}

double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    size_t size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A chart of a channel as the window shows it: the set curve and every
// component curve, at the size of a large window.
std::unique_ptr<WaveformChart> showChannel(const ChannelSeries& s, bool withComponents)
{
    auto chart = std::make_unique<WaveformChart>();
    chart->resize(1600, 900);
    chart->show();
    chart->addCurve(s.setSource(), Qt::blue);
    if (withComponents)
        for (const auto& component : s.components)
            chart->addCurve(component, QColor(0x80, 0, 0));
    chart->showAll();
    return chart;
}

// The median of several redraws, so one redraw that another process
// delayed does not decide the figure.
double redrawMs(WaveformChart& chart, int times)
{
    chart.replot(QCustomPlot::rpImmediateRefresh);
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        const auto start = std::chrono::steady_clock::now();
        chart.replot(QCustomPlot::rpImmediateRefresh);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(ms.begin(), ms.begin() + times / 2, ms.end());
    return ms[size_t(times / 2)];
}

} // namespace

// The window itself, idle and then with both channels built at the
// longest test time and every component curve shown, at the size of a
// large screen.
static void BM_MemoryOfTheWindowAtTheLongestTestTime(benchmark::State& state)
{
    application();
    double above = 0.0;
    for (auto _ : state) {
        TFormHarmonic window;
        window.resize(1600, 900);
        window.show();
        window.PageControlMain->setCurrentWidget(window.TabSheetTest);
        QApplication::processEvents();
        const double idle = residentMb();

        const HarmonicChannel channels[2] = {voltage(), current()};
        for (int c = 0; c < 2; ++c) {
            window.Amplitudes[c] = channels[c].Amplitude;
            window.Harmonics[c] = channels[c].Harmonics;
        }
        window.TestTime = LongestTestTime;
        window.BuildChannelSeries(0);
        window.BuildChannelSeries(1);
        QApplication::processEvents();
        window.ChartU->replot(QCustomPlot::rpImmediateRefresh);
        window.ChartI->replot(QCustomPlot::rpImmediateRefresh);
        above = residentMb() - idle;
        state.counters["idle_MB"] = idle;
        state.counters["set_points"] = double(window.series(0).setPoints());
    }
    state.counters["MB_above_idle"] = above;
    std::printf("harmonics window at 1000 s: %.1f MB above its idle size\n", above);
    if (above >= MemoryLimitMb)
        failBenchmarkCheck(state, "the window takes " + std::to_string(above) + " MB above its idle size, not under "
                                      + std::to_string(MemoryLimitMb) + " MB");
}
BENCHMARK(BM_MemoryOfTheWindowAtTheLongestTestTime)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_RebuildBothChannels1000s(benchmark::State& state)
{
    const HarmonicChannel u = voltage(), i = current();
    double seconds = 0.0;
    size_t points = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const ChannelSeries su = synthesizeChannel(u, LongestTestTime, Tick);
        const ChannelSeries si = synthesizeChannel(i, LongestTestTime, Tick);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(su.setCurve->data());
        benchmark::DoNotOptimize(si.setCurve->data());
        points = su.setPoints();
    }
    const double perRebuild = seconds / double(state.iterations());
    state.counters["s_per_rebuild"] = perRebuild;
    state.counters["points_per_curve"] = double(points);
    state.counters["cores"] = double(std::thread::hardware_concurrency());
    if (points != 10'000'000)
        failBenchmarkCheck(state, "the set curve has " + std::to_string(points) + " points, not 10,000,000");
    if (perRebuild >= RebuildLimitSeconds)
        failBenchmarkCheck(state, "rebuilding both channels takes " + std::to_string(perRebuild) + " s, not under "
                                      + std::to_string(RebuildLimitSeconds) + " s");
}
BENCHMARK(BM_RebuildBothChannels1000s)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_RedrawTenMillionPoints(benchmark::State& state)
{
    application();
    const ChannelSeries longSeries = synthesizeChannel(voltage(), LongestTestTime, Tick);
    const ChannelSeries shortSeries = synthesizeChannel(voltage(), 1.0, Tick);
    const auto longChart = showChannel(longSeries, false);
    const auto shortChart = showChannel(shortSeries, false);
    // For the record: the chart as the window shows it with every component.
    const auto fullChart = showChannel(longSeries, true);
    double longMs = 0.0, shortMs = 0.0, fullMs = 0.0;
    for (auto _ : state) {
        longMs = redrawMs(*longChart, 21);
        shortMs = redrawMs(*shortChart, 21);
        fullMs = redrawMs(*fullChart, 5);
    }
    state.counters["ms_per_redraw_10M"] = longMs;
    state.counters["ms_per_redraw_10k"] = shortMs;
    state.counters["ms_per_redraw_10M_and_5_components"] = fullMs;
    state.counters["growth"] = longMs / shortMs;
    if (longMs >= RedrawLimitMs)
        failBenchmarkCheck(state, "redrawing 10,000,000 points takes " + std::to_string(longMs) + " ms, not under "
                                      + std::to_string(RedrawLimitMs) + " ms");
    if (longMs >= RedrawGrowthLimit * shortMs)
        failBenchmarkCheck(state, "redrawing 10,000,000 points takes " + std::to_string(longMs / shortMs)
                                      + " times as long as 10,000, not under "
                                      + std::to_string(RedrawGrowthLimit) + " times");
}
BENCHMARK(BM_RedrawTenMillionPoints)->Unit(benchmark::kMillisecond)->Iterations(1);

KELVARY_BENCHMARK_MAIN()
