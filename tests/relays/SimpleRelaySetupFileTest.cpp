/*
 * Sends relay setups through the ini format and back, first by calling writeSimpleRelaySetup and
 * readSimpleRelaySetup directly, then through TFormSimpleRelays and its dialogs. The reader takes
 * the parsed file, the settings held before the load and the current watched input, because keys
 * that are absent or unreadable fall back on defaults or on those two. The direct tests pin the
 * fallbacks, the clamping and the number format. The window tests add the form fields, the merge
 * into an existing file and the device's cap. Several window tests also touch the shared
 * deviceState().
 */
#include "RelaySetupFileFixture.h"
#include "relays/SimpleRelaySetupFile.h"

#include "relays/TFormSimpleRelays.h"
#include "relays/TFormSlowRelays.h"
#include "common/IniFile.h"
#include "app/InputEvents.h"
#include "device/DeviceState.h"
#include "device/OutputUpdate.h"
#include "platform/VirtualClock.h"

#include "support/TestFiles.h"
#include "support/FullDisk.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingSender.h"
#include "support/WidgetApp.h"

#include "support/DeviceStateReset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QSpinBox>
#include <QTemporaryDir>

#include "RelaySaveFailure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

const QString ManualFixture = QStringLiteral(KELVARY_TEST_DATA "/app/setups/manual.ini");
const QString RelayFixture = QStringLiteral(KELVARY_TEST_DATA "/app/setups/simple-relay.ini");

// Parses through loadFromBytes, the same entry the round-trip tests use for written files, so a
// literal in a test meets the same text and number rules as saved bytes.
IniFile iniFromText(const char* text)
{
    IniFile ini;
    ini.loadFromBytes(QByteArray(text));
    return ini;
}


// Every saved member of every kind gets a value of its own (all within
// the ranges a file is read with), so a swapped index shows.
RelayModuleSettings distinctSettings()
{
    RelayModuleSettings s;
    s.AcMax[0] = 127.3f;
    // A current of index 1 may go up to AcMax[1] * Ratio[1] = 12.5 * 2.0 = 25. AcSetting[1][1]
    // below is 15.5, above the bare maximum, so lowering either number can make the reader clip it
    // and break the round trips.
    s.AcMax[1] = 12.5f;
    s.DcMax[0] = 220.0f;
    s.DcMax[1] = 20.25f;
    s.Ratio[0] = 2.5;
    s.Ratio[1] = 2.0;
    // The first index moves the value by 10 and the second by 1, so a transposed pair shows:
    // DcLevel[1][0] is 11.5 while DcLevel[0][1] is 2.5. The k = 2 entries are filled although the
    // file does not carry them, which lets the round trip prove that they stay out.
    for (int q = 0; q < 2; ++q)
        for (int k = 0; k < 3; ++k) {
            s.DcLevel[k][q] = 1.5 + k * 10 + q;
            s.AcLevel[k][q] = 2.25 + k * 10 + q;
        }
    for (int i = 0; i < 6; ++i)
        s.Freq[i] = 45.5 + i;
    for (int k = 0; k < 2; ++k)
        for (int q = 0; q < 2; ++q) {
            s.DcSetting[k][q] = 3.5 + k * 10 + q;
            s.AcSetting[k][q] = 4.5 + k * 10 + q;
        }
    s.FreqSetting[0] = 48.5;
    s.FreqSetting[1] = 51.5;
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 3; ++r) {
            // n numbers the six kind pairs from 0 to 5. The added t terms keep the two stages
            // apart: StepFactor runs from 1.1 to 1.6 for t = 0 and from 3.1 to 3.6 for t = 1.
            // RampTime starts at 6 because the reader raises anything below 5.
            const int n = c * 3 + r;
            s.ReturnRatio[c][r] = 0.8 + 0.01 * n;
            s.Nominal[c][r] = 5.0 + n;
            s.RampTime[c][r] = 6.0 + n;
            for (int t = 0; t < 2; ++t) {
                s.StepFactor[c][r][t] = 1.1 + 0.1 * n + t * 2;
                s.PreFactor[c][r][t] = 0.3 + 0.1 * n + t * 3;
                s.TimeSetting[c][r][t] = 0.25 + 0.5 * n + t;
            }
        }
    s.Pause = 2.5;
    return s;
}

