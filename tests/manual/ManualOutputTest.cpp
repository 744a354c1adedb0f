#include "app/ManualOutput.h"
#include "manual/TByHandsMod.h"

#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "app/SharedTexts.h"
#include "platform/VirtualClock.h"
#include "simulator/VirtualTestSet.h"
#include "support/DeviceStateReset.h"
#include "support/HangGuard.h"
#include "support/RecordingSender.h"
#include "support/WidgetApp.h"

#include "ManualWindowRig.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;

void putU32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

Bytes acBytes(uint8_t code, std::array<uint32_t, 6> words)
{
    Bytes out{code};
    for (uint32_t w : words)
        putU32(out, w);
    return out;
}

// Each write of the host as the test set received it.
std::vector<Bytes> hostWrites(const VirtualTestSet& device)
{
    const ByteTrace trace = device.trace();
    std::vector<Bytes> writes;
    for (const auto& chunk : trace.chunks())
        if (chunk.direction == ByteTrace::Direction::HostToDevice)
            writes.push_back(chunk.bytes);
    return writes;
}

// The program's one state and output, as the window uses them, reset
// around every test.
class ManualOutputFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        reset();
        DeviceState& s = deviceState();
        s.LinkOpen = true;
        s.DeviceReady = true;
    }
    void TearDown() override
    {
        window.reset();
        reset();
    }
    static void reset()
    {
        resetDeviceState();
        outputUpdate().clearFlags();
    }
    void makeWindow(CommandSender& sender)
    {
        window = std::make_unique<TByHandsMod>();
        window->Output.setSender(&sender);
    }
    void type(const char* name, const char* text)
    {
        QLineEdit* edit = window->field(QString::fromLatin1(name));
        edit->setText(QString::fromLatin1(text));
        QTest::keyClick(edit, Qt::Key_Return);
    }

    std::unique_ptr<TByHandsMod> window;
};

TEST_F(ManualOutputFixture, StartAcAndLiveUpdateReachTheVirtualTestSetInOneWriteEach)
{
    VirtualClock clock;
    VirtualTestSet device(clock);
    ASSERT_EQ(device.open(), FT_OK);
    LinkSender sender(device);
    makeWindow(sender);
    type("LabeledEditU", "100");
    type("LabeledEditFazU", "30");
    type("LabeledEditUf", "50");
    device.clearTrace();

    window->BtnStartVDClick();
    clock.advanceMs(5);
    // 100 V of 300 V, 30 degrees truncated, 50 Hz; the current output at 0.
    const Bytes start = acBytes(cmdStartAc, {1431655765u, 0, 357913941u, 0, 21474836u, 21474836u});
    std::vector<Bytes> writes = hostWrites(device);
    ASSERT_EQ(writes.size(), 1u) << device.trace().dump();
    EXPECT_EQ(writes[0], start);
    EXPECT_EQ(deviceState().ActiveTestMode, 1);
    EXPECT_FALSE(window->BtnStartVD->isEnabled());

    // The test set reports the output running; a change goes out as one
    // cmdUpdateAc carrying the phase increment, with no update header.
    deviceState().GenerationState = genAc;
    device.clearTrace();
    type("LabeledEditFazU", "45");
    writes = hostWrites(device);
    ASSERT_EQ(writes.size(), 1u) << device.trace().dump();
    // 45 degrees = 536870912, minus the 357913941 sent.
    EXPECT_EQ(writes[0], acBytes(cmdUpdateAc, {1431655765u, 0, 178956971u, 0, 21474836u, 21474836u}));
    EXPECT_TRUE(outputUpdate().inFlight());
}

