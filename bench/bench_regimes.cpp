#include "../tests/waveforms/RegimeHostFake.h"

#include "device/DeviceState.h"
#include "device/UploadBytes.h"
#include "waveforms/ComtradeReader.h"
#include "waveforms/ModeListFile.h"
#include "waveforms/Regime.h"
#include "waveforms/SharedRecordings.h"
#include "waveforms/TFormComplexMode.h"
#include "waveforms/WaveformChart.h"

#include "common/IniFile.h"

#include "BenchApplication.h"
#include "BenchChecks.h"
#include "InstructionCount.h"
#include "ModeListFolder.h"
#include "MemoryFigures.h"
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
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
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
// 4 regimes of 5 s of a 60 s recording loaded may execute this many times
// the instructions of the recording read and 4 regimes of 5 s of a 5 s
// recording loaded. Measured: 0.99 times them; a regime playing the whole
// recording plays twelve times the points.
constexpr double LongRecordingLimitRatio = 1.3;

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


// ---- regimes of one long recording
//
// A recording of 1000 s at 20 kHz, the voltage alone (200 MB), which a
// digigrams setup plays on both outputs (the current a hundredth of it),
// and mode lists naming that setup count times, each for PlayedSeconds.
constexpr double LongSeconds = 1000.0;
constexpr int LongRate = 20'000;
constexpr double PlayedSeconds = 5.0;
constexpr uint32_t PlayedTicks = 50'000;

class OneRecordingLists {
public:
    OneRecordingLists(const QString& folder, double seconds, int rate) : folder_(folder)
    {
        writeBenchRecording(recordingPath(), seconds, rate, 1);
        writeBenchFile(setupPath(), QStringLiteral("[Head]\nUnit=Comtrade\n[Parameters]\nChNumber1=0\nScale1=1\n"
                                                   "ChNumber2=0\nScale2=0.01\nFilePath=%1\n")
                                        .arg(recordingPath())
                                        .toUtf8());
    }
    // Opens the folder written before.
    explicit OneRecordingLists(const QString& folder) : folder_(folder) {}

    QString list(int count) const
    {
        const QString path = folder_ + QStringLiteral("/list%1.ini").arg(count);
        if (!QFile::exists(path)) {
            ModeList list;
            list.Maxima[0] = 300.0f;
            list.Maxima[1] = 40.0f;
            for (int k = 0; k < count; ++k) {
                ModeListEntry entry;
                entry.Path = setupPath();
                entry.Type = regimeSampled;
                entry.Time = PlayedSeconds;
                list.Modes.push_back(entry);
            }
            IniFile ini;
            writeModeList(ini, list);
            writeBenchFile(path, ini.toText().toUtf8());
        }
        return path;
    }
    QString recordingPath() const { return folder_ + QStringLiteral("/recording.cfg"); }

private:
    QString setupPath() const { return folder_ + QStringLiteral("/recording.ini"); }
    QString folder_;
};

// The list loaded into a complex-mode window that is not shown, as a start
// with a default mode list loads it, until the program is handed over.
// True when every regime came in, of PlayedTicks each.
bool loadHidden(TFormComplexMode& window, const QString& list, int count)
{
    window.LoadSetupFileFrom(list);
    window.waitForBuilds();
    QApplication::processEvents();
    bool whole = window.Regimes.Count() == count;
    for (int k = 0; whole && k < count; ++k)
        whole = window.Regimes.RegimeAt(k)->DurationTicks == PlayedTicks;
    return whole;
}

// The environment a run of this program for one program's memory reads.
const char* const ListsFolderVariable = "KELVARY_BENCH_LISTS";
const char* const RegimesVariable = "KELVARY_BENCH_REGIMES";

struct ProgramMemory {
    int64_t peak = -1, held = -1; // bytes; -1 where the run failed
};

// A program of count regimes loaded by a run of this program of its own,
// as each start of the program loads its one: its peak and what it holds
// once the load has ended.
ProgramMemory programMemoryOf(const QString& folder, int count)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = std::string(ListsFolderVariable) + "='" + folder.toStdString() + "' "
                                + RegimesVariable + "=" + std::to_string(count) + " '" + self + "' "
                                + instructionCaseArgument() + "program_memory 2>/dev/null";
    ProgramMemory m;
    if (FILE* run = popen(command.c_str(), "r")) {
        long long peak = -1, held = -1;
        if (std::fscanf(run, "%lld %lld", &peak, &held) == 2) {
            m.peak = peak;
            m.held = held;
        }
        if (pclose(run) != 0)
            m = {};
    }
    return m;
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

