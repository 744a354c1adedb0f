#pragma once

#include "device/MessageParser.h"
#include "platform/FtdiPort.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

class Clock;
class LinkSender;
class OutputUpdate;
struct DeviceState;

// What the reader needs of the rest of the program. The program implements
// it with hand-overs to the main thread; a scenario test runs the handlers
// directly on its own thread.
class ReaderHost {
public:
    virtual ~ReaderHost() = default;
    // Runs the handler of the message whose fields the parser holds on the
    // main thread, and returns when it has finished (or at once when the
    // link is closing, without running it).
    virtual void handOver(HandlerId id, const MessageParser& fields) = 0;
    // An FTDI call of the reader failed: the main thread shows the status
    // and recovers the port. Handed over like a message.
    virtual void onLinkError(FtStatus status) = 0;
    // A message box; the reader does not wait for the user.
    virtual void showBox(const QString& text, uint32_t flags) = 0;
    // The main thread stops its generation timer (time protection).
    virtual void stopGenerationTimer() = 0;
    // msgDeviceOff and msgModelNotSupported resume the writer.
    virtual void wakeWriter() = 0;
};

// The receive side of one connection: waits for bytes, reads everything
// queued, cuts it into messages and hands each to the main thread, answering
// keep-alives, time protection and echoes itself between hand-overs. Written
// as steps so that the program runs it in its own thread (run()) and a
// scenario test runs the same steps on a virtual clock.
class ThreadRead {
public:
    // With no bytes for this long, a message in progress is abandoned.
    static constexpr uint32_t IdleDropMs = 1000;

    ThreadRead(FtdiPort& port, LinkSender& sender, DeviceState& state, OutputUpdate& update, Clock& clock,
               ReaderHost& host);

    ~ThreadRead();
    ThreadRead(const ThreadRead&) = delete;
    ThreadRead& operator=(const ThreadRead&) = delete;

    // One wait of at most waitSliceMs and the parsing of whatever arrived.
    // False once terminated.
    bool step();
    // The thread body: steps until terminated.
    void run();
    // Ends the loop within one wait slice.
    void terminate();
    bool terminated() const { return terminated_; }

    // How long one wait may last; short, so a disconnect joins promptly.
    void setWaitSliceMs(uint32_t ms) { waitSliceMs_ = ms; }

    // "ThreadRead1", "ThreadRead2"... for the debugger, one per reader made.
    const QString& threadName() const { return name_; }

    const MessageParser& parser() const { return parser_; }

private:
    // The parser's way out: hand-overs and boxes to the host, the reader's
    // own commands and the deferred update to the send path.
    class Sink : public ParserSink {
    public:
        explicit Sink(ThreadRead& reader) : reader_(reader) {}
        void handOver(HandlerId id) override;
        FtStatus write(const uint8_t* data, size_t size) override;
        void showBox(const QString& text, uint32_t flags) override;
        void showWriteFailure(const QString& text) override;
        void wakeWriter() override;
        void stopGenerationTimer() override;
        void clearUpdateInFlight() override;
        void sleep(uint32_t ms) override;
        void echoStep(uint8_t echoCode) override;
        bool echoRepeated(uint8_t echoCode, uint32_t deviceTime) override;

    private:
        ThreadRead& reader_;
    };

    // The idle rule: a message with no byte for IdleDropMs is abandoned.
    void dropIfSilent();
    // Hands a failed link call to the main thread, once per run of failures.
    void reportFailure(FtStatus status, bool readFailed);

    FtdiPort& port_;
    LinkSender& sender_;
    DeviceState& state_;
    OutputUpdate& update_;
    Clock& clock_;
    ReaderHost& host_;
    MessageParser parser_;
    Sink sink_{*this};
    QString name_;

    std::vector<uint8_t> buffer_; // one read, kept to spare an allocation per read
    std::atomic<bool> terminated_{false};
    uint32_t waitSliceMs_ = 50;
    bool started_ = false;
    // Host tick of the last read that brought bytes (or of the start).
    uint32_t lastBytesTick_ = 0;
    // A failure was reported and no link call has succeeded since.
    bool failing_ = false;
};
