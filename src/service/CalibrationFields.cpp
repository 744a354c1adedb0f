/*
 * Turns what is typed or stepped in the calibration fields into limited values and the integer
 * codes derived from them, and gives back the texts to show. Typed text is parsed and clamped in
 * applyTyped, which hands step sizes to storeStep and the rest to storeValue; a stepper joins at
 * storeValue with its moved value. Calibration values and their codes live in the shared
 * DeviceState, while step sizes, the test output and the delay bytes belong to the object. The
 * CalibrUpdate returned tells the caller whether an AC or a DC setting was stored, or nothing to
 * act on.
 */
#include "service/CalibrationFields.h"

#include "common/OutputCodes.h"
#include "device/CalibrationDecode.h"
#include "device/DeviceState.h"
#include "widgets/NumericField.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The most one byte holds in tenths of a millisecond: 255 x 0.1.
constexpr double MaxDelayMs = 25.5;
constexpr double MinFrequency = 1.0;
constexpr double ZeroLimitShare = 0.01; // zero offsets within 1 % of full scale
// Indexed by channel. The smallest step is one unit of the last decimal shown, 0.01 at two
// decimals and 0.001 at three; a smaller one would round to a step of 0.
constexpr double MinZeroStep[2] = {0.01, 0.001};
constexpr double MinTestStep[2] = {0.01, 0.001};
constexpr int ChannelDecimals[2] = {2, 3};

int channel(int ch)
{
    // Anything but 1 means channel 0, so the result can index the two-element arrays unchecked.
    return ch == 1 ? 1 : 0;
}

bool isStepRow(CalibrRow row)
{
    switch (row) {
    case CalibrRow::CoefStep:
    case CalibrRow::PhaseStep:
    case CalibrRow::TimeFactorStep:
    case CalibrRow::ZeroStep:
    case CalibrRow::TestStep:
    case CalibrRow::FrequencyStep:
        return true;
    default:
        return false;
    }
}

double roundTo(double value, int decimals)
{
    // 0.126 to two decimals: 12.6 rounds to 13, which gives 0.13.
    const double scale = std::pow(10.0, decimals);
    return double(roundHalfAway(value * scale)) / scale;
}

