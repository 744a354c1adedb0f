// Whole hold-relay runs: the real window against the virtual test set's
// hold relay on the virtual clock, asserting the commands that reach the
// test set (routing, channel switch, protections) and the values the grid
// shows.

#include "RelayModuleScenario.h"

#include "common/Numbers.h"
#include "common/OutputCodes.h"
#include "device/ProtocolTexts.h"
#include "relays/CurrentBreakProtection.h"
#include "relays/TFormHoldRelay.h"

#include "support/RecordingDialogs.h"

#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

} // namespace

class HoldRelayScenario : public RelayModuleScenario {
protected:
    ~HoldRelayScenario() override
    {
        holdWindow.reset();
        deviceState().setProtectionCommand(TProtectionCommand{});
        CurrentBreakOffCount = 0;
        CurrentBreakPreset = false;
    }

    void bootWith(const HoldRelaySettings& relay)
    {
        bootHold(relay);
        ASSERT_FALSE(HasFatalFailure());
        device->clearTrace();
    }

    // The payloads (bytes after the code) of every command with this code
    // the test set received, in order.
    std::vector<Bytes> payloads(uint8_t code) const
    {
        std::vector<Bytes> out;
        for (const auto& cmd : device->trace().commandsWithCode(code))
            out.emplace_back(cmd.bytes().begin() + 1, cmd.bytes().end());
        return out;
    }

    // The codes of the run's own commands, without the link's traffic.
    std::vector<Bytes> runCommands() const
    {
        std::vector<Bytes> out;
        const ByteTrace trace = device->trace();
        for (const auto& cmd : trace.commands())
            if (cmd.code() != cmdKeepAlive && cmd.code() != cmdPoll)
                out.push_back(cmd.bytes());
        return out;
    }

    // The first level of a ramp on channel x (from `from` by `step`, signed)
    // at which the test set's output crosses the threshold: upwards for a
    // rising ramp (at or above), downwards for a falling one (below). The
    // DC codes' resolution decides on which side a level on the threshold
    // falls, so the expectation follows the codes.
    double crossing(int x, double from, double step, double threshold) const
    {
        const DeviceState& st = deviceState();
        for (int n = 0; n < 1000; ++n) {
            const double level = from + n * step;
            const double out = dcValue(dcWord(level, st.PeakValue[x], st.AmplitudeCoef[x]), st.PeakValue[x],
                                       st.AmplitudeCoef[x]);
            if (step > 0 ? out >= threshold : out < threshold)
                return level;
        }
        return -1.0;
    }
    QString value(int x, double from, double step, double threshold) const
    {
        return FormatFixed(crossing(x, from, step, threshold), 5, x + 2);
    }

    QString gridCell(int col, int row) const
    {
        QTableWidgetItem* item = holdWindow->StringGridTests->item(row, col);
        return item ? item->text() : QString();
    }

};

