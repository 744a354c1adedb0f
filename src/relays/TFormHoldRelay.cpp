/*
 * Runs the test of a relay with a work winding and up to four hold windings, fed by the DC voltage
 * and current channels. The start button turns the settings into a plan; Sequence then answers
 * timer ticks, output echoes and contact changes with actions that this window carries out. Run
 * holds the progress of the test and the two levels in force, and level changes pass through
 * putLevels, which scales them for the test set. Measured values collect in Results, while the
 * grid receives finished cell texts and grows by two columns per hold winding. Stop the ramp,
 * record, then step: that order must hold when the contact switches.
 */
#include "relays/TFormHoldRelay.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "common/OutputCodes.h"
#include "device/CommandSender.h"
#include "device/DInTiming.h"
#include "device/DeviceState.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ModuleTimer.h"
#include "relays/CurrentBreakProtection.h"
#include "relays/HoldRelayProtocol.h"
#include "relays/HoldRelayModuleSettings.h"
#include "relays/HoldRelaySetupFile.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

// Points to the window constructed last; the destructor clears it only if it still refers to the
// window being destroyed.
TFormHoldRelay* FormHoldRelay = nullptr;

namespace {

// Describes the window to the shared template. The position in the relay-kind list carries
// meaning: item 0 has the voltage on the work winding and the current on the hold windings, item 1
// the reverse. The five columns cover the test number and the work winding; hold columns are added
// during a run.
RelayModuleDescription holdRelayDescription()
{
    RelayModuleDescription d;
    d.className = "TFormHoldRelay";
    d.moduleNumber = 7;
    d.caption = "Реле с удержанием";
    d.section = "HoldingRelay";
    d.captionKey = "HoldingRelayWin";
    d.savedModule = d.caption;
    d.table = &RelayFields::holdRelayTable();
    d.currents = RelayModuleDescription::Currents::DcOnly;
    d.relayKinds = {{QStringLiteral("U / I"), QStringLiteral("I / U")}, "LabelType", "Раб./удерж. обмотки",
                    "HoldingRelay"};
    d.stages = {QStringLiteral("Срабатывание"), QStringLiteral("Отпускание"), QStringLiteral("Удерживание")};
    d.stageSection = "HoldingRelay";
    d.liveValues.current = true;
    d.gridColumns = 5;
    d.controlChars = true;
    d.secondLabels = {{"LabeledEditTramp", "Label_s_Tramp"}};
    // The relay is tested on DC alone, so there is no frequency field to name.
    d.ufField = "";
    d.captions = {{"LabeledEditPauza", "Пауза, с"}};
    // The work quantity's fields on the left and the hold quantity's on the
    // right, each with its unit.
    d.settingColumns = {{{{"LabeledEditNom1", "Label_VA1_1"}, {"LabeledEditNom2", "Label_VA2_1"}}},
                        {{{"LabeledEditNsr", "Label_VA1_2"}, {"LabeledEditTsr", "Label_s_Tsr"}}},
                        {{{"LabeledEditNvz", "Label_VA1_3"}, {"LabeledEditTvz", "Label_s_Tvz"}}},
                        {{{"LabeledEditNud", "Label_VA2_2"}, {"LabeledEditTud", "Label_s_Tud"}}}};
    // The ramps above the template's own rows (Tсбр, pause, count, stages).
    d.rampColumns = {{{{"LabeledEditNstart1", "Label_VA1_4"}, {"LabeledEditNstart2", "Label_VA2_3"}}},
                     {{{"LabeledEditNstop1", "Label_VA1_5"}, {"LabeledEditNstop2", "Label_VA2_4"}}},
                     {{{"LabeledEditNshag1", "Label_VA1_6"}, {"LabeledEditNshag2", "Label_VA2_5"}}},
                     {{{"LabeledEditTshag1", "Label_s_dTsr"}, {"LabeledEditTshag3", "Label_s_dTud"}}},
                     {{{"LabeledEditTshag2", "Label_s_dTvz"}, {nullptr, nullptr}}}};
    return d;
}

} // namespace

TFormHoldRelay::TFormHoldRelay(QWidget* parent) : TFormHoldRelay(systemClock(), parent) {}

