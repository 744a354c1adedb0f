// COMTRADE configuration and data files into channel records and series.
//
// The configuration is a few hundred lines at most and is read as text. The
// data file can be hundreds of megabytes: only what is used of it is read,
// into memory of the reader's own (RecordingData), and worked on as bytes,
// without a string per line: an ASCII file is parsed a block at a time
// straight into a column per channel, each in the narrowest form that
// gives its values back exactly (NarrowColumn), so that it takes about the
// room its BINARY equivalent would; a BINARY file's records are read in
// one block whose values are read where they are. Either way one pass then
// builds every channel's envelope.

#include "waveforms/ComtradeReader.h"

#include "common/BuildProgress.h"

#include "common/CodePages.h"
#include "common/FileRead.h"
#include "common/FileReasonTexts.h"
#include "common/Numbers.h"
#include "common/ParallelFor.h"
#include "waveforms/ComtradeTexts.h"
#include "waveforms/NarrowColumn.h"
#include "waveforms/RecordingData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>

// ---------------------------------------------------------------- channels

ChannelRecords::Store& ChannelRecords::own()
{
    if (!store_)
        store_ = std::make_shared<Store>();
    else if (store_.use_count() > 1)
        store_ = std::make_shared<Store>(*store_);
    return *store_;
}

uint32_t ChannelRecords::textOf(Store& store, const QString& text)
{
    if (text.isEmpty())
        return 0;
    const auto found = store.textIndex.constFind(text);
    if (found != store.textIndex.constEnd())
        return *found;
    const uint32_t index = uint32_t(store.texts.size());
    store.texts.append(text);
    store.textIndex.insert(text, index);
    return index;
}

void ChannelRecords::push_back(const TChannel& c)
{
    Store& store = own();
    Packed p{};
    p.multiplier = c.Multiplier;
    p.offset = c.Offset;
    p.skew = c.Skew;
    p.number = c.Number;
    p.min = c.Min;
    p.max = c.Max;
    p.idFrom = uint32_t(store.ids.size());
    p.idLength = uint32_t(c.Id.size());
    store.ids.append(c.Id);
    p.phase = textOf(store, c.Phase);
    p.circuit = textOf(store, c.Circuit);
    p.units = textOf(store, c.Units);
    p.kind = int8_t(c.Kind);
    p.normalState = c.NormalState;
    store.packed.push_back(p);
}

void ChannelRecords::squeeze()
{
    if (!store_)
        return;
    Store& store = own();
    store.packed.shrink_to_fit();
    store.ids.squeeze();
}

TChannel ChannelRecords::numbersOf(size_t i) const
{
    const Packed& p = store_->packed[i];
    TChannel c;
    c.Kind = p.kind;
    c.Number = p.number;
    c.Multiplier = p.multiplier;
    c.Offset = p.offset;
    c.Skew = p.skew;
    c.Min = p.min;
    c.Max = p.max;
    c.NormalState = p.normalState;
    return c;
}

TChannel ChannelRecords::operator[](size_t i) const
{
    TChannel c = numbersOf(i);
    const Packed& p = store_->packed[i];
    if (p.idLength > 0)
        c.Id = QString(store_->ids.constData() + p.idFrom, qsizetype(p.idLength));
    c.Phase = store_->texts[p.phase];
    c.Circuit = store_->texts[p.circuit];
    c.Units = store_->texts[p.units];
    return c;
}

// ---------------------------------------------------------------- series

RecordedSeries::RecordedSeries(TimeBase times, double shift, std::vector<double> values)
    : RecordedSeries(std::move(times), shift, std::make_shared<const std::vector<double>>(std::move(values)))
{
}

RecordedSeries::RecordedSeries(TimeBase times, double shift,
                               const std::shared_ptr<const std::vector<double>>& values)
    : RecordedSeries(std::move(times), shift, std::shared_ptr<const double>(values, values->data()), values->size())
{
}

RecordedSeries::RecordedSeries(TimeBase times, double shift,
                               std::shared_ptr<const double> values, size_t count)
    : times_(std::make_shared<const TimeBase>(std::move(times))), shift_(shift), doubles_(values.get()),
      // A series never has more points than there are record times.
      count_(doubles_ ? std::min(count, times_->size()) : 0),
      envelope_(CurveEnvelope::of({doubles_, count_}))
{
    keep_ = std::move(values);
}

RecordedSeries::RecordedSeries(std::shared_ptr<const TimeBase> times, double shift,
                               std::shared_ptr<const void> keep, const RecordWords& words, size_t count,
                               CurveEnvelope envelope)
    : times_(std::move(times)), shift_(shift), keep_(std::move(keep)), words_(words),
      count_(words.first && envelope.points() == count ? std::min(count, times_->size()) : 0),
      envelope_(std::move(envelope))
{
}

size_t RecordedSeries::size() const { return count_; }
double RecordedSeries::key(size_t i) const { return times_->at(i) + shift_; }
double RecordedSeries::value(size_t i) const { return doubles_ ? doubles_[i] : words_.at(i); }

std::vector<double> RecordedSeries::values() const
{
    std::vector<double> v(count_);
    for (size_t i = 0; i < count_; ++i)
        v[i] = value(i);
    return v;
}

size_t RecordedSeries::valueBits() const
{
    if (doubles_)
        return 64;
    if (words_.bit >= 0)
        return 1;
    switch (words_.format) {
    case RecordWords::Format::Int16:
        return 16;
    case RecordWords::Format::Int32:
    case RecordWords::Format::Float32:
        return 32;
    case RecordWords::Format::Float64:
        return 64;
    case RecordWords::Format::Bits:
        return 1;
    }
    return 64;
}

size_t RecordedSeries::madeBytes() const
{
    size_t bytes = (envelope_.blockCount() + envelope_.blockCount() / CurveEnvelope::Group) * sizeof(MinMax);
    if (doubles_)
        bytes += count_ * sizeof(double);
    if (times_->table)
        bytes += times_->table->size() * sizeof(double);
    if (times_->segments)
        bytes += times_->segments->size() * sizeof(RateSegment);
    return bytes;
}

// ---------------------------------------------------------------- series list

class SeriesList::Block {
public:
    Block(size_t count, Maker make)
        : count_(count), make_(std::move(make)), made_(new std::atomic<bool>[count]()),
          room_(static_cast<RecordedSeries*>(::operator new(count * sizeof(RecordedSeries))))
    {
    }
    ~Block()
    {
        for (size_t i = 0; i < count_; ++i)
            if (made_[i].load(std::memory_order_relaxed))
                room_[i].~RecordedSeries();
        ::operator delete(room_);
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    size_t size() const { return count_; }
    const RecordedSeries* series(size_t i)
    {
        if (!made_[i].load(std::memory_order_acquire)) {
            const std::lock_guard<std::mutex> lock(making_);
            if (!made_[i].load(std::memory_order_relaxed)) {
                new (room_ + i) RecordedSeries(make_(i));
                made_[i].store(true, std::memory_order_release);
            }
        }
        return room_ + i;
    }

private:
    const size_t count_;
    const Maker make_;
    const std::unique_ptr<std::atomic<bool>[]> made_;
    RecordedSeries* const room_;
    std::mutex making_;
};

SeriesList::SeriesList(size_t count, Maker make) : block_(std::make_shared<Block>(count, std::move(make))) {}

size_t SeriesList::size() const { return block_ ? block_->size() : 0; }

SeriesList::Pointer SeriesList::operator[](size_t i) const { return Pointer(block_, block_->series(i)); }

SeriesList::Pointer SeriesList::at(size_t i) const
{
    if (i >= size())
        throw std::out_of_range("SeriesList::at");
    return (*this)[i];
}

const RateSegment& TimeBase::segmentOf(size_t i) const
{
    // The last segment that starts at or before i; the first starts at 0.
    const auto after = std::upper_bound(segments->begin(), segments->end(), i,
                                        [](size_t k, const RateSegment& s) { return k < s.first; });
    return after == segments->begin() ? *after : *(after - 1);
}

void TimeBase::fill(size_t first, size_t last, double shift, double* keys) const
{
    if (first >= last)
        return;
    if (table) {
        const double* t = table->data();
        for (size_t i = first; i < last; ++i)
            keys[i - first] = t[i] + shift;
    } else if (segments) {
        for (size_t i = first; i < last; ++i)
            keys[i - first] = at(i) + shift;
    } else if (stride == 4) {
        // An ASCII recording's stamp words, side by side: a loop the
        // compiler widens.
        static_assert(std::endian::native == std::endian::little);
        for (size_t i = first; i < last; ++i) {
            uint32_t w;
            std::memcpy(&w, stamps + 4 * i, 4);
            keys[i - first] = double(w) * multiplier * 1e-6 + shift;
        }
    } else {
        const uint8_t* p = stamps + first * stride;
        for (size_t i = first; i < last; ++i, p += stride)
            keys[i - first] = double(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24)
                                  * multiplier * 1e-6
                              + shift;
    }
}

namespace {

// count words of one type from p, stride bytes apart, as a x word + b: a
// loop of their own, which the compiler widens where they lie side by side
// (an ASCII recording's columns).
template <class Word>
void decodeRun(const uint8_t* p, size_t stride, size_t count, double a, double b, double* out)
{
    static_assert(std::endian::native == std::endian::little); // the words are little-endian
    Word x;
    if (stride == sizeof(Word)) {
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(&x, p + i * sizeof(Word), sizeof(Word));
            out[i] = a * double(x) + b;
        }
        return;
    }
    for (size_t i = 0; i < count; ++i, p += stride) {
        std::memcpy(&x, p, sizeof(Word));
        out[i] = a * double(x) + b;
    }
}

// The same for a column of decimals: each integer over its power of ten
// first, as RecordWords::at gives it.
template <class Word>
void decodeScaledRun(const uint8_t* p, size_t count, double divisor, double a, double b, double* out)
{
    Word x;
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(&x, p + i * sizeof(Word), sizeof(Word));
        out[i] = a * (double(x) / divisor) + b;
    }
}

} // namespace

