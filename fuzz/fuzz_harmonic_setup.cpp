// The harmonics setup files come from users, the Windows program and other
// tools (complex mode reads them as well), so reading one must take any
// bytes, keep the ratios, the test time, the maxima, the amplitudes, the
// frequencies and the components within what their fields and cells take,
// bound the component counts, let no number that is not finite through,
// and save as a file that reads back the same.

#include "SetupRoundTrip.h"

#include "common/IniFile.h"
#include "waveforms/HarmonicSetupFile.h"

#include <cmath>
#include <cstdint>

namespace {

bool within(double value, double min, double max)
{
    return std::isfinite(value) && value >= min && value <= max;
}

void checkRanges(const HarmonicSetup& s)
{
    // The maxima are single precision: their least is the float nearest the range's.
    CHECK(within(s.Maxima[0], 0.01f, 100000) && within(s.Maxima[1], 0.001f, 100000));
    CHECK(within(s.Ratios[0], 0.1, 10) && within(s.Ratios[1], 0.05, 10));
    CHECK(within(s.TestTime, HarmonicSetupLimits::MinTestTime, HarmonicSetupLimits::MaxTestTime));
    for (const HarmonicSetupChannel& channel : s.channels) {
        // As the amplitude and frequency fields take them (the test set's
        // highest frequency is 1000 Hz here).
        CHECK(within(channel.Amplitude, 0, HarmonicSetupLimits::MaxAmplitude) && std::isfinite(channel.Phase)
              && within(channel.Frequency, HarmonicFields::MinFrequency, 1000));
        CHECK(channel.Harmonics.size() <= size_t(HarmonicSetupLimits::Components));
        const double most = HarmonicFields::MaxComponent;
        for (const THarmonic& h : channel.Harmonics)
            CHECK(within(h.A, -most, most) && within(h.N, -most, most) && within(h.Phi, -most, most)
                  && within(h.k, -most, most));
    }
}

QByteArray saved(const HarmonicSetup& setup)
{
    IniFile ini;
    writeHarmonicSetup(ini, setup);
    return ini.toBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return checkSetupRoundTrip(
        data, size, [](const IniFile& ini) { return readHarmonicSetup(ini); }, checkRanges, saved);
}
