#pragma once

#include "common/DeviceRecords.h"
#include "common/OutputRecords.h"
#include "platform/FtdiPort.h"
#include "platform/WaitEvent.h"
#include "simulator/BistableRelayModel.h"
#include "simulator/ByteTrace.h"
#include "simulator/CommandDecoder.h"
#include "simulator/DeviceEventQueue.h"
#include "simulator/DeviceScheduler.h"
#include "simulator/DeviceTime.h"
#include "simulator/HoldRelayModel.h"
#include "simulator/OutputModel.h"
#include "simulator/OvercurrentRelayModel.h"
#include "simulator/PowerDirectionRelayModel.h"
#include "simulator/RelayModel.h"
#include "simulator/SimulatorConfig.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class VirtualClock;

// An in-process ZEKT-124. It is the port the link opens, answers every
// command of the protocol as the test set does, and runs its outputs by
// its own clock of 100-microsecond ticks: ramps move by themselves, relays
// wired to its inputs switch on the exact tick their settings give, and it
// sends keep-alives and stops an output whose host has gone quiet.
//
// On a VirtualClock everything is deterministic: each device event is
// scheduled at its exact time and its message is in the receive queue (and
// waitReceive() wakes) at that moment. Declare the clock before the test
// set, so it outlives it.
//
// All public calls are thread-safe.
class VirtualTestSet : public FtdiPort {
public:
    explicit VirtualTestSet(VirtualClock& clock, SimulatorConfig config = {});
    VirtualTestSet(std::unique_ptr<DeviceScheduler> scheduler, SimulatorConfig config);
    // The program's virtual test set: real time, its own event thread. Its
    // trace is off unless asked for (it would grow for as long as it runs).
    static std::unique_ptr<VirtualTestSet> onSystemClock(SimulatorConfig config = {}, bool tracing = false);
    ~VirtualTestSet() override;

    VirtualTestSet(const VirtualTestSet&) = delete;
    VirtualTestSet& operator=(const VirtualTestSet&) = delete;

    // --- FtdiPort
    FtStatus open() override;
    FtStatus close() override;
    bool isOpen() const override;
    FtStatus write(const uint8_t* data, size_t size, size_t* written) override;
    FtStatus read(uint8_t* data, size_t size, size_t* got) override;
    FtStatus queueStatus(size_t* rxBytes) override;
    bool waitReceive(uint32_t timeoutMs) override;
    FtStatus purge() override;
    // A reset also makes the test set forget a command it has received only
    // in part, so the next command after a broken upload is read as a
    // command and not as the rest of the upload.
    FtStatus resetPort() override;
    FtStatus cyclePort() override;
    uint32_t libraryVersion() const override;
    // The configured serial number and the description "ZEKT-124".
    FtStatus deviceInfo(std::string* serialNumber, std::string* description) override;

