// The plain parts of manual control's window, without a screen: the vector
// page, the ramp page, the DC sliders and the wait for the test set's answer.

#include "manual/ManualAnswerWatch.h"
#include "manual/ManualDcSliders.h"
#include "manual/ManualLimits.h"
#include "manual/ManualRamp.h"
#include "manual/ManualRampPage.h"
#include "manual/ManualSetupFile.h"
#include "manual/ManualVectorFields.h"
#include "manual/ManualVectorPage.h"
#include "manual/VectorDiagram.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

constexpr double Pi = 3.14159265358979323846;

// A 300 V / 40 A test set with the window's default limits.
class ManualPages : public ::testing::Test {
protected:
    // The pages are members, so they already exist when SetUp runs. They work on this same limits
    // object, which is why filling in the full scales here, or changing a limit inside a test,
    // reaches them. The C locale fixes the decimal point that the tests type and compare.
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        const int fs[2] = {300, 40};
        limits.reset(fs);
    }

    // Members are constructed in the order of declaration. The state and the limits must stay
    // above the pages, which are built from them and are destroyed before them.
    DeviceState state;
    ManualLimits limits;
    ManualVectorPage vectors{limits, state};
    ManualRampPage ramp{limits, state};
    ManualDcSliders sliders{limits};
};

// ---- vector page

