#include "../tests/waveforms/RegimeHostFake.h"

#include "device/DeviceState.h"
#include "device/UploadBytes.h"
#include "waveforms/ModeListFile.h"
#include "waveforms/Regime.h"
#include "waveforms/TFormComplexMode.h"
#include "waveforms/WaveformChart.h"

#include "common/IniFile.h"

#include "BenchApplication.h"
#include "BenchChecks.h"
#include "ModeListFolder.h"
#include "ReferenceWork.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTabWidget>
#include <QTableWidget>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>

namespace {

constexpr double Seconds = 60.0;
constexpr uint32_t Ticks = 600'000;

// Building must take less than this share of the upload, in CPU time
// (every thread's). Absolute: about 1,700 (harmonics) and 830 (a recording)
// times faster than the upload on an idle 8-core machine, 1,600 and 810
// beside stress-ng --cpu 32 there.
constexpr double RequiredSpeedUp = 100.0;

// What the line needs for the regime's record: type, duration, stop mask
// and the payload.
double uploadSeconds(const TRegime& r)
{
    return transferSeconds(6.0 + double(r.PayloadLength()));
}

// Times every rebuild of the regime for 60 s (an edit of its time, a new
// calibration) and checks it against the upload of what it built. Each
// rebuild comes with a new calibration: a regime given what it was built
// with already keeps what it has.
void measureRebuilds(benchmark::State& state, RegimeHostFake& host, TRegime& regime)
{
    double builtSeconds = 0.0;
    bool other = false;
    for (auto _ : state) {
        other = !other;
        host.State.AmplitudeCoef[0] = other ? 0.999 : 1.0;
        const double start = processCpuSeconds();
        regime.SetTime(Seconds);
        benchmark::DoNotOptimize(regime.Payload.data());
        benchmark::ClobberMemory();
        builtSeconds += processCpuSeconds() - start;
    }
    const double perBuild = builtSeconds / double(state.iterations());
    const double line = uploadSeconds(regime);
    state.counters["ticks"] = double(regime.DurationTicks);
    state.counters["cpu_ms_per_build"] = perBuild * 1e3;
    if (regime.DurationTicks != Ticks || regime.PayloadLength() != 4 * Ticks)
        failBenchmarkCheck(state, "the regime has " + std::to_string(regime.DurationTicks) + " ticks and "
                                      + std::to_string(regime.PayloadLength()) + " bytes, not 600,000 and 2,400,000");
    else
        checkAgainstLimit(state, "speed_up",
                          "building the regime in " + std::to_string(perBuild * 1e3) + " ms of CPU against "
                              + std::to_string(line * 1e3) + " ms of upload",
                          line / perBuild, "times faster than the upload", RequiredSpeedUp, true);
}

double cpuSecondsSince(double start)
{
    return processCpuSeconds() - start;
}

// What loading and showing a program may cost in CPU time, every thread's
// (the regimes are built side by side on every core, off the window's
// thread, so the wall time on an idle machine is a fraction of it): the
// window's own cost of showing any program, and a share per regime, so the
// cost grows with the program, not with its square. What the window's
// thread meets meanwhile is bench_build_hand_over's. Absolute: 16, 64 and
// 256 regimes load in about a 13th, a 12th and a 12th of it on an idle
// 8-core machine, in an 11th to a 13th beside stress-ng --cpu 32 there; a
// new TimeFactor at 256 is painted in a 14th of it idle, a 9th loaded.
constexpr double ShowCpuSeconds = 0.4;
constexpr double RegimeCpuSeconds = 0.03;

double loadCpuLimit(int regimes)
{
    return ShowCpuSeconds + RegimeCpuSeconds * regimes;
}

// The window at the size of a large screen, its test page with both charts
// in front.
std::unique_ptr<TFormComplexMode> shownWindow()
{
    application();
    auto window = std::make_unique<TFormComplexMode>();
    showTestPage(*window);
    return window;
}

// Loads the list and shows it: the grid filled and both charts painted.
void loadAndShow(TFormComplexMode& window, const QString& list)
{
    window.LoadSetupFileFrom(list);
    window.waitForBuilds();
    QApplication::processEvents();
    window.ChartU->replot(QCustomPlot::rpImmediateRefresh);
    window.ChartI->replot(QCustomPlot::rpImmediateRefresh);
}

double programBytes(const TFormComplexMode& window)
{
    double bytes = 0.0;
    for (int k = 0; k < window.Regimes.Count(); ++k)
        bytes += double(window.Regimes.RegimeAt(k)->PayloadLength());
    return bytes;
}

} // namespace

