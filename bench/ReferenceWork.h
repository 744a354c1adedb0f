#pragma once

#include "common/ParallelFor.h"

#include "BenchChecks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

// A limit in CPU time alone still moves with the machine's load: a busy
// machine shares its caches, its memory bandwidth and its cores' turbo
// with the other work, so the same code costs a fifth more CPU time there
// (the relay's plan 0.87 ms idle, 1.08 ms beside other builds). So each
// benchmark measures, in the same run and just before its own figure, the
// plainest work of the same kind (the same memory written, the same
// functions called, the same hand-over made), and limits the ratio of the
// two: the load stretches both alike, and what is left is the program's.
// The reference is printed beside every figure.

// The median of runs of work(), each returning its own figure.
template <class Work>
double medianOf(int runs, Work work)
{
    std::vector<double> figures;
    for (int k = 0; k < runs; ++k)
        figures.push_back(work());
    return median(figures);
}

// The CPU time of looks plain looks at an alternating output, as a relay
// model looks at it: through a std::function, a phase and both rms values
// worked out from the tick and the active power compared with a pick-up.
inline double plainPowerLooksSeconds(int looks)
{
    const std::function<unsigned(uint64_t)> look = [](uint64_t tick) {
        const double angle = std::remainder(1e-5 * double(tick), 2.0 * std::numbers::pi);
        const double voltage = 100.0 + 1e-9 * double(tick), current = 5.0;
        return voltage * current * std::cos(angle - std::numbers::pi / 4.0) >= 17.45 ? 1u : 0u;
    };
    const double start = processCpuSeconds();
    unsigned keys = 0;
    for (int k = 0; k < looks; ++k)
        keys += look(uint64_t(k) * 5);
    benchmark::DoNotOptimize(keys);
    return processCpuSeconds() - start;
}

// The CPU time (every thread's) of points values of a plain sine written
// into fresh memory, as a curve's first build writes its points: a rotating
// phasor stepped a point at a time, shared out over the cores in the pieces
// a build uses.
inline double plainCurveSeconds(size_t points)
{
    const double start = processCpuSeconds();
    {
        std::unique_ptr<double[]> values(new double[points]);
        constexpr size_t Piece = 1 << 16;
        parallelFor(points, Piece, [&](size_t first, size_t last) {
            const double step = 2.0 * std::numbers::pi * 50.0 * 1e-4;
            double re = std::cos(step * double(first)), im = std::sin(step * double(first));
            const double c = std::cos(step), s = std::sin(step);
            for (size_t i = first; i < last; ++i) {
                values[i] = im;
                const double next = re * c - im * s;
                im = re * s + im * c;
                re = next;
            }
        });
        benchmark::DoNotOptimize(values.get());
        benchmark::ClobberMemory();
    }
    return processCpuSeconds() - start;
}

// Prints the figure beside its reference (what referenceWhat names), keeps
// both and their ratio as counters named after key, and fails the
// benchmark when the ratio reaches the limit.
inline void checkAgainstReference(benchmark::State& state, const std::string& key, const std::string& what,
                                  double figure, const std::string& referenceWhat, double reference,
                                  const std::string& unit, double limitRatio)
{
    const double ratio = figure / std::max(reference, 1e-12);
    std::printf("%s: %.4g %s; the reference, %s, %.4g %s in the same run: %.2f times it (limit %.2f)\n",
                what.c_str(), figure, unit.c_str(), referenceWhat.c_str(), reference, unit.c_str(), ratio,
                limitRatio);
    state.counters[key] = figure;
    state.counters[key + "_reference"] = reference;
    state.counters[key + "_ratio"] = ratio;
    if (ratio >= limitRatio)
        failBenchmarkCheck(state, what + " takes " + std::to_string(figure) + " " + unit + ", "
                                      + std::to_string(ratio) + " times its reference (" + referenceWhat + ", "
                                      + std::to_string(reference) + " " + unit + "), not under "
                                      + std::to_string(limitRatio) + " times");
}

// Where the program's figure stays far from its limit on a machine loaded
// four times over its cores too, the limit may stay absolute: the headroom
// measured idle and loaded is stated where the limit is set. Prints the
// figure beside its limit and that headroom, keeps it as a counter named
// after key, and fails the benchmark at the limit: a figure of at least
// the limit for a most (atLeast false), under it for a least (atLeast true).
inline void checkAgainstLimit(benchmark::State& state, const std::string& key, const std::string& what, double figure,
                              const std::string& unit, double limit, bool atLeast = false)
{
    const double headroom = atLeast ? figure / std::max(limit, 1e-12) : limit / std::max(figure, 1e-12);
    std::printf("%s: %.4g %s; the limit %s %.4g %s: %.1f times the headroom\n", what.c_str(), figure, unit.c_str(),
                atLeast ? "at least" : "under", limit, unit.c_str(), headroom);
    state.counters[key] = figure;
    if (atLeast ? figure < limit : figure >= limit)
        failBenchmarkCheck(state, what + ": " + std::to_string(figure) + " " + unit + ", not "
                                      + (atLeast ? "at least " : "under ") + std::to_string(limit) + " " + unit);
}
