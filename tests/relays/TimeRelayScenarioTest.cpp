// Whole time-relay runs: the real window against the virtual test set on
// the virtual clock, a time relay on its inputs, asserting what goes to the
// test set and what the grid and the confirmed transitions show.

#include "RelayModuleScenario.h"
#include "support/TimeRelayFixtures.h"

#include "common/ByteOrder.h"
#include "common/Numbers.h"
#include "common/OutputCodes.h"
#include "relays/TFormTimeRelay.h"

#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

QString seconds(double s)
{
    return FormatFixed(s, 8, 4);
}

const QString On = QStringLiteral("+");
const QString Off = QStringLiteral("—");

} // namespace

class TimeRelayScenario : public RelayModuleScenario {
protected:
    void bootWith(std::vector<TimeRelayContact> contacts)
    {
        bootTime(timeRelayAbove100V(std::move(contacts)));
        ASSERT_FALSE(HasFatalFailure());
        device->clearTrace();
    }

    // An AC voltage run: startV for t0 s, then endV for t1 s.
    void configure(double startV, double endV, double t0, double t1, double td = 0.05)
    {
        TFormTimeRelay& w = *timeWindow;
        w.setKinds(1, 0);
        w.ComboBoxACDCSelect();
        w.ComboBoxRelayTypeSelect();
        RelayModuleSettings& set = w.Settings;
        set.Ratio[0] = 1.0;
        set.AcLevel[0][0] = startV;
        set.AcLevel[1][0] = endV;
        set.Freq[0] = set.Freq[1] = 50.0;
        set.PhaseTime[0] = t0;
        set.PhaseTime[1] = t1;
        set.Debounce = td;
    }

    QString gridCell(int col, int row) const
    {
        QTableWidgetItem* item = timeWindow->StringGridTests->item(row, col);
        return item ? item->text() : QString();
    }
    int rows() const { return timeWindow->StringGridTests->rowCount(); }
    QStringList gridRow(int row) const
    {
        QStringList out;
        for (int col = 0; col < 8; ++col)
            out << gridCell(col, row);
        return out;
    }

    // The run's commands, without the link's own traffic.
    std::vector<uint8_t> runCodes() const
    {
        std::vector<uint8_t> out;
        const auto trace = device->trace();
        for (const auto& cmd : trace.commands())
            if (cmd.code() != cmdKeepAlive && cmd.code() != cmdPoll && cmd.code() != cmdSetDOutProgram)
                out.push_back(cmd.code());
        return out;
    }

    // The device time (s) of the end level's confirmation.
    double echoSeconds() const
    {
        const auto echoes = device->trace().messagesOfType(msgAcUpdated);
        EXPECT_EQ(echoes.size(), 1u);
        return echoes.empty() ? -1.0 : ticksToSeconds(getU32(echoes[0].bytes.data() + 1), state.TimeFactor);
    }

};

