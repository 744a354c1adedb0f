// The bistable-relay window: its fields and their limits per kind of
// current, the polarity and frequency controls, the test set's limits, its
// close and page rules, the start of a run on a recording link, and its
// texts.

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "device/Protocol.h"
#include "platform/Sound.h"
#include "platform/VirtualClock.h"
#include "relays/BiRelayProtocol.h"
#include "relays/TFormBiRelay.h"

#include "RelayCloseRules.h"
#include "RelayWindowRig.h"
#include "support/DeviceStateReset.h"
#include "support/RecordingDialogs.h"
#include "support/WidgetApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Holds one window and the global state around it for every fixture of window tests here. It does
// not derive from ::testing::Test, so a plain and a parameterized fixture can each add it to their
// own gtest base without inheriting Test twice. gtest builds a new fixture for each test, so
// values typed in one test never reach the next.
class BiRelayWindowBase {
protected:
    // The order matters: Qt needs the application object before any widget, and the C locale makes
    // numbers show with a point, as the expected texts have it. The device state is global, so it
    // is reset before the window is built and nothing from an earlier test can reach it.
    BiRelayWindowBase()
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        resetDeviceState();
        window = std::make_unique<TFormBiRelay>(clock);
    }
    // Members are destroyed only after this body, so the window is released explicitly first,
    // while the texts and the device state it ran with are still in place. Only then are the
    // globals put back for the next test.
    ~BiRelayWindowBase()
    {
        window.reset();
        sharedTexts().resetToBuiltIn();
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    // The user's choice of DC (0) or AC (1).
    void chooseKind(int c)
    {
        // QComboBox emits activated only for a user's own choice, so after the index is set the
        // handler is called directly.
        window->ComboBoxACDC->setCurrentIndex(c);
        window->ComboBoxACDCSelect();
    }
    // Acts as a user who fills a field and leaves it: sets the text, has the window accept it, and
    // returns what the field then shows. That is the limited and formatted value, so typing "12"
    // as the ratio returns "10.000". The name must be that of an existing field, because the
    // pointer is used unchecked.
    QString type(const char* name, const QString& text)
    {
        QLineEdit* edit = window->field(QString::fromLatin1(name));
        edit->setText(text);
        window->FieldAccepted(edit->objectName(), false);
        return edit->text();
    }
    QString shown(const char* name) const { return window->field(QString::fromLatin1(name))->text(); }
    bool enabled(const char* name) const { return window->field(QString::fromLatin1(name))->isEnabled(); }
    QString caption(const char* name) const { return window->caption(QString::fromLatin1(name)); }
    QString title(int column) const { return window->StringGridTests->item(0, column)->text(); }

    // Declared before the window, which is built with it, so it is also destroyed after the
    // window.
    VirtualClock clock;
    RecordingDialogs dialogs;
    std::unique_ptr<TFormBiRelay> window;
};

class BiRelayWindow : public ::testing::Test, protected BiRelayWindowBase {};

// ---- fields: typed -> stored, shown.

struct FieldCase {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    int c; // kind of current
    const char* field;
    const char* typed;
    // Picks out the member the typed value must land in, so a field wired to the wrong kind or
    // coil fails even if its text looks right.
    std::function<double(const RelayModuleSettings&)> stored;
    double expected;
    const char* shown;
};

// gtest finds this by argument-dependent lookup and uses it in failure messages; without it the
// case would be printed as raw bytes.
void PrintTo(const FieldCase& k, std::ostream* os)
{
    *os << k.field << " \"" << k.typed << '"';
}

class BiRelayFields : public ::testing::TestWithParam<FieldCase>, protected BiRelayWindowBase {};

// The kind is chosen before typing because one field serves both kinds and stores into the
// selected one. Text and stored value are checked apart since they can differ: a pause of 2.345 is
// stored whole but shown as "2.35".
TEST_P(BiRelayFields, TypedIsLimitedStoredAndShown)
{
    const FieldCase& k = GetParam();
    chooseKind(k.c);
    EXPECT_EQ(type(k.field, QString::fromLatin1(k.typed)).toStdString(), k.shown);
    EXPECT_DOUBLE_EQ(k.stored(window->Settings), k.expected);
}