// U / I, two hold windings, two rows: each winding is routed alone, the
// voltage channel goes off only after both windings stand at their nominal
// values, and the current-circuit protection is off exactly while the hold
// windings carry current. Each winding drops out at its own threshold.
TEST_F(HoldRelayScenario, VoltageWorkTwoWindingsTwoRows)
{
    bootWith(voltageWorkRelay());
    ASSERT_FALSE(HasFatalFailure());
    voltageWork(2, 2);

    holdWindow->BitBtnStartClick();
    runFor(120000);

    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_TRUE(hosts.boxes.empty()) << hosts.boxes.front().toStdString();
    EXPECT_TRUE(device->trace().messagesOfType(msgProtectionTrip).empty());
    EXPECT_EQ(holdWindow->BitBtnStart->text(), sharedTexts().Start);

    // Routing: all off at the start and at each row's stage 0, then one
    // winding at a time.
    EXPECT_EQ(payloads(cmdSetDOut), (std::vector<Bytes>{{0x00}, {0x00}, {0x01}, {0x02}, {0x00}, {0x01}, {0x02}}));
    // Protection: on again at each row's stage 0, off for each winding, on
    // again at the stop.
    EXPECT_EQ(payloads(cmdSetProtections),
              (std::vector<Bytes>{{0x00, 0, 0}, {0x20, 0, 0}, {0x20, 0, 0}, {0x00, 0, 0}, {0x20, 0, 0},
                                  {0x20, 0, 0}, {0x00, 0, 0}}));
    EXPECT_EQ(device->protections(), TProtectionCommand{});

    // Every voltage-channel switch-off comes right after the update that
    // put both windings at their nominal values.
    const DeviceState& st = deviceState();
    const Bytes nominal{cmdUpdateDc,
                        uint8_t(dcWord(120, st.PeakValue[0], st.AmplitudeCoef[0])),
                        uint8_t(dcWord(120, st.PeakValue[0], st.AmplitudeCoef[0]) >> 8),
                        uint8_t(dcWord(0.5, st.PeakValue[1], st.AmplitudeCoef[1])),
                        uint8_t(dcWord(0.5, st.PeakValue[1], st.AmplitudeCoef[1]) >> 8)};
    const std::vector<Bytes> commands = runCommands();
    int offs = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i] != Bytes{cmdChannelSwitch, 0x10})
            continue;
        ++offs;
        ASSERT_GE(i, 1u);
        EXPECT_EQ(commands[i - 1], nominal) << "switch-off " << offs;
    }
    EXPECT_EQ(offs, 4); // two windings, two rows
    EXPECT_EQ(device->channelSwitchState(), 0); // the stop gave the channel back

    // Values: pick-up at 110 V, release at 50 V, each winding at the first
    // level below its own threshold; times: the relay's delays to the tick.
    const QString hold0 = value(1, 0.5, -0.05, 0.20);
    const QString hold1 = value(1, 0.5, -0.05, 0.25);
    ASSERT_NE(hold0, hold1);
    for (int row = 1; row <= 2; ++row) {
        EXPECT_EQ(gridCell(1, row), value(0, 0, 10, 110)) << row;
        EXPECT_EQ(gridCell(2, row), FormatFixed(0.03, 6, 4)) << row;
        EXPECT_EQ(gridCell(3, row), value(0, 150, -10, 60)) << row;
        EXPECT_EQ(gridCell(4, row), FormatFixed(0.02, 6, 4)) << row;
        EXPECT_EQ(gridCell(5, row), hold0) << row;
        EXPECT_EQ(gridCell(6, row), FormatFixed(0.015, 6, 4)) << row;
        EXPECT_EQ(gridCell(7, row), hold1) << row;
        EXPECT_EQ(gridCell(8, row), FormatFixed(0.025, 6, 4)) << row;
    }
    EXPECT_EQ(gridCell(0, 3), sharedTexts().AverageValue);
    EXPECT_EQ(gridCell(5, 3), hold0);
    EXPECT_EQ(holdWindow->StringGridTests->columnCount(), 9);
}

// I / U: the voltage channel is off for the current ramps from stage 0 and
// comes back for the hold winding; this kind never touches the protections.
TEST_F(HoldRelayScenario, CurrentWorkSwitchesTheVoltageChannelAndNeverTheProtection)
{
    HoldRelaySettings relay;
    relay.input = 1;
    relay.workChannel = 1;
    relay.pickUp = 1.0;
    relay.release = 0.5;
    relay.operateMs = 10;
    relay.releaseMs = 10;
    relay.hold = {20, 25, 0, 0};
    relay.holdMs = {5, 5, 0, 0};
    bootWith(relay);
    ASSERT_FALSE(HasFatalFailure());

    TFormHoldRelay& w = *holdWindow;
    w.setKinds(0, 1);
    w.ComboBoxRelayTypeSelect();
    w.setWatchedInput(0);
    w.setRepetitions(1);
    w.DOutCount = 1;
    RelayModuleSettings& set = w.Settings;
    set.DcLevel[0][1] = 0;   // current 0..1.5 A step 0.1
    set.DcLevel[1][1] = 1.5;
    set.DcLevel[2][1] = 0.1;
    set.DcLevel[0][0] = 30;  // voltage 30..0 V step 2
    set.DcLevel[1][0] = 0;
    set.DcLevel[2][0] = 2;
    set.Nominal[0][0] = 30;
    set.Nominal[0][1] = 1.2;
    for (int x = 0; x < 2; ++x)
        for (int j = 0; j < 2; ++j)
            set.StepTime[0][x][j] = 0.5;

    w.BitBtnStartClick();
    runFor(60000);

    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_TRUE(hosts.boxes.empty()) << hosts.boxes.front().toStdString();
    EXPECT_TRUE(payloads(cmdSetProtections).empty());
    // Off for the current ramps at stage 0, on again for the hold winding
    // at stage 3; none at stage 4.
    EXPECT_EQ(payloads(cmdChannelSwitch), (std::vector<Bytes>{{0x10}, {0x00}}));
    EXPECT_EQ(gridCell(1, 1), value(1, 0, 0.1, 1.0));
    EXPECT_EQ(gridCell(3, 1), value(1, 1.5, -0.1, 0.5));
    EXPECT_EQ(gridCell(5, 1), value(0, 30, -2, 20));
    EXPECT_EQ(gridCell(6, 1), FormatFixed(0.005, 6, 4));
}