// 0 V for 1 s, then 220 V for 4 s: the instantaneous contact on input 1 is
// confirmed in a row of its own; the delayed contact on input 2, which
// bounces three times in 6 ms, in one later row with the time of its last
// bounce. A contact on input 6 is not this module's.
TEST_F(TimeRelayScenario, DelayedContactWithBouncesIsOneRowAtItsLastChange)
{
    bootWith({closingContact(1, 0), closingContact(2, 1500, 3, 6), closingContact(6, 200)});
    ASSERT_FALSE(HasFatalFailure());
    configure(0, 220, 1, 4);

    timeWindow->BitBtnStartClick();
    runFor(7000);

    EXPECT_TRUE(hosts.boxes.empty());
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(timeWindow->BitBtnStart->text(), sharedTexts().Start);

    // The bytes: the start with 0 V, the end level as an update, the stop.
    EXPECT_EQ(runCodes(), (std::vector<uint8_t>{cmdStartAc, cmdUpdateHeader, cmdUpdateAc, cmdStop}));
    const auto start = device->trace().commandsWithCode(cmdStartAc);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(getU32(start[0].bytes().data() + 1), 0u);
    EXPECT_EQ(getU32(start[0].bytes().data() + 17), frequencyCode(50.0, state.TimeFactor));
    const auto end = device->trace().commandsWithCode(cmdUpdateAc);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(getU32(end[0].bytes().data() + 1),
              amplitudeCode(220.0, state.FullScale[0], 1.0, state.AmplitudeCoef[0]));

    const double e = echoSeconds();
    ASSERT_GT(e, 0.99);
    EXPECT_EQ(rows(), 3); // the header, two confirmations; the waiting row is gone
    EXPECT_EQ(gridRow(1), (QStringList{On, seconds(e), Off, "", Off, "", Off, ""}));
    EXPECT_EQ(gridRow(2), (QStringList{On, "", On, seconds(e + 1.506), Off, "", Off, ""}));

    const DInResultLists& r = timeWindow->DInResults;
    ASSERT_EQ(r[0].size(), 1u);
    EXPECT_TRUE(r[0][0].State);
    EXPECT_NEAR(r[0][0].Time, e, 1e-9);
    ASSERT_EQ(r[1].size(), 1u);
    EXPECT_TRUE(r[1][0].State);
    EXPECT_NEAR(r[1][0].Time, e + 1.506, 1e-9);
    EXPECT_TRUE(r[2].empty());
    EXPECT_TRUE(r[3].empty());
    EXPECT_EQ(timeWindow->ProgressBarTest->maximum(), 5000);
    EXPECT_FALSE(timeWindow->TimerDIn->enabled());
}

// Two inputs that change on one tick are confirmed in one row.
TEST_F(TimeRelayScenario, InputsConfirmedTogetherShareARow)
{
    bootWith({closingContact(1, 100), closingContact(3, 100)});
    ASSERT_FALSE(HasFatalFailure());
    configure(0, 220, 0.5, 1);
    timeWindow->BitBtnStartClick();
    runFor(3000);
    const double t = echoSeconds() + 0.1;
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(gridRow(1), (QStringList{On, seconds(t), Off, "", On, seconds(t), Off, ""}));
}

// A 30 ms pulse, shorter than the debounce time, is one confirmation of the
// state it ended in, with the time of its end.
TEST_F(TimeRelayScenario, PulseShorterThanTheDebounceIsOneRowInItsUnchangedState)
{
    bootWith({closingContact(1, 500, 0, 0, 30)});
    ASSERT_FALSE(HasFatalFailure());
    configure(0, 220, 0.5, 2);
    timeWindow->BitBtnStartClick();
    runFor(4000);
    const double t = echoSeconds() + 0.53;
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(gridRow(1), (QStringList{Off, seconds(t), Off, "", Off, "", Off, ""}));
    ASSERT_EQ(timeWindow->DInResults[0].size(), 1u);
    EXPECT_FALSE(timeWindow->DInResults[0][0].State);
}

// A change that is confirmed after the end of the run removed the waiting
// row gets a row of its own: the header and earlier results stay.
TEST_F(TimeRelayScenario, ConfirmationAfterTheEndIsARowOfItsOwn)
{
    bootWith({closingContact(1, 480)});
    ASSERT_FALSE(HasFatalFailure());
    configure(0, 220, 0.5, 0.5);
    const QStringList header = gridRow(0);
    timeWindow->BitBtnStartClick();
    runFor(3000);
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(gridRow(0), header);
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(gridCell(1, 1), seconds(echoSeconds() + 0.48));
    EXPECT_EQ(timeWindow->DInResults[0].size(), 1u);
}

// An input timed against a reference input in the discrete setup: the
// reference's first change re-times the shared input time, but the time
// relay records the input's own device time.
TEST_F(TimeRelayScenario, ReferenceInputDoesNotRetimeTheResults)
{
    discreteSetup_.update([](TDiscreteConfig& c) {
        c.DInEnabled[0] = c.DInEnabled[1] = true;
        c.DInReference[1] = 0; // input 2 against input 1
    });
    bootWith({closingContact(2, 100), closingContact(1, 110)});
    ASSERT_FALSE(HasFatalFailure());
    configure(0, 220, 0.5, 1);
    timeWindow->BitBtnStartClick();
    runFor(3000);
    const double e = echoSeconds();
    ASSERT_EQ(timeWindow->DInResults[1].size(), 1u);
    EXPECT_NEAR(timeWindow->DInResults[1][0].Time, e + 0.1, 1e-9);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(gridRow(1), (QStringList{On, "", On, seconds(e + 0.1), Off, "", Off, ""}));
    EXPECT_EQ(gridRow(2), (QStringList{On, seconds(e + 0.11), On, "", Off, "", Off, ""}));
}

