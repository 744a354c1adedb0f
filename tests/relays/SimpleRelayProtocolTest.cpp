#include "relays/SimpleRelayProtocol.h"
#include "relays/SimpleRelayMeasure.h"
#include "relays/RelayCellFormats.h"
#include "relays/RelayResultMath.h"

#include "app/SharedTexts.h"
#include "relays/TFormSimpleRelays.h"
#include "common/IniFile.h"
#include "common/RtfReader.h"
#include "device/DeviceState.h"

#include "support/WidgetApp.h"

#include "support/DeviceStateReset.h"

#include "RelayGolden.h"
#include "RelayProtocolReadBack.h"
#include "RelayScenario.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextFrame>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextTable>

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <utility>

namespace {


const QDateTime When(QDate(2026, 3, 14), QTime(9, 26, 53));

// An AC voltage relay as the window shows it with its built-in texts.
SimpleRelayProtocolInput voltageRelay()
{
    SimpleRelayProtocolInput in;
    in.appTitle = QStringLiteral("Kelvary");
    in.caption = QStringLiteral("Простые реле");
    const char* objectLabels[5] = {"Организация", "Станция / подстанция", "Присоединение", "Устройство", "Проверяющий"};
    const char* objectValues[5] = {"ООО \"Энерго\"", "ПС 220 кВ Южная", "ВЛ 110 кВ", "РН-54", "Иванов И.И."};
    for (int i = 0; i < 5; ++i) {
        in.objectLabels[i] = QString::fromUtf8(objectLabels[i]);
        in.objectValues[i] = QString::fromUtf8(objectValues[i]);
    }
    const char* relayLabels[4] = {"Тип реле", "Обозначение на схеме", "Место установки", "Номинальный параметр"};
    const char* relayValues[4] = {"РН-54/160", "KV1", "Панель 3", "100 В"};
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
    in.operateTimeCaption = QStringLiteral("Tср");
    in.resetTimeCaption = QStringLiteral("Tвз");
    in.nominalCaption = QStringLiteral("Uном");
    in.pickUpCaption = QStringLiteral("Uср");
    in.settings.resetSimple({});
    RelayModuleSettings& s = in.settings;
    s.AcLevel[0][0] = 40.0;
    s.AcLevel[1][0] = 70.0;
    s.Freq[0] = 50.0;
    s.AcSetting[0][0] = 57.7;
    s.AcSetting[1][0] = 52.0;
    s.ReturnRatio[1][0] = 0.9012;
    s.TimeSetting[1][0][0] = 0.05;
    s.TimeSetting[1][0][1] = 0.1;
    s.RampTime[1][0] = 12.5;
    in.grid = {{QStringLiteral("№"), QStringLiteral("Uср, В (%)"), QStringLiteral("Uвз, В (%)"),
                QStringLiteral("Kвз (%)"), QStringLiteral("Tср, с (%)"), QStringLiteral("Tвз, с (%)")},
               {QString(), QString(), QString(), QString(), QString(), QString()}};
    in.columnWidths = {40, 80, 80, 80, 80, 80};
    in.when = When;
    return in;
}

// The same relay after three repetitions, the cells as the grid writes them.
SimpleRelayProtocolInput voltageRelayWithResults()
{
    SimpleRelayProtocolInput in = voltageRelay();
    in.grid.removeLast();
    const double results[3][5] = {{57.8, 52.1, 0.9014, 0.0512, 0.102},
                                  {57.6, 51.9, 0.9010, 0.0498, 0.099},
                                  {57.7, 52.0, 0.9012, 0.0501, 0.1}};
    const double settings[5] = {57.7, 52.0, 0.9012, 0.05, 0.1};
    const int decimals[5] = {2, 2, 3, 4, 4};
    const int significant[5] = {5, 5, 5, 6, 6};
    for (int row = 0; row < 3; ++row) {
        QStringList cells{QString::number(row + 1)};
        for (int j = 0; j < 5; ++j)
            cells.append(RelayCellFormats::cell(results[row][j],
                                                  RelayResultMath::deviation(results[row][j], settings[j]),
                                                  decimals[j], significant[j]));
        in.grid.append(cells);
    }
    in.grid.append(in.grid.back());
    in.grid.back()[0] = QStringLiteral("Средн.");
    in.auxPresent = true;
    in.auxVoltage = 220;
    in.auxLabel = QStringLiteral("Оперативное питание");
    return in;
}

class SimpleRelayProtocolTest : public RelayProtocolFixture {
protected:
    void SetUp() override
    {
        RelayProtocolFixture::SetUp();
        simpleRelayTexts() = SimpleRelayTexts();
    }
    void TearDown() override
    {
        simpleRelayTexts() = SimpleRelayTexts();
        RelayProtocolFixture::TearDown();
    }
};

} // namespace

