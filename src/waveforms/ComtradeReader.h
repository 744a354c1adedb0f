#pragma once

#include "waveforms/CurveEnvelope.h"
#include "waveforms/CurveSource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// An iterator over a list that gives its items out by value, made when
// asked for (a packed record, a series made on its first use).
template <class List, class Item>
class ItemsByIndex {
public:
    using value_type = Item;
    using difference_type = std::ptrdiff_t;
    ItemsByIndex(const List* list, size_t i) : list_(list), i_(i) {}
    Item operator*() const { return (*list_)[i_]; }
    ItemsByIndex& operator++()
    {
        ++i_;
        return *this;
    }
    bool operator==(const ItemsByIndex& other) const { return i_ == other.i_; }

private:
    const List* list_;
    size_t i_;
};

class BuildProgress;

// One channel line of a COMTRADE configuration file.
struct TChannel {
    int32_t Kind = 0;   // 0 analog channel, 1 digital (status) channel
    int32_t Number = 0; // the index as written (An or Dn)
    QString Id;         // ch_id
    QString Phase;      // ph; analog only
    QString Circuit;    // ccbm; analog only
    QString Units;      // uu; analog only
    double Multiplier = 0.0; // a; analog only
    double Offset = 0.0;     // b; analog only
    double Skew = 0.0;       // microseconds; analog only
    int32_t Min = 0;         // analog only
    int32_t Max = 0;         // analog only
    bool NormalState = false; // y; digital only
};

// The channel records of a read, in file order, packed: a recording may
// have a hundred thousand channels, and a record of four texts and six
// numbers would cost some 200 bytes each. Here a record is its numbers,
// where its Id lies in one text of all Ids, and which of the few texts the
// channels repeat (phases, circuits, units) it names: some 64 bytes and
// its Id's characters. A record is given out whole, its Id made afresh.
// Copies of a read share them (SharedRecordings hands each user one); a
// change to one copy's records copies them first.
class ChannelRecords {
public:
    size_t size() const { return store_ ? store_->packed.size() : 0; }
    bool empty() const { return size() == 0; }
    TChannel operator[](size_t i) const;
    TChannel back() const { return (*this)[size() - 1]; }
    // Record i's kind and numbers, its texts left empty (none is made), for
    // a look through many channels.
    TChannel numbersOf(size_t i) const;
    int32_t kindOf(size_t i) const { return store_->packed[i].kind; }

    using Iterator = ItemsByIndex<ChannelRecords, TChannel>;
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    void push_back(const TChannel& channel);
    void clear() { store_.reset(); }
    void reserve(size_t count) { own().packed.reserve(count); }
    // The room left over by growing given back, once every record is in.
    void squeeze();

private:
    struct Packed {
        double multiplier, offset, skew;
        int32_t number, min, max;
        uint32_t idFrom, idLength; // in ids
        uint32_t phase, circuit, units; // in texts
        int8_t kind;
        bool normalState;
    };
    struct Store {
        std::vector<Packed> packed;
        QString ids;
        QStringList texts{QString()}; // the repeated texts; 0 is empty
        QHash<QString, uint32_t> textIndex;
    };
    Store& own();
    uint32_t textOf(Store& store, const QString& text);

    std::shared_ptr<Store> store_;
};

// The words of one channel in a BINARY data file's records, read where the
// reader keeps the records' bytes (its own copy of them, never the file):
// point i is the word i x stride bytes after first (little-endian). An
// analog word (a signed 16- or 32-bit integer, or a 32-bit IEEE float) gives
// a x word + b; a status channel (bit 0 to 15 of a 16-bit word) gives its
// bit, 0 or 1. The reader writes each missing sample's word over with the
// last word before it, so a channel with missing samples stays at the
// file's width; the points before its first present word play 0.
// An ASCII recording's channels are read the same way from columns of
// their own (NarrowColumn): words of one of these widths, 8-byte doubles,
// or bits (point i is bit i % 8 of byte i / 8 after first, a x bit + b).
// A column of decimals holds integers over a power of ten (divisor): the
// point is then a x (word / divisor) + b, the quotient being the very
// double the decimal's text reads as.
struct RecordWords {
    enum class Format { Int16, Int32, Float32, Float64, Bits };
    const uint8_t* first = nullptr;
    size_t stride = 0;
    double a = 1.0, b = 0.0;
    size_t zeroBefore = 0; // the points before this are missing samples with nothing before them
    double divisor = 1.0;  // an integer word's power of ten
    int bit = -1;          // -1: an analog word
    Format format = Format::Int16;