TEST_F(ManualPages, TypedAmplitudeIsHeldToTheMaximumOnThePrimarySideAndOnlyAChangeCounts)
{
    // With a ratio of 2 the typed 500 V means 250 V on the output. That is above the 150 V
    // maximum, so the output is held at 150 V and the field shows 150 * 2 = 300.00.
    limits.acMax[0] = 150.0f;
    limits.ratio[0] = 2.0;
    ManualVectorPage::Accepted a = vectors.acceptAmplitude(QStringLiteral("500"), 0, false);
    EXPECT_TRUE(a.changed);
    // 150 V of 300 V on the output is 300 V on the primary side.
    EXPECT_EQ(vectors.amplitudeText(0), ManualLimits::formatValue(300.0, 2));
    // The code is a share of the 300 V full scale, not of the maximum, so 150 V is half of
    // FullScaleCode. The tolerance leaves room for one unit of rounding.
    EXPECT_NEAR(vectors.codes[0], FullScaleCode / 2, 1.0);

    struct Case {
        const char* typed;
        bool enter;
        bool changed;
        bool refused;
    };
    // The rows share one page, and each starts from the level the row before it left, so their
    // order matters. The first two meet the 300 V held above, and "x" must leave that level alone
    // for "100" to count as a change.
    const Case cases[] = {
        {"300", false, false, false}, // the same level, the field is left
        {"300", true, true, false},   // Enter always sends
        {"x", true, false, true},
        {"100", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        a = vectors.acceptAmplitude(QString::fromLatin1(c.typed), 0, c.enter);
        EXPECT_EQ(a.changed, c.changed);
        EXPECT_EQ(a.refused, c.refused);
    }
    EXPECT_EQ(vectors.amplitudeText(0), ManualLimits::formatValue(100.0, 2));
}

TEST_F(ManualPages, LoweredMaximumBringsTheAmplitudeDownAndNarrowsTheSlider)
{
    vectors.acceptAmplitude(QStringLiteral("250"), 0, true);
    limits.acMax[0] = 150.0f;
    // Assigning the limit does not alter the amplitude already set. This call is what cuts the 250
    // V of vector 0 down to the new 150 V.
    vectors.holdAmplitudeCode(0);
    EXPECT_EQ(vectors.amplitudeText(0), ManualLimits::formatValue(150.0, 2));

    const ManualVectorPage::SliderPage p = vectors.sliderPage(ManualVectorFields::Amplitude);
    // The slider's scale belongs to the 300 V full scale, so a maximum of 150 V leaves half of
    // SliderMax. The phase slider is not tied to the amplitude limit and keeps its whole range.
    EXPECT_NEAR(p.maximum, VectorDiagramMath::SliderMax / 2.0, 2.0);
    EXPECT_EQ(p.maximumText, ManualLimits::formatValue(150.0, 2));
    EXPECT_EQ(p.valueText, vectors.amplitudeText(0));
    EXPECT_EQ(vectors.sliderPage(ManualVectorFields::Phase).maximum, VectorDiagramMath::SliderMax);
}

TEST_F(ManualPages, SliderMovesTheSelectedVectorOnly)
{
    // Codes lie in pairs, one per vector: amplitudes in 0 and 1, phases in 2 and 3, frequencies in
    // 4 and 5. With vector 1 selected, codes 2 and 4 of vector 0 must not move.
    vectors.selected = 1;
    vectors.moveSlider(ManualVectorFields::Phase, VectorDiagramMath::SliderMiddle);
    vectors.moveSlider(ManualVectorFields::Frequency, VectorDiagramMath::frequencyToSlider(2u * 21474836u));
    EXPECT_EQ(vectors.codes[2], 0u);
    EXPECT_EQ(vectors.codes[4], 21474836u);
    EXPECT_EQ(vectors.frequencyText(1), vectors.valueText(ManualVectorFields::Frequency, 1));
    // A frequency code is a share of 10000 Hz in 2^32 steps: 42949672 * 10000 / 2^32 is just under
    // 100 Hz. The slider is coarser than the code, hence the tolerance.
    EXPECT_NEAR(vectors.codes[5] * 10000.0 / TwoPow32, 100.0, 0.01);
}

TEST_F(ManualPages, LargerStepThanTheSpanIsRefusedAndTheStepInForceStays)
{
    // The page sizes are worked out first, so that acceptStep has a step in force to fall back on.
    vectors.computePageSizes(VectorDiagramMath::SliderMax);
    const int32_t page = vectors.acceptStep(ManualVectorFields::Phase, QStringLiteral("10"), true);
    EXPECT_GT(page, 0);
    EXPECT_EQ(vectors.stepText(ManualVectorFields::Phase), QStringLiteral("10.00"));
    // 1000 degrees is more than the phase span. The refusal shows in the return value, which is
    // the page size of the 10 degree step and not an error code.
    EXPECT_EQ(vectors.acceptStep(ManualVectorFields::Phase, QStringLiteral("1000"), true), page);
    EXPECT_EQ(vectors.stepText(ManualVectorFields::Phase), QStringLiteral("10.00"));
}

TEST_F(ManualPages, MainsFrequencyIsTakenOnTheWindowsTimeBase)
{
    // The reported code is divided by the time factor: 42949672 / 2 = 21474836, which is 50 Hz.
    // Both vectors take that code, and the returned frequency is what the ramp page is given next.
    state.TimeFactor = 2.0;
    const uint32_t reported = 2u * 21474836u; // 50 Hz on a doubled time base
    const double hz = vectors.followMains(reported);
    EXPECT_EQ(vectors.codes[4], 21474836u);
    EXPECT_EQ(vectors.codes[5], 21474836u);
    EXPECT_NEAR(hz, 50.0, 1e-3);
    ramp.followMains(hz);
    for (int tag = 0; tag < 4; ++tag)
        EXPECT_EQ(ramp.ac[ManualRamp::index(ManualRamp::Frequency, tag)], hz) << tag;
    EXPECT_EQ(ramp.ac[ManualRamp::index(ManualRamp::Frequency, 4)], 0.0);
}

// ---- ramp page

TEST_F(ManualPages, RampFieldsShowTheirGroupsUnitsAndKeepTheValueOnAWrongText)
{
    // Phases are typed and shown in degrees but kept in radians, so 90 is stored as Pi / 2.
    ramp.acceptAc(ManualRamp::Phase, 0, QStringLiteral("90"));
    EXPECT_NEAR(ramp.ac[ManualRamp::index(ManualRamp::Phase, 0)], Pi / 2, 1e-12);
    EXPECT_EQ(ramp.fieldText(ManualRamp::Phase, 0), QStringLiteral("90.00"));
    // Too large a number is held to the 300 V maximum, whereas text that is no number changes
    // nothing. The second check would fail if "abc" were read as 0.
    ramp.acceptAc(ManualRamp::Amplitude, 2, QStringLiteral("1000"));
    EXPECT_EQ(ramp.ac[ManualRamp::index(ManualRamp::Amplitude, 2)], 300.0);
    ramp.acceptAc(ManualRamp::Amplitude, 2, QStringLiteral("abc"));
    EXPECT_EQ(ramp.ac[ManualRamp::index(ManualRamp::Amplitude, 2)], 300.0);
    ramp.acceptDc(1, QStringLiteral("-100"));
    EXPECT_EQ(ramp.dc[1], -double(limits.dcMax[1]));
    // The same address means the ramp page has no DC values of its own: it works directly on the
    // array in the limits, and a write through either one shows in both.
    EXPECT_EQ(&ramp.dc[1], &limits.dcRamp[1]);
}

TEST_F(ManualPages, RampPicturesPlaceTheChosenSetOfValues)
{
    ramp.ac[ManualRamp::index(ManualRamp::Amplitude, 2)] = 150.0; // end U: half the maximum
    ramp.ac[ManualRamp::index(ManualRamp::Phase, 2)] = 0.0;
    ramp.dc[3] = 7.0; // end I
    const QColor colors[2] = {Qt::red, Qt::blue};
    const VectorDiagramMath math(346);
    const VectorPicture end = ramp.vectorPicture(1, 346, colors);
    EXPECT_EQ(end.end[0], math.pointAt(0.0, 0.5 * math.radius()));
    EXPECT_EQ(end.end[1], math.centre());
    EXPECT_EQ(end.color[1], QColor(Qt::blue));
    // Set 1 reads DC values 2 and 3, so the 7.0 written to index 3 appears as the second value and
    // U stays 0.
    const DcPicture dc = ramp.dcPicture(1, colors);
    EXPECT_EQ(dc.value[1], 7.0);
    EXPECT_EQ(dc.value[0], 0.0);
    EXPECT_EQ(dc.dcMax[0], double(limits.dcMax[0]));
}

TEST_F(ManualPages, PagesGoIntoASetupAndComeBack)
{
    vectors.acceptPhase(QStringLiteral("-45"), 1, true);
    vectors.steps[2] = 5.0f;
    ramp.ac[ManualRamp::index(ManualRamp::Frequency, 5)] = 2.5;
    ramp.dc[4] = 1.5;
    ManualSetup setup;
    vectors.store(setup);
    ramp.store(setup);

    // The receiving pages get their own state and limits. Because the ramp's DC values live in the
    // limits, sharing them would let the last check pass without any load.
    DeviceState otherState;
    ManualLimits otherLimits;
    ManualVectorPage otherVectors(otherLimits, otherState);
    ManualRampPage otherRamp(otherLimits, otherState);
    otherVectors.load(setup);
    otherRamp.load(setup);
    EXPECT_EQ(otherVectors.codes[3], vectors.codes[3]);
    EXPECT_EQ(otherVectors.phases[1], vectors.phases[1]);
    EXPECT_EQ(otherVectors.steps[2], 5.0f);
    EXPECT_EQ(otherRamp.ac[ManualRamp::index(ManualRamp::Frequency, 5)], 2.5);
    EXPECT_EQ(otherRamp.dc[4], 1.5);
}

// ---- DC sliders

TEST_F(ManualPages, DcSliderIsUpsideDownAndHeldToTheMaximum)
{
    // Positions count hundredths of a volt with the sign turned round: 250 is held to 100 V, which
    // becomes -10000. The text must be that of the held value, not of the typed one.
    limits.dcMax[0] = 100.0f;
    const auto typed = sliders.acceptValue(0, QStringLiteral("250"));
    // A text that is no number, such as the lone "-" below, yields an empty result, so the test
    // must stop here before the value is dereferenced.
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->position, -10000);
    EXPECT_EQ(typed->text, ManualLimits::formatValue(100.0, 2));
    EXPECT_EQ(ManualDcSliders::valueText(0, typed->position), typed->text);
    EXPECT_FALSE(sliders.acceptValue(0, QStringLiteral("-")));
    // Channel 1 counts thousandths, so -2.5 gives +2500. Steps use the same units but carry no
    // turned sign: 10 V is 1000, and 60 V is refused because half of 100 V is 50.
    EXPECT_EQ(sliders.positionOf(1, -2.5), 2500);
    // A step above half the maximum is refused.
    EXPECT_EQ(sliders.acceptStep(0, QStringLiteral("10")), 1000);
    EXPECT_FALSE(sliders.acceptStep(0, QStringLiteral("60")));
    EXPECT_EQ(ManualDcSliders::stepText(1, 250), ManualLimits::formatValue(0.25, 3));
}

