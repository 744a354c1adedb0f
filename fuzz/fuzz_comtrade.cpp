// COMTRADE recordings come from many recorders and converters, so the reader
// must take any configuration with any data file without crashing, keep
// within a bound of its data file's size, and hand the chart series whose
// keys ascend, whose ranges hold their values, and whose first ASCII record
// plays bit for bit as its fields read (however the columns hold them:
// bits, integers, decimals over a power of ten, floats). One input is both
// files: the
// configuration, a NUL byte, then the data file; without a NUL there is no
// data file. An input that begins with "---" is a 2013 single (.cff) file.

#include "FuzzCheck.h"

#include "waveforms/ComtradeReader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using Outcome = ComtradeRecording::Outcome;

// The points checked of a series: its ends and some 60 spread between, so a
// large input costs about what a small one does.
void checkSeries(const RecordedSeries& s)
{
    const size_t n = s.size();
    if (n == 0)
        return;
    const size_t stride = std::max<size_t>(1, n / 60);
    double all = 0, allHi = 0;
    s.valueRange(0, n, all, allHi);
    const auto check = [&s, all, allHi](size_t i) {
        double lo = 0, hi = 0;
        CHECK(std::isfinite(s.key(i)));
        if (i > 0)
            CHECK(s.key(i - 1) <= s.key(i));
        CHECK(s.lowerBound(s.key(i)) <= i);
        s.valueRange(i, i + 1, lo, hi);
        CHECK((lo == s.value(i) && hi == s.value(i)) || (std::isnan(lo) && std::isnan(s.value(i))));
        CHECK(std::isnan(s.value(i)) || (all <= s.value(i) && s.value(i) <= allHi));
        if (i > 0) {
            // A span across an envelope block holds its ends too.
            const size_t from = i - std::min<size_t>(i, 100);
            s.valueRange(from, i + 1, lo, hi);
            for (size_t k : {from, i})
                CHECK(std::isnan(s.value(k)) || (lo <= s.value(k) && s.value(k) <= hi));
        }
    };
    for (size_t i = 0; i < n; i += stride)
        check(i);
    check(n - 1);
}

