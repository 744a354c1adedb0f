#pragma once

#include "common/DeviceRecords.h"

#include <cstdint>

// How often the hold-relay module has switched the test set's
// current-circuit-open protection off since it last switched it on, and
// whether the protection was already off before the module touched it (then
// the protections lock window owns it and the module leaves it alone).
extern int32_t CurrentBreakOffCount;
extern bool CurrentBreakPreset;

// The current-circuit-open protection around the hold stage: while a hold
// winding is connected the work winding's current circuit is open on
// purpose, so the protection has to be off then. Only the protection's own
// bit of the shared protection command is touched; the other protections
// stay as the protections lock window set them.
class CurrentBreakProtection {
public:
    // Byte 1, bit 5: a set bit switches the protection off.
    static constexpr uint8_t Bit = 0x20;

    CurrentBreakProtection(int32_t& offCount, bool& preset) : offCount_(offCount), preset_(preset) {}

    // Switches the protection off (true) or back on (false) in command;
    // true when the command is to go to the test set. A protection that was
    // off before the module switched it is never sent from here.
    bool apply(bool off, TProtectionCommand& command);

private:
    int32_t& offCount_;
    bool& preset_;
};