// Widgets and timer callbacks must be in place before FormCreate and the first display. The ramp
// callback looks up its quantity when called, not here, as the plan does not exist yet.
TFormHoldRelay::TFormHoldRelay(Clock& clock, QWidget* parent)
    : RelayModuleTemplate(holdRelayDescription(), clock, parent),
      // The ramp puts out the quantity of the stage's ramp, each level and
      // return as an update.
      RampRunner(*this, {.putLevel = [this](double level) { setLevel(rampQuantity(), level); }})
{
    FormHoldRelay = this;
    Settings.resetHold(currentDeviceLimits());
    buildHoldPages();
    connectRun();
    showMaximaFields();
    FormCreate();
    ShowOutputState(0);
}

TFormHoldRelay::~TFormHoldRelay()
{
    if (FormHoldRelay == this)
        FormHoldRelay = nullptr;
}

// ---- window.

void TFormHoldRelay::buildHoldPages()
{
    // The number of hold windings below the relay's connection.
    auto* connection = TabSheetConfig->findChild<QGroupBox*>(QStringLiteral("GroupBoxConnection"));
    LabelDOutCount = new QLabel(QStringLiteral("Обмоток удержания"), connection);
    LabelDOutCount->setObjectName(QStringLiteral("LabelDOutCount"));
    ComboBoxDOutCount = new QComboBox(connection);
    ComboBoxDOutCount->setObjectName(QStringLiteral("ComboBoxDOutCount"));
    // Item index i stands for i + 1 windings; the conversions in this file depend on that order.
    ComboBoxDOutCount->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    ComboBoxDOutCount->setCurrentIndex(0);
    // The row is read once, because adding the label already raises rowCount(). Asking again would
    // put the combo box one row lower than its label.
    const int row = ConnectionGrid->rowCount();
    ConnectionGrid->addWidget(LabelDOutCount, row, 0);
    ConnectionGrid->addWidget(ComboBoxDOutCount, row, 1);
    // In Qt activated reports a choice by the user, not a call of setCurrentIndex. Code that sets
    // the index has to update DOutCount itself.
    connect(ComboBoxDOutCount, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxDOutCountSelect(); });

    GroupBoxUstav = PanelLeft->findChild<QGroupBox*>(QStringLiteral("GroupBoxUstav"));
    GroupBoxParam = PanelLeft->findChild<QGroupBox*>(QStringLiteral("GroupBoxParam"));
    // Makes room for exactly three stages plus the frame. With rows 17 high and a frame of 1 this
    // is 51 + 2 + 2 = 55. The list needs its items by now, since the height is measured on the
    // first row.
    CheckListBoxEtap->setFixedHeight(CheckListBoxEtap->sizeHintForRow(0) * 3 + 2 * CheckListBoxEtap->frameWidth() + 2);
    // The window keeps one size, large enough for both columns of fields at
    // their natural height.
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBoxParam, PanelLeft, TabSheetTest, PageControlMain})
        w->updateGeometry();
    // The larger value is taken for width and height separately: a hint of 820 by 400 gives 820 by
    // 442.
    setFixedSize(QSize(794, 442).expandedTo(sizeHint()));
}

void TFormHoldRelay::FormShow()
{
    RelayModuleTemplate::FormShow();
    // Takes the winding count from the combo box again, so the number and the display agree when
    // the window appears.
    DOutCount = ComboBoxDOutCount->currentIndex() + 1;
}

void TFormHoldRelay::ComboBoxDOutCountSelect()
{
    DOutCount = ComboBoxDOutCount->currentIndex() + 1;
}

