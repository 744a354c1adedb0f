#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

// The protections command, kept and always sent whole: code 0x2C and three
// masks; a set bit switches that protection off.
struct TProtectionCommand {
    uint8_t Mask[3] = {0, 0, 0};

    static constexpr int Size = 4;
    std::array<uint8_t, Size> bytes() const;
    bool anySet() const { return Mask[0] | Mask[1] | Mask[2]; }
    bool operator==(const TProtectionCommand&) const = default;
};

// The discrete-output program: enable masks of the first and second edges
// and the edge times in device ticks; 67 bytes with its own code 0x22.
struct TDOutProgram {
    uint8_t Edge1Mask = 0;
    uint8_t Edge2Mask = 0;
    uint32_t Edge1Ticks[8] = {};
    uint32_t Edge2Ticks[8] = {};

    static constexpr int Size = 67;
    std::array<uint8_t, Size> bytes() const;
    static TDOutProgram decode(const uint8_t* p);
    bool operator==(const TDOutProgram&) const = default;
};

// The calibration record kept in the test set (512 bytes on the wire).
struct TCalibrationRecord {
    uint16_t DcZeroCode[2] = {0x8000, 0x8000};
    double AmplitudeCoef[2] = {1.0, 1.0};
    double TimeFactor = 1.0;
    double Date = 0.0; // days since 30 December 1899
    int32_t PhaseCorrectionCode[2] = {0, 0};
    uint8_t OperateDelay[4] = {};
    uint8_t ReleaseDelay[4] = {};
    QByteArray Executor; // ANSI code page, at most 16 characters on the wire

    static constexpr int Size = 512;
    static constexpr int ExecutorOffset = 52;
    static constexpr int ExecutorMaxLength = 16;
    std::array<uint8_t, Size> bytes() const;
    // Raw fields as stored; the clamps of the decoder are applied elsewhere.
    static TCalibrationRecord decode(const uint8_t* p);
};
