#include "waveforms/NarrowColumn.h"

#include <algorithm>

namespace {

using Form = NarrowColumn::Form;

// The bytes of count values of a form.
size_t bytesOf(Form form, size_t count)
{
    switch (form) {
    case Form::Bits:
        return (count + 7) / 8;
    case Form::Int16:
        return 2 * count;
    case Form::Int32:
    case Form::Float32:
        return 4 * count;
    case Form::Float64:
        return 8 * count;
    }
    return 0;
}

// Room of its own for count values: written before it is read, and the
// room past what is written never touched (no large pages, which would
// bring in up to a large page of it per column).
std::shared_ptr<uint8_t[]> room(Form form, size_t count)
{
    return std::shared_ptr<uint8_t[]>(new uint8_t[std::max<size_t>(1, bytesOf(form, count))]);
}

} // namespace

size_t NarrowColumn::widthOf(Form form)
{
    return bytesOf(form, 1);
}

void NarrowColumn::reserve(size_t records, size_t kept)
{
    if (records <= capacity_)
        return;
    std::shared_ptr<uint8_t[]> larger = room(form_, records);
    if (kept > 0)
        std::memcpy(larger.get(), bytes_.get(), bytesOf(form_, kept));
    bytes_ = std::move(larger);
    capacity_ = records;
}

void NarrowColumn::begin(size_t records, const AsciiValue& first)
{
    capacity_ = records;
    AsciiValue v = first;
    if (std::isnan(v.value) || fits(v))
        bytes_ = room(form_, records);
    else
        widen(0, v); // the room in the form that holds v
}

double NarrowColumn::rawAt(size_t i) const
{
    const uint8_t* const p = bytes_.get();
    switch (form_) {
    case Form::Bits:
        return double((p[i >> 3] >> (i & 7)) & 1u);
    case Form::Int16: {
        int16_t x;
        std::memcpy(&x, p + 2 * i, 2);
        return double(x);
    }
    case Form::Int32: {
        int32_t x;
        std::memcpy(&x, p + 4 * i, 4);
        return double(x);
    }
    case Form::Float32: {
        float x;
        std::memcpy(&x, p + 4 * i, 4);
        return double(x);
    }
    case Form::Float64: {
        double x;
        std::memcpy(&x, p + 8 * i, 8);
        return x;
    }
    }
    return 0.0;
}

AsciiValue NarrowColumn::decimalOf(double v)
{
    if (!std::isfinite(v))
        return {v, 0, -1};
    for (int d = 0; d <= MaxDecimals; ++d) {
        const double scaled = v * PowersOfTen[d];
        if (!(std::fabs(scaled) < 0x1p53))
            break;
        const int64_t m = std::llround(scaled);
        // The bits compared: -0 is no integer.
        if (std::bit_cast<uint64_t>(double(m) / PowersOfTen[d]) == std::bit_cast<uint64_t>(v))
            return {v, m, d};
    }
    return {v, 0, -1};
}

bool NarrowColumn::fits(const AsciiValue& v) const
{
    switch (form_) {
    case Form::Bits:
        return v.value == 1.0 || (v.value == 0.0 && !std::signbit(v.value));
    case Form::Int16:
    case Form::Int32: {
        if (v.decimals < 0 || v.decimals > decimals_ || (v.mantissa == 0 && std::signbit(v.value)))
            return false;
        const int64_t limit = form_ == Form::Int16 ? 32768 : int64_t(1) << 31;
        if (v.mantissa < -limit || v.mantissa >= limit)
            return false;
        const int64_t m = integerOf(v);
        return m >= -limit && m < limit;
    }
    case Form::Float32:
        return std::fabs(v.value) <= double(std::numeric_limits<float>::max()) && double(float(v.value)) == v.value;
    case Form::Float64:
        return true;
    }
    return false;
}

void NarrowColumn::widen(size_t k, AsciiValue& v)
{
    // The forms from the narrowest, never back: a column of integers may
    // take more decimals, or become 32-bit, where every value so far and
    // v still fit; else floats, where each is one; else doubles.
    const Form from = form_;
    const int fromDecimals = decimals_;
    const double fromDivisor = PowersOfTen[fromDecimals];
    if (v.decimals < 0)
        v = decimalOf(v.value);
    const MinMax raw = rawRange(zeroBefore_, k);
    Form to = Form::Float64;
    int toDecimals = 0;
    bool chosen = false;
    const bool integers = from == Form::Bits || from == Form::Int16 || from == Form::Int32;
    if (integers && v.decimals >= 0 && !(v.mantissa == 0 && std::signbit(v.value))) {
        const int d = std::max(fromDecimals, v.decimals);
        for (const Form f : {Form::Int16, Form::Int32}) {
            if (d > MaxDecimals || (from == Form::Int32 && f == Form::Int16))
                continue;
            const double limit = f == Form::Int16 ? 32768.0 : 2147483648.0;
            const double rescale = PowersOfTen[d - fromDecimals];
            const double m = double(v.mantissa) * PowersOfTen[d - v.decimals];
            const bool old = raw.empty() || (raw.lo * rescale >= -limit && raw.hi * rescale < limit);
            if (old && m >= -limit && m < limit) {
                to = f;
                toDecimals = d;
                chosen = true;
                break;
            }
        }
    }
    if (!chosen && from != Form::Float64) {
        // Floats, where v and every value so far is one; those of bits and
        // of 16-bit integers without decimals always are.
        const auto isFloat = [](double x) {
            return std::fabs(x) <= double(std::numeric_limits<float>::max()) && double(float(x)) == x;
        };
        bool all = isFloat(v.value);
        if (all && !(from == Form::Bits || from == Form::Float32 || (from == Form::Int16 && fromDecimals == 0)))
            for (size_t i = zeroBefore_; i < k && all; ++i)
                all = isFloat(rawAt(i) / fromDivisor);
        if (all)
            to = Form::Float32;
    }
    std::shared_ptr<uint8_t[]> wider = room(to, capacity_);
    const bool toIntegers = to == Form::Int16 || to == Form::Int32;
    const double rescale = toIntegers ? PowersOfTen[toDecimals - fromDecimals] : 1.0;
    for (size_t i = 0; i < k; ++i)
        storeRaw(to, wider.get(), i, toIntegers ? rawAt(i) * rescale : rawAt(i) / fromDivisor);
    bytes_ = std::move(wider);
    form_ = to;
    decimals_ = toIntegers ? toDecimals : 0;
}

