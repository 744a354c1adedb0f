// The results of a run stay in every relay window until the next Start: a
// setup file loaded or another kind chosen after the run changes the
// window's settings, while the grid and the protocol go on showing the
// results with the kinds and settings they were measured under. Each case
// runs the real window against the virtual test set on the virtual clock.

#include "RelayProtocolReadBack.h"
#include "RelayModuleScenario.h"

#include "relays/BiRelayProtocol.h"
#include "relays/HoldRelayProtocol.h"
#include "relays/PowerRelayProtocol.h"
#include "relays/SimpleRelayProtocol.h"
#include "relays/SlowRelayProtocol.h"
#include "relays/TimeRelayProtocol.h"

#include "support/TimeRelayFixtures.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <ostream>
#include <string>

namespace {

const QDateTime When(QDate(2026, 12, 13), QTime(10, 0, 0));

template <typename Input>
Input titled(Input in)
{
    in.appTitle = QStringLiteral("Kelvary");
    return in;
}

QByteArray simpleProtocol(RelayModuleTemplate& w)
{
    return buildSimpleRelayProtocol(titled(simpleRelayProtocolInput(static_cast<TFormSimpleRelays&>(w), When)),
                                    sharedTexts(), simpleRelayTexts());
}

QByteArray delayedProtocol(RelayModuleTemplate& w)
{
    return buildSlowRelayProtocol(titled(slowRelayProtocolInput(static_cast<TFormSlowRelays&>(w), When)),
                                  sharedTexts());
}

QByteArray timeProtocol(RelayModuleTemplate& w)
{
    return buildTimeRelayProtocol(titled(timeRelayProtocolInput(static_cast<TFormTimeRelay&>(w), When)),
                                  sharedTexts());
}

QByteArray holdProtocol(RelayModuleTemplate& w)
{
    return buildHoldRelayProtocol(titled(holdRelayProtocolInput(static_cast<TFormHoldRelay&>(w), When)),
                                  sharedTexts());
}

QByteArray powerProtocol(RelayModuleTemplate& w)
{
    return buildPowerRelayProtocol(titled(powerRelayProtocolInput(static_cast<TFormPowerRelay&>(w), When)),
                                   sharedTexts());
}

QByteArray biProtocol(RelayModuleTemplate& w)
{
    return buildBiRelayProtocol(titled(biRelayProtocolInput(static_cast<TFormBiRelay&>(w), When)), sharedTexts());
}

QList<QStringList> gridOf(const RelayModuleTemplate& w)
{
    QList<QStringList> rows;
    for (int row = 0; row < w.StringGridTests->rowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < w.StringGridTests->columnCount(); ++col) {
            const QTableWidgetItem* item = w.StringGridTests->item(row, col);
            cells << (item ? item->text() : QString());
        }
        rows << cells;
    }
    return rows;
}

// A value measured: a cell beside the row numbers of a result row.
bool holdsResults(const QList<QStringList>& grid)
{
    for (qsizetype row = 1; row < grid.size(); ++row)
        for (qsizetype col = 1; col < grid[row].size(); ++col)
            if (!grid[row][col].isEmpty())
                return true;
    return false;
}

} // namespace

class RelayResultsKept;

// One module's run, what the user does after it, and what the next Start
// shows of it.
struct KeptCase {
    const char* name;
    RelayModuleTemplate* (RelayResultsKept::*run)();
    QByteArray (*protocol)(RelayModuleTemplate&);
    // A setup file of another kind and other settings; without one, the
    // kinds (c, r) are chosen instead.
    const char* setupFile;
    int c, r;
    // A text the protocol shows only for what the user chose.
    const char* chosenText;
    // The grid's title of column 1 for what was chosen (null: the module's
    // titles do not depend on the kind).
    const char* chosenTitle;
};

void PrintTo(const KeptCase& k, std::ostream* os)
{
    *os << k.name;
}

