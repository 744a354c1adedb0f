#pragma once

// The values of one ASCII recording's channel as they are read, held in
// the narrowest form that gives each of them back exactly, so that an
// ASCII recording takes no more room than its BINARY equivalent would:
// a bit a value while every value is 0 or 1, then 16-bit integers, 32-bit
// integers, 32-bit floats while each value is one exactly, and 8-byte
// doubles only for a channel some value of which none of these holds.
// Decimals ("123.45") are held as integers with a power of ten of the
// column's own: the value is the integer divided by 10^decimals, an exact
// integer divided by an exact power of ten, which rounds once, as the
// text's own reading does, so it is the very double the text reads as.
// A value that does not fit widens the column, its values so far
// converted: into a wider form, or into more decimals (up to
// MaxDecimals), never back, so a column widens a bounded number of times
// and the read stays linear.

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

// A number as an ASCII field writes it: its value, and where it is written
// as a decimal of at most 15 significant digits (or an integer of at most
// 18), that decimal exactly: value is mantissa / 10^decimals, the trailing
// zeros of the fraction left off ("1.50" is 15 / 10^1, "2.0" is 2 / 10^0).
// decimals -1: the value alone (an exponent, many digits).
struct AsciiValue {
    double value = 0.0;
    int64_t mantissa = 0;
    int decimals = -1;
};

// The powers of ten a double holds exactly.
inline constexpr double PowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

class NarrowColumn {
public:
    using Form = RecordWords::Format;
    // The most decimals a column of integers holds: 10^9 x an integer of
    // 32 bits stays exact in the int64 it is worked out in.
    static constexpr int MaxDecimals = 9;

    // Room for records values at least, the first kept values kept; the
    // room not yet written is never touched, so it takes no memory.
    void reserve(size_t records, size_t kept);
    // The first room of an empty column, for records values, in the
    // narrowest form that holds first (the value about to be put first;
    // NaN where it is missing): a column does not take room in a narrower
    // form only to let go of it at its first value (a hundred thousand
    // such bits of room would be left as holes among the columns).
    void begin(size_t records, const AsciiValue& first);
    size_t capacity() const { return capacity_; }

    // Value k, read from the file; k < capacity(), each k once, in order.
    // The forms of the recorders' files, 16-bit integers (of the column's
    // decimals) and bits, are taken here; the others, and a value that
    // widens the column, apart.
    void put(size_t k, const AsciiValue& v)
    {
        uint8_t* const p = bytes_.get();
        if (form_ == Form::Int16 && v.decimals >= 0 && v.decimals <= decimals_ && v.mantissa >= -32768
            && v.mantissa <= 32767) {
            const int64_t m = v.decimals == decimals_ ? v.mantissa : v.mantissa * IntegerPowers[decimals_ - v.decimals];
            // -0 is no integer.
            if (m >= -32768 && m <= 32767 && (m != 0 || !std::signbit(v.value))) {
                const int16_t x = int16_t(m);
                std::memcpy(p + 2 * k, &x, 2);
                return;
            }
        } else if (form_ == Form::Bits && v.decimals == 0
                   && (v.mantissa == 1 || (v.mantissa == 0 && !std::signbit(v.value)))) {
            const uint8_t bit = uint8_t(v.mantissa);
            uint8_t& byte = p[k >> 3];
            // A byte's first value writes it whole: the room is not cleared.
            byte = (k & 7) == 0 ? bit : uint8_t(byte | (bit << (k & 7)));
            return;
        }
        putOther(k, v);
    }
    // The same for a value known only as a double.
    void put(size_t k, double v) { put(k, AsciiValue{v, 0, -1}); }
    // Value k is missing: it plays as the last value before it, 0 before
    // the first (zeroBefore), in the channel's own form.
    void putMissing(size_t k);

    Form form() const { return form_; }
    // The decimals of a column of integers: each value is its integer
    // divided by 10^decimals(); 0 for the other forms.
    int decimals() const { return decimals_; }
    // The bits of memory a value takes.
    size_t bitsPerValue() const { return form_ == Form::Bits ? 1 : 8 * widthOf(form_); }
    // The values as a x value + b, read where they are (a 1 and b -0 give
    // each value itself, a zero's sign too).
    RecordWords words(double a, double b) const;
    // The envelope of the first count values as words(a, b) gives them.
    CurveEnvelope envelope(size_t count, size_t blockPoints, double a, double b) const;
    std::shared_ptr<const void> keep() const { return bytes_; }

    // The value v with its decimals where it has few enough: the fewest
    // decimals, up to MaxDecimals, whose integer gives v back bit for bit;
    // -1 where none does (-0, fractions no decimal of those places is).
    static AsciiValue decimalOf(double v);

private:
    static constexpr int64_t IntegerPowers[MaxDecimals + 1] = {1,      10,      100,      1000,      10000,
                                                               100000, 1000000, 10000000, 100000000, 1000000000};
    static size_t widthOf(Form form);
    void putOther(size_t k, AsciiValue v);
    // Whether the column as it is holds v exactly (a zero's sign too).
    bool fits(const AsciiValue& v) const;
    // The integer that holds v at the column's decimals (fits(v) is true).
    int64_t integerOf(const AsciiValue& v) const { return v.mantissa * IntegerPowers[decimals_ - v.decimals]; }
    // Into the narrowest form, and the fewest decimals, that hold the
    // values [0, k) and v.
    void widen(size_t k, AsciiValue& v);
    // Value i as held: the integer of a column of integers (not divided),
    // the bit, or the float or double.
    double rawAt(size_t i) const;
    // The least and greatest value over [first, last) as held.
    MinMax rawRange(size_t first, size_t last) const;
    static void storeRaw(Form form, uint8_t* p, size_t k, double raw)
    {
        switch (form) {
        case Form::Bits: {
            const uint8_t bit = uint8_t(raw != 0.0 ? 1u : 0u);
            uint8_t& byte = p[k >> 3];
            // A byte's first value writes it whole: the room is not cleared.
            byte = (k & 7) == 0 ? bit : uint8_t(byte | (bit << (k & 7)));
            break;
        }
        case Form::Int16: {
            const int16_t x = int16_t(raw);
            std::memcpy(p + 2 * k, &x, 2);
            break;
        }
        case Form::Int32: {
            const int32_t x = int32_t(raw);
            std::memcpy(p + 4 * k, &x, 4);
            break;
        }
        case Form::Float32: {
            const float x = float(raw);
            std::memcpy(p + 4 * k, &x, 4);
            break;
        }
        case Form::Float64:
            std::memcpy(p + 8 * k, &raw, 8);
            break;
        }
    }

    Form form_ = Form::Bits;
    int decimals_ = 0;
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
