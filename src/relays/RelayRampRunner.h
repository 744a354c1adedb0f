#pragma once

#include "relays/RelayRamp.h"

#include <cstdint>
#include <functional>

class RelayModuleTemplate;

// The window side of a stepped ramp, alike in the delayed, hold and
// bistable relay windows: the ticks of the window's TimerTest, the test
// set's echoes of the output, the switching of the watched input. The
// module says how a level goes into its output block, whether levels go out
// as absolute sets, and which tick comes next (its sequencer knows whether
// a ramp runs).
class RelayRampRunner {
public:
    struct Config {
        // The level of the ramp in progress into the module's output block.
        std::function<void(double level)> putLevel;
        // While a drop-back time returns the output between levels, every
        // level and return goes out as an absolute set (the delayed relay);
        // otherwise each goes out as an update.
        bool setsWithDropBack = false;
    };

    RelayRampRunner(RelayModuleTemplate& window, Config config);

    // TimerTest at the ramp's dwell; the first level goes out at once,
    // without waiting one dwell.
    void start(uint32_t intervalMs);
    // One tick of the ramp: the next level or the return sent, or the ramp
    // ended (not operated: the output stops).
    void carryOut(const RelayRamp::Tick& tick);
    // The test set confirmed an output change: a pause runs from here, or
    // the step's time does (only the first change of the watched input
    // after it counts), or the run was over.
    void onEcho(RelayRamp::Echo echo);
    // The watched input switched during a ramp: the ramp stops, its
    // progress full. Gives the input's first-change tick.
    uint32_t stopAtSwitching();

private:
    RelayModuleTemplate& window_;
    Config config_;
};