// The maxima are single precision and are widened here so that one double comparison serves all
// cases.
const auto AcMaxU = [](const RelayModuleSettings& s) { return double(s.AcMax[0]); };
const auto DcMaxU = [](const RelayModuleSettings& s) { return double(s.DcMax[0]); };
const auto RatioU = [](const RelayModuleSettings& s) { return s.Ratio[0]; };
const auto PauseOf = [](const RelayModuleSettings& s) { return s.Pause; };

// Index order differs between members: voltages are [coil][0], times and dwells [kind][0][coil],
// with kind 0 for DC and coil 0 for closing. The ratio's floor is the single 0.1f, not the double
// 0.1, which EXPECT_DOUBLE_EQ would tell apart. An AC maximum below its floor restores the old
// value instead of rising to the floor. A typed dwell of 0 becomes 0.01, although a setup file may
// hold 0. A negative opening voltage becomes 0, as the run itself applies the sign for a polarized
// relay.
INSTANTIATE_TEST_SUITE_P(
    Cases, BiRelayFields,
    ::testing::Values(
        FieldCase{"RatioBelowItsFloor", 1, "LabeledEditUtrans", "0.05", RatioU, double(0.1f), "0.100"},
        FieldCase{"RatioAboveTen", 1, "LabeledEditUtrans", "12", RatioU, 10, "10.000"},
        FieldCase{"AcMaximumBelowItsFloorKeepsTheOld", 1, "LabeledEditUmaxAC", "0.005", AcMaxU, 300, "300.00"},
        FieldCase{"AcMaximumAboveTheTestSet", 1, "LabeledEditUmaxAC", "500", AcMaxU, 300, "300.00"},
        FieldCase{"DcMaximumRounded", 0, "LabeledEditUmaxDC", "99.996", DcMaxU, 100, "100.00"},
        FieldCase{"PauseBelowOneSecond", 1, "LabeledEditPauza", "0.5", PauseOf, 1, "1.00"},
        FieldCase{"PauseNotRounded", 1, "LabeledEditPauza", "2.345", PauseOf, 2.345, "2.35"},
        FieldCase{"ClosingDwellZero", 0, "LabeledEditTshag1", "0",
                  [](const RelayModuleSettings& s) { return s.StepTime[0][0][0]; }, 0.01, "0.01"},
        FieldCase{"OpeningDwellOfAc", 1, "LabeledEditTshag2", "700",
                  [](const RelayModuleSettings& s) { return s.StepTime[1][0][1]; }, 600, "600.00"},
        FieldCase{"ClosingTimeAboveTenMinutes", 1, "LabeledEditTsr", "700",
                  [](const RelayModuleSettings& s) { return s.TimeSetting[1][0][0]; }, 600, "600.0000"},
        FieldCase{"OpeningTimeKeepsFourDecimals", 0, "LabeledEditTvz", "0.015",
                  [](const RelayModuleSettings& s) { return s.TimeSetting[0][0][1]; }, 0.015, "0.0150"},
        FieldCase{"FrequencyBelowOneHertz", 1, "LabeledEditFnom", "0.2",
                  [](const RelayModuleSettings& s) { return s.Freq[0]; }, 1, "1.00"},
        FieldCase{"FrequencyAboveTheHighest", 1, "LabeledEditFnom", "2000",
                  [](const RelayModuleSettings& s) { return s.Freq[0]; }, 1000, "1000.00"},
        FieldCase{"ClosingVoltageOfAcWithTheRatio", 1, "LabeledEditUsr", "700",
                  [](const RelayModuleSettings& s) { return s.AcSetting[0][0]; }, 300, "300.00"},
        FieldCase{"OpeningVoltageOfDcNotNegative", 0, "LabeledEditUvz", "-18",
                  [](const RelayModuleSettings& s) { return s.DcSetting[1][0]; }, 0, "0.00"},
        FieldCase{"NominalOfDc", 0, "LabeledEditUnom", "220",
                  [](const RelayModuleSettings& s) { return s.Nominal[0][0]; }, 220, "220.00"},
        FieldCase{"RampStepOfDc", 0, "LabeledEditUshag", "2.345",
                  [](const RelayModuleSettings& s) { return s.DcLevel[2][0]; }, 2.345, "2.35"},
        FieldCase{"RampEndOfAc", 1, "LabeledEditUstop", "301",
                  [](const RelayModuleSettings& s) { return s.AcLevel[1][0]; }, 300, "300.00"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST_F(BiRelayWindow, FreshWindowShowsItsDefaults)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Двухпозиционные реле"));
    // The same number is in ActiveTestMode while this window's run is active.
    EXPECT_EQ(window->Tag, 9);
    EXPECT_EQ(window->currentKind(), 1);
    EXPECT_FALSE(window->CheckBoxPolar->isEnabled());
    EXPECT_FALSE(window->polarized());
    EXPECT_EQ(shown("LabeledEditUmaxAC"), "300.00");
    EXPECT_EQ(shown("LabeledEditUmaxDC"), "300.00");
    EXPECT_EQ(shown("LabeledEditUtrans"), "1.000");
    EXPECT_EQ(shown("LabeledEditTshag1"), "1.00");
    EXPECT_EQ(shown("LabeledEditTshag2"), "1.00");
    EXPECT_EQ(shown("LabeledEditPauza"), "1.00");
    EXPECT_EQ(shown("LabeledEditFnom"), "50.00");
    EXPECT_EQ(shown("LabeledEditCount"), "1");
    EXPECT_EQ(shown("LabeledEditUreal"), "0.00");
    EXPECT_EQ(window->LabelCurType->text(), "~");
    EXPECT_EQ(window->StringGridTests->columnCount(), 5);
    // Only the voltage's maxima and ratio have fields.
    for (const char* name : {"LabeledEditImaxAC", "LabeledEditImaxDC", "LabeledEditItrans"})
        EXPECT_TRUE(window->field(QString::fromLatin1(name))->isHidden()) << name;
    // isHidden tells whether the widget itself was hidden. isVisible would be false for every
    // field here, because the window is never shown.
    EXPECT_FALSE(window->field(QStringLiteral("LabeledEditUmaxAC"))->isHidden());
    EXPECT_EQ(window->ComboBoxRelayType->isHidden(), true);
}

// A new window starts in AC, so the 110 goes to the AC setting and the DC one must still read
// 0.00. Going back and forth shows that each kind's value survives the other being selected and
// edited.
TEST_F(BiRelayWindow, EachKindKeepsItsOwnSettingsAndControls)
{
    type("LabeledEditUsr", QStringLiteral("110"));
    chooseKind(0);
    EXPECT_EQ(window->LabelCurType->text(), "=");
    EXPECT_TRUE(window->CheckBoxPolar->isEnabled());
    EXPECT_FALSE(enabled("LabeledEditFnom"));
    EXPECT_EQ(shown("LabeledEditUsr"), "0.00");
    type("LabeledEditUsr", QStringLiteral("24"));
    window->setPolarized(true);
    chooseKind(1);
    EXPECT_EQ(shown("LabeledEditUsr"), "110.00");
    EXPECT_TRUE(enabled("LabeledEditFnom"));
    // The mark stays, without effect in AC.
    EXPECT_FALSE(window->CheckBoxPolar->isEnabled());
    EXPECT_TRUE(window->polarized());
    chooseKind(0);
    EXPECT_EQ(shown("LabeledEditUsr"), "24.00");
}

// The field is editable only when AC is selected and the mains synchronisation is off. Both
// conditions are crossed here: a change of kind must not unlock it during synchronisation, and the
// end of synchronisation must not unlock it in DC.
TEST_F(BiRelayWindow, TheMainsFrequencyLocksTheFrequencyInAcOnly)
{
    deviceState().SyncActive = true;
    const uint32_t code = frequencyCode(49.9, 1.0);
    window->OnMainsFrequency(code, true);
    EXPECT_EQ(shown("LabeledEditFnom"), "49.90");
    // The frequency has been through the integer code and back, so it is compared with a
    // tolerance.
    EXPECT_NEAR(window->Settings.Freq[0], 49.9, 1e-6);
    EXPECT_FALSE(enabled("LabeledEditFnom"));
    chooseKind(0);
    EXPECT_FALSE(enabled("LabeledEditFnom"));
    chooseKind(1);
    EXPECT_FALSE(enabled("LabeledEditFnom"));
    deviceState().SyncActive = false;
    window->OnMainsFrequency(0, false);
    EXPECT_TRUE(enabled("LabeledEditFnom"));
    // The end of synchronisation leaves the last mains frequency in the field rather than
    // restoring the earlier 50 Hz.
    EXPECT_EQ(shown("LabeledEditFnom"), "49.90");
    chooseKind(0);
    window->OnMainsFrequency(0, false);
    EXPECT_FALSE(enabled("LabeledEditFnom"));
}

// ---- the test set's limits.

TEST_F(BiRelayWindow, ASmallerTestSetLowersTheMaximaAndNeverRaisesThem)
{
    // The DC limit is the full scale times the DC ratio, 125 * 1.4 = 175 V; the AC limit is the
    // full scale itself, 125 V.
    deviceState().FullScale[0] = 125;
    deviceState().DcRatio[0] = 1.4f;
    window->ApplyDeviceLimits();
    EXPECT_EQ(shown("LabeledEditUmaxDC"), "175.00");
    EXPECT_EQ(shown("LabeledEditUmaxAC"), "125.00");
    // The limits now allow 300 V for both kinds, yet the lowered maxima stay, since applying
    // limits only ever reduces them.
    deviceState().FullScale[0] = 300;
    deviceState().DcRatio[0] = 1.0f;
    window->ApplyDeviceLimits();
    EXPECT_EQ(shown("LabeledEditUmaxDC"), "175.00");
    EXPECT_EQ(shown("LabeledEditUmaxAC"), "125.00");
}

// Values are first typed near the 300 V ceiling in both kinds, so each later reduction shows which
// members it reaches. Ramp levels and nominals follow their own kind's maximum whichever kind is
// selected, whereas coil voltages are clamped only for the selected kind.
TEST_F(BiRelayWindow, ALowerMaximumClampsTheCoilVoltagesOfTheSelectedKindOnly)
{
    RelayModuleSettings& s = window->Settings;
    chooseKind(0);
    type("LabeledEditUsr", QStringLiteral("250"));
    type("LabeledEditUvz", QStringLiteral("240"));
    type("LabeledEditUnom", QStringLiteral("260"));
    type("LabeledEditUstop", QStringLiteral("280"));
    type("LabeledEditUshag", QStringLiteral("270"));
    chooseKind(1);
    type("LabeledEditUsr", QStringLiteral("250"));
    type("LabeledEditUnom", QStringLiteral("260"));
    type("LabeledEditUstart", QStringLiteral("290"));

    // Under AC, a lower DC maximum clamps the DC levels and nominal, not the
    // DC coil voltages.
    EXPECT_EQ(type("LabeledEditUmaxDC", QStringLiteral("200")), "200.00");
    EXPECT_DOUBLE_EQ(s.DcSetting[0][0], 250.0);
    EXPECT_DOUBLE_EQ(s.DcSetting[1][0], 240.0);
    EXPECT_DOUBLE_EQ(s.Nominal[0][0], 200.0);
    EXPECT_DOUBLE_EQ(s.DcLevel[1][0], 200.0);
    EXPECT_DOUBLE_EQ(s.DcLevel[2][0], 270.0); // the step is never touched

    chooseKind(0);
    // With DC selected the same edit now reaches the DC coil voltages too: 250 and 240 V both drop
    // to 150 V, and the visible field is refreshed.
    EXPECT_EQ(type("LabeledEditUmaxDC", QStringLiteral("150")), "150.00");
    EXPECT_DOUBLE_EQ(s.DcSetting[0][0], 150.0);
    EXPECT_DOUBLE_EQ(s.DcSetting[1][0], 150.0);
    EXPECT_EQ(shown("LabeledEditUsr"), "150.00");
    // The AC set is untouched by the DC maximum but follows the ratio.
    EXPECT_DOUBLE_EQ(s.AcSetting[0][0], 250.0);
    // The ratio scales the AC ceiling to 300 * 0.5 = 150 V. The AC ramp start of 290 and the
    // nominal of 260 come down to it, but the AC closing voltage stays at 250 because DC is
    // selected.
    EXPECT_EQ(type("LabeledEditUtrans", QStringLiteral("0.5")), "0.500");
    EXPECT_DOUBLE_EQ(s.AcLevel[0][0], 150.0);
    EXPECT_DOUBLE_EQ(s.Nominal[1][0], 150.0);
    EXPECT_DOUBLE_EQ(s.AcSetting[0][0], 250.0);
}

TEST_F(BiRelayWindow, NoCloseDuringItsRunAndNoPageChangeDuringAnyRun)
{
    // The 9 is this window's Tag.
    expectNoCloseDuringItsRunAndNoPageChangeDuringAnyRun(*window, dialogs, 9, 6);
}

// The titles are row 0 of the table, so test results begin at row 1. The "(%)" stands for the
// deviation a result cell shows in brackets after its value, as in "24.00 (0.02)".
TEST_F(BiRelayWindow, TheGridTitlesItsCoils)
{
    EXPECT_EQ(title(0), QStringLiteral("№"));
    EXPECT_EQ(title(1), QStringLiteral("Uср, В (%)"));
    EXPECT_EQ(title(2), QStringLiteral("Tср, с (%)"));
    EXPECT_EQ(title(3), QStringLiteral("Uвз, В (%)"));
    EXPECT_EQ(title(4), QStringLiteral("Tвз, с (%)"));
    EXPECT_EQ(caption("LabeledEditUshag"), QStringLiteral("∆U"));
    EXPECT_EQ(caption("LabeledEditTshag2"), QStringLiteral("∆Tвз"));
    EXPECT_EQ(caption("LabeledEditFnom"), QStringLiteral("fном"));
}

// ---- the start of a run.

class BiRelayStart : public RelayWindowRig<TFormBiRelay> {};

TEST_F(BiRelayStart, AnInvalidRampBeepsAndSendsNothing)
{
    for (const char* field : {"LabeledEditUstop", "LabeledEditUshag"}) {
        SCOPED_TRACE(field);
        // Both values are made valid again on each pass, so the second pass fails through its zero
        // step alone and not through the zero end left by the first.
        window->field(QStringLiteral("LabeledEditUstop"))->setText(QStringLiteral("30"));
        window->FieldAccepted(QStringLiteral("LabeledEditUstop"), true);
        window->field(QStringLiteral("LabeledEditUshag"))->setText(QStringLiteral("2"));
        window->FieldAccepted(QStringLiteral("LabeledEditUshag"), true);
        window->field(QString::fromLatin1(field))->setText(QStringLiteral("0"));
        window->FieldAccepted(QString::fromLatin1(field), true);
        // Created after the fields are filled, so it records only what the click on start causes.
        SoundRecorder sound;
        window->BitBtnStartClick();
        EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{100, 100}}));
        EXPECT_TRUE(link.sent.empty());
        EXPECT_TRUE(window->BitBtnStart->isEnabled());
        EXPECT_TRUE(window->PanelLeft->isEnabled());
    }
}