    // --- What a test looks at
    ByteTrace trace() const;
    std::vector<HostCommand> commandsReceived() const;
    void clearTrace();
    void setTracing(bool on);
    uint64_t nowUs() const;
    // The device tick now, as the wire carries it: counted from the start of
    // the current output.
    uint32_t deviceTick() const;
    // Host time at which the current output's count reaches a tick, as the
    // wire carries it.
    uint64_t hostUsOfTick(uint32_t tick) const;
    uint8_t generationState() const;
    bool outputRunning() const;
    TOutputSnapshot outputNow() const;
    // What a meter on the output reads now (rms for AC, hertz, DC level).
    double measure(Quantity quantity) const;
    uint8_t inputs() const;
    uint8_t outputs() const;
    bool relayOperated(size_t index) const;
    // Whether time relay index (in the configured order) is energised now.
    bool timeRelayEnergised(size_t index) const;
    // Whether hold relay index (in the configured order) is operated now.
    bool holdRelayOperated(size_t index) const;
    // Whether power-direction relay index (in the configured order) has its
    // contact closed now: operated, or in the brief operation of its fault.
    bool powerRelayOperated(size_t index) const;
    // Whether bistable relay index (in the configured order) has its contact
    // closed now.
    bool bistableRelayClosed(size_t index) const;
    // Whether overcurrent relay index (in the configured order) has tripped
    // (its contact closed) now.
    bool overcurrentRelayOperated(size_t index) const;
    // The settings the relay works with (its configured ones, held to what a relay can have).
    RelaySettings relaySettings(size_t index) const;
    TCalibrationRecord storedCalibration() const;
    TCalibrationRecord storedFactoryCalibration() const;
    // The 512 bytes of each record as the test set holds them.
    std::array<uint8_t, TCalibrationRecord::Size> storedCalibrationBytes() const;
    std::array<uint8_t, TCalibrationRecord::Size> storedFactoryCalibrationBytes() const;
    TProtectionCommand protections() const;
    TDOutProgram dOutProgram() const;
    std::array<uint8_t, 4> dOutLinks() const;
    uint8_t dInStopMask() const;
    uint8_t dInStartMask() const;
    uint8_t watchedInput() const;
    uint8_t auxVoltage() const;
    bool soundOn() const;
    bool syncActive() const;
    uint8_t channelSwitchState() const;
    size_t loadedSampleCount() const;
    size_t loadedRegimeCount() const;
    struct UploadedFile {
        std::string name; // "NAME.EXT" as the header gives it, blanks dropped
        std::vector<uint8_t> data;
    };
    std::vector<UploadedFile> uploadedFiles() const;

    // --- The world around the test set
    // An external contact on input 1..8 (ORed with the relays wired there).
    void setDiscreteInput(int input, bool on);
    // Rewires the relays; each starts in the state the present output holds it in.
    void setRelays(std::vector<RelaySettings> relays);
    // Sends bytes now as if the test set had produced them (msgCpuNoise...).
    void injectMessage(std::vector<uint8_t> bytes);