// Rebuilds the test page for the chosen pair of quantities. The work quantity's letter and unit go
// to the labels numbered VA1 and the hold quantity's to those numbered VA2; changing the relay
// kind just swaps the two.
void TFormHoldRelay::TabSheetTestShow()
{
    // The rows for the DC maxima and the repetition count are skipped here; the other fields of
    // the table are shown again with their present values.
    for (const RelayFieldRow& row : RelayFields::holdRelayTable())
        if (row.slot != RelaySlot::DcMax && row.slot != RelaySlot::Count)
            showField(QString::fromLatin1(row.name), true);

    const SharedTexts& t = sharedTexts();
    const int q = workQuantity();
    const int h = holdQuantity();
    const QString W = letterText(q);
    const QString H = letterText(h);
    const QString uW = unitText(q);
    const QString uH = unitText(h);
    for (const char* name : {"Label_VA1_1", "Label_VA1_2", "Label_VA1_3", "Label_VA1_4", "Label_VA1_5", "Label_VA1_6"})
        label(QString::fromLatin1(name))->setText(uW);
    for (const char* name : {"Label_VA2_1", "Label_VA2_2", "Label_VA2_3", "Label_VA2_4", "Label_VA2_5"})
        label(QString::fromLatin1(name))->setText(uH);
    for (const char* name : {"Label_s_Tsr", "Label_s_Tvz", "Label_s_Tud", "Label_s_dTsr", "Label_s_dTvz",
                             "Label_s_dTud", "Label_s_Tramp"})
        label(QString::fromLatin1(name))->setText(t.sec);

    const QString& delta = t.DeltaSign;
    const std::pair<const char*, QString> captions[] = {
        {"LabeledEditNom1", W + t.nom},         {"LabeledEditNom2", H + t.nom},
        {"LabeledEditNsr", W + t.sr},           {"LabeledEditNvz", W + ot},
        {"LabeledEditNud", H + ud},             {"LabeledEditTsr", t.T + t.sr},
        {"LabeledEditTvz", t.T + ot},           {"LabeledEditTud", t.T + ud},
        {"LabeledEditNstart1", W + t.ini},      {"LabeledEditNstart2", H + t.ini},
        {"LabeledEditNstop1", W + t.fin},       {"LabeledEditNstop2", H + t.fin},
        {"LabeledEditNshag1", delta + W},       {"LabeledEditNshag2", delta + H},
        {"LabeledEditTshag1", delta + t.T + t.sr}, {"LabeledEditTshag2", delta + t.T + ot},
        {"LabeledEditTshag3", delta + t.T + ud},
    };
    for (const auto& [name, text] : captions)
        setCaption(QString::fromLatin1(name), text);
    // The live values keep fixed captions, voltage and current, whichever of them feeds the work
    // winding.
    setCaption(QStringLiteral("LabeledEditUreal"), t.U_V);
    setCaption(QStringLiteral("LabeledEditIreal"), t.I_A);
    // Comes last because the header texts reuse captions of the time fields set just above.
    showGridHeader();
}

// Titles the grid after the results it holds, not after the present selection. Choosing another
// relay kind therefore does not relabel figures measured earlier.
void TFormHoldRelay::showGridHeader()
{
    // The quantities the grid's results were measured with.
    const int q = std::clamp(resultBasis().r, 0, 1);
    // The quantities are numbered 0 and 1, so 1 - q is the other one. Clamping q first keeps h in
    // that range as well.
    const int h = 1 - q;
    const QStringList header = gridHeader(letterText(q), unitText(q));
    // Writes the five fixed columns; the hold columns beyond them are handled by
    // retitleHoldColumns.
    for (int col = 0; col < header.size() && col < StringGridTests->columnCount(); ++col)
        StringGridTests->item(0, col)->setText(header[col]);
    const QString percent = QStringLiteral(" (%)");
    // The titles are stored because hold columns may be added later, when addHoldColumns needs
    // them.
    HoldValueTitle = letterText(h) + ud + QStringLiteral(", ") + unitText(h) + percent;
    HoldTimeTitle = caption(QStringLiteral("LabeledEditTud")) + QStringLiteral(", ") + sharedTexts().sec + percent;
    retitleHoldColumns();
}

// The order matches the fixed columns: number, then value and time for pick-up, then value and
// time for drop-out. The time titles come from the field captions, so those must be set first.
QStringList TFormHoldRelay::gridHeader(const QString& letter, const QString& unit) const
{
    const SharedTexts& t = sharedTexts();
    const QString percent = QStringLiteral(" (%)");
    const QString comma = QStringLiteral(", ");
    return {t.Sharp,
            letter + t.sr + comma + unit + percent,
            caption(QStringLiteral("LabeledEditTsr")) + comma + t.sec + percent,
            letter + ot + comma + unit + percent,
            caption(QStringLiteral("LabeledEditTvz")) + comma + t.sec + percent};
}

