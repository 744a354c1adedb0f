// The shared playback run on its own: what the progress bar shows while an
// upload of each kind runs and after it.

#include "device/ThreadLoader.h"
#include "app/TFrameD.h"
#include "platform/ModuleTimer.h"
#include "platform/VirtualClock.h"
#include "waveforms/SampledPlayback.h"

#include "support/DeviceStateReset.h"
#include "support/WidgetApp.h"

#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Calls BeginUpload and EndUpload by hand on a playback built from bare widgets, so no loader
// takes part. Its timers hang on a virtual clock that the test never advances, so only the enabled
// state of the progress timer is read. The source gives fixed answers, and its run time sets the
// range expected of the bar after the upload. The case parameter picks the upload kind and the
// maximum expected during it.
class TwoSecondSource : public LoaderSource {
public:
    double runTime() const override { return 2.0; }
    double tick() const override { return 1e-4; }
    std::array<double, 2> ratios() const override { return {1.0, 1.0}; }
    std::shared_ptr<const CurveValues> setCurve(int) const override { return {}; }
    std::vector<RegimeRecord> regimes() const override { return {}; }
};

class NoHost : public LoaderHost {
public:
    void BeginUpload(uint32_t) override {}
    void EndUpload() override {}
    void EnableStartControls() override {}
    void ShowWriteError() override {}
};

struct BarCase {
    int kind;
    int busyMaximum; // the bar's maximum while 19998 samples go out
};

class PlaybackBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(PlaybackBar, CountsTheSamplesOrIsBusyForAProgramThenSpansTheRunTime)
{
    // Qt needs its application object before the first QWidget is built.
    widgetApplication();
    resetDeviceState();
    VirtualClock clock;
    QWidget window;
    // The window deletes these widgets as their parent; the playback, declared last, is destroyed
    // before them.
    auto* load = new QPushButton(&window);
    auto* start = new QPushButton(&window);
    auto* panel = new QWidget(&window);
    auto* frame = new TFrameD(&window);
    auto* bar = new QProgressBar(&window);
    ModuleTimer timerTest(clock, 100);
    ModuleTimer timerProgress(clock, 100);
    TwoSecondSource source;
    NoHost host;
    SampledPlayback playback({&window, load, start, panel, frame, bar, &timerTest, &timerProgress, 14, 15,
                              GetParam().kind, cmdStartSamples, {}},
                             source, host);

    playback.BeginUpload(19998);
    EXPECT_EQ(bar->maximum(), GetParam().busyMaximum);
    // A QProgressBar that was only reset reports minimum - 1, so this shows that a value was set.
    EXPECT_EQ(bar->value(), bar->minimum());
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_TRUE(timerProgress.enabled());

    playback.EndUpload();
    // The range now follows the source's run time, 2.0 s as 2000, and not the 19998 samples.
    EXPECT_EQ(bar->maximum(), 2000);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_FALSE(timerProgress.enabled());
}

// A maximum of 0 with the default minimum of 0 is Qt's busy bar.
INSTANTIATE_TEST_SUITE_P(Kinds, PlaybackBar,
                         ::testing::Values(BarCase{TThreadLoader::KindHarmonics, 19998},
                                           BarCase{TThreadLoader::KindDigigrams, 19998},
                                           BarCase{TThreadLoader::KindComplex, 0}));

} // namespace