    // --- Faults
    // The next count echoes (msgAcUpdated, msgAcSet, msgDcUpdated) are lost;
    // the changes themselves take effect.
    void withholdEchoes(int count);
    // The next passed echoes arrive, then count echoes are lost.
    void withholdEchoesAfter(int passed, int count = 1);
    // Echoes arrive this much later than the change (0: at once).
    void setEchoDelayMs(uint32_t ms);
    // The next level change is refused with msgCommandRejected and not applied.
    void rejectNextLevelChange();
    // The test set acts on commands but sends nothing at all.
    void setSilent(bool silent);
    // The next message (of that type, or any with -1) goes out cut after
    // atByte bytes; the rest follows restDelayMs later, and nothing else
    // can come in between, as on the serial line.
    void splitNextMessage(size_t atByte, uint32_t restDelayMs, int onlyType = -1);
    // Power: switchOff sends msgDeviceOff, ends any output and then answers
    // nothing; switchOn brings it back idle (the tick counter runs on).
    void switchOff();
    void switchOn();
    // write() fails with FT_IO_ERROR once, or until cleared.
    void failNextWrite();
    // Once: the next write that begins with this command code fails with
    // FT_IO_ERROR and nothing of it arrives (other writes go through).
    void failNextWriteOf(uint8_t code);
    void setWritesFail(bool fail);
    // Once: the write that would carry more than bytes further bytes goes
    // out only up to there, then fails with FT_IO_ERROR (a transfer broken
    // off half way); the test set has received those first bytes.
    void cutWriteAfter(size_t bytes);
    // Ramp progress reports come this much after the channel's real end.
    void setRampReportDelayMs(uint32_t ms);
    // USB: unplugged, open() gives FT_DEVICE_NOT_FOUND and an open handle
    // fails with FT_IO_ERROR until it is closed and opened again.
    void unplug();
    void plugIn();
    // A calibration write is answered with sub-code 3 (write error).
    void setCalibrationWriteFails(bool fail);
    // Forces the result byte of msgUploadResult for every later upload:
    // any byte 0..255 (0 success and 1..4 the test set's errors, which the
    // program names, or another such as 7, which it shows nothing for);
    // -1 (or any value that is no byte) answers by the sum byte again: 0
    // when it matches the content of the size the header gives, else 1. A
    // file is kept only when the answer is 0.
    void setUploadResult(int result);
    // Another model behind the same port (as after a firmware update):
    // cmdIdentify is answered by it from now on.
    void setModelSupported(bool supported);

private:
    enum class Run { Idle, Output, Loaded, Playing };
    enum class Loaded { None, Samples, Program };
    struct RelaySlot {
        RelayModel model;
        DeviceEventQueue::Id pending = 0; // the operation or reset in progress
        DeviceEventQueue::Id change = 0;  // the next tick the condition changes
    };
    // A time relay: its coil (a relay of its own without an input, or a
    // discrete output) and the state and pending changes of each contact.
    struct TimeRelaySlot {
        TimeRelaySettings settings;
        size_t coil = SIZE_MAX; // its level coil in relays_; none when an output drives it
        bool energised = false;
        std::vector<bool> contactOn;
        std::vector<std::vector<DeviceEventQueue::Id>> pending;
    };
    struct HoldRelaySlot {
        HoldRelayModel model;
        DeviceEventQueue::Id pending = 0; // the pick-up or drop-out in progress
        DeviceEventQueue::Id change = 0;  // the next tick a winding's condition changes
    };
    struct PowerRelaySlot {
        PowerDirectionRelayModel model;
        DeviceEventQueue::Id pending = 0; // the operation or release in progress
        DeviceEventQueue::Id change = 0;  // the next tick what it watches changes
        // What it saw when last planned: the levels just before a change of
        // the output, for the brief-operation fault.
        std::optional<AcReading> last;
        DeviceEventQueue::Id pulse = 0; // the fault's brief operation, from its start to its end
        bool pulseClosed = false;
    };
    struct BistableRelaySlot {
        BistableRelayModel model;
        DeviceEventQueue::Id pending = 0; // the move in progress
        DeviceEventQueue::Id change = 0;  // the next tick a coil's pull changes
    };
    struct OvercurrentRelaySlot {
        OvercurrentRelayModel model;
        DeviceEventQueue::Id pending = 0; // its trip or reset under the present current
        DeviceEventQueue::Id change = 0;  // the next look at a current that moves
    };
    struct Regime {
        uint8_t type = 0;
        uint32_t duration = 0;
        uint8_t stopMask = 0;
        std::vector<uint8_t> payload;
        std::shared_ptr<const std::vector<TSamplePair>> samples;
    };
    struct LineChunk {
        uint64_t dueUs;
        std::vector<uint8_t> bytes;
    };

