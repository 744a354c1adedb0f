// The harmonics run end to end against the virtual test set: the upload and
// the loaded state, playing, the relay that operates on the played fault,
// the stop and the natural end with their result curves, the bytes sent,
// and the write failures.

#include "FailingBuild.h"
#include "HarmonicRunRig.h"

#include "app/SharedTexts.h"
#include "device/Protocol.h"
#include "simulator/SimulatorConfig.h"
#include "waveforms/BackgroundBuild.h"

#include <QLineEdit>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <new>
#include <thread>

class HarmonicRun : public HarmonicRunRig {};

TEST_F(HarmonicRun, TheUploadLocksTheWindowThenTheLoadedReportOffersStartAndCancel)
{
    boot();
    sineOnU(50);
    window->BitBtnLoadClick();
    // While it sent: the frame and the channels off, the progress over the samples.
    EXPECT_FALSE(uploadLook.frameEnabled);
    EXPECT_TRUE(uploadLook.progressTimer);
    EXPECT_EQ(uploadLook.progressMaximum, 9998);
    EXPECT_FALSE(uploadLook.loadEnabled);
    EXPECT_FALSE(uploadLook.panelEnabled);
    // Sent: the progress back to the test time; the load button waits for the report.
    EXPECT_TRUE(window->FrameD->isEnabled());
    EXPECT_FALSE(window->TimerProgress->enabled());
    EXPECT_EQ(window->ProgressBarTest->maximum(), 1000);
    EXPECT_FALSE(window->BitBtnLoad->isEnabled());
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    EXPECT_EQ(state.ActiveTestMode, 10);

    ASSERT_TRUE(runUntil([&] { return window->BitBtnStart->isEnabled(); }, 500));
    EXPECT_EQ(state.GenerationState, 4); // the state the test set reports for loaded samples
    EXPECT_EQ(window->BitBtnLoad->text(), "Отмена");
    EXPECT_TRUE(window->BitBtnLoad->isEnabled());
    EXPECT_EQ(window->BitBtnStart->text(), "Старт");
    EXPECT_FALSE(window->PanelLeft->isEnabled());
    EXPECT_FALSE(window->FormCloseQuery());

    // "Отмена" unloads.
    window->BitBtnLoadClick();
    ASSERT_TRUE(runUntil([&] { return idle(); }, 500));
    EXPECT_EQ(window->BitBtnLoad->text(), "Загрузить");
    EXPECT_TRUE(window->BitBtnLoad->isEnabled());
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    EXPECT_TRUE(window->PanelLeft->isEnabled());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(HarmonicRun, AnUploadOfTestTimeZeroDoesNothing)
{
    boot();
    window->TestTime = 0;
    window->BitBtnLoadClick();
    EXPECT_TRUE(device->trace().hostBytes().empty());
    EXPECT_TRUE(window->BitBtnLoad->isEnabled());
    EXPECT_TRUE(window->PanelLeft->isEnabled());
}

TEST_F(HarmonicRun, TheRelayOperatesOnThePlayedFaultAndItsTimeReachesTheFrame)
{
    SimulatorConfig config;
    ASSERT_TRUE(loadSimulatorConfig(QStringLiteral(KELVARY_SOURCE_DIR "/packaging/virtual-test-set.ini"), config));
    boot(config);
    // 60 V growing to 120 V at 0.5 s: the 100 V over-voltage relay on input 1 operates on the way.
    sineOnU(60, -std::log(2.0) / 0.5);
    upload();
    play();
    EXPECT_EQ(state.ActiveTestMode, 11);
    ASSERT_TRUE(runUntil([&] { return state.ActiveTestMode == 10; }, 1500)) << device->trace().dump();

    const double operated = discreteRunState().Timing.DInTime[0];
    // sqrt2 x 60 x e^(t ln2 / 0.5) reaches sqrt2 x 100 at 0.368 s; the rms
    // window and the relay's delay come on top.
    EXPECT_GT(operated, 0.368);
    EXPECT_LT(operated, 0.368 + 0.02 + 0.04 + 0.03);
    const auto* time = window->FrameD->findChild<QLineEdit*>(QStringLiteral("LabeledEditDIn1"));
    ASSERT_TRUE(time);
    EXPECT_EQ(time->text(), FrameDRules::dInTimeText(operated));
    EXPECT_NE(time->text(), FrameDRules::dInTimeText(0));
}

TEST_F(HarmonicRun, TheInverseTimeRelayOperatesOnAPlayedCurrent)
{
    SimulatorConfig config;
    ASSERT_TRUE(loadSimulatorConfig(QStringLiteral(KELVARY_SOURCE_DIR "/packaging/virtual-test-set.ini"), config));
    boot(config);
    // Ten times its 1 A setting: 0.1 x 0.14 / (10^0.02 - 1) = 0.297 s on the standard inverse curve.
    sineOnI(10);
    upload();
    play();
    ASSERT_TRUE(runUntil([&] { return state.ActiveTestMode == 10; }, 1500));
    const double operated = discreteRunState().Timing.DInTime[0];
    EXPECT_GT(operated, 0.28);
    EXPECT_LT(operated, 0.35);
    const auto* time = window->FrameD->findChild<QLineEdit*>(QStringLiteral("LabeledEditDIn1"));
    ASSERT_TRUE(time);
    EXPECT_EQ(time->text(), FrameDRules::dInTimeText(operated));
}

TEST_F(HarmonicRun, StopShowsTheResultUpToTheDevicesRunTimeAndUnloads)
{
    boot();
    sineOnU(50);
    sineOnI(2);
    upload();
    play();
    runFor(400);
    window->BitBtnStartClick();
    ASSERT_TRUE(runUntil([&] { return idle(); }, 500));

    const double played = run->GenerationTime;
    EXPECT_GT(played, 0.39);
    EXPECT_LT(played, 0.5);
    for (int c = 0; c < 2; ++c) {
        const EnvelopeCurve* result = window->chart(c)->curve(1);
        EXPECT_EQ(result->pointCount(), window->series(c).pointsBefore(played)) << c;
        EXPECT_TRUE(result->visible());
        EXPECT_FALSE(window->chart(c)->curve(0)->visible());
        // The last point is the set curve's last point before the run time.
        const size_t last = result->pointCount() - 1;
        EXPECT_LT(result->source()->key(last), played);
        EXPECT_GE(result->source()->key(last) + window->Tick, played - 1e-12);
        EXPECT_EQ(result->source()->value(last), (*window->series(c).setCurve)[last]);
    }
    EXPECT_EQ(window->viewTag(), 1);
    EXPECT_EQ(window->ProgressBarTest->value(), int(std::trunc(played * 1000)));
    EXPECT_EQ(window->BitBtnLoad->text(), "Загрузить");
    EXPECT_TRUE(window->BitBtnLoad->isEnabled());
    EXPECT_EQ(window->BitBtnStart->text(), "Старт");
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    EXPECT_TRUE(window->PanelLeft->isEnabled());
    EXPECT_EQ(state.ActiveTestMode, 0);
}

TEST_F(HarmonicRun, ANaturalEndKeepsTheWaveformAndStartPlaysItAgain)
{
    boot();
    sineOnU(50);
    upload();
    play();
    runFor(300);
    // The progress follows the run's time at the bar's 100 ms steps.
    EXPECT_LE(window->ProgressBarTest->value(), int(std::trunc(run->OutputTime * 1000)));
    EXPECT_GE(window->ProgressBarTest->value(), int(std::trunc(run->OutputTime * 1000)) - 100);
    EXPECT_GT(window->ProgressBarTest->value(), 0);
    ASSERT_TRUE(runUntil([&] { return state.ActiveTestMode == 10; }, 1500));
    EXPECT_EQ(window->BitBtnStart->text(), "Старт");
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    EXPECT_EQ(window->BitBtnLoad->text(), "Отмена");
    EXPECT_FALSE(window->PanelLeft->isEnabled());
    EXPECT_GT(window->ChartU->curve(1)->pointCount(), 9900u);
    EXPECT_TRUE(window->ChartU->curve(1)->visible());

    device->clearTrace();
    play();
    ASSERT_TRUE(runUntil([&] { return state.ActiveTestMode == 10; }, 1500));
    const ByteTrace trace = device->trace();
    EXPECT_EQ(trace.commandsWithCode(cmdStartSamples).size(), 1u);
    EXPECT_TRUE(trace.commandsWithCode(cmdLoadSamples).empty());
}

TEST_F(HarmonicRun, TheBytesOfATwoSecondWaveformAreThoseOfItsSetCurves)
{
    boot();
    sineOnU(230, 0.3);
    sineOnI(5);
    window->Harmonics[1].push_back(THarmonic{false, 20, 3, 45, 0});
    window->Ratios[1] = 2.0;
    window->TestTime = 2.0;
    window->BuildChannelSeries(0);
    window->BuildChannelSeries(1);
    upload();
    // trunc(T / tick - 1) with the tick's double a little above 0.0001.
    ASSERT_EQ(sentCount, 19998u);
    const std::vector<uint8_t> expected = buildSamples(sentCount, *window->series(0).setCurve,
                                                       *window->series(1).setCurve, scaleOf(state, *window));
    EXPECT_EQ(uploadedArray(device->trace(), sentCount), expected);
}

TEST_F(HarmonicRun, ADeviceConfigurationDuringTheUploadDoesNotChangeWhatIsSent)
{
    boot();
    sineOnU(200);
    const auto before = window->series(0).setCurve;
    const SampleScale scale = scaleOf(state, *window);
    beforeUploadRuns = [&] {
        state.FullScale[0] = 125;
        state.DcRatio[0] = 1.2f;
        window->ApplyDeviceLimits();
    };
    window->BitBtnLoadClick();
    // The window has its new waveform, limited to 150 V ...
    EXPECT_NEAR(window->Amplitudes[0], 150.0, 1e-4);
    EXPECT_NE(window->series(0).setCurve, before);
    // ... and the test set the one the upload was created with.
    const std::vector<uint8_t> expected =
        buildSamples(sentCount, *before, *window->series(1).setCurve, scale);
    EXPECT_EQ(uploadedArray(device->trace(), sentCount), expected);
}

TEST_F(HarmonicRun, FailedStartAndStopWritesShowTheirBoxesAndGiveTheButtonsBack)
{
    boot();
    sineOnU(50);
    upload();
    device->failNextWriteOf(cmdStartSamples);
    window->BitBtnStartClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Error: FT_Write 0xF4");
    EXPECT_TRUE(dialogs.boxes[0].caption.isEmpty());
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Critical);
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    EXPECT_TRUE(window->PanelLeft->isEnabled());
    // Nothing plays: "Старт" starts, it does not unload.
    EXPECT_EQ(state.ActiveTestMode, 10);
    runFor(100);
    play();

    device->failNextWriteOf(cmdStop);
    window->BitBtnStartClick();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, "Error: FT_Write 0x08");
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    EXPECT_EQ(window->BitBtnStart->text(), "Стоп");

    ASSERT_TRUE(runUntil([&] { return state.ActiveTestMode == 10; }, 1500));
    device->failNextWriteOf(cmdStop);
    window->BitBtnLoadClick();
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[2].text, "Error: FT_Write 0x08");
    EXPECT_TRUE(window->BitBtnLoad->isEnabled());
    EXPECT_TRUE(loaded());
}

