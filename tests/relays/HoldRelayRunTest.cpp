// The hold-relay window's run against a recording link: what goes out and
// in which order, the grid's hold columns, the live values, the protection
// and the start and stop rules. The test plays the test set: it confirms
// each change and reports the voltage channel as switched.

#include "relays/TFormHoldRelay.h"

#include "app/SharedTexts.h"
#include "common/OutputCodes.h"
#include "device/Protocol.h"
#include "platform/ModuleTimer.h"
#include "platform/Sound.h"
#include "relays/CurrentBreakProtection.h"

#include "support/RecordingDialogs.h"

#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include "RelayWindowRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Drives a hold-relay window whose sends land in `link.sent`, with the test answering in place of
// the test set. A test picks the relay kind and ticked stages, calls `start()`, then either steps
// the window by hand with `TimerEtapyTimer()` and `confirm()` or lets `runToTheEnd()` repeat that
// pair until the sequence is finished. What it checks is mostly the order of the recorded writes,
// so `link.sent` is often cleared just before the step of interest. The protection command and the
// `CurrentBreak...` variables live outside the window, so they are reset both before and after
// each test.
class HoldRelayRun : public RelayWindowRig<TFormHoldRelay> {
protected:
    HoldRelayRun()
    {
        // These globals outlive the window. A count or preset flag left by an earlier test would
        // change which protection writes a run sends.
        CurrentBreakOffCount = 0;
        CurrentBreakPreset = false;
        deviceState().setProtectionCommand(TProtectionCommand{});
        // U / I: the voltage work ramp 0..10 V step 1, the current hold
        // ramp 0.5..0 A step 0.05; nominal 24 V and 0.2 A.
        DcLevels& s = window->Settings.DcLevel;
        // The first index is start, end and step of the ramp, the second is the channel: 0 for
        // voltage, 1 for current.
        s[0][0] = 0;
        s[1][0] = 10;
        s[2][0] = 1;
        s[0][1] = 0.5;
        s[1][1] = 0;
        s[2][1] = 0.05;
        window->Settings.Nominal[0][0] = 24;
        window->Settings.Nominal[0][1] = 0.2;
    }
    ~HoldRelayRun() override
    {
        deviceState().setProtectionCommand(TProtectionCommand{});
        CurrentBreakOffCount = 0;
        CurrentBreakPreset = false;
    }
    using DcLevels = double[3][2];

    // With q = 0 the work winding is driven by voltage and the hold winding by current; q = 1
    // swaps them. The select handler is called by hand after the kinds are set.
    void kind(int q)
    {
        window->setKinds(0, q);
        window->ComboBoxRelayTypeSelect();
    }
    // a, b and c tick the pick-up, release and hold ramps, in that order.
    void tick(bool a, bool b, bool c)
    {
        window->setStageTicked(0, a);
        window->setStageTicked(1, b);
        window->setStageTicked(2, c);
    }

    // The start and the test set's report that the output runs.
    void start()
    {
        window->BitBtnStartClick();
        ASSERT_EQ(int(deviceState().ActiveTestMode), 7);
        // The recording link gives no answer of its own, so the running state is set here. It also
        // decides what the next click on the start button does: with the output running, the click
        // is a stop.
        deviceState().GenerationState = genDc;
    }

    // The test set's part of a whole run: every change confirmed, every
    // channel switch reported, the relay switching at the first level of
    // each ramp (the measurement moves the sequencer on).
    void runToTheEnd()
    {
        window->TimerEtapyTimer(); // the start report switches the sequencer on
        // Each round confirms the last write and then fires whichever timer is waiting. The limit
        // of 200 rounds keeps a sequence that never finishes from hanging the test.
        for (int guard = 0; guard < 200 && !window->Sequence.finished(); ++guard) {
            size_t seen = link.sent.size();
            confirm();
            if (window->TimerTest->enabled()) {
                // Switching the ramp timer off and calling the sequencer stands in for a measured
                // contact change, so no ramp goes past its first level here.
                window->TimerTest->setEnabled(false);
                window->TimerEtapyTimer();
            } else if (window->TimerEtapy->enabled()) {
                // No ramp is running, so the pause between steps is cut short by firing its timer
                // directly.
                window->TimerEtapyTimer();
            } else if (link.sent.size() == seen) {
                // With neither timer armed, the run can only go on if the confirmation itself led
                // to a new write, which the next round will answer. If nothing was sent either, no
                // later round could change anything.
                FAIL() << "the run waits for nothing";
            }
        }
    }