TEST_F(ManualPages, DcSliderRangeTruncatesTheMaximumExceptRightAfterItIsTyped)
{
    // The fraction is what tells the two limits apart: the ordinary one drops it and gives 1234,
    // the one used after typing gives 1235.
    limits.dcMax[1] = 1.2345f; // 1234.5 thousandths
    EXPECT_EQ(sliders.limit(1), 1234);
    EXPECT_EQ(sliders.limitAfterTyping(1), 1235);
}

// ---- the wait for the test set's answer

TEST(ManualAnswerWatchTest, StartAndStopAnswersByWhatTheTestSetReports)
{
    using W = ManualAnswerWatch;
    struct Case {
        const char* what;
        W::Awaiting awaiting;
        uint32_t elapsedMs;
        bool linkReady;
        uint8_t generation;
        bool ownActive;
        W::Action action;
        bool forget;
        bool sendStop;
    };
    // The time limit is 2000 ms inclusive: 1999 still waits and 2000 acts. A late start sends a
    // stop only while this module is the active one, and a lost link sends none. A late stop gives
    // the button back instead of going to idle.
    const Case cases[] = {
        {"start answered", W::Awaiting::Start, 100, true, genAc, true, W::Action::Answered, false, false},
        {"start still in time", W::Awaiting::Start, 1900, true, genIdle, true, W::Action::Wait, false, false},
        {"start late: stopped", W::Awaiting::Start, 2000, true, genIdle, true, W::Action::ToIdle, true, true},
        {"start late, other module", W::Awaiting::Start, 2500, true, genIdle, false, W::Action::ToIdle, false, false},
        {"start, link lost", W::Awaiting::Start, 10, false, genIdle, true, W::Action::ToIdle, true, false},
        {"stop answered", W::Awaiting::Stop, 10, true, genIdle, true, W::Action::ToIdle, false, false},
        {"stop, link lost", W::Awaiting::Stop, 10, false, genAc, true, W::Action::ToIdle, false, false},
        {"stop still in time", W::Awaiting::Stop, 1999, true, genAc, true, W::Action::Wait, false, false},
        {"stop late: button back", W::Awaiting::Stop, 2000, true, genAc, true, W::Action::ButtonBack, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        W watch;
        // The clock wraps round during the wait.
        const uint32_t since = 0xFFFFFF00u;
        // The start lies 256 ms before the 32-bit clock overflows. After 2000 ms the clock reads
        // 1744, and only unsigned subtraction still gives 2000 as the time passed.
        watch.await(W::Page::Ramp, c.awaiting, since);
        EXPECT_TRUE(watch.awaits(W::Page::Ramp));
        EXPECT_FALSE(watch.awaits(W::Page::Vector));
        const W::Look look = watch.look(since + c.elapsedMs, c.linkReady, c.generation, c.ownActive);
        EXPECT_EQ(look.action, c.action);
        EXPECT_EQ(look.forget, c.forget);
        EXPECT_EQ(look.sendStop, c.sendStop);
    }
    W idle;
    // A watch that was never armed answers at once and waits for neither page.
    EXPECT_EQ(idle.look(0, true, genIdle, false).action, W::Action::Answered);
    EXPECT_FALSE(idle.awaits(W::Page::Vector));
}

} // namespace