// A waveform that takes more than a moment is built off the window's
// thread while the window shows how far it has come. Load meanwhile waits
// for the build, so what reaches the test set is the finished build of the
// latest values, never the waveform before it.
TEST_F(HarmonicRun, LoadDuringABuildSendsTheFinishedBuildNeverTheOldOne)
{
    boot();
    sineOnU(100);
    window->TestTime = 2.0;
    window->BuildChannelSeries(0);
    ASSERT_FALSE(window->buildsBusy());
    const auto old = window->series(0).setCurve;

    // Enough components that the synthesis leaves the window's thread.
    for (int h = 0; h < 150; ++h)
        window->Harmonics[0].push_back(THarmonic{false, 0.2, double(2 + h % 20), double(h), 0.0});
    window->Amplitudes[0] = 200.0;
    window->BuildChannelSeries(0);
    ASSERT_TRUE(window->buildsBusy());
    EXPECT_FALSE(window->ProgressBarBuild->isHidden());
    EXPECT_FALSE(window->BitBtnLoad->isEnabled());
    EXPECT_EQ(window->series(0).setCurve, old);

    window->BitBtnLoadClick();
    EXPECT_EQ(sentCount, 0u);
    window->waitForBuilds();
    ASSERT_TRUE(runUntil([&] { return loaded() && window->BitBtnStart->isEnabled(); }, 500));
    EXPECT_TRUE(window->ProgressBarBuild->isHidden());
    ASSERT_NE(window->series(0).setCurve, old);
    const std::vector<uint8_t> expected = buildSamples(sentCount, *window->series(0).setCurve,
                                                       *window->series(1).setCurve, scaleOf(state, *window));
    EXPECT_EQ(uploadedArray(device->trace(), sentCount), expected);
}

