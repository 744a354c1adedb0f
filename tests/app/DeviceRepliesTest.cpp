/*
 * Checks how DeviceReplies turns device messages and state into calls on the module windows, the
 * host and the command sender. Recording classes for these three append text lines to one shared
 * log, so comparing a single list checks both the calls and their order across all of them. A
 * typical test sets fields of the device state, calls one reply method and compares the log. The
 * tests at the end work without the fixture and format calibration values into edit-field texts.
 */
#include "app/DeviceReplies.h"

#include "app/ModuleRegistry.h"
#include "common/DeviceRecords.h"
#include "device/CalibrationDecode.h"
#include "device/CommandSender.h"
#include "device/DeviceLimits.h"
#include "device/DeviceState.h"
#include "support/WidgetApp.h"

#include <QDateTime>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Takes its class name as an argument, so this one type can play any window. It keeps the log and
// the device state by reference, and both must outlive it.
class RecordingWindow : public ModuleWindow {
public:
    RecordingWindow(QString cls, Log& log, const DeviceState& state) : cls_(std::move(cls)), log_(log), state_(state) {}
    QString className() const override { return cls_; }
    QWidget* widget() override { return widget_.get(); }
    void ApplyDeviceLimits() override
    {
        // The limits must already be in force when a window clamps to them.
        log_.push_back(name() + ".ApplyDeviceLimits DcRatioU " + std::to_string(state_.DcRatio[0].load()));
    }
    void OnMainsFrequency(uint32_t code, bool on) override
    {
        log_.push_back(name() + ".OnMainsFrequency(" + std::to_string(code) + ", " + std::to_string(on) + ")");
    }
    void OnTimeFactorChanged() override { log_.push_back(name() + ".OnTimeFactorChanged"); }
    void ShowCalibration(const CalibrationValues& v) override
    {
        log_.push_back(name() + ".ShowCalibration Kf " + std::to_string(v.TimeFactor) + " delay " +
                       std::to_string(v.DOutOperateDelay[0]));
    }
    void ShowAuxVoltage(uint8_t volts) override { log_.push_back(name() + ".ShowAuxVoltage(" + std::to_string(volts) + ")"); }
    void OnAuxApplied() override { log_.push_back(name() + ".OnAuxApplied"); }
    void OnCalibrationSaved() override { log_.push_back(name() + ".OnCalibrationSaved"); }
    // Leaves no log line; the answer is seen only as the start of the panel text.
    QString AuxDcNowText() const override { return auxNow; }
    void ShowProtectionMasks(const ProtectionMaskChecks& c) override { checks = c; log_.push_back(name() + ".ShowProtectionMasks"); }
    void ShowServiceCommands(bool access) override
    {
        log_.push_back(name() + ".ShowServiceCommands(" + std::to_string(access) + ")");
    }

    // Stays null unless a test needs a real widget, since Qt allows a QWidget only once a
    // QApplication exists.
    std::unique_ptr<QWidget> widget_;
    QString auxNow = QStringLiteral("AUX DC:");
    ProtectionMaskChecks checks;

private:
    std::string name() const { return cls_.toStdString(); }
    QString cls_;
    Log& log_;
    const DeviceState& state_;
};

// Logs a command as its bytes in decimal, so 0xEE appears as "send 238".
class RecordingSender : public CommandSender {
public:
    explicit RecordingSender(Log& log) : log_(log) {}
    FtStatus send(const uint8_t* data, size_t size) override
    {
        std::string line = "send";
        for (size_t k = 0; k < size; ++k)
            line += " " + std::to_string(data[k]);
        // Logged before the result is chosen, so a failing send still shows that the command was
        // issued.
        log_.push_back(line);
        return fail ? FT_IO_ERROR : FT_OK;
    }
    bool fail = false;

private:
    Log& log_;
};

