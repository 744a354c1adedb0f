// The power relay's protocol: a filled document as a golden, its frame and
// tables byte by byte where they differ from the other relays', the angles
// in degrees, the auxiliary supply, the result table's edges, the read-back
// by other readers, and the protocol's input taken from the window.

#include "relays/PowerRelayProtocol.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "common/Numbers.h"
#include "common/RtfEscape.h"
#include "platform/VirtualClock.h"
#include "relays/PowerRelayTexts.h"
#include "relays/TFormPowerRelay.h"

#include "support/ForeignRtfReaders.h"
#include "support/RecordingDialogs.h"
#include "support/TestFiles.h"

#include "RelayGolden.h"
#include "RelayProtocolReadBack.h"

#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

namespace {

const QDateTime When(QDate(2026, 6, 3), QTime(9, 7, 41));

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// A power relay after a few steps, as the window shows it with its built-in
// texts: 100 V, 5 A, 50 Hz nominals, maximum sensitivity at -30° within 5°,
// a zone of 150° to 170°, pick-up at 1.5 V, 0.2 A, 0.3 VA and Kвз 0.9, times
// of 0.05 s, 0.1 s and 0.2 s. The grid's columns differ in width, so an
// edge taken from the wrong column shows.
PowerRelayProtocolInput powerRelay()
{
    PowerRelayProtocolInput in;
    in.appTitle = QStringLiteral("Kelvary");
    in.caption = QStringLiteral("Реле мощности");
    const char* objectLabels[5] = {"Организация", "Станция / подстанция", "Присоединение", "Устройство", "Проверяющий"};
    const char* objectValues[5] = {"ООО \"Энерго\"", "ПС 110 кВ Южная", "ВЛ 110 кВ Лесная", "РБМ-171", "Сидоров С.С."};
    for (int i = 0; i < 5; ++i) {
        in.objectLabels[i] = QString::fromUtf8(objectLabels[i]);
        in.objectValues[i] = QString::fromUtf8(objectValues[i]);
    }
    const char* relayLabels[4] = {"Тип реле", "Обозначение на схеме", "Место установки", "Номинальный параметр"};
    const char* relayValues[4] = {"РБМ-171", "KW1", "Панель 5", "100 В, 5 А"};
    for (int i = 0; i < 4; ++i) {
        in.relayLabels[i] = QString::fromUtf8(relayLabels[i]);
        in.relayValues[i] = QString::fromUtf8(relayValues[i]);
    }

    PowerRelaySettings& s = in.settings;
    s.Unom = 100.0;
    s.Inom = 5.0;
    s.fnom = 50.0;
    s.Phi = radians(-30.0);
    s.Phi_delta = radians(5.0);
    s.Phi_min = radians(150.0);
    s.Phi_max = radians(170.0);
    s.Usr = 1.5;
    s.Isr = 0.2;
    s.Ssr = 0.3;
    s.Kvz = 0.9;
    s.Tsr = 0.05;
    s.Tvz = 0.1;
    s.Tper = 0.2;

    in.grid = {{QStringLiteral("Проверка"), QStringLiteral("Результат")},
               {QStringLiteral("Самоход по U"), QStringLiteral("отсутствует")},
               {QStringLiteral("Uср при Iном"), QStringLiteral("1,52 В")},
               {QStringLiteral("Ширина зоны"), QStringLiteral("—")}};
    in.columnWidths = {180, 140};
    in.when = When;
    return in;
}

class PowerRelayProtocolTest : public RelayProtocolFixture {};

const ReadBack::Table FilledSettings[4] = {
    {{"Uном, В", "Iном, А", "fном, Гц"}, {"100,00", "5,000", "50,00"}},
    {{"ф мч, °", "Допуск, °", "ф min, °", "ф max, °"}, {"-30,00", "5,00", "150,00", "170,00"}},
    {{"Uср, В", "Iср, А", "Sср, ВА", "Kвз"}, {"1,50", "0,200", "0,30", "0,900"}},
    {{"Tср, с", "Tвз, с", "Tпер, с"}, {"0,0500", "0,1000", "0,2000"}},
};

} // namespace

