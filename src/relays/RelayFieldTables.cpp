/*
 * Holds the field tables of the relay windows and the code that reads, limits and stores a value
 * through a table row. A row names a slot (which member it edits) and a limit (how its bounds are
 * found); slotOf and boundsOf resolve these for the current kind c and relay kind r. Typed text
 * goes through evaluate to store, which limits, rounds and writes it and then adjusts dependent
 * values. Values from a file go through limitFromFile, which only returns the limited number. The
 * resets and device limits of the settings are here too, and rely on the same clamping of c and r.
 */
#include "relays/RelayFieldTables.h"

#include "relays/BiRelayModuleSettings.h"
#include "relays/HoldRelayModuleSettings.h"

#include "widgets/NumericField.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// With 2 decimals 0.125 becomes 12.5, then 13, then 0.13.
double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale; // std::round is half away from zero
}

// A full scale of 0 or less counts as 1.0, so the bounds made from it stay positive.
double safeFullScale(const RelayDeviceLimits& device, int q)
{
    return device.fullScale[q] > 0 ? double(device.fullScale[q]) : 1.0;
}

// A ratio that is not finite or not above 0 counts as 1, which leaves the DC maximum equal to the
// full scale.
double safeDcRatio(const RelayDeviceLimits& device, int q)
{
    const float ratio = device.dcRatio[q];
    return std::isfinite(ratio) && ratio > 0.0f ? double(ratio) : 1.0;
}

double safeMaxFrequency(const RelayDeviceLimits& device)
{
    return device.maxFrequency > 0 ? double(device.maxFrequency) : 1.0;
}

// Common first step of the resets. It replaces the whole object, so a reset must write its own
// defaults after this call or lose them.
void resetCommon(RelayModuleSettings& s, const RelayDeviceLimits& device)
{
    s = RelayModuleSettings{};
    for (int q = 0; q < 2; ++q) {
        s.AcMax[q] = float(safeFullScale(device, q));
        s.DcMax[q] = float(safeFullScale(device, q) * safeDcRatio(device, q));
        s.Ratio[q] = 1.0;
    }
}

// As a row's minimum this means no lower bound; only the row's maximum still limits the value.
constexpr double kLowest = std::numeric_limits<double>::lowest();

using S = RelaySlot;
using L = RelayLimit;
using A = RelayAfter;

// The six configuration fields every relay window has.
void addConfigurationRows(std::vector<RelayFieldRow>& rows)
{
    // After the limit come minimum, maximum, decimals and significant digits. The maximum 0 in the
    // AcMax and DcMax rows is never used as a limit: boundsOf takes their upper end from the
    // device. The last number is the channel, 0 for voltage and 1 for current.
    rows.push_back({"LabeledEditUmaxAC", 0, 6, S::AcMax, L::AcMax, 0.01, 0, 2, 5, A::DeviceLimits, 0, false, 0});
    rows.push_back({"LabeledEditImaxAC", 1, 6, S::AcMax, L::AcMax, 0.001, 0, 3, 5, A::DeviceLimits, 0, false, 1});
    rows.push_back({"LabeledEditUmaxDC", 0, 6, S::DcMax, L::DcMax, 0.01, 0, 2, 5, A::DeviceLimits, 0, true, 0});
    rows.push_back({"LabeledEditImaxDC", 1, 6, S::DcMax, L::DcMax, 0.001, 0, 3, 5, A::DeviceLimits, 0, true, 1});
    // The float constants are slightly above their decimal values (0.1f is about 0.1000000015), so
    // the lower bound is the value a float of 0.1 has, and it still shows as 0.100.
    rows.push_back({"LabeledEditUtrans", 0, 6, S::Ratio, L::Ratio, double(0.1f), 10, 3, 5, A::DeviceLimits, 0, false, 0});
    rows.push_back({"LabeledEditItrans", 1, 6, S::Ratio, L::Ratio, double(0.05f), 10, 3, 5, A::DeviceLimits, 0, false, 1});
}

} // namespace

SetupMaximums RelayMaxima::maximums() const
{
    SetupMaximums m;
    m.AC_Umax = AcMax[0];
    m.AC_Imax = AcMax[1];
    m.DC_Umax = DcMax[0];
    m.DC_Imax = DcMax[1];
    m.kU = Ratio[0];
    m.kI = Ratio[1];
    return m;
}

// Copies the values without limiting them. takeMaximumsFromFile calls this first and then holds
// the members to their bounds.
void RelayMaxima::takeMaximums(const SetupMaximums& m)
{
    AcMax[0] = float(m.AC_Umax);
    AcMax[1] = float(m.AC_Imax);
    DcMax[0] = float(m.DC_Umax);
    DcMax[1] = float(m.DC_Imax);
    Ratio[0] = m.kU;
    Ratio[1] = m.kI;
}