// Compares just what the file carries: levels for k below 2 and the first four frequencies.
// DcLevel[2], AcLevel[2], Freq[4] and Freq[5] are left out because a load does not bring them
// back. EXPECT is used throughout, so one wrong index does not hide the others, and the streamed
// indices name the element.
void expectSavedMembersEqual(const RelayModuleSettings& a, const RelayModuleSettings& b)
{
    for (int q = 0; q < 2; ++q) {
        // The maxima are 32-bit floats and must come back exactly, so they are compared without
        // the tolerance that the double members get.
        EXPECT_EQ(a.AcMax[q], b.AcMax[q]);
        EXPECT_EQ(a.DcMax[q], b.DcMax[q]);
        EXPECT_DOUBLE_EQ(a.Ratio[q], b.Ratio[q]);
        for (int k = 0; k < 2; ++k) {
            EXPECT_DOUBLE_EQ(a.DcLevel[k][q], b.DcLevel[k][q]) << k << q;
            EXPECT_DOUBLE_EQ(a.AcLevel[k][q], b.AcLevel[k][q]) << k << q;
        }
        for (int k = 0; k < 2; ++k) {
            EXPECT_DOUBLE_EQ(a.DcSetting[k][q], b.DcSetting[k][q]);
            EXPECT_DOUBLE_EQ(a.AcSetting[k][q], b.AcSetting[k][q]);
            EXPECT_DOUBLE_EQ(a.FreqSetting[k], b.FreqSetting[k]);
        }
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(a.Freq[i], b.Freq[i]) << i;
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 3; ++r) {
            EXPECT_DOUBLE_EQ(a.ReturnRatio[c][r], b.ReturnRatio[c][r]) << c << r;
            EXPECT_DOUBLE_EQ(a.Nominal[c][r], b.Nominal[c][r]) << c << r;
            EXPECT_DOUBLE_EQ(a.RampTime[c][r], b.RampTime[c][r]) << c << r;
            for (int t = 0; t < 2; ++t) {
                EXPECT_DOUBLE_EQ(a.StepFactor[c][r][t], b.StepFactor[c][r][t]) << c << r << t;
                EXPECT_DOUBLE_EQ(a.PreFactor[c][r][t], b.PreFactor[c][r][t]) << c << r << t;
                EXPECT_DOUBLE_EQ(a.TimeSetting[c][r][t], b.TimeSetting[c][r][t]) << c << r << t;
            }
        }
    EXPECT_DOUBLE_EQ(a.Pause, b.Pause);
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class SimpleRelaySetupFileTest : public RelaySetupFileFixture {};

} // namespace

