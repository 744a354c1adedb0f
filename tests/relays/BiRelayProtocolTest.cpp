// The bistable relay's protocol: the document of a three-test DC run as a
// golden, the parameter lines and the settings row by kind of current, and
// the result table as the grid shows it after one test and after a stop.

#include "relays/BiRelayProtocol.h"

#include "app/SharedTexts.h"

#include "RelayGolden.h"
#include "RelayProtocolReadBack.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

const QDateTime When(QDate(2026, 3, 14), QTime(9, 26, 53));

QStringList titleRow()
{
    return {QStringLiteral("№"), QStringLiteral("Uср, В (%)"), QStringLiteral("Tср, с (%)"),
            QStringLiteral("Uвз, В (%)"), QStringLiteral("Tвз, с (%)")};
}

QStringList emptyRow()
{
    return {QString(), QString(), QString(), QString(), QString()};
}

// A polarized DC relay before any test, as the window shows it with its
// built-in texts: closing at 110 V after 0.03 s, opening at 90 V after
// 0.025 s (the opening coil fed negative), ramps of 60 V to 150 V in 5 V
// steps held 0.5 s and 0.4 s; the AC set holds other values throughout.
BiRelayProtocolInput polarizedDcRelay()
{
    BiRelayProtocolInput in;
    in.appTitle = QStringLiteral("Kelvary");
    in.caption = QStringLiteral("Двухпозиционные реле");
    const char* objectLabels[5] = {"Организация", "Станция / подстанция", "Присоединение", "Устройство", "Проверяющий"};
    const char* objectValues[5] = {"ООО \"Энерго\"", "ПС 220 кВ Южная", "ВЛ 110 кВ", "ДЗЛ-2", "Иванов И.И."};
    for (int i = 0; i < 5; ++i) {
        in.objectLabels[i] = QString::fromUtf8(objectLabels[i]);
        in.objectValues[i] = QString::fromUtf8(objectValues[i]);
    }
    const char* relayLabels[4] = {"Тип реле", "Обозначение на схеме", "Место установки", "Номинальный параметр"};
    const char* relayValues[4] = {"РП-11", "KQ3", "Панель 7", "110 В"};
    for (int i = 0; i < 4; ++i) {
        in.relayLabels[i] = QString::fromUtf8(relayLabels[i]);
        in.relayValues[i] = QString::fromUtf8(relayValues[i]);
    }
    in.c = 0;
    in.currentKindLabel = QStringLiteral("Характер тока");
    in.currentKindItem = QStringLiteral("Постоянный");

    in.settings.resetBistable({});
    RelayModuleSettings& s = in.settings;
    s.Freq[0] = 60.0;
    s.DcLevel[0][0] = 60.0;
    s.DcLevel[1][0] = 150.0;
    s.DcLevel[2][0] = 5.0;
    s.DcSetting[0][0] = 110.0;
    s.DcSetting[1][0] = 90.0;
    s.Nominal[0][0] = 110.0;
    s.TimeSetting[0][0][0] = 0.03;
    s.TimeSetting[0][0][1] = 0.025;
    s.StepTime[0][0][0] = 0.5;
    s.StepTime[0][0][1] = 0.4;
    s.AcLevel[0][0] = 20.0;
    s.AcLevel[1][0] = 80.0;
    s.AcLevel[2][0] = 2.5;
    s.AcSetting[0][0] = 57.7;
    s.AcSetting[1][0] = 30.0;
    s.Nominal[1][0] = 123.456; // four significant digits: 123,50
    s.TimeSetting[1][0][0] = 0.04;
    s.TimeSetting[1][0][1] = 0.035;
    s.StepTime[1][0][0] = 1.0;
    s.StepTime[1][0][1] = 1.5;

    in.grid = {titleRow(), emptyRow()};
    // A 450-pixel grid with 1-pixel lines: the number column half as wide.
    in.columnWidths = {49, 99, 99, 99, 99};
    in.when = When;
    return in;
}

