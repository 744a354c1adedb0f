// COMTRADE configuration and data files into channel records and series.
//
// The configuration is a few hundred lines at most and is read as text. The
// data file can be many megabytes and is worked on as bytes, without a string
// per line: an ASCII file is parsed in one pass straight into the channels'
// arrays; a BINARY file's values are read where they are, in its bytes, and
// one pass builds every channel's envelope.

#include "waveforms/ComtradeReader.h"

#include "common/CodePages.h"
#include "common/Numbers.h"
#include "waveforms/ComtradeTexts.h"
#include "waveforms/LargePages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------- series

RecordedSeries::RecordedSeries(std::shared_ptr<const std::vector<double>> times, double shift, std::vector<double> values)
    : RecordedSeries(std::move(times), shift, std::make_shared<const std::vector<double>>(std::move(values)))
{
}

RecordedSeries::RecordedSeries(std::shared_ptr<const std::vector<double>> times, double shift,
                               const std::shared_ptr<const std::vector<double>>& values)
    : RecordedSeries(std::move(times), shift, std::shared_ptr<const double>(values, values->data()), values->size())
{
}

RecordedSeries::RecordedSeries(std::shared_ptr<const std::vector<double>> times, double shift,
                               std::shared_ptr<const double> values, size_t count)
    : times_(std::move(times)), shift_(shift), doubles_(values.get()),
      // A series never has more points than there are record times.
      count_(doubles_ ? std::min(count, times_ ? times_->size() : size_t(0)) : 0),
      envelope_(CurveEnvelope::of({doubles_, count_}))
{
    keep_ = std::move(values);
}

RecordedSeries::RecordedSeries(std::shared_ptr<const std::vector<double>> times, double shift,
                               std::shared_ptr<const void> keep, const RecordWords& words, size_t count,
                               CurveEnvelope envelope)
    : times_(std::move(times)), shift_(shift), keep_(std::move(keep)), words_(words),
      count_(words.first && envelope.points() == count ? std::min(count, times_ ? times_->size() : size_t(0)) : 0),
      envelope_(std::move(envelope))
{
}

size_t RecordedSeries::size() const { return count_; }
double RecordedSeries::key(size_t i) const { return (*times_)[i] + shift_; }
double RecordedSeries::value(size_t i) const { return doubles_ ? doubles_[i] : words_.at(i); }

std::vector<double> RecordedSeries::values() const
{
    std::vector<double> v(count_);
    for (size_t i = 0; i < count_; ++i)
        v[i] = value(i);
    return v;
}

void RecordedSeries::points(size_t first, size_t last, double* keys, double* values) const
{
    const double* t = times_->data();
    for (size_t i = first; i < last; ++i) {
        keys[i - first] = t[i] + shift_;
        values[i - first] = value(i);
    }
}

