// Start-up time of the program: from starting the process to its main
// window shown, on the virtual test set and without a screen. The program
// itself reports the time from its entry to the shown window
// ("startup_ms"); the benchmark adds what comes before (loading the
// program and its libraries) by timing the whole process, and fails when
// the median run takes 0.5 s or more.
#include "BenchChecks.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// From starting the process to its main window shown (and the program
// quitting at once after it).
constexpr double StartUpLimitMs = 500.0;

// KELVARY_PROGRAM names the program; otherwise the one of this build tree.
QString programPath()
{
    const QByteArray fromEnvironment = qgetenv("KELVARY_PROGRAM");
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/program/kelvary");
}

void BM_StartUpToMainWindow(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench_startup";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString program = programPath();
    if (!QFileInfo(program).isExecutable()) {
        state.SkipWithError("the kelvary program is not built");
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    double insideMs = 0;
    std::vector<double> wholeMs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {QStringLiteral("--measure-startup"), QStringLiteral("--virtual-test-set")});
        if (!process.waitForFinished(30000)) {
            process.kill();
            state.SkipWithError("the program did not quit");
            return;
        }
        wholeMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        const QByteArray output = process.readAllStandardOutput();
        const qsizetype at = output.indexOf("startup_ms=");
        if (at >= 0)
            insideMs = output.mid(at + 11).trimmed().split('\n').first().toDouble();
    }
    state.counters["in_program_ms"] = insideMs;
    std::nth_element(wholeMs.begin(), wholeMs.begin() + long(wholeMs.size() / 2), wholeMs.end());
    const double medianMs = wholeMs[wholeMs.size() / 2];
    state.counters["median_ms"] = medianMs;
    if (medianMs >= StartUpLimitMs)
        failBenchmarkCheck(state, "starting the program takes " + std::to_string(medianMs) + " ms, not under "
                                      + std::to_string(StartUpLimitMs) + " ms");
}

} // namespace

BENCHMARK(BM_StartUpToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

KELVARY_BENCHMARK_MAIN()
