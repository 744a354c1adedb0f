// The delayed relay's protocol: the document of a three-test run as a
// golden, the parameter lines and the table by kind and ticked stages, user
// text kept as text, and the window's protocol in the report editor.

#include "relays/SlowRelayProtocol.h"

#include "app/ModuleRegistry.h"
#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/RtfReader.h"
#include "relays/TFormSlowRelays.h"

#include "support/DeviceStateReset.h"
#include "support/TestPorts.h"
#include "support/WidgetApp.h"

#include "RelayGolden.h"
#include "RelayProtocolReadBack.h"

#include <QLineEdit>
#include <QLocale>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

const QDateTime When(QDate(2026, 3, 14), QTime(9, 26, 53));

// A DC voltage relay as the window shows it with its built-in texts: pick-up
// set at 110 V after 0.3 s, drop-out at 105 V after 0.25 s, a ramp of
// 100 V to 120 V in 2 V steps held 0.5 s each, a 0.1 s surge.
SlowRelayProtocolInput dcVoltageRelay()
{
    SlowRelayProtocolInput in;
    in.appTitle = QStringLiteral("Kelvary");
    in.caption = QStringLiteral("Замедленные реле");
    const char* objectLabels[5] = {"Организация", "Станция / подстанция", "Присоединение", "Устройство", "Проверяющий"};
    const char* objectValues[5] = {"ООО \"Энерго\"", "ПС 220 кВ Южная", "ВЛ 110 кВ", "РН-54", "Иванов И.И."};
    for (int i = 0; i < 5; ++i) {
        in.objectLabels[i] = QString::fromUtf8(objectLabels[i]);
        in.objectValues[i] = QString::fromUtf8(objectValues[i]);
    }
    const char* relayLabels[4] = {"Тип реле", "Обозначение на схеме", "Место установки", "Номинальный параметр"};
    const char* relayValues[4] = {"РСВ-13", "KT2", "Панель 5", "110 В"};
    for (int i = 0; i < 4; ++i) {
        in.relayLabels[i] = QString::fromUtf8(relayLabels[i]);
        in.relayValues[i] = QString::fromUtf8(relayValues[i]);
    }
    in.c = 0;
    in.r = 0;
    in.currentKindLabel = QStringLiteral("Характер тока");
    in.currentKindItem = QStringLiteral("Постоянный");
    in.relayKindLabel = QStringLiteral("Вид реле");
    in.relayKindItem = QStringLiteral("Напряжения");
    in.ufCaption = QStringLiteral("fном");
    in.nominalCaption = QStringLiteral("Uном");
    in.pulseCaption = QStringLiteral("Tв/п");
    in.settings.resetDelayed({});
    RelayModuleSettings& s = in.settings;
    s.DcLevel[0][0] = 100.0;
    s.DcLevel[1][0] = 120.0;
    s.DcLevel[2][0] = 2.0;
    s.DcSetting[0][0] = 110.0;
    s.DcSetting[1][0] = 105.0;
    s.Nominal[0][0] = 110.0;
    s.TimeSetting[0][0][0] = 0.3;
    s.TimeSetting[0][0][1] = 0.25;
    s.StepTime[0][0][0] = 0.5;
    s.StepTime[0][0][1] = 0.5;
    s.PulseTime[0][0] = 0.1;
    in.grid = {{QStringLiteral("№"), QStringLiteral("Uср, В (%)"), QStringLiteral("Tср, с (%)"),
                QStringLiteral("Uвз, В (%)"), QStringLiteral("Tвз, с (%)"), QStringLiteral("Tв/п")},
               {QString(), QString(), QString(), QString(), QString(), QString()}};
    in.columnWidths = {40, 80, 80, 80, 80, 80};
    in.when = When;
    return in;
}

// The same relay after three tests, the cells as the run writes them: the
// levels in force with their deviations from the settings read back
// through the output codes, the times to the tick, the surge marks and the
// averages.
SlowRelayProtocolInput dcVoltageRelayAfterThreeTests()
{
    SlowRelayProtocolInput in = dcVoltageRelay();
    in.grid.removeLast();
    const QString row[5] = {QStringLiteral("110,00 (0,01)"), QStringLiteral("0,3000"), QStringLiteral("104,00 (-0,94)"),
                            QStringLiteral("0,2000 (-20,00)"), QString()};
    const char* surge[3] = {"+", "-", "+"};
    for (int test = 1; test <= 3; ++test) {
        QStringList cells{QString::number(test)};
        for (const QString& cell : row)
            cells.append(cell);
        cells.last() = QString::fromLatin1(surge[test - 1]);
        in.grid.append(cells);
    }
    QStringList average{QStringLiteral("Средн.")};
    for (int col = 0; col < 4; ++col)
        average.append(row[col]);
    average.append(QString());
    in.grid.append(average);
    in.auxPresent = true;
    in.auxVoltage = 220;
    in.auxLabel = QStringLiteral("Оперативное питание");
    return in;
}

