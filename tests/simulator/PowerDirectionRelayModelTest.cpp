/*
 * Checks the decisions of a power-direction relay model on their own, with no clock or test set.
 * Each test takes a base set of healthy settings, changes what it needs, puts a model in the reset
 * or operated state and asks it about readings of voltage, current and angle. The answers cover
 * whether it wants to change state, after what delay, and whether a voltage drop makes it operate
 * briefly. The last test covers how impossible settings are replaced.
 */
#include "simulator/PowerDirectionRelayModel.h"

#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

// The rules of the power-direction relay: when it wants to operate or let
// go, with which delay, and the faults that make it misbehave.

namespace {

constexpr double Pi = 3.141592653589793;

// A healthy relay: the self-operation levels and the drop pulse keep their defaults. With the
// return ratio of 0.9 it lets go below 15.7 VA, 9 V or 0.45 A.
PowerDirectionRelaySettings relay()
{
    PowerDirectionRelaySettings s;
    s.input = 2;
    s.maxSensitivityDeg = 45;
    s.pickUpPower = 17.45;
    s.minVoltage = 10;
    s.minCurrent = 0.5;
    s.returnRatio = 0.9;
    s.operateMs = 20;
    s.releaseMs = 30;
    s.reorientMs = 50;
    return s;
}

// The angle is converted to radians but not wrapped, so 225 and -42 degrees reach the model as
// they are.
AcReading at(double u, double i, double deg)
{
    return AcReading{u, i, deg * Pi / 180.0};
}

// A new model starts reset, so a single toggle makes it operated.
PowerDirectionRelayModel inState(bool operated, PowerDirectionRelaySettings s = relay())
{
    PowerDirectionRelayModel m(s);
    if (operated)
        m.toggle();
    return m;
}

// One row of the rule table. A selfU or selfI of 0 means the relay lacks that fault. The meaning
// of wantsChange depends on operated: a reset relay wants to operate, an operated one wants to let
// go.
struct RuleCase {
    std::string name;
    double selfU;
    double selfI;
    bool operated;
    double u;
    double i;
    double deg;
    bool wantsChange;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RuleCase.
void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class PowerRelayRules : public ::testing::TestWithParam<RuleCase> {};

} // namespace

// Worked rows: 10 V and 1.7 A at 45 degrees give 17 VA, under the 17.45 VA pick-up but over the
// 15.7 VA return power, so a reset relay stays reset and an operated one holds. At 70 degrees the
// same values give 17 x cos 25 = 15.4 VA, and an operated relay lets go.
TEST_P(PowerRelayRules, WantsToChangeWhereItsZoneAndThresholdsSay)
{
    const RuleCase& c = GetParam();
    PowerDirectionRelaySettings s = relay();
    s.selfOperationVoltage = c.selfU;
    s.selfOperationCurrent = c.selfI;
    EXPECT_EQ(inState(c.operated, s).wantsChange(at(c.u, c.i, c.deg)), c.wantsChange);
}

// S = U I cos(phi - 45 deg); S0 17.45 VA, so at 100 V and 5 A the zone is
// 45 +- 88 degrees. Hysteresis: it holds down to 0.9 of each threshold.
INSTANTIATE_TEST_SUITE_P(
    PowerRelay, PowerRelayRules,
    ::testing::Values(
        RuleCase{"reset at the maximum sensitivity angle operates", 0, 0, false, 100, 5, 45, true},
        RuleCase{"reset 87 degrees off the angle operates", 0, 0, false, 100, 5, 132, true},
        RuleCase{"reset 89 degrees off the angle stays", 0, 0, false, 100, 5, 134, false},
        RuleCase{"reset 87 degrees the other way operates", 0, 0, false, 100, 5, -42, true},
        RuleCase{"reset under reverse power stays", 0, 0, false, 100, 5, 225, false},
        RuleCase{"reset below the least voltage stays", 0, 0, false, 9.9, 5, 45, false},
        RuleCase{"reset below the least current stays", 0, 0, false, 100, 0.49, 45, false},
        RuleCase{"reset just under the pick up power stays", 0, 0, false, 10, 1.7, 45, false},
        RuleCase{"reset at the pick up power operates", 0, 0, false, 10, 1.75, 45, true},
        RuleCase{"reset without current stays", 0, 0, false, 100, 0, 45, false},
        RuleCase{"operated between return and pick up power holds", 0, 0, true, 10, 1.7, 45, false},
        RuleCase{"operated below the return power releases", 0, 0, true, 10, 1.7, 70, true},
        RuleCase{"operated at 0.95 of the least voltage holds", 0, 0, true, 9.5, 5, 45, false},
        RuleCase{"operated below 0.9 of the least voltage releases", 0, 0, true, 8.9, 5, 45, true},
        RuleCase{"operated below 0.9 of the least current releases", 0, 0, true, 100, 0.44, 45, true},
        RuleCase{"operated under reverse power releases", 0, 0, true, 100, 5, 225, true},
        RuleCase{"operated with the voltage gone releases", 0, 0, true, 0, 5, 45, true},
        RuleCase{"self operation on voltage alone operates", 50, 0, false, 50, 0, 0, true},
        RuleCase{"self operation on voltage below its level stays", 50, 0, false, 49, 0, 0, false},
        RuleCase{"self operation on voltage holds at 0.9 of its level", 50, 0, true, 45, 0, 0, false},
        RuleCase{"self operation on voltage releases below that", 50, 0, true, 44.9, 0, 0, true},
        RuleCase{"self operation on current alone operates", 0, 2, false, 0, 2, 0, true},
        RuleCase{"self operation on current holds at 0.9 of its level", 0, 2, true, 0, 1.8, 0, false},
        RuleCase{"self operation on current releases below that", 0, 2, true, 0, 1.79, 0, true},
        RuleCase{"a healthy relay has no self operation on voltage", 0, 0, false, 300, 0, 0, false},
        RuleCase{"a healthy relay has no self operation on current", 0, 0, false, 0, 40, 0, false}),
    [](const auto& info) { return paramName(info.param.name); });

TEST(PowerRelayDelays, OperatesAfterItsOperateDelay)
{
    EXPECT_EQ(inState(false).changeDelayMs(at(100, 5, 45)), 20);
}

// The release delay depends on the power at the moment the relay lets go:
// turned reverse it reorients, merely gone it releases.
TEST(PowerRelayDelays, ReleasesAfterTheReorientationDelayUnderReversePowerOnly)
{
    const PowerDirectionRelayModel m = inState(true);
    // 100 V and 5 A at 225 degrees give 500 x cos 180 = -500 VA, well beyond -15.7 VA, so the
    // reorientation delay applies. In the last two lines one quantity is 0, so there is no reverse
    // power and the release delay applies.
    EXPECT_EQ(m.changeDelayMs(at(100, 5, 225)), 50);
    EXPECT_EQ(m.changeDelayMs(at(100, 5, 45 + 91)), 30); // S -8.7 VA: not beyond -k S0
    EXPECT_EQ(m.changeDelayMs(at(0, 5, 225)), 30);
    EXPECT_EQ(m.changeDelayMs(at(100, 0, 225)), 30);
}

// The pulse needs the fault, a reset relay, real reverse power before the drop and a voltage below
// 9 V after it. The lines expecting false each break one of these; 0.4 A, for instance, is under
// the least current.
TEST(PowerRelayFaults, ABriefOperationOnlyWhenTheVoltageDropsUnderReversePower)
{
    PowerDirectionRelaySettings s = relay();
    s.reverseDropPulseMs = 15;
    const PowerDirectionRelayModel faulty = inState(false, s);
    const AcReading reverse = at(100, 5, 225);
    EXPECT_TRUE(faulty.dropPulses(reverse, at(0, 5, 225)));
    EXPECT_TRUE(faulty.dropPulses(reverse, at(8.9, 5, 225)));  // below k Umin
    EXPECT_FALSE(faulty.dropPulses(reverse, at(9.5, 5, 225))); // still there
    EXPECT_FALSE(faulty.dropPulses(at(100, 5, 45), at(0, 5, 45)));
    EXPECT_FALSE(faulty.dropPulses(at(100, 0.4, 225), at(0, 0.4, 225)));
    EXPECT_FALSE(inState(true, s).dropPulses(reverse, at(0, 5, 225)));
    EXPECT_FALSE(inState(false).dropPulses(reverse, at(0, 5, 225))); // healthy
}

TEST(PowerRelayFaults, AHealthyRelayWatchesOnlyItsOwnCondition)
{
    PowerDirectionRelaySettings s = relay();
    // Neither reading moves a healthy reset relay, so both share one key. With the fault, going
    // from the first to the second causes a pulse, so the keys have to differ.
    EXPECT_EQ(inState(false, s).watchKey(at(100, 5, 225)), inState(false, s).watchKey(at(0, 5, 225)));
    s.reverseDropPulseMs = 15;
    EXPECT_NE(inState(false, s).watchKey(at(100, 5, 225)), inState(false, s).watchKey(at(0, 5, 225)));
}

// An impossible threshold becomes infinity, which no finite reading reaches, rather than 0, which
// would be easy to meet. A return ratio of 1.5 would put the release level above the pick-up, so
// it falls back to 0.9. A negative self-operation level becomes 0, which means no such fault.
TEST(PowerRelaySettings, ValuesNoRelayCanHaveAreHeldToOnesItCan)
{
    PowerDirectionRelaySettings s;
    s.maxSensitivityDeg = std::nan("");
    s.pickUpPower = -1;
    s.minVoltage = std::nan("");
    s.returnRatio = 1.5;
    s.selfOperationVoltage = -3;
    s.operateMs = -5;
    s.reorientMs = 1e12;
    const PowerDirectionRelaySettings r = sanitizedPowerDirectionRelaySettings(s);
    EXPECT_EQ(r.maxSensitivityDeg, 45);
    EXPECT_EQ(r.pickUpPower, std::numeric_limits<double>::infinity());
    EXPECT_EQ(r.minVoltage, std::numeric_limits<double>::infinity());
    EXPECT_EQ(r.returnRatio, 0.9);
    EXPECT_EQ(r.selfOperationVoltage, 0);
    EXPECT_EQ(r.operateMs, 0);
    // The longest delay is one hour: 3600000 ms.
    EXPECT_EQ(r.reorientMs, 3600000.0);
    // A pick-up of 0 still needs power in its direction.
    PowerDirectionRelaySettings zero;
    zero.pickUpPower = 0;
    // Zero power would meet a pick-up of 0 under a plain "at least" comparison, so the model must
    // also ask for power above zero; 1 V and 1 A at 45 degrees are enough.
    EXPECT_FALSE(PowerDirectionRelayModel(zero).wantsChange(at(0, 0, 0)));
    EXPECT_TRUE(PowerDirectionRelayModel(zero).wantsChange(at(1, 1, 45)));
}