class RelayResultsKept : public RelayModuleScenario, public ::testing::WithParamInterface<KeptCase> {
public:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        sharedTexts().resetToBuiltIn();
        simpleRelayTexts() = SimpleRelayTexts();
    }
    void TearDown() override
    {
        timeWindow.reset();
        holdWindow.reset();
        power.reset();
        biWindow.reset();
        QLocale::setDefault(QLocale::c());
        sharedTexts().resetToBuiltIn();
        simpleRelayTexts() = SimpleRelayTexts();
    }

    // An AC voltage relay, three repetitions of all four stages.
    RelayModuleTemplate* runSimple()
    {
        const RelayRunCase rc = acVoltageThreeRepetitions();
        boot(rc.relay);
        if (HasFatalFailure())
            return nullptr;
        configure(rc);
        window->BitBtnStartClick();
        runFor(rc.runMs);
        return window.get();
    }

    // A DC voltage relay picking up at 110 V after 0.3 s and dropping out
    // at 104 V after 0.2 s, stepped 100..120 V by 2 V, two tests.
    RelayModuleTemplate* runDelayed()
    {
        RelaySettings relay = relayOf(RelayKind::OverVoltageDc, 109.9, 104.1);
        relay.operateMs = 300;
        relay.resetMs = 200;
        boot(relay);
        if (HasFatalFailure())
            return nullptr;
        TFormSlowRelays& w = *delayed;
        w.setKinds(0, 0);
        w.ComboBoxRelayTypeSelect();
        w.ComboBoxACDCSelect();
        w.setWatchedInput(0);
        w.setRepetitions(2);
        w.setStageTicked(0, true);
        w.setStageTicked(1, true);
        w.setStageTicked(2, false);
        RelayModuleSettings& set = w.Settings;
        set.DcLevel[0][0] = 100;
        set.DcLevel[1][0] = 120;
        set.DcLevel[2][0] = 2;
        for (int s = 0; s < 2; ++s) {
            set.StepTime[0][0][s] = 0.5;
            set.TimeSetting[0][0][s] = 0.25;
        }
        set.DcSetting[0][0] = 108;
        set.DcSetting[1][0] = 105;
        set.Pause = 1.0;
        w.TabSheetTestShow();
        w.BitBtnStartClick();
        runFor(40000);
        return delayed.get();
    }

    // 0 V for 1 s, then 220 V for 4 s; contacts on inputs 1 and 2, input 1
    // named.
    RelayModuleTemplate* runTime()
    {
        bootTime(timeRelayAbove100V({closingContact(1, 0), closingContact(2, 1500)}));
        if (HasFatalFailure())
            return nullptr;
        TFormTimeRelay& w = *timeWindow;
        w.setKinds(1, 0);
        w.ComboBoxACDCSelect();
        w.ComboBoxRelayTypeSelect();
        w.NameDIn[0]->setText(QStringLiteral("KT1"));
        RelayModuleSettings& set = w.Settings;
        set.AcLevel[0][0] = 0;
        set.AcLevel[1][0] = 220;
        set.PhaseTime[0] = 1;
        set.PhaseTime[1] = 4;
        w.BitBtnStartClick();
        runFor(7000);
        return timeWindow.get();
    }

    // U / I with two hold windings, one test: pick-up at 110 V, release
    // below 60 V, the windings let go at 0.2 and 0.25 A.
    RelayModuleTemplate* runHold()
    {
        bootHold(voltageWorkRelay());
        if (HasFatalFailure())
            return nullptr;
        voltageWork(2, 1);
        TFormHoldRelay& w = *holdWindow;
        RelayModuleSettings& set = w.Settings;
        set.DcSetting[0][0] = 105;
        set.DcSetting[1][0] = 55;
        set.DcSetting[0][1] = 0.22;
        w.TabSheetTestShow();
        w.BitBtnStartClick();
        runFor(120000);
        return holdWindow.get();
    }

    // A relay that operates by itself at 4 V: only that step is ticked.
    RelayModuleTemplate* runPower()
    {
        PowerDirectionRelaySettings relay = zoneRelay();
        relay.selfOperationVoltage = 4.0;
        SimulatorConfig config;
        config.powerRelays = {relay};
        bootPower(config);
        if (HasFatalFailure())
            return nullptr;
        TFormPowerRelay& w = *power;
        w.setWatchedInput(0);
        PowerRelaySettings& s = w.Power;
        s.Unom = 100.0;
        s.Inom = 5.0;
        s.fnom = 50.0;
        s.Usr = 3.5;
        s.Isr = 0.175;
        s.Ssr = 17.5;
        s.Kvz = 0.9;
        s.Levels[0] = 2.0;
        s.Levels[1] = 0.1;
        s.Levels[2] = 6.0;
        s.Levels[3] = 0.3;
        w.setPauseInterval(500);
        for (int stage = 0; stage < 9; ++stage)
            w.setStageTicked(stage, stage == 0);
        w.BitBtnStartClick();
        runFor(20000);
        return power.get();
    }

    // A polarized DC latching relay, closing at 24 V and opening at 18 V,
    // ramped 10..30 V by 2 V, one test.
    RelayModuleTemplate* runBistable()
    {
        bootBistable(latchingRelay(true));
        if (HasFatalFailure())
            return nullptr;
        latchingSettings(0, true, 1);
        TFormBiRelay& w = *biWindow;
        RelayModuleSettings& set = w.Settings;
        set.DcSetting[0][0] = 23.5;
        set.DcSetting[1][0] = 18.5;
        w.BitBtnStartClick();
        runFor(20000);
        return biWindow.get();
    }
};

