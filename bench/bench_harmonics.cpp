#include "common/IniFile.h"
#include "common/ParallelFor.h"
#include "waveforms/HarmonicSetupFile.h"
#include "waveforms/HarmonicSynthesis.h"
#include "waveforms/TFormHarmonic.h"
#include "waveforms/WaveformChart.h"

#include "BenchApplication.h"
#include "BenchChecks.h"
#include "InstructionCount.h"
#include "ReferenceWork.h"
#include "ThousandComponents.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <time.h>
#include <unistd.h>

namespace {

// The longest test time the window takes, at the tick of a test set without
// a time correction: 10,000,000 points per curve.
constexpr double LongestTestTime = 1000.0;
constexpr double Tick = 0.0001;

// Every change of a component rebuilds both channels: within half a second
// of CPU time on an idle machine, every core's, so that a machine of two
// cores keeps up as well as one of many. Its CPU time moves with the load
// by other amounts than any reference's does (0.18-0.21 s idle on an
// 8-core machine, the plain curve of as many points 0.12-0.13 s idle and
// 1.0-2.1 s loaded), so the limit is on instructions, counted by callgrind
// over 20 s of both channels: the rebuild's five components a channel
// against the plainest curve of as many points (a sine written into fresh
// memory on every core): 6.23-6.47 times it; a rebuild twice as costly
// fails.
constexpr double RebuildLimitRatio = 9.5;
constexpr double CountedTestTime = 20.0;
// A zoom or a drag redraws the chart at once, the component curves shown
// included (nine redraws in ten), within this of CPU time. Absolute: 3-4 ms
// (9-13 ms with the components) on an idle 8-core machine, 5-6 ms (15-18
// ms) beside stress-ng --cpu 32 there.
constexpr double RedrawLimitMs = 50.0;
// The redraw grows with the chart's columns, not with its points. Below a
// few milliseconds the ratio says more about the chart's fixed cost (axes,
// texts) than about growth: a redraw of ten million points that fast has
// not grown with them whatever the ratio.
constexpr double RedrawGrowthLimit = 3.0;
constexpr double RedrawGrowthFloorMs = 5.0;
// What the window may take above its idle size at its peak, while a rebuild
// replaces both channels built before: a size, which the machine's load
// does not change (325-356 MB, idle or loaded).
constexpr double MemoryLimitMb = 400.0;
// The most a setup file holds, a thousand components a channel, built on
// both channels at the longest test time: about 20 s of CPU on an 8-core
// machine (3.0-3.6 s hidden, 8.3-9.7 s shown), limited in instructions,
// counted by callgrind over 1 s of both channels, against the same plain
// curves as the rebuild's reference: hidden 238 times them, shown 562;
// twice as costly fails.
constexpr double ThousandHiddenLimitRatio = 355.0;
constexpr double ThousandShownLimitRatio = 840.0;
constexpr double ThousandCountedTestTime = 1.0;
constexpr double ThousandComponentsMemoryLimitMb = 1024.0;
// A setup file of a thousand components a channel read into the window
// fills its grids a part of 100 rows at a time; an edit of a cell makes
// the rest at once. No event of the fill holds the window long
// (bench_thousand_components), so a fill twice as costly shows only in its
// instructions, counted by callgrind over the rest of both grids made by
// such an edit (900 rows each) against the plainest fill of as many rows
// (the same texts, each in a new item, set into plain grids): 0.57 times
// them (1.32e7 against 2.32e7); the fill made twice gives 1.10.
constexpr double GridFillLimitRatio = 0.86;
constexpr double GridFillTestTime = 0.01;
constexpr int GridFillFirstPart = 100;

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

// Both channels synthesised over testTime, as a rebuild makes them, with the
// plain curves of as many points as the reference.
void countSynthesis(const HarmonicChannel& u, const HarmonicChannel& i, double testTime)
{
    countedPart("reference", [&] { plainCurveSeconds(2 * size_t(testTime / Tick)); });
    countedPart("program", [&] {
        const ChannelSeries su = synthesizeChannel(u, testTime, Tick);
        const ChannelSeries si = synthesizeChannel(i, testTime, Tick);
        benchmark::DoNotOptimize(su.setCurve->data());
        benchmark::DoNotOptimize(si.setCurve->data());
    });
}

void countThousandComponents(bool shown)
{
    HarmonicChannel u = voltage(), i = current();
    u.Harmonics = i.Harmonics = thousandComponents(shown);
    countSynthesis(u, i, ThousandCountedTestTime);
}

// The CPU time of the calling thread alone, s.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The peak resident size since the last resetPeak (VmHWM).
double peakResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// Starts the peak over from the size resident now.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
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

// The median (or another quantile) of several redraws in CPU time (every
// thread's: the envelope shares its columns out).
double redrawMs(WaveformChart& chart, int times, double quantile = 0.5)
{
    chart.replot(QCustomPlot::rpImmediateRefresh);
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        const double start = processCpuSeconds();
        chart.replot(QCustomPlot::rpImmediateRefresh);
        ms.push_back((processCpuSeconds() - start) * 1e3);
    }
    const size_t at = std::min(ms.size() - 1, size_t(quantile * double(times)));
    std::nth_element(ms.begin(), ms.begin() + long(at), ms.end());
    return ms[at];
}

