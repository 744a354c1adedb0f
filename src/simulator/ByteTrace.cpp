/*
 * Keeps three logs in memory, each in the order of its calls: raw chunks in both directions,
 * decoded commands and produced messages. The four record methods append a copy while tracing is
 * on and otherwise drop the call. The readers filter or join the logs into new vectors, so their
 * results stay valid after clear(). dump formats the raw chunks as text, with hexBytes doing the
 * byte part.
 */
#include "simulator/ByteTrace.h"

#include <cstdio>

void ByteTrace::recordWrite(uint64_t timeUs, uint32_t tick, const uint8_t* data, size_t size)
{
    if (!enabled_)
        return;
    chunks_.push_back({Direction::HostToDevice, timeUs, tick, std::vector<uint8_t>(data, data + size)});
}

void ByteTrace::recordDelivery(uint64_t timeUs, uint32_t tick, const std::vector<uint8_t>& bytes)
{
    if (!enabled_)
        return;
    chunks_.push_back({Direction::DeviceToHost, timeUs, tick, bytes});
}

void ByteTrace::recordCommand(uint64_t timeUs, uint32_t tick, const HostCommand& command)
{
    if (!enabled_)
        return;
    commands_.push_back({timeUs, tick, command});
}

void ByteTrace::recordMessage(uint64_t timeUs, uint32_t tick, const std::vector<uint8_t>& bytes)
{
    if (!enabled_)
        return;
    messages_.push_back({timeUs, tick, bytes});
}

// Empties the logs but leaves enabled_ as it was, so a trace that is on goes on recording.
void ByteTrace::clear()
{
    chunks_.clear();
    commands_.clear();
    messages_.clear();
}

namespace {

std::vector<uint8_t> joined(const std::vector<ByteTrace::Chunk>& chunks, ByteTrace::Direction direction)
{
    std::vector<uint8_t> out;
    for (const auto& c : chunks)
        if (c.direction == direction)
            out.insert(out.end(), c.bytes.begin(), c.bytes.end());
    return out;
}

} // namespace

std::vector<uint8_t> ByteTrace::hostBytes() const
{
    return joined(chunks_, Direction::HostToDevice);
}

std::vector<uint8_t> ByteTrace::deviceBytes() const
{
    return joined(chunks_, Direction::DeviceToHost);
}

std::vector<uint8_t> ByteTrace::commandCodes() const
{
    std::vector<uint8_t> out;
    for (const auto& c : commands_)
        out.push_back(c.code());
    return out;
}

std::vector<uint8_t> ByteTrace::messageTypes() const
{
    std::vector<uint8_t> out;
    for (const auto& m : messages_)
        out.push_back(m.type());
    return out;
}

// Type 0 also matches messages without bytes, as type() gives 0 for them.
std::vector<ByteTrace::Message> ByteTrace::messagesOfType(uint8_t type) const
{
    std::vector<Message> out;
    for (const auto& m : messages_)
        if (m.type() == type)
            out.push_back(m);
    return out;
}

std::vector<ByteTrace::Command> ByteTrace::commandsWithCode(uint8_t code) const
{
    std::vector<Command> out;
    for (const auto& c : commands_)
        if (c.code() == code)
            out.push_back(c);
    return out;
}

std::string hexBytes(const std::vector<uint8_t>& bytes, size_t maxBytes)
{
    std::string out;
    // A space, two digits and the terminator fill this exactly.
    char buf[4];
    for (size_t i = 0; i < bytes.size() && i < maxBytes; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        out += buf;
    }
    // The count is the full length: 70 bytes with a limit of 64 print 64 pairs, then " ... (70
    // bytes)".
    if (bytes.size() > maxBytes)
        out += " ... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

std::string ByteTrace::dump() const
{
    std::string out;
    char head[64];
    for (const auto& c : chunks_) {
        // Microseconds become milliseconds with four decimals: 1234567 prints as 1234.5670 ms.
        std::snprintf(head, sizeof head, "%10.4f ms  tick %10u  %s  ", double(c.timeUs) / 1000.0, c.tick,
                      c.direction == Direction::HostToDevice ? "host->" : "<-dev ");
        out += head + hexBytes(c.bytes) + "\n";
    }
    return out;
}
