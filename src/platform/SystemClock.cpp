#include "platform/Clock.h"
#include "platform/WaitEvent.h"

#include <QTimer>

#include <chrono>
#include <thread>

namespace {

class QtTimerBackend : public TimerBackend {
public:
    explicit QtTimerBackend(std::function<void()> onFire)
    {
        QObject::connect(&timer_, &QTimer::timeout, [fire = std::move(onFire)] { fire(); });
    }
    void start(uint32_t intervalMs) override
    {
        timer_.start(static_cast<int>(intervalMs > 0x7FFFFFFFu ? 0x7FFFFFFFu : intervalMs));
    }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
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
