// COMTRADE recordings come from many recorders and converters, so the reader
// must take any configuration with any data file without crashing, keep
// within its value bound, and hand the chart series whose keys ascend and
// whose ranges hold their values. One input is both files: the
// configuration, a NUL byte, then the data file; without a NUL there is no
// data file.

#include "FuzzCheck.h"

#include "waveforms/ComtradeReader.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using Outcome = ComtradeRecording::Outcome;

void checkSeries(const RecordedSeries& s)
{
    double lo = 0, hi = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        CHECK(std::isfinite(s.key(i)));
        if (i > 0)
            CHECK(s.key(i - 1) <= s.key(i));
        CHECK(s.lowerBound(s.key(i)) <= i);
        s.valueRange(i, i + 1, lo, hi);
        CHECK((lo == s.value(i) && hi == s.value(i)) || (std::isnan(lo) && std::isnan(s.value(i))));
    }
    if (s.size() > 0) {
        s.valueRange(0, s.size(), lo, hi);
        for (size_t i = 0; i < s.size(); ++i)
            CHECK(std::isnan(s.value(i)) || (lo <= s.value(i) && s.value(i) <= hi));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024 * 1024)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(bytes, '\0', size);
    const size_t cfgSize = nul ? size_t(static_cast<const char*>(nul) - bytes) : size;
    const QByteArray configuration(bytes, qsizetype(cfgSize));
    const QByteArray dataFile = nul ? QByteArray(bytes + cfgSize + 1, qsizetype(size - cfgSize - 1)) : QByteArray();
    const ComtradeRecording r = readComtradeBytes(configuration, nul ? &dataFile : nullptr, QStringLiteral("rec.dat"));

    CHECK(r.outcome != Outcome::NoConfiguration);
    if (r.outcome == Outcome::Refused) {
        CHECK(!r.message.isEmpty());
        CHECK(r.series.empty() && r.channels.empty());
        return 0;
    }
    CHECK(r.message.isEmpty());
    if (r.outcome != Outcome::Read && r.outcome != Outcome::Stopped)
        CHECK(r.series.empty());
    if (!nul)
        CHECK(r.series.empty());
    size_t values = 0;
    for (const auto& s : r.series) {
        values += s->size();
        checkSeries(*s);
    }
    CHECK(values <= MaxRecordingValues);
    for (const TChannel& c : r.channels)
        CHECK(std::isfinite(c.Multiplier) && std::isfinite(c.Offset) && std::isfinite(c.Skew));
    return 0;
}
