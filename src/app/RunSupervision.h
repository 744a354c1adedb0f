#pragma once

#include "platform/FtdiPort.h"
#include "platform/ModuleTimer.h"

#include <QString>

#include <cstddef>
#include <cstdint>

class Clock;
class MessageParser;
class ModuleRegistry;
class ModuleWindow;
class OutputUpdate;
struct DeviceState;

// What the run supervision needs of the main window and the link.
class RunHost {
public:
    virtual ~RunHost() = default;
    // Status panel 2 (status line) and 3 (run time).
    virtual void setStatusText(int panel, const QString& text) = 0;
    // One command to the test set in one write (cmdStop, cmdChannelSwitch 0x00).
    virtual FtStatus sendCommand(const uint8_t* data, size_t size) = 0;
    // A box over the main window; returns at once, the run's events go on
    // being handled while it is open.
    virtual void showBox(const QString& text, uint32_t flags) = 0;
    virtual void beep(int frequency, int durationMs) = 0;
    // The balloon Reminder / Reminder_AUXDC ("Не забудьте выключить
    // оперативное питание.") over status panel 4, while the program is the
    // active application (the supply conditions are checked here).
    virtual void showAuxReminder() = 0;
    // ActionLink: no disconnect while an output runs.
    virtual void setLinkActionEnabled(bool enabled) = 0;
    // The first-change ticks and times of the inputs start again.
    virtual void clearDInTimes() = 0;
};

// The main thread's side of an output run: the handlers of the test set's
// state reports, stops, run ends, echoes, channel switches and ramp
// progress, and the 50 ms generation timer that keeps the run clocks and
// ends a run on the program's side when the test set falls silent. It calls
// the module windows by the number of the active module.
class RunSupervision {
public:
    // Silence longer than this ends the run on the program's side.
    static constexpr uint32_t LifeSignLimitMs = 7000;
    // A relay that has not operated this long after its level (s).
    static constexpr double NoOperationLimit = 10.0;
    static constexpr uint32_t TimerGenIntervalMs = 50;

    RunSupervision(DeviceState& state, OutputUpdate& update, ModuleRegistry& registry, Clock& clock, RunHost& host);

    // The reader's hand-overs; each reads the fields of its own message.
    void ShowGenerationTime(const MessageParser& fields);
    void OnGenerationStopped();
    void OnPlaybackEnded();
    void OnGenerationStarted();
    void OnPlaybackStarted();
    void StartGenerationTimer();
    void OnOutputApplied(const MessageParser& fields);
    void OnChannelSwitched(const MessageParser& fields);
    void OnRampProgress(const MessageParser& fields);

    // Time protection of the test set: the reader has it stop the timer.
    // The test set has ended the output on its own and its msgStopped
    // confirms the stop the reader sent; when that confirmation has not come
    // within LifeSignLimitMs (the stop could not be written, or its answer
    // was lost), the run ends on the program's side as after silence.
    void stopGenerationTimer();
    // Every 50 ms while TimerGen runs.
    void TimerGenTimer();
    // The power-direction procedure rests the run clocks between its steps
    // (TimerGen "off"): OutputTime, GenerationTime, the status-bar time and
    // the 10 s rule stand still until a report or the module switches the
    // timer on again. The watch for the test set's life signs goes on
    // meanwhile, so a test set that falls silent while the module waits
    // for an echo still ends the run.
    void suspendGenerationClock();
    // TimerGen runs with its clocks (not only watching the life signs).
    bool generationClockRunning() const { return timerGen_.enabled() && !clockSuspended_; }

    ModuleTimer& TimerGen() { return timerGen_; }
    // Waits for the confirmation of a stop the test set made on its own.
    ModuleTimer& stopConfirmation() { return stopConfirmation_; }
    // Seconds since the start of the run and since the last confirmed change.
    double GenerationTime = 0.0;
    double OutputTime = 0.0;

    // "Время: 1,234 с" in the user's locale.
    static QString timeText(double seconds);

private:
    ModuleWindow* activeWindow() const;
    static bool namesNotOperated(int module, uint8_t generationState);
    void stopModule(int module, uint8_t generationState);
    void stopFromStopByte(uint8_t stopByte);
    // The end of a run the test set no longer speaks of: silence, or a stop
    // that was never confirmed.
    void endUnansweredRun();

    DeviceState& state_;
    OutputUpdate& update_;
    ModuleRegistry& registry_;
    Clock& clock_;
    RunHost& host_;
    ModuleTimer timerGen_;
    bool clockSuspended_ = false;
    // TimerGen on with its clocks.
    void runGenerationClock();
    ModuleTimer stopConfirmation_;
    // The output change (its OutputStartTick) the 10 s rule last ended.
    bool noOperationFired_ = false;
    uint32_t noOperationFiredFor_ = 0;
};
