#include "SimulatorFixture.h"

#include "support/ParamNames.h"

#include <array>
#include <cmath>

// Complex-mode programs on the test set: regimes played one after another
// for their ticks, cut by the inputs of their stop masks, with every tick
// counted from the program's start.

namespace {

// One regime record as the host writes it: type, duration, stop mask, payload.
Bytes regime(uint8_t type, uint32_t ticks, uint8_t stopMask, const Bytes& payload)
{
    return cat({{type}, u32le(ticks), {stopMask}, payload});
}

Bytes acRegime(uint32_t ticks, uint8_t stopMask, uint32_t uAmp)
{
    return regime(0x55, ticks, stopMask, acBlock(uAmp));
}

Bytes dcRegime(uint32_t ticks, uint8_t stopMask, uint16_t u, uint16_t i = 0x8000)
{
    return regime(0x5A, ticks, stopMask, cat({u16le(u), u16le(i)}));
}

Bytes programOf(const std::vector<Bytes>& regimes)
{
    Bytes out{cmdLoadProgram};
    for (const Bytes& r : regimes)
        out.insert(out.end(), r.begin(), r.end());
    out.push_back(cmdProgramEnd);
    return out;
}

Bytes outputBlock(const std::array<uint32_t, 6>& words)
{
    TOutputBlock b;
    for (int i = 0; i < 6; ++i)
        b.setWord(i, words[size_t(i)]);
    return toBytes(b.bytes());
}

constexpr uint32_t Hz50 = 21474836;
constexpr uint32_t Hz60 = 25769803;

class ProgramPlayback : public SimulatorTest {
protected:
    // An AC regime of 0.5 s, then a DC regime of 1 s that input 1 ends early.
    Bytes program() const
    {
        return programOf({acRegime(5000, 0x00, 0x40000000), dcRegime(10000, 0x01, 0x6000)});
    }

    void loadAndStart(const Bytes& program)
    {
        ASSERT_EQ(ask(program), (Bytes{msgGenerationState, 7}));
        ASSERT_EQ(ask({cmdStartProgram}), Bytes{msgProgramStarted});
    }

    // The length the end report gives, waiting for it as the host does.
    uint32_t reportedLength(uint8_t type = msgRunEnded)
    {
        ByteTrace::Message end = messages(type).empty() ? waitForMessage(type, 5000) : messages(type).back();
        if (end.bytes.size() != 5) {
            ADD_FAILURE() << "no end report";
            return UINT32_MAX;
        }
        return getU32(end.bytes.data() + 1);
    }
};

} // namespace

TEST_F(ProgramPlayback, RunsEachRegimeForItsDurationAndReportsTheEnd)
{
    loadAndStart(program());
    EXPECT_EQ(device->loadedRegimeCount(), 2u);
    advanceMs(100);
    EXPECT_NEAR(device->measure(Quantity::VoltageAc), 75.0, 1e-6);
    liveMs(500);
    EXPECT_EQ(device->measure(Quantity::VoltageAc), 0.0);
    EXPECT_GT(device->measure(Quantity::VoltageDc), 0.0);
    const ByteTrace::Message end = waitForMessage(msgRunEnded, 2000);
    EXPECT_EQ(end.bytes, cat({{msgRunEnded}, u32le(15000)}));
    EXPECT_EQ(end.tick, 15000u);
    // It stays loaded and plays again.
    EXPECT_EQ(device->generationState(), 7);
    EXPECT_EQ(ask({cmdStartProgram}), Bytes{msgProgramStarted});
}

// ---------------------------------------------------------------- stop masks

