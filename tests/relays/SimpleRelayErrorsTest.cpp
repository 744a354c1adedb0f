// The simple-relay run when a write to the test set fails: which box the
// window shows, and whether Start and the settings panel are usable again.

#include "app/InputEvents.h"
#include "relays/TFormSimpleRelays.h"
#include "device/DeviceState.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "platform/Sound.h"
#include "platform/VirtualClock.h"

#include "support/RecordingSender.h"
#include "support/WidgetApp.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Fails every write that begins with one command code.
class FailingCodeSender : public RecordingSender {
public:
    FtStatus send(const uint8_t* data, size_t size) override
    {
        if (size > 0 && data[0] == failCode)
            return FT_IO_ERROR;
        return RecordingSender::send(data, size);
    }
    uint8_t failCode = 0;
};

// The table's steps drive the window through the fixture's helpers.
class SimpleRelayErrors : public ::testing::Test {
public:
    SimpleRelayErrors()
    {
        widgetApplication();
        DeviceState& st = deviceState();
        st.LinkOpen = true;
        st.DeviceReady = true;
        st.GenerationState = genIdle;
        st.ActiveTestMode = 0;
        st.ChannelSwitchState = 0;
        outputUpdate().clearFlags();
        window = std::make_unique<TFormSimpleRelays>(clock);
        window->attachLink(link, outputUpdate(), discreteRunState().Timing);
    }
    ~SimpleRelayErrors() override
    {
        window.reset();
        DeviceState& st = deviceState();
        st.LinkOpen = false;
        st.DeviceReady = false;
        st.GenerationState = genIdle;
        st.ActiveTestMode = 0;
        outputUpdate().clearFlags();
    }

    // A relay of kind c with a 50 to 150 ramp in 5 s.
    void relay(int c)
    {
        window->setKinds(c, 0);
        auto& s = window->Settings;
        s.AcLevel[0][0] = s.DcLevel[0][0] = 50.0;
        s.AcLevel[1][0] = s.DcLevel[1][0] = 150.0;
        s.RampTime[c][0] = 5.0;
        s.AcSetting[0][0] = s.DcSetting[0][0] = 100.0;
    }
    // Only these stages ticked.
    void stages(std::initializer_list<int> ticked)
    {
        for (int s = 0; s < 4; ++s)
            window->setStageTicked(s, false);
        for (int s : ticked)
            window->setStageTicked(s, true);
    }
    // Started, with the test set's report of the running output.
    void started(int c)
    {
        window->BitBtnStartClick();
        deviceState().GenerationState = c == 0 ? genDc : genAc;
    }
    // The test set's confirmation of the level sent last.
    void echo(uint32_t tick)
    {
        outputUpdate().clearFlags();
        window->OnOutputStarted(tick);
    }
    std::vector<QString> boxes() const
    {
        std::vector<QString> texts;
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            EXPECT_TRUE(box->windowTitle().isEmpty() || box->windowTitle() == QCoreApplication::applicationName());
            texts.push_back(box->text());
        }
        return texts;
    }

    VirtualClock clock;
    FailingCodeSender link;
    std::unique_ptr<TFormSimpleRelays> window;
};

struct ErrorCase {
    const char* name;
    uint8_t failCode;
    // Brings the run to the failing write.
    std::function<void(SimpleRelayErrors&)> drive;
    const char* box; // nullptr: none
    bool startEnabled;
    bool panelEnabled;
};

void startAc(SimpleRelayErrors& f)
{
    auto& s = f;
    s.relay(1);
    s.window->BitBtnStartClick();
}

void startDc(SimpleRelayErrors& f)
{
    auto& s = f;
    s.relay(0);
    s.window->BitBtnStartClick();
}

void stopRunning(SimpleRelayErrors& f)
{
    auto& s = f;
    s.relay(1);
    s.started(1);
    s.window->BitBtnStartClick();
}

// Start level, its confirmation, then the pick-up ramp.
void rampOf(SimpleRelayErrors& f, int c)
{
    auto& s = f;
    s.relay(c);
    s.stages({0});
    s.started(c);
    s.window->TimerEtapyTimer();
    s.echo(10);
    s.window->TimerEtapyTimer();
}

// The first level update of the run: the pick-up stage's start level.
void firstUpdate(SimpleRelayErrors& f, int c)
{
    auto& s = f;
    s.relay(c);
    s.started(c);
    s.window->TimerEtapyTimer();
}

// A DC voltage relay whose reset-time step goes to zero volts: the step
// switches the voltage channel off.
void channelSwitch(SimpleRelayErrors& f)
{
    auto& s = f;
    s.relay(0);
    s.stages({3});
    s.window->CheckBoxNom->setChecked(false);
    s.window->Settings.StepFactor[0][0][1] = 0.0;
    s.started(0);
    s.window->TimerEtapyTimer(); // pre-level
    s.echo(10);
    s.window->TimerEtapyTimer(); // the step
}

void nothingTicked(SimpleRelayErrors& f)
{
    auto& s = f;
    s.relay(1);
    s.stages({});
    s.window->BitBtnStartClick();
}

const ErrorCase errorCases[] = {
    {"StartAc", cmdStartAc, startAc, "Error: FT_Write 0x01/0x02", true, true},
    {"StartDc", cmdStartDc, startDc, "Error: FT_Write 0x01/0x02", true, true},
    {"Stop", cmdStop, stopRunning, "Error: FT_Write 0x08", true, false},
    {"RampAc", cmdRampAc, [](SimpleRelayErrors& f) { rampOf(f, 1); }, "Error: FT_Write 0xF8/0xF9", true, true},
    {"RampDc", cmdRampDc, [](SimpleRelayErrors& f) { rampOf(f, 0); }, "Error: FT_Write 0xF8/0xF9", true, true},
    // The run goes on: the user stops it.
    {"UpdateAc", cmdSetAc, [](SimpleRelayErrors& f) { firstUpdate(f, 1); }, "Error: FT_Write 0xFC", false, false},
    {"UpdateDc", cmdUpdateDc, [](SimpleRelayErrors& f) { firstUpdate(f, 0); }, "Error: FT_Write 0xF6", false, false},
    {"ChannelSwitch", cmdChannelSwitch, channelSwitch, "Error: FT_Write 0xED", false, false},
    // Refused before anything is written: a beep, no box.
    {"NoStageTicked", 0, nothingTicked, nullptr, true, true},
};

class SimpleRelayErrorTable : public SimpleRelayErrors, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(SimpleRelayErrorTable, BoxAndControlsAfterAFailedWrite)
{
    const ErrorCase& k = GetParam();
    link.failCode = k.failCode;
    SoundRecorder sound;
    k.drive(*this);

    std::vector<QString> expected;
    if (k.box)
        expected.push_back(QString::fromUtf8(k.box));
    EXPECT_EQ(boxes(), expected);
    EXPECT_EQ(window->BitBtnStart->isEnabled(), k.startEnabled);
    EXPECT_EQ(window->PanelLeft->isEnabled(), k.panelEnabled);
    if (!k.box) {
        EXPECT_TRUE(link.sent.empty());
        EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{100, 100}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, SimpleRelayErrorTable, ::testing::ValuesIn(errorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

} // namespace
