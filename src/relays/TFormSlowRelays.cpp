/*
 * Runs the delayed-relay test: a sequencer picks each step, a stepped ramp moves the output, and
 * the watched input's reaction becomes a grid cell. BitBtnStartClick fixes the levels in run_ and
 * starts the output; TimerEtapyTimer then carries out the actions that Sequence hands back, and
 * TimerTestTimer walks the ramp through RampRunner. OnDInChanged and CheckSurgeWindow record a
 * result in Measure and step the sequencer at once. These paths share Sequence.Stage, RampPosition
 * and run_, so the levels have to be fixed before a timer runs. The remaining code carries the
 * settings to and from the setup file and the grid into the protocol.
 */
#include "relays/TFormSlowRelays.h"

#include "app/InputEvents.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/FileSave.h"
#include "common/IniFile.h"
#include "common/OutputCodes.h"
#include "common/SetupFileFrame.h"
#include "device/CommandSender.h"
#include "device/DeviceState.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "relays/SimpleRelaySetupFile.h"
#include "relays/SlowRelayProtocol.h"
#include "relays/SlowRelaySetupFile.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ModuleTimer.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTableWidget>

#include <QListWidget>

TFormSlowRelays* FormSlowRelays = nullptr;

namespace {

RelayModuleDescription delayedRelayDescription()
{
    RelayModuleDescription d;
    d.className = "TFormSlowRelays";
    d.moduleNumber = 6;
    d.caption = "Замедленные реле";
    d.section = "SlowRelays";
    d.captionKey = "SlowRelaysWin";
    // Copied from caption, so caption has to be assigned first.
    d.savedModule = d.caption;
    d.table = &RelayFields::delayedRelayTable();
    d.stages = {QStringLiteral("Срабатывание"), QStringLiteral("Возврат"), QStringLiteral("Всплеск/провал")};
    d.controlChars = true;
    d.unitLabels = {{"LabeledEditNsr", "Label_VAHz1"},   {"LabeledEditNvz", "Label_VAHz2"},
                    {"LabeledEditNom", "Label_VAHz3"},   {"LabeledEditNstart", "Label_VAHz4"},
                    {"LabeledEditNstop", "Label_VAHz5"}, {"LabeledEditNshag", "Label_VAHz6"}};
    d.secondLabels = {{"LabeledEditTsr", "Label_s_Tsr"},     {"LabeledEditTvz", "Label_s_Tvz"},
                      {"LabeledEditPike", "Label_s_Tpike"},  {"LabeledEditTramp", "Label_s_Tramp"},
                      {"LabeledEditTshag1", "Label_s_dTsr"}, {"LabeledEditTshag2", "Label_s_dTvz"}};
    d.captions = {{"LabeledEditPauza", "Пауза, с"}};
    return d;
}

} // namespace

TFormSlowRelays::TFormSlowRelays(QWidget* parent) : TFormSlowRelays(systemClock(), parent) {}

// RampRunner is constructed before run_, which is declared after it, so putLevel may be stored
// here but must not be called until construction is over.
TFormSlowRelays::TFormSlowRelays(Clock& clock, QWidget* parent)
    : RelayModuleTemplate(delayedRelayDescription(), clock, parent),
      // While Tсбр returns the output between levels, every level and return
      // goes out as an absolute set.
      RampRunner(*this, {.putLevel = [this](double level) { putRampLevel(level); },
                         .setsWithDropBack = true})
{
    FormSlowRelays = this;
    Settings.resetDelayed(currentDeviceLimits());
    setCaption(QStringLiteral("LabeledEditUF"), ufCaption(false));
    showMaximaFields();
    // While the output returns to the start level between steps (Tсбр not
    // 0) every level goes out as an absolute set, so an unconfirmed one is
    // repeated as one too.
    using Kind = RelayUpdateSender::Kind;
    // With a drop-back time of 0.5 s an Update is repeated as a Set; with 0 it is repeated as an
    // Update. The other kinds are repeated unchanged.
    setResendRule([this](Kind last) { return last == Kind::Update && Settings.DropBackTime != 0.0 ? Kind::Set : last; });
    TimerEtapy->onTimer = [this] { TimerEtapyTimer(); };
    TimerTest->onTimer = [this] { TimerTestTimer(); };
    onStartClicked = [this] { BitBtnStartClick(); };
    FormCreate();
    ShowOutputState(0);
}

TFormSlowRelays::~TFormSlowRelays()
{
    // Cleared only while it still points here, so destroying an older window does not unregister a
    // newer one.
    if (FormSlowRelays == this)
        FormSlowRelays = nullptr;
}

