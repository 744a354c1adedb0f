#include "device/DeviceState.h"
#include "device/UploadBytes.h"
#include "waveforms/TFormComplexMode.h"
#include "waveforms/TFormComtrade.h"
#include "waveforms/TFormHarmonic.h"

#include "BenchApplication.h"
#include "BenchChecks.h"
#include "BenchFiles.h"
#include "ModeListFolder.h"
#include "ThousandComponents.h"
#include "WindowThreadWatch.h"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>

#include <QFile>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <string>

// The waveform windows' largest builds as the user and the link meet them:
// from the step that asks for a build (a file opened, a new TimeFactor,
// an edit) until both charts show what it made, no event may hold the
// window's thread longer than WindowEventLimitMs of its CPU time, nor keep
// it asleep longer than WindowBlockedLimitMs. The builds run off that
// thread; what the link's hand-over waited meanwhile is shown beside.
namespace {

// Every connect brings the calibration record; a new TimeFactor retimes
// every regime of the program. The program also still fits the upload.
void newTimeFactorRetimes(benchmark::State& state, RegimeSource source, const std::string& key,
                          const std::string& what)
{
    application();
    const ModeListFolder folder(MostRegimes, source);
    auto window = std::make_unique<TFormComplexMode>();
    showTestPage(*window);
    stepUntilShown(*window, [&] { window->LoadSetupFileFrom(folder.listPath()); });
    StepFigures figures;
    bool wider = false;
    for (auto _ : state) {
        wider = !wider;
        deviceState().TimeFactor = wider ? 1.0001 : 1.0;
        WindowThreadWatch watch;
        // The calibration record's hand-over.
        stepUntilShown(*window, [&] { window->OnTimeFactorChanged(); });
        figures.worst(watch.stop());
    }
    deviceState().TimeFactor = 1.0;
    stepUntilShown(*window, [&] { window->OnTimeFactorChanged(); });
    const uint64_t bytes = window->Regimes.uploadSize();
    state.counters["regimes"] = window->Regimes.Count();
    state.counters["upload_bytes"] = double(bytes);
    if (window->Regimes.Count() != MostRegimes || bytes > ProgramMemoryBytes)
        failBenchmarkCheck(state, "the program has " + std::to_string(window->Regimes.Count()) + " regimes and "
                                      + std::to_string(bytes) + " bytes, not 256 within "
                                      + std::to_string(ProgramMemoryBytes));
    checkWindowThread(state, key, what, figures);
}

// A mode list opened as the user opens it (or the program at start-up,
// with it as the complex-mode default), until both charts show it.
void modeListLoads(benchmark::State& state, const ModeListFolder& folder, int regimes, const std::string& key,
                   const std::string& what)
{
    application();
    auto window = std::make_unique<TFormComplexMode>();
    showTestPage(*window);
    StepFigures figures;
    for (auto _ : state) {
        WindowThreadWatch watch;
        stepUntilShown(*window, [&] { window->LoadSetupFileFrom(folder.listPath()); });
        figures.worst(watch.stop());
    }
    state.counters["regimes"] = window->Regimes.Count();
    if (window->Regimes.Count() != regimes)
        failBenchmarkCheck(state, what + " gave " + std::to_string(window->Regimes.Count()) + " regimes, not "
                                      + std::to_string(regimes));
    checkWindowThread(state, key, what, figures);
}

// A window closed while its build runs, as the user closes it (or the
// program ends) in the middle of a long build: the window's end cancels the
// build and returns, waiting for no thread. start asks for the build; the
// window is destroyed after the window's thread has handled events for a
// while (events rounds of at most 10 ms), so the build's thread is into its
// work by then.
template <class Window, class Start>
void destroyDuringBuild(benchmark::State& state, Start start, const std::string& what, int events = 10)
{
    application();
    StepFigures figures;
    int busy = 0;
    for (auto _ : state) {
        auto window = std::make_unique<Window>();
        showTestPage(*window);
        asUserEvent(window.get(), [&] { start(*window); });
        for (int k = 0; k < events; ++k)
            handleNextEvents();
        busy += window->buildsBusy();
        QObject user;
        WindowThreadWatch watch;
        asUserEvent(&user, [&] { window.reset(); });
        QApplication::processEvents();
        figures.worst(watch.stop());
    }
    // Every window was destroyed while its build was under way.
    state.counters["builds_under_way"] = busy;
    if (busy != int(state.iterations()))
        failBenchmarkCheck(state, what + ": " + std::to_string(busy) + " of " + std::to_string(state.iterations())
                                      + " windows still had a build under way when destroyed");
    checkWindowThread(state, "destroy", what, figures);
}

} // namespace

