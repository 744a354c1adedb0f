#pragma once

#include "common/DeviceRecords.h"
#include "common/RampTables.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// Generation states as the test set reports them.
enum GenerationStateValue : uint8_t {
    genIdle = 0,
    genAc = 1,
    genDc = 2,
    genWaveformDigigram = 4,
    genWaveformHarmonic = 5,
    genWaveformCompound = 7,
    genAcDc = 10,
    genDcRamp = 0xF8,
    genAcRamp = 0xF9,
};

// The link, device, calibration and run state that the main thread and the
// link threads share. Every field is read and written whole; the protection
// masks, written by the reader and sent by others, are kept under a lock so
// they are only ever seen as a complete set.
struct DeviceState {
    // Link and device.
    std::atomic<bool> LinkOpen{false};
    std::atomic<bool> DeviceReady{false};
    std::atomic<bool> IdentificationPending{false};
    // The test set has said its model is not supported, on this connection:
    // it does not count as ready until it identifies itself as a supported
    // model; the writer keeps asking once a second. Cleared at every connect.
    std::atomic<bool> ModelNotSupported{false};
    std::atomic<int32_t> FullScale[2]{300, 40};
    std::atomic<double> PeakValue[2]{300 * 1.4142135623730951, 40 * 1.4142135623730951};
    std::atomic<float> DcRatio[2]{1.0f, 1.0f};
    std::atomic<int32_t> MaxFrequency{1000};
    std::atomic<bool> SyncCapable{false};
    std::atomic<bool> SyncActive{false};
    std::atomic<bool> SoundActive{false};
    std::atomic<bool> AuxDcPresent{false};
    std::atomic<uint8_t> AuxVoltage{0};
    std::atomic<bool> ServiceAccess{false};
    std::atomic<uint8_t> ChannelSwitchState{0};

    // Calibration.
    std::atomic<double> AmplitudeCoef[2]{1.0, 1.0};
    std::atomic<int32_t> PhaseCorrectionCode[2]{0, 0};
    std::atomic<double> PhaseCorrection[2]{0.0, 0.0};
    std::atomic<double> TimeFactor{1.0};
    std::atomic<uint16_t> DcZeroCode[2]{0x8000, 0x8000};
    std::atomic<uint16_t> StoredDcZeroCode[2]{0x8000, 0x8000};
    std::atomic<double> ZeroOffset[2]{0.0, 0.0};
    std::atomic<double> CalibrationDate{0.0};

    // Run.
    std::atomic<uint8_t> GenerationState{genIdle};
    std::atomic<int32_t> ActiveTestMode{0};
    std::atomic<bool> RelayNotOperated{false};
    std::atomic<int32_t> WatchedDIn{0};
    std::atomic<bool> DInState[8]{};
    std::atomic<bool> DOutState[8]{};

    // Host ticks (milliseconds) of the last life sign, the last confirmed
    // output change and the start of the run.
    std::atomic<uint32_t> LifeSignTick{0};
    std::atomic<uint32_t> OutputStartTick{0};
    std::atomic<uint32_t> GenerationStartTick{0};

    TProtectionCommand protectionCommand() const
    {
        std::lock_guard<std::mutex> lock(protectionMutex_);
        return protection_;
    }
    void setProtectionCommand(const TProtectionCommand& command)
    {
        std::lock_guard<std::mutex> lock(protectionMutex_);
        protection_ = command;
    }

    bool linkReady() const { return LinkOpen && DeviceReady; }
    // OutputTime: seconds since the test set last confirmed an output change,
    // from the host millisecond count (wrapping as the count does).
    double secondsSinceOutputStart(uint32_t nowMs) const { return double(uint32_t(nowMs - OutputStartTick)) * 0.001; }

private:
    mutable std::mutex protectionMutex_;
    TProtectionCommand protection_;
};

// The one state of the running program.
DeviceState& deviceState();

// The test set's scales and calibration as the output words need them now,
// with the module's transformation ratios (U, I).
RampScales rampScalesOf(const DeviceState& state, double ratioU, double ratioI);
