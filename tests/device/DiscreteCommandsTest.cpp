/*
 * Checks how DiscreteConfig turns the settings of the discrete inputs and outputs into commands.
 * Settings enter through update, or as ready payloads through the setters, and each command is
 * built from them when asked for. Output states and the time factor come from the DeviceState if
 * one was given. The last test edits and builds on two threads at once.
 */
#include "device/DiscreteCommands.h"

#include "device/DeviceState.h"
#include "device/Protocol.h"

#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace {

struct EdgeCase {
    double delay;
    double duration;
    double timeFactor;
    uint32_t first;
    uint32_t second;
};

class DiscreteProgramTicks : public ::testing::TestWithParam<EdgeCase> {};

// The edges are device ticks with the fraction dropped, never rounded up:
// a pulse must not start late by a rounding.
TEST_P(DiscreteProgramTicks, EdgesTruncatedAtTheTimeFactor)
{
    const EdgeCase& c = GetParam();
    DeviceState state;
    state.TimeFactor = c.timeFactor;
    DiscreteConfig config(&state);
    // Index 2 rather than 0, so that ticks stored under the wrong output would be noticed.
    config.update([&](TDiscreteConfig& d) {
        d.DOutDelay[2] = c.delay;
        d.DOutDuration[2] = c.duration;
    });
    const auto bytes = config.dOutProgramCommand();
    // One byte of command code, two edge masks and two 32-bit ticks for each of eight outputs: 1 +
    // 2 + 64 = 67. The decoder below is given the whole command, code included.
    ASSERT_EQ(bytes.size(), 67u);
    const TDOutProgram program = TDOutProgram::decode(bytes.data());
    EXPECT_EQ(program.Edge1Ticks[2], c.first);
    EXPECT_EQ(program.Edge2Ticks[2], c.second);
}

// Ticks are seconds x 10000 / time factor, and the second edge is cut from the sum of delay and
// duration. With 0.5, 0.25 and 1.1 the edges are 4545.45 and 6818.18, so 4545 and 6818; cutting
// the two parts separately would give 6817.
INSTANTIATE_TEST_SUITE_P(Cases, DiscreteProgramTicks,
                         ::testing::Values(EdgeCase{0.5, 0.25, 1.0, 5000, 7500}, EdgeCase{0.5, 0.25, 1.1, 4545, 6818},
                                           EdgeCase{0.0, 0.0, 1.0, 0, 0}, EdgeCase{0.00019, 0.0, 1.0, 1, 1},
                                           EdgeCase{1800, 1800, 0.9, 20000000, 40000000}),
                         [](const auto& info) {
                             return "Delay" + paramNumber(info.param.delay) + "_Duration"
                                    + paramNumber(info.param.duration) + "_TimeFactor"
                                    + paramNumber(info.param.timeFactor);
                         });

// In the link bytes the byte is the input and the bit is the output: outputs 0 and 3 on input 0
// make 0x09. Mode 1 sets a bit in the stop mask and mode 2 in the start mask, so inputs 0, 3 and 7
// give 0x89.
TEST(DiscreteCommands, CommandsFollowTheFields)
{
    // The configuration goes on reading this state after construction, so the state must outlive
    // it.
    DeviceState state;
    state.DOutState[0] = true;
    state.DOutState[7] = true;
    DiscreteConfig config(&state);
    config.update([](TDiscreteConfig& c) {
        c.DOutLinks[2][1] = true; // output 2 tied to input 3
        c.DOutLinks[0][0] = true;
        c.DOutLinks[0][3] = true;
        c.DOutLinks[6][5] = true; // inputs 5..8 travel nowhere
        c.DInMode = {1, 2, 0, 1, 2, 0, 0, 1};
        c.DOutEdge1Enabled[0] = true;
        c.DOutEdge2Enabled[1] = true;
        c.DOutEdge2Enabled[7] = true;
    });
    EXPECT_EQ(config.dOutCommand(), (std::vector<uint8_t>{cmdSetDOut, 0x81}));
    EXPECT_EQ(config.dOutLinksCommand(), (std::vector<uint8_t>{cmdSetDOutLinks, 0x09, 0x00, 0x02, 0x00}));
    EXPECT_EQ(config.dInStopMaskCommand(), (std::vector<uint8_t>{cmdSetDInStopMask, 0x89}));
    EXPECT_EQ(config.dInStartMaskCommand(), (std::vector<uint8_t>{cmdSetDInStartMask, 0x12}));
    const auto program = config.dOutProgramCommand();
    EXPECT_EQ(program[0], cmdSetDOutProgram);
    EXPECT_EQ(program[1], 0x01);
    EXPECT_EQ(program[2], 0x82);

    // The output states are read when the command is built, not copied.
    state.DOutState[0] = false;
    EXPECT_EQ(config.dOutCommand(), (std::vector<uint8_t>{cmdSetDOut, 0x80}));
}