// ---- protocol and window texts.

void TFormSlowRelays::CreateProtocol()
{
    // The time is taken once, when the writer starts.
    SlowRelayProtocolInput input = slowRelayProtocolInput(*this, QDateTime::currentDateTime());
    // Without the main window's frame no report is built and the editor keeps its text.
    if (RelayProtocol::takeMainWindowFrame(input))
        RelayProtocol::showInReport(buildSlowRelayProtocol(input, sharedTexts()));
}

void TFormSlowRelays::LoadLanguage(const IniFile& language)
{
    const QString own = QStringLiteral("SlowRelays");
    // The present title is passed as the default, so a language file without this key leaves it as
    // it is.
    setWindowTitle(language.ReadString(own, QStringLiteral("SlowRelaysWin"), windowTitle()));
    showStartCaption();
    LoadConfigurationTexts(language);
    LoadTestPageTexts(language);

    // The simple relay's third stage is another one: this window's comes
    // from its own section.
    loadStageItems(language, own, 2, 2);
    loadCaption(language, QStringLiteral("PowerRelay"), "Pause_s", "LabeledEditPauza");
    loadCaption(language, own, "Tpike", "LabeledEditPike");
    loadCaption(language, own, "Tramp", "LabeledEditTramp");

    // Last, so the grid's surge/dip title follows the Tв/п caption.
    TabSheetTestShow();
}

void TFormSlowRelays::CheckListBoxEtapClick()
{
    // Only the two ramp stages count towards the pause; the surge/dip stage is left out.
    // raisePause changes Settings directly, so the field has to be shown again afterwards.
    const bool ticked[2] = {stageTicked(0), stageTicked(1)};
    RelayFields::raisePause(Settings, currentKind(), relayKind(), ticked);
    showField(QStringLiteral("LabeledEditPauza"));
}

QStringList TFormSlowRelays::gridHeader(const QString& letter, const QString& unit) const
{
    const SharedTexts& t = sharedTexts();
    const QString percent = QStringLiteral(" (%)");
    const QString comma = QStringLiteral(", ");
    // The order is fixed by the code that fills the cells: column 0 the test number, 1 and 2 the
    // pick-up value and time, 3 and 4 the same for drop-out, 5 the surge/dip result.
    return {t.Sharp,
            letter + t.sr + comma + unit + percent,
            caption(QStringLiteral("LabeledEditTsr")) + comma + t.sec + percent,
            letter + t.vz + comma + unit + percent,
            caption(QStringLiteral("LabeledEditTvz")) + comma + t.sec + percent,
            caption(QStringLiteral("LabeledEditPike"))};
}

QString TFormSlowRelays::ufCaption(bool frequencyRelay) const
{
    const SharedTexts& t = sharedTexts();
    // A frequency relay has its frequency varied, so this field holds the nominal voltage; for the
    // other kinds it holds the nominal frequency.
    return (frequencyRelay ? t.U : t.f) + t.nom;
}

// ---- setup file.

void TFormSlowRelays::readSetup(const IniFile& ini)
{
    const SlowRelaySetup setup = readSlowRelaySetup(ini, Settings, watchedInput(), currentDeviceLimits());
    showSetupHeader(setup.header);
    Settings = setup.settings;
    takeLoadedSelections(setup.stages, setup.repetitions, setup.watchedInput, setup.currentKind, setup.relayKind);
}

void TFormSlowRelays::writeSetup(IniFile& ini) const
{
    // Gathered from the window as it stands, not from run_, so a file saved during a run holds the
    // present settings rather than those the run started with.
    SlowRelaySetup setup;
    setup.header = setupHeader();
    setup.settings = Settings;
    setup.watchedInput = watchedInput();
    for (int stage = 0; stage < 3; ++stage)
        setup.stages[stage] = stageTicked(stage);
    setup.currentKind = currentKind();
    setup.relayKind = relayKind();
    setup.repetitions = repetitions();
    writeSlowRelaySetup(ini, setup);
}

// ---- the run.

RelayLevels TFormSlowRelays::runLevels() const
{
    // Returned by value: once it is copied into run_, editing a field no longer affects the run.
    return relayLevels(Settings, currentKind(), relayKind(), deviceState());
}

std::array<bool, SlowRelaySequence::StageCount> TFormSlowRelays::tickedStages() const
{
    return {stageTicked(0), stageTicked(1), stageTicked(2)};
}

