#pragma once

#include "relays/PowerRelayFields.h"
#include "common/OutputRecords.h"
#include "common/RampTables.h"

#include <QString>

#include <cstdint>
#include <vector>

// The power-direction run's results without a window: the output in force at
// a contact change read back, each step's grid texts with their deviations
// from the settings, the operating zone, and the texts of a step in which
// the relay did not react.

// U, I relay-side (V, A); phases in radians in [0, 2π), the calibration correction taken off.
struct PowerReading {
    double U = 0, I = 0, PhaseU = 0, PhaseI = 0;
};
PowerReading readPowerSnapshot(const TOutputBlock& block, const RampScales& scales);

// What a run carries from step to step (cleared by Start; PhiMch := Phi there).
struct PowerRunResults {
    double Phi1 = 0;   // first zone boundary (rad, reduced), step 2
    double PhiMch = 0; // working maximum-sensitivity angle; the zone centre after step 3
    double UsrMeas = 0, IsrMeas = 0, USsrMeas = 0, ISsrMeas = 0, SsrMeas = 0;
};

struct PowerGridRow {
    QString name, value;
};
struct PowerStepOutcome {
    bool writeCell = true;          // false: a timed step whose action was not yet confirmed writes nothing
    QString cell;                   // column 1 of the step's row
    std::vector<PowerGridRow> rows; // rows appended after it, in order
};

// The step's evaluation at the first change of the watched input.
// timedStepStart / inputTick: device ticks (100 µs) for steps 10-12; kvzCaption: the label of LabeledEditKvz.
PowerStepOutcome evaluatePowerStep(int step, const PowerReading& reading, const PowerRelaySettings& settings,
                                   PowerRunResults& results, uint32_t timedStepStart, uint32_t inputTick,
                                   double timeFactor, const QString& kvzCaption);

// The zone of step 3 from the two boundaries (rad). The boundaries are taken
// within one turn; the deviations are those the rows show: the width's from
// the nearer limit it lies outside, the centre's from Phi within half a turn.
struct PowerZone {
    double width, centre, widthDeviation, centreDeviation;
};
PowerZone powerZone(double phi1, double phi2, const PowerRelaySettings& settings);

// OnNoOperation: the text for the last row and the step index after pairing
// (steps 2/3 -> 3, 4/5 -> 5, 6/7 -> 7, 8/9 -> 9, others unchanged).
struct PowerNoOperation {
    QString text;
    int stepIndex;
};
PowerNoOperation powerNoOperation(int step);

// The angle between the voltage and the current of a reading, within one
// turn [0, 2π): each phase is read within a turn of its own, so their plain
// difference may lie a turn below.
double powerAngle(const PowerReading& reading);
