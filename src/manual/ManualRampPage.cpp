/*
 * Connects the ramp fields, the limits and the device state with the calculations in ManualRamp.
 * Typed text is parsed, limited and stored in working units, and converted back only for display.
 * Starting, stepping, snapshots and done masks then move the current values in the same arrays,
 * which the pictures read. The DC values are not the page's own: they live in the limits object
 * and are reached through a reference, so a change on either side is seen by both.
 */
#include "manual/ManualRampPage.h"

#include "manual/ManualLimits.h"
#include "manual/ManualRamp.h"
#include "manual/ManualSetupFile.h"
#include "common/Numbers.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"

#include <algorithm>

namespace {

constexpr double Pi = 3.14159265358979323846;

} // namespace

// The DC reference is bound here once, so the limits object must outlive the page.
ManualRampPage::ManualRampPage(ManualLimits& limits, const DeviceState& state)
    : dc(limits.dcRamp), limits_(limits), state_(state)
{
}

// Built anew for each use, so a changed ratio or calibration takes effect without any refresh
// call.
RampScales ManualRampPage::scales() const
{
    return rampScalesOf(state_, limits_.ratio[0], limits_.ratio[1]);
}

QString ManualRampPage::fieldText(int group, int tag) const
{
    const int ch = tag % 2;
    // Group 3 means DC and has to be sorted out first: as an AC group it would index from 24, past
    // the three groups of eight.
    if (group == 3)
        return ManualLimits::formatValue(dc[tag], 2 + ch);
    const double v = ac[ManualRamp::index(ManualRamp::Group(group), tag)];
    switch (group) {
    case ManualRamp::Amplitude:
        return ManualLimits::formatValue(v, 2 + ch);
    case ManualRamp::Phase:
        return FormatFixed(v * 180.0 / Pi, 5, 2);
    default:
        return FormatFixed(v, 6, 2);
    }
}

void ManualRampPage::acceptAc(int group, int tag, const QString& typed)
{
    double value = 0.0;
    // Text that is not a number leaves the stored value as it was, and fieldText still gives the
    // last accepted one.
    if (!ReadNumber(typed, &value))
        return;
    const int ch = tag % 2;
    // The limits are on the primary side: a maximum of 300 with ratio 2 accepts up to 600.
    ac[ManualRamp::index(ManualRamp::Group(group), tag)] =
        ManualRamp::limitAc(ManualRamp::Group(group), tag, value, double(limits_.acMax[ch]) * limits_.ratio[ch],
                            double(state_.FullScale[ch]) * limits_.ratio[ch], state_.MaxFrequency);
}

void ManualRampPage::acceptDc(int tag, const QString& typed)
{
    double value = 0.0;
    if (!ReadNumber(typed, &value))
        return;
    const int ch = tag % 2;
    // The fastest rate depends on the present scales, so the same text may be stored as a lower
    // rate after a calibration change.
    dc[tag] = ManualRamp::limitDc(tag, value, limits_.dcMax[ch], state_.FullScale[ch], maxDcRampRate(ch, scales()),
                                  2 + ch);
}

void ManualRampPage::holdToLimits()
{
    ManualRamp::holdToLimits(ac, dc, limits_.acMax, limits_.dcMax, scales());
}

std::vector<uint8_t> ManualRampPage::startCommand(bool dcChosen)
{
    // The tables are needed only while the command is built and are dropped on return. An empty
    // result means that a DC rate could not be expressed.
    TAcRampTable acTable;
    TDcRampTable dcTable;
    return ManualRamp::startCommand(dcChosen, ac, dc, limits_.dcMax, scales(), acTable, dcTable);
}

// t is the time since the ramp started. False means that no ramp is running and no value was
// touched, so there is nothing to redraw.
bool ManualRampPage::step(uint8_t generation, double t)
{
    if (generation == genDcRamp)
        ManualRamp::stepDc(dc, t);
    else if (generation == genAcRamp)
        ManualRamp::stepAc(ac, t);
    else
        return false;
    return true;
}

