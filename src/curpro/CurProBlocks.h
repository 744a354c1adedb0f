#pragma once

#include "common/OutputRecords.h"
#include "curpro/CurProEnvelope.h"
#include "curpro/CurProParams.h"

#include <cstdint>
#include <optional>
#include <vector>

// What the run's codes are made against: the test set's full scales, the
// calibration's amplitude coefficients and its time factor.
struct CurProScales {
    double fullScale[2] = {300, 40};
    double coef[2] = {1, 1};
    double timeFactor = 1;
};
CurProScales currentCurProScales();

// The three output blocks of a point. The current's phase word is always 0,
// so phi is the angle by which the voltage leads the current. Every
// amplitude code saturates at full scale.
// Pre-fault: U and Istart, the voltage at phi.
TOutputBlock preFaultBlock(const CurProParams& p, const CurProScales& s);
// Fault at test current I: U and I; the voltage's phase word only without a
// pre-fault state, since the switch from the pre-fault state is an update
// whose phase words are added to the running phases.
TOutputBlock faultBlock(const CurProParams& p, double current, const CurProScales& s);
// Pause: both amplitudes 0, the frequencies kept.
TOutputBlock pauseBlock(const CurProParams& p, const CurProScales& s);

// The trip time from the fault's start to the input's change on the test
// set's clock; the tick difference is unsigned, so a clock that wrapped
// during the fault still gives the elapsed ticks.
double tripSeconds(uint32_t inputTick, uint32_t faultStartTick, double timeFactor);
// Inside the band, its limits included.
bool insideBand(double seconds, const CurProTestPoint& point);

// A timer interval in ms for a time in seconds: 1000 ms for 0, never below
// 1 ms otherwise (a timer of 0 ms never fires, which would hang the run).
uint32_t runIntervalMs(double seconds);

// A level a start would ask of the test set beyond what it can give
// (its full scale times the ratio): a code would only saturate there, so the
// point would run at a current it does not state.
struct CurProExcess {
    bool voltage = false; // else the current
    double value = 0;     // what was asked, primary side
    double limit = 0;     // what the test set gives, primary side
};
std::optional<CurProExcess> levelBeyondTestSet(const CurProParams& p, const std::vector<CurProTestPoint>& points,
                                               const CurProScales& s);
