#pragma once

#include <cstdint>

// The stepped ramp the delayed, hold and bistable relays put out: from its
// first level by a step towards its last, one level per dwell, each level
// held until the relay switches or the dwell ends. With a drop-back time
// (Tсбр) the output goes back to the ramp's first level between two levels.
namespace RelayRamp {

// A pause or dwell in timer milliseconds: the fraction dropped, and 1000
// for 0 (or for anything that would give a timer that never fires).
uint32_t intervalMs(double seconds);
// Number of ramp levels, round(|end - start| / step + 1) with halves away
// from zero; 0 when the ramp cannot run (no range, no step).
int levelCount(double start, double end, double step);
// Level p of a ramp that runs from the start towards the end (s 0) or from
// the end back towards the start (s 1), never beyond where it runs to.
double rampLevel(int s, int p, double start, double end, double step);

// One ramp as a stage runs it.
struct Ramp {
    double start = 0.0;
    double end = 0.0;
    double step = 0.0;
    int direction = 0;     // 0 from the start, 1 from the end back (drop-out, release)
    double dwell = 1.0;    // s per level
    double dropBack = 0.0; // Tсбр, s; 0: no return between levels

    int levels() const { return levelCount(start, end, step); }
    // The level the ramp begins with and returns to between levels.
    double firstLevel() const { return direction == 1 ? end : start; }
};

// What one tick of the ramp's timer does.
struct Tick {
    enum Kind {
        Idle,        // not in a ramp: nothing
        NotOperated, // every level held without a switching
        Done,        // the ramp already ended: only the timer off
        Return,      // back to the ramp's first level (Tсбр)
        Level,       // the next level of the ramp
    } kind = Idle;
    double level = 0.0;
    uint32_t intervalMs = 0; // 0: the interval stays
    bool set = false;        // with a drop-back time every level is a new absolute one
    int position = 0;        // the position afterwards (levels put out)
};

// What the test set's confirmation of an output change means to a run.
enum class Echo {
    None,        // nothing awaited
    ArmPause,    // the pause before the next step runs from here
    StepStarted, // a ramp level stands: times count from here
    Beep,        // the run was over
};

// The tick at position p of m levels. timerRunning: the tick came from the
// running timer (not a late one after it stopped); returning: the last
// level was confirmed, so with a drop-back time the output goes back now.
Tick tickAt(const Ramp& ramp, int p, int m, bool timerRunning, bool returning);

} // namespace RelayRamp
