// The current-protection run against the virtual test set: what goes to the
// test set for each point, the trip time measured on the test set's clock,
// the band judgement, the not-operated rule and the re-send of a lost
// confirmation. The relay's contact is closed by hand at chosen moments.

#include "CurProRunRig.h"

#include "app/SharedTexts.h"
#include "common/Numbers.h"
#include "common/OutputCodes.h"
#include "common/OutputRecords.h"
#include "curpro/CurProBlocks.h"

#include <QProgressBar>
#include <QPushButton>

#include <cmath>
#include <numbers>

namespace {

constexpr int Definite = 5;
constexpr double Pi = std::numbers::pi;

TOutputBlock blockOf(const ByteTrace::Command& command)
{
    return TOutputBlock::decode(command.bytes().data() + 1);
}

uint32_t current(double amperes)
{
    return amplitudeCode(amperes, 40, 1, 1);
}

} // namespace

class CurProRun : public CurProRunRig {};

TEST_F(CurProRun, OnePointWithoutPreFaultStartsWithTheFaultAndTheTripStopsTheOutput)
{
    boot();
    window->Params.U = 57.7;
    window->Params.phi = -30.0 / 180 * Pi;
    characteristic(Definite, 1, 0.3, 2, 2.05, 0.1);
    ASSERT_EQ(window->TestPoints.size(), 1u);

    window->BitBtnStartClick();
    ASSERT_TRUE(runUntil([&] { return faultConfirmed(); }, 100));
    EXPECT_EQ(window->BitBtnStart->text(), sharedTexts().Stop);
    EXPECT_FALSE(window->PanelLeft->isEnabled());
    runFor(250);
    contact(true);
    ASSERT_TRUE(runUntil([&] { return idle(); }, 100));

    const ByteTrace trace = device->trace();
    // Start with the fault block, then the stop: no zero block, no pause.
    EXPECT_EQ(runCommands(trace), (std::vector<uint8_t>{cmdStartAc, cmdStop})) << trace.dump();
    const TOutputBlock fault = blockOf(trace.commandsWithCode(cmdStartAc).front());
    EXPECT_EQ(fault.Amplitude[0], amplitudeCode(57.7, 300, 1, 1));
    EXPECT_EQ(fault.Amplitude[1], current(2));
    // -30 degrees: a negative code kept as its two's complement.
    EXPECT_EQ(fault.Phase[0], uint32_t(int32_t(std::lround(-30.0 / 180 * 2147483648.0))));
    EXPECT_EQ(fault.Phase[1], 0u);
    EXPECT_EQ(fault.Frequency[0], frequencyCode(50, 1));
    EXPECT_EQ(fault.Frequency[1], frequencyCode(50, 1));

    // The fault started with the output, at device time 0.
    const uint32_t tripTick = trace.messagesOfType(msgDInEvent).front().tick;
    EXPECT_EQ(measured(1), FormatFixed(tripTick * 0.0001, 6, 4));
    EXPECT_EQ(window->ChartChar->measuredPointCount(), 1);
    EXPECT_EQ(window->BitBtnStart->text(), sharedTexts().Start);
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    EXPECT_TRUE(window->PanelLeft->isEnabled());
    EXPECT_TRUE(hosts.boxes.empty());
}

