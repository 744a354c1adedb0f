/*
 * Drives the run supervision on its own, with no link or simulator behind it. A test puts a run
 * state and an active module number into the shared DeviceState, calls a supervision handler or
 * advances the virtual clock, and then compares what the recording fakes collected. Window calls
 * go into one ordered log, so the order of calls is checked as well as their presence; host calls
 * go into separate lists. Message values such as echo times and ramp masks are set by hand on a
 * parser object that parses nothing here. Many tests walk a table on one fixture, so state left by
 * a row reaches the next unless the loop resets it.
 */
#include "app/RunSupervision.h"

#include "app/ModuleRegistry.h"
#include "app/SharedTexts.h"
#include "device/DeviceState.h"
#include "device/MessageParser.h"
#include "device/OutputUpdate.h"
#include "device/ProtocolTexts.h"
#include "platform/VirtualClock.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

using Log = std::vector<QString>;

// A module window that writes every run call into a shared log as
// "<module>:<call>", so a test sees which window was called and in what order.
class RecordingWindow : public ModuleWindow {
public:
    // The log is held by reference and shared by all windows of a fixture, so it has to outlive
    // them.
    RecordingWindow(int number, Log& log) : number_(number), log_(log) {}

    // A made-up name: a supervision call that shows up in the log cannot have found its window by
    // the program's class names.
    QString className() const override { return QStringLiteral("Module%1").arg(number_); }
    int moduleNumber() const override { return number_; }
    QWidget* widget() override { return nullptr; }

    void ShowOutputState(uint8_t running) override { add(QStringLiteral("ShowOutputState %1").arg(running)); }
    void OnOutputStarted(uint32_t time) override { add(QStringLiteral("OnOutputStarted %1").arg(time)); }
    void ShowTestResult() override { add("ShowTestResult"); }
    void SetStartButton(const QString& button, bool running) override
    {
        add(QStringLiteral("SetStartButton %1 %2").arg(button).arg(running));
    }
    void SetLoadButton(bool loaded) override { add(QStringLiteral("SetLoadButton %1").arg(loaded)); }
    void SetStartEnabled(bool enabled) override { add(QStringLiteral("SetStartEnabled %1").arg(enabled)); }
    // Keeps the set that TimerEnabled answers from, and logs the call even when nothing changes.
    // Switching off a timer that was never on still gives "3:TimerTest 0", which the stop table
    // depends on.
    void SetTimerEnabled(const QString& timer, bool on) override
    {
        if (on)
            timers.insert(timer);
        else
            timers.erase(timer);
        add(QStringLiteral("%1 %2").arg(timer).arg(on));
    }
    // Feeds back into the supervision: the manual ramp's display only catches up when this reports
    // TimerCoord as on.
    bool TimerEnabled(const QString& timer) const override { return timers.count(timer) != 0; }
    // Logs the panel's name in place of the call's, in the same form as a timer: "3:PanelLeft 1"
    // is a panel, "3:TimerEtapy 1" a timer, and only the name tells them apart.
    void SetPanelEnabled(const QString& panel, bool enabled) override { add(QStringLiteral("%1 %2").arg(panel).arg(enabled)); }
    void SetProgressPosition(int position) override { add(QStringLiteral("Progress %1").arg(position)); }
    void SetProgressToMaximum() override { add("Progress max"); }
    void SetStageText(const QString& text) override { add(QStringLiteral("Stage '%1'").arg(text)); }
    void SetTestGridCell(int column, int row, const QString& text) override
    {
        add(QStringLiteral("Grid %1,%2 %3").arg(column).arg(row).arg(text));
    }
    void OnNoOperation() override { add("OnNoOperation"); }
    void BitBtnStartClick() override { add("BitBtnStartClick"); }
    // The argument is dropped; the surge test counts the calls and does not look at the value.
    void CheckSurgeWindow(double) override { add("CheckSurgeWindow"); }
    void SetCurrentBreakProtection(bool on) override { add(QStringLiteral("SetCurrentBreakProtection %1").arg(on)); }
    void SendAmplitudeSet() override { add("SendAmplitudeSet"); }
    void TimerCoordTimer() override { add("TimerCoordTimer"); }
    void OnRampChannelsDone(uint8_t now, uint8_t before) override
    {
        add(QStringLiteral("OnRampChannelsDone %1 %2").arg(now).arg(before));
    }
    void SetRampFieldsEditable(bool editable) override { add(QStringLiteral("RampFieldsEditable %1").arg(editable)); }
    void ShowDInTime(int input) override { add(QStringLiteral("ShowDInTime %1").arg(input)); }
    void ClearRecordedDInEvents() override { add("ClearRecordedDInEvents"); }
    bool isMeasuringRamp() const override { return measuring; }

    std::set<QString> timers;
    // Answer of isMeasuringRamp. Set to false, it plays a module that has already left its ramp
    // when the ramp's end is reported.
    bool measuring = true;

private:
    // Prefixes the window's own number, not the active module's: a run of module 11 is logged as
    // "10:ShowTestResult" because window 10 serves it.
    void add(const QString& call) { log_.push_back(QStringLiteral("%1:%2").arg(number_).arg(call)); }
    int number_;
    Log& log_;
};

// Collects what the supervision asks of its surroundings. Panels keep just the last text for each
// number, while commands, boxes and beeps keep every call in order.
class RecordingHost : public RunHost {
public:
    void setStatusText(int panel, const QString& text) override { panels[panel] = text; }
    FtStatus sendCommand(const uint8_t* data, size_t size) override
    {
        // The bytes are copied, so the caller's buffer may go away after the call. A command is
        // recorded even when sendStatus makes it fail, so a failed write still counts as one
        // attempt.
        commands.emplace_back(data, data + size);
        return sendStatus;
    }
    void showBox(const QString& text, uint32_t flags) override { boxes.push_back({text, flags}); }
    void beep(int frequency, int duration) override { beeps.push_back({frequency, duration}); }
    void showAuxReminder() override { ++auxReminders; }
    void setLinkActionEnabled(bool enabled) override { linkEnabled = enabled; }
    void clearDInTimes() override { ++dinClears; }

