/*
 * Runs the simple-relay test window: a click on Start copies the settings into run_, zeroes the
 * output and hands the ticked stages to Sequence. From then on TimerEtapyTimer carries out
 * whatever actions Sequence.step() returns, while OnOutputStarted and OnDInChanged report the
 * device's confirmations and contact changes back to Sequence. A contact change that counts is
 * recorded in Measure, written to the grid and followed by the next step. Levels pass through the
 * blocks of RunUpdate, so a block has to be stored there before it is sent. The rest keeps the
 * fields, setup file and language texts in step with Settings.
 */
#include "relays/TFormSimpleRelays.h"

#include "relays/RelayModuleTexts.h"

#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "relays/SimpleRelayProtocol.h"
#include "relays/SimpleRelaySetupFile.h"
#include "app/TXQ2FormMain.h"
#include "app/InputEvents.h"
#include "app/RelayUpdateSender.h"
#include "common/OutputCodes.h"
#include "device/CommandSender.h"
#include "device/DeviceState.h"
#include "device/Link.h"
#include "device/LinkSender.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "platform/Clock.h"
#include "platform/ModuleTimer.h"
#include "platform/Sound.h"
#include "common/IniFile.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QProgressBar>
#include <QTableWidget>
#include <QTabWidget>

TFormSimpleRelays* FormSimpleRelays = nullptr;

namespace {

RelayModuleDescription simpleRelayDescription()
{
    RelayModuleDescription d;
    d.className = "TFormSimpleRelays";
    d.moduleNumber = 3;
    d.caption = "Простые реле";
    d.section = "SimpleRelays";
    d.captionKey = "SimpleRelaysWin";
    d.table = &RelayFields::simpleRelayTable();
    // The order is an index used throughout the run: 0 and 1 are the stages that measure a value,
    // 2 and 3 the timed ones. Timed stage t therefore has list item t + 2.
    d.stages = {QStringLiteral("Срабатывание"), QStringLiteral("Возврат"), QStringLiteral("T сбрабатывания"),
                QStringLiteral("T возврата")};
    d.unitLabels = {{"LabeledEditNsr", "Label_VAHz1"},
                    {"LabeledEditNvz", "Label_VAHz2"},
                    {"LabeledEditNom", "Label_VAHz3"},
                    {"LabeledEditNstart", "Label_VAHz4"},
                    {"LabeledEditNstop", "Label_VAHz5"}};
    d.secondLabels = {{"LabeledEditTsr", "Label_s_Tsr"},
                      {"LabeledEditTvz", "Label_s_Tvz"},
                      {"LabeledEditTime", "Label_s_Time"},
                      {"LabeledEditPauza", "Label_s_Pauza"}};
    return d;
}

} // namespace

TFormSimpleRelays::TFormSimpleRelays(QWidget* parent) : TFormSimpleRelays(systemClock(), parent) {}

TFormSimpleRelays::TFormSimpleRelays(Clock& clock, QWidget* parent)
    : RelayModuleTemplate(simpleRelayDescription(), clock, parent)
{
    FormSimpleRelays = this;
    Settings.resetSimple(currentDeviceLimits());
    showMaximaFields();
    if (CheckBoxNom)
        connect(CheckBoxNom, &QCheckBox::clicked, this, [this] { CheckBoxNomClick(); });
    // Works as a one-shot of 1000 ms, since its handler switches it off first. It must exist
    // before ShowOutputState(0) below, which stops it.
    TimerAfterChannelOff = std::make_unique<ModuleTimer>(clock, 1000);
    TimerAfterChannelOff->onTimer = [this] { TimerAfterChannelOffTimer(); };
    TimerEtapy->onTimer = [this] { TimerEtapyTimer(); };
    TimerTest->setInterval(100);
    TimerTest->onTimer = [this] { TimerTestTimer(); };
    onStartClicked = [this] { BitBtnStartClick(); };
    FormCreate();
    ShowOutputState(0);
}

TFormSimpleRelays::~TFormSimpleRelays()
{
    // The pointer is cleared only while it still names this window, so destroying an older
    // instance does not drop a newer one.
    if (FormSimpleRelays == this)
        FormSimpleRelays = nullptr;
}