// Two points with a pre-fault state of 0.5 s: the switch to the fault is an
// increment that leaves the voltage's phase alone, the pause a set of the
// zero block, and the next point begins with an absolute set of the
// pre-fault block. Each trip is timed from its fault's confirmation.
TEST_F(CurProRun, PreFaultStateThenFaultByUpdateThenPauseAndNextPointBySet)
{
    boot();
    CurProParams& p = window->Params;
    p.U = 100;
    p.phi = -30.0 / 180 * Pi;
    p.Istart = 0.5;
    p.Tstart = 0.5;
    p.Pause = 1;
    characteristic(Definite, 1, 0.3, 2, 3.05, 1);
    ASSERT_EQ(window->TestPoints.size(), 2u);
    const uint32_t phi = phaseCodeRounded(p.phi);

    window->BitBtnStartClick();
    for (int point = 0; point < 2; ++point) {
        ASSERT_TRUE(runUntil([&] { return faultConfirmed(); }, 3000)) << point;
        runFor(200);
        contact(true);
        runFor(50);
        // The relay resets in the pause: not measured.
        contact(false);
        runFor(20);
    }
    ASSERT_TRUE(runUntil([&] { return idle(); }, 100));

    const ByteTrace trace = device->trace();
    EXPECT_EQ(runCommands(trace),
              (std::vector<uint8_t>{cmdStartAc, cmdUpdateHeader, cmdUpdateAc, cmdUpdateHeader, cmdSetAc,
                                    cmdUpdateHeader, cmdSetAc, cmdUpdateHeader, cmdUpdateAc, cmdStop}))
        << trace.dump();
    const auto starts = trace.commandsWithCode(cmdStartAc);
    const auto updates = trace.commandsWithCode(cmdUpdateAc);
    const auto sets = trace.commandsWithCode(cmdSetAc);

    const TOutputBlock preFault = blockOf(starts[0]);
    EXPECT_EQ(preFault.Amplitude[1], current(0.5));
    EXPECT_EQ(preFault.Phase[0], phi);
    for (int point = 0; point < 2; ++point) {
        const TOutputBlock fault = blockOf(updates[size_t(point)]);
        EXPECT_EQ(fault.Amplitude[0], amplitudeCode(100, 300, 1, 1));
        EXPECT_EQ(fault.Amplitude[1], current(2 + point));
        EXPECT_EQ(fault.Phase[0], 0u) << "no phase jump at the fault";
        EXPECT_EQ(fault.Phase[1], 0u);
    }
    const TOutputBlock pause = blockOf(sets[0]);
    EXPECT_EQ(pause.Amplitude[0], 0u);
    EXPECT_EQ(pause.Amplitude[1], 0u);
    EXPECT_EQ(pause.Frequency[0], frequencyCode(50, 1));
    EXPECT_EQ(blockOf(sets[1]).Phase[0], phi);
    EXPECT_EQ(blockOf(sets[1]).Amplitude[1], current(0.5));

    // The pre-fault time and the pause run from their confirmations.
    const auto echoes = trace.messagesOfType(msgAcUpdated);
    const auto setEchoes = trace.messagesOfType(msgAcSet);
    ASSERT_EQ(echoes.size(), 2u);
    ASSERT_EQ(setEchoes.size(), 2u);
    EXPECT_GE(updates[0].timeUs - trace.messagesOfType(msgGenerationState).front().timeUs, 500000u);
    EXPECT_GE(sets[1].timeUs - setEchoes[0].timeUs, 1000000u);
    EXPECT_GE(updates[1].timeUs - setEchoes[1].timeUs, 500000u);

    const auto trips = trace.messagesOfType(msgDInEvent);
    ASSERT_EQ(trips.size(), 4u);
    EXPECT_EQ(measured(1), FormatFixed((trips[0].tick - echoTime(echoes[0])) * 0.0001, 6, 4));
    EXPECT_EQ(measured(2), FormatFixed((trips[2].tick - echoTime(echoes[1])) * 0.0001, 6, 4));
    EXPECT_EQ(window->ChartChar->measuredPointCount(), 2);
    EXPECT_EQ(window->ProgressBarTest->value(), 0) << "the stopped output resets the bar";
}

// Tmax 0 waits a second for the trip; no trip ends the test with the
// warning once, and the remaining points are not run. A Pause of 0 (only a
// setup file can hold one) pauses a second too.
TEST_F(CurProRun, NoTripAtTheThirdOfFivePointsEndsTheTestWithOneWarning)
{
    boot();
    characteristic(Definite, 1, 0.3, 2, 6.05, 1);
    ASSERT_EQ(window->TestPoints.size(), 5u);
    window->Params.Tmax = 0;
    window->Params.Pause = 0;

    window->BitBtnStartClick();
    for (int point = 0; point < 2; ++point) {
        ASSERT_TRUE(runUntil([&] { return faultConfirmed(); }, 3000)) << point;
        runFor(100);
        contact(true);
        runFor(10);
        contact(false);
    }
    ASSERT_TRUE(runUntil([&] { return faultConfirmed(); }, 3000));
    ASSERT_TRUE(runUntil([&] { return idle(); }, 1200));

    const ByteTrace trace = device->trace();
    const auto sets = trace.messagesOfType(msgAcSet);
    const auto setCommands = trace.commandsWithCode(cmdSetAc);
    ASSERT_EQ(setCommands.size(), 4u); // two zero blocks, two next points
    EXPECT_GE(setCommands[1].timeUs - sets[0].timeUs, 1000000u);
    EXPECT_LT(setCommands[1].timeUs - sets[0].timeUs, 1010000u);
    const auto stop = trace.commandsWithCode(cmdStop);
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_GE(stop[0].timeUs - sets[3].timeUs, 1000000u);
    EXPECT_LT(stop[0].timeUs - sets[3].timeUs, 1010000u);

    EXPECT_FALSE(measured(1).isEmpty());
    EXPECT_FALSE(measured(2).isEmpty());
    for (int row = 3; row <= 5; ++row)
        EXPECT_TRUE(measured(row).isEmpty()) << row;
    EXPECT_EQ(hosts.boxes, (std::vector<QString>{sharedTexts().RelayDontWork}));
    EXPECT_EQ(window->BitBtnStart->text(), sharedTexts().Start);
    EXPECT_FALSE(state.RelayNotOperated);
}