// A mode list of regimes each playing 5 s of one long recording (1000 s at
// 20 kHz, 200 MB), loaded into the complex-mode window as a start with a
// default mode list loads it, each program by a run of this program of its
// own: the program's peak memory, and what it holds once the load has
// ended. A regime holds the ticks it plays (5 s: 50,000 points an output
// and 200 KB of payload), regimes that play the same span share it, and
// the recording is read once for them all and goes once they are built:
// 16 regimes take at most 1.2 times one regime's peak and held memory, 256
// at most 1 GB. A regime that keeps a playback of the whole recording
// (160 MB) fails it at once, one that builds one fails at 16 on a machine
// of a few cores (they are built side by side; the instruction count below
// catches it on any machine). Counts of memory, which a busy machine does
// not change. Measured: 0 regimes peak 36 MB, held 36 MB; 1: 242 and 37;
// 4: 242 and 38; 16: 245 and 40; 256: 296 and 91. Before regimes held
// their span alone, one regime held 209 MB and 16 held 2.6 GB.
static void BM_ComplexModeRegimesOfOneLongRecording(benchmark::State& state)
{
    QTemporaryDir folder;
    const OneRecordingLists lists(folder.path(), LongSeconds, LongRate);
    std::map<int, ProgramMemory> memory;
    for (auto _ : state) {
        for (const int count : {0, 1, 4, 16, MostRegimes}) {
            // 256 regimes of a whole playback each would take 40 GB.
            if (count == MostRegimes && memory[16].held > int64_t(1) << 30)
                break;
            memory[count] = programMemoryOf(folder.path(), count);
            std::printf("%d regimes of 5 s of one 200 MB recording: peak %.0f MB, held once loaded %.0f MB\n", count,
                        double(memory[count].peak) / 1e6, double(memory[count].held) / 1e6);
            state.counters["peak_MB_" + std::to_string(count)] = double(memory[count].peak) / 1e6;
            state.counters["held_MB_" + std::to_string(count)] = double(memory[count].held) / 1e6;
        }
    }
    for (const auto& [count, m] : memory)
        if (m.peak < 0)
            failBenchmarkCheck(state, "the program of " + std::to_string(count)
                                          + " regimes was not loaded whole, each of 50,000 ticks");
    const ProgramMemory& one = memory[1];
    const ProgramMemory& sixteen = memory[16];
    for (const auto& [what, ofOne, ofSixteen] :
         {std::tuple{"peak", one.peak, sixteen.peak}, std::tuple{"held", one.held, sixteen.held}})
        if (ofOne > 0 && double(ofSixteen) > 1.2 * double(ofOne))
            failBenchmarkCheck(state, std::string("16 regimes of one recording take a ") + what + " memory of "
                                          + std::to_string(double(ofSixteen) / 1e6) + " MB, more than 1.2 times one "
                                          + "regime's " + std::to_string(double(ofOne) / 1e6) + " MB");
    const ProgramMemory& most = memory[MostRegimes];
    if (most.peak < 0 || std::max(most.peak, most.held) > int64_t(1) << 30)
        failBenchmarkCheck(state, "256 regimes of one recording take a peak of " + std::to_string(double(most.peak) / 1e6)
                                      + " MB and hold " + std::to_string(double(most.held) / 1e6)
                                      + " MB, not within 1 GB");
    checkInstructionsAgainstReference(state, "load", "one_long_recording",
                                      "4 regimes of 5 s of a 60 s recording loaded",
                                      "the recording read and 4 regimes of 5 s of a 5 s recording loaded",
                                      LongRecordingLimitRatio);
}
BENCHMARK(BM_ComplexModeRegimesOfOneLongRecording)->Unit(benchmark::kMillisecond)->Iterations(1);

KELVARY_INSTRUCTION_CASE(program_memory)
{
    application();
    const char* folder = std::getenv(ListsFolderVariable);
    const char* regimes = std::getenv(RegimesVariable);
    if (!folder || !regimes)
        std::exit(1);
    const int count = std::atoi(regimes);
    const OneRecordingLists lists{QString::fromLocal8Bit(folder)};
    const QString list = lists.list(count);
    TFormComplexMode window;
    QApplication::processEvents();
    if (!loadHidden(window, list, count))
        std::exit(1);
    std::printf("%lld %lld\n", (long long)peakMemory(), (long long)heldMemory());
    std::fflush(stdout);
    // The window and its program are not taken down: the figures are out.
    std::_Exit(0);
}

// A longer recording costs its reading and no more: 4 regimes of 5 s of a
// 60 s recording (4.8 kHz), loaded, against the same recording read and 4
// regimes of 5 s of a 5 s one loaded, in the same run.
KELVARY_INSTRUCTION_CASE(one_long_recording)
{
    application();
    QTemporaryDir longFolder, shortFolder;
    const OneRecordingLists longLists(longFolder.path(), 60.0, 4800);
    const OneRecordingLists shortLists(shortFolder.path(), PlayedSeconds, 4800);
    const QString longList = longLists.list(4), shortList = shortLists.list(4);
    TFormComplexMode reference, program;
    QApplication::processEvents();
    bool whole = true;
    countedPart("reference", [&] {
        {
            const ComtradeRecording read = readSharedComtrade(longLists.recordingPath());
            whole = read.outcome == ComtradeRecording::Outcome::Read;
        }
        whole = loadHidden(reference, shortList, 4) && whole;
    });
    countedPart("program", [&] { whole = loadHidden(program, longList, 4) && whole; });
    if (!whole) {
        std::fprintf(stderr, "the programs were not loaded whole\n");
        std::exit(1);
    }
}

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