QStringList resultRow(const QString& number)
{
    return {number, QStringLiteral("110,00"), QStringLiteral("0,0312 (4,00)"), QStringLiteral("-90,00 (-200,00)"),
            QStringLiteral("0,0250")};
}

// The same relay after three tests with the averages row, on a test set
// with an auxiliary supply.
BiRelayProtocolInput polarizedDcRelayAfterThreeTests()
{
    BiRelayProtocolInput in = polarizedDcRelay();
    in.grid = {titleRow()};
    for (int test = 1; test <= 3; ++test)
        in.grid.append(resultRow(QString::number(test)));
    in.grid.append(resultRow(QStringLiteral("Средн.")));
    in.auxPresent = true;
    in.auxVoltage = 220;
    in.auxLabel = QStringLiteral("Оперативное питание");
    return in;
}

class BiRelayProtocolTest : public RelayProtocolFixture {};

} // namespace

// Three tests of a polarized DC relay: header, every parameter line, the
// table with its averages and settings rows, the date of the call.
TEST_F(BiRelayProtocolTest, ThreeTestsOfADcRelayMatchGolden)
{
    const QByteArray rtf = buildBiRelayProtocol(polarizedDcRelayAfterThreeTests(), sharedTexts());
    expectGolden(rtf, "bi-relay.golden.rtf");
    const ReadBack back = readBack(rtf);
    EXPECT_EQ(back.rows(), 6);
    EXPECT_EQ(back.tables.last()[4], resultRow(QStringLiteral("Средн.")));
    EXPECT_EQ(back.lastRow(), QStringList({"Уст.", "110,00", "0,0300", "90,00", "0,0250"}));
}