// The window's header fields as a user fills them.
void describe(TFormSimpleRelays& window)
{
    const std::pair<const char*, const char*> texts[] = {
        {"LabeledEditOrganizacia", "ООО \"Энерго\""}, {"LabeledEditStancia", "ПС 220 кВ Южная"},
        {"LabeledEditPrisojedinenie", "ВЛ 110 кВ"},     {"LabeledEditUstrojstvo", "РН-54"},
        {"LabeledEditProveriajushij", "Иванов И.И."},   {"LabeledEditRelayType", "РН-54/160"},
        {"LabeledEdit_On_Scheme", "KV1"},               {"LabeledEdit_Place", "Панель 3"},
        {"LabeledEditNominal", "100 В"}};
    for (const auto& [name, text] : texts)
        window.field(QString::fromLatin1(name))->setText(QString::fromUtf8(text));
}

// Types into a field and leaves it, as the user does.
void type(TFormSimpleRelays& window, const char* name, const char* text)
{
    window.field(QString::fromLatin1(name))->setText(QString::fromUtf8(text));
    window.FieldExit(QString::fromLatin1(name));
}

QByteArray windowProtocol(const TFormSimpleRelays& window)
{
    SimpleRelayProtocolInput in = simpleRelayProtocolInput(window, When);
    in.appTitle = QStringLiteral("Kelvary");
    return buildSimpleRelayProtocol(in, sharedTexts(), simpleRelayTexts());
}

// Before any run: the settings typed in, the grid with its header row and
// one empty row.
TEST_F(SimpleRelayProtocolTest, IdleWindowMatchesGolden)
{
    TFormSimpleRelays window;
    describe(window);
    window.PageControlMain->setCurrentIndex(1);
    for (const auto& [name, text] : {std::pair{"LabeledEditNstart", "40"}, {"LabeledEditNstop", "70"},
                                     {"LabeledEditNsr", "57,7"}, {"LabeledEditNvz", "52"},
                                     {"LabeledEditTsr", "0,05"}, {"LabeledEditTvz", "0,1"},
                                     {"LabeledEditTime", "12,5"}})
        type(window, name, text);
    expectGolden(windowProtocol(window), "simple-relay-idle.golden.rtf");
}