    double at(size_t i) const
    {
        if (i < zeroBefore)
            return 0.0;
        if (format == Format::Bits)
            return a * double((first[i >> 3] >> (i & 7)) & 1u) + b;
        const uint8_t* p = first + i * stride;
        if (bit >= 0 || format == Format::Int16) {
            const uint16_t w = uint16_t(p[0] | (p[1] << 8));
            return bit >= 0 ? double((w >> bit) & 1u) : a * scaled(double(int16_t(w))) + b;
        }
        if (format == Format::Float64) {
            double d;
            std::memcpy(&d, p, sizeof d);
            return a * d + b;
        }
        const uint32_t w = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        if (format == Format::Int32)
            return a * scaled(double(int32_t(w))) + b;
        float f;
        std::memcpy(&f, &w, sizeof f);
        return a * double(f) + b;
    }
    double scaled(double word) const { return divisor == 1.0 ? word : word / divisor; }
};

// Part of a sampling-rate table's times: from record first on, record k
// lies at k / rate where first is 0, else base + (k - first + 1) / rate.
struct RateSegment {
    size_t first = 0;
    double base = 0.0;
    double rate = 1.0;
};

// The record times of a recording in seconds: a table (an ASCII
// recording's stamps that are no 32-bit words: fractions, negative ones);
// the 32-bit time stamps of a BINARY file's records read where its values
// are, or of an ASCII file's records where the reader keeps them, side by
// side (a stamp times the multiplier is microseconds); or the
// sampling-rate table's segments, each time computed when asked for, plus
// origin. A recording whose times come from its stamps or its rates stays
// the size of its records.
struct TimeBase {
    std::shared_ptr<const std::vector<double>> table;
    const uint8_t* stamps = nullptr; // the first record's stamp
    size_t stride = 0;
    size_t count = 0;
    double multiplier = 1.0; // the file's time multiplier; a thousandth of it for stamps in nanoseconds
    std::shared_ptr<const void> keep; // what the stamps live in
    std::shared_ptr<const std::vector<RateSegment>> segments;
    double origin = 0.0; // added to the segments' times

    TimeBase() = default;
    template <class Table>
    TimeBase(std::shared_ptr<Table> times) : table(std::move(times))
    {
    }
    size_t size() const { return table ? table->size() : (stamps || segments) ? count : 0; }
    double at(size_t i) const
    {
        if (table)
            return (*table)[i];
        if (segments) {
            const RateSegment& s = segmentOf(i);
            return (s.first == 0 ? double(i) / s.rate : s.base + double(i - s.first + 1) / s.rate) + origin;
        }
        const uint8_t* p = stamps + i * stride;
        return double(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24) * multiplier
               * 1e-6;
    }
    // The times [first, last) plus shift into keys[0..].
    void fill(size_t first, size_t last, double shift, double* keys) const;

private:
    const RateSegment& segmentOf(size_t i) const;
};

// One recorded channel as the data chart and the playback read it: point i
// lies at times[i] + shift seconds (shift is the channel's skew; the record
// times are kept once for all channels) with value(i) in engineering units.
// The times increase, so the keys do. A series has at most as many points as
// there are times.
class RecordedSeries : public CurveSource {
public:
    RecordedSeries(TimeBase times, double shift, std::vector<double> values);
    // count values from where values points, kept alive by it (the reader
    // keeps the series of an ASCII recording in one block).
    RecordedSeries(TimeBase times, double shift,
                   std::shared_ptr<const double> values, size_t count);
    // count values read in place from a BINARY data file's records, or an
    // ASCII recording's column, that keep holds, with their envelope (the
    // reader builds all of them in one pass): a recording stays the size
    // of its records.
    // The record times are one object all series of a recording share.
    RecordedSeries(std::shared_ptr<const TimeBase> times, double shift, std::shared_ptr<const void> keep,
                   const RecordWords& words, size_t count, CurveEnvelope envelope);

