/*
 * Keeps the edge flags of the eight outputs in step with their two times as each is stored, and
 * copies times and flags into a TDiscreteConfig that encodes the program.
 */
#include "relays/TimeRelayOutputs.h"

#include "device/DiscreteCommands.h"

#include <algorithm>

namespace TimeRelayOutputs {

namespace {

int slot(int output)
{
    // An index outside 0 to 7 lands on the nearer end, so 9 edits output 7 and not memory past the
    // arrays.
    return std::clamp(output, 0, 7);
}

} // namespace

void delayStored(RelayModuleSettings& s, int output)
{
    const int i = slot(output);
    s.OutputEdge1[i] = s.OutputDelay[i] != 0.0 ? true : s.OutputEdge2[i];
}

void lengthStored(RelayModuleSettings& s, int output)
{
    const int i = slot(output);
    // Settled before the first edge, which copies it while the delay is 0: a length of 0 then
    // turns both off.
    s.OutputEdge2[i] = s.OutputLength[i] != 0.0;
    if (s.OutputDelay[i] == 0.0)
        s.OutputEdge1[i] = s.OutputEdge2[i];
}

bool edgesFollow(bool enter, double before, double after)
{
    return enter || before != after;
}

TDOutProgram program(const RelayModuleSettings& s, double timeFactor)
{
    // The program frames' configuration carries exactly these four arrays;
    // its encoder does the ticks.
    TDiscreteConfig config;
    for (int i = 0; i < DiscreteChannels; ++i) {
        config.DOutDelay[size_t(i)] = s.OutputDelay[i];
        config.DOutDuration[size_t(i)] = s.OutputLength[i];
        config.DOutEdge1Enabled[size_t(i)] = s.OutputEdge1[i];
        config.DOutEdge2Enabled[size_t(i)] = s.OutputEdge2[i];
    }
    return config.program(timeFactor);
}

} // namespace TimeRelayOutputs
