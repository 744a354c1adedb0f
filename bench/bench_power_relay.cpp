#include "simulator/OutputModel.h"
#include "simulator/PowerDirectionRelayModel.h"

#include "BenchChecks.h"
#include "ReferenceWork.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The test set plans a relay under its lock at every change of the output,
// so a plan must cost well under a millisecond of CPU time. A busy machine
// stretches the plan (0.87 ms idle, 1.03-1.08 ms beside other builds on one
// machine) and the plainest work of the same kind alike, so the check is on
// their ratio: the plan may cost up to this many times as much as as many
// plain looks at the output as it makes: 0.8-1.06 times them idle on an
// 8-core machine (0.27-0.48 ms against 0.34-0.50 ms as the machine's other
// work came and went), 0.74-1.11 beside stress-ng --cpu 32 there.
constexpr double LimitRatio = 2.0;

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

    // Both halves measured in turn, the reference just before each plan.
    double seconds = 0.0, referenceSeconds = 0.0;
    for (auto _ : state) {
        referenceSeconds += plainPowerLooksSeconds(20'000);
        const double start = processCpuSeconds();
        const auto change = firstKeyChange(0, until, [&](uint64_t t) { return relay.watchKey(*meter.acReading(s, t)); });
        benchmark::DoNotOptimize(change);
        seconds += processCpuSeconds() - start;
        if (change)
            state.SkipWithError("what the relay watches changed within the rotation");
    }
    state.counters["ticks"] = double(until);
    checkAgainstReference(state, "ms_per_plan", "a plan over the rotation", seconds / double(state.iterations()) * 1e3,
                          "20,000 plain looks", referenceSeconds / double(state.iterations()) * 1e3, "ms of CPU",
                          LimitRatio);
}
BENCHMARK(BM_PlanPowerRelayOverA100kTickRotation)->Unit(benchmark::kMicrosecond);

KELVARY_BENCHMARK_MAIN()