class RecordingHost : public RepliesHost {
public:
    explicit RecordingHost(Log& log) : log_(log) {}
    void setMenuEnabled(DeviceMenuItem item, bool on) override { log_.push_back(item_(item) + ".enabled " + std::to_string(on)); }
    void setMenuChecked(DeviceMenuItem item, bool on) override { log_.push_back(item_(item) + ".checked " + std::to_string(on)); }
    void setAuxUpDownVisible(bool on) override { log_.push_back("UpDownAUX.visible " + std::to_string(on)); }
    void setAuxUpDownPosition(int v) override { log_.push_back("UpDownAUX.position " + std::to_string(v)); }
    void setStatusText(int panel, const QString& text) override
    {
        log_.push_back("panel " + std::to_string(panel) + " '" + text.toStdString() + "'");
    }
    void SetSyncIndicator(bool on) override { log_.push_back("SetSyncIndicator(" + std::to_string(on) + ")"); }
    void repaintStatusBar() override { log_.push_back("repaintStatusBar"); }
    void showMessage(const QString& text) override { log_.push_back("message '" + text.toStdString() + "'"); }
    bool applicationActive() const override { return active; }
    void showBalloonHint(const QString& title, const QString& text) override
    {
        log_.push_back("hint '" + title.toStdString() + "' '" + text.toStdString() + "'");
    }
    bool active = true;

private:
    static std::string item_(DeviceMenuItem item)
    {
        // Indexed by the enumerator's value, so the names must keep the order of DeviceMenuItem;
        // an enumerator beyond the last name would read past the array.
        const char* names[] = {"AboutDOR", "ZvukM", "AdminF", "AUXDCwin", "Synchronizacia"};
        return names[int(item)];
    }
    Log& log_;
};

// window() can find only these classes, and a broadcast list that names another one gets no line
// for it and fails its comparison.
const char* const AllWindows[] = {"TByHandsMod",   "TFormCalibr",      "TFormAUX",        "TBlockZashitForm",
                                  "TFormPass",     "TFormSimpleRelays", "TFormSlowRelays", "TFormPowerRelay",
                                  "TFormHoldRelay", "TFormTimeRelay",   "TFormCurPro",     "TFormBiRelay",
                                  "TFormHarmonic", "TFormComtrade",    "TFormComplexMode"};

class DeviceRepliesTest : public testing::Test {
protected:
    DeviceRepliesTest()
    {
        // Registered out of order: the broadcasts must follow their own lists.
        for (auto it = std::rbegin(AllWindows); it != std::rend(AllWindows); ++it) {
            // The vector owns the windows and the registry gets plain pointers. Each window is its
            // own heap object, so growth of the vector does not move it.
            windows.push_back(std::make_unique<RecordingWindow>(*it, log, state));
            registry.add(windows.back().get());
        }
    }
    // The cast holds because the fixture registers only RecordingWindow objects. The result is
    // dereferenced unchecked, so the name must be one from AllWindows.
    RecordingWindow& window(const char* cls) { return *static_cast<RecordingWindow*>(registry.byClass(cls)); }
    void ready()
    {
        state.LinkOpen = true;
        state.DeviceReady = true;
    }
    // Builds the expected lines from the registry's own list, so the tests check that the list is
    // followed, not which classes it holds. The suffix brings its own dot.
    static Log calls(const QStringList& order, const std::string& suffix)
    {
        Log out;
        for (const QString& cls : order)
            out.push_back(cls.toStdString() + suffix);
        return out;
    }

    // Members are initialised in declaration order: the log comes before the recorders bound to
    // it, and replies comes last because it refers to four members above it.
    Log log;
    DeviceState state;
    ModuleRegistry registry;
    std::vector<std::unique_ptr<RecordingWindow>> windows;
    RecordingSender sender{log};
    RecordingHost host{log};
    DeviceReplies replies{state, registry, sender, host};
};

TEST_F(DeviceRepliesTest, A125VoltConfigurationReachesTheWindowsInOrderWithItsLimits)
{
    state.FullScale[0] = 125;
    applyConfigurationLimits(state); // the link's part of the message

    replies.ApplyDeviceConfiguration();

    // The entire log is compared, so the call may neither send a command nor touch the host. The
    // peak below is 125 times the square root of 2, 176.777, which lies within 0.005 of 176.78.
    EXPECT_EQ(log, calls(ModuleRegistry::applyDeviceLimitsOrder(), ".ApplyDeviceLimits DcRatioU 1.400000"));
    EXPECT_NEAR(state.PeakValue[0], 176.78, 0.005);
}

