#pragma once

#include "waveforms/CurveSource.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class TRegimesList;

// One input change recorded while a complex-mode program played: the input
// (0 = DIn1) and its time since the program started, s.
struct DIn_Time {
    int32_t Index = 0;
    double Time = 0.0;
};

// What the replay needs of a regime: its duration (s, 4 decimals) and the
// inputs that end it.
struct ReplayRegime {
    double Duration = 0.0;
    uint8_t StopMask = 0;
};

// The part of the program a regime played: from Start to End, s.
struct RegimeSpan {
    int Regime = 0;
    double Start = 0.0;
    double End = 0.0;
};

// The program as it played against the recorded changes, taking every event
// off the queue. A regime ends at its own duration or at the first change,
// strictly inside it, of an input in its stop mask; the next starts there.
// The regime that played when the run ended (generationTime, the test set's
// count) is cut there, and the later ones did not play.
std::vector<RegimeSpan> replayProgram(const std::vector<ReplayRegime>& regimes, std::deque<DIn_Time>& events,
                                      double generationTime);

// The replay's regimes of a list.
std::vector<ReplayRegime> replayRegimes(const TRegimesList& list);

// A result curve of channel 0 (U) or 1 (I): each span's preview points
// before its length (rounded to 4 decimals), at span start + tick.
std::shared_ptr<const CurveSource> resultCurve(const TRegimesList& list, const std::vector<RegimeSpan>& spans,
                                               double tick, int channel);