// With the auxiliary supply: the header, the settings heading, the four
// settings tables, the grid as shown and the date line.
TEST_F(PowerRelayProtocolTest, FilledProtocolMatchesGolden)
{
    PowerRelayProtocolInput in = powerRelay();
    in.auxPresent = true;
    in.auxVoltage = 220;
    in.auxLabel = QStringLiteral("Оперативное питание");
    const QByteArray rtf = buildPowerRelayProtocol(in, sharedTexts());
    expectGolden(rtf, "power-relay.golden.rtf");

    const ReadBack back = readBack(rtf);
    ASSERT_EQ(back.tables.size(), 5);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(back.tables[t], FilledSettings[t]) << t;
    EXPECT_EQ(back.tables[4], in.grid);
    EXPECT_TRUE(back.text.contains(nb("Протокол~Kelvary:~Реле мощности\n"))) << back.text.toStdString();
    EXPECT_TRUE(back.text.contains(nb("Номинальный параметр:\t100 В, 5 А\nОперативное питание:\t220~В\nУставки:\n")))
        << back.text.toStdString();
    EXPECT_TRUE(back.text.trimmed().endsWith(nb("Время проверки:~03.06.2026 09:07:41"))) << back.text.toStdString();
    EXPECT_FALSE(rtf.contains("#Pic"));
}

// What sets this protocol apart from the other relays' in bytes: the relay
// lines' paragraph sets the alignment again, there are no kind lines, the
// settings tables stand indented at 1300 to 4300 twips with their own ends,
// and the result table is centred and closed without a paragraph.
TEST_F(PowerRelayProtocolTest, FrameAndTablesAreWrittenAsTheProtocolAsks)
{
    PowerRelayProtocolInput in = powerRelay();
    in.currentKindLabel = QStringLiteral("Характер тока");
    in.relayKindLabel = QStringLiteral("Вид реле");
    const QByteArray rtf = buildPowerRelayProtocol(in, sharedTexts());
    const QByteArray border =
        "\\clbrdrt\\brdrw10\\brdrs\\clbrdrl\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs";

    // The tester's line ends the object block; the relay type opens the next.
    EXPECT_TRUE(rtf.contains(rtfEscapeBytes(in.objectValues[4]) + "\\sa300\\par\\sa0\\ql\\b\n"
                             + rtfEscapeBytes(in.relayLabels[0]) + ":\\b0\\tab\n"));
    const QString text = readBack(rtf).text;
    EXPECT_FALSE(text.contains(QStringLiteral("Характер тока")));
    EXPECT_FALSE(text.contains(QStringLiteral("Вид реле")));
    EXPECT_TRUE(rtf.contains(rtfEscapeBytes(in.relayValues[3]) + "\\sa300\\par\\b\n" + rtfEscapeBytes(in.settingsTab)
                             + ":\\b0\\par\\sa0\\ql{\\trowd\\trgaph50\\trql\\trleft300"));

    const QByteArray nominalHeads = "\\trowd\\trgaph50\\trql\\trleft300" + border + "\\cellx1300\n" + border
                                    + "\\cellx2300\n" + border + "\\cellx3300\n\\pard\\intbl\n\\b\nU";
    EXPECT_TRUE(rtf.contains(nominalHeads));
    EXPECT_EQ(rtf.count("\\cellx4300\n"), 4);
    EXPECT_EQ(rtf.count("\\cellx1300\n"), 8);
    EXPECT_EQ(rtf.count("\\row}\\pard\\li300\\par{"), 3);
    EXPECT_EQ(rtf.count("\\row}\\pard\\li0\\par{\\trowd\\trgaph50\\trqc" + border + "\\cellx3600\n"), 1);
    EXPECT_EQ(rtf.count("\\trowd\\trgaph50\\trqc"), 4);
    EXPECT_TRUE(rtf.contains("\\row}\\pard\\sa300\\sb300\\ri300\\qr\n\\b\n"));
    EXPECT_TRUE(rtf.contains(rtfEscapeBytes(QStringLiteral("—")) + "\\cell\n\\row}"));
}

// No test run yet: the grid's header row and its one empty row.
TEST_F(PowerRelayProtocolTest, BeforeAnyTestTheResultTableHasTheHeadersAndOneEmptyRow)
{
    PowerRelayProtocolInput in = powerRelay();
    in.grid = {{QStringLiteral("Проверка"), QStringLiteral("Результат")}, {QString(), QString()}};
    const ReadBack back = readBack(buildPowerRelayProtocol(in, sharedTexts()));
    ASSERT_EQ(back.tables.size(), 5);
    EXPECT_EQ(back.tables[4], ReadBack::Table({{"Проверка", "Результат"}, {"", ""}}));
}

// Angles are held in radians and printed in degrees, 5 significant digits
// and 2 decimals, with the user's decimal separator.
TEST_F(PowerRelayProtocolTest, AnglesArePrintedInDegrees)
{
    QLocale::setDefault(QLocale::c());
    PowerRelayProtocolInput in = powerRelay();
    in.settings.Phi = 0.7853981634;
    in.settings.Phi_delta = 0.0;
    in.settings.Phi_max = radians(359.999);
    const ReadBack back = readBack(buildPowerRelayProtocol(in, sharedTexts()));
    ASSERT_EQ(back.tables.size(), 5);
    EXPECT_EQ(back.tables[1][1], QStringList({"45.00", "0.00", "150.00", "360.00"}));
}

