/*
 * Exercises one TRegime against a fake host whose State supplies the time factor. Seconds go in
 * through SetDuration or SetTime and are stored as DurationTicks; Duration() turns the ticks back
 * into seconds with the factor in force when it is called. LoadFromSetup supplies the name, the
 * kind and the setup file, and SetTime depends on that file, so tests that time a regime this way
 * load a setup first. The last test checks that record() carries the type, ticks, stop mask and
 * payload unchanged.
 */
#include "waveforms/Regime.h"

#include "RegimeHostFake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One row of the table: the clock factor, the time asked for, the ticks it must become and the
// time read back from those ticks.
struct DurationCase {
    const char* name;
    double timeFactor;
    double seconds;
    // Ticks are tenths of a millisecond divided by the time factor and rounded to nearest: 1 s at
    // 1.1 is 10000 / 1.1 = 9090.9, hence 9091.
    uint32_t ticks;
    // Compared exactly, which works because the read-back is rounded as well: 9091 * 1.1 = 10000.1
    // tenths of a millisecond, which rounds to 10000, or 1.0 s.
    double duration;
};

class RegimeDurationTest : public testing::TestWithParam<DurationCase> {};

TEST_P(RegimeDurationTest, TicksRoundFromTheTimeAndReadBackToWholeTenthsOfAMillisecond)
{
    const DurationCase& c = GetParam();
    RegimeHostFake host;
    // The factor has to be set before SetDuration, which uses it to compute the ticks.
    host.State.TimeFactor = c.timeFactor;
    TRegime regime(host);
    regime.SetDuration(c.seconds);
    EXPECT_EQ(regime.DurationTicks, c.ticks);
    EXPECT_EQ(regime.Duration(), c.duration);
    EXPECT_EQ(regime.RequestedTime, c.seconds);
}

