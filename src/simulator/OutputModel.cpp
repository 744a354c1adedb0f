/*
 * Turns output words and samples into volts, amperes, hertz and radians, and finds the tick at
 * which a condition on such a value first changes. A segment gives the word or sample in force at
 * a tick; the meter picks what a quantity needs and passes it through the physics formulas. Held
 * and ramping words are searched by bisection, samples by sliding a window tick by tick. The
 * stored DC zero codes are state of the meter, so they must be set before a DC reading of words.
 */
#include "simulator/OutputModel.h"

#include "common/OutputCodes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Sqrt2 = 1.4142135623730951;

double safeCoef(double c)
{
    // The result is used as a divisor, so zero, negative and non-finite coefficients fall back to
    // 1.
    return std::isfinite(c) && c > 0.0 ? c : 1.0;
}

int channelOf(Quantity q)
{
    return q == Quantity::CurrentAc || q == Quantity::FrequencyI || q == Quantity::CurrentDc ? 1 : 0;
}

bool isDc(Quantity q)
{
    return q == Quantity::VoltageDc || q == Quantity::CurrentDc;
}

bool isFrequency(Quantity q)
{
    return q == Quantity::FrequencyU || q == Quantity::FrequencyI;
}

} // namespace

double DevicePhysics::peak(int ch) const
{
    return Sqrt2 * fullScale[ch];
}

double DevicePhysics::acRms(int ch, uint32_t word) const
{
    return double(word) * fullScale[ch] / (FullScaleCode * safeCoef(coef[ch]));
}

double DevicePhysics::frequency(uint32_t word) const
{
    // The word is the part of a turn, in 1/2^32, that the phase advances per tick, at 10000 ticks
    // a second: 21474836 gives very nearly 50 Hz. A longer tick lowers the frequency.
    return double(word) * 10000.0 / (safeCoef(timeFactor) * TwoPow32);
}

double DevicePhysics::dcLevel(int ch, uint32_t word) const
{
    // The scale runs downwards: with zero code 0x8000 and coefficient 1, word 0 gives +peak and
    // 0xFFFF just short of -peak.
    return -peak(ch) * (double(word & 0xFFFF) - double(dcZero[ch])) / (safeCoef(coef[ch]) * 32768.0);
}

double DevicePhysics::sampleLevel(int ch, double deviation) const
{
    // No minus sign here, unlike dcLevel: sampleTerm has already turned the sign by taking 32768
    // minus the code.
    return peak(ch) * deviation / (safeCoef(coef[ch]) * 32768.0);
}

double DevicePhysics::angle(uint32_t voltagePhaseWord, uint32_t currentPhaseWord) const
{
    // In words first, so the difference keeps the word's whole resolution.
    const uint32_t u = voltagePhaseWord - uint32_t(phaseOffset[0]);
    const uint32_t i = currentPhaseWord - uint32_t(phaseOffset[1]);
    // Unsigned subtraction wraps by whole turns: 0x10000000 - 0xF0000000 is 0x20000000, which
    // reads as pi/4.
    const uint32_t d = u - i;
    // 0x80000000 is half a turn; it reads as +pi, not -pi.
    constexpr double radiansPerCode = 3.141592653589793 / TwoPow31; // exact: a power of two
    return d == 0x80000000u ? 3.141592653589793 : double(int32_t(d)) * radiansPerCode;
}

OutputSegment OutputSegment::off(uint64_t tick)
{
    OutputSegment s;
    s.origin = tick;
    for (int i = 0; i < WordCount; ++i)
        s.word[i] = WordMotion::hold(i >= WordDcU ? 0x8000 : 0);
    return s;
}

OutputSegment OutputSegment::heldAt(uint64_t tick) const
{
    OutputSegment s = *this;
    // Only the words are frozen. The flags and the sample track are copied with samplesOrigin
    // unchanged, so sampled output plays on from where it was.
    s.origin = tick;
    for (int i = 0; i < WordCount; ++i)
        s.word[i] = WordMotion::hold(wordAt(i, tick));
    return s;
}

uint32_t OutputSegment::wordAt(int i, uint64_t tick) const
{
    // A tick before the origin reads the word's starting value instead of wrapping the difference.
    return word[i].wordAfter(tick > origin ? tick - origin : 0);
}

