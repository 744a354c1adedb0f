#include "app/MainWindowTexts.h"
#include "app/ProtocolTabs.h"
#include "common/RtfWriter.h"
#include "platform/Dialogs.h"
#include "waveforms/ComplexProtocol.h"
#include "waveforms/HarmonicProtocol.h"

#include "BenchApplication.h"
#include "BenchChecks.h"
#include "InstructionCount.h"
#include "WindowThreadWatch.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int ThousandComponents = 1000;

// A protocol of up to fifty table rows is created, opened or switched to
// with no event holding the window's thread longer than the windows' limit
// (WindowThreadWatch.h): the user's next click waits for it. Its RTF is
// read (and written again for its tab) off the window's thread; the window
// shows the document read, the view laying it out once: 13-25 ms at fifty
// rows and 7-15 ms at five, at a load of 50 on an 8-core machine, so a
// stall of 50 ms in any step fails. Read into the shown view, as it once
// was, a create takes about 110 ms at five rows; shown without its layout
// made beforehand, the view lays out a fifty-row table twice (30-51 ms).
constexpr int SmallProtocolRows = 50;
constexpr int FewRows = 5;
// A larger one (a thousand components, 256 regimes) is created, opened or
// switched to within this much of the window thread's CPU time in all,
constexpr double LargeStepCpuLimitMs = 2000.0;
// and at most this many times reading the same RTF into a document no view
// shows and laying that out whole, measured just before in the same run: a
// ratio, which a busy machine changes little: 0.55-1.1 at a load of 50.
// Read on the window's thread again, create and open take 1.5-2.4 times it;
// laid out twice at their first show, 1.2-2.2.
constexpr double LargeLimitRatio = 1.5;
// Every step of any size costs at most this many times the reference once
// it costs more than the floor below (a step cheaper says more about fixed
// costs: the tab bar, a paint, the panel shown). Read into the shown view
// instead, the thread lays the document out after every piece of text
// read: 155-330 times the reference at fifty components.
constexpr double StepLimitRatio = 4.0;
constexpr double StepFloorMs = 100.0;
// What an event of a large protocol's step should hold the thread at most;
// printed, not checked: the view lays out a table whole in one event,
// 0.25-0.32 s for a thousand components' and 60-110 ms for 256 regimes'.
constexpr double LargeEventTargetMs = 100.0;
// That layout is what the longest event of a thousand components' step
// holds, at most this share of the reference (0.3-0.4 at a load of 50):
// the RTF read on the window's thread, into the shown view or a document
// of its own, makes one event of the read and the layout together (0.7).
constexpr double ThousandEventLimitShare = 0.6;
// A switch to a tab shows that tab's editor as it laid the protocol out:
// at most this much of the window thread's CPU time in all, at any size.
// 10-35 ms at a thousand components and 256 regimes, most of it the paint
// of the window; 61 ms once at a load of 57. When one view was given each
// tab's document in turn, it laid the document out again: 250-420 ms at a
// thousand components, one event of 200-280 ms.
constexpr double SwitchCpuLimitMs = 100.0;
// Of that, the switch itself (select(): the tab's editor shown, the other
// hidden, the actions updated) at most this much, the rest being the
// window's paint that follows (9-52 ms of a 1600 x 900 window, which any
// scroll of the view costs too): under 1 ms, so 50 ms of busy work in the
// switch fails it even where the paint leaves room under the limit above.
constexpr double SwitchItselfLimitMs = 20.0;
// Three thousand components' protocols joined print on at least this many
// pages (126 on a user's printer, 201 on the A4 PDF here).
constexpr int JoinedPages = 126;
// The read of a thousand components' RTF executes at most this many times
// the instructions of making the same tables with Qt's cursor at their
// final size and inserting each cell's text (the plainest way to the same
// content): a count the load cannot change. 4.8 times it; 45 times while
// rows were added one at a time (Qt built the table's grid and found the
// document's frames again for each), so a read twice as slow, or one that
// grows with the square of its rows, fails.
constexpr double ReadInstructionLimitRatio = 7.0;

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

// The dialogs of a user who saves every join to one file and is asked
// nothing else.
class SaveTo : public Dialogs {
public:
    explicit SaveTo(QString path) : path_(std::move(path)), previous_(setDialogs(this)) {}
    ~SaveTo() override { setDialogs(previous_); }
    SaveTo(const SaveTo&) = delete;
    SaveTo& operator=(const SaveTo&) = delete;

