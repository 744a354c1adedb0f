#pragma once

#include "common/DeviceRecords.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Byte strings of the commands that carry a payload of their own and have no
// builder beside their record: each is one complete command for one write.

// cmdServicePassword: the code, a length byte n, then the n characters of the
// password in code page 866 (a character it lacks goes out as '?'). Nothing
// when the password takes more than 255 bytes: the length byte cannot say so.
std::optional<std::vector<uint8_t>> servicePasswordCommand(const QString& password);

// Channel bits of cmdSurgePulse's mask.
constexpr uint8_t surgeVoltageAmplitude = 0x01;
constexpr uint8_t surgeCurrentAmplitude = 0x02;
constexpr uint8_t surgeVoltageFrequency = 0x10;
constexpr uint8_t surgeDcVoltage = 0x40;
constexpr uint8_t surgeDcCurrent = 0x80;

// cmdSurgePulse, 10 bytes: the code, the channel mask, the duration in device
// ticks and the level word of that channel, both unsigned 32-bit.
std::array<uint8_t, 10> surgePulseCommand(uint8_t mask, uint32_t durationTicks, uint32_t level);

// The read and write frames of cmdCalibration and cmdFactoryCalibration (code
// is one of the two): the code and the read sub-code (2 bytes), or the code,
// the write sub-code and the 512-byte record (514 bytes).
std::array<uint8_t, 2> calibrationReadCommand(uint8_t code);
std::array<uint8_t, 2 + TCalibrationRecord::Size> calibrationWriteCommand(uint8_t code,
                                                                         const TCalibrationRecord& record);

// cmdSelectWatchedDIn: the code and the bit of input index input (input
// number input + 1). Nothing for an index outside 0..7.
std::optional<std::array<uint8_t, 2>> selectWatchedDInCommand(int input);
