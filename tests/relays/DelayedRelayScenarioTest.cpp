// Whole delayed-relay runs: the real window against the virtual test set on
// the virtual clock, asserting what goes to the test set and what the grid
// and the boxes show.

#include "RelayGolden.h"
#include "RelayScenario.h"

#include "common/ByteOrder.h"
#include "common/OutputCodes.h"
#include "platform/Sound.h"
#include "relays/SlowRelayProtocol.h"

#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

QString dec(const char* text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// The ramp and settings of one delayed-relay run.
struct DelayedRun {
    int c, r;                 // 0 DC, 1 AC; 0 voltage, 1 current, 2 frequency
    double start, end, step;  // the tested quantity
    double dwell[2];          // ∆Tср, ∆Tвз
    double setting[2];        // Xср, Xвз
    double time[2];           // Tср, Tвз
    double pulse = 0.05;      // Tв/п
    double dropBack = 0.0;    // Tсбр
    double pause = 1.0;
    int tests = 1;
    std::array<bool, 3> stages{true, true, false};
    double testVoltage = 57.7; // a frequency relay's U channel
};

class DelayedRelayScenario : public RelayScenario {
protected:
    void bootWith(const RelaySettings& relay)
    {
        boot(relay);
        ASSERT_FALSE(HasFatalFailure());
        device->clearTrace();
    }

    void configure(const DelayedRun& run)
    {
        TFormSlowRelays& w = *delayed;
        w.setKinds(run.c, run.r);
        w.ComboBoxRelayTypeSelect();
        w.ComboBoxACDCSelect();
        w.setWatchedInput(0); // the relay's contact is wired to input 1
        w.setRepetitions(run.tests);
        for (int s = 0; s < 3; ++s)
            w.setStageTicked(s, run.stages[size_t(s)]);
        RelayModuleSettings& set = w.Settings;
        const int c = w.currentKind();
        const int r = run.r;
        if (r == 2) {
            set.Freq[0] = run.start;
            set.Freq[2] = run.end;
            set.Freq[4] = run.step;
            set.AcLevel[0][0] = run.testVoltage;
        } else {
            double(&level)[3][2] = c == 0 ? set.DcLevel : set.AcLevel;
            level[0][r] = run.start;
            level[1][r] = run.end;
            level[2][r] = run.step;
        }
        for (int s = 0; s < 2; ++s) {
            set.StepTime[c][r][s] = run.dwell[s];
            set.setting(c, r, s) = run.setting[s];
            set.TimeSetting[c][r][s] = run.time[s];
        }
        set.PulseTime[c][r] = run.pulse;
        set.DropBackTime = run.dropBack;
        set.Pause = run.pause;
        w.TabSheetTestShow();
    }

    QString gridCell(int col, int row) const
    {
        QTableWidgetItem* item = delayed->StringGridTests->item(row, col);
        return item ? item->text() : QString();
    }

    // The levels the run sent with code, read back as the window's kind
    // codes them.
    std::vector<double> levelsSent(uint8_t code) const
    {
        std::vector<double> out;
        const RelayLevels& run = delayed->run();
        const auto trace = device->trace();
        for (const auto& cmd : trace.commandsWithCode(code)) {
            const uint8_t* p = cmd.bytes().data() + 1;
            double v = 0.0;
            if (code == cmdUpdateDc)
                v = dcValue(getU16(p + 2 * run.r), run.peak[run.r], run.amplitudeCoef[run.r]);
            else if (run.frequency())
                v = frequencyValue(getU32(p + 16), run.timeFactor);
            else
                v = amplitudeValue(getU32(p + 4 * run.r), run.fullScale[run.r], run.settings.Ratio[run.r],
                                   run.amplitudeCoef[run.r]);
            // To a tenth of the unit: the codes' resolution is far finer.
            out.push_back(std::round(v * 10.0) / 10.0);
        }
        return out;
    }

    std::vector<uint8_t> runCodes() const
    {
        std::vector<uint8_t> out;
        const auto trace = device->trace();
        for (const auto& cmd : trace.commands())
            if (cmd.code() != cmdKeepAlive && cmd.code() != cmdPoll && cmd.code() != cmdUpdateHeader)
                out.push_back(cmd.code());
        return out;
    }
};

RelaySettings delayedRelay(RelayKind kind, double pickUp, double dropOut, double operateMs, double resetMs)
{
    RelaySettings relay = RelayScenario::relayOf(kind, pickUp, dropOut);
    relay.operateMs = operateMs;
    relay.resetMs = resetMs;
    return relay;
}

// A DC voltage relay that picks up at 110 V after 0.3 s and drops out at
// 104 V after 0.2 s (its thresholds a hair inside those levels, so the
// output's code resolution cannot move the switching by a step), ramped
// 100 -> 120 V in 2 V steps of 0.5 s, three tests.
TEST_F(DelayedRelayScenario, DcVoltageRelayThreeTestsWithAverages)
{
    bootWith(delayedRelay(RelayKind::OverVoltageDc, 109.9, 104.1, 300, 200));
    ASSERT_FALSE(HasFatalFailure());
    DelayedRun run{0, 0, 100, 120, 2, {0.5, 0.5}, {108, 105}, {0.25, 0.25}};
    run.tests = 3;
    configure(run);

    delayed->BitBtnStartClick();
    runFor(40000);

    EXPECT_TRUE(hosts.boxes.empty()) << hosts.boxes.front().toStdString();
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(delayed->BitBtnStart->text(), sharedTexts().Start);
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(gridCell(0, row), QString::number(row));
        // The levels in force; the deviations from the output read back.
        EXPECT_EQ(gridCell(1, row), dec("110.00 (1.85)"));
        EXPECT_EQ(gridCell(2, row), dec("0.3000 (20.00)"));
        EXPECT_EQ(gridCell(3, row), dec("104.00 (-0.96)"));
        EXPECT_EQ(gridCell(4, row), dec("0.2000 (-20.00)"));
        EXPECT_TRUE(gridCell(5, row).isEmpty());
    }
    EXPECT_EQ(gridCell(0, 4), sharedTexts().AverageValue);
    EXPECT_EQ(gridCell(1, 4), dec("110.00 (1.85)"));
    EXPECT_EQ(gridCell(2, 4), dec("0.3000 (20.00)"));
    EXPECT_EQ(gridCell(3, 4), dec("104.00 (-0.96)"));
    EXPECT_EQ(gridCell(4, 4), dec("0.2000 (-20.00)"));
    EXPECT_EQ(delayed->StringGridTests->rowCount(), 5);

    // Each row: the pause's start level, the pick-up ramp up to 110 V, the
    // drop-out's pause at the end level and its ramp down to 104 V; the
    // start command carries the first start level.
    const std::vector<double> row = {100, 100, 102, 104, 106, 108, 110, 120, 120, 118, 116, 114, 112, 110, 108, 106, 104};
    std::vector<double> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), row.begin(), row.end());
    expected.erase(expected.begin()); // the first pause level goes out with the start
    EXPECT_EQ(levelsSent(cmdUpdateDc), expected);
    const auto codes = runCodes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), cmdStartDc);
    EXPECT_EQ(codes.back(), cmdStop);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), cmdStop), 1);

    // The protocol of this run, with the date, the title and the locale
    // fixed so that the document is the same on every machine.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    SlowRelayProtocolInput protocol =
        slowRelayProtocolInput(*delayed, QDateTime(QDate(2026, 12, 12), QTime(18, 30, 0)));
    protocol.appTitle = QStringLiteral("Kelvary");
    // The grid's widths follow the screen's fonts; the golden must not.
    protocol.columnWidths = {40, 80, 80, 80, 80, 80};
    const QByteArray rtf = buildSlowRelayProtocol(protocol, sharedTexts());
    QLocale::setDefault(QLocale::c());
    expectGolden(rtf, "slow-relay-dc-run.golden.rtf");
}

