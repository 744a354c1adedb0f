/*
 * Unpacks the two configuration flag bytes into plain fields.
 */
#include "device/DeviceConfig.h"

DeviceConfiguration decodeConfigurationFlags(uint8_t flagsA, uint8_t flagsB)
{
    DeviceConfiguration c;
    c.SyncCapable = flagsA & 0x01;
    c.SyncActive = flagsA & 0x02;
    c.SoundActive = flagsA & 0x04;
    // The steps add up: 0x08 alone gives 35, all three bits give 50.
    c.CurrentFullScale = 15 + ((flagsA & 0x08) ? 20 : 0) + ((flagsA & 0x10) ? 5 : 0) + ((flagsA & 0x20) ? 10 : 0);

    switch (flagsB & 0x06) {
    case 0x06: c.CurrentDcRatio = 0.8f; break;
    case 0x02: c.CurrentDcRatio = 1.0f; break;
    case 0x04: c.CurrentDcRatio = 1.4f; break;
    default: c.CurrentDcRatio = 0.5f; break;
    }
    c.AuxDcPresent = flagsB & 0x08;
    // Bit 4 is tested first, so with both bits set the result is 150.
    c.VoltageFullScale = (flagsB & 0x10) ? 150 : (flagsB & 0x20) ? 300 : 125;
    return c;
}
