/*
 * Checks what InputEvents does when device inputs or outputs change: which times it computes,
 * which icons it redraws and which module window it tells. Recording frames and modules write to
 * one shared log, so the order of calls is checked with their arguments. A test sets the timing
 * configuration and the active mode, feeds changes through event(), then compares the log and the
 * stored ticks and times. Ticks are tenths of a millisecond, so 10000 make one second.
 */
#include "app/InputEvents.h"

#include "app/DiscreteFrame.h"
#include "app/ModuleRegistry.h"
#include "device/DeviceState.h"
#include "device/DiscreteCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// With a run state given, the output-icon line also records the shown states as they are at the
// moment of the call. Without one the line ends after the method name.
class RecordingFrame : public DiscreteFrame {
public:
    RecordingFrame(std::string name, Log& log, const DiscreteRunState* run = nullptr)
        : name_(std::move(name)), log_(log), run_(run) {}
    void RefreshDOutIcons() override
    {
        std::string shown;
        if (run_)
            for (bool b : run_->DOutShownState)
                shown += b ? '1' : '0';
        log_.push_back(name_ + ".RefreshDOutIcons" + (run_ ? " shown " + shown : ""));
    }
    void RefreshDInIcons() override { log_.push_back(name_ + ".RefreshDInIcons"); }
    void RefreshDInIcon(int i) override { log_.push_back(name_ + ".RefreshDInIcon(" + std::to_string(i) + ")"); }
    void ShowDInTime(int i) override { log_.push_back(name_ + ".ShowDInTime(" + std::to_string(i) + ")"); }

private:
    std::string name_;
    Log& log_;
    const DiscreteRunState* run_;
};

// Logs the first amplitude of a snapshot in place of the whole, which is enough to tell that the
// right snapshot was handed on.
class RecordingModule : public ModuleWindow {
public:
    RecordingModule(QString cls, int number, Log& log) : cls_(std::move(cls)), number_(number), log_(log) {}
    QString className() const override { return cls_; }
    int moduleNumber() const override { return number_; }
    QWidget* widget() override { return nullptr; }
    void OnDInChanged(const TOutputSnapshot& s) override
    {
        log_.push_back(name() + ".OnDInChanged(" + std::to_string(s.Ac.Amplitude[0]) + ")");
    }
    void OnDInChangedIndex(int i) override { log_.push_back(name() + ".OnDInChangedIndex(" + std::to_string(i) + ")"); }
    void AddDInTime(int i, double s) override
    {
        log_.push_back(name() + ".AddDInTime(" + std::to_string(i) + ", " + std::to_string(s) + ")");
    }
    void ShowRampProgress(const TOutputSnapshot& s) override
    {
        log_.push_back(name() + ".ShowRampProgress(" + std::to_string(s.Ac.Amplitude[0]) + ")");
    }

protected:
    std::string name() const { return cls_.toStdString(); }

private:
    QString cls_;
    int number_;
    Log& log_;
};

// The time-relay window draws its own icons besides being a module.
class RecordingTimeRelay : public RecordingModule, public RecordingFrame {
public:
    // Passes no run state to the frame part, so its output-icon line carries no shown states.
    explicit RecordingTimeRelay(Log& log)
        : RecordingModule("TFormTimeRelay", ModuleTime, log), RecordingFrame("TFormTimeRelay", log) {}
};

class InputEventsTest : public testing::Test {
protected:
    InputEventsTest()
    {
        for (auto* m : {&manual, &simple, &power, &delayed, &hold, &curPro, &bistable, &complex})
            registry.add(m);
        // Registered as a module and left out of both frame lists, so its icon calls can come only
        // by way of the registry.
        registry.add(static_cast<RecordingModule*>(&timeRelay));
        // events was constructed while these lists were still empty, so the icon tests pass only
        // if it sees what is put in them here.
        frames = {&frameA, &frameB};
        programs = {&program};
        // A recognisable value that proves the fixture's snapshot reached the window.
        snapshot.Ac.Amplitude[0] = 777;
    }

