// The hold-relay window's measurement hooks against a recording link: a
// switching of the watched input during a ramp fills its row and ends the
// ramp, one at any other moment changes nothing, and the last test row
// stops the output and writes the averages.

#include "app/SharedTexts.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "device/Protocol.h"
#include "relays/TFormHoldRelay.h"

#include <QLocale>
#include <QProgressBar>
#include <QTableWidget>

#include "RelayWindowRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

QString dec(const char* text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

class HoldRelayResultsWindow : public RelayWindowRig<TFormHoldRelay> {
protected:
    HoldRelayResultsWindow()
    {
        RelayModuleSettings& s = window->Settings;
        s.DcSetting[0][0] = 110;
        s.DcSetting[0][1] = 0.4;
        s.TimeSetting[0][0][0] = 0.05;
        s.TimeSetting[0][1][0] = 0.3;
        window->setWatchedInput(2);
        // The run's state at a ramp that is waiting for the contact.
        window->TimerTest->setEnabled(true);
        window->ProgressBarTest->setRange(0, 40);
        window->ProgressBarTest->setValue(3);
    }

    // The output in force as the test set reports it with an input event.
    static TOutputSnapshot output(double volts, double amperes)
    {
        const DeviceState& st = deviceState();
        TOutputSnapshot s;
        s.Dc.Word[0] = dcWord(volts, st.PeakValue[0], st.AmplitudeCoef[0]);
        s.Dc.Word[1] = dcWord(amperes, st.PeakValue[1], st.AmplitudeCoef[1]);
        return s;
    }

    void switchingAt(uint32_t tick, const TOutputSnapshot& snapshot)
    {
        timing.DInTick[2] = tick;
        window->OnDInChanged(snapshot);
    }

    void inRamp(int stage, int testNumber)
    {
        window->Run.Stage = stage;
        window->Run.SubStep = 1;
        window->Run.TestNumber = testNumber;
        window->Run.StepStartTick = 10000;
    }
};

TEST_F(HoldRelayResultsWindow, APickUpFillsItsRowAndEndsTheRamp)
{
    inRamp(1, 1);
    window->Run.Level[0] = 112;
    switchingAt(10534, output(112, 0));
    EXPECT_FALSE(window->TimerTest->enabled());
    EXPECT_EQ(window->ProgressBarTest->value(), 40);
    EXPECT_DOUBLE_EQ(window->Results.WorkValue[0][0], 112);
    EXPECT_DOUBLE_EQ(window->Results.WorkTime[0][0], 0.0534);
    EXPECT_EQ(cell(1, 1).left(7), dec("112.00 "));
    EXPECT_EQ(cell(2, 1), dec("0.0534 (6.80)"));
}

TEST_F(HoldRelayResultsWindow, AHoldUnderIUFillsTheColumnsOfItsWinding)
{
    window->setKinds(0, 1);
    // The run has added the columns of two hold windings.
    window->StringGridTests->setColumnCount(9);
    inRamp(5, 1);
    window->Run.HoldWindingIndex = 1;
    window->Run.Level[0] = 110;
    switchingAt(10500, output(110, 0));
    EXPECT_DOUBLE_EQ(window->Results.HoldValue[0][1], 110);
    EXPECT_EQ(cell(7, 1), dec("110.00"));
    EXPECT_EQ(cell(8, 1), dec("0.0500"));
    EXPECT_TRUE(cell(1, 1).isEmpty());
}

TEST_F(HoldRelayResultsWindow, ASwitchingOutsideATickedRampChangesNothing)
{
    struct Case {
        const char* what;
        int stage;
        int subStep;
        bool ticked;
    };
    for (const Case& c : {Case{"nominal stage", 4, 1, true}, Case{"setting the level", 1, 0, true},
                          Case{"stage unticked", 1, 1, false}}) {
        SCOPED_TRACE(c.what);
        window->setStageTicked(0, c.ticked);
        inRamp(c.stage, 1);
        window->Run.SubStep = c.subStep;
        window->Run.Level[0] = 112;
        switchingAt(10534, output(112, 0));
        EXPECT_TRUE(window->TimerTest->enabled());
        EXPECT_EQ(window->ProgressBarTest->value(), 3);
        EXPECT_EQ(window->Results.WorkValue[0][0], 0.0);
        EXPECT_TRUE(cell(1, 1).isEmpty());
    }
}

TEST_F(HoldRelayResultsWindow, TheLastOfSeveralRowsStopsTheOutputAndWritesTheAverages)
{
    window->setRepetitions(3);
    for (int i = 0; i < 3; ++i) {
        window->Results.WorkValue[i][0] = 100 + 10 * i;
        window->Results.WorkValueDeviation[i][0] = 1 + i;
        window->Results.WorkTime[i][0] = 0.1 * (i + 1);
        window->Results.WorkTimeDeviation[i][0] = 100 + 200 * i;
    }
    window->Run.TestNumber = 2;
    window->FinishTests();
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(cell(0, 3).isEmpty());

    window->Run.TestNumber = 3;
    window->FinishTests();
    EXPECT_EQ(link.sent, (std::vector<std::vector<uint8_t>>{{cmdStop}}));
    EXPECT_EQ(window->StringGridTests->rowCount(), 5);
    EXPECT_EQ(cell(0, 4), sharedTexts().AverageValue);
    // The mean of the rows' deviations, also where the mean value reads as
    // its setting.
    EXPECT_EQ(cell(1, 4), dec("110.00 (2.00)"));
    EXPECT_EQ(cell(2, 4), dec("0.2000 (300.00)"));
}

TEST_F(HoldRelayResultsWindow, ASingleRowStopsTheOutputWithoutAverages)
{
    window->setRepetitions(1);
    window->Run.TestNumber = 1;
    window->FinishTests();
    EXPECT_EQ(link.sent, (std::vector<std::vector<uint8_t>>{{cmdStop}}));
    EXPECT_TRUE(cell(0, 2).isEmpty());
    EXPECT_LE(window->StringGridTests->rowCount(), 2);
}

} // namespace