void RelayModuleSettings::resetSimple(const RelayDeviceLimits& device)
{
    resetCommon(*this, device);
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 3; ++r) {
            RampTime[c][r] = 5.0;
            StepFactor[c][r][0] = 1.2;
            // With direct current (c 0) the second step goes down to 0, with alternating current
            // to 0.8.
            StepFactor[c][r][1] = c == 0 ? 0.0 : 0.8;
            // The pre-state factors are the step factors crosswise, so each step starts from the
            // other's level: for AC the steps are 1.2 and 0.8, and their pre-states 0.8 and 1.2.
            PreFactor[c][r][0] = StepFactor[c][r][1];
            PreFactor[c][r][1] = StepFactor[c][r][0];
        }
}

void RelayModuleSettings::resetDelayed(const RelayDeviceLimits& device)
{
    resetCommon(*this, device);
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 3; ++r) {
            StepTime[c][r][0] = StepTime[c][r][1] = 1.0;
            PulseTime[c][r] = 0.05;
        }
}

void RelayModuleSettings::resetTime(const RelayDeviceLimits& device)
{
    // Every level 0, f0..f3 50 Hz, f4 and f5 0, both phases 0 s, Td 0.05 s
    // and no programmed output edge: the members' own defaults.
    resetCommon(*this, device);
}

void RelayModuleSettings::resetHold(const RelayDeviceLimits& device)
{
    resetCommon(*this, device);
    // A view on this object: nothing is copied back, the references from dwell write straight into
    // these settings. It has to come after resetCommon, which would overwrite the dwell times.
    const HoldRelayModuleSettings hold(*this);
    for (int x = 0; x < 2; ++x)
        hold.dwell(x, 0) = hold.dwell(x, 1) = 1.0;
}

void RelayModuleSettings::resetBistable(const RelayDeviceLimits& device)
{
    resetCommon(*this, device);
    const BiRelayModuleSettings bistable(*this);
    for (int c = 0; c < 2; ++c)
        bistable.dwell(c, 0) = bistable.dwell(c, 1) = 1.0;
}

// Only ever lowers. With a full scale of 120 a maximum of 300 becomes 120 and one of 100 stays; a
// later device with a larger scale does not bring the 300 back.
void RelayMaxima::limitToDevice(const RelayDeviceLimits& device)
{
    for (int q = 0; q < 2; ++q) {
        AcMax[q] = std::min(AcMax[q], float(safeFullScale(device, q)));
        DcMax[q] = std::min(DcMax[q], float(safeFullScale(device, q) * safeDcRatio(device, q)));
    }
}

void RelayModuleSettings::applyBistableLimits(const RelayDeviceLimits& device, int c)
{
    // c indexes the limit array and the coil voltages below, so it is brought into 0..1 first.
    c = RelayFields::clampCurrentKind(c);
    // Must run first, since the limits below are computed from the lowered maxima.
    limitToDevice(device);
    const BiRelayModuleSettings bistable(*this);
    for (int q = 0; q < 2; ++q)
        for (int k = 0; k < 2; ++k) {
            // First index 0 is direct current, limited by DcMax alone; index 1 is alternating
            // current, limited by the maximum times the ratio, since those levels are relay-side.
            bistable.ramp(0, k, q) = std::min(bistable.ramp(0, k, q), double(DcMax[q]));
            bistable.ramp(1, k, q) = std::min(bistable.ramp(1, k, q), Ratio[q] * AcMax[q]);
        }
    // Both coils are fed by the voltage channel.
    const double limit[2] = {DcMax[0], Ratio[0] * AcMax[0]};
    // Only the coil voltages of the current kind c are lowered, while the nominal values below are
    // lowered for both kinds.
    for (int coil = 0; coil < 2; ++coil)
        bistable.coilVoltage(c, coil) = std::min(bistable.coilVoltage(c, coil), limit[c]);
    for (int kind = 0; kind < 2; ++kind)
        bistable.nominal(kind) = std::min(bistable.nominal(kind), limit[kind]);
}

void RelayModuleSettings::applyDeviceLimits(const RelayDeviceLimits& device)
{
    limitToDevice(device);
    for (int q = 0; q < 2; ++q) {
        // Relay-side limit: a maximum of 120 with a ratio of 2 allows 240. DC values have no ratio
        // and are held to DcMax itself.
        const double acLimit = Ratio[q] * AcMax[q];
        for (int k = 0; k < 2; ++k) {
            DcLevel[k][q] = std::min(DcLevel[k][q], double(DcMax[q]));
            DcSetting[k][q] = std::min(DcSetting[k][q], double(DcMax[q]));
            // AcLevel[0][0] also serves as the test voltage of a frequency relay, so that voltage
            // comes down here as well. The frequencies themselves are not touched.
            AcLevel[k][q] = std::min(AcLevel[k][q], acLimit);
            AcSetting[k][q] = std::min(AcSetting[k][q], acLimit);
        }
        Nominal[0][q] = std::min(Nominal[0][q], double(DcMax[q]));
        Nominal[1][q] = std::min(Nominal[1][q], acLimit);
    }
}

// Returns a reference that callers write through. For a frequency relay c plays no part, because
// both current kinds share FreqSetting. Indexes out of range are clamped to the nearest valid one.
double& RelayModuleSettings::setting(int c, int r, int k)
{
    r = RelayFields::clampRelayKind(r);
    k = std::clamp(k, 0, 1);
    if (r == 2)
        return FreqSetting[k];
    return RelayFields::clampCurrentKind(c) == 0 ? DcSetting[k][r] : AcSetting[k][r];
}

