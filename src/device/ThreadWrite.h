#pragma once

#include "platform/WaitEvent.h"

#include <QString>

#include <atomic>
#include <cstdint>

class Clock;
class DiscreteConfig;
class LinkSender;
struct DeviceState;

// What the writer needs from the main thread. The writer touches no window
// and no timer: it asks, and the main thread acts without making it wait.
class WriterHost {
public:
    virtual ~WriterHost() = default;
    // Enable the main window's TimerCalibr (2000 ms), the calibration retry.
    virtual void enableCalibrationTimer() = 0;
    // An error box owned by the main window (error icon, no caption).
    virtual void showErrorBox(const QString& text) = 0;
    // Step 8 of the initialisation has just sent the output states: the
    // icons count as showing them (DOutShownState := DOutState), which the
    // main thread does, as it owns the icons' state.
    virtual void dOutStatesSent() {}
};

// The writer of one connection: polls the test set once a second until it
// answers, then sends the initialisation sequence, has the calibration retry
// timer started and sleeps until woken. Written as steps so that the program
// runs it in its own thread (run()) and a scenario test runs the same steps
// on a virtual clock; it waits only through the Clock.
class ThreadWrite {
public:
    static constexpr uint32_t PollIntervalMs = 1000;
    static constexpr uint32_t CalibrationRetryMs = 2000;

    ThreadWrite(LinkSender& sender, DeviceState& state, const DiscreteConfig& discrete, Clock& clock,
                WriterHost& host);

    ThreadWrite(const ThreadWrite&) = delete;
    ThreadWrite& operator=(const ThreadWrite&) = delete;

    // One pass: a poll and its 1000 ms pause, or one initialisation sequence,
    // or one wait for a wake-up (at most waitSliceMs). False once terminated.
    bool step();
    // The thread body: steps until terminated.
    void run();

    // Resume the writer (calibration retry, device off, model not supported,
    // disconnect). A wake that comes while the writer is busy is kept and
    // gives exactly one more pass.
    void wake();
    // Ends the loop at the next check; a poll pause or a wait is cut short.
    void terminate();
    bool terminated() const { return terminated_; }

    // TimerCalibr's tick on the main thread: wakes the writer for another
    // sequence while the calibration record is missing and the link is up.
    // False when the timer is to disable itself.
    bool onCalibrationTimer(bool calibrationArrived);

    // "ThreadWrite1", "ThreadWrite2"... for the debugger, one per writer made.
    const QString& threadName() const { return name_; }

    // How long one suspension step waits before it returns (the program's
    // loop waits again); tests shorten or lengthen it.
    void setWaitSliceMs(uint32_t ms) { waitSliceMs_ = ms; }

    enum class Phase { Polling, Initialising, Waiting };
    Phase phase() const { return phase_; }
    // Completed initialisation sequences, for tests and the debugger.
    uint32_t sequencesSent() const { return sequences_; }

    // The initialisation sequence, each write checked on its own; a failed
    // write raises its box and the sequence goes on.
    void SendInitSequence();

private:
    void poll();
    // Sends one command of the sequence; a failed write raises failureText.
    void sendStep(const uint8_t* data, size_t size, const QString& failureText);

    LinkSender& sender_;
    DeviceState& state_;
    const DiscreteConfig& discrete_;
    Clock& clock_;
    WriterHost& host_;
    QString name_;

    WaitEvent wakeEvent_;
    WaitEvent terminateEvent_;
    std::atomic<bool> terminated_{false};
    Phase phase_ = Phase::Polling;
    uint32_t waitSliceMs_ = 1000;
    uint32_t sequences_ = 0;
    uint8_t command_[1] = {0}; // the one-byte commands
};
