/*
 * Builds complete command byte strings in memory and sends nothing itself. Input that does not fit
 * the format yields an empty optional, so callers must check before sending.
 */
#include "device/CommandBytes.h"

#include "common/ByteOrder.h"
#include "common/CodePages.h"
#include "device/Protocol.h"

#include <algorithm>

std::optional<std::vector<uint8_t>> servicePasswordCommand(const QString& password)
{
    const QByteArray text = toCp866(password);
    // Measured after the conversion, since the length byte counts encoded bytes, not QString
    // characters; an empty password gives a two-byte command.
    if (text.size() > 255)
        return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(2 + size_t(text.size()));
    out.push_back(cmdServicePassword);
    out.push_back(uint8_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

std::array<uint8_t, 10> surgePulseCommand(uint8_t mask, uint32_t durationTicks, uint32_t level)
{
    std::array<uint8_t, 10> out{cmdSurgePulse, mask};
    // The two 32-bit words follow the code and mask directly, at offsets 2 and 6, and fill the ten
    // bytes exactly.
    putU32(out.data() + 2, durationTicks);
    putU32(out.data() + 6, level);
    return out;
}

std::array<uint8_t, 2> calibrationReadCommand(uint8_t code)
{
    return {code, calibRead};
}

std::array<uint8_t, 2 + TCalibrationRecord::Size> calibrationWriteCommand(uint8_t code,
                                                                         const TCalibrationRecord& record)
{
    std::array<uint8_t, 2 + TCalibrationRecord::Size> out{code, calibWrite};
    const auto bytes = record.bytes();
    std::copy(bytes.begin(), bytes.end(), out.begin() + 2);
    return out;
}

std::optional<std::array<uint8_t, 2>> selectWatchedDInCommand(int input)
{
    if (input < 0 || input > 7)
        return std::nullopt;
    // Input index 3 gives 1 << 3 = 0x08; index 7 gives 0x80, the last bit a byte holds.
    return std::array<uint8_t, 2>{cmdSelectWatchedDIn, uint8_t(1u << input)};
}