INSTANTIATE_TEST_SUITE_P(Durations, RegimeDurationTest,
                         testing::Values(DurationCase{"OneSecond", 1.0, 1.0, 10000, 1.0},
                                         DurationCase{"TwoSeconds", 1.0, 2.0, 20000, 2.0},
                                         DurationCase{"Zero", 1.0, 0.0, 0, 0.0},
                                         DurationCase{"Longest", 1.0, 1000.0, 10000000, 1000.0},
                                         DurationCase{"FastClockOneSecond", 1.1, 1.0, 9091, 1.0},
                                         DurationCase{"FastClockTwoSeconds", 1.1, 2.0, 18182, 2.0},
                                         DurationCase{"FastClockTenthOfAMillisecond", 1.1, 0.0001, 1, 0.0001},
                                         DurationCase{"SlowClockOneSecond", 0.9, 1.0, 11111, 1.0},
                                         DurationCase{"SlowClockHalfSecond", 0.9, 0.5, 5556, 0.5},
                                         DurationCase{"SlowClockLongest", 0.9, 1000.0, 11111111, 1000.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegimeTest, DurationReadsTheTimeFactorOfTheMoment)
{
    RegimeHostFake host;
    TRegime regime(host);
    regime.SetDuration(1.0);
    // Changing the factor afterwards leaves the stored ticks alone but alters the time read from
    // them: 10000 ticks * 1.1 = 11000 tenths of a millisecond, or 1.1 s.
    host.State.TimeFactor = 1.1;
    EXPECT_EQ(regime.DurationTicks, 10000u);
    EXPECT_EQ(regime.Duration(), 1.1);
}

TEST(RegimeTest, ANewRegimeIsEmpty)
{
    RegimeHostFake host;
    const TRegime regime(host);
    EXPECT_TRUE(regime.Name.isEmpty());
    EXPECT_EQ(regime.Type, 0);
    EXPECT_EQ(regime.DurationTicks, 0u);
    EXPECT_EQ(regime.StopMask, 0);
    EXPECT_EQ(regime.PayloadLength(), 0u);
    EXPECT_FALSE(regime.SetupFile);
    // The previews of a new regime exist but hold no points, so a reader needs no null check.
    // ASSERT ends the test here if one is null, before the lines below dereference it.
    ASSERT_TRUE(regime.PreviewU && regime.PreviewI);
    EXPECT_EQ(regime.PreviewU->size(), 0u);
    EXPECT_EQ(regime.PreviewI->size(), 0u);
}

TEST(RegimeTest, StopInputsAreTheEightBitsOfTheMask)
{
    RegimeHostFake host;
    TRegime regime(host);
    regime.SetStopInput(0, true);
    regime.SetStopInput(3, true);
    regime.SetStopInput(7, true);
    // Input n is bit n: 0x01 + 0x08 + 0x80 = 0x89, and clearing input 3 takes away 0x08 to leave
    // 0x81.
    EXPECT_EQ(regime.StopMask, 0x89);
    regime.SetStopInput(3, false);
    EXPECT_EQ(regime.StopMask, 0x81);
    EXPECT_TRUE(regime.StopsOn(0));
    EXPECT_FALSE(regime.StopsOn(3));
    EXPECT_TRUE(regime.StopsOn(7));

    // With every bit set, a false answer can only come from the index being outside 0 to 7.
    regime.StopMask = 0xFF;
    EXPECT_FALSE(regime.StopsOn(8));
    EXPECT_FALSE(regime.StopsOn(-1));
    regime.StopMask = 0x01;
    regime.SetStopInput(8, true);
    regime.SetStopInput(-1, true);
    // Index 31 is still a valid shift for a 32-bit int, so the range check and not the shift has
    // to refuse it.
    regime.SetStopInput(31, true);
    EXPECT_EQ(regime.StopMask, 0x01);
}

TEST(RegimeTest, OnlyTimesFromZeroToTheLongestRegimeAreAccepted)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (double t : {0.0, 0.0001, 1.0, TRegime::MaxSeconds})
        EXPECT_TRUE(TRegime::acceptsTime(t)) << t;
    // Both limits are inclusive: the very next double above MaxSeconds is already refused. NaN
    // must be refused too, although it compares false with either limit.
    for (double t : {-1.0, -0.0001, std::nan(""), inf, -inf, std::nextafter(TRegime::MaxSeconds, inf), 1e12})
        EXPECT_FALSE(TRegime::acceptsTime(t)) << t;
}

TEST(RegimeTest, ARefusedTimeChangesNothing)
{
    RegimeHostFake host;
    TRegime regime(host);
    // A setup is loaded first because SetTime without one returns true and does nothing, which
    // would hide the refusals tested here.
    regime.LoadFromSetup(setupText("[Head]\nUnit=Other\n"), 0);
    ASSERT_TRUE(regime.SetTime(2.0));
    for (double t : {-1.0, std::nan(""), 1e12, std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(regime.SetTime(t)) << t;
        EXPECT_EQ(regime.DurationTicks, 20000u) << t;
        EXPECT_EQ(regime.RequestedTime, 2.0) << t;
    }
}

// Success here means only that nothing was refused: the ticks and the requested time both stay at
// zero, so a caller can't take true as proof that the regime was timed.
TEST(RegimeTest, SetTimeWithoutASetupFileDoesNothing)
{
    RegimeHostFake host;
    TRegime regime(host);
    EXPECT_TRUE(regime.SetTime(2.0));
    EXPECT_EQ(regime.DurationTicks, 0u);
    EXPECT_EQ(regime.RequestedTime, 0.0);
}

TEST(RegimeTest, SetTimeTimesTheStaticManualTypesBeforeTheirBuilderRuns)
{
    for (uint8_t type : {regimeAc, regimeDc, regimeAcDc}) {
        RegimeHostFake host;
        host.State.TimeFactor = 1.1;
        TRegime regime(host);
        regime.LoadFromSetup(setupText("[Head]\nUnit=ManualMode\n"), type);
        ASSERT_EQ(regime.Type, type);
        // SetTime must set the ticks by itself for these three types, with the time factor applied
        // as in SetDuration: 1 s at 1.1 gives 9091.
        EXPECT_TRUE(regime.SetTime(1.0));
        EXPECT_EQ(regime.DurationTicks, 9091u) << int(type);
        EXPECT_EQ(regime.RequestedTime, 1.0) << int(type);
    }
}

// Both slash and backslash separate folders, only the last extension is cut off, so
// "fault.test.ini" keeps "fault.test", and a dot in a folder name has no effect.
TEST(RegimeTest, TheRegimeIsNamedAfterItsFileWithoutFolderOrExtension)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/setups/Phase A.ini", "Phase A"},
        {"/setups/v1.2/fault.test.ini", "fault.test"},
        {"C:\\Setups\\Ramp.ini", "Ramp"},
        {"NoExtension", "NoExtension"},
    };
    for (const auto& c : cases) {
        RegimeHostFake host;
        TRegime regime(host);
        EXPECT_EQ(regime.LoadFromSetup(setupText("[Head]\nUnit=Other\n", c.path), 0), 1);
        EXPECT_EQ(regime.Name, QString::fromUtf8(c.name)) << c.path;
    }
}

