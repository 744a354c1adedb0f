#pragma once

#include <cstdint>

// What the test set's configuration reply (msgConfiguration) says about the
// instrument, from its two flag bytes.
struct DeviceConfiguration {
    // Flags A.
    bool SyncCapable = false;
    bool SyncActive = false;
    bool SoundActive = false;
    int32_t CurrentFullScale = 15; // A rms, 15 to 50
    // Flags B.
    float CurrentDcRatio = 0.5f; // DC maximum / FullScale of the current channel
    bool AuxDcPresent = false;
    int32_t VoltageFullScale = 125; // V rms: 125, 150 or 300
};

// Flags A: bit 0 sync capable, bit 1 sync on, bit 2 sound on, bits 3-5 add
// 20, 5 and 10 A to a 15 A current full scale. Flags B: bits 1-2 the current
// DC ratio (both 0.8, bit 1 alone 1.0, bit 2 alone 1.4, neither 0.5), bit 3
// auxiliary DC supply present, bits 4-5 the voltage full scale (bit 4 150 V,
// else bit 5 300 V, else 125 V). Other bits carry nothing for the program.
DeviceConfiguration decodeConfigurationFlags(uint8_t flagsA, uint8_t flagsB);