    // The parser has written the states after the change before the hand-over.
    void event(uint8_t before, uint8_t after, uint32_t tick)
    {
        // Bit i of the mask is input i. Only the old mask is passed on below; the new states have
        // to be in DInState by then, or no change would be found.
        for (int i = 0; i < 8; ++i)
            state.DInState[i] = (after >> i) & 1;
        events.OnDInEvent(before, tick, snapshot);
    }
    void setTiming(const DInTimingConfig& config) { discrete.setDInTimingConfig(config); }
    const DInTiming& timing() const { return run.Timing; }

    // Declared first because the recorders below bind to it as they are initialised; events comes
    // last since it refers to the members above it.
    Log log;
    DeviceState state;
    DiscreteRunState run;
    DiscreteConfig discrete;
    ModuleRegistry registry;
    RecordingModule manual{"TByHandsMod", ModuleManual, log};
    RecordingModule simple{"TFormSimpleRelays", ModuleSimple, log};
    RecordingModule power{"TFormPowerRelay", ModulePower, log};
    RecordingModule delayed{"TFormSlowRelays", ModuleDelayed, log};
    RecordingModule hold{"TFormHoldRelay", ModuleHold, log};
    RecordingModule curPro{"TFormCurPro", ModuleCurrentProtection, log};
    RecordingModule bistable{"TFormBiRelay", ModuleBistable, log};
    RecordingModule complex{"TFormComplexMode", ModuleComplexLoaded, log};
    RecordingTimeRelay timeRelay{log};
    RecordingFrame frameA{"FrameA", log, &run};
    RecordingFrame frameB{"FrameB", log, &run};
    RecordingFrame program{"Program", log, &run};
    std::vector<DiscreteFrame*> frames;
    std::vector<DiscreteFrame*> programs;
    TOutputSnapshot snapshot;
    InputEvents events{state, run, discrete, registry, frames, programs};
};

// The expected redraw of one input: the indicator frames, then the program frames, then the time
// relay.
const Log iconsOf(int i)
{
    const std::string n = "(" + std::to_string(i) + ")";
    return {"FrameA.RefreshDInIcon" + n, "FrameB.RefreshDInIcon" + n, "Program.RefreshDInIcon" + n,
            "TFormTimeRelay.RefreshDInIcon" + n};
}

TEST_F(InputEventsTest, ReferenceInputGivesTheDistanceOfTheTwoChanges)
{
    DInTimingConfig config;
    config.DInReference[1] = 0;
    setTiming(config);

    event(0x00, 0x01, 10000);
    event(0x01, 0x03, 15000);

    // (15000 - 10000) / 10000 = 0.5 s between the reference and this input.
    EXPECT_DOUBLE_EQ(timing().DInTime[1], 0.5);
    EXPECT_EQ(timing().DInTick[0], 10000u);
    EXPECT_EQ(timing().DInTick[1], 15000u);
}

TEST_F(InputEventsTest, InputBeforeItsReferenceIsRetimedNegativeAndShownOnIndicatorFrames)
{
    DInTimingConfig config;
    config.DInReference[1] = 0;
    setTiming(config);

    event(0x00, 0x02, 15000);
    // The reference has not changed yet, so the input holds the plain device time, 15000 / 10000.
    EXPECT_DOUBLE_EQ(timing().DInTime[1], 1.5);

    log.clear();
    event(0x02, 0x03, 20000);
    // Once input 0 changes, input 1 is timed again from its stored tick: (15000 - 20000) / 10000 =
    // -0.5. The new time is shown before the icon of input 0 is redrawn.
    EXPECT_DOUBLE_EQ(timing().DInTime[1], -0.5);
    // Program frames show no times.
    Log expected{"FrameA.ShowDInTime(1)", "FrameB.ShowDInTime(1)"};
    for (const auto& line : iconsOf(0))
        expected.push_back(line);
    EXPECT_EQ(log, expected);
}