TEST_F(ManualOutputFixture, StartCommandsByModeWithCalibration)
{
    DeviceState& s = deviceState();
    s.AmplitudeCoef[0] = 0.9;
    s.PhaseCorrectionCode[0] = -1000;
    s.TimeFactor = 1.05;
    ManualOutput::Levels levels;
    levels.codes[0] = 0x80000000u;
    levels.dcPosition[0] = -10000; // +100 V
    const Bytes ac = ManualOutput::startCommand(ManualOutput::Ac, levels, s);
    // truncated(2^31 x 0.9), 0 - 1000 wrapped, truncated(21474836 x 1.05).
    EXPECT_EQ(ac, acBytes(cmdStartAc, {1932735283u, 0, 0xFFFFFC18u, 0, 22548577u, 22548577u}));
    s.AmplitudeCoef[0] = 1.0;
    const Bytes dc = ManualOutput::startCommand(ManualOutput::Dc, levels, s);
    EXPECT_EQ(dc, (Bytes{cmdStartDc, 0xD5, 0x61, 0x00, 0x80})); // 25045, 0x8000
    const Bytes both = ManualOutput::startCommand(ManualOutput::AcDc, levels, s);
    ASSERT_EQ(both.size(), 29u);
    EXPECT_EQ(both[0], cmdStartAcDc);
    EXPECT_EQ(Bytes(both.end() - 4, both.end()), Bytes(dc.begin() + 1, dc.end()));
}

TEST_F(ManualOutputFixture, FailedStartIsOneWriteAndRestoresTheControls)
{
    RecordingSender link;
    makeWindow(link);
    window->setGenerationMode(ManualOutput::AcDc);
    link.failNext = 1;
    window->BtnStartVDClick();
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(window->Output.errorText(), QStringLiteral("Error: FT_Write 0x0A"));
    EXPECT_EQ(deviceState().ActiveTestMode, 0); // no run of any module goes on
    EXPECT_TRUE(window->BtnStartVD->isEnabled());
    EXPECT_TRUE(window->RadioGroupRegim->isEnabled());
    window->BtnStartVDClick();
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].size(), 29u);
}

TEST_F(ManualOutputFixture, NothingHappensWithoutALinkOrWhileIdle)
{
    RecordingSender link;
    makeWindow(link);
    deviceState().DeviceReady = false;
    window->BtnStartVDClick();
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(window->BtnStartVD->isEnabled());
    deviceState().DeviceReady = true;
    deviceState().ActiveTestMode = 1;
    type("LabeledEditU", "10"); // no output runs
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(ManualOutputFixture, SliderDragInAcDcSendsOneDcUpdateAndMarksTheRestPending)
{
    RecordingSender link;
    makeWindow(link);
    window->setGenerationMode(ManualOutput::AcDc);
    window->BtnStartVDClick();
    deviceState().GenerationState = genAcDc;
    link.sent.clear();
    window->TrackBarU->setValue(-10000);
    window->TrackBarU->setValue(-10100);
    window->TrackBarU->setValue(-10200);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0], (Bytes{cmdUpdateDc, 0xD5, 0x61, 0x00, 0x80}));
    EXPECT_TRUE(outputUpdate().dcPending());
    EXPECT_EQ(window->field("LabeledEditUp")->text(), QStringLiteral("102.00"));

    // An AC change waits as well; two echoes deliver both, each once.
    type("LabeledEditFazU", "90");
    EXPECT_EQ(link.sent.size(), 1u);
    outputUpdate().onEcho(msgDcUpdated, link);
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(link.sent[1][0], cmdUpdateDc);
    outputUpdate().onEcho(msgDcUpdated, link);
    ASSERT_EQ(link.sent.size(), 3u);
    EXPECT_EQ(link.sent[2], acBytes(cmdUpdateAc, {0, 0, 0x40000000u, 0, 21474836u, 21474836u}));
    outputUpdate().onEcho(msgAcUpdated, link);
    EXPECT_EQ(link.sent.size(), 3u);
    EXPECT_FALSE(outputUpdate().inFlight());
}

TEST_F(ManualOutputFixture, QuickPhaseChangesEndAtTheLastOne)
{
    RecordingSender link;
    OutputUpdate update;
    DeviceState& s = deviceState();
    ManualOutput output(s, update);
    output.setSender(&link);
    s.PhaseCorrectionCode[0] = 7;
    ManualOutput::Levels levels;
    levels.codes[2] = 100; // P0
    ASSERT_EQ(output.start(ManualOutput::Ac, levels), ManualOutput::Result::Sent);
    s.GenerationState = genAc;
    const uint32_t phases[] = {1000, 5000, 0xF0000000u}; // P1 written, P2 and P3 wait
    for (uint32_t p : phases) {
        levels.codes[2] = p;
        output.sendUpdate(0, levels);
    }
    // A DC change waiting does not make the AC increments add up twice.
    output.sendUpdate(1, levels);
    update.onEcho(msgAcUpdated, link);
    update.onEcho(msgAcUpdated, link);
    ASSERT_EQ(link.sent.size(), 4u);
    uint32_t running = 100 + 7;
    for (size_t i = 1; i < 3; ++i)
        running += TOutputBlock::decode(link.sent[i].data() + 1).Phase[0];
    EXPECT_EQ(running, 0xF0000000u + 7);
    EXPECT_EQ(TOutputBlock::decode(link.sent[2].data() + 1).Phase[0], 0xF0000000u - 1000);
    EXPECT_EQ(link.sent[3][0], cmdUpdateDc);
}

