#include "relays/SimpleRelayMeasure.h"
#include "relays/RelayCellFormats.h"
#include "relays/RelayResultMath.h"
#include "common/Numbers.h"
#include "common/OutputCodes.h"
#include "support/LocaleGuard.h"

#include <QLocale>

#include <vector>

#include <gtest/gtest.h>

namespace {

// A number as the user's locale writes it.
QString dec(const char* text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

TEST(SimpleRelayMeasure, CellShowsTheDeviationOnlyWhenNotZero)
{
    struct Case {
        double value, deviation;
        int decimals, significant;
        const char* expected;
    } cases[] = {
        {101.0, 1.0, 2, 5, "101.00 (1.00)"},
        {100.0, 0.0, 2, 5, "100.00"},
        {1.2346, -1.25, 3, 5, "1.235 (-1.25)"},
        {49.875, -0.25, 2, 5, "49.88 (-0.25)"},
        {0.04, 0.0, 4, 6, "0.0400"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelayCellFormats::cell(c.value, c.deviation, c.decimals, c.significant), dec(c.expected));
}

TEST(SimpleRelayMeasure, DeviationOfAZeroSettingIsZero)
{
    EXPECT_DOUBLE_EQ(RelayResultMath::deviation(101.0, 100.0), 1.0);
    EXPECT_EQ(RelayResultMath::deviation(5.0, 0.0), 0.0);
}

SimpleRelayLevels run(int c, int r)
{
    SimpleRelayLevels levels;
    levels.c = c;
    levels.r = r;
    levels.settings.AcSetting[0][0] = 100.0;
    levels.settings.AcSetting[1][0] = 90.0;
    levels.settings.DcSetting[0][1] = 2.0;
    levels.settings.FreqSetting[0] = 49.0;
    levels.scales.ratio[0] = 10.0;
    return levels;
}

TEST(SimpleRelayMeasure, ValueIsReadBackFromTheSnapshot)
{
    TOutputSnapshot snap;
    // AC voltage through a ratio of 10: primary values.
    snap.Ac.Amplitude[0] = amplitudeCode(101.0, 300.0, 10.0, 1.0);
    // The frequency word alongside; a frequency relay reads only that.
    snap.Ac.Frequency[0] = frequencyCode(49.875, 1.0);
    snap.Dc.Word[1] = dcWord(2.5, 40.0 * 1.4142135623730951, 1.0);

    SimpleRelayMeasure m;
    m.recordValue(1, 0, snap, run(1, 0));
    EXPECT_EQ(m.CapturedCodes[1][0], snap.Ac.Amplitude[0]);
    EXPECT_NEAR(m.Results[1][0], 101.0, 1e-6);
    EXPECT_NEAR(m.Deviations[1][0], 1.0, 1e-6);
    EXPECT_EQ(m.cellText(1, 0, 0), dec("101.00 (1.00)"));

    m.recordValue(2, 0, snap, run(1, 2));
    EXPECT_NEAR(m.Results[2][0], 49.875, 1e-6);
    EXPECT_EQ(m.CapturedCodes[2][0], snap.Ac.Frequency[0]);

    m.recordValue(3, 0, snap, run(0, 1));
    EXPECT_EQ(m.CapturedCodes[3][0], snap.Dc.Word[1]);
    EXPECT_NEAR(m.Results[3][0], 2.5, 1e-3);
    EXPECT_NEAR(m.Deviations[3][0], 25.0, 0.1);
}

TEST(SimpleRelayMeasure, ReturnRatioAndTimes)
{
    SimpleRelayMeasure m;
    m.Results[1][0] = 100.0;
    m.Results[1][1] = 92.0;
    m.recordReturnRatio(1, 0.9);
    EXPECT_DOUBLE_EQ(m.Results[1][2], 0.92);
    EXPECT_NEAR(m.Deviations[1][2], 2.2222, 1e-4);
    EXPECT_EQ(m.cellText(1, 2, 0), dec("0.920 (2.22)"));
    // A pick-up of 0 gives a ratio of 0.
    m.recordReturnRatio(2, 0.9);
    EXPECT_EQ(m.Results[2][2], 0.0);

    // 420 ticks of 100 us at time factor 1: 42 ms against 40 ms.
    m.recordTime(1, 0, 420, 1.0, 0.04);
    EXPECT_NEAR(m.Results[1][3], 0.042, 1e-12);
    EXPECT_EQ(m.cellText(1, 3, 0), dec("0.0420 (5.00)"));
    // The time factor scales the device ticks.
    m.recordTime(1, 1, 1000, 0.5, 0.0);
    EXPECT_NEAR(m.Results[1][4], 0.05, 1e-12);
    EXPECT_EQ(m.cellText(1, 4, 0), dec("0.0500"));
}

// Times are whole device ticks; a time that reads as its setting in the
// grid is equal to it, however the product of ticks and tick length came
// out in binary.
TEST(SimpleRelayMeasure, TimeIsComparedWithItsSettingAtTheShownResolution)
{
    struct Case {
        uint32_t ticks;
        double timeFactor;
        double setting;
        const char* expected;
    } cases[] = {
        {600, 1.0, 0.06, "0.0600"},
        {601, 1.0, 0.06, "0.0601 (0.17)"},
        {599, 1.0, 0.06, "0.0599 (-0.17)"},
        {700, 1.0, 0.07, "0.0700"},
        {3, 1.0, 0.0003, "0.0003"},
        {12345, 1.0, 1.2345, "1.2345"},
        {1200, 0.5, 0.06, "0.0600"},
        {600, 1.0, 0.0, "0.0600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        SimpleRelayMeasure m;
        for (int t = 0; t < 2; ++t) {
            m.recordTime(1, t, c.ticks, c.timeFactor, c.setting);
            EXPECT_EQ(m.cellText(1, t + 3, 0), dec(c.expected));
        }
    }
}

TEST(SimpleRelayMeasure, AverageThatReadsAsItsSettingHasNoBracket)
{
    struct Case {
        std::vector<uint32_t> ticks;
        const char* expected;
    } cases[] = {
        {{600, 600, 600}, "0.0600"},
        {{601, 599}, "0.0600"},
        {{603, 597, 601, 599}, "0.0600"},
        {{601, 601}, "0.0601 (0.17)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        SimpleRelayMeasure m;
        int row = 0;
        for (uint32_t ticks : c.ticks)
            m.recordTime(++row, 0, ticks, 1.0, 0.06);
        EXPECT_EQ(m.averages(row, {false, false, true, false}, 0)[3], dec(c.expected));
    }
}

// A value read back from the code of its very setting reads as the setting,
// though the code's own value is mostly a little off it.
// The bracket goes with the deviation itself: it is left out only where the
// deviation reads 0.00 at the two decimals it is shown with, however the
// value and the setting read at the value's own digits.
TEST(SimpleRelayMeasure, TheBracketIsLeftOutOnlyForADeviationThatReadsZero)
{
    LocaleGuard locale{QLocale::c()};
    struct Case {
        double value, setting;
        int decimals;
        const char* cell;
    };
    const Case cases[] = {
        {0.350446, 0.3500035, 3, "0.350 (0.13)"}, // a hold current that reads as its setting
        {0.2, 0.2006822, 4, "0.2000 (-0.34)"},
        {0.06000000000000001, 0.06, 4, "0.0600"}, // 600 ticks of 0.0001 s
        {100.004, 100.0, 2, "100.00"},           // 0.004 % reads 0.00
        {100.006, 100.0, 2, "100.01 (0.01)"},
        {99.994, 100.0, 2, "99.99 (-0.01)"},
        {5.0, 0.0, 2, "5.00"},                   // a setting of 0 gives no deviation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        const double deviation = RelayResultMath::deviation(c.value, c.setting);
        EXPECT_EQ(RelayCellFormats::cell(c.value, deviation, c.decimals, 5), QString::fromLatin1(c.cell));
    }
}

// A value read back from its output code is a hair off its setting: the
// deviation is kept as computed and, reading 0.00, shows no bracket.
TEST(SimpleRelayMeasure, ValueReadBackAsItsSettingHasNoBracket)
{
    for (double volts : {100.0, 90.0, 123.45}) {
        SCOPED_TRACE(volts);
        SimpleRelayLevels levels = run(1, 0);
        levels.scales.ratio[0] = 1.0;
        levels.settings.AcSetting[0][0] = volts;
        TOutputSnapshot snap;
        snap.Ac.Amplitude[0] = amplitudeCode(volts, 300.0, 1.0, 1.0);
        SimpleRelayMeasure m;
        m.recordValue(1, 0, snap, levels);
        EXPECT_EQ(m.cellText(1, 0, 0), FormatFixed(volts, 5, 2));
        EXPECT_DOUBLE_EQ(m.Deviations[1][0], RelayResultMath::deviation(m.Results[1][0], volts));
        EXPECT_LT(std::abs(m.Deviations[1][0]), 0.005);
    }
}

TEST(SimpleRelayMeasure, AveragesFollowTheTickedStages)
{
    SimpleRelayMeasure m;
    for (int row = 1; row <= 3; ++row) {
        m.Results[row][0] = 100.0 + row;
        m.Deviations[row][0] = double(row);
        m.Results[row][1] = 90.0;
        m.Results[row][2] = 0.7 + 0.1 * row;
        m.Results[row][3] = 0.04;
    }
    const auto all = m.averages(3, {true, true, true, false}, 0);
    EXPECT_EQ(all[0], dec("102.00 (2.00)"));
    EXPECT_EQ(all[1], dec("90.00"));
    // The mean of the rows' ratios (not 90 / 102).
    EXPECT_EQ(all[2], dec("0.900"));
    EXPECT_EQ(all[3], dec("0.0400"));
    EXPECT_TRUE(all[4].isEmpty());
    // Drop-out alone: no ratio column.
    const auto dropOnly = m.averages(3, {false, true, false, false}, 0);
    EXPECT_TRUE(dropOnly[0].isEmpty());
    EXPECT_FALSE(dropOnly[1].isEmpty());
    EXPECT_TRUE(dropOnly[2].isEmpty());
}

} // namespace

// ---- one run end to end: the window against the virtual test set.

#include "app/StartButton.h"
#include "common/Numbers.h"
#include "common/OutputCodes.h"
#include "common/RampTables.h"
#include "RelayScenario.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

using SimpleRelayScenario = RelayScenario;

TEST_F(SimpleRelayScenario, AcVoltageRelayPickUpDropOutAndReturnRatio)
{
    boot(voltageRelay());
    ASSERT_FALSE(HasFatalFailure());
    for (int s = 0; s < 4; ++s)
        window->setStageTicked(s, s < 2);

    window->BitBtnStartClick();
    runFor(12000);

    EXPECT_TRUE(hosts.boxes.empty()) << hosts.boxes.front().toStdString();
    EXPECT_EQ(int(state.GenerationState), genIdle);
    const SimpleRelayMeasure& m = window->Measure;
    // The ramp runs at 20 V/s: the relay operates 40 ms after 100 V and
    // resets 60 ms after 90 V, so the read-back levels lie just past them.
    EXPECT_NEAR(m.Results[1][0], 100.8, 0.1);
    EXPECT_NEAR(m.Results[1][1], 88.8, 0.1);
    EXPECT_DOUBLE_EQ(m.Results[1][2], m.Results[1][1] / m.Results[1][0]);
    EXPECT_DOUBLE_EQ(m.Deviations[1][0], (m.Results[1][0] - 100.0) * 100.0 / 100.0);
    EXPECT_DOUBLE_EQ(m.Deviations[1][1], (m.Results[1][1] - 90.0) * 100.0 / 90.0);
    EXPECT_DOUBLE_EQ(m.Deviations[1][2], (m.Results[1][2] - 0.9) * 100.0 / 0.9);
    EXPECT_EQ(cell(1, 1), RelayCellFormats::cell(m.Results[1][0], m.Deviations[1][0], 2, 5));
    EXPECT_EQ(cell(2, 1), RelayCellFormats::cell(m.Results[1][1], m.Deviations[1][1], 2, 5));
    EXPECT_EQ(cell(3, 1), RelayCellFormats::cell(m.Results[1][2], m.Deviations[1][2], 3, 5));
    EXPECT_TRUE(cell(4, 1).isEmpty());
    // On the virtual clock the run is exact to the tick.
    EXPECT_EQ(cell(1, 1), dec("100.80 (0.80)"));
    EXPECT_EQ(cell(2, 1), dec("88.80 (-1.34)"));
    EXPECT_EQ(cell(3, 1), dec("0.881 (-2.12)"));
    // One repetition: no averages row.
    EXPECT_EQ(window->StringGridTests->rowCount(), 2);
}

// The live value and the progress bar during a ramp follow the time since
// the test set reported the ramp's start; a confirmed level shows as it is
// in force.
TEST_F(SimpleRelayScenario, LiveValueAndProgressFollowTheRamp)
{
    boot(voltageRelay());
    ASSERT_FALSE(HasFatalFailure());
    for (int s = 0; s < 4; ++s)
        window->setStageTicked(s, s == 0);
    QLineEdit* live = window->field(QStringLiteral("LabeledEditUreal"));

    window->BitBtnStartClick();
    // Until the pick-up ramp has begun.
    for (int ms = 0; !window->TimerTest->enabled(); ++ms) {
        ASSERT_LT(ms, 5000);
        runFor(1);
    }
    // The start level's echo showed the level in force (ShowOutputState(1)).
    EXPECT_EQ(live->text(), dec("50.00"));
    // Running: Stop with the running glyph.
    EXPECT_EQ(window->BitBtnStart->text(), sharedTexts().Stop);
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    EXPECT_EQ(window->BitBtnStart->icon().cacheKey(), startButtonGlyph(1).cacheKey());
    EXPECT_EQ(window->ProgressBarTest->maximum(), 5000);
    EXPECT_EQ(window->ProgressBarTest->value(), 0);

    // 50 V up at 20 V/s, refreshed every 100 ms: each refresh shows the
    // level OutputTime seconds into the ramp, the bar OutputTime in ms. The
    // loop above sees the ramp's start within one wait of the reader.
    int last = 0;
    for (const uint64_t ms : {700, 800, 800}) {
        runFor(ms);
        const int progress = window->ProgressBarTest->value();
        SCOPED_TRACE(progress);
        EXPECT_EQ(progress % 100, 0);
        EXPECT_GE(progress, last + int(ms) - 100);
        EXPECT_LE(progress, last + int(ms) + 100);
        EXPECT_EQ(live->text(), FormatFixed(50.0 + 20.0 * progress / 1000.0, 5, 2));
        last = progress;
    }
    EXPECT_GE(last, 2200);
    // The contact fills the bar; the stop shows the idle output.
    runFor(5000);
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(window->ProgressBarTest->value(), 0);
    EXPECT_EQ(live->text(), dec("0.00"));
    EXPECT_EQ(cell(1, 1), dec("100.80 (0.80)"));
    EXPECT_EQ(window->BitBtnStart->text(), sharedTexts().Start);
    EXPECT_EQ(window->BitBtnStart->icon().cacheKey(), startButtonGlyph(0).cacheKey());
}

} // namespace

namespace {

TEST_F(SimpleRelayScenario, TimeStagesFromTheMeasuredPickUpWithTheChannelSwitchedOff)
{
    boot(voltageRelay());
    ASSERT_FALSE(HasFatalFailure());
    for (int s = 0; s < 4; ++s)
        window->setStageTicked(s, s != 1);
    window->CheckBoxNom->setChecked(false);
    auto& set = window->Settings;
    // Operate time: from 0.8 to 1.3 of the pick-up. Reset time: from 1.3
    // down to zero volts, by switching the voltage channel off.
    set.PreFactor[1][0][0] = 0.8;
    set.StepFactor[1][0][0] = 1.3;
    set.PreFactor[1][0][1] = 1.3;
    set.StepFactor[1][0][1] = 0.0;
    set.TimeSetting[1][0][0] = 0.04;
    set.TimeSetting[1][0][1] = 0.05;

    window->BitBtnStartClick();
    runFor(20000);

    EXPECT_TRUE(hosts.boxes.empty()) << hosts.boxes.front().toStdString();
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(state.ChannelSwitchState, 0);
    const SimpleRelayMeasure& m = window->Measure;
    EXPECT_NEAR(m.Results[1][0], 100.8, 0.1);
    EXPECT_EQ(cell(4, 1), dec("0.0400"));
    EXPECT_EQ(cell(5, 1), dec("0.0600 (20.00)"));
    const auto codes = device->trace().commandCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), cmdChannelSwitch), 2);
}

} // namespace