struct UnitCase {
    const char* name;
    const char* unit;
    // The type handed to LoadFromSetup. It decides the result only for a plain ManualMode unit;
    // Comtrade and Harmonics override it, and an unknown or missing unit gives type 0 whatever was
    // passed.
    uint8_t given;
    uint8_t type;
};

class RegimeUnitTest : public testing::TestWithParam<UnitCase> {};

TEST_P(RegimeUnitTest, TheUnitChoosesTheKindOfRegime)
{
    const UnitCase& c = GetParam();
    RegimeHostFake host;
    TRegime regime(host);
    // The load returns 1 even for a unit that is not recognised, and the setup file is kept, so
    // success has to be told from a known kind by looking at Type.
    EXPECT_EQ(regime.LoadFromSetup(setupText(QStringLiteral("[Head]\nUnit=%1\n").arg(QString::fromUtf8(c.unit))),
                                   c.given),
              1);
    EXPECT_EQ(regime.Type, c.type);
    EXPECT_TRUE(regime.SetupFile);
    // A file of the given type needs no dialog.
    EXPECT_EQ(host.subModeAsked, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Units, RegimeUnitTest,
    testing::Values(UnitCase{"Comtrade", "Comtrade", 0, regimeSampled},
                    UnitCase{"Harmonics", "Harmonics", 0, regimeSampled},
                    UnitCase{"UnitInsideALongerName", "XQ2 Comtrade v2", 0, regimeSampled},
                    UnitCase{"ManualDc", "ManualMode", regimeDc, regimeDc},
                    UnitCase{"ManualAc", "ManualMode", regimeAc, regimeAc},
                    UnitCase{"ManualAcDc", "ManualMode", regimeAcDc, regimeAcDc},
                    UnitCase{"ManualHarmonicsIsHarmonics", "ManualMode Harmonics", regimeDc, regimeSampled},
                    UnitCase{"Foreign", "Foo", regimeAc, 0},
                    UnitCase{"CaseMatters", "harmonics", 0, 0},
                    UnitCase{"Missing", "", regimeAc, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegimeTest, ARecordingComesBeforeHarmonicsInTheUnit)
{
    // A recording without its configuration file lasts nothing; harmonics
    // would last their test time.
    RegimeHostFake host;
    TRegime regime(host);
    regime.LoadFromSetup(setupText("[Head]\nUnit=Harmonics Comtrade\n[Parameters]\nTestTime=2\n"), 0);
    // Either unit word would give regimeSampled, so the type can't show which one won; the zero
    // ticks below do, since harmonics would have taken the 2 s of TestTime.
    EXPECT_EQ(regime.Type, regimeSampled);
    EXPECT_EQ(regime.DurationTicks, 0u);
}

TEST(RegimeTest, NoFileNoRegime)
{
    RegimeHostFake host;
    TRegime regime(host);
    EXPECT_EQ(regime.LoadFromSetup(nullptr, regimeAc), 0);
    EXPECT_EQ(regime.Type, 0);
    EXPECT_TRUE(regime.Name.isEmpty());
}

TEST(RegimeTest, TheRecordIsWhatTheUploadSends)
{
    RegimeHostFake host;
    TRegime regime(host);
    regime.Type = regimeDc;
    regime.SetDuration(0.5);
    regime.StopMask = 0x06;
    regime.Payload = {0x00, 0x90, 0x00, 0x70};
    const RegimeRecord r = regime.record();
    EXPECT_EQ(r.Type, regimeDc);
    EXPECT_EQ(r.Duration, 5000u);
    EXPECT_EQ(r.StopMask, 0x06);
    EXPECT_EQ(r.Payload, regime.Payload);
}

} // namespace
