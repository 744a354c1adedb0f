#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Channel index of every two-element table: 0 is the voltage output U,
// 1 the current output I.
enum Channel { ChU = 0, ChI = 1 };

// The alternating outputs: six 32-bit words on the wire in the order
// U amplitude, I amplitude, U phase, I phase, U frequency, I frequency.
struct TOutputBlock {
    uint32_t Amplitude[2] = {0, 0};
    uint32_t Phase[2] = {0, 0};
    uint32_t Frequency[2] = {0, 0};

    static constexpr int Size = 24;
    // Word i in wire order (bit i of an AC ramp's channel mask).
    uint32_t word(int i) const;
    void setWord(int i, uint32_t value);
    void encodeTo(uint8_t* p) const;
    void append(std::vector<uint8_t>& out) const;
    std::array<uint8_t, Size> bytes() const;
    static TOutputBlock decode(const uint8_t* p);
    bool operator==(const TOutputBlock&) const = default;
};

// The direct outputs: two 16-bit offset-binary words U then I; 0x8000 is zero.
struct TDcBlock {
    uint16_t Word[2] = {0x8000, 0x8000};

    static constexpr int Size = 4;
    void encodeTo(uint8_t* p) const;
    void append(std::vector<uint8_t>& out) const;
    std::array<uint8_t, Size> bytes() const;
    static TDcBlock decode(const uint8_t* p);
    bool operator==(const TDcBlock&) const = default;
};

// The output in force at an input event, as the test set attaches it.
struct TOutputSnapshot {
    TOutputBlock Ac;
    TDcBlock Dc;

    static constexpr int Size = 28;
    void encodeTo(uint8_t* p) const;
    static TOutputSnapshot decode(const uint8_t* p);
    bool operator==(const TOutputSnapshot&) const = default;
};

// One tick of a downloaded waveform.
struct TSamplePair {
    uint16_t U = 0x8000;
    uint16_t I = 0x8000;
    static constexpr int Size = 4;
    void encodeTo(uint8_t* p) const;
    static TSamplePair decode(const uint8_t* p);
    bool operator==(const TSamplePair&) const = default;
};

// The 5 bytes sent before a relay module's level change.
std::array<uint8_t, 5> amplitudeUpdateHeader();

// A 35-byte input event: type, inputs after, inputs before, device tick, snapshot.
struct TDInEvent {
    uint8_t After = 0;
    uint8_t Before = 0;
    uint32_t Tick = 0;
    TOutputSnapshot Snapshot;

    static constexpr int Size = 35;
    std::array<uint8_t, Size> bytes() const;
    static TDInEvent decode(const uint8_t* p);
};