    // The echo of the last thing sent, as the run supervision hands it over.
    void confirm()
    {
        // A fatal assertion in a helper leaves only the helper, which is why tests check
        // `HasFatalFailure()` after a whole run.
        ASSERT_FALSE(link.sent.empty());
        const Bytes& last = link.sent.back();
        // A channel switch is answered by the reported switch state, taken from the byte after the
        // code. Any other last write is answered as a confirmed DC update.
        if (last[0] == cmdChannelSwitch)
            deviceState().ChannelSwitchState = last[1];
        else
            update.onEcho(msgDcUpdated, link);
        window->ShowOutputState(1);
        // The counter is raised first, so each report carries a later device time than the one
        // before.
        window->OnOutputStarted(++deviceTime);
    }

    // The writes that start with one of these codes.
    std::vector<Bytes> sentWith(std::initializer_list<uint8_t> codes) const
    {
        // The outer loop runs over the writes, so the result keeps the order of sending and not
        // the order of the codes. A code given twice would list its writes twice.
        std::vector<Bytes> out;
        for (const Bytes& b : link.sent)
            for (uint8_t c : codes)
                if (b[0] == c)
                    out.push_back(b);
        return out;
    }

    uint32_t deviceTime = 0;
};

// In these payloads a set bit means off: 0x10 switches the voltage channel off and 0x20 the
// current-circuit protection, while 0x00 switches both on.
const Bytes DOutOff{cmdSetDOut, 0x00};
const Bytes On{cmdChannelSwitch, 0x00};
const Bytes Off{cmdChannelSwitch, 0x10};
const Bytes BreakOn{cmdSetProtections, 0x00, 0x00, 0x00};
const Bytes BreakOff{cmdSetProtections, 0x20, 0x00, 0x00};

TEST_F(HoldRelayRun, StartClearsTheRoutingAndStartsAZeroOutputInOneWrite)
{
    kind(0);
    window->BitBtnStartClick();
    // Zero output is the word 0x8000 on each channel, sent low byte first, hence 0x00, 0x80 twice.
    EXPECT_EQ(link.sent, (std::vector<Bytes>{DOutOff, {cmdStartDc, 0x00, 0x80, 0x00, 0x80}}));
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    EXPECT_FALSE(window->PanelLeft->isEnabled());
}

TEST_F(HoldRelayRun, VoltageWorkWindingTwoWindingsSwitchesChannelAndProtection)
{
    kind(0);
    window->DOutCount = 2;
    start();
    runToTheEnd();
    ASSERT_FALSE(HasFatalFailure());
    window->SetCurrentBreakProtection(false); // the stop handler's call
    // Winding 1 needs no switch-on because the voltage channel is still on from the work ramps.
    // Winding 2 does, since winding 1 ended with it off. The protection is switched off once per
    // winding, yet a single call at the end switches it on again.
    EXPECT_EQ(sentWith({cmdSetDOut, cmdChannelSwitch, cmdSetProtections, cmdStop}),
              (std::vector<Bytes>{DOutOff,                                 // start
                                  DOutOff, BreakOn,                        // stage 0
                                  BreakOff, {cmdSetDOut, 0x01}, Off,       // winding 1
                                  BreakOff, {cmdSetDOut, 0x02}, On, Off,   // winding 2
                                  {cmdStop}, BreakOn}));
}

TEST_F(HoldRelayRun, CurrentWorkWindingSwitchesTheVoltageOffAndNeverTheProtection)
{
    kind(1);
    // I / U: the current ramps 0.5..0, the voltage hold ramp 0..10.
    start();
    runToTheEnd();
    ASSERT_FALSE(HasFatalFailure());
    window->SetCurrentBreakProtection(false);
    // The voltage channel is off during the current ramps and comes back once the hold winding is
    // routed, because here the hold winding is the voltage one.
    EXPECT_EQ(sentWith({cmdSetDOut, cmdChannelSwitch, cmdSetProtections, cmdStop}),
              (std::vector<Bytes>{DOutOff, DOutOff, Off, {cmdSetDOut, 0x01}, On, {cmdStop}}));
}

