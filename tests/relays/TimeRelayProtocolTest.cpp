// The time relay's protocol: the document of a run as a golden, the header
// and tables by kind of relay and ticked inputs and outputs, user text kept
// as text, and the window's protocol in the report editor with its timing
// diagram where the marker stood.

#include "relays/TimeRelayProtocol.h"

#include "app/ModuleRegistry.h"
#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/IniFile.h"
#include "common/RtfEscape.h"
#include "common/RtfFrame.h"
#include "common/RtfReader.h"
#include "manual/TByHandsMod.h"
#include "app/TDFrameProgram.h"
#include "relays/TFormTimeRelay.h"

#include "support/DeviceStateReset.h"
#include "support/TestPorts.h"
#include "support/WidgetApp.h"

#include "RelayGolden.h"
#include "RelayProtocolReadBack.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

const QDateTime When(QDate(2026, 5, 21), QTime(14, 7, 31));
const QString Dash(QChar(0x2014));

// The grid as a run of 3 s leaves it: input 2's delayed contact confirmed
// alone, then inputs 1 and 3 in one tick, the empty last row removed at
// the end of the run.
QList<QStringList> gridAfterRun()
{
    return {{"№1", "T, с", "№2", "T, с", "№3", "T, с", "№4", "T, с"},
            {Dash, "", "+", "1,5060", Dash, "", Dash, ""},
            {"+", "2,0012", "+", "", "+", "2,0100", Dash, ""}};
}

// An AC voltage relay held at 100 V for 2 s, then at 0 V for 1 s; output 1
// closes at 0.5 s for 1 s, output 2 only opens at 0.25 s.
TimeRelayProtocolInput acVoltageRelay()
{
    TimeRelayProtocolInput in;
    in.appTitle = QStringLiteral("Kelvary");
    in.caption = QStringLiteral("Реле времени");
    const char* objectLabels[5] = {"Организация", "Станция / подстанция", "Присоединение", "Устройство",
                                   "Проверяющий"};
    const char* objectValues[5] = {"ООО \"Энерго\"", "ПС 110 кВ Северная", "Ввод 2", "РВ-01",
                                   "Петров П.П."};
    for (int i = 0; i < 5; ++i) {
        in.objectLabels[i] = QString::fromUtf8(objectLabels[i]);
        in.objectValues[i] = QString::fromUtf8(objectValues[i]);
    }
    const char* relayLabels[4] = {"Тип реле", "Обозначение на схеме", "Место установки",
                                  "Номинальный параметр"};
    const char* relayValues[4] = {"РВ-132", "KT1", "Панель 3", "220 В"};
    for (int i = 0; i < 4; ++i) {
        in.relayLabels[i] = QString::fromUtf8(relayLabels[i]);
        in.relayValues[i] = QString::fromUtf8(relayValues[i]);
    }
    in.c = 1;
    in.r = 0;
    in.currentKindLabel = QStringLiteral("Характер тока");
    in.currentKindItem = QStringLiteral("Переменный");
    in.relayKindLabel = QStringLiteral("Вид реле");
    in.relayKindItem = QStringLiteral("Напряжения");
    in.nominalCaption = QStringLiteral("fном");
    in.settings.resetTime({});
    RelayModuleSettings& s = in.settings;
    s.AcLevel[0][0] = 100.0;
    s.AcLevel[1][0] = 0.0;
    s.PhaseTime[0] = 2.0;
    s.PhaseTime[1] = 1.0;
    s.OutputDelay[0] = 0.5;
    s.OutputLength[0] = 1.0;
    s.OutputEdge1[0] = s.OutputEdge2[0] = true;
    s.OutputDelay[1] = 0.25;
    s.OutputEdge1[1] = true;
    in.outputs[0].name = QStringLiteral("Пуск");
    in.outputs[1].startState = true;
    in.outputs[3].ticked = false;
    in.inputs[0].name = QStringLiteral("Мгн.");
    in.inputs[1].name = QStringLiteral("Замедл.");
    in.inputs[1].startState = false;
    in.results[1] = {{true, 1.506}};
    in.results[0] = {{true, 2.0012}};
    in.results[2] = {{true, 2.01}};
    in.grid = gridAfterRun();
    in.columnWidths = {35, 72, 35, 72, 35, 72, 35, 72};
    in.when = When;
    return in;
}

