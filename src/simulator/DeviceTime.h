#pragma once

#include <cstdint>

// The test set's clock: 100-microsecond ticks counted from power-on, each
// lasting 0.0001 x timeFactor seconds of real time, so a test set whose
// crystal runs slow or fast is modelled by its true time factor. Ticks are
// 64-bit inside; the wire carries their low 32 bits (plus an offset, so a
// test can put the wrap of the counter where it likes).
class DeviceTime {
public:
    DeviceTime() = default;
    DeviceTime(uint64_t epochUs, double timeFactor, uint32_t tickOffset);

    // The tick in force at host time us (the last tick that began at or before it).
    uint64_t tickAt(uint64_t us) const;
    // Host time at which the tick begins; Never for a tick beyond the clock's range.
    uint64_t usAt(uint64_t tick) const;
    static constexpr uint64_t Never = UINT64_MAX;
    uint32_t wire(uint64_t tick) const { return uint32_t(tick + tickOffset_); }
    // A real duration in milliseconds as a whole number of ticks (nearest).
    uint64_t ticksForMs(double ms) const;
    double tickUs() const { return tickUs_; }

private:
    uint64_t epochUs_ = 0;
    double tickUs_ = 100.0;
    uint32_t tickOffset_ = 0;
};
