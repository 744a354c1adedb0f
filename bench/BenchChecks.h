#pragma once

#include "platform/MemoryPolicy.h"
#include "platform/QtFillPool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <time.h>
#include <vector>

// A benchmark that measures against a limit the program relies on reports a
// miss as its error and makes the program exit with 1, so a run that is too
// slow fails the test script instead of printing a number nobody reads.

inline std::atomic<int>& benchmarkCheckFailures()
{
    static std::atomic<int> failures{0};
    return failures;
}

// Marks the run as failed with why (call after the benchmark's loop).
inline void failBenchmarkCheck(benchmark::State& state, const std::string& why)
{
    state.SkipWithError(why.c_str());
    std::fprintf(stderr, "benchmark check failed: %s\n", why.c_str());
    ++benchmarkCheckFailures();
}

// The CPU time of the whole process, every thread's, in seconds: the
// program's own work, which a busy machine does not stretch as it stretches
// the wall clock (it only keeps the threads waiting for a core longer).
inline double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The median of the figures (the upper one of an even count), so that
// neither the first run, which pays for touching new memory, nor the best
// one decides alone.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + long(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// What the line to the test set takes for a number of bytes: 921600 baud,
// 12 bits a byte (start, 8 data, odd parity, 2 stop).
inline double transferSeconds(double bytes)
{
    return bytes * 12.0 / 921600.0;
}

// A run of the program that does one small piece of work for another run
// of it to measure from outside (InstructionCount.h sets it): true when the
// arguments asked for such a run and it was made.
inline bool (*&benchmarkSideRun())(int, char**)
{
    static bool (*run)(int, char**) = nullptr;
    return run;
}

// The main of a benchmark program with checks (instead of benchmark_main).
// Memory is taken from the system, and Qt's fills spread, as the program's
// start sets them, so a peak or a paint measured is the program's.
#define KELVARY_BENCHMARK_MAIN()                                                                                      \
    int main(int argc, char** argv)                                                                                   \
    {                                                                                                                 \
        holdLargeBlocksMapped();                                                                                      \
        holdQtFillsToOneThread();                                                                                     \
        if (benchmarkSideRun() && benchmarkSideRun()(argc, argv))                                                     \
            return 0;                                                                                                 \
        benchmark::Initialize(&argc, argv);                                                                           \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                                       \
            return 1;                                                                                                 \
        benchmark::RunSpecifiedBenchmarks();                                                                          \
        benchmark::Shutdown();                                                                                        \
        return benchmarkCheckFailures() == 0 ? 0 : 1;                                                                 \
    }
