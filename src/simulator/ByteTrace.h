#pragma once

#include "simulator/CommandDecoder.h"

#include <cstdint>
#include <string>
#include <vector>

// What went over the link, for a test to assert on: the raw bytes in both
// directions as they were written and delivered, the commands the test set
// cut out of them and the messages it produced, each stamped with the host
// time (microseconds of the scheduler's clock) and the device tick (as the
// wire carries it).
class ByteTrace {
public:
    enum class Direction { HostToDevice, DeviceToHost };

    struct Chunk {
        Direction direction;
        uint64_t timeUs;
        uint32_t tick;
        std::vector<uint8_t> bytes;
    };
    struct Command {
        uint64_t timeUs;
        uint32_t tick;
        HostCommand command;
        uint8_t code() const { return command.code(); }
        const std::vector<uint8_t>& bytes() const { return command.bytes; }
    };
    struct Message {
        uint64_t timeUs; // when the test set produced it (delivery may be later)
        uint32_t tick;
        std::vector<uint8_t> bytes;
        uint8_t type() const { return bytes.empty() ? 0 : bytes[0]; }
    };

    // A trace that is off records nothing: the program's long-running test
    // set must not keep every byte of a day's work.
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    void recordWrite(uint64_t timeUs, uint32_t tick, const uint8_t* data, size_t size);
    void recordDelivery(uint64_t timeUs, uint32_t tick, const std::vector<uint8_t>& bytes);
    void recordCommand(uint64_t timeUs, uint32_t tick, const HostCommand& command);
    void recordMessage(uint64_t timeUs, uint32_t tick, const std::vector<uint8_t>& bytes);
    void clear();

    const std::vector<Chunk>& chunks() const { return chunks_; }
    const std::vector<Command>& commands() const { return commands_; }
    const std::vector<Message>& messages() const { return messages_; }

    // Every byte the host wrote / the test set delivered, in order.
    std::vector<uint8_t> hostBytes() const;
    std::vector<uint8_t> deviceBytes() const;
    std::vector<uint8_t> commandCodes() const;
    std::vector<uint8_t> messageTypes() const;
    // Messages of one type, in order.
    std::vector<Message> messagesOfType(uint8_t type) const;
    std::vector<Command> commandsWithCode(uint8_t code) const;

    // One line per chunk: time, tick, direction and hex bytes (long ones cut),
    // for a failing test's output.
    std::string dump() const;

private:
    std::vector<Chunk> chunks_;
    std::vector<Command> commands_;
    std::vector<Message> messages_;
    bool enabled_ = true;
};

// "0D 02 ..." for assertion messages.
std::string hexBytes(const std::vector<uint8_t>& bytes, size_t maxBytes = 64);
