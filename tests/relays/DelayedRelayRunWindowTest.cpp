// The delayed-relay window's run hooks on their own: the surge window, the
// mains frequency, a late echo and failed writes, against a recording link.

#include "app/InputEvents.h"
#include "app/SharedTexts.h"
#include "common/ByteOrder.h"
#include "common/OutputCodes.h"
#include "relays/TFormSlowRelays.h"
#include "device/DeviceState.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "platform/Sound.h"
#include "platform/VirtualClock.h"

#include "support/RecordingDialogs.h"
#include "support/RecordingSender.h"
#include "support/WidgetApp.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

#include "RelayWindowRig.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class DelayedRelayRun : public RelayWindowRig<TFormSlowRelays> {
protected:
    // A DC voltage run in its surge stage, the pulse about to go out.
    void inSurgeStage()
    {
        window->setKinds(0, 0);
        for (int s = 0; s < 3; ++s)
            window->setStageTicked(s, s == 2);
        window->Settings.DcLevel[0][0] = 100;
        window->Settings.DcLevel[1][0] = 120;
        window->Settings.DcLevel[2][0] = 2;
        window->Settings.StepTime[0][0][0] = 1.0;
        window->BitBtnStartClick();
        DeviceState& st = deviceState();
        ASSERT_EQ(int(st.ActiveTestMode), window->Tag);
        st.GenerationState = genDc; // the test set's state report
        link.sent.clear();
        window->TimerEtapyTimer(); // the pause is over: the pulse
        ASSERT_EQ(window->Sequence.Stage, 2);
        ASSERT_EQ(window->Sequence.SubStep, 2);
    }

};

// Until the test set reports the pulse, OutputTime still counts from the
// pause's level, which stood as long as the window: the window must not
// close then, only ∆Tср after the pulse went out.
TEST_F(DelayedRelayRun, TheSurgeWindowRunsFromThePulse)
{
    inSurgeStage();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].front(), cmdSurgePulse);
    EXPECT_EQ(getU32(link.sent[0].data() + 2), 500u);

    window->CheckSurgeWindow(1.02); // the pause's OutputTime, before the report
    EXPECT_TRUE(cell(5, 1).isEmpty());
    EXPECT_EQ(window->Sequence.SubStep, 2);

    clock.advanceMs(1000);
    window->CheckSurgeWindow(1.0); // exactly the window: not yet
    EXPECT_TRUE(cell(5, 1).isEmpty());
    clock.advanceMs(50);
    window->CheckSurgeWindow(1.05);
    EXPECT_EQ(cell(5, 1), QStringLiteral("-"));
    EXPECT_FALSE(window->Measure.SurgeReacted[0]);
    // The run's only row is done: the stop goes out.
    ASSERT_FALSE(link.sent.empty());
    EXPECT_EQ(link.sent.back(), (std::vector<uint8_t>{cmdStop}));
}

TEST_F(DelayedRelayRun, AReactionInTheWindowMarksPlus)
{
    inSurgeStage();
    ASSERT_FALSE(HasFatalFailure());
    timing.DInTick[0] = 1234;
    window->OnDInChanged(TOutputSnapshot());
    EXPECT_EQ(cell(5, 1), QStringLiteral("+"));
    EXPECT_TRUE(window->Measure.SurgeReacted[0]);
    EXPECT_TRUE(cell(1, 1).isEmpty());
    EXPECT_TRUE(cell(2, 1).isEmpty());
    // The window that closes later finds the stage over.
    clock.advanceMs(2000);
    window->CheckSurgeWindow(2.0);
    EXPECT_EQ(cell(5, 1), QStringLiteral("+"));
}