// The window, with readSetup open to the count below.
class GridFillWindow : public TFormHarmonic {
public:
    using TFormHarmonic::readSetup;
};

// The plainest fill of the grids' rows [from, count): the texts made
// before, each in a new item, set into grids of as many rows.
void fillPlainGrids(QTableWidget* grids[2], const std::vector<std::array<QString, 4>>& texts, int from)
{
    for (int c = 0; c < 2; ++c) {
        QTableWidget* grid = grids[c];
        grid->setRowCount(int(texts.size()));
        for (int row = from; row < int(texts.size()); ++row) {
            grid->setItem(row, 0, new QTableWidgetItem);
            for (int column = 1; column < 5; ++column)
                grid->setItem(row, column, new QTableWidgetItem(texts[size_t(row)][size_t(column - 1)]));
        }
    }
}

} // namespace

KELVARY_INSTRUCTION_CASE(grid_fill)
{
    application();
    HarmonicSetup setup;
    setup.TestTime = GridFillTestTime;
    setup.channels[0].Amplitude = 100.0;
    setup.channels[1].Amplitude = 5.0;
    for (HarmonicSetupChannel& channel : setup.channels)
        channel.Harmonics = thousandComponents(false);
    IniFile ini;
    writeHarmonicSetup(ini, setup);

    // The file read: the grids' first part made, the rest left for the
    // events after it, which an edit of a cell makes at once.
    GridFillWindow window;
    window.readSetup(ini);
    window.StringGridHarmUSetEditText(0, 1, 1, QStringLiteral("x"));
    std::vector<std::array<QString, 4>> texts;
    for (const THarmonic& h : setup.channels[0].Harmonics)
        texts.push_back({QString::number(h.A), QString::number(h.N), QString::number(h.Phi), QString::number(h.k)});
    QTableWidget plainU(1, 5), plainI(1, 5);
    QTableWidget* plain[2] = {&plainU, &plainI};
    countedPart("reference", [&] { fillPlainGrids(plain, texts, GridFillFirstPart); });
    countedPart("program", [&] {
        // An edit the cell does not take ("x" is no number): the rest of
        // each grid made.
        window.StringGridHarmUSetEditText(0, 1, 1, QStringLiteral("x"));
        window.StringGridHarmUSetEditText(1, 1, 1, QStringLiteral("x"));
    });
    window.waitForBuilds();
}

KELVARY_INSTRUCTION_CASE(rebuild)
{
    countSynthesis(voltage(), current(), CountedTestTime);
}

KELVARY_INSTRUCTION_CASE(thousand_hidden)
{
    countThousandComponents(false);
}

KELVARY_INSTRUCTION_CASE(thousand_shown)
{
    countThousandComponents(true);
}

