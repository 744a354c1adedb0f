// Start-up of the program: from starting the process to its main window
// shown, on the virtual test set and without a screen, and quitting.
//
// Limited in instructions, which no load changes. Its time in CPU, even,
// stretches on a busy machine (caches, memory and disk shared with the
// other work: 620-760 ms beside other builds on one machine, over the 500
// ms the program is meant to start in), and by other amounts than the
// plainest widgets program's does: their ratio went from 5.8-6.6 idle to
// 6.5-7.0 beside a load of four times the cores, so a limit on it that
// held under load let a start twice as costly through. So the program and
// the plainest widgets program (startup_reference beside this one: a main
// window with a few pages, shown and quit the same way) each run once
// whole under valgrind's callgrind, every instruction of every thread
// from the loader's first to the exit counted, and the check is on the
// ratio of the two counts: loading Qt, its platform plugin and the fonts
// cost both alike, so a new Qt or library version moves both. The
// program's own start (its windows made, mostly) is most of its count, so
// that start twice as costly goes far over the limit. Callgrind counts
// what runs in the process, not the kernel's work for it nor its waits (a
// start slowed by files read or a sleep shows in the times printed beside,
// not in the check). Where valgrind is missing the benchmark fails, saying
// so: it cannot measure.
//
// One plain start of each before, which also fills the font cache a first
// start on a fresh machine would build inside the count, prints the times
// beside: on the wall clock, in CPU up to the shown window (the program
// prints it, "startup_cpu_ms"), and the program's own from its entry
// ("startup_ms").
//
// The benchmark fails (exit 1) when it cannot measure: either program not
// built, not quitting, or ending in an error.
#include "BenchChecks.h"
#include "InstructionCount.h"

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

// The program may execute up to this many times the instructions the
// plainest widgets program does to start and quit: 9.84-9.86 times it now
// (542 against 55.1 million, the same to a few parts in ten thousand from
// run to run and at any load). Twice the program's own start fails it:
// its windows made twice, 17 times; the whole start twice as costly, 19.7.
constexpr double LimitRatio = 12.0;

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

// A path as one argument of a shell command line.
std::string quoted(const QString& path)
{
    return "'" + path.toStdString() + "'";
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
    const QStringList arguments{QStringLiteral("--measure-startup"), QStringLiteral("--virtual-test-set")};

    for (auto _ : state) {
        const Start plain = startOnce(reference, {}, environment);
        const Start own = startOnce(program, arguments, environment);
        for (const Start* s : {&plain, &own})
            if (!s->quit) {
                failBenchmarkCheck(state, s->error);
                return;
            }
        state.counters["in_program_ms"] = own.insideMs.value_or(0.0);
        state.counters["wall_ms"] = own.wallMs;
        state.counters["reference_wall_ms"] = plain.wallMs;
        std::printf("start-up once: %.0f ms on the wall clock, %.0f ms of CPU to the shown window (the reference "
                    "%.0f and %.0f ms)\n",
                    own.wallMs, own.cpuMs, plain.wallMs, plain.cpuMs);
    }

    std::string why;
    const double plainCount
        = countProgramInstructions("QT_QPA_PLATFORM=offscreen", quoted(reference), why);
    const double ownCount
        = plainCount > 0.0 ? countProgramInstructions("QT_QPA_PLATFORM=offscreen",
                                                      quoted(program) + " " + arguments.join(' ').toStdString(), why)
                           : 0.0;
    if (ownCount <= 0.0) {
        failBenchmarkCheck(state, "starting the program to its shown window: " + why);
        return;
    }
    const double ratio = ownCount / plainCount;
    std::printf("starting the program to its shown window and quitting: %.4g instructions (callgrind); the "
                "plainest widgets program started and quit, %.4g: %.2f times it (limit %.2f)\n",
                ownCount, plainCount, ratio, LimitRatio);
    state.counters["startup_instructions"] = ownCount;
    state.counters["startup_reference_instructions"] = plainCount;
    state.counters["startup_instructions_ratio"] = ratio;
    if (ratio >= LimitRatio)
        failBenchmarkCheck(state, "starting the program to its shown window executes " + std::to_string(ratio)
                                      + " times the instructions of the plainest widgets program started, not "
                                        "under "
                                      + std::to_string(LimitRatio) + " times");
}

} // namespace

BENCHMARK(BM_StartUpToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

KELVARY_BENCHMARK_MAIN()
