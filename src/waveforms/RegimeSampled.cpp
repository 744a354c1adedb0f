// Sampled regimes from harmonics and digigram setups: the waveform computed
// the way the source window computes its own, one point per tick on the
// regime's grid of whole tenths of a millisecond, and one sample pair per
// tick of the duration.

#include "waveforms/Regime.h"

#include "common/BuildProgress.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "waveforms/ComtradeReader.h"
#include "waveforms/DigigramSetupFile.h"
#include "waveforms/HarmonicSetupFile.h"
#include "waveforms/PlaybackSeries.h"
#include "waveforms/SharedRecordings.h"

#include <algorithm>
#include <span>

namespace {

// A time a builder can be given, held to what a regime can last: a value
// that is not a number counts as none.
double heldTime(double t)
{
    return t >= 0.0 ? std::min(t, TRegime::MaxSeconds) : 0.0;
}

std::span<const double> valuesOf(const ChannelSeries& series)
{
    return series.setCurve ? std::span<const double>(*series.setCurve) : std::span<const double>();
}

} // namespace

void TRegime::BuildFromHarmonics(double t)
{
    SetDuration(heldTime(t));
    // The same reading as the harmonics window's, with its limits, so the
    // regime plays what that window would play.
    const HarmonicSetup setup =
        readHarmonicSetup(SetupFile ? *SetupFile : IniFile(), deviceState().MaxFrequency.load());
    Params.assign(6, 0.0);
    for (int c = 0; c < 2; ++c) {
        Params[size_t(c)] = setup.channels[c].Amplitude;
        Params[size_t(2 + c)] = setup.channels[c].Phase;
        Params[size_t(4 + c)] = setup.channels[c].Frequency;
    }
    for (int c = 0; c < 2; ++c)
        SynthesizeHarmonics(setup.channels[c].Harmonics, c);
    throwIfCancelled(building_);
    BuildSampledPayload();
}

void TRegime::SynthesizeHarmonics(const std::vector<THarmonic>& components, int channel)
{
    HarmonicChannel mixture;
    mixture.Amplitude = Params[size_t(channel)];
    mixture.Frequency = Params[size_t(4 + channel)];
    mixture.Limit = host().maximum(channel) * host().ratio(channel);
    mixture.Harmonics = components;
    ChannelSeries series = synthesizeChannel(mixture, Duration(), host().tick(), TimeSteps::TickGrid, building_);
    // The component curves are shown nowhere in complex mode.
    series.components.clear();
    sampled_[channel] = std::move(series);
    (channel == 0 ? PreviewU : PreviewI) = sampled_[channel].setSource();
}

void TRegime::BuildFromComtrade(double t)
{
    const DigigramSetup setup = readDigigramSetup(SetupFile ? *SetupFile : IniFile());
    Params.clear();
    const double tick = host().tick();
    for (ChannelSeries& series : sampled_)
        series = seriesOfValues(tick, {}, TimeSteps::TickGrid);

    // Read by the digigrams window's own reader, so a regime takes the file
    // type from the same line the window does; one read serves every
    // regime and window that uses the recording at once.
    using Outcome = ComtradeRecording::Outcome;
    // The read counts its bytes in a progress of its own: the regimes' build
    // counts its work in other units. A cancel of the build stops the read.
    BuildProgress reading(building_);
    const ComtradeRecording recording = readSharedComtrade(setup.FilePath, &reading);
    bool data = false;
    switch (recording.outcome) {
    case Outcome::NoConfiguration:
    case Outcome::UnknownType:
        break;
    case Outcome::Read:
        data = true;
        // Records left past the count, or fewer than it.
        if (const QString warning = comtradeDataWarning(recording); !warning.isEmpty())
            host().showMessage(warning);
        break;
    case Outcome::NoDataFile:
        host().showDataFileMissing();
        break;
    case Outcome::Stopped:
        host().showDataStopped();
        data = true;
        break;
    case Outcome::Refused:
        host().showMessage(recording.message);
        break;
    }
    throwIfCancelled(building_);
    if (data)
        for (int c = 0; c < 2; ++c) {
            throwIfCancelled(building_);
            const int source = setup.channels[c].ChNumber;
            if (source >= 0 && size_t(source) < recording.series.size())
                BuildComtradeChannel(c, *recording.series[size_t(source)], setup.channels[c].Scale,
                                     setup.channels[c].Skew);
        }
    extendToEqualLength(sampled_[0], sampled_[1]);

    if (t < 0.0) {
        const size_t points = sampled_[0].setPoints();
        t = points == 0 ? 0.0 : sampled_[0].times.at(points - 1);
    }
    SetDuration(heldTime(t));

    // Zeros on the same grid up to the duration; a longer recording keeps
    // its tail, which neither the chart nor the payload reaches.
    const size_t points = componentPointCount(Duration(), tick, TimeSteps::TickGrid);
    for (ChannelSeries& series : sampled_)
        series = paddedSeries(series, points);
    PreviewU = sampled_[0].setSource();
    PreviewI = sampled_[1].setSource();
    BuildSampledPayload();
}

void TRegime::BuildComtradeChannel(int channel, const CurveSource& recorded, double scale, double skew)
{
    PlaybackSettings settings;
    settings.scale = scale;
    settings.skew = skew;
    settings.limit = host().maximum(channel) * host().ratio(channel);
    settings.tick = host().tick();
    settings.steps = TimeSteps::TickGrid;
    PlaybackBuild build = buildPlaybackSeries(recorded, settings);
    sampled_[channel] = std::move(build.series);
    if (!build.error.isEmpty())
        host().showMessage(build.error);
}

void TRegime::BuildSampledPayload()
{
    const DeviceState& device = host().device();
    SampleScale scale;
    for (int c = 0; c < 2; ++c) {
        scale.Ratio[c] = host().ratio(c);
        scale.PeakValue[c] = device.PeakValue[c];
        scale.AmplitudeCoef[c] = device.AmplitudeCoef[c];
    }
    // Tick k plays point k: a regime's curve starts at its first tick.
    Payload = samplePairBytes(DurationTicks, 0, valuesOf(sampled_[0]), valuesOf(sampled_[1]), scale);
}