// Whatever kind is selected, the file carries the settings of all kinds,
// and the selection, ticks and counts come back as they were.
TEST_F(SimpleRelaySetupFileTest, EveryKindRoundTripsWhicheverIsSelected)
{
    struct Case {
        int c;
        int r;
        int input;
        bool stages[4];
        int count;
        bool nominal;
    };
    // Each row is c, r, input, stages, count, nominal. The rows take five pairs of kinds, all four
    // inputs and both ends of the 1 to 10 range of repetitions. The mixed tick patterns make a
    // shifted or swapped stage visible.
    const Case cases[] = {
        {0, 0, 0, {true, true, true, true}, 1, false},  {0, 1, 3, {false, true, false, true}, 10, true},
        {1, 0, 1, {true, false, true, false}, 4, false}, {1, 1, 2, {false, false, true, true}, 7, true},
        {1, 2, 3, {true, true, false, false}, 2, false},
    };
    for (const Case& k : cases) {
        SimpleRelaySetup setup;
        // Quotation marks and Cyrillic in one value check that neither the ini quoting nor the
        // text encoding changes a header on its way through the bytes.
        setup.header.Organization = QStringLiteral("ООО \"Энерго\"");
        setup.header.Nominal = QStringLiteral("100 В");
        setup.settings = distinctSettings();
        setup.currentKind = k.c;
        setup.relayKind = k.r;
        setup.watchedInput = k.input;
        std::copy(std::begin(k.stages), std::end(k.stages), setup.stages);
        setup.repetitions = k.count;
        setup.nominalChecked = k.nominal;
        // Rates are set by hand here, since no start computes them. Each has its own value, so a
        // DC rate read as an AC one, or voltage swapped with current, fails below.
        for (int q = 0; q < 2; ++q) {
            setup.dcRate[q] = 4.0 + q;
            setup.acRate[q] = 20.0 + q;
            setup.freqRate[q] = 0.4 + q;
        }
        IniFile ini;
        writeSimpleRelaySetup(ini, setup);
        IniFile reread;
        // Going through bytes rather than handing over the same IniFile puts the number formatting
        // and the encoding under test as well.
        reread.loadFromBytes(ini.toBytes());

        // The settings before the load are the defaults and not the distinct ones. A key that the
        // writer left out would therefore come back as a default and fail the comparison.
        RelayModuleSettings before;
        before.resetSimple({});
        const SimpleRelaySetup back = readSimpleRelaySetup(reread, before, 0);
        SCOPED_TRACE(testing::Message() << "c " << k.c << " r " << k.r);
        EXPECT_EQ(back.header, setup.header);
        expectSavedMembersEqual(back.settings, setup.settings);
        EXPECT_EQ(back.currentKind, k.c);
        EXPECT_EQ(back.relayKind, k.r);
        EXPECT_EQ(back.watchedInput, k.input);
        EXPECT_EQ(back.repetitions, k.count);
        EXPECT_EQ(back.nominalChecked, k.nominal);
        for (int q = 0; q < 2; ++q) {
            EXPECT_DOUBLE_EQ(back.dcRate[q], 4.0 + q);
            EXPECT_DOUBLE_EQ(back.acRate[q], 20.0 + q);
            EXPECT_DOUBLE_EQ(back.freqRate[q], 0.4 + q);
        }
        // The delayed relay's steps are no part of the file.
        EXPECT_DOUBLE_EQ(back.settings.DcLevel[2][0], before.DcLevel[2][0]);
        // The writer was given 49.5 here, yet the value from before the load must remain: the
        // reader leaves members without a key as it found them.
        EXPECT_DOUBLE_EQ(back.settings.Freq[4], before.Freq[4]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(back.stages[i], k.stages[i]) << i;
    }
}

// The 32-bit maximum is written widened and reads back to the same float.
TEST_F(SimpleRelaySetupFileTest, MaximumIsWrittenWidenedAndReadBackExactly)
{
    SimpleRelaySetup setup;
    setup.settings.resetSimple({});
    // 127.3 has no exact 32-bit form; the nearest float is about 127.30000305175781. Printed as a
    // double with 15 significant digits it becomes 127.300003051758, the text expected below.
    setup.settings.AcMax[0] = 127.3f;
    IniFile ini;
    writeSimpleRelaySetup(ini, setup);
    const QString written = ini.ReadString(QStringLiteral("Maximums"), QStringLiteral("AC_Umax"), QString());
    // The decimal separator may be a comma or a point, so it is normalised before the digits are
    // compared.
    EXPECT_EQ(QString(written).replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("127.300003051758"));
    IniFile reread;
    reread.loadFromBytes(ini.toBytes());
    // Fifteen digits are far finer than the spacing of floats near 127, about 0.0000076, so
    // narrowing the parsed double lands on the same float.
    EXPECT_EQ(readSimpleRelaySetup(reread, setup.settings, 0).settings.AcMax[0], 127.3f);
}

// The maxima and ratios as their fields take them: a DC maximum rounded to
// its decimals, each within its field's range, in both relay windows.
TEST_F(SimpleRelaySetupFileTest, MaximaFromAFilePassTheirFieldsRules)
{
    // Each value breaks one rule. 0.001 is raised to 0.01, 1e9 is cut to 40, 123.456 is rounded to
    // two decimals and 7.0006 to three, and the ratios 0 and 99 go to their limits of 0.1 and 10.
    const char* text = "[Head]\nUnit=SlowRelays\n[Maximums]\nAC_Umax=0.001\nAC_Imax=1e9\n"
                       "DC_Umax=123.456\nDC_Imax=7.0006\nkU=0\nkI=99\n";
    // One check serves both readers, so the simple and the delayed relay cannot drift apart in how
    // they treat the same maxima.
    const auto check = [](const RelayModuleSettings& s) {
        EXPECT_FLOAT_EQ(s.AcMax[0], 0.01f);
        EXPECT_FLOAT_EQ(s.AcMax[1], 40.0f);
        EXPECT_FLOAT_EQ(s.DcMax[0], 123.46f);
        EXPECT_FLOAT_EQ(s.DcMax[1], 7.001f);
        // The lower limit is a float widened to double, about 0.1000000015. A plain 0.1 would lie
        // outside the few units in the last place that EXPECT_DOUBLE_EQ allows.
        EXPECT_DOUBLE_EQ(s.Ratio[0], double(0.1f));
        EXPECT_DOUBLE_EQ(s.Ratio[1], 10.0);
    };
    {
        SCOPED_TRACE("simple relay");
        RelayModuleSettings before;
        before.resetSimple({});
        check(readSimpleRelaySetup(iniFromText(text), before, 0).settings);
    }
    {
        SCOPED_TRACE("delayed relay");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("delayed.ini"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Closing flushes the text to disk; the window opens the file by its path and could
        // otherwise find it empty.
        file.close();
        TFormSlowRelays window;
        window.LoadSetupFileFrom(path);
        check(window.Settings);
    }
}

// A manual-control file gives its header and maxima and the simple relay's
// defaults for everything else, whatever the window held before.
TEST_F(SimpleRelaySetupFileTest, ManualControlFileLoadsDefaults)
{
    // Starting from distinct values instead of defaults makes anything that survives the load show
    // up in the checks below.
    RelayModuleSettings before = distinctSettings();
    const SimpleRelaySetup setup = readSimpleRelaySetup(iniFromFile(ManualFixture), before, 2);
    EXPECT_EQ(setup.header.Station, QStringLiteral("ПС 110 кВ Северная"));
    EXPECT_TRUE(setup.header.RelayType.isEmpty());
    EXPECT_EQ(setup.settings.AcMax[0], 127.3f);
    EXPECT_DOUBLE_EQ(setup.settings.Ratio[0], 8.5);
    EXPECT_DOUBLE_EQ(setup.settings.Ratio[1], 0.2);

    RelayModuleSettings defaults;
    defaults.resetSimple({});
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 3; ++r) {
            EXPECT_DOUBLE_EQ(setup.settings.ReturnRatio[c][r], 0.0);
            // The third relay kind starts from a nominal of 50, its frequency in Hz; the voltage
            // and current kinds start from 0.
            EXPECT_DOUBLE_EQ(setup.settings.Nominal[c][r], r == 2 ? 50.0 : 0.0);
            EXPECT_DOUBLE_EQ(setup.settings.RampTime[c][r], 5.0);
            EXPECT_DOUBLE_EQ(setup.settings.StepFactor[c][r][0], 1.2);
            // The reset stage's multiplier depends on the kind of current: 0.8 for AC (c = 1) and
            // 0 for DC.
            EXPECT_DOUBLE_EQ(setup.settings.StepFactor[c][r][1], c == 1 ? 0.8 : 0.0);
            EXPECT_DOUBLE_EQ(setup.settings.PreFactor[c][r][1], 1.2);
            EXPECT_DOUBLE_EQ(setup.settings.TimeSetting[c][r][0], 0.0);
        }
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(setup.settings.Freq[i], 50.0);
        // i / 2 and i % 2 spread 0 to 3 over the four elements [0][0], [0][1], [1][0] and [1][1].
        EXPECT_DOUBLE_EQ(setup.settings.DcSetting[i / 2][i % 2], 0.0);
        EXPECT_TRUE(setup.stages[i]);
    }
    EXPECT_DOUBLE_EQ(setup.settings.Pause, 1.0);
    EXPECT_EQ(setup.currentKind, 1);
    EXPECT_EQ(setup.relayKind, 0);
    EXPECT_EQ(setup.repetitions, 1);
    EXPECT_EQ(setup.watchedInput, 2); // CurDIn missing: the window's input stays
    EXPECT_FALSE(setup.nominalChecked);
}

