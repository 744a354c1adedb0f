// Start-up time of the program: from starting the process to its main
// window shown, on the virtual test set and without a screen. The program
// itself reports the time from its entry to the shown window
// ("startup_ms"); the benchmark adds what comes before (loading the
// program and its libraries) by timing the whole process. Target: 0.5 s.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>

namespace {

// KELVARY_PROGRAM names the program; otherwise the one of this build tree.
QString programPath()
{
    const QByteArray fromEnvironment = qgetenv("KELVARY_PROGRAM");
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/kelvary");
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
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {QStringLiteral("--measure-startup"), QStringLiteral("--virtual-test-set")});
        if (!process.waitForFinished(30000)) {
            process.kill();
            state.SkipWithError("the program did not quit");
            return;
        }
        const QByteArray output = process.readAllStandardOutput();
        const qsizetype at = output.indexOf("startup_ms=");
        if (at >= 0)
            insideMs = output.mid(at + 11).trimmed().split('\n').first().toDouble();
    }
    state.counters["in_program_ms"] = insideMs;
}

} // namespace

BENCHMARK(BM_StartUpToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
