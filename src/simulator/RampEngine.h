#pragma once

#include <cstdint>

// How the test set moves one output word during a hardware ramp.
//
// The host's rate words are scaled so that the word advances by rate / 40000
// per device tick for the AC words (amplitudes, phases, frequencies) and by
// rate / 80000 per tick for the DC words: the time factor in the host's
// formulas cancels against the length of the tick. The test set keeps the
// fraction, so after n ticks the word has moved floor(rate x n / divisor)
// and stops exactly on its end word.
struct WordMotion {
    static constexpr uint32_t AcDivisor = 40000;
    static constexpr uint32_t DcDivisor = 80000;

    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t rate = 0;          // magnitude, or a two's complement turn rate for phases
    uint32_t divisor = AcDivisor;
    bool moving = false;
    bool phase = false;         // phases turn the way the rate's sign says, modulo 2^32

    static WordMotion hold(uint32_t word);
    // A channel that does not move (start equals end, or rate 0) holds its start.
    static WordMotion ramp(uint32_t start, uint32_t end, uint32_t rate, uint32_t divisor, bool phase);

    // Ticks after the origin at which the word reaches its end; 0 when holding.
    uint64_t ticksToEnd() const;
    uint32_t wordAfter(uint64_t ticks) const;

private:
    uint64_t distance() const;
    uint64_t speed() const;
    bool upward() const;
};