void TFormHoldRelay::LoadLanguage(const IniFile& language)
{
    const QString own = QStringLiteral("HoldingRelay");
    const auto read = [&language](const QString& section, const char* key, const QString& current) {
        return language.ReadString(section, QString::fromLatin1(key), current);
    };
    setWindowTitle(read(own, "HoldingRelayWin", windowTitle()));
    showStartCaption();
    LoadConfigurationTexts(language);
    LabelDOutCount->setText(read(own, "WindingsNumber", LabelDOutCount->text()));
    LoadTestPageTexts(language);
    loadStageItems(language, own, 2, 2);
    loadCaption(language, QStringLiteral("PowerRelay"), "Pause_s", "LabeledEditPauza");
    loadCaption(language, QStringLiteral("SlowRelays"), "Tramp", "LabeledEditTramp");
    // These two endings are built into captions and grid titles, so they must be read before
    // TabSheetTestShow at the end.
    ot = read(own, "ot", ot);
    ud = read(own, "ud", ud);
    HoldWinding = read(own, "HoldWinding", HoldWinding);
    WorkWinding = read(own, "WorkWinding", WorkWinding);

    // The live-value captions and the grid's titles come with the page's
    // filling.
    TabSheetTestShow();
}

// From column 5 on, values and times alternate: 5, 7 and 9 take the value title, 6, 8 and 10 the
// time title.
void TFormHoldRelay::retitleHoldColumns()
{
    const int columns = StringGridTests->columnCount();
    for (int col = 5; col < columns; ++col) {
        // Qt returns null for a cell that was never given an item, so one is created before the
        // text is set.
        if (!StringGridTests->item(0, col))
            StringGridTests->setItem(0, col, new QTableWidgetItem);
        SetTestGridCell(col, 0, (col - 5) % 2 == 0 ? HoldValueTitle : HoldTimeTitle);
    }
}

// Returns an empty caption because this window has no frequency field.
QString TFormHoldRelay::ufCaption(bool) const
{
    return {};
}

// ---- setup file.

void TFormHoldRelay::readSetup(const IniFile& ini)
{
    const HoldRelaySetup setup = readHoldRelaySetup(ini, Settings, watchedInput(), currentDeviceLimits());
    showSetupHeader(setup.header);
    Settings = setup.settings;
    // The windings before the selections: their handlers rebuild the test
    // page, which shows the hold windings' columns.
    ComboBoxDOutCount->setCurrentIndex(setup.dOutCount - 1);
    // Set by hand, since changing the index from code does not run the combo box handler.
    DOutCount = setup.dOutCount;
    takeLoadedSelections(setup.stages, setup.repetitions, setup.watchedInput, 0, setup.relayKind);
}

void TFormHoldRelay::writeSetup(IniFile& ini) const
{
    HoldRelaySetup setup;
    setup.header = setupHeader();
    setup.settings = Settings;
    setup.watchedInput = watchedInput();
    // Written as the count from 1 to 4, not the list index; readSetup subtracts 1 again for the
    // combo box.
    setup.dOutCount = DOutCount;
    for (int stage = 0; stage < 3; ++stage)
        setup.stages[stage] = stageTicked(stage);
    setup.relayKind = relayKind();
    setup.repetitions = repetitions();
    writeHoldRelaySetup(ini, setup);
}

// ---- the protocol.

void TFormHoldRelay::CreateProtocol()
{
    // The time is taken once, when the writer starts.
    HoldRelayProtocolInput input = holdRelayProtocolInput(*this, QDateTime::currentDateTime());
    if (RelayProtocol::takeMainWindowFrame(input))
        RelayProtocol::showInReport(buildHoldRelayProtocol(input, sharedTexts()));
}

// ---- the run.

void TFormHoldRelay::connectRun()
{
    TimerEtapy->onTimer = [this] { TimerEtapyTimer(); };
    TimerTest->onTimer = [this] { TimerTestTimer(); };
    onStartClicked = [this] { BitBtnStartClick(); };
}

// Collects what the window shows now into a plan. BitBtnStartClick hands it to Sequence, and later
// edits do not reach that plan.
HoldRelayPlan TFormHoldRelay::runPlan() const
{
    return holdRelayPlan(Settings, workQuantity(), {stageTicked(0), stageTicked(1), stageTicked(2)}, DOutCount,
                         repetitions());
}