TEST_F(DelayedRelayRun, AFailedPulseWriteIsReportedAndTheWindowStillCloses)
{
    window->setKinds(0, 0);
    for (int s = 0; s < 3; ++s)
        window->setStageTicked(s, s == 2);
    window->Settings.DcLevel[1][0] = 120;
    window->Settings.DcLevel[2][0] = 2;
    window->BitBtnStartClick();
    deviceState().GenerationState = genDc;
    RecordingDialogs dialogs;
    link.failNext = 1;
    window->TimerEtapyTimer();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Error: FT_Write 0xFD"));
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Critical);
    clock.advanceMs(1100);
    window->CheckSurgeWindow(1.1);
    EXPECT_EQ(cell(5, 1), QStringLiteral("-"));
}

TEST_F(DelayedRelayRun, AFailedStartWriteGivesTheWindowBack)
{
    window->setKinds(0, 0);
    window->Settings.DcLevel[1][0] = 120;
    window->Settings.DcLevel[2][0] = 2;
    RecordingDialogs dialogs;
    link.failNext = 1;
    window->BitBtnStartClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Error: FT_Write 0x01/0x02"));
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    EXPECT_TRUE(window->PanelLeft->isEnabled());
}

TEST_F(DelayedRelayRun, StopDuringARunSendsTheStopAndAFailureEnablesTheButton)
{
    window->setKinds(0, 0);
    window->Settings.DcLevel[1][0] = 120;
    window->Settings.DcLevel[2][0] = 2;
    window->BitBtnStartClick();
    deviceState().GenerationState = genDc;
    link.sent.clear();
    window->BitBtnStartClick();
    EXPECT_EQ(link.sent, (std::vector<std::vector<uint8_t>>{{cmdStop}}));
    EXPECT_FALSE(window->BitBtnStart->isEnabled());

    RecordingDialogs dialogs;
    link.failNext = 1;
    window->BitBtnStartClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Error: FT_Write 0x08"));
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
}

TEST_F(DelayedRelayRun, AnEchoAfterTheLastRowBeeps)
{
    window->setKinds(0, 0);
    for (int s = 0; s < 3; ++s)
        window->setStageTicked(s, s == 0);
    window->Settings.DcLevel[1][0] = 120;
    window->Settings.DcLevel[2][0] = 2;
    window->BitBtnStartClick();
    deviceState().GenerationState = genDc;
    window->TimerEtapyTimer(); // the ramp
    window->OnDInChanged(TOutputSnapshot()); // measured: the row is done
    ASSERT_EQ(window->Sequence.SubStep, 3);
    SoundRecorder sound;
    window->OnOutputStarted(99);
    EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{100, 100}}));
}

// The mains frequency becomes every frequency slot; an AC voltage relay's
// frequency field is locked while the test set follows the mains, a
// frequency relay's ramp starts and ends at it.
TEST_F(DelayedRelayRun, MainsFrequencyFillsTheSlotsAndLocksTheAcFrequency)
{
    window->setKinds(1, 0);
    window->ComboBoxRelayTypeSelect();
    window->ComboBoxACDCSelect();
    const uint32_t code = frequencyCode(49.9, 1.0);
    window->OnMainsFrequency(code, true);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(window->Settings.Freq[i], 49.9, 1e-6);
    QLineEdit* uf = window->field(QStringLiteral("LabeledEditUF"));
    EXPECT_FALSE(uf->isEnabled());
    EXPECT_FALSE(window->Label_HzV->isEnabled());
    EXPECT_EQ(uf->text(), QStringLiteral("49.90").replace(QLatin1Char('.'), QLocale().decimalPoint()));
    window->OnMainsFrequency(0, false);
    EXPECT_TRUE(uf->isEnabled());

    window->setKinds(1, 2);
    window->ComboBoxRelayTypeSelect();
    window->OnMainsFrequency(frequencyCode(50.1, 1.0), true);
    const QString f = QStringLiteral("50.10").replace(QLatin1Char('.'), QLocale().decimalPoint());
    EXPECT_EQ(window->field(QStringLiteral("LabeledEditNstart"))->text(), f);
    EXPECT_EQ(window->field(QStringLiteral("LabeledEditNstop"))->text(), f);
    // A frequency relay's field is its test voltage: not locked.
    EXPECT_TRUE(uf->isEnabled());
}

} // namespace
