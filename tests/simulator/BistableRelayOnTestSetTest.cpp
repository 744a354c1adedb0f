#include "SimulatorFixture.h"

#include "common/OutputCodes.h"

#include "support/ParamNames.h"

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

// A bistable relay on the virtual test set, driven as the bistable-relay
// test drives it: the watched input, the coil routed by the discrete
// outputs, a start at 0 V and the coil voltage raised in software steps
// every 50 ms until the contact moves.

namespace {

const double PeakU = std::sqrt(2.0) * 300.0;
constexpr uint8_t Input2 = 0x02;
constexpr uint32_t StepMs = 50;

BistableRelaySettings bistable(bool polarized, bool initiallyClosed = false)
{
    BistableRelaySettings s;
    s.input = 2;
    s.initiallyClosed = initiallyClosed;
    s.closeVoltage = 24;
    s.closeMs = 20;
    s.openVoltage = 18;
    s.openMs = 15;
    s.polarized = polarized;
    return s;
}

uint16_t voltsDc(double v)
{
    return dcWord(v, PeakU, 1);
}

Bytes dc(uint8_t code, double volts)
{
    return cat({{code}, u16le(voltsDc(volts)), u16le(0x8000)});
}

Bytes ac(uint8_t code, double volts)
{
    return cat({{code}, acBlock(amplitudeCode(volts, 300.0, 1.0, 1.0))});
}

// Where a ramp moved the contact: the level of the step and its device tick.
struct Move {
    double level;
    uint32_t tick;
};

} // namespace

class BistableRelayOnTestSet : public SimulatorTest {
protected:
    void bootWith(BistableRelaySettings settings)
    {
        SimulatorConfig c;
        c.bistableRelays = {settings};
        boot(c);
    }

    // As the test begins: the watched input, the closing coil, the output at 0 V.
    void start(uint8_t startCode, const std::function<Bytes(uint8_t, double)>& level)
    {
        send({cmdSelectWatchedDIn, 0x02});
        send({cmdSetDOut, ClosingCoilOutputs});
        send(level(startCode, 0));
        liveMs(StepMs);
    }

    // The next coil: the output back at 0 V, then the outputs routed to it.
    void route(uint8_t outputs, const std::function<Bytes(uint8_t, double)>& level, uint8_t setCode)
    {
        send(level(setCode, 0));
        send({cmdSetDOut, outputs});
        liveMs(StepMs);
    }

    // Levels from first by step, one every 50 ms up to last, until an input
    // event comes; the step that brought it, or nothing.
    std::optional<Move> ramp(const std::function<Bytes(double)>& level, double first, double step, double last)
    {
        const size_t seen = inputEvents().size();
        for (double v = first; std::fabs(v) <= std::fabs(last) + 1e-9; v += step) {
            const uint32_t tick = device->deviceTick();
            send(level(v));
            liveMs(StepMs);
            if (inputEvents().size() > seen)
                return Move{v, tick};
        }
        return std::nullopt;
    }
};

struct OpeningCase {
    const char* name;
    bool polarized;
    double sign; // of the opening coil's levels
};

void PrintTo(const OpeningCase& c, std::ostream* os)
{
    *os << c.name;
}

class BistableDcRun : public BistableRelayOnTestSet, public ::testing::WithParamInterface<OpeningCase> {};