// A phase change that reached nobody (its write failed, or the test set was
// not ready) leaves the test set where it was: the next change is written
// as the increment from there, so the phases written add up to the one
// wanted.
TEST_F(ManualOutputFixture, AnUnsentPhaseChangeIsWrittenAgainWithTheNextOne)
{
    struct Case {
        const char* what;
        bool notReady;
    };
    const Case cases[] = {{"write fails", false}, {"test set not ready", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSender link;
        OutputUpdate update;
        DeviceState& s = deviceState();
        s.GenerationState = genIdle;
        ManualOutput output(s, update);
        output.setSender(&link);
        ManualOutput::Levels levels;
        levels.codes[2] = 1000;
        ASSERT_EQ(output.start(ManualOutput::Ac, levels), ManualOutput::Result::Sent);
        s.GenerationState = genAc;

        levels.codes[2] = 5000;
        if (c.notReady) {
            s.DeviceReady = false;
            EXPECT_EQ(output.sendUpdate(0, levels), ManualOutput::Result::NotReady);
            s.DeviceReady = true;
        } else {
            link.failNext = 1;
            EXPECT_EQ(output.sendUpdate(0, levels), ManualOutput::Result::Failed);
        }
        levels.codes[2] = 7000;
        EXPECT_EQ(output.sendUpdate(0, levels), ManualOutput::Result::Sent);
        ASSERT_EQ(link.sent.size(), 2u);
        EXPECT_EQ(TOutputBlock::decode(link.sent[1].data() + 1).Phase[0], 6000u);
    }
}

// Manual control and the calibration output send on one link: the phase
// the test set holds is the one the last start or update of either put
// there, so every increment is taken from it, in any order of the two.
TEST_F(ManualOutputFixture, ManualAndCalibrationOutputsShareTheLinksPhase)
{
    RecordingSender link;
    OutputUpdate update;
    DeviceState& s = deviceState();
    s.GenerationState = genIdle;
    ManualOutput manual(s, update, 1);
    ManualOutput calibration(s, update, 2);
    manual.setSender(&link);
    calibration.setSender(&link);
    auto phaseSent = [&] { return TOutputBlock::decode(link.sent.back().data() + 1).Phase[0]; };
    uint32_t codes[6] = {0, 0, 0, 0, 21474836, 21474836};

    codes[2] = 1000;
    ASSERT_EQ(manual.start(ManualOutput::Ac, codes, TDcBlock{}), ManualOutput::Result::Sent);
    s.GenerationState = genAc;
    codes[2] = 1500;
    ASSERT_EQ(manual.sendAcUpdate(codes), ManualOutput::Result::Sent);
    update.onEcho(msgAcUpdated, link);
    EXPECT_EQ(phaseSent(), 500u);

    // The calibration output starts from its own phase and goes on from it.
    codes[2] = 4000;
    ASSERT_EQ(calibration.start(ManualOutput::AcDc, codes, TDcBlock{}), ManualOutput::Result::Sent);
    EXPECT_EQ(s.ActiveTestMode, 2);
    s.GenerationState = genAcDc;
    codes[2] = 4100;
    ASSERT_EQ(calibration.sendAcUpdate(codes), ManualOutput::Result::Sent);
    update.onEcho(msgAcUpdated, link);
    EXPECT_EQ(phaseSent(), 100u);
    // A change of the other window's output is an increment from the phase
    // the calibration output left, not from manual control's own last one.
    codes[2] = 4300;
    ASSERT_EQ(manual.sendAcUpdate(codes), ManualOutput::Result::Sent);
    update.onEcho(msgAcUpdated, link);
    EXPECT_EQ(phaseSent(), 200u);

    // Back to manual control: its start sets the phase again.
    s.GenerationState = genIdle;
    codes[2] = 9000;
    ASSERT_EQ(manual.start(ManualOutput::Ac, codes, TDcBlock{}), ManualOutput::Result::Sent);
    EXPECT_EQ(TOutputBlock::decode(link.sent.back().data() + 1).Phase[0], 9000u);
    s.GenerationState = genAc;
    codes[2] = 9250;
    ASSERT_EQ(manual.sendAcUpdate(codes), ManualOutput::Result::Sent);
    EXPECT_EQ(phaseSent(), 250u);
    EXPECT_EQ(update.sentPhase(0), 9250);

    // Another link holds a phase of its own.
    OutputUpdate otherLink;
    EXPECT_EQ(otherLink.sentPhase(0), 0);
}

// A live update goes out as one write (code and block together), so a
// failure of either kind names both update codes, as the box always did.
TEST_F(ManualOutputFixture, FailedLiveUpdateNamesBothUpdateCodes)
{
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind == 0 ? "AC" : "DC");
        RecordingSender link;
        OutputUpdate update;
        DeviceState& s = deviceState();
        s.GenerationState = genIdle;
        ManualOutput output(s, update);
        output.setSender(&link);
        ManualOutput::Levels levels;
        ASSERT_EQ(output.start(ManualOutput::AcDc, levels), ManualOutput::Result::Sent);
        s.GenerationState = genAcDc;
        link.failNext = 1;
        EXPECT_EQ(output.sendUpdate(kind, levels), ManualOutput::Result::Failed);
        EXPECT_EQ(output.errorText(), QStringLiteral("Error: FT_Write 0xF6/0xF7"));
    }
}

