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

void NarrowColumn::widen(size_t k, double v)
{
    // The forms from the narrowest; each holds what those before it hold,
    // but for Float32, which gives up the integers past 2^24 that Int32
    // holds: those are looked at one by one.
    constexpr Form Order[] = {Form::Bits, Form::Int16, Form::Int32, Form::Float32, Form::Float64};
    const auto* at = std::find(std::begin(Order), std::end(Order), form_);
    Form to = Form::Float64;
    for (const Form* f = at + 1; f < std::end(Order); ++f) {
        if (!holds(*f, v))
            continue;
        bool all = true;
        if (*f == Form::Float32 && form_ == Form::Int32)
            for (size_t i = zeroBefore_; i < k && all; ++i)
                all = holds(*f, rawAt(i));
        if (all) {
            to = *f;
            break;
        }
    }
    std::shared_ptr<uint8_t[]> wider = room(to, capacity_);
    for (size_t i = 0; i < k; ++i)
        storeAs(to, wider.get(), i, rawAt(i));
    bytes_ = std::move(wider);
    form_ = to;
}

void NarrowColumn::putOther(size_t k, double v)
{
    if (!fits(v))
        widen(k, v);
    store(k, v);
}

void NarrowColumn::putMissing(size_t k)
{
    if (k > zeroBefore_) {
        store(k, rawAt(k - 1));
        return;
    }
    store(k, 0.0);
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
            range.add(a * raw.lo + b);
            range.add(a * raw.hi + b);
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
