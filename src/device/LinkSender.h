#pragma once

#include "device/CommandSender.h"
#include "device/ProtocolTexts.h"
#include "platform/FtdiPort.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

struct DeviceState;

// What a conditional send came to: the link not open or the test set not
// ready is no failure and must not raise a box.
struct SendResult {
    enum Kind { Sent, NotSent, Failed };
    Kind kind = NotSent;
    ::FtStatus status = FT_OK;

    bool sent() const { return kind == Sent; }
    bool failed() const { return kind == Failed; }
};

// What the main thread does after a failed link call of the reader.
struct LinkErrorOutcome {
    bool acted = false;       // the link was open
    QString statusText;       // for status panel 2
    bool resetTried = false;  // the port reset was called
    bool cycleTried = false;  // the port cycle was called (the reset failed)
    bool reopened = false;    // the cycle opened the device again: it must be initialised anew
    bool stopSent = false;    // cmdStop went out after a successful reset
    QString boxText;          // non-empty: the cmdStop write failed
    bool repaint = false;     // the last recovery call succeeded
};

// The one send path to the test set. The writer, the reader, the upload
// thread and the main thread all send; a command is only understood when its
// code and payload arrive back to back, so every write happens under one
// send lock and a command goes out in one write. A long upload holds the lock
// across its writes with a Transaction.
class LinkSender : public CommandSender {
public:
    explicit LinkSender(FtdiPort& port);

    // One write of the whole command under the send lock.
    ::FtStatus send(const uint8_t* data, size_t size) override;
    ::FtStatus send(const std::vector<uint8_t>& bytes) { return send(bytes.data(), bytes.size()); }
    // Both writes under the send lock.
    ::FtStatus sendAfterHeader(const uint8_t* header, size_t headerSize, const uint8_t* data, size_t size) override;

    // Sends only while the link is open and the test set has answered.
    SendResult sendIfReady(const uint8_t* data, size_t size, const DeviceState& state);
    SendResult sendIfReady(const std::vector<uint8_t>& bytes, const DeviceState& state)
    {
        return sendIfReady(bytes.data(), bytes.size(), state);
    }

    // Holds the send lock for its whole life, so several writes (an upload
    // in portions) reach the link with nothing of another sender in between.
    // The lock is recursive: the holder may still call send() itself.
    class Transaction {
    public:
        explicit Transaction(LinkSender& sender);
        ~Transaction() = default;
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        ::FtStatus write(const uint8_t* data, size_t size);
        ::FtStatus write(const std::vector<uint8_t>& bytes) { return write(bytes.data(), bytes.size()); }

    private:
        LinkSender& sender_;
        std::unique_lock<std::recursive_mutex> lock_;
    };

    // The recovery after a failed link call of the reader (main thread),
    // acting on the status of that call (not on FtStatus, which another
    // sender may have overwritten since). Only while the link is open: names
    // the status for the status bar; when the test set is ready and the
    // status is an I/O error, resets the port (cycling it when the reset
    // fails) and, after a successful reset, stops a running output with cmdStop.
    LinkErrorOutcome onLinkError(::FtStatus failed, const DeviceState& state);

    // Drops what the port holds in either direction and resets it, so the
    // test set forgets a command it has received only part of; under the
    // send lock, so no command goes out in between. The status of the
    // purge and of the reset.
    struct Clearing {
        ::FtStatus purge = FT_OK;
        ::FtStatus reset = FT_OK;
    };
    Clearing purgeAndReset();

    FtdiPort& port() { return port_; }

    // Told of the first failed write of a run of failures, from whichever
    // thread sent: the link starts its recovery from there, as it does for
    // the reader's own failed calls. Called under the send lock, so it must
    // only pass the news on. Empty: nobody is told.
    void setWriteFailureListener(std::function<void(::FtStatus)> listener);
    // Whether a failed write may raise its box: once, until a write works
    // again (or the link is opened anew). While the port keeps failing, the
    // repeated commands of the link threads would otherwise pile up boxes.
    bool admitWriteFailureBox();
    // A new connection starts with no failure behind it.
    void forgetFailures();

    // The status of the last link call of any sender, and the byte count of
    // the last write; last writer wins, they only inform the status bar.
    std::atomic<::FtStatus> FtStatus{FT_OK};
    std::atomic<uint32_t> FtBytesWritten{0};

private:
    // With the send lock held.
    ::FtStatus writeLocked(const uint8_t* data, size_t size);

    FtdiPort& port_;
    std::recursive_mutex sendLock_;
    // Under the send lock: the last write failed.
    bool writesFailing_ = false;
    std::function<void(::FtStatus)> writeFailureListener_;
    std::atomic<bool> failureBoxShown_{false};
};

// The status bar's name of a failed link call ("IO ERROR"); empty for FT_OK.
QString linkStatusName(::FtStatus status);