// The harmonics window's largest build: a thousand components a channel at
// the longest test time, seconds of work on every core.
static void BM_HarmonicsWindowDestroyedDuringABuild(benchmark::State& state)
{
    destroyDuringBuild<TFormHarmonic>(
        state,
        [](TFormHarmonic& window) {
            for (int c = 0; c < 2; ++c) {
                window.Amplitudes[c] = c == 0 ? 100.0 : 5.0;
                window.Harmonics[c] = thousandComponents(true);
            }
            window.TestTime = 1000.0;
            window.BuildChannelSeries(0);
            window.BuildChannelSeries(1);
        },
        "destroying the harmonics window during a build of 1000 components x 1000 s");
}
BENCHMARK(BM_HarmonicsWindowDestroyedDuringABuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// The digigrams window reading a recording of 1000 s at 10 kHz (120 MB).
// Its end gives back the window's drawing memory (a mapping), which waits
// for the address space's lock: under nice 15 beside stress-ng it slept
// 33 ms in 1 of 9 runs on eight cores, 15-300 ms on four cores, while the
// read's thread, faulting its block in from within its file reads, held
// the lock and waited for a core. The read writes its block's pages first
// (touchPages): 0.0 ms in 6 of 6 runs on four cores, where the program
// without it slept 0.1-63 ms in 6 runs beside them.
static void BM_DigigramsWindowDestroyedDuringARead(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString cfg = folder.filePath("recording.cfg");
    writeBenchRecording(cfg, 1000.0, 10000);
    // Each window reads a recording of its own name (hard links to the one
    // written): one recording is read once for all its users, so a window
    // after the first could take what an earlier one's read still holds
    // and have no read under way to be destroyed in.
    int reads = 0;
    destroyDuringBuild<TFormComtrade>(
        state,
        [&](TFormComtrade& window) {
            const QString own = folder.filePath(QStringLiteral("recording-%1.cfg").arg(++reads));
            for (const char* ext : {".cfg", ".dat"})
                ::link(QFile::encodeName(folder.filePath(QStringLiteral("recording") + QLatin1String(ext))).constData(),
                       QFile::encodeName(QString(own).replace(QStringLiteral(".cfg"), QLatin1String(ext))).constData());
            window.ReadComtradeFile(own);
        },
        // The read of a file held at its own width takes a tenth of a
        // second on an idle machine: the window goes a few milliseconds in.
        "destroying the digigrams window during the read of a 120 MB recording", 1);
}
BENCHMARK(BM_DigigramsWindowDestroyedDuringARead)->Unit(benchmark::kMillisecond)->Iterations(3);

// The complex-mode window reading and building its largest program: 256
// regimes, each reading its 4.8 kHz recording and resampling both outputs.
static void BM_ComplexModeWindowDestroyedDuringALoad(benchmark::State& state)
{
    const ModeListFolder folder(MostRegimes, RegimeSource::Recording);
    destroyDuringBuild<TFormComplexMode>(
        state, [&folder](TFormComplexMode& window) { window.LoadSetupFileFrom(folder.listPath()); },
        "destroying the complex-mode window during the load of 256 COMTRADE regimes");
}
BENCHMARK(BM_ComplexModeWindowDestroyedDuringALoad)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_NewTimeFactorAt256HarmonicsRegimes(benchmark::State& state)
{
    newTimeFactorRetimes(state, RegimeSource::Harmonics, "retime", "a new TimeFactor at 256 harmonics regimes");
}
BENCHMARK(BM_NewTimeFactorAt256HarmonicsRegimes)->Unit(benchmark::kMillisecond)->Iterations(2);

// 4.8 kHz recordings of the regimes' length: each retime reads its
// recording again and resamples both outputs.
static void BM_NewTimeFactorAt256RecordingRegimes(benchmark::State& state)
{
    newTimeFactorRetimes(state, RegimeSource::Recording, "retime", "a new TimeFactor at 256 COMTRADE regimes");
}
BENCHMARK(BM_NewTimeFactorAt256RecordingRegimes)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_LargestModeListLoads(benchmark::State& state)
{
    const ModeListFolder folder(MostRegimes);
    modeListLoads(state, folder, MostRegimes, "load", "loading the largest mode list");
}
BENCHMARK(BM_LargestModeListLoads)->Unit(benchmark::kMillisecond)->Iterations(2);

// Entries without Mode<k>_Time (the program leaves it out for a mode that
// has none): each regime takes its setup's own test time, and what a
// regime costs shows only in its setup: here the largest harmonics setup
// four times.
static void BM_ModeListWithoutTimesLoads(benchmark::State& state)
{
    const ModeListFolder folder(4, RegimeSource::ThousandComponents, false);
    modeListLoads(state, folder, 4, "load",
                  "loading four 1000-component x 1000 s harmonics modes without times");
}
BENCHMARK(BM_ModeListWithoutTimesLoads)->Unit(benchmark::kMillisecond)->Iterations(1);

// Both channels of the harmonics window at the longest test time, five
// components each, all shown: an edit rebuilds them.
static void BM_HarmonicsRebuildAt1000s(benchmark::State& state)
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
    StepFigures figures;
    for (auto _ : state) {
        WindowThreadWatch watch;
        stepUntilShown(*window, [&] {
            window->BuildChannelSeries(0);
            window->BuildChannelSeries(1);
        });
        figures.worst(watch.stop());
    }
    state.counters["set_points"] = double(window->series(0).setPoints());
    checkWindowThread(state, "rebuild", "rebuilding the harmonics window at 1000 s", figures);
}
BENCHMARK(BM_HarmonicsRebuildAt1000s)->Unit(benchmark::kMillisecond)->Iterations(3);

KELVARY_BENCHMARK_MAIN()
