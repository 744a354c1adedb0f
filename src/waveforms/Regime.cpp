// A complex-mode regime: timing, stop mask, choice of builder.

#include "waveforms/Regime.h"

#include "common/IniFile.h"

TRegime::TRegime(RegimeHost& host) : PreviewU(emptyCurve()), PreviewI(emptyCurve()), host_(host) {}

TRegime::~TRegime() = default;

int TRegime::LoadFromSetup(std::unique_ptr<IniFile> file, uint8_t type)
{
    (void)type;
    if (!file)
        return 0;
    SetupFile = std::move(file);
    return 1;
}

bool TRegime::SetTime(double t)
{
    (void)t;
    return false;
}

void TRegime::SetDuration(double t)
{
    RequestedTime = t;
}

double TRegime::Duration() const
{
    return 0.0;
}

bool TRegime::StopsOn(int input) const
{
    (void)input;
    return false;
}

void TRegime::SetStopInput(int input, bool stops)
{
    (void)input;
    (void)stops;
}

size_t TRegime::ChartPoints(int channel) const
{
    (void)channel;
    return 0;
}

RegimeRecord TRegime::record() const
{
    return {};
}

bool TRegime::acceptsTime(double t)
{
    return t >= 0.0 && t <= MaxSeconds;
}

void TRegime::runBuilder(uint8_t type, double t)
{
    (void)type;
    (void)t;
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