TEST_P(RelayResultsKept, UntilTheNextStart)
{
    const KeptCase& k = GetParam();
    RelayModuleTemplate* w = (this->*k.run)();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(int(state.GenerationState), genIdle);
    const QList<QStringList> measured = gridOf(*w);
    ASSERT_TRUE(holdsResults(measured));
    const QByteArray protocol = k.protocol(*w);
    const QString text = readBack(protocol).text;

    QTemporaryDir dir;
    if (k.setupFile) {
        const QString path = dir.filePath(QStringLiteral("next-relay.ini"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(k.setupFile);
        file.close();
        w->LoadSetupFileFrom(path);
    } else {
        w->setKinds(k.c, k.r);
        w->ComboBoxACDCSelect();
        w->ComboBoxRelayTypeSelect();
    }

    // The grid, its titles too, and the protocol as the run left them.
    EXPECT_EQ(gridOf(*w), measured);
    const QByteArray kept = k.protocol(*w);
    EXPECT_EQ(readBack(kept).text, text);
    EXPECT_EQ(kept, protocol);
    EXPECT_FALSE(text.contains(QString::fromUtf8(k.chosenText))) << text.toStdString();

    // The next Start clears them: the grid shows what was chosen, and so
    // does the protocol.
    w->BitBtnStartClick();
    EXPECT_EQ(w->StringGridTests->rowCount(), 2);
    for (int col = 1; col < w->StringGridTests->columnCount(); ++col)
        EXPECT_TRUE(w->StringGridTests->item(1, col)->text().isEmpty()) << col;
    if (k.chosenTitle)
        EXPECT_EQ(w->StringGridTests->item(0, 1)->text(), QString::fromUtf8(k.chosenTitle));
    const QString fresh = readBack(k.protocol(*w)).text;
    EXPECT_TRUE(fresh.contains(QString::fromUtf8(k.chosenText))) << fresh.toStdString();

    runFor(500);
    if (state.GenerationState != genIdle) {
        w->BitBtnStartClick();
        runFor(2000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryRelayModule, RelayResultsKept,
    ::testing::Values(
        KeptCase{"SimpleRelayDcCurrentFileLoaded", &RelayResultsKept::runSimple, simpleProtocol,
                 "[Parameters]\r\nType1=0\r\nType2=1\r\n[Ustavki]\r\nDC1=2.5\r\n", 0, 0, "Постоянный",
                 "Iср, А (%)"},
        KeptCase{"SimpleRelayFrequencyChosen", &RelayResultsKept::runSimple, simpleProtocol, nullptr, 1, 2, "Частоты",
                 "fср, Гц (%)"},
        KeptCase{"DelayedRelayFrequencyFileLoaded", &RelayResultsKept::runDelayed, delayedProtocol,
                 "[Parameters]\r\nType1=1\r\nType2=2\r\n", 0, 0, "Частоты", "fср, Гц (%)"},
        KeptCase{"DelayedRelayCurrentChosen", &RelayResultsKept::runDelayed, delayedProtocol, nullptr, 0, 1, "Тока",
                 "Iср, А (%)"},
        KeptCase{"TimeRelayDcCurrentFileLoaded", &RelayResultsKept::runTime, timeProtocol,
                 "[Parameters]\r\nType1=0\r\nType2=1\r\nT0=2\r\n[Discrete]\r\nCheckDIn2=0\r\n", 0, 0, "Постоянный",
                 nullptr},
        KeptCase{"HoldRelayCurrentWorkFileLoaded", &RelayResultsKept::runHold, holdProtocol,
                 "[Parameters]\r\nType=1\r\nDOutCount=1\r\n", 0, 0, "I / U", "Iср, А (%)"},
        KeptCase{"HoldRelayCurrentWorkChosen", &RelayResultsKept::runHold, holdProtocol, nullptr, 0, 1, "I / U",
                 "Iср, А (%)"},
        KeptCase{"PowerRelayFileLoaded", &RelayResultsKept::runPower, powerProtocol, "[Ustavki]\r\nUnom=220\r\n", 0,
                 0, "220,00", nullptr},
        KeptCase{"BistableRelayAcFileLoaded", &RelayResultsKept::runBistable, biProtocol,
                 "[Parameters]\r\nType1=1\r\n", 0, 0, "Переменный", nullptr},
        KeptCase{"BistableRelayAcChosen", &RelayResultsKept::runBistable, biProtocol, nullptr, 1, 0, "Переменный",
                 nullptr}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });
