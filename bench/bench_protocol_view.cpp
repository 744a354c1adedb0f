#include "app/MainWindowTexts.h"
#include "app/ProtocolTabs.h"
#include "waveforms/ComplexProtocol.h"
#include "waveforms/HarmonicProtocol.h"

#include "BenchApplication.h"
#include "BenchChecks.h"
#include "WindowThreadWatch.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// A protocol created, opened or switched to costs the window's thread at
// most this many times reading its RTF into a document no view shows and
// laying that out whole, measured just before in the same run: a ratio,
// which a busy machine changes little. On an 8-core machine at a load of
// 40: 1.0-1.05 at a thousand components (the reference 2.5-3.1 s), 1.9-2.2
// at 256 regimes, 1.5-2.6 at fifty components (the reference 45-62 ms).
// Read into the shown view instead, the thread lays the document out after
// every piece of text read: 155-330 times the reference at fifty components.
constexpr double StepLimitRatio = 4.0;
// Below this a step says more about fixed costs (the tab bar, a paint, the
// panel shown) than about the protocol: a step that cheap passes whatever
// its ratio.
constexpr double StepFloorMs = 100.0;

const QDateTime When(QDate(2026, 12, 13), QTime(9, 30, 0), Qt::UTC);

void fillHead(ProtocolHead& in)
{
    in.appTitle = QStringLiteral("Kelvary");
    const char* labels[5] = {"Организация", "Станция / подстанция", "Присоединение", "Устройство", "Проверяющий"};
    const char* values[5] = {"ООО \"Реле\"", "ПС 110 кВ Южная", "Ввод 1", "РН-53", "Иванов И. И."};
    for (int i = 0; i < 5; ++i) {
        in.headerLabels[i] = QString::fromUtf8(labels[i]);
        in.headerValues[i] = QString::fromUtf8(values[i]);
    }
}

// The harmonics protocol of as many components on each channel.
QByteArray harmonicRtf(int components)
{
    HarmonicProtocolInput in;
    fillHead(in);
    in.caption = QStringLiteral("Гармоники");
    in.testTimeLabel = QStringLiteral("T, с");
    in.amplitudeLabels[0] = QStringLiteral("U, В");
    in.amplitudeLabels[1] = QStringLiteral("I, А");
    in.frequencyLabel = QStringLiteral("f, Гц");
    in.amplitudeWidth = 60;
    in.frequencyWidth = 70;
    in.testTime = 2.5;
    in.amplitudes[0] = 57.7351;
    in.amplitudes[1] = 1.25;
    const char* captions[2] = {"Напряжение", "Ток"};
    for (int c = 0; c < 2; ++c) {
        HarmonicProtocolChannel& channel = in.channels[c];
        channel.caption = QString::fromUtf8(captions[c]);
        channel.headers = {QStringLiteral("A, %"), QStringLiteral("N"), QStringLiteral("Phi, °"),
                           QStringLiteral("k, 1/с")};
        channel.columnWidths = {22, 44, 44, 44, 44};
        for (int k = 0; k < components; ++k)
            channel.rows.append({QString::number(100.0 / (k + 1), 'f', 2).replace('.', ','),
                                 QString::number(k + 1) + QStringLiteral(",00"),
                                 QString::number((k * 37) % 360 - 180) + QStringLiteral(",50"),
                                 QStringLiteral("0,%1").arg(k % 100, 2, 10, QLatin1Char('0'))});
    }
    in.discreteTable = "{\\trowd\\trgaph50\\trqc\\cellx1000\n\\pard\\intbl\nDIn\\cell\n\\row}\\pard";
    in.when = When;
    return harmonicProtocolRtf(in);
}

// The complex-mode protocol of as many regimes.
QByteArray complexRtf(int regimes)
{
    ComplexProtocolInput in;
    fillHead(in);
    in.caption = QStringLiteral("Комплексный режим");
    in.headings = {QStringLiteral("№"),   QStringLiteral("Имя"),  QStringLiteral("Тип"),  QStringLiteral("T, с"),
                   QStringLiteral("DIn1"), QStringLiteral("DIn2"), QStringLiteral("DIn3"), QStringLiteral("DIn4")};
    in.columnWidths = {30, 160, 50, 60, 40, 40, 40, 40};
    for (int r = 0; r < regimes; ++r) {
        ComplexProtocolInput::Row row;
        row.number = QString::number(r + 1);
        row.name = QStringLiteral("Режим %1.xq2").arg(r + 1);
        row.time = QString::number(0.5 + r % 7) + QStringLiteral(",000");
        row.hasRegime = true;
        row.type = uint8_t(r % 4);
        row.stops[r % 4] = true;
        in.rows.push_back(row);
    }
    in.discreteTable = "{\\trowd\\trgaph50\\trqc\\cellx1000\n\\pard\\intbl\nDIn\\cell\n\\row}\\pard";
    in.when = When;
    return complexProtocolRtf(in);
}

// The main window's part that shows protocols, at the size of a large screen.
struct Rig {
    MainWindowTexts texts;
    QWidget window;
    std::unique_ptr<ProtocolTabs> tabs;