    void showBox(QWidget*, Icon, const QString&, const QString& text, const QString&) override
    {
        std::printf("box: %s\n", qPrintable(text));
    }
    void showBoxAndWait(QWidget*, Icon, const QString&, const QString&) override {}
    Answer askYesNoCancel(QWidget*, const QString&, const QString&) override { return Answer::No; }
    Answer askYesNo(QWidget*, const QString&, const QString&) override { return Answer::No; }
    QString openFileName(QWidget*, const FileRequest&) override { return {}; }
    QString saveFileName(QWidget*, const FileRequest&) override { return path_; }
    // Prints to pdf when one is named.
    bool printDialog(QWidget*, QPrinter& printer) override
    {
        if (pdf.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    }
    QString pdf;
    bool pageSetupDialog(QWidget*, QPrinter&) override { return false; }

private:
    QString path_;
    Dialogs* previous_;
};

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

// The user's step, run as one event, until its protocol is read and the
// view has done all it does with the document.
template <class Action>
StepFigures step(QWidget& window, const ProtocolTabs& tabs, Action action)
{
    WindowThreadWatch watch;
    asUserEvent(&window, std::move(action));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (tabs.reading() > 0 && std::chrono::steady_clock::now() < until)
        handleNextEvents();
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

// Prints a step's figures and fails when it missed its limits (see above).
void checkStep(benchmark::State& state, const std::string& key, const std::string& name, const StepFigures& f,
               double referenceMs, int rows)
{
    const bool large = rows > SmallProtocolRows;
    const double ratio = f.threadCpuMs / referenceMs;
    std::printf("%s: window thread %.1f ms of CPU, %.2f times reading and laying out the same RTF alone "
                "(%.1f ms); longest event %.1f ms (%s), longest asleep %.1f ms; %d events\n",
                name.c_str(), f.threadCpuMs, ratio, referenceMs, f.longestEventMs, f.longestEvent.c_str(),
                f.longestBlockedMs, f.events);
    state.counters[key + "_cpu_ms"] = f.threadCpuMs;
    state.counters[key + "_event_ms"] = f.longestEventMs;
    state.counters[key + "_ratio"] = ratio;
    if (f.threadCpuMs > StepFloorMs && ratio > StepLimitRatio)
        failBenchmarkCheck(state, name + ": " + std::to_string(ratio) + " times reading and laying out the RTF "
                                      "alone, not at most " + std::to_string(StepLimitRatio));
    // No step waits for anything but the file it opens: a sleep or a join
    // in any of them fails, whatever its size.
    if (f.longestBlockedMs >= WindowBlockedLimitMs)
        failBenchmarkCheck(state, name + ": an event kept the window's thread asleep "
                                      + std::to_string(f.longestBlockedMs) + " ms (" + f.longestBlocked
                                      + "), not under " + std::to_string(WindowBlockedLimitMs) + " ms");
    if (!large) {
        checkWindowThread(state, key, name, f);
        return;
    }
    std::printf("%s: limit %.0f ms of CPU in all; %.2f times the reference against %.1f; an event's "
                "target %.0f ms (%s)\n",
                name.c_str(), LargeStepCpuLimitMs, ratio, LargeLimitRatio, LargeEventTargetMs,
                f.longestEventMs <= LargeEventTargetMs ? "held" : "not held: the view's layout of a table");
    if (rows >= ThousandComponents && f.longestEventMs > ThousandEventLimitShare * referenceMs)
        failBenchmarkCheck(state, name + ": its longest event held the window's thread "
                                      + std::to_string(f.longestEventMs) + " ms, "
                                      + std::to_string(f.longestEventMs / referenceMs)
                                      + " of reading and laying out the RTF alone, not at most "
                                      + std::to_string(ThousandEventLimitShare));
    if (f.threadCpuMs > LargeStepCpuLimitMs)
        failBenchmarkCheck(state, name + ": " + std::to_string(f.threadCpuMs) + " ms of the window thread's CPU, "
                                      "not at most " + std::to_string(LargeStepCpuLimitMs));
    if (ratio > LargeLimitRatio)
        failBenchmarkCheck(state, name + ": " + std::to_string(ratio) + " times reading and laying out the RTF "
                                      "alone, not at most " + std::to_string(LargeLimitRatio));
}

// Creating a protocol while another is shown, opening its saved file,
// switching back to it and saving all three joined into one file.
void protocolSteps(benchmark::State& state, const std::string& what, const QByteArray& rtf, int rows)
{
    application();
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("protocol.xq1"));
    const QString joined = QDir(folder.path()).filePath(QStringLiteral("joined.xq1"));
    const SaveTo dialogs(joined);
    StepFigures first, create, open, back, join;
    double reference = 0.0;
    double switchItselfMs = 0.0;
    for (auto _ : state) {
        {
            // The first protocol of a window that shows none yet.
            Rig empty;
            reference = std::max(reference, readAndLayOutMs(rtf, *empty.tabs->RichEditReport));
            first.worst(step(empty.window, *empty.tabs, [&] {
                empty.tabs->RichEditReport->writeProtocol(rtf);
                empty.tabs->AddCreatedProtocol();
            }));
        }
        Rig rig;
        ReportEditor& editor = *rig.tabs->RichEditReport;
        // Another protocol is shown when the new one is made.
        editor.writeProtocol(harmonicRtf(2));
        rig.tabs->AddCreatedProtocol();
        rig.tabs->settle();
        untilQuiet();

        reference = std::max(reference, readAndLayOutMs(rtf, editor));
        // What a module's CreateProtocol and the main window then do.
        create.worst(step(rig.window, *rig.tabs, [&] {
            editor.writeProtocol(rtf);
            rig.tabs->AddCreatedProtocol();
        }));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(rig.tabs->stream(1).bytes()) < 0)
                state.SkipWithError("the protocol file could not be written");
        }
        reference = std::max(reference, readAndLayOutMs(rtf, editor));
        open.worst(step(rig.window, *rig.tabs, [&] { rig.tabs->OpenProtocolFile(path); }));
        reference = std::max(reference, readAndLayOutMs(rtf, editor));
        back.worst(step(rig.window, *rig.tabs, [&] {
            const double start = threadCpuMs();
            rig.tabs->select(1);
            switchItselfMs = std::max(switchItselfMs, threadCpuMs() - start);
        }));
        if (rig.tabs->count() != 3 || rig.tabs->selected() != 1)
            state.SkipWithError("the protocols were not all shown");
        QFile::remove(joined);
        join.worst(step(rig.window, *rig.tabs, [&] { rig.tabs->ActionSaveAsOne(); }));
        if (QFileInfo(joined).size() < rtf.size())
            state.SkipWithError("the joined protocols were not saved");
    }
    checkStep(state, "first", what + ", created first", first, reference, rows);
    checkStep(state, "create", what + ", created", create, reference, rows);
    checkStep(state, "open", what + ", opened", open, reference, rows);
    checkStep(state, "switch", what + ", switched to", back, reference, rows);
    std::printf("%s, switched to: window thread %.1f ms of CPU in all, limit %.0f ms; the switch itself "
                "%.2f ms, limit %.0f ms\n",
                what.c_str(), back.threadCpuMs, SwitchCpuLimitMs, switchItselfMs, SwitchItselfLimitMs);
    if (switchItselfMs > SwitchItselfLimitMs)
        failBenchmarkCheck(state, what + ", switched to: the switch itself took " + std::to_string(switchItselfMs)
                                      + " ms of the window thread's CPU, not at most "
                                      + std::to_string(SwitchItselfLimitMs));
    if (back.threadCpuMs > SwitchCpuLimitMs)
        failBenchmarkCheck(state, what + ", switched to: " + std::to_string(back.threadCpuMs)
                                      + " ms of the window thread's CPU, not at most "
                                      + std::to_string(SwitchCpuLimitMs));
    // The join reads the three protocols joined, writes them again and saves
    // the file off the window's thread: at every size no event over the
    // windows' limits. Its save on the window's thread once waited for the
    // disk up to 0.29 s, and took 68 ms of CPU beside other builds.
    checkWindowThread(state, "join", what + " and two more, joined", join);
}

