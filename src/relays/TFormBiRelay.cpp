/*
 * Runs the test of a two-coil latching relay from its window. The start button freezes the levels
 * in run_ and starts Sequence; from then on the stage timer asks Sequence for a list of actions,
 * which TimerEtapyTimer carries out in order. During a ramp the test timer and the test set's
 * echoes go through Sequence to RampRunner, which puts levels out through putRampLevel. A contact
 * change stops the ramp, is recorded in Measure and moves the sequence on at once. Settings may
 * change in the window meanwhile, but the run works from run_, so code that acts during a run
 * should read that.
 */
#include "relays/TFormBiRelay.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "device/CommandSender.h"
#include "device/DInTiming.h"
#include "device/DeviceState.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "platform/Clock.h"
#include "platform/ModuleTimer.h"
#include "relays/BiRelayModuleSettings.h"
#include "relays/BiRelayProtocol.h"
#include "relays/BiRelaySetupFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>

// Set by the constructor and cleared by the destructor; it points to the window constructed last
// and does not own it.
TFormBiRelay* FormBiRelay = nullptr;

namespace {

// Tells the shared template how this window differs from its sisters. The five grid columns are
// the test number and then a voltage and a time for each of the two coils, which gridHeader and
// the result cells rely on.
RelayModuleDescription biRelayDescription()
{
    RelayModuleDescription d;
    d.className = "TFormBiRelay";
    d.moduleNumber = 9;
    d.caption = "Двухпозиционные реле";
    d.section = "BistableRelay";
    d.captionKey = "BistableRelayWin";
    d.savedModule = d.caption;
    d.table = &RelayFields::biRelayTable();
    // A voltage relay only: no choice of relay kind, and no stages to tick.
    d.relayKinds.items = {};
    d.gridColumns = 5;
    d.controlChars = true;
    d.unitLabels = {{"LabeledEditUsr", "Label_VAHz1"},   {"LabeledEditUvz", "Label_VAHz2"},
                    {"LabeledEditUnom", "Label_VAHz3"},  {"LabeledEditUstart", "Label_VAHz4"},
                    {"LabeledEditUstop", "Label_VAHz5"}, {"LabeledEditUshag", "Label_VAHz6"}};
    d.secondLabels = {{"LabeledEditTsr", "Label_s_Tsr"},
                      {"LabeledEditTvz", "Label_s_Tvz"},
                      {"LabeledEditTshag1", "Label_s_dTsr"},
                      {"LabeledEditTshag2", "Label_s_dTvz"}};
    d.ufField = "LabeledEditFnom";
    d.captions = {{"LabeledEditPauza", "Пауза, с"}};
    return d;
}

} // namespace

TFormBiRelay::TFormBiRelay(QWidget* parent) : TFormBiRelay(systemClock(), parent) {}

// The callback given to RampRunner stores just this. run_ is declared after RampRunner and is
// constructed later, so the callback must not be used until construction is over.
TFormBiRelay::TFormBiRelay(Clock& clock, QWidget* parent)
    : RelayModuleTemplate(biRelayDescription(), clock, parent),
      RampRunner(*this, {.putLevel = [this](double level) { putRampLevel(level); }})
{
    FormBiRelay = this;
    // The order below matters: settings need the device limits, and CheckBoxPolar has to exist
    // before ComboBoxACDCSelect touches it. Virtual calls made here reach this class's versions,
    // not those of a class derived from it.
    Settings.resetBistable(currentDeviceLimits());
    buildBistablePage();
    showMaximaFields();
    TimerEtapy->onTimer = [this] { TimerEtapyTimer(); };
    TimerTest->onTimer = [this] { TimerTestTimer(); };
    onStartClicked = [this] { BitBtnStartClick(); };
    FormCreate();
    ComboBoxACDCSelect();
    ShowOutputState(0);
}

TFormBiRelay::~TFormBiRelay()
{
    // If another window has been constructed since, the pointer belongs to that one and stays.
    if (FormBiRelay == this)
        FormBiRelay = nullptr;
}

// ---- window.

void TFormBiRelay::buildBistablePage()
{
    auto* connection = TabSheetConfig->findChild<QGroupBox*>(QStringLiteral("GroupBoxConnection"));
    CheckBoxPolar = new QCheckBox(QStringLiteral("Поляризованное"), connection);
    CheckBoxPolar->setObjectName(QStringLiteral("CheckBoxPolar"));
    // Disabled until ComboBoxACDCSelect has looked at the kind of current.
    CheckBoxPolar->setEnabled(false);
    // rowCount() is the first row after those in use, so the mark lands below the template's own
    // fields.
    ConnectionGrid->addWidget(CheckBoxPolar, ConnectionGrid->rowCount(), 1);
}

