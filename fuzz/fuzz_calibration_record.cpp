// A calibration record as the test set sends it, any 512 bytes: decoded with
// the reading rules and shown as the calibration window shows it.
//
// Beyond "no crash", it checks that every value a module or the window uses
// is within its limits whatever the record holds, that the executor's text
// is at most 16 printable characters, and that a record written from the
// decoded state reads back to the same state.

#include "FuzzCheck.h"

#include "app/DeviceReplies.h"
#include "common/DeviceRecords.h"
#include "device/CalibrationDecode.h"
#include "device/DeviceState.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

void checkValues(const CalibrationValues& v)
{
    for (int ch = 0; ch < 2; ++ch) {
        CHECK(v.AmplitudeCoef[ch] >= MinAmplitudeCoef && v.AmplitudeCoef[ch] <= MaxAmplitudeCoef);
        CHECK(std::fabs(v.PhaseCorrection[ch]) <= MaxPhaseCorrectionDegrees);
        CHECK(v.PhaseCorrectionCode[ch] >= -MaxPhaseCorrectionCode - 1 && v.PhaseCorrectionCode[ch] <= MaxPhaseCorrectionCode + 1);
        CHECK(std::isfinite(v.ZeroOffset[ch]));
    }
    CHECK(v.TimeFactor >= MinTimeFactor && v.TimeFactor <= MaxTimeFactor);
    CHECK(std::isfinite(v.CalibrationDate));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::array<uint8_t, TCalibrationRecord::Size> bytes;
    bytes.fill(0x20);
    std::memcpy(bytes.data(), data, std::min(size, bytes.size()));

    const double peak[2] = {300 * 1.4142135623730951, 40 * 1.4142135623730951};
    const CalibrationValues values = decodeCalibration(TCalibrationRecord::decode(bytes.data()), peak);
    checkValues(values);

    const CalibrationFieldTexts texts = calibrationFieldTexts(values);
    CHECK(texts.LabeledEditAutor.size() <= 16);
    for (const QChar c : texts.LabeledEditAutor)
        CHECK(c.isPrint());

    // Written back from the state it decoded to, the record reads the same.
    DeviceState state;
    applyCalibration(values, state);
    const TCalibrationRecord again = calibrationRecord(state, values.DOutOperateDelay, values.DOutReleaseDelay,
                                                       values.Executor, values.CalibrationDate);
    const auto written = again.bytes();
    const CalibrationValues reread = decodeCalibration(TCalibrationRecord::decode(written.data()), peak);
    checkValues(reread);
    for (int ch = 0; ch < 2; ++ch) {
        CHECK(reread.AmplitudeCoef[ch] == values.AmplitudeCoef[ch]);
        CHECK(reread.PhaseCorrectionCode[ch] == values.PhaseCorrectionCode[ch]);
        CHECK(reread.DcZeroCode[ch] == values.DcZeroCode[ch]);
    }
    CHECK(reread.TimeFactor == values.TimeFactor);
    CHECK(reread.CalibrationDate == values.CalibrationDate);
    CHECK(std::memcmp(reread.DOutOperateDelay, values.DOutOperateDelay, 4) == 0);
    CHECK(reread.Executor.left(16) == values.Executor.left(16));
    return 0;
}