void TFormSimpleRelays::CheckBoxNomClick()
{
    // Only the captions change here. The tick itself is read when the level of a timed stage is
    // built, in setTimeStageBlock.
    const QString text = RelayModuleTexts::relativeCaption(letterText(), CheckBoxNom->isChecked(), sharedTexts());
    setCaption(QStringLiteral("LabeledEditK_Tsr0"), text);
    setCaption(QStringLiteral("LabeledEditK_Tvz0"), text);
}

void TFormSimpleRelays::OnMainsFrequency(uint32_t code, bool synchronised)
{
    // A run in progress follows the mains too: its next levels and ramps
    // carry the new frequency.
    if (const double hz = followMainsFrequency(code, synchronised); hz != 0.0)
        for (int i = 0; i < 4; ++i)
            run_.settings.Freq[i] = hz;
}

QStringList TFormSimpleRelays::gridHeader(const QString& letter, const QString& unit) const
{
    // The column order is fixed by the code that fills the cells: 0 is the row number, 1 and 2 the
    // two measured values, 3 their ratio, 4 and 5 the times. A column moved here must also move in
    // OnDInChanged and FinishTests.
    const SharedTexts& t = sharedTexts();
    const QString percent = QStringLiteral(" (%)");
    const QString comma = QStringLiteral(", ");
    return {t.Sharp,
            letter + t.sr + comma + unit + percent,
            letter + t.vz + comma + unit + percent,
            caption(QStringLiteral("LabeledEditKvz")) + percent,
            caption(QStringLiteral("LabeledEditTsr")) + comma + t.sec + percent,
            caption(QStringLiteral("LabeledEditTvz")) + comma + t.sec + percent};
}

QString TFormSimpleRelays::ufCaption(bool frequencyRelay) const
{
    return frequencyRelay ? sharedTexts().U : sharedTexts().f;
}

// ---- protocol.

void TFormSimpleRelays::CreateProtocol()
{
    // The time is taken once, when the writer starts.
    SimpleRelayProtocolInput input = simpleRelayProtocolInput(*this, QDateTime::currentDateTime());
    // Without the main window's frame no protocol is built or shown.
    if (RelayProtocol::takeMainWindowFrame(input))
        RelayProtocol::showInReport(buildSimpleRelayProtocol(input, sharedTexts(), simpleRelayTexts()));
}

// ---- setup file.

void TFormSimpleRelays::readSetup(const IniFile& ini)
{
    SimpleRelaySetup setup = readSimpleRelaySetup(ini, Settings, watchedInput(), currentDeviceLimits());
    showSetupHeader(setup.header);
    Settings = setup.settings;
    for (int q = 0; q < 2; ++q) {
        DcRate[q] = setup.dcRate[q];
        AcRate[q] = setup.acRate[q];
        FreqRate[q] = setup.freqRate[q];
    }
    if (CheckBoxNom)
        CheckBoxNom->setChecked(setup.nominalChecked);
    takeLoadedSelections(setup.stages, setup.repetitions, setup.watchedInput, setup.currentKind, setup.relayKind);
}

void TFormSimpleRelays::writeSetup(IniFile& ini) const
{
    SimpleRelaySetup setup;
    setup.header = setupHeader();
    setup.settings = Settings;
    for (int q = 0; q < 2; ++q) {
        setup.dcRate[q] = DcRate[q];
        setup.acRate[q] = AcRate[q];
        setup.freqRate[q] = FreqRate[q];
    }
    // A window without the check box stores the nominal choice as false.
    setup.nominalChecked = CheckBoxNom && CheckBoxNom->isChecked();
    setup.watchedInput = watchedInput();
    for (int stage = 0; stage < 4; ++stage)
        setup.stages[stage] = stageTicked(stage);
    setup.currentKind = currentKind();
    setup.relayKind = relayKind();
    setup.repetitions = repetitions();
    writeSimpleRelaySetup(ini, setup);
}

// ---- window texts.

