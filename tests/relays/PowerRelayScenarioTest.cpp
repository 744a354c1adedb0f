// Whole power-direction runs: the real window against the virtual test
// set's power-direction relay on the virtual clock, asserting the commands
// that reach the test set and the results the grid shows.

#include "RelayGolden.h"
#include "RelayModuleScenario.h"

#include "common/Numbers.h"
#include "device/ProtocolTexts.h"
#include "relays/PowerRelayProtocol.h"
#include "relays/PowerRelayTexts.h"
#include "relays/TFormPowerRelay.h"

#include "support/LocaleGuard.h"
#include "support/RecordingDialogs.h"

#include "common/OutputCodes.h"

#include <QGroupBox>
#include <QLocale>
#include <QPushButton>

#include <cmath>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr double Pi = 3.14159265358979323846;
constexpr double Deg = Pi / 180.0;

// The number a cell shows before its unit, in the user's locale.
double leadingNumber(const QString& cell)
{
    QString digits;
    for (const QChar c : cell) {
        if (c.isDigit() || c == u'-' || c == QLocale().decimalPoint().front())
            digits += c;
        else
            break;
    }
    return QLocale().toDouble(digits);
}

} // namespace

class PowerRelayScenario : public RelayModuleScenario {
protected:
    void bootWith(SimulatorConfig config)
    {
        bootPower(config);
        ASSERT_FALSE(HasFatalFailure());
        settings();
        device->clearTrace();
    }

    void bootWith(const PowerDirectionRelaySettings& relay)
    {
        SimulatorConfig config;
        config.powerRelays = {relay};
        bootWith(config);
    }

    // 100 V, 5 A at 45°; ramps fast enough to keep a run short and slow
    // enough that the relay's 5 ms lag moves a reading by at most 0.005 V
    // or 0.025°.
    void settings()
    {
        TFormPowerRelay& w = *power;
        w.setWatchedInput(0);
        PowerRelaySettings& s = w.Power;
        s.Unom = 100.0;
        s.Inom = 5.0;
        s.fnom = 50.0;
        s.Phi = 45.0 * Deg;
        s.Phi_delta = 5.0 * Deg;
        s.Phi_min = 175.0 * Deg;
        s.Phi_max = 185.0 * Deg;
        s.Usr = 3.5;
        s.Isr = 0.175;
        s.Ssr = 17.5;
        s.Kvz = 0.9;
        s.kS = 4.0;
        s.Tsr = 0.005;
        s.Tvz = 0.01;
        s.Tper = 0.012;
        s.Levels[0] = 2.0;  // U1
        s.Levels[1] = 0.1;  // I1
        s.Levels[2] = 6.0;  // U2
        s.Levels[3] = 0.3;  // I2
        s.Levels[4] = 1.0;  // U3
        s.Levels[5] = 0.05; // I3
        s.dPhi = 5.0 * Deg;
        w.setPauseInterval(500);
        for (int stage = 0; stage < 9; ++stage)
            w.setStageTicked(stage, true);
    }

    QString cell(int col, int row) const
    {
        QTableWidgetItem* item = power->StringGridTests->item(row, col);
        return item ? item->text() : QString();
    }
    int rows() const { return power->StringGridTests->rowCount(); }
    std::string gridDump() const
    {
        std::string out;
        for (int r = 0; r < rows(); ++r)
            out += std::to_string(r) + ": " + cell(0, r).toStdString() + " | " + cell(1, r).toStdString() + "\n";
        return out;
    }

    std::vector<Bytes> payloads(uint8_t code) const
    {
        std::vector<Bytes> out;
        for (const auto& cmd : device->trace().commandsWithCode(code))
            out.emplace_back(cmd.bytes().begin() + 1, cmd.bytes().end());
        return out;
    }

};