TEST_F(InputEventsTest, FixedTimeIsSubtractedFromTheDeviceTime)
{
    DInTimingConfig config;
    config.DInFixedTime[2] = 0.2;
    setTiming(config);

    event(0x00, 0x04, 30000);

    // 30000 / 10000 - 0.2 = 2.8 s.
    EXPECT_DOUBLE_EQ(timing().DInTime[2], 2.8);
}

TEST_F(InputEventsTest, WatchedInputReachesOnlyTheRelayModulesAndOnlyOnce)
{
    struct Case {
        int module;
        const char* window; // nullptr: no module is told
    };
    const Case cases[] = {
        {ModuleSimple, "TFormSimpleRelays"}, {ModulePower, "TFormPowerRelay"}, {ModuleDelayed, "TFormSlowRelays"},
        {ModuleHold, "TFormHoldRelay"},      {ModuleCurrentProtection, "TFormCurPro"},
        {ModuleBistable, "TFormBiRelay"},    {ModuleManual, nullptr},
        {ModuleTime, nullptr},               {ModuleComplexRunning, nullptr},
        {ModuleIdle, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        // Arms the watched input again; without it only the first case could receive a call.
        events.clear();
        state.ActiveTestMode = c.module;
        state.WatchedDIn = 2;

        log.clear();
        event(0x00, 0x01, 100); // another input: never handed
        event(0x01, 0x05, 200);
        event(0x05, 0x01, 300); // bounce of the watched input

        Log handed;
        for (const auto& line : log)
            if (line.find("OnDInChanged(") != std::string::npos)
                handed.push_back(line);
        if (c.window)
            EXPECT_EQ(handed, Log{std::string(c.window) + ".OnDInChanged(777)"});
        else
            EXPECT_TRUE(handed.empty());
    }
}

TEST_F(InputEventsTest, TimeRelayRunHearsEveryChangeWithThePlainDeviceTime)
{
    // The reference and the fixed time are set here only to show that this mode ignores them.
    // Applied, they would give 0.5 - 0.5 = 0 for input 0 and (3000 - 1000) / 10000 = 0.2 for input
    // 1, not the 0.5 and 0.3 expected below.
    DInTimingConfig config;
    config.DInReference[1] = 0;
    config.DInFixedTime[0] = 0.5;
    setTiming(config);
    state.ActiveTestMode = ModuleTime;
    state.GenerationState = genAc;

    event(0x00, 0x01, 1000);
    event(0x01, 0x03, 3000);
    log.clear();
    event(0x03, 0x02, 5000);

    Log expected = iconsOf(0);
    expected.push_back("TFormTimeRelay.OnDInChangedIndex(0)");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(timing().DInTick[0], 5000u);
    EXPECT_DOUBLE_EQ(timing().DInTime[0], 0.5);
    EXPECT_EQ(timing().DInTick[1], 3000u);
    EXPECT_DOUBLE_EQ(timing().DInTime[1], 0.3);
}

TEST_F(InputEventsTest, ComplexModeRecordsEveryChangeWhilePlaying)
{
    state.ActiveTestMode = ModuleComplexRunning;
    state.GenerationState = genWaveformCompound;
    state.TimeFactor = 1.1;

    event(0x00, 0x09, 20000);
    event(0x09, 0x08, 30000);

    Log recorded;
    for (const auto& line : log)
        if (line.find("AddDInTime") != std::string::npos)
            recorded.push_back(line);
    // Times are scaled by the time factor: 2.0 s × 1.1 = 2.2 and 3.0 s × 1.1 = 3.3. Mask 0x09
    // changes inputs 0 and 3 at once, reported in rising order, and the release of input 0 is
    // recorded as well.
    EXPECT_EQ(recorded, (Log{"TFormComplexMode.AddDInTime(0, 2.200000)", "TFormComplexMode.AddDInTime(3, 2.200000)",
                             "TFormComplexMode.AddDInTime(0, 3.300000)"}));
}

TEST_F(InputEventsTest, NoRunMeansNoTimeRelayOrComplexModeCall)
{
    for (int module : {int(ModuleTime), int(ModuleComplexRunning)}) {
        state.ActiveTestMode = module;
        state.GenerationState = genIdle;
        events.clear();
        log.clear();
        event(0x00, 0x01, 1000);
        // With generation idle the icons are still redrawn and the tick is stored, but neither
        // window is called.
        EXPECT_EQ(log, iconsOf(0));
        EXPECT_EQ(timing().DInTick[0], 1000u);
    }
}

TEST_F(InputEventsTest, EqualBeforeAndAfterChangesNothingAndRefreshesNoIcon)
{
    state.ActiveTestMode = ModuleTime;
    state.GenerationState = genAc;

    // Run and mode would let a change through to the time relay, so the empty log is due to the
    // equal masks alone.
    event(0x05, 0x05, 1234);

    EXPECT_TRUE(log.empty());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(timing().DInTick[i], 0u);
}

TEST_F(InputEventsTest, StopInputShowsTheRampOnlyDuringAManualRun)
{
    DInTimingConfig config;
    config.DInMode[3] = 1;
    setTiming(config);

    state.ActiveTestMode = ModuleSimple;
    state.WatchedDIn = 0;
    event(0x00, 0x08, 100);
    // Mode 1 on input 3 has no effect here because the active module is not the manual one; input
    // 0 is watched, so no measurement is handed over either.
    EXPECT_EQ(log, iconsOf(3));

    events.clear();
    log.clear();
    state.ActiveTestMode = ModuleManual;
    event(0x08, 0x00, 200);
    // The ramp is shown before the icons are redrawn, and a falling change triggers it too.
    Log expected{"TByHandsMod.ShowRampProgress(777)"};
    for (const auto& line : iconsOf(3))
        expected.push_back(line);
    EXPECT_EQ(log, expected);
}

TEST_F(InputEventsTest, OutputIconsCompareAgainstTheStatesShownBefore)
{
    events.OnDOutState(0x05);
    // All zeros, as the frames must draw while the old shown states still stand. Updating them
    // first would log 10100000 and leave a frame no difference to find.
    EXPECT_EQ(log, (Log{"FrameA.RefreshDOutIcons shown 00000000", "FrameB.RefreshDOutIcons shown 00000000",
                        "Program.RefreshDOutIcons shown 00000000", "TFormTimeRelay.RefreshDOutIcons"}));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(state.DOutState[i].load(), i == 0 || i == 2);
        EXPECT_EQ(run.DOutShownState[i], i == 0 || i == 2);
    }
}

TEST_F(InputEventsTest, InputStateReportSetsStatesAndRedrawsAllInputIcons)
{
    // 0x82 sets inputs 1 and 7. A state report carries no tick, so the icons are redrawn as a
    // whole and no module is told.
    events.OnDInState(0x82);
    EXPECT_EQ(log, (Log{"FrameA.RefreshDInIcons", "FrameB.RefreshDInIcons", "Program.RefreshDInIcons",
                        "TFormTimeRelay.RefreshDInIcons"}));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(state.DInState[i].load(), i == 1 || i == 7);
}

TEST_F(InputEventsTest, ClearLetsTheWatchedInputBeMeasuredAgain)
{
    state.ActiveTestMode = ModuleSimple;
    state.WatchedDIn = 0;
    event(0x00, 0x01, 100);
    events.clear();
    EXPECT_EQ(timing().DInTick[0], 0u);
    event(0x01, 0x00, 200);

    int handed = 0;
    for (const auto& line : log)
        handed += line == "TFormSimpleRelays.OnDInChanged(777)";
    // One call before clear() and one after it; the log itself is not emptied in between. Without
    // clear() the second change would count as bounce and the total would be 1.
    EXPECT_EQ(handed, 2);
}

} // namespace
