#pragma once

#include "common/OutputRecords.h"
#include "device/CommandSender.h"

#include <atomic>
#include <deque>
#include <mutex>

class Clock;

// The newest output blocks and the one-update-in-flight flags, under one
// lock, so that a module's "send or mark pending" and the reader's echo step
// each run whole and the reader never sends a block being rewritten.
// The lock is always taken before the send lock.
class OutputUpdate {
public:
    enum class Result { Sent, Queued, WriteFailed };
    // A re-send timer repeats the update in flight: still the same level,
    // so the test set's echo of either copy is its one confirmation. When a
    // newer level waited behind it, the repeat carries that level: a level
    // of its own, confirmed by its own echo.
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
    // nothing waited) and the status of its write.
    struct EchoWrite {
        uint8_t code = 0;
        FtStatus status = FT_OK;
        bool failed() const { return status != FT_OK; }
    };

    // The reader's step at the type byte of an echo (0xF6, 0xF7 or 0xFC):
    // writes the pending block with the echoed code, else ends the flight.
    // With AC and DC both waiting the code written may be the other kind's.
    EchoWrite onEcho(uint8_t echoCode, CommandSender& sender);

    // The whole echo, with the device time at which its change took effect:
    // which command it answers, and whether that command's level was
    // confirmed already (true: the echo of a second copy of one level).
    // The test set answers the commands in the order they came and an echo
    // may be lost, so an echo answers one of the commands still unanswered
    // that carry its code. Where several could be meant (a late echo of a
    // level, or the echo of the newer level that a re-send carried after
    // the first echo was lost), the device time tells: the commands took
    // effect as far apart as they were sent, so the echo answers the one
    // whose send lies as far after the last echo's command as the echo's
    // device time lies after that echo's.
    bool echoRepeated(uint8_t echoCode, uint32_t deviceTime);

    // The host clock that times the sends (the reader's) and the length of
    // a device tick (TimeFactor x 0.1 ms); without a clock an echo that
    // could answer several commands answers the oldest.
    void setClock(Clock* clock, const std::atomic<double>* timeFactor = nullptr);
    Clock* clock() const;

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

    // The absolute phase words (phase code plus correction) that the test
    // set holds once the blocks written so far and the one waiting are
    // applied. The AC updates of manual control and of the calibration
    // output carry increments from it; it is the link's, whichever of them
    // started the output. Only the main thread's senders use it.
    int32_t sentPhase(int ch) const { return sentPhase_[ch]; }
    void setSentPhase(int ch, int32_t word) { sentPhase_[ch] = word; }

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
    int32_t sentPhase_[2] = {0, 0};

    // A command written and not yet answered by the test set.
    struct Unanswered {
        uint8_t code;
        uint64_t level;  // copies of one level share it
        uint32_t sentMs; // host time of the write
    };
    void written(uint8_t code, bool newLevel);
    Clock* clock_ = nullptr;
    const std::atomic<double>* timeFactor_ = nullptr;
    std::deque<Unanswered> unanswered_;
    uint64_t lastLevel_ = 0;      // the level of the newest command written
    uint64_t confirmedLevel_ = 0; // the newest level an echo answered
    // The last echo that answered a command: its device time and the host
    // time of that command's write.
    bool anchored_ = false;
    uint32_t anchorDeviceTick_ = 0;
    uint32_t anchorSentMs_ = 0;
};

// The run's one instance.
OutputUpdate& outputUpdate();
