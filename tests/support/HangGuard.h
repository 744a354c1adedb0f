#pragma once

#include <chrono>
#include <functional>
#include <thread>

// How long a test waits for something that comes at once on an idle machine
// before it calls it a hang. A busy machine may hold a thread back for a
// long while, so this is tens of seconds: it only ends a test that would
// otherwise wait for ever, and never decides whether the code was quick.
inline constexpr std::chrono::seconds HangGuard{60};
inline constexpr int HangGuardMs = int(std::chrono::milliseconds(HangGuard).count());

// Waits on this thread, running no events, until the condition holds; false
// when the guard ran out first.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds guard = HangGuard)
{
    const auto end = std::chrono::steady_clock::now() + guard;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