// The window itself, idle and then with both channels built at the
// longest test time and every component curve shown, at the size of a
// large screen; the figure is the peak while a second rebuild (an Enter in
// the grid) replaces the first, the old series still held while the new
// one is made.
static void BM_MemoryOfTheWindowAtTheLongestTestTime(benchmark::State& state)
{
    application();
    double peak = 0.0, above = 0.0;
    for (auto _ : state) {
        TFormHarmonic window;
        showTestPage(window);
        const double idle = residentMb();

        const HarmonicChannel channels[2] = {voltage(), current()};
        for (int c = 0; c < 2; ++c) {
            window.Amplitudes[c] = channels[c].Amplitude;
            window.Harmonics[c] = channels[c].Harmonics;
        }
        window.TestTime = LongestTestTime;
        for (int build = 0; build < 2; ++build) {
            if (build == 1)
                resetPeak();
            window.BuildChannelSeries(0);
            window.BuildChannelSeries(1);
            window.waitForBuilds();
            QApplication::processEvents();
            window.ChartU->replot(QCustomPlot::rpImmediateRefresh);
            window.ChartI->replot(QCustomPlot::rpImmediateRefresh);
        }
        peak = peakResidentMb() - idle;
        above = residentMb() - idle;
        state.counters["idle_MB"] = idle;
        state.counters["set_points"] = double(window.series(0).setPoints());
    }
    state.counters["MB_above_idle"] = above;
    std::printf("harmonics window at 1000 s: %.1f MB above its idle size\n", above);
    checkAgainstLimit(state, "MB_peak_above_idle", "the harmonics window at 1000 s at the peak of a rebuild", peak,
                      "MB above its idle size", MemoryLimitMb);
}
BENCHMARK(BM_MemoryOfTheWindowAtTheLongestTestTime)->Unit(benchmark::kMillisecond)->Iterations(1);

// The most a setup file holds: a thousand components a channel at the
// longest test time, hidden as a file leaves them. The window makes no
// curve data of its own for a hidden component, so it takes what five do.
static void BM_MemoryOfAThousandHiddenComponents(benchmark::State& state)
{
    application();
    double peak = 0.0, seconds = 0.0;
    for (auto _ : state) {
        TFormHarmonic window;
        showTestPage(window);
        const double idle = residentMb();
        window.Amplitudes[0] = 100.0;
        window.Harmonics[0] = thousandComponents(false);
        window.TestTime = LongestTestTime;
        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        window.BuildChannelSeries(0);
        window.waitForBuilds();
        QApplication::processEvents();
        window.ChartU->replot(QCustomPlot::rpImmediateRefresh);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = peakResidentMb() - idle;
    }
    state.counters["s_to_build_1000_components_1000s"] = seconds;
    checkAgainstLimit(state, "MB_peak_above_idle", "a thousand hidden components in the window", peak,
                      "MB above its idle size", MemoryLimitMb);
}
BENCHMARK(BM_MemoryOfAThousandHiddenComponents)->Unit(benchmark::kMillisecond)->Iterations(1);