// Tools speaking in payloads: the setters land in the fields (links and
// masks) or stand for the command (a given programme, until an edit).
TEST(DiscreteCommands, PayloadSettersRoundTrip)
{
    // No DeviceState is given here, yet the output command must still return the bits that were
    // set.
    DiscreteConfig config;
    config.setDOut(0xA5);
    config.setDOutLinks({0x01, 0x02, 0x0C, 0xF0});
    config.setDInStopMask(0x11);
    config.setDInStartMask(0x82);
    TDOutProgram given;
    given.Edge1Mask = 0x33;
    given.Edge2Ticks[4] = 123456;
    config.setDOutProgram(given);

    EXPECT_EQ(config.dOutCommand(), (std::vector<uint8_t>{cmdSetDOut, 0xA5}));
    EXPECT_EQ(config.dOutLinksCommand(), (std::vector<uint8_t>{cmdSetDOutLinks, 0x01, 0x02, 0x0C, 0xF0}));
    EXPECT_EQ(config.dInStopMaskCommand(), (std::vector<uint8_t>{cmdSetDInStopMask, 0x11}));
    EXPECT_EQ(config.dInStartMaskCommand(), (std::vector<uint8_t>{cmdSetDInStartMask, 0x82}));
    EXPECT_EQ(TDOutProgram::decode(config.dOutProgramCommand().data()), given);
    EXPECT_TRUE(config.config().DOutLinks[3][7]);

    // Any edit drops the programme given above and returns to the fields: 0.5 s becomes 5000
    // ticks, and the 123456 set earlier is gone.
    config.update([](TDiscreteConfig& c) { c.DOutDelay[0] = 0.5; });
    EXPECT_EQ(TDOutProgram::decode(config.dOutProgramCommand().data()).Edge1Ticks[0], 5000u);
    EXPECT_EQ(TDOutProgram::decode(config.dOutProgramCommand().data()).Edge2Ticks[4], 0u);
}

// An unknown mode becomes 0. A reference outside 0..7, or one naming the input itself as at
// indexes 1, 6 and 7, becomes -1. Fixed times are held to 0..1800 s, and NaN becomes 0.
TEST(DiscreteCommands, TimingConfigIsSanitized)
{
    DiscreteConfig config;
    DInTimingConfig timing;
    timing.DInMode = {0, 1, 2, 7, -1, 0, 0, 0};
    timing.DInReference = {1, 1, 9, -5, 0, -1, 6, 7};
    timing.DInFixedTime = {0.5, -2, 5000, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 1800};
    config.setDInTimingConfig(timing);
    const DInTimingConfig got = config.dInTimingConfig();
    EXPECT_EQ(got.DInMode, (std::array<int, 8>{0, 1, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(got.DInReference, (std::array<int, 8>{1, -1, -1, -1, 0, -1, -1, -1}));
    EXPECT_EQ(got.DInFixedTime, (std::array<double, 8>{0.5, 0, 1800, 0, 0, 0, 0, 1800}));
}

// The writer thread builds the commands while the main thread edits: each
// command it gets is one whole state of the configuration.
TEST(DiscreteCommands, CommandsAreWholeWhileEdited)
{
    DiscreteConfig config;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        while (!done) {
            const auto links = config.dOutLinksCommand();
            // Every edit gives the four link rows the same value, so unequal bytes would mean a
            // command built halfway through an edit.
            ASSERT_TRUE(links[1] == links[2] && links[2] == links[3] && links[3] == links[4]);
        }
    });
    for (int n = 0; n < 2000; ++n)
        config.update([n](TDiscreteConfig& c) {
            for (int k = 0; k < 4; ++k)
                c.DOutLinks[k][0] = n & 1;
        });
    // Must come before join, since the writer loops until it sees this flag.
    done = true;
    writer.join();
}

} // namespace
