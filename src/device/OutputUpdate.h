#pragma once

#include "common/OutputRecords.h"
#include "device/CommandSender.h"

#include <mutex>

// The newest output blocks and the one-update-in-flight flags, under one
// lock, so that a module's "send or mark pending" and the reader's echo step
// each run whole and the reader never sends a block being rewritten.
// The lock is always taken before the send lock.
class OutputUpdate {
public:
    enum class Result { Sent, Queued, WriteFailed };
    // A re-send timer repeats the update in flight: still the same update,
    // so the test set's echo of either copy is its one confirmation.
    enum class Attempt { New, Repeat };

    // A module's level change: stores the block as the newest one; when an
    // update is in flight it only marks the block pending, otherwise it
    // writes code + block as one command. withHeader: the 5-byte update
    // header goes out first, also when the block is only queued; header and
    // command are written with nothing of another sender between them, and
    // the header's own status is not looked at (a lost header neither stops
    // the command nor drops a queued level).
    Result sendAc(uint8_t code, const TOutputBlock& block, CommandSender& sender, bool withHeader = false,
                  Attempt attempt = Attempt::New);
    Result sendDc(const TDcBlock& block, CommandSender& sender, bool withHeader = false,
                  Attempt attempt = Attempt::New);

    // What the echo step wrote: the code of the deferred command (0 when
    // nothing waited) and the status of its write; and whether the echo
    // only repeats a confirmation already taken.
    struct EchoWrite {
        uint8_t code = 0;
        FtStatus status = FT_OK;
        bool repeated = false;
        bool failed() const { return status != FT_OK; }
    };

    // The reader's step at the type byte of an echo (0xF6, 0xF7 or 0xFC):
    // writes the pending block with the echoed code, else ends the flight.
    // With AC and DC both waiting the code written may be the other kind's.
    // An echo that comes when every update sent has been confirmed is the
    // second echo of a repeated one (the original and its re-send both
    // reached the test set): it is marked repeated.
    EchoWrite onEcho(uint8_t echoCode, CommandSender& sender);

    // Every start, and the stop handling, clear both flags and forget the
    // updates still unconfirmed.
    void clearFlags();
    // The re-send timers clear the flight alone: the update is repeated,
    // not given up.
    void clearInFlight();
    // msgCommandRejected: the update in flight will never be echoed.
    void onCommandRejected();

    void setOutputBlock(const TOutputBlock& block);
    void setDcBlock(const TDcBlock& block);
    TOutputBlock outputBlock() const;
    TDcBlock dcBlock() const;
    bool inFlight() const;
    bool pending() const;

    // For senders that build the pending block from the one waiting (the
    // phase increments of manual control): runs fn(block, pending) under the lock.
    template <typename Fn>
    void withOutputBlock(Fn fn)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fn(outputBlock_, updatePending_);
    }

    // Builds and sends the AC block in one step under the lock: build(block,
    // acPending) turns the block in force (the one waiting, when an AC block
    // waits) into the newest one, then it is sent or queued as sendAc does.
    // Nothing can take the waiting block between the build and the send, so
    // an increment added to it is written exactly once.
    template <typename Fn>
    Result updateAc(uint8_t code, CommandSender& sender, Fn build)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        build(outputBlock_, pendingAc_);
        const auto bytes = outputBlock_.bytes();
        return send(code, bytes.data(), bytes.size(), sender, false, Attempt::New);
    }

    // Which kinds wait behind the update in flight. With AC and DC running
    // together both can wait at once; each echo writes one of them, the
    // echoed kind first, so neither change is lost.
    bool acPending() const;
    bool dcPending() const;

private:
    Result send(uint8_t code, const uint8_t* payload, size_t size, CommandSender& sender, bool withHeader,
                Attempt attempt);

    mutable std::mutex mutex_;
    TOutputBlock outputBlock_;
    TDcBlock dcBlock_;
    bool updateInFlight_ = false;
    bool updatePending_ = false; // either kind waits
    bool pendingAc_ = false;
    bool pendingDc_ = false;
    uint8_t pendingAcCode_ = 0; // the code the waiting AC block was given
    // Distinct updates sent and not yet confirmed (a re-send is not one).
    // Each echo takes one off; one that finds none repeats a confirmation.
    unsigned unconfirmed_ = 0;
};

// The run's one instance.
OutputUpdate& outputUpdate();
