#include "simulator/OutputModel.h"
#include "simulator/PowerDirectionRelayModel.h"

#include "BenchChecks.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The test set plans a relay under its lock at every change of the output,
// so a plan must cost under a millisecond of CPU time.
constexpr double LimitSeconds = 0.001;

} // namespace

// A phase rotation as the power-direction test runs it, half a turn in
// 10 s (100 000 ticks) at 100 V and 5 A, from 90 to 270 degrees off the
// relay's angle, so it never operates and each plan scans the whole span
// (20 000 looks).
static void BM_PlanPowerRelayOverA100kTickRotation(benchmark::State& state)
{
    OutputMeter meter(DevicePhysics{}, 200);
    OutputSegment s = OutputSegment::off(0);
    s.acOn = true;
    s.word[0] = WordMotion::hold(1431655765u); // 100 V
    s.word[1] = WordMotion::hold(536870912u);  // 5 A
    s.word[2] = WordMotion::ramp(0x60000000u, 0xE0000000u, 858993459u, WordMotion::AcDivisor, true);
    PowerDirectionRelaySettings settings;
    settings.maxSensitivityDeg = 45;
    settings.pickUpPower = 17.45;
    const PowerDirectionRelayModel relay(settings);
    const uint64_t until = s.lastMove();

    double seconds = 0.0;
    for (auto _ : state) {
        const double start = processCpuSeconds();
        const auto change = firstKeyChange(0, until, [&](uint64_t t) { return relay.watchKey(*meter.acReading(s, t)); });
        benchmark::DoNotOptimize(change);
        seconds += processCpuSeconds() - start;
        if (change)
            state.SkipWithError("what the relay watches changed within the rotation");
    }
    const double perPlan = seconds / double(state.iterations());
    state.counters["ms_per_plan"] = perPlan * 1e3;
    state.counters["ticks"] = double(until);
    if (perPlan >= LimitSeconds)
        failBenchmarkCheck(state, "a plan over the rotation takes " + std::to_string(perPlan * 1e3) + " ms, not under "
                                      + std::to_string(LimitSeconds * 1e3) + " ms");
}
BENCHMARK(BM_PlanPowerRelayOverA100kTickRotation)->Unit(benchmark::kMicrosecond);

KELVARY_BENCHMARK_MAIN()