    std::map<int, QString> panels;
    std::vector<std::vector<uint8_t>> commands;
    std::vector<std::pair<QString, uint32_t>> boxes;
    std::vector<std::pair<int, int>> beeps;
    int auxReminders = 0;
    // Tests set this to the opposite of what they expect before the call, otherwise an unchanged
    // value would pass as a result.
    bool linkEnabled = true;
    int dinClears = 0;
    // Result of each sendCommand; an error value here lets a test see how a failed write is
    // reported.
    FtStatus sendStatus = FT_OK;
};

// Takes any update and reports success, so OutputUpdate goes on to wait for an echo that never
// comes.
class NullSender : public CommandSender {
public:
    FtStatus send(const uint8_t*, size_t) override { return FT_OK; }
};

// Holds one supervision with its collaborators and a recording window for each module that has
// one. Tests start from an open, ready link and no run.
class RunSupervisionTest : public ::testing::Test {
protected:
    RunSupervisionTest()
    {
        // 11, 13 and 15 have no window of their own: they are the playing counterparts of the
        // loaded waveform modules 10, 12 and 14, and their calls are expected in those windows.
        for (int number : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14}) {
            windows[number] = std::make_unique<RecordingWindow>(number, log);
            registry.add(windows[number].get());
        }
        // The base lies 0x1000 = 4096 ms below the 32-bit wrap, so the 7 s and 10 s waits cross
        // it. Elapsed times have to be unsigned differences of ticks; comparing the ticks
        // themselves would break there.
        clock.setTickBase(0xFFFFF000u); // the host tick wraps during the tests
        // Both flags matter to the handlers: without a ready test set a state report is treated as
        // a stop, and without an open link no channel switch is sent.
        state.LinkOpen = true;
        state.DeviceReady = true;
    }

    // Puts a run in place without going through the supervision. All three stamps are set to the
    // present tick so that time spent in an earlier row does not count. The not-operated mark, the
    // timers and the log are left alone; a test that depends on them resets them itself.
    void run(uint8_t generationState, int module)
    {
        state.GenerationState = generationState;
        state.ActiveTestMode = module;
        const uint32_t now = clock.tickCount();
        state.LifeSignTick = now;
        state.OutputStartTick = now;
        state.GenerationStartTick = now;
    }

    // Advances in steps, each ending with a life sign of the test set.
    void runWithLifeSigns(uint64_t totalMs, uint64_t stepMs)
    {
        // The life sign comes after the advance, so the timer sees up to stepMs of silence; the
        // step has to stay below 7 s for the run to survive. Only LifeSignTick is renewed, so the
        // output level goes on ageing. A total that is no multiple of the step is overshot.
        for (uint64_t t = 0; t < totalMs; t += stepMs) {
            clock.advanceMs(stepMs);
            state.LifeSignTick = clock.tickCount();
        }
    }

    // The number must be one of those registered above. For another, such as 11, the map would
    // insert an empty pointer and this would dereference it.
    RecordingWindow& window(int number) { return *windows[number]; }

    // Members are built in this order and destroyed in reverse: the log has to exist before the
    // windows that refer to it, and the supervision comes last because it refers to nearly
    // everything above it.
    Log log;
    std::map<int, std::unique_ptr<RecordingWindow>> windows;
    ModuleRegistry registry;
    DeviceState state;
    OutputUpdate update;
    VirtualClock clock;
    RecordingHost host;
    // Serves as a carrier for the message values the handlers read, such as EchoTime, RampMaskNow
    // and RunTicks. They stay set until the test changes them.
    MessageParser fields{state};
    RunSupervision supervision{state, update, registry, clock, host};
};

// --- Stop

struct StopCase {
    uint8_t generationState;
    int module;
    // The complete log in order; an empty list means that no window may be called.
    Log expected;
    bool notice; // "Реле не сработало." is shown and the mark cleared
};

