// The complex-mode window against the virtual test set on the virtual
// clock: the program's upload, its run cut by a relay on a watched input or
// by "Стоп", the result rebuilt from the recorded changes, and the refusals.

#include "ComplexSetups.h"
#include "SampledRunRig.h"

#include "common/ByteOrder.h"
#include "common/OutputCodes.h"
#include "device/Protocol.h"

#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

double round4(double t)
{
    return double(roundHalfAway(t * 10000.0)) / 10000.0;
}

class ComplexRun : public SampledRunRig<ComplexWindow> {
protected:
    // An over-voltage relay on input 2: 80 V rms held for 1.5 s.
    static SimulatorConfig relayOnInput2()
    {
        SimulatorConfig config;
        RelaySettings relay;
        relay.input = 2;
        relay.pickUp = 80.0;
        relay.dropOut = 75.0;
        relay.operateMs = 1500.0;
        config.relays.push_back(relay);
        return config;
    }
    // An AC level of 1 s, a 100 V harmonic waveform of 2 s that DIn2 ends,
    // a DC ramp of 5 s.
    void buildProgram()
    {
        const QDir folder(dir.path());
        window->AddModeFromFile(writeSetup(folder, QStringLiteral("level.ini"), manualAcSetup()));
        window->AddModeFromFile(writeSetup(folder, QStringLiteral("wave.ini"), harmonicSetup(100.0, 2.0)));
        window->subModeAnswer = [](int) { return std::optional<int>(4); };
        window->AddModeFromFile(writeSetup(folder, QStringLiteral("ramp.ini"), dcRampSetup(10.0, 2.0)));
        ASSERT_EQ(window->Regimes.Count(), 3);
        window->StringGridModesSetEditText(3, 1, QStringLiteral("1"));
        window->StringGridModesSetEditText(3, 1, QStringLiteral("1"));
        window->Regimes.RegimeAt(1)->SetStopInput(1, true);
    }
    bool ended() const { return state.ActiveTestMode == 14 && window->BitBtnStart->text() == sharedTexts().Start; }
    // Points of regime i's voltage preview before t seconds of it.
    size_t pointsOf(int i, double t) const { return window->Regimes.RegimeAt(i)->PreviewU->lowerBound(round4(t)); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ComplexRun, ARelayOnAWatchedInputCutsRegimeTwoAndRegimeThreeFollowsFromThere)
{
    boot(relayOnInput2());
    buildProgram();
    upload();
    EXPECT_EQ(state.GenerationState, 7);
    EXPECT_EQ(state.ActiveTestMode, 14);
    EXPECT_EQ(device->loadedRegimeCount(), 3u);
    EXPECT_NEAR(window->TestTime, 8.0, 0.001);
    EXPECT_EQ(window->ProgressBarTest->maximum(), int(window->TestTime * 1000));
    const auto loads = device->trace().commandsWithCode(cmdLoadProgram);
    ASSERT_EQ(loads.size(), 1u);
    // The regimes in order, each with its ticks and stop mask.
    const std::vector<uint8_t>& program = loads[0].bytes();
    EXPECT_EQ(program[1], regimeAc);
    EXPECT_EQ(getU32(program.data() + 2), 10000u);
    EXPECT_EQ(program[6], 0x00);
    EXPECT_EQ(program[7 + 24], regimeSampled);
    EXPECT_EQ(getU32(program.data() + 8 + 24), 20000u);
    EXPECT_EQ(program[12 + 24], 0x02);

    play();
    EXPECT_EQ(state.ActiveTestMode, 15);
    ASSERT_TRUE(runUntil([&] { return ended(); }, 12000)) << device->trace().dump();
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    EXPECT_EQ(window->BitBtnLoad->text(), sharedTexts().Cancel);

    // The relay operated about 1.5 s into the waveform (its rms window on top).
    ASSERT_FALSE(window->recorded.empty());
    const DIn_Time operated = window->recorded.front();
    EXPECT_EQ(operated.Index, 1);
    EXPECT_GT(operated.Time, 2.5);
    EXPECT_LT(operated.Time, 2.55);
    // The test set ran the ramp in full after it.
    EXPECT_NEAR(run->GenerationTime, operated.Time + 5.0, 0.0002);
    EXPECT_TRUE(window->DInEvents.empty());

    const EnvelopeCurve* result = window->ChartU->curve(1);
    const size_t first = pointsOf(0, 1.0);
    const size_t second = pointsOf(1, operated.Time - 1.0);
    EXPECT_EQ(result->pointCount(), first + second + pointsOf(2, run->GenerationTime - operated.Time));
    EXPECT_LT(result->pointCount(), window->ChartU->curve(0)->pointCount());
    // Regime 3 is drawn from the moment regime 2 was cut.
    const CurveSource& ramp = *window->Regimes.RegimeAt(2)->PreviewU;
    EXPECT_NEAR(result->source()->key(first + second), operated.Time + window->Tick + ramp.key(0), 1e-9);
    EXPECT_LT(result->source()->key(first + second - 1), operated.Time + window->Tick);
    EXPECT_DOUBLE_EQ(result->source()->value(first + second), window->Regimes.RegimeAt(2)->PreviewU->value(0));
    EXPECT_TRUE(result->visible());
    EXPECT_FALSE(window->ChartU->curve(0)->visible());
    EXPECT_TRUE(window->RadioShowResult->isChecked());
    EXPECT_EQ(window->shownItem(), 1);
}

TEST_F(ComplexRun, StopInRegimeTwoCutsItAtTheRunTimeAndUnloads)
{
    boot();
    buildProgram();
    upload();
    play();
    runFor(1800);
    window->BitBtnStartClick();
    ASSERT_TRUE(runUntil([&] { return idle(); }, 500));
    const double played = run->GenerationTime;
    EXPECT_GT(played, 1.79);
    EXPECT_LT(played, 1.9);
    const EnvelopeCurve* result = window->ChartU->curve(1);
    // Regime 1 in full, regime 2 up to the run time, regime 3 nothing.
    EXPECT_EQ(result->pointCount(), pointsOf(0, 1.0) + pointsOf(1, played - 1.0));
    EXPECT_LT(result->source()->key(result->pointCount() - 1), played + window->Tick);
    EXPECT_EQ(window->BitBtnLoad->text(), sharedTexts().UpLoad);
    EXPECT_FALSE(window->BitBtnStart->isEnabled());
    EXPECT_TRUE(window->PanelLeft->isEnabled());
    EXPECT_EQ(state.ActiveTestMode, 0);
    EXPECT_TRUE(window->FormCloseQuery());
}

TEST_F(ComplexRun, TheSecondRunOfTheSameProgramForgetsTheFirstRunsChanges)
{
    boot(relayOnInput2());
    buildProgram();
    upload();
    play();
    ASSERT_TRUE(runUntil([&] { return ended(); }, 12000));
    const size_t cutShort = window->ChartU->curve(1)->pointCount();

    // Without the relay the waveform plays its 2 s in full.
    device->setRelays({});
    window->recorded.clear();
    device->clearTrace();
    play();
    ASSERT_TRUE(runUntil([&] { return ended(); }, 12000));
    EXPECT_TRUE(device->trace().commandsWithCode(cmdLoadProgram).empty());
    EXPECT_NEAR(run->GenerationTime, 8.0, 0.0002);
    const size_t full = window->ChartU->curve(1)->pointCount();
    EXPECT_GT(full, cutShort);
    EXPECT_EQ(full, pointsOf(0, 1.0) + pointsOf(1, 2.0) + pointsOf(2, 5.0));
}

TEST_F(ComplexRun, AnEmptyOrOversizedProgramIsNotSent)
{
    boot();
    window->BitBtnLoadClick();
    EXPECT_TRUE(device->trace().hostBytes().empty());
    EXPECT_TRUE(window->BitBtnLoad->isEnabled());
    EXPECT_TRUE(window->PanelLeft->isEnabled());

    // More than the test set holds: said before anything goes out.
    auto huge = std::make_unique<TRegime>(*window);
    huge->Type = regimeSampled;
    huge->DurationTicks = uint32_t(ProgramMemoryBytes / 4);
    huge->Payload.assign(size_t(ProgramMemoryBytes), 0);
    window->Regimes.Add(std::move(huge));
    window->BitBtnLoadClick();
    EXPECT_TRUE(device->trace().hostBytes().empty());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].objectName, "ProgramTooLargeBox");
    EXPECT_TRUE(window->BitBtnLoad->isEnabled());
    EXPECT_EQ(state.ActiveTestMode, 0);
}

TEST_F(ComplexRun, AFailedStartWriteShowsItsBoxAndGivesTheButtonBack)
{
    boot();
    buildProgram();
    upload();
    device->failNextWriteOf(cmdStartProgram);
    window->BitBtnStartClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Error: FT_Write 0xF3");
    EXPECT_TRUE(window->BitBtnStart->isEnabled());
    // Nothing plays: Start starts it again.
    EXPECT_EQ(state.ActiveTestMode, 14);
    play();
    EXPECT_EQ(device->trace().commandsWithCode(cmdStartProgram).size(), 1u);
}