// Keeps d = p * k between pick-up p, drop-out d and ratio k; edited is 0, 1 or 2 for the one just
// changed, and that one is never overwritten. The values are used as stored, so the edited one
// must be written before the call.
void RelayModuleSettings::updateReturnRatio(int c, int r, int edited)
{
    c = RelayFields::clampCurrentKind(c);
    r = RelayFields::clampRelayKind(r);
    double& p = setting(c, r, 0);
    double& d = setting(c, r, 1);
    double& k = ReturnRatio[c][r];
    // With p 100 and k 0.85, d becomes 85. After d is edited to 90 this branch is skipped and k
    // becomes 0.9. A p of 0 leads to the last branch, which finds it from d / k. When too few
    // values are nonzero, nothing changes.
    if (edited != 1 && p != 0.0 && k != 0.0)
        d = p * k;
    else if (edited != 2 && p != 0.0 && d != 0.0)
        k = d / p;
    else if (edited != 0 && d != 0.0 && k != 0.0)
        p = d / k;
}

namespace RelayFields {

const std::vector<RelayFieldRow>& simpleRelayTable()
{
    // Built once, on the first call. RelayFieldRules keeps a reference to the table, so it has to
    // live on and stay unchanged.
    static const std::vector<RelayFieldRow> rows = [] {
        std::vector<RelayFieldRow> t;
        addConfigurationRows(t);
        // Decimals of -1 mean that the quantity decides. The minimum 1 counts only for a frequency
        // relay, as boundsOf starts voltage and current levels at 0. The number after ReturnRatio
        // is passed on as the edited argument of updateReturnRatio.
        t.push_back({"LabeledEditNsr", 0, 7, S::Setting0, L::Level, 1, 0, -1, 5, A::ReturnRatio, 0});
        t.push_back({"LabeledEditNvz", 1, 7, S::Setting1, L::Level, 1, 0, -1, 5, A::ReturnRatio, 1});
        t.push_back({"LabeledEditKvz", 0, 5, S::ReturnRatio, L::Fixed, 0, 2, 3, 4, A::ReturnRatio, 2});
        t.push_back({"LabeledEditTime", 0, 7, S::RampTime, L::Fixed, 5, 60, 2, 6});
        t.push_back({"LabeledEditPauza", 1, 6, S::Pause, L::Fixed, 1, 5, 2, 6});
        t.push_back({"LabeledEditTsr", 2, 6, S::Time0, L::Fixed, 0, 10, 4, 6});
        // The filling of the page shows this time with 5 significant digits, other displays with
        // 6. back() means the row just pushed, so the two lines must stay together.
        t.back().pageSignificant = 5;
        t.push_back({"LabeledEditTvz", 3, 6, S::Time1, L::Fixed, 0, 10, 4, 6});
        t.back().pageSignificant = 5;
        t.push_back({"LabeledEditK_Tsr", 0, 5, S::StepFactor0, L::Fixed, 0, 10, 2, 4});
        t.push_back({"LabeledEditK_Tvz", 1, 5, S::StepFactor1, L::Fixed, 0, 10, 2, 4});
        t.push_back({"LabeledEditK_Tsr0", 0, 5, S::PreFactor0, L::Fixed, 0, 10, 2, 4});
        t.push_back({"LabeledEditK_Tvz0", 1, 5, S::PreFactor1, L::Fixed, 0, 10, 2, 4});
        t.push_back({"LabeledEditNom", 0, 7, S::Nominal, L::Level, 1, 0, -1, 5});
        t.push_back({"LabeledEditNstart", 0, 7, S::Level0, L::Level, 1, 0, -1, 5});
        t.push_back({"LabeledEditNstop", 1, 7, S::Level1, L::Level, 1, 0, -1, 5});
        // Neither 0 is used as a bound: the UF limit finds both ends from the device or the AC
        // maximum.
        t.push_back({"LabeledEditUF", 0, 7, S::UF, L::UF, 0, 0, 2, 6});
        t.push_back({"LabeledEditCount", 0, 2, S::Count, L::Fixed, 1, 10, 0, 2});
        return t;
    }();
    return rows;
}

const std::vector<RelayFieldRow>& delayedRelayTable()
{
    static const std::vector<RelayFieldRow> rows = [] {
        std::vector<RelayFieldRow> t;
        addConfigurationRows(t);
        t.push_back({"LabeledEditNsr", 0, 7, S::Setting0, L::Level, 1, 0, -1, 5});
        t.push_back({"LabeledEditNvz", 1, 7, S::Setting1, L::Level, 1, 0, -1, 5});
        t.push_back({"LabeledEditNstart", 0, 7, S::Level0, L::Level, 0.01, 0, -1, 5});
        t.push_back({"LabeledEditNstop", 1, 7, S::Level1, L::Level, 0.01, 0, -1, 5});
        t.push_back({"LabeledEditNshag", 2, 7, S::Level2, L::Level, 0.01, 0, -1, 5});
        // The index after PauseRule selects both the stage tick and the step time that the pause
        // is compared with.
        t.push_back({"LabeledEditTshag1", 0, 7, S::StepTime0, L::Fixed, 0.01, 600, 2, 5, A::PauseRule, 0});
        t.push_back({"LabeledEditTshag2", 1, 7, S::StepTime1, L::Fixed, 0.01, 600, 2, 5, A::PauseRule, 1});
        t.push_back({"LabeledEditTsr", 2, 6, S::Time0, L::Fixed, kLowest, 600, 2, 5});
        t.push_back({"LabeledEditTvz", 3, 6, S::Time1, L::Fixed, kLowest, 600, 2, 5});
        // This pause has its own limit kind: store also raises a typed value to the step times of
        // the ticked stages.
        t.push_back({"LabeledEditPauza", 4, 6, S::Pause, L::Pause, 0.01, 600, 2, 5, A::None, 0, true});
        t.push_back({"LabeledEditPike", 5, 7, S::PulseTime, L::Fixed, 0.01, 600, 4, 7});
        t.push_back({"LabeledEditTramp", 6, 7, S::DropBackTime, L::Fixed, 0, 600, 2, 5, A::None, 0, true});
        t.push_back({"LabeledEditUF", 0, 7, S::UF, L::UF, 0, 0, 2, 6});
        t.push_back({"LabeledEditCount", 0, 2, S::Count, L::Fixed, 1, 10, 0, 2});
        t.push_back({"LabeledEditNom", 0, 7, S::Nominal, L::Level, 1, 0, -1, 5});
        // Goes by name over the finished table, so a renamed time row would silently lose its 6
        // page digits.
        for (RelayFieldRow& row : t) {
            const QString name = QString::fromLatin1(row.name);
            if (name == "LabeledEditTshag1" || name == "LabeledEditTshag2" || name == "LabeledEditTsr"
                || name == "LabeledEditTvz" || name == "LabeledEditPike")
                row.pageSignificant = 6;
        }
        return t;
    }();
    return rows;
}

const std::vector<RelayFieldRow>& timeRelayTable()
{
    static const std::vector<RelayFieldRow> rows = [] {
        std::vector<RelayFieldRow> t;
        addConfigurationRows(t);
        t.push_back({"LabeledEditT1", 0, 6, S::PhaseTime0, L::Fixed, 0.01, 600, 2, 6});
        t.push_back({"LabeledEditT2", 1, 6, S::PhaseTime1, L::Fixed, 0.01, 600, 2, 6});
        t.push_back({"LabeledEditTdrebezg", 2, 6, S::Debounce, L::Fixed, 0.001, 0.5, 3, 6});
        t.push_back({"LabeledEditUFnom", 0, 7, S::UF, L::UF, 0, 0, 2, 6});
        t.push_back({"LabeledEditN1", 0, 7, S::Level0, L::Level, 0.01, 0, -1, 5});
        t.push_back({"LabeledEditN2", 1, 7, S::Level1, L::Level, 0.01, 0, -1, 5});
        // The outputs' times sit in the outputs group, one row per output.
        static const char* const delays[4] = {"EditT1DOut1", "EditT1DOut2", "EditT1DOut3", "EditT1DOut4"};
        static const char* const lengths[4] = {"EditT2DOut1", "EditT2DOut2", "EditT2DOut3", "EditT2DOut4"};
        for (int i = 0; i < 4; ++i) {
            // The tag i is also the index into OutputDelay and OutputLength, so it must remain the
            // output's number.
            t.push_back({delays[i], i, 8, S::OutputDelay, L::Fixed, 0, 600, 4, 8, A::None, 0, true});
            t.back().placedByModule = true;
            t.push_back({lengths[i], i, 8, S::OutputLength, L::Fixed, 0, 600, 4, 8, A::None, 0, true});
            t.back().placedByModule = true;
        }
        return t;
    }();
    return rows;
}

const std::vector<RelayFieldRow>& powerRelayTable()
{
    static const std::vector<RelayFieldRow> rows = [] {
        std::vector<RelayFieldRow> t;
        // The table has the configuration rows alone; the procedure's own settings are not edited
        // through it.
        addConfigurationRows(t);
        return t;
    }();
    return rows;
}

const std::vector<RelayFieldRow>& holdRelayTable()
{
    static const std::vector<RelayFieldRow> rows = [] {
        std::vector<RelayFieldRow> t;
        // Has the DC maxima only. AC maxima and ratios have no row here, so code that walks this
        // table leaves them alone.
        t.push_back({"LabeledEditUmaxDC", 0, 6, S::DcMax, L::DcMax, 0.01, 0, 2, 5, A::DeviceLimits, 0, true, 0});
        t.push_back({"LabeledEditImaxDC", 1, 6, S::DcMax, L::DcMax, 0.001, 0, 3, 5, A::DeviceLimits, 0, true, 1});
        // The two columns of the test page: the work quantity on the left,
        // the hold quantity on the right.
        auto placed = [&t](RelayFieldRow row, bool hold = false, bool both = false) {
            // The row was passed by value, so the flags are set on this copy before it goes into
            // the table.
            row.placedByModule = true;
            row.holdQuantity = hold;
            row.bothSlots = both;
            t.push_back(row);
        };
        placed({"LabeledEditNom1", 0, 7, S::Nominal, L::Level, 0, 0, -1, 5});
        // The true marks the hold quantity: in a voltage window (r 0) this field edits the nominal
        // current, in a current window the nominal voltage.
        placed({"LabeledEditNom2", 1, 7, S::Nominal, L::Level, 0, 0, -1, 5}, true);
        placed({"LabeledEditNsr", 0, 7, S::Setting0, L::Level, 0, 0, -1, 5});
        placed({"LabeledEditNvz", 1, 7, S::Setting1, L::Level, 0, 0, -1, 5});
        // One field for two members: store writes the value to Setting0 and Setting1 of the hold
        // quantity, while display reads Setting0.
        placed({"LabeledEditNud", 0, 7, S::Setting0, L::Level, 0, 0, -1, 5}, true, true);
        placed({"LabeledEditTsr", 2, 8, S::Time0, L::Fixed, 0, 600, 4, 7});
        placed({"LabeledEditTvz", 3, 8, S::Time1, L::Fixed, 0, 600, 4, 7});
        placed({"LabeledEditTud", 5, 8, S::Time0, L::Fixed, 0, 600, 4, 7}, true, true);
        placed({"LabeledEditNstart1", 0, 7, S::Level0, L::Level, 0, 0, -1, 5});
        placed({"LabeledEditNstop1", 1, 7, S::Level1, L::Level, 0, 0, -1, 5});
        placed({"LabeledEditNshag1", 2, 7, S::Level2, L::Level, 0, 0, -1, 5});
        placed({"LabeledEditNstart2", 0, 7, S::Level0, L::Level, 0, 0, -1, 5}, true);
        placed({"LabeledEditNstop2", 1, 7, S::Level1, L::Level, 0, 0, -1, 5}, true);
        placed({"LabeledEditNshag2", 2, 7, S::Level2, L::Level, 0, 0, -1, 5}, true);
        placed({"LabeledEditTshag1", 0, 7, S::StepTime0, L::Fixed, 0.01, 600, 2, 5});
        placed({"LabeledEditTshag2", 1, 7, S::StepTime1, L::Fixed, 0.01, 600, 2, 5});
        placed({"LabeledEditTshag3", 6, 7, S::StepTime0, L::Fixed, 0.01, 600, 2, 5}, true, true);
        t.push_back({"LabeledEditTramp", 7, 7, S::DropBackTime, L::Fixed, 0, 600, 2, 5, A::None, 0, true});
        // The limit is Fixed, so a typed pause is not raised to the step times as in the delayed
        // table.
        t.push_back({"LabeledEditPauza", 4, 6, S::Pause, L::Fixed, 1, 600, 2, 5, A::None, 0, true});
        t.push_back({"LabeledEditCount", 0, 2, S::Count, L::Fixed, 1, 10, 0, 2});
        return t;
    }();
    return rows;
}

const std::vector<RelayFieldRow>& biRelayTable()
{
    static const std::vector<RelayFieldRow> rows = [] {
        std::vector<RelayFieldRow> t;
        // These three rows all belong to channel 0; the table has no current maximum or ratio.
        t.push_back({"LabeledEditUmaxAC", 0, 6, S::AcMax, L::AcMax, 0.01, 0, 2, 5, A::DeviceLimits, 0, false, 0});
        t.push_back({"LabeledEditUmaxDC", 0, 6, S::DcMax, L::DcMax, 0.01, 0, 2, 5, A::DeviceLimits, 0, true, 0});
        t.push_back({"LabeledEditUtrans", 0, 6, S::Ratio, L::Ratio, double(0.1f), 10, 3, 5, A::DeviceLimits, 0, false, 0});
        // Decimals are fixed at 2 here instead of following the quantity.
        t.push_back({"LabeledEditUsr", 0, 7, S::Setting0, L::Level, 0, 0, 2, 5});
        t.push_back({"LabeledEditUvz", 1, 7, S::Setting1, L::Level, 0, 0, 2, 5});
        // The times show 4 decimals on the page too: written there with 2,
        // a 0.015 s setting would come back as 0.02 on leaving the field.
        t.push_back({"LabeledEditTsr", 2, 8, S::Time0, L::Fixed, kLowest, 600, 4, 7});
        t.push_back({"LabeledEditTvz", 3, 8, S::Time1, L::Fixed, kLowest, 600, 4, 7});
        t.push_back({"LabeledEditUnom", 0, 7, S::Nominal, L::Level, 0, 0, 2, 5});
        t.push_back({"LabeledEditFnom", 0, 7, S::UF, L::UF, 0, 0, 2, 6});
        t.back().pageSignificant = 5;
        t.push_back({"LabeledEditUstart", 0, 7, S::Level0, L::Level, 0, 0, 2, 5});
        t.push_back({"LabeledEditUstop", 1, 7, S::Level1, L::Level, 0, 0, 2, 5});
        t.push_back({"LabeledEditUshag", 2, 7, S::Level2, L::Level, 0, 0, 2, 5});
        t.push_back({"LabeledEditTshag1", 0, 7, S::StepTime0, L::Fixed, 0.01, 600, 2, 5});
        t.push_back({"LabeledEditTshag2", 1, 7, S::StepTime1, L::Fixed, 0.01, 600, 2, 5});
        t.push_back({"LabeledEditPauza", 4, 6, S::Pause, L::Fixed, 1, 600, 2, 5});
        t.push_back({"LabeledEditCount", 0, 2, S::Count, L::Fixed, 1, 10, 0, 2});
        return t;
    }();
    return rows;
}

const RelayFieldRow* find(const std::vector<RelayFieldRow>& table, const QString& name)
{
    // Returns the first match, so a second row of the same name would never be reached. The
    // pointer leads into the table and is valid as long as the table is.
    for (const RelayFieldRow& row : table)
        if (name == QLatin1String(row.name))
            return &row;
    return nullptr;
}

int quantityOf(const RelayFieldRow& row, int r)
{
    r = clampRelayKind(r);
    // 1 - r swaps voltage and current; a frequency (2) has no counterpart and stays.
    return row.holdQuantity && r < 2 ? 1 - r : r;
}

int decimals(const RelayFieldRow& row, int r)
{
    if (row.decimals >= 0)
        return row.decimals;
    r = clampRelayKind(r);
    // Gives 2 decimals for a voltage, 3 for a current and 2 for a frequency.
    return r == 2 ? 2 : r + 2;
}

int significant(const RelayFieldRow& row, int r)
{
    // A frequency relay's LabeledEditUF holds its test voltage, a level like
    // the others (5 digits), not the frequency the row shows otherwise.
    if (row.slot == RelaySlot::UF && clampRelayKind(r) == 2)
        return 5;
    return row.significant;
}

namespace {

// The storage a row edits for (c, r); nullptr for the float maxima and the count.
double* slotOf(RelayModuleSettings& s, const RelayFieldRow& row, int c, int r)
{
    const bool frequency = r == 2;
    // The level arrays are indexed by voltage or current only, so a frequency relay must not bring
    // its 2 in as an index.
    const int q = r < 2 ? r : 0;
    switch (row.slot) {
    case S::AcMax:
    case S::DcMax:
    case S::Count:
        // Callers have to deal with these slots before they dereference the result, as value and
        // store do.
        return nullptr;
    case S::Ratio: return &s.Ratio[row.channel];
    case S::Setting0: return &s.setting(c, r, 0);
    case S::Setting1: return &s.setting(c, r, 1);
    case S::Level0:
    case S::Level1:
    case S::Level2: {
        const int k = row.slot == S::Level0 ? 0 : row.slot == S::Level1 ? 1 : 2;
        // The three levels of a frequency relay lie at the even places: Freq[0], Freq[2] and
        // Freq[4].
        if (frequency)
            return &s.Freq[2 * k];
        return c == 0 ? &s.DcLevel[k][q] : &s.AcLevel[k][q];
    }
    case S::ReturnRatio: return &s.ReturnRatio[c][r];
    case S::Time0: return &s.TimeSetting[c][r][0];
    case S::Time1: return &s.TimeSetting[c][r][1];
    case S::StepFactor0: return &s.StepFactor[c][r][0];
    case S::StepFactor1: return &s.StepFactor[c][r][1];
    case S::PreFactor0: return &s.PreFactor[c][r][0];
    case S::PreFactor1: return &s.PreFactor[c][r][1];
    case S::Nominal: return &s.Nominal[c][r];
    case S::RampTime: return &s.RampTime[c][r];
    case S::Pause: return &s.Pause;
    case S::StepTime0: return &s.StepTime[c][r][0];
    case S::StepTime1: return &s.StepTime[c][r][1];
    case S::PulseTime: return &s.PulseTime[c][r];
    case S::DropBackTime: return &s.DropBackTime;
    // The field trades places with the levels: a frequency relay sets its test voltage here, while
    // a voltage or current relay sets the frequency, each in its own element.
    case S::UF: return frequency ? &s.AcLevel[0][0] : &s.Freq[r];
    case S::PhaseTime0: return &s.PhaseTime[0];
    case S::PhaseTime1: return &s.PhaseTime[1];
    case S::Debounce: return &s.Debounce;
    case S::OutputDelay: return &s.OutputDelay[std::clamp(row.tag, 0, 7)];
    case S::OutputLength: return &s.OutputLength[std::clamp(row.tag, 0, 7)];
    }
    return nullptr;
}

struct Bounds {
    double minimum;
    double maximum;
};

// Expects a context from rowContext, with c and r already in range. The bounds depend on the
// present maxima and ratios, so they must be worked out anew after those change.
Bounds boundsOf(const RelayModuleSettings& s, const RelayFieldRow& row, const RelayFieldContext& ctx)
{
    const RelayDeviceLimits& d = ctx.device;
    const int q = ctx.r < 2 ? ctx.r : 0;
    switch (row.limit) {
    case L::Fixed:
    case L::Pause:
        return {row.minimum, row.maximum};
    case L::Level:
        // The row's minimum is read for frequencies only. For AC a maximum of 120 and a ratio of
        // 10 give 0 to 1200 on the relay side.
        if (ctx.r == 2)
            return {row.minimum, safeMaxFrequency(d)};
        if (ctx.c == 0)
            return {0.0, double(s.DcMax[q])};
        return {0.0, double(s.AcMax[q]) * s.Ratio[q]};
    case L::AcMax:
        return {row.minimum, safeFullScale(d, row.channel)};
    case L::DcMax:
        return {row.minimum, safeFullScale(d, row.channel) * safeDcRatio(d, row.channel)};
    case L::Ratio:
        return {row.minimum, row.maximum};
    case L::UF:
        // A test voltage is limited like an AC level, a frequency from 1 up to the device's
        // highest.
        if (ctx.r == 2)
            return {0.0, double(s.AcMax[0]) * s.Ratio[0]};
        return {1.0, safeMaxFrequency(d)};
    }
    return {row.minimum, row.maximum};
}

RelayFieldContext safeContext(const RelayFieldContext& context)
{
    RelayFieldContext ctx = context;
    // The clamped values index the settings' arrays, so lookups go through here first.
    ctx.c = clampCurrentKind(ctx.c);
    ctx.r = clampRelayKind(ctx.r);
    if (ctx.r == 2)
        ctx.c = 1; // a frequency relay is always AC
    ctx.count = clampRepetitions(ctx.count);
    return ctx;
}

// The context of one row: a hold-quantity row sees the other quantity.
RelayFieldContext rowContext(const RelayFieldRow& row, const RelayFieldContext& context)
{
    RelayFieldContext ctx = safeContext(context);
    // The swap needs the clamped r, so it follows safeContext.
    ctx.r = quantityOf(row, ctx.r);
    return ctx;
}

// The other slot of a hold setting's pair.
RelaySlot partnerSlot(RelaySlot slot)
{
    switch (slot) {
    case S::Setting0: return S::Setting1;
    case S::Time0: return S::Time1;
    case S::StepTime0: return S::StepTime1;
    // A slot without a partner gives itself, so the second write in store would only repeat the
    // first.
    default: return slot;
    }
}

} // namespace

double value(const RelayModuleSettings& settings, const RelayFieldRow& row, const RelayFieldContext& context)
{
    // AcMax, DcMax and Count are answered before slotOf, which returns nullptr for them.
    const RelayFieldContext ctx = rowContext(row, context);
    if (row.slot == S::AcMax)
        return settings.AcMax[row.channel];
    if (row.slot == S::DcMax)
        return settings.DcMax[row.channel];
    if (row.slot == S::Count)
        return ctx.count;
    // slotOf hands out writable storage because store uses it too; here it is only read, so the
    // const_cast changes nothing.
    return *slotOf(const_cast<RelayModuleSettings&>(settings), row, ctx.c, ctx.r);
}

RelayFieldResult evaluate(RelayModuleSettings& s, const RelayFieldRow& row, const QString& text,
                          const RelayFieldContext& context)
{
    // A count must be a whole number: 2.5 is refused, not rounded. A refusal returns stored =
    // false with the present value, so the field can go back to it.
    if (row.slot == S::Count) {
        bool ok = false;
        const int typed = text.trimmed().toInt(&ok);
        if (!ok)
            return {false, value(s, row, context)};
        return store(s, row, typed, context);
    }
    const std::optional<double> parsed = NumericRules::parse(text);
    if (!parsed)
        return {false, value(s, row, context)};
    return store(s, row, *parsed, context);
}

// Limits, rounds and writes one value. The maxima have their own path, where a value below the
// minimum is refused and one above the maximum is lowered. Other numeric rows are brought into
// range at either end.
RelayFieldResult store(RelayModuleSettings& s, const RelayFieldRow& row, double typed,
                       const RelayFieldContext& context)
{
    const RelayFieldContext ctx = rowContext(row, context);
    RelayFieldResult result{false, value(s, row, context)};
    if (!std::isfinite(typed))
        return result;
    if (row.slot == S::Count) {
        result.stored = true;
        // The comparisons come before the cast because converting a double outside int's range is
        // undefined. 1e12 gives 10 and 2.9 gives 2. The settings are not written; the count
        // travels in the result.
        result.value = clampRepetitions(typed >= 10.0 ? 10 : typed <= 1.0 ? 1 : int(typed));
        return result;
    }
    const Bounds b = boundsOf(s, row, ctx);
    double v = typed;

    if (row.limit == L::AcMax || row.limit == L::DcMax) {
        float& stored = row.limit == L::AcMax ? s.AcMax[row.channel] : s.DcMax[row.channel];
        // The floor applies to what was typed: 0.005 V must not round up
        // to an accepted 0.01 V.
        if (v < b.minimum)
            return result;
        // Lowered before rounding, so the smallest-step check below sees the value that would be
        // stored.
        if (v > b.maximum)
            v = b.maximum;
        if (row.roundStored)
            v = roundTo(v, row.decimals);
        // A maximum below the channel's smallest step is refused; the same
        // value changes nothing.
        if (v < b.minimum || float(v) == stored)
            return result;
        stored = float(v);
        result.stored = true;
        // Reports the float as stored, which may differ slightly from the double that was typed.
        result.value = stored;
        return result;
    }

    if (row.limit == L::Pause) {
        // With 1 typed and a step time of 3, the pause becomes 3 if that stage is ticked and stays
        // 1 if not. The row's minimum is applied last.
        v = std::min(v, b.maximum);
        for (int k = 0; k < 2; ++k)
            if (ctx.stageTicked[k])
                v = std::max(v, s.StepTime[ctx.c][ctx.r][k]);
        v = std::max(v, b.minimum);
    } else {
        v = NumericRules::clamp(v, b.minimum, b.maximum);
    }
    if (row.roundStored)
        v = roundTo(v, decimals(row, ctx.r));
    // Not null here, since the maxima and the count have returned above.
    double* target = slotOf(s, row, ctx.c, ctx.r);
    *target = v;
    if (row.bothSlots) {
        // A copy of the row with the other slot finds the second member by the same lookup.
        RelayFieldRow partner = row;
        partner.slot = partnerSlot(row.slot);
        *slotOf(s, partner, ctx.c, ctx.r) = v;
    }
    // Compares the pause with the step time just written. With a pause of 2 and a ticked step time
    // of 5, the pause rises to 5; lowering the step time later does not bring it down.
    if (row.after == A::PauseRule && ctx.stageTicked[row.afterIndex]
        && s.Pause < s.StepTime[ctx.c][ctx.r][row.afterIndex])
        s.Pause = s.StepTime[ctx.c][ctx.r][row.afterIndex];
    // Runs after the write, because the ratio is worked out from the stored settings.
    if (row.after == A::ReturnRatio)
        s.updateReturnRatio(ctx.c, ctx.r, row.afterIndex);
    result.stored = true;
    result.value = *target;
    return result;
}

// Works out what a value read from a file may be, and leaves the storing to the caller. Unlike
// store it raises a maximum that is too small instead of refusing it, and it leaves the pause and
// the return ratio alone.
std::optional<double> limitFromFile(const RelayModuleSettings& s, const RelayFieldRow& row, double value,
                                    const RelayFieldContext& context)
{
    if (!std::isfinite(value) || row.slot == S::Count)
        return std::nullopt;
    const RelayFieldContext ctx = rowContext(row, context);
    const Bounds b = boundsOf(s, row, ctx);
    double v = NumericRules::clamp(value, b.minimum, b.maximum);
    // Rounding can step over a bound, so the value is clamped again: with a maximum of 10.006 and
    // 2 decimals, 10.006 rounds to 10.01 and comes back to 10.006.
    if (row.roundStored)
        v = NumericRules::clamp(roundTo(v, decimals(row, ctx.r)), b.minimum, b.maximum);
    return v;
}

void takeMaximumsFromFile(RelayModuleSettings& settings, const std::vector<RelayFieldRow>& table,
                          const SetupMaximums& m, const RelayDeviceLimits& device)
{
    // All six values are taken first; the loop then limits only those with a row in this table.
    // With the hold table the AC maxima and ratios stay as read.
    settings.takeMaximums(m);
    // The default c and r are enough, because the bounds of these three slots come from the row,
    // its channel and the device.
    RelayFieldContext context;
    context.device = device;
    for (const RelayFieldRow& row : table) {
        if (row.slot != S::AcMax && row.slot != S::DcMax && row.slot != S::Ratio)
            continue;
        const int q = row.channel == 0 ? 0 : 1;
        const auto held = [&](double read) { return limitFromFile(settings, row, read, context).value_or(read); };
        if (row.slot == S::AcMax)
            settings.AcMax[q] = float(held(settings.AcMax[q]));
        else if (row.slot == S::DcMax)
            settings.DcMax[q] = float(held(settings.DcMax[q]));
        else
            settings.Ratio[q] = held(settings.Ratio[q]);
    }
}

double raisePause(RelayModuleSettings& settings, int c, int r, const bool stageTicked[2])
{
    c = clampCurrentKind(c);
    r = clampRelayKind(r);
    // Only raises. With a pause of 1 and step times 2 and 5, both ticked, it ends at 5; with the
    // first alone ticked, at 2. The result is returned for display.
    for (int k = 0; k < 2; ++k)
        if (stageTicked[k] && settings.Pause < settings.StepTime[c][r][k])
            settings.Pause = settings.StepTime[c][r][k];
    return settings.Pause;
}

// 0 is direct and 1 alternating current.
int clampCurrentKind(int c)
{
    return std::clamp(c, 0, 1);
}

// 0 is voltage, 1 current and 2 frequency.
int clampRelayKind(int r)
{
    return std::clamp(r, 0, 2);
}

int clampWatchedInput(int input)
{
    return std::clamp(input, 0, 3);
}

int clampRepetitions(int count)
{
    return std::clamp(count, 1, 10);
}

double clampTime(double seconds, double minimum, double maximum, double fallback)
{
    // std::clamp would let a NaN through, so it is caught first. The fallback is returned as
    // given, without clamping, and minimum must not exceed maximum.
    if (!std::isfinite(seconds))
        return fallback;
    return std::clamp(seconds, minimum, maximum);
}

} // namespace RelayFields