// Without the pre-step keys the operate stage takes the reset multiplier
// as it stood before the file, the reset stage the operate one just read.
TEST_F(SimpleRelaySetupFileTest, MissingPreFactorsFollowTheStepMultipliers)
{
    RelayModuleSettings before;
    before.resetSimple({});
    // 0.33 marks the old reset multiplier, so it can be told from the 0.6 that the file puts in
    // its place.
    before.StepFactor[1][1][1] = 0.33;
    // The digits of a key are the three indices: kT110 is StepFactor[1][1][0] and kT111 is
    // StepFactor[1][1][1]. The order of reading matters: the operate pre-factor must be taken
    // before kT111 is stored, or it would be 0.6 instead of 0.33.
    const SimpleRelaySetup setup = readSimpleRelaySetup(iniFromText("[Ustavki]\nkT110=1.5\nkT111=0.6\n"), before, 0);
    EXPECT_DOUBLE_EQ(setup.settings.PreFactor[1][1][0], 0.33);
    EXPECT_DOUBLE_EQ(setup.settings.PreFactor[1][1][1], 1.5);
    EXPECT_DOUBLE_EQ(setup.settings.StepFactor[1][1][1], 0.6);
}

// Damaged values never index past a list or stall the sequencer.
TEST_F(SimpleRelaySetupFileTest, DamagedValuesAreHeldInRange)
{
    struct Case {
        const char* text;
        int input;
        int c;
        int r;
        int count;
        double rampTime;
        double pause;
    };
    // Expected values follow the text as input, c, r, count, ramp time and pause. Numbers out of
    // range go to the nearer limit, so TestCount=99 gives 10. Text that is no finite number gives
    // the default instead: Pause=inf yields 1 and not the upper limit 5. The last row shows that a
    // decimal comma is read like a point.
    const Case cases[] = {
        {"[Parameters]\nCurDIn=7\nType1=5\nType2=9\nTestCount=99\nTime10=0\nPause=1e9\n", 3, 1, 2, 10, 5.0, 5.0},
        {"[Parameters]\nCurDIn=-2\nType1=-1\nType2=-4\nTestCount=0\nTime10=1e300\nPause=-3\n", 0, 0, 0, 1, 60.0, 1.0},
        {"[Parameters]\nCurDIn=x\nType1=\nType2=1.5\nTestCount=nan\nTime10=nan\nPause=inf\n", 1, 1, 0, 1, 5.0, 1.0},
        {"[Parameters]\nPause=2,4\nTime10=12,5\nType1=0\nType2=1\n", 1, 0, 1, 1, 12.5, 2.4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        RelayModuleSettings before;
        before.resetSimple({});
        // The last argument is the window's current input. It is what CurDIn=x and the row without
        // CurDIn come back with.
        const SimpleRelaySetup setup = readSimpleRelaySetup(iniFromText(k.text), before, 1);
        EXPECT_EQ(setup.watchedInput, k.input);
        EXPECT_EQ(setup.currentKind, k.c);
        EXPECT_EQ(setup.relayKind, k.r);
        EXPECT_EQ(setup.repetitions, k.count);
        EXPECT_DOUBLE_EQ(setup.settings.RampTime[1][0], k.rampTime);
        EXPECT_DOUBLE_EQ(setup.settings.Pause, k.pause);
    }
}

// Every value a field edits is held within that field's limits, as a typed
// value would be; the pause too, whose field takes 1 to 5 s.
TEST_F(SimpleRelaySetupFileTest, ValuesAreHeldByTheirFieldsRules)
{
    struct Case {
        const char* text;
        // A function picks the member to check, so one table can cover members of different shapes
        // and index counts.
        std::function<double(const RelayModuleSettings&)> member;
        double expected;
    };
    using S = const RelayModuleSettings&;
    // The section decides what a key means: f1 under [Parameters] is a test frequency and under
    // [Ustavki] a setting. AC and DC keys count through k * 2 + q, so AC2 is AcLevel[1][0] and DC3
    // is DcSetting[1][1]. The AC limit is maximum times ratio, 200 * 2 = 400, while the DC limit
    // is the maximum alone, so kI=5 does not lift 20. The file's maxima and ratios therefore have
    // to be known before its levels are clamped.
    const Case cases[] = {
        {"[Parameters]\nf0=0\n", [](S s) { return s.Freq[0]; }, 1.0},
        {"[Parameters]\nf2=5000\n", [](S s) { return s.Freq[2]; }, 1000.0},
        {"[Parameters]\nf3=-7\n", [](S s) { return s.Freq[3]; }, 1.0},
        {"[Ustavki]\nf1=0.5\n", [](S s) { return s.FreqSetting[1]; }, 1.0},
        {"[Ustavki]\nKvz10=3\n", [](S s) { return s.ReturnRatio[1][0]; }, 2.0},
        {"[Ustavki]\nkT101=11\n", [](S s) { return s.StepFactor[1][0][1]; }, 10.0},
        {"[Ustavki]\nkT0_020=-1\n", [](S s) { return s.PreFactor[0][2][0]; }, 0.0},
        {"[Ustavki]\nT111=20\n", [](S s) { return s.TimeSetting[1][1][1]; }, 10.0},
        {"[Ustavki]\nNom12=0\n", [](S s) { return s.Nominal[1][2]; }, 1.0},
        {"[Ustavki]\nNom01=-5\n", [](S s) { return s.Nominal[0][1]; }, 0.0},
        // Levels and settings by the file's own maxima and ratios.
        {"[Maximums]\nAC_Umax=200\nkU=2\n[Parameters]\nAC2=1000\n", [](S s) { return s.AcLevel[1][0]; }, 400.0},
        {"[Maximums]\nDC_Imax=20\nkI=5\n[Ustavki]\nDC3=30\n", [](S s) { return s.DcSetting[1][1]; }, 20.0},
        {"[Ustavki]\nAC0=-1\n", [](S s) { return s.AcSetting[0][0]; }, 0.0},
        {"[Parameters]\nTime02=4\n", [](S s) { return s.RampTime[0][2]; }, 5.0},
        {"[Parameters]\nPause=0.3\n", [](S s) { return s.Pause; }, 1.0},
        {"[Parameters]\nPause=0.00\n", [](S s) { return s.Pause; }, 1.0},
        {"[Parameters]\nPause=-1e300\n", [](S s) { return s.Pause; }, 1.0},
        {"[Parameters]\nPause=nan\n", [](S s) { return s.Pause; }, 1.0},
        {"[Parameters]\nPause=7\n", [](S s) { return s.Pause; }, 5.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        RelayModuleSettings before;
        // Starting from defaults for each row leaves the keys in its text as the sole cause of the
        // result.
        before.resetSimple({});
        EXPECT_DOUBLE_EQ(k.member(readSimpleRelaySetup(iniFromText(k.text), before, 0).settings), k.expected);
    }
}

// The rates a start computed are what a save writes, and a load brings
// them back.
TEST_F(SimpleRelaySetupFileTest, SavedRatesAreThoseOfTheLastStart)
{
    VirtualClock clock;
    RecordingSender link;
    DeviceState& st = deviceState();
    // The link and the ready flag are set so that the start below goes through and sends its step.
    st.LinkOpen = true;
    st.DeviceReady = true;
    TFormSimpleRelays window(clock);
    window.attachLink(link, outputUpdate(), discreteRunState().Timing);
    window.setKinds(1, 0);
    // The ramp covers 150 - 50 = 100 V in 5 s, so the start must compute a rate of 20 V/s.
    window.Settings.AcLevel[0][0] = 50.0;
    window.Settings.AcLevel[1][0] = 150.0;
    window.Settings.RampTime[1][0] = 5.0;
    window.BitBtnStartClick();
    // The device state is shared beyond this test, so it is put back before the first ASSERT,
    // which would leave the function on failure and skip the clean-up.
    st.LinkOpen = false;
    st.DeviceReady = false;
    st.ActiveTestMode = 0;
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_DOUBLE_EQ(window.AcRate[0], 20.0);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rates.ini"));
    ASSERT_TRUE(window.SaveSetupFileTo(path));
    const IniFile saved = iniFromFile(path);
    // AC4 follows the four level keys AC0 to AC3 and holds the voltage rate. The fallback of -1
    // tells a missing key from a stored 0, which matters for DC4, where 0 is the expected value.
    EXPECT_DOUBLE_EQ(saved.ReadFloat(QStringLiteral("Parameters"), QStringLiteral("AC4"), -1.0), 20.0);
    EXPECT_DOUBLE_EQ(saved.ReadFloat(QStringLiteral("Parameters"), QStringLiteral("DC4"), -1.0), 0.0);

    // A second window has not run a start, so its rate can come only from the file.
    TFormSimpleRelays loading;
    loading.LoadSetupFileFrom(path);
    EXPECT_DOUBLE_EQ(loading.AcRate[0], 20.0);
}

// A saved file holds its keys in the order the module has always written
// them.
TEST_F(SimpleRelaySetupFileTest, SavedFileMatchesGolden)
{
    // Number texts follow the default locale. Fixing it to the C locale makes the saved bytes the
    // same on every machine, which a byte comparison needs.
    QLocale::setDefault(QLocale::c());
    TFormSimpleRelays window;
    window.Settings = distinctSettings();
    window.field(QStringLiteral("LabeledEditStancia"))->setText(QStringLiteral("ПС 110 кВ Северная"));
    window.field(QStringLiteral("LabeledEditRelayType"))->setText(QStringLiteral("РН-54/160"));
    window.setKinds(0, 1);
    window.setWatchedInput(2);
    window.setStageTicked(1, false);
    window.setRepetitions(3);
    window.CheckBoxNom->setChecked(true);
    // Rates are assigned directly, so the golden file does not depend on a start, a clock or a
    // link.
    for (int q = 0; q < 2; ++q) {
        window.DcRate[q] = 4.0 + q;
        window.AcRate[q] = 20.0 + q;
        window.FreqRate[q] = 0.4 + q;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.ini"));
    ASSERT_TRUE(window.SaveSetupFileTo(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString golden = QStringLiteral(KELVARY_TEST_DATA "/relays/simple-relay-saved.golden.ini");
    // With the variable set, the golden file is first replaced by the current output, and the
    // comparison below then reads back what was just written. Look through the changed file before
    // keeping it. The inner block closes the file before it is opened again.
    if (qEnvironmentVariableIsSet("KELVARY_UPDATE_GOLDEN")) {
        QFile out(golden);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    QFile expected(golden);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes, expected.readAll());
}

// The window: a setup saved with a DC current relay selected keeps the AC
// voltage relay's settings, and loading it shows the saved kind with its
// values; other modules' sections in the file stay.
TEST_F(SimpleRelaySetupFileTest, WindowSavesAndLoadsEveryKind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("relay.ini"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file already exists with another module's section when the window saves, so the save
        // has to merge its keys into it instead of starting an empty file.
        file.write("[Discrete]\nProgram=7\n");
    }
    TFormSimpleRelays saving;
    saving.Settings = distinctSettings();
    saving.field(QStringLiteral("LabeledEditRelayType"))->setText(QStringLiteral("РН-54/160"));
    saving.setKinds(0, 1);
    saving.setWatchedInput(3);
    saving.setStageTicked(2, false);
    saving.setRepetitions(4);
    saving.CheckBoxNom->setChecked(true);
    ASSERT_TRUE(saving.SaveSetupFileTo(path));
    EXPECT_EQ(saving.lastSetupPath(), path);
    EXPECT_EQ(iniFromFile(path).ReadInteger(QStringLiteral("Discrete"), QStringLiteral("Program"), 0), 7);

    TFormSimpleRelays loading;
    loading.LoadSetupFileFrom(path);
    EXPECT_EQ(loading.lastSetupPath(), path);
    expectSavedMembersEqual(loading.Settings, distinctSettings());
    EXPECT_EQ(loading.field(QStringLiteral("LabeledEditRelayType"))->text(), QStringLiteral("РН-54/160"));
    EXPECT_EQ(loading.currentKind(), 0);
    EXPECT_EQ(loading.relayKind(), 1);
    EXPECT_EQ(loading.watchedInput(), 3);
    // Loading also passes the input on to the shared device state, not just to the window's own
    // control.
    EXPECT_EQ(deviceState().WatchedDIn, 3);
    // The neighbouring stage is checked as well, so a tick restored one place off does not pass.
    EXPECT_FALSE(loading.stageTicked(2));
    EXPECT_TRUE(loading.stageTicked(3));
    EXPECT_EQ(loading.repetitions(), 4);
    EXPECT_TRUE(loading.CheckBoxNom->isChecked());
    // The fields show the loaded DC current relay.
    const auto shown = [&](const char* name) {
        return loading.field(QString::fromLatin1(name))->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    };
    // For the DC current relay the field shows DcSetting[0][1], which distinctSettings makes 3.5 +
    // 0 * 10 + 1 = 4.5.
    EXPECT_DOUBLE_EQ(shown("LabeledEditNsr"), 4.5);
    EXPECT_FLOAT_EQ(float(shown("LabeledEditUmaxAC")), 127.3f);
}

// A manual-control file in the window: header and maxima, then all four
// stages ticked with AC and the voltage relay selected.
TEST_F(SimpleRelaySetupFileTest, WindowLoadsManualControlFile)
{
    TFormSimpleRelays window;
    // Kinds, ticks and repetitions are all moved away from the defaults first; otherwise the
    // checks below would pass even if the load left them alone.
    window.setKinds(0, 1);
    for (int i = 0; i < 4; ++i)
        window.setStageTicked(i, false);
    window.setRepetitions(6);
    window.LoadSetupFileFrom(ManualFixture);
    EXPECT_EQ(window.field(QStringLiteral("LabeledEditStancia"))->text(), QStringLiteral("ПС 110 кВ Северная"));
    EXPECT_EQ(window.Settings.AcMax[0], 127.3f);
    EXPECT_EQ(window.currentKind(), 1);
    EXPECT_EQ(window.relayKind(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(window.stageTicked(i)) << i;
    EXPECT_EQ(window.repetitions(), 1);
}

// The device caps what the file asks for once it is loaded.
TEST_F(SimpleRelaySetupFileTest, WindowCapsLoadedMaximaToTheDevice)
{
    // FullScale[0] limits AcMax[0]. The remaining checks show that the cap leaves the other loaded
    // values as the file gave them.
    deviceState().FullScale[0] = 100;
    TFormSimpleRelays window;
    window.LoadSetupFileFrom(RelayFixture);
    EXPECT_EQ(window.Settings.AcMax[0], 100.0f);
    EXPECT_DOUBLE_EQ(window.Settings.FreqSetting[1], 49.5);
    EXPECT_DOUBLE_EQ(window.Settings.ReturnRatio[1][2], 0.95);
    EXPECT_EQ(window.watchedInput(), 2);
    EXPECT_FALSE(window.stageTicked(2));
    EXPECT_EQ(window.repetitions(), 3);
}

// A damaged file in the window: every value is what its field would take,
// the pause of 0.00 its field's least 1 s.
TEST_F(SimpleRelaySetupFileTest, WindowHoldsADamagedFileToItsFields)
{
    TFormSimpleRelays window;
    window.LoadSetupFileFrom(QStringLiteral(KELVARY_TEST_DATA "/relays/simple-relay-garbage.ini"));
    const RelayModuleSettings& s = window.Settings;
    EXPECT_DOUBLE_EQ(s.Pause, 1.0);
    // The text is checked besides the member: after a correction the field must show the value in
    // use, not the one from the file.
    EXPECT_EQ(window.field(QStringLiteral("LabeledEditPauza"))->text(), QStringLiteral("1.00"));
    EXPECT_DOUBLE_EQ(s.AcSetting[0][0], 0.0);
    EXPECT_DOUBLE_EQ(s.DcSetting[0][1], 40.0);
    EXPECT_DOUBLE_EQ(s.TimeSetting[1][0][0], 10.0);
    EXPECT_DOUBLE_EQ(s.TimeSetting[1][0][1], 0.0);
    EXPECT_DOUBLE_EQ(s.RampTime[1][0], 5.0);
    EXPECT_DOUBLE_EQ(s.Freq[0], 1.0);
    EXPECT_DOUBLE_EQ(s.AcLevel[0][0], 0.0);
    EXPECT_DOUBLE_EQ(s.AcLevel[1][0], 300.0);
    EXPECT_EQ(window.watchedInput(), 0);
    EXPECT_EQ(window.repetitions(), 1);
}

// The dialogs: titles, filter and the proposed name follow the last file.
TEST_F(SimpleRelaySetupFileTest, DialogsProposeTheLastFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chosen.ini"));
    RecordingDialogs answers;
    answers.everyOtherFile = path;
    // A reference, so it sees the requests recorded by the clicks below without being fetched
    // again.
    const std::vector<RecordingDialogs::File>& asked = answers.fileDialogs;
    TFormSimpleRelays window;
    window.ButtonSaveClick();
    // The load needs a file to open, and the save has just made this one the last file, which the
    // second dialog then proposes.
    ASSERT_TRUE(QFile::exists(path));
    window.ButtonLoadClick();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].request.title, QStringLiteral("Сохранить файл конфигурации (Проверка простых реле)"));
    EXPECT_EQ(asked[0].request.filter, QStringLiteral("Параметры конфигурации|*.ini|Все файлы|*.*"));
    EXPECT_EQ(asked[0].request.defaultSuffix, QStringLiteral("ini"));
    EXPECT_FALSE(asked[1].save);
    EXPECT_EQ(asked[1].request.title, QStringLiteral("Открыть файл конфигурации"));
    EXPECT_EQ(asked[1].request.fileName, path);
}

// A setup that could not be saved says so, names the file and why (a full
// disk as such), and leaves the module's last file and any old file as
// they were. It is no "cannot open" error.
TEST_F(SimpleRelaySetupFileTest, AFailedSaveIsReportedAsASaveWithItsReason)
{
    expectFailedSaveKeepsTheOldFile<TFormSimpleRelays>(RelayFixture, QStringLiteral("relay.ini"));
}