// The order on the link is checked as well as the content: the coil is routed and the input
// selected before any output starts. The ramp begins at 10 V, but the start command must still
// carry zero, because the first level is set only after the pause.
TEST_F(BiRelayStart, StartRoutesTheClosingCoilWatchesTheInputAndStartsAtZero)
{
    window->ComboBoxACDC->setCurrentIndex(0);
    window->ComboBoxACDCSelect();
    window->setWatchedInput(2);
    for (const auto& [field, text] : {std::pair{"LabeledEditUstart", "10"}, {"LabeledEditUstop", "30"},
                                      {"LabeledEditUshag", "2"}}) {
        window->field(QString::fromLatin1(field))->setText(QString::fromLatin1(text));
        window->FieldAccepted(QString::fromLatin1(field), true);
    }
    window->BitBtnStartClick();
    // Must be an ASSERT, since the lines below index the three entries.
    ASSERT_EQ(link.sent.size(), 3u);
    EXPECT_EQ(link.sent[0], (std::vector<uint8_t>{cmdSetDOut, 0x05}));
    // The input goes out as a bit mask: input 2 is 1 << 2 = 0x04.
    EXPECT_EQ(link.sent[1], (std::vector<uint8_t>{cmdSelectWatchedDIn, 0x04}));
    // Each DC word is sent low byte first, and 0x8000 is zero volts in the test set's encoding, so
    // both channels start at zero.
    EXPECT_EQ(link.sent[2], (std::vector<uint8_t>{cmdStartDc, 0x00, 0x80, 0x00, 0x80}));
    EXPECT_EQ(deviceState().ActiveTestMode.load(), 9);
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    EXPECT_FALSE(window->PanelLeft->isEnabled());
    EXPECT_EQ(window->Sequence.StageStep, 1);
}