struct KindRun {
    const char* name;
    RelaySettings relay;
    DelayedRun run;
    const char* pickUp;
    const char* dropOut;
};

void PrintTo(const KindRun& k, std::ostream* os)
{
    *os << k.name;
}

class DelayedRelayKinds : public DelayedRelayScenario, public ::testing::WithParamInterface<KindRun> {};

TEST_P(DelayedRelayKinds, MeasureLevelAndTimeToTheTick)
{
    const KindRun& k = GetParam();
    bootWith(k.relay);
    ASSERT_FALSE(HasFatalFailure());
    configure(k.run);

    delayed->BitBtnStartClick();
    runFor(30000);

    EXPECT_TRUE(hosts.boxes.empty()) << hosts.boxes.front().toStdString();
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(gridCell(1, 1), dec(k.pickUp));
    EXPECT_EQ(gridCell(2, 1), dec("0.3000"));
    EXPECT_EQ(gridCell(3, 1), dec(k.dropOut));
    EXPECT_EQ(gridCell(4, 1), dec("0.2000"));
    // One test: no averages row.
    EXPECT_EQ(delayed->StringGridTests->rowCount(), 2);
    const auto codes = runCodes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), cmdStartAc);
    // Plain ramps go out as updates, pauses as sets.
    EXPECT_GT(std::count(codes.begin(), codes.end(), cmdUpdateAc), 0);
    EXPECT_GT(std::count(codes.begin(), codes.end(), cmdSetAc), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Once, DelayedRelayKinds,
    ::testing::Values(KindRun{"Frequency",
                              [] {
                                  // Its test voltage of 57.7 V is above its minimum.
                                  RelaySettings relay = delayedRelay(RelayKind::OverFrequency, 50.99, 50.61, 300, 200);
                                  relay.minVoltage = 20;
                                  return relay;
                              }(),
                              DelayedRun{1, 2, 50, 52, 0.2, {0.5, 0.5}, {51, 50.6}, {0.3, 0.2}}, "51.00", "50.60"},
                      KindRun{"AcCurrent", delayedRelay(RelayKind::OverCurrent, 1.99, 1.51, 300, 200),
                              DelayedRun{1, 1, 1, 3, 0.25, {0.5, 0.5}, {2, 1.5}, {0.3, 0.2}}, "2.000", "1.500"}),
    [](const auto& info) { return std::string(info.param.name); });

