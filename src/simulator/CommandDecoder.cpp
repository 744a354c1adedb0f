/*
 * Splits a byte stream into whole commands with a state machine that keeps its place between calls
 * to feed. begin reads the code byte and picks the first stage, need sets how many bytes that
 * stage wants, and stageDone reads the collected head to choose the next stage or to finish.
 * finish hands the command to the sink. current_, stage_, remaining_ and head_ carry the state,
 * and reset puts them back to waiting for a code.
 */
#include "simulator/CommandDecoder.h"

#include "common/ByteOrder.h"
#include "device/Protocol.h"

#include <algorithm>

namespace {

constexpr int RegimeHeadBytes = 5; // duration and stop mask after the type byte
constexpr size_t HeadBytes = 16;    // the longest head read for a length: 14 of the file header

} // namespace

CommandDecoder::CommandDecoder(size_t maxCommandBytes) : maxBytes_(std::max<size_t>(maxCommandBytes, 1024))
{
}

void CommandDecoder::reset()
{
    current_ = HostCommand{};
    stage_ = Stage::Code;
    remaining_ = 0;
    head_.clear();
}

// Clearing head_ here lets stageDone read its offsets from the start of the new stage.
void CommandDecoder::need(Stage stage, uint64_t count)
{
    stage_ = stage;
    remaining_ = count;
    head_.clear();
}

size_t CommandDecoder::limit() const
{
    return current_.code() == cmdLoadProgram ? maxBytes_ - 1 : maxBytes_; // room for the end byte
}

void CommandDecoder::take(uint8_t byte)
{
    if (current_.bytes.size() < limit())
        current_.bytes.push_back(byte);
    else
        current_.oversized = true;
}

void CommandDecoder::finish(const Sink& sink)
{
    // The command is moved out and the state reset before the sink runs, so the sink finds the
    // decoder idle.
    HostCommand done = std::move(current_);
    reset();
    sink(std::move(done));
}

void CommandDecoder::begin(uint8_t code, const Sink& sink)
{
    current_ = HostCommand{};
    take(code);
    switch (code) {
    case cmdCalibration:
    case cmdFactoryCalibration: need(Stage::CalibrationSub, 1); return;
    case cmdServicePassword: need(Stage::PasswordLength, 1); return;
    case cmdLoadSamples: need(Stage::SampleCount, 4); return;
    case cmdLoadProgram: need(Stage::RegimeType, 1); return;
    case cmdUploadFile: need(Stage::FileHeader, 14); return;
    default: break;
    }
    const int length = fixedCommandLength(code);
    if (length <= 0) {
        current_.unknown = true;
        finish(sink);
    } else if (length == 1) {
        finish(sink);
    } else {
        need(Stage::Fixed, uint64_t(length - 1));
    }
}

void CommandDecoder::stageDone(const Sink& sink)
{
    const uint8_t* stage = head_.data();
    switch (stage_) {
    case Stage::Code:
    case Stage::RegimeType: // both handled byte by byte in feed
    case Stage::Fixed:
    case Stage::FileData: finish(sink); return;
    case Stage::CalibrationSub:
        if (stage[0] == 0x02)
            need(Stage::Fixed, 512);
        else
            finish(sink);
        return;
    case Stage::PasswordLength:
        if (stage[0] == 0)
            finish(sink);
        else
            need(Stage::Fixed, stage[0]);
        return;
    case Stage::SampleCount: {
        // Held in 64 bits so that count * 4 cannot wrap: 0xFFFFFFFF samples want 17179869180
        // bytes.
        const uint64_t count = getU32(stage);
        if (count == 0)
            finish(sink);
        else
            need(Stage::Fixed, count * 4);
        return;
    }
    case Stage::RegimeHead: {
        const uint64_t bytes = uint64_t(regimePayloadSize(regimeType_, getU32(stage)));
        if (bytes == 0)
            need(Stage::RegimeType, 1);
        else
            need(Stage::RegimePayload, bytes);
        return;
    }
    case Stage::RegimePayload: need(Stage::RegimeType, 1); return;
    // The size is at offset 12 of the header, counted without the code byte. The extra byte is the
    // checksum, so a size of 100 wants 101 bytes.
    case Stage::FileHeader: need(Stage::FileData, uint64_t(getU16(stage + 12)) + 1); return;
    }
}

void CommandDecoder::feed(const uint8_t* data, size_t size, const Sink& sink)
{
    size_t i = 0;
    while (i < size) {
        if (stage_ == Stage::Code) {
            begin(data[i++], sink);
            continue;
        }
        if (stage_ == Stage::RegimeType) {
            const uint8_t type = data[i];
            if (type == cmdProgramEnd) {
                // The end byte is a command of its own; the program is complete.
                finish(sink);
                continue;
            }
            // A negative size means an unknown type; the duration has not been read yet, so 0 is
            // passed for it.
            if (regimePayloadSize(type, 0) < 0) {
                current_.malformed = true;
                finish(sink);
                continue; // the byte is read again as a command code
            }
            take(type);
            regimeType_ = type;
            ++i;
            need(Stage::RegimeHead, RegimeHeadBytes);
            continue;
        }
        // Heads are small and always kept; bulk payloads go in one copy.
        const size_t n = size_t(std::min<uint64_t>(remaining_, size - i));
        // With a limit of 1024 and 1000 bytes held, a piece of 100 keeps 24 and drops 76.
        const size_t room = current_.bytes.size() < limit() ? limit() - current_.bytes.size() : 0;
        const size_t kept = std::min(n, room);
        current_.bytes.insert(current_.bytes.end(), data + i, data + i + kept);
        // head_ fills even when current_ is full, so later lengths can still be read from an
        // oversized command.
        if (head_.size() < HeadBytes)
            head_.insert(head_.end(), data + i, data + i + std::min(n, HeadBytes - head_.size()));
        if (kept < n)
            current_.oversized = true;
        // Dropped bytes count too, which keeps the start of the next command in the right place.
        remaining_ -= n;
        i += n;
        if (remaining_ == 0)
            stageDone(sink);
    }
}