// ---- texts.

class BiRelayTexts : public BiRelayWindow {
protected:
    // The shared texts are loaded first because the window shows some of them itself, such as
    // those of its start button. The base's destructor restores the built-in ones afterwards.
    void apply(const QByteArray& file)
    {
        IniFile language;
        language.loadFromBytes(file);
        sharedTexts().loadLanguage(language);
        window->LoadLanguage(language);
    }
};

// The window gathers its texts from several sections, not only its own. Some captions are
// composed: "sr=op" turns the closing subscript into "op", giving "Uop" in the field's caption and
// "Uop, V (%)" in the grid.
TEST_F(BiRelayTexts, EveryKeyOfTheWindow)
{
    apply("[BistableRelay]\nBistableRelayWin=Bistable relays\nPolarized=Polarized\nClosure=Closing\n"
          "Release=Opening\n[PowerRelay]\nPause_s=Pause, s\n[SimpleRelays]\nEtap=Stage\nTestsNumber=Tests\n"
          "Test=Test\nUstavki=Settings\nCurrentKind0=DC\nCurrentKind1=AC\n[Protocol]\nU_V=U, V\nSharp=1\nV=V\n"
          "sr=op\n");
    EXPECT_EQ(window->windowTitle(), "Bistable relays");
    EXPECT_EQ(window->CheckBoxPolar->text(), "Polarized");
    EXPECT_EQ(window->Closure, "Closing");
    EXPECT_EQ(window->Release, "Opening");
    EXPECT_EQ(caption("LabeledEditPauza"), "Pause, s");
    EXPECT_EQ(caption("LabeledEditEtap"), "Stage");
    EXPECT_EQ(caption("LabeledEditCount"), "Tests");
    EXPECT_EQ(caption("LabeledEditUreal"), "U, V");
    EXPECT_EQ(caption("LabeledEditUsr"), "Uop");
    EXPECT_EQ(caption("LabeledEditTshag1"), QStringLiteral("∆Top"));
    EXPECT_EQ(window->ComboBoxACDC->itemText(0), "DC");
    // Renaming the items must not move the selection, which would silently change the kind of
    // current.
    EXPECT_EQ(window->ComboBoxACDC->currentIndex(), 1);
    // With Sharp=1 the number sign is "#" instead of "№", both in the list of inputs and in the
    // grid's first title.
    EXPECT_EQ(window->ComboBoxDIn->itemText(0), "#1");
    EXPECT_EQ(window->label(QStringLiteral("Label_VAHz4"))->text(), "V");
    EXPECT_EQ(title(0), "#");
    EXPECT_EQ(title(1), QStringLiteral("Uop, V (%)"));
}

