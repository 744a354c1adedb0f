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
#include "InstructionCount.h"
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
#include <vector>

namespace {

constexpr double Seconds = 60.0;
constexpr uint32_t Ticks = 600'000;

// Building must take less than this share of the upload, in CPU time
// (every thread's). Absolute: about 1,700 (harmonics) and 830 (a recording)
// times faster than the upload on an idle 8-core machine, 1,600 and 810
// beside stress-ng --cpu 32 there.
constexpr double RequiredSpeedUp = 100.0;

// The limits that catch a slower build are on instructions (callgrind),
// which the load cannot change: a rebuild of the regime for 5 s (50,000
// ticks) may execute this many times the instructions of the plainest build
// of as many sample pairs (a sine a channel, scaled, rounded and written as
// little-endian words into fresh memory). Measured: harmonics 0.99
// times them, a recording (read again at every rebuild) 3.29 times them; a
// build twice as costly fails.
constexpr double CountedSeconds = 5.0;
constexpr double HarmonicsLimitRatio = 1.5;
constexpr double RecordingLimitRatio = 4.9;

// The plainest build of ticks sample pairs.
std::vector<uint8_t> plainSamplePairs(uint32_t ticks)
{
    std::vector<uint8_t> bytes(size_t(ticks) * 4);
    const double step = 2 * std::numbers::pi * 50 * 0.0001;
    for (uint32_t k = 0; k < ticks; ++k) {
        const auto u = uint16_t(int16_t(std::lround(30000.0 * std::sin(step * k))));
        const auto i = uint16_t(int16_t(std::lround(30000.0 * std::sin(step * k - 0.5))));
        bytes[4 * k] = uint8_t(u);
        bytes[4 * k + 1] = uint8_t(u >> 8);
        bytes[4 * k + 2] = uint8_t(i);
        bytes[4 * k + 3] = uint8_t(i >> 8);
    }
    return bytes;
}

// Counts a rebuild of the loaded regime for CountedSeconds, with a new
// calibration as measureRebuilds makes it, beside the plainest build of as
// many pairs.
void countRebuild(RegimeHostFake& host, TRegime& regime)
{
    regime.SetTime(CountedSeconds);
    countedPart("reference", [&] {
        std::vector<uint8_t> bytes = plainSamplePairs(uint32_t(CountedSeconds * 10000));
        benchmark::DoNotOptimize(bytes.data());
    });
    countedPart("program", [&] {
        host.State.AmplitudeCoef[0] = 0.999;
        regime.SetTime(CountedSeconds);
        benchmark::DoNotOptimize(regime.Payload.data());
    });
}

QString harmonicsSetup(double seconds)
{
    QString text = QStringLiteral("[Head]\nUnit=Harmonics\n[Parameters]\nTestTime=%1\nAC0=100\nAC1=5\n"
                                  "HarmonicsCount0=3\nHarmonicsCount1=3\n")
                       .arg(seconds);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 3; ++k)
            text += QStringLiteral("[Harmonica%1_%2]\nA=%3\nN=%4\nPhi=30\nk=0.01\n")
                        .arg(c)
                        .arg(k)
                        .arg(100 / (k + 1))
                        .arg(2 * k + 1);
    return text;
}

QString recordingSetup(const QTemporaryDir& folder)
{
    return "[Head]\nUnit=Comtrade\n[Parameters]\nChNumber1=0\nChNumber2=1\nFilePath=" + folder.filePath("rec.cfg");
}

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
    regime.LoadFromSetup(setupText(harmonicsSetup(Seconds)), 0);
    measureRebuilds(state, host, regime);
    checkInstructionsAgainstReference(state, "rebuild", "harmonics", "rebuilding the harmonics regime for 5 s",
                                      "the plainest build of 50,000 sample pairs", HarmonicsLimitRatio);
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
    regime.LoadFromSetup(setupText(recordingSetup(folder)), 0);
    measureRebuilds(state, host, regime);
    checkInstructionsAgainstReference(state, "rebuild", "recording", "rebuilding the recording's regime for 5 s",
                                      "the plainest build of 50,000 sample pairs", RecordingLimitRatio);
}
BENCHMARK(BM_DigigramRegimeOf60s)->Unit(benchmark::kMillisecond);

KELVARY_INSTRUCTION_CASE(harmonics)
{
    RegimeHostFake host;
    TRegime regime(host);
    regime.LoadFromSetup(setupText(harmonicsSetup(CountedSeconds)), 0);
    countRebuild(host, regime);
}

KELVARY_INSTRUCTION_CASE(recording)
{
    QTemporaryDir folder;
    writeBenchRecording(folder.filePath("rec.cfg"), CountedSeconds, 1000);
    RegimeHostFake host;
    TRegime regime(host);
    regime.LoadFromSetup(setupText(recordingSetup(folder)), 0);
    countRebuild(host, regime);
}

KELVARY_BENCHMARK_MAIN()