bool ManualRampPage::showProgress(uint8_t generation, const TOutputSnapshot& snapshot)
{
    // The generation state decides which part of the snapshot is decoded; the values of the other
    // kind keep their last state.
    if (generation == genDcRamp)
        ManualRamp::currentFromSnapshotDc(dc, snapshot.Dc, scales());
    else if (generation == genAcRamp)
        ManualRamp::currentFromSnapshotAc(ac, snapshot.Ac, scales());
    else
        return false;
    return true;
}

void ManualRampPage::channelsDone(uint8_t now, uint8_t before)
{
    ManualRamp::channelsDone(ac, dc, now, before);
}

void ManualRampPage::followMains(double hz)
{
    // Tags 0 to 3 are start and end of both channels. With the two equal the shown frequency
    // stands still during a ramp, whatever its rate.
    for (int tag = 0; tag < 4; ++tag)
        ac[ManualRamp::index(ManualRamp::Frequency, tag)] = hz;
}

VectorPicture ManualRampPage::vectorPicture(int kind, int side, const QColor colors[2]) const
{
    // Kinds 0 to 3 select start, end, rate and current through tags 0, 2, 4 and 6; clamping keeps
    // the index inside the group.
    const int tag = std::clamp(kind, 0, 3) * 2;
    const VectorDiagramMath math(side);
    VectorPicture picture;
    for (int ch = 0; ch < 2; ++ch) {
        const double a = ac[ManualRamp::index(ManualRamp::Amplitude, tag + ch)];
        const double phi = ac[ManualRamp::index(ManualRamp::Phase, tag + ch)];
        const double top = double(limits_.acMax[ch]) * limits_.ratio[ch];
        // The vector's length is relative to the channel's maximum: 150 of 300 reaches half the
        // radius. A maximum of 0 gives a vector of no length and not a division by zero.
        const double fraction = top > 0.0 ? a / top : 0.0;
        picture.end[ch] = math.pointAt(phi, fraction * math.radius());
        picture.phi[ch] = phi;
        picture.color[ch] = colors[ch];
    }
    return picture;
}

DcPicture ManualRampPage::dcPicture(int kind, const QColor colors[2]) const
{
    const int tag = std::clamp(kind, 0, 3) * 2;
    DcPicture picture;
    for (int ch = 0; ch < 2; ++ch) {
        picture.dcMax[ch] = limits_.dcMax[ch];
        picture.value[ch] = dc[tag + ch];
        picture.color[ch] = colors[ch];
    }
    return picture;
}

void ManualRampPage::store(ManualSetup& s) const
{
    // Only the six entered values of each group are saved; the current ones at 6 and 7 belong to a
    // run. Phases are passed on in radians.
    for (int j = 0; j < 6; ++j) {
        s.ramp.dc[j] = dc[j];
        s.ramp.ac[j] = ac[ManualRamp::index(ManualRamp::Amplitude, j)];
        s.ramp.phase[j] = ac[ManualRamp::index(ManualRamp::Phase, j)];
        s.ramp.frequency[j] = ac[ManualRamp::index(ManualRamp::Frequency, j)];
    }
}

void ManualRampPage::load(const ManualSetup& s)
{
    // Values are taken over as they are; holdToLimits afterwards brings amplitudes and DC values
    // within the maxima. The current values remain those of the last run until the next start.
    for (int j = 0; j < 6; ++j) {
        dc[j] = s.ramp.dc[j];
        ac[ManualRamp::index(ManualRamp::Amplitude, j)] = s.ramp.ac[j];
        ac[ManualRamp::index(ManualRamp::Phase, j)] = s.ramp.phase[j];
        ac[ManualRamp::index(ManualRamp::Frequency, j)] = s.ramp.frequency[j];
    }
}
