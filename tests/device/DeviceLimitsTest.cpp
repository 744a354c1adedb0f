/*
 * Checks applyConfigurationLimits, which works out limits from the full scales already held in a
 * DeviceState. The full scales must be set before the call; the peaks and the voltage DC ratio are
 * then overwritten in the same state.
 */
#include "device/DeviceLimits.h"

#include "device/DeviceState.h"

#include "support/ParamNames.h"

#include <gtest/gtest.h>

namespace {

struct LimitsCase {
    int32_t fullScaleU, fullScaleI;
    float dcRatioU;
    double peakU, peakI;
};

class DeviceLimitsCase : public testing::TestWithParam<LimitsCase> {};

// Each peak is the full scale times the square root of two: 125 gives about 176.78. The voltage
// ratio is 1.4 for the 125 V set and 1.0 for the 150 V and 300 V sets.
TEST_P(DeviceLimitsCase, FollowFromTheFullScales)
{
    const LimitsCase& c = GetParam();
    DeviceState state;
    state.FullScale[0] = c.fullScaleU;
    state.FullScale[1] = c.fullScaleI;
    // A value no row expects, so the test fails if the voltage ratio is left as it was.
    state.DcRatio[0] = 0.123f;
    state.DcRatio[1] = 0.5f; // the current ratio comes from the reply itself
    applyConfigurationLimits(state);
    EXPECT_EQ(state.DcRatio[0].load(), c.dcRatioU);
    EXPECT_EQ(state.DcRatio[1].load(), 0.5f);
    EXPECT_NEAR(state.PeakValue[0].load(), c.peakU, 1e-9);
    EXPECT_NEAR(state.PeakValue[1].load(), c.peakI, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(DeviceLimits, DeviceLimitsCase,
                         testing::Values(LimitsCase{125, 15, 1.4f, 176.7766952966369, 21.213203435596427},
                                         LimitsCase{150, 50, 1.0f, 212.13203435596427, 70.71067811865476},
                                         LimitsCase{300, 40, 1.0f, 424.26406871192853, 56.568542494923804}),
                         [](const auto& info) {
                             // Both full scales and the ratio go into the name to keep the cases
                             // apart.
                             return std::to_string(info.param.fullScaleU) + "V"
                                    + std::to_string(info.param.fullScaleI) + "A_DcRatio"
                                    + paramNumber(info.param.dcRatioU);
                         });

TEST(DeviceLimits, PeakOfTheDefaultFullScaleMatchesTheStartValue)
{
    // The state starts with the peaks of 300 V and 40 A; recomputing them
    // from those full scales must not move a single code.
    DeviceState fresh;
    DeviceState recomputed;
    applyConfigurationLimits(recomputed);
    EXPECT_EQ(recomputed.PeakValue[0].load(), fresh.PeakValue[0].load());
    EXPECT_EQ(recomputed.PeakValue[1].load(), fresh.PeakValue[1].load());
}

} // namespace