void TFormSlowRelays::BitBtnStartClick()
{
    // Both timers stop before anything else, so a step left over from an earlier run cannot fire
    // while this one is being set up or the output is being stopped.
    TimerTest->setEnabled(false);
    TimerEtapy->setEnabled(false);

    // False means that this click does not start a run, for instance because it stopped the
    // running output.
    if (!beginStart())
        return;
    run_ = runLevels();
    TimerEtapy->setInterval(RelayRamp::intervalMs(Settings.Pause));

    RampLevels = RelayRamp::levelCount(run_.start(), run_.end(), run_.step());
    RampPosition = 0;
    if (RampLevels > 0) {
        ProgressBarTest->setMaximum(RampLevels);
        SetProgressPosition(0);
    }
    // The && keeps the sequencer from starting when the ramp has no levels. Sequence.start may
    // also refuse the ticked stages or repetitions; both cases end in refuseStart.
    const bool canRun = RampLevels > 0 && Sequence.start(tickedStages(), repetitions());
    if (!canRun) {
        refuseStart();
        return;
    }
    // Drop-out begins from the end level, the other stages from the start level. With only the
    // drop-out stage ticked, Sequence.Stage is 1 and level 1 goes into the block. Sequence.start
    // has to choose the stage first, and the level has to be in place before StartOutput.
    SetOutputLevel(Sequence.Stage == 1 ? 1 : 0);

    StartOutput(run_.dc());
}

void TFormSlowRelays::TimerEtapyTimer()
{
    // Makes the timer one-shot. It also matters when OnDInChanged or CheckSurgeWindow calls this
    // method directly: a tick still pending is cancelled, so the sequence does not advance twice.
    TimerEtapy->setEnabled(false);
    using Op = SlowRelaySequence::Op;
    for (const SlowRelaySequence::Action& a : Sequence.step(run_.dwell(0), run_.dwell(1))) {
        switch (a.op) {
        case Op::SetOutputLevel:
            SetOutputLevel(a.arg);
            break;
        case Op::SendAmplitudeSet:
            SendAmplitudeSet();
            break;
        case Op::StageText:
            // A negative argument stands for the pause; otherwise it is the stage's index in the
            // list, whose text is already in the window's language.
            SetStageText(a.arg < 0 ? sharedTexts().Pause : CheckListBoxEtap->item(a.arg)->text());
            break;
        case Op::Progress:
            // The bar and the ramp position move together, so the next ramp tick counts on from
            // the place shown.
            RampPosition = a.arg;
            SetProgressPosition(a.arg);
            break;
        case Op::ClearDInTimes:
            RunInputs->clear();
            break;
        case Op::StartRamp:
            RampRunner.start(uint32_t(a.arg));
            break;
        case Op::SendSurgePulse:
            SendSurgePulse(run_.pulseSeconds());
            break;
        case Op::NewRow:
            // The argument is both the row and the text: test 3 writes "3" into row 3, row 0 being
            // the header.
            SetTestGridCell(0, a.arg, QString::number(a.arg));
            break;
        case Op::FinishTests:
            FinishTests();
            break;
        }
    }
}

void TFormSlowRelays::TimerTestTimer()
{
    const RelayRamp::Tick tick =
        Sequence.rampTick(RampPosition, RampLevels, TimerTest->enabled(), run_.start(), run_.end(), run_.step(),
                          run_.dwell(Sequence.Stage), run_.settings.DropBackTime);
    RampRunner.carryOut(tick);
    // Only a tick that put out a level moves the position. Other ticks leave it, so the next call
    // goes on from the same place in the ramp.
    if (tick.kind == RelayRamp::Tick::Level)
        RampPosition = tick.position;
}

void TFormSlowRelays::putRampLevel(double level)
{
    TOutputBlock ac;
    TDcBlock dc;
    run_.setRampLevel(level, ac, dc);
    putLevelBlock(ac, dc);
}

void TFormSlowRelays::putLevelBlock(const TOutputBlock& ac, const TDcBlock& dc)
{
    // The caller supplies both blocks, and the run's current kind decides which one is used.
    if (run_.dc())
        RunUpdate->setDcBlock(dc);
    else
        RunUpdate->setOutputBlock(ac);
}

void TFormSlowRelays::SetOutputLevel(int a)
{
    TOutputBlock ac;
    TDcBlock dc;
    run_.setStageLevel(a, ac, dc);
    putLevelBlock(ac, dc);
}

void TFormSlowRelays::OnOutputStarted(uint32_t deviceTick)
{
    // The sequencer judges the echo first, and RampRunner acts on its verdict.
    RampRunner.onEcho(Sequence.onOutputStarted(deviceTick));
}