// Covers the stop handler's choice by run state and module. The state, module, generation timer
// and link action are reset in every row, also where no window has anything to do.
TEST_F(RunSupervisionTest, AStopReturnsTheActiveModuleToIdleByStateAndModule)
{
    // Rows for 11, 13 and 15 expect calls in windows 10, 12 and 14. There TimerTest 0 appears
    // twice, once with the result display and once with the return to idle. Module 12 is merely
    // loaded, so its row has neither the result nor the second entry.
    const std::vector<StopCase> cases{
        {genAc, 1, {"1:SetStartButton BtnStartVD 0", "1:RadioGroupRegim 1"}, false},
        {genDc, 2, {"2:SetStartButton BitBtnStart 0"}, false},
        {genAc,
         3,
         {"3:TimerTest 0", "3:TimerEtapy 0", "3:SetStartButton BitBtnStart 0", "3:PanelLeft 1", "3:Stage ''",
          "3:ShowOutputState 0"},
         true},
        {genAcDc,
         4,
         {"4:TimerTest 0", "4:TimerSteps 0", "4:TimerRelayWork 0", "4:SetStartButton BitBtnStart 0", "4:GroupBoxParam 1",
          "4:ShowOutputState 0"},
         false},
        {genAc,
         5,
         {"5:TimerTest 0", "5:TimerT1 0", "5:TimerT2 0", "5:TimerRepeat 0", "5:SetStartButton BitBtnStart 0", "5:PanelLeft 1",
          "5:ShowOutputState 0"},
         true},
        {genDc,
         6,
         {"6:TimerTest 0", "6:TimerEtapy 0", "6:TimerRelayWork 0", "6:SetStartButton BitBtnStart 0", "6:PanelLeft 1", "6:Stage ''",
          "6:ShowOutputState 0"},
         true},
        {genAc,
         7,
         {"7:TimerTest 0", "7:TimerEtapy 0", "7:TimerRelayWork 0", "7:SetStartButton BitBtnStart 0", "7:PanelLeft 1", "7:Stage ''",
          "7:ShowOutputState 0", "7:SetCurrentBreakProtection 0"},
         true},
        {genAc,
         8,
         {"8:TimerTstart 0", "8:TimerTmax 0", "8:TimerTpauza 0", "8:TimerRepeat 0", "8:SetStartButton BitBtnStart 0", "8:PanelLeft 1",
          "8:ShowOutputState 0"},
         true},
        {genDc,
         9,
         {"9:TimerTest 0", "9:TimerEtapy 0", "9:TimerRelayWork 0", "9:SetStartButton BitBtnStart 0", "9:PanelLeft 1", "9:Stage ''",
          "9:ShowOutputState 0"},
         true},
        {genWaveformHarmonic,
         11,
         {"10:TimerTest 0", "10:ShowTestResult", "10:TimerTest 0", "10:SetStartButton BitBtnStart 0",
          "10:SetLoadButton 0", "10:SetStartEnabled 0", "10:PanelLeft 1"},
         false},
        {genWaveformDigigram,
         12,
         {"12:TimerTest 0", "12:SetStartButton BitBtnStart 0", "12:SetLoadButton 0", "12:SetStartEnabled 0",
          "12:PanelLeft 1"},
         false},
        {genAcRamp,
         3,
         {"3:TimerTest 0", "3:TimerEtapy 0", "3:SetStartButton BitBtnStart 0", "3:PanelLeft 1", "3:Stage ''",
          "3:ShowOutputState 0"},
         true},
        {genDcRamp, 1, {"1:SetStartButton BitBtnStartCoord 0", "1:RampFieldsEditable 1"}, false},
        // A waveform that plays shows what it played before it goes idle.
        {genWaveformDigigram,
         13,
         {"12:TimerTest 0", "12:ShowTestResult", "12:TimerTest 0", "12:SetStartButton BitBtnStart 0",
          "12:SetLoadButton 0", "12:SetStartEnabled 0", "12:PanelLeft 1"},
         false},
        {genWaveformCompound,
         15,
         {"14:TimerTest 0", "14:ShowTestResult", "14:TimerTest 0", "14:SetStartButton BitBtnStart 0",
          "14:SetLoadButton 0", "14:SetStartEnabled 0", "14:PanelLeft 1"},
         false},
        // Power direction after its hardware ramp: as after a static output.
        {genDcRamp,
         4,
         {"4:TimerTest 0", "4:TimerSteps 0", "4:TimerRelayWork 0", "4:SetStartButton BitBtnStart 0", "4:GroupBoxParam 1",
          "4:ShowOutputState 0"},
         false},
        {genAcRamp,
         4,
         {"4:TimerTest 0", "4:TimerSteps 0", "4:TimerRelayWork 0", "4:SetStartButton BitBtnStart 0", "4:GroupBoxParam 1",
          "4:ShowOutputState 0"},
         false},
        // No module row for these: the run state alone is reset.
        {genDcRamp, 6, {}, false},
        {genWaveformCompound, 3, {}, false},
        {genIdle, 3, {}, false},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("state %1 module %2").arg(c.generationState).arg(c.module).toStdString());
        log.clear();
        host.boxes.clear();
        // Starts as the opposite of the expected value, so the stop has to switch the link action
        // on itself.
        host.linkEnabled = false;
        run(c.generationState, c.module);
        // Set in each row, so that showing and clearing the mark can be told from leaving it
        // untouched.
        state.RelayNotOperated = true;
        supervision.TimerGen().setEnabled(true);

        supervision.OnGenerationStopped();

        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(state.GenerationState, 0);
        EXPECT_EQ(state.ActiveTestMode, 0);
        EXPECT_FALSE(supervision.TimerGen().enabled());
        EXPECT_TRUE(host.linkEnabled);
        if (c.notice) {
            ASSERT_EQ(host.boxes.size(), 1u);
            EXPECT_EQ(host.boxes[0].first, "Реле не сработало.");
            EXPECT_EQ(host.boxes[0].second, uint32_t(MB_ICONEXCLAMATION));
            EXPECT_FALSE(state.RelayNotOperated);
        } else {
            // The mark was set, so an empty list shows that this module and state do not report
            // it.
            EXPECT_TRUE(host.boxes.empty());
            EXPECT_TRUE(state.RelayNotOperated); // kept for whoever reads it
        }
    }
}

// The not-operated mark belongs to the module's run: it is shown and cleared
// by the module's number also when the module has no window, so it never
// reaches the next run.
TEST_F(RunSupervisionTest, TheNotOperatedMarkIsClearedByModuleNumberWithoutAWindow)
{
    ModuleRegistry none;
    // Shares state, clock and host with the fixture's supervision, which stays passive here
    // because none of its timers was started.
    RunSupervision bare(state, update, none, clock, host);
    struct Case {
        uint8_t generationState;
        int module;
        bool notice;
    };
    // Modules 3 and 5 to 9 report the mark after a static output, and 3 also after an AC ramp.
    // Modules 1 and 4, module 6 after a DC ramp and a playing waveform leave it set.
    for (const Case& c : std::vector<Case>{{genAc, 3, true}, {genAcRamp, 3, true}, {genDc, 5, true},
                                           {genAc, 6, true}, {genAcDc, 7, true}, {genAc, 8, true},
                                           {genDc, 9, true}, {genAc, 4, false}, {genDcRamp, 6, false},
                                           {genAc, 1, false}, {genWaveformDigigram, 13, false}}) {
        SCOPED_TRACE(QStringLiteral("state %1 module %2").arg(c.generationState).arg(c.module).toStdString());
        host.boxes.clear();
        run(c.generationState, c.module);
        state.RelayNotOperated = true;
        bare.OnGenerationStopped();
        EXPECT_EQ(host.boxes.size(), c.notice ? 1u : 0u);
        // The mark ends as the exact opposite of the notice: cleared where the box was shown, kept
        // where it was not.
        EXPECT_EQ(state.RelayNotOperated, !c.notice);
    }
}

