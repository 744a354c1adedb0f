#pragma once

#include "device/UploadBytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// One command as the test set received it, code byte included.
struct HostCommand {
    std::vector<uint8_t> bytes;
    // The command announced more bytes than the test set keeps; the rest
    // was read and dropped, bytes holds only its head.
    bool oversized = false;
    // A program upload met a regime type it does not know and ended there;
    // the unknown byte was parsed again as the start of a new command.
    bool malformed = false;
    // The test set knows no command of this code; bytes is that one byte.
    bool unknown = false;

    uint8_t code() const { return bytes.empty() ? 0 : bytes[0]; }
};

// Cuts the host's byte stream into commands. Resumable: a command may come
// in any number of writes, as the long uploads do. The lengths follow the
// protocol: fixed per code, or read from the command itself (calibration
// sub-code, password length, sample count, regime types, file size).
class CommandDecoder {
public:
    using Sink = std::function<void(HostCommand&&)>;

    // maxCommandBytes: the most a command may hold before the rest of it is
    // dropped (a sample count of 2^32 must not make the simulator allocate
    // 16 GB). For a program upload the end byte counts too, as it does in the
    // host's own limit, so the test set takes exactly the programs the host
    // lets through. At least 1024.
    explicit CommandDecoder(size_t maxCommandBytes = size_t(ProgramMemoryBytes));

    void feed(const uint8_t* data, size_t size, const Sink& sink);
    // Forgets a half-received command (power cycle).
    void reset();
    bool idle() const { return current_.bytes.empty(); }

private:
    enum class Stage { Code, Fixed, CalibrationSub, PasswordLength, SampleCount, RegimeType, RegimeHead, RegimePayload, FileHeader, FileData };

    void begin(uint8_t code, const Sink& sink);
    // Called each time the bytes of the present stage are complete.
    void stageDone(const Sink& sink);
    void need(Stage stage, uint64_t count);
    void finish(const Sink& sink);
    void take(uint8_t byte);
    size_t limit() const;

    size_t maxBytes_;
    HostCommand current_;
    Stage stage_ = Stage::Code;
    uint64_t remaining_ = 0;     // bytes still wanted by the present stage
    std::vector<uint8_t> head_;  // the first bytes of the present stage (lengths are read from them)
    uint8_t regimeType_ = 0;
};