// A missing section leaves the built-in Russian texts, while keys found in the other sections
// still take effect, so a partial language file gives a mixed window.
TEST_F(BiRelayTexts, AFileWithoutItsSectionKeepsItsOwnTexts)
{
    apply("[SimpleRelays]\nTest=Test\n[PowerRelay]\nPause_s=Pause, s\n");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Двухпозиционные реле"));
    EXPECT_EQ(window->CheckBoxPolar->text(), QStringLiteral("Поляризованное"));
    EXPECT_EQ(window->Closure, QStringLiteral("Замыкание"));
    EXPECT_EQ(window->Release, QStringLiteral("Размыкание"));
    EXPECT_EQ(window->PageControlMain->tabText(1), "Test");
    EXPECT_EQ(caption("LabeledEditPauza"), "Pause, s");
}

// A change of language must not relabel the button to Start in the middle of this window's run.
// Once GenerationState is 0 the button reads Start, even though ActiveTestMode still holds 9.
TEST_F(BiRelayTexts, StopStaysWhileItsOutputRuns)
{
    deviceState().GenerationState = 2;
    deviceState().ActiveTestMode = 9;
    apply("[Strings]\nStart=Start\nStop=Stop\n");
    EXPECT_EQ(window->BitBtnStart->text(), "Stop");
    deviceState().GenerationState = 0;
    apply("[Strings]\nStart=Start\nStop=Stop\n");
    EXPECT_EQ(window->BitBtnStart->text(), "Start");
}

} // namespace