void BM_HarmonicsProtocol(benchmark::State& state)
{
    const int components = int(state.range(0));
    protocolSteps(state, "harmonics protocol of " + std::to_string(components) + " components",
                  harmonicRtf(components), components);
    if (components == ThousandComponents)
        checkInstructionsAgainstReference(state, "read", "read", "reading the RTF of a thousand components",
                                          "making the same tables at their final size with Qt's cursor",
                                          ReadInstructionLimitRatio);
}
BENCHMARK(BM_HarmonicsProtocol)->Arg(FewRows)->Arg(SmallProtocolRows)->Arg(ThousandComponents)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ComplexModeProtocol(benchmark::State& state)
{
    protocolSteps(state, "complex-mode protocol of 256 regimes", complexRtf(256), 256);
}
BENCHMARK(BM_ComplexModeProtocol)->Iterations(2)->Unit(benchmark::kMillisecond);

// Pages of a PDF file: its page objects.
int pdfPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    return int(QString::fromLatin1(file.readAll()).count(page));
}

// "Печать протокола" to a PDF of three thousand components' protocols
// joined: laid out and drawn on the print's thread, the window thread only
// showing how far it got, no event of it over the windows' limits (its
// longest 2-4 ms, beside stress-ng --cpu 32 too). Printed on the window's
// thread, it held it 7.8 s in one event here (3-13 s by hand).
void BM_PrintJoinedProtocols(benchmark::State& state)
{
    application();
    QTemporaryDir folder;
    const QString joinedPath = QDir(folder.path()).filePath(QStringLiteral("joined.xq1"));
    const QString pdf = QDir(folder.path()).filePath(QStringLiteral("joined.pdf"));
    {
        const QByteArray one = harmonicRtf(ThousandComponents);
        QFile file(joinedPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(joinRtfDocuments({one, one, one})) < 0)
            state.SkipWithError("the joined protocols could not be written");
    }
    SaveTo dialogs(QString{});
    dialogs.pdf = pdf;
    StepFigures print;
    int pages = 0;
    for (auto _ : state) {
        Rig rig;
        rig.tabs->OpenProtocolFile(joinedPath);
        rig.tabs->settle();
        untilQuiet();
        QFile::remove(pdf);
        // The print dialog cancelled once before: the first printer a
        // process makes loads Qt's print support (40 ms of CPU), in the
        // event that then shows the user's print dialog, a window whose own
        // making takes longer.
        dialogs.pdf.clear();
        rig.tabs->ActionPrintProtocolExecute();
        dialogs.pdf = pdf;
        WindowThreadWatch watch;
        asUserEvent(&rig.window, [&] { rig.tabs->ActionPrintProtocolExecute(); });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (rig.tabs->printing() && std::chrono::steady_clock::now() < until)
            handleNextEvents();
        untilQuiet();
        print.worst(watch.stop());
        pages = pdfPages(pdf);
        if (pages < JoinedPages)
            state.SkipWithError("the joined protocols were not printed whole");
    }
    std::printf("printing %d pages: window thread %.0f ms of CPU in %.0f ms\n", pages, print.threadCpuMs,
                print.wallMs);
    checkWindowThread(state, "print", "printing three thousand components' protocols joined", print);
}
BENCHMARK(BM_PrintJoinedProtocols)->Iterations(1)->Unit(benchmark::kMillisecond);