void NarrowColumn::putOther(size_t k, AsciiValue v)
{
    if (!fits(v)) {
        if (v.decimals < 0)
            v = decimalOf(v.value);
        if (!fits(v))
            widen(k, v);
    }
    const bool integers = form_ == Form::Int16 || form_ == Form::Int32;
    storeRaw(form_, bytes_.get(), k, integers ? double(integerOf(v)) : v.value);
}

void NarrowColumn::putMissing(size_t k)
{
    if (k > zeroBefore_) {
        storeRaw(form_, bytes_.get(), k, rawAt(k - 1));
        return;
    }
    storeRaw(form_, bytes_.get(), k, 0.0);
    zeroBefore_ = k + 1;
}

RecordWords NarrowColumn::words(double a, double b) const
{
    RecordWords w;
    w.first = bytes_.get();
    w.stride = form_ == Form::Bits ? 0 : widthOf(form_);
    w.a = a;
    w.b = b;
    w.format = form_;
    w.divisor = PowersOfTen[decimals_];
    w.zeroBefore = zeroBefore_;
    return w;
}

MinMax NarrowColumn::rawRange(size_t first, size_t last) const
{
    MinMax r;
    first = std::max(first, zeroBefore_);
    if (first >= last)
        return r;
    const uint8_t* const p = bytes_.get();
    // Each form folded in its own type, in a loop the compiler can widen.
    const auto fold = [&r, p, first, last](auto zero) {
        using T = decltype(zero);
        T lo, hi;
        std::memcpy(&lo, p + sizeof(T) * first, sizeof(T));
        hi = lo;
        for (size_t i = first + 1; i < last; ++i) {
            T x;
            std::memcpy(&x, p + sizeof(T) * i, sizeof(T));
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        r.add(double(lo));
        r.add(double(hi));
    };
    switch (form_) {
    case Form::Bits: {
        // A byte at a time where a whole one lies in the range.
        bool zero = false, one = false;
        for (size_t i = first; i < last && !(zero && one);) {
            if ((i & 7) == 0 && i + 8 <= last) {
                zero = zero || p[i >> 3] != 0xFF;
                one = one || p[i >> 3] != 0;
                i += 8;
                continue;
            }
            const bool set = (p[i >> 3] >> (i & 7)) & 1u;
            zero = zero || !set;
            one = one || set;
            ++i;
        }
        if (zero)
            r.add(0.0);
        if (one)
            r.add(1.0);
        break;
    }
    case Form::Int16:
        fold(int16_t());
        break;
    case Form::Int32:
        fold(int32_t());
        break;
    case Form::Float32:
        fold(float());
        break;
    case Form::Float64:
        fold(double());
        break;
    }
    return r;
}

CurveEnvelope NarrowColumn::envelope(size_t count, size_t blockPoints, double a, double b) const
{
    // a x v + b is monotonic in v (rounding keeps the order), so a block's
    // least and greatest values come from its least and greatest raw ones;
    // the points before zeroBefore play 0.
    CurveEnvelope e(count, blockPoints);
    for (size_t block = 0; block < e.blockCount(); ++block) {
        const size_t first = block * blockPoints;
        const size_t last = std::min(count, first + blockPoints);
        const MinMax raw = rawRange(first, last);
        MinMax range;
        if (!raw.empty()) {
            // As RecordWords::at gives them: the integer over its power of ten first.
            const double divisor = PowersOfTen[decimals_];
            range.add(a * (divisor == 1.0 ? raw.lo : raw.lo / divisor) + b);
            range.add(a * (divisor == 1.0 ? raw.hi : raw.hi / divisor) + b);
        }
        if (first < zeroBefore_)
            range.add(0.0);
        e.setBlock(block, range);
    }
    e.summarize();
    return e;
}

void StampColumn::reserve(size_t records, size_t kept)
{
    if (records <= capacity_)
        return;
    if (reals_) {
        std::unique_ptr<double[]> larger(new double[records]);
        std::copy(reals_.get(), reals_.get() + kept, larger.get());
        reals_ = std::move(larger);
    } else {
        std::shared_ptr<uint8_t[]> larger(new uint8_t[4 * records]);
        if (kept > 0)
            std::memcpy(larger.get(), words_.get(), 4 * kept);
        words_ = std::move(larger);
    }
    capacity_ = records;
}

void StampColumn::putReal(size_t k, double stamp)
{
    if (!reals_) {
        std::unique_ptr<double[]> reals(new double[capacity_]);
        for (size_t i = 0; i < k; ++i)
            reals[i] = at(i);
        reals_ = std::move(reals);
        words_.reset();
    }
    reals_[k] = stamp;
}

std::vector<double> StampColumn::takeReals(size_t count)
{
    std::vector<double> v(reals_.get(), reals_.get() + count);
    reals_.reset();
    capacity_ = 0;
    return v;
}