TEST_F(DeviceRepliesTest, SyncOnBroadcastsCodeZeroThenAsksForTheFrequency)
{
    ready();
    state.SyncActive = true;

    replies.BroadcastSyncState();

    Log expected{"SetSyncIndicator(1)"};
    for (const auto& line : calls(ModuleRegistry::mainsFrequencyOrder(), ".OnMainsFrequency(0, 1)"))
        expected.push_back(line);
    // The query goes out only after the last window has been told code 0. The frequency itself is
    // broadcast separately below, and that broadcast must not send a new query.
    expected.push_back("send 43");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(ModuleRegistry::mainsFrequencyOrder().size(), 9);

    log.clear();
    replies.BroadcastMainsFrequency(123456);
    EXPECT_EQ(log, calls(ModuleRegistry::mainsFrequencyOrder(), ".OnMainsFrequency(123456, 1)"));
}

TEST_F(DeviceRepliesTest, FrequencyIsAskedOnlyWhenSynchronisedOnAReadyLinkAndFailsSilently)
{
    struct Case {
        bool sync, open, ready, fail;
        bool asked;
    };
    // The first two rows differ only in the send result, and the query is issued in both. Each
    // other row drops one condition, which shows that sync, open link and ready device are all
    // needed.
    const Case cases[] = {
        {true, true, true, false, true},  {true, true, true, true, true},     {false, true, true, false, false},
        {true, false, true, false, false}, {true, true, false, false, false},
    };
    for (const Case& c : cases) {
        log.clear();
        state.SyncActive = c.sync;
        state.LinkOpen = c.open;
        state.DeviceReady = c.ready;
        sender.fail = c.fail;
        replies.BroadcastSyncState();
        // The query is the last step, so the last line decides. back() needs a log that is not
        // empty, so the broadcast must record something even when it asks nothing.
        const bool asked = log.back() == "send 43";
        EXPECT_EQ(asked, c.asked);
        // rfind from position 0 can match only at the start, which makes this a prefix test for
        // the host's message lines.
        for (const auto& line : log)
            EXPECT_EQ(line.rfind("message", 0), std::string::npos);
    }
}

TEST_F(DeviceRepliesTest, ReadyDeviceMenusFollowTheConfigurationAndQueryTheAuxSupply)
{
    ready();
    state.AuxDcPresent = true;
    state.SyncCapable = false;
    state.ServiceAccess = true;

    replies.UpdateDeviceMenus();

    // The supply query follows directly after its menu item and up-down control are shown; 238 is
    // the 0xEE named in the error text below.
    EXPECT_EQ(log, (Log{"AboutDOR.enabled 1", "ZvukM.enabled 1", "AdminF.enabled 1", "TFormPass.ShowServiceCommands(1)",
                        "AUXDCwin.enabled 1", "UpDownAUX.visible 1", "send 238", "Synchronizacia.enabled 0",
                        "Synchronizacia.checked 0", "repaintStatusBar"}));

    log.clear();
    // Unlike the frequency query, a failed supply query is reported to the user.
    sender.fail = true;
    replies.UpdateDeviceMenus();
    EXPECT_NE(std::find(log.begin(), log.end(), "message 'Error: FT_Write 0xEE'"), log.end());

    log.clear();
    // The sender still fails, but without an auxiliary supply nothing is sent and panel 4 is
    // blanked instead. With SyncCapable set, the sync item is enabled and its check mark left
    // alone.
    state.AuxDcPresent = false;
    state.SyncCapable = true;
    replies.UpdateDeviceMenus();
    EXPECT_EQ(log, (Log{"AboutDOR.enabled 1", "ZvukM.enabled 1", "AdminF.enabled 1", "TFormPass.ShowServiceCommands(1)",
                        "AUXDCwin.enabled 0", "UpDownAUX.visible 0", "panel 4 ''", "Synchronizacia.enabled 1",
                        "repaintStatusBar"}));
}

TEST_F(DeviceRepliesTest, DeviceGoneClearsMenusPanelsAndServiceAccess)
{
    // Set beforehand so that its clearing can be seen. DeviceReady keeps its initial value, so an
    // open link alone does not count as a present device.
    state.ServiceAccess = true;
    state.LinkOpen = true;

    replies.UpdateDeviceMenus();

    EXPECT_EQ(log, (Log{"AboutDOR.enabled 0", "ZvukM.enabled 0", "AdminF.enabled 0", "ZvukM.checked 0",
                        "AUXDCwin.enabled 0", "UpDownAUX.visible 0", "Synchronizacia.enabled 0",
                        "Synchronizacia.checked 0", "panel 3 ''", "panel 4 ''", "panel 5 ''",
                        "TFormPass.ShowServiceCommands(0)", "repaintStatusBar"}));
    EXPECT_FALSE(state.ServiceAccess);
}

