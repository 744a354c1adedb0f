#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>

// Thrown out of a long build that was asked to stop; whoever started the
// build catches it and drops what was made.
struct BuildCancelled {};

// What a long build running off the window's thread shares with the
// window: a request to stop, checked often enough that a cancelled build
// ends within a few milliseconds, and how far it has come, in whatever
// units its maker counts (points, regimes).
//
// A part of a build (one regime of many) may get a progress of its own
// tied to the whole: a cancel of the whole stops the part too.
class BuildProgress {
public:
    BuildProgress() = default;
    explicit BuildProgress(const BuildProgress* whole) : whole_(whole) {}
    BuildProgress(const BuildProgress&) = delete;
    BuildProgress& operator=(const BuildProgress&) = delete;

    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const
    {
        return cancelled_.load(std::memory_order_relaxed) || (whole_ && whole_->cancelled());
    }
    void throwIfCancelled() const
    {
        if (cancelled())
            throw BuildCancelled{};
    }

    void setTotal(size_t units) { total_.store(units, std::memory_order_relaxed); }
    void advance(size_t units) { done_.fetch_add(units, std::memory_order_relaxed); }
    // 0..1; 0 while the total is unknown.
    double fraction() const
    {
        const size_t total = total_.load(std::memory_order_relaxed);
        if (total == 0)
            return 0.0;
        return std::min(1.0, double(done_.load(std::memory_order_relaxed)) / double(total));
    }

private:
    const BuildProgress* whole_ = nullptr;
    std::atomic<bool> cancelled_{false};
    std::atomic<size_t> total_{0};
    std::atomic<size_t> done_{0};
};

// Stops the build when it was cancelled: for the places that may be handed
// no progress at all.
inline void throwIfCancelled(const BuildProgress* progress)
{
    if (progress)
        progress->throwIfCancelled();
}