// The module's output program comes back from the test set as output
// states on their ticks: output 1 toggles at Tср and back at Tср + Tвз.
TEST_F(TimeRelayScenario, ProgrammedOutputEdgesComeBackAsOutputStates)
{
    bootWith({});
    ASSERT_FALSE(HasFatalFailure());
    configure(0, 220, 1, 1.5);
    RelayModuleSettings& set = timeWindow->Settings;
    set.OutputDelay[0] = 0.5;
    set.OutputLength[0] = 1.0;
    set.OutputEdge1[0] = set.OutputEdge2[0] = true;
    device->clearTrace();

    timeWindow->BitBtnStartClick();
    runFor(1000);
    // Start sends the module's own program before the output starts.
    const auto trace = device->trace();
    std::vector<uint8_t> codes;
    for (const auto& cmd : trace.commands())
        if (cmd.code() == cmdSetDOutProgram || cmd.code() == cmdStartAc)
            codes.push_back(cmd.code());
    EXPECT_EQ(codes, (std::vector<uint8_t>{cmdSetDOutProgram, cmdStartAc}));
    const TDOutProgram sent = device->dOutProgram();
    EXPECT_EQ(sent.Edge1Mask, 0x01);
    EXPECT_EQ(sent.Edge2Mask, 0x01);
    EXPECT_EQ(sent.Edge1Ticks[0], uint32_t(std::trunc(0.5 / state.TimeFactor * 10000)));
    EXPECT_EQ(sent.Edge2Ticks[0], uint32_t(std::trunc(1.5 / state.TimeFactor * 10000)));
    EXPECT_TRUE(state.DOutState[0]);
    runFor(2500);
    const auto states = device->trace().messagesOfType(msgDOutState);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].bytes, (std::vector<uint8_t>{msgDOutState, 0x01}));
    EXPECT_EQ(states[0].tick, 5000u);
    EXPECT_EQ(states[1].bytes, (std::vector<uint8_t>{msgDOutState, 0x00}));
    EXPECT_EQ(states[1].tick, 15000u);
    EXPECT_FALSE(state.DOutState[0]);
}

// Stopped with the button in the start phase: the stop goes out, no end
// level; the rows confirmed so far stay, with the waiting row.
TEST_F(TimeRelayScenario, StopDuringTheStartPhaseKeepsTheRows)
{
    bootWith({closingContact(1, 0)});
    ASSERT_FALSE(HasFatalFailure());
    configure(220, 220, 2, 2);
    timeWindow->BitBtnStartClick();
    runFor(500);
    timeWindow->BitBtnStartClick();
    runFor(500);
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(runCodes(), (std::vector<uint8_t>{cmdStartAc, cmdStop}));
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(gridCell(0, 1), On);
    EXPECT_EQ(gridRow(2), QStringList(8, QString()));
    EXPECT_TRUE(timeWindow->BitBtnStart->isEnabled());
    EXPECT_TRUE(timeWindow->PanelLeft->isEnabled());
}

// Both phases 0 s (the values before any was entered): each lasts 10 ms,
// the progress bar's maximum is 0.
TEST_F(TimeRelayScenario, ZeroPhasesLastTenMilliseconds)
{
    bootWith({});
    ASSERT_FALSE(HasFatalFailure());
    configure(0, 220, 0, 0);
    timeWindow->BitBtnStartClick();
    EXPECT_EQ(timeWindow->TimerT1->interval(), 10u);
    EXPECT_EQ(timeWindow->TimerT2->interval(), 10u);
    EXPECT_EQ(timeWindow->ProgressBarTest->maximum(), 0);
    runFor(300);
    EXPECT_EQ(runCodes(), (std::vector<uint8_t>{cmdStartAc, cmdUpdateHeader, cmdUpdateAc, cmdStop}));
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(rows(), 1);
}