TEST_F(HoldRelayRun, ThreeWindingsTwoRowsAddTheColumnsOnce)
{
    kind(0);
    window->DOutCount = 3;
    window->setRepetitions(2);
    start();
    runToTheEnd();
    ASSERT_FALSE(HasFatalFailure());
    // Winding k is routed by bit k alone, giving 1, 2, 4. The first all-off write belongs to the
    // start, the other two to the beginning of each row.
    EXPECT_EQ(sentWith({cmdSetDOut}),
              (std::vector<Bytes>{DOutOff, DOutOff, {cmdSetDOut, 1}, {cmdSetDOut, 2}, {cmdSetDOut, 4}, DOutOff,
                                  {cmdSetDOut, 1}, {cmdSetDOut, 2}, {cmdSetDOut, 4}}));
    // Five fixed columns plus a value and a time column for each of three windings: 5 + 2 * 3 =
    // 11. The second row must not add them again.
    EXPECT_EQ(window->StringGridTests->columnCount(), 11);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(cell(2 * k + 5, 0), QStringLiteral("Iуд, А (%)"));
        EXPECT_EQ(cell(2 * k + 6, 0), QStringLiteral("Tуд, с (%)"));
    }
    EXPECT_EQ(cell(0, 2), QStringLiteral("2"));
    const int last = window->StringGridTests->columnWidth(4);
    // Column 10 is the last one added and takes the width of column 4, the last fixed one.
    EXPECT_EQ(window->StringGridTests->columnWidth(10), last);

    // The next start takes the grid back to its five columns.
    deviceState().GenerationState = genIdle;
    // The state was set back to idle first; otherwise this click would be taken as a stop.
    window->BitBtnStartClick();
    EXPECT_EQ(window->StringGridTests->columnCount(), 5);
    EXPECT_EQ(window->StringGridTests->rowCount(), 2);
}

TEST_F(HoldRelayRun, MoreWindingsThanOutputsAreHeldToFour)
{
    kind(0);
    tick(false, false, true);
    window->DOutCount = 9;
    start();
    runToTheEnd();
    ASSERT_FALSE(HasFatalFailure());
    // Nine windings are cut to four, so the last mask is 8 and the grid has 5 + 2 * 4 = 13
    // columns. With only the hold ramp ticked, the single all-off write is the one from the start.
    EXPECT_EQ(sentWith({cmdSetDOut}),
              (std::vector<Bytes>{DOutOff, {cmdSetDOut, 1}, {cmdSetDOut, 2}, {cmdSetDOut, 4}, {cmdSetDOut, 8}}));
    EXPECT_EQ(window->StringGridTests->columnCount(), 13);
}

TEST_F(HoldRelayRun, OnlyHoldTickedStartsAtTheHoldWinding)
{
    kind(0);
    tick(false, false, true);
    start();
    // Drops the start's own writes, so the indexes below count from the first sequencer step.
    link.sent.clear();
    window->TimerEtapyTimer();
    // Stage 3 sub-step 0: the protection off, a zero output.
    ASSERT_EQ(link.sent.size(), 3u);
    EXPECT_EQ(link.sent[0], BreakOff);
    EXPECT_EQ(link.sent[1], (Bytes{0xFB, 0xD0, 0x07, 0x00, 0x00}));
    EXPECT_EQ(link.sent[2], (Bytes{cmdUpdateDc, 0x00, 0x80, 0x00, 0x80}));
    EXPECT_EQ(window->Run.Stage, 3);
}

TEST_F(HoldRelayRun, AProtectionOffInTheLockWindowIsLeftToIt)
{
    kind(0);
    tick(false, false, true);
    TProtectionCommand locked;
    locked.Mask[0] = 0x20;
    deviceState().setProtectionCommand(locked);
    start();
    runToTheEnd();
    ASSERT_FALSE(HasFatalFailure());
    window->SetCurrentBreakProtection(false);
    // The flag records that the protection was already off when the run wanted it off. The run
    // then neither sends a switch-off nor restores the protection at the end, and the mask stays
    // as the user set it.
    EXPECT_TRUE(CurrentBreakPreset);
    EXPECT_TRUE(sentWith({cmdSetProtections}).empty());
    EXPECT_EQ(deviceState().protectionCommand().Mask[0], 0x20);
}

TEST_F(HoldRelayRun, AProtectionOffInTheLockWindowIsSwitchedOnAtTheFirstRow)
{
    kind(0);
    tick(true, false, false);
    TProtectionCommand locked;
    locked.Mask[0] = 0x31;
    deviceState().setProtectionCommand(locked);
    start();
    link.sent.clear();
    window->TimerEtapyTimer();
    ASSERT_FALSE(link.sent.empty());
    // Only the 0x20 bit is cleared: 0x31 becomes 0x11, so the other protections that were switched
    // off stay off.
    EXPECT_EQ(sentWith({cmdSetProtections}), (std::vector<Bytes>{{cmdSetProtections, 0x11, 0x00, 0x00}}));
}

