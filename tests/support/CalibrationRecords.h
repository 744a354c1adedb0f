#pragma once

#include "common/DeviceRecords.h"
#include "simulator/SimulatorConfig.h"

#include <QByteArray>

#include <array>
#include <cstdint>

// Calibration records that a test set may hand the program and that no
// calibration window would ever write: what its decoder has to survive.
namespace calibration_records {

using RecordBytes = std::array<uint8_t, TCalibrationRecord::Size>;

// The phase code of 6 degrees, round(6 / 180 x 2^31): one degree past the limit.
constexpr int32_t SixDegreesCode = 71582788;

// Memory that was never written: 0xFF throughout. The coefficients, the
// time factor and the date are NaN, the zero codes 0xFFFF, the phase codes
// -1, the delays 255 and the name sixteen 0xFF bytes.
inline RecordBytes erasedBytes()
{
    RecordBytes b;
    b.fill(0xFF);
    return b;
}

inline TCalibrationRecord erased()
{
    return TCalibrationRecord::decode(erasedBytes().data());
}

// Every clamped field out of range: amplitude coefficients 0.75 and 1.2, a
// time factor of 1.2, phase corrections of +6 and -6 degrees, a date of
// 1e300 days, delays of 255 and a name full of control characters (a NUL
// among them).
inline RecordBytes outOfRangeBytes()
{
    TCalibrationRecord r;
    r.DcZeroCode[0] = 0x7F00;
    r.DcZeroCode[1] = 0x8123;
    r.AmplitudeCoef[0] = 0.75;
    r.AmplitudeCoef[1] = 1.2;
    r.TimeFactor = 1.2;
    r.Date = 1e300;
    r.PhaseCorrectionCode[0] = SixDegreesCode;
    r.PhaseCorrectionCode[1] = -SixDegreesCode;
    for (int i = 0; i < 4; ++i) {
        r.OperateDelay[i] = 255;
        r.ReleaseDelay[i] = 255;
    }
    r.Executor = QByteArray("\x01Ivan\x00\x07\t\r\n\x1b\x7f\x08\x1f\x0c\x02", 16);
    return r.bytes();
}

inline TCalibrationRecord outOfRange()
{
    return TCalibrationRecord::decode(outOfRangeBytes().data());
}

// A test set holding the record as its user calibration and, unless
// another is given, as its factory calibration. The record is also its
// true response, as the configured record always is.
inline SimulatorConfig simulatorHolding(const TCalibrationRecord& user, const TCalibrationRecord& factory)
{
    SimulatorConfig c;
    c.calibration = user;
    c.factoryCalibration = factory;
    return c;
}

inline SimulatorConfig simulatorHolding(const TCalibrationRecord& record)
{
    return simulatorHolding(record, record);
}

} // namespace calibration_records
