#include "device/DiscreteCommands.h"

#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "device/Protocol.h"

#include <cmath>

double clampDiscreteSeconds(double seconds)
{
    if (std::isnan(seconds) || seconds < 0.0)
        return 0.0;
    return seconds > MaxDiscreteSeconds ? MaxDiscreteSeconds : seconds;
}

uint8_t stateBits(const std::array<bool, 8>& states)
{
    uint8_t bits = 0;
    for (int i = 0; i < DiscreteChannels; ++i)
        if (states[i])
            bits |= uint8_t(1u << i);
    return bits;
}

void TDiscreteConfig::sanitize()
{
    for (int i = 0; i < DiscreteChannels; ++i) {
        if (DInMode[i] < 0 || DInMode[i] > 2)
            DInMode[i] = 0;
        if (DInReference[i] < 0 || DInReference[i] >= DiscreteChannels || DInReference[i] == i)
            DInReference[i] = -1;
        DInFixedTime[i] = clampDiscreteSeconds(DInFixedTime[i]);
        DOutDelay[i] = clampDiscreteSeconds(DOutDelay[i]);
        DOutDuration[i] = clampDiscreteSeconds(DOutDuration[i]);
    }
}

DInTimingConfig TDiscreteConfig::timingConfig() const
{
    DInTimingConfig timing;
    timing.DInMode = DInMode;
    timing.DInReference = DInReference;
    timing.DInFixedTime = DInFixedTime;
    return timing;
}

uint8_t TDiscreteConfig::linksByte(int input) const
{
    return stateBits(DOutLinks[input]);
}

uint8_t TDiscreteConfig::modeMask(int mode) const
{
    uint8_t mask = 0;
    for (int i = 0; i < DiscreteChannels; ++i)
        if (DInMode[i] == mode)
            mask |= uint8_t(1u << i);
    return mask;
}

TDOutProgram TDiscreteConfig::program(double timeFactor) const
{
    TDOutProgram program;
    program.Edge1Mask = stateBits(DOutEdge1Enabled);
    program.Edge2Mask = stateBits(DOutEdge2Enabled);
    for (int j = 0; j < DiscreteChannels; ++j) {
        program.Edge1Ticks[j] = secondsToTicksTruncated(DOutDelay[j], timeFactor);
        program.Edge2Ticks[j] = secondsToTicksTruncated(DOutDelay[j] + DOutDuration[j], timeFactor);
    }
    return program;
}

void DiscreteConfig::attachDeviceState(const DeviceState* state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
}

TDiscreteConfig DiscreteConfig::config() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return config_;
}

void DiscreteConfig::setConfig(const TDiscreteConfig& config)
{
    update([&](TDiscreteConfig& c) { c = config; });
}

void DiscreteConfig::setDOut(uint8_t bits)
{
    std::lock_guard<std::mutex> lock(mutex_);
    dOut_ = bits;
}

void DiscreteConfig::setDOutLinks(const std::array<uint8_t, 4>& links)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the ties of inputs 1 to 4 travel; the others are never edited.
    for (int k = 0; k < DiscreteChannels; ++k)
        for (int j = 0; j < DiscreteChannels; ++j)
            config_.DOutLinks[k][j] = k < 4 && ((links[k] >> j) & 1);
}

void DiscreteConfig::setDOutProgram(const TDOutProgram& program)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pinnedProgram_ = program;
}

namespace {
void setModeMask(TDiscreteConfig& config, int mode, uint8_t mask)
{
    for (int i = 0; i < DiscreteChannels; ++i) {
        if ((mask >> i) & 1)
            config.DInMode[i] = mode;
        else if (config.DInMode[i] == mode)
            config.DInMode[i] = 0;
    }
}
} // namespace

void DiscreteConfig::setDInStopMask(uint8_t mask)
{
    std::lock_guard<std::mutex> lock(mutex_);
    setModeMask(config_, 1, mask);
}

void DiscreteConfig::setDInStartMask(uint8_t mask)
{
    std::lock_guard<std::mutex> lock(mutex_);
    setModeMask(config_, 2, mask);
}

void DiscreteConfig::setDInTimingConfig(const DInTimingConfig& timing)
{
    std::lock_guard<std::mutex> lock(mutex_);
    config_.DInMode = timing.DInMode;
    config_.DInReference = timing.DInReference;
    config_.DInFixedTime = timing.DInFixedTime;
    config_.sanitize();
}

DInTimingConfig DiscreteConfig::dInTimingConfig() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return config_.timingConfig();
}

DiscreteConfig::Bytes DiscreteConfig::dOutCommandFor(uint8_t bits)
{
    return {cmdSetDOut, bits};
}

DiscreteConfig::Bytes DiscreteConfig::dOutCommand() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!state_)
        return dOutCommandFor(dOut_);
    std::array<bool, 8> states{};
    for (int j = 0; j < DiscreteChannels; ++j)
        states[j] = state_->DOutState[j].load();
    return dOutCommandFor(stateBits(states));
}

DiscreteConfig::Bytes DiscreteConfig::dOutLinksCommand() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {cmdSetDOutLinks, config_.linksByte(0), config_.linksByte(1), config_.linksByte(2), config_.linksByte(3)};
}

DiscreteConfig::Bytes DiscreteConfig::dOutProgramCommand(double timeFactor) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto bytes = pinnedProgram_ ? pinnedProgram_->bytes() : config_.program(timeFactor).bytes();
    return Bytes(bytes.begin(), bytes.end()); // carries its own code byte
}

DiscreteConfig::Bytes DiscreteConfig::dOutProgramCommand() const
{
    double timeFactor = 1.0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_)
            timeFactor = state_->TimeFactor.load();
    }
    return dOutProgramCommand(timeFactor);
}

DiscreteConfig::Bytes DiscreteConfig::dInStopMaskCommand() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {cmdSetDInStopMask, config_.modeMask(1)};
}

DiscreteConfig::Bytes DiscreteConfig::dInStartMaskCommand() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {cmdSetDInStartMask, config_.modeMask(2)};
}

DiscreteConfig& discreteConfig()
{
    static DiscreteConfig config(&deviceState());
    return config;
}