void TFormSimpleRelays::LoadLanguage(const IniFile& language)
{
    const QString own = QStringLiteral("SimpleRelays");
    // The text in force is passed as the fallback, so a key the language lacks leaves that text as
    // it is.
    const auto read = [&language](const QString& section, const char* key, const QString& current) {
        return language.ReadString(section, QString::fromLatin1(key), current);
    };
    setWindowTitle(read(own, "SimpleRelaysWin", windowTitle()));
    showStartCaption();
    LoadConfigurationTexts(language);
    LoadTestPageTexts(language);

    loadCaption(language, own, "Kvz", "LabeledEditKvz");
    loadStageItems(language, own, 2, 3);
    loadCaption(language, own, "Time", "LabeledEditTime");
    loadCaption(language, own, "Pause", "LabeledEditPauza");

    SimpleRelayTexts& texts = simpleRelayTexts();
    texts.For = read(own, "For", texts.For);
    texts.TimeOfChange = read(own, "TimeOfChange", texts.TimeOfChange);
    texts.Voltage = read(own, "Voltage", texts.Voltage);
    texts.Frequency = read(own, "Frequency", texts.Frequency);

    // Comes last so that the test page is filled again with the texts just loaded.
    TabSheetTestShow();
}

// ---- the run.

SimpleRelayLevels TFormSimpleRelays::runLevels() const
{
    const DeviceState& st = deviceState();
    SimpleRelayLevels run;
    // The run's levels and ramps come from this copy, so a field edited meanwhile does not shift
    // them. PreFactor, StepFactor, ReturnRatio and TimeSetting are still read from Settings itself
    // when they are needed.
    run.settings = Settings;
    run.r = relayKind();
    // Relay kind 2 takes current index 1 whatever kind of current is selected; the other kinds
    // follow the selection.
    run.c = run.r == 2 ? 1 : currentKind();
    run.scales = rampScalesOf(st, Settings.Ratio[0], Settings.Ratio[1]);
    run.maxFrequency = st.MaxFrequency;
    return run;
}

std::array<bool, 4> TFormSimpleRelays::tickedStages() const
{
    return {stageTicked(0), stageTicked(1), stageTicked(2), stageTicked(3)};
}

namespace {

// One text for either ramp command, as the program has always shown it.
const QString RampWriteError = QStringLiteral("Error: FT_Write 0xF8/0xF9");

} // namespace

void TFormSimpleRelays::BitBtnStartClick()
{
    DeviceState& st = deviceState();
    TimerTest->setEnabled(false);
    TimerEtapy->setEnabled(false);

    if (st.GenerationState != genIdle)
        TimerAfterChannelOff->setEnabled(false);
    // A false result ends the click here, with run_ and Sequence left untouched.
    if (!beginStart())
        return;
    // SendRamp refuses a zero mask, so no ramp can go out until BuildRampTable has made one for
    // this run.
    RampMask = 0;

    run_ = runLevels();
    const int c = run_.c;
    const int r = run_.r;
    // The bar counts milliseconds, the same scale TimerTestTimer uses: a ramp of 2.5 s gives a
    // maximum of 2500.
    ProgressBarTest->setMaximum(int(truncToward(Settings.RampTime[c][r] * 1000.0)));
    // The interval is half the pause in milliseconds, but at least 250: a pause of 2 s gives 1000
    // ms, and one of 0.5 s or less gives 250 ms.
    TimerEtapy->setInterval(Settings.Pause > 0.5 ? uint32_t(truncToward(Settings.Pause * 500.0)) : 250);

    RampCommand = run_.dc() ? RampDcCommandCode : RampAcCommandCode;
    const double rate = run_.rate();
    if (run_.frequency())
        FreqRate[0] = rate;
    else if (run_.dc())
        DcRate[r] = rate;
    else
        AcRate[r] = rate;

    const std::array<bool, 4> ticked = tickedStages();
    // With no stage ticked there is nothing to run, and with a rate of zero a ramp would never
    // move. The rate has already been stored by then, also when the start is refused.
    if (!(ticked[0] || ticked[1] || ticked[2] || ticked[3]) || rate == 0.0) {
        refuseStart();
        return;
    }

    // The zero block is in place before the output starts, and Sequence is started before it too,
    // because the confirmation of that start is passed to Sequence.
    ZeroOutput();
    Sequence.start(ticked, repetitions());
    StartOutput(run_.dc());
}

