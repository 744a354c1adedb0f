/*
 * Checks how typed text, stepper moves, record values and a measured mains frequency turn into
 * stored calibration values and the integer codes derived from them. The fixture builds the fields
 * on a DeviceState: coefficients, phase corrections and zero offsets land in that state, while
 * test amplitudes, frequency, step sizes and delays stay in the fields object. Entering, leaving
 * or stepping a field returns a CalibrUpdate that says whether the AC side, the DC side or nothing
 * needs an update. Constructing the fields resets the calibration in the state, so a test that
 * needs other values sets them afterwards.
 */
#include "service/CalibrationFields.h"

#include "common/OutputCodes.h"
#include "device/CalibrationDecode.h"
#include "device/DeviceState.h"
#include "support/LocaleGuard.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Channel indices into the two-element arrays of the state and the fields: voltage first, then
// current.
constexpr int U = 0;
constexpr int I = 1;

// The code scale puts 180 degrees at 2^31, so 5 degrees gives 59652323.56, rounded to 59652324.
// The argument has to stay below 180, where the result would no longer fit an int32_t.
int32_t phaseCodeOf(double degrees)
{
    return int32_t(std::round(degrees / 180.0 * 2147483648.0));
}

// A test set of 300 V and 40 A with its own calibration state.
class CalibrationFieldsTest : public ::testing::Test {
protected:
    CalibrationFieldsTest() : guard(QLocale::c()), fields(state) {}

    // Declaration order matters here: members are constructed in this order, and fields needs a
    // constructed state. The C locale makes the decimal point the separator for typed and shown
    // numbers, whatever the machine's settings.
    LocaleGuard guard;
    DeviceState state;
    CalibrationFields fields;
};

TEST_F(CalibrationFieldsTest, ConstructorResetsTheCalibrationStateAndDatesItNow)
{
    // Every value is moved off its neutral setting first, so the checks below can only pass if the
    // second constructor really resets the shared state.
    state.AmplitudeCoef[U] = 0.9;
    state.PhaseCorrection[I] = 2.0;
    state.PhaseCorrectionCode[I] = phaseCodeOf(2.0);
    state.ZeroOffset[U] = 1.0;
    state.DcZeroCode[U] = 32000;
    state.StoredDcZeroCode[I] = 33000;
    state.CalibrationDate = 0.0;

    const CalibrationFields fresh(state);

    for (int ch : {U, I}) {
        EXPECT_EQ(state.AmplitudeCoef[ch], 1.0);
        EXPECT_EQ(state.PhaseCorrection[ch], 0.0);
        EXPECT_EQ(state.PhaseCorrectionCode[ch], 0);
        EXPECT_EQ(state.ZeroOffset[ch], 0.0);
        EXPECT_EQ(state.DcZeroCode[ch], 0x8000);
        EXPECT_EQ(state.StoredDcZeroCode[ch], 0x8000);
    }
    // The default 50 Hz as a code: 2^32 stands for 10000 Hz, so 50 * 429496.7296 = 21474836.48,
    // rounded down to 21474836.
    EXPECT_EQ(fresh.TestFrequencyCode, 21474836u);
    const QDateTime now = QDateTime::currentDateTime();
    // The date is a day count from 30 December 1899 with the time of day as its fraction, the form
    // of a Delphi or C++Builder TDateTime. Noon adds 0.5.
    const double today = QDate(1899, 12, 30).daysTo(now.date());
    const double expected = today + now.time().msecsSinceStartOfDay() / 86400000.0;
    EXPECT_NEAR(state.CalibrationDate, expected, 1.0 / 24 / 60); // within a minute
    EXPECT_GE(state.CalibrationDate, today - 1);
}

struct ClampCase {
    const char* name;
    CalibrRow row;
    int ch;
    const char* typed;
    // The value kept after clamping, at full precision. Rounding to the row's number of decimals
    // happens only in the shown text, as CoefUnrounded proves with 0.9123456 against 0.91235.
    double stored;
    const char* shown;
};

