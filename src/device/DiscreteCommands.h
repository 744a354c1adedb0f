#pragma once

#include "common/DeviceRecords.h"
#include "device/DInTiming.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

// The discrete inputs and outputs as the test set must be told them at every
// connect: output states, the ties of outputs to inputs, the output programme
// and the two input masks. The main thread edits them; the writer thread
// reads them while it sends its initialisation sequence, so every read and
// write is whole under one lock. The program frame fills this in.
class DiscreteConfig {
public:
    using Bytes = std::vector<uint8_t>;

    // Bit i = output i+1 switched on.
    void setDOut(uint8_t bits);
    // Byte k holds the ties of input k+1 (bit j = output j+1).
    void setDOutLinks(const std::array<uint8_t, 4>& links);
    void setDOutProgram(const TDOutProgram& program);
    // Bit i set: input i+1 stops an output / starts the timing.
    void setDInStopMask(uint8_t mask);
    void setDInStartMask(uint8_t mask);
    // Per input: mode, reference input and fixed time, which the input
    // events measure their times by.
    void setDInTimingConfig(const DInTimingConfig& config);
    DInTimingConfig dInTimingConfig() const;

    // The commands, each a complete byte string for one write.
    Bytes dOutCommand() const;        // cmdSetDOut, 2 bytes
    Bytes dOutLinksCommand() const;   // cmdSetDOutLinks, 5 bytes
    Bytes dOutProgramCommand() const; // cmdSetDOutProgram, 67 bytes
    Bytes dInStopMaskCommand() const; // cmdSetDInStopMask, 2 bytes
    Bytes dInStartMaskCommand() const; // cmdSetDInStartMask, 2 bytes

private:
    mutable std::mutex mutex_;
    uint8_t dOut_ = 0;
    std::array<uint8_t, 4> links_{};
    TDOutProgram program_;
    uint8_t stopMask_ = 0;
    uint8_t startMask_ = 0;
    DInTimingConfig timing_;
};

// The one discrete configuration of the running program.
DiscreteConfig& discreteConfig();