bool TFormBiRelay::polarized() const
{
    return CheckBoxPolar->isChecked();
}

void TFormBiRelay::setPolarized(bool on)
{
    CheckBoxPolar->setChecked(on);
}

QString TFormBiRelay::ufCaption(bool) const
{
    const SharedTexts& t = sharedTexts();
    return t.f + t.nom;
}

// The order is tied to the cell numbers used for results: coil p has its voltage in column 2p + 1
// and its time in 2p + 2.
QStringList TFormBiRelay::gridHeader(const QString&, const QString&) const
{
    const SharedTexts& t = sharedTexts();
    const QString percent = QStringLiteral(" (%)");
    const QString comma = QStringLiteral(", ");
    return {t.Sharp, t.U + t.sr + comma + t.V + percent, t.T + t.sr + comma + t.sec + percent,
            t.U + t.vz + comma + t.V + percent, t.T + t.vz + comma + t.sec + percent};
}

void TFormBiRelay::TabSheetTestShow()
{
    // The template fills the page first; the captions set afterwards replace its general ones with
    // those of a voltage relay.
    RelayModuleTemplate::TabSheetTestShow();
    const SharedTexts& t = sharedTexts();
    setCaption(QStringLiteral("LabeledEditUsr"), t.U + t.sr);
    setCaption(QStringLiteral("LabeledEditUvz"), t.U + t.vz);
    setCaption(QStringLiteral("LabeledEditUnom"), t.U + t.nom);
    setCaption(QStringLiteral("LabeledEditFnom"), t.f + t.nom);
    setCaption(QStringLiteral("LabeledEditUstart"), t.U + t.ini);
    setCaption(QStringLiteral("LabeledEditUstop"), t.U + t.fin);
    // The delta sign is fixed; no language file changes it.
    setCaption(QStringLiteral("LabeledEditUshag"), t.DeltaSign + t.U);
}

void TFormBiRelay::ComboBoxACDCSelect()
{
    // The polarity is a DC relay's: in AC the mark stays as it is and has
    // no effect.
    CheckBoxPolar->setEnabled(currentKind() == 0);
    RelayModuleTemplate::ComboBoxACDCSelect();
}

// Limits are applied to the stored settings first and the fields are redrawn from them afterwards.
// The levels in run_ are not recalculated, so a run in progress keeps the scales it started with.
void TFormBiRelay::ApplyDeviceLimits()
{
    Settings.applyBistableLimits(currentDeviceLimits(), currentKind());
    showMaximaFields();
    TabSheetTestShow();
}

void TFormBiRelay::OnMainsFrequency(uint32_t code, bool synchronised)
{
    // A run in progress follows the mains too: its next levels carry the
    // new frequency.
    if (const double hz = followMainsFrequency(code, synchronised); hz != 0.0)
        BiRelayModuleSettings(run_.settings).frequency() = hz;
}

// The present text is handed over as the default for each key read here. TabSheetTestShow comes
// last, because its captions are composed from the shared texts and must replace what the loading
// put on the same fields.
void TFormBiRelay::LoadLanguage(const IniFile& language)
{
    const QString own = QStringLiteral("BistableRelay");
    setWindowTitle(language.ReadString(own, QStringLiteral("BistableRelayWin"), windowTitle()));
    showStartCaption();
    LoadConfigurationTexts(language);
    CheckBoxPolar->setText(language.ReadString(own, QStringLiteral("Polarized"), CheckBoxPolar->text()));
    Closure = language.ReadString(own, QStringLiteral("Closure"), Closure);
    Release = language.ReadString(own, QStringLiteral("Release"), Release);
    LoadTestPageTexts(language);
    loadCaption(language, QStringLiteral("PowerRelay"), "Pause_s", "LabeledEditPauza");
    TabSheetTestShow();
}

// ---- setup file.

void TFormBiRelay::readSetup(const IniFile& ini)
{
    // The present settings go in as the base for what the file does not hold.
    const BiRelaySetup setup = readBiRelaySetup(ini, Settings, watchedInput(), currentDeviceLimits());
    showSetupHeader(setup.header);
    Settings = setup.settings;
    setPolarized(setup.polarized);
    // Settings and polarity are already in place here, so whatever the selections refresh shows
    // the loaded values. The empty stage list and relay kind 0 stand for choices this window does
    // not offer.
    takeLoadedSelections({}, setup.repetitions, setup.watchedInput, setup.currentKind, 0);
}

