#include "platform/Clock.h"
#include "platform/WaitEvent.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// A repeating timer that ends each interval on time. The window timers
// measure out the dwells, pauses and phase times the user set, so they keep
// a deadline on the steady clock and count each interval from the last
// deadline, not from the moment a tick was handled. Qt's default coarse
// timers may fire 5 % early or late; even a precise one waits in the
// kernel, which lets a wait of t end up to t/1000 late (10 ms in a 10 s
// phase). So a long wait is cut short and the rest waited out in steps
// small enough for that slack to vanish.
class QtTimerBackend : public TimerBackend {
public:
    explicit QtTimerBackend(std::function<void()> onFire) : fire_(std::move(onFire))
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { onTimeout(); });
    }
    void start(uint32_t intervalMs) override
    {
        interval_ = Ms(intervalMs);
        deadline_ = Steady::now() + interval_;
        arm();
    }
    void stop() override { timer_.stop(); }

private:
    Ms remaining() const { return std::chrono::ceil<Ms>(deadline_ - Steady::now()); }

    void arm()
    {
        Ms wait = remaining();
        // Early by a quarter per cent: more than the kernel's slack of a
        // tenth, so the cut wait never passes the deadline.
        if (wait > Ms(100))
            wait -= wait / 400 + Ms(1);
        timer_.start(static_cast<int>(std::clamp<Ms::rep>(wait.count(), 0, 0x7FFFFFFF)));
    }

    void onTimeout()
    {
        if (remaining() > Ms(0)) {
            arm();
            return;
        }
        // The next interval counts from this deadline; one that has passed
        // already (the program was held up) is not made up in a burst.
        deadline_ += interval_;
        const auto now = Steady::now();
        if (deadline_ <= now)
            deadline_ = now + interval_;
        arm();
        fire_(); // may stop or restart the timer
    }

    std::function<void()> fire_;
    QTimer timer_;
    Ms interval_{0};
    Steady::time_point deadline_;
};

class SystemClock : public Clock {
public:
    uint32_t tickCount() override
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        return static_cast<uint32_t>(ms.count());
    }
    void sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    bool wait(WaitEvent& event, uint32_t timeoutMs) override { return event.waitFor(timeoutMs); }
    std::unique_ptr<TimerBackend> createTimer(std::function<void()> onFire) override
    {
        return std::make_unique<QtTimerBackend>(std::move(onFire));
    }
};

} // namespace

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}
