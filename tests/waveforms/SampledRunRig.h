#pragma once

// A waveform window (harmonics, digigrams) against the virtual test set on
// the virtual clock: the window's timers run on the rig's clock beside the
// link's, its run talks to the rig's link, and its upload runs on the
// test's thread as soon as it is started, with the window as the upload's
// host.

#include "app/InputEvents.h"
#include "app/SharedTexts.h"
#include "device/ThreadLoader.h"
#include "device/UploadBytes.h"
#include "app/TFrameD.h"
#include "waveforms/WaveformChart.h"

#include "support/DeviceStateReset.h"
#include "support/LinkRig.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingHosts.h"
#include "support/WidgetApp.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

// The bytes that followed the upload's head in what the host wrote.
inline std::vector<uint8_t> uploadedArray(const ByteTrace& trace, uint32_t count)
{
    const std::vector<uint8_t> host = trace.hostBytes();
    const std::array<uint8_t, 5> head = loadSamplesHead(count);
    const auto at = std::search(host.begin(), host.end(), head.begin(), head.end());
    if (at == host.end() || size_t(host.end() - at) < head.size() + 4 * size_t(count))
        return {};
    return std::vector<uint8_t>(at + head.size(), at + head.size() + 4 * size_t(count));
}

// The sample scale of an upload from the window as it stands.
template <class Window>
SampleScale scaleOf(const DeviceState& state, const Window& window)
{
    SampleScale scale;
    const std::array<double, 2> ratios = window.ratios();
    for (int c = 0; c < 2; ++c) {
        scale.Ratio[c] = ratios[c];
        scale.PeakValue[c] = state.PeakValue[c];
        scale.AmplitudeCoef[c] = state.AmplitudeCoef[c];
    }
    return scale;
}

// What the window looked like once the upload had begun.
struct UploadLook {
    bool frameEnabled = true;
    bool progressTimer = false;
    int progressMaximum = 0;
    bool loadEnabled = true;
    bool panelEnabled = true;
};

// The upload's host: the window, watched as the upload begins.
template <class Window>
class WatchedUploadHost : public LoaderHost {
public:
    explicit WatchedUploadHost(Window& window) : window_(window) {}
    void BeginUpload(uint32_t n) override
    {
        window_.BeginUpload(n);
        look = {window_.FrameD->isEnabled(), window_.TimerProgress->enabled(), window_.ProgressBarTest->maximum(),
                window_.BitBtnLoad->isEnabled(), window_.PanelLeft->isEnabled()};
    }
    void EndUpload() override { window_.EndUpload(); }
    void EnableStartControls() override { window_.EnableStartControls(); }
    void ShowWriteError() override { window_.ShowWriteError(); }

    UploadLook look;

private:
    Window& window_;
};

template <class Window>
class SampledRunRig : public ::testing::Test, public LinkRig {
protected:
    SampledRunRig() : LinkRig(deviceState(), discreteSetup_) {}
    ~SampledRunRig() override
    {
        window.reset();
        discreteRunState().Timing.clear();
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    // A test set of this configuration, linked; the window attached to it.
    void boot(SimulatorConfig config = {})
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        window = std::make_unique<Window>(clock);
        registry.add(window.get());
        connectLink(std::move(config), hosts, programFrames_, [](const QString&) {});
        ASSERT_FALSE(HasFatalFailure());
        // The window's indicator frame shows the program's input times.
        inputs = std::make_unique<InputEvents>(state, discreteRunState(), discrete, registry, frames, programFrames_);
        router = std::make_unique<LinkMessageRouter>(*run, *inputs, *replies, [](const QString&) {});
        frames.push_back(window->FrameD);
        hosts.inputs = inputs.get();
        openLink();
        ASSERT_FALSE(HasFatalFailure());
        // The calibration's TimeFactor, taken from the event loop as the
        // program takes it after the link's hand-over.
        window->OnTimeFactorChanged();
        QCoreApplication::processEvents();
        window->attachLink(*sender, discreteRunState().Timing, run.get(),
                           [this](int kind, const LoaderSource& source, LoaderHost& host) {
                               EXPECT_EQ(&host, static_cast<LoaderHost*>(window.get()));
                               WatchedUploadHost<Window> watched(*window);
                               TThreadLoader loader(kind, source, *sender, state, watched);
                               sentCount = loader.SampleCount;
                               if (beforeUploadRuns)
                                   beforeUploadRuns();
                               loader.run();
                               uploadLook = watched.look;
                               return true;
                           });
        device->clearTrace();
    }

    // Runs until cond holds, at most ms of virtual time.
    template <class Cond>
    bool runUntil(Cond cond, uint64_t ms)
    {
        for (uint64_t t = 0; t < ms; ++t) {
            if (cond())
                return true;
            runFor(1);
            if (HasFatalFailure())
                return false;
        }
        return cond();
    }
    // The window's module numbers: its Tag while loaded, one more while playing.
    int loadedModule() const { return window->Tag; }
    int runningModule() const { return window->Tag + 1; }
    bool loaded() const { return state.GenerationState != genIdle && state.ActiveTestMode == loadedModule(); }
    bool playing() const
    {
        return state.ActiveTestMode == runningModule() && window->BitBtnStart->text() == sharedTexts().Stop;
    }
    bool idle() const { return state.GenerationState == genIdle; }

    void upload()
    {
        window->BitBtnLoadClick();
        ASSERT_TRUE(runUntil([&] { return loaded() && window->BitBtnStart->isEnabled(); }, 500));
    }
    void play()
    {
        window->BitBtnStartClick();
        ASSERT_TRUE(runUntil([&] { return playing(); }, 200));
    }

    RecordingHosts hosts;
    RecordingDialogs dialogs;
    std::unique_ptr<Window> window;
    // Runs after the upload was created and before it sends.
    std::function<void()> beforeUploadRuns;
    uint32_t sentCount = 0;
    UploadLook uploadLook;

private:
    DiscreteConfig discreteSetup_;
    std::vector<DiscreteFrame*> programFrames_;
};