void TFormSlowRelays::ShowOutputState(uint8_t running)
{
    if (!running) {
        RelayModuleTemplate::ShowOutputState(0);
        return;
    }
    // Shows the level in force from run_, not the fields, which may have been edited since the
    // start.
    showLiveValue(run_.r, run_.inForce());
}

void TFormSlowRelays::OnDInChanged(const TOutputSnapshot& snapshot)
{
    // A switching outside a measuring step, for example during a pause, is not a result.
    if (!Sequence.measuring())
        return;
    // The ramp stops before anything is recorded, so the level in force is still the one at which
    // the relay switched.
    const uint32_t tick = RampRunner.stopAtSwitching();
    const int s = Sequence.Stage;
    const int n = Sequence.TestNumber;
    if (s < 2) {
        Measure.recordSwitching(n, s, tick, Sequence.StepStartTick, run_, snapshot);
        // Stage 0 fills columns 2 and 1, stage 1 columns 4 and 3: time first, then value.
        SetTestGridCell(2 * s + 2, n, Measure.timeCell(n, s));
        SetTestGridCell(2 * s + 1, n, Measure.valueCell(n, s, run_.r));
    } else {
        Measure.recordSurge(n, true);
        SetTestGridCell(5, n, QStringLiteral("+"));
    }
    // Goes on at once instead of waiting for the timer. It comes last because the step may change
    // the stage and test number used above.
    TimerEtapyTimer();
}

void TFormSlowRelays::SendSurgePulse(double seconds)
{
    // Stamped before the sender is checked or used, so CheckSurgeWindow does not measure from an
    // earlier test's pulse.
    surgeSentMs_ = clock().tickCount();
    if (!RunSender)
        return;
    const std::array<uint8_t, 10> bytes = run_.surgePulse(seconds);
    if (RunSender->send(bytes.data(), bytes.size()) != FT_OK)
        showError(writeErrorText(cmdSurgePulse));
}

void TFormSlowRelays::CheckSurgeWindow(double outputTime)
{
    if (Sequence.Stage != 2 || Sequence.SubStep != 2 || !ownRunActive())
        return;
    const double window = run_.dwell(0);
    // OutputTime restarts when the test set reports the pulse; until that
    // report arrives it still counts from the pause's start level, which
    // stood at least as long as the window. The window therefore also runs
    // from the moment the pulse went out, so it never closes before the
    // relay had its time.
    const double sincePulse = double(uint32_t(clock().tickCount() - surgeSentMs_)) * 0.001;
    // With a window of 0.5 s, an output time of 3.0 s and a pulse sent 0.2 s ago, the window stays
    // open. Equality keeps it open too. The unsigned subtraction survives a wrap of the counter:
    // sent at 4294967000 and read at 204 gives 500 ms.
    if (!(outputTime > window) || !(sincePulse > window))
        return;
    Measure.recordSurge(Sequence.TestNumber, false);
    SetTestGridCell(5, Sequence.TestNumber, QStringLiteral("-"));
    SetProgressToMaximum();
    TimerEtapyTimer();
}

void TFormSlowRelays::FinishTests()
{
    finishTestRows(Sequence.TestNumber, Sequence.tests(), [this](int row) {
        // Row 0 is the header, so an averages row at 4 has three tests above it, hence row - 1.
        // Cells of unticked stages are not written.
        const SlowRelayMeasure::Averages a = Measure.averages(row - 1, run_);
        for (int s = 0; s < 2; ++s) {
            if (!Sequence.ticked(s))
                continue;
            SetTestGridCell(2 * s + 1, row, a.value[s]);
            SetTestGridCell(2 * s + 2, row, a.time[s]);
        }
        if (Sequence.ticked(2))
            SetTestGridCell(5, row, a.surgeReacted ? QStringLiteral("+") : QStringLiteral("-"));
    });
}

void TFormSlowRelays::OnMainsFrequency(uint32_t code, bool synchronised)
{
    // A run in progress follows the mains too: its next levels carry the
    // new frequency.
    if (const double hz = followMainsFrequency(code, synchronised); hz != 0.0) {
        // A result of 0.0 from followMainsFrequency means there is nothing to take over. Otherwise
        // both the run's settings and its frequencies in force are replaced, since run_ is a copy
        // that changes in Settings do not reach.
        for (int i = 0; i < 4; ++i)
            run_.settings.Freq[i] = hz;
        run_.FreqInForce[0] = run_.FreqInForce[1] = hz;
    }
}

void TFormSlowRelays::ClearResults()
{
    RelayModuleTemplate::ClearResults();
    // The measured values are held apart from the grid; left in place, they could enter the next
    // run's averages.
    Measure.clear();
}