// Prepares and starts a run. The timers are stopped first, so a late tick cannot act on a
// half-prepared run; if beginStart refuses, the previous Run and plan stay as they were.
void TFormHoldRelay::BitBtnStartClick()
{
    TimerTest->setEnabled(false);
    TimerEtapy->setEnabled(false);
    if (!beginStart())
        return;
    SetProgressPosition(0);
    // Progress and levels start from a fresh state, which Sequence.start then receives together
    // with the plan.
    Run = HoldRelayRunState{};
    TimerEtapy->setInterval(RelayRamp::intervalMs(Settings.Pause));
    const bool canRun = Sequence.start(runPlan(), Run);
    // The zero block is prepared whether or not the plan can run, so a refusal leaves no earlier
    // level waiting.
    ZeroOutput();
    if (!canRun) {
        refuseStart();
        return;
    }
    // No hold winding is connected when the output comes up; the sequence routes them later.
    ClearDOutRouting();
    // The start command carries the zero output with it, in one write.
    StartOutput(true);
}

// Carries out one step of the sequence, called by the stage timer or straight from OnDInChanged.
// The timer is disabled first, so a pending tick cannot cause a second step.
void TFormHoldRelay::TimerEtapyTimer()
{
    TimerEtapy->setEnabled(false);
    using Op = HoldRelaySequence::Op;
    // Read once before the step, so the action list is built from the switch state before its own
    // commands are sent.
    const bool channelOff = deviceState().ChannelSwitchState != 0;
    for (const HoldRelaySequence::Action& a : Sequence.step(Run, channelOff)) {
        switch (a.op) {
        case Op::StageText:
            // A negative argument marks the pause; otherwise it is the row in the stage list,
            // whose text already has the chosen language.
            SetStageText(a.a < 0 ? sharedTexts().Pause : CheckListBoxEtap->item(a.a)->text());
            if (a.a < 0)
                SetProgressPosition(0);
            break;
        case Op::ZeroOutput:
            ZeroOutput();
            break;
        case Op::SetOutputLevel:
            // The first argument is the quantity, the second selects the start (0) or end level.
            // The level is only placed here; a separate action sends it.
            SetOutputLevel(a.a, a.b);
            break;
        case Op::SetNominalLevels:
            SetNominalLevels();
            break;
        case Op::SendAmplitudeUpdate:
            SendAmplitudeUpdate();
            break;
        case Op::ClearDOutRouting:
            ClearDOutRouting();
            break;
        case Op::SetDOutRouting:
            SetDOutRouting(a.a);
            break;
        case Op::CurrentBreakProtection:
            // The action carries a number; a value other than 0 asks for the protection to be off.
            SetCurrentBreakProtection(a.a != 0);
            break;
        case Op::SendChannelSwitch:
            SendChannelSwitch(uint8_t(a.a));
            break;
        case Op::AddHoldColumns:
            addHoldColumns(a.a);
            break;
        case Op::StartRamp:
            // A count of 0 is not passed on, because a Qt bar whose range is 0 to 0 shows a busy
            // indicator instead of progress.
            if (const int levels = Sequence.levels(); levels > 0)
                ProgressBarTest->setMaximum(levels);
            SetProgressPosition(0);
            // Input times from before the ramp are dropped, so they do not mix with the switching
            // to be measured.
            if (RunInputs)
                RunInputs->clear();
            RampRunner.start(uint32_t(a.b));
            break;
        case Op::NewRow:
            SetTestGridCell(0, a.a, QString::number(a.a));
            break;
        case Op::FinishTests:
            FinishTests();
            break;
        }
    }
}

void TFormHoldRelay::TimerTestTimer()
{
    // The timer's state goes along with the tick, so the sequence can tell whether the ramp is
    // still being timed.
    RampRunner.carryOut(Sequence.rampTick(Run, TimerTest->enabled()));
}

// Finds the channel to ramp from the stage in progress: the stage gives a ramp tag and the plan
// the quantity for it. The callback set in the constructor asks this for each level.
int TFormHoldRelay::rampQuantity() const
{
    return Sequence.plan.quantity(HoldRelaySequence::rampTag(Run.Stage));
}