TEST_F(RunSupervisionTest, ARunThatOperatedEndsWithoutTheNotice)
{
    run(genAc, 6);
    // Module 6 in genAc would show the box if the mark were set, so the mark alone decides here.
    state.RelayNotOperated = false;
    supervision.OnGenerationStopped();
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(RunSupervisionTest, AManualRampStopLetsTheRampDisplayCatchUpOnce)
{
    run(genAcRamp, 1);
    // Put straight into the set, so the timer counts as on without adding a log entry of its own.
    window(1).timers.insert("TimerCoord");
    supervision.OnGenerationStopped();
    // The timer goes off before its handler is called one last time, and both come before the
    // button and the fields are released.
    EXPECT_EQ(log, (Log{"1:TimerCoord 0", "1:TimerCoordTimer", "1:SetStartButton BitBtnStartCoord 0",
                        "1:RampFieldsEditable 1"}));
}

TEST_F(RunSupervisionTest, AStopClearsTheUpdateFlagsAndSwitchesTheVoltageChannelBackOnce)
{
    NullSender sender;
    const TOutputBlock block{};
    // Two sends with no echo between them leave one update in flight and one pending, so the stop
    // has both flags to clear.
    update.sendAc(0xF7, block, sender);
    update.sendAc(0xF7, block, sender);
    ASSERT_TRUE(update.inFlight());
    ASSERT_TRUE(update.pending());
    run(genAc, 3);
    // A channel other than 0 is what makes the stop send the switch-back command; with 0 nothing
    // is sent, as the next test shows.
    state.ChannelSwitchState = 0x10;

    supervision.OnGenerationStopped();

    EXPECT_FALSE(update.inFlight());
    EXPECT_FALSE(update.pending());
    // Comparing the whole list also proves that the command went out once and that the stop sent
    // nothing else.
    EXPECT_EQ(host.commands, (std::vector<std::vector<uint8_t>>{{0xED, 0x00}}));
    // Only the test set's answer changes the state.
    EXPECT_EQ(state.ChannelSwitchState, 0x10);
}

TEST_F(RunSupervisionTest, TheChannelSwitchIsOnlySentOverAReadyLinkAndAFailureIsReported)
{
    struct Case {
        bool linkOpen, deviceReady;
        uint8_t channel;
        FtStatus status;
        size_t commands, boxes;
    };
    // The first three rows each lack one condition, a switched channel, an open link or a ready
    // test set, and send nothing. In the last the command is tried and fails, which gives one
    // command and one box.
    for (const Case& c : std::vector<Case>{{true, true, 0, FT_OK, 0, 0},
                                           {false, true, 0x10, FT_OK, 0, 0},
                                           {true, false, 0x10, FT_OK, 0, 0},
                                           {true, true, 0x10, FT_IO_ERROR, 1, 1}}) {
        host.commands.clear();
        host.boxes.clear();
        state.LinkOpen = c.linkOpen;
        state.DeviceReady = c.deviceReady;
        state.ChannelSwitchState = c.channel;
        host.sendStatus = c.status;
        // Module 4 never shows the not-operated box, so the box count holds the write error alone.
        run(genAc, 4);
        supervision.OnGenerationStopped();
        EXPECT_EQ(host.commands.size(), c.commands);
        // Has to abort on a mismatch, because the first box is read right after it.
        ASSERT_EQ(host.boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(host.boxes[0], (std::pair<QString, uint32_t>{"Error: FT_Write 0xED", MB_ICONERROR}));
        }
        EXPECT_EQ(state.GenerationState, 0); // reset regardless
    }
}

TEST_F(RunSupervisionTest, TheAuxiliarySupplyReminderNeedsASupplyInUseOverAReadyLink)
{
    struct Case {
        bool present;
        uint8_t voltage;
        bool linkOpen;
        int reminders;
    };
    // The reminder needs a supply that is present, a voltage other than 0 and an open link; each
    // of the last three rows takes away one of them.
    for (const Case& c : std::vector<Case>{{true, 24, true, 1}, {true, 0, true, 0}, {false, 24, true, 0},
                                           {true, 24, false, 0}}) {
        host.auxReminders = 0;
        state.AuxDcPresent = c.present;
        state.AuxVoltage = c.voltage;
        state.LinkOpen = c.linkOpen;
        run(genAc, 3);
        supervision.OnGenerationStopped();
        EXPECT_EQ(host.auxReminders, c.reminders);
    }
}

// --- Start

struct StartCase {
    // Input and expected outcome of one state report. The beep marks a report that the active
    // module has no use for, and timerGen tells whether the generation timer runs afterwards.
    uint8_t generationState;
    int module;
    Log expected;
    bool beep;
    bool timerGen;
};

TEST_F(RunSupervisionTest, AStateReportPutsTheActiveModuleIntoItsRunningState)
{
    // A loaded digigram or compound waveform leaves the generation timer off until it is played,
    // while the harmonic state switches it on. Module 8 gets OnOutputStarted with time 0, not a
    // device time. Module 10 in genAc is neither called nor answered with a beep.
    const std::vector<StartCase> cases{
        {genAc, 1, {"1:SetStartButton BtnStartVD 1"}, false, true},
        {genDc, 2, {"2:SetStartButton BitBtnStart 1"}, false, true},
        {genAc,
         3,
         {"3:SetStartButton BitBtnStart 1", "3:Progress 0", "3:Grid 0,1 1", "3:ShowOutputState 1", "3:TimerEtapy 1"},
         false,
         true},
        {genAcDc, 7,
         {"7:SetStartButton BitBtnStart 1", "7:Progress 0", "7:Grid 0,1 1", "7:ShowOutputState 1", "7:TimerEtapy 1"},
         false, true},
        {genAc, 4, {"4:SetStartButton BitBtnStart 1", "4:Progress 0", "4:ShowOutputState 1", "4:TimerSteps 1"}, false,
         true},
        {genDc,
         5,
         {"5:SetStartButton BitBtnStart 1", "5:Progress 0", "5:ShowOutputState 1", "5:TimerTest 1", "5:TimerT1 1"},
         false,
         true},
        {genAc, 8, {"8:SetStartButton BitBtnStart 1", "8:Progress 0", "8:ShowOutputState 1", "8:OnOutputStarted 0"},
         false, true},
        {genAc, 10, {}, false, true},
        {genWaveformDigigram, 12, {"12:SetLoadButton 1", "12:Progress 0", "12:SetStartEnabled 1"}, false, false},
        {genWaveformCompound, 14, {"14:SetLoadButton 1", "14:Progress 0", "14:SetStartEnabled 1"}, false, false},
        {genWaveformHarmonic, 10, {"10:SetLoadButton 1", "10:Progress 0", "10:SetStartEnabled 1"}, false, true},
        {genWaveformDigigram, 3, {}, true, false},
        {genDcRamp, 1, {"1:TimerCoord 1", "1:SetStartButton BitBtnStartCoord 1"}, false, true},
        {genAcRamp, 3, {"3:TimerTest 1"}, false, true},
        {genDcRamp, 4, {"4:TimerTest 1"}, false, true},
        {genAcRamp, 6, {}, true, true},
        {genIdle, 3, {}, true, true},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("state %1 module %2").arg(c.generationState).arg(c.module).toStdString());
        log.clear();
        host.beeps.clear();
        // Off before each row, so that a timer found running was started by this report.
        supervision.TimerGen().setEnabled(false);
        run(c.generationState, c.module);

        supervision.OnGenerationStarted();

        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(host.beeps, (c.beep ? std::vector<std::pair<int, int>>{{600, 600}} : std::vector<std::pair<int, int>>{}));
        EXPECT_EQ(supervision.TimerGen().enabled(), c.timerGen);
        // Not reset between rows: the earlier ones switch the link action off, so the final
        // genIdle row shows that an idle report switches it on again.
        EXPECT_EQ(host.linkEnabled, c.generationState == genIdle);
        EXPECT_EQ(state.GenerationState, c.generationState);
    }
}