// A time inside the band (its limits included) draws the point in the
// "off" colour of the settings window, one outside it in the "on" colour.
TEST_F(CurProRun, PointsAreJudgedAgainstTheBand)
{
    boot();
    ChartColors colors;
    colors.CurveSet = Qt::blue;
    colors.CurveResult = Qt::darkRed;
    colors.DInOn = Qt::magenta;
    colors.DInOff = Qt::cyan;
    window->ApplyChartColors(colors);
    characteristic(Definite, 1, 0.3, 2, 3.05, 1);
    ASSERT_EQ(window->TestPoints.size(), 2u);
    const CurProTestPoint band = window->TestPoints[0];
    ASSERT_LT(band.Tmin, 0.3);
    ASSERT_GT(band.Tmax, 0.3);

    window->BitBtnStartClick();
    const double after[2] = {0.3, band.Tmax + 0.001};
    for (int point = 0; point < 2; ++point) {
        ASSERT_TRUE(runUntil([&] { return faultConfirmed(); }, 3000)) << point;
        tripAfter(after[point]);
        runFor(10);
        contact(false);
    }
    ASSERT_TRUE(runUntil([&] { return idle(); }, 100));
    ASSERT_EQ(window->ChartChar->measuredPointCount(), 2);
    EXPECT_EQ(window->ChartChar->measuredPointColor(0), QColor(Qt::cyan));
    EXPECT_EQ(window->ChartChar->measuredPointColor(1), QColor(Qt::magenta));

    CurProTestPoint exact{2, 0.3, 0.315, 0.285};
    EXPECT_TRUE(insideBand(0.315, exact));
    EXPECT_TRUE(insideBand(0.285, exact));
    EXPECT_FALSE(insideBand(0.3151, exact));
    EXPECT_FALSE(insideBand(0.2849, exact));
}

// A confirmation lost on the link: the update goes again, with its header,
// after 150 ms, and the fault starts at the confirmation that comes.
TEST_F(CurProRun, ALostConfirmationIsResentWithItsHeaderAndTheFaultStartsAtItsEcho)
{
    boot();
    window->Params.Tstart = 0.2;
    characteristic(Definite, 1, 0.3, 2, 2.05, 0.1);

    window->BitBtnStartClick();
    ASSERT_TRUE(runUntil([&] { return window->TimerTstart->enabled(); }, 100));
    device->withholdEchoes(1);
    ASSERT_TRUE(runUntil([&] { return faultConfirmed(); }, 600));
    runFor(200);
    contact(true);
    ASSERT_TRUE(runUntil([&] { return idle(); }, 100));

    const ByteTrace trace = device->trace();
    EXPECT_EQ(runCommands(trace), (std::vector<uint8_t>{cmdStartAc, cmdUpdateHeader, cmdUpdateAc, cmdUpdateHeader,
                                                         cmdUpdateAc, cmdStop}))
        << trace.dump();
    const auto updates = trace.commandsWithCode(cmdUpdateAc);
    EXPECT_GE(updates[1].timeUs - updates[0].timeUs, 150000u);
    EXPECT_LT(updates[1].timeUs - updates[0].timeUs, 160000u);
    const auto echoes = trace.messagesOfType(msgAcUpdated);
    ASSERT_EQ(echoes.size(), 1u);
    // The first update took effect too; only its echo was lost, so the
    // fault is timed from the re-send's.
    EXPECT_EQ(window->FaultStartTick, echoTime(echoes[0]));
    EXPECT_EQ(measured(1), FormatFixed((trace.messagesOfType(msgDInEvent)[0].tick - echoTime(echoes[0])) * 0.0001, 6, 4));
}

// A slow first confirmation comes after the re-send, which the test set
// then confirms too: the fault started at the first one, and the second
// must not move it (the trip time would come out short).
TEST_F(CurProRun, ALateSecondConfirmationKeepsTheFaultStart)
{
    boot();
    window->Params.Tstart = 0.2;
    characteristic(Definite, 1, 0.3, 2, 2.05, 0.1);

    window->BitBtnStartClick();
    ASSERT_TRUE(runUntil([&] { return window->TimerTstart->enabled(); }, 100));
    device->setEchoDelayMs(200);
    ASSERT_TRUE(runUntil([&] { return faultConfirmed(); }, 600));
    runFor(300);
    contact(true);
    ASSERT_TRUE(runUntil([&] { return idle(); }, 400));

    const ByteTrace trace = device->trace();
    const auto echoes = trace.messagesOfType(msgAcUpdated);
    ASSERT_EQ(echoes.size(), 2u) << trace.dump();
    ASSERT_LT(echoTime(echoes[0]), echoTime(echoes[1]));
    EXPECT_EQ(window->FaultStartTick, echoTime(echoes[0]));
    EXPECT_EQ(measured(1), FormatFixed((trace.messagesOfType(msgDInEvent)[0].tick - echoTime(echoes[0])) * 0.0001, 6, 4));
}