// The most a setup file holds on both channels at the longest test time:
// 2 x 1000 components of 10,000,000 points. Limited in CPU time, every
// core's included, and in memory above the idle size while both channels
// are held; hidden (as a file leaves them) and all shown.
static void BM_ThousandComponentsBothChannels1000s(benchmark::State& state)
{
    const bool shown = state.range(0) != 0;
    HarmonicChannel u = voltage(), i = current();
    u.Harmonics = i.Harmonics = thousandComponents(shown);
    double cpu = 0.0, seconds = 0.0, peak = 0.0, reference = 0.0;
    for (auto _ : state) {
        reference = medianOf(3, [] { return plainCurveSeconds(2 * size_t(LongestTestTime / Tick)); });
        const double idle = residentMb();
        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        const ChannelSeries su = synthesizeChannel(u, LongestTestTime, Tick);
        const ChannelSeries si = synthesizeChannel(i, LongestTestTime, Tick);
        cpu = processCpuSeconds() - cpuStart;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = peakResidentMb() - idle;
        benchmark::DoNotOptimize(su.setCurve->data());
        benchmark::DoNotOptimize(si.setCurve->data());
    }
    state.counters["s"] = seconds;
    state.counters["MB_peak_above_idle"] = peak;
    state.counters["cores"] = double(parallel::usableCores());
    std::printf("1000 %s components x 1000 s on both channels: %.2f s of CPU, %.2f s, %.1f MB at the peak\n",
                shown ? "shown" : "hidden", cpu, seconds, peak);
    std::printf("the reference, 2 x 10,000,000 points of a plain sine into fresh memory, %.2f s of CPU in the same "
                "run: %.1f times it (shown only)\n",
                reference, cpu / std::max(reference, 1e-9));
    state.counters["cpu_s"] = cpu;
    checkInstructionsAgainstReference(
        state, "synthesis", shown ? "thousand_shown" : "thousand_hidden",
        std::string("1000 ") + (shown ? "shown" : "hidden") + " components x 1 s on both channels",
        "2 x 10,000 points of a plain sine into fresh memory",
        shown ? ThousandShownLimitRatio : ThousandHiddenLimitRatio);
    if (peak >= ThousandComponentsMemoryLimitMb)
        failBenchmarkCheck(state, "a thousand components on both channels take " + std::to_string(peak)
                                      + " MB at the peak, not under "
                                      + std::to_string(ThousandComponentsMemoryLimitMb) + " MB");
}
BENCHMARK(BM_ThousandComponentsBothChannels1000s)
    ->ArgName("shown")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Both channels synthesised again, as every edit of a component does:
// limited in instructions (RebuildLimitRatio: 6.23-6.26 times the plain
// curves' now), its CPU time and wall time shown beside. And spread over
// the cores: the calling thread may run at most half way from the share
// of the CPU time it ran of the plain curves on every core, measured just
// before each rebuild, to all of it. Now 0.18-0.19 against the curves'
// 0.13-0.16 (limit 0.57-0.58) beside other builds on an 8-core machine;
// the synthesis made single-threaded runs 1.00 of it and fails, 0.94-1.14
// s on the wall clock at the median against 0.49 s.
static void BM_RebuildBothChannels1000s(benchmark::State& state)
{
    const HarmonicChannel u = voltage(), i = current();
    std::vector<double> seconds, cpu, reference, ownShare, referenceOwnShare;
    size_t points = 0;
    for (auto _ : state) {
        const double referenceOwnStart = threadCpuSeconds();
        reference.push_back(plainCurveSeconds(2 * size_t(LongestTestTime / Tick)));
        referenceOwnShare.push_back((threadCpuSeconds() - referenceOwnStart) / std::max(reference.back(), 1e-9));
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        const double ownStart = threadCpuSeconds();
        const ChannelSeries su = synthesizeChannel(u, LongestTestTime, Tick);
        const ChannelSeries si = synthesizeChannel(i, LongestTestTime, Tick);
        cpu.push_back(processCpuSeconds() - cpuStart);
        ownShare.push_back((threadCpuSeconds() - ownStart) / std::max(cpu.back(), 1e-9));
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(su.setCurve->data());
        benchmark::DoNotOptimize(si.setCurve->data());
        points = su.setPoints();
    }
    state.counters["median_s"] = median(seconds);
    state.counters["most_cpu_s"] = *std::max_element(cpu.begin(), cpu.end());
    state.counters["points_per_curve"] = double(points);
    state.counters["cores"] = double(parallel::usableCores());
    std::printf("rebuilding both channels at 1000 s: %.3f s on the wall clock at the median\n", median(seconds));
    if (points != 10'000'000)
        failBenchmarkCheck(state, "the set curve has " + std::to_string(points) + " points, not 10,000,000");
    std::printf("rebuilding both channels at 1000 s: %.3f s of CPU at the median; the reference, 2 x 10,000,000 "
                "points of a plain sine into fresh memory, %.3f s in the same run: %.2f times it (shown only)\n",
                median(cpu), median(reference), median(cpu) / std::max(median(reference), 1e-9));
    state.counters["median_cpu_s"] = median(cpu);
    checkInstructionsAgainstReference(state, "rebuild", "rebuild", "rebuilding both channels at 20 s",
                                      "2 x 200,000 points of a plain sine into fresh memory", RebuildLimitRatio);
    // Spread over the cores: the calling thread runs about its share of
    // the pieces, as it does of the plain curves' just before.
    const double share = median(ownShare), referenceShare = median(referenceOwnShare);
    const double shareLimit = (1.0 + referenceShare) / 2.0;
    state.counters["own_cpu_share"] = share;
    state.counters["reference_own_cpu_share"] = referenceShare;
    std::printf("rebuilding both channels at 1000 s: the calling thread ran %.2f of its CPU time at the median; of "
                "the reference's, %.2f in the same run (limit %.2f)\n",
                share, referenceShare, shareLimit);
    if (parallel::usableCores() > 1 && share >= shareLimit)
        failBenchmarkCheck(state, "rebuilding both channels at 1000 s ran " + std::to_string(share)
                                      + " of its CPU time on the calling thread, not under "
                                      + std::to_string(shareLimit) + " (the plain curves on every core: "
                                      + std::to_string(referenceShare) + "): it is not spread over the cores");
}
BENCHMARK(BM_RebuildBothChannels1000s)->Unit(benchmark::kMillisecond)->Iterations(7);

