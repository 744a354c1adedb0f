#include "relays/SimpleRelaySequence.h"
#include "common/OutputCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Op = SimpleRelaySequence::Op;

// One step as a short word; the stage texts are checked on their own.
std::string word(const std::vector<SimpleRelaySequence::Action>& actions)
{
    std::string out;
    for (const auto& a : actions) {
        std::string w;
        switch (a.op) {
        case Op::ZeroOutput: w = "Z"; break;
        case Op::SetOutputLevel: w = "L" + std::to_string(a.arg); break;
        case Op::SetTimeStageLevel: w = "P" + std::to_string(a.arg); break;
        case Op::SendAmplitudeSet: w = "S"; break;
        case Op::ClearDInTimes: w = "C"; break;
        case Op::BuildRampTable: w = "R" + std::to_string(a.arg); break;
        case Op::SendRamp: w = "G"; break;
        case Op::StartTimeStage: w = "T" + std::to_string(a.arg); break;
        case Op::NewRow: w = "N" + std::to_string(a.arg); break;
        case Op::FinishTests: w = "F"; break;
        case Op::StageText: continue;
        }
        out += out.empty() ? w : " " + w;
    }
    return out;
}

// Runs a whole sequence: each measuring step is answered by a contact.
std::string runAll(const std::array<bool, 4>& ticked, int repetitions)
{
    SimpleRelaySequence seq;
    seq.start(ticked, repetitions);
    std::string out;
    for (int i = 0; i < 200; ++i) {
        const auto actions = seq.step();
        const std::string w = word(actions);
        out += out.empty() ? w : " | " + w;
        if (w == "F" || w.empty())
            return out;
        if (seq.SubStep == 2) {
            seq.onOutputStarted(1000);
            seq.onContact(1400);
        }
    }
    return out + " ...";
}

struct SequenceCase {
    std::array<bool, 4> ticked;
    int repetitions;
    const char* expected;
};