TEST_F(RunSupervisionTest, AStateReportFromATestSetNotReadyIsAStop)
{
    run(genAc, 3);
    // Cleared after run(), which does not touch it; the report then takes the path of a stop
    // although the state says genAc.
    state.DeviceReady = false;
    supervision.OnGenerationStarted();
    EXPECT_EQ(state.GenerationState, 0);
    EXPECT_EQ(state.ActiveTestMode, 0);
    EXPECT_FALSE(supervision.TimerGen().enabled());
    // The first entry of module 3's stop row, where a start would have begun with its start
    // button.
    EXPECT_EQ(log.front(), "3:TimerTest 0");
}

// --- Waveforms

TEST_F(RunSupervisionTest, AWaveformPlaysAndReturnsToLoadedSoItCanPlayAgain)
{
    struct Case {
        int loaded;
        uint8_t generationState;
    };
    // Module 10 is run in the digigram state because the harmonic state starts no playback
    // display.
    for (const Case& c : std::vector<Case>{{10, genWaveformDigigram}, {12, genWaveformDigigram}, {14, genWaveformCompound}}) {
        SCOPED_TRACE(c.loaded);
        run(c.generationState, c.loaded);
        supervision.OnGenerationStarted();
        EXPECT_FALSE(supervision.TimerGen().enabled());
        // The second round starts from what the first one left, so it only passes if the end of
        // playback restored the loaded module.
        for (int round = 0; round < 2; ++round) {
            log.clear();
            host.linkEnabled = true;
            supervision.OnPlaybackStarted();
            // The playing module is the loaded one plus 1, for example 12 becomes 13, while the
            // calls still go to window 12.
            EXPECT_EQ(state.ActiveTestMode, c.loaded + 1);
            EXPECT_TRUE(supervision.TimerGen().enabled());
            EXPECT_FALSE(host.linkEnabled);
            EXPECT_EQ(log.back(), QStringLiteral("%1:TimerTest 1").arg(c.loaded));
            // Eight entries come before the button, at index 0 to 7. Window 14 also gets
            // ClearRecordedDInEvents, which moves its button from index 8 to 9.
            EXPECT_EQ(log[8 + (c.loaded == 14 ? 1 : 0)], QStringLiteral("%1:SetStartButton BitBtnStart 1").arg(c.loaded));

            log.clear();
            supervision.OnPlaybackEnded();
            EXPECT_EQ(state.ActiveTestMode, c.loaded);
            EXPECT_FALSE(supervision.TimerGen().enabled());
            const QString n = QString::number(c.loaded);
            // Unlike a stop, the end of playback leaves the load button and the start permission
            // alone, so the waveform can be played again.
            EXPECT_EQ(log, (Log{n + ":TimerTest 0", n + ":ShowTestResult", n + ":SetStartButton BitBtnStart 0"}));
        }
    }
    EXPECT_TRUE(host.beeps.empty());
    // Three waveforms with two rounds each make six playback starts, and each clears the input
    // times once.
    EXPECT_EQ(host.dinClears, 6);
}

TEST_F(RunSupervisionTest, APlaybackStartResetsTheInputTimesOfTheWaveformWindow)
{
    run(genWaveformCompound, 14);
    // Values left from an earlier run, so that the zeros below are the handler's work.
    supervision.GenerationTime = 3.0;
    supervision.OutputTime = 2.0;
    supervision.OnPlaybackStarted();
    EXPECT_EQ(supervision.GenerationTime, 0.0);
    EXPECT_EQ(supervision.OutputTime, 0.0);
    // All eight inputs are shown again, 0 to 7, before the recorded events are cleared.
    EXPECT_EQ(log[0], "14:ShowDInTime 0");
    EXPECT_EQ(log[7], "14:ShowDInTime 7");
    EXPECT_EQ(log[8], "14:ClearRecordedDInEvents");
}

TEST_F(RunSupervisionTest, PlaybackEventsOutsideAWaveformBeep)
{
    run(genWaveformHarmonic, 10); // the harmonic state starts no playback display
    supervision.OnPlaybackStarted();
    // A playback start that does not fit the state beeps 100/100, an end that does not fit beeps
    // 600/600, and neither moves the active module.
    EXPECT_EQ(host.beeps, (std::vector<std::pair<int, int>>{{100, 100}}));
    EXPECT_EQ(state.ActiveTestMode, 10);

    host.beeps.clear();
    run(genAc, 3);
    supervision.OnPlaybackEnded();
    EXPECT_EQ(host.beeps, (std::vector<std::pair<int, int>>{{600, 600}}));
    EXPECT_EQ(state.ActiveTestMode, 3);

    host.beeps.clear();
    // With the test set not ready the start is passed over without a beep, although the state is
    // one that can play.
    state.DeviceReady = false;
    run(genWaveformDigigram, 12);
    supervision.OnPlaybackStarted();
    EXPECT_TRUE(host.beeps.empty());
    // The counter is not reset in this test, so 1 is the total over both playback starts.
    EXPECT_EQ(host.dinClears, 1);
}

// --- Echoes and channel switches

