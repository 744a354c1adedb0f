// The hold relay's protocol: the documents of one and three hold windings as
// goldens, the tables by ticked stages, relay type and windings, the number
// formats, and the window's protocol in the report editor.

#include "relays/HoldRelayProtocol.h"

#include "app/ModuleRegistry.h"
#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "relays/TFormHoldRelay.h"

#include "support/DeviceStateReset.h"
#include "support/TestPorts.h"
#include "support/WidgetApp.h"

#include "RelayGolden.h"
#include "RelayProtocolReadBack.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QTableWidget>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

const QDateTime When(QDate(2026, 6, 2), QTime(11, 42, 5));

// The grid's titles and a test row's cells by relay type and hold windings;
// every width differs, so a table that takes another column's width shows.
QStringList titles(int q, int windings)
{
    const QString w = q == 0 ? QStringLiteral("U") : QStringLiteral("I");
    const QString h = q == 0 ? QStringLiteral("I") : QStringLiteral("U");
    const QString uw = q == 0 ? QStringLiteral("В") : QStringLiteral("А");
    const QString uh = q == 0 ? QStringLiteral("А") : QStringLiteral("В");
    QStringList row{QStringLiteral("№"), w + QStringLiteral("ср, ") + uw + QStringLiteral(" (%)"),
                    QStringLiteral("Tср, с (%)"), w + QStringLiteral("от, ") + uw + QStringLiteral(" (%)"),
                    QStringLiteral("Tот, с (%)")};
    for (int k = 0; k < windings; ++k)
        row << h + QStringLiteral("уд, ") + uh + QStringLiteral(" (%)") << QStringLiteral("Tуд, с (%)");
    return row;
}

QStringList resultRow(const QString& first, int windings)
{
    QStringList row{first, QStringLiteral("148,00 (-1,20)"), QStringLiteral("0,0534 (6,80)"),
                    QStringLiteral("62,00 (3,10)"), QStringLiteral("0,0300")};
    for (int k = 0; k < windings; ++k)
        row << QStringLiteral("0,%1 (2,00)").arg(195 - 5 * k) << QStringLiteral("0,1%1").arg(k + 1, 3, 10, QLatin1Char('0'));
    return row;
}