// An edit while a build runs cancels it: the window takes only the build of
// its latest values, the one before is never shown.
TEST_F(HarmonicRun, ANewEditCancelsTheBuildUnderWay)
{
    boot();
    sineOnU(100);
    window->TestTime = 1000.0;
    for (int h = 0; h < 20; ++h)
        window->Harmonics[0].push_back(THarmonic{false, 1.0, double(2 + h), 0.0, 0.0});
    window->BuildChannelSeries(0);
    ASSERT_TRUE(window->buildsBusy());
    const auto before = window->series(0).setCurve;
    window->Amplitudes[0] = 50.0;
    window->TestTime = 3.0;
    window->BuildChannelSeries(0);
    window->waitForBuilds();
    // The first build's 10,000,000 points never arrived.
    EXPECT_EQ(window->series(0).setPoints(), 30000u);
    EXPECT_NE(window->series(0).setCurve, before);
    HarmonicChannel latest{50.0, window->Frequencies[0], double(window->Maxima[0]) * window->Ratios[0],
                           window->Harmonics[0]};
    const ChannelSeries expected = synthesizeChannel(latest, 3.0, window->Tick);
    EXPECT_EQ(*window->series(0).setCurve, *expected.setCurve);
}

// Load pressed during a build waits for that build. When the build is
// never handed over (the window closed, the build failed), nothing is sent:
// never the curves of the build before it, which stand for other values.
namespace {

using FailingBuildWindow = WithFailingBuild<TFormHarmonic>;

enum class BuildEnd { WindowClosed, BuildFailed };

class HarmonicLoadDuringBuild : public SampledRunRig<FailingBuildWindow>,
                                public ::testing::WithParamInterface<BuildEnd> {};

} // namespace

