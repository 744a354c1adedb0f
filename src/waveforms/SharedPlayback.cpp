#include "waveforms/SharedPlayback.h"

#include "common/BuildProgress.h"

#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace {

// Everything a span is made from. The reals are compared by their bits, so
// a NaN setting finds its own span.
struct SpanKey {
    QByteArray recording;
    int channel = 0;
    uint64_t scale = 0, skew = 0, limit = 0, tick = 0;
    int steps = 0;
    size_t points = 0;

    bool operator<(const SpanKey& o) const
    {
        return std::tie(recording, channel, scale, skew, limit, tick, steps, points)
               < std::tie(o.recording, o.channel, o.scale, o.skew, o.limit, o.tick, o.steps, o.points);
    }
};

SpanKey keyOf(const QByteArray& recording, int channel, const PlaybackSettings& s)
{
    return {recording,
            channel,
            std::bit_cast<uint64_t>(s.scale),
            std::bit_cast<uint64_t>(s.skew),
            std::bit_cast<uint64_t>(s.limit),
            std::bit_cast<uint64_t>(s.tick),
            int(s.steps),
            s.points};
}

struct Cache {
    std::mutex lock;
    std::condition_variable made;
    std::map<SpanKey, std::weak_ptr<const PlayedSpan>> spans;
    std::set<SpanKey> underWay;
};

Cache& cache()
{
    // Never destroyed: a build thread nobody waits for may still be making
    // a span when the program ends and its statics go.
    static Cache* c = new Cache;
    return *c;
}

std::shared_ptr<const PlayedSpan> made(const CurveSource& recorded, const PlaybackSettings& settings,
                                       BuildProgress* progress)
{
    PlaybackBuild build = buildPlaybackSeries(recorded, settings, progress);
    return std::make_shared<const PlayedSpan>(PlayedSpan{std::move(build.series), std::move(build.error)});
}

} // namespace

std::shared_ptr<const PlayedSpan> sharedPlayback(const QByteArray& recordingKey, int channel,
                                                 const CurveSource& recorded, const PlaybackSettings& settings,
                                                 BuildProgress* progress)
{
    throwIfCancelled(progress);
    if (recordingKey.isEmpty())
        return made(recorded, settings, progress);
    const SpanKey key = keyOf(recordingKey, channel, settings);
    Cache& c = cache();
    std::unique_lock<std::mutex> hold(c.lock);
    for (;;) {
        // Spans nobody holds any more are let go of as the cache is looked at.
        for (auto it = c.spans.begin(); it != c.spans.end();)
            it = it->second.expired() ? c.spans.erase(it) : std::next(it);
        if (const auto found = c.spans.find(key); found != c.spans.end())
            if (std::shared_ptr<const PlayedSpan> span = found->second.lock())
                return span;
        if (!c.underWay.contains(key))
            break;
        // Another build is making it: this one waits, as long as it is wanted.
        c.made.wait_for(hold, std::chrono::milliseconds(20));
        throwIfCancelled(progress);
    }
    c.underWay.insert(key);
    hold.unlock();
    std::shared_ptr<const PlayedSpan> span;
    try {
        span = made(recorded, settings, progress);
    } catch (...) {
        // Cancelled: the next one waiting makes it.
        hold.lock();
        c.underWay.erase(key);
        c.made.notify_all();
        throw;
    }
    hold.lock();
    c.underWay.erase(key);
    c.spans[key] = span;
    c.made.notify_all();
    return span;
}

size_t sharedPlaybackCount()
{
    Cache& c = cache();
    const std::lock_guard<std::mutex> hold(c.lock);
    size_t n = 0;
    for (const auto& [key, span] : c.spans)
        n += span.expired() ? 0 : 1;
    return n;
}