    size_t size() const override;
    double key(size_t i) const override;
    double value(size_t i) const override;
    size_t lowerBound(double k) const override;
    void valueRange(size_t first, size_t last, double& lo, double& hi) const override;
    void points(size_t first, size_t last, double* keys, double* values) const override;

    // Every value, copied.
    std::vector<double> values() const;
    // The bits a value takes where it is held: 64 for doubles, an analog
    // word's width (a column of decimals holds integers), 1 for a bit.
    size_t valueBits() const;
    // The bytes the series holds beside a data file's records (or an ASCII
    // recording's columns): values decoded into doubles, record times made
    // into a table, its envelope.
    size_t madeBytes() const;
    double shift() const { return shift_; }

private:
    RecordedSeries(TimeBase times, double shift,
                   const std::shared_ptr<const std::vector<double>>& values);

    std::shared_ptr<const TimeBase> times_;
    double shift_ = 0.0;
    std::shared_ptr<const void> keep_; // what the values live in
    const double* doubles_ = nullptr;  // the values, or else
    RecordWords words_;                // where they are read from
    size_t count_ = 0;
    CurveEnvelope envelope_;
};

// The series of a read, each made the first time it is asked for and then
// kept where it is: a recording may have a hundred thousand channels, of
// which a window shows a few hundred and a playback two, and a series made
// ahead costs some 170 bytes beside its values. The room for every series
// is taken at once (the system gives so large a block as untouched pages,
// so room no series was made in takes no memory). Each is handed out as a
// pointer that keeps the list's block, so as long as the read, a copy of
// it or any series of it is held; copies of a read share the block.
class SeriesList {
public:
    using Pointer = std::shared_ptr<const RecordedSeries>;
    using Maker = std::function<RecordedSeries(size_t)>;
    SeriesList() = default;
    // count series, series i made by make(i) the first time it is asked
    // for, once, whatever threads ask.
    SeriesList(size_t count, Maker make);
    size_t size() const;
    bool empty() const { return size() == 0; }
    Pointer operator[](size_t i) const;
    // Throws std::out_of_range past the last.
    Pointer at(size_t i) const;
    Pointer front() const { return (*this)[0]; }
    void clear() { block_.reset(); }

    using Iterator = ItemsByIndex<SeriesList, Pointer>;
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

private:
    class Block;
    std::shared_ptr<Block> block_;
};

// What one read of a configuration file and its data file gave. Every text is
// as read: the configuration is decoded as UTF-8 when it is valid UTF-8, else
// as code page 1251. A label's text that the read did not reach is absent.
struct ComtradeRecording {
    enum class Outcome {
        NoConfiguration, // the configuration file does not exist: nothing changes
        Read,            // read to the end
        NoDataFile,      // the configuration part only; the "Не найден файл данных!" box
        UnknownType,     // a file type other than ASCII and BINARY: no data, no message
        Stopped,         // a needed line missing or a value not a number: what was read stays, Beep(500, 500)
        Refused,         // a file the program will not read (message): nothing changes
    };
    Outcome outcome = Outcome::NoConfiguration;
    QString message; // Refused: why, for the user

    std::optional<QString> StationName; // line 1, before the first comma
    std::optional<QString> StationId;   // line 1, after the first comma
    std::optional<int32_t> ChannelCount, AnalogCount, DigitalCount; // line 2
    ChannelRecords channels;            // every channel line, in file order
    std::optional<QString> frequencyLine;
    std::optional<QString> rateCountLine;
    std::vector<std::pair<QString, QString>> rates; // sampling-rate lines: before and after the first comma
    std::optional<QString> startStamp, triggerStamp, fileTypeLine;

    QString dataPath;   // the data file beside the configuration
    QString chartTitle; // the data path, " (", the file type line, ")"; empty without data
    // One per value of a data record: the analog channels first, then the
    // digital ones.
    SeriesList series;