void TFormSimpleRelays::TimerEtapyTimer()
{
    // This is also called directly after a result, so a tick still pending has to be cancelled or
    // the sequence would advance twice. OnOutputStarted arms the timer again.
    TimerEtapy->setEnabled(false);
    SetProgressPosition(0);
    using Op = SimpleRelaySequence::Op;
    for (const SimpleRelaySequence::Action& a : Sequence.step()) {
        switch (a.op) {
        case Op::ZeroOutput:
            ZeroOutput();
            break;
        case Op::SetOutputLevel:
            SetOutputLevel(a.arg);
            break;
        case Op::SetTimeStageLevel:
            SetTimeStageLevel(a.arg);
            break;
        case Op::SendAmplitudeSet:
            SendAmplitudeSet();
            break;
        case Op::ClearDInTimes:
            RunInputs->clear();
            break;
        case Op::BuildRampTable:
            BuildRampTable(a.arg != 0);
            break;
        case Op::SendRamp:
            SendRamp();
            break;
        case Op::StartTimeStage:
            StartTimeStage(a.arg);
            break;
        case Op::StageText:
            // A negative argument stands for the pause between stages; other values are items of
            // the stage list.
            SetStageText(a.arg < 0 ? sharedTexts().Pause : CheckListBoxEtap->item(a.arg)->text());
            break;
        case Op::NewRow:
            // The argument is both the row and the number shown in it: 3 writes "3" into column 0
            // of row 3.
            SetTestGridCell(0, a.arg, QString::number(a.arg));
            break;
        case Op::FinishTests:
            FinishTests();
            break;
        }
    }
}

void TFormSimpleRelays::ZeroOutput()
{
    // Starts from the blocks in force, so whatever zeroOutput does not touch keeps its value.
    // Unlike SetOutputLevel, this also sends the result.
    TOutputBlock ac = RunUpdate->outputBlock();
    TDcBlock dc = RunUpdate->dcBlock();
    run_.zeroOutput(ac, dc);
    if (run_.dc())
        RunUpdate->setDcBlock(dc);
    else
        RunUpdate->setOutputBlock(ac);
    SendAmplitudeSet();
}

void TFormSimpleRelays::SetOutputLevel(int k)
{
    // Starts from fresh blocks and only stores the one of the run's kind; it goes out with a later
    // SendAmplitudeSet.
    TOutputBlock ac;
    TDcBlock dc;
    run_.outputLevel(k, ac, dc);
    if (run_.dc())
        RunUpdate->setDcBlock(dc);
    else
        RunUpdate->setOutputBlock(ac);
}

namespace {

// The reference of the time-stage levels of this row.
SimpleRelayLevels::Reference timeReference(const SimpleRelayLevels& run, bool nominal, bool pickUpTicked,
                                           const SimpleRelayMeasure& measure, int row)
{
    // The nominal value comes first, then the pick-up measured in this row, then the setting. With
    // nominal 100, measured 87 and setting 90 the reference is 100 when the nominal box is ticked,
    // 87 when only the pick-up stage is, and 90 otherwise.
    SimpleRelayLevels::Reference ref;
    if (nominal) {
        ref.value = run.settings.Nominal[run.c][run.r];
    } else if (pickUpTicked) {
        ref.value = measure.Results[row][0];
        // A measured reference also carries the output code captured with it, so the level can be
        // derived from that code.
        ref.fromCode = true;
        ref.code = measure.CapturedCodes[row][0];
    } else {
        ref.value = run.setting(0);
    }
    return ref;
}

} // namespace

void TFormSimpleRelays::SetTimeStageLevel(int t)
{
    // PreFactor gives the level set ahead of the timed step; StartTimeStage later replaces it with
    // the one from StepFactor.
    setTimeStageBlock(Settings.PreFactor[run_.c][run_.r][t]);
}

// The level of a time stage, as a factor of its reference, made the newest
// block of the output's kind.
void TFormSimpleRelays::setTimeStageBlock(double factor)
{
    TOutputBlock ac;
    TDcBlock dc;
    const auto ref = timeReference(run_, CheckBoxNom && CheckBoxNom->isChecked(), stageTicked(0), Measure,
                                   Sequence.TestRow);
    run_.timeStageLevel(factor, ref, ac, dc);
    if (run_.dc())
        RunUpdate->setDcBlock(dc);
    else
        RunUpdate->setOutputBlock(ac);
}

void TFormSimpleRelays::BuildRampTable(bool dropout)
{
    RampTable = run_.rampTable(dropout);
    // The table brings its own command, which replaces the one chosen at Start, and the mask that
    // SendRamp checks.
    RampCommand = RampTable.command;
    RampMask = RampTable.mask;
}

