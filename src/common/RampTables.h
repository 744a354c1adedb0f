#pragma once

#include "common/OutputRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Hardware ramps: the host sends start, end and rate of each output word and
// the test set moves the words by itself, reporting which are still moving.
// Every module that ramps in hardware builds its tables here, so the words
// and the channel mask are computed one way only.
//
// The rate words are scaled so that the test set advances an AC word by
// rate / 40000 and a DC word by rate / 80000 per device tick; the time
// factor in the formulas cancels the length of a tick, so the ramp runs at
// the typed speed in real seconds.

constexpr uint8_t RampAcCommandCode = 0xF9; // cmdRampAc
constexpr uint8_t RampDcCommandCode = 0xF8; // cmdRampDc

// The device and calibration values that enter the ramp words, read once
// when a table is built. Channel 0 is U, 1 is I.
struct RampScales {
    double fullScale[2] = {300.0, 40.0};
    double peak[2] = {300.0 * 1.4142135623730951, 40.0 * 1.4142135623730951};
    double amplitudeCoef[2] = {1.0, 1.0};
    int32_t phaseCorrection[2] = {0, 0};
    double timeFactor = 1.0;
    // Transformation ratio of the alternating outputs (typed values are
    // primary-side values); the direct outputs have none.
    double ratio[2] = {1.0, 1.0};
};

// Start, end and rate of one quantity of one channel, in the units the
// engineer types: volts or amperes (rates per second), radians (rad/s,
// signed: a negative rate turns the phase backwards), hertz (Hz/s).
struct RampChannel {
    double start = 0.0;
    double end = 0.0;
    double rate = 0.0;
};

struct AcRampInput {
    RampChannel amplitude[2];
    RampChannel phase[2];
    RampChannel frequency[2];
};

struct DcRampInput {
    RampChannel level[2];
};

// 72 bytes: start block, end block, six rate words (TOutputBlock word order:
// U amplitude, I amplitude, U phase, I phase, U frequency, I frequency).
struct TAcRampTable {
    TOutputBlock Start;
    TOutputBlock End;
    uint32_t Rate[6] = {0, 0, 0, 0, 0, 0}; // phase rates are two's complement

    static constexpr int Size = 72;
    // Bit i (0..5) for word i: start word differs from end word and the rate
    // word is not 0. The words are compared, not the typed values.
    uint8_t channelMask() const;
    void encodeTo(uint8_t* p) const;
    std::array<uint8_t, Size> bytes() const;
    static TAcRampTable decode(const uint8_t* p);
    // The whole cmdRampAc: code, mask, table; 74 bytes, sent in one write.
    std::vector<uint8_t> command() const;
    bool operator==(const TAcRampTable&) const = default;
};

// 12 bytes: U start, I start, U end, I end, U rate, I rate (16-bit words;
// levels in offset binary, 0x8000 is 0 V; rates are magnitudes).
struct TDcRampTable {
    uint16_t Start[2] = {0x8000, 0x8000};
    uint16_t End[2] = {0x8000, 0x8000};
    uint16_t Rate[2] = {0, 0};

    static constexpr int Size = 12;
    // Bit 6 for U, bit 7 for I, by the same rule as the AC mask.
    uint8_t channelMask() const;
    void encodeTo(uint8_t* p) const;
    std::array<uint8_t, Size> bytes() const;
    static TDcRampTable decode(const uint8_t* p);
    // The whole cmdRampDc: code, mask, table; 14 bytes, sent in one write.
    std::vector<uint8_t> command() const;
    bool operator==(const TDcRampTable&) const = default;
};

// The words, one formula each.
// rounded(coef x A x (2^32-1) / (fullScale x ratio)), saturating.
uint32_t rampAmplitudeWord(double amplitude, int ch, const RampScales& s);
// rounded(phi / pi x 2^31 + correction), kept modulo 2^32.
uint32_t rampPhaseWord(double radians, int ch, const RampScales& s);
// rounded(f x 2^32 x 0.0001 x timeFactor).
uint32_t rampFrequencyWord(double hz, const RampScales& s);
// rounded(timeFactor x 4 x coef x dA/dt x (2^32-1) / (fullScale x ratio)), magnitude.
uint32_t rampAmplitudeRateWord(double perSecond, int ch, const RampScales& s);
// rounded(dphi/dt x 4 / pi x 2^31 x timeFactor), two's complement.
uint32_t rampPhaseRateWord(double radiansPerSecond, const RampScales& s);
// rounded(timeFactor^2 x 4 x df/dt x 2^32 x 0.0001), magnitude.
uint32_t rampFrequencyRateWord(double hzPerSecond, const RampScales& s);
// 32768 - rounded(coef x V x 32768 / peak): the TDcBlock word.
uint16_t rampDcLevelWord(double volts, int ch, const RampScales& s);
// rounded(dV/dt x timeFactor x 8 x coef x 32768 / peak). The word is only
// 16 bits wide: a rate whose word would exceed 65535 is refused (nullopt)
// rather than wrapped into a slower ramp or clipped into another speed.
std::optional<uint16_t> rampDcRateWord(double perSecond, int ch, const RampScales& s);
// The fastest DC rate whose word still fits, for the rate field's limit.
double maxDcRampRate(int ch, const RampScales& s);

// Whole tables from typed values.
TAcRampTable buildAcRampTable(const AcRampInput& input, const RampScales& s);
// nullopt when a rate word would not fit (see rampDcRateWord).
std::optional<TDcRampTable> buildDcRampTable(const DcRampInput& input, const RampScales& s);