// ---- setup file through the window.

namespace {

TEST_F(BiRelayWindow, AFileSavedWithDcSelectedComesBackWithDc)
{
    chooseKind(0);
    window->setPolarized(true);
    window->setWatchedInput(2);
    window->setRepetitions(3);
    type("LabeledEditUsr", QStringLiteral("24"));
    type("LabeledEditTvz", QStringLiteral("0.015"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bistable.ini"));
    ASSERT_TRUE(window->SaveSetupFileTo(path));

    // A second window starts in AC with default values, so whatever differs from them can only
    // have come from the file.
    TFormBiRelay other(clock);
    other.LoadSetupFileFrom(path);
    EXPECT_EQ(other.currentKind(), 0);
    EXPECT_EQ(other.LabelCurType->text(), "=");
    // The controls must follow the loaded kind as they do after a user's choice: the polarity box
    // is enabled and the frequency locked.
    EXPECT_TRUE(other.CheckBoxPolar->isEnabled());
    EXPECT_TRUE(other.polarized());
    EXPECT_FALSE(other.field(QStringLiteral("LabeledEditFnom"))->isEnabled());
    EXPECT_EQ(other.watchedInput(), 2);
    EXPECT_EQ(other.repetitions(), 3);
    EXPECT_EQ(other.field(QStringLiteral("LabeledEditUsr"))->text(), "24.00");
    EXPECT_EQ(other.field(QStringLiteral("LabeledEditTvz"))->text(), "0.0150");
    EXPECT_EQ(other.lastSetupPath(), path);
}

TEST_F(BiRelayWindow, AFileLoadedOnASmallerTestSetIsHeldToIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bistable.ini"));
    ASSERT_TRUE(window->SaveSetupFileTo(path));
    // The limits shrink after the file was saved with maxima of 300 V. ApplyDeviceLimits is not
    // called, so the load itself has to hold the values to the test set.
    deviceState().FullScale[0] = 125;
    deviceState().DcRatio[0] = 1.4f;
    window->LoadSetupFileFrom(path);
    EXPECT_EQ(shown("LabeledEditUmaxDC"), "175.00");
    EXPECT_EQ(shown("LabeledEditUmaxAC"), "125.00");
}

// ---- protocol from the window.

TEST_F(BiRelayWindow, TheProtocolTakesTheSelectedKindAndTheGridAsShown)
{
    chooseKind(0);
    type("LabeledEditUsr", QStringLiteral("24"));
    type("LabeledEditUnom", QStringLiteral("27"));
    window->SetTestGridCell(1, 1, QStringLiteral("24.00"));
    // The date is passed in, so the result does not depend on the day the test runs.
    const BiRelayProtocolInput in = biRelayProtocolInput(*window, QDateTime(QDate(2026, 12, 13), QTime(3, 0)));
    EXPECT_EQ(in.c, 0);
    EXPECT_EQ(in.unomCaption, QStringLiteral("Uном"));
    EXPECT_EQ(in.currentKindItem, QStringLiteral("Постоянный"));
    // Two rows: the titles and the one test row. It is an ASSERT because row 1 is indexed next.
    ASSERT_EQ(in.grid.size(), 2);
    EXPECT_EQ(in.grid[1][1], "24.00");
    EXPECT_EQ(in.columnWidths.size(), 5);
    const QByteArray rtf = buildBiRelayProtocol(in, sharedTexts());
    // Follows the DC nominal typed above through to the finished document, where it appears with
    // two decimals.
    EXPECT_TRUE(rtf.contains("27.00"));
}

} // namespace
