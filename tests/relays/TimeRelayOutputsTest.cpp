// The time relay's own discrete-output program: which edges its outputs
// have, and the 67 bytes the test set gets.

#include "relays/TimeRelayOutputs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the user typed last into an output's two fields, and the edges the
// output ends with.
struct EdgeCase {
    const char* name;
    // Each step: true for Tср, false for Tвз, with the time stored.
    std::vector<std::pair<bool, double>> steps;
    bool edge1;
    bool edge2;
};

void PrintTo(const EdgeCase& k, std::ostream* os)
{
    *os << k.name;
}

class OutputEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(OutputEdges, FollowTheStoredTimes)
{
    const EdgeCase& k = GetParam();
    RelayModuleSettings s;
    for (const auto& [delay, seconds] : k.steps) {
        if (delay) {
            s.OutputDelay[2] = seconds;
            TimeRelayOutputs::delayStored(s, 2);
        } else {
            s.OutputLength[2] = seconds;
            TimeRelayOutputs::lengthStored(s, 2);
        }
    }
    EXPECT_EQ(s.OutputEdge1[2], k.edge1);
    EXPECT_EQ(s.OutputEdge2[2], k.edge2);
    // Only the output edited changes.
    for (int i : {0, 1, 3, 7}) {
        EXPECT_FALSE(s.OutputEdge1[i]);
        EXPECT_FALSE(s.OutputEdge2[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputEdges,
    ::testing::Values(EdgeCase{"DelayOnlySwitchesOnce", {{true, 1.0}}, true, false},
                      EdgeCase{"LengthOnlySwitchesAtZeroAndBack", {{false, 2.0}}, true, true},
                      EdgeCase{"BothTimesBothEdges", {{true, 1.0}, {false, 2.0}}, true, true},
                      EdgeCase{"LengthZeroWithDelayZeroNoEdge", {{false, 2.0}, {false, 0.0}}, false, false},
                      EdgeCase{"LengthZeroKeepsTheDelaysEdge", {{true, 1.0}, {false, 2.0}, {false, 0.0}}, true, false},
                      EdgeCase{"DelayBackToZeroFollowsTheLength", {{false, 2.0}, {true, 1.0}, {true, 0.0}}, true, true},
                      EdgeCase{"DelayZeroAloneNoEdge", {{true, 0.0}}, false, false},
                      EdgeCase{"BothBackToZeroNoEdge", {{true, 1.0}, {false, 2.0}, {true, 0.0}, {false, 0.0}},
                               false, false}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

TEST(OutputEdgesFollow, OnEnterOrOnLeavingWithAnotherValue)
{
    EXPECT_TRUE(TimeRelayOutputs::edgesFollow(true, 1.0, 1.0));
    EXPECT_TRUE(TimeRelayOutputs::edgesFollow(false, 1.0, 1.5));
    EXPECT_FALSE(TimeRelayOutputs::edgesFollow(false, 1.0, 1.0));
}

uint32_t u32At(const std::array<uint8_t, TDOutProgram::Size>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Output 1 at Tср 0.5 s and Tвз 1 s: 5000 and 15000 ticks, both masks 01;
// the other outputs' times 0.
TEST(TimeRelayProgram, FirstEdgeAtTheDelaySecondAfterTheLength)
{
    RelayModuleSettings s;
    s.OutputDelay[0] = 0.5;
    s.OutputLength[0] = 1.0;
    s.OutputEdge1[0] = s.OutputEdge2[0] = true;
    const auto b = TimeRelayOutputs::program(s, 1.0).bytes();
    EXPECT_EQ(b[0], 0x22);
    EXPECT_EQ(b[1], 0x01);
    EXPECT_EQ(b[2], 0x01);
    EXPECT_EQ(u32At(b, 3), 5000u);
    EXPECT_EQ(u32At(b, 35), 15000u);
    for (size_t i = 1; i < 8; ++i) {
        EXPECT_EQ(u32At(b, 3 + 4 * i), 0u) << i;
        EXPECT_EQ(u32At(b, 35 + 4 * i), 0u) << i;
    }
}

// Ticks are trunc(s / TimeFactor x 10000): the fraction is dropped.
TEST(TimeRelayProgram, TicksFollowTheTimeFactorTruncated)
{
    struct Case {
        double factor;
        double delay;
        uint32_t ticks;
    };
    for (const Case& k : {Case{1.05, 1.0, 9523}, Case{1.1, 0.0001, 0}, Case{1.0, 600.0, 6000000}}) {
        SCOPED_TRACE(k.factor);
        RelayModuleSettings s;
        s.OutputDelay[1] = k.delay;
        EXPECT_EQ(u32At(TimeRelayOutputs::program(s, k.factor).bytes(), 3 + 4), k.ticks);
    }
}

// Outputs 5 to 8, which the window does not show, go out as the settings
// hold them (a setup file fills them).
TEST(TimeRelayProgram, OutputsFiveToEightFromTheSettings)
{
    RelayModuleSettings s;
    s.OutputDelay[4] = 0.25;
    s.OutputEdge1[4] = true;
    s.OutputDelay[7] = 2.0;
    s.OutputLength[7] = 0.5;
    s.OutputEdge1[7] = s.OutputEdge2[7] = true;
    const auto b = TimeRelayOutputs::program(s, 1.0).bytes();
    EXPECT_EQ(b[1], 0x90);
    EXPECT_EQ(b[2], 0x80);
    EXPECT_EQ(u32At(b, 3 + 4 * 4), 2500u);
    EXPECT_EQ(u32At(b, 35 + 4 * 4), 2500u);
    EXPECT_EQ(u32At(b, 3 + 4 * 7), 20000u);
    EXPECT_EQ(u32At(b, 35 + 4 * 7), 25000u);
}

} // namespace
