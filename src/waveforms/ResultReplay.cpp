// The complex-mode program replayed against the input changes its run
// recorded: what each regime really played.

#include "waveforms/ResultReplay.h"

#include "common/OutputCodes.h"
#include "waveforms/ProgramCurve.h"
#include "waveforms/Regime.h"

#include <algorithm>

std::vector<RegimeSpan> replayProgram(const std::vector<ReplayRegime>& regimes, std::deque<DIn_Time>& events,
                                      double generationTime)
{
    std::vector<RegimeSpan> spans;
    const int count = int(regimes.size());
    double t = 0.0;
    int i = 0;
    while (!events.empty()) {
        const DIn_Time event = events.front();
        events.pop_front();
        while (i < count) {
            const ReplayRegime& regime = regimes[size_t(i)];
            double end = t + regime.Duration;
            // Only a change strictly inside the regime, of an input it
            // watches, ends it early; one at a boundary ends neither side.
            const bool watched = event.Index >= 0 && event.Index < 8 && (regime.StopMask >> event.Index) & 1u;
            if (end > event.Time && t < event.Time && watched)
                end = event.Time;
            if (event.Time < end)
                break; // the event is used up; the regime plays on
            spans.push_back({i, t, end});
            t = end;
            ++i;
        }
    }
    // The rest as far as the run went: the regime playing at its end is cut
    // there, and later ones get nothing.
    for (; i < count; ++i) {
        const double end = std::min(t + regimes[size_t(i)].Duration, generationTime);
        spans.push_back({i, t, end});
        t = end;
    }
    return spans;
}

std::vector<ReplayRegime> replayRegimes(const TRegimesList& list)
{
    std::vector<ReplayRegime> out;
    out.reserve(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        out.push_back({list.GetTime(i), list.RegimeAt(i)->StopMask});
    return out;
}

std::shared_ptr<const CurveSource> resultCurve(const TRegimesList& list, const std::vector<RegimeSpan>& spans,
                                               double tick, int channel)
{
    std::vector<ProgramCurve::Part> parts;
    parts.reserve(spans.size());
    for (const RegimeSpan& span : spans) {
        const TRegime* regime = list.RegimeAt(span.Regime);
        if (!regime)
            continue;
        const std::shared_ptr<const CurveSource>& preview = channel == 0 ? regime->PreviewU : regime->PreviewI;
        const double length = double(roundHalfAway((span.End - span.Start) * 10000.0)) / 10000.0;
        // The points before the length; a cut regime ends where it was cut.
        const size_t count = length > 0.0 ? preview->lowerBound(length) : 0;
        parts.push_back({preview, count, span.Start + tick});
    }
    return std::make_shared<const ProgramCurve>(std::move(parts));
}