void TFormSimpleRelays::SendRamp()
{
    DeviceState& st = deviceState();
    // A ramp needs a ready link, a sender and a table with a nonzero mask; if one is missing the
    // start is refused and nothing is written.
    if (!st.linkReady() || !RunSender || RampMask == 0) {
        refuseStart();
        return;
    }
    st.ActiveTestMode = Tag;
    const std::vector<uint8_t> bytes = RampTable.bytes();
    if (RunSender->send(bytes.data(), bytes.size()) != FT_OK) {
        showError(RampWriteError);
        SetStartEnabled(true);
        PanelLeft->setEnabled(true);
    }
}

void TFormSimpleRelays::StartTimeStage(int t)
{
    // Zero means the step has no confirmed start yet. The device's tick reaches Sequence through
    // OnOutputStarted.
    Sequence.StageStartTick = 0;
    SetStageText(CheckListBoxEtap->item(t + 2)->text());
    // It normally runs already; after the test set's time protection has
    // stopped it, the step would otherwise never be ended as not operated.
    if (StartGenerationTimer)
        StartGenerationTimer();
    // The block is stored even when the step is made by the channel switch. Only one command goes
    // out: the switch if SendChannelSwitch accepts the step, otherwise this level.
    setTimeStageBlock(Settings.StepFactor[run_.c][run_.r][t]);
    if (!SendChannelSwitch(0x10))
        SendAmplitudeSet();
}

bool TFormSimpleRelays::SendChannelSwitch(uint8_t code)
{
    const DeviceState& st = deviceState();
    const int stage = Sequence.Stage;
    // The switch serves only relay kind 0 in the timed stages 2 and 3; otherwise false tells
    // StartTimeStage to send the level instead.
    if (!st.linkReady() || !RunSender || run_.r != 0 || stage < 2 || stage > 3)
        return false;
    // Only a step to exactly zero is made by switching the channel: in stage 3 a StepFactor of 0
    // at index 1 switches, while 0.2 is sent as a level.
    if (Settings.StepFactor[run_.c][0][stage - 2] != 0.0)
        return false;
    // A failed write has shown its box; the level waits for the switch all the same.
    SendChannelSwitchCode(code);
    return true;
}

void TFormSimpleRelays::TimerAfterChannelOffTimer()
{
    TimerAfterChannelOff->setEnabled(false);
    using After = SimpleRelaySequence::AfterChannelOff;
    // One tick either switches the channel back on or goes on to the next step, never both. After
    // the switch-on this handler does not restart the timer; SetTimerEnabled can do so by name.
    switch (SimpleRelaySequence::afterChannelOff(ownRunActive(), deviceState().ChannelSwitchState != 0)) {
    case After::Nothing:
        break;
    case After::SwitchOn:
        SendChannelSwitch(0x00);
        break;
    case After::NextStep:
        TimerEtapyTimer();
        break;
    }
}

void TFormSimpleRelays::TimerTestTimer()
{
    // The ramp's start restarted OutputTime.
    const double seconds = outputTime();
    // The live value is computed from the time elapsed since the ramp began, not measured: 1.25 s
    // puts the bar at 1250 and asks run_ for the ramp's value at that time.
    SetProgressPosition(int(truncToward(seconds * 1000.0)));
    // Only stage 1 follows the return ramp.
    const bool dropout = Sequence.Stage == 1;
    const double live = run_.liveValue(dropout, seconds);
    if (run_.frequency())
        FreqLive = live;
    else if (run_.dc())
        DcLive[run_.r] = live;
    else
        AcLive[run_.r] = live;
    showLiveValue(run_.r, live);
}

void TFormSimpleRelays::ShowOutputState(uint8_t running)
{
    if (!running) {
        // A stopped run sends nothing more, also not the channel's return.
        TimerAfterChannelOff->setEnabled(false);
        RelayModuleTemplate::ShowOutputState(0);
        return;
    }
    showLiveValue(run_.r, run_.valueInForce(RunUpdate->outputBlock(), RunUpdate->dcBlock()));
}

