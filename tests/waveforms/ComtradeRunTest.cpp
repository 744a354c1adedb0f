// The digigrams run against the virtual test set: its states from idle to
// stopped with what the test set receives, the refusals to upload, close
// and change page, the result after a stop and after the end, and a failed
// start.

#include "ComtradeRunRig.h"

#include "app/SharedTexts.h"
#include "device/Protocol.h"
#include "platform/Sound.h"

#include <QCoreApplication>
#include <QTabWidget>

#include <cmath>
#include <ostream>

namespace {

// The run controls as the user sees them, and the module number.
struct RunLook {
    // The texts stay in Russian as the buttons show them, since the one button changes its meaning
    // with its caption: "Загрузить" uploads and "Отмена" cancels, "Старт" plays and "Стоп" stops.
    QString load;
    bool loadEnabled;
    QString start;
    bool startEnabled;
    bool panelEnabled;
    int mode;
    // Compares every field, so one EXPECT_EQ on a look also catches a control that changed when it
    // should not have.
    bool operator==(const RunLook&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RunLook. Idle prints as "Загрузить on, Старт off, panel on, 0".
void PrintTo(const RunLook& l, std::ostream* os)
{
    *os << l.load.toStdString() << (l.loadEnabled ? " on, " : " off, ") << l.start.toStdString()
        << (l.startEnabled ? " on, panel " : " off, panel ") << (l.panelEnabled ? "on, " : "off, ") << l.mode;
}

// Mode 12 means uploaded and 13 running. Starting and Playing share mode 13 and differ only in the
// start button, so the mode alone cannot tell whether playback has begun.
const RunLook Idle{"Загрузить", true, "Старт", false, true, 0};
const RunLook Loaded{"Отмена", true, "Старт", true, false, 12};
const RunLook Starting{"Отмена", true, "Старт", false, false, 13};
const RunLook Playing{"Отмена", true, "Стоп", true, false, 13};

} // namespace

class ComtradeRun : public ComtradeRunRig {
protected:
    // Reads the widgets and the shared device state afresh on each call, so a look describes only
    // the moment it is taken.
    RunLook look() const
    {
        return {window->BitBtnLoad->text(), window->BitBtnLoad->isEnabled(), window->BitBtnStart->text(),
                window->BitBtnStart->isEnabled(), window->PanelLeft->isEnabled(), state.ActiveTestMode};
    }
    // The result curves hold the set series up to the test set's run time.
    void expectResultUpTo(double played)
    {
        // Curve 0 of each chart is the set waveform and curve 1 the result. Showing the result
        // hides the set curve, on both outputs. A failed ASSERT here leaves only this helper, and
        // the calling test goes on.
        for (int output = 0; output < 2; ++output) {
            const ChannelSeries& set = window->series(output);
            const EnvelopeCurve* result = window->chart(output)->curve(1);
            ASSERT_EQ(result->pointCount(), set.pointsBefore(played)) << output;
            ASSERT_GT(result->pointCount(), 0u);
            // The count is unsigned, so the check above that it is not zero keeps this subtraction
            // from wrapping around.
            const size_t last = result->pointCount() - 1;
            EXPECT_LT(result->source()->key(last), played);
            // With the check above, this pins the last point to the final step before the end: for
            // a Tick of 0.001 and 0.2 played, its key lies from 0.199 up to but not including 0.2.
            // The 1e-12 absorbs rounding in the sum.
            EXPECT_GE(result->source()->key(last) + window->Tick, played - 1e-12);
            // Compared exactly, because the result repeats the set samples index for index and
            // does not recalculate them.
            EXPECT_EQ(result->source()->value(last), (*set.setCurve)[last]);
            EXPECT_TRUE(result->visible());
            EXPECT_FALSE(window->chart(output)->curve(0)->visible());
        }
        EXPECT_EQ(window->viewItem(), 1);
        EXPECT_TRUE(window->RadioShowResult->isChecked());
    }
};

TEST_F(ComtradeRun, GoesFromIdleThroughLoadedAndPlayingBackToLoadedThenStopped)
{
    boot();
    openFeeder();
    chooseFeederFault();
    EXPECT_EQ(look(), Idle);

    // Uploading: the frame, the panel and the load button locked, the bar over the samples.
    window->BitBtnLoadClick();
    const ChannelSeries& u = window->series(0);
    const ChannelSeries& i = window->series(1);
    ASSERT_EQ(u.setPoints(), i.setPoints());
    // The run lasts until the time of the last set point, so it spans one interval fewer than
    // there are points.
    const double runTime = u.times.at(u.setPoints() - 1);
    EXPECT_EQ(window->TestTime, runTime);
    // One sample fewer than the whole ticks in the run time: 10 ticks give 9 samples. The quotient
    // is taken in long double because trunc would turn a value just under a whole number into one
    // less.
    EXPECT_EQ(sentCount, uint32_t(std::trunc(static_cast<long double>(runTime) / window->Tick - 1)));
    EXPECT_GT(sentCount, 4000u);
    // The upload is over by the time the click returns, so the locked state can only be seen in
    // uploadLook, which was captured while it ran.
    EXPECT_FALSE(uploadLook.frameEnabled);
    EXPECT_TRUE(uploadLook.progressTimer);
    EXPECT_EQ(uploadLook.progressMaximum, int(sentCount));
    EXPECT_FALSE(uploadLook.loadEnabled);
    EXPECT_FALSE(uploadLook.panelEnabled);
    // Sent: the bar spans the run time; the load button waits for the test set.
    EXPECT_TRUE(window->FrameD->isEnabled());
    EXPECT_EQ(window->ProgressBarTest->maximum(), int(std::trunc(runTime * 1000)));
    // The mode is already 12 although neither button works yet, so code that waits for the loaded
    // state must wait for the start button and not for the mode.
    EXPECT_EQ(look(), (RunLook{"Загрузить", false, "Старт", false, false, 12}));

    ASSERT_TRUE(runUntil([&] { return window->BitBtnStart->isEnabled(); }, 500));
    EXPECT_EQ(state.GenerationState, 4);
    EXPECT_EQ(look(), Loaded);

    window->BitBtnStartClick();
    // Checked before events run again: the click alone sets mode 13 and locks the start button
    // until playback is under way.
    EXPECT_EQ(look(), Starting);
    ASSERT_TRUE(runUntil([&] { return playing(); }, 200));
    EXPECT_EQ(look(), Playing);
    EXPECT_TRUE(window->TimerTest->enabled());

    // The waveform runs out by itself here. That leads back to mode 12 with the samples still
    // loaded, not to idle.
    ASSERT_TRUE(runUntil([&] { return state.ActiveTestMode == 12; }, 1000));
    EXPECT_EQ(look(), Loaded);
    EXPECT_FALSE(window->TimerTest->enabled());

    window->BitBtnLoadClick();
    ASSERT_TRUE(runUntil([&] { return idle(); }, 500));
    EXPECT_EQ(look(), Idle);
    EXPECT_TRUE(dialogs.boxes.empty());

    // The waveform, its start and the stop, in this order.
    const ByteTrace trace = device->trace();
    std::vector<uint8_t> run;
    // Other codes in the trace are ignored, but a second upload, start or stop would lengthen the
    // list and fail the comparison.
    for (uint8_t code : trace.commandCodes())
        if (code == cmdLoadSamples || code == cmdStartSamples || code == cmdStop)
            run.push_back(code);
    // Given as bytes and not as the protocol's constants, so a constant changed by mistake fails
    // here.
    EXPECT_EQ(run, (std::vector<uint8_t>{0x05, 0xF4, 0x08}));
    EXPECT_EQ(uploadedArray(trace, sentCount), buildSamples(sentCount, *u.setCurve, *i.setCurve, scaleOf(state, *window)));
}

TEST_F(ComtradeRun, LoadWithoutAChosenChannelBeepsAndSendsNothing)
{
    boot();
    openFeeder();
    SoundRecorder sounds;
    window->BitBtnLoadClick();
    EXPECT_EQ(sounds.beeps(), (std::vector<BeepRecord>{{600, 100}}));
    // Leaves time for a command sent late to reach the trace before it is found empty.
    runFor(200);
    EXPECT_TRUE(device->trace().commandsWithCode(cmdLoadSamples).empty());
    EXPECT_EQ(look(), Idle);
    EXPECT_EQ(window->TestTime, 0.0);
}

TEST_F(ComtradeRun, ClosingIsRefusedWhileLoadedOrPlayingAndAllowedAfterCancel)
{
    boot();
    openFeeder();
    chooseFeederFault();
    // Shown first, as isVisible can only tell a refused close from an accepted one on a visible
    // window.
    window->show();
    upload();
    SoundRecorder sounds;
    // While loaded, the refusal is a beep without a box; while playing, it is a warning box.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(sounds.beeps(), (std::vector<BeepRecord>{{600, 100}}));
    EXPECT_TRUE(dialogs.boxes.empty());

    play();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Окно нельзя закрыть во время генерации.");
    EXPECT_EQ(dialogs.boxes[0].caption, QCoreApplication::applicationName());
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Warning);

