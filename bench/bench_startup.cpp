// Start-up time of the program: from starting the process to its main
// window shown, on the virtual test set and without a screen. The program
// itself reports the time from its entry to the shown window
// ("startup_ms"); the benchmark adds what comes before (loading the
// program and its libraries) by taking the whole process. The figure is
// CPU time (every thread's, the kernel's work for it included): the
// process's up to the shown window where the program prints it
// ("startup_cpu_ms"), otherwise the whole process's.
//
// A busy machine stretches even that (caches, memory and disk shared with
// the other work: 620-760 ms beside other builds on one machine, over the
// 500 ms the program is meant to start in), so each run of the program
// follows a run of the plainest widgets program (startup_reference beside
// this one: a main window with a few pages, shown and quit the same way),
// and the check is on the ratio of their medians: the program may take up
// to LimitRatio times what any widgets program takes to start. The
// reference and the wall-clock figures are printed beside.
//
// The benchmark fails (exit 1) when it cannot measure: either program not
// built, not quitting, or ending in an error.
#include "BenchChecks.h"
#include "ReferenceWork.h"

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

// The program may take up to this many times what the plainest widgets
// program takes to start: 5.8-6.6 times it idle (94-110 against 15-19 ms of
// CPU on an 8-core machine), 6.5-7.0 times beside stress-ng --cpu 32 there.
constexpr double LimitRatio = 10.0;

// KELVARY_PROGRAM names the program; otherwise the one of this build tree.
QString programPath()
{
    const QByteArray fromEnvironment = qgetenv("KELVARY_PROGRAM");
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/program/kelvary");
}

QString referencePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/startup_reference");
}

// One start of a program until it quits by itself.
struct Start {
    bool quit = false;        // within 30 s, with exit code 0
    std::string error;        // why not
    double cpuMs = 0.0;       // up to the shown window where it says, else the whole process's
    double wallMs = 0.0;      // the whole process's
    std::optional<double> insideMs; // the program's own "startup_ms"
};

Start startOnce(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    Start out;
    const double cpuStart = childrenCpuMs();
    const auto start = std::chrono::steady_clock::now();
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        out.error = QFileInfo(program).fileName().toStdString() + " did not quit within 30 s";
        return out;
    }
    out.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        out.error = QFileInfo(program).fileName().toStdString() + " ended with exit code "
                    + std::to_string(process.exitCode()) + ": "
                    + process.readAllStandardError().left(400).toStdString();
        return out;
    }
    const QByteArray output = process.readAllStandardOutput();
    out.insideMs = reported(output, "startup_ms=");
    // The program's own figure stops at the shown window; the whole
    // process's also holds its quitting.
    const auto untilShown = reported(output, "startup_cpu_ms=");
    out.cpuMs = untilShown ? *untilShown : childrenCpuMs() - cpuStart;
    out.quit = true;
    return out;
}

void BM_StartUpToMainWindow(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench_startup";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString program = programPath();
    const QString reference = referencePath();
    for (const QString& path : {program, reference})
        if (!QFileInfo(path).isExecutable()) {
            failBenchmarkCheck(state, path.toStdString() + " is not built");
            return;
        }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    double insideMs = 0;
    std::vector<double> wholeMs, cpuMs, referenceCpuMs, referenceWholeMs;
    for (auto _ : state) {
        const Start plain = startOnce(reference, {}, environment);
        const Start own = startOnce(program, {QStringLiteral("--measure-startup"), QStringLiteral("--virtual-test-set")},
                                    environment);
        for (const Start* s : {&plain, &own})
            if (!s->quit) {
                failBenchmarkCheck(state, s->error);
                return;
            }
        referenceCpuMs.push_back(plain.cpuMs);
        referenceWholeMs.push_back(plain.wallMs);
        cpuMs.push_back(own.cpuMs);
        wholeMs.push_back(own.wallMs);
        insideMs = own.insideMs.value_or(insideMs);
    }
    state.counters["in_program_ms"] = insideMs;
    state.counters["median_ms"] = median(wholeMs);
    state.counters["reference_median_ms"] = median(referenceWholeMs);
    std::printf("start-up on the wall clock: %.0f ms at the median (the reference %.0f ms)\n", median(wholeMs),
                median(referenceWholeMs));
    checkAgainstReference(state, "median_cpu_ms", "starting the program to its shown window", median(cpuMs),
                          "the plainest widgets program started", median(referenceCpuMs), "ms of CPU", LimitRatio);
}

} // namespace

BENCHMARK(BM_StartUpToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

KELVARY_BENCHMARK_MAIN()