void TFormSimpleRelays::OnOutputStarted(uint32_t deviceTick)
{
    // A confirmed change ends the running ramp estimate, whatever Sequence makes of the
    // confirmation.
    TimerTest->setEnabled(false);
    using C = SimpleRelaySequence::Confirmation;
    switch (Sequence.onOutputStarted(deviceTick)) {
    case C::ArmSequencer:
        TimerEtapy->setEnabled(true);
        break;
    case C::StepStarted:
        // Input changes from before the step are dropped, so that they are not timed as the
        // relay's reaction.
        RunInputs->clear();
        break;
    case C::Ignored:
        break;
    case C::Unexpected:
        Beep(100, 100);
        break;
    }
}

void TFormSimpleRelays::OnDInChanged(const TOutputSnapshot& snapshot)
{
    const DeviceState& st = deviceState();
    const int watched = st.WatchedDIn;
    // The mask keeps the index between 0 and 7.
    const uint32_t tick = RunInputs->DInTick[size_t(watched & 7)];
    const SimpleRelaySequence::Contact contact = Sequence.onContact(tick);
    if (contact.kind == SimpleRelaySequence::Contact::Ignored)
        return;
    SetProgressToMaximum();
    const int row = Sequence.TestRow;
    const int r = run_.r;
    if (contact.kind == SimpleRelaySequence::Contact::Value) {
        const int k = contact.index;
        // The value has to be recorded before cellText is called, which reads it back from
        // Measure.
        Measure.recordValue(row, k, snapshot, run_);
        SetTestGridCell(k + 1, row, Measure.cellText(row, k, r));
        // The ratio needs both values of the row, so it is formed once the return value is in, and
        // only if the pick-up stage is ticked too.
        if (k == 1 && stageTicked(0)) {
            Measure.recordReturnRatio(row, Settings.ReturnRatio[run_.c][r]);
            SetTestGridCell(3, row, Measure.cellText(row, 2, r));
        }
        TimerEtapyTimer();
        return;
    }
    const int t = contact.index;
    Measure.recordTime(row, t, contact.ticks, run_.scales.timeFactor, Settings.TimeSetting[run_.c][r][t]);
    // Timed stage 0 fills column 4 from result 3, timed stage 1 column 5 from result 4.
    SetTestGridCell(t + 4, row, Measure.cellText(row, t + 3, r));
    // While the channel is switched off, the next step waits for TimerAfterChannelOff, which
    // brings the channel back first; otherwise it follows at once.
    if (st.ChannelSwitchState != 0)
        TimerAfterChannelOff->setEnabled(true);
    else
        TimerEtapyTimer();
}

void TFormSimpleRelays::FinishTests()
{
    const auto stop = [this] { stopWithStartOff(); };
    finishTestRows(Sequence.TestRow, Sequence.repetitions(),
        [this](int row) {
            // The averages row comes after the measured ones, so row 4 asks for the averages of 3.
            // Empty texts leave their cells untouched.
            const std::array<QString, 5> averages = Measure.averages(row - 1, tickedStages(), run_.r);
            for (int j = 0; j < 5; ++j)
                if (!averages[size_t(j)].isEmpty())
                    SetTestGridCell(j + 1, row, averages[size_t(j)]);
        },
        stop);
}

void TFormSimpleRelays::ClearResults()
{
    RelayModuleTemplate::ClearResults();
    // The grid's results and the values behind them go together, since timeReference takes its
    // measured pick-up from Measure.
    Measure.clear();
}

void TFormSimpleRelays::SetTimerEnabled(const QString& timer, bool on)
{
    // This timer belongs to the window and not to the template, so its name is caught here; other
    // names are passed on. TimerEnabled has to know the same name.
    if (timer == QLatin1String("TimerAfterChannelOff")) {
        TimerAfterChannelOff->setEnabled(on);
        return;
    }
    RelayModuleTemplate::SetTimerEnabled(timer, on);
}

bool TFormSimpleRelays::TimerEnabled(const QString& timer) const
{
    if (timer == QLatin1String("TimerAfterChannelOff"))
        return TimerAfterChannelOff->enabled();
    return RelayModuleTemplate::TimerEnabled(timer);
}

void TFormSimpleRelays::UpdateReturnRatio(int edited)
{
    // Works on the kinds selected now, not on those of a run. The argument tells which of the
    // three linked values was edited, and all three fields are shown again because another of them
    // may have changed.
    Settings.updateReturnRatio(currentKind(), relayKind(), edited);
    for (const char* name : {"LabeledEditNsr", "LabeledEditNvz", "LabeledEditKvz"})
        showField(QString::fromLatin1(name));
}