// Nothing operates: every step reports so, a pick-up without operation
// skips its reset, the voltage channel goes off and back for steps 1, 11
// and 13 with a second between the result and its return, and the output
// ends with cmdStop.
TEST_F(PowerRelayScenario, RelayThatNeverOperates)
{
    bootWith(SimulatorConfig{});
    ASSERT_FALSE(HasFatalFailure());

    power->BitBtnStartClick();
    runFor(300000);

    EXPECT_EQ(int(state.GenerationState), genIdle) << gridDump();
    EXPECT_TRUE(hosts.boxes.empty()) << hosts.boxes.front().toStdString();
    EXPECT_EQ(power->BitBtnStart->text(), sharedTexts().Start);
    EXPECT_TRUE(power->GroupBoxParam->isEnabled());

    const PowerRelayTexts& t = powerRelayTexts();
    const std::vector<std::pair<QString, QString>> expected{
        {t.SamochodU, t.None}, {t.SamochodI, t.None}, {t.Phi1, t.DontWork},  {t.UsrInom, t.DontWork},
        {t.IsrUnom, t.DontWork}, {t.Ssr, t.DontWork}, {t.Tsr, t.DontWork},   {t.Tvz, t.DontWork},
        {t.Tper, t.DontWork},  {t.Sobr, t.DontWork}};
    ASSERT_EQ(rows(), int(expected.size()) + 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(cell(0, int(i) + 1), expected[i].first) << i;
        EXPECT_EQ(cell(1, int(i) + 1), expected[i].second) << i;
    }

    // Off and on again three times. In the timed steps 11 and 13 the time
    // counts from the answer that the channel is off; 10 s without a change
    // end the step, the channel comes back a second later, and the next
    // command follows a second after the answer to that.
    EXPECT_EQ(payloads(cmdChannelSwitch),
              (std::vector<Bytes>{{0x10}, {0x00}, {0x10}, {0x00}, {0x10}, {0x00}}));
    const auto switches = device->trace().commandsWithCode(cmdChannelSwitch);
    const auto answers = device->trace().messagesOfType(msgChannelSwitched);
    ASSERT_EQ(answers.size(), 6u);
    ASSERT_EQ(switches.size(), 6u);
    const auto commands = device->trace().commands();
    for (size_t k = 1; k < 6; k += 2) {
        if (k > 1) {
            const uint64_t waited = switches[k].timeUs - answers[k - 1].timeUs;
            EXPECT_GE(waited, 11000000u) << k;
            EXPECT_LT(waited, 11100000u) << k;
        }
        for (const auto& c : commands) {
            if (c.timeUs <= answers[k].timeUs || c.code() == cmdKeepAlive || c.code() == cmdPoll)
                continue;
            EXPECT_EQ(c.code(), k == 5 ? cmdStop : cmdSetAc) << k;
            EXPECT_GE(c.timeUs - answers[k].timeUs, 1000000u) << k;
            EXPECT_LT(c.timeUs - answers[k].timeUs, 1100000u) << k;
            break;
        }
    }
    EXPECT_EQ(device->trace().commandsWithCode(cmdStop).size(), 1u);
    // Four hardware ramps: self-operation twice, one zone turn, the two
    // pick-ups and the power; their resets never ran.
    EXPECT_EQ(device->trace().commandsWithCode(cmdRampAc).size(), 6u);
}

// The relay of maximum sensitivity at 45° with its 176° zone: the zone and
// its centre within 0.1°, the pick-ups and returns at the relay's
// thresholds, and the three times to the tick; a +2° correction of the
// current's phase gives the same results.
class PowerRelayZoneRun : public PowerRelayScenario, public ::testing::WithParamInterface<double> {};