class SimpleRelaySequenceOrder : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SimpleRelaySequenceOrder, StepsFollowTheTickedStages)
{
    const SequenceCase& c = GetParam();
    EXPECT_EQ(runAll(c.ticked, c.repetitions), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, SimpleRelaySequenceOrder,
    ::testing::Values(
        // The start command already put the zero output in force: the first
        // step is the start level.
        SequenceCase{{true, true, true, true}, 1,
                     "L0 S | C R0 G | Z | L1 S | C R1 G | Z | P0 S | T0 | Z | P1 S | T1 | F"},
        // Drop-out alone starts at the end level and ramps back.
        SequenceCase{{false, true, false, false}, 2, "L1 S | C R1 G | N2 Z | L1 S | C R1 G | F"},
        SequenceCase{{false, false, true, true}, 2,
                     "P0 S | T0 | Z | P1 S | T1 | N2 Z | P0 S | T0 | Z | P1 S | T1 | F"},
        SequenceCase{{true, false, false, true}, 1, "L0 S | C R0 G | Z | P1 S | T1 | F"},
        SequenceCase{{false, false, false, true}, 3, "P1 S | T1 | N2 Z | P1 S | T1 | N3 Z | P1 S | T1 | F"},
        // Nothing ticked: the step does nothing and does not hang.
        SequenceCase{{false, false, false, false}, 2, ""}),
                         [](const auto& info) {
                             return "Stages" + std::to_string(info.param.ticked[0])
                                    + std::to_string(info.param.ticked[1]) + std::to_string(info.param.ticked[2])
                                    + std::to_string(info.param.ticked[3]) + "_Repetitions"
                                    + std::to_string(info.param.repetitions);
                         });

TEST(SimpleRelaySequence, StageTextsArePauseThenTheStageItem)
{
    SimpleRelaySequence seq;
    seq.start({false, false, true, false}, 1);
    auto text = [](const std::vector<SimpleRelaySequence::Action>& actions) {
        for (const auto& a : actions)
            if (a.op == Op::StageText)
                return a.arg;
        return -99;
    };
    EXPECT_EQ(text(seq.step()), -1); // pre-level
    EXPECT_EQ(text(seq.step()), 2);  // the step
}

TEST(SimpleRelaySequence, ConfirmationsArmThePausesAndStartTheTimeStep)
{
    SimpleRelaySequence seq;
    seq.start({true, false, true, false}, 1);
    using C = SimpleRelaySequence::Confirmation;
    seq.step(); // pick-up start level
    EXPECT_EQ(seq.onOutputStarted(10), C::ArmSequencer);
    seq.step(); // ramp
    seq.onContact(20);
    seq.step(); // zero output of the operate-time stage
    EXPECT_EQ(seq.onOutputStarted(30), C::ArmSequencer);
    seq.step(); // pre-level
    EXPECT_EQ(seq.onOutputStarted(40), C::ArmSequencer);
    seq.step(); // the step
    EXPECT_EQ(seq.onOutputStarted(5000), C::StepStarted);
    EXPECT_EQ(seq.StageStartTick, 5000u);
    // The same step confirmed again (the level after a channel switch).
    EXPECT_EQ(seq.onOutputStarted(5100), C::Ignored);
    EXPECT_EQ(seq.StageStartTick, 5000u);
}

TEST(SimpleRelaySequence, ContactBeforeTheStepIsConfirmedIsNotATime)
{
    SimpleRelaySequence seq;
    seq.start({false, false, true, false}, 1);
    seq.step();
    seq.step(); // operate-time step sent, not yet confirmed
    ASSERT_EQ(seq.SubStep, 2);
    // Without the confirmation the absolute device tick would become the time.
    EXPECT_EQ(seq.onContact(123456).kind, SimpleRelaySequence::Contact::Ignored);
    seq.onOutputStarted(120000);
    const auto contact = seq.onContact(120400);
    EXPECT_EQ(contact.kind, SimpleRelaySequence::Contact::Time);
    EXPECT_EQ(contact.index, 0);
    EXPECT_EQ(contact.ticks, 400u);
    // One result per step: contact bounce is not measured again.
    EXPECT_EQ(seq.onContact(120600).kind, SimpleRelaySequence::Contact::Ignored);
}

TEST(SimpleRelaySequence, TimeAcrossTheTickWrapIsPositive)
{
    SimpleRelaySequence seq;
    seq.start({false, false, false, true}, 1);
    seq.step();
    seq.step();
    seq.onOutputStarted(0xFFFFFF00u);
    const auto contact = seq.onContact(0x00000164u);
    EXPECT_EQ(contact.kind, SimpleRelaySequence::Contact::Time);
    EXPECT_EQ(contact.index, 1);
    EXPECT_EQ(contact.ticks, 0x264u);
}

TEST(SimpleRelaySequence, ValueContactsOnlyInTheMeasuringSubStep)
{
    SimpleRelaySequence seq;
    seq.start({true, true, false, false}, 1);
    seq.step(); // start level
    EXPECT_EQ(seq.onContact(1).kind, SimpleRelaySequence::Contact::Ignored);
    EXPECT_FALSE(seq.measuringRamp());
    seq.step(); // ramp
    EXPECT_TRUE(seq.measuringRamp());
    const auto contact = seq.onContact(2);
    EXPECT_EQ(contact.kind, SimpleRelaySequence::Contact::Value);
    EXPECT_EQ(contact.index, 0);
    // A ramp end reported after the contact no longer means "not operated".
    EXPECT_FALSE(seq.measuringRamp());
}

TEST(SimpleRelaySequence, AfterChannelOffTick)
{
    using A = SimpleRelaySequence::AfterChannelOff;
    struct Case {
        bool runActive, channelOff;
        A expected;
    } cases[] = {
        {true, true, A::SwitchOn},
        {true, false, A::NextStep},
        // After the stop nothing goes out, whatever the channel.
        {false, true, A::Nothing},
        {false, false, A::Nothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SimpleRelaySequence::afterChannelOff(c.runActive, c.channelOff), c.expected)
            << c.runActive << c.channelOff;
}

// ---- levels.

SimpleRelayLevels acVoltage()
{
    SimpleRelayLevels run;
    run.c = 1;
    run.r = 0;
    run.settings.AcLevel[0][0] = 50.0;
    run.settings.AcLevel[1][0] = 150.0;
    run.settings.RampTime[1][0] = 5.0;
    run.settings.Freq[0] = 50.0;
    run.settings.Freq[1] = 60.0;
    run.settings.AcMax[0] = 250.0f;
    return run;
}

TEST(SimpleRelayLevels, RateIsTheSpanOverTheRampTime)
{
    SimpleRelayLevels run = acVoltage();
    EXPECT_DOUBLE_EQ(run.rate(), 20.0);
    run.settings.RampTime[1][0] = 0.0;
    EXPECT_EQ(run.rate(), 0.0);
}

TEST(SimpleRelayLevels, ZeroOutputKeepsTheFrequencies)
{
    const SimpleRelayLevels run = acVoltage();
    TOutputBlock ac;
    ac.Amplitude[0] = 77;
    TDcBlock dc;
    run.zeroOutput(ac, dc);
    EXPECT_EQ(ac.Amplitude[0], 0u);
    EXPECT_EQ(ac.Frequency[0], frequencyCode(50.0, 1.0));
    EXPECT_EQ(ac.Frequency[1], frequencyCode(60.0, 1.0));
}

TEST(SimpleRelayLevels, DropOutRampRunsFromEndToStart)
{
    const SimpleRelayLevels run = acVoltage();
    const auto up = run.rampTable(false);
    const auto down = run.rampTable(true);
    EXPECT_EQ(up.command, 0xF9);
    EXPECT_EQ(up.mask, 0x01);
    EXPECT_EQ(up.ac.Start.Amplitude[0], amplitudeCode(50.0, 300.0, 1.0, 1.0));
    EXPECT_EQ(up.ac.End.Amplitude[0], amplitudeCode(150.0, 300.0, 1.0, 1.0));
    EXPECT_EQ(down.ac.Start.Amplitude[0], up.ac.End.Amplitude[0]);
    EXPECT_EQ(down.ac.End.Amplitude[0], up.ac.Start.Amplitude[0]);
    EXPECT_EQ(up.ac.Rate[0], uint32_t(roundHalfAway(4.0 * 20.0 * 4294967295.0 / 300.0)));
    EXPECT_EQ(up.bytes().size(), 74u);
    // The drop-out stage's start level is the end level.
    TOutputBlock ac;
    TDcBlock dc;
    run.outputLevel(1, ac, dc);
    EXPECT_EQ(ac.Amplitude[0], down.ac.Start.Amplitude[0]);
}

TEST(SimpleRelayLevels, DcRampAndEqualLevelsGiveAnEmptyMask)
{
    SimpleRelayLevels run;
    run.c = 0;
    run.r = 1;
    run.settings.DcLevel[0][1] = 1.0;
    run.settings.DcLevel[1][1] = 5.0;
    run.settings.RampTime[0][1] = 10.0;
    auto ramp = run.rampTable(false);
    EXPECT_EQ(ramp.command, 0xF8);
    EXPECT_EQ(ramp.mask, 0x80);
    EXPECT_EQ(ramp.dc.Start[0], 0x8000);
    EXPECT_EQ(ramp.dc.Start[1], dcWord(1.0, run.scales.peak[1], 1.0));
    EXPECT_EQ(ramp.bytes().size(), 14u);
    run.settings.DcLevel[1][1] = 1.0;
    EXPECT_EQ(run.rampTable(false).mask, 0);
}

TEST(SimpleRelayLevels, TimeStageLevelByReference)
{
    const SimpleRelayLevels run = acVoltage();
    TOutputBlock ac;
    TDcBlock dc;
    // From the code captured at this row's pick-up: the fraction dropped.
    run.timeStageLevel(1.3, {100.0, true, 1000001}, ac, dc);
    EXPECT_EQ(ac.Amplitude[0], 1300001u);
    EXPECT_EQ(ac.Frequency[0], frequencyCode(50.0, 1.0));
    EXPECT_EQ(ac.Frequency[1], 0u);
    // From a value.
    run.timeStageLevel(2.0, {60.0, false, 0}, ac, dc);
    EXPECT_EQ(ac.Amplitude[0], amplitudeCode(120.0, 300.0, 1.0, 1.0));
    // At the test set's limit the form's maximum is used.
    run.timeStageLevel(3.0, {100.0, true, 5}, ac, dc);
    EXPECT_EQ(ac.Amplitude[0], amplitudeCode(250.0, 300.0, 1.0, 1.0));
    // A step to zero.
    run.timeStageLevel(0.0, {100.0, false, 0}, ac, dc);
    EXPECT_EQ(ac.Amplitude[0], 0u);
}

TEST(SimpleRelayLevels, FrequencyRelayKeepsTheTestVoltage)
{
    SimpleRelayLevels run;
    run.c = 1;
    run.r = 2;
    run.settings.AcLevel[0][0] = 100.0;
    run.settings.Freq[0] = 51.0;
    run.settings.Freq[2] = 47.0;
    run.settings.RampTime[1][2] = 8.0;
    TOutputBlock ac;
    TDcBlock dc;
    run.zeroOutput(ac, dc);
    EXPECT_EQ(ac.Amplitude[0], 0u);
    EXPECT_EQ(ac.Frequency[0], frequencyCode(51.0, 1.0));
    EXPECT_EQ(ac.Frequency[1], 0u);
    run.outputLevel(1, ac, dc);
    EXPECT_EQ(ac.Frequency[0], frequencyCode(47.0, 1.0));
    EXPECT_EQ(ac.Amplitude[0], amplitudeCode(100.0, 300.0, 1.0, 1.0));
    const auto ramp = run.rampTable(false);
    EXPECT_EQ(ramp.mask, 0x10);
    EXPECT_EQ(ramp.ac.Start.Amplitude[0], ramp.ac.End.Amplitude[0]);
    EXPECT_DOUBLE_EQ(run.liveValue(false, 2.0), 50.0);
    EXPECT_DOUBLE_EQ(run.liveValue(true, 2.0), 48.0);
}

} // namespace

// ---- the run on the window, against a recording link.

#include "app/InputEvents.h"
#include "app/RelayUpdateSender.h"
#include "relays/TFormSimpleRelays.h"
#include "device/CommandSender.h"
#include "device/DeviceState.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "platform/VirtualClock.h"
#include "platform/Sound.h"

#include "support/WidgetApp.h"
#include "support/ParamNames.h"

#include <QCheckBox>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

namespace {

class RecordingSender : public CommandSender {
public:
    FtStatus send(const uint8_t* data, size_t size) override
    {
        writes.emplace_back(data, data + size);
        return FT_OK;
    }
    // The writes other than the update header, as their first bytes.
    std::vector<std::vector<uint8_t>> commands() const
    {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& w : writes)
            if (!(w.size() == 5 && w[0] == cmdUpdateHeader))
                out.push_back(w);
        return out;
    }
    std::vector<std::vector<uint8_t>> writes;
};

class SimpleRelayRun : public ::testing::Test {
protected:
    SimpleRelayRun()
    {
        widgetApplication();
        DeviceState& st = deviceState();
        st.LinkOpen = true;
        st.DeviceReady = true;
        st.GenerationState = genIdle;
        st.ChannelSwitchState = 0;
        outputUpdate().clearFlags();
        window = std::make_unique<TFormSimpleRelays>(clock);
        window->attachLink(link, outputUpdate(), discreteRunState().Timing);
    }
    ~SimpleRelayRun() override
    {
        DeviceState& st = deviceState();
        st.LinkOpen = false;
        st.DeviceReady = false;
        st.GenerationState = genIdle;
        st.ActiveTestMode = 0;
        st.ChannelSwitchState = 0;
        outputUpdate().clearFlags();
    }
    // What the test set's confirmation of a level does on the host.
    void echo(uint32_t deviceTick)
    {
        outputUpdate().clearFlags();
        window->OnOutputStarted(deviceTick);
    }
    void contactAt(uint32_t tick, const TOutputSnapshot& snapshot = {})
    {
        discreteRunState().Timing.DInTick[size_t(deviceState().WatchedDIn.load())] = tick;
        window->OnDInChanged(snapshot);
    }
    QString cell(int col, int row) const
    {
        QTableWidgetItem* item = window->StringGridTests->item(row, col);
        return item ? item->text() : QString();
    }