    ASSERT_TRUE(runUntil([&] { return state.ActiveTestMode == 12; }, 1000));
    // The end of playback leaves the waveform loaded, which still refuses closing, so it has to be
    // cancelled before the window can close.
    window->BitBtnLoadClick();
    ASSERT_TRUE(runUntil([&] { return idle(); }, 500));
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ComtradeRun, PagesStayWhileUploadingAndLoaded)
{
    boot();
    openFeeder();
    chooseFeederFault();
    // Chosen before the recorder exists and before the upload, while changing the page is still
    // allowed.
    window->PageControlMain->setCurrentWidget(window->TabSheetTest);
    SoundRecorder sounds;
    // The upload has locked the panel before it sends.
    beforeUploadRuns = [&] { window->PageControlMain->setCurrentWidget(window->TabSheetData); };
    upload();
    EXPECT_EQ(window->PageControlMain->currentWidget(), window->TabSheetTest);
    window->PageControlMain->setCurrentWidget(window->TabSheetConfig);
    EXPECT_EQ(window->PageControlMain->currentWidget(), window->TabSheetTest);
    // One beep for the attempt made from the hook during the upload, one for the attempt after it.
    EXPECT_EQ(sounds.beeps(), (std::vector<BeepRecord>{{600, 100}, {600, 100}}));
}

TEST_F(ComtradeRun, TheEndShowsWhatWasPlayedAndStartPlaysItAgainWithoutAnUpload)
{
    boot();
    openFeeder();
    chooseFeederFault();
    upload();
    play();
    runFor(200);
    // The bar follows the run's time at its 100 ms steps.
    EXPECT_GT(window->ProgressBarTest->value(), 0);
    EXPECT_LE(window->ProgressBarTest->value(), int(std::trunc(run->OutputTime * 1000)));
    ASSERT_TRUE(runUntil([&] { return state.ActiveTestMode == 12; }, 1000));

    const double played = run->GenerationTime;
    EXPECT_NEAR(played, sentCount * window->Tick, 2 * window->Tick);
    expectResultUpTo(played);
    EXPECT_EQ(window->ProgressBarTest->value(), int(std::trunc(played * 1000)));
    EXPECT_EQ(look(), Loaded);

    // Drops the upload and the first start, so the counts below belong to the second run alone.
    device->clearTrace();
    play();
    ASSERT_TRUE(runUntil([&] { return state.ActiveTestMode == 12; }, 1000));
    EXPECT_EQ(device->trace().commandsWithCode(cmdStartSamples).size(), 1u);
    EXPECT_TRUE(device->trace().commandsWithCode(cmdLoadSamples).empty());
    EXPECT_EQ(look(), Loaded);
}

TEST_F(ComtradeRun, StopShowsWhatWasPlayedUpToTheDevicesTimeAndUnloads)
{
    boot();
    openFeeder();
    chooseFeederFault();
    upload();
    play();
    runFor(200);
    // During playback the start button reads "Стоп", and the same handler stops the run. Unlike a
    // run that reaches its end, a stopped one goes to idle.
    window->BitBtnStartClick();
    ASSERT_TRUE(runUntil([&] { return idle(); }, 500));

    const double played = run->GenerationTime;
    // The lower bound sits just under the 200 ms waited, and the upper one allows for the time the
    // stop takes to act.
    EXPECT_GT(played, 0.19);
    EXPECT_LT(played, 0.3);
    expectResultUpTo(played);
    EXPECT_LT(window->ChartU->curve(1)->pointCount(), window->series(0).setPoints());
    EXPECT_EQ(look(), Idle);
}

TEST_F(ComtradeRun, AFailedStartShowsItsBoxAndLeavesTheWaveformLoaded)
{
    boot();
    openFeeder();
    chooseFeederFault();
    upload();
    // Armed after the upload, so only the start command fails and the waveform is already in
    // place.
    device->failNextWriteOf(cmdStartSamples);
    window->BitBtnStartClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Error: FT_Write 0xF4");
    EXPECT_TRUE(dialogs.boxes[0].caption.isEmpty());
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Critical);
    // Nothing plays: "Старт" starts again rather than unloading.
    EXPECT_EQ(look(), (RunLook{"Отмена", true, "Старт", true, true, 12}));
    // The look above is not Loaded, since the panel is enabled after a failed start. The second
    // start below succeeds without another upload.
    runFor(100);
    play();
    EXPECT_EQ(look(), Playing);
}
