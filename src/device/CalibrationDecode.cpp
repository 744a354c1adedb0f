/*
 * Turns a calibration record into values held to their limits, copies those values into the shared
 * device state, and builds a record back from that state. On the way in, decodeCalibration passes
 * the fields through the clamp and conversion helpers and its result goes to applyCalibration. On
 * the way out, calibrationRecord takes the raw codes and factors from the state and the remaining
 * fields from its arguments.
 */
#include "device/CalibrationDecode.h"

#include "common/OutputCodes.h"
#include "device/DeviceState.h"

#include <cmath>

namespace {

// 1 January 0001 and 1 January 10000 in days since 30 December 1899. Before
// 1899 the fraction is the time of day counted the other way, so a date on
// 1 January 0001 reaches down to just above -693594.
constexpr double FirstDay = -693594.0;
constexpr double AfterLastDay = 2958466.0;

} // namespace

double clampAmplitudeCoef(double coef)
{
    // Tested first because both comparisons below are false for NaN, which would otherwise be
    // returned unchanged; 1.0 leaves amplitudes uncorrected.
    if (std::isnan(coef))
        return 1.0;
    if (coef < MinAmplitudeCoef)
        return MinAmplitudeCoef;
    if (coef > MaxAmplitudeCoef)
        return MaxAmplitudeCoef;
    return coef;
}

double clampTimeFactor(double factor)
{
    if (std::isnan(factor))
        return 1.0;
    if (factor > MaxTimeFactor)
        return MaxTimeFactor;
    if (factor < MinTimeFactor)
        return MinTimeFactor;
    return factor;
}

double validCalibrationDate(double days)
{
    // The comparisons are false for NaN, so it falls through to 0 as well.
    if (days > FirstDay && days < AfterLastDay)
        return days;
    return 0.0;
}

double zeroOffsetOf(uint16_t code, double peakValue)
{
    // Code 0x8000 (32768) is the middle of the range, and lower codes give positive offsets: with
    // a peak of 100, code 0x4000 gives 100 x (1 - 0.5) = 50 and 0xC000 gives -50.
    return peakValue * (1.0 - code / 32768.0);
}

double calibrationDays(const QDateTime& when)
{
    // Calendar days, not elapsed time, so a clock change in between does
    // not shift the day.
    return double(QDate(1899, 12, 30).daysTo(when.date())) + when.time().msecsSinceStartOfDay() / 86400000.0;
}

CalibrationValues decodeCalibration(const TCalibrationRecord& record, const double peakValue[2])
{
    CalibrationValues v;
    for (int ch = 0; ch < 2; ++ch) {
        const uint16_t zero = record.DcZeroCode[ch];
        v.DcZeroCode[ch] = zero;
        v.StoredDcZeroCode[ch] = zero;
        v.ZeroOffset[ch] = zeroOffsetOf(zero, peakValue[ch]);

        v.AmplitudeCoef[ch] = clampAmplitudeCoef(record.AmplitudeCoef[ch]);

        const int32_t code = record.PhaseCorrectionCode[ch];
        // The full signed 32-bit range spans -180 to just under 180 degrees, so code 11930465 is
        // about 1 degree. Multiplying by 180.0 makes this floating point, so a large code cannot
        // overflow.
        const double degrees = code * 180.0 / TwoPow31;
        // Degrees and code are limited together so that they keep describing the same angle: code
        // 59652324 lies just above 5 degrees and becomes 59652323.
        if (degrees > MaxPhaseCorrectionDegrees) {
            v.PhaseCorrection[ch] = MaxPhaseCorrectionDegrees;
            v.PhaseCorrectionCode[ch] = MaxPhaseCorrectionCode;
        } else if (degrees < -MaxPhaseCorrectionDegrees) {
            v.PhaseCorrection[ch] = -MaxPhaseCorrectionDegrees;
            v.PhaseCorrectionCode[ch] = -MaxPhaseCorrectionCode;
        } else {
            v.PhaseCorrection[ch] = degrees;
            v.PhaseCorrectionCode[ch] = code;
        }
    }
    v.TimeFactor = clampTimeFactor(record.TimeFactor);
    v.CalibrationDate = validCalibrationDate(record.Date);
    for (int k = 0; k < 4; ++k) {
        v.DOutOperateDelay[k] = record.OperateDelay[k];
        v.DOutReleaseDelay[k] = record.ReleaseDelay[k];
    }
    v.Executor = record.Executor.left(TCalibrationRecord::ExecutorMaxLength);
    return v;
}

void applyCalibration(const CalibrationValues& values, DeviceState& state)
{
    // Values are stored as they come, without a range check, so they must already have been
    // clamped.
    for (int ch = 0; ch < 2; ++ch) {
        state.DcZeroCode[ch] = values.DcZeroCode[ch];
        state.StoredDcZeroCode[ch] = values.StoredDcZeroCode[ch];
        state.ZeroOffset[ch] = values.ZeroOffset[ch];
        state.AmplitudeCoef[ch] = values.AmplitudeCoef[ch];
        state.PhaseCorrectionCode[ch] = values.PhaseCorrectionCode[ch];
        state.PhaseCorrection[ch] = values.PhaseCorrection[ch];
    }
    state.TimeFactor = values.TimeFactor;
    state.CalibrationDate = values.CalibrationDate;
}

TCalibrationRecord calibrationRecord(const DeviceState& state, const uint8_t operateDelay[4],
                                     const uint8_t releaseDelay[4], const QByteArray& executor, double date)
{
    TCalibrationRecord r;
    for (int ch = 0; ch < 2; ++ch) {
        // The zero code in use is saved, not StoredDcZeroCode.
        r.DcZeroCode[ch] = state.DcZeroCode[ch];
        r.AmplitudeCoef[ch] = state.AmplitudeCoef[ch];
        r.PhaseCorrectionCode[ch] = state.PhaseCorrectionCode[ch];
    }
    r.TimeFactor = state.TimeFactor;
    r.Date = date;
    for (int k = 0; k < 4; ++k) {
        r.OperateDelay[k] = operateDelay[k];
        r.ReleaseDelay[k] = releaseDelay[k];
    }
    r.Executor = executor;
    return r;
}
