#pragma once

#include <array>
#include <vector>

// One confirmed transition of a time-relay input: its state after the
// transition (true: active) and the device time of its last change, in
// seconds from the start of the output.
struct DInRezult {
    bool State = false;
    double Time = 0.0;
};

// The confirmed transitions of inputs 1 to 4, each in order of confirmation.
using DInResultLists = std::array<std::vector<DInRezult>, 4>;