// Rows and columns of the table: one empty row before any run, the results
// and the average after three; the printed columns by the ticked stages;
// the settings row last.
TEST_F(SimpleRelayProtocolTest, TableFollowsGridAndStages)
{
    struct Case {
        bool results;
        bool stages[4];
        int rows;
        QStringList settingsRow;
    };
    const Case cases[] = {
        {false, {true, true, true, true}, 3, {"Уст.", "57,70", "52,00", "0,901", "0,0500", "0,1000"}},
        {true, {true, true, true, true}, 6, {"Уст.", "57,70", "52,00", "0,901", "0,0500", "0,1000"}},
        {false, {false, false, true, false}, 3, {"Уст.", "0,0500"}},
        {false, {true, false, false, true}, 3, {"Уст.", "57,70", "0,1000"}},
        {false, {false, true, false, false}, 3, {"Уст.", "52,00"}},
    };
    for (const Case& k : cases) {
        SimpleRelayProtocolInput in = k.results ? voltageRelayWithResults() : voltageRelay();
        std::copy(std::begin(k.stages), std::end(k.stages), in.stages);
        const ReadBack back = readBack(buildSimpleRelayProtocol(in, sharedTexts(), simpleRelayTexts()));
        SCOPED_TRACE(k.settingsRow.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(back.rows(), k.rows);
        EXPECT_EQ(back.columns(), k.settingsRow.size());
        EXPECT_EQ(back.lastRow(), k.settingsRow);
    }
}

// The test-condition lines by kind of current, kind of relay and stages.
TEST_F(SimpleRelayProtocolTest, ConditionLinesByKindAndStages)
{
    struct Case {
        int c;
        int r;
        bool stages[4];
        bool nominal;
        QStringList present;
        QStringList absent;
    };
    const Case cases[] = {
        {1, 0, {true, true, true, true}, false,
         {nb("Частота:\t50,00~Гц"), nb("Диапазон проверки:\t40,00—70,00~В"), nb("Время изменения:\t12,50~с"),
          nb("Tср при~U:\t0,80~->~1,20~Uср"), nb("Tвз при~U:\t1,20~->~0,80~Uср")},
         {QStringLiteral("Uср:"), QStringLiteral("Uном:")}},
        {0, 1, {true, true, false, false}, true,
         {nb("Диапазон проверки:\t1,000—2,000~А"), nb("Uном:\t3,000~А")},
         {QStringLiteral("Частота:"), QStringLiteral("Напряжение:"), QStringLiteral("Tср при")}},
        {1, 2, {true, true, false, false}, false,
         {nb("Напряжение:\t40,00~В"), nb("Диапазон проверки:\t50,00—55,00~Гц")},
         {QStringLiteral("Частота:")}},
        {1, 0, {false, false, true, false}, false,
         {nb("Uср:\t57,70~В"), nb("Tср при~U:\t0,80~->~1,20~Uср")},
         {QStringLiteral("Диапазон"), QStringLiteral("Время изменения"), QStringLiteral("Tвз при")}},
        // Drop-out and operate time: the range and, with no pick-up measured,
        // the pick-up setting the time-stage levels are built from.
        {1, 0, {false, true, true, false}, false,
         {nb("Диапазон проверки:\t40,00—70,00~В"), nb("Время изменения:\t12,50~с"), nb("Uср:\t57,70~В"),
          nb("Tср при~U:\t0,80~->~1,20~Uср")},
         {QStringLiteral("Tвз при")}},
        // The pick-up ticked with a time stage: the measured pick-up is the
        // reference, no setting line.
        {1, 0, {true, false, false, true}, false,
         {nb("Диапазон проверки:\t40,00—70,00~В"), nb("Tвз при~U:\t1,20~->~0,80~Uср")},
         {QStringLiteral("Uср:"), QStringLiteral("Tср при")}},
    };
    for (const Case& k : cases) {
        SimpleRelayProtocolInput in = voltageRelay();
        in.c = k.c;
        in.r = k.r;
        std::copy(std::begin(k.stages), std::end(k.stages), in.stages);
        in.nominalChecked = k.nominal;
        in.settings.DcLevel[0][1] = 1.0;
        in.settings.DcLevel[1][1] = 2.0;
        in.settings.Nominal[0][1] = 3.0;
        in.settings.Freq[2] = 55.0;
        const QString text = readBack(buildSimpleRelayProtocol(in, sharedTexts(), simpleRelayTexts())).text;
        SCOPED_TRACE(testing::Message() << "c " << k.c << " r " << k.r);
        for (const QString& line : k.present)
            EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
        for (const QString& line : k.absent)
            EXPECT_FALSE(text.contains(line)) << line.toStdString();
    }
}

// The window before any run: header row, one empty row, settings row, and
// cell edges of 25 twips per pixel for the number column, 20 for the rest.
TEST_F(SimpleRelayProtocolTest, WindowProtocolBeforeAnyRun)
{
    TFormSimpleRelays window;
    window.field(QStringLiteral("LabeledEditStancia"))->setText(QStringLiteral("ПС {1}"));
    const SimpleRelayProtocolInput in = simpleRelayProtocolInput(window, When);
    ASSERT_EQ(in.grid.size(), 2);
    EXPECT_EQ(in.objectValues[1], QStringLiteral("ПС {1}"));
    EXPECT_EQ(in.relayKindItem, QStringLiteral("Напряжения"));
    const QByteArray rtf = buildSimpleRelayProtocol(in, sharedTexts(), simpleRelayTexts());
    const ReadBack back = readBack(rtf);
    EXPECT_EQ(back.rows(), 3);
    EXPECT_EQ(back.columns(), 6);
    EXPECT_TRUE(back.text.contains(QStringLiteral("ПС {1}")));
    const int w0 = window.StringGridTests->columnWidth(0);
    const int w1 = window.StringGridTests->columnWidth(1);
    EXPECT_TRUE(rtf.contains("\\cellx" + QByteArray::number(w0 * 25) + '\n'));
    EXPECT_TRUE(rtf.contains("\\cellx" + QByteArray::number(w0 * 25 + w1 * 20) + '\n'));
}

// A language switch: the discrete inputs read sign and number without a
// blank, the selection and the ticks stay, missing keys keep the texts,
// the start button follows whose run is active, and the next protocol
// prints the new module words.
TEST_F(SimpleRelayProtocolTest, LanguageSwitchTexts)
{
    struct Case {
        const char* file;
        int activeMode;
        QString sign;
        QString start;
    };
    const Case cases[] = {
        {"[Protocol]\nSharp=1\n[SimpleRelays]\nCharacteristics2=Operate time\nVoltage=Spannung\n"
         "RelayKind2=Frequency\n[Strings]\nStart=Go\nStop=Halt\n",
         3, QStringLiteral("#"), QStringLiteral("Halt")},
        {"[SimpleRelays]\nCharacteristics2=Operate time\nVoltage=Spannung\nRelayKind2=Frequency\n"
         "[Strings]\nStart=Go\nStop=Halt\n",
         2, QString(QChar(0x2116)), QStringLiteral("Go")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        IniFile language;
        language.loadFromBytes(QByteArray(k.file));
        TFormSimpleRelays window;
        window.setWatchedInput(2);
        window.setKinds(1, 2);
        window.ComboBoxRelayTypeSelect();
        window.setStageTicked(1, false);
        deviceState().GenerationState = 1;
        deviceState().ActiveTestMode = uint8_t(k.activeMode);
        sharedTexts().loadLanguage(language);
        window.LoadLanguage(language);
        deviceState().GenerationState = 0;

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(window.ComboBoxDIn->itemText(i), k.sign + QString::number(i + 1));
        EXPECT_EQ(window.watchedInput(), 2);
        EXPECT_EQ(deviceState().WatchedDIn, 2);
        EXPECT_EQ(window.CheckListBoxEtap->item(2)->text(), QStringLiteral("Operate time"));
        EXPECT_EQ(window.CheckListBoxEtap->item(0)->text(), QStringLiteral("Срабатывание"));
        EXPECT_FALSE(window.stageTicked(1));
        EXPECT_TRUE(window.stageTicked(2));
        EXPECT_EQ(window.ComboBoxACDC->itemText(0), QStringLiteral("Постоянный"));
        EXPECT_EQ(window.ComboBoxRelayType->currentText(), QStringLiteral("Frequency"));
        EXPECT_EQ(window.caption(QStringLiteral("LabeledEditUF")), QStringLiteral("U"));
        EXPECT_EQ(window.Label_HzV->text(), QStringLiteral("В"));
        EXPECT_EQ(window.BitBtnStart->text(), k.start);

        const QString text =
            readBack(buildSimpleRelayProtocol(simpleRelayProtocolInput(window, When), sharedTexts(), simpleRelayTexts()))
                .text;
        EXPECT_TRUE(text.contains(QStringLiteral("Spannung:"))) << text.toStdString();
        sharedTexts().resetToBuiltIn();
        simpleRelayTexts() = SimpleRelayTexts();
    }
}

namespace {

// The protocol of a run against the virtual test set, in the user's locale.
class SimpleRelayProtocolRun : public RelayScenario {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        sharedTexts().resetToBuiltIn();
        simpleRelayTexts() = SimpleRelayTexts();
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        sharedTexts().resetToBuiltIn();
    }

    // Runs the case to its end and gives the window's protocol.
    QByteArray runAndWrite(const RelayRunCase& rc, const std::array<bool, 4>& stages)
    {
        SimulatorConfig config;
        config.relays = {rc.relay};
        config.auxPresent = true;
        config.auxVoltage = 220;
        boot(config);
        if (HasFatalFailure())
            return {};
        describe(*window);
        configure(rc);
        for (int s = 0; s < 4; ++s)
            window->setStageTicked(s, stages[size_t(s)]);
        window->BitBtnStartClick();
        runFor(rc.runMs);
        EXPECT_EQ(int(state.GenerationState), genIdle);
        EXPECT_TRUE(hosts.boxes.empty());
        return windowProtocol(*window);
    }
};

// After the three-repetition AC voltage run: the rows as the run wrote
// them, the averages and the settings row.
TEST_F(SimpleRelayProtocolRun, AfterThreeRepetitionsMatchesGolden)
{
    const QByteArray rtf = runAndWrite(acVoltageThreeRepetitions(), {true, true, true, true});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(cell(0, 4), QStringLiteral("Средн."));
    expectGolden(rtf, "simple-relay-results.golden.rtf");
}

// Only the operate time ticked: the number and operate-time columns, the
// pick-up setting as the reference of the step.
TEST_F(SimpleRelayProtocolRun, OperateTimeOnlyMatchesGolden)
{
    const QByteArray rtf = runAndWrite(acVoltageThreeRepetitions(), {false, false, true, false});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(cell(4, 3).isEmpty());
    expectGolden(rtf, "simple-relay-operate-time.golden.rtf");
}

// What the user does after a run: choose a kind of relay or of current, or
// load a setup file. The run's results stay, under the kinds and settings
// they were measured under, until the next start.
struct AfterRunCase {
    const char* name;
    void (*act)(TFormSimpleRelays& window, const QString& setupFile);
};

void PrintTo(const AfterRunCase& c, std::ostream* os)
{
    *os << c.name;
}

const AfterRunCase afterRunCases[] = {
    {"FrequencyRelayChosen",
     [](TFormSimpleRelays& w, const QString&) {
         w.setKinds(1, 2);
         w.ComboBoxRelayTypeSelect();
     }},
    {"CurrentRelayChosen",
     [](TFormSimpleRelays& w, const QString&) {
         w.setKinds(1, 1);
         w.ComboBoxRelayTypeSelect();
     }},
    {"DirectCurrentChosen",
     [](TFormSimpleRelays& w, const QString&) {
         w.setKinds(0, 0);
         w.ComboBoxACDCSelect();
     }},
    // A file of the same kinds still brings other settings.
    {"SetupFileLoaded", [](TFormSimpleRelays& w, const QString& file) { w.LoadSetupFileFrom(file); }},
    {"SameKindChosenAgain",
     [](TFormSimpleRelays& w, const QString&) {
         w.setKinds(1, 0);
         w.ComboBoxRelayTypeSelect();
         w.ComboBoxACDCSelect();
     }},
};

class ResultsAfterTheRun : public SimpleRelayProtocolRun, public ::testing::WithParamInterface<AfterRunCase> {};

TEST_P(ResultsAfterTheRun, KeepTheKindAndSettingsTheyWereMeasuredUnder)
{
    const AfterRunCase& c = GetParam();
    const QByteArray measured = runAndWrite(acVoltageThreeRepetitions(), {true, true, true, true});
    ASSERT_FALSE(measured.isEmpty());
    ASSERT_FALSE(HasFatalFailure());
    const QString pickUp = cell(1, 1);
    ASSERT_FALSE(pickUp.isEmpty());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("relay.ini"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[Parameters]\r\nTestCount=3\r\n");
    }
    c.act(*window, file);

    EXPECT_EQ(window->StringGridTests->rowCount(), 5);
    EXPECT_EQ(cell(1, 1), pickUp);
    EXPECT_EQ(cell(1, 0), QStringLiteral("Uср, В (%)"));
    // The table and the kinds as measured; the object's description is the
    // window's (a file brings its own).
    const ReadBack kept = readBack(windowProtocol(*window));
    EXPECT_EQ(kept.tables, readBack(measured).tables);
    EXPECT_TRUE(kept.text.contains(QStringLiteral("Переменный")));
    EXPECT_TRUE(kept.text.contains(QStringLiteral("Напряжения")));

    // The next start empties the grid to its header and one row, and drops
    // the results behind it.
    window->BitBtnStartClick();
    EXPECT_EQ(window->StringGridTests->rowCount(), 2);
    for (int col = 1; col < 6; ++col)
        EXPECT_TRUE(cell(col, 1).isEmpty()) << col;
    for (int row = 0; row <= SimpleRelayMeasure::MaxRows; ++row)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(window->Measure.Results[row][j], 0.0) << row << " " << j;
    const ReadBack back = readBack(windowProtocol(*window));
    EXPECT_EQ(back.rows(), 3);
    EXPECT_FALSE(back.text.contains(pickUp));
    runFor(500);
    if (state.GenerationState != genIdle) {
        window->BitBtnStartClick();
        runFor(2000);
    }
}

INSTANTIATE_TEST_SUITE_P(UserActions, ResultsAfterTheRun, ::testing::ValuesIn(afterRunCases),
                         [](const ::testing::TestParamInfo<AfterRunCase>& info) { return std::string(info.param.name); });

} // namespace