TSamplePair OutputSegment::sampleAt(uint64_t tick) const
{
    // The test against samplesOrigin must come before the subtraction, which would wrap for an
    // earlier tick.
    if (!samples || tick < samplesOrigin || tick - samplesOrigin >= samples->size())
        return {};
    return (*samples)[tick - samplesOrigin];
}

TOutputSnapshot OutputSegment::snapshotAt(uint64_t tick) const
{
    TOutputSnapshot snap;
    if (samples) {
        // Sampled output has no block; the DC part carries the sample in
        // force, which is the one thing the test set is putting out then.
        const TSamplePair pair = sampleAt(tick);
        snap.Dc.Word[0] = pair.U;
        snap.Dc.Word[1] = pair.I;
        return snap;
    }
    for (int i = 0; i < 6; ++i)
        snap.Ac.setWord(i, wordAt(i, tick));
    snap.Dc.Word[0] = uint16_t(wordAt(WordDcU, tick));
    snap.Dc.Word[1] = uint16_t(wordAt(WordDcI, tick));
    return snap;
}

uint64_t OutputSegment::lastMove() const
{
    uint64_t last = origin;
    for (const WordMotion& m : word)
        last = std::max(last, origin + m.ticksToEnd());
    return last;
}

uint8_t OutputSegment::movingMask(uint64_t tick) const
{
    uint8_t mask = 0;
    for (int i = 0; i < WordCount; ++i)
        if (word[i].moving && origin + word[i].ticksToEnd() > tick)
            mask |= uint8_t(1u << i);
    return mask;
}

OutputMeter::OutputMeter(DevicePhysics physics, uint32_t rmsWindowTicks)
    : physics_(physics), window_(std::max<uint32_t>(1, rmsWindowTicks))
{
}

void OutputMeter::setAppliedDcZero(const uint16_t code[2])
{
    appliedZero_[0] = code[0];
    appliedZero_[1] = code[1];
}

std::optional<double> OutputMeter::value(const OutputSegment& s, Quantity q, uint64_t tick) const
{
    if (s.samples)
        return sampledValue(s, q, tick);
    const int ch = channelOf(q);
    // No alternating signal has no frequency (not 0 Hz): a frequency relay
    // keeps the state it is in until there is one to measure.
    if (isFrequency(q) && (!s.acOn || (ch == 0 && s.voltageOff)))
        return std::nullopt;
    if (ch == 0 && s.voltageOff)
        return 0.0;
    // Words come in pairs, voltage first: 0 and 1 amplitude, 2 and 3 phase, 4 and 5 frequency,
    // then the two DC words.
    switch (q) {
    case Quantity::VoltageAc:
    case Quantity::CurrentAc:
        return s.acOn ? physics_.acRms(ch, s.wordAt(ch, tick)) : 0.0;
    case Quantity::FrequencyU:
    case Quantity::FrequencyI:
        return physics_.frequency(s.wordAt(4 + ch, tick));
    case Quantity::VoltageDc:
    case Quantity::CurrentDc:
        // With a true zero of 0x8010 and the same stored code, word 0x8000 becomes 0x8010, which
        // dcLevel reads as exactly 0.
        if (!s.dcOn)
            return 0.0;
        // Offset binary in 16 bits: the sum wraps as the test set's does.
        return physics_.dcLevel(ch, uint16_t(s.wordAt(WordDcU + ch, tick) + appliedZero_[ch] - 0x8000u));
    }
    return std::nullopt;
}

double OutputMeter::sampleTerm(const OutputSegment& s, Quantity q, uint64_t tick) const
{
    const TSamplePair p = s.sampleAt(tick);
    const double d = 32768.0 - double(channelOf(q) == 0 ? p.U : p.I);
    return isDc(q) ? d : d * d;
}

double OutputMeter::levelOfWindow(Quantity q, double sum) const
{
    // Divides by the whole window even when fewer ticks have passed since tick 0, so the missing
    // ones count as zero level.
    const double level = isDc(q) ? sum / window_ : std::sqrt(std::max(0.0, sum) / window_);
    return physics_.sampleLevel(channelOf(q), level);
}