TEST_P(PowerRelayZoneRun, MeasuresTheRelay)
{
    const LocaleGuard russian{QLocale(QLocale::Russian, QLocale::Russia)};
    SimulatorConfig config;
    config.powerRelays = {zoneRelay()};
    config.calibration.PhaseCorrectionCode[0] = int32_t(std::lround(-1.5 / 180.0 * TwoPow31));
    config.calibration.PhaseCorrectionCode[1] = int32_t(std::lround(GetParam() / 180.0 * TwoPow31));
    bootWith(config);
    ASSERT_FALSE(HasFatalFailure());

    power->BitBtnStartClick();
    runFor(300000);

    ASSERT_EQ(int(state.GenerationState), genIdle) << gridDump();
    EXPECT_TRUE(hosts.boxes.empty()) << hosts.boxes.front().toStdString();
    const PowerRelayTexts& t = powerRelayTexts();
    ASSERT_EQ(rows(), 22) << gridDump();
    EXPECT_EQ(cell(1, 1), t.None);
    EXPECT_EQ(cell(1, 2), t.None);
    EXPECT_EQ(cell(0, 5), t.Zone);
    EXPECT_NEAR(leadingNumber(cell(1, 5)), 176.0, 0.1) << cell(1, 5).toStdString();
    EXPECT_EQ(cell(0, 6), t.Phi_mcz_rez);
    EXPECT_NEAR(leadingNumber(cell(1, 6)), 45.0, 0.1) << cell(1, 6).toStdString();
    EXPECT_NEAR(power->Results.PhiMch, 45.0 * Deg, 0.1 * Deg);

    const double s0 = zoneRelay().pickUpPower;
    EXPECT_EQ(cell(0, 7), t.UsrInom);
    // The output moves on while the relay's delay runs: 5 ms at 1 V/s up,
    // 8 ms down.
    EXPECT_NEAR(leadingNumber(cell(1, 7)), s0 / 5.0 + 0.005, 0.01) << cell(1, 7).toStdString();
    EXPECT_NEAR(leadingNumber(cell(1, 8)), 0.9 * s0 / 5.0 - 0.008, 0.01) << cell(1, 8).toStdString();
    EXPECT_EQ(cell(0, 12), t.IsrUnom);
    EXPECT_NEAR(leadingNumber(cell(1, 12)), s0 / 100.0, 0.001) << cell(1, 12).toStdString();
    EXPECT_EQ(cell(0, 15), t.Ssr);
    EXPECT_NEAR(leadingNumber(cell(1, 15)), s0, 0.1) << cell(1, 15).toStdString();
    EXPECT_EQ(cell(0, 17), power->caption(QStringLiteral("LabeledEditKvz")));
    EXPECT_NEAR(leadingNumber(cell(1, 17)), 0.9, 0.01) << cell(1, 17).toStdString();

    // The times: the relay's delays to the tick, from the confirmation.
    EXPECT_EQ(cell(0, 18), t.Tsr);
    EXPECT_EQ(cell(1, 18), FormatFixed(0.005, 5, 3) + QStringLiteral(" c"));
    EXPECT_EQ(cell(0, 19), t.Tvz);
    EXPECT_EQ(cell(1, 19), FormatFixed(0.008, 6, 4) + QStringLiteral(" c (") + FormatFixed(-20.0, 5, 2) + "%)");
    EXPECT_EQ(cell(0, 20), t.Tper);
    EXPECT_EQ(cell(1, 20), FormatFixed(0.012, 5, 3) + QStringLiteral(" c"));
    EXPECT_EQ(cell(0, 21), t.Sobr);
    EXPECT_EQ(cell(1, 21), t.DontWork);

    // The protocol of the whole run, as the engineer would print it.
    if (GetParam() == 0.0) {
        PowerRelayProtocolInput in = powerRelayProtocolInput(*power, QDateTime(QDate(2026, 12, 13), QTime(10, 30)));
        in.appTitle = QStringLiteral("Kelvary");
        expectGolden(buildPowerRelayProtocol(in, sharedTexts()), "power-relay-run.golden.rtf");
    }
}

// A faulty relay shows: one that operates on the voltage alone reports the
// voltage of its self-operation, one that closes its contact briefly when
// the voltage is dropped under reverse power reports the operation.
TEST_F(PowerRelayScenario, FaultyRelaysAreReported)
{
    PowerDirectionRelaySettings relay = zoneRelay();
    relay.selfOperationVoltage = 4.0;
    bootWith(relay);
    ASSERT_FALSE(HasFatalFailure());
    for (int stage = 0; stage < 9; ++stage)
        power->setStageTicked(stage, stage == 0);
    power->BitBtnStartClick();
    runFor(20000);
    ASSERT_EQ(int(state.GenerationState), genIdle) << gridDump();
    ASSERT_EQ(rows(), 2) << gridDump();
    EXPECT_EQ(cell(0, 1), powerRelayTexts().SamochodU);
    // Up at 0.8 V/s, 5 ms of delay.
    EXPECT_NEAR(leadingNumber(cell(1, 1)), 4.004, 0.006) << gridDump();
    EXPECT_TRUE(cell(1, 1).endsWith(QStringLiteral(" ") + sharedTexts().V)) << gridDump();
}