// "Загрузить" of a mode list of 16, 64 and 256 sampled regimes (the last
// 64 MiB, the window's largest program) until both charts are painted,
// within its CPU budget.
static void BM_ComplexModeListLoadAndShow(benchmark::State& state)
{
    const int count = int(state.range(0));
    const ModeListFolder folder(count);
    auto window = shownWindow();
    double seconds = 0.0;
    for (auto _ : state) {
        const double start = processCpuSeconds();
        loadAndShow(*window, folder.listPath());
        seconds += cpuSecondsSince(start);
    }
    const double perLoad = seconds / double(state.iterations());
    const double limit = loadCpuLimit(count);
    state.counters["regimes"] = window->Regimes.Count();
    state.counters["MiB"] = programBytes(*window) / (1024.0 * 1024.0);
    state.counters["cpu_ms_per_regime"] = perLoad * 1e3 / count;
    state.counters["upload_bytes"] = double(window->Regimes.uploadSize());
    if (window->Regimes.Count() != count || window->StringGridModes->rowCount() != count)
        failBenchmarkCheck(state, "the window shows " + std::to_string(window->StringGridModes->rowCount())
                                      + " rows, not " + std::to_string(count));
    else if (window->Regimes.uploadSize() > ProgramMemoryBytes)
        failBenchmarkCheck(state, "the program of " + std::to_string(count) + " regimes takes "
                                      + std::to_string(window->Regimes.uploadSize()) + " bytes, beyond the "
                                      + std::to_string(ProgramMemoryBytes) + " the upload takes");
    else
        checkAgainstLimit(state, "cpu_s_per_load", "a list of " + std::to_string(count) + " regimes loaded and shown",
                          perLoad, "s of CPU", limit);
}
BENCHMARK(BM_ComplexModeListLoadAndShow)->Arg(16)->Arg(64)->Arg(MostRegimes)->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// One regime added by hand to a program of 255 costs what adding it to an
// empty program costs, not a rebuild of the rest (in CPU time).
static void BM_ComplexModeAddOneRegimeAt256(benchmark::State& state)
{
    const ModeListFolder folder(MostRegimes - 1);
    const ModeListFolder extra(1);
    auto window = shownWindow();
    const auto addOne = [&] {
        const double start = processCpuSeconds();
        window->AddModeFromFile(extra.setupPath(0));
        QApplication::processEvents();
        window->ChartU->replot(QCustomPlot::rpImmediateRefresh);
        window->ChartI->replot(QCustomPlot::rpImmediateRefresh);
        return cpuSecondsSince(start);
    };
    const auto deleteLast = [&] {
        window->StringGridModes->setCurrentCell(window->Regimes.Count() - 1, 0);
        window->ButtonDeleteModeClick();
    };
    const double alone = addOne();
    deleteLast();
    loadAndShow(*window, folder.listPath());
    double seconds = 0.0;
    for (auto _ : state) {
        seconds += addOne();
        state.PauseTiming();
        deleteLast();
        state.ResumeTiming();
    }
    const double perAdd = seconds / double(state.iterations());
    state.counters["cpu_ms_alone"] = alone * 1e3;
    state.counters["cpu_ms_at_255"] = perAdd * 1e3;
    // Against the same regime added to an empty program just before, with
    // room for the charts' own drawing, which does grow with what they show.
    std::printf("adding a regime to 255: %.1f ms of CPU; the reference, the same added alone, %.1f ms in the same "
                "run; the limit 3 times it and 20 ms\n",
                perAdd * 1e3, alone * 1e3);
    const double limit = 3.0 * alone + 0.020;
    if (perAdd >= limit)
        failBenchmarkCheck(state, "adding a regime to 255 takes " + std::to_string(perAdd * 1e3)
                                      + " ms of CPU time, not under "
                                      + std::to_string(limit * 1e3) + " ms (alone: " + std::to_string(alone * 1e3)
                                      + " ms)");
}
BENCHMARK(BM_ComplexModeAddOneRegimeAt256)->Unit(benchmark::kMillisecond)->Iterations(5);

