/*
 * Holds the rules for the numeric fields: which parameter each one edits, what range it accepts
 * and how its value is shown. The field's name drives everything, since the table maps it to a
 * member and the functions branch on the same string, so a renamed entry must be renamed in each
 * branch too. Accepting a value writes it straight into the parameters and reports whether the
 * device limits need applying; that second step is left to the caller. Several ranges depend on
 * the maxima and ratios stored at that moment, so the order in which fields are accepted matters.
 */
#include "curpro/CurProParams.h"

#include "widgets/NumericField.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The field must have a member: the two float maxima carry nullptr and have to be dealt with
// before this is called.
double& memberOf(const CurProField& field, CurProParams& params)
{
    return params.*field.member;
}

// The range of a field on Enter (enter) or on leaving it; only the pause
// differs between the two.
std::pair<double, double> rangeOf(const QString& name, bool enter, const CurProParams& p,
                                  const CurProDeviceLimits& device)
{
    const double current = p.currentLimit();
    if (name == QLatin1String("LabeledEditU"))
        return {0, p.kU * p.AC_Umax};
    if (name == QLatin1String("LabeledEditTstart") || name == QLatin1String("LabeledEditChybaTabs")
        || name == QLatin1String("LabeledEditTmax"))
        return {0, 600};
    if (name == QLatin1String("LabeledEditF"))
        return {0.01, device.maxFrequency};
    // A typed 0.5 stays 0.5 on Enter but becomes 1 on leaving the field.
    if (name == QLatin1String("LabeledEditPauza"))
        return {enter ? 0.01 : 1, 600};
    if (name == QLatin1String("LabeledEditChybaI") || name == QLatin1String("LabeledEditChybaT"))
        return {0, 100};
    // Fields not named above, such as Imin, Imax and Idelta, end here, so a new table entry
    // without its own branch is limited as a current.
    return {0, current};
}

} // namespace

const std::vector<CurProField>& curProFields()
{
    // Built once and never changed, so pointers into it that curProField returns stay valid.
    static const std::vector<CurProField> fields{
        {"LabeledEditUmaxAC", nullptr, 2, true},
        {"LabeledEditImaxAC", nullptr, 3, true},
        {"LabeledEditUtrans", &CurProParams::kU, 3, true},
        {"LabeledEditItrans", &CurProParams::kI, 3, true},
        {"LabeledEditU", &CurProParams::U, 2},
        {"LabeledEditIstart", &CurProParams::Istart, 3},
        {"LabeledEditPhi", &CurProParams::phi, 2},
        {"LabeledEditTstart", &CurProParams::Tstart, 2},
        {"LabeledEditF", &CurProParams::f, 2},
        {"LabeledEditPauza", &CurProParams::Pause, 2},
        {"LabeledEditChybaI", &CurProParams::ErPct0, 2},
        {"LabeledEditChybaT", &CurProParams::ErPct1, 2},
        {"LabeledEditChybaIabs", &CurProParams::ErAbs0, 3},
        {"LabeledEditChybaTabs", &CurProParams::ErAbs1, 2},
        {"LabeledEditImin", &CurProParams::Imin, 3},
        {"LabeledEditImax", &CurProParams::Imax, 3},
        {"LabeledEditIdelta", &CurProParams::Idelta, 3},
        {"LabeledEditTmax", &CurProParams::Tmax, 2},
    };
    return fields;
}

const CurProField* curProField(const QString& name)
{
    for (const CurProField& field : curProFields())
        if (name == QLatin1String(field.name))
            return &field;
    return nullptr;
}

double reduceAngle(double degrees)
{
    // 450 degrees is 2.5 pi and leaves 0.5 pi; -450 leaves -0.5 pi.
    const double turn = 2 * std::numbers::pi;
    // fmod keeps the sign and takes whole turns off at once, so a huge
    // typed angle ends as surely as a small one.
    double radians = std::fmod(degrees / 180 * std::numbers::pi, turn);
    if (radians >= turn)
        radians -= turn;
    if (radians <= -turn)
        radians += turn;
    // -360 leaves a negative zero, which would be shown as "-0.00".
    return radians + 0.0;
}

double curProFieldValue(const CurProField& field, const CurProParams& params)
{
    const QString name = QLatin1String(field.name);
    if (name == QLatin1String("LabeledEditUmaxAC"))
        return params.AC_Umax;
    if (name == QLatin1String("LabeledEditImaxAC"))
        return params.AC_Imax;
    if (name == QLatin1String("LabeledEditPhi"))
        return params.phi / std::numbers::pi * 180;
    return params.*field.member;
}

CurProFieldResult acceptCurProField(const CurProField& field, double value, bool enter, CurProParams& params,
                                    const CurProDeviceLimits& device)
{
    // No limit below holds a NaN back (every comparison with it is false),
    // and an infinite angle never reduces: such a value is refused.
    if (!std::isfinite(value))
        return {};
    const QString name = QLatin1String(field.name);
    if (name == QLatin1String("LabeledEditUmaxAC") || name == QLatin1String("LabeledEditImaxAC")) {
        const bool voltage = name == QLatin1String("LabeledEditUmaxAC");
        float& stored = voltage ? params.AC_Umax : params.AC_Imax;
        // Too small a maximum is refused, while one above full scale is lowered to it.
        if (value < (voltage ? 0.01 : 0.001))
            return {};
        const float limited = static_cast<float>(std::min(value, voltage ? device.fullScaleU : device.fullScaleI));
        // Compared after limiting and narrowing to float: with 300 stored and a full scale of 300,
        // typing 500 changes nothing.
        if (limited == stored)
            return {};
        stored = limited;
        return {true, true};
    }
    double& stored = memberOf(field, params);
    if (name == QLatin1String("LabeledEditUtrans") || name == QLatin1String("LabeledEditItrans")) {
        const double floor = name == QLatin1String("LabeledEditUtrans") ? 0.1 : 0.05;
        stored = value > 10 ? 10 : (value <= floor ? floor : value);
        return {true, true};
    }
    if (name == QLatin1String("LabeledEditPhi")) {
        stored = reduceAngle(value);
        return {true, false};
    }
    // With kU 2 and AC_Umax 300, a voltage of 700 is stored as 600.
    const auto [low, high] = rangeOf(name, enter, params, device);
    stored = NumericRules::clamp(value, low, high);
    return {true, false};
}

void applyCurProDeviceLimits(CurProParams& p, const CurProDeviceLimits& device)
{
    // The maxima come first because the limits below are computed from them.
    p.AC_Umax = static_cast<float>(std::min<double>(p.AC_Umax, device.fullScaleU));
    p.AC_Imax = static_cast<float>(std::min<double>(p.AC_Imax, device.fullScaleI));
    p.U = std::min(p.U, p.kU * p.AC_Umax);
    const double current = p.currentLimit();
    // Values are only lowered, so Imin 6 and Imax 10 under a limit of 5 both become 5, which
    // envelopeWalkable rejects.
    for (double* value : {&p.Istart, &p.Imax, &p.Imin, &p.Idelta})
        *value = std::min(*value, current);
}
