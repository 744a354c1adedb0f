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
#include "waveforms/SharedPlayback.h"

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

    // Read by the digigrams window's own reader, so a regime takes the file
    // type from the same line the window does; one read serves every
    // regime and window that uses the recording at once.
    using Outcome = ComtradeRecording::Outcome;
    const ComtradeRecording recording = host().readRecording(setup.FilePath, building_);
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

    // A regime holds what it plays and no more: given a time, each output
    // is resampled over that time's ticks alone, however long the recording
    // is, and regimes that play the same span share it. Without one, the
    // recording's own length is known only once the voltage output is
    // played to its end.
    const ComtradeRecording none;
    const ComtradeRecording& played = data ? recording : none;
    if (t >= 0.0) {
        SetDuration(heldTime(t));
        const size_t span = playedPoints();
        for (int c = 0; c < 2; ++c)
            BuildComtradeChannel(c, played, setup.channels[c].ChNumber, setup.channels[c].Scale,
                                 setup.channels[c].Skew, span);
    } else {
        for (int c = 0; c < 2; ++c)
            BuildComtradeChannel(c, played, setup.channels[c].ChNumber, setup.channels[c].Scale,
                                 setup.channels[c].Skew, 0);
        extendToEqualLength(sampled_[0], sampled_[1]);
        const size_t points = sampled_[0].setPoints();
        SetDuration(heldTime(points == 0 ? 0.0 : sampled_[0].times.at(points - 1)));
        // Zeros on the same grid up to the duration; nothing kept for
        // others, who play spans of given times.
        for (ChannelSeries& series : sampled_)
            series = paddedSeries(series, componentPointCount(Duration(), host().tick(), TimeSteps::TickGrid));
        for (auto& span : played_)
            span.reset();
    }
    PreviewU = sampled_[0].setSource();
    PreviewI = sampled_[1].setSource();
    BuildSampledPayload();
}

size_t TRegime::playedPoints() const
{
    // The chart shows the points before Duration, the payload one a tick.
    return std::max(componentPointCount(Duration(), host().tick(), TimeSteps::TickGrid), size_t(DurationTicks));
}

void TRegime::BuildComtradeChannel(int channel, const ComtradeRecording& recording, int source, double scale,
                                   double skew, size_t points)
{
    PlaybackSettings settings;
    settings.scale = scale;
    settings.skew = skew;
    settings.limit = host().maximum(channel) * host().ratio(channel);
    settings.tick = host().tick();
    settings.steps = TimeSteps::TickGrid;
    settings.points = points;
    // A channel not chosen, or beyond the recording, plays nothing: zeros
    // over the span.
    const bool played = source >= 0 && size_t(source) < recording.series.size();
    // Silence is the same whatever the recording: shared under a key no
    // recording's files have.
    static const QByteArray silence(1, '\0');
    const std::shared_ptr<const PlayedSpan> span =
        sharedPlayback(played ? recording.sharedKey : silence, played ? source : -1,
                       played ? *recording.series[size_t(source)] : *emptyCurve(), settings, building_);
    sampled_[channel] = span->series;
    played_[channel] = span;
    if (!span->error.isEmpty())
        host().showMessage(span->error);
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
