#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>

// Every window timer. It keeps the original timer's behaviour, which the
// modules' sequencing relies on: enabling a running timer does not restart
// it, changing the interval restarts it, and an interval of 0 never fires.
class ModuleTimer {
public:
    explicit ModuleTimer(Clock& clock = systemClock(), uint32_t intervalMs = 1000);

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    uint32_t interval() const { return interval_; }
    void setInterval(uint32_t ms);

    std::function<void()> onTimer;

private:
    void update();

    std::unique_ptr<TimerBackend> backend_;
    uint32_t interval_;
    bool enabled_ = false;
};
