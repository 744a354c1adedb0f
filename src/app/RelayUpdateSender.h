#pragma once

#include "device/Protocol.h"
#include "platform/ModuleTimer.h"

#include <QString>

#include <cstdint>
#include <functional>

class Clock;
class CommandSender;
class OutputUpdate;
struct DeviceState;

// A relay module's level changes during its run, and the timer that sends
// an unconfirmed change again. One per relay window, configured for that
// module. The caller writes the new level into the shared output block
// (OutputUpdate::setOutputBlock / setDcBlock) first and then calls a sender,
// so a send, a deferred send by the reader and a re-send all carry the
// newest level.
//
// The window owns one of these for its run and routes its re-send timer
// through it: SetTimerEnabled(timerName(), false) calls stop(), and
// TimerEnabled(timerName()) reads timerEnabled().
class RelayUpdateSender {
public:
    // The two ways a module sends a level; also which one wrote last, which
    // the re-send tick consults (the original timer's Tag 1 and 2).
    enum class Kind { Update = 1, Set = 2 };

    enum class Outcome {
        NotSent,     // no link, test set not ready or no output running
        Sent,        // code and block went out; the update is in flight
        Queued,      // one was in flight: the reader sends this with its echo
        WriteFailed, // the error text has gone to onWriteError
    };

    struct Config {
        // The AC codes of the two kinds.
        uint8_t updateCode = cmdUpdateAc;
        uint8_t setCode = cmdSetAc;
        // Hold relays run DC only: the DC update whatever the state.
        bool dcOnly = false;
        // Power direction: its AC code whatever the state.
        bool acOnly = false;
        // The 5-byte header before every update, also a queued one.
        bool header = true;
        // Empty: the module has no re-send timer.
        QString timerName;
        // The senders switch the timer on after each complete send; the
        // power-direction module does so itself (startTimer()).
        bool senderStartsTimer = true;
        // Which kind a tick re-sends, given the kind that wrote last;
        // empty: the same kind.
        std::function<Kind(Kind)> resendAs;
    };

    static constexpr uint32_t ResendIntervalMs = 150;

    // The configuration of a relay module by its number (3 to 9); the
    // delayed-relay window adds its Tramp rule through setResendAs.
    static Config forModule(int moduleNumber);

    RelayUpdateSender(Config config, DeviceState& state, OutputUpdate& update, CommandSender& sender,
                      Clock& clock);

    // Shows "Error: FT_Write 0x.." in the window's error box without waiting
    // for the user.
    std::function<void(const QString&)> onWriteError;

    // SendAmplitudeUpdate / SendAmplitudeSet of the module.
    Outcome sendUpdate() { return send(Kind::Update); }
    Outcome sendSet() { return send(Kind::Set); }
    Outcome send(Kind kind);

    // The re-send tick (the window's TimerRelayWorkTimer / TimerRepeatTimer).
    void tick();
    // Which kind a tick re-sends, given the kind that wrote last (empty: the
    // same kind). The rule is asked at each tick, so it may read settings
    // that change between ticks.
    void setResendAs(std::function<Kind(Kind)> rule) { config_.resendAs = std::move(rule); }

    // The module's stop (and the run supervision's, through the window's
    // SetTimerEnabled) switches the timer off; a tick also stops it once
    // nothing is in flight, no output runs or the link is gone.
    void stop() { timer_.setEnabled(false); }
    // Switches the timer on; a running timer keeps its period.
    void startTimer();

    bool hasTimer() const { return !config_.timerName.isEmpty(); }
    const QString& timerName() const { return config_.timerName; }
    bool timerEnabled() const { return timer_.enabled(); }
    // The window's TimerRelayWork / TimerRepeat itself, for a window that
    // keeps it under that name; its onTimer is this class's tick.
    ModuleTimer& timer() { return timer_; }
    Kind lastKind() const { return lastKind_; }
    // The code a kind would go out with in the present generation state.
    uint8_t codeFor(Kind kind) const;

private:
    // A repeat is the update in flight again (with a level that waited
    // behind it, that level's first command): the shared update tells
    // which echo confirms what.
    Outcome send(Kind kind, bool repeat);

    Config config_;
    DeviceState& state_;
    OutputUpdate& update_;
    CommandSender& sender_;
    ModuleTimer timer_;
    Kind lastKind_ = Kind::Update;
};