static void BM_RedrawTenMillionPoints(benchmark::State& state)
{
    application();
    const ChannelSeries longSeries = synthesizeChannel(voltage(), LongestTestTime, Tick);
    const ChannelSeries shortSeries = synthesizeChannel(voltage(), 1.0, Tick);
    const auto longChart = showChannel(longSeries, false);
    const auto shortChart = showChannel(shortSeries, false);
    // The chart as the window shows it with every component.
    const auto fullChart = showChannel(longSeries, true);
    double longMs = 0.0, shortMs = 0.0, fullMs = 0.0, fullP90Ms = 0.0;
    for (auto _ : state) {
        longMs = redrawMs(*longChart, 21);
        shortMs = redrawMs(*shortChart, 21);
        fullMs = redrawMs(*fullChart, 21);
        fullP90Ms = redrawMs(*fullChart, 21, 0.9);
    }
    state.counters["ms_per_redraw_10M"] = longMs;
    state.counters["ms_per_redraw_10k"] = shortMs;
    state.counters["ms_per_redraw_10M_and_5_components"] = fullMs;
    state.counters["ms_p90_redraw_10M_and_5_components"] = fullP90Ms;
    state.counters["growth"] = longMs / shortMs;
    checkAgainstLimit(state, "ms_per_redraw_10M", "redrawing 10,000,000 points", longMs, "ms of CPU", RedrawLimitMs);
    checkAgainstLimit(state, "ms_p90_redraw_10M_and_5_components",
                      "redrawing 10,000,000 points and five components, nine in ten", fullP90Ms, "ms of CPU",
                      RedrawLimitMs);
    // Against the redraw of 10,000 points in the same run.
    std::printf("redrawing 10,000,000 points: %.1f ms of CPU, %.2f times the 10,000 points' %.1f ms (limit %.1f "
                "times above %.0f ms)\n",
                longMs, longMs / shortMs, shortMs, RedrawGrowthLimit, RedrawGrowthFloorMs);
    if (longMs >= RedrawGrowthLimit * shortMs && longMs >= RedrawGrowthFloorMs)
        failBenchmarkCheck(state, "redrawing 10,000,000 points takes " + std::to_string(longMs / shortMs)
                                      + " times as long as 10,000, not under "
                                      + std::to_string(RedrawGrowthLimit) + " times");
}
BENCHMARK(BM_RedrawTenMillionPoints)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_GridFillOfAThousandComponents(benchmark::State& state)
{
    for (auto _ : state) {
    }
    checkInstructionsAgainstReference(state, "grid_fill", "grid_fill",
                                      "the rest of both grids of 1000 components made at an edit",
                                      "two plain grids of as many rows' cells", GridFillLimitRatio);
}
BENCHMARK(BM_GridFillOfAThousandComponents)->Unit(benchmark::kMillisecond)->Iterations(1);

KELVARY_BENCHMARK_MAIN()
