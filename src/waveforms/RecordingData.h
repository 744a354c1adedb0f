#pragma once

// The bytes of a COMTRADE data file as the reader takes them: only the part
// it uses, copied into memory of its own. A recording read this way never
// depends on its file again: rewriting it, truncating it or taking the
// stick it is on away changes nothing of what was read (a mapping of the
// file would fault, SIGBUS, at the first value read after that).

#include "common/FileRead.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <memory>

class BuildProgress;

// A read of the data file that failed part way (an I/O error, a disk gone):
// the recording is refused, naming the file and the reason.
struct DataNotRead {
    ReadFailure failure;
};

// Where a data file's bytes come from: the file itself, or bytes the caller
// holds (a test's, a fuzzer's).
class RecordingData {
public:
    virtual ~RecordingData() = default;
    virtual qint64 size() const = 0;
    // Up to count bytes from offset into to: how many, fewer only where the
    // data ends. A read that fails throws DataNotRead.
    virtual qint64 read(qint64 offset, char* to, qint64 count) const = 0;
};

// A part of an opened file: a data file whole, or a ".cff" file's DAT
// section. Each read counts its bytes in progress, where one is given: the
// window shows how far a long read has come.
class FileRecordingData : public RecordingData {
public:
    FileRecordingData(const ReadOnlyFile& file, qint64 start, qint64 size, BuildProgress* progress = nullptr)
        : file_(file), start_(start), size_(size), progress_(progress)
    {
    }
    qint64 size() const override { return size_; }
    qint64 read(qint64 offset, char* to, qint64 count) const override;

private:
    const ReadOnlyFile& file_;
    qint64 start_ = 0;
    qint64 size_ = 0;
    BuildProgress* progress_ = nullptr;
};

class BytesRecordingData : public RecordingData {
public:
    explicit BytesRecordingData(QByteArrayView bytes) : bytes_(bytes) {}
    qint64 size() const override { return bytes_.size(); }
    qint64 read(qint64 offset, char* to, qint64 count) const override;

private:
    QByteArrayView bytes_;
};

// The first count bytes of the data in a block of their own (count may be
// more than the data holds: got says how many there were). A long read
// stops once progress is cancelled (BuildCancelled). The bytes are the
// reader's to write (a missing sample filled in its word) until it hands
// them on.
struct DataBlock {
    std::shared_ptr<uint8_t[]> bytes;
    size_t got = 0;
};
DataBlock readDataBlock(const RecordingData& data, size_t count, const BuildProgress* progress);

// The lines of an ASCII data file, read a block at a time into a buffer:
// LF, CR LF and a lone CR each end a line. A line is never longer than
// MaxLineBytes: a longer one is handed over cut there, and the lines end
// with it (no record of any recorder is that long; a file of zero bytes, or
// any other that is no text, is found so without being read whole).
class AsciiDataLines {
public:
    static constexpr size_t MaxLineBytes = size_t(64) << 20;
    // What the data is read in: large enough that a read costs little per
    // byte, small enough to stay in the caches while its lines are parsed.
    static constexpr size_t BlockBytes = size_t(4) << 20;

    struct Line {
        const char* begin = nullptr;
        const char* end = nullptr; // without the line end
        bool cut = false;          // longer than MaxLineBytes: what is here is its start
    };

    explicit AsciiDataLines(const RecordingData& data) : data_(data) {}

    // The next line, valid until the next call; false at the end of the data.
    bool next(Line& line);
    // The bytes of the data not yet handed over as lines.
    qint64 bytesLeft() const { return data_.size() - read_ + qint64(end_ - begin_); }

private:
    enum class Fill { More, End, Full };
    // Moves what is left of the buffer to its front and reads more after it.
    Fill fill();

    const RecordingData& data_;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0;
    size_t begin_ = 0, end_ = 0; // the bytes not yet handed over
    qint64 read_ = 0;            // of the data, into the buffer so far
    bool atEnd_ = false;         // nothing more to read
    bool ended_ = false;         // a cut line was handed over
    // The first LF at or after begin_, where found (lfKnown_): lf_ < end_;
    // else none before lf_ == end_.
    size_t lf_ = 0;
    bool lfKnown_ = false;
};
