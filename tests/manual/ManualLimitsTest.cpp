/*
 * Limits are checked along the three ways a value gets in: typed into a field, applied from a
 * device configuration, or loaded as a number. The locale-parameterised test feeds one table
 * through accept() and compares both the returned text and the text read back afterwards. The
 * other two tests look at the numeric members directly. In every case reset() comes first, because
 * the later calls work against the maxima it sets. Index 0 is voltage and index 1 is current
 * throughout.
 */
#include "manual/ManualLimits.h"

#include "support/ParamNames.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using F = ManualLimits::Field;

// Rows show two reactions to bad input: a maximum that is too small or unreadable keeps its old
// value (AcMaxU "0.005" stays 300.00), while a ratio or ramp value is moved to its nearest bound
// (RatioU "0.01" becomes 0.100). The ramp rate tops out at a quarter of the DC maximum: 420 / 4 =
// 105 and 56 / 4 = 14.
struct LimitCase {
    F field;
    const char* typed;
    const char* shown; // with '.' as separator; ',' under the comma locale
};

// Every limit row of the window, with a 300 V / 40 A test set before its
// configuration (DcRatio 1.4).
const LimitCase kCases[] = {
    {F::AcMaxU, "500", "300.00"},     {F::AcMaxU, "0.005", "300.00"}, {F::AcMaxU, "120,5", "120.50"},
    {F::AcMaxU, "abc", "300.00"},     {F::AcMaxI, "50", "40.000"},    {F::AcMaxI, "0.0005", "40.000"},
    {F::AcMaxI, "0.001", "0.001"},    {F::DcMaxU, "500", "420.00"},   {F::DcMaxU, "0.001", "420.00"},
    {F::DcMaxU, "100.456", "100.46"}, {F::DcMaxI, "60", "56.000"},    {F::DcMaxI, "1.23456", "1.235"},
    {F::RatioU, "12", "10.000"},      {F::RatioU, "0.01", "0.100"},   {F::RatioU, "2.5", "2.500"},
    {F::RatioI, "12", "10.000"},      {F::RatioI, "0.01", "0.050"},   {F::RatioI, "-3", "0.050"},
    {F::RampStartU, "-500", "-420.00"}, {F::RampEndU, "500", "420.00"}, {F::RampStartI, "-99", "-56.000"},
    {F::RampEndI, "12.5", "12.500"},  {F::RampRateU, "-5", "0.00"},   {F::RampRateU, "500", "105.00"},
    {F::RampRateI, "100", "14.000"},  {F::RampRateI, "-1", "0.000"},
};

class ManualLimitsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    // The default locale is process-wide, so it is put back for the tests that run afterwards.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    const int fullScale[2] = {300, 40};
    const float dcRatio[2] = {1.4f, 1.4f};
};

TEST_P(ManualLimitsTest, EveryFieldCapsRefusesAndWritesBackByItsTable)
{
    const QChar separator = QLocale().decimalPoint().at(0);
    for (const LimitCase& c : kCases) {
        // A fresh object per row keeps a lowered maximum, such as 120.50, from capping the rows
        // after it.
        ManualLimits limits;
        limits.reset(fullScale);
        // The typed text keeps its own separator, so "120,5" and "100.456" must both be understood
        // under either locale.
        QString typed = QString::fromLatin1(c.typed);
        SCOPED_TRACE(typed.toStdString() + " into field " + std::to_string(static_cast<int>(c.field)));
        QString expected = QString::fromLatin1(c.shown);
        expected.replace(u'.', separator);
        EXPECT_EQ(limits.accept(c.field, typed, fullScale, dcRatio), expected);
        EXPECT_EQ(limits.text(c.field), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ManualLimitsTest, ::testing::Values("en_US", "ru_RU"),
                         [](const auto& info) { return paramName(info.param); });

TEST(ManualLimitsDevice, ConfigurationOnlyLowersTheMaxima)
{
    const int factory[2] = {300, 40};
    ManualLimits limits;
    limits.reset(factory);
    EXPECT_FLOAT_EQ(limits.dcMax[0], 420.0f);
    EXPECT_FLOAT_EQ(limits.dcMax[1], 56.0f);

    const float ratio1[2] = {1.0f, 1.0f};
    limits.applyDeviceLimits(factory, ratio1);
    EXPECT_FLOAT_EQ(limits.dcMax[0], 300.0f);
    EXPECT_FLOAT_EQ(limits.dcMax[1], 40.0f);
    // Slider steps are 0.01 V and 0.001 A: 300 V gives 30000 and 40 A gives 40000.
    EXPECT_EQ(limits.dcSliderLimit(0), 30000);
    EXPECT_EQ(limits.dcSliderLimit(1), 40000);

    // A 125 V test set keeps 1.4 for the voltage.
    const int small[2] = {125, 40};
    const float ratio2[2] = {1.4f, 1.0f};
    limits.reset(factory);
    limits.applyDeviceLimits(small, ratio2);
    // 125 x 1.4 = 175; the tolerance absorbs the rounding of 1.4f.
    EXPECT_NEAR(limits.dcMax[0], 175.0, 1e-4);
    EXPECT_FLOAT_EQ(limits.acMax[0], 125.0f);
    // Never raised again by a larger device.
    limits.applyDeviceLimits(factory, ratio1);
    EXPECT_NEAR(limits.dcMax[0], 175.0, 1e-4);
}

TEST(ManualLimitsFile, DamagedValuesNeverBecomeZero)
{
    const int fs[2] = {300, 40};
    const float dc[2] = {1.4f, 1.4f};
    // 1e300 does not fit a float, and NaN makes every ordered comparison false, so it can slip
    // through a simple range check.
    const double bad[] = {0.0, -1.0, 1e300, std::numeric_limits<double>::quiet_NaN()};
    for (double value : bad) {
        ManualLimits limits;
        limits.reset(fs);
        for (int ch = 0; ch < 2; ++ch) {
            limits.loadAcMax(ch, value, fs);
            limits.loadDcMax(ch, value, fs, dc);
            limits.loadRatio(ch, value);
            EXPECT_GT(limits.acMax[ch], 0.0f);
            EXPECT_LE(limits.acMax[ch], fs[ch]);
            EXPECT_GT(limits.dcMax[ch], 0.0f);
            EXPECT_GE(limits.ratio[ch], ManualLimits::MinRatio[ch]);
            EXPECT_LE(limits.ratio[ch], ManualLimits::MaxRatio);
            EXPECT_GT(limits.acFraction(ch, fs), 0.0);
        }
    }
    // A test set that reported no full scale does not zero the fraction.
    const int none[2] = {0, 0};
    ManualLimits limits;
    limits.reset(none);
    // A fraction of 0 / 0 would be NaN and fail here as well.
    EXPECT_GT(limits.acFraction(0, none), 0.0);
}

} // namespace