namespace {

// The test set's time protection stops the generation timer; the step of a
// time stage switches it on again, so a step the relay does not answer is
// still ended after 10 s as not operated.
TEST_F(SimpleRelayScenario, TimeStageSwitchesTheGenerationTimerOnAgain)
{
    boot(voltageRelay());
    ASSERT_FALSE(HasFatalFailure());
    window->StartGenerationTimer = [this] { run->StartGenerationTimer(); };
    for (int s = 0; s < 4; ++s)
        window->setStageTicked(s, s == 2);
    window->CheckBoxNom->setChecked(false);
    auto& set = window->Settings;
    // From 0.8 to 0.9 of the 100 V pick-up setting: the relay stays put.
    set.PreFactor[1][0][0] = 0.8;
    set.StepFactor[1][0][0] = 0.9;

    window->BitBtnStartClick();
    const SimpleRelaySequence& seq = window->Sequence;
    for (int ms = 0; !(seq.Stage == 2 && seq.SubStep == 1); ms += 10) {
        ASSERT_LT(ms, 5000);
        runFor(10);
    }
    run->stopGenerationTimer();
    runFor(20000);
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(hosts.boxes, (std::vector<QString>{QStringLiteral("Реле не сработало.")}));
    EXPECT_TRUE(cell(4, 1).isEmpty());
}

// While the test set follows the mains, a mains frequency it reports during
// a run becomes the frequency of the run's next levels and ramps.
TEST_F(SimpleRelayScenario, MainsFrequencyDuringARunReachesItsNextLevels)
{
    SimulatorConfig config;
    config.relays = {voltageRelay()};
    config.syncCapable = true;
    config.syncActive = true;
    config.mainsFrequency = 50.5;
    boot(config);
    ASSERT_FALSE(HasFatalFailure());
    for (int s = 0; s < 4; ++s)
        window->setStageTicked(s, s == 0);
    for (int i = 0; i < 4; ++i)
        window->Settings.Freq[i] = 50.0;

    window->BitBtnStartClick();
    runFor(100);
    const uint8_t query = cmdQueryMainsFrequency;
    ASSERT_EQ(sender->send(&query, 1), FT_OK);
    runFor(10000);
    EXPECT_EQ(int(state.GenerationState), genIdle);

    const double tf = state.TimeFactor;
    const auto trace = device->trace();
    const auto starts = trace.commandsWithCode(cmdStartAc);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(TOutputBlock::decode(starts[0].bytes().data() + 1).Frequency[0], frequencyCode(50.0, tf));
    const auto levels = trace.commandsWithCode(cmdSetAc);
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(TOutputBlock::decode(levels[0].bytes().data() + 1).Frequency[0], frequencyCode(50.5, tf));
    const auto ramps = trace.commandsWithCode(cmdRampAc);
    ASSERT_EQ(ramps.size(), 1u);
    const TAcRampTable ramp = TAcRampTable::decode(ramps[0].bytes().data() + 2);
    EXPECT_EQ(ramp.Start.Frequency[0], frequencyCode(50.5, tf));
    EXPECT_EQ(ramp.End.Frequency[0], frequencyCode(50.5, tf));
    EXPECT_EQ(window->field(QStringLiteral("LabeledEditUF"))->text(), dec("50.50"));
    EXPECT_FALSE(window->field(QStringLiteral("LabeledEditUF"))->isEnabled());
    // The results kept with the grid were measured at the mains frequency.
    ASSERT_TRUE(window->resultsHeld());
    EXPECT_NEAR(window->resultBasis().settings.Freq[0], 50.5, 1e-6);
}

const RelayRunCase runCases[] = {
    RelayScenario::acVoltageThreeRepetitions(),
    // 4 V/s; the reset step goes to zero volts by switching the channel off
    // and back on.
    {"DcVoltageChannelSwitch", RelayScenario::relayOf(RelayKind::OverVoltageDc, 20.0, 18.0), 0, 0, 10.0, 30.0, 5.0,
     20.0, 18.0, 0.9, {0.8, 1.3}, {1.3, 0.0}, {0.04, 0.06}, 1, 30000, 1, 20.16, 17.76, 0.04, 0.06, {0x10, 0x00}, {}},
    // 0.2 A/s: the read-back lies 0.008 A past pick-up and 0.012 A past
    // drop-out, in 3-decimal cells; two rows and their averages.
    {"AcOverCurrent", RelayScenario::relayOf(RelayKind::OverCurrent, 1.0, 0.9), 1, 1, 0.5, 1.5, 5.0, 1.0, 0.9, 0.9,
     {0.8, 1.3}, {1.3, 0.5}, {0.04, 0.05}, 2, 40000, 2, 1.008, 0.888, 0.04, 0.06, {}, {}},
    // A frequency relay ramps the U frequency at 0.4 Hz/s under a test
    // voltage of 100 V; its values are read from the U frequency word. The
    // time stages step from 0.98 to 1.01 of the measured pick-up and back.
    {"OverFrequency", RelayScenario::relayOf(RelayKind::OverFrequency, 50.5, 50.3), 1, 2, 49.0, 51.0, 5.0, 50.5,
     50.3, 0.996, {0.98, 1.01}, {1.01, 0.98}, {0.04, 0.05}, 1, 25000, 1, 50.516, 50.276, 0.04, 0.06, {}, {}, 100.0},
    // Falling from 51 to 49 Hz: an under-frequency relay picks up on the way
    // down and drops out on the way back up.
    {"UnderFrequency", RelayScenario::relayOf(RelayKind::UnderFrequency, 49.5, 49.7), 1, 2, 51.0, 49.0, 5.0, 49.5,
     49.7, 1.004, {1.02, 0.98}, {0.98, 1.02}, {0.04, 0.05}, 1, 25000, 1, 49.484, 49.724, 0.04, 0.06, {}, {}, 100.0},
    // The relay needs 200 V: the ramp ends at 150 V without a contact.
    {"NeverOperates", RelayScenario::relayOf(RelayKind::OverVoltage, 200.0, 180.0), 1, 0, 50.0, 150.0, 5.0, 100.0,
     90.0, 0.9, {0.8, 1.3}, {1.3, 0.5}, {0.04, 0.05}, 3, 20000, 0, 0, 0, 0, 0, {}, {"Реле не сработало."}},
};

class SimpleRelayRunTable : public SimpleRelayScenario, public ::testing::WithParamInterface<RelayRunCase> {};

TEST_P(SimpleRelayRunTable, GridTraceAndBoxesFollowTheRun)
{
    const RelayRunCase& rc = GetParam();
    boot(rc.relay);
    ASSERT_FALSE(HasFatalFailure());
    configure(rc);

    window->BitBtnStartClick();
    runFor(rc.runMs);

    // The stop: the test set was told, the run is over, Start is back.
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(state.ChannelSwitchState, 0);
    EXPECT_EQ(window->BitBtnStart->text(), sharedTexts().Start);
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    // The link's own keep-alive and polls go on after it: the run's last
    // command is the stop.
    const auto trace = device->trace();
    std::vector<ByteTrace::Command> runCommands;
    for (const auto& cmd : trace.commands())
        if (cmd.code() != cmdKeepAlive && cmd.code() != cmdPoll)
            runCommands.push_back(cmd);
    ASSERT_FALSE(runCommands.empty());
    EXPECT_EQ(runCommands.back().code(), cmdStop);
    const auto codes = trace.commandCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), cmdStop), 1);
    if (rc.rowsMeasured == 0) {
        // Nothing operated: the stop follows the end of the only ramp.
        const auto ramps = trace.commandsWithCode(rc.c == 0 && rc.r != 2 ? cmdRampDc : cmdRampAc);
        ASSERT_EQ(ramps.size(), 1u);
        const double after = double(runCommands.back().timeUs - ramps.front().timeUs) * 1e-6;
        EXPECT_GE(after, rc.ramp);
        EXPECT_LT(after, rc.ramp + 0.2);
    }

    // Every ramp carries the test set's words for the relay's quantity: the
    // rate word of its channel (the U frequency's for a frequency relay)
    // and, for a frequency relay, the test voltage in both blocks.
    const double span = std::abs(rc.end - rc.start) / rc.ramp;
    const double tf = state.TimeFactor;
    for (const auto& cmd : trace.commandsWithCode(cmdRampAc)) {
        const TAcRampTable table = TAcRampTable::decode(cmd.bytes().data() + 2);
        if (rc.r == 2) {
            const uint32_t voltage =
                amplitudeCode(rc.uf, state.FullScale[0], window->Settings.Ratio[0], state.AmplitudeCoef[0]);
            EXPECT_EQ(table.Start.Amplitude[0], voltage);
            EXPECT_EQ(table.End.Amplitude[0], voltage);
            EXPECT_EQ(table.Rate[4], uint32_t(std::llround(tf * tf * 4.0 * span * 4294967296.0 * 0.0001)));
            EXPECT_EQ(cmd.bytes().at(1), 0x10);
        } else {
            const int q = rc.r;
            EXPECT_EQ(table.Rate[q], uint32_t(std::llround(tf * 4.0 * state.AmplitudeCoef[q] * span * 4294967295.0
                                                          / (state.FullScale[q] * window->Settings.Ratio[q]))));
            EXPECT_EQ(cmd.bytes().at(1), 1 << q);
        }
    }

    std::vector<uint8_t> switches;
    for (const auto& cmd : trace.commandsWithCode(cmdChannelSwitch))
        switches.push_back(cmd.bytes().at(1));
    EXPECT_EQ(switches, rc.channelSwitches);

    std::vector<QString> boxes;
    for (const char* box : rc.boxes)
        boxes.push_back(QString::fromUtf8(box));
    EXPECT_EQ(hosts.boxes, boxes);

    const SimpleRelayMeasure& m = window->Measure;
    const double rate = std::abs(rc.end - rc.start) / rc.ramp;
    const double settings[5] = {rc.pickUp, rc.dropOut, rc.ratio, rc.time[0], rc.time[1]};
    const int valueDecimals = rc.r == 1 ? 3 : 2;
    const int decimals[5] = {valueDecimals, valueDecimals, 3, 4, 4};
    const int significant[5] = {5, 5, 5, 6, 6};
    double sums[5] = {}, deviationSums[5] = {};
    for (int row = 1; row <= rc.rowsMeasured; ++row) {
        SCOPED_TRACE(row);
        const double* res = m.Results[row];
        EXPECT_NEAR(res[0], rc.pickUpRead, rate * 0.002);
        EXPECT_NEAR(res[1], rc.dropOutRead, rate * 0.002);
        EXPECT_DOUBLE_EQ(res[2], res[1] / res[0]);
        EXPECT_NEAR(res[3], rc.operateS, 0.0002);
        EXPECT_NEAR(res[4], rc.resetS, 0.0002);
        EXPECT_EQ(cell(0, row), QString::number(row));
        for (int j = 0; j < 5; ++j) {
            const double deviation = RelayResultMath::deviation(res[j], settings[j]);
            EXPECT_NEAR(m.Deviations[row][j], deviation, 1e-9) << j;
            EXPECT_EQ(cell(j + 1, row), RelayCellFormats::cell(res[j], deviation, decimals[j], significant[j]))
                << j;
            sums[j] += res[j];
            deviationSums[j] += deviation;
        }
    }
    if (rc.rowsMeasured == 0) {
        for (int j = 1; j <= 5; ++j)
            EXPECT_TRUE(cell(j, 1).isEmpty()) << j;
    }

    const bool averaged = rc.rowsMeasured >= 2;
    EXPECT_EQ(window->StringGridTests->rowCount(), std::max(rc.rowsMeasured, 1) + 1 + (averaged ? 1 : 0));
    if (averaged) {
        const int row = rc.rowsMeasured + 1;
        EXPECT_EQ(cell(0, row), QStringLiteral("Средн."));
        for (int j = 0; j < 5; ++j) {
            const double average = sums[j] / rc.rowsMeasured;
            const double averageDeviation = deviationSums[j] / rc.rowsMeasured;
            EXPECT_EQ(cell(j + 1, row),
                      RelayCellFormats::cell(average, averageDeviation, decimals[j], significant[j]))
                << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SimpleRelayRuns, SimpleRelayRunTable, ::testing::ValuesIn(runCases),
                         [](const ::testing::TestParamInfo<RelayRunCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The mains frequency reported by the test set: the frequency fields take it,
// and while the set follows the mains an AC voltage or current relay's
// frequency cannot be edited.
TEST(SimpleRelayWindow, MainsFrequencyFillsAndLocksTheFrequency)
{
    widgetApplication();
    struct Case {
        int c, r;
        double timeFactor;
        uint32_t code;
        bool synchronised;
        double hz;                // expected in Freq[0..3]; 0: left alone
        const char* field;        // where it shows
        const char* text;
        bool ufEnabled;
    } cases[] = {
        // 2^32 x 0.0001 x 50.5 = 21689584.8 -> 21689585.
        {1, 0, 1.0, 21689585, true, 50.5, "LabeledEditUF", "50.50", false},
        {1, 1, 1.0, 21689585, false, 50.5, "LabeledEditUF", "50.50", true},
        // The time factor scales the device's frequency word.
        {1, 0, 2.0, 42949673, true, 50.0, "LabeledEditUF", "50.00", false},
        // Code 0 (synchronisation only): the frequencies stay, the lock follows.
        {1, 0, 1.0, 0, true, 0.0, "LabeledEditUF", "47.00", false},
        {1, 0, 1.0, 0, false, 0.0, "LabeledEditUF", "47.00", true},
        // A frequency relay shows the start and end frequencies; its field
        // is the test voltage and stays editable.
        {1, 2, 1.0, 21689585, true, 50.5, "LabeledEditNstart", "50.50", true},
        {1, 2, 1.0, 21689585, true, 50.5, "LabeledEditNstop", "50.50", true},
        // DC has no frequency to lock: the field stays as DC leaves it.
        {0, 0, 1.0, 21689585, true, 50.5, nullptr, nullptr, false},
    };
    DeviceState& st = deviceState();
    const double keptFactor = st.TimeFactor;
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.c << k.r << ' ' << k.code << ' ' << k.synchronised);
        st.TimeFactor = k.timeFactor;
        TFormSimpleRelays window;
        window.setKinds(k.c, k.r);
        window.ComboBoxACDCSelect();
        window.ComboBoxRelayTypeSelect();
        for (double& f : window.Settings.Freq)
            f = 47.0;
        window.TabSheetTestShow();
        window.OnMainsFrequency(k.code, k.synchronised);

        const double expected = k.hz > 0.0 ? k.hz : 47.0;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(window.Settings.Freq[i], expected, 1e-5) << i;
        EXPECT_EQ(window.Settings.Freq[4], 47.0);
        if (k.field) {
            EXPECT_EQ(window.field(QString::fromLatin1(k.field))->text(), dec(k.text));
        }
        EXPECT_EQ(window.field(QStringLiteral("LabeledEditUF"))->isEnabled(), k.ufEnabled);
        if (k.r < 2) {
            EXPECT_EQ(window.Label_HzV->isEnabled(), k.ufEnabled);
        }
    }
    st.TimeFactor = keptFactor;
}

} // namespace
