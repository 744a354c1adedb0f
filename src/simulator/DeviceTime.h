#pragma once

#include <cstdint>

// The test set's clock: 100-microsecond ticks, each lasting 0.0001 x
// timeFactor seconds of real time, so a test set whose crystal runs slow or
// fast is modelled by its true time factor. Inside, ticks are 64-bit counts
// from power-on, so events can be planned across runs. The times the test
// set reports count from the start of the current output instead: 0 at every
// start command. The wire carries the low 32 bits of that count (plus an
// offset, so a test can put the wrap of the counter where it likes).
class DeviceTime {
public:
    DeviceTime() = default;
    DeviceTime(uint64_t epochUs, double timeFactor, uint32_t tickOffset);

    // The tick in force at host time us (the last tick that began at or before it).
    uint64_t tickAt(uint64_t us) const;
    // Host time at which the tick begins; Never for a tick beyond the clock's range.
    uint64_t usAt(uint64_t tick) const;
    static constexpr uint64_t Never = UINT64_MAX;
    // An output starts at this tick: the reported count begins again at 0.
    void restartAt(uint64_t tick) { zero_ = tick; }
    // The count the test set reports at a tick.
    uint32_t wire(uint64_t tick) const { return uint32_t(tick - zero_ + tickOffset_); }
    // The tick at which the reported count reads wireTick (in the current
    // output's count, within one turn of the 32-bit counter).
    uint64_t tickOfWire(uint32_t wireTick) const { return zero_ + uint32_t(wireTick - tickOffset_); }
    // A real duration in milliseconds as a whole number of ticks (nearest).
    uint64_t ticksForMs(double ms) const;
    double tickUs() const { return tickUs_; }

private:
    uint64_t epochUs_ = 0;
    double tickUs_ = 100.0;
    uint32_t tickOffset_ = 0;
    uint64_t zero_ = 0; // the tick of the last start command
};
