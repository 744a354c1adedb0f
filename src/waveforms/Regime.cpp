// A complex-mode regime: timing, stop mask, choice of builder.

#include "waveforms/Regime.h"

#include "common/IniFile.h"
#include "common/OutputCodes.h"
#include "common/SetupFileFrame.h"
#include "device/DeviceState.h"
#include "platform/Sound.h"
#include "waveforms/HarmonicSetupFile.h"
#include "waveforms/SharedRecordings.h"

#include <algorithm>
#include <limits>

namespace {

// Which module wrote a setup file, by its [Head] Unit. The tests are
// substring tests in this order, as the mode list's files were always
// recognised: a Unit naming two modules is the first one's.
enum class SetupKind { Other, Comtrade, Harmonics, ManualMode };

SetupKind setupKind(const IniFile& file)
{
    const QString unit = file.ReadString(QStringLiteral("Head"), QStringLiteral("Unit"), QStringLiteral("NONE"));
    if (unit.contains(SetupUnit::Comtrade))
        return SetupKind::Comtrade;
    if (unit.contains(SetupUnit::Harmonics))
        return SetupKind::Harmonics;
    if (unit.contains(SetupUnit::ManualMode))
        return SetupKind::ManualMode;
    return SetupKind::Other;
}

bool isManualType(uint8_t type)
{
    switch (type) {
    case regimeAc:
    case regimeDc:
    case regimeAcDc:
    case regimeAcRamp:
    case regimeDcRamp:
        return true;
    default:
        return false;
    }
}

// The name a path gives in the mode grid: no folder, no extension. Paths
// from the mode-list file may come with either separator.
QString regimeName(const QString& path)
{
    QString name = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

} // namespace

namespace {

std::atomic<uint64_t> lastRegimeId{0};

} // namespace

TRegime::TRegime(RegimeHost& host)
    : Id(++lastRegimeId), PreviewU(emptyCurve()), PreviewI(emptyCurve()), host_(&host)
{
}

std::unique_ptr<TRegime> TRegime::CopyToRebuild(RegimeHost& host) const
{
    auto copy = std::make_unique<TRegime>(host);
    copy->Name = Name;
    copy->StopMask = StopMask;
    copy->Type = Type;
    copy->RequestedTime = RequestedTime;
    copy->Params = Params;
    if (SetupFile)
        copy->SetupFile = std::make_unique<IniFile>(*SetupFile);
    return copy;
}

TRegime::~TRegime() = default;

int TRegime::LoadFromSetup(std::unique_ptr<IniFile> file, uint8_t type, std::optional<double> time)
{
    if (!file)
        return 0;
    SetupFile = std::move(file);
    previewDrawn_.reset();
    synthesised_.reset();
    Name = regimeName(SetupFile->FileName());
    switch (setupKind(*SetupFile)) {
    case SetupKind::Comtrade:
    case SetupKind::Harmonics:
        Type = regimeSampled;
        break;
    case SetupKind::ManualMode:
        Type = isManualType(type) ? type : chooseManualType();
        break;
    case SetupKind::Other:
        Type = 0;
        break;
    }
    if (Type == regimeSampled && time && acceptsTime(*time))
        runBuilder(Type, *time);
    else if (Type != 0)
        runBuilder(Type, -1.0);
    return 1;
}

bool TRegime::BuildsAside(const IniFile& file)
{
    const SetupKind kind = setupKind(file);
    return kind == SetupKind::Harmonics || kind == SetupKind::Comtrade;
}

double TRegime::RebuildWork(double t) const
{
    return Type == regimeSampled && SetupFile ? BuildWork(*SetupFile, t, host_->tick()) : 0.0;
}

double TRegime::BuildWork(const IniFile& file, std::optional<double> time, double tick)
{
    switch (setupKind(file)) {
    case SetupKind::Comtrade:
        return std::numeric_limits<double>::infinity();
    case SetupKind::Harmonics:
        break;
    default:
        return 0.0;
    }
    if (!(tick > 0.0))
        return 0.0;
    const double t = time ? *time
                          : SetupValue::readFiniteFloat(file, QStringLiteral("Parameters"), QStringLiteral("TestTime"), 1.0);
    // Each channel: its mixture and every component, a value a tick each.
    double terms = 0.0;
    for (int c = 0; c < 2; ++c)
        terms += 1.0 + std::clamp(file.ReadInteger(QStringLiteral("Parameters"), QStringLiteral("HarmonicsCount%1").arg(c), 0),
                                  0, HarmonicSetupLimits::Components);
    return std::clamp(t, 0.0, MaxSeconds) / tick * terms;
}

void RegimeHost::showDataStopped()
{
    Beep(500, 500);
    showDataFileMissing();
}

ComtradeRecording RegimeHost::readRecording(const QString& configurationPath, const BuildProgress* progress)
{
    // The read counts its bytes in a progress of its own: the regimes' build
    // counts its work in other units. A cancel of the build stops the read.
    BuildProgress reading(progress);
    return readSharedComtrade(configurationPath, &reading);
}

bool TRegime::IsBuiltFor(double t) const
{
    return Type == regimeSampled && synthesised_ && *synthesised_ == synthesisInputs(t);
}

bool TRegime::SetTime(double t)
{
    if (!acceptsTime(t))
        return false;
    if (!SetupFile)
        return true;
    switch (Type) {
    case regimeSampled:
    case regimeAcRamp:
    case regimeDcRamp:
        runBuilder(Type, t);
        break;
    case regimeAc:
    case regimeDc:
    case regimeAcDc:
        SetDuration(t);
        runBuilder(Type, t);
        break;
    default:
        SetDuration(t);
        break;
    }
    return true;
}

void TRegime::SetDuration(double t)
{
    DurationTicks = secondsToTicksRounded(t, host_->device().TimeFactor);
    RequestedTime = t;
}

double TRegime::Duration() const
{
    return double(roundHalfAway(ticksToSeconds(DurationTicks, host_->device().TimeFactor) * 10000.0)) / 10000.0;
}

bool TRegime::StopsOn(int input) const
{
    return input >= 0 && input < 8 && (StopMask >> input & 1) != 0;
}

void TRegime::SetStopInput(int input, bool stops)
{
    if (input < 0 || input >= 8)
        return;
    const auto bit = uint8_t(1u << input);
    StopMask = stops ? uint8_t(StopMask | bit) : uint8_t(StopMask & ~bit);
}

size_t TRegime::ChartPoints(int channel) const
{
    if (channel != 0 && channel != 1)
        return 0;
    const auto& preview = channel == 0 ? PreviewU : PreviewI;
    return preview->lowerBound(Duration());
}

RegimeRecord TRegime::record() const
{
    return {Type, DurationTicks, StopMask, Payload};
}

bool TRegime::acceptsTime(double t)
{
    // False for NaN as well.
    return t >= 0.0 && t <= MaxSeconds;
}

void TRegime::runBuilder(uint8_t type, double t)
{
    switch (type) {
    case regimeAc:
        BuildAc();
        break;
    case regimeDc:
        BuildDc();
        break;
    case regimeAcDc:
        BuildAcDc();
        break;
    case regimeAcRamp:
        BuildAcRamp(t);
        break;
    case regimeDcRamp:
        BuildDcRamp(t);
        break;
    case regimeSampled:
        switch (setupKind(*SetupFile)) {
        case SetupKind::Comtrade:
            // As a harmonic waveform below: the recording is not read and
            // played out again for what would come out the same.
            if (const SynthesisInputs inputs = synthesisInputs(t); synthesised_ != inputs) {
                BuildFromComtrade(t);
                // Built at its own length, it is what a rebuild for that
                // length would make: the mode list's timing just after it
                // reads the recording no second time.
                synthesised_ = t < 0.0 ? synthesisInputs(RequestedTime) : inputs;
            }
            break;
        case SetupKind::Harmonics:
            // Made from the file: the time the harmonics window tested for,
            // held to what a regime can last.
            if (t < 0.0)
                t = std::clamp(SetupValue::readFiniteFloat(*SetupFile, QStringLiteral("Parameters"),
                                                           QStringLiteral("TestTime"), 1.0),
                               0.0, MaxSeconds);
            // A mode list times the regime again just after it was made, and
            // every connect brings the calibration again: what would come out
            // the same is not synthesised twice.
            if (const SynthesisInputs inputs = synthesisInputs(t); synthesised_ != inputs) {
                BuildFromHarmonics(t);
                synthesised_ = inputs;
            }
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

TRegime::SynthesisInputs TRegime::synthesisInputs(double t) const
{
    const DeviceState& device = host_->device();
    SynthesisInputs inputs;
    inputs.t = t;
    inputs.tick = host_->tick();
    inputs.timeFactor = device.TimeFactor.load();
    inputs.maxFrequency = double(deviceState().MaxFrequency.load());
    for (int c = 0; c < 2; ++c) {
        inputs.maximum[c] = host_->maximum(c);
        inputs.ratio[c] = host_->ratio(c);
        inputs.peak[c] = device.PeakValue[c].load();
        inputs.amplitudeCoef[c] = device.AmplitudeCoef[c].load();
    }
    return inputs;
}

namespace {

class EmptyCurve : public CurveSource {
public:
    size_t size() const override { return 0; }
    double key(size_t) const override { return 0.0; }
    double value(size_t) const override { return 0.0; }
    size_t lowerBound(double) const override { return 0; }
    void valueRange(size_t, size_t, double& lo, double& hi) const override { lo = hi = 0.0; }
};

} // namespace

std::shared_ptr<const CurveSource> emptyCurve()
{
    static const auto none = std::make_shared<const EmptyCurve>();
    return none;
}
