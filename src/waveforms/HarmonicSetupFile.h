#pragma once

#include "waveforms/HarmonicFields.h"
#include "waveforms/HarmonicSynthesis.h"
#include "waveforms/WaveformSetupHead.h"

#include <QString>

#include <vector>

class IniFile;

// One channel of a harmonics setup: its base values and its components in
// grid order.
struct HarmonicSetupChannel {
    double Amplitude = 0.0; // rms
    double Phase = 0.0;     // radians; only kept, nothing uses it
    double Frequency = 50.0;
    std::vector<THarmonic> Harmonics;
    bool operator==(const HarmonicSetupChannel&) const = default;
};

// The harmonics window's whole setup as its file ("Harmonics") keeps it;
// complex mode builds its sampled regimes from the same files.
struct HarmonicSetup : WaveformSetupHead {
    double TestTime = 1.0; // s
    HarmonicSetupChannel channels[2]; // 0 U, 1 I
    bool operator==(const HarmonicSetup&) const = default;
};

namespace HarmonicSetupLimits {
// Components per channel read from a file. A test engineer mixes a few
// dozen at most (orders up to the 50th, say); a thousand keeps a damaged
// count from filling memory and the charts with curves.
inline constexpr int Components = 1000;
// The test-time field's range, s.
inline constexpr double MinTestTime = HarmonicFields::MinTestTime;
inline constexpr double MaxTestTime = HarmonicFields::MaxTestTime;
// The largest amplitude a file can carry: the largest maximum the frame
// reads (100000) times the largest ratio (10). The window then lowers it to
// its maximum x ratio, as that field does.
inline constexpr double MaxAmplitude = 1000000.0;
} // namespace HarmonicSetupLimits

// [Head], [Maximums], [Parameters] and the [Harmonica<n>_<k>] sections in
// the order the Windows program wrote them; [Discrete] is the program
// frame's. Sections and keys already in ini stay, also component sections
// beyond the counts written now.
void writeHarmonicSetup(IniFile& ini, const HarmonicSetup& setup);

// Reads every key with its default and holds each value by the rule of the
// field or cell that shows it (HarmonicFields): the ratios to their fields'
// ranges (U 0.1..10, I 0.05..10), the test time to 0..1000 s, the
// frequencies to 1..maxFrequency, the amplitudes to 0..MaxAmplitude, the
// component values to what their cells take; the maxima to a positive range
// (the test set caps them, and the amplitudes with them, once it is known),
// the component counts to 0..Components; a number that is not finite takes
// its key's default. Unit and [Discrete] are not read.
HarmonicSetup readHarmonicSetup(const IniFile& ini, double maxFrequency = 1000.0);
