// The delayed relay's results without a screen: times across the counter's
// wrap, deviations, cell texts, surge marks and averages.

#include "relays/SlowRelayMeasure.h"

#include "common/OutputCodes.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Expected texts are written with a point and converted to the default locale's separator, so the
// tests hold under any locale.
QString dec(const char* text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// Settings of 110 V and 104 V for the two stages. The first has a time setting of 0.2 s, the
// second none, so only the first can show a time deviation.
RelayLevels dcVoltageRun()
{
    RelayLevels run;
    run.c = 0;
    run.r = 0;
    run.settings.DcSetting[0][0] = 110;
    run.settings.DcSetting[1][0] = 104;
    run.settings.TimeSetting[0][0][0] = 0.2;
    run.settings.TimeSetting[0][0][1] = 0.0;
    return run;
}

TOutputSnapshot dcSnapshot(double volts)
{
    TOutputSnapshot s;
    s.Dc.Word[0] = dcWord(volts, 300, 1);
    return s;
}

TEST(SlowRelayMeasure, TimeAndDeviationOfASwitching)
{
    RelayLevels run = dcVoltageRun();
    run.DcInForce[0] = 112;
    SlowRelayMeasure m;
    // A tick is 0.1 ms: 12500 - 10000 = 2500 ticks give 0.25 s, which is 25 % over the 0.2 s
    // setting. Rows count from 1, the result arrays from 0.
    m.recordSwitching(1, 0, 12500, 10000, run, dcSnapshot(112));
    EXPECT_DOUBLE_EQ(m.ResultTime[0][0], 0.25);
    EXPECT_DOUBLE_EQ(m.ResultTimeDeviation[0][0], 25.0);
    EXPECT_EQ(m.timeCell(1, 0), dec("0.2500 (25.00)"));
    // The value in force; the deviation from the output read back through
    // the DC word, a hair below 112 V.
    EXPECT_DOUBLE_EQ(m.ResultValue[0][0], 112);
    EXPECT_LT(run.readBack(dcSnapshot(112)), 112.0);
    // An exact 112 V would be 1.818 % over 110 and print as 1.82; the slightly lower read-back
    // gives 1.81.
    EXPECT_EQ(m.valueCell(1, 0, 0), dec("112.00 (1.81)"));
}

TEST(SlowRelayMeasure, ATickWrapBetweenStepAndSwitchingGivesTheShortTime)
{
    RelayLevels run = dcVoltageRun();
    SlowRelayMeasure m;
    // The step lies 1000 ticks before the 32-bit wrap and the switching 2000 after it. Unsigned
    // subtraction gives 3000 ticks, or 0.3 s.
    m.recordSwitching(2, 1, 2000, 0xFFFFFFFFu - 999, run, dcSnapshot(104));
    EXPECT_DOUBLE_EQ(m.ResultTime[1][1], 0.3);
    // A time setting of 0: no bracket.
    EXPECT_EQ(m.timeCell(2, 1), dec("0.3000"));
}

TEST(SlowRelayMeasure, TimeFactorScalesTheTicks)
{
    RelayLevels run = dcVoltageRun();
    run.timeFactor = 2.0;
    SlowRelayMeasure m;
    // 1000 ticks are 0.1 s, doubled by the factor.
    m.recordSwitching(1, 1, 1000, 0, run, dcSnapshot(104));
    EXPECT_DOUBLE_EQ(m.ResultTime[0][1], 0.2);
}

TEST(SlowRelayMeasure, AValueThatReadsAsItsSettingHasNoBracket)
{
    RelayLevels run = dcVoltageRun();
    run.DcInForce[0] = 110;
    SlowRelayMeasure m;
    // The DC word's resolution moves the read-back off 110 by a little.
    m.recordSwitching(1, 0, 2000, 0, run, dcSnapshot(110));
    // The small deviation rounds to 0.00, so the bracket is dropped.
    EXPECT_EQ(m.valueCell(1, 0, 0), dec("110.00"));
    EXPECT_EQ(m.timeCell(1, 0), dec("0.2000"));
}

TEST(SlowRelayMeasure, CurrentsShowThreeDecimals)
{
    RelayLevels run;
    run.c = 1;
    run.r = 1;
    run.AcInForce[1] = 0.125;
    SlowRelayMeasure m;
    TOutputSnapshot s;
    m.recordSwitching(1, 0, 10, 0, run, s);
    // With two decimals the 5 would be lost.
    EXPECT_EQ(m.valueCell(1, 0, 1), dec("0.125"));
}

TEST(SlowRelayMeasure, RowsOutOfRangeAreNotRecorded)
{
    RelayLevels run = dcVoltageRun();
    SlowRelayMeasure m;
    // Rows run from 1 to 10 and stages from 0 to 1. Unchecked, row 0 would index before the
    // arrays.
    m.recordSwitching(0, 0, 10, 0, run, dcSnapshot(1));
    m.recordSwitching(11, 0, 10, 0, run, dcSnapshot(1));
    m.recordSwitching(1, 2, 10, 0, run, dcSnapshot(1));
    m.recordSurge(11, true);
    EXPECT_TRUE(m.valueCell(11, 0, 0).isEmpty());
    for (int i = 0; i < SlowRelayMeasure::MaxRows; ++i) {
        EXPECT_EQ(m.ResultTime[i][0], 0.0);
        EXPECT_FALSE(m.SurgeReacted[i]);
    }
}

TEST(SlowRelayMeasure, AveragesOverTheRowsAndAnySurgeReaction)
{
    RelayLevels run = dcVoltageRun();
    SlowRelayMeasure m;
    const double levels[3] = {110, 112, 114};
    for (int row = 1; row <= 3; ++row) {
        run.DcInForce[0] = levels[row - 1];
        // The times are 0.2, 0.3 and 0.4 s; their mean of 0.3 is 50 % over the setting.
        m.recordSwitching(row, 0, 2000 + 1000 * uint32_t(row - 1), 0, run, dcSnapshot(levels[row - 1]));
        m.recordSurge(row, row == 2);
    }
    const SlowRelayMeasure::Averages a = m.averages(3, run);
    EXPECT_EQ(a.value[0], dec("112.00 (1.82)"));
    EXPECT_EQ(a.time[0], dec("0.3000 (50.00)"));
    EXPECT_TRUE(a.surgeReacted);
    // Only row 2 reacted, so an average over the first row alone must not report it.
    EXPECT_FALSE(m.averages(1, run).surgeReacted);
    // Out of range: nothing.
    EXPECT_TRUE(m.averages(0, run).value[0].isEmpty());
    EXPECT_TRUE(m.averages(11, run).value[0].isEmpty());
}

} // namespace