// 180 degrees correspond to 2^31, so 90 degrees give 1073741824 and 5 degrees 59652323.56, rounded
// to 59652324.
int32_t phaseCode(double degrees)
{
    // Within the +-5 degree limit the code is far inside int32; the clamp
    // only keeps a stray value from wrapping.
    const int64_t code = roundHalfAway(degrees / 180.0 * TwoPow31);
    return int32_t(std::clamp<int64_t>(code, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A NaN peak fails the comparison with 0 and so takes the neutral code as well.
uint16_t zeroCode(double offset, double peak)
{
    // Without a usable peak value no offset can be converted; the neutral
    // code keeps the DC output at zero rather than at a saturated level.
    if (!(peak > 0.0) || !std::isfinite(peak))
        return 0x8000;
    // The code falls as the offset rises. With a peak of 10, an offset of 0.1 gives 32768 -
    // 327.68, rounded to 32440. An offset of minus the whole peak would give 65536, one more than
    // 16 bits hold, hence the clamp.
    const int64_t code = roundHalfAway(32768.0 - offset * 32768.0 / peak);
    return uint16_t(std::clamp<int64_t>(code, 0, 0xFFFF));
}

uint32_t testCode(double value, double fullScale)
{
    // The negated comparison sends NaN to 0 together with zero and negative values.
    if (!(value > 0.0))
        return 0;
    // From full scale upwards the largest 32-bit code is set directly, without the conversion
    // below.
    if (value >= fullScale)
        return 0xFFFFFFFFu;
    return baseAmplitudeCode(value, fullScale, 1.0);
}

uint32_t testFrequencyCode(double hz)
{
    // A fixed 1.0 is passed instead of the state's TimeFactor, so editing that factor leaves the
    // test frequency code as it is.
    return frequencyCode(hz, 1.0);
}

} // namespace

CalibrationFields::CalibrationFields(DeviceState& state) : state_(state)
{
    // Derived from the member's initial frequency, so value and code agree before anything is
    // typed.
    TestFrequencyCode = testFrequencyCode(TestFrequency);
    // Overwrites the shared state with a neutral calibration, value and code together. A
    // calibration put into the state before this object is constructed would be lost; TimeFactor
    // is left as it stands.
    for (int ch = 0; ch < 2; ++ch) {
        state_.AmplitudeCoef[ch] = 1.0;
        state_.ZeroOffset[ch] = 0.0;
        state_.PhaseCorrection[ch] = 0.0;
        state_.PhaseCorrectionCode[ch] = 0;
        state_.DcZeroCode[ch] = 0x8000;
        state_.StoredDcZeroCode[ch] = 0x8000;
    }
    state_.CalibrationDate = calibrationDays(QDateTime::currentDateTime());
}

CalibrFormat CalibrationFields::format(CalibrRow row, int ch)
{
    const int c = channel(ch);
    // In each entry the fourth item is true for the rows whose limits go below zero, the last one
    // for the rows stepOf has a step size for.
    switch (row) {
    case CalibrRow::Coef:
    case CalibrRow::TimeFactor:
        return {6, 5, 7, false, true};
    case CalibrRow::CoefStep:
    case CalibrRow::TimeFactorStep:
        return {6, 5, 7, false, false};
    case CalibrRow::Phase:
        return {3, 2, 5, true, true};
    case CalibrRow::PhaseStep:
        return {3, 2, 4, false, false};
    case CalibrRow::Zero:
        return c == 0 ? CalibrFormat{3, 2, 5, true, true} : CalibrFormat{4, 3, 6, true, true};
    case CalibrRow::ZeroStep:
        return {3, ChannelDecimals[c], c == 0 ? 4 : 5, false, false};
    case CalibrRow::Test:
        return {5, ChannelDecimals[c], 6, false, true};
    case CalibrRow::TestStep:
        return {5, ChannelDecimals[c], 6, false, false};
    case CalibrRow::Frequency:
        return {6, 2, 7, false, true};
    case CalibrRow::FrequencyStep:
        return {6, 2, 7, false, false};
    }
    return {};
}

std::pair<double, double> CalibrationFields::limits(CalibrRow row, int ch) const
{
    const int c = channel(ch);
    // Read from the state on each call, so the limits follow a change of full scale at once. With
    // a full scale of 200 the zero offset runs from -2 to 2 and its step from 0.01 to 2.
    const double fullScale = state_.FullScale[c];
    const double maxFrequency = state_.MaxFrequency;
    switch (row) {
    case CalibrRow::Coef:
        return {MinAmplitudeCoef, MaxAmplitudeCoef};
    case CalibrRow::Phase:
        return {-MaxPhaseCorrectionDegrees, MaxPhaseCorrectionDegrees};
    case CalibrRow::CoefStep:
    case CalibrRow::TimeFactorStep:
        return {0.00001, 0.2};
    case CalibrRow::PhaseStep:
        return {0.01, 5.0};
    case CalibrRow::TimeFactor:
        return {MinTimeFactor, MaxTimeFactor};
    case CalibrRow::Zero:
        return {-fullScale * ZeroLimitShare, fullScale * ZeroLimitShare};
    case CalibrRow::ZeroStep:
        return {MinZeroStep[c], fullScale * ZeroLimitShare};
    case CalibrRow::Test:
        return {0.0, fullScale};
    case CalibrRow::TestStep:
        return {MinTestStep[c], fullScale};
    case CalibrRow::Frequency:
        return {MinFrequency, maxFrequency};
    case CalibrRow::FrequencyStep:
        return {0.01, maxFrequency};
    }
    return {0.0, 0.0};
}

double CalibrationFields::value(CalibrRow row, int ch) const
{
    const int c = channel(ch);
    switch (row) {
    case CalibrRow::Coef:
        return state_.AmplitudeCoef[c];
    case CalibrRow::Phase:
        return state_.PhaseCorrection[c];
    case CalibrRow::CoefStep:
        return CoefStep[c];
    case CalibrRow::PhaseStep:
        return PhaseStep[c];
    case CalibrRow::TimeFactor:
        return state_.TimeFactor;
    case CalibrRow::TimeFactorStep:
        return TimeFactorStep;
    case CalibrRow::Zero:
        return state_.ZeroOffset[c];
    case CalibrRow::ZeroStep:
        return ZeroStep[c];
    case CalibrRow::Test:
        return TestAmplitude[c];
    case CalibrRow::TestStep:
        return TestStep[c];
    case CalibrRow::Frequency:
        return TestFrequency;
    case CalibrRow::FrequencyStep:
        return FrequencyStep;
    }
    return 0.0;
}

QString CalibrationFields::text(CalibrRow row, int ch) const
{
    // Rendered from the stored value, so after a refused or limited entry the text shows what is
    // in force, not what was typed.
    const CalibrFormat f = format(row, ch);
    return NumericRules::format(value(row, ch), f.significant, f.decimals);
}


namespace {

// When an accepted value is stored: Enter always, leaving a field only when
// the code differs (rows without a code: the value), a stepper only when
// the value moved.
enum class StoreWhen { Always, CodeDiffers, ValueDiffers };

bool shouldStore(StoreWhen when, bool valueDiffers, bool codeDiffers)
{
    switch (when) {
    // Enter stores and reports an update even when the value is the one already held.
    case StoreWhen::Always:
        return true;
    case StoreWhen::CodeDiffers:
        return codeDiffers;
    case StoreWhen::ValueDiffers:
        return valueDiffers;
    }
    return false;
}

// Stores a value already held to the row's limits, with its code.
CalibrUpdate storeValue(CalibrationFields& fields, CalibrRow row, int c, double v, StoreWhen when)
{
    // Expects c as 0 or 1 and v within the row's limits; neither is checked again here.
    DeviceState& state = fields.state();
    const double old = fields.value(row, c);
    const bool valueDiffers = v != old;
    switch (row) {
    case CalibrRow::Coef:
        if (!shouldStore(when, valueDiffers, valueDiffers))
            return CalibrUpdate::None;
        state.AmplitudeCoef[c] = v;
        return CalibrUpdate::Ac;
    case CalibrRow::TimeFactor:
        if (!shouldStore(when, valueDiffers, valueDiffers))
            return CalibrUpdate::None;
        state.TimeFactor = v;
        return CalibrUpdate::Ac;
    case CalibrRow::Phase: {
        const int32_t code = phaseCode(v);
        // On leaving the field, a new value that rounds to the code already held is dropped, value
        // and code both; Enter would store it.
        if (!shouldStore(when, valueDiffers, code != state.PhaseCorrectionCode[c]))
            return CalibrUpdate::None;
        state.PhaseCorrection[c] = v;
        state.PhaseCorrectionCode[c] = code;
        return CalibrUpdate::Ac;
    }
    case CalibrRow::Zero: {
        // While the peak is unusable each offset gives 0x8000, so leaving the field stores nothing
        // if that code is already held.
        const uint16_t code = zeroCode(v, state.PeakValue[c]);
        if (!shouldStore(when, valueDiffers, code != state.DcZeroCode[c]))
            return CalibrUpdate::None;
        state.ZeroOffset[c] = v;
        state.DcZeroCode[c] = code;
        // The one row that reports Dc: its code goes out through dcBlock, not through outputCodes.
        return CalibrUpdate::Dc;
    }
    case CalibrRow::Test: {
        const uint32_t code = testCode(v, state.FullScale[c]);
        if (!shouldStore(when, valueDiffers, code != fields.TestAmplitudeCode[c]))
            return CalibrUpdate::None;
        fields.TestAmplitude[c] = v;
        fields.TestAmplitudeCode[c] = code;
        return CalibrUpdate::Ac;
    }
    case CalibrRow::Frequency: {
        const uint32_t code = testFrequencyCode(v);
        if (!shouldStore(when, valueDiffers, code != fields.TestFrequencyCode))
            return CalibrUpdate::None;
        fields.TestFrequency = v;
        fields.TestFrequencyCode = code;
        return CalibrUpdate::Ac;
    }
    default:
        return CalibrUpdate::None;
    }
}

// A step field keeps its value rounded to the decimals it shows.
void storeStep(CalibrationFields& fields, CalibrRow row, int c, double v)
{
    // Rounded so that the stepper moves by the amount on show: a coefficient step typed as
    // 0.012346 is kept as 0.01235.
    const double rounded = roundTo(v, CalibrationFields::format(row, c).decimals);
    switch (row) {
    case CalibrRow::CoefStep:
        fields.CoefStep[c] = rounded;
        break;
    case CalibrRow::PhaseStep:
        fields.PhaseStep[c] = rounded;
        break;
    case CalibrRow::TimeFactorStep:
        fields.TimeFactorStep = rounded;
        break;
    case CalibrRow::ZeroStep:
        fields.ZeroStep[c] = rounded;
        break;
    case CalibrRow::TestStep:
        fields.TestStep[c] = rounded;
        break;
    case CalibrRow::FrequencyStep:
        fields.FrequencyStep = rounded;
        break;
    default:
        break;
    }
}

CalibrUpdate applyTyped(CalibrationFields& fields, CalibrRow row, int ch, const QString& typed, StoreWhen when)
{
    const std::optional<double> parsed = NumericRules::parse(typed);
    // Text that is no number changes nothing.
    if (!parsed)
        return CalibrUpdate::None;
    // Narrowed to 0 or 1 here because the helpers called below index their arrays with it
    // directly.
    const int c = channel(ch);
    const auto [low, high] = fields.limits(row, c);
    const double v = NumericRules::clamp(*parsed, low, high);
    if (isStepRow(row)) {
        // A step size is stored whatever the StoreWhen rule says, and needs no update since no
        // code depends on it.
        storeStep(fields, row, c, v);
        return CalibrUpdate::None;
    }
    return storeValue(fields, row, c, v, when);
}

double stepOf(const CalibrationFields& fields, CalibrRow row, int c)
{
    switch (row) {
    case CalibrRow::Coef:
        return fields.CoefStep[c];
    case CalibrRow::Phase:
        return fields.PhaseStep[c];
    case CalibrRow::TimeFactor:
        return fields.TimeFactorStep;
    case CalibrRow::Zero:
        return fields.ZeroStep[c];
    case CalibrRow::Test:
        return fields.TestStep[c];
    case CalibrRow::Frequency:
        return fields.FrequencyStep;
    default:
        return 0.0;
    }
}

// The delay byte behind a grid cell (column 1 operate, 2 release), or none.
template <typename Fields>
auto delayCell(Fields& fields, int column, int output) -> decltype(&fields.DOutOperateDelay[0])
{
    // Fields is deduced as const or not, so setDelay gets a writable pointer and delayText a
    // read-only one through the same range checks.
    if (output < 0 || output > 3)
        return nullptr;
    if (column == 1)
        return &fields.DOutOperateDelay[output];
    if (column == 2)
        return &fields.DOutReleaseDelay[output];
    return nullptr;
}

} // namespace

CalibrUpdate CalibrationFields::enter(CalibrRow row, int ch, const QString& typed)
{
    return applyTyped(*this, row, ch, typed, StoreWhen::Always);
}

CalibrUpdate CalibrationFields::leave(CalibrRow row, int ch, const QString& typed)
{
    return applyTyped(*this, row, ch, typed, StoreWhen::CodeDiffers);
}

CalibrUpdate CalibrationFields::step(CalibrRow row, int ch, int direction)
{
    if (direction == 0 || !format(row, ch).hasStepper)
        return CalibrUpdate::None;
    const int c = channel(ch);
    const double old = value(row, c);
    // Only the sign of direction counts: 3 moves one step, just as 1 does.
    const double moved = old + (direction > 0 ? 1.0 : -1.0) * stepOf(*this, row, c);
    const auto [low, high] = limits(row, c);
    // A step past a limit lands on it: with a limit of 5, a phase of 4.95 and a step of 0.1 give
    // 5, and the next press leaves the value where it is.
    const double v = NumericRules::clamp(moved, low, high);
    // At 5 degrees a truncated code of 59652323 becomes 59652324 here, while storeValue would skip
    // it because the value did not move.
    if (row == CalibrRow::Phase && v == old) {
        // The phase stepper recomputes the code even at a limit, which turns
        // a record's truncated code of 5 degrees into the rounded one.
        state_.PhaseCorrectionCode[c] = phaseCode(v);
        return CalibrUpdate::None;
    }
    return storeValue(*this, row, c, v, StoreWhen::ValueDiffers);
}

bool CalibrationFields::setDelay(int column, int output, const QString& typed)
{
    uint8_t* cell = delayCell(*this, column, output);
    if (!cell)
        return false;
    const std::optional<double> parsed = NumericRules::parse(typed);
    if (!parsed)
        return false;
    // 12.34 ms becomes 123.4 tenths and is kept as 123, which delayText shows as 12.3; 30 ms is
    // held to 25.5 and kept as 255.
    const double ms = NumericRules::clamp(*parsed, 0.0, MaxDelayMs);
    *cell = uint8_t(std::clamp<int64_t>(roundHalfAway(ms * 10.0), 0, 255));
    // True means the text was accepted, also when the byte stays the same.
    return true;
}

QString CalibrationFields::delayText(int column, int output) const
{
    const uint8_t* cell = delayCell(*this, column, output);
    if (!cell)
        return QString();
    return NumericRules::format(*cell * 0.1, 3, 1);
}

void CalibrationFields::showRecord(const CalibrationValues& values)
{
    // Only the delay bytes are copied; the record's other values are not taken over here.
    for (int k = 0; k < 4; ++k) {
        DOutOperateDelay[k] = values.DOutOperateDelay[k];
        DOutReleaseDelay[k] = values.DOutReleaseDelay[k];
    }
}

void CalibrationFields::resetZeroToStored()
{
    for (int c = 0; c < 2; ++c) {
        // The code is restored exactly and the offset computed from it, since coding a rounded
        // offset could end on a neighbouring code. One read into a local makes both come from the
        // same stored code.
        const uint16_t code = state_.StoredDcZeroCode[c];
        state_.DcZeroCode[c] = code;
        state_.ZeroOffset[c] = zeroOffsetOf(code, state_.PeakValue[c]);
    }
}

bool CalibrationFields::onMainsFrequency(uint32_t code, bool synchronised)
{
    // Without synchronisation, or with a code of 0, the test frequency and its code both stay as
    // they were.
    if (!synchronised || code == 0)
        return false;
    // The state's factor is held to 0.9..1.1; anything else (a damaged
    // state) is taken as no correction rather than divided by.
    const double factor = state_.TimeFactor;
    const double divisor = (factor > 0.0 && std::isfinite(factor)) ? factor : 1.0;
    const double old = TestFrequency;
    TestFrequencyCode = uint32_t(std::clamp<int64_t>(roundHalfAway(code / divisor), 0, 0xFFFFFFFFll));
    // The full 32-bit range stands for 10000 Hz, so a code of 21474836 is just under 50 Hz.
    // Computed from the rounded code, the frequency shown is the one the code stands for.
    TestFrequency = TestFrequencyCode * 10000.0 / TwoPow32;
    // The same code arriving again at an unchanged factor gives an identical frequency, so the
    // caller hears of real changes only.
    return TestFrequency != old;
}

void CalibrationFields::outputCodes(uint32_t codes[6]) const
{
    // The caller must provide room for six words, all of which are written. The one test frequency
    // fills both of the last two.
    codes[0] = TestAmplitudeCode[0];
    codes[1] = TestAmplitudeCode[1];
    codes[2] = 0;
    codes[3] = 0;
    codes[4] = TestFrequencyCode;
    codes[5] = TestFrequencyCode;
}

TDcBlock CalibrationFields::dcBlock() const
{
    TDcBlock block;
    // Sends the change against the stored code, centred on 0x8000: equal codes give 32768, and
    // 33010 against a stored 33000 gives 32778.
    for (int c = 0; c < 2; ++c)
        block.Word[c] = uint16_t(state_.DcZeroCode[c].load() - state_.StoredDcZeroCode[c].load() + 0x8000);
    return block;
}