// A "U / I" hold relay as the window shows it with its built-in texts: the
// voltage picks up at 150 V within 0.05 s and releases at 60 V within
// 0.03 s on a 100 V to 200 V ramp in 2 V steps; each hold winding holds
// down to 0.2 A within 0.1 s on a 0.5 A to 0 A ramp in 0.05 A steps. Grid
// with the titles and tests test rows (averages from two on).
HoldRelayProtocolInput holdRelay(int q = 0, int windings = 1, int tests = 0)
{
    HoldRelayProtocolInput in;
    in.appTitle = QStringLiteral("Kelvary");
    in.caption = QStringLiteral("Реле с удержанием");
    const char* objectLabels[5] = {"Организация", "Станция / подстанция", "Присоединение", "Устройство", "Проверяющий"};
    const char* objectValues[5] = {"ООО \"Энерго\"", "ПС 110 кВ Северная", "Ввод 10 кВ", "РП-23", "Петров П.П."};
    for (int i = 0; i < 5; ++i) {
        in.objectLabels[i] = QString::fromUtf8(objectLabels[i]);
        in.objectValues[i] = QString::fromUtf8(objectValues[i]);
    }
    const char* relayLabels[4] = {"Тип реле", "Обозначение на схеме", "Место установки", "Номинальный параметр"};
    const char* relayValues[4] = {"РП-23", "KL4", "Шкаф 2", "220 В"};
    for (int i = 0; i < 4; ++i) {
        in.relayLabels[i] = QString::fromUtf8(relayLabels[i]);
        in.relayValues[i] = QString::fromUtf8(relayValues[i]);
    }
    in.relayKindLabel = QStringLiteral("Раб./удерж. обмотки");
    in.relayKindItem = q == 0 ? QStringLiteral("U / I") : QStringLiteral("I / U");
    in.q = q;
    in.dOutCount = windings;

    in.settings.resetHold({});
    RelayModuleSettings& s = in.settings;
    s.Nominal[0][0] = 220.0;
    s.Nominal[0][1] = 0.5;
    s.DcLevel[0][0] = 100.0;
    s.DcLevel[1][0] = 200.0;
    s.DcLevel[2][0] = 2.0;
    s.DcLevel[0][1] = 0.5;
    s.DcLevel[1][1] = 0.0;
    s.DcLevel[2][1] = 0.05;
    s.DcSetting[0][0] = 150.0;
    s.DcSetting[1][0] = 60.0;
    s.DcSetting[0][1] = 0.2;
    s.DcSetting[1][1] = 0.2;
    s.TimeSetting[0][0][0] = 0.05;
    s.TimeSetting[0][0][1] = 0.03;
    s.TimeSetting[0][1][0] = 0.1;
    s.TimeSetting[0][1][1] = 0.1;
    s.StepTime[0][0][0] = 0.5;
    s.StepTime[0][0][1] = 0.4;
    s.StepTime[0][1][0] = 0.3;
    s.StepTime[0][1][1] = 0.3;

    const int columns = tests > 0 ? 5 + 2 * windings : 5;
    QStringList empty;
    for (int col = 0; col < columns; ++col)
        empty << QString();
    in.grid = {titles(q, tests > 0 ? windings : 0)};
    for (int test = 1; test <= tests; ++test)
        in.grid.append(resultRow(QString::number(test), windings));
    if (tests >= 2)
        in.grid.append(resultRow(QStringLiteral("Средн."), windings));
    if (tests == 0)
        in.grid.append(empty);
    in.columnWidths.clear();
    for (int col = 0; col < columns; ++col)
        in.columnWidths.append(col == 0 ? 30 : 60 + col);
    in.when = When;
    return in;
}

class HoldRelayProtocolTest : public RelayProtocolFixture {};

// The tables of the document: the settings table first, then the result
// tables in order.
ReadBack::Table resultTable(const ReadBack& back, int index)
{
    return back.tables.value(index + 1);
}

QStringList column0(const ReadBack::Table& table)
{
    QStringList cells;
    for (const QStringList& row : table)
        cells.append(row.value(0));
    return cells;
}

} // namespace

// One hold winding after two tests, with the auxiliary supply: header, the
// settings table, three dwell lines, the work table and the hold table, each
// with its averages and settings rows.
TEST_F(HoldRelayProtocolTest, OneWindingTwoTestsMatchGolden)
{
    HoldRelayProtocolInput in = holdRelay(0, 1, 2);
    in.auxPresent = true;
    in.auxVoltage = 220;
    in.auxLabel = QStringLiteral("Оперативное питание");
    const QByteArray rtf = buildHoldRelayProtocol(in, sharedTexts());
    expectGolden(rtf, "hold-relay-one-winding.golden.rtf");

    const ReadBack back = readBack(rtf);
    ASSERT_EQ(back.tables.size(), 3);
    EXPECT_EQ(resultTable(back, 0).last(), QStringList({"Уст.", "150,00", "0,0500", "60,00", "0,0300"}));
    EXPECT_EQ(resultTable(back, 1).first(), QStringList({"№", "Iуд, А (%)", "Tуд, с (%)"}));
    EXPECT_EQ(resultTable(back, 1).last(), QStringList({"Уст.", "0,200", "0,1000"}));
    EXPECT_FALSE(rtf.contains("#Pic"));
}

