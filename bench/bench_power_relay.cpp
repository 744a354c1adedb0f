#include "simulator/OutputModel.h"
#include "simulator/PowerDirectionRelayModel.h"

#include "BenchChecks.h"
#include "InstructionCount.h"
#include "ReferenceWork.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// The test set plans a relay under its lock at every change of the output,
// so a plan must cost well under a millisecond of CPU time (0.27-0.48 ms
// idle on an 8-core machine, 1.03-1.08 ms beside other builds on another).
// Its CPU time and that of the plainest work of the same kind (as many
// plain looks at the output as it makes) move with the machine's load by
// different amounts, so the check is on their instructions, counted by
// callgrind: the plan may execute this many times the plain looks'
// instructions (1.53 times them); a plan twice as costly fails.
constexpr double LimitRatio = 2.3;

// The rotation below and the relay it is planned for.
struct Rotation {
    OutputMeter meter{DevicePhysics{}, 200};
    OutputSegment s = OutputSegment::off(0);
    PowerDirectionRelaySettings settings;
    Rotation()
    {
        s.acOn = true;
        s.word[0] = WordMotion::hold(1431655765u); // 100 V
        s.word[1] = WordMotion::hold(536870912u);  // 5 A
        s.word[2] = WordMotion::ramp(0x60000000u, 0xE0000000u, 858993459u, WordMotion::AcDivisor, true);
        settings.maxSensitivityDeg = 45;
        settings.pickUpPower = 17.45;
    }
};

} // namespace

KELVARY_INSTRUCTION_CASE(plan)
{
    Rotation r;
    const PowerDirectionRelayModel relay(r.settings);
    countedPart("reference", [] { plainPowerLooksSeconds(20'000); });
    countedPart("program", [&] {
        const auto change =
            firstKeyChange(0, r.s.lastMove(), [&](uint64_t t) { return relay.watchKey(*r.meter.acReading(r.s, t)); });
        benchmark::DoNotOptimize(change);
    });
}

// A phase rotation as the power-direction test runs it, half a turn in
// 10 s (100 000 ticks) at 100 V and 5 A, from 90 to 270 degrees off the
// relay's angle, so it never operates and each plan scans the whole span
// (20 000 looks).
static void BM_PlanPowerRelayOverA100kTickRotation(benchmark::State& state)
{
    Rotation r;
    OutputMeter& meter = r.meter;
    const OutputSegment& s = r.s;
    const PowerDirectionRelaySettings& settings = r.settings;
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
    const double ms = seconds / double(state.iterations()) * 1e3,
                 referenceMs = referenceSeconds / double(state.iterations()) * 1e3;
    std::printf("a plan over the rotation: %.3f ms of CPU; 20,000 plain looks %.3f ms in the same run (shown "
                "only)\n",
                ms, referenceMs);
    state.counters["ms_per_plan"] = ms;
    checkInstructionsAgainstReference(state, "plan", "plan", "a plan over the rotation", "20,000 plain looks",
                                      LimitRatio);
}
BENCHMARK(BM_PlanPowerRelayOverA100kTickRotation)->Unit(benchmark::kMicrosecond);

KELVARY_BENCHMARK_MAIN()