void TFormHoldRelay::OnOutputStarted(uint32_t deviceTime)
{
    RampRunner.onEcho(Sequence.onOutputStarted(Run, deviceTime));
}

void TFormHoldRelay::ShowOutputState(uint8_t running)
{
    // The figures are the levels last set in Run, and both read 0 once the output is off.
    const double u = running ? Run.Level[0] : 0.0;
    const double i = running ? Run.Level[1] : 0.0;
    if (!running)
        ProgressBarTest->setValue(0);
    field(QStringLiteral("LabeledEditUreal"))->setText(format(u, 5, 2));
    field(QStringLiteral("LabeledEditIreal"))->setText(format(i, 5, 3));
}

// Switches the current-break protection for the hold stage by changing a copy of the device's
// protection command. The changed copy is stored before the send conditions are checked, so the
// state holds the request even without a link.
void TFormHoldRelay::SetCurrentBreakProtection(bool off)
{
    // Only a voltage work winding has its current circuit opened by the
    // hold stage.
    if (workQuantity() != 0)
        return;
    DeviceState& st = deviceState();
    TProtectionCommand command = st.protectionCommand();
    CurrentBreakProtection protection(CurrentBreakOffCount, CurrentBreakPreset);
    // The helper decides whether the change needs sending; its answer has to be combined with the
    // link check below.
    const bool send = protection.apply(off, command);
    st.setProtectionCommand(command);
    if (!send || !st.linkReady() || !RunSender)
        return;
    const auto bytes = command.bytes();
    // A failed write brings up a message but does not end the run here.
    if (RunSender->send(bytes.data(), bytes.size()) != FT_OK)
        dialogs().showBox(this, Dialogs::Icon::None, QString(), writeErrorText(cmdSetProtections));
}

void TFormHoldRelay::setLevel(int x, double value)
{
    Run.Level[0] = Run.Level[1] = 0.0;
    // Masking keeps the index at 0 or 1, whatever x is.
    Run.Level[x & 1] = value;
    putLevels();
}

void TFormHoldRelay::putLevels()
{
    const DeviceState& st = deviceState();
    TDcBlock block;
    // Each channel has its own peak value and amplitude coefficient, so a level must be converted
    // with the pair of its own channel.
    for (int x = 0; x < 2; ++x)
        block.Word[x] = dcWord(Run.Level[x], st.PeakValue[x], st.AmplitudeCoef[x]);
    // Run.Level already holds the new values, so the live display follows them even when there is
    // no update object to fill.
    if (RunUpdate)
        RunUpdate->setDcBlock(block);
}

void TFormHoldRelay::SetOutputLevel(int x, int which)
{
    const HoldRelayPlan& plan = Sequence.plan;
    // A value of which other than 0 selects the end level. Levels come from the plan, so edits
    // made during the run have no effect on them.
    setLevel(x, which == 0 ? plan.start[x & 1] : plan.end[x & 1]);
}

void TFormHoldRelay::SetNominalLevels()
{
    // Unlike the ramp levels, the nominal values come from the present Settings rather than from
    // the plan.
    const HoldRelayModuleSettingsRead settings(Settings);
    for (int x = 0; x < 2; ++x)
        Run.Level[x] = settings.nominal(x);
    putLevels();
}

void TFormHoldRelay::ZeroOutput()
{
    Run.Level[0] = Run.Level[1] = 0.0;
    putLevels();
}

bool TFormHoldRelay::SendChannelSwitch(uint8_t state)
{
    return sendRunCommand({cmdChannelSwitch, state}, writeErrorText(cmdChannelSwitch));
}

void TFormHoldRelay::SetDOutRouting(int winding)
{
    // Four hold windings on discrete outputs 1..4: another index has no
    // output to route.
    if (winding < 0 || winding >= HoldRelayResults::Windings)
        return;
    // Windings count from 0 and each has one bit: winding 2 gives 1 << 2 = 4, the third output.
    // The other bits are 0, so the winding routed before is released.
    SendDOutMask(uint8_t(1u << winding));
}

void TFormHoldRelay::ClearDOutRouting()
{
    SendDOutMask(0x00);
}

