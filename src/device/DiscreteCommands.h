#pragma once

#include "common/DeviceRecords.h"
#include "device/DInTiming.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

struct DeviceState;

// The longest delay, duration and fixed time a discrete channel takes (s).
inline constexpr double MaxDiscreteSeconds = 1800.0;
inline constexpr int DiscreteChannels = 8;

// The discrete configuration that every program frame edits: what the test
// set does with its eight inputs and eight outputs during a run. Index i is
// channel i+1. Names and output states are not part of it.
struct TDiscreteConfig {
    std::array<bool, 8> DInEnabled{};
    std::array<int32_t, 8> DInMode{};                                    // 0 time fixation, 1 stop, 2 start
    std::array<int32_t, 8> DInReference{-1, -1, -1, -1, -1, -1, -1, -1}; // -1 none
    std::array<double, 8> DInFixedTime{};                                // s
    std::array<double, 8> DOutDelay{};                                   // s, first edge
    std::array<double, 8> DOutDuration{};                                // s, first to second edge
    std::array<bool, 8> DOutEdge1Enabled{};
    std::array<bool, 8> DOutEdge2Enabled{};
    std::array<std::array<bool, 8>, 8> DOutLinks{}; // [input][output]: output tied to input

    bool operator==(const TDiscreteConfig&) const = default;

    // Values from a file or another outside source limited to what the
    // handlers and the input timing may index and time by: a mode outside
    // 0..2 becomes 0, a reference outside 0..7 or to the input itself none,
    // times NaN or outside 0..1800 s the nearest limit (NaN 0).
    void sanitize();

    DInTimingConfig timingConfig() const;

    // The command payloads.
    uint8_t linksByte(int input) const; // bit j = output j+1 tied to input+1
    uint8_t modeMask(int mode) const;   // bit i = input i+1 in that mode
    // First edge = delay, second = delay + duration, in ticks, fractions
    // dropped; all eight outputs whatever their enables say.
    TDOutProgram program(double timeFactor) const;
};

// A time typed into or read for a discrete field: NaN 0, limited to
// 0..1800 s. Rounding to the fields' four decimals is the frame's business.
double clampDiscreteSeconds(double seconds);

// Bit i = states[i].
uint8_t stateBits(const std::array<bool, 8>& states);

// The one discrete configuration of the program, shared by the main thread
// (the frames' handlers edit it) and the writer thread (it sends the
// commands at every connect). Every read and write is whole under one lock,
// and no lock is held while anything is sent.
//
// The output states and the time factor are not part of the configuration:
// they come from the device state attached with attachDeviceState (the
// program's configuration is attached to the program's device state). A
// configuration without a device state sends the bits given to setDOut and
// times at TimeFactor 1.
class DiscreteConfig {
public:
    using Bytes = std::vector<uint8_t>;

    DiscreteConfig() = default;
    explicit DiscreteConfig(const DeviceState* state) : state_(state) {}

    void attachDeviceState(const DeviceState* state);

    TDiscreteConfig config() const;
    void setConfig(const TDiscreteConfig& config);
    // Runs edit on the configuration under the lock; edit must not send,
    // block or call back into this object.
    template <typename Edit> void update(Edit edit)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        edit(config_);
        pinnedProgram_.reset();
    }
    // All eight channels back to their defaults.
    void reset() { setConfig(TDiscreteConfig{}); }

    // Direct settings of what goes out, for tools and tests that speak
    // in command payloads. setDOut is used only without a device state.
    void setDOut(uint8_t bits);
    // Byte k holds the ties of input k+1 (bit j = output j+1).
    void setDOutLinks(const std::array<uint8_t, 4>& links);
    // Sent as given until the configuration is next edited.
    void setDOutProgram(const TDOutProgram& program);
    // Bit i set: input i+1 in mode 1 (stop) / mode 2 (start); an input whose
    // bit is cleared leaves that mode for 0.
    void setDInStopMask(uint8_t mask);
    void setDInStartMask(uint8_t mask);
    // Per input: mode, reference input and fixed time (sanitized).
    void setDInTimingConfig(const DInTimingConfig& config);
    DInTimingConfig dInTimingConfig() const;

    // The commands, each a complete byte string for one write.
    Bytes dOutCommand() const;         // cmdSetDOut, 2 bytes
    Bytes dOutLinksCommand() const;    // cmdSetDOutLinks, 5 bytes
    Bytes dOutProgramCommand() const;  // cmdSetDOutProgram, 67 bytes
    Bytes dInStopMaskCommand() const;  // cmdSetDInStopMask, 2 bytes
    Bytes dInStartMaskCommand() const; // cmdSetDInStartMask, 2 bytes

    static Bytes dOutCommandFor(uint8_t bits);
    Bytes dOutProgramCommand(double timeFactor) const;

private:
    mutable std::mutex mutex_;
    const DeviceState* state_ = nullptr;
    TDiscreteConfig config_;
    uint8_t dOut_ = 0;
    std::optional<TDOutProgram> pinnedProgram_;
};

// The one discrete configuration of the running program, attached to
// deviceState().
DiscreteConfig& discreteConfig();
