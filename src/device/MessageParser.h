#pragma once

#include "common/OutputRecords.h"
#include "device/ProtocolTexts.h"
#include "platform/FtdiPort.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

struct DeviceState;

// The main-thread operations that the reader hands its messages to, one at a
// time; each reads the fields of its own message from the parser's members.
enum class HandlerId {
    OnDOutState,
    OnPlaybackStarted,
    DecodeCalibrationBlock,
    ShowCalibrationLoadedHint,
    CalibrationSaved, // the calibration window's "unsaved changes" mark cleared
    ShowStatusText,
    ShowGenerationTime,
    OnGenerationStopped,
    OnPlaybackEnded,
    OnDInEvent,
    BroadcastSyncState,
    UpdateDeviceMenus,
    ShowSoundState,
    BroadcastMainsFrequency,
    ShowProtectionMasks,
    ApplyDeviceConfiguration,
    ShowServiceCommands,
    OnChannelSwitched,
    ShowAuxVoltage,
    OnAuxApplied,
    OnDInState,
    OnOutputApplied,
    StartGenerationTimer,
    OnGenerationStarted,
    OnRampProgress,
};

const char* handlerName(HandlerId id);

// Everything the parser does beyond the shared device flags, called
// synchronously and in order while it parses. The link implements it over
// the port and the main thread; tests record it.
class ParserSink {
public:
    virtual ~ParserSink() = default;
    // Runs the handler on the main thread and returns when it has finished.
    virtual void handOver(HandlerId id) = 0;
    // One of the reader's own commands (cmdStop, cmdKeepAlive), one write.
    virtual FtStatus write(const uint8_t* data, size_t size) = 0;
    // Asks the main window for a box; does not wait for the user.
    virtual void showBox(const QString& text, uint32_t flags) = 0;
    // The box of one of the reader's own writes that failed; the link
    // shows one such box until its writes work again.
    virtual void showWriteFailure(const QString& text) { showBox(text, MB_ICONERROR); }
    virtual void wakeWriter() = 0;
    // The main thread stops its generation timer.
    virtual void stopGenerationTimer() = 0;
    // msgCommandRejected: the update in flight will never be echoed.
    virtual void clearUpdateInFlight() = 0;
    virtual void sleep(uint32_t ms) = 0;
    // At the type byte of an echo (0xF6, 0xF7, 0xFC): the deferred update
    // goes out with the echo's code, and a failed write is reported.
    virtual void echoStep(uint8_t echoCode) = 0;
    // The whole echo with its device time: true when it only repeats a
    // confirmation already taken (the echo of a second copy of one level).
    virtual bool echoRepeated(uint8_t, uint32_t) { return false; }
};

// A sink that accepts everything and does nothing: for measuring the parser
// alone. Writes succeed unless failWrites is set.
class NullParserSink : public ParserSink {
public:
    bool failWrites = false;
    void handOver(HandlerId) override {}
    FtStatus write(const uint8_t*, size_t) override { return failWrites ? FT_IO_ERROR : FT_OK; }
    void showBox(const QString&, uint32_t) override {}
    void wakeWriter() override {}
    void stopGenerationTimer() override {}
    void clearUpdateInFlight() override {}
    void sleep(uint32_t) override {}
    void echoStep(uint8_t) override {}
};

// Cuts the test set's byte stream into messages. Resumable: a message may
// arrive over any number of reads. It writes the shared flags of the device
// state itself and passes every other effect to the sink. No I/O, no clock:
// the caller passes each read's host tick.
class MessageParser {
public:
    // A message whose bytes are still missing this long after the read that
    // brought its type byte is abandoned.
    static constexpr uint32_t MessageTimeoutMs = 1000;

    explicit MessageParser(DeviceState& state);

    // One read of the link: its bytes and the host tick (ms) of the read.
    void feed(const uint8_t* data, size_t size, uint32_t tick, ParserSink& sink);
    // The wait for data came back empty after MessageTimeoutMs: a message in
    // progress will not be completed.
    void timeout();

    bool inMessage() const { return position_ != 0; }
    // Bytes thrown away behind an unknown type byte or msgDeviceOff.
    uint64_t discardedBytes() const { return discarded_; }

    // The fields of the message being parsed, read by the handlers during
    // their hand-over; they change only between hand-overs.
    const uint8_t StopByte = 0x08;
    QString StatusText;
    QByteArray AboutText; // ANSI (code page 1251)
    uint8_t StateBits = 0;
    uint8_t PreviousBits = 0;
    uint8_t RampMaskBefore = 0;
    uint8_t RampMaskNow = 0;
    uint32_t EchoTime = 0;
    // The echo repeats a confirmation already taken; never set for a
    // channel switch, which counts as an echo of its own.
    bool EchoRepeated = false;
    uint32_t RunTicks = 0;
    uint32_t MainsCode = 0;
    uint32_t EventTick = 0;
    TOutputSnapshot Snapshot;
    std::array<uint8_t, 512> CalibrationBuffer{};
    // Single-byte fields of the other messages.
    uint8_t StatusMode = 0;
    uint8_t CalibrationSubCode = 0;
    uint8_t GenerationStateByte = 0;
    uint8_t ProtectionTripFlags[2] = {0, 0};
    uint8_t AboutCount = 0;
    uint8_t ConfigurationFlags[2] = {0, 0}; // flags A, flags B
    uint8_t PasswordResult = 0;
    uint8_t UploadResult = 0;
    uint8_t AuxApplyResult = 0;

private:
    // False when the rest of the read is to be dropped.
    bool startMessage(uint8_t type, uint32_t tick, ParserSink& sink);
    void continueMessage(uint8_t byte, ParserSink& sink);
    void finishMessage(ParserSink& sink);
    // Where the current byte goes when it is only stored, else nullptr.
    uint8_t* rawField();
    void writeOwnCommand(const uint8_t* code, ParserSink& sink);

    DeviceState& state_;
    uint32_t position_ = 0; // index of the next byte; 0: a type byte is due
    uint32_t length_ = 0;   // total length of the current message
    uint8_t type_ = 0;
    uint32_t startTick_ = 0;
    uint8_t masks_[3] = {0, 0, 0};
    uint8_t snapshotBytes_[TOutputSnapshot::Size] = {};
    uint64_t discarded_ = 0;
    const uint16_t* lengths_; // fixed message length by type, 0 when not fixed
};