TEST_P(HarmonicLoadDuringBuild, NothingIsSentWhenTheBuildAskedForNeverArrives)
{
    boot();
    window->ButtonAddHarmUClick(0);
    window->Harmonics[0][0] = THarmonic{false, 100, 1, 0, 0};
    window->Amplitudes[0] = 100.0;
    window->TestTime = 1.0;
    window->BuildChannelSeries(0);
    ASSERT_FALSE(window->buildsBusy());
    const auto old = window->series(0).setCurve;

    auto letGo = std::make_shared<std::atomic<bool>>(false);
    if (GetParam() == BuildEnd::WindowClosed) {
        // A 1000 s waveform of 20 components: seconds of work.
        window->TestTime = 1000.0;
        for (int h = 0; h < 20; ++h)
            window->Harmonics[0].push_back(THarmonic{false, 1.0, double(2 + h), 0.0, 0.0});
        window->BuildChannelSeries(0);
    } else {
        window->startFailingBuild(letGo);
    }
    ASSERT_TRUE(window->buildsBusy());
    window->BitBtnLoadClick();
    EXPECT_EQ(sentCount, 0u);

    if (GetParam() == BuildEnd::WindowClosed) {
        window->show();
        ASSERT_TRUE(window->close());
    } else {
        *letGo = true;
    }
    window->waitForBuilds();
    runFor(200);
    QCoreApplication::processEvents();

    EXPECT_EQ(sentCount, 0u);
    EXPECT_TRUE(idle());
    EXPECT_EQ(window->series(0).setCurve, old);
    EXPECT_TRUE(window->ProgressBarBuild->isHidden());
    if (GetParam() == BuildEnd::BuildFailed) {
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].objectName, "BuildErrorBox");
        // The user may try again.
        EXPECT_TRUE(window->BitBtnLoad->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, HarmonicLoadDuringBuild,
                         ::testing::Values(BuildEnd::WindowClosed, BuildEnd::BuildFailed));