void TFormBiRelay::writeSetup(IniFile& ini) const
{
    BiRelaySetup setup;
    setup.header = setupHeader();
    setup.settings = Settings;
    setup.currentKind = currentKind();
    setup.watchedInput = watchedInput();
    setup.repetitions = repetitions();
    setup.polarized = polarized();
    writeBiRelaySetup(ini, setup);
}

// ---- the protocol.

void TFormBiRelay::CreateProtocol()
{
    // The time is taken once, when the writer starts.
    BiRelayProtocolInput input = biRelayProtocolInput(*this, QDateTime::currentDateTime());
    // Without the main window's frame nothing is built or shown.
    if (RelayProtocol::takeMainWindowFrame(input))
        RelayProtocol::showInReport(buildBiRelayProtocol(input, sharedTexts()));
}

// ---- the run.

BiRelayLevels TFormBiRelay::runLevels() const
{
    return biRelayLevels(Settings, currentKind(), polarized(), deviceState());
}

// Prepares a run and starts the output. Both timers are stopped before anything else, so a tick
// left from an earlier run cannot step the new one. If beginStart refuses, run_ and Sequence keep
// their earlier contents.
void TFormBiRelay::BitBtnStartClick()
{
    TimerTest->setEnabled(false);
    TimerEtapy->setEnabled(false);
    if (!beginStart())
        return;
    SetProgressPosition(0);
    // The levels are taken once here. ZeroOutput below reads run_ to choose between the AC and DC
    // block, so it cannot be moved above this line.
    run_ = runLevels();
    Sequence.start(repetitions());
    TimerEtapy->setInterval(RelayRamp::intervalMs(Settings.Pause));
    // A ramp without a single level, as a zero step would give, is turned down, but after the
    // output block has been zeroed.
    const bool valid = RelayRamp::levelCount(run_.start(), run_.end(), run_.step()) > 0;
    ZeroOutput();
    if (!valid) {
        refuseStart();
        return;
    }
    // Coil phase 0 is the closing coil. Routing and watched input are set before the output
    // starts, so the first stage finds them ready.
    SetDOutRouting(0);
    SelectWatchedDIn(watchedInput());
    // The start command carries the zero output with it, in one write.
    StartOutput(run_.dc());
}

// Carries out one step of the sequence. It is reached from the stage timer and directly from
// OnDInChanged; disabling the timer first makes it a one-shot and stops a pending tick from
// stepping a second time.
void TFormBiRelay::TimerEtapyTimer()
{
    TimerEtapy->setEnabled(false);
    using Op = BiRelaySequence::Op;
    // The actions must run in list order: a level, for instance, is first placed in the block and
    // sent by a separate action.
    for (const BiRelaySequence::Action& a : Sequence.step(run_.dwell(0), run_.dwell(1))) {
        switch (a.op) {
        case Op::ZeroOutput:
            ZeroOutput();
            break;
        case Op::SetOutputLevel:
            SetOutputLevel(0);
            break;
        case Op::SendAmplitudeSet:
            SendAmplitudeSet();
            break;
        case Op::SetDOutRouting:
            SetDOutRouting(a.arg);
            break;
        case Op::StageText:
            // A negative argument means the pause, 0 the closing coil and other values the opening
            // coil.
            SetStageText(a.arg < 0 ? sharedTexts().Pause : a.arg == 0 ? Closure : Release);
            break;
        case Op::Progress:
            SetProgressPosition(a.arg);
            break;
        case Op::ClearDInTimes:
            if (RunInputs)
                RunInputs->clear();
            break;
        case Op::StartRamp:
            // The bar's maximum doubles as the number of levels for TimerTestTimer. It is left
            // alone for a count of 0, since a Qt bar with both ends at 0 turns into a busy
            // indicator.
            if (const int levels = RelayRamp::levelCount(run_.start(), run_.end(), run_.step()); levels > 0)
                ProgressBarTest->setMaximum(levels);
            RampRunner.start(uint32_t(a.arg));
            break;
        case Op::NewRow:
            SetTestGridCell(0, a.arg, QString::number(a.arg));
            break;
        case Op::FinishTests:
            FinishTests();
            break;
        case Op::StopOutput:
            StopOutput();
            break;
        }
    }
}