// Three hold windings of an "I / U" relay after one test: a table per
// winding, each titled with its number.
TEST_F(HoldRelayProtocolTest, ThreeWindingsMatchGolden)
{
    const QByteArray rtf = buildHoldRelayProtocol(holdRelay(1, 3, 1), sharedTexts());
    expectGolden(rtf, "hold-relay-three-windings.golden.rtf");

    const ReadBack back = readBack(rtf);
    ASSERT_EQ(back.tables.size(), 5);
    for (int k = 0; k < 3; ++k) {
        const ReadBack::Table table = resultTable(back, 1 + k);
        ASSERT_EQ(table.size(), 3) << k;
        EXPECT_EQ(table[1], QStringList({"1", QStringLiteral("0,%1 (2,00)").arg(195 - 5 * k),
                                         QStringLiteral("0,1%1").arg(k + 1, 3, 10, QLatin1Char('0'))}))
            << k;
        EXPECT_EQ(table[2], QStringList({"Уст.", "150,00", "0,0500"})) << k;
    }
}

// The title of a single hold winding is the bare text; with several, each
// carries the number sign and its number after a non-breaking space.
TEST_F(HoldRelayProtocolTest, HoldTableTitlesNumberOnlySeveralWindings)
{
    const QByteArray one = buildHoldRelayProtocol(holdRelay(0, 1, 1), sharedTexts());
    const QString oneText = readBack(one).text;
    EXPECT_TRUE(oneText.contains(QStringLiteral("Обмотка удержания\n"))) << oneText.toStdString();
    EXPECT_FALSE(oneText.contains(QStringLiteral("Обмотка удержания №")));

    const QByteArray two = buildHoldRelayProtocol(holdRelay(0, 2, 1), sharedTexts());
    const QString twoText = readBack(two).text;
    EXPECT_TRUE(twoText.contains(QStringLiteral("Обмотка удержания №1\n"))) << twoText.toStdString();
    EXPECT_TRUE(twoText.contains(QStringLiteral("Обмотка удержания №2\n")));
    EXPECT_TRUE(two.contains("\\~\\u8470\\'b92\\b0\\par"));
}

namespace {

// The tables by ticked stages: which tables there are and the work table's
// columns with its settings row.
struct StageCase {
    const char* name;
    bool stages[3];
    int q;
    bool workTable;
    int holdTables;
    QStringList workTitles;
    QStringList workSettings;
    QStringList holdSettings;
};

void PrintTo(const StageCase& c, std::ostream* os)
{
    *os << c.name;
}

class HoldRelayStages : public HoldRelayProtocolTest, public ::testing::WithParamInterface<StageCase> {};

const StageCase stageCases[] = {
    {"AllTicked",
     {true, true, true},
     0,
     true,
     2,
     {"№", "Uср, В (%)", "Tср, с (%)", "Uот, В (%)", "Tот, с (%)"},
     {"Уст.", "150,00", "0,0500", "60,00", "0,0300"},
     {"Уст.", "0,200", "0,1000"}},
    {"PickUpOnly", {true, false, false}, 0, true, 0, {"№", "Uср, В (%)", "Tср, с (%)"}, {"Уст.", "150,00", "0,0500"}, {}},
    {"ReleaseOnly", {false, true, false}, 0, true, 0, {"№", "Uот, В (%)", "Tот, с (%)"}, {"Уст.", "60,00", "0,0300"}, {}},
    {"HoldOnly", {false, false, true}, 0, false, 2, {}, {}, {"Уст.", "0,200", "0,1000"}},
    {"NothingTicked", {false, false, false}, 0, false, 0, {}, {}, {}},
    // The work winding takes the current (3 decimals), the hold windings
    // the voltage (2 decimals).
    {"CurrentWorkWinding",
     {true, true, true},
     1,
     true,
     2,
     {"№", "Iср, А (%)", "Tср, с (%)", "Iот, А (%)", "Tот, с (%)"},
     {"Уст.", "0,200", "0,1000", "0,200", "0,1000"},
     {"Уст.", "150,00", "0,0500"}},
};

} // namespace

