// The power-direction run's evaluation without a window: the snapshot read
// back, every step's grid texts and the results it hands on, the operating
// zone under any phase correction, and the texts and pairing of a step in
// which the relay did not react; in a point and in a comma locale.

#include "relays/PowerRelayEvaluation.h"

#include "relays/PowerRelayTexts.h"
#include "common/RampTables.h"

#include "support/LocaleGuard.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

double rad(double degrees)
{
    return degrees * Pi / 180.0;
}

// A text as the user's locale writes it.
QString dec(const char* text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

std::string str(const QString& text)
{
    return text.toStdString();
}

const QString Kvz = QStringLiteral("Kвз");

// The voltage at the angle, the current at 0: what a rotation step's level builder sets.
PowerReading at(double degrees)
{
    PowerReading r;
    r.PhaseU = rad(degrees);
    return r;
}

PowerReading level(double u, double i)
{
    PowerReading r;
    r.U = u;
    r.I = i;
    return r;
}

PowerRelaySettings zoneSettings(double phi, double widthMin, double widthMax)
{
    PowerRelaySettings s;
    s.Phi = rad(phi);
    s.Phi_min = rad(widthMin);
    s.Phi_max = rad(widthMax);
    return s;
}

PowerStepOutcome step(int index, const PowerReading& reading, const PowerRelaySettings& settings,
                      PowerRunResults& results)
{
    return evaluatePowerStep(index, reading, settings, results, 0, 0, 1.0, Kvz);
}

// Both zone steps from the two readings: the texts of ф1, ф2 and the two rows.
struct ZoneTexts {
    std::string phi1, phi2, width, centre;
    bool operator==(const ZoneTexts&) const = default;
};

void PrintTo(const ZoneTexts& z, std::ostream* os)
{
    *os << "{" << z.phi1 << ", " << z.phi2 << ", " << z.width << ", " << z.centre << "}";
}

ZoneTexts zone(const PowerReading& first, const PowerReading& second, const PowerRelaySettings& settings,
               PowerRunResults& results)
{
    const PowerStepOutcome a = step(2, first, settings, results);
    const PowerStepOutcome b = step(3, second, settings, results);
    EXPECT_TRUE(a.rows.empty());
    EXPECT_EQ(b.rows.size(), 2u);
    if (b.rows.size() != 2)
        return {};
    EXPECT_EQ(b.rows[0].name, powerRelayTexts().Zone);
    EXPECT_EQ(b.rows[1].name, powerRelayTexts().Phi_mcz_rez);
    return {str(a.cell), str(b.cell), str(b.rows[0].value), str(b.rows[1].value)};
}

ZoneTexts expected(const char* phi1, const char* phi2, const char* width, const char* centre)
{
    return {str(dec(phi1)), str(dec(phi2)), str(dec(width)), str(dec(centre))};
}

class PowerRelayEvaluationTest : public ::testing::TestWithParam<QLocale::Language> {
protected:
    LocaleGuard locale{QLocale(GetParam())};
};

} // namespace