    VirtualClock clock;
    RecordingSender link;
    std::unique_ptr<TFormSimpleRelays> window;
};

TEST_F(SimpleRelayRun, StartSendsTheZeroOutputAndRefusesWithoutARamp)
{
    window->setKinds(1, 0);
    window->Settings.AcLevel[0][0] = 50.0;
    window->Settings.AcLevel[1][0] = 150.0;
    window->Settings.RampTime[1][0] = 5.0;
    window->Settings.Freq[0] = 50.0;
    window->BitBtnStartClick();
    ASSERT_EQ(link.writes.size(), 1u);
    const auto& start = link.writes[0];
    ASSERT_EQ(start.size(), 25u);
    EXPECT_EQ(start[0], cmdStartAc);
    TOutputBlock zero;
    zero.Frequency[0] = frequencyCode(50.0, deviceState().TimeFactor);
    zero.Frequency[1] = frequencyCode(window->Settings.Freq[1], deviceState().TimeFactor);
    EXPECT_EQ(TOutputBlock::decode(start.data() + 1), zero);
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    EXPECT_EQ(deviceState().ActiveTestMode, 3);

    // Equal start and end levels: no rate, no start, a beep.
    window->SetStartEnabled(true);
    window->PanelLeft->setEnabled(true);
    window->Settings.AcLevel[1][0] = 50.0;
    SoundRecorder sound;
    link.writes.clear();
    window->BitBtnStartClick();
    EXPECT_TRUE(link.writes.empty());
    EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{100, 100}}));
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
}

