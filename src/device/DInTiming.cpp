#include "device/DInTiming.h"

#include "common/OutputCodes.h"

namespace {

// A damaged setup file may carry any number as a reference; only a real
// input index counts, anything else means "no reference".
int referenceOf(const DInTimingConfig& config, int input)
{
    const int r = config.DInReference[input];
    return r >= 0 && r < 8 ? r : -1;
}

} // namespace

void DInTiming::clear()
{
    DInTick.fill(0);
    DInTime.fill(0.0);
}

DInChange DInTiming::onInputChanged(const DInTimingConfig& config, int input, uint32_t tick, double timeFactor)
{
    DInChange change;
    change.Index = input;
    if (input < 0 || input >= 8 || DInTick[input] != 0)
        return change;

    change.FirstChange = true;
    DInTick[input] = tick;
    const int r = referenceOf(config, input);
    if (r < 0) {
        DInTime[input] = ticksToSeconds(tick, timeFactor) - config.DInFixedTime[input];
    } else {
        // Unsigned: a reference that has not changed yet (tick 0) leaves the
        // plain device time, and a clock that wrapped between the two changes
        // still gives the true distance.
        DInTime[input] = ticksToSeconds(tick - DInTick[r], timeFactor);
    }

    for (int j = 0; j < 8; ++j) {
        if (referenceOf(config, j) != input)
            continue;
        // Signed: an input that changed before its reference gets a negative
        // time, as does one that has not changed yet.
        const int32_t delta = int32_t(DInTick[j] - DInTick[input]);
        DInTime[j] = double(delta) * DeviceTickSeconds * timeFactor;
        change.Retimed |= uint8_t(1u << j);
    }

    change.StopInput = config.DInMode[input] == 1;
    return change;
}

void DInTiming::overwriteWithPlainTime(int input, uint32_t tick, double timeFactor)
{
    if (input < 0 || input >= 8)
        return;
    DInTick[input] = tick;
    DInTime[input] = ticksToSeconds(tick, timeFactor);
}

DInEventResult DInTiming::onDInEvent(const DInTimingConfig& config, uint8_t before, uint8_t after, uint32_t tick,
                                     double timeFactor, bool plainTimes)
{
    DInEventResult result;
    const uint8_t changed = changedInputs(before, after);
    for (int i = 0; i < 8; ++i) {
        if (!((changed >> i) & 1))
            continue;
        result.Changes[result.Count++] = onInputChanged(config, i, tick, timeFactor);
        if (plainTimes)
            overwriteWithPlainTime(i, tick, timeFactor);
    }
    return result;
}