TEST_F(PowerRelayScenario, BriefOperationWhenTheReversePowerIsDropped)
{
    PowerDirectionRelaySettings relay = zoneRelay();
    relay.reverseDropPulseMs = 30.0;
    bootWith(relay);
    ASSERT_FALSE(HasFatalFailure());
    for (int stage = 0; stage < 9; ++stage)
        power->setStageTicked(stage, stage == 8);
    power->BitBtnStartClick();
    runFor(20000);
    ASSERT_EQ(int(state.GenerationState), genIdle) << gridDump();
    ASSERT_EQ(rows(), 2) << gridDump();
    EXPECT_EQ(cell(0, 1), powerRelayTexts().Sobr);
    EXPECT_EQ(cell(1, 1), powerRelayTexts().RelayWork);
    // The voltage came back a second after the result, and the output ended.
    EXPECT_EQ(payloads(cmdChannelSwitch), (std::vector<Bytes>{{0x10}, {0x00}}));
    EXPECT_EQ(device->channelSwitchState(), 0);
}

INSTANTIATE_TEST_SUITE_P(CurrentPhaseCorrection, PowerRelayZoneRun, ::testing::Values(0.0, 2.0));

// A test set that falls silent while the module waits between steps (its
// 10 s clock at rest) still ends the run by the life-sign rule.
TEST_F(PowerRelayScenario, SilentTestSetEndsTheRunWhileTheStepsRest)
{
    PowerDirectionRelaySettings relay = zoneRelay();
    bootWith(relay);
    ASSERT_FALSE(HasFatalFailure());
    for (int stage = 0; stage < 9; ++stage)
        power->setStageTicked(stage, stage == 6);

    power->BitBtnStartClick();
    runFor(1200); // the pre-state of step 10 is confirmed; the sequencer rests
    ASSERT_NE(int(state.GenerationState), genIdle);
    EXPECT_FALSE(run->generationClockRunning());
    // Its keep-alive came at most a second ago.
    device->setSilent(true);
    runFor(5900);
    EXPECT_NE(int(state.GenerationState), genIdle);
    runFor(1200);
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(hosts.panels[2], protocolTexts()->StopByTime);
    EXPECT_EQ(power->BitBtnStart->text(), sharedTexts().Start);
}

// The test set loses the echo of the first pre-state. The pre-state goes
// out again 150 ms later, and only its confirmation lets the step go on:
// the ramp starts about a second after the start, runs to its end without
// a level change cutting it off, and only then is its result written.
TEST_F(PowerRelayScenario, LostEchoOfTheFirstPreStateIsSentAgainBeforeTheRamp)
{
    bootWith(zoneRelay());
    ASSERT_FALSE(HasFatalFailure());
    for (int stage = 0; stage < 9; ++stage)
        power->setStageTicked(stage, stage == 0);
    device->withholdEchoes(1); // the start is answered by a state report, not by an echo
    power->BitBtnStartClick();
    runFor(20000);

    ASSERT_EQ(int(state.GenerationState), genIdle) << gridDump();
    ASSERT_EQ(rows(), 2) << gridDump();
    EXPECT_EQ(cell(0, 1), powerRelayTexts().SamochodU);
    EXPECT_EQ(cell(1, 1), powerRelayTexts().None);

    const auto trace = device->trace();
    const auto starts = trace.commandsWithCode(cmdStartAc);
    const auto ramps = trace.commandsWithCode(cmdRampAc);
    const auto sets = trace.commandsWithCode(cmdSetAc);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(ramps.size(), 1u);
    ASSERT_GE(sets.size(), 2u);
    // The pre-state twice, 150 ms apart, then the ramp after the pause.
    EXPECT_EQ(sets[1].bytes(), sets[0].bytes());
    EXPECT_EQ(sets[1].timeUs - sets[0].timeUs, 150000u);
    EXPECT_LT(ramps[0].timeUs - starts[0].timeUs, 2000000u);
    // The ramp of 4 V at 0.8 V/s ran its 5 s: its end was reported, and no
    // level reached the test set while it ran.
    uint64_t rampEnd = 0;
    for (const auto& m : trace.messagesOfType(msgRampProgress))
        if (m.timeUs > ramps[0].timeUs && m.bytes.back() == 0 && rampEnd == 0)
            rampEnd = m.timeUs;
    ASSERT_NE(rampEnd, 0u) << trace.dump();
    EXPECT_GE(rampEnd - ramps[0].timeUs, 5000000u);
    for (const auto& set : sets)
        EXPECT_FALSE(set.timeUs > ramps[0].timeUs && set.timeUs < rampEnd) << trace.dump();
    EXPECT_TRUE(hosts.boxes.empty());
}