TEST_F(HoldRelayRun, AFailedProtectionWriteIsReported)
{
    kind(0);
    tick(false, false, true);
    start();
    RecordingDialogs dialogs;
    // Set after the start, so the failure falls on the hold stage's switch-off. The message names
    // the code of the command that failed.
    link.failCode = cmdSetProtections;
    window->TimerEtapyTimer();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Error: FT_Write 0x2C"));
}

TEST_F(HoldRelayRun, FailedRoutingAndSwitchWritesAreReported)
{
    kind(1);
    start();
    RecordingDialogs dialogs;
    link.failCode = cmdChannelSwitch;
    window->TimerEtapyTimer(); // stage 0: routing off, voltage off
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Error: FT_Write 0xED"));
    // Replaces the earlier failing code, so the second box can only come from the routing write.
    // That write has its own wording.
    link.failCode = cmdSetDOut;
    window->ClearDOutRouting();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, QStringLiteral("Writing (0x03) - failed!"));
}

TEST_F(HoldRelayRun, NothingToRunBeepsAndSendsNothing)
{
    kind(0);
    tick(true, false, false);
    // A step of zero can never reach the end of the ramp. The pick-up is the only ramp ticked, so
    // nothing is left to run and the window stays usable.
    window->Settings.DcLevel[2][0] = 0;
    SoundRecorder sound;
    window->BitBtnStartClick();
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{100, 100}}));
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    EXPECT_TRUE(window->PanelLeft->isEnabled());
}

TEST_F(HoldRelayRun, ANegativeStepFromAFileDoesNotRun)
{
    kind(0);
    // The current hold ramp still has a valid step, yet nothing is sent: one ticked ramp that
    // cannot run holds back the whole start.
    window->Settings.DcLevel[2][0] = -1;
    SoundRecorder sound;
    window->BitBtnStartClick();
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(sound.beeps().size(), 1u);
}

TEST_F(HoldRelayRun, PauseAndDwellOfZeroGiveOneSecond)
{
    kind(0);
    window->Settings.Pause = 0;
    window->Settings.StepTime[0][0][0] = 0;
    start();
    // A pause of zero seconds is replaced by 1000 ms, and so is a zero dwell time below.
    EXPECT_EQ(window->TimerEtapy->interval(), 1000u);
    window->TimerEtapyTimer(); // stage 0 acts, stage 1 sets its level
    confirm();
    window->TimerEtapyTimer(); // the pick-up ramp
    EXPECT_EQ(window->TimerTest->interval(), 1000u);
    EXPECT_TRUE(window->TimerTest->enabled());
}

TEST_F(HoldRelayRun, TheFirstRampTickSendsTheLevelOfThePause)
{
    kind(0);
    window->Settings.DcLevel[0][0] = 2;
    start();
    window->TimerEtapyTimer();
    const Bytes pauseLevel = link.sent.back();
    ASSERT_EQ(pauseLevel[0], cmdUpdateDc);
    // The level is a 16-bit word sent low byte first, voltage before current; the current word
    // 0x8000 is zero.
    EXPECT_EQ(pauseLevel[1] | pauseLevel[2] << 8, dcWord(2, deviceState().PeakValue[0], 1.0));
    EXPECT_EQ(pauseLevel[3] | pauseLevel[4] << 8, 0x8000);
    confirm();
    link.sent.clear();
    window->TimerEtapyTimer();
    ASSERT_EQ(link.sent.size(), 2u);
    // The first ramp tick repeats the level already set during the pause, so the ramp begins at
    // its start level and not one step above it.
    EXPECT_EQ(link.sent[1], pauseLevel);
    // From 2 to 10 V in steps of 1 there are 9 levels, both ends included, and the first tick
    // counts as position 1.
    EXPECT_EQ(window->ProgressBarTest->maximum(), 9);
    EXPECT_EQ(window->ProgressBarTest->value(), 1);
}

