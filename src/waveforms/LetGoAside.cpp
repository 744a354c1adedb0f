#include "waveforms/LetGoAside.h"

#include <system_error>
#include <thread>

void letGoAside(std::shared_ptr<void> held)
{
    if (!held)
        return;
    try {
        std::thread([held = std::move(held)]() mutable { held.reset(); }).detach();
    } catch (const std::system_error&) {
        // held, not moved from when the thread was not made, goes here.
    }
}