// The bar is working state here, not just display: its value and maximum are passed to rampTick as
// the ramp's position and length. Changing the bar elsewhere during a ramp would change the ramp
// itself.
void TFormBiRelay::TimerTestTimer()
{
    // The progress bar counts the levels put out.
    RampRunner.carryOut(Sequence.rampTick(ProgressBarTest->value(), ProgressBarTest->maximum(), TimerTest->enabled(),
                                          run_.start(), run_.end(), run_.step()));
}

void TFormBiRelay::putRampLevel(double level)
{
    TOutputBlock ac;
    TDcBlock dc;
    // Both blocks are handed over and putBlocks uses the one matching the current. The coil phase
    // matters because a polarized DC relay gets a negative voltage on its opening coil.
    run_.setLevel(level, Sequence.CoilPhase, ac, dc);
    putBlocks(ac, dc);
}

void TFormBiRelay::putBlocks(const TOutputBlock& ac, const TDcBlock& dc)
{
    // Without an update object the level is dropped silently, so callers need no check of their
    // own.
    if (!RunUpdate)
        return;
    if (run_.dc())
        RunUpdate->setDcBlock(dc);
    else
        RunUpdate->setOutputBlock(ac);
}

void TFormBiRelay::ZeroOutput()
{
    TOutputBlock ac;
    TDcBlock dc;
    run_.zero(ac, dc);
    putBlocks(ac, dc);
}

void TFormBiRelay::SetOutputLevel(int index)
{
    // Only the start level is ever put out as a stage level.
    if (index != 0)
        return;
    TOutputBlock ac;
    TDcBlock dc;
    run_.setLevel(run_.start(), Sequence.CoilPhase, ac, dc);
    putBlocks(ac, dc);
}

void TFormBiRelay::SetDOutRouting(int coilPhase)
{
    SendDOutMask(coilMask(coilPhase));
}

void TFormBiRelay::SelectWatchedDIn(int input)
{
    // The input becomes a one-bit mask: input 2 gives 1 << 2 = 4. Clamping first keeps the shift
    // within the byte.
    sendRunCommand({cmdSelectWatchedDIn, uint8_t(1u << RelayFields::clampWatchedInput(input))},
                   writingFailedText(cmdSelectWatchedDIn));
}

void TFormBiRelay::OnOutputStarted(uint32_t deviceTime)
{
    RampRunner.onEcho(Sequence.onOutputStarted(deviceTime));
}

// Handles a contact change during stage step 2 and ignores it in other steps. The sequence is
// stepped on even when nothing is being measured.
void TFormBiRelay::OnDInChanged(const TOutputSnapshot& snapshot)
{
    if (Sequence.StageStep != 2)
        return;
    if (Sequence.measuring()) {
        // The ramp is stopped before anything is recorded, so the level in force is still the one
        // at which the contact switched.
        const uint32_t tick = RampRunner.stopAtSwitching();
        // Phase and row are copied before the step at the end, which may move the sequence to
        // another coil or row.
        const int p = Sequence.CoilPhase;
        const int row = Sequence.TestRow;
        const DeviceState& st = deviceState();
        const bool outputRuns = st.GenerationState == genAc || st.GenerationState == genDc;
        Measure.record(row, p, tick, Sequence.StepStartTick, run_, snapshot, outputRuns);
        // For the opening coil, p = 1, the time goes to column 4 and the voltage to column 3.
        SetTestGridCell(2 * p + 2, row, Measure.timeCell(row, p));
        SetTestGridCell(2 * p + 1, row, Measure.voltageCell(row, p));
    }
    TimerEtapyTimer();
}

void TFormBiRelay::ShowOutputState(uint8_t running)
{
    if (!running) {
        RelayModuleTemplate::ShowOutputState(0);
        return;
    }
    // While the output runs, the value shown comes from the run's level in force, not from the
    // edit fields.
    showLiveValue(0, run_.inForce());
}

void TFormBiRelay::FinishTests()
{
    // Averages come from Measure, not from the cell texts. Row 0 is the header, so row - 1 is the
    // number of tests above the averages: row 4 asks for averages(3).
    finishTestRows(Sequence.TestRow, Sequence.tests(), [this](int row) {
        const BiRelayMeasure::Averages a = Measure.averages(row - 1);
        for (int p = 0; p < 2; ++p) {
            SetTestGridCell(2 * p + 1, row, a.voltage[p]);
            SetTestGridCell(2 * p + 2, row, a.time[p]);
        }
    });
}

void TFormBiRelay::ClearResults()
{
    RelayModuleTemplate::ClearResults();
    // The stored measurements go together with the grid; left behind, they would enter the next
    // run's averages.
    Measure.clear();
}