TEST_F(ManualOutputFixture, BothKindsWaitingAreDeliveredInEitherOrder)
{
    RecordingSender link;
    OutputUpdate update;
    TOutputBlock ac;
    ac.Amplitude[0] = 5;
    TDcBlock dc;
    dc.Word[0] = 1;
    // DC in flight, AC then DC wait: the DC echo sends DC, the next one AC.
    update.sendDc(TDcBlock{}, link);
    update.sendAc(cmdUpdateAc, ac, link);
    update.sendDc(dc, link);
    update.onEcho(msgDcUpdated, link);
    update.onEcho(msgDcUpdated, link);
    ASSERT_EQ(link.sent.size(), 3u);
    EXPECT_EQ(link.sent[1][0], cmdUpdateDc);
    EXPECT_EQ(link.sent[2][0], cmdUpdateAc);
    EXPECT_FALSE(update.pending());
    // A re-sent AC block does not take the waiting DC change with it.
    update.clearFlags();
    update.sendAc(cmdUpdateAc, ac, link);
    update.sendDc(dc, link);
    update.clearInFlight();
    update.sendAc(cmdUpdateAc, ac, link);
    EXPECT_TRUE(update.dcPending());
    update.onEcho(msgAcUpdated, link);
    EXPECT_EQ(link.sent.back()[0], cmdUpdateDc);
}

TEST_F(ManualOutputFixture, MainsSynchronisationLocksAndSetsTheFrequencies)
{
    RecordingSender link;
    makeWindow(link);
    DeviceState& s = deviceState();
    s.SyncCapable = true;
    s.SyncActive = true;
    window->ComboBoxCurV->setCurrentIndex(2);
    window->ComboBoxCurVSelect();
    type("LabeledEditUf", "60");
    window->OnMainsFrequency(0, true);
    EXPECT_FALSE(window->field("LabeledEditUf")->isEnabled());
    EXPECT_FALSE(window->field("LabeledEditIf")->isEnabled());
    EXPECT_TRUE(window->EditRight->isReadOnly());
    window->OnMainsFrequency(21474836, true);
    EXPECT_EQ(window->VectorCodes[4], 21474836u);
    EXPECT_EQ(window->VectorCodes[5], 21474836u);
    EXPECT_EQ(window->field("LabeledEditUf")->text(), QStringLiteral("50.00"));
    EXPECT_EQ(window->field("LabeledEditIf")->text(), QStringLiteral("50.00"));
    EXPECT_EQ(window->EditRight->text(), QStringLiteral("50.00"));
    EXPECT_TRUE(link.sent.empty());
    // Off again: editable; in the mode "DC" the AC fields stay as the mode left them.
    s.SyncActive = false;
    window->OnMainsFrequency(0, false);
    EXPECT_TRUE(window->field("LabeledEditUf")->isEnabled());
    window->setGenerationMode(ManualOutput::Dc);
    window->field("LabeledEditUf")->setEnabled(false);
    window->OnMainsFrequency(0, false);
    EXPECT_FALSE(window->field("LabeledEditUf")->isEnabled());
}