// A threshold beyond the ramp: every level is held for its dwell, then the
// run stops and the user learns that the relay did not operate.
TEST_F(DelayedRelayScenario, ThresholdBeyondTheRampEndsNotOperated)
{
    bootWith(delayedRelay(RelayKind::OverVoltageDc, 150, 140, 300, 200));
    ASSERT_FALSE(HasFatalFailure());
    configure(DelayedRun{0, 0, 100, 120, 2, {0.5, 0.5}, {110, 104}, {0.3, 0.2}});

    delayed->BitBtnStartClick();
    runFor(15000);

    EXPECT_EQ(hosts.boxes, (std::vector<QString>{QStringLiteral("Реле не сработало.")}));
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(delayed->BitBtnStart->text(), sharedTexts().Start);
    EXPECT_TRUE(gridCell(1, 1).isEmpty());
    EXPECT_TRUE(gridCell(3, 1).isEmpty());
    EXPECT_EQ(runCodes().back(), cmdStop);
}

// The levels of a stepped ramp: m = round(|end - start| / step + 1), the
// last clamped to the end; with Tсбр each level is followed by a return to
// the start level, everything sent as absolute sets.
struct RampCase {
    const char* name;
    int c;
    double start, end, step, dropBack;
    std::vector<double> levels; // after the start command
    uint8_t levelCode;          // the only level code sent
};

void PrintTo(const RampCase& rc, std::ostream* os)
{
    *os << rc.name;
}

class DelayedRelayRamps : public DelayedRelayScenario, public ::testing::WithParamInterface<RampCase> {};

