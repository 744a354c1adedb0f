// The hold relay's results without a screen: which switchings are measured,
// the values, times and deviations of the work and hold windings under
// either relay type, the counter's wrap, a damaged scale, and the averages.

#include "relays/HoldRelayMeasure.h"

#include "common/OutputCodes.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

#include <ostream>
#include <string>

void PrintTo(const HoldRelayCell& cell, std::ostream* os)
{
    *os << "(" << cell.column << ", " << cell.row << ") \"" << cell.text.toStdString() << "\"";
}

namespace {

QString dec(const char* text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

const HoldRelayScales Scales{{300.0, 40.0}, {1.0, 1.0}, 1.0};

// The output in force at a switching: U and I as the test set reports them.
TOutputSnapshot output(double volts, double amperes)
{
    TOutputSnapshot s;
    s.Dc.Word[0] = dcWord(volts, 300, 1);
    s.Dc.Word[1] = dcWord(amperes, 40, 1);
    return s;
}

HoldRelayRunState ramp(int stage, int testNumber, uint32_t stepStartTick)
{
    HoldRelayRunState run;
    run.Stage = stage;
    run.SubStep = 1;
    run.TestNumber = testNumber;
    run.StepStartTick = stepStartTick;
    return run;
}

// Settings whose U and I values and times all differ, so a setting taken
// from the wrong quantity or slot shows in the deviation.
RelayModuleSettings settings()
{
    RelayModuleSettings s;
    s.resetHold({});
    s.DcSetting[0][0] = 110;  // Uср, or Uуд under "I / U"
    s.DcSetting[1][0] = 104;  // Uот
    s.DcSetting[0][1] = 0.4;  // Iср, or Iуд under "U / I"
    s.DcSetting[1][1] = 0.25; // Iот
    s.TimeSetting[0][0][0] = 0.05;
    s.TimeSetting[0][0][1] = 0.2;
    s.TimeSetting[0][1][0] = 0.3;
    s.TimeSetting[0][1][1] = 0.0;
    return s;
}

struct GuardCase {
    const char* name;
    int stage;
    int subStep;
    HoldRelayMeasure::Ticked ticked;
    bool measured;
};

class HoldRelayGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(HoldRelayGuard, OnlyATickedRampIsMeasured)
{
    const GuardCase& c = GetParam();
    HoldRelayRunState run;
    run.Stage = c.stage;
    run.SubStep = c.subStep;
    EXPECT_EQ(HoldRelayMeasure::measures(run, c.ticked), c.measured);
}

constexpr HoldRelayMeasure::Ticked All{true, true, true};
const GuardCase GuardCases[] = {
    {"PickUpRamp", 1, 1, All, true},
    {"ReleaseRamp", 2, 1, All, true},
    {"HoldRamp", 5, 1, All, true},
    {"PickUpUnticked", 1, 1, {false, true, true}, false},
    {"ReleaseUnticked", 2, 1, {true, false, true}, false},
    {"HoldUnticked", 5, 1, {true, true, false}, false},
    {"PickUpWhileSettingUp", 1, 0, All, false},
    {"HoldBeforeItsSequencerStep", 5, -1, All, false},
    {"Prepare", 0, 1, All, false},
    {"PrepareHoldWinding", 3, 1, All, false},
    {"Nominal", 4, 1, All, false},
    {"PastTheHoldRamp", 6, 1, All, false},
};
INSTANTIATE_TEST_SUITE_P(Moments, HoldRelayGuard, ::testing::ValuesIn(GuardCases),
                         [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

TEST(HoldRelayMeasure, PickUpUnderUIIsAVoltageAgainstUsrAndTsr)
{
    HoldRelayResults results;
    HoldRelayRunState run = ramp(1, 2, 10000);
    run.Level[0] = 112;
    run.Level[1] = 3;
    const auto cells = HoldRelayMeasure::record(results, run, settings(), 0, 10534, output(112, 3), Scales);
    EXPECT_DOUBLE_EQ(results.WorkTime[1][0], 0.0534);
    EXPECT_NEAR(results.WorkTimeDeviation[1][0], 6.8, 1e-9);
    EXPECT_DOUBLE_EQ(results.WorkValue[1][0], 112);
    // The value stored is the level commanded; its deviation is that of
    // the output read back through the DC word, a hair below 112 V.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], (HoldRelayCell{2, 2, dec("0.0534 (6.80)")}));
    EXPECT_EQ(cells[1], (HoldRelayCell{1, 2, dec("112.00 (1.81)")}));
}

TEST(HoldRelayMeasure, ReleaseUnderIUIsACurrentWithThreeDecimalsAgainstIot)
{
    HoldRelayResults results;
    HoldRelayRunState run = ramp(2, 1, 0);
    run.Level[0] = 60;
    run.Level[1] = 0.3;
    const auto cells = HoldRelayMeasure::record(results, run, settings(), 1, 1500, output(60, 0.3), Scales);
    EXPECT_DOUBLE_EQ(results.WorkValue[0][1], 0.3);
    EXPECT_DOUBLE_EQ(results.WorkTime[0][1], 0.15);
    // Tот of the current is 0: no deviation, the bare time.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], (HoldRelayCell{4, 1, dec("0.1500")}));
    EXPECT_EQ(cells[1], (HoldRelayCell{3, 1, dec("0.300 (20.12)")}));
}

TEST(HoldRelayMeasure, HoldUnderIUIsAVoltageOfItsWindingAgainstUudAndTud)
{
    HoldRelayResults results;
    HoldRelayRunState run = ramp(5, 3, 0);
    run.HoldWindingIndex = 2;
    run.Level[0] = 110;
    run.Level[1] = 0.5;
    // 500 ticks are not exactly the double 0.05, and 110 V read back from
    // its DC word is not exactly 110: the deviations are kept as computed,
    // and as they read 0.00 the cells have no bracket.
    const auto cells = HoldRelayMeasure::record(results, run, settings(), 1, 500, output(110, 0.5), Scales);
    EXPECT_DOUBLE_EQ(results.HoldValue[2][2], 110);
    EXPECT_NE(results.HoldValueDeviation[2][2], 0.0);
    EXPECT_LT(std::abs(results.HoldValueDeviation[2][2]), 0.005);
    EXPECT_LT(std::abs(results.HoldTimeDeviation[2][2]), 0.005);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], (HoldRelayCell{10, 3, dec("0.0500")}));
    EXPECT_EQ(cells[1], (HoldRelayCell{9, 3, dec("110.00")}));
    EXPECT_EQ(results.WorkValue[2][0], 0.0);
}

TEST(HoldRelayMeasure, HoldUnderUIIsACurrentAgainstIud)
{
    HoldRelayResults results;
    HoldRelayRunState run = ramp(5, 1, 0);
    run.Level[1] = 0.5;
    const auto cells = HoldRelayMeasure::record(results, run, settings(), 0, 6000, output(0, 0.5), Scales);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], (HoldRelayCell{6, 1, dec("0.6000 (100.00)")}));
    EXPECT_EQ(cells[1], (HoldRelayCell{5, 1, dec("0.500 (25.12)")}));
}

