/*
 * Puts a relay model in a known position and asks wantsChange() whether given voltages and outputs
 * would move its contact. The rules are a table of cases run by one parameterized test, while two
 * plain tests cover the delays with toggle() and the limits put on impossible settings.
 * wantsChange() is only a question; in these tests the contact moves by toggle().
 */
#include "simulator/BistableRelayModel.h"
#include "simulator/RelayModel.h"

#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

// The rules of a bistable relay: which coil is live, which one may move the
// contact from where it stands, and the voltage each needs.

namespace {

// The two coils differ in voltage and delay, so a model that mixed them up would fail. At 18 V
// only the opening coil can pull, at 24 V both can.
BistableRelaySettings relay(bool polarized)
{
    BistableRelaySettings s;
    s.input = 3;
    s.closeVoltage = 24;
    s.closeMs = 20;
    s.openVoltage = 18;
    s.openMs = 15;
    s.polarized = polarized;
    return s;
}

// The settings come by value, so the caller's own stay as they were and can be used again.
BistableRelayModel inPosition(bool closed, BistableRelaySettings s)
{
    s.initiallyClosed = closed;
    return BistableRelayModel(s);
}

struct RuleCase {
    std::string name;
    bool polarized;
    bool closed;
    // One bit for each output, the lowest for output 1. A coil is live only with both of its
    // outputs on: 0x01 or 0x04 alone does nothing, while 0xF5 contains 0x05 and closes.
    uint8_t outputs;
    // Without polarity either voltage will do: 10 V here with 24 V DC still closes.
    double rms;
    // The sign counts only for a polarized relay, which closes on positive and opens on negative
    // DC.
    double dc;
    bool wantsChange;
};

// GoogleTest finds this by the type's namespace, so it has to stay beside RuleCase; otherwise a
// failed case is printed as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class BistableRelayRules : public ::testing::TestWithParam<RuleCase> {};

} // namespace

TEST_P(BistableRelayRules, MovesWhereTheLiveCoilAndItsVoltageSay)
{
    const RuleCase& c = GetParam();
    // Both coils pulling at once hold the contact where it stands, so 0x0F moves a closed one at
    // 18 V but not at 30 V. A level a hair short still counts: 23.995 V closes the 24 V coil, 23.9
    // V does not.
    EXPECT_EQ(inPosition(c.closed, relay(c.polarized)).wantsChange(c.rms, c.dc, c.outputs), c.wantsChange);
}

// Closing coil 24 V on outputs 1 and 3 (0x05), opening coil 18 V on outputs
// 2 and 4 (0x0A).
INSTANTIATE_TEST_SUITE_P(
    BistableRelay, BistableRelayRules,
    ::testing::Values(
        RuleCase{"open closing coil at its rating on DC closes", false, false, 0x05, 0, 24, true},
        RuleCase{"open closing coil below its rating stays", false, false, 0x05, 0, 23.9, false},
        RuleCase{"open closing coil on a level coded a hair below its rating closes", false, false, 0x05, 0, 23.995,
                 true},
        RuleCase{"open closing coil on negative DC closes", false, false, 0x05, 0, -24, true},
        RuleCase{"open closing coil on AC closes", false, false, 0x05, 24, 0, true},
        RuleCase{"open closing coil on AC below and DC at its rating closes", false, false, 0x05, 10, 24, true},
        RuleCase{"open closing coil with other outputs on too closes", false, false, 0xF5, 0, 30, true},
        RuleCase{"open with output 1 alone stays", false, false, 0x01, 0, 30, false},
        RuleCase{"open with output 3 alone stays", false, false, 0x04, 0, 30, false},
        RuleCase{"open opening coil live stays", false, false, 0x0A, 30, 30, false},
        RuleCase{"open no coil live stays", false, false, 0x00, 30, 30, false},
        RuleCase{"open both coils live at 24 V both pull and it stays", false, false, 0x0F, 0, 24, false},
        RuleCase{"closed opening coil at its rating opens", false, true, 0x0A, 0, 18, true},
        RuleCase{"closed opening coil below its rating stays", false, true, 0x0A, 0, 17.9, false},
        RuleCase{"closed opening coil on negative DC opens", false, true, 0x0A, 0, -18, true},
        RuleCase{"closed opening coil on AC opens", false, true, 0x0A, 18, 0, true},
        RuleCase{"closed closing coil live stays", false, true, 0x05, 30, 30, false},
        RuleCase{"closed both coils live the opening one opens", false, true, 0x0F, 0, 18, true},
        RuleCase{"open both coils live both pulled stays", false, false, 0x0F, 30, 0, false},
        RuleCase{"closed both coils live both pulled stays", false, true, 0x0F, 0, -30, false},
        RuleCase{"polarized open closing coil on positive DC closes", true, false, 0x05, 0, 24, true},
        RuleCase{"polarized open closing coil on negative DC stays", true, false, 0x05, 0, -30, false},
        RuleCase{"polarized open closing coil on AC stays", true, false, 0x05, 30, 0, false},
        RuleCase{"polarized closed opening coil on negative DC opens", true, true, 0x0A, 0, -18, true},
        RuleCase{"polarized closed opening coil just short of its rating stays", true, true, 0x0A, 0, -17.9, false},
        RuleCase{"polarized closed opening coil on positive DC stays", true, true, 0x0A, 0, 30, false},
        RuleCase{"polarized closed opening coil on AC stays", true, true, 0x0A, 30, 0, false},
        RuleCase{"polarized closed both coils live the opening one opens", true, true, 0x0F, 0, -18, true}),
    [](const auto& info) { return paramName(info.param.name); });

TEST(BistableRelayModel, EachCoilMovesTheContactAfterItsOwnDelayAndItStaysThere)
{
    BistableRelayModel m(relay(false));
    EXPECT_FALSE(m.closed());
    // The delay belongs to the next move: 20 ms to close while open, 15 ms to open once closed.
    EXPECT_DOUBLE_EQ(m.changeDelayMs(), 20);
    m.toggle();
    EXPECT_TRUE(m.closed());
    EXPECT_DOUBLE_EQ(m.changeDelayMs(), 15);
    // Latched: no voltage, no coil, no move.
    EXPECT_FALSE(m.wantsChange(0, 0, 0x00));
    // Input 3 is the third bit, 1 << 2 = 0x04.
    EXPECT_EQ(m.inputBit(), 0x04);
    EXPECT_TRUE(inPosition(true, relay(false)).closed());
}

TEST(BistableRelayModel, ImpossibleSettingsAreHeldToWhatARelayCanHave)
{
    BistableRelaySettings s = relay(false);
    // No comparison with NaN is true, so the delay and voltage limits cannot rely on ordering
    // alone.
    s.closeVoltage = std::nan("");
    s.openVoltage = -5;
    s.closeMs = -1;
    s.openMs = 1e300;
    s.input = 9;
    const BistableRelayModel open(s);
    EXPECT_DOUBLE_EQ(open.settings().closeMs, 0);
    EXPECT_DOUBLE_EQ(open.settings().openMs, MaxRelayDelayMs);
    EXPECT_EQ(open.inputBit(), 0);
    // A rating that is no voltage never pulls.
    EXPECT_FALSE(open.wantsChange(300, 424, 0x05));
    // Taken as it stands, a rating of -5 V would be reached by any voltage at all.
    EXPECT_FALSE(inPosition(true, s).wantsChange(300, -424, 0x0A));
    s.openVoltage = 0;
    // With a rating of 0, a plain comparison would let a live coil pull at 0 V.
    EXPECT_FALSE(inPosition(true, s).wantsChange(0, 0, 0x0A));
}