// Values whose integer part needs more digits than the format's go out in
// exponent form, as on the settings page.
TEST_F(PowerRelayProtocolTest, OversizedValuesTakeExponentForm)
{
    QLocale::setDefault(QLocale::c());
    PowerRelayProtocolInput in = powerRelay();
    in.settings.Ssr = 123456789.0;
    in.settings.Kvz = 12345.0;
    const ReadBack back = readBack(buildPowerRelayProtocol(in, sharedTexts()));
    ASSERT_EQ(back.tables.size(), 5);
    EXPECT_EQ(back.tables[2][1][2], FormatFixed(123456789.0, 8, 2));
    EXPECT_EQ(back.tables[2][1][3], FormatFixed(12345.0, 4, 3));
    EXPECT_TRUE(back.tables[2][1][2].contains(QLatin1Char('E'))) << back.tables[2][1][2].toStdString();
}

// The auxiliary supply only while present with a voltage, right after the
// relay lines.
TEST_F(PowerRelayProtocolTest, AuxiliarySupplyLineOnlyWithAVoltage)
{
    struct Case {
        bool present;
        int volts;
        bool printed;
    };
    for (const Case k : {Case{true, 220, true}, Case{true, 0, false}, Case{false, 110, false}}) {
        PowerRelayProtocolInput in = powerRelay();
        in.auxPresent = k.present;
        in.auxVoltage = k.volts;
        in.auxLabel = QStringLiteral("Оперативное питание");
        const QByteArray rtf = buildPowerRelayProtocol(in, sharedTexts());
        const QByteArray auxLine = rtfEscapeBytes(in.relayValues[3]) + "\\line\\b\n" + rtfEscapeBytes(in.auxLabel)
                                   + ":\\b0\\tab\n" + QByteArray::number(k.volts) + "\\~" + rtfEscapeBytes(QStringLiteral("В"))
                                   + "\\sa300\\par\\b\n";
        EXPECT_EQ(rtf.contains(auxLine), k.printed) << k.present << ' ' << k.volts;
        const QString text = readBack(rtf).text;
        EXPECT_EQ(text.contains(QStringLiteral("Оперативное питание")), k.printed) << k.present << ' ' << k.volts;
        EXPECT_EQ(text.contains(nb("100 В, 5 А\nУставки:")), !k.printed) << text.toStdString();
    }
}

// The result table's edges are the running sum of the grid's widths at 20
// twips a pixel, the first column too.
TEST_F(PowerRelayProtocolTest, ResultEdgesFollowTheGridsColumnWidths)
{
    PowerRelayProtocolInput in = powerRelay();
    in.columnWidths = {160, 160};
    const QByteArray rtf = buildPowerRelayProtocol(in, sharedTexts());
    EXPECT_EQ(rtf.count("\\cellx3200\n"), 4);
    EXPECT_EQ(rtf.count("\\cellx6400\n"), 4);
}

// pandoc and unrtf ignore the code page, an old reader knows no \uN: both
// read the same protocol, a character outside code page 1251 as '?' to the
// old reader. User text stays text.
TEST_F(PowerRelayProtocolTest, OtherReadersReadTheSameProtocol)
{
    PowerRelayProtocolInput in = powerRelay();
    in.labels[3] = QStringLiteral("φ мч, °");
    in.objectValues[2] = QStringLiteral("ВЛ {2}\\par}");
    const QByteArray rtf = buildPowerRelayProtocol(in, sharedTexts());
    for (const char c : rtf)
        ASSERT_LT(uchar(c), 0x80u) << "non-ASCII byte";

    const ReadBack ours = readBack(rtf);
    EXPECT_TRUE(ours.text.contains(QStringLiteral("ВЛ {2}\\par}")));
    ASSERT_EQ(ours.tables.size(), 5);
    EXPECT_EQ(ours.tables[1][0][0], QStringLiteral("φ мч, °"));
    EXPECT_EQ(ours.tables[4][3][1], QStringLiteral("—"));

    const ReadBack noCodePage = readBack(withoutCodePage(rtf));
    EXPECT_EQ(noCodePage.text, ours.text);
    EXPECT_EQ(noCodePage.tables, ours.tables);

    const ReadBack noUnicode = readBack(withoutUnicode(rtf));
    EXPECT_EQ(noUnicode.text, QString(ours.text).replace(QChar(0x3C6), QLatin1Char('?')));
    ASSERT_EQ(noUnicode.tables.size(), 5);
    EXPECT_EQ(noUnicode.tables[1][0][0], QStringLiteral("? мч, °"));
    EXPECT_EQ(noUnicode.tables[4], ours.tables[4]);
}