// ---- the window at work against the virtual test set

class ManualOutputAtWork : public ManualWindowRig {
protected:
    // The manual page shown in an active window, so its shortcuts work.
    void showManualPage()
    {
        window->PageControlMain->setCurrentIndex(1);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), HangGuardMs));
    }
    std::vector<Bytes> writes() const
    {
        std::vector<Bytes> out;
        for (const ByteTrace::Chunk& c : hostWrites())
            out.push_back(c.bytes);
        return out;
    }
};

// While the output runs the start button is the window's cancel button:
// Esc, wherever the focus is, stops the output; idle, Esc sends nothing.
TEST_F(ManualOutputAtWork, EscStopsTheRunningOutputOnly)
{
    boot();
    showManualPage();
    QLineEdit* amplitude = window->field(QStringLiteral("LabeledEditU"));
    amplitude->setFocus();
    QTest::keyClick(amplitude, Qt::Key_Escape);
    EXPECT_TRUE(writes().empty());

    window->BtnStartVDClick();
    runFor(50);
    ASSERT_EQ(int(state.GenerationState), genAc);
    EXPECT_EQ(window->BtnStartVD->text(), sharedTexts().Stop);
    device->clearTrace();
    QTest::keyClick(amplitude, Qt::Key_Escape);
    EXPECT_EQ(writes(), (std::vector<Bytes>{{cmdStop}}));
    runFor(50);
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(window->BtnStartVD->text(), sharedTexts().Start);
    EXPECT_TRUE(window->BtnStartVD->isEnabled());

    device->clearTrace();
    QTest::keyClick(amplitude, Qt::Key_Escape);
    runFor(50);
    EXPECT_TRUE(writes().empty());
}

// The test set never answers the start: on a disconnect the manual page
// comes back at once, otherwise after the answer time, and a start that
// might still arrive is stopped.
class ManualStartNoAnswer : public ManualOutputAtWork, public ::testing::WithParamInterface<bool> {};

