#include "device/DeviceState.h"
#include "waveforms/TFormHarmonic.h"
#include "waveforms/WaveformChart.h"

#include "BenchApplication.h"
#include "BenchChecks.h"
#include "BenchFiles.h"
#include "ThousandComponents.h"
#include "WindowThreadWatch.h"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

// The harmonics window with the most a setup file holds, a thousand
// components on both channels at the longest test time, every one shown
// but the current's last: the file opened, that component shown, one of the
// voltage's hidden and the whole rebuilt for a new TimeFactor, each through
// the window as the user meets it (the file read, the grids filled, the
// builds handed over, the charts redrawn). No event may hold the window's
// thread longer than WindowEventLimitMs of its CPU time, nor keep it asleep
// longer than WindowBlockedLimitMs.
namespace {

// The component curves shown, and how many of them the window's
// components do not mark shown or the other way round.
struct ShownComponents {
    int shown = 0;
    int astray = 0;
};

ShownComponents shownComponents(const TFormHarmonic& window, int channel)
{
    ShownComponents out;
    const std::vector<THarmonic>& list = window.Harmonics[channel];
    for (size_t k = 0; k < list.size(); ++k) {
        const EnvelopeCurve* curve = window.chart(channel)->curve(int(k) + 2);
        const bool shown = curve && curve->visible();
        out.shown += shown;
        out.astray += shown != list[k].Visible;
    }
    return out;
}

} // namespace

static void BM_ThousandComponentsOpenShowHideRebuild(benchmark::State& state)
{
    application();
    QTemporaryDir folder;
    const QString file = folder.filePath("thousand.ini");
    writeBenchFile(file, thousandComponentSetup(true, 1));
    auto window = std::make_unique<TFormHarmonic>();
    showTestPage(*window);
    deviceState().TimeFactor = 1.0;
    window->OnTimeFactorChanged();
    window->waitForBuilds();
    QApplication::processEvents();

    StepFigures opened, shown, hidden, rebuilt;
    int rows = 0;
    ShownComponents u, i;
    for (auto _ : state) {
        {
            WindowThreadWatch watch;
            stepUntilShown(*window, [&] { window->LoadSetupFileFrom(file); });
            opened = watch.stop();
        }
        rows = window->StringGridHarmU->rowCount() + window->StringGridHarmI->rowCount();
        {
            // The current's last component, hidden by the file.
            WindowThreadWatch watch;
            const int last = int(window->Harmonics[1].size());
            // Its curve follows the curves before it: the set, the result.
            const EnvelopeCurve* curve = window->ChartI->curve(last + 1);
            stepUntilShown(
                *window, {window->ChartI}, [&] { window->ToggleVisibility(1, last); },
                [curve] { return curve && curve->visible(); });
            shown = watch.stop();
        }
        {
            WindowThreadWatch watch;
            stepUntilShown(*window, {window->ChartU}, [&] { window->ToggleVisibility(0, 1); });
            hidden = watch.stop();
        }
        u = shownComponents(*window, 0);
        i = shownComponents(*window, 1);
        {
            deviceState().TimeFactor = 1.0001;
            WindowThreadWatch watch;
            // The calibration record's hand-over.
            stepUntilShown(*window, [&] { window->OnTimeFactorChanged(); });
            rebuilt = watch.stop();
        }
    }
    deviceState().TimeFactor = 1.0;
    state.counters["grid_rows"] = rows;
    // 999 component curves on the voltage's chart, all 1000 on the
    // current's.
    state.counters["components_shown"] = u.shown + i.shown;
    if (u.shown != 999 || i.shown != 1000 || u.astray + i.astray != 0)
        failBenchmarkCheck(state, "the charts show " + std::to_string(u.shown) + " and " + std::to_string(i.shown)
                                      + " component curves, not 999 and 1000 (" + std::to_string(u.astray + i.astray)
                                      + " not as the grids mark them)");
    checkWindowThread(state, "open", "opening 1000 components x 1000 s on both channels", opened);
    checkWindowThread(state, "show", "showing one hidden component of 1000", shown);
    checkWindowThread(state, "hide", "hiding one shown component of 1000", hidden);
    checkWindowThread(state, "rebuild", "rebuilding 1000 shown components for a new TimeFactor", rebuilt);
}
BENCHMARK(BM_ThousandComponentsOpenShowHideRebuild)->Unit(benchmark::kMillisecond)->Iterations(1);

KELVARY_BENCHMARK_MAIN()