TEST_P(HoldRelayStages, PrintTheTickedStagesTables)
{
    const StageCase& k = GetParam();
    HoldRelayProtocolInput in = holdRelay(k.q, 2, 1);
    std::copy(std::begin(k.stages), std::end(k.stages), in.stages);
    const ReadBack back = readBack(buildHoldRelayProtocol(in, sharedTexts()));
    ASSERT_EQ(back.tables.size(), 1 + (k.workTable ? 1 : 0) + k.holdTables) << back.text.toStdString();
    EXPECT_EQ(back.text.contains(QStringLiteral("Рабочая обмотка")), k.workTable);
    EXPECT_EQ(back.text.count(QStringLiteral("Обмотка удержания")), k.holdTables);
    int table = 0;
    if (k.workTable) {
        EXPECT_EQ(resultTable(back, 0).first(), k.workTitles);
        EXPECT_EQ(resultTable(back, 0).last(), k.workSettings);
        table = 1;
    }
    for (int w = 0; w < k.holdTables; ++w)
        EXPECT_EQ(resultTable(back, table + w).last(), k.holdSettings) << w;

    // The dwell of every ramp is printed whatever is ticked.
    const char* dwells[2][3] = {{"∆Tср:\t0,50~с", "∆Tот:\t0,40~с", "∆Tуд:\t0,30~с"},
                                {"∆Tср:\t0,30~с", "∆Tот:\t0,30~с", "∆Tуд:\t0,50~с"}};
    for (const char* dwell : dwells[k.q])
        EXPECT_TRUE(back.text.contains(nb(dwell))) << dwell << "\n" << back.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Stages, HoldRelayStages, ::testing::ValuesIn(stageCases),
                         [](const ::testing::TestParamInfo<StageCase>& info) { return std::string(info.param.name); });

// The settings table lists the voltage first whichever quantity drives the
// work winding, each with its decimals.
TEST_F(HoldRelayProtocolTest, SettingsTableListsTheVoltageFirst)
{
    for (const int q : {0, 1}) {
        const ReadBack back = readBack(buildHoldRelayProtocol(holdRelay(q, 1, 1), sharedTexts()));
        ASSERT_FALSE(back.tables.isEmpty());
        EXPECT_EQ(back.tables[0], ReadBack::Table({{"", "Номиналы", "Начальные", "Конечные", "∆"},
                                                   {"U, В", "220,00", "100,00", "200,00", "2,00"},
                                                   {"I, А", "0,500", "0,500", "0,000", "0,050"}}))
            << q;
    }
}

// Two tests: every result table has its title row, the two test rows, the
// averages and the settings row.
TEST_F(HoldRelayProtocolTest, TwoTestsGiveAveragesAndSettingsRowsInEveryTable)
{
    const ReadBack back = readBack(buildHoldRelayProtocol(holdRelay(0, 2, 2), sharedTexts()));
    ASSERT_EQ(back.tables.size(), 4);
    for (int table = 0; table < 3; ++table)
        EXPECT_EQ(column0(resultTable(back, table)), QStringList({"№", "1", "2", "Средн.", "Уст."})) << table;
}