// A change of the watched input in the pre-fault state is not a trip, also
// one reported while the fault's update is still on its way; the fault
// clears the inputs' times, and its first change after that is the trip.
TEST_F(CurProRun, AnInputChangeBeforeTheFaultIsConfirmedIsNotMeasured)
{
    boot();
    window->Params.Tstart = 0.3;
    characteristic(Definite, 1, 0.3, 2, 2.05, 0.1);

    window->BitBtnStartClick();
    ASSERT_TRUE(runUntil([&] { return window->TimerTstart->enabled(); }, 100));
    runFor(100);
    contact(true);
    runFor(10);
    contact(false);
    device->setEchoDelayMs(40);
    ASSERT_TRUE(runUntil([&] { return window->Phase == 1; }, 400));
    // Between the update and its echo.
    contact(true);
    ASSERT_TRUE(runUntil([&] { return faultConfirmed(); }, 100));
    runFor(10);
    EXPECT_TRUE(measured(1).isEmpty());
    EXPECT_EQ(state.GenerationState, genAc);
    tripAfter(0.25);
    contact(false);
    ASSERT_TRUE(runUntil([&] { return idle(); }, 100));
    const ByteTrace trace = device->trace();
    const uint32_t echo = echoTime(trace.messagesOfType(msgAcUpdated).front());
    const auto events = trace.messagesOfType(msgDInEvent);
    ASSERT_EQ(events.size(), 4u) << trace.dump();
    EXPECT_LT(events[2].tick, echo + 10) << "closed while the update was on its way";
    EXPECT_EQ(measured(1), FormatFixed((events[3].tick - echo) * 0.0001, 6, 4)) << trace.dump();
    EXPECT_EQ(window->ChartChar->measuredPointCount(), 1);
}

// The user's stop: the stop command, the controls back, no warning, and
// what was measured stays.
TEST_F(CurProRun, TheStartButtonStopsARunningTest)
{
    boot();
    characteristic(Definite, 1, 0.3, 2, 3.05, 1);
    window->BitBtnStartClick();
    ASSERT_TRUE(runUntil([&] { return faultConfirmed(); }, 100));
    runFor(100);
    contact(true);
    runFor(200);
    window->BitBtnStartClick();
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    ASSERT_TRUE(runUntil([&] { return idle(); }, 100));
    EXPECT_EQ(runCommands(device->trace()).back(), cmdStop);
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    EXPECT_TRUE(window->PanelLeft->isEnabled());
    EXPECT_FALSE(window->TimerTpauza->enabled());
    EXPECT_FALSE(measured(1).isEmpty());
    EXPECT_TRUE(hosts.boxes.empty());
}

// A start asking more current than the test set gives is refused with a
// message (a code would only saturate and run the point at another
// current); without points or a link nothing happens at all.
TEST_F(CurProRun, AStartBeyondTheTestSetIsRefused)
{
    boot();
    characteristic(Definite, 1, 0.3, 2, 20.05, 9);
    ASSERT_EQ(window->TestPoints.size(), 3u);
    state.FullScale[1] = 15;
    window->BitBtnStartClick();
    runFor(50);
    EXPECT_TRUE(runCommands(device->trace()).empty());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, window->CurrentBeyondTestSet.arg(QStringLiteral("20.000"), QStringLiteral("15.000")));
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    EXPECT_TRUE(window->PanelLeft->isEnabled());

    window->TestPoints.clear();
    window->BitBtnStartClick();
    state.LinkOpen = false;
    characteristic(Definite, 1, 0.3, 2, 3.05, 1);
    window->BitBtnStartClick();
    runFor(50);
    EXPECT_TRUE(runCommands(device->trace()).empty());
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

// The run's timer intervals: a second for a time of 0, never 0 ms (a timer
// of 0 ms would never end the state).
TEST(CurProRunTimes, IntervalsAndTripTimes)
{
    EXPECT_EQ(runIntervalMs(0), 1000u);
    EXPECT_EQ(runIntervalMs(0.5), 500u);
    EXPECT_EQ(runIntervalMs(0.0004), 1u);
    EXPECT_EQ(runIntervalMs(-1), 1000u);
    EXPECT_EQ(runIntervalMs(std::nan("")), 1000u);
    // 12345 ticks at TimeFactor 1; a clock that wrapped during the fault.
    EXPECT_DOUBLE_EQ(tripSeconds(12345, 0, 1), 1.2345);
    EXPECT_DOUBLE_EQ(tripSeconds(100, 0xFFFFFF00u, 1), 356 * 0.0001);
    EXPECT_DOUBLE_EQ(tripSeconds(20000, 10000, 1.01), 1.01);
}