double OutputMeter::windowSum(const OutputSegment& s, Quantity q, uint64_t tick) const
{
    double sum = 0.0;
    // The bound on tick keeps tick - k from wrapping near power-on.
    for (uint64_t k = 0; k < window_ && k <= tick; ++k)
        sum += sampleTerm(s, q, tick - k);
    return sum;
}

std::optional<double> OutputMeter::sampledValue(const OutputSegment& s, Quantity q, uint64_t tick) const
{
    if (isFrequency(q))
        return std::nullopt;
    if (channelOf(q) == 0 && s.voltageOff)
        return 0.0;
    return levelOfWindow(q, windowSum(s, q, tick));
}

std::optional<uint64_t> OutputMeter::firstChange(const OutputSegment& s, Quantity q, uint64_t from, uint64_t until,
                                                 const std::function<bool(double)>& test) const
{
    const std::optional<double> v0 = value(s, q, from);
    if (!v0)
        return std::nullopt;
    const bool answer = test(*v0);

    if (s.samples) {
        // No order to exploit: walk tick by tick until the window has
        // slid past the last sample, after which nothing changes.
        if (channelOf(q) == 0 && s.voltageOff)
            return std::nullopt;
        // By this tick the last sample has left the window. With origin 1000, 500 samples and a
        // window of 200, sample tick 1499 drops out at 1699, and the scan ends by 1700.
        const uint64_t quiet = s.samplesOrigin + s.samples->size() + window_;
        const uint64_t last = std::min(until, quiet);
        double sum = windowSum(s, q, from);
        for (uint64_t t = from + 1; t <= last; ++t) {
            // One term enters and one leaves per tick, so the sum need not be rebuilt. With a
            // window of 200, tick 0 leaves at tick 200; before that there is nothing to drop.
            sum += sampleTerm(s, q, t);
            if (t >= window_)
                sum -= sampleTerm(s, q, t - window_);
            if (test(levelOfWindow(q, sum)) != answer)
                return t;
        }
        return std::nullopt;
    }

    // Held or ramping: the quantity follows one word, which moves one way
    // only, so the answer changes at most once and can be bisected.
    uint64_t hi = std::min(until, s.lastMove());
    // Dereferencing needs no check: whether a value exists depends on the quantity and the
    // segment's flags, not on the tick, and there was one at from.
    if (hi <= from || test(*value(s, q, hi)) == answer)
        return std::nullopt;
    uint64_t lo = from;
    // The answer at lo is the old one and at hi the new one throughout, so hi ends on the first
    // changed tick. Searching 0 to 8 for a change at 5 tries 4, 6 and 5.
    while (hi - lo > 1) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (test(*value(s, q, mid)) == answer)
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

std::optional<AcReading> OutputMeter::acReading(const OutputSegment& s, uint64_t tick) const
{
    if (s.samples)
        return std::nullopt;
    AcReading r;
    // AC off is a real reading of zeros, whereas sampled output gives none at all.
    if (!s.acOn)
        return r;
    r.voltage = s.voltageOff ? 0.0 : physics_.acRms(0, s.wordAt(0, tick));
    r.current = physics_.acRms(1, s.wordAt(1, tick));
    r.angle = physics_.angle(s.wordAt(2, tick), s.wordAt(3, tick));
    return r;
}

std::optional<uint64_t> firstKeyChange(uint64_t from, uint64_t until, const std::function<unsigned(uint64_t)>& key)
{
    if (until <= from)
        return std::nullopt;
    const unsigned first = key(from);
    // A span of 1000000 ticks is probed every 50; spans under 40000 are probed at every tick.
    const uint64_t step = std::max<uint64_t>(1, (until - from) / 20000);
    uint64_t lo = from;
    for (;;) {
        // Comparing the remaining distance cuts the last step short, so until itself is tested and
        // never passed.
        const uint64_t hi = until - lo > step ? lo + step : until;
        if (key(hi) != first) {
            // The key at lo is known to equal the first one, as lo is either from or a probe that
            // matched, so the bisection starts with a change between its ends.
            uint64_t a = lo;
            uint64_t b = hi;
            while (b - a > 1) {
                const uint64_t mid = a + (b - a) / 2;
                if (key(mid) == first)
                    a = mid;
                else
                    b = mid;
            }
            return b;
        }
        if (hi == until)
            return std::nullopt;
        lo = hi;
    }
}