// Before any test each table has the title row, the empty first row and the
// settings row; a winding the run never reached has only the number column.
TEST_F(HoldRelayProtocolTest, WindingWithoutGridColumnsHasOnlyTheNumberColumn)
{
    const ReadBack idle = readBack(buildHoldRelayProtocol(holdRelay(0, 2, 0), sharedTexts()));
    ASSERT_EQ(idle.tables.size(), 4);
    EXPECT_EQ(resultTable(idle, 0), ReadBack::Table({titles(0, 0), {"", "", "", "", ""},
                                                     {"Уст.", "150,00", "0,0500", "60,00", "0,0300"}}));
    for (int table = 1; table < 3; ++table)
        EXPECT_EQ(resultTable(idle, table), ReadBack::Table({{"№"}, {""}, {"Уст."}})) << table;

    // A stop during the second winding of the first test.
    HoldRelayProtocolInput in = holdRelay(0, 3, 1);
    for (QStringList& row : in.grid)
        row = row.mid(0, 7);
    in.columnWidths = in.columnWidths.mid(0, 7);
    const ReadBack stopped = readBack(buildHoldRelayProtocol(in, sharedTexts()));
    ASSERT_EQ(stopped.tables.size(), 5);
    EXPECT_EQ(resultTable(stopped, 1).last(), QStringList({"Уст.", "0,200", "0,1000"}));
    EXPECT_EQ(resultTable(stopped, 2), ReadBack::Table({{"№"}, {"1"}, {"Уст."}}));
    EXPECT_EQ(resultTable(stopped, 3), ReadBack::Table({{"№"}, {"1"}, {"Уст."}}));
}

// The cells' right edges follow the grid's widths of the printed columns:
// 25 twips per pixel for the number column, 20 for the others.
TEST_F(HoldRelayProtocolTest, CellEdgesSumThePrintedColumnsWidths)
{
    const HoldRelayProtocolInput in = holdRelay(0, 3, 2);
    const QByteArray rtf = buildHoldRelayProtocol(in, sharedTexts());
    const int rows = int(in.grid.size()) + 1;
    const QList<QList<int>> tables{{0, 1, 2, 3, 4}, {0, 5, 6}, {0, 7, 8}, {0, 9, 10}};
    int numberColumns = 0;
    for (const QList<int>& columns : tables) {
        int edge = 0;
        for (const int col : columns) {
            edge += in.columnWidths[col] * (col == 0 ? 25 : 20);
            if (col != 0) {
                EXPECT_EQ(rtf.count("\\cellx" + QByteArray::number(edge) + '\n'), rows) << col;
            }
        }
        numberColumns += rows;
    }
    EXPECT_EQ(rtf.count("\\cellx750\n"), numberColumns);
    for (const int edge : {1000, 2250, 3500, 4750, 6000})
        EXPECT_EQ(rtf.count("\\cellx" + QByteArray::number(edge) + '\n'), 3) << edge;
}

// The nominal keeps four significant digits, the levels five.
TEST_F(HoldRelayProtocolTest, NominalHasFourSignificantDigitsAndLevelsFive)
{
    HoldRelayProtocolInput in = holdRelay(1, 1, 1);
    in.settings.Nominal[0][1] = 12.3456;
    in.settings.DcLevel[0][1] = 12.345;
    in.settings.DcLevel[1][1] = 20.0;
    QLocale::setDefault(QLocale::c());
    const ReadBack back = readBack(buildHoldRelayProtocol(in, sharedTexts()));
    ASSERT_FALSE(back.tables.isEmpty());
    EXPECT_EQ(back.tables[0][2], QStringList({"I, А", "12.350", "12.345", "20.000", "0.050"}));
}

