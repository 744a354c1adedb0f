#pragma once

#include "common/OutputRecords.h"
#include "common/RampTables.h"
#include "manual/VectorDiagram.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

class ManualLimits;
struct DeviceState;
struct ManualSetup;

// The ramp page of manual control ("Автоматическое изменение") without its
// widgets: the values of its fields, what a typed value becomes, the start
// command, the current values shown while the test set ramps, and the
// diagram's pictures. Values by group and Tag as ManualRamp indexes them;
// the DC values are the ones the limits keep for the DC ramp fields.
class ManualRampPage {
public:
    ManualRampPage(ManualLimits& limits, const DeviceState& state);

    double ac[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 50, 50, 50, 0, 0, 0, 0};
    double (&dc)[8];

    // The scales of the test set and the ratios now in force.
    RampScales scales() const;

    // A field's text; group 0..2 the AC amplitudes, phases and frequencies,
    // 3 the DC levels.
    QString fieldText(int group, int tag) const;
    // A typed value taken (Enter or leaving the field), limited as the field
    // limits it; a text that does not parse leaves the value.
    void acceptAc(int group, int tag, const QString& typed);
    void acceptDc(int tag, const QString& typed);
    // Every start, end and rate within the limits now in force.
    void holdToLimits();

    // The start of the chosen kind (see ManualRamp::startCommand); empty or
    // moving nothing when there is nothing to send.
    std::vector<uint8_t> startCommand(bool dcChosen);
    // The current values while the test set ramps: after t seconds, from a
    // snapshot of the output, at the end of the channels done. False when
    // the generation is no ramp and nothing changed.
    bool step(uint8_t generation, double t);
    bool showProgress(uint8_t generation, const TOutputSnapshot& snapshot);
    void channelsDone(uint8_t now, uint8_t before);
    // The test set follows the mains: the AC start and end frequencies take
    // its frequency.
    void followMains(double hz);

    // One set of values on the diagram: kind 0 start, 1 end, 2 rate, 3
    // current.
    VectorPicture vectorPicture(int kind, int side, const QColor colors[2]) const;
    DcPicture dcPicture(int kind, const QColor colors[2]) const;

    // The values as a setup file holds them (the tab is the window's), and back.
    void store(ManualSetup& setup) const;
    void load(const ManualSetup& setup);

private:
    ManualLimits& limits_;
    const DeviceState& state_;
};