TEST_F(SimpleRelayRun, SwitchedOffVoltageStepIsTimedAndNothingFollowsTheStop)
{
    // A DC voltage relay whose reset-time step goes to zero volts.
    window->setKinds(0, 0);
    for (int s = 0; s < 4; ++s)
        window->setStageTicked(s, s == 3);
    window->CheckBoxNom->setChecked(false);
    window->Settings.DcLevel[0][0] = 50.0;
    window->Settings.DcLevel[1][0] = 150.0;
    window->Settings.RampTime[0][0] = 5.0;
    window->Settings.DcSetting[0][0] = 100.0;
    window->Settings.PreFactor[0][0][1] = 1.2;
    window->Settings.StepFactor[0][0][1] = 0.0;
    window->Settings.TimeSetting[0][0][1] = 0.05;
    window->BitBtnStartClick();
    ASSERT_EQ(link.writes.size(), 1u);
    EXPECT_EQ(link.writes[0][0], cmdStartDc);
    deviceState().GenerationState = genDc;

    window->TimerEtapyTimer(); // pre-level, sent as a DC update
    ASSERT_EQ(link.commands().size(), 2u);
    EXPECT_EQ(link.commands()[1][0], cmdUpdateDc);
    echo(100);
    EXPECT_TRUE(window->TimerEtapy->enabled());

    link.writes.clear();
    window->TimerEtapyTimer(); // the step: the channel goes off instead of an update
    EXPECT_EQ(link.commands(), (std::vector<std::vector<uint8_t>>{{cmdChannelSwitch, 0x10}}));

    // A contact before the test set has switched: no time from the absolute tick.
    contactAt(777777);
    EXPECT_TRUE(cell(5, 1).isEmpty());

    // The channel is off: the zero level goes out and the switch's tick starts the time.
    deviceState().ChannelSwitchState = 1;
    window->SendAmplitudeSet();
    echo(200000);
    contactAt(200500);
    EXPECT_EQ(cell(5, 1), QString::number(0.05, 'f', 4).replace(QLatin1Char('.'), QLocale().decimalPoint()));
    EXPECT_TRUE(window->TimerEnabled(QStringLiteral("TimerAfterChannelOff")));
    EXPECT_FALSE(window->TimerEtapy->enabled());

    // The user stops before the channel came back: the stop handling
    // shows the idle output, and the pending tick sends nothing.
    link.writes.clear();
    window->BitBtnStartClick();
    EXPECT_EQ(link.commands(), (std::vector<std::vector<uint8_t>>{{cmdStop}}));
    deviceState().GenerationState = genIdle;
    window->ShowOutputState(0);
    EXPECT_FALSE(window->TimerEnabled(QStringLiteral("TimerAfterChannelOff")));
    link.writes.clear();
    window->TimerAfterChannelOffTimer();
    EXPECT_TRUE(link.writes.empty());
}