    // Samples the data file marks as missing (0x8000 in a 16-bit word,
    // 0x80000000 in a 32-bit one, a float that is no finite number, an empty
    // ASCII field, an ASCII analog 99999 from the 1999 revision on): each
    // plays as the channel's last sample before it, 0 before the first.
    size_t missingSamples = 0;
    // The time stamps disagree with the sampling-rate table by more than a
    // sample period (gaps, backward jumps): the record times come from the
    // table.
    bool stampsOverruled = false;
    // Stopped in an ASCII data file: the line (from 1) that could not be read,
    // and where a field of it is no number (a letter, "nan", "1.2.3", a
    // number past a double's range), that field as written; empty otherwise.
    qsizetype stoppedLine = 0;
    QString stoppedValue;
    // The samples the configuration counts (the rate table's last endsamp),
    // 0 where it gives none, and the records read.
    size_t countedSamples = 0;
    size_t samples = 0;
    // The one read this is a copy of, where it is shared (SharedRecordings):
    // held as long as the copy is.
    std::shared_ptr<const ComtradeRecording> holds;
    // Where the read is shared: the files it was read from as they were
    // (their path and identity), the same for every read of the same files;
    // empty otherwise.
    QByteArray sharedKey;
    // Records the data file holds past the counted samples that were not
    // read: more than the one that recorders in the field write past their
    // count went on as samples (an older, longer file's tail, a count that
    // is wrong), so the count is kept.
    size_t recordsBeyond = 0;
};

// What the user is to be told of a read's data beside its outcome: records
// left past the count, and data that ended before the count ("k of n
// samples"), in the language's texts; empty when there is nothing.
QString comtradeDataWarning(const ComtradeRecording& r);

// The largest data file read. It bounds what a recording takes: a BINARY
// recording's values and times stay in its records' bytes, copied from the
// file (times from the rate table are computed); an ASCII recording holds
// each value in at most 8 bytes and each record's stamp in 8, and each of
// them takes at least a byte of its file (its comma), so even a damaged
// file makes it take no more than eight times the file's size.
inline constexpr qint64 MaxDataFileBytes = qint64(1) << 32;

// The most channel lines a configuration may have: far more than any
// recorder's, few enough that the window lists them in moments; a
// configuration with more is refused as soon as the read meets them.
inline constexpr qsizetype MaxChannels = 100'000;

// The largest configuration read: a line of some hundred bytes per channel,
// so 16 MiB holds far more channels than any recorder has.
inline constexpr qint64 MaxConfigurationBytes = qint64(16) << 20;

// Reads a configuration file and the data file beside it. What is under
// either name and is no regular file (a FIFO, a device, a folder), is
// larger than the bounds above or cannot be read, is refused at once, the
// message naming it and why; so is a data file without a record. Only the
// part of the data file that is used is read, into the reader's own memory:
// the recording read never depends on the file again. The samples read are
// those the configuration counts, and the one sample more that recorders
// write past their count; where more records go on past it, the count
// stands and recordsBeyond tells how many the file holds.
// The data file has the configuration's name with ".dat" in any letter
// case: the exact name with ".dat" first, then the exact name with the
// extension in other letters, then the name in other letters. A ".cff"
// file (2013) holds both: its CFG section is the configuration and its DAT
// section the data.
// A progress given stops a long read once cancelled (BuildCancelled) and
// counts the bytes of the data file taken in, of the file's size.
ComtradeRecording readComtrade(const QString& configurationPath, BuildProgress* progress = nullptr);

// The data file readComtrade reads for a configuration (a ".cff" file is
// its own).
QString comtradeDataPath(const QString& configurationPath);

// The same from the files' bytes (data: nullptr when there is no data file);
// dataPath only names the data file in the chart title and the messages.
ComtradeRecording readComtradeBytes(const QByteArray& configuration, const QByteArray* data, const QString& dataPath);

// The configuration as lines, decoded as the reader decodes its text: CR LF,
// LF and a lone CR each end a line, and a line end at the very end of the
// file does not start another line.
QStringList configurationLines(const QByteArray& bytes);

// Where the sections of a ".cff" file lie: the configuration (CFG) and the
// data (DAT); the data is absent without a DAT section.
struct CffSections {
    QByteArray configuration;
    bool configurationTooLarge = false; // a CFG section over MaxConfigurationBytes: not kept
    bool hasData = false;
    qint64 dataOffset = 0, dataSize = 0;
    qint64 declaredDataSize = -1; // what the DAT header gives, where it gives it
};
CffSections splitCff(QByteArrayView cff);