TEST_F(DeviceRepliesTest, CalibrationRecordReachesTheCalibrationWindowThenTheTimingWindows)
{
    TCalibrationRecord record;
    record.TimeFactor = 0.85;
    record.OperateDelay[0] = 25;
    MessageParser parser(state);
    const auto bytes = record.bytes();
    // Puts the record where a received block would lie, so decoding can be tested without feeding
    // a message through the parser. The buffer must be at least as long as the record.
    std::copy(bytes.begin(), bytes.end(), parser.CalibrationBuffer.begin());

    replies.DecodeCalibrationBlock(parser);

    // The record's 0.85 arrives as 0.9, so the window gets decoded values, not raw ones; the delay
    // of 25 comes through unchanged.
    Log expected{"TFormCalibr.ShowCalibration Kf 0.900000 delay 25"};
    for (const auto& line : calls(ModuleRegistry::timeFactorOrder(), ".OnTimeFactorChanged"))
        expected.push_back(line);
    EXPECT_EQ(log, expected);
}

// The test set's reply that it stored the calibration record reaches the
// calibration window, and no other, through the main thread's routing.
TEST_F(DeviceRepliesTest, CalibrationSavedReachesTheCalibrationWindow)
{
    MessageParser parser(state);
    EXPECT_TRUE(replies.onMessage(HandlerId::CalibrationSaved, parser));
    EXPECT_EQ(log, Log{"TFormCalibr.OnCalibrationSaved"});

    log.clear();
    // With no window registered the message still counts as handled, and nothing is logged.
    ModuleRegistry without;
    DeviceReplies alone(state, without, sender, host);
    EXPECT_TRUE(alone.onMessage(HandlerId::CalibrationSaved, parser));
    EXPECT_TRUE(log.empty());
}

TEST_F(DeviceRepliesTest, CalibrationHintOnlyOnAReadyLinkWhileTheProgramIsActive)
{
    // Must run before the widget is made, as Qt aborts when a QWidget is created without a
    // QApplication. The hint takes its title from this widget.
    widgetApplication();
    window("TFormCalibr").widget_ = std::make_unique<QWidget>();
    window("TFormCalibr").widget_->setWindowTitle(QStringLiteral("Калибровка"));
    const Log shown{"hint 'Калибровка' 'Калибровки успешно загружены из прибора.'"};

    struct Case {
        bool open, ready, active, shown;
    };
    // One row meets every condition and each other row switches off one; a suppressed hint must
    // leave the log empty.
    const Case cases[] = {{true, true, true, true},
                          {true, true, false, false},
                          {true, false, true, false},
                          {false, true, true, false}};
    for (const Case& c : cases) {
        log.clear();
        state.LinkOpen = c.open;
        state.DeviceReady = c.ready;
        host.active = c.active;
        replies.ShowCalibrationLoadedHint();
        EXPECT_EQ(log, c.shown ? shown : Log{});
    }
}

TEST_F(DeviceRepliesTest, AuxVoltageShowsInTheAuxWindowTheUpDownAndPanelFour)
{
    state.AuxVoltage = 24;
    replies.ShowAuxVoltage();
    EXPECT_EQ(log, (Log{"TFormAUX.ShowAuxVoltage(24)", "UpDownAUX.position 24", "panel 4 'AUX DC: 24 В'"}));

    log.clear();
    // A changed caption shows that the panel text is built from the window's answer. OnAuxApplied
    // tells the window first, then goes through the same three steps as ShowAuxVoltage.
    window("TFormAUX").auxNow = QStringLiteral("Напряжение:");
    state.AuxVoltage = 110;
    replies.OnAuxApplied();
    EXPECT_EQ(log, (Log{"TFormAUX.OnAuxApplied", "TFormAUX.ShowAuxVoltage(110)", "UpDownAUX.position 110",
                        "panel 4 'Напряжение: 110 В'"}));
}