TEST_F(SimpleRelayRun, PickUpAndDropOutFillTheRowAndTheAverages)
{
    window->setKinds(1, 0);
    for (int s = 0; s < 4; ++s)
        window->setStageTicked(s, s < 2);
    window->setRepetitions(2);
    auto& set = window->Settings;
    set.AcLevel[0][0] = 50.0;
    set.AcLevel[1][0] = 150.0;
    set.RampTime[1][0] = 5.0;
    set.AcSetting[0][0] = 100.0;
    set.AcSetting[1][0] = 90.0;
    set.ReturnRatio[1][0] = 0.9;
    window->BitBtnStartClick();
    deviceState().GenerationState = genAc;

    const SimpleRelayLevels run = window->runLevels();
    auto snapshotAt = [&](double volts) {
        TOutputSnapshot snap;
        snap.Ac.Amplitude[0] = amplitudeCode(volts, run.scales.fullScale[0], run.scales.ratio[0],
                                             run.scales.amplitudeCoef[0]);
        return snap;
    };
    for (int row = 1; row <= 2; ++row) {
        if (row == 2)
            echo(1); // the zero output the last contact sent for the new row
        window->TimerEtapyTimer(); // start level
        echo(2);
        link.writes.clear();
        window->TimerEtapyTimer(); // ramp up
        ASSERT_FALSE(link.writes.empty());
        EXPECT_EQ(link.writes.back()[0], 0xF9);
        contactAt(10, snapshotAt(row == 1 ? 101.0 : 100.0));
        echo(3); // zero output of the drop-out stage
        window->TimerEtapyTimer(); // end level
        echo(4);
        window->TimerEtapyTimer(); // ramp down
        contactAt(20, snapshotAt(row == 1 ? 90.0 : 92.7));
    }
    auto d = [](const char* text) { return QString::fromLatin1(text).replace(QLatin1Char('.'), QLocale().decimalPoint()); };
    EXPECT_EQ(cell(1, 1), d("101.00 (1.00)"));
    // The read-back of the 90 V code is not exactly 90, yet it reads as its
    // setting: the value alone, no "(0.00)".
    EXPECT_EQ(cell(2, 1), d("90.00"));
    EXPECT_EQ(cell(3, 1), d("0.891 (-0.99)"));
    // 100 V is an exact code: no deviation, the value alone.
    EXPECT_EQ(cell(1, 2), d("100.00"));
    EXPECT_EQ(cell(2, 2), d("92.70 (3.00)"));
    EXPECT_EQ(cell(3, 2), d("0.927 (3.00)"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("Средн."));
    EXPECT_EQ(cell(1, 3), d("100.50 (0.50)"));
    EXPECT_TRUE(cell(4, 3).isEmpty());
    // The run ends with the stop.
    EXPECT_EQ(link.commands().back(), (std::vector<uint8_t>{cmdStop}));
}

} // namespace
