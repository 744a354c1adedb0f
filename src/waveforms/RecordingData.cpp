#include "waveforms/RecordingData.h"

#include "common/BuildProgress.h"
#include "platform/MemoryPolicy.h"
#include "waveforms/LargePages.h"

#include <algorithm>
#include <cstring>

namespace {

// A BINARY file's records are read in parts of this size, so that a read no
// longer wanted stops soon.
constexpr size_t RecordPartBytes = size_t(64) << 20;

} // namespace

qint64 FileRecordingData::read(qint64 offset, char* to, qint64 count) const
{
    count = std::clamp<qint64>(size_ - offset, 0, count);
    ReadFailure failure;
    const qint64 got = count > 0 ? file_.read(start_ + offset, to, count, &failure) : 0;
    if (got < 0)
        throw DataNotRead{failure};
    if (progress_)
        progress_->advance(size_t(got));
    return got;
}

qint64 BytesRecordingData::read(qint64 offset, char* to, qint64 count) const
{
    count = std::clamp<qint64>(bytes_.size() - offset, 0, count);
    if (count > 0)
        std::memcpy(to, bytes_.data() + offset, size_t(count));
    return count;
}

DataBlock readDataBlock(const RecordingData& data, size_t count, const BuildProgress* progress)
{
    count = std::min(count, size_t(std::max<qint64>(0, data.size())));
    DataBlock block;
    if (count == 0)
        return block;
    // Written before it is read: no need to clear it first. On large pages
    // a hundred megabytes fault in as some fifty pages, not thirty thousand.
    std::shared_ptr<uint8_t[]> bytes(new uint8_t[count]);
    adviseLargePages(bytes.get(), count);
    while (block.got < count) {
        throwIfCancelled(progress);
        const qint64 want = qint64(std::min(RecordPartBytes, count - block.got));
        touchPages(bytes.get() + block.got, size_t(want));
        const qint64 got = data.read(qint64(block.got), reinterpret_cast<char*>(bytes.get()) + block.got, want);
        block.got += size_t(got);
        if (got < want)
            break; // the file is shorter than it was
    }
    block.bytes = std::move(bytes);
    return block;
}

bool AsciiDataLines::next(Line& line)
{
    if (ended_)
        return false;
    for (;;) {
        if (!buffer_)
            fill();
        const char* const base = buffer_.get();
        const char* const p = base + begin_;
        const char* const e = base + end_;
        // The LF is looked for once per line of a file of LF lines, and once
        // per block of a file of lone CRs.
        if (!lfKnown_ || lf_ < begin_) {
            const void* found = begin_ < end_ ? std::memchr(p, '\n', end_ - begin_) : nullptr;
            lf_ = found ? size_t(static_cast<const char*>(found) - base) : end_;
            lfKnown_ = true;
        }
        const bool lf = lf_ < end_;
        const char* const stop = base + lf_; // the LF, or the end of what is here
        const char* const cr = stop > p ? static_cast<const char*>(std::memchr(p, '\r', size_t(stop - p))) : nullptr;
        if (cr && cr + 1 < stop) { // a lone CR
            line = {p, cr, false};
            begin_ = size_t(cr + 1 - base);
            return true;
        }
        if (lf) { // LF or CR LF
            line = {p, cr ? cr : stop, false};
            begin_ = lf_ + 1;
            return true;
        }
        // No line end here yet, or a CR last whose LF may follow.
        if (atEnd_) {
            if (p == e)
                return false;
            line = {p, cr ? cr : e, false};
            begin_ = end_;
            return true;
        }
        if (fill() == Fill::Full) {
            line = {buffer_.get(), buffer_.get() + end_, true};
            begin_ = end_;
            ended_ = true;
            return true;
        }
    }
}

AsciiDataLines::Fill AsciiDataLines::fill()
{
    const size_t left = end_ - begin_;
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, left);
        begin_ = 0;
        end_ = left;
    }
    if (end_ == capacity_) {
        if (capacity_ >= MaxLineBytes)
            return Fill::Full;
        // A small file takes a buffer of its size, one line longer than
        // the buffer a buffer twice as large.
        const size_t first = size_t(std::clamp<qint64>(data_.size() - read_ + 1, 4096, qint64(BlockBytes)));
        const size_t larger = capacity_ == 0 ? first : std::min(2 * capacity_, MaxLineBytes);
        std::unique_ptr<char[]> grown(new char[larger]);
        touchPages(grown.get(), larger);
        if (end_ > 0)
            std::memcpy(grown.get(), buffer_.get(), end_);
        buffer_ = std::move(grown);
        capacity_ = larger;
    }
    lfKnown_ = false;
    const qint64 want = qint64(capacity_ - end_);
    const qint64 got = data_.read(read_, buffer_.get() + end_, want);
    read_ += got;
    end_ += size_t(got);
    if (got < want) {
        atEnd_ = true;
        return Fill::End;
    }
    return Fill::More;
}
