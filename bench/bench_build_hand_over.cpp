#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "device/UploadBytes.h"
#include "waveforms/ModeListFile.h"
#include "waveforms/TFormComplexMode.h"
#include "waveforms/TFormHarmonic.h"
#include "waveforms/WaveformChart.h"

#include "BenchApplication.h"
#include "BenchChecks.h"
#include "HandOverWatch.h"
#include "ModeListFolder.h"

#include <QApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

// The link's hand-over while the waveform windows build their largest
// waveforms: a reader thread hands over every 2 ms throughout, from the
// moment the build is asked for until the charts show what it made. The
// build runs off the window's thread, so no hand-over waits for it.
namespace {

constexpr double HandOverLimitMs = 50.0;

// Until the build has been handed over and both charts have drawn what it
// made, each from the event loop as the program draws them.
template <class Window>
void paint(Window& window)
{
    int drawn = 0;
    QObject guard;
    for (WaveformChart* chart : {window.ChartU, window.ChartI})
        QObject::connect(chart, &QCustomPlot::afterReplot, &guard, [&drawn] { ++drawn; });
    window.waitForBuilds();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (drawn < 2 && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    QApplication::processEvents();
}

void check(benchmark::State& state, const std::string& what, double longestMs, int handOvers)
{
    state.counters["ms_longest_hand_over"] = longestMs;
    state.counters["hand_overs"] = handOvers;
    std::printf("%s: the longest hand-over waited %.1f ms of %d\n", what.c_str(), longestMs, handOvers);
    if (longestMs >= HandOverLimitMs)
        failBenchmarkCheck(state, what + " holds a hand-over " + std::to_string(longestMs) + " ms, not under "
                                      + std::to_string(HandOverLimitMs) + " ms");
}

} // namespace

// Every connect brings the calibration record; a new TimeFactor retimes
// every regime of the largest program. The program also fits the upload.
static void BM_HandOverWhileANewTimeFactorRetimes256Regimes(benchmark::State& state)
{
    application();
    const ModeListFolder folder(MostRegimes);
    const QString list = folder.listPath();
    auto window = std::make_unique<TFormComplexMode>();
    showTestPage(*window);
    window->LoadSetupFileFrom(list);
    paint(*window);
    double longest = 0.0;
    int handOvers = 0;
    bool wider = false;
    for (auto _ : state) {
        wider = !wider;
        deviceState().TimeFactor = wider ? 1.0001 : 1.0;
        HandOverWatch watch;
        window->OnTimeFactorChanged();
        QApplication::processEvents();
        paint(*window);
        longest = std::max(longest, watch.stop());
        handOvers += watch.handOvers();
    }
    deviceState().TimeFactor = 1.0;
    window->OnTimeFactorChanged();
    QApplication::processEvents();
    paint(*window);
    const uint64_t bytes = window->Regimes.uploadSize();
    state.counters["regimes"] = window->Regimes.Count();
    state.counters["upload_bytes"] = double(bytes);
    if (window->Regimes.Count() != MostRegimes || bytes > ProgramMemoryBytes)
        failBenchmarkCheck(state, "the program has " + std::to_string(window->Regimes.Count()) + " regimes and "
                                      + std::to_string(bytes) + " bytes, not 256 within "
                                      + std::to_string(ProgramMemoryBytes));
    check(state, "a new TimeFactor at 256 regimes", longest, handOvers);
}
BENCHMARK(BM_HandOverWhileANewTimeFactorRetimes256Regimes)->Unit(benchmark::kMillisecond)->Iterations(2);

// The largest mode list loaded, as the program does at start-up with it as
// the complex-mode default.
static void BM_HandOverWhileTheLargestModeListLoads(benchmark::State& state)
{
    application();
    const ModeListFolder folder(MostRegimes);
    const QString list = folder.listPath();
    auto window = std::make_unique<TFormComplexMode>();
    showTestPage(*window);
    double longest = 0.0;
    int handOvers = 0;
    for (auto _ : state) {
        HandOverWatch watch;
        window->LoadSetupFileFrom(list);
        paint(*window);
        longest = std::max(longest, watch.stop());
        handOvers += watch.handOvers();
    }
    check(state, "loading the largest mode list", longest, handOvers);
}
BENCHMARK(BM_HandOverWhileTheLargestModeListLoads)->Unit(benchmark::kMillisecond)->Iterations(2);

// Both channels of the harmonics window at the longest test time, five
// components each, all shown: an edit rebuilds them.
static void BM_HandOverWhileA1000sHarmonicsWaveformIsRebuilt(benchmark::State& state)
{
    application();
    auto window = std::make_unique<TFormHarmonic>();
    showTestPage(*window);
    for (int c = 0; c < 2; ++c) {
        window->Amplitudes[c] = c == 0 ? 100.0 : 5.0;
        window->Harmonics[c] = {THarmonic{true, 100, 1, 0, 0.2}, THarmonic{true, 20, 3, 30, 0},
                                THarmonic{true, 10, 5, 60, 0}, THarmonic{true, 5, 2.5, 0, 0.01},
                                THarmonic{true, 15, 0, 90, -0.001}};
    }
    window->TestTime = 1000.0;
    double longest = 0.0;
    int handOvers = 0;
    for (auto _ : state) {
        HandOverWatch watch;
        window->BuildChannelSeries(0);
        window->BuildChannelSeries(1);
        paint(*window);
        longest = std::max(longest, watch.stop());
        handOvers += watch.handOvers();
    }
    state.counters["set_points"] = double(window->series(0).setPoints());
    check(state, "rebuilding the harmonics window at 1000 s", longest, handOvers);
}
BENCHMARK(BM_HandOverWhileA1000sHarmonicsWaveformIsRebuilt)->Unit(benchmark::kMillisecond)->Iterations(3);

KELVARY_BENCHMARK_MAIN()