class SlowRelayProtocolTest : public RelayProtocolFixture {};

} // namespace

// Three tests of a DC voltage relay: header, every parameter line, the
// table with its averages and settings rows, the date of the call.
TEST_F(SlowRelayProtocolTest, ThreeTestsOfADcVoltageRelayMatchGolden)
{
    const QByteArray rtf = buildSlowRelayProtocol(dcVoltageRelayAfterThreeTests(), sharedTexts());
    expectGolden(rtf, "slow-relay-dc-three-tests.golden.rtf");
    const ReadBack back = readBack(rtf);
    EXPECT_EQ(back.rows(), 6);
    EXPECT_EQ(back.lastRow(), QStringList({"Уст.", "110,00", "0,3000", "105,00", "0,2500", ""}));
}

namespace {

// One kind of relay and set of ticked stages: the lines the protocol must
// hold and those it must not.
struct ParameterCase {
    const char* name;
    int c;
    int r;
    bool stages[3];
    QStringList present;
    QStringList absent;
};

void PrintTo(const ParameterCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlowRelayParameterLines : public SlowRelayProtocolTest, public ::testing::WithParamInterface<ParameterCase> {};

const ParameterCase parameterCases[] = {
    {"DcVoltageHasNoFrequencyLine",
     0,
     0,
     {true, true, true},
     {nb("Uном:\t110,00~В"), nb("Диапазон проверки:\t100,00—120,00~В"), nb("∆U:\t2,00~В"),
      nb("∆Tср:\t0,50~с"), nb("∆Tвз:\t0,50~с"), nb("Tв/п:\t0,1000~с")},
     {QStringLiteral("fном")}},
    {"AcCurrentHasItsNominalFrequency",
     1,
     1,
     {true, true, false},
     {nb("fном:\t50,00~Гц"), nb("Iном:\t5,000~А"), nb("Диапазон проверки:\t1,000—6,000~А"), nb("∆I:\t0,250~А")},
     {QStringLiteral("Tв/п")}},
    {"FrequencyRelayHasItsTestVoltage",
     1,
     2,
     {true, true, true},
     {nb("Uном:\t40,00~В"), nb("fном:\t50,00~Гц"), nb("Диапазон проверки:\t50,00—45,00~Гц"), nb("∆f:\t0,10~Гц")},
     {}},
    {"OnlyTheSurgeHasNoStepOrDwells",
     0,
     0,
     {false, false, true},
     {nb("Tв/п:\t0,1000~с"), nb("Диапазон проверки:\t100,00—120,00~В")},
     {QStringLiteral("∆U"), QStringLiteral("∆Tср"), QStringLiteral("∆Tвз")}},
    {"OnlyThePickUpHasItsDwell",
     0,
     0,
     {true, false, false},
     {nb("∆U:\t2,00~В"), nb("∆Tср:\t0,50~с")},
     {QStringLiteral("∆Tвз"), QStringLiteral("Tв/п")}},
};

} // namespace

// The parameter lines by kind of current, kind of relay and ticked stages.
TEST_P(SlowRelayParameterLines, FollowKindAndStages)
{
    const ParameterCase& k = GetParam();
    SlowRelayProtocolInput in = dcVoltageRelay();
    in.c = k.c;
    in.r = k.r;
    std::copy(std::begin(k.stages), std::end(k.stages), in.stages);
    if (k.r == 1) {
        in.ufCaption = QStringLiteral("fном");
        in.nominalCaption = QStringLiteral("Iном");
    } else if (k.r == 2) {
        in.ufCaption = QStringLiteral("Uном");
        in.nominalCaption = QStringLiteral("fном");
    }
    RelayModuleSettings& s = in.settings;
    s.AcLevel[0][0] = 40.0;
    s.AcLevel[0][1] = 1.0;
    s.AcLevel[1][1] = 6.0;
    s.AcLevel[2][1] = 0.25;
    s.Nominal[1][1] = 5.0;
    s.Freq[0] = 50.0;
    s.Freq[1] = 50.0;
    s.Freq[2] = 45.0;
    s.Freq[4] = 0.1;
    const QString text = readBack(buildSlowRelayProtocol(in, sharedTexts())).text;
    for (const QString& line : k.present)
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    for (const QString& line : k.absent)
        EXPECT_FALSE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, SlowRelayParameterLines, ::testing::ValuesIn(parameterCases),
                         [](const ::testing::TestParamInfo<ParameterCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// The table's columns and settings row by the ticked stages.
struct TableCase {
    const char* name;
    bool results;
    bool stages[3];
    int rows;
    QStringList settingsRow;
};

void PrintTo(const TableCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlowRelayTable : public SlowRelayProtocolTest, public ::testing::WithParamInterface<TableCase> {};

const TableCase tableCases[] = {
    {"BeforeAnyTest", false, {true, true, true}, 3, {"Уст.", "110,00", "0,3000", "105,00", "0,2500", ""}},
    {"ThreeTestsWithAverages", true, {true, true, true}, 6, {"Уст.", "110,00", "0,3000", "105,00", "0,2500", ""}},
    {"PickUpOnly", true, {true, false, false}, 6, {"Уст.", "110,00", "0,3000"}},
    {"DropOutOnly", false, {false, true, false}, 3, {"Уст.", "105,00", "0,2500"}},
    {"SurgeOnly", true, {false, false, true}, 6, {"Уст.", ""}},
};

} // namespace

TEST_P(SlowRelayTable, HasTheTickedStagesColumns)
{
    const TableCase& k = GetParam();
    SlowRelayProtocolInput in = k.results ? dcVoltageRelayAfterThreeTests() : dcVoltageRelay();
    std::copy(std::begin(k.stages), std::end(k.stages), in.stages);
    const QByteArray rtf = buildSlowRelayProtocol(in, sharedTexts());
    const ReadBack back = readBack(rtf);
    EXPECT_EQ(back.rows(), k.rows);
    EXPECT_EQ(back.columns(), k.settingsRow.size());
    EXPECT_EQ(back.lastRow(), k.settingsRow);

    // Cell edges: 25 twips per pixel for the number column, 20 for the
    // others, summed over the printed columns only.
    const QList<int> columns = slowRelayPrintedColumns(k.stages);
    int edge = 0;
    for (const int col : columns) {
        edge += in.columnWidths[col] * (col == 0 ? 25 : 20);
        EXPECT_EQ(rtf.count("\\cellx" + QByteArray::number(edge) + '\n'), back.rows()) << col;
    }
    EXPECT_FALSE(rtf.contains("\\cellx" + QByteArray::number(edge + 1600) + '\n'));
}

INSTANTIATE_TEST_SUITE_P(Stages, SlowRelayTable, ::testing::ValuesIn(tableCases),
                         [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// The nominal value keeps four significant digits, the levels five.
TEST_F(SlowRelayProtocolTest, NominalHasFourSignificantDigitsAndLevelsFive)
{
    SlowRelayProtocolInput in = dcVoltageRelay();
    in.c = 1;
    in.r = 1;
    in.nominalCaption = QStringLiteral("Iном");
    in.settings.Nominal[1][1] = 12.3456;
    in.settings.AcLevel[0][1] = 12.3456;
    in.settings.AcLevel[1][1] = 20.0;
    QLocale::setDefault(QLocale::c());
    const QString text = readBack(buildSlowRelayProtocol(in, sharedTexts())).text;
    EXPECT_TRUE(text.contains(nb("Iном:\t12.350~А"))) << text.toStdString();
    EXPECT_TRUE(text.contains(nb("Диапазон проверки:\t12.346—20.000~А"))) << text.toStdString();
}

// The auxiliary supply is printed only while present with a voltage.
TEST_F(SlowRelayProtocolTest, AuxiliarySupplyLineOnlyWithAVoltage)
{
    struct Case {
        bool present;
        int volts;
        bool printed;
    };
    for (const Case k : {Case{true, 220, true}, Case{true, 0, false}, Case{false, 110, false}}) {
        SlowRelayProtocolInput in = dcVoltageRelay();
        in.auxPresent = k.present;
        in.auxVoltage = k.volts;
        in.auxLabel = QStringLiteral("Оперативное питание");
        const QString text = readBack(buildSlowRelayProtocol(in, sharedTexts())).text;
        EXPECT_EQ(text.contains(QStringLiteral("Оперативное питание")), k.printed) << k.present << ' ' << k.volts;
        if (k.printed) {
            EXPECT_TRUE(text.contains(nb("Оперативное питание:\t220~В")));
        }
    }
}

// Braces, backslashes and a typed marker stay text; the delta sign and
// the Cyrillic go out as \uN with their fallback, the document ASCII.
TEST_F(SlowRelayProtocolTest, UserTextStaysText)
{
    SlowRelayProtocolInput in = dcVoltageRelay();
    in.objectValues[1] = QStringLiteral("ПС {1}\\par}");
    in.relayValues[0] = QStringLiteral("#Pic");
    in.grid[1][0] = QStringLiteral("{\\b x}");
    const QByteArray rtf = buildSlowRelayProtocol(in, sharedTexts());
    for (const char c : rtf)
        ASSERT_LT(uchar(c), 0x80u) << "non-ASCII byte";
    EXPECT_TRUE(rtf.contains("\\{1\\}\\\\par\\}"));
    EXPECT_TRUE(rtf.contains("\\u8710\\'3fU:\\b0\\tab\n2,00\\~"));
    EXPECT_TRUE(rtf.contains("\\u8212\\'97"));
    const ReadBack back = readBack(rtf);
    EXPECT_TRUE(back.text.contains(QStringLiteral("ПС {1}\\par}")));
    EXPECT_TRUE(back.text.contains(QStringLiteral("{\\b x}")));
    EXPECT_TRUE(back.text.contains(QStringLiteral("#Pic")));
    EXPECT_EQ(back.rows(), 3);
}

namespace {

// The window with its main window: the protocol goes into the report editor.
class SlowRelayWindowProtocol : public SlowRelayProtocolTest {
protected:
    void SetUp() override
    {
        SlowRelayProtocolTest::SetUp();
        moduleRegistry().clear();
        main = std::make_unique<TXQ2FormMain>(port);
        window = std::make_unique<TFormSlowRelays>();
        moduleRegistry().add(main.get());
        moduleRegistry().add(window.get());
    }
    void TearDown() override
    {
        moduleRegistry().clear();
        window.reset();
        main.reset();
        SlowRelayProtocolTest::TearDown();
    }

    // Types into a field and leaves it, as the user does.
    void type(const char* name, const char* text)
    {
        window->field(QString::fromLatin1(name))->setText(QString::fromUtf8(text));
        window->FieldExit(QString::fromLatin1(name));
    }

    AbsentPort port;
    std::unique_ptr<TXQ2FormMain> main;
    std::unique_ptr<TFormSlowRelays> window;
};

} // namespace

// What the window shows goes into the protocol: the captions of its fields,
// the selected kinds, the settings of the kind shown and the grid before
// any test; the main window keeps it as a new protocol.
TEST_F(SlowRelayWindowProtocol, CreateProtocolWritesTheWindowIntoTheReport)
{
    window->field(QStringLiteral("LabeledEditStancia"))->setText(QStringLiteral("ПС {7}"));
    window->setKinds(1, 2);
    window->ComboBoxRelayTypeSelect();
    window->PageControlMain->setCurrentIndex(1);
    type("LabeledEditUF", "57,7");
    type("LabeledEditNstart", "49,5");
    type("LabeledEditNstop", "48");
    type("LabeledEditNshag", "0,05");
    type("LabeledEditPike", "0,2");
    window->setStageTicked(1, false);

    const SlowRelayProtocolInput in = slowRelayProtocolInput(*window, When);
    EXPECT_EQ(in.caption, QStringLiteral("Замедленные реле"));
    EXPECT_EQ(in.ufCaption, QStringLiteral("Uном"));
    EXPECT_EQ(in.nominalCaption, QStringLiteral("fном"));
    EXPECT_EQ(in.pulseCaption, QStringLiteral("Tв/п"));
    EXPECT_EQ(in.relayKindItem, QStringLiteral("Частоты"));
    EXPECT_EQ(in.grid.size(), 2);

    window->show();
    main->CurrentModule = 6;
    main->ActionCreateProtocolExecute();
    main->protocols().settle();
    const QString text = main->RichEditReport->toPlainText().replace(QChar(0x00A0), QLatin1Char(' '));
    EXPECT_TRUE(text.contains(QStringLiteral("Замедленные реле"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ПС {7}")));
    EXPECT_TRUE(text.contains(nb("Uном:\t57,70~В"))) << text.toStdString();
    EXPECT_TRUE(text.contains(nb("Диапазон проверки:\t49,50—48,00~Гц"))) << text.toStdString();
    EXPECT_TRUE(text.contains(nb("∆f:\t0,05~Гц"))) << text.toStdString();
    EXPECT_TRUE(text.contains(nb("Tв/п:\t0,2000~с"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("∆Tвз")));
    EXPECT_FALSE(text.contains(QStringLiteral("#Pic")));
}