// The cells of a document's tables, by table, row and column.
using TableTexts = std::vector<std::vector<std::vector<QString>>>;

TableTexts tableTexts(const QTextDocument& document)
{
    TableTexts tables;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        auto& rows = tables.emplace_back();
        for (int r = 0; r < table->rows(); ++r) {
            auto& row = rows.emplace_back();
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                row.push_back(cursor.selectedText());
            }
        }
    }
    return tables;
}

// The plainest way to the same tables: each made at its final size, then
// each cell's text inserted.
void makeTables(const TableTexts& tables, const QFont& font)
{
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    for (const auto& rows : tables) {
        cursor.movePosition(QTextCursor::End);
        QTextTable* table = cursor.insertTable(int(rows.size()), rows.empty() ? 1 : int(rows.front().size()));
        for (int r = 0; r < int(rows.size()); ++r)
            for (int c = 0; c < int(rows[size_t(r)].size()) && c < table->columns(); ++c)
                table->cellAt(r, c).firstCursorPosition().insertText(rows[size_t(r)][size_t(c)]);
    }
    benchmark::DoNotOptimize(document.characterCount());
}

} // namespace

KELVARY_INSTRUCTION_CASE(read)
{
    application();
    const QByteArray rtf = harmonicRtf(ThousandComponents);
    const QFont font(QStringLiteral("Tahoma"));
    const TableTexts tables = tableTexts(*ReportEditor::readDocument(rtf, font));
    countedPart("reference", [&] { makeTables(tables, font); });
    countedPart("program", [&] { benchmark::DoNotOptimize(ReportEditor::readDocument(rtf, font)); });
}

KELVARY_BENCHMARK_MAIN()
