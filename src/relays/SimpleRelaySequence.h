#pragma once

#include "relays/RelayFieldTables.h"
#include "common/OutputRecords.h"
#include "common/RampTables.h"

#include <array>
#include <cstdint>
#include <vector>

// What the simple-relay run needs to turn its settings into output words:
// the settings of the form, the kinds, and the test set's scales.
struct SimpleRelayLevels {
    RelayModuleSettings settings;
    int c = 1;                 // 0 DC, 1 AC
    int r = 0;                 // 0 voltage, 1 current, 2 frequency
    RampScales scales;         // fullScale, peak, amplitudeCoef, timeFactor, ratio
    double maxFrequency = 1000.0;

    bool dc() const { return c == 0 && r != 2; }
    bool frequency() const { return r == 2; }
    // The relay's channel: a frequency relay works on the U channel.
    int channel() const { return r == 2 ? 0 : r; }
    // Start (k 0) and end (k 1) of the relay's quantity.
    double rampLevel(int k) const;
    // |end - start| / ramp time; 0 when the ramp time is 0.
    double rate() const;
    // The pick-up (k 0) or drop-out (k 1) setting of the relay's quantity.
    double setting(int k) const;

    // Zero amplitudes, with the set frequencies kept in force on AC.
    void zeroOutput(TOutputBlock& ac, TDcBlock& dc) const;
    // The start level of a ramp stage: pick-up starts at the start level,
    // drop-out (k 1) at the end level.
    void outputLevel(int k, TOutputBlock& ac, TDcBlock& dc) const;

    // The reference of the time-stage levels: the nominal value, the pick-up
    // measured in this row (with its output code), or the pick-up setting.
    struct Reference {
        double value = 0.0;
        bool fromCode = false;
        uint32_t code = 0;
    };
    // K x reference into the block (the form's maximum at or above the
    // test set's limit).
    void timeStageLevel(double K, const Reference& ref, TOutputBlock& ac, TDcBlock& dc) const;

    // A ramp stage's command: code, mask and table; the drop-out stage
    // ramps from the end level back to the start level. A mask of 0 means
    // there is nothing to ramp (or a DC rate that does not fit its word).
    struct Ramp {
        uint8_t command = RampAcCommandCode;
        uint8_t mask = 0;
        TAcRampTable ac;
        TDcRampTable dc;
        std::vector<uint8_t> bytes() const;
    };
    Ramp rampTable(bool dropout) const;

    // The value shown while a ramp runs, seconds after it began.
    double liveValue(bool dropout, double seconds) const;
    // The value in force read back from the block.
    double valueInForce(const TOutputBlock& ac, const TDcBlock& dc) const;
};

// The stage sequencer of the simple-relay run: for each repetition, each
// ticked stage (pick-up, drop-out, operate time, reset time) goes through
// zero output, start level or pre-level, and the measuring sub-step. Every
// step is a list of actions that the window carries out, so the order can
// be checked without a screen.
class SimpleRelaySequence {
public:
    enum class Op {
        ZeroOutput,        // the zero output into the block, then the level update
        SetOutputLevel,    // arg: k
        SetTimeStageLevel, // arg: t
        SendAmplitudeSet,
        ClearDInTimes,
        BuildRampTable,    // arg: 1 for the drop-out stage
        SendRamp,
        StartTimeStage,    // arg: t
        StageText,         // arg: -1 "Пауза", else the stage's item
        NewRow,            // arg: the row, its number into column 0
        FinishTests,
    };
    struct Action {
        Op op;
        int arg = 0;
        bool operator==(const Action&) const = default;
    };

    // Stage, sub-step and row as the form keeps them.
    int Stage = 0;
    int SubStep = 0;
    int TestRow = 1;
    // Device tick at which the step of a time stage took effect.
    uint32_t StageStartTick = 0;

    void start(const std::array<bool, 4>& ticked, int repetitions);
    bool ticked(int stage) const { return stage >= 0 && stage < 4 && ticked_[stage]; }
    int repetitions() const { return repetitions_; }
    bool anyTicked() const;

    // One step of the sequencer (TimerEtapyTimer).
    std::vector<Action> step();

    // The test set confirmed a level change (OnOutputStarted).
    enum class Confirmation {
        ArmSequencer, // the pause of sub-step 0 or 1, or a ramp stage's level
        StepStarted,  // first confirmation of a time stage's step: clear the input ticks
        Ignored,      // a later confirmation of the same step
        Unexpected,   // not awaited: Beep
    };
    Confirmation onOutputStarted(uint32_t deviceTick);

    // A contact event of the watched input.
    struct Contact {
        enum Kind { Ignored, Value, Time } kind = Ignored;
        int index = 0;          // k of a value stage, t of a time stage
        uint32_t ticks = 0;     // time stages: event - step, unsigned
    };
    Contact onContact(uint32_t eventTick);

    // Whether a ramp end still means "not operated": only while a ramp
    // stage waits for its contact.
    bool measuringRamp() const;

    // The tick of TimerAfterChannelOff.
    enum class AfterChannelOff { Nothing, SwitchOn, NextStep };
    static AfterChannelOff afterChannelOff(bool runActive, bool channelOff);

private:
    bool timeStage() const { return Stage >= 2; }
    std::array<bool, 4> ticked_{};
    int repetitions_ = 1;
    bool stepConfirmed_ = false;
    bool measured_ = false; // the measuring sub-step has its result
};