TEST(HoldRelayMeasure, ATickWrapGivesTheShortTimeScaledByTheTimeFactor)
{
    HoldRelayResults results;
    HoldRelayScales scales = Scales;
    scales.timeFactor = 2.0;
    HoldRelayMeasure::record(results, ramp(1, 1, 0xFFFFFFFFu - 999), settings(), 0, 2000, output(0, 0), scales);
    EXPECT_DOUBLE_EQ(results.WorkTime[0][0], 0.6);
}

TEST(HoldRelayMeasure, ADeviationThatCannotBeComputedIsNone)
{
    // A damaged coefficient of 0 reads the output back as infinite.
    HoldRelayScales scales = Scales;
    scales.amplitudeCoef[0] = 0.0;
    HoldRelayResults results;
    HoldRelayRunState run = ramp(1, 1, 0);
    run.Level[0] = 112;
    const auto cells = HoldRelayMeasure::record(results, run, settings(), 0, 500, output(112, 0), scales);
    EXPECT_EQ(results.WorkValueDeviation[0][0], 0.0);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1].text, dec("112.00"));
}

TEST(HoldRelayMeasure, RowsAndWindingsOutsideTheResultsAreNotRecorded)
{
    HoldRelayResults results;
    HoldRelayRunState beyond = ramp(1, 11, 0);
    HoldRelayRunState none = ramp(2, 0, 0);
    HoldRelayRunState fifthWinding = ramp(5, 1, 0);
    fifthWinding.HoldWindingIndex = 4;
    for (const HoldRelayRunState& run : {beyond, none, fifthWinding})
        EXPECT_TRUE(HoldRelayMeasure::record(results, run, settings(), 0, 500, output(1, 1), Scales).empty());
    EXPECT_TRUE(HoldRelayMeasure::record(results, ramp(3, 1, 0), settings(), 0, 500, output(1, 1), Scales).empty());
    for (int i = 0; i < HoldRelayResults::Rows; ++i)
        for (int s = 0; s < 2; ++s)
            EXPECT_EQ(results.WorkTime[i][s], 0.0);
}