// A later step's pre-state echo is lost: it is sent again and the run goes
// through that step and ends.
TEST_F(PowerRelayScenario, LostEchoOfALaterPreStateIsSentAgain)
{
    bootWith(zoneRelay());
    ASSERT_FALSE(HasFatalFailure());
    for (int stage = 0; stage < 9; ++stage)
        power->setStageTicked(stage, stage == 0 || stage == 3);
    // Step 0's pre-state and the zero output after its result are echoed,
    // step 4's pre-state is not.
    device->withholdEchoesAfter(2);
    power->BitBtnStartClick();
    runFor(60000);

    ASSERT_EQ(int(state.GenerationState), genIdle) << gridDump();
    const PowerRelayTexts& t = powerRelayTexts();
    ASSERT_GE(rows(), 4) << gridDump();
    EXPECT_EQ(cell(1, 1), t.None);
    EXPECT_EQ(cell(0, 2), t.UsrInom);
    EXPECT_NEAR(leadingNumber(cell(1, 2)), zoneRelay().pickUpPower / 5.0 + 0.005, 0.01) << gridDump();
    EXPECT_EQ(cell(0, 3), t.UvzInom);
    EXPECT_NEAR(leadingNumber(cell(1, 3)), 0.9 * zoneRelay().pickUpPower / 5.0 - 0.008, 0.01) << gridDump();
    // Step 4's pre-state (the third 0xFC) went out twice.
    const auto sets = device->trace().commandsWithCode(cmdSetAc);
    ASSERT_GE(sets.size(), 4u);
    EXPECT_EQ(sets[3].bytes(), sets[2].bytes());
    EXPECT_EQ(sets[3].timeUs - sets[2].timeUs, 150000u);
    EXPECT_TRUE(hosts.boxes.empty());
}

// A test set that answers its keep-alives but confirms nothing more: the
// repeats of the pre-state go unconfirmed, and 10 s after it the run ends
// with a message, without a result for the step that never ran.
TEST_F(PowerRelayScenario, PreStateNeverConfirmedEndsTheRunWithAMessage)
{
    RecordingDialogs dialogs;
    bootWith(zoneRelay());
    ASSERT_FALSE(HasFatalFailure());
    for (int stage = 0; stage < 9; ++stage)
        power->setStageTicked(stage, stage == 0 || stage == 3);
    device->withholdEchoesAfter(2, 1000000);
    power->BitBtnStartClick();
    runFor(60000);

    ASSERT_EQ(int(state.GenerationState), genIdle) << gridDump();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, powerRelayTexts().NoConfirmation);
    EXPECT_EQ(dialogs.boxes[0].parent, power.get());
    ASSERT_EQ(rows(), 3) << gridDump();
    EXPECT_EQ(cell(1, 1), powerRelayTexts().None);
    EXPECT_EQ(cell(1, 2), QString()) << gridDump();
    const auto trace = device->trace();
    EXPECT_EQ(trace.commandsWithCode(cmdRampAc).size(), 1u);
    const auto sets = trace.commandsWithCode(cmdSetAc);
    const auto stops = trace.commandsWithCode(cmdStop);
    ASSERT_GE(sets.size(), 3u);
    ASSERT_EQ(stops.size(), 1u);
    const uint64_t waited = stops[0].timeUs - sets[2].timeUs;
    EXPECT_GE(waited, 10000000u);
    EXPECT_LT(waited, 10100000u);
    EXPECT_EQ(power->BitBtnStart->text(), sharedTexts().Start);
}