// The input table's RTF, from its title to its end.
QByteArray inputTable(const QByteArray& rtf)
{
    const qsizetype start = rtf.lastIndexOf("\\sb300\\sa100\\li0\\qc\\b\n");
    return rtf.mid(start, rtf.indexOf("}\\pard\\par\n", start) - start);
}

using Table = ReadBack::Table;
class TimeRelayProtocolTest : public RelayProtocolFixture {};

} // namespace

// A run of an AC voltage relay: header, the phase, output and input tables,
// the picture marker and the date of the call.
TEST_F(TimeRelayProtocolTest, RunOfAnAcVoltageRelayMatchesGolden)
{
    const QByteArray rtf = buildTimeRelayProtocol(acVoltageRelay(), sharedTexts());
    expectGolden(rtf, "time-relay-ac-voltage.golden.rtf");

    const ReadBack back = readBack(rtf);
    EXPECT_TRUE(back.text.contains(nb("fном:\t50,00~Гц"))) << back.text.toStdString();
    ASSERT_EQ(back.tables.size(), 3);
    EXPECT_EQ(back.tables[0], (Table{{"", nb("U,~В"), nb("T,~с")},
                                     {"Начальные", "100,00", "2,00"},
                                     {"Конечные", "0,00", "1,00"}}));
    EXPECT_EQ(back.tables[1], (Table{{"№", "", "Название", "Tср, с", "Tвз, с"},
                                     {"1", Dash, "Пуск", "0,5000", "1,0000"},
                                     {"2", "+", "", "0,2500", "0,0000"},
                                     {"3", Dash, "", "0,0000", "0,0000"},
                                     {"4", Dash, "", "0,0000", "0,0000"}}));
    ASSERT_EQ(back.tables[2].size(), 4);
    // The names row has a cell per input, merged over that input's state
    // and time columns (a merged cell reads the same in each column).
    EXPECT_EQ(back.tables[2][0], (QStringList{"Мгн.", "Мгн.", "Замедл.", "Замедл.", "", "", "", ""}));
    EXPECT_EQ(back.tables[2][1], gridAfterRun()[0]);
    EXPECT_EQ(back.tables[2][3], gridAfterRun()[2]);
    EXPECT_TRUE(back.text.contains(QStringLiteral("\n#Pic\n")));
}