// Three rows of two hold windings under "U / I", each deviation set apart
// from its value's, so a mean deviation taken from the mean value shows.
HoldRelayResults threeRows()
{
    HoldRelayResults r;
    for (int i = 0; i < 3; ++i) {
        for (int s = 0; s < 2; ++s) {
            r.WorkValue[i][s] = 100 + 10 * i + s;
            r.WorkValueDeviation[i][s] = 1 + i;
            r.WorkTime[i][s] = 0.1 * (i + 1);
            r.WorkTimeDeviation[i][s] = -3 * (i + 1);
        }
        for (int k = 0; k < 2; ++k) {
            r.HoldValue[i][k] = 0.2 + 0.1 * i + k;
            r.HoldValueDeviation[i][k] = 10 * (k + 1);
            r.HoldTime[i][k] = 1 + i;
            r.HoldTimeDeviation[i][k] = 5;
        }
    }
    return r;
}

TEST(HoldRelayMeasure, AveragesOfEveryTickedStageAndHoldWinding)
{
    const auto cells = HoldRelayMeasure::averages(threeRows(), 3, 0, All, 2);
    const std::vector<HoldRelayCell> expected{
        {1, 4, dec("110.00 (2.00)")},   {2, 4, dec("0.2000 (-6.00)")}, {3, 4, dec("111.00 (2.00)")},
        {4, 4, dec("0.2000 (-6.00)")},   {5, 4, dec("0.300 (10.00)")},  {6, 4, dec("2.0000 (5.00)")},
        {7, 4, dec("1.300 (20.00)")},    {8, 4, dec("2.0000 (5.00)")},
    };
    EXPECT_EQ(cells, expected);
}

TEST(HoldRelayMeasure, AveragesOfTheHoldStageAloneLeaveTheWorkColumnsEmpty)
{
    const auto cells = HoldRelayMeasure::averages(threeRows(), 3, 1, {false, false, true}, 1);
    // Under "I / U" the hold values are voltages.
    const std::vector<HoldRelayCell> expected{{5, 4, dec("0.30 (10.00)")}, {6, 4, dec("2.0000 (5.00)")}};
    EXPECT_EQ(cells, expected);
}

TEST(HoldRelayMeasure, AveragesOutsideTheRowsAreNothing)
{
    EXPECT_TRUE(HoldRelayMeasure::averages(threeRows(), 0, 0, All, 4).empty());
    EXPECT_TRUE(HoldRelayMeasure::averages(threeRows(), 11, 0, All, 4).empty());
    EXPECT_EQ(HoldRelayMeasure::averages(threeRows(), 3, 0, {false, false, true}, 9).size(), 8u);
}

} // namespace