TEST_F(DeviceRepliesTest, SoundStateChecksTheSoundItem)
{
    state.SoundActive = true;
    replies.ShowSoundState();
    state.SoundActive = false;
    replies.ShowSoundState();
    EXPECT_EQ(log, (Log{"ZvukM.checked 1", "ZvukM.checked 0"}));
}

TEST_F(DeviceRepliesTest, ProtectionMasksCheckTheLockWindowsItems)
{
    TProtectionCommand command;
    command.Mask[0] = 0xA5; // bits 5 and 7 of the channels, low bits ignored
    command.Mask[1] = 0x12; // bit 4: sensor 3; bit 1 is no sensor
    command.Mask[2] = 0x80; // bit 7: blocking 2
    state.setProtectionCommand(command);

    replies.ShowProtectionMasks();

    const ProtectionMaskChecks& c = window("TBlockZashitForm").checks;
    // 0xA5 is 1010 0101 in binary: bits 4 to 7 read 0, 1, 0, 1 and fill Channels[0] to Channels[3]
    // in that order.
    EXPECT_EQ((std::vector<bool>{c.Channels[0], c.Channels[1], c.Channels[2], c.Channels[3]}),
              (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ((std::vector<bool>{c.Datchiki[0], c.Datchiki[1], c.Datchiki[2]}), (std::vector<bool>{false, false, true}));
    EXPECT_EQ((std::vector<bool>{c.Blocking[0], c.Blocking[1]}), (std::vector<bool>{false, true}));
}

TEST(CalibrationFieldTexts, FormatsEachFieldWithItsDecimals)
{
    // Pins the decimal separator to a point for the texts expected below.
    QLocale::setDefault(QLocale::c());
    CalibrationValues v;
    v.TimeFactor = 0.9;
    v.AmplitudeCoef[0] = 0.98765;
    v.PhaseCorrection[1] = -2.0;
    v.ZeroOffset[0] = 3.3145;
    v.ZeroOffset[1] = 0.0625;
    v.DOutOperateDelay[0] = 25;
    v.DOutReleaseDelay[3] = 255;
    // The name area is 16 characters: six letters and ten blanks stay, the xx is cut off.
    v.Executor = QByteArray("Ivanov          xx");
    v.CalibrationDate = 45000.5; // 15 March 2023, noon

    const CalibrationFieldTexts t = calibrationFieldTexts(v);

    // Decimals depend on the field: ZeroOffset[0] shows two and ZeroOffset[1] three, so 0.0625
    // becomes 0.063. Delays are held in tenths, so 25 shows as 2.5. AmplitudeCoef[1] is not set
    // above and shows its default of 1.
    EXPECT_EQ(t.LabeledEditKf, "0.90000");
    EXPECT_EQ(t.LabeledEditKUa, "0.98765");
    EXPECT_EQ(t.LabeledEditKIa, "1.00000");
    EXPECT_EQ(t.LabeledEditPfazAi, "-2.00");
    EXPECT_EQ(t.LabeledEditNUa, "3.31");
    EXPECT_EQ(t.LabeledEditNIa, "0.063");
    EXPECT_EQ(t.OperateDelay[0], "2.5");
    EXPECT_EQ(t.ReleaseDelay[3], "25.5");
    EXPECT_EQ(t.LabeledEditAutor, "Ivanov          ");
    // The record's day count holds noon; the field shows the date alone, in
    // the interface's format, not the system locale's ("15 Mar 2023" in C).
    EXPECT_EQ(t.LabeledEditData, "15.03.2023");
}

// A damaged record's name area: control bytes and NULs show as blanks,
// code page 1251 letters as themselves.
TEST(CalibrationFieldTexts, ExecutorBytesThatNoKeyTypesBecomeBlanks)
{
    CalibrationValues v;
    // The length is explicit because the literal holds a NUL, where a plain C string would end.
    // Eleven bytes give eleven characters, with 0xFF read as я.
    v.Executor = QByteArray("A\0B\x1b\x7f" "\xcf\xe5\xf2\xf0\n\xff", 11);
    EXPECT_EQ(calibrationFieldTexts(v).LabeledEditAutor, QStringLiteral("A B  Петр я"));
}

} // namespace