// The calibration record every connect brings, with the TimeFactor the
// program was built for (range 0) or a new one (range 1), at 256 regimes:
// a new factor rebuilds each regime once, off the window's thread, until
// both charts are painted within the load's CPU budget. (What the window's
// thread meets meanwhile is bench_build_hand_over's.)
static void BM_ComplexModeTimeFactorAt256(benchmark::State& state)
{
    const bool changed = state.range(0) != 0;
    const ModeListFolder folder(MostRegimes);
    auto window = shownWindow();
    loadAndShow(*window, folder.listPath());
    double shown = 0.0;
    bool wider = false;
    for (auto _ : state) {
        if (changed) {
            wider = !wider;
            deviceState().TimeFactor = wider ? 1.0001 : 1.0;
        }
        const double start = processCpuSeconds();
        window->OnTimeFactorChanged();
        QApplication::processEvents();
        window->waitForBuilds();
        QApplication::processEvents();
        window->ChartU->replot(QCustomPlot::rpImmediateRefresh);
        window->ChartI->replot(QCustomPlot::rpImmediateRefresh);
        shown += cpuSecondsSince(start);
    }
    deviceState().TimeFactor = 1.0;
    window->OnTimeFactorChanged();
    QApplication::processEvents();
    window->waitForBuilds();
    const double painted = shown / double(state.iterations());
    const std::string factor = changed ? "a new" : "the same";
    checkAgainstLimit(state, "cpu_ms_painted", factor + " TimeFactor at 256 regimes painted", painted * 1e3,
                      "ms of CPU", loadCpuLimit(MostRegimes) * 1e3);
}
BENCHMARK(BM_ComplexModeTimeFactorAt256)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// A 60 s harmonics regime: 600,000 ticks, 2.4 MB of sample pairs that take
// 31 s on the line. Three components a channel, rebuilt with every edit of
// the regime's time and every calibration.
static void BM_HarmonicsRegimeOf60s(benchmark::State& state)
{
    RegimeHostFake host;
    TRegime regime(host);
    QString text = QStringLiteral("[Head]\nUnit=Harmonics\n[Parameters]\nTestTime=60\nAC0=100\nAC1=5\n"
                                  "HarmonicsCount0=3\nHarmonicsCount1=3\n");
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 3; ++k)
            text += QStringLiteral("[Harmonica%1_%2]\nA=%3\nN=%4\nPhi=30\nk=0.01\n")
                        .arg(c)
                        .arg(k)
                        .arg(100 / (k + 1))
                        .arg(2 * k + 1);
    regime.LoadFromSetup(setupText(text), 0);
    measureRebuilds(state, host, regime);
}
BENCHMARK(BM_HarmonicsRegimeOf60s)->Unit(benchmark::kMillisecond);

// A 60 s digigram regime from a 1 kHz recording: the files read again and
// both outputs resampled (one interpolator window per recorded sample) at
// every rebuild.
static void BM_DigigramRegimeOf60s(benchmark::State& state)
{
    QTemporaryDir folder;
    // 1 kHz, tripled from 20 s on.
    writeBenchRecording(folder.filePath("rec.cfg"), Seconds, 1000);
    RegimeHostFake host;
    TRegime regime(host);
    regime.LoadFromSetup(setupText("[Head]\nUnit=Comtrade\n[Parameters]\nChNumber1=0\nChNumber2=1\nFilePath="
                                   + folder.filePath("rec.cfg")),
                         0);
    measureRebuilds(state, host, regime);
}
BENCHMARK(BM_DigigramRegimeOf60s)->Unit(benchmark::kMillisecond);

KELVARY_BENCHMARK_MAIN()