// Amplitudes relay-side through full scale, ratio and coefficient; phases
// with the correction taken off, within one turn whatever the correction.
TEST_P(PowerRelayEvaluationTest, SnapshotReadsLevelsAndPhasesWithoutTheCorrection)
{
    RampScales scales;
    scales.fullScale[ChU] = 300.0;
    scales.fullScale[ChI] = 40.0;
    scales.amplitudeCoef[ChU] = 1.02;
    scales.amplitudeCoef[ChI] = 0.97;
    scales.ratio[ChU] = 100.0;
    scales.ratio[ChI] = 0.2;
    struct Case {
        int32_t correction[2];
        double phaseU, phaseI; // degrees as set through the phase words
    };
    const Case cases[] = {
        {{0, 0}, 45.0, 0.0},
        {{int32_t(rad(3.0) / Pi * 2147483648.0), int32_t(rad(2.0) / Pi * 2147483648.0)}, 45.0, 0.0},
        {{int32_t(rad(-4.0) / Pi * 2147483648.0), int32_t(rad(-1.5) / Pi * 2147483648.0)}, 359.0, 1.0},
        {{-59652323, 59652323}, 2.0, 358.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "corrections " << k.correction[0] << ", " << k.correction[1]);
        scales.phaseCorrection[ChU] = k.correction[0];
        scales.phaseCorrection[ChI] = k.correction[1];
        TOutputBlock block;
        block.Amplitude[ChU] = rampAmplitudeWord(10000.0, ChU, scales);
        block.Amplitude[ChI] = rampAmplitudeWord(1.5, ChI, scales);
        block.Phase[ChU] = rampPhaseWord(rad(k.phaseU), ChU, scales);
        block.Phase[ChI] = rampPhaseWord(rad(k.phaseI), ChI, scales);
        const PowerReading r = readPowerSnapshot(block, scales);
        EXPECT_NEAR(r.U, 10000.0, 1e-4);
        EXPECT_NEAR(r.I, 1.5, 1e-8);
        EXPECT_NEAR(r.PhaseU, rad(k.phaseU), 1e-8);
        EXPECT_NEAR(r.PhaseI, rad(k.phaseI), 1e-8);
    }

    // The current's word is its correction alone at a working angle: no current angle.
    TOutputBlock block;
    block.Phase[ChU] = rampPhaseWord(rad(30.0), ChU, scales);
    block.Phase[ChI] = uint32_t(scales.phaseCorrection[ChI]);
    const PowerReading r = readPowerSnapshot(block, scales);
    EXPECT_EQ(r.PhaseI, 0.0);
    EXPECT_NEAR(powerAngle(r), rad(30.0), 1e-8);
}