TEST_P(ManualStartNoAnswer, ControlsComeBackWhenTheTestSetNeverAnswersTheStart)
{
    const bool disconnect = GetParam();
    boot();
    window->setGenerationMode(ManualOutput::AcDc);
    device->setSilent(true);
    window->BtnStartVDClick();
    ASSERT_FALSE(window->BtnStartVD->isEnabled());
    ASSERT_FALSE(window->RadioGroupRegim->isEnabled());
    if (disconnect) {
        // As the main window does when the link closes.
        state.LinkOpen = false;
        run->OnGenerationStopped();
    }
    runFor(disconnect ? 150 : 1900);
    EXPECT_EQ(window->BtnStartVD->isEnabled(), disconnect);
    runFor(200);
    EXPECT_TRUE(window->BtnStartVD->isEnabled());
    EXPECT_TRUE(window->RadioGroupRegim->isEnabled());
    EXPECT_EQ(window->BtnStartVD->text(), sharedTexts().Start);
    EXPECT_EQ(state.ActiveTestMode.load(), 0);
    EXPECT_EQ(device->trace().commandsWithCode(cmdStop).size(), disconnect ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Ways, ManualStartNoAnswer, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Disconnect" : "Silence"); });

TEST_F(ManualOutputAtWork, ButtonComesBackWhenTheTestSetNeverAnswersTheStop)
{
    boot();
    window->BtnStartVDClick();
    runFor(100);
    ASSERT_EQ(int(state.GenerationState), genAc);
    device->setSilent(true);
    window->BtnStartVDClick();
    EXPECT_FALSE(window->BtnStartVD->isEnabled());
    runFor(2200);
    // Still running as far as the program knows: "Стоп" may be pressed again.
    EXPECT_TRUE(window->BtnStartVD->isEnabled());
    EXPECT_EQ(window->BtnStartVD->text(), sharedTexts().Stop);
    EXPECT_FALSE(window->RadioGroupRegim->isEnabled());

    // A disconnect while the stop waits returns the page to idle.
    window->BtnStartVDClick();
    state.LinkOpen = false;
    runFor(150);
    EXPECT_TRUE(window->BtnStartVD->isEnabled());
    EXPECT_EQ(window->BtnStartVD->text(), sharedTexts().Start);
    EXPECT_TRUE(window->RadioGroupRegim->isEnabled());
}

// A start that cannot go out (no send path) leaves the page as it was.
TEST_F(ManualOutputAtWork, StartThatCannotGoOutRestoresTheControls)
{
    boot();
    window->Output.setSender(nullptr);
    window->BtnStartVDClick();
    EXPECT_TRUE(window->BtnStartVD->isEnabled());
    EXPECT_TRUE(window->RadioGroupRegim->isEnabled());
    EXPECT_EQ(state.ActiveTestMode.load(), 0);
    runFor(50);
    EXPECT_TRUE(writes().empty());
}

// The test set reports the output running; a change then goes out as one
// cmdUpdateAc with the phase increment and no update header, and its echo
// lets the next change go out at once.
TEST_F(ManualOutputAtWork, AChangeWhileRunningSendsOneUpdateWithoutAHeader)
{
    boot();
    type("LabeledEditU", "100");
    type("LabeledEditFazU", "30");
    window->BtnStartVDClick();
    EXPECT_EQ(int(state.GenerationState), genIdle);
    runFor(50);
    ASSERT_EQ(int(state.GenerationState), genAc);

    device->clearTrace();
    type("LabeledEditFazU", "45");
    // 45 degrees = 536870912, minus the 357913941 started with.
    EXPECT_EQ(writes(),
              (std::vector<Bytes>{acBytes(cmdUpdateAc, {1431655765u, 0, 178956971u, 0, 21474836u, 21474836u})}));
    runFor(20);
    EXPECT_FALSE(update.inFlight());
    device->clearTrace();
    type("LabeledEditU", "150");
    EXPECT_EQ(writes(), (std::vector<Bytes>{acBytes(cmdUpdateAc, {2147483648u, 0, 0, 0, 21474836u, 21474836u})}));
    EXPECT_EQ(device->trace().commandsWithCode(cmdUpdateHeader).size(), 0u);
}

// A 300 V / 40 A test set with a DC ratio of 1.0 reports its configuration
// when it connects: the DC maxima come down from 420 V and 56 A, and both
// sliders return to 0.
TEST_F(ManualOutputAtWork, ConfigurationReplyFitsTheDcMaximaAndReturnsTheSliders)
{
    makeWindow();
    EXPECT_EQ(text("LabeledEditUmaxDC"), "420.00");
    EXPECT_EQ(text("LabeledEditImaxDC"), "56.000");
    window->TrackBarU->setValue(-5000);
    window->TrackBarI->setValue(2000);
    ASSERT_EQ(text("LabeledEditUp"), "50.00");
    SimulatorConfig config;
    config.voltageFullScale = 300;
    config.currentFullScale = 40;
    config.currentDcRatio = 1.0;
    connectTo(config);
    ASSERT_FALSE(HasFatalFailure());

    for (const char* name : {"LabeledEditUmaxDC", "LabeledEditMaxUp"})
        EXPECT_EQ(text(name), "300.00") << name;
    for (const char* name : {"LabeledEditImaxDC", "LabeledEditMaxIp"})
        EXPECT_EQ(text(name), "40.000") << name;
    EXPECT_EQ(window->TrackBarU->minimum(), -30000);
    EXPECT_EQ(window->TrackBarU->maximum(), 30000);
    EXPECT_EQ(window->TrackBarI->maximum(), 40000);
    EXPECT_EQ(window->TrackBarU->value(), 0);
    EXPECT_EQ(window->TrackBarI->value(), 0);
    EXPECT_EQ(text("LabeledEditUp"), "0.00");
    EXPECT_EQ(text("LabeledEditIp"), "0.000");
}

// While the output runs, leaving a value field without a change sends
// nothing; Enter sends the AC output again, while an unchanged DC level,
// which leaves its slider where it is, sends nothing.
TEST_F(ManualOutputAtWork, LeavingUnchangedSendsNothingAndEnterResendsTheAcOutput)
{
    struct Case {
        const char* field;
        const char* typed;
        const char* changed;
        uint8_t update;     // the update a change sends
        bool enterResends;  // Enter without a change sends it as well
    };
    const Case cases[] = {
        {"LabeledEditU", "100", "101", cmdUpdateAc, true},   {"LabeledEditFazI", "-30", "-31", cmdUpdateAc, true},
        {"LabeledEditUf", "55", "56", cmdUpdateAc, true},    {"LabeledEditIf", "50", "51", cmdUpdateAc, true},
        {"LabeledEditUp", "12.5", "13", cmdUpdateDc, false}, {"LabeledEditIp", "-0.25", "-0.5", cmdUpdateDc, false},
    };
    boot();
    window->setGenerationMode(ManualOutput::AcDc);
    showManualPage();
    QLineEdit* elsewhere = window->field(QStringLiteral("LabeledEditShagUp"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        type(c.field, QString::fromLatin1(c.typed));
    }
    window->BtnStartVDClick();
    runFor(50);
    ASSERT_EQ(int(state.GenerationState), genAcDc);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        QLineEdit* edit = window->field(QString::fromLatin1(c.field));
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        device->clearTrace();
        elsewhere->setFocus();
        runFor(20);
        EXPECT_TRUE(writes().empty());

        QTest::keyClick(edit, Qt::Key_Return);
        const std::vector<Bytes> sent = writes();
        if (c.enterResends) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0][0], c.update);
            // The phase is where it was: the increment is 0.
            EXPECT_EQ(TOutputBlock::decode(sent[0].data() + 1).Phase[0], 0u);
            EXPECT_EQ(TOutputBlock::decode(sent[0].data() + 1).Phase[1], 0u);
        } else {
            EXPECT_TRUE(sent.empty());
        }
        runFor(20);

        // A change is sent when the field is left.
        edit->setFocus();
        device->clearTrace();
        edit->setText(QString::fromLatin1(c.changed));
        elsewhere->setFocus();
        const std::vector<Bytes> changed = writes();
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed[0][0], c.update);
        runFor(20);
    }
}