TEST_F(HoldRelayRun, TheLiveFieldsShowTheCommandedLevels)
{
    kind(0);
    start();
    window->TimerEtapyTimer();
    confirm();
    window->TimerEtapyTimer();
    confirm();
    window->TimerTest->setEnabled(false);
    window->TimerEtapyTimer(); // switched: the release ramp's level
    confirm();
    const QString dp = QLocale().decimalPoint();
    // The release ramp runs the pick-up range backwards, so it begins at 10 V. Voltage is shown
    // with two decimals and current with three.
    EXPECT_EQ(window->field(QStringLiteral("LabeledEditUreal"))->text(), QStringLiteral("10") + dp + "00");
    EXPECT_EQ(window->field(QStringLiteral("LabeledEditIreal"))->text(), QStringLiteral("0") + dp + "000");
    window->SetNominalLevels();
    window->ShowOutputState(1);
    EXPECT_EQ(window->field(QStringLiteral("LabeledEditUreal"))->text(), QStringLiteral("24") + dp + "00");
    EXPECT_EQ(window->field(QStringLiteral("LabeledEditIreal"))->text(), QStringLiteral("0") + dp + "200");
    // A stopped output shows zeros although the nominal levels are still the last ones set, and
    // the progress bar goes back to its start.
    window->ShowOutputState(0);
    EXPECT_EQ(window->field(QStringLiteral("LabeledEditUreal"))->text(), QStringLiteral("0") + dp + "00");
    EXPECT_EQ(window->field(QStringLiteral("LabeledEditIreal"))->text(), QStringLiteral("0") + dp + "000");
    EXPECT_EQ(window->ProgressBarTest->value(), 0);
}

TEST_F(HoldRelayRun, TrampAlternatesTheDwellAndTheReturn)
{
    kind(0);
    window->Settings.DropBackTime = 0.5;
    window->Settings.StepTime[0][0][0] = 2;
    start();
    window->TimerEtapyTimer();
    confirm();
    window->TimerEtapyTimer(); // first level, at once
    std::vector<uint32_t> intervals{window->TimerTest->interval()};
    std::vector<int> positions{window->ProgressBarTest->value()};
    for (int i = 0; i < 4; ++i) {
        confirm();
        // Advancing by the interval just read brings exactly the next tick, a return or a new
        // level.
        clock.advanceMs(intervals.back());
        intervals.push_back(window->TimerTest->interval());
        positions.push_back(window->ProgressBarTest->value());
    }
    EXPECT_EQ(intervals, (std::vector<uint32_t>{2000, 500, 2000, 500, 2000}));
    // The bar moves on at a new level and stays put on the return to the start, so each position
    // appears twice.
    EXPECT_EQ(positions, (std::vector<int>{1, 1, 2, 2, 3}));
}

TEST_F(HoldRelayRun, ARampWithoutASwitchingStopsAsNotOperated)
{
    kind(0);
    // The ramp now has just two levels, 0 and 1 V. The tick after the second finds no further
    // level and ends the run.
    window->Settings.DcLevel[1][0] = 1;
    start();
    window->TimerEtapyTimer();
    confirm();
    window->TimerEtapyTimer(); // level 0
    confirm();
    clock.advanceMs(1000); // level 1
    confirm();
    link.sent.clear();
    clock.advanceMs(1000); // the end
    EXPECT_TRUE(deviceState().RelayNotOperated);
    EXPECT_EQ(link.sent, (std::vector<Bytes>{{cmdStop}}));
    EXPECT_FALSE(window->TimerTest->enabled());
}

TEST_F(HoldRelayRun, StopDuringARampSendsOnlyTheStop)
{
    kind(0);
    window->setRepetitions(2);
    start();
    window->TimerEtapyTimer();
    confirm();
    window->TimerEtapyTimer(); // the ramp runs
    link.sent.clear();
    // The output counts as running, so this click stops it.
    window->BitBtnStartClick();
    EXPECT_EQ(link.sent, (std::vector<Bytes>{{cmdStop}}));
    // The button stays locked until the stop is reported, which does not happen in this test.
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    EXPECT_FALSE(window->TimerTest->enabled());
    EXPECT_FALSE(window->TimerEtapy->enabled());
    // Two rows were asked for, but a stopped run does not go on to add the second.
    EXPECT_EQ(window->StringGridTests->rowCount(), 2);

    RecordingDialogs dialogs;
    link.failNext = 1;
    // The handler is called directly, so the locked button does not matter, and the state still
    // says running, which makes this a second stop. When its write fails, the button is released
    // so that the user can try again.
    window->BitBtnStartClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Error: FT_Write 0x08"));
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
}

TEST_F(HoldRelayRun, AFailedStartWriteGivesTheWindowBack)
{
    kind(0);
    RecordingDialogs dialogs;
    // The routing write before it still succeeds; the start command itself fails. No running
    // output will be reported after that, so the click has to unlock the button and the panel
    // itself.
    link.failCode = cmdStartDc;
    window->BitBtnStartClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Error: FT_Write 0x01/0x02"));
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    EXPECT_TRUE(window->PanelLeft->isEnabled());
}

} // namespace
