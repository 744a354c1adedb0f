#include "common/ParallelFor.h"
#include "platform/ThreadClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(ParallelForTest, EveryIndexOnceInAlignedPieces)
{
    for (size_t count : {size_t(0), size_t(5), size_t(64), size_t(65), size_t(100'003)}) {
        std::vector<std::atomic<int>> seen(count);
        std::atomic<bool> aligned{true};
        parallelFor(count, 64, [&](size_t first, size_t last) {
            if (first % 64 != 0 || last - first > 64)
                aligned = false;
            for (size_t i = first; i < last; ++i)
                ++seen[i];
        });
        EXPECT_TRUE(aligned) << count;
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const auto& n) { return n == 1; })) << count;
    }
}

TEST(ParallelForTest, AThrownErrorReachesTheCaller)
{
    EXPECT_THROW(parallelFor(10'000, 10,
                             [](size_t first, size_t) {
                                 if (first == 5000)
                                     throw std::runtime_error("piece failed");
                             }),
                 std::runtime_error);
    // The threads that helped are free for the next call.
    std::atomic<size_t> sum{0};
    parallelFor(1000, 1, [&](size_t first, size_t) { sum += first; });
    EXPECT_EQ(sum, 999u * 1000u / 2u);
}

// Regimes are built side by side and each synthesises its waveform side by
// side again; several threads of the program may start work at once.
TEST(ParallelForTest, BodiesAndThreadsThatRunItThemselvesFinishEveryIndex)
{
    constexpr size_t Outer = 40, Inner = 5000;
    std::vector<std::atomic<int>> seen(Outer * Inner);
    const auto nested = [&] {
        parallelFor(Outer, 1, [&](size_t first, size_t last) {
            for (size_t o = first; o < last; ++o)
                parallelFor(Inner, 100, [&](size_t from, size_t to) {
                    for (size_t i = from; i < to; ++i)
                        ++seen[o * Inner + i];
                });
        });
    };
    std::vector<std::thread> callers;
    for (int k = 0; k < 3; ++k)
        callers.emplace_back(nested);
    for (std::thread& t : callers)
        t.join();
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const auto& n) { return n == 3; }));
}

// What the calling thread spends asleep waiting for pool threads to finish
// its job counts as the pool's while they work (run or wait for a core), and
// as the caller's own while one of them is asleep in it: a benchmark then
// tells a stall in the job from the machine's load. Each case runs until a
// pool thread did take the piece that works or sleeps.
struct PoolWait {
    int64_t asleepNs = 0; // the caller's, over the whole call
    int64_t poolNs = 0;   // of it, counted as the pool's
};

template <class HelperPiece>
bool waitForAHelper(HelperPiece piece, PoolWait& wait)
{
    const std::thread::id caller = std::this_thread::get_id();
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::atomic<bool> helped{false};
        const int64_t poolBefore = parallel::waitedForPoolNs();
        const ThreadClock before = ThreadClock::now();
        parallelFor(2, 1, [&](size_t, size_t) {
            if (std::this_thread::get_id() != caller) {
                helped = true;
                piece();
                return;
            }
            // The caller's own piece lasts until a pool thread has taken the
            // other: on an idle machine the caller would otherwise take both
            // before any pool thread woke. Runnable all the while, so none of
            // it is the caller's time asleep.
            const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!helped && std::chrono::steady_clock::now() < guard)
                std::this_thread::yield();
        });
        wait = {asleepNs(before, ThreadClock::now()), parallel::waitedForPoolNs() - poolBefore};
        if (helped)
            return true;
    }
    return false;
}

TEST(ParallelForTest, WaitsForPoolThreadsAreThePoolsUnlessTheySleep)
{
    if (parallel::usableCores() <= 1 || !ThreadClock::available())
        GTEST_SKIP() << "no pool thread to wait for, or no kernel figures to tell asleep from waiting for a core";
    using namespace std::chrono;
    // However long the helper ran or waited for a core, none of that is the
    // caller's own (a page fault or two of the helper at most). Beside a
    // loaded machine's other work, the caller itself is now and then kept
    // asleep outside the pool's wait: once, 76 ms beside stress-ng under
    // nice -n 15 (a lock of the process that a thread held while it waited
    // for a core). So the least of three calls is taken; a helper's 30 ms
    // counted as the caller's would be over in every one.
    const int64_t limitNs = duration_cast<nanoseconds>(milliseconds(20)).count();
    int64_t ownNs = std::numeric_limits<int64_t>::max();
    for (int call = 0; call < 3 && ownNs >= limitNs; ++call) {
        PoolWait busy;
        ASSERT_TRUE(waitForAHelper(
            [] {
                const auto until = steady_clock::now() + milliseconds(30);
                while (steady_clock::now() < until) {
                }
            },
            busy));
        ownNs = std::min(ownNs, busy.asleepNs - busy.poolNs);
    }
    EXPECT_LT(ownNs, limitNs);

    PoolWait sleeping;
    static constexpr int64_t SleepNs = 50'000'000;
    ASSERT_TRUE(waitForAHelper([] { std::this_thread::sleep_for(nanoseconds(SleepNs)); }, sleeping));
    // The helper's sleep is never taken off the caller's: what the caller
    // slept beyond it, at most, is the pool's.
    EXPECT_LE(sleeping.poolNs, std::max<int64_t>(0, sleeping.asleepNs - SleepNs));
}

} // namespace
