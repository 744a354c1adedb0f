#include "relays/CurrentBreakProtection.h"

int32_t CurrentBreakOffCount = 0;
bool CurrentBreakPreset = false;

bool CurrentBreakProtection::apply(bool off, TProtectionCommand& command)
{
    uint8_t& mask = command.Mask[0];
    const bool wasOff = (mask & Bit) != 0;
    if (off) {
        if (wasOff) {
            // Off already without the module having switched it: someone
            // else wants it off, and keeps it so.
            if (offCount_ < 1)
                preset_ = true;
        } else {
            preset_ = false;
            mask = uint8_t(mask | Bit);
        }
        ++offCount_;
    } else if (preset_) {
        --offCount_;
    } else {
        // Back on at once, however often it was switched off.
        mask = uint8_t(mask & ~Bit);
        offCount_ = 0;
    }
    return !preset_;
}