// The connection lines, and the auxiliary supply only while present with a
// voltage.
TEST_F(HoldRelayProtocolTest, ConnectionLinesAndAuxiliarySupply)
{
    struct Case {
        bool present;
        int volts;
        bool printed;
    };
    for (const Case k : {Case{true, 220, true}, Case{true, 0, false}, Case{false, 110, false}}) {
        HoldRelayProtocolInput in = holdRelay(1, 3, 1);
        in.auxPresent = k.present;
        in.auxVoltage = k.volts;
        in.auxLabel = QStringLiteral("Оперативное питание");
        const QString text = readBack(buildHoldRelayProtocol(in, sharedTexts())).text;
        EXPECT_TRUE(text.contains(nb("Раб./удерж. обмотки:\tI / U\nОбмоток удержания:\t3"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Оперативное питание")), k.printed) << k.present << ' ' << k.volts;
        if (k.printed) {
            EXPECT_TRUE(text.contains(nb("Обмоток удержания:\t3\nОперативное питание:\t220~В"))) << text.toStdString();
        }
    }
}

// A winding count or relay type beyond what the module knows (a damaged
// setup file) is held to its limits: no more tables than the grid has
// windings for, and the type's quantities stay voltage and current.
TEST_F(HoldRelayProtocolTest, WindingCountAndTypeAreHeldToTheirLimits)
{
    HoldRelayProtocolInput in = holdRelay(0, 4, 1);
    in.dOutCount = 9;
    in.q = 7;
    const ReadBack back = readBack(buildHoldRelayProtocol(in, sharedTexts()));
    EXPECT_EQ(back.tables.size(), 1 + 1 + 4);
    EXPECT_TRUE(back.text.contains(nb("Обмоток удержания:\t4"))) << back.text.toStdString();
    EXPECT_EQ(resultTable(back, 0).last(), QStringList({"Уст.", "0,200", "0,1000", "0,200", "0,1000"}));

    in.dOutCount = -3;
    in.q = -1;
    const ReadBack low = readBack(buildHoldRelayProtocol(in, sharedTexts()));
    EXPECT_EQ(low.tables.size(), 1 + 1 + 1);
    EXPECT_EQ(resultTable(low, 0).last(), QStringList({"Уст.", "150,00", "0,0500", "60,00", "0,0300"}));
}

// The delta sign goes out through the shared escaper, as in every relay
// protocol; user text stays text.
TEST_F(HoldRelayProtocolTest, DeltaSignAndUserTextAreEscaped)
{
    HoldRelayProtocolInput in = holdRelay(0, 1, 1);
    in.objectValues[1] = QStringLiteral("ПС {1}\\par}");
    in.grid[1][5] = QStringLiteral("{\\b x}");
    const QByteArray rtf = buildHoldRelayProtocol(in, sharedTexts());
    for (const char c : rtf)
        ASSERT_LT(uchar(c), 0x80u) << "non-ASCII byte";
    EXPECT_EQ(rtf.count("\\line\\b\n\\u8710\\'3fT"), 3);
    EXPECT_TRUE(rtf.contains("\\u8710\\'3f\\cell\n\\b0\n\\row"));
    EXPECT_TRUE(rtf.contains("\\{1\\}\\\\par\\}"));
    const ReadBack back = readBack(rtf);
    EXPECT_TRUE(back.text.contains(QStringLiteral("ПС {1}\\par}")));
    EXPECT_EQ(resultTable(back, 1)[1][1], QStringLiteral("{\\b x}"));
}

namespace {

// The window with its main window: the protocol goes into the report editor.
class HoldRelayWindowProtocol : public HoldRelayProtocolTest {
protected:
    void SetUp() override
    {
        HoldRelayProtocolTest::SetUp();
        moduleRegistry().clear();
        main = std::make_unique<TXQ2FormMain>(port);
        window = std::make_unique<TFormHoldRelay>();
        moduleRegistry().add(main.get());
        moduleRegistry().add(window.get());
    }
    void TearDown() override
    {
        moduleRegistry().clear();
        window.reset();
        main.reset();
        HoldRelayProtocolTest::TearDown();
    }

    // Types into a field and leaves it, as the user does.
    void type(const char* name, const char* text)
    {
        window->field(QString::fromLatin1(name))->setText(QString::fromUtf8(text));
        window->FieldExit(QString::fromLatin1(name));
    }

    // The grid as a run of two windings leaves it after one test.
    void fillGrid()
    {
        const QStringList head = titles(window->workQuantity(), 2);
        const QStringList row = resultRow(QStringLiteral("1"), 2);
        window->StringGridTests->setColumnCount(int(head.size()));
        for (int col = 0; col < head.size(); ++col) {
            window->SetTestGridCell(col, 0, head[col]);
            window->SetTestGridCell(col, 1, row[col]);
        }
    }

    AbsentPort port;
    std::unique_ptr<TXQ2FormMain> main;
    std::unique_ptr<TFormHoldRelay> window;
};

} // namespace

// What the window shows goes into the protocol: the relay type and winding
// count, the settings by quantity, the stage marks and the grid with the
// hold columns a run added; the main window keeps it as a new protocol.
TEST_F(HoldRelayWindowProtocol, CreateProtocolWritesTheWindowIntoTheReport)
{
    window->field(QStringLiteral("LabeledEditStancia"))->setText(QStringLiteral("ПС {7}"));
    window->ComboBoxRelayType->setCurrentIndex(1);
    window->ComboBoxRelayTypeSelect();
    window->ComboBoxDOutCount->setCurrentIndex(1);
    window->ComboBoxDOutCountSelect();
    window->PageControlMain->setCurrentIndex(1);
    type("LabeledEditNsr", "0,35");
    type("LabeledEditTsr", "0,05");
    type("LabeledEditNud", "48");
    type("LabeledEditTud", "0,2");
    type("LabeledEditTshag3", "0,7");
    window->setStageTicked(1, false);
    fillGrid();

    const HoldRelayProtocolInput in = holdRelayProtocolInput(*window, When);
    EXPECT_EQ(in.caption, QStringLiteral("Реле с удержанием"));
    EXPECT_EQ(in.relayKindLabel, QStringLiteral("Раб./удерж. обмотки"));
    EXPECT_EQ(in.relayKindItem, QStringLiteral("I / U"));
    EXPECT_EQ(in.q, 1);
    EXPECT_EQ(in.dOutCount, 2);
    EXPECT_EQ(in.grid.size(), 2);
    EXPECT_EQ(in.columnWidths.size(), 9);

    window->show();
    main->CurrentModule = 7;
    main->ActionCreateProtocolExecute();
    main->protocols().settle();
    const ReadBack back = readBack(main->protocols().editorRtf());
    EXPECT_TRUE(back.text.contains(QStringLiteral("Реле с удержанием"))) << back.text.toStdString();
    EXPECT_TRUE(back.text.contains(QStringLiteral("ПС {7}")));
    EXPECT_TRUE(back.text.contains(nb("Раб./удерж. обмотки:\tI / U\nОбмоток удержания:\t2"))) << back.text.toStdString();
    EXPECT_TRUE(back.text.contains(nb("∆Tуд:\t0,70~с"))) << back.text.toStdString();
    EXPECT_FALSE(back.text.contains(QStringLiteral("#Pic")));
    ASSERT_EQ(back.tables.size(), 4);
    EXPECT_EQ(resultTable(back, 0).last(), QStringList({"Уст.", "0,350", "0,0500"}));
    const QStringList row = resultRow(QStringLiteral("1"), 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(resultTable(back, 1 + k)[1], QStringList({"1", row[5 + 2 * k], row[6 + 2 * k]})) << k;
        EXPECT_EQ(resultTable(back, 1 + k).last(), QStringList({"Уст.", "48,00", "0,2000"})) << k;
    }
}

// Hold-winding columns a run added take the width of the grid's last
// laid-out column in the protocol, however wide the screen shows them.
TEST_F(HoldRelayWindowProtocol, AddedColumnsTakeTheLastLaidOutWidth)
{
    fillGrid();
    window->StringGridTests->setColumnWidth(5, 300);
    window->StringGridTests->setColumnWidth(8, 20);
    const std::vector<int>& laidOut = window->protocolColumnWidths();
    ASSERT_EQ(laidOut.size(), 5u);
    const HoldRelayProtocolInput in = holdRelayProtocolInput(*window, When);
    ASSERT_EQ(in.columnWidths.size(), 9);
    for (int col = 0; col < 9; ++col)
        EXPECT_EQ(in.columnWidths[col], laidOut[size_t(std::min(col, 4))]) << col;
}