struct CutCase {
    const char* name;
    int input;        // 1..8
    bool falling;     // the input was on before the start and goes off
    uint32_t atTick;  // from the program's start
    uint8_t maskAc;   // of the first regime (ticks 0..5000)
    uint8_t maskDc;   // of the second (5000..15000 when nothing cuts)
    uint32_t length;  // the run as the end report gives it
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class StopMaskCut : public ProgramPlayback, public ::testing::WithParamInterface<CutCase> {};

TEST_P(StopMaskCut, OnlyAnInputOfTheMaskEndsTheRegimeAndTheRunCountsOn)
{
    const CutCase& k = GetParam();
    if (k.falling)
        device->setDiscreteInput(k.input, true);
    loadAndStart(programOf({acRegime(5000, k.maskAc, 0x40000000), dcRegime(10000, k.maskDc, 0x6000)}));
    advanceToTick(k.atTick);
    device->setDiscreteInput(k.input, !k.falling);

    // The event's tick counts from the program's start, whichever regime plays.
    const auto events = inputEvents();
    ASSERT_EQ(events.size(), k.falling ? 2u : 1u);
    EXPECT_EQ(events.back().Tick, k.atTick);
    EXPECT_EQ(events.back().After ^ events.back().Before, 1u << (k.input - 1));

    if (k.atTick < 5000 && k.length < 15000) { // the DC regime begins at the cut and plays its whole length
        advanceToTick(k.atTick + 1);
        EXPECT_EQ(device->outputNow().Dc.Word[0], 0x6000);
        advanceToTick(k.length - 1);
        EXPECT_EQ(device->outputNow().Dc.Word[0], 0x6000);
    }
    EXPECT_EQ(reportedLength(), k.length);
    EXPECT_EQ(device->generationState(), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StopMaskCut,
    ::testing::Values(CutCase{"Input1CutsTheFirstRegime", 1, false, 2000, 0x01, 0x00, 12000},
                      CutCase{"FallingInputCutsToo", 1, true, 2000, 0x01, 0x00, 12000},
                      CutCase{"InputOutsideTheMaskLeavesItRunning", 2, false, 2000, 0x01, 0x02, 15000},
                      CutCase{"Input8IsBit7", 8, false, 2000, 0x80, 0x00, 12000},
                      CutCase{"SecondRegimeCutEndsTheRun", 1, false, 7000, 0x00, 0x01, 7000},
                      CutCase{"MaskOfSeveralInputsWithoutThisOne", 3, false, 7000, 0x04, 0x0B, 15000},
                      CutCase{"MaskOfSeveralInputsWithThisOne", 4, false, 7000, 0x00, 0x0B, 7000},
                      // On the tick where one regime hands over, the change
                      // ends neither: the first ends there anyway, the second
                      // has only begun (as the host's replay draws it).
                      CutCase{"ChangeAtTheHandOverCutsNeither", 1, false, 5000, 0x01, 0x01, 15000}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return paramName(info.param.name); });

// ---------------------------------------------------------------- empty regimes

struct EmptyRegimeCase {
    const char* name;
    std::vector<uint32_t> ticks; // per AC regime; its amplitude word is 0x10000000 x (its index + 1)
};

void PrintTo(const EmptyRegimeCase& c, std::ostream* os)
{
    *os << c.name;
}

class EmptyRegimes : public ProgramPlayback, public ::testing::WithParamInterface<EmptyRegimeCase> {};

TEST_P(EmptyRegimes, AreSkippedAndTheOthersPlayBackToBack)
{
    const EmptyRegimeCase& k = GetParam();
    std::vector<Bytes> regimes;
    for (size_t i = 0; i < k.ticks.size(); ++i)
        regimes.push_back(acRegime(k.ticks[i], 0xFF, uint32_t(0x10000000 * (i + 1))));
    loadAndStart(programOf(regimes));

    uint32_t start = 0;
    for (size_t i = 0; i < k.ticks.size(); ++i) {
        if (k.ticks[i] == 0)
            continue;
        SCOPED_TRACE("regime " + std::to_string(i));
        for (uint32_t tick : {start, start + k.ticks[i] - 1}) {
            advanceToTick(tick);
            EXPECT_EQ(device->outputNow().Ac.Amplitude[0], 0x10000000 * (i + 1)) << "tick " << tick;
        }
        start += k.ticks[i];
    }
    EXPECT_EQ(reportedLength(), start);
    EXPECT_EQ(messages(msgRunEnded).back().tick, start);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, EmptyRegimes,
    ::testing::Values(EmptyRegimeCase{"AtTheStart", {0, 1000, 2000}}, EmptyRegimeCase{"InTheMiddle", {1000, 0, 0, 2000}},
                      EmptyRegimeCase{"AtTheEnd", {1000, 2000, 0}}),
    [](const ::testing::TestParamInfo<EmptyRegimeCase>& info) { return paramName(info.param.name); });

// Nothing to play: the run starts and ends on the same tick, and the program
// stays loaded.
TEST_F(ProgramPlayback, ProgramOfOnlyEmptyRegimesEndsAtOnce)
{
    for (const Bytes& program : {programOf({acRegime(0, 0x01, 0x40000000), dcRegime(0, 0x00, 0x6000)}), programOf({})}) {
        ASSERT_EQ(ask(program), (Bytes{msgGenerationState, 7}));
        EXPECT_EQ(ask({cmdStartProgram}), cat({{msgProgramStarted, msgRunEnded}, u32le(0)}));
        EXPECT_FALSE(device->outputRunning());
        EXPECT_EQ(device->generationState(), 7);
        EXPECT_EQ(ask({cmdStartProgram}), cat({{msgProgramStarted, msgRunEnded}, u32le(0)}));
    }
}

// ---------------------------------------------------------------- ramps and samples

struct WordsAt {
    uint32_t tick; // from the program's start
    std::array<uint32_t, 6> ac;
};

// After 100 ticks of DC, an AC ramp of 2000 ticks: the U amplitude up and the
// I amplitude down by 0x01000000 in 1000 ticks, the I phase turned back
// through 0 as fast, the U frequency from 50 to 60 Hz in 500 ticks; the I
// frequency differs at the end but its mask bit is clear, so it holds.
TEST_F(ProgramPlayback, AcRampRegimeMovesEachMaskedWordAtItsRateThenHolds)
{
    const uint32_t rate = 671088640; // 0x01000000 in 1000 ticks
    const Bytes ramp = cat({{0x1B},
                            outputBlock({0x10000000, 0x11000000, 0, 0, Hz50, Hz50}),
                            outputBlock({0x11000000, 0x10000000, 0, 0xFF000000, Hz60, 0}),
                            outputBlock({rate, rate, 0, uint32_t(-int64_t(rate)), 343597360, 1000})});
    loadAndStart(programOf({dcRegime(100, 0, 0x7000), regime(0xA3, 2000, 0, ramp)}));

    const WordsAt table[] = {
        {100, {0x10000000, 0x11000000, 0, 0, Hz50, Hz50}},
        {350, {0x10400000, 0x10C00000, 0, 0xFFC00000, 23622319, Hz50}},
        {600, {0x10800000, 0x10800000, 0, 0xFF800000, Hz60, Hz50}},
        {1099, {0x10FFBE76, 0x1000418A, 0, 0xFF00418A, Hz60, Hz50}},
        {1100, {0x11000000, 0x10000000, 0, 0xFF000000, Hz60, Hz50}},
        {2099, {0x11000000, 0x10000000, 0, 0xFF000000, Hz60, Hz50}},
    };
    for (const WordsAt& row : table) {
        advanceToTick(row.tick);
        const TOutputSnapshot now = device->outputNow();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(now.Ac.word(i), row.ac[size_t(i)]) << "word " << i << " at tick " << row.tick;
        EXPECT_EQ(now.Dc.Word[0], 0x8000) << "the DC regime is over";
        EXPECT_NEAR(device->measure(Quantity::VoltageAc), row.ac[0] * 300.0 / 4294967295.0, 1e-6);
    }
    EXPECT_EQ(reportedLength(), 2100u);
}

// A DC ramp of 1500 ticks after 100 ticks of AC: U from 0 V up by 256 codes
// in 1000 ticks; I has a rate but its mask bit is clear, so it holds.
TEST_F(ProgramPlayback, DcRampRegimeMovesItsMaskedChannelAtItsRateThenHolds)
{
    const Bytes ramp = cat({{0x40}, u16le(0x8000), u16le(0x9000), u16le(0x7F00), u16le(0xA000), u16le(20480), u16le(20480)});
    loadAndStart(programOf({acRegime(100, 0, 0x40000000), regime(0x3A, 1500, 0, ramp)}));

    const std::pair<uint32_t, uint16_t> table[] = {{100, 0x8000}, {101, 0x8000}, {104, 0x7FFF}, {350, 0x7FC0},
                                                   {1099, 0x7F01}, {1100, 0x7F00}, {1599, 0x7F00}};
    for (const auto& [tick, u] : table) {
        advanceToTick(tick);
        const TOutputSnapshot now = device->outputNow();
        EXPECT_EQ(now.Dc.Word[0], u) << "tick " << tick;
        EXPECT_EQ(now.Dc.Word[1], 0x9000) << "tick " << tick;
        EXPECT_EQ(now.Ac.Amplitude[0], 0u) << "the AC regime is over";
    }
    EXPECT_NEAR(device->measure(Quantity::VoltageDc), 256 * 300.0 * std::sqrt(2.0) / 32768.0, 1e-9);
    EXPECT_EQ(reportedLength(), 1600u);
}

// A sampled regime between two AC regimes: its pair k is out at its tick k,
// counted from the regime's own first tick.
TEST_F(ProgramPlayback, SampledRegimePlaysOnePairPerTickFromItsFirstTick)
{
    Bytes samples;
    for (uint16_t k = 0; k < 100; ++k)
        samples = cat({samples, u16le(uint16_t(30000 + k)), u16le(uint16_t(40000 - k))});
    loadAndStart(programOf({acRegime(50, 0, 0x40000000), regime(0xAA, 100, 0, samples), acRegime(30, 0, 0x20000000)}));

    for (uint16_t k : {0, 1, 57, 99}) {
        advanceToTick(50u + k);
        EXPECT_EQ(device->outputNow().Dc.Word[0], 30000 + k) << "pair " << k;
        EXPECT_EQ(device->outputNow().Dc.Word[1], 40000 - k) << "pair " << k;
    }
    advanceToTick(150);
    EXPECT_EQ(device->outputNow().Ac.Amplitude[0], 0x20000000u);
    EXPECT_EQ(reportedLength(), 180u);
}

// ---------------------------------------------------------------- relays

// An over-voltage relay on input 2 (100 V, 30 ms to operate, 10 ms to
// reset): the regime below pick-up plays through, the regime above it ends
// when the relay operates, and the DC regime after it plays its whole
// length (its mask does not name input 2, so the reset does not cut it).
TEST_F(ProgramPlayback, RelayOnTheMaskedInputCutsTheRegimeThatOperatesIt)
{
    RelaySettings r;
    r.kind = RelayKind::OverVoltage;
    r.input = 2;
    r.pickUp = 100;
    r.dropOut = 95;
    r.operateMs = 30;
    r.resetMs = 10;
    device->setRelays({r});
    loadAndStart(programOf({acRegime(2000, 0x02, 0x40000000),   // 75 V
                            acRegime(5000, 0x02, 0x80000000),   // 150 V
                            dcRegime(3000, 0x01, 0x6000)}));

    EXPECT_EQ(reportedLength(), 2000u + 300u + 3000u);
    const auto events = inputEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Tick, 2300u);
    EXPECT_EQ(events[0].After, 0x02);
    EXPECT_EQ(events[0].Snapshot.Ac.Amplitude[0], 0x80000000u);
    EXPECT_EQ(events[1].Tick, 2400u);
    EXPECT_EQ(events[1].After, 0x00);
    EXPECT_EQ(events[1].Snapshot.Dc.Word[0], 0x6000);
}

// ---------------------------------------------------------------- stray, unloaded, stopped

TEST_F(ProgramPlayback, StrayEndByteLoadsNothingAndDisturbsNothing)
{
    EXPECT_TRUE(ask({cmdProgramEnd}).empty());
    EXPECT_EQ(device->generationState(), 0);
    EXPECT_EQ(ask({cmdStartProgram}), Bytes{msgCommandRejected});

    loadAndStart(program());
    advanceToTick(1000);
    EXPECT_TRUE(ask({cmdProgramEnd}).empty());
    EXPECT_EQ(device->loadedRegimeCount(), 2u);
    EXPECT_EQ(reportedLength(), 15000u);
    EXPECT_TRUE(ask({cmdProgramEnd}).empty());
    EXPECT_EQ(ask({cmdStartProgram}), Bytes{msgProgramStarted});
}

TEST_F(ProgramPlayback, StopWhilePlayingReportsThePlayedTicksAndUnloads)
{
    loadAndStart(program());
    advanceToTick(7000); // in the second regime
    EXPECT_EQ(ask({cmdStop}), cat({{msgStopped}, u32le(7000)}));
    EXPECT_FALSE(device->outputRunning());
    EXPECT_EQ(device->generationState(), 0);
    EXPECT_EQ(device->loadedRegimeCount(), 0u);
    EXPECT_EQ(device->measure(Quantity::VoltageDc), 0.0);
    EXPECT_EQ(ask({cmdStartProgram}), Bytes{msgCommandRejected});
    advanceMs(2000);
    EXPECT_TRUE(messages(msgRunEnded).empty());
}

// ---------------------------------------------------------------- capacity

namespace {

// A program of exactly total bytes on the wire, code and end byte included:
// one sampled regime, with up to three DC ramps (19 bytes each) to reach
// any size.
Bytes programOfSize(size_t total)
{
    std::vector<Bytes> regimes;
    size_t left = total - 2;
    while ((left - 6) % 4 != 0) {
        regimes.push_back(regime(0x3A, 10, 0, Bytes(13, 0)));
        left -= 19;
    }
    regimes.push_back(regime(0xAA, uint32_t((left - 6) / 4), 0, Bytes(left - 6, 0x80)));
    return programOf(regimes);
}

class ProgramCapacity : public ProgramPlayback {
protected:
    void SetUp() override
    {
        SimulatorConfig c;
        c.uploadMemoryBytes = 1024;
        boot(c);
    }
};

} // namespace

TEST_F(ProgramCapacity, ProgramThatFillsTheMemoryLoads)
{
    for (size_t total : {size_t(1021), size_t(1022), size_t(1023), size_t(1024)}) {
        const Bytes program = programOfSize(total);
        ASSERT_EQ(program.size(), total);
        EXPECT_EQ(ask(program), (Bytes{msgGenerationState, 7})) << total << " bytes";
    }
}

// One byte more is refused whole: nothing stays loaded (not even the
// program before it), the end byte is taken as a stray one, and the test set
// goes on answering.
TEST_F(ProgramCapacity, LongerProgramIsRefusedAndNothingIsLoaded)
{
    for (size_t total : {size_t(1025), size_t(1026), size_t(1027), size_t(1028), size_t(5000)}) {
        SCOPED_TRACE(std::to_string(total) + " bytes");
        ASSERT_EQ(ask(program()), (Bytes{msgGenerationState, 7}));
        const Bytes program = programOfSize(total);
        ASSERT_EQ(program.size(), total);
        EXPECT_EQ(ask(program), Bytes{msgCommandRejected});
        EXPECT_EQ(device->loadedRegimeCount(), 0u);
        EXPECT_EQ(ask({cmdPoll}), (Bytes{msgStatus, 0}));
        EXPECT_EQ(ask({cmdStartProgram}), Bytes{msgCommandRejected});
    }
    EXPECT_EQ(ask(programOfSize(1024)), (Bytes{msgGenerationState, 7}));
}

TEST_F(ProgramCapacity, SampleArrayLongerThanTheMemoryIsRefusedToo)
{
    ASSERT_EQ(ask(program()), (Bytes{msgGenerationState, 7}));
    EXPECT_EQ(ask(cat({{cmdLoadSamples}, u32le(300), Bytes(1200, 0x80)})), Bytes{msgCommandRejected});
    EXPECT_EQ(device->loadedRegimeCount(), 0u);
    EXPECT_EQ(device->loadedSampleCount(), 0u);
    EXPECT_EQ(ask({cmdStartSamples}), Bytes{msgCommandRejected});
}
