#include "device/DiscreteCommands.h"

#include "device/Protocol.h"

void DiscreteConfig::setDOut(uint8_t bits)
{
    std::lock_guard<std::mutex> lock(mutex_);
    dOut_ = bits;
}

void DiscreteConfig::setDOutLinks(const std::array<uint8_t, 4>& links)
{
    std::lock_guard<std::mutex> lock(mutex_);
    links_ = links;
}

void DiscreteConfig::setDOutProgram(const TDOutProgram& program)
{
    std::lock_guard<std::mutex> lock(mutex_);
    program_ = program;
}

void DiscreteConfig::setDInStopMask(uint8_t mask)
{
    std::lock_guard<std::mutex> lock(mutex_);
    stopMask_ = mask;
}

void DiscreteConfig::setDInStartMask(uint8_t mask)
{
    std::lock_guard<std::mutex> lock(mutex_);
    startMask_ = mask;
}

void DiscreteConfig::setDInTimingConfig(const DInTimingConfig& config)
{
    std::lock_guard<std::mutex> lock(mutex_);
    timing_ = config;
}

DInTimingConfig DiscreteConfig::dInTimingConfig() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return timing_;
}

DiscreteConfig::Bytes DiscreteConfig::dOutCommand() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {cmdSetDOut, dOut_};
}

DiscreteConfig::Bytes DiscreteConfig::dOutLinksCommand() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {cmdSetDOutLinks, links_[0], links_[1], links_[2], links_[3]};
}

DiscreteConfig::Bytes DiscreteConfig::dOutProgramCommand() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto bytes = program_.bytes(); // carries its own code byte
    return Bytes(bytes.begin(), bytes.end());
}

DiscreteConfig::Bytes DiscreteConfig::dInStopMaskCommand() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {cmdSetDInStopMask, stopMask_};
}

DiscreteConfig::Bytes DiscreteConfig::dInStartMaskCommand() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {cmdSetDInStartMask, startMask_};
}

DiscreteConfig& discreteConfig()
{
    static DiscreteConfig config;
    return config;
}
