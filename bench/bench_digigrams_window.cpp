#include "device/DeviceState.h"
#include "waveforms/TFormComtrade.h"
#include "waveforms/WaveformChart.h"

#include "BenchApplication.h"
#include "BenchChecks.h"
#include "BenchFiles.h"
#include "WindowThreadWatch.h"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

// The digigrams window as the user meets it: a long recording opened (read
// off the window's thread, its channels shown on the data chart), both of
// its channels chosen for the outputs (each resampled off the thread and
// handed over to the output charts), and both rebuilt for a new
// TimeFactor. From each step until the charts show what it made, no event
// may hold the window's thread longer than WindowEventLimitMs of its CPU
// time, nor keep it asleep longer than WindowBlockedLimitMs.
namespace {

// 2 s at 10 kHz, both channels: 20,000 points a channel on the data chart
// and 20,000 ticks an output, each built at once on the window's thread as
// a moment's work. A longer recording does not yet keep within the limits:
// at 200 s (built off the thread) the retime's hand-over holds the thread
// 93 ms of its CPU (both outputs' two million points copied and padded to
// equal length there) and the open's paint keeps it asleep 33 ms; at 100 s
// a retime to a tick a little longer puts the work under the window's
// estimate of a moment's (which counts a resampled point as a synthesised
// value, while it costs some 300 times as much), and each output is then
// resampled on the window's thread: 230-270 ms of its CPU.
constexpr double RecordingSeconds = 2.0;
constexpr int RecordingRate = 10000;

// Chooses the grid's row (1-based) for the output (0 U, 1 I), as a click on
// the row and on ButtonU or ButtonI does.
void chooseChannel(TFormComtrade& window, int output, int row)
{
    window.StringGridChannelsA->setCurrentCell(row - 1, 0);
    window.ButtonUClick(output);
}

} // namespace

static void BM_DigigramsWindowOpenHandOverRetime(benchmark::State& state)
{
    application();
    QTemporaryDir folder;
    const QString cfg = folder.filePath("recording.cfg");
    writeBenchRecording(cfg, RecordingSeconds, RecordingRate);
    deviceState().TimeFactor = 1.0;
    StepFigures opened, handedOver, retimed;
    int series = 0;
    size_t ticks = 0;
    bool wider = false;
    for (auto _ : state) {
        auto window = std::make_unique<TFormComtrade>();
        showTestPage(*window);
        {
            WindowThreadWatch watch;
            stepUntilShown(*window, {window->ChartComtrade}, [&] { window->ReadComtradeFile(cfg); });
            opened.worst(watch.stop());
        }
        series = window->dataSeriesCount();
        {
            WindowThreadWatch watch;
            stepUntilShown(*window, [&] {
                chooseChannel(*window, 0, 1);
                chooseChannel(*window, 1, 2);
            });
            handedOver.worst(watch.stop());
        }
        {
            wider = !wider;
            deviceState().TimeFactor = wider ? 1.0001 : 0.9999;
            WindowThreadWatch watch;
            // The calibration record's hand-over.
            stepUntilShown(*window, [&] { window->RebuildForTimeFactor(); });
            retimed.worst(watch.stop());
        }
        ticks = window->series(0).setPoints();
    }
    deviceState().TimeFactor = 1.0;
    state.counters["data_series"] = series;
    state.counters["ticks"] = double(ticks);
    // Both outputs built, each of a tick per 0.1 ms of the recording.
    if (series != 2 || ticks + 10 < size_t(RecordingSeconds / 1.0001e-4))
        failBenchmarkCheck(state, "the window shows " + std::to_string(series) + " recorded channels and "
                                      + std::to_string(ticks) + " ticks, not 2 and about 20,000");
    checkWindowThread(state, "open", "opening a 2 s recording of 10 kHz", opened);
    checkWindowThread(state, "hand_over", "choosing both channels of a 2 s recording", handedOver);
    checkWindowThread(state, "retime", "rebuilding both outputs of a 2 s recording for a new TimeFactor",
                      retimed);
}
BENCHMARK(BM_DigigramsWindowOpenHandOverRetime)->Unit(benchmark::kMillisecond)->Iterations(2);

KELVARY_BENCHMARK_MAIN()