// Both coils in turn on DC: the contact closes 20 ms after the first level
// at 24 V and opens 15 ms after the first at 18 V (negative on the opening
// coil of a polarized relay), each input event on its exact tick and
// carrying the level that moved it.
TEST_P(BistableDcRun, EachCoilMovesTheContactAtItsRatingAfterItsDelay)
{
    const OpeningCase& c = GetParam();
    bootWith(bistable(c.polarized));
    const auto level = [](uint8_t code, double v) { return dc(code, v); };
    start(cmdStartDc, level);
    const auto update = [](double v) { return dc(cmdUpdateDc, v); };
    const auto closing = ramp(update, 10, 2, 40);
    ASSERT_TRUE(closing);
    EXPECT_DOUBLE_EQ(closing->level, 24);
    auto events = inputEvents();
    ASSERT_EQ(events.size(), 1u) << device->trace().dump();
    EXPECT_EQ(events[0].Tick, closing->tick + 200u);
    EXPECT_EQ(events[0].Before, 0);
    EXPECT_EQ(events[0].After, Input2);
    EXPECT_EQ(events[0].Snapshot.Dc.Word[0], voltsDc(24));
    EXPECT_TRUE(device->bistableRelayClosed(0));

    route(OpeningCoilOutputs, level, cmdUpdateDc);
    const auto opening = ramp(update, c.sign * 10, c.sign * 2, c.sign * 40);
    ASSERT_TRUE(opening);
    EXPECT_DOUBLE_EQ(opening->level, c.sign * 18);
    events = inputEvents();
    ASSERT_EQ(events.size(), 2u) << device->trace().dump();
    EXPECT_EQ(events[1].Tick, opening->tick + 150u);
    EXPECT_EQ(events[1].After, 0);
    EXPECT_EQ(events[1].Snapshot.Dc.Word[0], voltsDc(c.sign * 18));
    EXPECT_FALSE(device->bistableRelayClosed(0));
}