// The generation mode enables the AC and DC controls; while the test set
// follows the mains the AC frequency fields stay locked in "AC" and
// "AC+DC", and "DC" leaves them as its group does.
TEST_F(ManualOutputAtWork, GenerationModeEnablesItsControls)
{
    struct Case {
        int mode;
        bool sync;
        bool ac, dc, frequency;
    };
    const Case cases[] = {
        {ManualOutput::Ac, false, true, false, true},   {ManualOutput::Dc, false, false, true, false},
        {ManualOutput::AcDc, false, true, true, true},  {ManualOutput::Ac, true, true, false, false},
        {ManualOutput::Dc, true, false, true, false},   {ManualOutput::AcDc, true, true, true, false},
        {ManualOutput::Ac, true, true, false, false},
    };
    SimulatorConfig config;
    config.syncCapable = true;
    boot(config);
    auto enabled = [this](const char* name) { return window->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.sync ? " synchronised" : ""));
        if (bool(state.SyncActive) != c.sync) {
            send({c.sync ? cmdSyncOn : cmdSyncOff});
            runFor(50);
            ASSERT_EQ(bool(state.SyncActive), c.sync);
        }
        window->setGenerationMode(c.mode);
        EXPECT_EQ(enabled("GroupBoxUI"), c.ac);
        EXPECT_EQ(enabled("PanelPolz"), c.ac);
        EXPECT_EQ(enabled("PanelV"), c.ac);
        EXPECT_EQ(enabled("TrackBarVector"), c.ac);
        EXPECT_EQ(enabled("LabeledEditU"), c.ac);
        EXPECT_EQ(enabled("GroupBoxUp"), c.dc);
        EXPECT_EQ(enabled("GroupBoxIp"), c.dc);
        EXPECT_EQ(enabled("TrackBarI"), c.dc);
        EXPECT_EQ(enabled("LabeledEditUf"), c.frequency);
        EXPECT_EQ(enabled("LabeledEditIf"), c.frequency);
    }
}

} // namespace
