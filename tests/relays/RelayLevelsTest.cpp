// The levels and codes of a run of one tested quantity (the delayed and
// the time relay), without a screen.

#include "relays/RelayLevels.h"

#include "common/ByteOrder.h"
#include "common/OutputCodes.h"
#include "device/Protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every kind of level is filled in at once, so c (0 DC, 1 AC) and r (0 voltage, 1 current, 2
// frequency) alone decide which of them a run uses.
RelayLevels levels(int c, int r)
{
    RelayLevels run;
    run.c = c;
    run.r = r;
    run.settings.DcLevel[0][0] = 100;
    run.settings.DcLevel[1][0] = 120;
    run.settings.AcLevel[0][1] = 1.0;
    run.settings.AcLevel[1][1] = 2.5;
    run.settings.AcLevel[0][0] = 57.7; // a frequency relay's test voltage
    run.settings.Freq[0] = 50;
    run.settings.Freq[1] = 50;
    run.settings.Freq[2] = 52;
    return run;
}

TEST(RelayLevels, StageLevelsBuildTheBlockOfTheTestedChannel)
{
    TOutputBlock ac;
    TDcBlock dc;
    RelayLevels dcU = levels(0, 0);
    dcU.setStageLevel(1, ac, dc);
    EXPECT_EQ(dc.Word[0], dcWord(120, 300, 1));
    // The untested channel's word is 0x8000, not 0.
    EXPECT_EQ(dc.Word[1], 0x8000);
    EXPECT_DOUBLE_EQ(dcU.inForce(), 120);

    RelayLevels acI = levels(1, 1);
    acI.setStageLevel(0, ac, dc);
    EXPECT_EQ(ac.Amplitude[0], 0u);
    // The full scale works out as 300 / 300.0 * 40 = 40 A.
    EXPECT_EQ(ac.Amplitude[1], amplitudeCode(1.0, 300 / 300.0 * 40, 1, 1));
    EXPECT_EQ(ac.Frequency[0], frequencyCode(50, 1));
    EXPECT_EQ(ac.Frequency[1], frequencyCode(50, 1));
    // A ramp level need not be a stage level: 2.0 lies between the stages' 1.0 and 2.5, and
    // inForce() follows it.
    acI.setRampLevel(2.0, ac, dc);
    EXPECT_DOUBLE_EQ(acI.inForce(), 2.0);

    RelayLevels f = levels(1, 2);
    f.setStageLevel(1, ac, dc);
    // The block is reused from the current run, which left this amplitude 0, so the check shows
    // that a frequency run sets its own constant test voltage.
    EXPECT_EQ(ac.Amplitude[0], amplitudeCode(57.7, 300, 1, 1));
    EXPECT_EQ(ac.Frequency[0], frequencyCode(52, 1));
    EXPECT_DOUBLE_EQ(f.inForce(), 52);
    TOutputSnapshot snap;
    snap.Ac = ac;
    // The level is recovered from the integer frequency code, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(f.readBack(snap), 52, 1e-6);
}

struct PulseCase {
    const char* name;
    int c, r;
    double seconds;
    uint8_t mask;
    // Ticks are tenths of a millisecond: 0.05 s gives 500.
    uint32_t ticks;
};

class SurgePulseBytes : public ::testing::TestWithParam<PulseCase> {};

TEST_P(SurgePulseBytes, CarryMaskTicksAndTheEndLevelCode)
{
    const PulseCase& pc = GetParam();
    RelayLevels run = levels(pc.c, pc.r);
    const auto bytes = run.surgePulse(pc.seconds);
    EXPECT_EQ(bytes[0], cmdSurgePulse);
    EXPECT_EQ(bytes[1], pc.mask);
    EXPECT_EQ(getU32(bytes.data() + 2), pc.ticks);
    // Bytes 6 to 9 are compared with the run's own code(), so this holds for each kind but pins no
    // value; the DC test below does.
    EXPECT_EQ(getU32(bytes.data() + 6), run.code(run.end()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SurgePulseBytes,
                         ::testing::Values(PulseCase{"DcVoltage50ms", 0, 0, 0.05, 0x40, 500},
                                           PulseCase{"DcCurrent", 0, 1, 1.5, 0x80, 15000},
                                           PulseCase{"AcVoltage", 1, 0, 1.5, 0x01, 15000},
                                           PulseCase{"AcCurrent", 1, 1, 0.05, 0x02, 500},
                                           PulseCase{"Frequency", 1, 2, 0.05, 0x10, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RelayLevels, DcPulseLevelIsTheDcWordInTheLowHalf)
{
    RelayLevels run = levels(0, 0);
    const auto bytes = run.surgePulse(0.05);
    // Comparing all 32 bits also requires the upper half to be zero.
    EXPECT_EQ(getU32(bytes.data() + 6), uint32_t(dcWord(120, 300, 1)));
}

} // namespace