    Rig()
    {
        auto* layout = new QVBoxLayout(&window);
        tabs = std::make_unique<ProtocolTabs>(texts, &window);
        layout->addWidget(tabs->widget());
        window.resize(1600, 900);
        window.show();
        QApplication::processEvents();
    }
};

// The window's thread handles what comes until nothing has come for a few
// of its waits (the view lays a large document out in steps on a timer), at
// most thirty seconds.
void untilQuiet()
{
    BenchApplication& app = application();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int quiet = 0;
    while (quiet < 5 && std::chrono::steady_clock::now() < until) {
        const int before = app.events();
        handleNextEvents();
        // The wake-up's own timer event is all that came.
        quiet = app.events() - before <= 1 ? quiet + 1 : 0;
    }
}

// The user's step, run as one event, until the view has done all it does
// with the document.
template <class Action>
StepFigures step(QWidget& window, Action action)
{
    WindowThreadWatch watch;
    asUserEvent(&window, std::move(action));
    untilQuiet();
    return watch.stop();
}

// The reference: the RTF read into a document no view shows, laid out
// whole at the view's width, in the window thread's CPU time.
double readAndLayOutMs(const QByteArray& rtf, const ReportEditor& editor)
{
    const double start = threadCpuMs();
    std::unique_ptr<QTextDocument> document = ReportEditor::readDocument(rtf, editor.font());
    document->setTextWidth(editor.viewport()->width());
    benchmark::DoNotOptimize(document->documentLayout()->documentSize());
    return threadCpuMs() - start;
}

// Prints a step's figures and fails when it cost the window's thread more
// than the limit above. Its longest event is printed, not checked: the
// read and the view's layout of a table run whole in one event each (see
// the report).
void checkStep(benchmark::State& state, const std::string& key, const std::string& name, const StepFigures& f,
               double referenceMs)
{
    const double ratio = f.threadCpuMs / referenceMs;
    std::printf("%s: window thread %.1f ms of CPU, %.2f times reading and laying out the same RTF alone "
                "(%.1f ms; limit %.1f times above %.0f ms); longest event %.1f ms (%s), longest asleep %.1f ms; "
                "%d events\n",
                name.c_str(), f.threadCpuMs, ratio, referenceMs, StepLimitRatio, StepFloorMs, f.longestEventMs,
                f.longestEvent.c_str(), f.longestBlockedMs, f.events);
    state.counters[key + "_cpu_ms"] = f.threadCpuMs;
    state.counters[key + "_event_ms"] = f.longestEventMs;
    state.counters[key + "_ratio"] = ratio;
    if (f.threadCpuMs > StepFloorMs && ratio > StepLimitRatio)
        failBenchmarkCheck(state, name + ": " + std::to_string(ratio) + " times reading and laying out the RTF "
                                      "alone, not at most " + std::to_string(StepLimitRatio));
}

// Creating a protocol while another is shown, opening its saved file and
// switching back to it.
void protocolSteps(benchmark::State& state, const std::string& what, const QByteArray& rtf)
{
    application();
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("protocol.xq1"));
    StepFigures create, open, back;
    double reference = 0.0;
    for (auto _ : state) {
        Rig rig;
        ReportEditor& editor = *rig.tabs->RichEditReport;
        // Another protocol is shown when the new one is made.
        editor.setReportRtf(harmonicRtf(2));
        rig.tabs->AddCreatedProtocol();
        untilQuiet();

        reference = std::max(reference, readAndLayOutMs(rtf, editor));
        // What a module's CreateProtocol and the main window then do.
        create.worst(step(rig.window, [&] {
            editor.setReportRtf(rtf);
            rig.tabs->AddCreatedProtocol();
        }));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(rig.tabs->stream(1).bytes()) < 0)
                state.SkipWithError("the protocol file could not be written");
        }
        reference = std::max(reference, readAndLayOutMs(rtf, editor));
        open.worst(step(rig.window, [&] { rig.tabs->OpenProtocolFile(path); }));
        reference = std::max(reference, readAndLayOutMs(rtf, editor));
        back.worst(step(rig.window, [&] { rig.tabs->select(1); }));
        if (rig.tabs->count() != 3 || rig.tabs->selected() != 1)
            state.SkipWithError("the protocols were not all shown");
    }
    checkStep(state, "create", what + ", created", create, reference);
    checkStep(state, "open", what + ", opened", open, reference);
    checkStep(state, "switch", what + ", switched to", back, reference);
}

void BM_HarmonicsProtocol(benchmark::State& state)
{
    const int components = int(state.range(0));
    protocolSteps(state, "harmonics protocol of " + std::to_string(components) + " components",
                  harmonicRtf(components));
}
BENCHMARK(BM_HarmonicsProtocol)->Arg(5)->Arg(50)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ComplexModeProtocol(benchmark::State& state)
{
    protocolSteps(state, "complex-mode protocol of 256 regimes", complexRtf(256));
}
BENCHMARK(BM_ComplexModeProtocol)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

KELVARY_BENCHMARK_MAIN()
