#include "common/ParallelFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

} // namespace
