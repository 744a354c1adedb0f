#pragma once

#include "common/OutputRecords.h"
#include "simulator/RampEngine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What a relay wired to the test set can measure.
enum class Quantity { VoltageAc, CurrentAc, FrequencyU, FrequencyI, VoltageDc, CurrentDc };

// The test set's true response: what its amplifiers really put out for a
// code. The host corrects its codes with the calibration record it reads,
// so a scenario exercises that correction only when these differ from 1.
struct DevicePhysics {
    double fullScale[2] = {300.0, 40.0}; // rms of amplitude code 2^32 - 1
    double coef[2] = {1.0, 1.0};         // true amplitude coefficients
    double timeFactor = 1.0;             // true length of a tick / 100 us
    // True phase offset of each channel: the phase a word gives is
    // (word - offset) x pi / 2^31, so a host that adds the correction code it
    // read to its words gets the angle it asked for.
    int32_t phaseOffset[2] = {0, 0};
    // True DC zero of each channel: the output word at which the DC output
    // is really 0 V or 0 A. A host never sends it; the test set adds the
    // zero code of its stored record, which cancels it when it is right.
    uint16_t dcZero[2] = {0x8000, 0x8000};

    double peak(int ch) const;
    double acRms(int ch, uint32_t word) const;
    double frequency(uint32_t word) const;
    // The level of a word as the DC output puts it out (zero code applied).
    double dcLevel(int ch, uint32_t word) const;
    // An instantaneous sample, as a deviation from the zero code 32768.
    double sampleLevel(int ch, double deviation) const;
    // The true angle of the voltage ahead of the current, in (-pi, pi].
    double angle(uint32_t voltagePhaseWord, uint32_t currentPhaseWord) const;
};

// The AC output as a relay on both channels sees it.
struct AcReading {
    double voltage = 0.0; // rms; 0 with the voltage channel switched off or AC off
    double current = 0.0; // rms; 0 with AC off
    double angle = 0.0;   // radians the voltage leads the current by, (-pi, pi]
};

// Index of the two DC words after the six TOutputBlock words.
constexpr int WordDcU = 6;
constexpr int WordDcI = 7;
constexpr int WordCount = 8;

// The output from one change to the next: every word holding or ramping
// from the origin tick, or a sample track played tick by tick.
struct OutputSegment {
    uint64_t origin = 0;
    bool acOn = false;
    bool dcOn = false;
    bool voltageOff = false; // the voltage channel switched off (cmdChannelSwitch)
    WordMotion word[WordCount];
    // Sampled output: sample j is in force at tick samplesOrigin + j.
    std::shared_ptr<const std::vector<TSamplePair>> samples;
    uint64_t samplesOrigin = 0;

    // Output off: amplitudes 0, DC words at zero.
    static OutputSegment off(uint64_t tick);
    // A new segment at tick in which every word holds the value it has there.
    OutputSegment heldAt(uint64_t tick) const;

    uint32_t wordAt(int i, uint64_t tick) const;
    TSamplePair sampleAt(uint64_t tick) const;
    // The output in force at the tick, as an input event carries it.
    TOutputSnapshot snapshotAt(uint64_t tick) const;
    // The last tick at which a word still changes (origin when nothing moves).
    uint64_t lastMove() const;
    // Mask of the words still moving after the tick (bit i = word i).
    uint8_t movingMask(uint64_t tick) const;
};

// The first tick in (from, until] whose key differs from the key at from.
// The key may change more than once (several words moving at once), so the
// span is scanned in steps of max(1, span / 20000) ticks and the first step
// whose key differs is bisected: exact where the key changes once within
// that step, as it does whenever it changes only one way.
std::optional<uint64_t> firstKeyChange(uint64_t from, uint64_t until, const std::function<unsigned(uint64_t)>& key);

// Reads the relay quantities off a segment.
class OutputMeter {
public:
    OutputMeter() = default;
    // rmsWindowTicks: the span over which a relay on sampled output sees the
    // rms (AC relays) or the mean (DC relays).
    OutputMeter(DevicePhysics physics, uint32_t rmsWindowTicks);

    const DevicePhysics& physics() const { return physics_; }
    // The DC zero codes of the test set's stored user record: it adds
    // (code - 0x8000) to every DC word it puts out, in 16 bits.
    void setAppliedDcZero(const uint16_t code[2]);
    // Nothing when the quantity cannot be measured: the frequency of samples,
    // or of an output with no alternating signal.
    std::optional<double> value(const OutputSegment& s, Quantity q, uint64_t tick) const;
    // The first tick in (from, until] whose value gives another answer to
    // test than the value at from; nothing when it keeps its answer there.
    std::optional<uint64_t> firstChange(const OutputSegment& s, Quantity q, uint64_t from, uint64_t until,
                                        const std::function<bool(double)>& test) const;
    // Both channels at once; nothing for sampled output, which has no phase.
    std::optional<AcReading> acReading(const OutputSegment& s, uint64_t tick) const;

private:
    std::optional<double> sampledValue(const OutputSegment& s, Quantity q, uint64_t tick) const;
    double sampleTerm(const OutputSegment& s, Quantity q, uint64_t tick) const;
    double windowSum(const OutputSegment& s, Quantity q, uint64_t tick) const;
    double levelOfWindow(Quantity q, double sum) const;

    DevicePhysics physics_;
    uint16_t appliedZero_[2] = {0x8000, 0x8000};
    uint32_t window_ = 200;
};
