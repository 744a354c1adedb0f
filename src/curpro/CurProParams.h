#pragma once

#include <QString>

#include <optional>
#include <vector>

// The parameters of the current-protection module, named as its setup file
// names them. AC_Umax and AC_Imax are single precision as the file keeps them.
struct CurProParams {
    float AC_Umax = 300;
    float AC_Imax = 40;
    double kU = 1;
    double kI = 1;
    double Pause = 1;
    double phi = 0; // rad; shown in degrees
    double U = 0;
    double Istart = 0;
    double f = 50;
    double Tstart = 0;
    double Idelta = 0.1;
    double ErPct0 = 5;
    double ErPct1 = 5;
    double ErAbs0 = 0;
    double ErAbs1 = 0;
    double Tmax = 200;
    double Imax = 10;
    double Imin = 1.04;

    // The largest current the module can give on its primary side.
    double currentLimit() const { return kI * AC_Imax; }
};

// The test set's limits the window follows.
struct CurProDeviceLimits {
    double fullScaleU = 300;
    double fullScaleI = 40;
    double maxFrequency = 1000;
};

// One numeric field of the window and its rules.
struct CurProField {
    const char* name;       // LabeledEditU...
    double CurProParams::*member; // nullptr for the two float maxima
    int decimals;
    // The field asks the window to re-establish the device limits after a change.
    bool appliesLimits = false;
};

// The eighteen fields, in the window's order.
const std::vector<CurProField>& curProFields();
const CurProField* curProField(const QString& name);

// What a field does with a parsed value: the value to store and show, or
// nothing when the field refuses it (the stored value is shown again) or
// when it equals the stored maximum (nothing runs).
struct CurProFieldResult {
    bool store = false;     // false: write the stored value back unchanged
    bool applyLimits = false;
};

// Limits value as the field takes it on Enter (enter) or on leaving, stores
// it into params and says what follows. The angle is typed in degrees.
CurProFieldResult acceptCurProField(const CurProField& field, double value, bool enter, CurProParams& params,
                                    const CurProDeviceLimits& device);

// The value a field shows for its member (the angle in degrees).
double curProFieldValue(const CurProField& field, const CurProParams& params);

// Degrees to radians reduced by whole turns into (-2 pi, 2 pi), keeping the sign.
double reduceAngle(double degrees);

// The maxima within the test set's full scale, then the voltage and the
// currents within the maxima times their ratios.
void applyCurProDeviceLimits(CurProParams& params, const CurProDeviceLimits& device);