TEST_F(RunSupervisionTest, AnEchoEndsARampInItsStaticStateAndReachesTheRelayModules)
{
    struct Case {
        uint8_t before, after;
        int module;
        Log expected;
    };
    // The first two rows turn a ramp into its static state, genDcRamp into genDc and genAcRamp
    // into genAc; the others keep their state. Modules 1, 2 and 13 are not told of the echo.
    const std::vector<Case> cases{
        {genDcRamp, genDc, 6, {"6:ShowOutputState 1", "6:OnOutputStarted 4242"}},
        {genAcRamp, genAc, 3, {"3:ShowOutputState 1", "3:OnOutputStarted 4242"}},
        {genAc, genAc, 5, {"5:ShowOutputState 1", "5:OnOutputStarted 4242"}},
        {genAc, genAc, 1, {}},
        {genDc, genDc, 2, {}},
        {genWaveformDigigram, genWaveformDigigram, 13, {}},
    };
    fields.EchoTime = 4242;
    for (const Case& c : cases) {
        log.clear();
        run(c.before, c.module);
        // Moves the clock away from the stamps run() has just set; without it the two tick checks
        // would pass even if the handler stamped nothing.
        clock.advanceMs(500);
        supervision.OnOutputApplied(fields);
        EXPECT_EQ(state.GenerationState, c.after);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(state.OutputStartTick, clock.tickCount());
        EXPECT_EQ(state.LifeSignTick, clock.tickCount());
    }
}

// The second echo of a re-sent update is a sign of life and nothing more:
// the output time runs on from the first, no ramp is ended by it, and the
// module is not told of a change again.
TEST_F(RunSupervisionTest, ARepeatedEchoIsOnlyALifeSign)
{
    for (const uint8_t generation : {genDc, genAcRamp}) {
        log.clear();
        run(generation, 6);
        // Taken before the clock moves, so equality below means that the repeated echo did not
        // restart the output time.
        const uint32_t started = state.OutputStartTick;
        clock.advanceMs(500);
        fields.EchoTime = 4242;
        // This flag makes the difference: without it the same echo would turn genAcRamp into genAc
        // and reach module 6.
        fields.EchoRepeated = true;
        supervision.OnOutputApplied(fields);
        EXPECT_EQ(state.GenerationState, generation);
        EXPECT_TRUE(log.empty()) << log.size();
        EXPECT_EQ(state.OutputStartTick, started);
        EXPECT_EQ(state.LifeSignTick, clock.tickCount());
    }
}

TEST_F(RunSupervisionTest, AChannelSwitchAnswerCountsAsAnEchoExceptForAChannelSwitchedOff)
{
    fields.EchoTime = 7;
    struct Case {
        int module;
        uint8_t channel;
        Log expected;
    };
    // Modules 3 and 4 send their amplitudes before the answer is handled as an echo. With channel
    // 0 module 3 only starts a timer and gets no echo, while module 7 is treated alike in both
    // cases.
    const std::vector<Case> cases{
        {3, 0x10, {"3:SendAmplitudeSet", "3:ShowOutputState 1", "3:OnOutputStarted 7"}},
        {4, 0x10, {"4:SendAmplitudeSet", "4:ShowOutputState 1", "4:OnOutputStarted 7"}},
        {3, 0x00, {"3:TimerAfterChannelOff 1"}},
        {7, 0x10, {"7:ShowOutputState 1", "7:OnOutputStarted 7"}},
        {7, 0x00, {"7:ShowOutputState 1", "7:OnOutputStarted 7"}},
    };
    for (const Case& c : cases) {
        log.clear();
        run(genAc, c.module);
        state.ChannelSwitchState = c.channel;
        supervision.OnChannelSwitched(fields);
        EXPECT_EQ(log, c.expected);
    }
}

// --- Ramp progress

TEST_F(RunSupervisionTest, ARampWithNoChannelLeftMarksTheRelayNotOperated)
{
    struct Case {
        int module;
        Log expected;
        bool stop;
    };
    // Only module 4 is not stopped: it is told through OnNoOperation and no command goes out. The
    // others get the stop command 0x08, also 6 and 9, whose windows hear nothing.
    const std::vector<Case> cases{
        {1, {"1:TimerCoord 0", "1:OnRampChannelsDone 0 3"}, true},
        {3, {"3:Progress max"}, true},
        {4, {"4:Progress max", "4:OnNoOperation"}, false},
        {6, {}, true},
        {9, {}, true},
    };
    // Mask 3 has two channels ramping (bits 0 and 1) and 0 has none left. Module 1 receives the
    // pair as "0 3", the present mask first.
    fields.RampMaskBefore = 3;
    fields.RampMaskNow = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        log.clear();
        host.commands.clear();
        run(genAcRamp, c.module);
        // The previous row left the mark set, so it has to be cleared for this row to prove
        // anything.
        state.RelayNotOperated = false;
        supervision.OnRampProgress(fields);
        EXPECT_TRUE(state.RelayNotOperated);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(host.commands, c.stop ? std::vector<std::vector<uint8_t>>{{0x08}} : std::vector<std::vector<uint8_t>>{});
    }
}

TEST_F(RunSupervisionTest, ARampStillRunningOnlyShowsTheManualChannels)
{
    fields.RampMaskBefore = 3;
    // From 3 to 1: the channel of bit 1 is done and that of bit 0 still ramps, so the ramp has not
    // ended.
    fields.RampMaskNow = 1;
    for (int module : {1, 3, 6}) {
        run(genAcRamp, module);
        supervision.OnRampProgress(fields);
    }
    // The log runs on over all three modules, so this single entry also proves that 3 and 6 were
    // not called.
    EXPECT_EQ(log, (Log{"1:OnRampChannelsDone 1 3"}));
    EXPECT_FALSE(state.RelayNotOperated);
    EXPECT_TRUE(host.commands.empty());
}

