/*
 * Runs one backend timer from a switch and an interval: a change stops it, then starts it if both
 * allow.
 */
#include "platform/ModuleTimer.h"

ModuleTimer::ModuleTimer(Clock& clock, uint32_t intervalMs)
    : backend_(clock.createTimer([this] {
          // A tick that arrives after disabling, or with no handler set, is dropped.
          if (enabled_ && interval_ != 0 && onTimer)
              onTimer();
      }))
    , interval_(intervalMs)
{
}

void ModuleTimer::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    update();
}

void ModuleTimer::setInterval(uint32_t ms)
{
    if (ms == interval_)
        return;
    interval_ = ms;
    update();
}

void ModuleTimer::update()
{
    backend_->stop();
    if (enabled_ && interval_ != 0)
        backend_->start(interval_);
}