namespace {

// What changes with the kind of relay, the ticked inputs and outputs.
struct ProtocolCase {
    const char* name;
    void (*change)(TimeRelayProtocolInput&);
    QStringList present;
    QStringList absent;
    Table phases;          // the phase table, empty: as the fixture's
    int inputCells = -1;   // cells of the input table's names row; -1: not checked
    int gridCells = -1;    // cells of each grid row
};

void PrintTo(const ProtocolCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimeRelayProtocolCases : public TimeRelayProtocolTest, public ::testing::WithParamInterface<ProtocolCase> {};

const ProtocolCase protocolCases[] = {
    {"AcCurrentRelayHasThreeDecimalsAndTheCurrentsFrequency",
     [](TimeRelayProtocolInput& in) {
         in.r = 1;
         in.settings.AcLevel[0][1] = 1.23456;
         in.settings.AcLevel[1][1] = 5.0;
         in.settings.Freq[0] = 50.0;
         in.settings.Freq[1] = 60.0;
     },
     {nb("fном:\t60,00~Гц")},
     {nb("fном:\t50,00")},
     {{"", nb("I,~А"), nb("T,~с")}, {"Начальные", "1,235", "2,00"}, {"Конечные", "5,000", "1,00"}},
     -1,
     -1},
    {"FrequencyRelayShowsItsVoltageAndFrequencies",
     [](TimeRelayProtocolInput& in) {
         in.r = 2;
         in.nominalCaption = QStringLiteral("Uном");
         in.settings.AcLevel[0][0] = 57.7;
         in.settings.Freq[0] = 50.0;
         in.settings.Freq[2] = 45.5;
     },
     {nb("Uном:\t57,70~В")},
     {QStringLiteral("fном")},
     {{"", nb("f,~Гц"), nb("T,~с")}, {"Начальные", "50,00", "2,00"}, {"Конечные", "45,50", "1,00"}},
     -1,
     -1},
    {"DcVoltageRelayHasNoNominalLine",
     [](TimeRelayProtocolInput& in) {
         in.c = 0;
         in.currentKindItem = QStringLiteral("Постоянный");
         in.settings.DcLevel[0][0] = 24.0;
         in.settings.DcLevel[1][0] = 110.0;
     },
     {},
     {QStringLiteral("fном"), QStringLiteral("Гц")},
     {{"", nb("U,~В"), nb("T,~с")}, {"Начальные", "24,00", "2,00"}, {"Конечные", "110,00", "1,00"}},
     -1,
     -1},
    {"AuxiliarySupplyStandsBeforeTheNominal",
     [](TimeRelayProtocolInput& in) {
         in.auxPresent = true;
         in.auxVoltage = 220;
         in.auxLabel = QStringLiteral("Оперативное питание");
     },
     {nb("Вид реле:\tНапряжения\nОперативное питание:\t220~В\nfном:\t50,00~Гц")},
     {},
     {},
     -1,
     -1},
    {"InputsTwoAndFourUntickedLeaveFourColumns",
     [](TimeRelayProtocolInput& in) {
         in.inputs[1].ticked = false;
         in.inputs[3].ticked = false;
     },
     {},
     {QStringLiteral("Замедл."), QStringLiteral("1,5060")},
     {},
     2,
     4},
    {"NoInputTickedGivesRowsWithoutCells",
     [](TimeRelayProtocolInput& in) {
         for (TimeRelayChannel& input : in.inputs)
             input.ticked = false;
     },
     {},
     {QStringLiteral("Мгн."), QStringLiteral("№1")},
     {},
     0,
     0},
    {"EveryInputTicked", [](TimeRelayProtocolInput&) {}, {QStringLiteral("1,5060")}, {}, {}, 4, 8},
};

} // namespace

TEST_P(TimeRelayProtocolCases, ShowKindsAndTickedChannels)
{
    const ProtocolCase& k = GetParam();
    TimeRelayProtocolInput in = acVoltageRelay();
    k.change(in);
    const QByteArray rtf = buildTimeRelayProtocol(in, sharedTexts());
    const ReadBack back = readBack(rtf);
    for (const QString& line : k.present)
        EXPECT_TRUE(back.text.contains(line)) << line.toStdString() << "\n" << back.text.toStdString();
    for (const QString& line : k.absent)
        EXPECT_FALSE(back.text.contains(line)) << line.toStdString() << "\n" << back.text.toStdString();
    if (!k.phases.isEmpty()) {
        ASSERT_FALSE(back.tables.isEmpty());
        EXPECT_EQ(back.tables[0], k.phases);
    }
    // Every output keeps its row whatever is ticked.
    EXPECT_EQ(rtf.count("\\cellx5500\n"), 5);
    // The input table: its names row, then the grid's three rows.
    const QByteArray table = inputTable(rtf);
    EXPECT_EQ(table.count("\\row"), 4);
    if (k.inputCells >= 0) {
        const QByteArray names = table.left(table.indexOf("\\row"));
        EXPECT_EQ(names.count("\\cellx"), k.inputCells);
        EXPECT_EQ(names.count("\\cell\n"), k.inputCells);
        const QByteArray grid = table.mid(names.size());
        EXPECT_EQ(grid.count("\\cellx"), 3 * k.gridCells);
        EXPECT_EQ(grid.count("\\cell\n"), 3 * k.gridCells);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TimeRelayProtocolCases, ::testing::ValuesIn(protocolCases),
                         [](const ::testing::TestParamInfo<ProtocolCase>& info) {
                             return std::string(info.param.name);
                         });

// The input table's cells stand over the grid's columns, 15 twips to the
// pixel: a name over its input's state and time columns together.
TEST_F(TimeRelayProtocolTest, InputCellsFollowTheGridColumns)
{
    TimeRelayProtocolInput in = acVoltageRelay();
    in.inputs[1].ticked = false;
    in.inputs[3].ticked = false;
    const QByteArray table = inputTable(buildTimeRelayProtocol(in, sharedTexts()));
    const QByteArray borders =
        "\\clbrdrt\\brdrw10\\brdrs\\clbrdrl\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs";
    EXPECT_TRUE(table.contains("{\\trowd\\trgaph50\\trqc" + borders + "\\cellx1605\n" + borders
                               + "\\cellx3210\n\\pard\\intbl\n" + rtfEscapeBytes(QStringLiteral("Мгн."))
                               + "\\cell\n\\cell\n\\row"))
        << table.toStdString();
    const QByteArray gridRow = "\\trowd\\trgaph50\\trqc" + borders + "\\cellx525\n" + borders + "\\cellx1605\n"
                               + borders + "\\cellx2130\n" + borders + "\\cellx3210\n\\pard\\intbl\n";
    EXPECT_EQ(table.count(gridRow), 3) << table.toStdString();
    EXPECT_EQ(table.count("\\cellx1605\n"), 4);
    EXPECT_EQ(table.count("\\cellx3210\n"), 4);
    EXPECT_EQ(table.count("\\cellx1070\n"), 0);
}

// A run stopped with the button keeps the grid's empty last row, and the
// input table shows it.
TEST_F(TimeRelayProtocolTest, EmptyLastRowOfAStoppedRunIsPrinted)
{
    TimeRelayProtocolInput in = acVoltageRelay();
    in.grid.append(QStringList(8, QString()));
    const QByteArray table = inputTable(buildTimeRelayProtocol(in, sharedTexts()));
    EXPECT_EQ(table.count("\\row"), 5);
    EXPECT_TRUE(table.endsWith("\\pard\\intbl\n" + QByteArray("\\cell\n").repeated(8) + "\\row"));
}

namespace {

int imageCount(const QTextDocument& document, QSize* size = nullptr)
{
    int images = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                ++images;
                if (size) {
                    const QTextImageFormat format = it.fragment().charFormat().toImageFormat();
                    *size = QSize(int(format.width()), int(format.height()));
                }
            }
    return images;
}

// The window with its main window: the protocol goes into the report editor.
class TimeRelayWindowProtocol : public TimeRelayProtocolTest {
protected:
    void SetUp() override
    {
        TimeRelayProtocolTest::SetUp();
        moduleRegistry().clear();
        main = std::make_unique<TXQ2FormMain>(port);
        window = std::make_unique<TFormTimeRelay>();
        moduleRegistry().add(main.get());
        moduleRegistry().add(window.get());
    }
    void TearDown() override
    {
        moduleRegistry().clear();
        window.reset();
        main.reset();
        TimeRelayProtocolTest::TearDown();
    }

    QString reportText() const
    {
        return main->RichEditReport->toPlainText().replace(QChar(0x00A0), QLatin1Char(' '));
    }

    AbsentPort port;
    std::unique_ptr<TXQ2FormMain> main;
    std::unique_ptr<TFormTimeRelay> window;
};

} // namespace

// What the window shows and the run left goes into the protocol, with the
// timing diagram where the marker stood; a typed "#Pic" stays text.
TEST_F(TimeRelayWindowProtocol, CreateProtocolPutsTheDiagramInPlaceOfTheMarker)
{
    window->ComboBoxRelayTypeSelect();
    window->field(QStringLiteral("LabeledEditStancia"))->setText(QStringLiteral("ПС {7}"));
    window->Settings.AcLevel[0][0] = 100.0;
    window->Settings.PhaseTime[0] = 2.0;
    window->Settings.PhaseTime[1] = 1.0;
    window->Settings.OutputDelay[0] = 0.5;
    window->Settings.OutputLength[0] = 1.0;
    window->Settings.OutputEdge1[0] = window->Settings.OutputEdge2[0] = true;
    window->NameDOut[0]->setText(QStringLiteral("#Pic"));
    window->CheckBoxDOut[1]->setChecked(false);
    window->CheckBoxDIn[2]->setChecked(false);
    window->NameDIn[1]->setText(QStringLiteral("KT2"));
    window->DOutStartState = {true, false, false, false};
    window->DInResults[1] = {{true, 1.506}};

    const TimeRelayProtocolInput in = timeRelayProtocolInput(*window, When);
    EXPECT_EQ(in.caption, QStringLiteral("Реле времени"));
    EXPECT_EQ(in.nominalCaption, QStringLiteral("fном"));
    EXPECT_EQ(in.outputsCaption, QStringLiteral("Дискретные выходы"));
    EXPECT_EQ(in.inputsCaption, QStringLiteral("Дискретные входы"));
    EXPECT_EQ(in.tsrCaption, QStringLiteral("Tср, с"));
    EXPECT_FALSE(in.outputs[1].ticked);
    EXPECT_FALSE(in.inputs[2].ticked);
    EXPECT_TRUE(in.outputs[0].startState);
    EXPECT_EQ(in.inputs[1].name, QStringLiteral("KT2"));
    EXPECT_EQ(in.results[1].size(), 1u);
    EXPECT_EQ(in.columnWidths.size(), 8);
    EXPECT_EQ(in.grid.value(0).value(2), QStringLiteral("№2"));

    window->CreateProtocol();

    main->protocols().AddCreatedProtocol();

    main->protocols().settle();
    const QTextDocument& report = *main->RichEditReport->document();
    QSize picture;
    EXPECT_EQ(imageCount(report, &picture), 1);
    EXPECT_EQ(picture.width(), 350);
    EXPECT_GT(picture.height(), 0);
    EXPECT_LT(picture.height(), 400);
    EXPECT_EQ(main->RichEditReport->textCursor().position(), 0);
    const QString text = reportText();
    EXPECT_TRUE(text.contains(QStringLiteral("ПС {7}"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Начальные\n100,00\n2,00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1\n+\n#Pic\n0,5000\n1,0000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nKT2\n"))) << text.toStdString();
    // The marker paragraph is gone, the typed name stays in its cell.
    EXPECT_EQ(RtfFrame::pictureMarkerPosition(report, QStringLiteral("#Pic")), -1);

    // The main window's action writes it afresh and keeps it as a new
    // protocol.
    main->RichEditReport->clear();
    window->show();
    main->CurrentModule = 5;
    main->ActionCreateProtocolExecute();
    main->protocols().settle();
    EXPECT_EQ(imageCount(*main->RichEditReport->document()), 1);
    EXPECT_TRUE(reportText().contains(QStringLiteral("\nKT2\n")));
}

// The input table is titled as manual control titles its inputs.
TEST_F(TimeRelayWindowProtocol, InputTableTakesManualControlsInputCaption)
{
    auto manual = std::make_unique<TByHandsMod>();
    auto* group = manual->DFrameProgram->findChild<QGroupBox*>(QStringLiteral("GroupBoxDIn"));
    ASSERT_NE(group, nullptr);
    group->setTitle(QStringLiteral("Discrete inputs"));
    EXPECT_EQ(timeRelayProtocolInput(*window, When).inputsCaption, QStringLiteral("Discrete inputs"));
    manual.reset();
    EXPECT_EQ(timeRelayProtocolInput(*window, When).inputsCaption, QStringLiteral("Дискретные входы"));
}

// The input table is titled in the language in force, with manual control
// open or not; the shipped Russian file brings the Russian title back.
TEST_F(TimeRelayWindowProtocol, TheInputTableIsTitledInTheLanguageInForce)
{
    struct Case {
        const char* file;
        QString title;
    };
    const Case cases[] = {{"English.ini", QStringLiteral("Discrete inputs")},
                          {"Russian.ini", QStringLiteral("Дискретные входы")}};
    for (const bool manualOpen : {false, true}) {
        std::unique_ptr<TByHandsMod> manual = manualOpen ? std::make_unique<TByHandsMod>() : nullptr;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + (manualOpen ? ", manual control open" : ""));
            IniFile language;
            ASSERT_TRUE(
                language.loadFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/") + QLatin1String(c.file)));
            sharedTexts().loadLanguage(language);
            window->LoadLanguage(language);
            if (manual)
                manual->DFrameProgram->LoadLanguage(language);
            const TimeRelayProtocolInput in = timeRelayProtocolInput(*window, When);
            EXPECT_EQ(in.inputsCaption, c.title);
            EXPECT_TRUE(buildTimeRelayProtocol(in, sharedTexts()).contains(rtfEscapeBytes(c.title)));
        }
    }
    dFrameProgramTexts() = DFrameProgramTexts();
}