// Makes room for one winding's results. Only that winding's own two columns are filled in, so
// lower windings are expected to have been added before.
void TFormHoldRelay::addHoldColumns(int winding)
{
    // Winding k owns columns 2k + 5 (value) and 2k + 6 (time).
    const int value = 2 * winding + 5;
    // For winding 1 the value column is 7; a grid with nine columns already has it, so repeated
    // tests add nothing.
    if (StringGridTests->columnCount() > value)
        return;
    // Measured before the grid grows, while the last column is still one with a proper width.
    const int width = StringGridTests->columnWidth(StringGridTests->columnCount() - 1);
    const int count = value + 2;
    StringGridTests->setColumnCount(count);
    for (int c = value; c < count; ++c) {
        StringGridTests->setColumnWidth(c, width);
        // New cells start without items; they are created for the rows present, so later code
        // finds one in each.
        for (int r = 0; r < StringGridTests->rowCount(); ++r)
            if (!StringGridTests->item(r, c))
                StringGridTests->setItem(r, c, new QTableWidgetItem);
    }
    SetTestGridCell(value, 0, HoldValueTitle);
    SetTestGridCell(value + 1, 0, HoldTimeTitle);
    // Scrolls so that the last four columns come into view, from column 3 when there are 7. In
    // item mode the bar counts columns. In pixel mode the column's position is relative to the
    // visible area, so the present scroll value is added: 120 on screen at scroll 80 gives 200.
    StringGridTests->horizontalScrollBar()->setValue(
        StringGridTests->horizontalScrollMode() == QAbstractItemView::ScrollPerItem
            ? count - 4
            : StringGridTests->columnViewportPosition(count - 4) + StringGridTests->horizontalScrollBar()->value());
}

void TFormHoldRelay::ClearResults()
{
    // Cutting back to five columns deletes the hold cells with their items; addHoldColumns creates
    // them again as the next run reaches each winding.
    StringGridTests->setColumnCount(5);
    // Keeps the number of windings the coming results belong to, apart from later choices in the
    // combo box.
    measuredWindings_ = DOutCount;
    RelayModuleTemplate::ClearResults();
    // Averages are calculated from Results, so it has to be emptied together with the grid.
    Results.clear();
}

// ---- measurement and results.

HoldRelayMeasure::Ticked TFormHoldRelay::tickedStages() const
{
    return {stageTicked(0), stageTicked(1), stageTicked(2)};
}

// Takes a contact change as a measurement, but only when the run's present state and the ticked
// stages call for one. Other changes are ignored and do not step the sequence.
void TFormHoldRelay::OnDInChanged(const TOutputSnapshot& snapshot)
{
    if (!RunInputs || !HoldRelayMeasure::measures(Run, tickedStages()))
        return;
    // Stopping comes first: another ramp tick would alter Run.Level, and the recorded level would
    // no longer be the one at switching.
    const uint32_t tick = RampRunner.stopAtSwitching();
    const DeviceState& state = deviceState();
    // The device's scales are copied into a plain structure, so the measuring code needs no access
    // to the device state.
    HoldRelayScales scales;
    for (int x = 0; x < 2; ++x) {
        scales.peak[x] = state.PeakValue[x];
        scales.amplitudeCoef[x] = state.AmplitudeCoef[x];
    }
    scales.timeFactor = state.TimeFactor;
    // Recording stores the numbers in Results and returns the finished cells, which may lie in
    // fixed or hold columns; the window just writes them.
    for (const HoldRelayCell& cell :
         HoldRelayMeasure::record(Results, Run, Settings, workQuantity(), tick, snapshot, scales))
        SetTestGridCell(cell.column, cell.row, cell.text);
    // Steps on at once instead of waiting for the stage timer. It must follow the recording, which
    // still needs the stage and winding of this measurement in Run.
    TimerEtapyTimer();
}

void TFormHoldRelay::FinishTests()
{
    // Row 0 is the header, so row - 1 is the number of tests to average: a row 6 covers five
    // tests. Unticked stages and the winding count are passed on, which limits the averages to
    // what was tested.
    finishTestRows(Run.TestNumber, repetitions(), [this](int row) {
        for (const HoldRelayCell& cell :
             HoldRelayMeasure::averages(Results, row - 1, workQuantity(), tickedStages(), DOutCount))
            SetTestGridCell(cell.column, cell.row, cell.text);
    });
}