TEST_F(RunSupervisionTest, ARampEndAfterTheModuleMovedOnIsIgnored)
{
    fields.RampMaskBefore = 1;
    fields.RampMaskNow = 0;
    for (int module : {3, 4, 6}) {
        // The window no longer measures a ramp and the state is already static, so a mask of 0,
        // which would otherwise set the mark, belongs to a ramp that is over.
        window(module).measuring = false;
        run(genAc, module);
        supervision.OnRampProgress(fields);
    }
    EXPECT_FALSE(state.RelayNotOperated);
    EXPECT_TRUE(host.commands.empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(RunSupervisionTest, AFailedRampStopIsReportedInABox)
{
    fields.RampMaskNow = 0;
    host.sendStatus = FT_IO_ERROR;
    run(genDcRamp, 6);
    supervision.OnRampProgress(fields);
    // The box names the command byte that could not be written, here the stop.
    EXPECT_EQ(host.boxes, (std::vector<std::pair<QString, uint32_t>>{{"Error: FT_Write 0x08", MB_ICONERROR}}));
}

// --- Generation timer

TEST_F(RunSupervisionTest, SilenceOfMoreThanSevenSecondsEndsTheRunWithoutACommand)
{
    run(genAc, 3);
    supervision.StartGenerationTimer();
    // 6950 ms are within the limit and 7050 ms beyond it. The tick counter wraps in between, after
    // 4096 ms.
    clock.advanceMs(6950);
    EXPECT_EQ(state.GenerationState, genAc);
    EXPECT_TRUE(supervision.TimerGen().enabled());
    // Reading a panel that was never written creates an empty text, so this also holds when
    // nothing was shown.
    EXPECT_TRUE(host.panels[2].isEmpty());

    clock.advanceMs(100); // 7.05 s
    EXPECT_EQ(state.GenerationState, 0);
    EXPECT_EQ(state.ActiveTestMode, 0);
    EXPECT_FALSE(supervision.TimerGen().enabled());
    EXPECT_EQ(host.panels[2], "Генерация остановлена: защита по времени.");
    EXPECT_TRUE(host.commands.empty());
}

TEST_F(RunSupervisionTest, LifeSignsKeepARunAlive)
{
    // Fixes the decimal point in the panel text checked below. The default locale is process-wide
    // and stays set after this test.
    QLocale::setDefault(QLocale::c());
    run(genAc, 6);
    supervision.StartGenerationTimer();
    // Twelve steps of 5 s, each short of the 7 s limit.
    runWithLifeSigns(60000, 5000);
    EXPECT_EQ(state.GenerationState, genAc);
    EXPECT_TRUE(supervision.TimerGen().enabled());
    // The time adds up to 60 s although the host tick wraps after about 4 s.
    EXPECT_NEAR(supervision.GenerationTime, 60.0, 1e-9);
    EXPECT_EQ(host.panels[3], "Время: 60.000 с");
}

TEST_F(RunSupervisionTest, TheTenSecondRuleAppliesOnlyToAStaticOutput)
{
    struct Case {
        uint8_t generationState;
        int module;
        QString call; // empty: no call after 10 s
    };
    // Only genAc and genDc in modules 3 and 4 lead to a call. Both outputs together, a ramp, or
    // module 5 can go past 10 s untouched.
    const std::vector<Case> cases{
        {genAc, 3, "3:BitBtnStartClick"}, {genDc, 4, "4:OnNoOperation"}, {genAcDc, 3, ""},
        {genAcRamp, 3, ""},               {genDcRamp, 4, ""},            {genAc, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("state %1 module %2").arg(c.generationState).arg(c.module).toStdString());
        log.clear();
        run(c.generationState, c.module);
        state.RelayNotOperated = false;
        supervision.StartGenerationTimer();
        // Stops at exactly 10 s, which is not yet too long; one more timer tick of 50 ms makes it
        // 10.05 s and triggers the call.
        runWithLifeSigns(10000, 1000);
        EXPECT_TRUE(log.empty());
        clock.advanceMs(50);
        if (c.call.isEmpty()) {
            EXPECT_TRUE(log.empty());
            EXPECT_FALSE(state.RelayNotOperated);
        } else {
            EXPECT_EQ(log, (Log{c.call}));
            EXPECT_TRUE(state.RelayNotOperated);
        }
        // Keeps this row's timer from ticking in the next. It also begins the 7 s wait for a
        // confirmed stop, so the next row, which lasts 10 s, relies on StartGenerationTimer to end
        // that wait.
        supervision.stopGenerationTimer();
    }
}

// Past 10 s the rule ends the level once, not on every tick: the simple
// relay's stop is on its way, and power direction must not skip a step a
// tick. The next confirmed level is watched afresh.
TEST_F(RunSupervisionTest, TheTenSecondRuleEndsEachLevelOnce)
{
    for (const auto& [module, call] : std::vector<std::pair<int, QString>>{{3, "3:BitBtnStartClick"},
                                                                          {4, "4:OnNoOperation"}}) {
        SCOPED_TRACE(module);
        log.clear();
        run(genAc, module);
        supervision.StartGenerationTimer();
        runWithLifeSigns(10000, 1000);
        // Two ticks past the limit and then 2 s more: a rule that fired on each tick would fill
        // the log here.
        clock.advanceMs(50);
        clock.advanceMs(50);
        runWithLifeSigns(2000, 1000);
        EXPECT_EQ(log, (Log{call}));

        // The test set confirms the next level.
        log.clear();
        state.RelayNotOperated = false;
        // The echo stamps a new output start and lets the rule act again. Its own entries, such as
        // OnOutputStarted, are cleared next so that only the rule's call remains to be seen.
        supervision.OnOutputApplied(fields);
        log.clear();
        runWithLifeSigns(9000, 1000);
        EXPECT_TRUE(log.empty());
        // 9 s plus 22 steps of 50 ms reach 10.1 s after the echo, so the limit is passed and a
        // tick or more follows it.
        runWithLifeSigns(1100, 50);
        EXPECT_EQ(log, (Log{call}));
        EXPECT_TRUE(state.RelayNotOperated);
        supervision.stopGenerationTimer();
    }
}

// Between the power-direction steps the run clocks rest: no time moves and
// no level is ended as not operated; a report or the module's own switch
// sets them going again. The life-sign watch never rests, so a test set
// that falls silent meanwhile still ends the run.
TEST_F(RunSupervisionTest, RestingClocksKeepWatchingForLifeSigns)
{
    QLocale::setDefault(QLocale::c());
    run(genAc, 4);
    supervision.StartGenerationTimer();
    runWithLifeSigns(1000, 500);
    supervision.suspendGenerationClock();
    EXPECT_FALSE(supervision.generationClockRunning());
    // The text after 1 s of running; it must still stand there after the rest.
    const QString shown = host.panels[3];
    // 20 s would be long enough for the ten-second rule, and the life signs each second keep the
    // silence watch content, so only the resting clocks explain an empty log.
    runWithLifeSigns(20000, 1000);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(state.RelayNotOperated);
    EXPECT_EQ(host.panels[3], shown);
    EXPECT_EQ(state.GenerationState, genAc);

    // The timed step's confirmation: its 10 s count from the level.
    supervision.OnOutputApplied(fields);
    log.clear();
    supervision.StartGenerationTimer();
    EXPECT_TRUE(supervision.generationClockRunning());
    // 202 steps of 50 ms make 10.1 s from the echo. The 20 s of rest do not count, or the call
    // would have come on the first tick.
    runWithLifeSigns(10100, 50);
    EXPECT_EQ(log, (Log{"4:OnNoOperation"}));

    // Silent while resting: the run ends at 7 s without a life sign.
    supervision.suspendGenerationClock();
    // This echo is the last life sign, so the silence is counted from here: 6950 ms are still
    // allowed, 7050 ms end the run.
    supervision.OnOutputApplied(fields);
    log.clear();
    clock.advanceMs(6950);
    EXPECT_EQ(state.GenerationState, genAc);
    clock.advanceMs(100);
    EXPECT_EQ(state.GenerationState, 0);
    EXPECT_EQ(host.panels[2], "Генерация остановлена: защита по времени.");
    EXPECT_FALSE(supervision.TimerGen().enabled());
    // The stop writes its own entries into the log, so the call is counted instead of expecting an
    // empty log.
    EXPECT_EQ(std::count(log.begin(), log.end(), QStringLiteral("4:OnNoOperation")), 0);

    // Outside a run resting switches nothing on.
    supervision.suspendGenerationClock();
    EXPECT_FALSE(supervision.TimerGen().enabled());
}

TEST_F(RunSupervisionTest, TheSurgeWindowIsCheckedOnEveryTickOfAStaticOutput)
{
    for (uint8_t generationState : {genAc, genDc, genAcDc, genDcRamp}) {
        log.clear();
        run(generationState, 6);
        supervision.StartGenerationTimer();
        // Ten ticks of 50 ms, and too short for the silence or the ten-second rule to add entries
        // of their own.
        clock.advanceMs(500);
        supervision.stopGenerationTimer();
        // One check for each tick in genAc and genDc, none when both outputs run together or
        // during a ramp.
        EXPECT_EQ(log.size(), (generationState == genAc || generationState == genDc) ? 10u : 0u);
    }
}

// The test set's time protection stops the generation timer. The run then
// waits for the test set to confirm the stop; a confirmation that never
// comes (the stop could not be written) ends the run on the program's side
// 7 s later, as silence does, where it used to stay shown as running.
TEST_F(RunSupervisionTest, TheReadersTimeProtectionStopsTheTimer)
{
    run(genAc, 3);
    supervision.StartGenerationTimer();
    supervision.stopGenerationTimer();
    EXPECT_FALSE(supervision.TimerGen().enabled());
    // Life signs (an idle test set's keep-alives) do not hold the run.
    runWithLifeSigns(6900, 100);
    EXPECT_EQ(state.GenerationState, genAc);
    // 6900 + 150 = 7050 ms after the timer was stopped. The last life sign is only 150 ms old, so
    // it is the wait for the confirmation that ends the run, not the silence watch.
    clock.advanceMs(150);
    EXPECT_EQ(state.GenerationState, genIdle);
    EXPECT_EQ(state.ActiveTestMode, ModuleIdle);
    EXPECT_EQ(host.panels[2], QStringLiteral("Генерация остановлена: защита по времени."));
}

// Confirmed, the stop ends the wait: a run started afterwards is not ended
// by it.
TEST_F(RunSupervisionTest, ConfirmedStopEndsTheWaitForIt)
{
    run(genAc, 3);
    supervision.StartGenerationTimer();
    supervision.stopGenerationTimer();
    clock.advanceMs(100);
    supervision.OnGenerationStopped();
    // The wait has a timer of its own, apart from TimerGen; the confirmed stop must switch it off.
    EXPECT_FALSE(supervision.stopConfirmation().enabled());
    run(genAc, 3);
    supervision.OnGenerationStarted();
    // 8 s are longer than the 7 s wait, so one left over from the first run would end this one.
    runWithLifeSigns(8000, 100);
    EXPECT_EQ(state.GenerationState, genAc);
}

// --- Run time

TEST_F(RunSupervisionTest, TheRunTimeIsShownInTheUsersLocale)
{
    struct Case {
        QLocale locale;
        double timeFactor;
        const char* expected;
    };
    // 12340 run ticks of 0.1 ms are 1.234 s; the factor 2.0 in the last row makes them 2.468 s.
    // The decimal sign comes from the locale.
    const std::vector<Case> cases{
        {QLocale::c(), 1.0, "Время: 1.234 с"},
        {QLocale(QLocale::Russian, QLocale::Russia), 1.0, "Время: 1,234 с"},
        {QLocale(QLocale::German, QLocale::Germany), 2.0, "Время: 2,468 с"},
    };
    // A default-constructed QLocale takes the current default. It is put back at the end because
    // the setting is process-wide and would reach later tests.
    const QLocale saved;
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        state.TimeFactor = c.timeFactor;
        fields.RunTicks = 12340;
        run(genAc, 3);
        // Running beforehand, so that the check below shows the reported run time switching it
        // off.
        supervision.StartGenerationTimer();
        supervision.ShowGenerationTime(fields);
        EXPECT_FALSE(supervision.TimerGen().enabled());
        EXPECT_EQ(host.panels[3], QString::fromUtf8(c.expected));
    }
    QLocale::setDefault(saved);
}

TEST_F(RunSupervisionTest, TheRunTimeMovesThePlayingWaveformsProgress)
{
    // 25000 ticks of 0.1 ms are 2.5 s, and the progress position counts milliseconds: 2500.
    fields.RunTicks = 25000;
    run(genWaveformDigigram, 13);
    supervision.ShowGenerationTime(fields);
    run(genWaveformDigigram, 12); // loaded, not playing
    supervision.ShowGenerationTime(fields);
    // A single entry for two reports: module 13 plays and moves the bar of window 12, while the
    // loaded module 12 adds nothing.
    EXPECT_EQ(log, (Log{"12:Progress 2500"}));
}

TEST_F(RunSupervisionTest, TheRunTimeOfAManualRampCatchesTheRampDisplayUp)
{
    run(genDcRamp, 1);
    supervision.ShowGenerationTime(fields);
    // With TimerCoord off there is nothing to catch up, so the same report leaves the window
    // alone.
    EXPECT_TRUE(log.empty());
    window(1).timers.insert("TimerCoord");
    supervision.ShowGenerationTime(fields);
    // The same two calls in the same order as at a manual ramp's stop. They switch the timer off,
    // so a later stop finds the display already caught up.
    EXPECT_EQ(log, (Log{"1:TimerCoord 0", "1:TimerCoordTimer"}));
}

} // namespace