INSTANTIATE_TEST_SUITE_P(BistableRelay, BistableDcRun,
                         ::testing::Values(OpeningCase{"Polarized", true, -1}, OpeningCase{"NotPolarized", false, 1},
                                           OpeningCase{"NotPolarizedOnNegativeLevels", false, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A positive voltage on the opening coil of a polarized relay pushes the
// armature the way it already lies: the contact stays closed.
TEST_F(BistableRelayOnTestSet, APositiveVoltageNeverOpensAPolarizedRelay)
{
    bootWith(bistable(true, true));
    EXPECT_EQ(device->inputs(), Input2);
    const auto level = [](uint8_t code, double v) { return dc(code, v); };
    start(cmdStartDc, level);
    route(OpeningCoilOutputs, level, cmdUpdateDc);
    EXPECT_FALSE(ramp([](double v) { return dc(cmdUpdateDc, v); }, 10, 2, 100));
    EXPECT_TRUE(device->bistableRelayClosed(0));
}

struct AcCase {
    const char* name;
    bool polarized;
    bool closes;
};

void PrintTo(const AcCase& c, std::ostream* os)
{
    *os << c.name;
}

class BistableAcRun : public BistableRelayOnTestSet, public ::testing::WithParamInterface<AcCase> {};

// On AC the stage level goes out as cmdSetAc and each step as cmdUpdateAc:
// a relay that is not polarized closes at 24 V rms; AC gives a polarized
// one no net pull.
TEST_P(BistableAcRun, ClosesAtItsRatingOnlyWhenNotPolarized)
{
    const AcCase& c = GetParam();
    bootWith(bistable(c.polarized));
    const auto level = [](uint8_t code, double v) { return ac(code, v); };
    start(cmdStartAc, level);
    send(ac(cmdSetAc, 10));
    liveMs(StepMs);
    const auto closing = ramp([](double v) { return ac(cmdUpdateAc, v); }, 12, 2, 100);
    EXPECT_EQ(device->bistableRelayClosed(0), c.closes);
    if (!c.closes) {
        EXPECT_FALSE(closing);
        return;
    }
    ASSERT_TRUE(closing);
    EXPECT_DOUBLE_EQ(closing->level, 24);
    const auto events = inputEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Tick, closing->tick + 200u);
    EXPECT_EQ(events[0].Snapshot.Ac.Amplitude[0], amplitudeCode(24, 300.0, 1.0, 1.0));
}

INSTANTIATE_TEST_SUITE_P(BistableRelay, BistableAcRun,
                         ::testing::Values(AcCase{"NotPolarized", false, true}, AcCase{"Polarized", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RoutingCase {
    const char* name;
    bool closed;
    uint8_t outputs;
};

void PrintTo(const RoutingCase& c, std::ostream* os)
{
    *os << c.name;
}

class BistableOtherCoil : public BistableRelayOnTestSet, public ::testing::WithParamInterface<RoutingCase> {};

// The voltage on a coil that would push the contact where it already is,
// or on no coil at all, moves nothing.
TEST_P(BistableOtherCoil, LeavesTheContactWhereItIs)
{
    const RoutingCase& c = GetParam();
    bootWith(bistable(false, c.closed));
    const auto level = [](uint8_t code, double v) { return dc(code, v); };
    start(cmdStartDc, level);
    route(c.outputs, level, cmdUpdateDc);
    EXPECT_FALSE(ramp([](double v) { return dc(cmdUpdateDc, v); }, 10, 10, 100));
    EXPECT_EQ(device->bistableRelayClosed(0), c.closed);
}

INSTANTIATE_TEST_SUITE_P(BistableRelay, BistableOtherCoil,
                         ::testing::Values(RoutingCase{"OpenOnTheOpeningCoil", false, OpeningCoilOutputs},
                                           RoutingCase{"ClosedOnTheClosingCoil", true, ClosingCoilOutputs},
                                           RoutingCase{"OpenOnOneOutputOfTheClosingCoil", false, 0x01},
                                           RoutingCase{"ClosedOnNoCoil", true, 0x00}),
                         [](const auto& info) { return std::string(info.param.name); });

// A level at the rating that is taken back before the delay runs out moves
// nothing; the coil routed away in that time likewise.
TEST_F(BistableRelayOnTestSet, APullShorterThanTheDelayMovesNothing)
{
    bootWith(bistable(false));
    const auto level = [](uint8_t code, double v) { return dc(code, v); };
    start(cmdStartDc, level);
    send(dc(cmdUpdateDc, 30));
    liveMs(15);
    send(dc(cmdUpdateDc, 20));
    liveMs(StepMs);
    send(dc(cmdUpdateDc, 30));
    liveMs(15);
    send({cmdSetDOut, 0x00});
    liveMs(StepMs);
    EXPECT_TRUE(inputEvents().empty());
    EXPECT_FALSE(device->bistableRelayClosed(0));
    // Routed back while the voltage stands: the delay counts from there.
    const uint32_t routed = device->deviceTick();
    send({cmdSetDOut, ClosingCoilOutputs});
    liveMs(StepMs);
    const auto events = inputEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Tick, routed + 200u);
}

// The contact is held mechanically: it stays closed through the stop, a
// new run at 0 V with the closing coil still routed, and the test set
// switched off and on again.
TEST_F(BistableRelayOnTestSet, TheLatchedPositionOutlastsTheRunAndThePower)
{
    bootWith(bistable(false));
    const auto level = [](uint8_t code, double v) { return dc(code, v); };
    start(cmdStartDc, level);
    ASSERT_TRUE(ramp([](double v) { return dc(cmdUpdateDc, v); }, 10, 2, 40));
    send({cmdStop});
    liveMs(500);
    EXPECT_TRUE(device->bistableRelayClosed(0));
    EXPECT_EQ(device->inputs(), Input2);
    send(dc(cmdStartDc, 0));
    liveMs(500);
    send({cmdStop});
    device->switchOff();
    advanceMs(1000);
    device->switchOn();
    EXPECT_TRUE(device->bistableRelayClosed(0));
    EXPECT_EQ(device->inputs(), Input2);
    EXPECT_EQ(inputEvents().size(), 1u);
    EXPECT_EQ(ask({cmdQueryDIn}), (Bytes{msgDInState, Input2}));
}

// Both coils live (outputs 1 to 4 on): where both pull, their forces cancel
// and the contact stays, with no flood of input events; where only the coil
// that moves it pulls, it moves.
TEST_F(BistableRelayOnTestSet, BothCoilsPulledHoldTheContact)
{
    bootWith(bistable(false, true));
    send({cmdSelectWatchedDIn, 0x02});
    send({cmdSetDOut, ClosingCoilOutputs | OpeningCoilOutputs});
    send(dc(cmdStartDc, 30));
    liveMs(1000);
    EXPECT_TRUE(inputEvents().empty());
    EXPECT_TRUE(device->bistableRelayClosed(0));
    const uint32_t lowered = device->deviceTick();
    send(dc(cmdUpdateDc, 20));
    liveMs(StepMs);
    const auto events = inputEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(double(events[0].Tick), double(lowered + 150u), 1.0);
    EXPECT_FALSE(device->bistableRelayClosed(0));
}