// The first record of an ASCII data file, where the read kept one: each
// field that is no missing sample plays bit for bit as from_chars reads
// it (a plus sign before it allowed), a x value + b for an analog channel.
void checkFirstAsciiRecord(const ComtradeRecording& r, const QByteArray& data, bool ninesMissing)
{
    const char* p = data.constData();
    const char* end = p + data.size();
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // The first line that is not blank: the first record.
    for (;;) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r' && *lineEnd != '\x1a')
            ++lineEnd;
        if (!std::all_of(p, lineEnd, blank)) {
            end = lineEnd;
            break;
        }
        if (lineEnd == end || *lineEnd == '\x1a')
            return;
        p = lineEnd + 1;
    }
    std::vector<std::pair<const char*, const char*>> fields;
    for (const char* f = p;;) {
        const char* comma = std::find(f, end, ',');
        fields.emplace_back(f, comma);
        if (comma == end)
            break;
        f = comma + 1;
    }
    for (size_t s = 0; s < r.series.size() && s + 2 < fields.size(); ++s) {
        auto [from, to] = fields[s + 2];
        while (from < to && blank(*from))
            ++from;
        while (to > from && blank(to[-1]))
            --to;
        if (from == to)
            continue; // missing
        if (*from == '+' && from + 1 < to && from[1] != '-')
            ++from;
        double v = 0.0;
        const auto [last, error] = std::from_chars(from, to, v);
        CHECK(error == std::errc() && last == to);
        const bool analog = s < r.channels.size() && r.channels[s].Kind == 0;
        if (analog && ninesMissing && v == 99999.0)
            continue;
        const double expected = analog ? r.channels[s].Multiplier * v + r.channels[s].Offset : v;
        CHECK(std::bit_cast<uint64_t>(r.series[s]->value(0)) == std::bit_cast<uint64_t>(expected));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024 * 1024)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    QByteArray configuration;
    QByteArray dataFile;
    bool hasData = false;
    if (size >= 3 && std::memcmp(bytes, "---", 3) == 0) {
        const CffSections sections = splitCff(QByteArrayView(bytes, qsizetype(size)));
        CHECK(sections.dataOffset >= 0 && sections.dataSize >= 0
              && sections.dataOffset + sections.dataSize <= qsizetype(size));
        configuration = sections.configuration;
        hasData = sections.hasData;
        if (hasData)
            dataFile = QByteArray(bytes + sections.dataOffset, sections.dataSize);
    } else {
        const void* nul = std::memchr(bytes, '\0', size);
        const size_t cfgSize = nul ? size_t(static_cast<const char*>(nul) - bytes) : size;
        configuration = QByteArray(bytes, qsizetype(cfgSize));
        hasData = nul != nullptr;
        if (hasData)
            dataFile = QByteArray(bytes + cfgSize + 1, qsizetype(size - cfgSize - 1));
    }
    const ComtradeRecording r =
        readComtradeBytes(configuration, hasData ? &dataFile : nullptr, QStringLiteral("rec.dat"));

    CHECK(r.outcome != Outcome::NoConfiguration);
    CHECK(r.stoppedLine == 0 || r.outcome == Outcome::Stopped);
    // A field that stopped the read is named with its line, and told.
    CHECK(r.stoppedValue.isEmpty() || (r.stoppedLine > 0 && comtradeDataWarning(r).contains(r.stoppedValue)));
    if (r.outcome == Outcome::Refused) {
        CHECK(!r.message.isEmpty());
        CHECK(r.series.empty());
        return 0;
    }
    CHECK(r.message.isEmpty());
    if (r.outcome != Outcome::Read && r.outcome != Outcome::Stopped)
        CHECK(r.series.empty());
    if (!hasData)
        CHECK(r.series.empty());
    size_t values = 0;
    const bool ascii = r.fileTypeLine && r.fileTypeLine->toUpper().contains(QStringLiteral("ASCII"));
    // A sample is a whole record: an ASCII one has every field of its
    // series, each after a comma (a blank field is a missing sample; a
    // record with fewer fields ends the data there); a BINARY one takes at
    // least its number and stamp.
    const size_t commas = size_t(std::count(dataFile.begin(), dataFile.end(), ','));
    if (ascii)
        CHECK(r.samples * (r.series.size() + 1) <= commas);
    else
        CHECK(r.samples <= size_t(dataFile.size()) / 8);
    for (const auto& s : r.series) {
        values += s->size();
        checkSeries(*s);
    }
    CHECK(r.missingSamples <= values);
    // Never more than the count and the one sample recorders write past it;
    // records left past the count leave exactly the count read.
    for (const auto& s : r.series)
        CHECK(s->size() == r.samples || s->size() == 0);
    if (r.countedSamples > 0)
        CHECK(r.samples <= r.countedSamples + 1);
    if (r.recordsBeyond > 0)
        CHECK(r.samples == r.countedSamples && r.recordsBeyond >= 2);
    // An ASCII recording takes at most eight times its file: each value
    // at most 8 bytes, and a comma of the file at least.
    if (ascii) {
        size_t bits = 0;
        for (const auto& s : r.series)
            bits += s->size() * s->valueBits();
        CHECK(bits / 8 <= 8 * size_t(dataFile.size()));
    }
    if (ascii && r.samples > 0) {
        // From the 1999 revision on (the leading digits of the first line's
        // third field) an analog 99999 is a missing sample.
        const QStringList lines = configurationLines(configuration);
        const QStringList first = lines.isEmpty() ? QStringList() : lines[0].split(u',');
        const QString year = first.size() >= 3 ? first[2].trimmed() : QString();
        qsizetype digits = year.startsWith(u'+') ? 1 : 0;
        while (digits < year.size() && digits < 9 && year[digits].isDigit())
            ++digits;
        checkFirstAsciiRecord(r, dataFile, year.left(digits).toInt() >= 1999);
    }
    for (const TChannel& c : r.channels)
        CHECK(std::isfinite(c.Multiplier) && std::isfinite(c.Offset) && std::isfinite(c.Skew));
    return 0;
}