    // A copy of a member, taken under the lock, for the inspection calls.
    template <typename T>
    T locked(const T& member) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return member;
    }

    // Everything below runs with mutex_ held.
    FtStatus handleStatus() const;
    uint64_t now() const;
    uint64_t tickNow() const;
    void catchUp();
    DeviceEventQueue::Id atTick(uint64_t tick, std::function<void()> action);
    DeviceEventQueue::Id afterMs(uint32_t ms, std::function<void()> action);
    std::vector<uint8_t> withTick(uint8_t type, uint64_t tick) const;
    void send(std::vector<uint8_t> message);
    void putOnLine(std::vector<uint8_t> bytes, uint64_t dueUs);
    void flushLine();
    void deliver(const std::vector<uint8_t>& bytes);

    // Commands.
    void handle(const HostCommand& command);
    uint8_t statusMode() const;
    void identify();
    void calibrationCommand(const HostCommand& command);
    void syncCommand(bool on);
    void aboutReply();
    void passwordReply(const HostCommand& command);
    void uploadFile(const HostCommand& command);

    // Outputs and runs.
    void startOutput(uint8_t state, const uint8_t* acBlock, const uint8_t* dcBlock);
    void levelChange(const HostCommand& command);
    void echo(uint8_t type, uint64_t tick);
    void ramp(const HostCommand& command);
    void rampReport();
    void armRampReport();
    void surgePulse(const HostCommand& command);
    void channelSwitch(uint8_t state);
    void stopCommand();
    void applySegment(const OutputSegment& segment, uint64_t tick, uint64_t until = UINT64_MAX);
    void beginRun(Run run, uint64_t tick);
    uint32_t finishRun(uint64_t tick);
    uint32_t stopRun(uint64_t tick);
    uint8_t staticState() const;
    bool running() const { return run_ == Run::Output || run_ == Run::Playing; }
    void armKeepAlive();
    void armIdleKeepAlive();
    void armWatchdog();
    void watchdogCheck();
    void armDOutProgram(uint64_t tick);
    void toggleOutputBit(int output, uint64_t tick);

    // Relays and inputs.
    void settleRelays(uint64_t tick);
    void planRelays(uint64_t tick);
    bool relayMeasures(const RelaySlot& r, uint64_t tick) const;
    // justChanged: the relay changed state at this tick; its next change then
    // comes a tick later at the earliest, so no relay can toggle without end
    // on one tick whatever its settings.
    void planRelay(size_t index, uint64_t tick, bool justChanged = false);
    void completeRelay(size_t index, uint64_t tick);
    uint8_t contactInputs() const;
    void inputsChanged(uint8_t before, uint64_t tick);

    // Time relays.
    // Their level coils, as relays after the configured ones.
    void addTimeRelayCoils();
    // A relay changed state: if it is a time relay's coil, the contacts move.
    void coilOfRelayMoved(size_t relayIndex, uint64_t tick);
    // The discrete outputs changed: time relays driven by them follow, and
    // the hold relays see their windings connected or not.
    void outputsMoved(uint64_t tick);
    void coilMoved(size_t index, bool energised, uint64_t tick);
    void setContact(size_t index, size_t contact, bool on, uint64_t tick);

    // Hold relays: planned as the relays are, from the work and hold levels
    // and the discrete outputs that connect the hold windings.
    void planHoldRelays(uint64_t tick);
    void planHoldRelay(size_t index, uint64_t tick, bool justChanged = false);
    void completeHoldRelay(size_t index, uint64_t tick);
    bool currentFlows(uint64_t tick) const;

    // Power-direction relays: planned as the relays are, from both AC
    // channels with their phases.
    void planPowerRelays(uint64_t tick);
    void planPowerRelay(size_t index, uint64_t tick, bool justChanged = false);
    void completePowerRelay(size_t index, uint64_t tick);
    void startDropPulse(size_t index, uint64_t tick);
    void setPulseContact(size_t index, bool closed, uint64_t tick);
    // Bistable relays: planned as the relays are, from the voltage channel
    // and the discrete outputs that route it to a coil.
    void planBistableRelays(uint64_t tick);
    void planBistableRelay(size_t index, uint64_t tick, bool justChanged = false);
    void completeBistableRelay(size_t index, uint64_t tick);
    // Overcurrent relays: the current is read at every change of the output
    // and, while it moves (a ramp, a waveform), every millisecond.
    void planOvercurrentRelays(uint64_t tick);
    void planOvercurrentRelay(size_t index, uint64_t tick);
    void completeOvercurrentRelay(size_t index, uint64_t tick);
    // The current circuit opened under current with its protection on.
    void tripCurrentCircuit(uint64_t tick);

    // Waveforms.
    void loadSamples(const HostCommand& command);
    void loadProgram(const HostCommand& command);
    void programEnd();
    void startPlayback();
    void enterRegime(size_t index, uint64_t tick);
    OutputSegment regimeSegment(const Regime& regime, uint64_t tick) const;
    void endPlayback(uint64_t tick);

    mutable std::mutex mutex_;
    std::unique_ptr<DeviceScheduler> scheduler_;
    DeviceEventQueue events_;
    SimulatorConfig config_;
    DeviceTime time_;
    OutputMeter meter_;
    WaitEvent rxEvent_;
    std::deque<uint8_t> rx_;
    std::deque<LineChunk> line_;
    ByteTrace trace_;
    CommandDecoder decoder_;

    // Port and power.
    bool open_ = false;
    bool plugged_ = true;
    bool handleDead_ = false;
    bool poweredOn_ = true;

    // Faults.
    int withheldEchoes_ = 0;
    int echoesBeforeLoss_ = -1; // none planned
    int plannedLoss_ = 0;
    uint32_t echoDelayMs_ = 0;
    bool rejectNext_ = false;
    bool silent_ = false;
    bool splitArmed_ = false;
    size_t splitAt_ = 0;
    uint32_t splitDelayMs_ = 0;
    int splitType_ = -1;
    bool failNextWrite_ = false;
    int failCode_ = -1;
    bool writesFail_ = false;
    bool cutArmed_ = false;
    size_t cutAfter_ = 0; // bytes still let through before the cut
    uint32_t rampReportDelayMs_ = 0;
    bool calibrationWriteFails_ = false;
    int uploadResult_ = -1;

    // Registers. The records are kept as the bytes that came, as the test
    // set's memory keeps them: a write must read back unchanged even where
    // the layout has no field (the filler after the executor's name).
    using CalibrationBytes = std::array<uint8_t, TCalibrationRecord::Size>;
    CalibrationBytes calibration_{};
    CalibrationBytes factoryCalibration_{};
    TProtectionCommand protections_;
    uint8_t dOut_ = 0;
    std::array<uint8_t, 4> links_{};
    TDOutProgram dOutProgram_;
    uint8_t stopMask_ = 0;
    uint8_t startMask_ = 0;
    uint8_t watched_ = 0;
    uint8_t channelSwitch_ = 0;
    std::vector<UploadedFile> files_;

    // Run.
    Run run_ = Run::Idle;
    uint8_t genState_ = 0;
    uint64_t runStartTick_ = 0;
    uint32_t unreportedRunTicks_ = 0; // a run the test set ended by itself
    uint64_t lastHostUs_ = 0;
    OutputSegment segment_;
    uint64_t segmentEnd_ = UINT64_MAX;
    uint8_t rampMask_ = 0;
    DeviceEventQueue::Id rampEvent_ = 0;
    DeviceEventQueue::Id keepAliveEvent_ = 0;
    DeviceEventQueue::Id idleKeepAliveEvent_ = 0;
    DeviceEventQueue::Id watchdogEvent_ = 0;
    DeviceEventQueue::Id surgeEvent_ = 0;
    OutputSegment surgeRestore_; // the words a surge pulse returns to
    DeviceEventQueue::Id playbackEvent_ = 0;
    std::vector<DeviceEventQueue::Id> dOutEdgeEvents_;

    // Relays and inputs.
    std::vector<RelaySlot> relays_;
    std::vector<TimeRelaySlot> timeRelays_;
    std::vector<HoldRelaySlot> holdRelays_;
    std::vector<PowerRelaySlot> powerRelays_;
    std::vector<BistableRelaySlot> bistableRelays_;
    std::vector<OvercurrentRelaySlot> overcurrentRelays_;
    uint8_t externalInputs_ = 0;
    uint8_t inputs_ = 0;

    // Waveforms.
    Loaded loaded_ = Loaded::None;
    std::shared_ptr<const std::vector<TSamplePair>> samples_;
    std::vector<Regime> program_;
    bool programComplete_ = false;
    size_t regime_ = 0;
    uint64_t regimeStart_ = 0; // the tick the playing regime began at
};