void RecordedSeries::points(size_t first, size_t last, double* keys, double* values) const
{
    times_->fill(first, last, shift_, keys);
    if (doubles_) {
        std::copy(doubles_ + first, doubles_ + last, values);
        return;
    }
    // A run of words decoded by one loop of their own form.
    const RecordWords w = words_;
    const size_t zeros = std::min(last, std::max(first, w.zeroBefore));
    std::fill(values, values + (zeros - first), 0.0);
    values += zeros - first;
    first = zeros;
    const uint8_t* p = w.first + first * w.stride;
    const size_t n = last - first;
    if (w.bit >= 0) {
        for (size_t i = 0; i < n; ++i, p += w.stride)
            values[i] = double((uint16_t(p[0] | (p[1] << 8)) >> w.bit) & 1u);
        return;
    }
    switch (w.format) {
    case RecordWords::Format::Int16:
        if (w.divisor != 1.0)
            return decodeScaledRun<int16_t>(p, n, w.divisor, w.a, w.b, values);
        return decodeRun<int16_t>(p, w.stride, n, w.a, w.b, values);
    case RecordWords::Format::Int32:
        if (w.divisor != 1.0)
            return decodeScaledRun<int32_t>(p, n, w.divisor, w.a, w.b, values);
        return decodeRun<int32_t>(p, w.stride, n, w.a, w.b, values);
    case RecordWords::Format::Float32:
        return decodeRun<float>(p, w.stride, n, w.a, w.b, values);
    case RecordWords::Format::Float64:
        return decodeRun<double>(p, w.stride, n, w.a, w.b, values);
    case RecordWords::Format::Bits:
        for (size_t i = first; i < last; ++i)
            values[i - first] = w.a * double((w.first[i >> 3] >> (i & 7)) & 1u) + w.b;
        return;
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

// A message ends with one period: the program's own reasons end with one
// and are put before the period of the text that names the file; an
// ellipsis stays.
QString endedOnce(QString text)
{
    if (text.endsWith(QLatin1String("..")) && !text.endsWith(QLatin1String("...")))
        text.chop(1);
    return text;
}

// A refusal keeps what was read of the configuration, so that the window
// still shows what the file says; it never has series.
ComtradeRecording refused(ComtradeRecording r, const QString& message)
{
    r.outcome = Outcome::Refused;
    r.message = endedOnce(message);
    r.series.clear();
    r.chartTitle.clear();
    return r;
}

} // namespace

namespace {

// A configuration's text and where each of its lines lies in it: a line is
// made into a text of its own only when asked for, so a hundred thousand
// channel lines are not held as as many texts (whose memory, once let go,
// would stay with the reader's thread beside the data it reads).
class ConfigurationText {
public:
    explicit ConfigurationText(const QByteArray& bytes) : text_(decodeFileText(bytes))
    {
        qsizetype start = 0;
        for (qsizetype i = 0; i < text_.size(); ++i) {
            const QChar c = text_[i];
            if (c != u'\r' && c != u'\n')
                continue;
            spans_.push_back({start, i - start});
            if (c == u'\r' && i + 1 < text_.size() && text_[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        if (start < text_.size())
            spans_.push_back({start, text_.size() - start});
    }
    qsizetype size() const { return qsizetype(spans_.size()); }
    QStringView view(qsizetype i) const
    {
        const auto& [start, length] = spans_[size_t(i)];
        return QStringView(text_).mid(start, length);
    }
    QString operator[](qsizetype i) const { return view(i).toString(); }

private:
    QString text_;
    std::vector<std::pair<qsizetype, qsizetype>> spans_;
};

} // namespace

QStringList configurationLines(const QByteArray& bytes)
{
    const ConfigurationText text(bytes);
    QStringList lines;
    lines.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        lines.append(text[i]);
    return lines;
}

namespace {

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
// analog count, "nB" or "nD" the digital one, a bare number the total, the
// letters in either case.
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
            const qsizetype at = token.indexOf(QChar(letter), 0, Qt::CaseInsensitive);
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
enum class DataType { Ascii, Binary, Binary32, Float32, Refused, Unknown };

DataType dataTypeOf(const QString& line)
{
    const QString type = line.trimmed().toUpper();
    // The 2013 revision's 4-byte analog words; a 64-bit layout is no
    // revision's and would read as garbage under the BINARY rules.
    if (type == u"BINARY32")
        return DataType::Binary32;
    if (type == u"FLOAT32")
        return DataType::Float32;
    if (type == u"BINARY64")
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

Scaling scalingOf(const ChannelRecords& channels, std::optional<size_t> index)
{
    if (!index || *index >= channels.size() || channels.kindOf(*index) != 0)
        return {};
    const TChannel c = channels.numbersOf(*index);
    return {true, c.Multiplier, c.Offset, c.Skew * 1e-6};
}

// The words of an ASCII recording's column as its series plays them: an
// unscaled (status) channel's values are themselves (a 1, b -0 keeps a
// zero's sign).
RecordWords asciiWords(const NarrowColumn& column, const ChannelRecords& channels, size_t s)
{
    const Scaling sc = scalingOf(channels, s);
    return column.words(sc.scaled ? sc.a : 1.0, sc.scaled ? sc.b : -0.0);
}

// What a data file gave: ASCII, a time stamp per record and the values
// per series in columns of their own, every series as long as the stamps;
// BINARY, the records, whose stamps and values stay in their bytes (kept
// by keep). For either, each series' envelope where the series are long
// enough to have them; their words are made as the series are
// (asciiWords, binaryWords), so that nothing is held per channel beside
// the series but while they are made.
struct DataRead {
    size_t records = 0;
    StampColumn stamps;                // ASCII
    std::vector<NarrowColumn> columns; // ASCII
    std::vector<CurveEnvelope> envelopes; // empty where the series have none
    size_t recordSize = 0; // BINARY
    const uint8_t* bytes = nullptr; // BINARY: the first record
    std::shared_ptr<const void> keep; // BINARY
    size_t analogSeries = 0, digitalSeries = 0; // BINARY: the series
    size_t width = 2, statusStart = 0; // BINARY: an analog word's bytes, where the status words start
    RecordWords::Format format = RecordWords::Format::Int16; // BINARY
    std::vector<size_t> zeroBefore; // BINARY, where a channel has missing samples: of each analog series
    size_t missing = 0;
    bool stopped = false;
    qsizetype stoppedLine = 0;
    QString stoppedValue; // the field that stopped it, where it is no number
    size_t beyond = 0; // records past the count left unread
    QString refusal;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// One number of an ASCII record between p and end (a field without its
// comma): blanks around, optional sign, decimal digits with or without a
// decimal point (leading zeros and a plus sign are plain decimal), or a
// real with an exponent. False when it is anything else, or not finite.
// A decimal of few enough digits is read exactly, as its integer and
// decimals (AsciiValue): its value, that integer over its power of ten,
// is the double the text reads as (from_chars rounds the decimal once,
// the division the same); others are read by from_chars.
bool asciiNumber(const char* p, const char* end, AsciiValue& out)
{
    while (p < end && isBlank(*p))
        ++p;
    while (end > p && isBlank(end[-1]))
        --end;
    const char* const start = p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p == end)
        return false;
    // The digits before the point, then those after it, into one integer
    // (unsigned: past 19 digits it wraps, and is not used).
    const char* q = p;
    while (q < end && *q == '0')
        ++q;
    const char* const significant = q;
    uint64_t m = 0;
    unsigned d = 0;
    for (; q < end && (d = unsigned(*q) - unsigned('0')) <= 9; ++q)
        m = m * 10 + d;
    const ptrdiff_t whole = q - significant;
    bool digits = q > p;
    ptrdiff_t decimals = 0, fractionDigits = 0;
    if (q < end && *q == '.') {
        const char* const fraction = ++q;
        if (whole == 0)
            while (q < end && *q == '0')
                ++q; // zeros of a fraction below 1: places, not digits
        const char* const fractionSignificant = q;
        for (; q < end && (d = unsigned(*q) - unsigned('0')) <= 9; ++q)
            m = m * 10 + d;
        decimals = q - fraction;
        fractionDigits = q - fractionSignificant;
        digits = digits || decimals > 0;
    }
    // An integer of up to 18 digits converts exactly to its nearest double;
    // a fraction's integer must be one a double holds (15 digits) and its
    // power of ten one too (22 places).
    if (q == end && digits && (decimals == 0 ? whole <= 18 : whole + fractionDigits <= 15 && decimals <= 22)) {
        int64_t mantissa = int64_t(m);
        int scale = int(decimals);
        while (scale > 0 && mantissa % 10 == 0)
            mantissa /= 10, --scale;
        if (mantissa == 0)
            scale = 0;
        const double magnitude = scale == 0 ? double(mantissa) : double(mantissa) / PowersOfTen[scale];
        // Negated as a double: "-0" is -0, as "-0.0" is.
        out = {negative ? -magnitude : magnitude, negative ? -mantissa : mantissa, scale};
        return true;
    }
    // The rare field with an exponent, or too many digits.
    const char* from = *start == '+' ? start + 1 : start;
    if (from != start && from < end && *from == '-')
        return false;
    double real = 0.0;
    const auto [last, error] = std::from_chars(from, end, real);
    if (error != std::errc() || last != end || !std::isfinite(real))
        return false;
    out = {real, 0, -1};
    return true;
}

bool asciiNumber(const char* p, const char* end, double& out)
{
    AsciiValue v;
    if (!asciiNumber(p, end, v))
        return false;
    out = v.value;
    return true;
}

bool blankField(const char* p, const char* end)
{
    return std::all_of(p, end, isBlank);
}

// A field as the user is shown it: without the blanks around it, the
// first few dozen characters of a long one.
QString fieldText(const char* p, const char* end)
{
    constexpr qsizetype Shown = 40;
    while (p < end && isBlank(*p))
        ++p;
    while (end > p && isBlank(end[-1]))
        --end;
    const QString text = QString::fromUtf8(p, std::min<qsizetype>(end - p, Shown + 1));
    return text.size() > Shown ? text.left(Shown) + QChar(0x2026) : text;
}

// Whether a record past the counted ones goes on as a sample: its number one
// more than the record's before it, its stamp (NaN where missing) not before
// that one's, and not all zero. Recorders in the field count one sample less
// than they write; what they pad a file's last block with does not go on so.
bool goesOn(double number, double stamp, bool allZero, double previousNumber, double previousStamp)
{
    if (allZero || !(number == previousNumber + 1.0))
        return false;
    return !(std::isfinite(stamp) && std::isfinite(previousStamp) && stamp < previousStamp);
}

// The records after the ones read, to tell the user how many there are:
// lines of numbers (blank fields count as missing ones), a sample number,
// a stamp and values, up to the first line that is no record (an
// "end,of,file" line, text) or an end mark (what ends the records as the
// reader reads them). What pads a file's last block (records of nothing
// but zeros after their number) is no record.
size_t recordLinesAfter(AsciiDataLines& lines, const BuildProgress* progress)
{
    size_t count = 0;
    AsciiDataLines::Line l;
    for (size_t n = 1; lines.next(l); ++n) {
        if (n % 4096 == 0)
            throwIfCancelled(progress);
        const char* lineEnd = l.end;
        const char* const mark = static_cast<const char*>(std::memchr(l.begin, '\x1a', size_t(lineEnd - l.begin)));
        if (mark)
            lineEnd = mark;
        if (!std::all_of(l.begin, lineEnd, isBlank)) {
            if (l.cut || !std::memchr(l.begin, ',', size_t(lineEnd - l.begin)))
                break;
            bool numbers = true, allZero = true;
            bool number = true; // the first field: the sample number, left out of allZero
            for (const char* field = l.begin; numbers;) {
                const char* fieldEnd = static_cast<const char*>(std::memchr(field, ',', size_t(lineEnd - field)));
                if (!fieldEnd)
                    fieldEnd = lineEnd;
                double value = 0.0;
                if (!blankField(field, fieldEnd)) {
                    numbers = asciiNumber(field, fieldEnd, value);
                    allZero = allZero && (number || value == 0.0);
                }
                number = false;
                if (fieldEnd == lineEnd)
                    break;
                field = fieldEnd + 1;
            }
            if (!numbers)
                break;
            if (!allZero)
                ++count;
        }
        if (mark || l.cut)
            break;
    }
    return count;
}

// ASCII data: one record per line that holds a comma, "n,timestamp,v1,v2...",
// lines ending in LF, CR LF or a lone CR. The configuration's channel lines
// fix the number of values a record gives; fields after them are ignored.
// An empty value is a missing sample, and so is an analog 99999 where
// ninesMissing (the 1999 and later revisions keep samples below it). A
// record with fewer values, or with a field that is not a number, ends the
// read there, keeping the whole records before it, and names its line.
// Past the counted records one more is read when it goes on as a sample
// (the recorders' quirk); the first that does not, whatever it holds, ends
// the data without a stop. Where a second goes on too, the count stands,
// and the record lines the file holds past it are counted (beyond).
// A DOS end mark (0x1A) ends the data where it stands.
// Each whole record goes into the columns: its stamp as a 32-bit word
// where it is one, each value as the number written (scaled when it is
// played), a missing one as the channel's last value in its own form, so
// that no channel is widened for it.
DataRead readAsciiData(const RecordingData& data, const ChannelRecords& channels, size_t counted,
                       bool ninesMissing, const BuildProgress* progress)
{
    DataRead d;
    const size_t series = channels.size();
    // Which series are converted analog channels (an analog 99999 may be a
    // missing sample): a bit each, as there may be a hundred thousand.
    std::vector<bool> scaled(series);
    for (size_t i = 0; i < series; ++i)
        scaled[i] = scalingOf(channels, i).scaled;
    // The record's values as read, NaN where missing (no number read is
    // NaN): kept in the columns once the whole record is read.
    std::vector<AsciiValue> record(series);
    d.columns.resize(series);
    qsizetype lineNumber = 0;
    double previousNumber = std::numeric_limits<double>::quiet_NaN();
    double previousStamp = std::numeric_limits<double>::quiet_NaN();
    // The record read past the count: its missing samples, while it is kept.
    std::optional<size_t> extraMissing;
    AsciiDataLines lines(data);
    AsciiDataLines::Line l;
    while (lines.next(l)) {
        const char* const line = l.begin;
        const char* lineEnd = l.end;
        ++lineNumber;
        // A gigabyte of text takes seconds: a read no longer wanted stops.
        if (lineNumber % 4096 == 0)
            throwIfCancelled(progress);
        // DOS editors end a file with 0x1A: straight after the last record's
        // values, after blanks, or at the start of a line of its own. What
        // stands before it on its line is the last record.
        const char* const mark = static_cast<const char*>(std::memchr(line, '\x1a', size_t(lineEnd - line)));
        const bool endMark = mark != nullptr;
        if (endMark)
            lineEnd = mark;
        if (blankField(line, lineEnd)) {
            if (endMark || l.cut)
                break;
            continue;
        }
        const char* comma = static_cast<const char*>(std::memchr(line, ',', size_t(lineEnd - line)));
        if (!comma)
            break; // the records end at the first line without a comma (end-of-file marks and such)
        const bool pastCount = d.records >= counted;
        const auto stop = [&d, lineNumber, pastCount] {
            if (pastCount)
                return; // no sample: padding, which ends the data
            d.stopped = true;
            d.stoppedLine = lineNumber;
        };
        if (l.cut) {
            stop(); // longer than any record: not one
            break;
        }

        // The sample number (only to tell samples past the count from
        // padding), then the time stamp.
        double number = std::numeric_limits<double>::quiet_NaN();
        if (!asciiNumber(line, comma, number))
            number = std::numeric_limits<double>::quiet_NaN();
        const char* field = comma + 1;
        const char* fieldEnd = static_cast<const char*>(std::memchr(field, ',', size_t(lineEnd - field)));
        if (!fieldEnd)
            fieldEnd = lineEnd;
        // A field that is no number stops the read, named for the user.
        const auto noNumber = [&d](const char* p, const char* end) {
            if (d.stopped)
                d.stoppedValue = fieldText(p, end);
        };
        double stamp = std::numeric_limits<double>::quiet_NaN();
        if (!blankField(field, fieldEnd) && !asciiNumber(field, fieldEnd, stamp)) {
            stop();
            noNumber(field, fieldEnd);
            break;
        }
        size_t n = 0;
        size_t missing = 0;
        bool bad = false;
        bool allZero = std::isnan(stamp) || stamp == 0.0; // blank fields count as zero
        for (; n < series && fieldEnd < lineEnd; ++n) {
            field = fieldEnd + 1;
            fieldEnd = static_cast<const char*>(std::memchr(field, ',', size_t(lineEnd - field)));
            if (!fieldEnd)
                fieldEnd = lineEnd;
            AsciiValue& value = record[n];
            if (blankField(field, fieldEnd)) {
                value.value = std::numeric_limits<double>::quiet_NaN();
                ++missing;
            } else if (asciiNumber(field, fieldEnd, value)) {
                allZero = allZero && value.value == 0.0;
                const bool nines = ninesMissing && value.value == 99999.0 && scaled[n];
                if (nines)
                    value.value = std::numeric_limits<double>::quiet_NaN();
                missing += nines ? 1 : 0;
            } else {
                bad = true;
                break;
            }
        }
        if (bad || n < series) {
            stop(); // a short record: the series would part from the record times
            if (bad)
                noNumber(field, fieldEnd);
            break;
        }
        if (pastCount) {
            if (!goesOn(number, stamp, allZero, previousNumber, previousStamp))
                break;
            if (extraMissing) {
                // A second sample past the count: no recorder's quirk. The
                // count stands; the user is told what lies past it.
                --d.records;
                d.missing -= *extraMissing;
                d.beyond = 2 + (endMark ? 0 : recordLinesAfter(lines, progress));
                break;
            }
            extraMissing = missing;
        }
        previousNumber = number;
        if (std::isfinite(stamp))
            previousStamp = stamp;
        const size_t k = d.records;
        if (k == d.stamps.capacity()) {
            // Room for the records the file's size suggests from this line's
            // length, a quarter more for longer lines, and never more than
            // the count and its one more; more when needed. Room not
            // written takes no memory; a column grown is copied, one at a
            // time.
            const size_t lineBytes = size_t(lineEnd - line) + 1;
            size_t guess = k == 0 ? size_t(lines.bytesLeft()) / lineBytes * 5 / 4 + 16 : 2 * k;
            if (counted < std::numeric_limits<size_t>::max())
                guess = std::min(guess, counted + 1);
            const size_t room = std::max<size_t>({16, guess, k + 1});
            d.stamps.reserve(room, k);
            for (size_t i = 0; i < series; ++i)
                k == 0 ? d.columns[i].begin(room, record[i]) : d.columns[i].reserve(room, k);
        }
        d.stamps.put(k, stamp);
        d.missing += missing;
        for (size_t i = 0; i < series; ++i) {
            if (std::isnan(record[i].value))
                d.columns[i].putMissing(k);
            else
                d.columns[i].put(k, record[i]);
        }
        ++d.records;
        if (endMark)
            break;
    }
    return d;
}

// A series of at most this many points has no envelope (CurveEnvelope::
// unblocked): a range over it folds its values, a few microseconds' work,
// where the blocks of a hundred thousand such series would take tens of
// megabytes.
constexpr size_t UnblockedPoints = 4096;

// An envelope of records points for a series: unblocked where they are few.
CurveEnvelope envelopeFor(size_t records, size_t blockPoints)
{
    return records <= UnblockedPoints ? CurveEnvelope::unblocked(records) : CurveEnvelope(records, blockPoints);
}

// The points per block of a recording's envelopes: the blocks of all its
// series take at most a sixteenth of its records' bytes (a block is
// sizeof(MinMax), 16 bytes), so a recording of many status channels, a bit
// each, is not held twice over in its envelopes. A range over a span then
// decodes at most two blocks at its ends.
size_t envelopeBlockPoints(size_t series, size_t recordSize)
{
    size_t points = CurveEnvelope::Block;
    while (points < 1024 && series * sizeof(MinMax) * 16 > points * recordSize)
        points *= 2;
    return points;
}

// The envelopes of an ASCII recording's columns as their series play them
// (asciiWords), made side by side; none where the series are short.
void asciiEnvelopes(DataRead& d, const ChannelRecords& channels)
{
    if (d.records <= UnblockedPoints)
        return;
    size_t bits = 32; // the stamp
    for (const NarrowColumn& c : d.columns)
        bits += c.bitsPerValue();
    const size_t blockPoints = envelopeBlockPoints(d.columns.size(), std::max<size_t>(1, (bits + 7) / 8));
    d.envelopes.resize(d.columns.size());
    parallelFor(d.columns.size(), 1, [&](size_t first, size_t last) {
        for (size_t s = first; s < last; ++s) {
            const Scaling sc = scalingOf(channels, s);
            d.envelopes[s] = d.columns[s].envelope(d.records, blockPoints, sc.scaled ? sc.a : 1.0,
                                                   sc.scaled ? sc.b : -0.0);
        }
    });
}

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
float f32(const uint8_t* p)
{
    const uint32_t w = u32(p);
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

// The least and greatest analog word of a channel over records [first,
// last), as doubles, and whether one of them is a missing sample.
struct WordRange {
    double lo = 0.0, hi = 0.0;
    bool missing = false;
};

WordRange wordRange(const uint8_t* at, size_t stride, size_t count, RecordWords::Format format)
{
    WordRange r;
    switch (format) {
    case RecordWords::Format::Int16: {
        int lo = 32767, hi = -32768;
        for (size_t k = 0; k < count; ++k, at += stride) {
            const int v = int16_t(u16(at));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        r = {double(lo), double(hi), lo == -32768};
        break;
    }
    case RecordWords::Format::Int32: {
        int64_t lo = std::numeric_limits<int32_t>::max(), hi = std::numeric_limits<int32_t>::min();
        for (size_t k = 0; k < count; ++k, at += stride) {
            const int64_t v = int32_t(u32(at));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        r = {double(lo), double(hi), lo == std::numeric_limits<int32_t>::min()};
        break;
    }
    case RecordWords::Format::Float32: {
        float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
        bool bad = false;
        for (size_t k = 0; k < count; ++k, at += stride) {
            const float v = f32(at);
            bad = bad || !std::isfinite(v);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        r = {double(lo), double(hi), bad};
        break;
    }
    case RecordWords::Format::Float64:
    case RecordWords::Format::Bits:
        break; // an ASCII recording's forms: no BINARY file holds them
    }
    return r;
}

bool missingWord(const uint8_t* p, RecordWords::Format format)
{
    switch (format) {
    case RecordWords::Format::Int16:
        return u16(p) == 0x8000u;
    case RecordWords::Format::Int32:
        return u32(p) == 0x80000000u;
    case RecordWords::Format::Float32:
        return !std::isfinite(f32(p));
    case RecordWords::Format::Float64:
    case RecordWords::Format::Bits:
        break; // an ASCII recording's forms: no BINARY file holds them
    }
    return false;
}

// Each missing word of a channel written over with the last present word
// before it, so the channel keeps the file's width and plays each missing
// sample as the last sample before it; the missing samples before the
// first present one play 0 (zeroBefore). Adds the missing ones to missing.
void fillMissingWords(RecordWords& w, uint8_t* first, size_t records, size_t& missing)
{
    const size_t width = w.format == RecordWords::Format::Int16 ? 2 : 4;
    const uint8_t* present = nullptr;
    uint8_t* p = first;
    for (size_t k = 0; k < records; ++k, p += w.stride) {
        if (!missingWord(p, w.format)) {
            present = p;
            continue;
        }
        ++missing;
        if (present)
            std::memcpy(p, present, width);
        else
            w.zeroBefore = k + 1;
    }
}

// A channel's envelope made from its decoded values.
CurveEnvelope envelopeOfWords(const RecordWords& w, size_t records, size_t blockPoints)
{
    CurveEnvelope e = envelopeFor(records, blockPoints);
    for (size_t b = 0; b < e.blockCount(); ++b) {
        MinMax range;
        for (size_t k = b * blockPoints; k < std::min(records, (b + 1) * blockPoints); ++k)
            range.add(w.at(k));
        e.setBlock(b, range);
    }
    e.summarize();
    return e;
}

// Whether BINARY record k, past the counted ones, goes on as a sample after
// record k - 1 (see goesOn).
bool recordGoesOn(const uint8_t* bytes, size_t recordSize, size_t k)
{
    const uint8_t* record = bytes + k * recordSize;
    const uint8_t* before = record - recordSize;
    const auto stampOf = [](const uint8_t* p) {
        const uint32_t w = u32(p + 4);
        return w == 0xFFFFFFFFu ? std::numeric_limits<double>::quiet_NaN() : double(w);
    };
    const bool allZero = std::all_of(record + 4, record + recordSize, [](uint8_t b) { return b == 0; });
    return goesOn(double(u32(record)), stampOf(record), allZero, double(u32(before)), stampOf(before));
}

// The records at the end of a BINARY file, from record from on, that pad
// its last block: nothing but zeros after their sample number. Read from
// the end back, a part at a time, up to the first record that is not.
size_t paddingAtEnd(const RecordingData& data, size_t recordSize, size_t from, size_t whole,
                    const BuildProgress* progress)
{
    const size_t partRecords = std::max<size_t>(1, (size_t(1) << 20) / recordSize);
    std::vector<uint8_t> part;
    size_t end = whole; // the records [end, whole) are padding
    while (end > from) {
        throwIfCancelled(progress);
        const size_t first = end - std::min(partRecords, end - from);
        part.resize((end - first) * recordSize);
        const qint64 got = data.read(qint64(first * recordSize), reinterpret_cast<char*>(part.data()), qint64(part.size()));
        if (got != qint64(part.size()))
            return whole - end; // the file has shrunk since: what was seen
        for (size_t k = end - first; k-- > 0;) {
            const uint8_t* record = part.data() + k * recordSize;
            if (!std::all_of(record + 4, record + recordSize, [](uint8_t b) { return b == 0; }))
                return whole - (first + k + 1);
        }
        end = first;
    }
    return whole - end;
}

// The words of a BINARY recording's series s: analog series s (scaled as
// sc, its analog channel's scaling, says) or status series s -
// analogSeries, read where the records hold them.
RecordWords binaryWords(const DataRead& d, size_t s, const Scaling& sc)
{
    RecordWords w;
    w.stride = d.recordSize;
    if (s < d.analogSeries) {
        w.first = d.bytes + 8 + d.width * s;
        w.a = sc.scaled ? sc.a : 1.0;
        w.b = sc.scaled ? sc.b : 0.0;
        w.format = d.format;
        w.zeroBefore = d.zeroBefore.empty() ? 0 : d.zeroBefore[s];
        return w;
    }
    const size_t j = s - d.analogSeries;
    w.first = d.bytes + d.statusStart + 2 * (j / 16);
    w.bit = int(j % 16);
    return w;
}

// BINARY data: fixed records of the sample number, the time stamp (0xFFFFFFFF
// where missing), an analog word per analog channel (16-bit for BINARY,
// 32-bit for BINARY32, a float for FLOAT32) and the status words, 16 digital
// channels each. Bytes after the last whole record (end of file padding)
// are not a record. Past the counted records one more is read when it goes
// on as a sample (the recorders' quirk); where a second goes on too, the
// count stands, and the records the file holds past it are counted
// (beyond). Only the records read (and the two looked at past the count)
// are read from the file, into a block of the reader's own.
DataRead readBinaryData(const RecordingData& data, const ComtradeRecording& r,
                        const std::vector<size_t>& analog, RecordWords::Format format, size_t counted,
                        const BuildProgress* progress)
{
    DataRead d;
    const size_t width = format == RecordWords::Format::Int16 ? 2 : 4;
    const size_t analogCount = size_t(r.AnalogCount.value_or(0));
    const size_t digitalCount = size_t(r.DigitalCount.value_or(0));
    const size_t words = (digitalCount + 15) / 16;
    const size_t recordSize = 8 + width * analogCount + 2 * words;
    const size_t size = size_t(std::max<qint64>(0, data.size()));
    if (size > 0 && recordSize > size) {
        d.refusal = comtradeTexts()->DataShorterThanRecord.arg(recordSize).arg(size);
        return d;
    }
    const size_t whole = size / recordSize;
    const size_t wanted = counted < whole ? std::min(whole, counted + 2) : whole;
    const DataBlock block = readDataBlock(data, wanted * recordSize, progress);
    const size_t there = block.got / recordSize; // fewer where the file has shrunk since
    uint8_t* const bytes = block.bytes.get();
    d.keep = block.bytes;
    d.bytes = bytes;
    d.recordSize = recordSize;
    if (there == 0)
        return d;
    size_t records = std::min(there, counted);
    if (records < there && recordGoesOn(bytes, recordSize, records)) {
        if (records + 1 < there && recordGoesOn(bytes, recordSize, records + 1))
            d.beyond = whole - records - paddingAtEnd(data, recordSize, records + 2, whole, progress);
        else
            ++records;
    }
    const size_t seriesCount = r.channels.size();
    const size_t analogSeries = std::min(analogCount, seriesCount);
    const size_t digitalSeries = std::min(digitalCount, seriesCount - analogSeries);
    const size_t statusStart = 8 + width * analogCount;
    d.records = records;
    d.recordSize = recordSize;
    // The values stay in the records' bytes; what is computed here is each
    // channel's envelope, a block of records at a time (the block's bytes
    // stay in the cache while every channel is folded). a x w + b is
    // monotonic in w, so a block's least and greatest values come from its
    // least and greatest words; a status bit's from the OR and the AND of
    // its words.
    d.analogSeries = analogSeries;
    d.digitalSeries = digitalSeries;
    d.width = width;
    d.statusStart = statusStart;
    d.format = format;
    const size_t blockPoints = envelopeBlockPoints(analogSeries + digitalSeries, recordSize);
    // The blocks are looked through for missing words also where the
    // series are too short for envelopes.
    const bool enveloped = records > UnblockedPoints;
    if (enveloped) {
        d.envelopes.resize(analogSeries + digitalSeries);
        for (CurveEnvelope& e : d.envelopes)
            e = CurveEnvelope(records, blockPoints);
    }
    const auto analogScaling = [&r, &analog](size_t i) {
        return i < analog.size() ? scalingOf(r.channels, analog[i]) : Scaling{};
    };
    std::vector<double> as(analogSeries), bs(analogSeries);
    for (size_t i = 0; i < analogSeries; ++i) {
        const RecordWords w = binaryWords(d, i, analogScaling(i));
        as[i] = w.a;
        bs[i] = w.b;
    }
    // Blocks apart are summed up apart: runs of them on the machine's cores.
    const auto missing = std::make_unique<std::atomic<bool>[]>(analogSeries);
    const size_t statusWords = (digitalSeries + 15) / 16;
    const size_t blocks = (records + blockPoints - 1) / blockPoints;
    parallelFor(blocks, 2048 * CurveEnvelope::Block / blockPoints, [&](size_t firstBlock, size_t lastBlock) {
        std::vector<uint16_t> ors(statusWords), ands(statusWords);
        for (size_t block = firstBlock; block < lastBlock; ++block) {
            const size_t first = block * blockPoints;
            const size_t last = std::min(records, first + blockPoints);
            const uint8_t* run = bytes + first * recordSize;
            for (size_t i = 0; i < analogSeries; ++i) {
                const WordRange words = wordRange(run + 8 + width * i, recordSize, last - first, format);
                if (words.missing)
                    missing[i].store(true, std::memory_order_relaxed);
                if (!enveloped)
                    continue;
                MinMax range;
                range.add(as[i] * words.lo + bs[i]);
                range.add(as[i] * words.hi + bs[i]);
                d.envelopes[i].setBlock(block, range);
            }
            if (!enveloped)
                continue;
            for (size_t wd = 0; wd < statusWords; ++wd) {
                const uint8_t* at = run + statusStart + 2 * wd;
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
                d.envelopes[analogSeries + j].setBlock(block, range);
            }
        }
    });
    for (CurveEnvelope& e : d.envelopes)
        e.summarize();
    // The channels with missing samples have them filled in their own
    // words, side by side (each writes only its own bytes), and their
    // envelopes made again from what they now play.
    std::vector<size_t> withMissing;
    for (size_t i = 0; i < analogSeries; ++i)
        if (missing[i].load(std::memory_order_relaxed))
            withMissing.push_back(i);
    if (!withMissing.empty())
        d.zeroBefore.assign(analogSeries, 0);
    std::vector<size_t> missingOf(withMissing.size(), 0);
    parallelFor(withMissing.size(), 1, [&](size_t first, size_t last) {
        for (size_t m = first; m < last; ++m) {
            throwIfCancelled(progress);
            const size_t i = withMissing[m];
            RecordWords w = binaryWords(d, i, analogScaling(i));
            fillMissingWords(w, bytes + 8 + width * i, records, missingOf[m]);
            d.zeroBefore[i] = w.zeroBefore;
            if (enveloped)
                d.envelopes[i] = envelopeOfWords(w, records, blockPoints);
        }
    });
    for (const size_t m : missingOf)
        d.missing += m;
    return d;
}

// Record times from the sampling-rate table, one after another as
// time(k, seconds): each line gives a rate and the number of the last sample
// taken at it; sample 1 lies at 0 and each next sample one period of its own
// rate after the one before. Samples past the last line's end keep the last
// rate. False when a rate is not a positive number, there is none, or the
// times do not increase. segments, where given, gets the segments that
// give these times (TimeBase).
template <class Time>
bool timesFromRates(const std::vector<std::pair<QString, QString>>& rates, size_t n, Time&& time,
                    std::vector<RateSegment>* segments = nullptr)
{
    if (rates.empty())
        return false;
    size_t first = 0;  // the segment's first record
    double base = 0.0; // the time of the record before it
    double previous = 0.0;
    for (size_t line = 0; line < rates.size(); ++line) {
        double rate = 0.0, last = 0.0;
        if (!ReadNumber(rates[line].first, &rate) || !(rate > 0.0))
            return false;
        const bool lastLine = line + 1 == rates.size();
        if (!ReadNumber(rates[line].second, &last) || !(last >= 0.0))
            last = 0.0;
        const size_t stop = lastLine ? n : std::min(n, size_t(std::min(last, double(n))));
        if (segments && stop > first)
            segments->push_back({first, base, rate});
        for (size_t k = first; k < stop; ++k) {
            const double t = first == 0 ? double(k) / rate : base + double(k - first + 1) / rate;
            if (!std::isfinite(t) || (k > 0 && !(t > previous)))
                return false;
            time(k, t);
            previous = t;
        }
        if (stop > first) {
            base = previous;
            first = stop;
        }
    }
    return true;
}

struct RecordTimes {
    bool fromStamps = false;           // the stamps are the times
    std::vector<RateSegment> segments; // else the rate table's times
    double origin = 0.0;               // added to them
    bool stampsOverruled = false;
};

// The record times in seconds; stamp(k) is record k's stamp in seconds, NaN
// where it is missing. With a sampling-rate table the stamps are taken while
// every record has one, they do not go back and they keep within a sample
// period of the table's times (both counted from the first record); where
// they leave it (gaps, backward jumps) the table's times are taken, from the
// first stamp on, and stampsOverruled tells so. Without a table the stamps
// are taken when they do not go back and the last lies after the first.
// Empty optional when neither gives a time base. No times are made into an
// array: stamps taken stay where they are, the table's times are computed
// from its segments when asked for.
template <class Stamp>
std::optional<RecordTimes> recordTimes(const Stamp& stamp, size_t n,
                                       const std::vector<std::pair<QString, QString>>& rates)
{
    // One pass over the stamps where there is a table, two without.
    bool usable = true, anyStamp = false;
    double previous = 0.0;
    const auto look = [&](size_t k, double t) {
        if (!std::isfinite(t)) {
            usable = false;
            return;
        }
        anyStamp = true;
        if (k > 0 && t < previous)
            usable = false;
        previous = t;
    };
    const double origin = n > 0 && std::isfinite(stamp(0)) ? stamp(0) : 0.0;
    bool agree = true;
    double before = 0.0;
    const bool table = timesFromRates(rates, n, [&](size_t k, double t) {
        const double at = stamp(k);
        look(k, at);
        if (agree && k > 0 && !(std::fabs((at - origin) - t) <= (t - before) * (1.0 + 1e-9)))
            agree = false;
        before = t;
    });
    if (!table) {
        usable = true;
        anyStamp = false;
        for (size_t k = 0; k < n; ++k)
            look(k, stamp(k));
    }
    // Stamps that never advance give no time to play by.
    if (usable && n >= 2 && !(stamp(n - 1) > stamp(0)))
        usable = false;
    agree = agree && usable;
    RecordTimes r;
    if (!table || agree) {
        if (!usable)
            return std::nullopt;
        r.fromStamps = true;
        return r;
    }
    // Times that a playback can step through: finite, each after the one
    // before (the origin added may join two).
    bool increasing = true;
    double last = 0.0;
    timesFromRates(
        rates, n,
        [&increasing, &last, origin](size_t k, double t) {
            const double at = t + origin;
            if (!std::isfinite(at) || (k > 0 && !(at > last)))
                increasing = false;
            last = at;
        },
        &r.segments);
    if (!increasing)
        return std::nullopt;
    r.origin = origin;
    r.stampsOverruled = anyStamp;
    return r;
}

// Where the data file lies: the configuration's name with ".dat"; else the
// same name with the extension in other letter cases (".DAT", ".Dat"); else
// the name itself in other letter cases, as recordings copied from Windows
// arrive ("FAULT1.DAT" beside "Fault1.cfg"). Among several, the first in
// sorted order, so that a read always takes the same one.
QString findDataFile(const QString& configurationPath)
{
    const QFileInfo info(configurationPath);
    const QString base = info.completeBaseName();
    const QString lower = info.dir().filePath(base + QStringLiteral(".dat"));
    if (QFileInfo(lower).isFile())
        return lower;
    QStringList names = info.dir().entryList(QDir::Files | QDir::Hidden);
    std::sort(names.begin(), names.end());
    for (const Qt::CaseSensitivity baseCase : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (const QString& name : names)
            if (name.size() == base.size() + 4 && name.startsWith(base, baseCase)
                && name.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive))
                return info.dir().filePath(name);
    return lower;
}

// The revision's year: the 1999 and later revisions give it in the third
// field of the first line, a 1991 file has no such field. From 1999 on a
// time multiplier follows the file type line; in a 1991 file a line there is
// no multiplier.
int revisionOf(const QString& firstLine)
{
    const QStringList fields = firstLine.split(u',');
    return fields.size() >= 3 ? std::max(1991, leadingInteger(fields[2])) : 1991;
}

// A 2013 time stamp line of nanoseconds, "dd/mm/yyyy,hh:mm:ss.sssssssss":
// more than the six fractional digits of microseconds.
bool nanosecondDate(const QString& line)
{
    const qsizetype point = line.indexOf(u'.', std::max<qsizetype>(0, line.indexOf(u',')));
    if (point < 0)
        return false;
    qsizetype digits = 0;
    while (point + 1 + digits < line.size() && line[point + 1 + digits].isDigit())
        ++digits;
    return digits > 6;
}

// The number of the last sample the rate table counts (the last line's
// endsamp, also where the table gives no rate); no bound without one. Of
// the records past it only the one recorders write is read.
size_t countedSamples(const std::vector<std::pair<QString, QString>>& rates)
{
    double last = 0.0;
    if (rates.empty() || !ReadNumber(rates.back().second, &last) || !(last >= 1.0))
        return std::numeric_limits<size_t>::max();
    return last < 1e18 ? size_t(last) : std::numeric_limits<size_t>::max();
}

// A progress given stops a long read of the data once cancelled
// (BuildCancelled).
// The configuration's bytes are let go of once decoded: a hundred thousand
// channel lines are megabytes the data's read need not hold beside it.
ComtradeRecording readRecording(QByteArray configuration, const RecordingData* data, const QString& dataPath,
                                const BuildProgress* progress = nullptr)
{
    ComtradeRecording r;
    r.outcome = Outcome::Stopped; // until the read has gone through
    r.dataPath = dataPath;
    std::optional<ConfigurationText> text(std::in_place, configuration);
    configuration = QByteArray();
    const ConfigurationText& lines = *text;
    const auto line = [&lines](qsizetype i) {
        if (i >= lines.size())
            throw Stop{};
        return lines[i];
    };

    DataType type = DataType::Unknown;
    // What a stamp counts, in microseconds: the time multiplier, a
    // thousandth of it where the stamps count nanoseconds.
    double stampScale = 1.0;
    int revision = 1991;
    try {
        if (lines.size() > 1) {
            const QString first = lines[0];
            revision = revisionOf(first);
            const qsizetype comma = first.indexOf(u',');
            r.StationName = comma < 0 ? QString() : first.left(comma);
            r.StationId = comma < 0 ? first : first.mid(comma + 1);
            if (!readCounts(lines[1], r, lines.size()))
                return refused(r, comtradeTexts()->WrongChannelCount.arg(lines[1]));
        }

        // Channel lines: the counts say how many analog lines come first and
        // how many digital ones follow, so a five-field digital line of the
        // later revisions stays digital. Without counts, and past them, two
        // or three fields make a digital line.
        const qsizetype analogLines = r.AnalogCount.value_or(0);
        const qsizetype countedLines = analogLines + r.DigitalCount.value_or(0);
        qsizetype i = 2;
        // Room for them all at once: a hundred thousand records grown a
        // step at a time would leave the steps' memory behind.
        qsizetype channelLines = 0;
        while (2 + channelLines < lines.size() && channelLines <= MaxChannels
               && lines.view(2 + channelLines).contains(u','))
            ++channelLines;
        r.channels.reserve(size_t(channelLines));
        for (; line(i).contains(u','); ++i) {
            const qsizetype index = i - 2;
            if (index >= MaxChannels) {
                r.channels.clear(); // nothing a window would list for long
                return refused(r, comtradeTexts()->TooManyChannels.arg(MaxChannels));
            }
            const int kind = index < analogLines ? 0 : index < countedLines ? 1 : -1;
            r.channels.push_back(channelOf(lines[i], kind));
        }
        r.channels.squeeze();
        r.frequencyLine = line(i++);
        r.rateCountLine = line(i++);
        for (; line(i).contains(u',') && !lines.view(i).contains(u':'); ++i) {
            const QStringView rate = lines.view(i);
            const qsizetype comma = rate.indexOf(u',');
            r.rates.emplace_back(rate.left(comma).toString(), rate.mid(comma + 1).toString());
        }
        r.startStamp = line(i++);
        r.triggerStamp = line(i++);
        r.fileTypeLine = line(i++);
        double multiplier = 0.0;
        if (revision >= 1999 && i < lines.size() && ReadNumber(lines[i], &multiplier) && multiplier > 0.0)
            stampScale = multiplier;
        // The 2013 revision stamps in the unit its start date is written in.
        if (revision >= 2013 && nanosecondDate(*r.startStamp))
            stampScale *= 1e-3;
        type = dataTypeOf(*r.fileTypeLine);
    } catch (const Stop&) {
        return r;
    }
    // The lines are let go of before the data is read.
    text.reset();

    if (type == DataType::Refused)
        return refused(r, comtradeTexts()->FormatNotSupported.arg(r.fileTypeLine->trimmed().toUpper()));
    if (!data) {
        r.outcome = Outcome::NoDataFile;
        return r;
    }
    if (type == DataType::Unknown) {
        r.outcome = Outcome::UnknownType;
        return r;
    }
    r.chartTitle = dataPath + QStringLiteral(" (") + *r.fileTypeLine + QStringLiteral(")");

    const bool ascii = type == DataType::Ascii;
    // One record past the counted ones is a sample where it goes on as one
    // (recorders count one short); more are not read, only counted.
    const size_t counted = countedSamples(r.rates);
    DataRead d;
    std::vector<size_t> analog;
    if (ascii) {
        d = readAsciiData(*data, r.channels, counted, revision >= 1999, progress);
        if (d.refusal.isEmpty())
            asciiEnvelopes(d, r.channels);
    } else {
        for (size_t c = 0; c < r.channels.size(); ++c)
            if (r.channels.kindOf(c) == 0)
                analog.push_back(c);
        const RecordWords::Format format = type == DataType::Binary32  ? RecordWords::Format::Int32
                                           : type == DataType::Float32 ? RecordWords::Format::Float32
                                                                       : RecordWords::Format::Int16;
        d = readBinaryData(*data, r, analog, format, counted, progress);
    }
    if (!d.refusal.isEmpty())
        return refused(r, d.refusal);
    const size_t records = d.records;
    // Nothing to play, and nothing to tell but that.
    if (records == 0 && !d.stopped)
        return refused(r, comtradeTexts()->NoRecords.arg(QDir::toNativeSeparators(dataPath)));
    const uint8_t* const bytes = d.bytes;
    // Stamps in seconds, NaN where missing (0xFFFFFFFF in a BINARY record).
    const auto asciiStamp = [&d, stampScale](size_t k) { return d.stamps.at(k) * stampScale * 1e-6; };
    const auto binaryStamp = [bytes, &d, stampScale](size_t k) {
        const uint32_t w = u32(bytes + k * d.recordSize + 4);
        return w == 0xFFFFFFFFu ? std::numeric_limits<double>::quiet_NaN() : double(w) * stampScale * 1e-6;
    };
    std::optional<RecordTimes> times =
        ascii ? recordTimes(asciiStamp, records, r.rates) : recordTimes(binaryStamp, records, r.rates);
    if (!times)
        return refused(r, comtradeTexts()->NoTimeScale);
    TimeBase shared;
    if (!times->fromStamps) {
        shared.segments = std::make_shared<const std::vector<RateSegment>>(std::move(times->segments));
        shared.origin = times->origin;
        shared.count = records;
    } else if (ascii && !d.stamps.words()) {
        std::vector<double> table = d.stamps.takeReals(records);
        for (double& t : table)
            t = t * stampScale * 1e-6;
        shared = TimeBase(std::make_shared<const std::vector<double>>(std::move(table)));
    } else {
        // Stamps that are the times are read where they are, as the values
        // are: in a BINARY file's records, or an ASCII file's stamp words.
        shared.stamps = records == 0 ? nullptr : ascii ? d.stamps.first() : bytes + 4;
        shared.stride = ascii ? 4 : d.recordSize;
        shared.count = records;
        shared.multiplier = stampScale;
        shared.keep = ascii ? d.stamps.keep() : d.keep;
    }
    // A series per channel line, empty where the data file has no records;
    // BINARY lines past the counts have no values. They share the times.
    // Each is made the first time it is asked for (SeriesList), from what
    // the read gave, which is kept for them here.
    struct SeriesSource {
        DataRead data;
        ChannelRecords channels;
        std::vector<size_t> analog; // BINARY: the channel of each analog series
        std::shared_ptr<const TimeBase> times;
        size_t analogCount = 0, wordSeries = 0, records = 0;
        bool ascii = false;
    };
    const auto source = std::make_shared<SeriesSource>();
    source->times = std::make_shared<const TimeBase>(std::move(shared));
    source->channels = r.channels;
    source->analog = std::move(analog);
    source->analogCount = size_t(r.AnalogCount.value_or(0));
    source->wordSeries = ascii ? d.columns.size() : d.analogSeries + d.digitalSeries;
    source->records = records;
    source->ascii = ascii;
    const size_t seriesCount = std::max(source->wordSeries, r.channels.size());
    r.missingSamples = d.missing;
    r.stoppedLine = d.stoppedLine;
    r.stoppedValue = d.stoppedValue;
    r.recordsBeyond = d.beyond;
    r.outcome = d.stopped ? Outcome::Stopped : Outcome::Read;
    source->data = std::move(d);
    r.series = SeriesList(seriesCount, [source](size_t s) {
        SeriesSource& from = *source;
        DataRead& data = from.data;
        // The skew moves the points of a converted analog channel: the ASCII
        // rule takes channel s of all lines, the BINARY rule analog channel s.
        std::optional<size_t> channel;
        if (from.ascii)
            channel = s;
        else if (s < from.analogCount && s < from.analog.size())
            channel = from.analog[s];
        const Scaling scaling = scalingOf(from.channels, channel);
        if (s >= from.wordSeries)
            return RecordedSeries(*from.times, scaling.shift, std::vector<double>{});
        // A series is made once: it takes its envelope, and its column's
        // values are then held by it alone.
        CurveEnvelope envelope =
            data.envelopes.empty() ? CurveEnvelope::unblocked(from.records) : std::move(data.envelopes[s]);
        if (!from.ascii)
            return RecordedSeries(from.times, scaling.shift, data.keep, binaryWords(data, s, scaling), from.records,
                                  std::move(envelope));
        const NarrowColumn column = std::exchange(data.columns[s], NarrowColumn());
        return RecordedSeries(from.times, scaling.shift, column.keep(), asciiWords(column, from.channels, s),
                              from.records, std::move(envelope));
    });
    r.stampsOverruled = times->stampsOverruled;
    r.countedSamples = counted == std::numeric_limits<size_t>::max() ? 0 : counted;
    r.samples = records;
    return r;
}

// A line of a ".cff" file that opens a section: "--- file type: CFG ---",
// "--- file type: DAT BINARY: 4096 ---" and such.
struct CffHeader {
    QByteArray kind; // CFG, INF, HDR, DAT
    qint64 bytes = -1; // DAT: the data's size where the header gives it
};

std::optional<CffHeader> cffHeader(QByteArrayView line)
{
    const QByteArray t = line.trimmed().toByteArray().toUpper();
    if (!t.startsWith("---") || !t.endsWith("---"))
        return std::nullopt;
    QByteArray inner = t.mid(3, t.size() - 6).trimmed();
    if (!inner.startsWith("FILE TYPE:"))
        return std::nullopt;
    inner = inner.mid(10).trimmed();
    CffHeader h;
    const qsizetype blank = inner.indexOf(' ');
    h.kind = blank < 0 ? inner : inner.left(blank);
    const qsizetype colon = inner.lastIndexOf(':');
    bool ok = false;
    const qint64 n = colon < 0 ? -1 : inner.mid(colon + 1).trimmed().toLongLong(&ok);
    if (ok && n >= 0)
        h.bytes = n;
    return h;
}

} // namespace

QString comtradeDataWarning(const ComtradeRecording& r)
{
    if (r.outcome != Outcome::Read && r.outcome != Outcome::Stopped)
        return {};
    QStringList notes;
    if (r.recordsBeyond > 0)
        notes << comtradeTexts()->DataBeyondCount.arg(r.recordsBeyond).arg(r.countedSamples);
    // A value that is no number stopped it: the data goes on past it.
    if (r.outcome == Outcome::Stopped && !r.stoppedValue.isEmpty())
        notes << comtradeTexts()->NotANumberAtLine.arg(QString::number(r.stoppedLine), r.stoppedValue);
    else if (r.samples < r.countedSamples)
        notes << comtradeTexts()->DataShorterThanCount.arg(r.samples).arg(r.countedSamples);
    return notes.join(u'\n');
}

namespace {

// The longest line looked at as a section header: no header is longer, and
// a text line of any length is passed over without being kept.
constexpr qsizetype MaxCffHeaderBytes = 4096;

// A ".cff" file's sections, read a part at a time from its start: its texts
// (INF, HDR) may be of any length, as the data is found after them; only
// the configuration is kept, up to MaxConfigurationBytes.
CffSections scanCff(const RecordingData& file, const BuildProgress* progress)
{
    constexpr qint64 PartBytes = qint64(1) << 20;
    CffSections s;
    const qint64 size = file.size();
    QByteArray kind;
    qint64 sectionStart = 0;
    const auto close = [&](qint64 sectionEnd) {
        if (kind != "CFG" || !s.configuration.isEmpty() || s.configurationTooLarge)
            return;
        const qint64 bytes = sectionEnd - sectionStart;
        if (bytes > MaxConfigurationBytes) {
            s.configurationTooLarge = true;
            return;
        }
        s.configuration.resize(qsizetype(bytes));
        s.configuration.truncate(qsizetype(file.read(sectionStart, s.configuration.data(), bytes)));
    };
    std::unique_ptr<char[]> part(new char[size_t(std::min(size, PartBytes)) + 1]);
    qint64 partStart = 0, partBytes = 0;
    QByteArray line;
    qint64 p = 0;
    while (p < size) {
        // The line from p to its LF, kept while it may be a header.
        line.clear();
        bool longLine = false;
        qint64 lineEnd = -1;
        for (qint64 q = p; q < size;) {
            if (q >= partStart + partBytes) {
                throwIfCancelled(progress);
                partStart = q;
                partBytes = file.read(q, part.get(), std::min(size - q, PartBytes));
                if (partBytes <= 0)
                    break; // the file is shorter than it was
            }
            const char* const from = part.get() + (q - partStart);
            const qint64 there = partStart + partBytes - q;
            const char* const lf = static_cast<const char*>(std::memchr(from, '\n', size_t(there)));
            const qint64 take = lf ? lf - from : there;
            if (!longLine && line.size() + take <= MaxCffHeaderBytes)
                line.append(from, qsizetype(take));
            else
                longLine = true;
            q += take;
            if (lf) {
                lineEnd = q;
                break;
            }
        }
        const qint64 next = lineEnd < 0 ? size : lineEnd + 1;
        if (!longLine)
            if (const std::optional<CffHeader> h = cffHeader(line)) {
                close(p);
                kind = h->kind;
                sectionStart = next;
                if (kind == "DAT") {
                    // The data runs to the size the header gives, else to the
                    // end of the file: BINARY data may hold any byte, a line
                    // of dashes too.
                    s.hasData = true;
                    s.dataOffset = next;
                    s.dataSize = h->bytes >= 0 ? std::min<qint64>(h->bytes, size - next) : size - next;
                    s.declaredDataSize = h->bytes;
                    return s;
                }
            }
        if (lineEnd < 0 && next < size)
            break;
        p = next;
    }
    close(size);
    return s;
}

} // namespace

CffSections splitCff(QByteArrayView cff)
{
    return scanCff(BytesRecordingData(cff), nullptr);
}

ComtradeRecording readComtradeBytes(const QByteArray& configuration, const QByteArray* data, const QString& dataPath)
{
    if (!data)
        return readRecording(configuration, nullptr, dataPath);
    const BytesRecordingData bytes(*data);
    return readRecording(configuration, &bytes, dataPath);
}

QString comtradeDataPath(const QString& configurationPath)
{
    const bool cff = QFileInfo(configurationPath).suffix().compare(QStringLiteral("cff"), Qt::CaseInsensitive) == 0;
    return cff ? configurationPath : findDataFile(configurationPath);
}

ComtradeRecording readComtrade(const QString& configurationPath, BuildProgress* progress)
{
    if (!QFileInfo::exists(configurationPath))
        return {};
    // Whatever is under the names is opened only as a regular file: a FIFO
    // or a device would hold the read for ever, so it is refused at once.
    // A file that is there and cannot be read (no permission, a disk
    // error) is refused as well: the message names it and says why. A file
    // gone since it was looked for is missing.
    const auto notRead = [](ComtradeRecording r, const QString& path, const ReadFailure& failure) {
        if (failure.systemError == ENOENT)
            return r;
        return refused(std::move(r), comtradeTexts()->FileNotRead.arg(QDir::toNativeSeparators(path), failure.text));
    };
    const bool cff = QFileInfo(configurationPath).suffix().compare(QStringLiteral("cff"), Qt::CaseInsensitive) == 0;
    const QString dataPath = cff ? configurationPath : findDataFile(configurationPath);
    QByteArray configuration;
    ReadFailure failure;
    if (!cff) {
        std::optional<QByteArray> bytes = readWholeFile(configurationPath, MaxConfigurationBytes, &failure);
        if (!bytes)
            return notRead(ComtradeRecording{}, configurationPath, failure);
        configuration = std::move(*bytes);
        if (!QFileInfo::exists(dataPath))
            return readRecording(configuration, nullptr, dataPath);
    }
    const std::unique_ptr<ReadOnlyFile> file = openReadOnly(dataPath, MaxDataFileBytes, &failure);
    if (!file) {
        if (failure.systemError == EFBIG)
            return refused(readRecording(configuration, nullptr, dataPath),
                           comtradeTexts()->DataFileTooLarge.arg(QFileInfo(dataPath).size()));
        return notRead(readRecording(configuration, nullptr, dataPath), dataPath, failure);
    }
    if (progress)
        progress->setTotal(size_t(file->size()));
    try {
        const FileRecordingData whole(*file, 0, file->size(), progress);
        if (!cff)
            return readRecording(std::move(configuration), &whole, dataPath, progress);
        // The sections before the data hold a configuration and its texts:
        // they are looked through from the file's start, a part at a time,
        // the data read from where it lies.
        CffSections sections = scanCff(whole, progress);
        if (sections.configurationTooLarge)
            return refused(ComtradeRecording{}, comtradeTexts()->FileNotRead.arg(QDir::toNativeSeparators(dataPath),
                                                                                 fileReasonTexts()->FileTooLarge));
        configuration = std::move(sections.configuration);
        if (!sections.hasData)
            return readRecording(configuration, nullptr, dataPath);
        const qint64 rest = file->size() - sections.dataOffset;
        const FileRecordingData data(*file, sections.dataOffset,
                                     sections.declaredDataSize >= 0 ? std::min(sections.declaredDataSize, rest) : rest,
                                     progress);
        return readRecording(std::move(configuration), &data, dataPath, progress);
    } catch (const DataNotRead& error) {
        // A refusal changes nothing; the configuration's part (unless its
        // bytes went into the read already) is kept where the file is gone.
        return notRead(configuration.isEmpty() ? ComtradeRecording{} : readRecording(configuration, nullptr, dataPath),
                       dataPath, error.failure);
    }
}
