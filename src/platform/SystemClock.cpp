#include "platform/Clock.h"
#include "platform/WaitEvent.h"

#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include <sys/timerfd.h>
#include <unistd.h>

namespace {

using Steady = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// A repeating timer that ends each interval on time. The window timers
// measure out the dwells, pauses and phase times the user set, so they keep
// a deadline on the monotonic clock and count each interval from the last
// deadline, not from the moment a tick was handled.
//
// The kernel fires it: a timerfd armed with the absolute deadline, which the
// event loop watches like any descriptor. A Qt timer, even a precise one,
// is the time-out of the loop's poll, and Linux lets a poll time-out end
// late by its timer slack: a tenth of a per cent of the wait, half a per
// cent for a niced process (24 ms in a 10 s phase), whatever the timer
// type. A timerfd's expiry takes no slack, and a descriptor that becomes
// readable wakes the poll at once.
class TimerFdBackend : public TimerBackend {
public:
    explicit TimerFdBackend(std::function<void()> onFire)
        : fire_(std::move(onFire)), fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (fd_ < 0)
            throw std::system_error(errno, std::generic_category(), "timerfd_create");
        // Watched only while armed: an idle timer adds nothing to the loop's
        // poll, and one made before the event loop exists is watched by it
        // from its first start.
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        notifier_->setEnabled(false);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { onReadable(); });
    }
    ~TimerFdBackend() override
    {
        notifier_.reset();
        ::close(fd_);
    }
    TimerFdBackend(const TimerFdBackend&) = delete;
    TimerFdBackend& operator=(const TimerFdBackend&) = delete;

    void start(uint32_t intervalMs) override
    {
        interval_ = Ms(intervalMs);
        deadline_ = Steady::now() + interval_;
        armed_ = true;
        arm();
        notifier_->setEnabled(true);
    }
    void stop() override
    {
        armed_ = false;
        notifier_->setEnabled(false);
        const itimerspec off{};
        // Disarming also clears an expiry not yet read.
        timerfd_settime(fd_, 0, &off, nullptr);
    }

private:
    void arm()
    {
        // The timer device under the kernel's timers may itself run slow by
        // hundredths of a per cent (a virtual machine's did: 3.5 ms late in
        // 10 s, with or without slack), so a wait ends a fifth of a per cent
        // and a millisecond early and the rest is waited out, too short for
        // that to show. Short waits too: a thread woken from a long sleep
        // reached its core up to 3 ms late on a busy virtual machine with no
        // wait for a core counted, a millisecond after an early wake well
        // under 1 ms late (nice 15 beside eight times the cores' load).
        auto at = deadline_;
        const auto remaining = deadline_ - Steady::now();
        if (remaining > EarlyWakeFrom)
            at -= remaining / 500 + Ms(1);
        // std::chrono::steady_clock is CLOCK_MONOTONIC on Linux.
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
        itimerspec expiry{};
        expiry.it_value.tv_sec = time_t(ns / 1'000'000'000);
        expiry.it_value.tv_nsec = long(ns % 1'000'000'000);
        if (expiry.it_value.tv_sec == 0 && expiry.it_value.tv_nsec == 0)
            expiry.it_value.tv_nsec = 1; // all zero would disarm it
        timerfd_settime(fd_, TFD_TIMER_ABSTIME, &expiry, nullptr);
    }

    void onReadable()
    {
        uint64_t expirations = 0;
        // Nothing to read: stopped or re-armed after the descriptor became
        // readable, in the same round of the event loop.
        if (::read(fd_, &expirations, sizeof expirations) != sizeof expirations || !armed_)
            return;
        if (Steady::now() < deadline_) {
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

    // The last stretch of every wait longer than this is waited out after
    // an early wake.
    static constexpr Ms EarlyWakeFrom{2};

    std::function<void()> fire_;
    int fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool armed_ = false;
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
        return std::make_unique<TimerFdBackend>(std::move(onFire));
    }
};

} // namespace

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}