// The boundaries give the zone's width and centre; each row carries its
// difference from the setting only when there is one.
TEST_P(PowerRelayEvaluationTest, ZoneWidthAndCentreFromTheBoundaries)
{
    struct Case {
        double phi1, phi2, phi, widthMin, widthMax;
        const char *width, *centre;
    };
    const Case cases[] = {
        {315, 135, 45, 175, 185, "180.00°", "45.00°"},
        {90, 270, 180, 175, 185, "180.00°", "180.00°"},
        {95, 265, 180, 175, 185, "170.00° (-5.00°)", "180.00°"},
        {85, 275, 180, 175, 185, "190.00° (5.00°)", "180.00°"},
        {320, 140, 40, 175, 185, "180.00°", "50.00° (10.00°)"},
        // Across 0°/360°: the centre's difference is the shorter way round.
        {271, 91, 359, 175, 185, "180.00°", "1.00° (2.00°)"},
        {269, 89, 1, 175, 185, "180.00°", "-1.00° (-2.00°)"},
        {240, 60, 330, 175, 185, "180.00°", "-30.00°"},
        {240, 60, -30, 175, 185, "180.00°", "-30.00°"},
        // A difference that would read 0.00° is none.
        {315, 135, 45.004, 175, 185, "180.00°", "45.00°"},
        {315, 135, 45.006, 175, 185, "180.00°", "45.00° (-0.01°)"},
        {87.503, 262.5, 180, 175, 185, "175.00°", "175.00° (-5.00°)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.phi1 << "° / " << k.phi2 << "° at " << k.phi);
        const PowerRelaySettings settings = zoneSettings(k.phi, k.widthMin, k.widthMax);
        PowerRunResults results;
        results.PhiMch = settings.Phi;
        char phi1[32], phi2[32];
        std::snprintf(phi1, sizeof phi1, "%.2f°", k.phi1);
        std::snprintf(phi2, sizeof phi2, "%.2f°", k.phi2);
        EXPECT_EQ(zone(at(k.phi1), at(k.phi2), settings, results), expected(phi1, phi2, k.width, k.centre));
        EXPECT_NEAR(results.Phi1, rad(k.phi1), 1e-12);

        const PowerZone z = powerZone(rad(k.phi1), rad(k.phi2), settings);
        EXPECT_DOUBLE_EQ(results.PhiMch, z.centre);
    }
    const PowerZone z = powerZone(rad(315), rad(135), zoneSettings(45, 175, 185));
    EXPECT_DOUBLE_EQ(z.width, Pi);
    EXPECT_DOUBLE_EQ(z.centre, Pi / 4);
    EXPECT_EQ(z.widthDeviation, 0.0);
    EXPECT_EQ(z.centreDeviation, 0.0);
}

// With the current's phase word 0 at the zone steps, the current lies at
// minus its correction: the angle read is the true one only when taken
// within one turn. With any correction the boundaries read, the width and
// the centre are those of a test set without correction, in either order of
// the boundaries.
TEST_P(PowerRelayEvaluationTest, ZoneIsTheSameUnderAnyPhaseCorrection)
{
    struct Boundaries {
        double phi1, phi2, phi; // the true angles between voltage and current
    };
    const Boundaries zones[] = {{315, 135, 45}, {90, 270, 180}, {1, 177, 89}, {358.5, 178.5, 88.5}, {271, 91, 359}};
    const double currentCorrections[] = {2.0, -2.0, 5.0};
    for (const Boundaries& b : zones) {
        const PowerRelaySettings settings = zoneSettings(b.phi, 175, 185);
        PowerRunResults plainResults;
        const ZoneTexts plain = zone(at(b.phi1), at(b.phi2), settings, plainResults);
        for (double correction : currentCorrections) {
            SCOPED_TRACE(testing::Message() << b.phi1 << "° / " << b.phi2 << "°, current correction " << correction);
            RampScales scales;
            scales.phaseCorrection[ChU] = int32_t(std::lround(rad(3.0) / Pi * 2147483648.0));
            scales.phaseCorrection[ChI] = int32_t(std::lround(rad(correction) / Pi * 2147483648.0));
            auto boundary = [&](double degrees) {
                TOutputBlock block;
                block.Phase[ChU] = rampPhaseWord(rad(degrees - correction), ChU, scales);
                block.Phase[ChI] = 0;
                return readPowerSnapshot(block, scales);
            };
            PowerRunResults results;
            EXPECT_EQ(zone(boundary(b.phi1), boundary(b.phi2), settings, results), plain);
            EXPECT_NEAR(results.PhiMch, plainResults.PhiMch, 1e-8);
            EXPECT_NEAR(results.Phi1, plainResults.Phi1, 1e-8);
        }
    }
}

// The level steps: each value with its unit and decimals, a deviation only
// against a setting that is not 0, and the pick-ups handed on.
TEST_P(PowerRelayEvaluationTest, LevelStepsWriteTheirValuesAndDeviations)
{
    PowerRelaySettings settings;
    settings.Usr = 60;
    settings.Isr = 1.2;
    settings.Ssr = 80;
    PowerRelaySettings noSettings;
    struct Case {
        int step;
        PowerReading reading;
        bool againstSettings;
        const char* cell;
    };
    const Case cases[] = {
        {0, level(57.123, 0.5), true, "57.12 В"},
        {1, level(57.0, 0.45678), true, "0.457 А"},
        {4, level(63.0, 5.0), true, "63.00 В (5.00%)"},
        {4, level(63.0, 5.0), false, "63.00 В"},
        {6, level(100.0, 1.236), true, "1.236 А (3.00%)"},
        {6, level(100.0, 1.236), false, "1.236 А"},
        {8, level(50.0, 2.0), true, "100.00 ВА (25.00%)"},
        {8, level(50.0, 2.0), false, "100.00 ВА"},
        {8, level(12345.6, 10.0), false, "1.2346E+5 ВА"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "step " << k.step << " " << k.cell);
        PowerRunResults results;
        const PowerStepOutcome out = step(k.step, k.reading, k.againstSettings ? settings : noSettings, results);
        EXPECT_TRUE(out.writeCell);
        EXPECT_EQ(str(out.cell), str(dec(k.cell)));
        EXPECT_TRUE(out.rows.empty());
    }
}

// The reset steps: their value, and the rows of return ratio and powers;
// a pick-up that read 0 gives no ratio but a dash.
TEST_P(PowerRelayEvaluationTest, ResetStepsWriteTheirRatiosAndPowers)
{
    PowerRelaySettings settings;
    settings.Inom = 5;
    settings.Ssr = 160;
    settings.Kvz = 0.95;
    const PowerRelayTexts& t = powerRelayTexts();
    struct Case {
        int step;
        PowerReading reading;
        PowerRunResults pickUps;
        const char* cell;
        std::vector<std::pair<QString, const char*>> rows;
    };
    const Case cases[] = {
        {5, level(36.0, 5.0), {.UsrMeas = 40.0}, "36.00 В",
         {{t.KvzInom, "0.90"}, {t.SsrInom, "200.00 ВА (25.00%)"}, {t.SvzInom, "180.00 ВА"}}},
        {5, level(36.0, 5.0), {}, "36.00 В",
         {{t.KvzInom, "—"}, {t.SsrInom, "0.00 ВА (-100.00%)"}, {t.SvzInom, "180.00 ВА"}}},
        {7, level(100.0, 1.08), {.IsrMeas = 1.2}, "1.080 А", {{t.KvzUnom, "0.900"}}},
        {7, level(100.0, 1.08), {}, "1.080 А", {{t.KvzUnom, "—"}}},
        {9, level(45.0, 2.0), {.SsrMeas = 100.0}, "90.00 ВА", {{Kvz, "0.900 (-5.26%)"}}},
        {9, level(45.0, 2.0), {}, "90.00 ВА", {{Kvz, "—"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "step " << k.step << " " << k.cell);
        PowerRunResults results = k.pickUps;
        const PowerStepOutcome out = step(k.step, k.reading, settings, results);
        EXPECT_EQ(str(out.cell), str(dec(k.cell)));
        ASSERT_EQ(out.rows.size(), k.rows.size());
        for (size_t i = 0; i < k.rows.size(); ++i) {
            EXPECT_EQ(out.rows[i].name, k.rows[i].first);
            EXPECT_EQ(str(out.rows[i].value), str(dec(k.rows[i].second)));
        }
    }

    // The power ratio's row is named by the window's label, whatever it reads.
    PowerRunResults results{.SsrMeas = 100.0};
    const PowerStepOutcome out =
        evaluatePowerStep(9, level(45.0, 2.0), {}, results, 0, 0, 1.0, QStringLiteral("Kv"));
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_EQ(out.rows[0].name, QStringLiteral("Kv"));
    EXPECT_EQ(str(out.rows[0].value), str(dec("0.900")));
}

// Times from the device ticks since the action's confirmation, across the
// counter's wrap, against the step's own setting; a step whose action was
// not confirmed writes nothing.
TEST_P(PowerRelayEvaluationTest, TimedStepsWriteTheirTimes)
{
    PowerRelaySettings settings;
    settings.Tsr = 0.04;
    settings.Tvz = 0.1;
    settings.Tper = 0.2;
    PowerRelaySettings noSettings;
    struct Case {
        int step;
        uint32_t start, tick;
        double timeFactor;
        bool againstSettings;
        bool writes;
        const char* cell;
    };
    const Case cases[] = {
        {10, 1000, 1500, 1.0, false, true, "0.050 c"},
        {10, 1000, 1500, 1.0, true, true, "0.0500 c (25.00%)"},
        {11, 1000, 1500, 1.0, true, true, "0.0500 c (-50.00%)"},
        {12, 1000, 4000, 1.0, true, true, "0.3000 c (50.00%)"},
        {10, 0xFFFFFF00u, 0x100u, 1.0, true, true, "0.0512 c (28.00%)"},
        {10, 1000, 1500, 2.0, false, true, "0.100 c"},
        {10, 0, 1500, 1.0, true, false, ""},
        {12, 0, 1500, 1.0, false, false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "step " << k.step << " " << k.cell);
        PowerRunResults results;
        const PowerStepOutcome out = evaluatePowerStep(k.step, {}, k.againstSettings ? settings : noSettings,
                                                       results, k.start, k.tick, k.timeFactor, Kvz);
        EXPECT_EQ(out.writeCell, k.writes);
        EXPECT_EQ(str(out.cell), str(dec(k.cell)));
        EXPECT_TRUE(out.rows.empty());
    }

    // 600 ticks are not the double 0.06, yet read as their setting.
    PowerRelaySettings sixty;
    sixty.Tvz = 0.06;
    PowerRunResults results;
    EXPECT_EQ(str(evaluatePowerStep(11, {}, sixty, results, 1000, 1600, 1.0, Kvz).cell), str(dec("0.060 c")));
}

// The last step reports an operation; an index outside the steps is a fault.
TEST_P(PowerRelayEvaluationTest, ReversePowerStepAndUnknownSteps)
{
    const struct {
        int step;
        QString cell;
    } cases[] = {
        {13, powerRelayTexts().RelayWork},
        {14, QStringLiteral("Сбой №2!")},
        {-1, QStringLiteral("Сбой №2!")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "step " << k.step);
        PowerRunResults results;
        const PowerStepOutcome out = evaluatePowerStep(k.step, level(100, 5), {}, results, 1000, 1500, 1.0, Kvz);
        EXPECT_TRUE(out.writeCell);
        EXPECT_EQ(out.cell, k.cell);
        EXPECT_TRUE(out.rows.empty());
    }
}

// Each step hands on only its own results; the others keep theirs.
TEST_P(PowerRelayEvaluationTest, EachStepWritesOnlyItsOwnResults)
{
    const PowerRunResults before{.Phi1 = 1.0, .PhiMch = 2.0, .UsrMeas = 3.0, .IsrMeas = 4.0,
                                 .USsrMeas = 5.0, .ISsrMeas = 6.0, .SsrMeas = 7.0};
    PowerReading reading = level(50.0, 2.0);
    reading.PhaseU = rad(100.0);
    reading.PhaseI = rad(350.0); // 110° within the turn
    PowerRunResults expected[14];
    for (PowerRunResults& e : expected)
        e = before;
    expected[2].Phi1 = rad(110.0);
    expected[3].PhiMch = powerZone(before.Phi1, rad(110.0), {}).centre;
    expected[4].UsrMeas = 50.0;
    expected[6].IsrMeas = 2.0;
    expected[8].USsrMeas = 50.0;
    expected[8].ISsrMeas = 2.0;
    expected[8].SsrMeas = 100.0;
    for (int s = 0; s < 14; ++s) {
        SCOPED_TRACE(testing::Message() << "step " << s);
        PowerRunResults results = before;
        evaluatePowerStep(s, reading, {}, results, 1000, 1500, 1.0, Kvz);
        EXPECT_NEAR(results.Phi1, expected[s].Phi1, 1e-12);
        EXPECT_NEAR(results.PhiMch, expected[s].PhiMch, 1e-12);
        EXPECT_EQ(results.UsrMeas, expected[s].UsrMeas);
        EXPECT_EQ(results.IsrMeas, expected[s].IsrMeas);
        EXPECT_EQ(results.USsrMeas, expected[s].USsrMeas);
        EXPECT_EQ(results.ISsrMeas, expected[s].ISsrMeas);
        EXPECT_EQ(results.SsrMeas, expected[s].SsrMeas);
    }
}

// A step without a reaction: no self-operation in the first two steps, no
// operation after; a pair's first step takes its second one along.
TEST_P(PowerRelayEvaluationTest, NoOperationTextAndPairing)
{
    const PowerRelayTexts& t = powerRelayTexts();
    const struct {
        int step;
        QString text;
        int stepIndex;
    } cases[] = {
        {0, t.None, 0},      {1, t.None, 1},       {2, t.DontWork, 3},   {3, t.DontWork, 3},
        {4, t.DontWork, 5},  {5, t.DontWork, 5},   {6, t.DontWork, 7},   {7, t.DontWork, 7},
        {8, t.DontWork, 9},  {9, t.DontWork, 9},   {10, t.DontWork, 10}, {11, t.DontWork, 11},
        {12, t.DontWork, 12}, {13, t.DontWork, 13},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "step " << k.step);
        const PowerNoOperation n = powerNoOperation(k.step);
        EXPECT_EQ(n.text, k.text);
        EXPECT_EQ(n.stepIndex, k.stepIndex);
    }
    EXPECT_EQ(t.None, QStringLiteral("отсутствует"));
    EXPECT_EQ(t.DontWork, QStringLiteral("не сработало"));
}

INSTANTIATE_TEST_SUITE_P(Locales, PowerRelayEvaluationTest, ::testing::Values(QLocale::C, QLocale::Russian),
                         [](const ::testing::TestParamInfo<QLocale::Language>& info) {
                             return std::string(info.param == QLocale::C ? "PointLocale" : "CommaLocale");
                         });