namespace {

// One kind of current: the lines the protocol must hold and those it must
// not, and its settings row.
struct KindCase {
    const char* name;
    int c;
    const char* item;
    QStringList present;
    QStringList absent;
    QStringList settingsRow;
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class BiRelayKindLines : public BiRelayProtocolTest, public ::testing::WithParamInterface<KindCase> {};

const KindCase kindCases[] = {
    {"DcHasNoFrequencyLine",
     0,
     "Постоянный",
     {nb("Характер тока:\tПостоянный"), nb("Uном:\t110,00~В"), nb("Диапазон проверки:\t60,00—150,00~В"),
      nb("∆U:\t5,00~В"), nb("∆Tср:\t0,50~с"), nb("∆Tвз:\t0,40~с")},
     {QStringLiteral("fном"), QStringLiteral("Вид реле")},
     {"Уст.", "110,00", "0,0300", "90,00", "0,0250"}},
    {"AcHasItsFrequency",
     1,
     "Переменный",
     {nb("Характер тока:\tПеременный"), nb("fном:\t60,00~Гц"), nb("Uном:\t123,50~В"),
      nb("Диапазон проверки:\t20,00—80,00~В"), nb("∆U:\t2,50~В"), nb("∆Tср:\t1,00~с"), nb("∆Tвз:\t1,50~с")},
     {QStringLiteral("Вид реле")},
     {"Уст.", "57,70", "0,0400", "30,00", "0,0350"}},
};

} // namespace

// The parameter lines and the settings row follow the selected kind: the
// frequency only in AC, every value from the kind's own set.
TEST_P(BiRelayKindLines, FollowTheSelectedKind)
{
    const KindCase& k = GetParam();
    BiRelayProtocolInput in = polarizedDcRelay();
    in.c = k.c;
    in.currentKindItem = QString::fromUtf8(k.item);
    in.relayKindLabel = QStringLiteral("Вид реле");
    in.relayKindItem = QStringLiteral("Напряжения");
    const ReadBack back = readBack(buildBiRelayProtocol(in, sharedTexts()));
    for (const QString& line : k.present)
        EXPECT_TRUE(back.text.contains(line)) << line.toStdString() << "\n" << back.text.toStdString();
    for (const QString& line : k.absent)
        EXPECT_FALSE(back.text.contains(line)) << line.toStdString() << "\n" << back.text.toStdString();
    EXPECT_EQ(back.lastRow(), k.settingsRow);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BiRelayKindLines, ::testing::ValuesIn(kindCases),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// The increment sign is written as its escape with an empty fallback,
// ended by a line feed, before the label's letters.
TEST_F(BiRelayProtocolTest, IncrementLabelsUseTheSignsEscape)
{
    const QByteArray rtf = buildBiRelayProtocol(polarizedDcRelay(), sharedTexts());
    EXPECT_TRUE(rtf.contains("\\line\\b\n\\u8710\\u0\nU:\\b0\\tab\n5,00\\~"));
    EXPECT_EQ(rtf.count("\\u8710\\u0\nT"), 2);
    EXPECT_FALSE(rtf.contains("\\u8710\\'3f"));
}

// One test: the header row, the result row and the settings row; every row
// has the grid's five columns, the number column 25 twips per pixel and the
// others 20, and only the header row is bold.
TEST_F(BiRelayProtocolTest, OneTestGivesHeaderResultAndSettingsRows)
{
    BiRelayProtocolInput in = polarizedDcRelay();
    in.grid = {titleRow(), resultRow(QStringLiteral("1"))};
    const QByteArray rtf = buildBiRelayProtocol(in, sharedTexts());
    const ReadBack back = readBack(rtf);
    ASSERT_EQ(back.rows(), 3);
    EXPECT_EQ(back.columns(), 5);
    EXPECT_EQ(back.tables.last()[0], titleRow());
    EXPECT_EQ(back.tables.last()[1], resultRow(QStringLiteral("1")));
    EXPECT_FALSE(back.text.contains(QStringLiteral("Средн.")));
    for (const int edge : {1225, 3205, 5185, 7165, 9145})
        EXPECT_EQ(rtf.count("\\cellx" + QByteArray::number(edge) + '\n'), 3) << edge;
    EXPECT_EQ(rtf.count("\\pard\\intbl\n\\b\n"), 1);
}

// A run stopped in the second of three tests: the measured row, the closing
// coil of the second and the empty cells of the rest, as the grid shows
// them, before the settings row; no averages.
TEST_F(BiRelayProtocolTest, AStoppedRunPrintsTheGridsEmptyCells)
{
    BiRelayProtocolInput in = polarizedDcRelay();
    const QStringList partial{QStringLiteral("2"), QStringLiteral("115,00 (4,55)"), QStringLiteral("0,0290 (-3,33)"),
                              QString(), QString()};
    in.grid = {titleRow(), resultRow(QStringLiteral("1")), partial};
    const ReadBack back = readBack(buildBiRelayProtocol(in, sharedTexts()));
    ASSERT_EQ(back.rows(), 4);
    EXPECT_EQ(back.tables.last()[2], partial);
    EXPECT_EQ(back.lastRow(), QStringList({"Уст.", "110,00", "0,0300", "90,00", "0,0250"}));

    // Before any test: the header and the empty row.
    const ReadBack idle = readBack(buildBiRelayProtocol(polarizedDcRelay(), sharedTexts()));
    ASSERT_EQ(idle.rows(), 3);
    EXPECT_EQ(idle.tables.last()[1], emptyRow());
}

// The auxiliary supply closes the parameter lines while present with a
// voltage.
TEST_F(BiRelayProtocolTest, AuxiliarySupplyLineOnlyWithAVoltage)
{
    struct Case {
        bool present;
        int volts;
        bool printed;
    };
    for (const Case k : {Case{true, 220, true}, Case{true, 0, false}, Case{false, 110, false}}) {
        BiRelayProtocolInput in = polarizedDcRelay();
        in.auxPresent = k.present;
        in.auxVoltage = k.volts;
        in.auxLabel = QStringLiteral("Оперативное питание");
        const QString text = readBack(buildBiRelayProtocol(in, sharedTexts())).text;
        EXPECT_EQ(text.contains(nb("∆Tвз:\t0,40~с\nОперативное питание:\t220~В")), k.printed)
            << k.present << ' ' << k.volts << "\n" << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Оперативное питание")), k.printed);
    }
}