TEST_P(DelayedRelayRamps, SendTheirLevelsThenEndNotOperated)
{
    const RampCase& rc = GetParam();
    // A relay that never operates on these levels.
    bootWith(delayedRelay(rc.c == 0 ? RelayKind::OverVoltageDc : RelayKind::OverVoltage, 200, 190, 300, 200));
    ASSERT_FALSE(HasFatalFailure());
    DelayedRun run{rc.c, 0, rc.start, rc.end, rc.step, {0.5, 0.5}, {0, 0}, {0, 0}};
    run.stages = {true, false, false};
    run.dropBack = rc.dropBack;
    configure(run);

    delayed->BitBtnStartClick();
    runFor(15000);

    EXPECT_EQ(levelsSent(rc.levelCode), rc.levels);
    const auto codes = runCodes();
    const std::vector<uint8_t> expectedCodes = [&] {
        std::vector<uint8_t> out{rc.c == 0 ? cmdStartDc : cmdStartAc};
        out.insert(out.end(), rc.levels.size(), rc.levelCode);
        out.push_back(cmdStop);
        return out;
    }();
    EXPECT_EQ(codes, expectedCodes);
    EXPECT_EQ(hosts.boxes, (std::vector<QString>{QStringLiteral("Реле не сработало.")}));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DelayedRelayRamps,
    ::testing::Values(
        // The start command holds the first pause's level; the first tick
        // after the state report begins the ramp. The end level 20 of the
        // first ramp never goes out.
        RampCase{"Up10To20Step3", 0, 10, 20, 3, 0.0, {10, 13, 16, 19}, cmdUpdateDc},
        RampCase{"Down20To10Step4", 0, 20, 10, 4, 0.0, {20, 16, 12, 10}, cmdUpdateDc},
        RampCase{"PlainAcUpdates", 1, 10, 20, 3, 0.0, {10, 13, 16, 19}, cmdUpdateAc},
        RampCase{"DropBackDc", 0, 10, 20, 3, 0.2, {10, 10, 13, 10, 16, 10, 19}, cmdUpdateDc},
        RampCase{"DropBackAc", 1, 10, 20, 3, 0.2, {10, 10, 13, 10, 16, 10, 19}, cmdSetAc}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing to run: the grid is emptied, Beep(100, 100), nothing is sent.
TEST_F(DelayedRelayScenario, NothingToRunBeepsAndSendsNothing)
{
    bootWith(delayedRelay(RelayKind::OverVoltageDc, 110, 104, 300, 200));
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* name;
        double step;
        std::array<bool, 3> stages;
    };
    for (const Case& k : {Case{"NoStage", 2, {false, false, false}}, Case{"ZeroStep", 0, {true, true, true}},
                          Case{"NoRange", 2, {true, false, false}}}) {
        SCOPED_TRACE(k.name);
        DelayedRun run{0, 0, 100, std::string(k.name) == "NoRange" ? 100.0 : 120.0, k.step, {0.5, 0.5}, {0, 0},
                       {0, 0}};
        run.stages = k.stages;
        configure(run);
        delayed->SetTestGridCell(1, 1, QStringLiteral("old"));
        delayed->SetTestGridCell(1, 3, QStringLiteral("old"));
        SoundRecorder sound;
        delayed->BitBtnStartClick();
        runFor(500);
        EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{100, 100}}));
        EXPECT_TRUE(runCodes().empty());
        EXPECT_EQ(delayed->StringGridTests->rowCount(), 2);
        EXPECT_TRUE(gridCell(1, 1).isEmpty());
        EXPECT_TRUE(delayed->BitBtnStart->isEnabled());
        EXPECT_TRUE(delayed->PanelLeft->isEnabled());
    }
}

// The surge/dip stage: one pulse from the start level to the end level;
// a relay that needs 0.3 s reacts to a pulse of 0.5 s ("+"), not to one of
// 0.1 s ("-", once the window ∆Tср has passed).
struct SurgeCase {
    const char* name;
    double seconds;
    uint32_t ticks;
    const char* mark;
};

void PrintTo(const SurgeCase& sc, std::ostream* os)
{
    *os << sc.name;
}

class DelayedRelaySurge : public DelayedRelayScenario, public ::testing::WithParamInterface<SurgeCase> {};

TEST_P(DelayedRelaySurge, MarksTheReaction)
{
    const SurgeCase& sc = GetParam();
    bootWith(delayedRelay(RelayKind::OverVoltageDc, 109.9, 104.1, 300, 200));
    ASSERT_FALSE(HasFatalFailure());
    DelayedRun run{0, 0, 100, 120, 2, {1.0, 0.5}, {110, 104}, {0.3, 0.2}};
    run.stages = {false, false, true};
    run.pulse = sc.seconds;
    configure(run);

    delayed->BitBtnStartClick();
    runFor(6000);

    EXPECT_TRUE(hosts.boxes.empty()) << hosts.boxes.front().toStdString();
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(gridCell(5, 1), QString::fromLatin1(sc.mark));
    EXPECT_TRUE(gridCell(1, 1).isEmpty());
    EXPECT_TRUE(gridCell(2, 1).isEmpty());
    const auto trace = device->trace();
    const auto pulses = trace.commandsWithCode(cmdSurgePulse);
    ASSERT_EQ(pulses.size(), 1u);
    const std::vector<uint8_t>& b = pulses[0].bytes();
    ASSERT_EQ(b.size(), 10u);
    EXPECT_EQ(b[1], 0x40);
    EXPECT_EQ(getU32(b.data() + 2), sc.ticks);
    const RelayLevels& levels = delayed->run();
    EXPECT_EQ(getU32(b.data() + 6), uint32_t(dcWord(120, levels.peak[0], levels.amplitudeCoef[0])));
}

