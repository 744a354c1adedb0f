#pragma once

#include <array>
#include <cstdint>

// What the input timing needs from the shared discrete configuration; the
// caller copies it from the program frames' configuration. Index i is input i+1.
struct DInTimingConfig {
    std::array<int, 8> DInMode{};         // 0 time fixation, 1 stop generation, 2 start generation
    std::array<int, 8> DInReference{-1, -1, -1, -1, -1, -1, -1, -1}; // -1 none
    std::array<double, 8> DInFixedTime{}; // seconds
};

// One changed input of an event, in the order it was handled.
struct DInChange {
    int Index = 0;
    bool FirstChange = false; // its first change since the last clear
    bool StopInput = false;   // first change of an input in stop-generation mode
    uint8_t Retimed = 0;      // bit j: DInTime[j] was recomputed against this input
    bool retimed(int j) const { return (Retimed >> j) & 1; }
};

struct DInEventResult {
    std::array<DInChange, 8> Changes{};
    int Count = 0;
    const DInChange* begin() const { return Changes.data(); }
    const DInChange* end() const { return Changes.data() + Count; }
};

// The first-change tick and time of each discrete input, measured against
// the input's reference input or its fixed time.
//
// A tick of 0 means "not stamped yet", as the test set's own protocol has
// it. An event at device tick 0 therefore stamps nothing lasting: the next
// change of that input counts as its first again. The test set's clock is
// at 0 only at power-up, before any run, so this is accepted.
class DInTiming {
public:
    std::array<uint32_t, 8> DInTick{}; // 0 = no change since the last clear
    std::array<double, 8> DInTime{};   // seconds

    // A module starts a measurement, or a waveform starts playing.
    void clear();

    // The inputs that differ between the states before and after an event.
    static uint8_t changedInputs(uint8_t before, uint8_t after) { return before ^ after; }

    // One changed input. Callers that must interleave their own reactions
    // with each input (the windows refreshed per input) call this per input
    // in index order; onDInEvent does the whole event.
    DInChange onInputChanged(const DInTimingConfig& config, int input, uint32_t tick, double timeFactor);

    // While the time-relay module's output runs, every change overwrites the
    // input's tick and sets its time to the plain device time.
    void overwriteWithPlainTime(int input, uint32_t tick, double timeFactor);

    // A whole input event: each changed input in index order, so that a
    // reference with the lower index is stamped before the inputs that refer
    // to it. With plainTimes (a time-relay run) each changed input is then
    // overwritten with the plain device time before the next input is handled.
    DInEventResult onDInEvent(const DInTimingConfig& config, uint8_t before, uint8_t after, uint32_t tick,
                              double timeFactor, bool plainTimes = false);
};