size_t RecordedSeries::lowerBound(double k) const
{
    // The keys ascend (the record times increase), so a binary search over
    // the keys themselves, shift included, finds the first one at or past k.
    size_t lo = 0, hi = count_;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (key(mid) < k)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void RecordedSeries::valueRange(size_t first, size_t last, double& lo, double& hi) const
{
    last = std::min(last, count_);
    const auto fold = [this](size_t from, size_t to, MinMax& r) {
        for (size_t i = from; i < to; ++i)
            r.add(value(i));
    };
    envelope_.range(first, last, fold).report(lo, hi);
}

// ---------------------------------------------------------------- reading

namespace {

using Outcome = ComtradeRecording::Outcome;

// Not a record, a field: what stops a read in the middle.
struct Stop {};

ComtradeRecording refused(const QString& message)
{
    ComtradeRecording r;
    r.outcome = Outcome::Refused;
    r.message = message;
    return r;
}

// The configuration as lines: CR LF, LF and a lone CR each end a line, and a
// line end at the very end of the file does not start another line.
QStringList configurationLines(const QByteArray& bytes)
{
    const QString text = decodeFileText(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// An integer field: its leading digits, with their sign, after the blanks;
// 0 without any. Out-of-range values are held at the int32 limits.
int32_t leadingInteger(const QString& field)
{
    const QString t = field.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    int64_t v = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i)
        v = std::min<int64_t>(v * 10 + (t[i].unicode() - u'0'), int64_t(1) << 32);
    v = negative ? -v : v;
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A real field with "." as its decimal separator whatever the user's locale;
// 0 when it is not a (finite) number.
double realField(const QString& field)
{
    double v = 0.0;
    return ReadNumber(field, &v) ? v : 0.0;
}

// One channel line of the configuration. kind: 0 analog, 1 digital, -1 by the
// number of its fields (two or three make a digital line).
TChannel channelOf(const QString& line, int kind)
{
    QStringList f = line.split(u',');
    for (QString& field : f)
        field = field.trimmed();
    if (kind < 0)
        kind = f.size() <= 3 ? 1 : 0;
    TChannel c;
    c.Kind = kind;
    c.Number = leadingInteger(f[0]);
    if (kind == 1) {
        // n,y (1991 two-field), n,ch_id,y and n,ch_id,ph,ccbm,y: the state is last.
        if (f.size() >= 3)
            c.Id = f[1];
        double state = 0.0;
        c.NormalState = ReadNumber(f.back(), &state) && state != 0.0;
        return c;
    }
    // Fields beyond the tenth (primary, secondary, P/S of later revisions)
    // are not used; a short line repeats its last field.
    while (f.size() < 10)
        f.append(f.back());
    c.Id = f[1];
    c.Phase = f[2];
    c.Circuit = f[3];
    c.Units = f[4];
    c.Multiplier = realField(f[5]);
    c.Offset = realField(f[6]);
    c.Skew = realField(f[7]);
    c.Min = leadingInteger(f[8]);
    c.Max = leadingInteger(f[9]);
    return c;
}

// The count line: three tokens, each the text before the next comma; where
// the line has no further comma the last text is taken again. "nA" is the
// analog count, "nB" or "nD" the digital one, a bare number the total. The
// letters count in upper case only, so "1a" is a total.
bool readCounts(const QString& line, ComtradeRecording& r, qsizetype lineCount)
{
    r.ChannelCount = 0;
    r.AnalogCount = 0;
    r.DigitalCount = 0;
    QString rest = line;
    for (int n = 0; n < 3; ++n) {
        const qsizetype comma = rest.indexOf(u',');
        const QString token = comma < 0 ? rest : rest.left(comma);
        if (comma >= 0)
            rest = rest.mid(comma + 1);
        std::optional<int32_t>* count = &r.ChannelCount;
        QString digits = token;
        for (const auto& [letter, target] : {std::pair{u'A', &r.AnalogCount}, std::pair{u'B', &r.DigitalCount},
                                              std::pair{u'D', &r.DigitalCount}}) {
            const qsizetype at = token.indexOf(QChar(letter));
            if (at >= 0) {
                digits = token.left(at);
                count = target;
                break;
            }
        }
        int value = 0;
        if (!ReadInteger(digits, &value)) {
            // Too many digits for a count: no file holds that many channels.
            const QString t = digits.trimmed();
            const bool allDigits = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
            if (allDigits)
                return false;
            value = 0; // not a number: the reading goes on
        }
        // Every channel has a line of its own in the configuration.
        if (value < 0 || value > lineCount)
            return false;
        *count = value;
    }
    return true;
}

// Which type of data file the file type line names.
enum class DataType { Ascii, Binary, Refused, Unknown };

DataType dataTypeOf(const QString& line)
{
    const QString type = line.trimmed().toUpper();
    // The 2013 revision's 32-bit and float layouts would read as 16-bit
    // garbage under the BINARY rules.
    if (type == u"BINARY32" || type == u"BINARY64" || type == u"FLOAT32")
        return DataType::Refused;
    if (type.contains(u"ASCII"))
        return DataType::Ascii;
    if (type.contains(u"BINARY"))
        return DataType::Binary;
    return DataType::Unknown;
}

// How the values of a series are converted, and where its points lie.
struct Scaling {
    bool scaled = false; // analog channel with its a and b
    double a = 1.0, b = 0.0, shift = 0.0;
};

Scaling scalingOf(const TChannel* channel)
{
    if (!channel || channel->Kind != 0)
        return {};
    return {true, channel->Multiplier, channel->Offset, channel->Skew * 1e-6};
}

// The values of a recording's series in one allocation, series after
// series, each with room for capacity records: a few large pages instead of
// thousands of small ones to fault in (see adviseLargePages).
struct Columns {
    std::shared_ptr<double[]> block;
    size_t count = 0;    // series
    size_t capacity = 0; // records each series has room for

    Columns() = default;
    Columns(size_t series, size_t records) : count(series), capacity(records)
    {
        if (series == 0 || records == 0)
            return;
        block.reset(new double[series * records]); // written before it is read
        adviseLargePages(block.get(), series * records * sizeof(double));
    }
    double* column(size_t s) const { return block.get() + s * capacity; }
    // Series s as its first `records` values, sharing the block.
    std::shared_ptr<const double> series(size_t s) const
    {
        return block ? std::shared_ptr<const double>(block, column(s)) : nullptr;
    }
};

QString tooLarge(size_t maxValues)
{
    return comtradeTexts().RecordTooLarge.arg(maxValues);
}

// One BINARY channel: where its words are and their envelope.
struct ChannelWords {
    RecordWords words;
    CurveEnvelope envelope;
};

// What a data file gave: a time stamp per record (NaN where missing) and the
// values per series, every series as long as the stamps: ASCII values in
// columns, BINARY ones where they are in the file.
struct DataRead {
    std::vector<double> stamps;
    Columns values;
    std::vector<ChannelWords> words;
    bool stopped = false;
    QString refusal;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// One integer of an ASCII record between p and end (a field without its
// comma): blanks around, optional sign, decimal digits (leading zeros and a
// plus sign are plain decimal). False when it is anything else.
bool asciiInteger(const char* p, const char* end, int64_t& out)
{
    while (p < end && isBlank(*p))
        ++p;
    while (end > p && isBlank(end[-1]))
        --end;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p == end)
        return false;
    while (end - p > 1 && *p == '0')
        ++p;
    if (end - p > 18)
        return false;
    int64_t v = 0;
    for (; p < end; ++p) {
        const unsigned d = unsigned(*p) - unsigned('0');
        if (d > 9)
            return false;
        v = v * 10 + int64_t(d);
    }
    out = negative ? -v : v;
    return true;
}

bool blankField(const char* p, const char* end)
{
    return std::all_of(p, end, isBlank);
}

// ASCII data: one record per line that holds a comma, "n,timestamp,v1,v2...".
// The first record fixes the number of series; a later record with more
// values drops the extra ones, one with fewer (or a field that is not an
// integer) ends the read there, keeping the whole records before it.
DataRead readAsciiData(const QByteArray& data, const std::vector<TChannel>& channels, size_t maxValues)
{
    DataRead d;
    const char* p = data.constData();
    const char* const end = p + data.size();
    std::vector<Scaling> scaling;
    std::vector<double> record;
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol)
            eol = end;
        const char* lineEnd = eol;
        if (lineEnd > p && lineEnd[-1] == '\r')
            --lineEnd;
        const char* line = p;
        p = eol < end ? eol + 1 : end;
        if (blankField(line, lineEnd))
            continue;
        const char* comma = static_cast<const char*>(std::memchr(line, ',', size_t(lineEnd - line)));
        if (!comma)
            break; // the records end at the first line without a comma (end-of-file marks and such)

        // Sample number (not used), then the time stamp.
        const char* field = comma + 1;
        const char* fieldEnd = static_cast<const char*>(std::memchr(field, ',', size_t(lineEnd - field)));
        if (!fieldEnd)
            fieldEnd = lineEnd;
        double stamp = std::numeric_limits<double>::quiet_NaN();
        int64_t integer = 0;
        if (!blankField(field, fieldEnd)) {
            if (!asciiInteger(field, fieldEnd, integer)) {
                d.stopped = true;
                break;
            }
            stamp = double(integer);
        }
        record.clear();
        bool bad = false;
        while (fieldEnd < lineEnd) {
            field = fieldEnd + 1;
            fieldEnd = static_cast<const char*>(std::memchr(field, ',', size_t(lineEnd - field)));
            if (!fieldEnd)
                fieldEnd = lineEnd;
            if (!asciiInteger(field, fieldEnd, integer)) {
                bad = true;
                break;
            }
            record.push_back(double(integer));
            if (!d.stamps.empty() && record.size() == d.values.count)
                break; // values beyond the last series are dropped
        }
        if (bad) {
            d.stopped = true;
            break;
        }
        const size_t series = d.stamps.empty() ? record.size() : d.values.count;
        const size_t maxRecords = maxValues / std::max<size_t>(1, series);
        if (d.stamps.empty()) {
            for (size_t i = 0; i < series; ++i)
                scaling.push_back(scalingOf(i < channels.size() ? &channels[i] : nullptr));
            // Room for the records the file's size suggests, a quarter more
            // for lines longer than the first; more is made when needed.
            const size_t firstLine = size_t(std::max<ptrdiff_t>(1, p - line));
            const size_t guess = std::min(maxRecords, size_t(end - line) / firstLine * 5 / 4 + 16);
            d.values = Columns(series, guess);
            d.stamps.reserve(guess);
        } else if (record.size() < series) {
            d.stopped = true; // a short record: the series would part from the record times
            break;
        }
        const size_t k = d.stamps.size();
        if (k >= maxRecords) {
            d.refusal = tooLarge(maxValues);
            return d;
        }
        if (k == d.values.capacity && series > 0) {
            Columns larger(series, std::min(maxRecords, std::max<size_t>(16, 2 * k)));
            for (size_t i = 0; i < series; ++i)
                std::copy(d.values.column(i), d.values.column(i) + k, larger.column(i));
            d.values = std::move(larger);
        }
        d.stamps.push_back(stamp);
        for (size_t i = 0; i < series; ++i) {
            const Scaling& s = scaling[i];
            d.values.column(i)[k] = s.scaled ? s.a * record[i] + s.b : record[i];
        }
    }
    return d;
}

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// BINARY data: fixed records of the sample number, the time stamp (0xFFFFFFFF
// where missing), a signed 16-bit word per analog channel and the status
// words, 16 digital channels each. Bytes after the last whole record (end of
// file padding) are not a record.
DataRead readBinaryData(const QByteArray& data, const ComtradeRecording& r, std::vector<const TChannel*> analog,
                        size_t maxValues)
{
    DataRead d;
    const size_t analogCount = size_t(r.AnalogCount.value_or(0));
    const size_t digitalCount = size_t(r.DigitalCount.value_or(0));
    const size_t words = (digitalCount + 15) / 16;
    const size_t recordSize = 8 + 2 * analogCount + 2 * words;
    const size_t size = size_t(data.size());
    if (size > 0 && recordSize > size) {
        d.refusal = comtradeTexts().DataShorterThanRecord.arg(recordSize).arg(size);
        return d;
    }
    const size_t records = size / recordSize;
    const size_t seriesCount = r.channels.size();
    const size_t analogSeries = std::min(analogCount, seriesCount);
    const size_t digitalSeries = std::min(digitalCount, seriesCount - analogSeries);
    if (records * (analogSeries + digitalSeries) > maxValues) {
        d.refusal = tooLarge(maxValues);
        return d;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    d.stamps.resize(records);
    for (size_t k = 0; k < records; ++k) {
        const uint32_t stamp = u32(bytes + k * recordSize + 4);
        d.stamps[k] = stamp == 0xFFFFFFFFu ? std::numeric_limits<double>::quiet_NaN() : double(stamp);
    }
    // The values stay in the file's bytes; what is computed here is each
    // channel's envelope, a block of records at a time (the block's bytes
    // stay in the cache while every channel is folded). a x w + b is
    // monotonic in w, so a block's least and greatest values come from its
    // least and greatest words; a status bit's from the OR and the AND of
    // its words.
    d.words.resize(analogSeries + digitalSeries);
    for (size_t i = 0; i < analogSeries; ++i) {
        const Scaling s = scalingOf(i < analog.size() ? analog[i] : nullptr);
        RecordWords& w = d.words[i].words;
        w = {bytes + 8 + 2 * i, recordSize, -1, s.scaled ? s.a : 1.0, s.scaled ? s.b : 0.0};
        d.words[i].envelope = CurveEnvelope(records);
    }
    for (size_t j = 0; j < digitalSeries; ++j) {
        d.words[analogSeries + j].words = {bytes + 8 + 2 * analogCount + 2 * (j / 16), recordSize, int(j % 16)};
        d.words[analogSeries + j].envelope = CurveEnvelope(records);
    }
    const size_t statusWords = (digitalSeries + 15) / 16;
    std::vector<uint16_t> ors(statusWords), ands(statusWords);
    for (size_t first = 0, block = 0; first < records; first += CurveEnvelope::Block, ++block) {
        const size_t last = std::min(records, first + CurveEnvelope::Block);
        const uint8_t* run = bytes + first * recordSize;
        for (size_t i = 0; i < analogSeries; ++i) {
            const uint8_t* at = run + 8 + 2 * i;
            int lo = 32767, hi = -32768;
            for (size_t k = first; k < last; ++k, at += recordSize) {
                const int v = int16_t(u16(at));
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            const RecordWords& w = d.words[i].words;
            MinMax range;
            range.add(w.a * double(lo) + w.b);
            range.add(w.a * double(hi) + w.b);
            d.words[i].envelope.setBlock(block, range);
        }
        for (size_t wd = 0; wd < statusWords; ++wd) {
            const uint8_t* at = run + 8 + 2 * analogCount + 2 * wd;
            uint16_t anyOn = 0, allOn = 0xFFFF;
            for (size_t k = first; k < last; ++k, at += recordSize) {
                anyOn = uint16_t(anyOn | u16(at));
                allOn = uint16_t(allOn & u16(at));
            }
            ors[wd] = anyOn;
            ands[wd] = allOn;
        }
        for (size_t j = 0; j < digitalSeries; ++j) {
            const unsigned bit = unsigned(j % 16);
            MinMax range;
            range.add(double((ands[j / 16] >> bit) & 1u));
            range.add(double((ors[j / 16] >> bit) & 1u));
            d.words[analogSeries + j].envelope.setBlock(block, range);
        }
    }
    return d;
}

// Record times from the sampling-rate table: each line gives a rate and the
// number of the last sample taken at it; sample 1 lies at 0 and each next
// sample one period of its own rate after the one before. Samples past the
// last line's end keep the last rate. False when a rate is not a positive
// number or there is none.
bool timesFromRates(const std::vector<std::pair<QString, QString>>& rates, std::vector<double>& times)
{
    if (rates.empty())
        return false;
    const size_t n = times.size();
    size_t first = 0;  // the segment's first record
    double base = 0.0; // the time of the record before it
    for (size_t line = 0; line < rates.size(); ++line) {
        double rate = 0.0, last = 0.0;
        if (!ReadNumber(rates[line].first, &rate) || !(rate > 0.0))
            return false;
        const bool lastLine = line + 1 == rates.size();
        if (!ReadNumber(rates[line].second, &last) || !(last >= 0.0))
            last = 0.0;
        const size_t stop = lastLine ? n : std::min(n, size_t(std::min(last, double(n))));
        for (size_t k = first; k < stop; ++k)
            times[k] = first == 0 ? double(k) / rate : base + double(k - first + 1) / rate;
        if (stop > first) {
            base = times[stop - 1];
            first = stop;
        }
    }
    return true;
}

// Times that a playback can step through: finite, each after the one before.
bool increasing(const std::vector<double>& times)
{
    for (size_t k = 0; k < times.size(); ++k)
        if (!std::isfinite(times[k]) || (k > 0 && !(times[k] > times[k - 1])))
            return false;
    return true;
}

// The record times in seconds: the stamps (microseconds, times the file's
// time multiplier) when every record has one and they increase; else the
// sampling-rate table. Empty optional when neither gives a time base.
std::optional<std::vector<double>> recordTimes(const std::vector<double>& stamps, double multiplier,
                                               const std::vector<std::pair<QString, QString>>& rates)
{
    std::vector<double> times(stamps.size());
    for (size_t k = 0; k < stamps.size(); ++k)
        times[k] = stamps[k] * multiplier * 1e-6; // NaN where a stamp is missing
    if (increasing(times) || (timesFromRates(rates, times) && increasing(times)))
        return times;
    return std::nullopt;
}

// Where the data file lies: the configuration's name with ".dat", or the same
// name with the extension in other letter cases (".DAT", ".Dat").
QString findDataFile(const QString& configurationPath)
{
    const QFileInfo info(configurationPath);
    const QString base = info.completeBaseName();
    const QString lower = info.dir().filePath(base + QStringLiteral(".dat"));
    if (QFileInfo(lower).isFile())
        return lower;
    const QStringList names = info.dir().entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names)
        if (name.size() == base.size() + 4 && name.startsWith(base)
            && name.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive))
            return info.dir().filePath(name);
    return lower;
}

// The largest data file read: far more than the value bound lets through.
constexpr qint64 MaxDataFileBytes = qint64(1) << 30;

} // namespace

ComtradeRecording readComtradeBytes(const QByteArray& configuration, const QByteArray* data, const QString& dataPath)
{
    ComtradeRecording r;
    r.outcome = Outcome::Stopped; // until the read has gone through
    r.dataPath = dataPath;
    const QStringList lines = configurationLines(configuration);
    const auto line = [&lines](qsizetype i) -> const QString& {
        if (i >= lines.size())
            throw Stop{};
        return lines[i];
    };

    DataType type = DataType::Unknown;
    double timeMultiplier = 1.0;
    try {
        if (lines.size() > 1) {
            const QString& first = lines[0];
            const qsizetype comma = first.indexOf(u',');
            r.StationName = comma < 0 ? QString() : first.left(comma);
            r.StationId = comma < 0 ? first : first.mid(comma + 1);
            if (!readCounts(lines[1], r, lines.size()))
                return refused(comtradeTexts().WrongChannelCount.arg(lines[1]));
        }

        // Channel lines: the counts say how many analog lines come first and
        // how many digital ones follow, so a five-field digital line of the
        // later revisions stays digital. Without counts, and past them, two
        // or three fields make a digital line.
        const qsizetype analogLines = r.AnalogCount.value_or(0);
        const qsizetype countedLines = analogLines + r.DigitalCount.value_or(0);
        qsizetype i = 2;
        for (; line(i).contains(u','); ++i) {
            const qsizetype index = i - 2;
            const int kind = index < analogLines ? 0 : index < countedLines ? 1 : -1;
            r.channels.push_back(channelOf(lines[i], kind));
        }
        r.frequencyLine = line(i++);
        r.rateCountLine = line(i++);
        for (; line(i).contains(u',') && !lines[i].contains(u':'); ++i) {
            const qsizetype comma = lines[i].indexOf(u',');
            r.rates.emplace_back(lines[i].left(comma), lines[i].mid(comma + 1));
        }
        r.startStamp = line(i++);
        r.triggerStamp = line(i++);
        r.fileTypeLine = line(i++);
        // The 1999 revision's time multiplier follows the file type line.
        double multiplier = 0.0;
        if (i < lines.size() && ReadNumber(lines[i], &multiplier) && multiplier > 0.0)
            timeMultiplier = multiplier;
        type = dataTypeOf(*r.fileTypeLine);
    } catch (const Stop&) {
        return r;
    }

    if (type == DataType::Refused)
        return refused(comtradeTexts().FormatNotSupported.arg(r.fileTypeLine->trimmed().toUpper()));
    if (!data) {
        r.outcome = Outcome::NoDataFile;
        return r;
    }
    if (type == DataType::Unknown) {
        r.outcome = Outcome::UnknownType;
        return r;
    }
    r.chartTitle = dataPath + QStringLiteral(" (") + *r.fileTypeLine + QStringLiteral(")");

    DataRead d;
    // BINARY series read their values where they are: in this copy, which
    // shares the bytes instead of copying them.
    const auto file = type == DataType::Binary ? std::make_shared<const QByteArray>(*data) : nullptr;
    if (type == DataType::Ascii) {
        d = readAsciiData(*data, r.channels, MaxRecordingValues);
    } else {
        std::vector<const TChannel*> analog;
        for (const TChannel& c : r.channels)
            if (c.Kind == 0)
                analog.push_back(&c);
        d = readBinaryData(*file, r, std::move(analog), MaxRecordingValues);
    }
    if (!d.refusal.isEmpty())
        return refused(d.refusal);
    std::optional<std::vector<double>> times = recordTimes(d.stamps, timeMultiplier, r.rates);
    if (!times)
        return refused(comtradeTexts().NoTimeScale);

    const auto shared = std::make_shared<const std::vector<double>>(std::move(*times));
    const bool ascii = type == DataType::Ascii;
    size_t analogIndex = 0;
    // BINARY: a series per channel line; lines past the counts have no values.
    const size_t seriesCount = ascii ? d.values.count : std::max(d.words.size(), r.channels.size());
    for (size_t s = 0; s < seriesCount; ++s) {
        // The skew moves the points of a converted analog channel: the ASCII
        // rule takes channel s of all lines, the BINARY rule analog channel s.
        const TChannel* channel = nullptr;
        if (ascii)
            channel = s < r.channels.size() ? &r.channels[s] : nullptr;
        else if (s < size_t(r.AnalogCount.value_or(0))) {
            while (analogIndex < r.channels.size() && r.channels[analogIndex].Kind != 0)
                ++analogIndex;
            channel = analogIndex < r.channels.size() ? &r.channels[analogIndex++] : nullptr;
        }
        const double shift = scalingOf(channel).shift;
        if (ascii)
            r.series.push_back(std::make_shared<const RecordedSeries>(shared, shift, d.values.series(s), d.stamps.size()));
        else if (s < d.words.size())
            r.series.push_back(std::make_shared<const RecordedSeries>(shared, shift, file, d.words[s].words,
                                                                      d.stamps.size(), std::move(d.words[s].envelope)));
        else
            r.series.push_back(std::make_shared<const RecordedSeries>(shared, shift, std::vector<double>{}));
    }
    r.outcome = d.stopped ? Outcome::Stopped : Outcome::Read;
    return r;
}

ComtradeRecording readComtrade(const QString& configurationPath)
{
    const QFileInfo info(configurationPath);
    if (!info.isFile())
        return {};
    QFile configuration(configurationPath);
    if (!configuration.open(QIODevice::ReadOnly)) {
        ComtradeRecording r;
        r.outcome = Outcome::Stopped;
        return r;
    }
    const QByteArray cfg = configuration.readAll();
    const QString dataPath = findDataFile(configurationPath);
    QFile dataFile(dataPath);
    if (!dataFile.exists())
        return readComtradeBytes(cfg, nullptr, dataPath);
    if (dataFile.size() > MaxDataFileBytes)
        return refused(comtradeTexts().DataFileTooLarge.arg(dataFile.size()));
    if (!dataFile.open(QIODevice::ReadOnly)) {
        ComtradeRecording r = readComtradeBytes(cfg, nullptr, dataPath);
        if (r.outcome == Outcome::NoDataFile)
            r.outcome = Outcome::Stopped; // there, but it cannot be read
        return r;
    }
    const QByteArray data = dataFile.readAll();
    return readComtradeBytes(cfg, &data, dataPath);
}