INSTANTIATE_TEST_SUITE_P(Pulses, DelayedRelaySurge,
                         ::testing::Values(SurgeCase{"Reacts500ms", 0.5, 5000, "+"},
                                           SurgeCase{"Ignores100ms", 0.1, 1000, "-"},
                                           SurgeCase{"Ignores50ms", 0.05, 500, "-"},
                                           SurgeCase{"Reacts1500ms", 1.5, 15000, "+"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Where the run below confirms its 110 V step, counted from its start.
constexpr uint32_t StepTickWithoutOffset = 35000;

// The test set's tick counter wraps between the confirmed 110 V step and the
// switching 0.3 s later: the time is still the short one.
TEST_F(DelayedRelayScenario, ATickWrapBetweenStepAndSwitchingKeepsTheTime)
{
    SimulatorConfig config;
    config.relays = {delayedRelay(RelayKind::OverVoltageDc, 109.9, 104.1, 300, 200)};
    // The 110 V step is confirmed about 3.5 s after the start: the counter
    // wraps half-way through the relay's 0.3 s.
    config.tickOffset = uint32_t(0) - StepTickWithoutOffset - 1500;
    boot(config);
    ASSERT_FALSE(HasFatalFailure());
    DelayedRun run{0, 0, 100, 120, 2, {0.5, 0.5}, {110, 104}, {0.3, 0.2}};
    run.stages = {true, false, false};
    configure(run);

    delayed->BitBtnStartClick();
    runFor(8000);

    const uint32_t step = delayed->Sequence.StepStartTick;
    const uint32_t contact = dinRun.Timing.DInTick[0];
    EXPECT_GT(step, contact); // the counter wrapped in between
    EXPECT_EQ(gridCell(1, 1), dec("110.00"));
    EXPECT_EQ(gridCell(2, 1), dec("0.3000"));
}

} // namespace

namespace {

// The live value shows the level in force as each step is confirmed, the
// progress bar counts the ramp's levels, and the stop shows zero.
TEST_F(DelayedRelayScenario, LiveValueFollowsTheConfirmedSteps)
{
    bootWith(delayedRelay(RelayKind::OverVoltageDc, 109.9, 104.1, 300, 200));
    ASSERT_FALSE(HasFatalFailure());
    DelayedRun run{0, 0, 100, 120, 2, {0.5, 0.5}, {110, 104}, {0.3, 0.2}};
    run.stages = {true, false, false};
    configure(run);
    QLineEdit* live = delayed->field(QStringLiteral("LabeledEditUreal"));

    delayed->BitBtnStartClick();
    for (int ms = 0; !delayed->TimerTest->enabled(); ++ms) {
        ASSERT_LT(ms, 5000);
        runFor(1);
    }
    EXPECT_EQ(delayed->BitBtnStart->text(), sharedTexts().Stop);
    EXPECT_EQ(delayed->ProgressBarTest->maximum(), 11);
    runFor(100);
    EXPECT_EQ(live->text(), dec("100.00"));
    EXPECT_EQ(delayed->ProgressBarTest->value(), 1);
    runFor(1000);
    EXPECT_EQ(live->text(), dec("104.00"));
    EXPECT_EQ(delayed->ProgressBarTest->value(), 3);
    runFor(5000);
    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_EQ(live->text(), dec("0.00"));
    EXPECT_EQ(gridCell(1, 1), dec("110.00"));
    EXPECT_EQ(delayed->BitBtnStart->text(), sharedTexts().Start);
}

} // namespace

namespace {

// A frequency relay whose test voltage is below its minimum cannot measure:
// the ramp runs out and the relay did not operate.
TEST_F(DelayedRelayScenario, FrequencyRelayBelowItsMinimumVoltageDoesNotOperate)
{
    RelaySettings relay = delayedRelay(RelayKind::OverFrequency, 50.99, 50.61, 300, 200);
    relay.minVoltage = 20;
    bootWith(relay);
    ASSERT_FALSE(HasFatalFailure());
    DelayedRun run{1, 2, 50, 52, 0.2, {0.5, 0.5}, {51, 50.6}, {0.3, 0.2}};
    run.testVoltage = 10;
    configure(run);

    delayed->BitBtnStartClick();
    runFor(10000);

    EXPECT_EQ(hosts.boxes, (std::vector<QString>{QStringLiteral("Реле не сработало.")}));
    EXPECT_TRUE(gridCell(1, 1).isEmpty());
    EXPECT_EQ(int(state.GenerationState), genIdle);
}

} // namespace
