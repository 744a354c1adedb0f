#include "relays/PowerRelayEvaluation.h"

#include "relays/PowerRelayTexts.h"
#include "relays/RelayCellFormats.h"
#include "relays/RelayResultMath.h"
#include "app/SharedTexts.h"
#include "common/Numbers.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Turn = 2.0 * Pi;
constexpr double FullWord = 4294967295.0; // 2^32 - 1
constexpr double HalfTurnCode = 2147483648.0; // 2^31: the phase code of π

// Into [0, 2π); a value a hair below 0 would round to 2π itself.
double withinTurn(double radians)
{
    double r = std::fmod(radians, Turn);
    if (r < 0.0)
        r += Turn;
    return r >= Turn ? 0.0 : r;
}

// Into (-π, π]: the shorter way from one angle to another.
double withinHalfTurn(double radians)
{
    double r = std::fmod(radians, Turn);
    if (r > Pi)
        r -= Turn;
    else if (r <= -Pi)
        r += Turn;
    return r;
}

double degrees(double radians)
{
    return radians * 180.0 / Pi;
}

// An angle difference that would read "0.00°" is none. The angles come from
// phase words through π and the reduction into one turn, so a zone centred
// on its setting is seldom exactly on it; what is left of the arithmetic
// must not show as a bracket.
double shownDifference(double radians)
{
    return std::round(degrees(radians) * 100.0) == 0.0 ? 0.0 : radians;
}

double amplitude(uint32_t word, int ch, const RampScales& s)
{
    return s.fullScale[ch] * s.ratio[ch] * double(word) / (s.amplitudeCoef[ch] * FullWord);
}

double phase(uint32_t word, int ch, const RampScales& s)
{
    // Modulo 2^32 like the word itself, so a correction larger than the word
    // still gives an angle within the turn.
    const uint32_t code = word - uint32_t(s.phaseCorrection[ch]);
    return double(code) * Pi / HalfTurnCode;
}

QString withDeviation(const QString& text, double dev)
{
    if (!RelayCellFormats::showsDeviation(dev))
        return text;
    return text + QStringLiteral(" (") + FormatFixed(dev, 5, 2) + QStringLiteral("%)");
}

QString volts(double u)
{
    return FormatFixed(u, 5, 2) + QLatin1Char(' ') + sharedTexts().V;
}

QString amperes(double i)
{
    return FormatFixed(i, 5, 3) + QLatin1Char(' ') + sharedTexts().A;
}

QString voltAmperes(double s)
{
    return FormatFixed(s, 5, 2) + QLatin1Char(' ') + sharedTexts().V + sharedTexts().A;
}

QString angle(double radians)
{
    return FormatFixed(degrees(radians), 5, 2) + QStringLiteral("°");
}

QString angleWithDifference(double radians, double difference)
{
    QString text = angle(radians);
    if (difference != 0.0)
        text += QStringLiteral(" (") + FormatFixed(degrees(difference), 5, 2) + QStringLiteral("°)");
    return text;
}

// A return ratio over the pick-up measured in the same run, with its
// deviation from a setting (none without one); a pick-up of 0 gives no
// ratio to show.
QString ratio(double value, double pickUp, int decimals, double setting = 0.0)
{
    if (pickUp == 0.0)
        return QStringLiteral("—");
    const double k = value / pickUp;
    return withDeviation(FormatFixed(k, 5, decimals), RelayResultMath::deviation(k, setting));
}

QString timeCell(double seconds, double setting)
{
    const double dev = RelayResultMath::deviation(seconds, setting);
    if (!RelayCellFormats::showsDeviation(dev))
        return FormatFixed(seconds, 5, 3) + QStringLiteral(" c");
    return FormatFixed(seconds, 6, 4) + QStringLiteral(" c (") + FormatFixed(dev, 5, 2) + QStringLiteral("%)");
}

double timeSetting(int step, const PowerRelaySettings& s)
{
    switch (step) {
    case 10: return s.Tsr;
    case 11: return s.Tvz;
    default: return s.Tper;
    }
}

} // namespace

double powerAngle(const PowerReading& reading)
{
    return withinTurn(reading.PhaseU - reading.PhaseI);
}

PowerReading readPowerSnapshot(const TOutputBlock& block, const RampScales& scales)
{
    PowerReading r;
    r.U = amplitude(block.word(0), ChU, scales);
    r.I = amplitude(block.word(1), ChI, scales);
    r.PhaseU = phase(block.word(2), ChU, scales);
    r.PhaseI = phase(block.word(3), ChI, scales);
    return r;
}