// The module's switching-off of the protection never reached the test set
// (its write failed): when the relay drops out, its contact opens the hold
// winding's current circuit with current flowing, the test set trips and
// stops, and the run ends cleanly with the trip named.
TEST_F(HoldRelayScenario, ATripOfTheCurrentCircuitEndsTheRunCleanly)
{
    bootWith(voltageWorkRelay());
    ASSERT_FALSE(HasFatalFailure());
    RecordingDialogs dialogs;
    voltageWork(1, 1, {false, false, true});
    device->failNextWriteOf(cmdSetProtections);

    holdWindow->BitBtnStartClick();
    runFor(30000);

    ASSERT_EQ(device->trace().messagesOfType(msgProtectionTrip).size(), 1u);
    EXPECT_FALSE(device->outputRunning());
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(holdWindow->BitBtnStart->text(), sharedTexts().Start);
    EXPECT_TRUE(holdWindow->PanelLeft->isEnabled());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Error: FT_Write 0x2C"));
    ASSERT_FALSE(hosts.boxes.empty());
    EXPECT_TRUE(hosts.boxes.front().contains(protocolTexts()->CurrentGap)) << hosts.boxes.front().toStdString();
    EXPECT_EQ(std::count(hosts.boxes.begin(), hosts.boxes.end(), sharedTexts().RelayDontWork), 0);
    // The switching that opened the circuit was still measured.
    EXPECT_EQ(gridCell(5, 1), value(1, 0.5, -0.05, 0.20));
    // The stop switched the protection back on in the program's copy; the
    // test set's copy was never switched off.
    EXPECT_EQ(deviceState().protectionCommand(), TProtectionCommand{});
    EXPECT_EQ(CurrentBreakOffCount, 0);
}

// Switched off in the protections lock window beforehand, only the hold
// stage ticked: the module leaves the protection alone for the whole run,
// and the drop-out opens the circuit without a trip.
TEST_F(HoldRelayScenario, AProtectionAlreadyOffStaysTheLockWindowsOnAHoldOnlyRun)
{
    bootWith(voltageWorkRelay());
    ASSERT_FALSE(HasFatalFailure());
    TProtectionCommand off;
    off.Mask[0] = 0x20;
    deviceState().setProtectionCommand(off);
    const auto bytes = off.bytes();
    ASSERT_EQ(sender->send(bytes.data(), bytes.size()), FT_OK);
    runFor(100);
    device->clearTrace();
    voltageWork(1, 1, {false, false, true});

    holdWindow->BitBtnStartClick();
    runFor(30000);

    EXPECT_TRUE(payloads(cmdSetProtections).empty());
    EXPECT_TRUE(device->trace().messagesOfType(msgProtectionTrip).empty());
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(gridCell(5, 1), value(1, 0.5, -0.05, 0.20));
    EXPECT_EQ(device->protections(), off);
    EXPECT_EQ(deviceState().protectionCommand(), off);
}

// Switched off in the protections lock window, with the pick-up ticked: the
// first row's stage 0 switches it back on before the work ramps.
TEST_F(HoldRelayScenario, AProtectionAlreadyOffIsSwitchedOnAtTheFirstStageZero)
{
    bootWith(voltageWorkRelay());
    ASSERT_FALSE(HasFatalFailure());
    TProtectionCommand off;
    off.Mask[0] = 0x20;
    deviceState().setProtectionCommand(off);
    const auto bytes = off.bytes();
    ASSERT_EQ(sender->send(bytes.data(), bytes.size()), FT_OK);
    runFor(100);
    device->clearTrace();
    voltageWork(1, 1);

    holdWindow->BitBtnStartClick();
    runFor(60000);

    const std::vector<Bytes> sent = payloads(cmdSetProtections);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), (Bytes{0x00, 0, 0}));
    EXPECT_EQ(sent, (std::vector<Bytes>{{0x00, 0, 0}, {0x20, 0, 0}, {0x00, 0, 0}}));
    EXPECT_TRUE(device->trace().messagesOfType(msgProtectionTrip).empty());
    EXPECT_EQ(int(state.GenerationState), genIdle);
}