class ValueRowTest : public CalibrationFieldsTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ValueRowTest, EnterClampsStoresAndShows)
{
    const ClampCase& c = GetParam();
    // Entering reports an update even when the clamped result equals the present value: CoefAbove
    // ends at 1.0, which the constructor had already set.
    EXPECT_NE(fields.enter(c.row, c.ch, QString::fromLatin1(c.typed)), CalibrUpdate::None);
    EXPECT_DOUBLE_EQ(fields.value(c.row, c.ch), c.stored);
    EXPECT_EQ(fields.text(c.row, c.ch), QString::fromLatin1(c.shown));
}

// The zero and test rows differ by channel in both limits and decimals: the voltage offset stops
// at 3.00 and the current offset at 0.400. A row clamped at one end shows nothing about the other,
// hence the Above and Below pairs.
INSTANTIATE_TEST_SUITE_P(Rows, ValueRowTest,
                         ::testing::Values(ClampCase{"CoefAbove", CalibrRow::Coef, U, "1.5", 1.0, "1.00000"},
                                           ClampCase{"CoefBelow", CalibrRow::Coef, I, "0.5", 0.8, "0.80000"},
                                           ClampCase{"CoefUnrounded", CalibrRow::Coef, U, "0.9123456", 0.9123456,
                                                     "0.91235"},
                                           ClampCase{"PhaseAbove", CalibrRow::Phase, U, "7", 5.0, "5.00"},
                                           ClampCase{"PhaseBelow", CalibrRow::Phase, I, "-7", -5.0, "-5.00"},
                                           ClampCase{"TimeFactorAbove", CalibrRow::TimeFactor, U, "1.2", 1.1, "1.10000"},
                                           ClampCase{"TimeFactorBelow", CalibrRow::TimeFactor, U, "0.85", 0.9, "0.90000"},
                                           ClampCase{"ZeroUAbove", CalibrRow::Zero, U, "4", 3.0, "3.00"},
                                           ClampCase{"ZeroUBelow", CalibrRow::Zero, U, "-4", -3.0, "-3.00"},
                                           ClampCase{"ZeroIAbove", CalibrRow::Zero, I, "1", 0.4, "0.400"},
                                           ClampCase{"TestIAbove", CalibrRow::Test, I, "50", 40.0, "40.000"},
                                           ClampCase{"TestUBelow", CalibrRow::Test, U, "-1", 0.0, "0.00"},
                                           ClampCase{"FrequencyBelow", CalibrRow::Frequency, U, "0.5", 1.0, "1.00"},
                                           ClampCase{"FrequencyAbove", CalibrRow::Frequency, U, "5000", 1000.0,
                                                     "1000.00"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibrationFieldsTest, PhaseLimitsKeepTheirCodeAndSign)
{
    EXPECT_EQ(fields.enter(CalibrRow::Phase, U, QStringLiteral("7")), CalibrUpdate::Ac);
    EXPECT_EQ(state.PhaseCorrectionCode[U], phaseCodeOf(5.0));
    EXPECT_EQ(state.PhaseCorrectionCode[U], 59652324); // rounded, not the record's truncated code
    EXPECT_EQ(fields.enter(CalibrRow::Phase, I, QStringLiteral("-7")), CalibrUpdate::Ac);
    // Rounding is symmetric about zero, so the lower limit has exactly the negated code of the
    // upper one.
    EXPECT_EQ(state.PhaseCorrectionCode[I], -phaseCodeOf(5.0));
    EXPECT_EQ(state.PhaseCorrection[U], 5.0);
}

TEST_F(CalibrationFieldsTest, ZeroOffsetCodeAndDcBlock)
{
    EXPECT_EQ(fields.limits(CalibrRow::Zero, U), std::make_pair(-3.0, 3.0));
    EXPECT_EQ(fields.enter(CalibrRow::Zero, U, QStringLiteral("3")), CalibrUpdate::Dc);
    // A positive offset lowers the code. The peak of 300 V is 424.26 V, so 3 V is 3 * 32768 /
    // 424.26 = 231.7 steps, and 32768 - 231.7 rounds to 32536.
    EXPECT_EQ(state.DcZeroCode[U], 32536);
    EXPECT_EQ(state.ZeroOffset[U], 3.0);
    EXPECT_EQ(fields.enter(CalibrRow::Zero, I, QStringLiteral("-9")), CalibrUpdate::Dc);
    // Typed -9 is clamped to -0.4 A, and the negative sign raises the code: 32768 + 231.7 rounds
    // to 33000.
    EXPECT_EQ(state.DcZeroCode[I], std::lround(32768 + 0.4 * 32768 / (40 * std::sqrt(2.0))));

    // Back to the stored code, so the current channel's word must come out as 0x8000, which means
    // no difference. The voltage word is 0x8000 + 32536 - 32768 = 0x7F18.
    state.DcZeroCode[I] = 0x8000;
    const TDcBlock block = fields.dcBlock();
    EXPECT_EQ(block.Word[U], 0x7F18);
    EXPECT_EQ(block.Word[I], 0x8000);

    // The word is the difference against the stored code, wrapping in 16 bits.
    state.StoredDcZeroCode[U] = 32536;
    state.DcZeroCode[U] = 32768;
    EXPECT_EQ(fields.dcBlock().Word[U], 0x8000 + 232);
}

TEST_F(CalibrationFieldsTest, ResetZeroToStoredDropsUnsavedZeroEdits)
{
    fields.enter(CalibrRow::Zero, U, QStringLiteral("3"));
    state.StoredDcZeroCode[I] = 32536;
    // The stored codes are the source here: the working codes are copied from them and the offsets
    // are calculated back from the codes. For the current channel, 32768 - 32536 = 232 steps give
    // about 0.4005 A, slightly past the 0.4 limit for typed values, so this path does not clamp.
    fields.resetZeroToStored();
    EXPECT_EQ(state.DcZeroCode[U], 0x8000);
    EXPECT_EQ(state.ZeroOffset[U], 0.0);
    EXPECT_EQ(state.DcZeroCode[I], 32536);
    EXPECT_DOUBLE_EQ(state.ZeroOffset[I], state.PeakValue[I] * 232 / 32768);
}

TEST_F(CalibrationFieldsTest, TestCurrentRangeAndItsStepperEdges)
{
    EXPECT_EQ(fields.limits(CalibrRow::Test, I), std::make_pair(0.0, 40.0));

    EXPECT_EQ(fields.enter(CalibrRow::Test, I, QStringLiteral("40")), CalibrUpdate::Ac);
    // Full scale maps to 2^32 - 1 rather than 2^32, so the top of the range still fits the 32-bit
    // code.
    EXPECT_EQ(fields.TestAmplitudeCode[I], 0xFFFFFFFFu);
    EXPECT_EQ(fields.step(CalibrRow::Test, I, +1), CalibrUpdate::None);
    EXPECT_EQ(fields.TestAmplitude[I], 40.0);
    EXPECT_EQ(fields.TestAmplitudeCode[I], 0xFFFFFFFFu);

    // This amplitude is smaller than one step of the stepper. Stepping down has to land on 0 and
    // report the change; the next step down finds the value already at the limit and reports
    // nothing.
    fields.enter(CalibrRow::Test, I, QStringLiteral("0.0005"));
    EXPECT_EQ(fields.TestAmplitudeCode[I], uint32_t(std::round(0.0005 * 4294967295.0 / 40)));
    EXPECT_EQ(fields.step(CalibrRow::Test, I, -1), CalibrUpdate::Ac);
    EXPECT_EQ(fields.TestAmplitude[I], 0.0);
    EXPECT_EQ(fields.TestAmplitudeCode[I], 0u);
    EXPECT_EQ(fields.step(CalibrRow::Test, I, -1), CalibrUpdate::None);
}

TEST_F(CalibrationFieldsTest, OutputCodesCarryNoCalibration)
{
    // Both corrections are set away from 1 to show that they leave the codes alone: 100 V of 300 V
    // is still 1431655765, and the frequency code is still that of 50 Hz.
    state.AmplitudeCoef[U] = 0.9;
    state.TimeFactor = 1.0001;
    fields.enter(CalibrRow::Test, U, QStringLiteral("100"));
    fields.enter(CalibrRow::Test, I, QStringLiteral("2"));
    // Filled with ones so that the zeros expected at indices 2 and 3 must have been written by
    // outputCodes(). The order is two amplitudes, two zeros, then the frequency code twice.
    uint32_t codes[6] = {1, 1, 1, 1, 1, 1};
    fields.outputCodes(codes);
    EXPECT_EQ(codes[0], uint32_t(std::round(100 * 4294967295.0 / 300)));
    EXPECT_EQ(codes[1], uint32_t(std::round(2 * 4294967295.0 / 40)));
    EXPECT_EQ(codes[2], 0u);
    EXPECT_EQ(codes[3], 0u);
    EXPECT_EQ(codes[4], 21474836u);
    EXPECT_EQ(codes[5], 21474836u);
}

TEST_F(CalibrationFieldsTest, LeavingStoresOnlyWhatChangesTheCode)
{
    // A frequency a hair above 50 Hz has the code of 50 Hz.
    EXPECT_EQ(fields.leave(CalibrRow::Frequency, U, QStringLiteral("50.00000001")), CalibrUpdate::None);
    EXPECT_EQ(fields.TestFrequency, 50.0);
    // Entering the same text stores it and reports an update although the code stays 21474836, and
    // so does entering it once more. Leaving a field compares codes first, so merely passing
    // through it sends nothing.
    EXPECT_EQ(fields.enter(CalibrRow::Frequency, U, QStringLiteral("50.00000001")), CalibrUpdate::Ac);
    EXPECT_EQ(fields.TestFrequency, 50.00000001);
    EXPECT_EQ(fields.TestFrequencyCode, 21474836u);
    EXPECT_EQ(fields.enter(CalibrRow::Frequency, U, QStringLiteral("50.00000001")), CalibrUpdate::Ac);
    EXPECT_EQ(fields.leave(CalibrRow::Frequency, U, QStringLiteral("60")), CalibrUpdate::Ac);
    EXPECT_EQ(fields.TestFrequencyCode, uint32_t(std::round(60 * 4294967296.0 * 0.0001)));

    // Each of these values is too small to move its code by one: 1e-10 degrees is about 0.001 of a
    // phase step, and 0.000001 V is about 0.00008 of a DC step. The old value therefore stays.
    EXPECT_EQ(fields.leave(CalibrRow::Phase, U, QStringLiteral("0.0000000001")), CalibrUpdate::None);
    EXPECT_EQ(state.PhaseCorrection[U], 0.0);
    EXPECT_EQ(fields.leave(CalibrRow::Zero, U, QStringLiteral("0.000001")), CalibrUpdate::None);
    EXPECT_EQ(state.ZeroOffset[U], 0.0);
    EXPECT_EQ(fields.leave(CalibrRow::Test, U, QStringLiteral("0.0000000001")), CalibrUpdate::None);
    EXPECT_EQ(fields.TestAmplitude[U], 0.0);

    // The coefficients have no code: any other value counts.
    EXPECT_EQ(fields.leave(CalibrRow::Coef, U, QStringLiteral("1")), CalibrUpdate::None);
    EXPECT_EQ(fields.leave(CalibrRow::Coef, U, QStringLiteral("0.9999999")), CalibrUpdate::Ac);
    EXPECT_EQ(state.AmplitudeCoef[U], 0.9999999);
    EXPECT_EQ(fields.leave(CalibrRow::TimeFactor, U, QStringLiteral("1")), CalibrUpdate::None);
    // The comparison uses the clamped value: 1.2 becomes 1.1, which differs from the present 1.
    EXPECT_EQ(fields.leave(CalibrRow::TimeFactor, U, QStringLiteral("1.2")), CalibrUpdate::Ac);
    EXPECT_EQ(state.TimeFactor, 1.1);
}

TEST_F(CalibrationFieldsTest, UnparsableTextChangesNothing)
{
    // The comma fails because the C locale's decimal sign is the point, and 1e999 fails because it
    // exceeds the range of a double. Rejected text must not be taken as zero or clamped to a
    // limit.
    for (const char* typed : {"", "abc", "1,5", "-", "1e999"}) {
        SCOPED_TRACE(typed);
        for (CalibrRow row : {CalibrRow::Coef, CalibrRow::Zero, CalibrRow::Frequency, CalibrRow::ZeroStep}) {
            const double before = fields.value(row, U);
            EXPECT_EQ(fields.enter(row, U, QString::fromLatin1(typed)), CalibrUpdate::None);
            EXPECT_EQ(fields.leave(row, U, QString::fromLatin1(typed)), CalibrUpdate::None);
            EXPECT_EQ(fields.value(row, U), before);
        }
    }
    EXPECT_EQ(state.DcZeroCode[U], 0x8000);
}

// Rows that hold a stepper's increment. They feed later step() calls but do not affect the output,
// so every operation on them returns None.
struct StepFieldCase {
    const char* name;
    CalibrRow row;
    int ch;
    const char* typed;
    double stored;
};

class StepFieldTest : public CalibrationFieldsTest, public ::testing::WithParamInterface<StepFieldCase> {};

TEST_P(StepFieldTest, ClampedRoundedStoredAndNothingSent)
{
    const StepFieldCase& c = GetParam();
    EXPECT_EQ(fields.enter(c.row, c.ch, QString::fromLatin1(c.typed)), CalibrUpdate::None);
    EXPECT_EQ(fields.value(c.row, c.ch), c.stored);
    // Puts another value in place before leave() is tried with the same text. In ZeroStepUBelow,
    // for example, 0.5 is within the limits and is stored, and leave() then has to bring back
    // 0.01.
    fields.enter(c.row, c.ch, QStringLiteral("0.5"));
    EXPECT_EQ(fields.leave(c.row, c.ch, QString::fromLatin1(c.typed)), CalibrUpdate::None);
    EXPECT_EQ(fields.value(c.row, c.ch), c.stored);
    EXPECT_EQ(fields.step(c.row, c.ch, +1), CalibrUpdate::None); // no stepper
    EXPECT_EQ(fields.value(c.row, c.ch), c.stored);
}

// Unlike the value rows, increments are stored already rounded to the decimals of their field:
// 0.0126 becomes 0.013 for the current offset, 1.234 becomes 1.23 for the frequency. The lower
// limit is one unit of the last decimal, so a stepper cannot end up with an increment of zero.
INSTANTIATE_TEST_SUITE_P(
    Rows, StepFieldTest,
    ::testing::Values(StepFieldCase{"CoefStepBelow", CalibrRow::CoefStep, U, "0", 0.00001},
                      StepFieldCase{"CoefStepRounded", CalibrRow::CoefStep, I, "0.123456", 0.12346},
                      StepFieldCase{"CoefStepAbove", CalibrRow::CoefStep, U, "3", 0.2},
                      StepFieldCase{"PhaseStepBelow", CalibrRow::PhaseStep, U, "0.001", 0.01},
                      StepFieldCase{"PhaseStepAbove", CalibrRow::PhaseStep, I, "7", 5.0},
                      StepFieldCase{"TimeFactorStepRounded", CalibrRow::TimeFactorStep, U, "0.000016", 0.00002},
                      StepFieldCase{"ZeroStepUBelow", CalibrRow::ZeroStep, U, "0.001", 0.01},
                      StepFieldCase{"ZeroStepUAbove", CalibrRow::ZeroStep, U, "10", 3.0},
                      StepFieldCase{"ZeroStepIRounded", CalibrRow::ZeroStep, I, "0.0126", 0.013},
                      StepFieldCase{"TestStepIBelow", CalibrRow::TestStep, I, "0.0004", 0.001},
                      StepFieldCase{"TestStepUAbove", CalibrRow::TestStep, U, "301", 300.0},
                      StepFieldCase{"FrequencyStepBelow", CalibrRow::FrequencyStep, U, "-2", 0.01},
                      StepFieldCase{"FrequencyStepRounded", CalibrRow::FrequencyStep, U, "1.234", 1.23}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibrationFieldsTest, SteppersMoveByTheirStepWithinTheLimits)
{
    EXPECT_EQ(fields.step(CalibrRow::Coef, U, +1), CalibrUpdate::None); // already at 1.0
    EXPECT_EQ(fields.step(CalibrRow::Coef, U, -1), CalibrUpdate::Ac);
    EXPECT_DOUBLE_EQ(state.AmplitudeCoef[U], 0.99999);
    // A direction of 0 changes nothing and asks for no update.
    EXPECT_EQ(fields.step(CalibrRow::Coef, U, 0), CalibrUpdate::None);
    EXPECT_DOUBLE_EQ(state.AmplitudeCoef[U], 0.99999);

    EXPECT_EQ(fields.step(CalibrRow::Zero, I, -1), CalibrUpdate::Dc);
    EXPECT_EQ(state.ZeroOffset[I], -0.001);
    // A step of 0.001 A is only 0.58 of a DC code step, so rounding decides the result: 32768.58
    // becomes 32769.
    EXPECT_EQ(state.DcZeroCode[I], std::lround(32768 + 0.001 * 32768 / (40 * std::sqrt(2.0))));

    EXPECT_EQ(fields.step(CalibrRow::Frequency, U, +1), CalibrUpdate::Ac);
    EXPECT_DOUBLE_EQ(fields.TestFrequency, 50.1);
    // The expected code is calculated from the stored frequency, not from a literal 50.1, so a
    // last-bit difference left by the addition cannot upset the comparison.
    EXPECT_EQ(fields.TestFrequencyCode, uint32_t(std::round(fields.TestFrequency * 4294967296.0 * 0.0001)));

    EXPECT_EQ(fields.step(CalibrRow::TimeFactor, U, -1), CalibrUpdate::Ac);
    EXPECT_DOUBLE_EQ(state.TimeFactor, 0.99999);

    EXPECT_EQ(fields.step(CalibrRow::Phase, I, +1), CalibrUpdate::Ac);
    EXPECT_DOUBLE_EQ(state.PhaseCorrection[I], 0.01);
    EXPECT_EQ(state.PhaseCorrectionCode[I], phaseCodeOf(0.01));
}

TEST_F(CalibrationFieldsTest, PhaseStepperAtItsLimitRecomputesTheCodeOnly)
{
    // As a record read leaves the limit: the code of 5 degrees truncated.
    state.PhaseCorrection[U] = 5.0;
    state.PhaseCorrectionCode[U] = MaxPhaseCorrectionCode;
    // The value cannot move, so no update is reported, yet the code is calculated anew and
    // replaces the truncated 59652323 with the rounded 59652324.
    EXPECT_EQ(fields.step(CalibrRow::Phase, U, +1), CalibrUpdate::None);
    EXPECT_EQ(state.PhaseCorrection[U], 5.0);
    EXPECT_EQ(state.PhaseCorrectionCode[U], phaseCodeOf(5.0));
}

TEST_F(CalibrationFieldsTest, DelaysAreClampedAndShownInTheUsersLocale)
{
    // Overrides the fixture's C locale, so the decimal comma is what gets parsed and shown, and
    // text with a point is refused further down.
    const LocaleGuard russian(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_TRUE(fields.setDelay(1, 0, QStringLiteral("30")));
    // Delays are held as whole tenths with a ceiling of 255: typed 30 would be 300 tenths and is
    // cut to 255, shown as 25,5.
    EXPECT_EQ(fields.DOutOperateDelay[0], 255);
    EXPECT_EQ(fields.delayText(1, 0), QStringLiteral("25,5"));

    EXPECT_TRUE(fields.setDelay(2, 3, QStringLiteral("12,36")));
    // 12,36 is 123.6 tenths, rounded to 124. The text is built from the stored tenths, so the user
    // sees 12,4.
    EXPECT_EQ(fields.DOutReleaseDelay[3], 124);
    EXPECT_EQ(fields.delayText(2, 3), QStringLiteral("12,4"));

    EXPECT_TRUE(fields.setDelay(2, 1, QStringLiteral("-1")));
    EXPECT_EQ(fields.DOutReleaseDelay[1], 0);
    EXPECT_EQ(fields.delayText(2, 1), QStringLiteral("0,0"));

    for (const char* typed : {"", "abc", "1.5"}) {
        SCOPED_TRACE(typed);
        EXPECT_FALSE(fields.setDelay(1, 0, QString::fromLatin1(typed)));
        EXPECT_EQ(fields.DOutOperateDelay[0], 255);
    }
    // Cells outside the four outputs' two columns hold nothing.
    EXPECT_FALSE(fields.setDelay(0, 0, QStringLiteral("1")));
    EXPECT_FALSE(fields.setDelay(3, 0, QStringLiteral("1")));
    EXPECT_FALSE(fields.setDelay(1, 4, QStringLiteral("1")));
    EXPECT_FALSE(fields.setDelay(1, -1, QStringLiteral("1")));
    EXPECT_TRUE(fields.delayText(1, 4).isEmpty());
}

TEST_F(CalibrationFieldsTest, RecordDelaysReplaceTheGrid)
{
    CalibrationValues values;
    values.DOutOperateDelay[2] = 17;
    values.DOutReleaseDelay[0] = 255;
    // Entered before the record is shown, to prove that showRecord() replaces the whole grid: this
    // cell goes back to the record's 0 instead of keeping 30 tenths.
    fields.setDelay(1, 1, QStringLiteral("3"));
    fields.showRecord(values);
    EXPECT_EQ(fields.DOutOperateDelay[1], 0);
    EXPECT_EQ(fields.delayText(1, 2), QStringLiteral("1.7"));
    EXPECT_EQ(fields.delayText(2, 0), QStringLiteral("25.5"));
}

TEST_F(CalibrationFieldsTest, MainsFrequencyIsCorrectedByTheTimeFactor)
{
    state.TimeFactor = 1.0001;
    // A reading is ignored when its flag is false or its code is 0, and the test frequency keeps
    // its 50 Hz.
    EXPECT_FALSE(fields.onMainsFrequency(21474836, false));
    EXPECT_FALSE(fields.onMainsFrequency(0, true));
    EXPECT_EQ(fields.TestFrequency, 50.0);

    EXPECT_TRUE(fields.onMainsFrequency(21474836, true));
    // The measured code is divided by the time factor: 21474836 / 1.0001 rounds to 21472689, about
    // 49.995 Hz. The frequency is then derived from the rounded code, so the two always agree
    // here.
    const uint32_t code = uint32_t(std::round(21474836 / 1.0001));
    EXPECT_EQ(fields.TestFrequencyCode, code);
    EXPECT_DOUBLE_EQ(fields.TestFrequency, code * 10000.0 / 4294967296.0);
    // The return value tells whether the code changed, so a steady mains frequency causes no
    // repeated updates.
    EXPECT_FALSE(fields.onMainsFrequency(21474836, true)); // the same again
}

TEST_F(CalibrationFieldsTest, AMissingScaleGivesNeutralCodes)
{
    // Each scale is a divisor in a conversion. Without it the amplitude code must fall back to 0
    // and the DC code to 0x8000, its zero point.
    state.FullScale[U] = 0;
    state.PeakValue[U] = 0.0;
    state.PeakValue[I] = 0.0;
    EXPECT_EQ(fields.enter(CalibrRow::Test, U, QStringLiteral("5")), CalibrUpdate::Ac);
    EXPECT_EQ(fields.TestAmplitudeCode[U], 0u);
    EXPECT_EQ(fields.enter(CalibrRow::Zero, U, QStringLiteral("1")), CalibrUpdate::Dc);
    EXPECT_EQ(state.DcZeroCode[U], 0x8000);
    // A full scale without its peak value: the offset cannot be converted,
    // so the DC output stays at zero rather than at a saturated level.
    EXPECT_EQ(fields.enter(CalibrRow::Zero, I, QStringLiteral("0.4")), CalibrUpdate::Dc);
    EXPECT_EQ(state.DcZeroCode[I], 0x8000);
    EXPECT_EQ(fields.enter(CalibrRow::ZeroStep, U, QStringLiteral("1")), CalibrUpdate::None);
    // With a full scale of 0 the typed 1 ends up as the smallest increment, 0.01, though it would
    // be accepted unchanged at 300 V.
    EXPECT_EQ(fields.ZeroStep[U], 0.01);

    // A time factor of 0 cannot be divided by, so the measured code is taken over uncorrected. The
    // largest 32-bit code shows that it also passes through without overflow.
    state.TimeFactor = 0.0;
    EXPECT_TRUE(fields.onMainsFrequency(4294967295u, true));
    EXPECT_EQ(fields.TestFrequencyCode, 4294967295u);
}

} // namespace