namespace {

// A real window, with the module's texts given back afterwards.
class PowerRelayWindowProtocol : public PowerRelayProtocolTest {
protected:
    void SetUp() override
    {
        PowerRelayProtocolTest::SetUp();
        window = std::make_unique<TFormPowerRelay>(clock);
    }
    void TearDown() override
    {
        window.reset();
        powerRelayTexts() = PowerRelayTexts();
        PowerRelayProtocolTest::TearDown();
    }

    // Types into a field and leaves it, as the user does.
    void type(const char* name, const QString& text)
    {
        QLineEdit* edit = window->field(QString::fromLatin1(name));
        edit->setText(text);
        window->FieldAccepted(edit->objectName(), false);
    }

    VirtualClock clock;
    RecordingDialogs dialogs;
    std::unique_ptr<TFormPowerRelay> window;
};

} // namespace

// A new window: its built-in captions, the settings as typed, the grid's
// header row and empty row at the widths as laid out.
TEST_F(PowerRelayWindowProtocol, ANewWindowGivesItsCaptionsSettingsAndEmptyGrid)
{
    window->field(QStringLiteral("LabeledEditStancia"))->setText(QStringLiteral("ПС {7}"));
    window->PageControlMain->setCurrentIndex(1);
    type("LabeledEditPhi_mch", QStringLiteral("45"));
    type("LabeledEditTper", QStringLiteral("0,25"));

    const PowerRelayProtocolInput in = powerRelayProtocolInput(*window, When);
    EXPECT_EQ(in.caption, QStringLiteral("Реле мощности"));
    EXPECT_EQ(in.objectValues[1], QStringLiteral("ПС {7}"));
    EXPECT_EQ(in.settingsTab, QStringLiteral("Уставки"));
    const PowerRelayProtocolInput builtIn;
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(in.labels[i], builtIn.labels[i]) << i;
    EXPECT_EQ(in.settings, window->Power);
    EXPECT_EQ(in.when, When);
    const std::vector<int>& laidOut = window->protocolColumnWidths();
    EXPECT_EQ(in.columnWidths, QList<int>(laidOut.begin(), laidOut.end()));
    EXPECT_EQ(in.columnWidths.size(), 2);

    const ReadBack back = readBack(buildPowerRelayProtocol(in, sharedTexts()));
    ASSERT_EQ(back.tables.size(), 5);
    EXPECT_EQ(back.tables[1][1][0], QStringLiteral("45,00"));
    EXPECT_EQ(back.tables[3][1][2], QStringLiteral("0,2500"));
    EXPECT_EQ(back.tables[4], ReadBack::Table({{"Проверка", "Результат"}, {"", ""}}));
    EXPECT_TRUE(back.text.contains(QStringLiteral("ПС {7}")));
}

// After the English language file the protocol speaks English: the tab,
// every settings label, the grid's headers, the window's caption.
TEST_F(PowerRelayWindowProtocol, AnEnglishLanguageFileGivesEnglishLabels)
{
    QLocale::setDefault(QLocale::c());
    const IniFile language = iniFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/English.ini"));
    sharedTexts().loadLanguage(language);
    window->LoadLanguage(language);

    PowerRelayProtocolInput in = powerRelayProtocolInput(*window, When);
    in.appTitle = QStringLiteral("Kelvary");
    EXPECT_EQ(in.caption, QStringLiteral("Power relays"));
    EXPECT_EQ(in.settingsTab, QStringLiteral("Relay settings"));
    const QStringList english{"Unom, V",  "Inom, A", "fnom, Hz", "φms, °",  "Tolerance, °", "φ min, °", "φ max, °",
                              "Uop, V",   "Iop, A",  "Sop, VA",  "Kr",      "Top, s",       "Trel, s",  "Treo, s"};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(in.labels[i], english[i]) << i;

    const ReadBack back = readBack(buildPowerRelayProtocol(in, sharedTexts()));
    ASSERT_EQ(back.tables.size(), 5);
    EXPECT_EQ(back.tables[1][0], QStringList({"φms, °", "Tolerance, °", "φ min, °", "φ max, °"}));
    EXPECT_EQ(back.tables[3][0], QStringList({"Top, s", "Trel, s", "Treo, s"}));
    EXPECT_EQ(back.tables[4][0], QStringList({"Test", "Result"}));
    EXPECT_TRUE(back.text.contains(nb("Report~Kelvary:~Power relays\n"))) << back.text.toStdString();
    EXPECT_TRUE(back.text.contains(QStringLiteral("Relay settings:\n")));
    EXPECT_TRUE(back.text.contains(nb("Test time:~")));
    // The message that ends a run the test set stopped confirming.
    EXPECT_EQ(powerRelayTexts().NoConfirmation,
              QStringLiteral("The test set has not confirmed the step's output: the test is stopped."));
}
