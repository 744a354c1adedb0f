// Start-up time of the program: from starting the process to its main
// window shown, on the virtual test set and without a screen. The program
// itself reports the time from its entry to the shown window
// ("startup_ms"); the benchmark adds what comes before (loading the
// program and its libraries) by taking the whole process, and fails when
// the median run takes 0.5 s or more of CPU time (every thread's, the
// kernel's work for it included): the process's CPU time up to the shown
// window where the program prints it ("startup_cpu_ms"), otherwise the
// whole process's. On an idle machine the wall time is about that; a
// loaded one stretches the wall time by the waits for a core, which are
// shown beside.
#include "BenchChecks.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// A figure the program printed as "name=value" on a line of its own.
std::optional<double> reported(const QByteArray& output, const QByteArray& name)
{
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().toDouble();
    return std::nullopt;
}

// The CPU time of the children this process has waited for, ms.
double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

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
    std::vector<double> wholeMs, cpuMs;
    for (auto _ : state) {
        const double cpuStart = childrenCpuMs();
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
        if (const auto inside = reported(output, "startup_ms="))
            insideMs = *inside;
        // The program's own figure stops at the shown window; the whole
        // process's also holds its quitting.
        const auto untilShown = reported(output, "startup_cpu_ms=");
        cpuMs.push_back(untilShown ? *untilShown : childrenCpuMs() - cpuStart);
    }
    state.counters["in_program_ms"] = insideMs;
    const double medianCpuMs = median(cpuMs);
    state.counters["median_cpu_ms"] = medianCpuMs;
    state.counters["median_ms"] = median(wholeMs);
    if (medianCpuMs >= StartUpLimitMs)
        failBenchmarkCheck(state, "starting the program takes " + std::to_string(medianCpuMs)
                                      + " ms of CPU time, not under " + std::to_string(StartUpLimitMs) + " ms ("
                                      + std::to_string(median(wholeMs)) + " ms on the wall clock)");
}

} // namespace

BENCHMARK(BM_StartUpToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

KELVARY_BENCHMARK_MAIN()
