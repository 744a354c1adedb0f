#pragma once

// The values of one ASCII recording's channel as they are read, held in
// the narrowest form that gives each of them back exactly, so that an
// ASCII recording takes no more room than its BINARY equivalent would:
// a bit a value while every value is 0 or 1, then 16-bit integers, 32-bit
// integers, 32-bit floats while each value is one exactly, and 8-byte
// doubles only for a channel some value of which no float holds (a 2013
// file's reals, integers past 2^24 beside fractions, or past int32 and
// float both). A value that does not fit widens the channel once, its
// values so far converted; a channel widens at most four times, so the
// read stays linear.

#include "waveforms/CurveEnvelope.h"
#include "waveforms/ComtradeReader.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// RecordWords reads its words little-endian; the columns are written in
// the machine's own order.
static_assert(std::endian::native == std::endian::little);

class NarrowColumn {
public:
    using Form = RecordWords::Format;

    // Room for records values at least, the first kept values kept; the
    // room not yet written is never touched, so it takes no memory.
    void reserve(size_t records, size_t kept);
    size_t capacity() const { return capacity_; }

    // Value k, read from the file; k < capacity(), each k once, in order.
    // The forms of the recorders' files, 16-bit integers and bits, are
    // taken here; the others, and a value that widens the column, apart.
    void put(size_t k, double v)
    {
        uint8_t* const p = bytes_.get();
        if (form_ == Form::Int16 && v >= -32768.0 && v <= 32767.0) {
            const int16_t x = int16_t(v);
            // The bits compared: -0 is no integer.
            if (std::bit_cast<uint64_t>(double(x)) == std::bit_cast<uint64_t>(v)) {
                std::memcpy(p + 2 * k, &x, 2);
                return;
            }
        } else if (form_ == Form::Bits && (std::bit_cast<uint64_t>(v) == 0 || v == 1.0)) {
            const uint8_t bit = uint8_t(v != 0.0 ? 1u : 0u);
            uint8_t& byte = p[k >> 3];
            // A byte's first value writes it whole: the room is not cleared.
            byte = (k & 7) == 0 ? bit : uint8_t(byte | (bit << (k & 7)));
            return;
        }
        putOther(k, v);
    }
    // Value k is missing: it plays as the last value before it, 0 before
    // the first (zeroBefore), in the channel's own form.
    void putMissing(size_t k);

    Form form() const { return form_; }
    // The bits of memory a value takes.
    size_t bitsPerValue() const { return form_ == Form::Bits ? 1 : 8 * widthOf(form_); }
    // The values as a x value + b, read where they are (a 1 and b -0 give
    // each value itself, a zero's sign too).
    RecordWords words(double a, double b) const;
    // The envelope of the first count values as words(a, b) gives them.
    CurveEnvelope envelope(size_t count, size_t blockPoints, double a, double b) const;
    std::shared_ptr<const void> keep() const { return bytes_; }

private:
    static size_t widthOf(Form form);
    void putOther(size_t k, double v);
    // Whether form gives v back exactly (a zero's sign too).
    static bool holds(Form form, double v)
    {
        switch (form) {
        case Form::Bits:
            return v == 1.0 || (v == 0.0 && !std::signbit(v));
        case Form::Int16:
            return v >= -32768.0 && v <= 32767.0 && double(int32_t(v)) == v && (v != 0.0 || !std::signbit(v));
        case Form::Int32:
            return v >= -2147483648.0 && v <= 2147483647.0 && double(int32_t(v)) == v
                   && (v != 0.0 || !std::signbit(v));
        case Form::Float32:
            return std::fabs(v) <= double(std::numeric_limits<float>::max()) && double(float(v)) == v;
        case Form::Float64:
            return true;
        }
        return false;
    }
    bool fits(double v) const { return holds(form_, v); }
    // Into the narrowest form that holds the values [0, k) and v.
    void widen(size_t k, double v);
    double rawAt(size_t i) const;
    // The least and greatest value over [first, last) as held.
    MinMax rawRange(size_t first, size_t last) const;
    void store(size_t k, double v) { storeAs(form_, bytes_.get(), k, v); }
    static void storeAs(Form form, uint8_t* p, size_t k, double v)
    {
        switch (form) {
        case Form::Bits: {
            const uint8_t bit = uint8_t(v != 0.0 ? 1u : 0u);
            uint8_t& byte = p[k >> 3];
            // A byte's first value writes it whole: the room is not cleared.
            byte = (k & 7) == 0 ? bit : uint8_t(byte | (bit << (k & 7)));
            break;
        }
        case Form::Int16: {
            const int16_t x = int16_t(v);
            std::memcpy(p + 2 * k, &x, 2);
            break;
        }
        case Form::Int32: {
            const int32_t x = int32_t(v);
            std::memcpy(p + 4 * k, &x, 4);
            break;
        }
        case Form::Float32: {
            const float x = float(v);
            std::memcpy(p + 4 * k, &x, 4);
            break;
        }
        case Form::Float64:
            std::memcpy(p + 8 * k, &v, 8);
            break;
        }
    }

    Form form_ = Form::Bits;
    std::shared_ptr<uint8_t[]> bytes_;
    size_t capacity_ = 0;
    // The values before this are missing with none before them; a value
    // after them that is missing holds the one before it.
    size_t zeroBefore_ = 0;
};

// The time stamps of an ASCII recording's records as they are read: a
// 32-bit word each, as a BINARY record holds it (0xFFFFFFFF where the
// field is empty), while every stamp is an integer a word holds; else
// doubles (NaN where empty).
class StampColumn {
public:
    // Room for records stamps at least, the first kept kept.
    void reserve(size_t records, size_t kept);
    size_t capacity() const { return capacity_; }
    // Stamp k, NaN where the field is empty; k < capacity(), in order.
    void put(size_t k, double stamp)
    {
        if (reals_ || !(isWord(stamp) || std::isnan(stamp)))
            return putReal(k, stamp);
        const uint32_t w = std::isnan(stamp) ? Missing : uint32_t(stamp);
        std::memcpy(words_.get() + 4 * k, &w, 4);
    }
    double at(size_t k) const
    {
        if (reals_)
            return reals_[k];
        uint32_t w;
        std::memcpy(&w, words_.get() + 4 * k, 4);
        return w == Missing ? std::numeric_limits<double>::quiet_NaN() : double(w);
    }
    // Whether the stamps are words: the first one's bytes, kept alive by
    // keep(); else doubles.
    bool words() const { return !reals_; }
    const uint8_t* first() const { return words_.get(); }
    std::shared_ptr<const void> keep() const { return words_; }
    // The doubles, count of them; the column is emptied.
    std::vector<double> takeReals(size_t count);

private:
    static constexpr uint32_t Missing = 0xFFFFFFFFu;
    static bool isWord(double v)
    {
        return !std::signbit(v) && v < double(Missing) && double(uint32_t(v)) == v;
    }
    // Stamp k as a double: the words so far become doubles first.
    void putReal(size_t k, double stamp);

    std::shared_ptr<uint8_t[]> words_;
    std::unique_ptr<double[]> reals_;
    size_t capacity_ = 0;
};