PowerZone powerZone(double phi1, double phi2, const PowerRelaySettings& settings)
{
    phi1 = withinTurn(phi1);
    phi2 = withinTurn(phi2);
    PowerZone zone{};
    // The rotations head for Phi from opposite sides; when the second
    // boundary lies below the first the zone spans 0°.
    if (phi2 < phi1) {
        zone.centre = (phi1 + phi2) / 2.0 - Pi;
        zone.width = Turn - std::fabs(phi2 - phi1);
    } else {
        zone.centre = (phi1 + phi2) / 2.0;
        zone.width = std::fabs(phi2 - phi1);
    }
    if (zone.width < settings.Phi_min)
        zone.widthDeviation = shownDifference(zone.width - settings.Phi_min);
    else if (zone.width > settings.Phi_max)
        zone.widthDeviation = shownDifference(zone.width - settings.Phi_max);
    else
        zone.widthDeviation = 0.0;
    // A centre of -30° is the setting 330°: the deviation is the shorter way.
    zone.centreDeviation = shownDifference(withinHalfTurn(zone.centre - settings.Phi));
    return zone;
}

PowerStepOutcome evaluatePowerStep(int step, const PowerReading& reading, const PowerRelaySettings& settings,
                                   PowerRunResults& results, uint32_t timedStepStart, uint32_t inputTick,
                                   double timeFactor, const QString& kvzCaption)
{
    const PowerRelayTexts& texts = powerRelayTexts();
    const double u = reading.U;
    const double i = reading.I;
    PowerStepOutcome out;
    switch (step) {
    case 0:
        out.cell = volts(u);
        break;
    case 1:
        out.cell = amperes(i);
        break;
    case 2:
        results.Phi1 = powerAngle(reading);
        out.cell = angle(results.Phi1);
        break;
    case 3: {
        const double phi2 = powerAngle(reading);
        const PowerZone zone = powerZone(results.Phi1, phi2, settings);
        results.PhiMch = zone.centre;
        out.cell = angle(phi2);
        out.rows = {{texts.Zone, angleWithDifference(zone.width, zone.widthDeviation)},
                    {texts.Phi_mcz_rez, angleWithDifference(zone.centre, zone.centreDeviation)}};
        break;
    }
    case 4:
        results.UsrMeas = u;
        out.cell = withDeviation(volts(u), RelayResultMath::deviation(u, settings.Usr));
        break;
    case 5: {
        const double s1 = results.UsrMeas * settings.Inom;
        out.cell = volts(u);
        out.rows = {{texts.KvzInom, ratio(u, results.UsrMeas, 2)},
                    {texts.SsrInom, withDeviation(voltAmperes(s1), RelayResultMath::deviation(s1, settings.Ssr))},
                    {texts.SvzInom, voltAmperes(u * settings.Inom)}};
        break;
    }
    case 6:
        results.IsrMeas = i;
        out.cell = withDeviation(amperes(i), RelayResultMath::deviation(i, settings.Isr));
        break;
    case 7:
        out.cell = amperes(i);
        out.rows = {{texts.KvzUnom, ratio(i, results.IsrMeas, 3)}};
        break;
    case 8:
        results.USsrMeas = u;
        results.ISsrMeas = i;
        results.SsrMeas = u * i;
        out.cell = withDeviation(voltAmperes(results.SsrMeas),
                                 RelayResultMath::deviation(results.SsrMeas, settings.Ssr));
        break;
    case 9:
        out.cell = voltAmperes(u * i);
        out.rows = {{kvzCaption, ratio(u * i, results.SsrMeas, 3, settings.Kvz)}};
        break;
    case 10:
    case 11:
    case 12: {
        if (timedStepStart == 0) {
            out.writeCell = false;
            break;
        }
        // Unsigned: a counter that wrapped since the confirmation still gives the short time.
        const uint32_t ticks = inputTick - timedStepStart;
        const double seconds = double(ticks) * 0.0001 * timeFactor;
        out.cell = timeCell(seconds, timeSetting(step, settings));
        break;
    }
    case 13:
        out.cell = texts.RelayWork;
        break;
    default:
        out.cell = QStringLiteral("Сбой №2!");
        break;
    }
    return out;
}

PowerNoOperation powerNoOperation(int step)
{
    const PowerRelayTexts& texts = powerRelayTexts();
    if (step == 0 || step == 1)
        return {texts.None, step};
    // A boundary or pick-up that did not operate leaves nothing for its pair
    // to measure against: the pair's second step is taken as done.
    if (step >= 2 && step <= 9)
        return {texts.DontWork, step % 2 == 0 ? step + 1 : step};
    return {texts.DontWork, step};
}
