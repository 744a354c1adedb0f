/*
 * Runs the power-relay test window: it lays out the settings and test pages, drives the test set
 * through the ticked stages and fills a two-column result grid. A run is a chain of steps counted
 * by StepIndex, each passing through three sub-steps: zero output, the step's starting level, and
 * the action being measured. TimerStepsTimer advances the chain, but after a level is sent it
 * waits until OnOutputStarted reports that level in force, with TimerStepWait ending the run if no
 * confirmation comes. A step's result arrives through OnDInChanged or OnNoOperation, and both hand
 * over to moveOn. PowerRelaySteps computes the levels from Power, the device scales and the
 * Results gathered so far, so later steps can build on earlier ones.
 */
#include "relays/TFormPowerRelay.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "common/Numbers.h"
#include "common/OutputCodes.h"
#include "device/CommandSender.h"
#include "device/DInTiming.h"
#include "device/DeviceState.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "platform/Clock.h"
#include "platform/ModuleTimer.h"
#include "platform/Sound.h"
#include "relays/PowerRelayProtocol.h"
#include "relays/PowerRelaySetupFile.h"
#include "relays/PowerRelayTexts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <span>

// Set by the constructor and cleared by the destructor, so it is null while no window exists.
TFormPowerRelay* FormPowerRelay = nullptr;

namespace {

// Gathers what the template needs to build the common part of the window; the constructor passes
// it to the base class before any member of this class is usable, which is why it is a free
// function.
RelayModuleDescription powerRelayDescription()
{
    RelayModuleDescription d;
    d.className = "TFormPowerRelay";
    d.moduleNumber = 4;
    d.caption = "Реле мощности";
    d.section = "PowerRelay";
    d.captionKey = "PowerRelayWin";
    d.table = &RelayFields::powerRelayTable();
    d.currents = RelayModuleDescription::Currents::AcOnly;
    d.relayKinds.items = {};
    // The position in this list is the stage number 0 to 8 used by stageTicked, the setup file and
    // PrepareStep. Reordering the texts would attach them to other stages' tests.
    d.stages = {QStringLiteral("Отсутствие самохода по U"),
                QStringLiteral("Отсутствие самохода по  I"),
                QStringLiteral("Ширина зоны срабатывания и угол м.ч."),
                QStringLiteral("Чувствительность по U при Iном"),
                QStringLiteral("Чувствительность по I при Uном"),
                QStringLiteral("Мощности: Sср, Sвз; Kвз"),
                QStringLiteral("Время срабатывания и время возврата "),
                QStringLiteral("Время переориентации"),
                QStringLiteral("Несрабатывание при сбросе Sобр")};
    d.stageSection = "PowerRelay";
    d.liveValues = {.stage = false, .current = true, .phase = true};
    // Stage name on the left, result on the right; SetTestGridCell is called with columns 0 and 1
    // accordingly.
    d.gridColumns = 2;
    d.controlChars = true;
    d.ufField = "";
    d.captions = {{"LabeledEditUmaxAC", "Umax:"}, {"LabeledEditImaxAC", "Imax.:"}};
    d.defaultText = "Использовать по умолчанию";
    d.defaultSection = "ByHandsMode";
    d.savedModule = "Проверка реле мощности";
    return d;
}

// The fields of each settings group and of the test parameters, in the
// order they are laid out, with their built-in captions.
struct Placed {
    // The key under which the field is found in PowerRelayFields, by field() and by the language
    // loader. It must have a row in PowerRelayFields, because placeField reads the lengths and
    // decimals straight from the row it finds.
    const char* name;
    // UTF-8 text, decoded with fromUtf8 when the field is placed. It stays on screen until a
    // language file supplies another.
    const char* caption;
};

// Array order is the row order on the settings page, top to bottom.
const Placed AngleFields[] = {{"LabeledEditPhi_mch", "ф мч, °"},
                              {"LabeledEditPhi_mch_delta", "Допуск, °"},
                              {"LabeledEditPhi_min", "ф min, °"},
                              {"LabeledEditPhi_max", "ф max, °"}};
const Placed PickUpFields[] = {{"LabeledEditUsr", "Uср, В"},
                               {"LabeledEditIsr", "Iср, А"},
                               {"LabeledEditSsr", "Sср, ВА"},
                               {"LabeledEditKvz", "Kвз"}};
const Placed NominalFields[] = {{"LabeledEditUnom", "Uном, В"},
                                {"LabeledEditInom", "Iном, А"},
                                {"LabeledEditFnom", "fном, Гц"}};
const Placed TimeFields[] = {{"LabeledEditTsr", "Tср, с"},
                             {"LabeledEditTvz", "Tвз, с"},
                             {"LabeledEditTper", "Tпер, с"},
                             {"LabeledEditkS", "S/Sср"}};
// Two columns: voltage on the left, current on the right.
const Placed TestFields[6][2] = {{{"LabeledEditU1", "Uнач, В"}, {"LabeledEditI1", "Iнач, А"}},
                                 {{"LabeledEditU2", "Uкон, В"}, {"LabeledEditI2", "Iкон, А"}},
                                 {{"LabeledEdit_dU", "dU/dt, В/с"}, {"LabeledEdit_dI", "dI/dt, А/с"}},
                                 {{"LabeledEditUnom2", "Uном, В"}, {"LabeledEditInom2", "Iном, А"}},
                                 {{"LabeledEditPhi_mch2", "ф мч, °"}, {"LabeledEdit_dFaz", "dф/dt"}},
                                 {{"LabeledEditPauza", "Пауза, с"}, {nullptr, nullptr}}};

} // namespace

TFormPowerRelay::TFormPowerRelay(QWidget* parent) : TFormPowerRelay(systemClock(), parent) {}

// The timers and their callbacks are set up before the fields are built and filled, because
// filling and later calls such as setPauseInterval reach into them. The grid column widths come
// last, when the window has its size.
TFormPowerRelay::TFormPowerRelay(Clock& clock, QWidget* parent)
    : RelayModuleTemplate(powerRelayDescription(), clock, parent)
{
    FormPowerRelay = this;
    // Takes the pause held in Power at construction; later changes must go through
    // setPauseInterval, since the timer keeps its own interval.
    TimerSteps = std::make_unique<ModuleTimer>(clock, uint32_t(Power.PauseInterval));
    // One second of settling between a change of the voltage channel and the next command, used by
    // TimerAfterChannelOffTimer.
    TimerAfterChannelOff = std::make_unique<ModuleTimer>(clock, 1000);
    TimerStepWait = std::make_unique<ModuleTimer>(clock, StepWaitMs);
    TimerStepWait->onTimer = [this] { TimerStepWaitTimer(); };
    // The live estimate and the progress bar are refreshed ten times a second while a ramp runs.
    TimerTest->setInterval(100);
    TimerSteps->onTimer = [this] { TimerStepsTimer(); };
    TimerAfterChannelOff->onTimer = [this] { TimerAfterChannelOffTimer(); };
    TimerTest->onTimer = [this] { TimerTestTimer(); };
    onStartClicked = [this] { BitBtnStartClick(); };
    buildSettingsPage();
    buildTestFields();
    showMaximaFields();
    FormCreate();
    TabSheetUstavShow();
    showGridHeader();
    ShowOutputState(0);
    PageControlMain->setCurrentIndex(0);
    // The fields added since the template built the page change the size these widgets need; their
    // cached hints are dropped so that the sizeHint() below counts them.
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBoxParam, PanelLeft, TabSheetTest, PageControlMain})
        w->updateGeometry();
    // At least 794 by 427, and larger where fonts or captions need more room, so that a fixed
    // window does not cut its fields.
    setFixedSize(QSize(794, 427).expandedTo(sizeHint()));

    // Two equal columns over the grid's width: each is the client width
    // shared out, less a grid line. On screen they follow the grid as it is
    // laid out (layOutGridColumns).
    const int client = StringGridTests->viewport()->width() > 100 ? StringGridTests->viewport()->width() : 440;
    // Before the grid has been laid out its viewport can report a tiny width, so anything up to
    // 100 is replaced by 440, which gives two columns of 219 with the grid lines shown.
    setGridColumnWidths(halves(client));
}

// Shares the width between the two columns, taking one pixel off each for its grid line. With
// lines shown, 440 gives 220 - 1 = 219 for each; 441 gives 219.5, which std::round takes up to
// 220.
std::vector<int> TFormPowerRelay::halves(int clientWidth) const
{
    const int lineWidth = StringGridTests->showGrid() ? 1 : 0;
    const int width = int(std::round(double(clientWidth) / 2 - lineWidth));
    return {width, width};
}

void TFormPowerRelay::layOutGridColumns(int gridWidth)
{
    // A result wider than its half widens its column, and the grid scrolls.
    setScreenColumnWidths(halves(gridClientWidth(gridWidth)));
}

TFormPowerRelay::~TFormPowerRelay()
{
    // Cleared only if it still points here, so destroying an older window does not cut off a newer
    // one that has taken the pointer over.
    if (FormPowerRelay == this)
        FormPowerRelay = nullptr;
}

// ---- window.

QLineEdit* TFormPowerRelay::placeField(QWidget* parent, QGridLayout* grid, int row, int column, const char* name,
                                       const QString& caption)
{
    // Limits on length, decimals and significant digits come from the same row that later
    // evaluates and formats the field, so entry and display follow one rule.
    const PowerFieldRow* spec = PowerRelayFields::find(QString::fromLatin1(name));
    QLineEdit* edit = addNumericField(parent, name, caption, spec->maxLength, spec->decimals, spec->significant,
                                      spec->angle);
    // Each logical column takes two layout columns, label then edit: column 0 uses 0 and 1, column
    // 1 uses 2 and 3. The label is looked up by the edit's object name, so the edit has to be
    // created first.
    grid->addWidget(fieldLabel(edit->objectName()), row, column * 2);
    grid->addWidget(edit, row, column * 2 + 1);
    return edit;
}

// Adds the settings page as the second tab. The fields get their values later, from
// TabSheetUstavShow.
void TFormPowerRelay::buildSettingsPage()
{
    TabSheetUstav = new QWidget;
    TabSheetUstav->setObjectName(QStringLiteral("TabSheetUstav"));
    PageControlMain->insertTab(1, TabSheetUstav, QStringLiteral("Уставки"));
    auto* page = new QGridLayout(TabSheetUstav);
    // Builds one titled box with its fields stacked in a single column, owned by the page through
    // Qt's parent chain.
    auto group = [this](const char* name, const QString& title, std::span<const Placed> fields) {
        auto* box = new QGroupBox(title, TabSheetUstav);
        box->setObjectName(QString::fromLatin1(name));
        auto* grid = new QGridLayout(box);
        int row = 0;
        for (const Placed& f : fields)
            placeField(box, grid, row++, 0, f.name, QString::fromUtf8(f.caption));
        // row is now one past the last field, so this empty row takes the spare height and the
        // fields stay together at the top.
        grid->setRowStretch(row, 1);
        return box;
    };
    GroupBoxPhi_mch = group("GroupBoxPhi_mch", QStringLiteral("Угол м.ч."), AngleFields);
    GroupBoxSr = group("GroupBoxSr", QStringLiteral("Срабатывания"), PickUpFields);
    GroupBoxNominal = group("GroupBoxNominal", QStringLiteral("Номинальные"), NominalFields);
    GroupBoxTime = group("GroupBoxTime", QStringLiteral("Времена"), TimeFields);
    page->addWidget(GroupBoxPhi_mch, 0, 0);
    page->addWidget(GroupBoxSr, 0, 1);
    page->addWidget(GroupBoxNominal, 1, 0);
    page->addWidget(GroupBoxTime, 1, 1);
}

void TFormPowerRelay::buildTestFields()
{
    // The template's parameter group holds the stage list; the test
    // parameters go beside it. Its settings group stays empty and hidden:
    // the settings have a page of their own.
    GroupBoxParam = PanelLeft->findChild<QGroupBox*>(QStringLiteral("GroupBoxParam"));
    // The template's box is expected to carry a grid layout; the test parameters are added to that
    // layout instead of replacing it.
    auto* params = qobject_cast<QGridLayout*>(GroupBoxParam->layout());
    auto* fieldsBox = new QWidget(GroupBoxParam);
    auto* fields = new QGridLayout(fieldsBox);
    fields->setContentsMargins(0, 0, 0, 0);
    // The last cell of TestFields has a null name, since the pause has no partner in the current
    // column; the f.name test leaves that place empty.
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 2; ++column)
            if (const Placed& f = TestFields[row][column]; f.name)
                placeField(fieldsBox, fields, row, column, f.name, QString::fromUtf8(f.caption));
    // rowCount() is one past the last used row, so the parameters land beneath what the template
    // placed and span three columns.
    params->addWidget(fieldsBox, params->rowCount(), 0, 1, 3);
    // Tall enough for nine rows plus the frame, so all nine stages are visible without scrolling.
    // A tenth stage would need the factor changed.
    CheckListBoxEtap->setFixedHeight(CheckListBoxEtap->sizeHintForRow(0) * 9 + 2 * CheckListBoxEtap->frameWidth()
                                     + 2);
}

// Worked out afresh on each call, because both the maxima and ratios in Settings and the connected
// device's limits can change while the window is open.
PowerRelayLimits TFormPowerRelay::fieldLimits() const
{
    return PowerRelayFields::limitsOf(Settings, currentDeviceLimits());
}

// Copies one value from Power to its edit. A name without an edit or without a table row is passed
// over, so it can be called for a field that has not been built.
void TFormPowerRelay::showPowerField(const char* name)
{
    const PowerFieldRow* row = PowerRelayFields::find(QString::fromLatin1(name));
    if (QLineEdit* edit = field(QString::fromLatin1(name)); edit && row)
        edit->setText(PowerRelayFields::text(Power, *row));
}

// The pause lives in three places, Power, the timer and the edit, and this keeps them in step. A
// negative value is stored as given but reaches the timer as 0, because converting -1 to uint32_t
// would give an interval of 4294967295.
void TFormPowerRelay::setPauseInterval(int ms)
{
    Power.PauseInterval = ms;
    TimerSteps->setInterval(uint32_t(std::max(ms, 0)));
    showPowerField("LabeledEditPauza");
}

// Refills the settings page from Power, which holds the values; text left in an edit without being
// accepted is overwritten.
void TFormPowerRelay::TabSheetUstavShow()
{
    for (const std::span<const Placed> group : {std::span<const Placed>(AngleFields), std::span<const Placed>(PickUpFields),
                                                std::span<const Placed>(NominalFields), std::span<const Placed>(TimeFields)})
        for (const Placed& f : group)
            showPowerField(f.name);
}

// The nominal voltage and current and the angle appear on this page and on the settings page under
// different names, so both pages must be refilled after a change that touches them.
void TFormPowerRelay::TabSheetTestShow()
{
    for (const char* name : {"LabeledEditPauza", "LabeledEditUnom2", "LabeledEditInom2", "LabeledEditPhi_mch2",
                             "LabeledEdit_dFaz", "LabeledEditU1", "LabeledEditI1", "LabeledEditU2", "LabeledEditI2",
                             "LabeledEdit_dU", "LabeledEdit_dI"})
        showPowerField(name);
}

// The settings page is unknown to the template, so its refill is done here and the other tabs keep
// the template's handling.
void TFormPowerRelay::PageControlMainChange(int index)
{
    if (PageControlMain->widget(index) == TabSheetUstav)
        TabSheetUstavShow();
    else
        RelayModuleTemplate::PageControlMainChange(index);
}

void TFormPowerRelay::FieldAccepted(const QString& name, bool enter)
{
    const PowerFieldRow* row = PowerRelayFields::find(name);
    if (!row) {
        // The maxima and ratios: the template's rules, then this window's
        // limits through ApplyDeviceLimits.
        RelayModuleTemplate::FieldAccepted(name, enter);
        return;
    }
    QLineEdit* edit = field(name);
    if (!edit || edit->isReadOnly())
        return;
    // The pause needs the extra call because TimerSteps holds its own interval; the other settings
    // are read from Power when a step is prepared.
    if (PowerRelayFields::evaluate(Power, *row, edit->text(), fieldLimits()) && row->setting == PowerSetting::Pause)
        setPauseInterval(Power.PauseInterval);
    // The text is rebuilt from Power whatever evaluate returned, so the field ends up showing the
    // stored value in its standard format.
    edit->setText(PowerRelayFields::text(Power, *row));
}

// The values are brought within the limits first and both pages refilled afterwards; the other
// order would leave the old numbers on screen. readSetup relies on this as its last step.
void TFormPowerRelay::ApplyDeviceLimits()
{
    PowerRelayFields::applyDeviceLimits(Power, Settings, currentDeviceLimits());
    showMaximaFields();
    TabSheetTestShow();
    TabSheetUstavShow();
}

// A zero code carries no frequency, so fnom is left as it was, but the field is still locked or
// released. While the output is synchronised the user cannot edit the frequency.
void TFormPowerRelay::OnMainsFrequency(uint32_t code, bool synchronised)
{
    if (code != 0) {
        Power.fnom = frequencyValue(code, deviceState().TimeFactor);
        // The steps of a run in progress follow the mains, and so do its results.
        if (ownRunActive())
            measuredPower_.fnom = Power.fnom;
        showPowerField("LabeledEditFnom");
    }
    if (QLineEdit* fnom = field(QStringLiteral("LabeledEditFnom")))
        fnom->setEnabled(!synchronised);
}

// Shows the level last put into the output block, converted from device codes to volts and
// amperes, or zeros when the output is off. The figures are commanded levels, not measurements.
void TFormPowerRelay::ShowOutputState(uint8_t running)
{
    if (!running) {
        ProgressBarTest->setValue(0);
        showLive({0.0, 0.0, 0.0});
        return;
    }
    // Without a RunUpdate an empty block is used, which keeps the conversion below free of a null
    // case.
    const TOutputBlock block = RunUpdate ? RunUpdate->outputBlock() : TOutputBlock{};
    const RampScales s = stepInput().scales;
    // The phases are reduced in place, so later code sees the reduced values as well. The angle
    // shown is voltage phase minus current phase, in degrees: pi/3 and pi/6 radians give 30.
    PhaseU = PowerRelaySteps::reduced(PhaseU);
    PhaseI = PowerRelaySteps::reduced(PhaseI);
    field(QStringLiteral("LabeledEditUreal"))
        ->setText(FormatFixed(amplitudeValue(block.Amplitude[0], s.fullScale[0], s.ratio[0], s.amplitudeCoef[0]), 5, 2));
    field(QStringLiteral("LabeledEditIreal"))
        ->setText(FormatFixed(amplitudeValue(block.Amplitude[1], s.fullScale[1], s.ratio[1], s.amplitudeCoef[1]), 5, 3));
    field(QStringLiteral("LabeledEditFreal"))->setText(FormatFixed((PhaseU - PhaseI) * 180.0 / 3.14159265358979323846, 5, 2));
}

// An unset value leaves its field as it was, which lets a step update just the quantities it
// ramps. The angle comes in radians and is shown in degrees.
void TFormPowerRelay::showLive(const PowerLive& live)
{
    if (live.U)
        field(QStringLiteral("LabeledEditUreal"))->setText(FormatFixed(*live.U, 5, 2));
    if (live.I)
        field(QStringLiteral("LabeledEditIreal"))->setText(FormatFixed(*live.I, 5, 3));
    if (live.angle)
        field(QStringLiteral("LabeledEditFreal"))->setText(FormatFixed(*live.angle * 180.0 / 3.14159265358979323846, 5, 2));
}

void TFormPowerRelay::SetPanelEnabled(const QString& panel, bool enabled)
{
    if (panel == QLatin1String("GroupBoxParam"))
        GroupBoxParam->setEnabled(enabled);
    else
        RelayModuleTemplate::SetPanelEnabled(panel, enabled);
}

// Reaches the timers by name for callers that do not know this class. The names of this window's
// timers are handled here and the rest go to the template.
void TFormPowerRelay::SetTimerEnabled(const QString& timer, bool on)
{
    if (timer == QLatin1String("TimerSteps"))
        TimerSteps->setEnabled(on);
    else if (timer == QLatin1String("TimerAfterChannelOff"))
        TimerAfterChannelOff->setEnabled(on);
    else if (timer == QLatin1String("TimerStepWait"))
        TimerStepWait->setEnabled(on);
    else
        RelayModuleTemplate::SetTimerEnabled(timer, on);
    // The test set reports the step's ramp running: the action is confirmed.
    if (timer == QLatin1String("TimerTest") && on && SubStep == 2) {
        // A ramp has no echo of its own in OnOutputStarted: its confirmation is the test set's
        // running report, which arrives as TimerTest being switched on. From here a missing relay
        // operation counts as a result, and the watch must stop or it would end a long ramp.
        StepActionConfirmed = true;
        TimerStepWait->setEnabled(false);
    }
}

// Must know the same names as SetTimerEnabled, or a timer could be switched by a name that cannot
// be queried.
bool TFormPowerRelay::TimerEnabled(const QString& timer) const
{
    if (timer == QLatin1String("TimerSteps"))
        return TimerSteps->enabled();
    if (timer == QLatin1String("TimerAfterChannelOff"))
        return TimerAfterChannelOff->enabled();
    if (timer == QLatin1String("TimerStepWait"))
        return TimerStepWait->enabled();
    return RelayModuleTemplate::TimerEnabled(timer);
}

// The letter and unit are ignored because the headings do not depend on the quantity under test.
QStringList TFormPowerRelay::gridHeader(const QString&, const QString&) const
{
    return {powerRelayTexts().Etap, powerRelayTexts().Result};
}

QString TFormPowerRelay::ufCaption(bool) const
{
    return {};
}

void TFormPowerRelay::showGridHeader()
{
    const QStringList header = gridHeader({}, {});
    for (int col = 0; col < header.size(); ++col)
        SetTestGridCell(col, 0, header[col]);
}

// ---- texts.

void TFormPowerRelay::LoadLanguage(const IniFile& language)
{
    const QString own = QStringLiteral("PowerRelay");
    const QString relays = QStringLiteral("SimpleRelays");
    const QString protocol = QStringLiteral("Protocol");
    // Here and below the present text is passed as the fallback, so a key absent from the language
    // file keeps the text already shown.
    setWindowTitle(language.ReadString(own, QStringLiteral("PowerRelayWin"), windowTitle()));
    showStartCaption();
    LoadConfigurationTexts(language);

    // The test page: the template's page, group and list texts (its stage
    // items 0 and 1 come from this window's section), the pause, the
    // other stages, then the test parameters.
    LoadTestPageTexts(language);
    loadCaption(language, own, "Pause_s", "LabeledEditPauza");
    // Starts at stage 2, since LoadTestPageTexts has already taken stages 0 and 1 from this
    // window's section.
    loadStageItems(language, own, 2, 8);
    loadCaption(language, protocol, "Uini_V", "LabeledEditU1");
    loadCaption(language, protocol, "Ufin_V", "LabeledEditU2");
    loadCaption(language, protocol, "Iini_A", "LabeledEditI1");
    loadCaption(language, protocol, "Ifin_A", "LabeledEditI2");
    loadCaption(language, own, "dUdt_Vs", "LabeledEdit_dU");
    loadCaption(language, own, "dIdt_As", "LabeledEdit_dI");
    loadCaption(language, own, "dphi_dt", "LabeledEdit_dFaz");
    loadCaption(language, protocol, "Unom_V", "LabeledEditUnom2");
    loadCaption(language, protocol, "Inom_A", "LabeledEditInom2");
    loadCaption(language, own, "Phi_mcz", "LabeledEditPhi_mch2");

    // The settings page.
    const int settings = PageControlMain->indexOf(TabSheetUstav);
    // The tab is located by its widget, so the title stays right if tabs are inserted before it.
    PageControlMain->setTabText(settings,
                                language.ReadString(relays, QStringLiteral("Ustavki"), PageControlMain->tabText(settings)));
    const std::pair<const char*, QGroupBox*> groups[] = {{"Box_Nominals", GroupBoxNominal},
                                                         {"Box_Phi_mcz", GroupBoxPhi_mch},
                                                         {"Box_sr", GroupBoxSr},
                                                         {"Box_Times", GroupBoxTime}};
    for (const auto& [key, box] : groups)
        box->setTitle(language.ReadString(own, QString::fromLatin1(key), box->title()));
    loadCaption(language, own, "Phi_mcz", "LabeledEditPhi_mch");
    loadCaption(language, own, "Phi_mcz_delta", "LabeledEditPhi_mch_delta");
    loadCaption(language, own, "Phi_mcz_min", "LabeledEditPhi_min");
    loadCaption(language, own, "Phi_mcz_max", "LabeledEditPhi_max");
    loadCaption(language, relays, "Kvz", "LabeledEditKvz");
    loadCaption(language, own, "kS", "LabeledEditkS");
    loadCaption(language, protocol, "Unom_V", "LabeledEditUnom");
    loadCaption(language, protocol, "Inom_A", "LabeledEditInom");
    loadCaption(language, protocol, "fnom_Hz", "LabeledEditFnom");
    loadCaption(language, protocol, "Usr_V", "LabeledEditUsr");
    loadCaption(language, protocol, "Isr_A", "LabeledEditIsr");
    loadCaption(language, protocol, "Ssr_VA", "LabeledEditSsr");
    loadCaption(language, protocol, "Tsr_s", "LabeledEditTsr");
    loadCaption(language, protocol, "Tvz_s", "LabeledEditTvz");
    loadCaption(language, protocol, "Tper_s", "LabeledEditTper");

    // Must come before showGridHeader, which takes the headings from these texts.
    powerRelayTexts().load(language);
    showGridHeader();

    const SharedTexts& t = sharedTexts();
    setCaption(QStringLiteral("LabeledEditUreal"), t.U_V);
    setCaption(QStringLiteral("LabeledEditIreal"), t.I_A);
    setCaption(QStringLiteral("LabeledEditFreal"), t.Faz_gradus);
}

// ---- setup file.

void TFormPowerRelay::writeSetup(IniFile& ini) const
{
    PowerRelaySetup setup;
    setup.header = setupHeader();
    setup.maximums = Settings.maximums();
    setup.settings = Power;
    setup.watchedInput = watchedInput();
    for (int stage = 0; stage < 9; ++stage)
        setup.stages[stage] = stageTicked(stage);
    writePowerRelaySetup(ini, setup);
}

// Loads the stored values first and applies the device limits last, so the settings are checked
// against the maxima just read and not against the previous ones.
void TFormPowerRelay::readSetup(const IniFile& ini)
{
    const PowerRelaySetup setup = readPowerRelaySetup(ini, watchedInput(), currentDeviceLimits());
    showSetupHeader(setup.header);
    Settings.takeMaximums(setup.maximums);
    Power = setup.settings;
    // Power already holds the pause; this call passes it on to the timer and its field.
    setPauseInterval(setup.settings.PauseInterval);
    setWatchedInput(setup.watchedInput);
    for (int stage = 0; stage < 9; ++stage)
        setStageTicked(stage, setup.stages[stage]);
    ApplyDeviceLimits();
}

// ---- the run.

PowerStepInput TFormPowerRelay::stepInput() const
{
    PowerStepInput in;
    in.settings = Power;
    in.acMax[0] = Settings.AcMax[0];
    in.acMax[1] = Settings.AcMax[1];
    in.scales = rampScalesOf(deviceState(), Settings.Ratio[0], Settings.Ratio[1]);
    // Starts out as the set angle (see ClearResults), so steps that depend on it can run without
    // the angle stage having been ticked.
    in.PhiMch = Results.PhiMch;
    in.UsrMeas = Results.UsrMeas;
    in.IsrMeas = Results.IsrMeas;
    in.USsrMeas = Results.USsrMeas;
    in.ISsrMeas = Results.ISsrMeas;
    return in;
}

// Stores a level without sending it; the caller follows with a send or a channel switch. The
// phases are kept apart from the block because the shown angle is derived from them.
void TFormPowerRelay::putLevel(const PowerLevel& level)
{
    if (RunUpdate)
        RunUpdate->setOutputBlock(level.block);
    PhaseU = level.PhaseU;
    PhaseI = level.PhaseI;
}

// The row of the step in progress: results go to the bottom of the grid, and a new step first
// appends its row.
int TFormPowerRelay::lastRow() const
{
    return StringGridTests->rowCount() - 1;
}

void TFormPowerRelay::addGridRow()
{
    // The count is read once, before the first write, so both empty cells land in the same new
    // row.
    const int row = StringGridTests->rowCount();
    SetTestGridCell(0, row, QString());
    SetTestGridCell(1, row, QString());
}

bool TFormPowerRelay::anyStageTicked() const
{
    for (int stage = 0; stage < 9; ++stage)
        if (stageTicked(stage))
            return true;
    return false;
}

// Stops the clock that OnOutputStarted set going, once the relay has operated or is known not to
// have. The hook is optional.
void TFormPowerRelay::restGenerationClock()
{
    if (StopGenerationTimer)
        StopGenerationTimer();
}

// Freezes the settings the results will belong to in measuredPower_ and starts the angle from its
// set value. The phases return to zero to match the zero output a run begins with.
void TFormPowerRelay::ClearResults()
{
    RelayModuleTemplate::ClearResults();
    measuredPower_ = Power;
    Results = PowerRunResults{};
    Results.PhiMch = Power.Phi;
    PhaseU = 0.0;
    PhaseI = 0.0;
}

// The same button starts and stops. The timers are switched off in either case, so that no pending
// tick moves the sequencer while the output is being stopped or restarted.
void TFormPowerRelay::BitBtnStartClick()
{
    TimerSteps->setEnabled(false);
    TimerTest->setEnabled(false);
    TimerStepWait->setEnabled(false);
    DeviceState& st = deviceState();
    if (st.GenerationState != genIdle) {
        // The test set's stop report ends the run.
        SetStartEnabled(false);
        // If the stop command could not be sent, no stop report will follow, so the button is
        // released at once for another try.
        if (!StopOutput())
            SetStartEnabled(true);
        return;
    }
    if (!st.linkReady() || !RunSender)
        return;
    // Comes before the zero level is put, because stepInput reads the Results reset here.
    ClearResults();
    const bool ticked = anyStageTicked();
    SetStartEnabled(false);
    GroupBoxParam->setEnabled(false);
    RunUpdate->clearFlags();
    TimedActionPending = false;
    StepActionConfirmed = false;
    TimedStepStart = 0;
    putLevel(PowerRelaySteps::zeroOutput(stepInput()));
    // Starting at sub-step 0 makes the first tick go to sub-step 1 and prepare a step straight
    // away: the zero output that normally fills sub-step 0 is what StartOutput sends.
    StepIndex = 0;
    SubStep = 0;
    // With nothing ticked no output is started; the controls are released and a beep tells the
    // user.
    if (!ticked) {
        SetStartEnabled(true);
        GroupBoxParam->setEnabled(true);
        Beep(100, 100);
        return;
    }
    // Zero amplitudes and phases at fnom; the running-state report switches
    // the sequencer on.
    if (!StartOutput(false, writeErrorText(cmdStartAc)))
        GroupBoxParam->setEnabled(true);
}

// Moves the run on by one sub-step. From step 3, sub-step 2, the count reaches 3, so it becomes
// step 4, sub-step 0. The timer is switched off on entry and set again by OnOutputStarted, which
// makes the next tick depend on a confirmed level. It is also called directly when no pause is
// wanted.
void TFormPowerRelay::TimerStepsTimer()
{
    TimerSteps->setEnabled(false);
    ProgressBarTest->setValue(0);
    if (++SubStep > 2) {
        ++StepIndex;
        SubStep = 0;
    }
    const DeviceState& st = deviceState();
    // The output has stopped meanwhile, so nothing more may be sent.
    if (st.GenerationState == genIdle)
        return;
    switch (SubStep) {
    case 0:
        // Zero the output between steps, so that the next step starts from a relay at rest. Past
        // the last step this is skipped and PrepareStep ends the run.
        if (StepIndex < uint32_t(PowerRelaySteps::StepCount)) {
            putLevel(PowerRelaySteps::zeroOutput(stepInput()));
            SendAmplitudeSet();
            awaitConfirmation();
            break;
        }
        [[fallthrough]];
    case 1:
        PrepareStep();
        break;
    default: {
        // The next change of the watched input is this step's result.
        if (RunInputs)
            RunInputs->clear();
        if (StepIndex >= uint32_t(PowerRelaySteps::StepCount)) {
            StopOutput();
            break;
        }
        const int step = int(StepIndex);
        SetTestGridCell(0, lastRow(), powerRelayTexts().stepName(step));
        // Cleared before the command goes out, so a confirmation left from the previous step
        // cannot vouch for this one.
        StepActionConfirmed = false;
        awaitConfirmation();
        if (PowerRelaySteps::isRamp(step)) {
            // Kept as a member because SendRamp sends it and TimerTestTimer estimates the live
            // values from it.
            Ramp = PowerRelaySteps::ramp(step, stepInput());
            // At least 1, because a Qt progress bar whose minimum and maximum are both 0 shows a
            // busy indicator instead of a position.
            if (Ramp.progressMaximum)
                ProgressBarTest->setMaximum(std::max(*Ramp.progressMaximum, 1));
            SendRamp();
            break;
        }
        // Set before sending: it is how OnOutputStarted tells this action's confirmation from the
        // others and fixes the start of the timing.
        TimedActionPending = true;
        putLevel(PowerRelaySteps::timedAction(step, stepInput()));
        // An action is sent as an increment, as an absolute block, or as a voltage-channel switch.
        // In the last case the block is sent here only if the switch command could not be written.
        if (PowerRelaySteps::actsByUpdate(step)) {
            // The turn goes out as increments, which a repeat cannot carry
            // (it repeats as an absolute set): it is sent once, and the
            // step's watch ends the run if it stays unconfirmed.
            if (UpdateSender)
                UpdateSender->stop();
            SendAmplitudeUpdate();
        } else if (!PowerRelaySteps::actionSwitchesVoltageOff(step) || !SendChannelSwitch(0x10))
            SendAmplitudeSet();
        break;
    }
    }
}

// Finds the next ticked step and puts out its starting level, or stops the output when none is
// left.
void TFormPowerRelay::PrepareStep()
{
    // The start time of an earlier timed step must not be used for this one.
    TimedStepStart = 0;
    std::array<bool, 9> stages{};
    for (int stage = 0; stage < 9; ++stage)
        stages[size_t(stage)] = stageTicked(stage);
    // StepIndex may already be one past the end, and the clamp keeps the search start within
    // range.
    const int from = int(std::min<uint32_t>(StepIndex, uint32_t(PowerRelaySteps::StepCount)));
    const int step = PowerRelaySteps::firstTicked(from, stages);
    if (step >= PowerRelaySteps::StepCount) {
        TimerSteps->setEnabled(false);
        if (deviceState().GenerationState != genIdle)
            StopOutput();
        return;
    }
    // The first step of a run uses the empty row left by ClearResults. StepIndex is still 0 at
    // that point even if the first ticked step is, say, 4; on later calls it is at least 1 and a
    // row is added.
    if (StepIndex != 0)
        addGridRow();
    // Jumps over the steps of unticked stages; the action in sub-step 2 then works on this index.
    StepIndex = uint32_t(step);
    putLevel(PowerRelaySteps::preState(step, stepInput()));
    awaitConfirmation();
    // Step 1 tests the current alone: the voltage channel goes off first, and
    // the test set's answer sends the block.
    if (!PowerRelaySteps::preStateSwitchesVoltageOff(step) || !SendChannelSwitch(0x10))
        SendAmplitudeSet();
}

// Sends the ramp for the current step. After a failed write the step watch started by the caller
// is still running and ends the run if no confirmation comes.
void TFormPowerRelay::SendRamp()
{
    const DeviceState& st = deviceState();
    if (st.linkReady() && RunSender && Ramp.mask != 0) {
        deviceState().ActiveTestMode = Tag;
        const std::vector<uint8_t> command = Ramp.command();
        if (RunSender->send(command.data(), command.size()) != FT_OK)
            showError(writeErrorText(cmdRampAc));
        return;
    }
    // Nothing to ramp (or nobody to ramp it): the step is skipped.
    Beep(100, 100);
    SetTestGridCell(1, lastRow(), QStringLiteral("—"));
    // Called directly, as no confirmation will arrive for a ramp that was not sent. The sub-step
    // goes from 2 to the next step's zero output.
    TimerStepsTimer();
}

bool TFormPowerRelay::SendChannelSwitch(uint8_t value)
{
    return SendChannelSwitchCode(value);
}

void TFormPowerRelay::SendAmplitudeSet()
{
    RelayModuleTemplate::SendAmplitudeSet();
    // Every level of a step is repeated until the test set confirms it: a
    // step goes on only from a confirmation, so a lost echo would leave the
    // run waiting.
    if (UpdateSender)
        UpdateSender->startTimer();
}

// Off and on again, so that each level sent gets a full StepWaitMs of its own instead of the
// remainder of the previous wait.
void TFormPowerRelay::awaitConfirmation()
{
    TimerStepWait->setEnabled(false);
    TimerStepWait->setEnabled(true);
}

// Ends a run that has stalled. The button stays disabled until the stop report, unless the stop
// command itself could not be sent.
void TFormPowerRelay::TimerStepWaitTimer()
{
    TimerStepWait->setEnabled(false);
    if (deviceState().GenerationState == genIdle)
        return;
    // The test set answers but has confirmed none of the repeats: nothing
    // of this step can be measured, and the run ends here.
    TimerSteps->setEnabled(false);
    TimerTest->setEnabled(false);
    showError(powerRelayTexts().NoConfirmation);
    SetStartEnabled(false);
    if (!StopOutput())
        SetStartEnabled(true);
}

// Runs twice after a step that switched the voltage channel off: the first time it switches the
// channel back on, and once the test set has answered and a further second has passed, the state
// is 0 and the sequencer goes on.
void TFormPowerRelay::TimerAfterChannelOffTimer()
{
    TimerAfterChannelOff->setEnabled(false);
    const DeviceState& st = deviceState();
    if (st.GenerationState == genIdle)
        return;
    if (st.ChannelSwitchState != 0) {
        // The voltage channel on again; its answer starts this timer once more.
        SendChannelSwitch(0x00);
        return;
    }
    TimerStepsTimer();
    if (UpdateSender)
        UpdateSender->startTimer();
}

// Leaves a finished step, through the channel's return if the voltage is off and otherwise at
// once, without the pause.
void TFormPowerRelay::moveOn()
{
    // Must precede the sequencer call, which starts a new watch for the next level; switching it
    // off afterwards would leave that level unwatched.
    TimerStepWait->setEnabled(false);
    if (deviceState().ChannelSwitchState != 0) {
        TimerAfterChannelOff->setEnabled(true);
        return;
    }
    TimerStepsTimer();
    // The zero output just sent is repeated until the test set confirms it.
    if (UpdateSender)
        UpdateSender->startTimer();
}

void TFormPowerRelay::TimerTestTimer()
{
    // The ramp's running-state report restarted the output time.
    const double t = outputTime();
    // The bar counts in thousandths of the output time: 1.25 becomes position 1250.
    SetProgressPosition(int(truncToward(t * 1000.0)));
    // The values shown are calculated from the elapsed time and the ramp's parameters, not read
    // back from the test set.
    showLive(PowerRelaySteps::liveEstimate(int(StepIndex), t, stepInput(), Ramp));
}

// Called when the test set reports a level in force. In sub-steps 0 and 1 it starts the pause that
// leads to the next sub-step; in sub-step 2 only the first echo of a timed action counts.
void TFormPowerRelay::OnOutputStarted(uint32_t deviceTime)
{
    if (TimedActionPending) {
        // The timed step's action is in force: its time counts from here,
        // and so does the 10 s rule.
        TimedActionPending = false;
        // Together with the cleared pending flag, this keeps the echo of a repeated command from
        // moving the start time and shortening the measured time.
        StepActionConfirmed = true;
        TimerStepWait->setEnabled(false);
        TimedStepStart = deviceTime;
        if (StartGenerationTimer)
            StartGenerationTimer();
        return;
    }
    if (SubStep == 2)
        return; // an action, a repeat or a late echo
    TimerStepWait->setEnabled(false);
    TimerSteps->setEnabled(true);
}

// Turns a change of the watched input into the step's result. The phases are taken from the
// snapshot in every sub-step, but a change outside sub-step 2 comes from setting up levels and is
// not a result.
void TFormPowerRelay::OnDInChanged(const TOutputSnapshot& snapshot)
{
    const PowerStepInput in = stepInput();
    const PowerReading reading = readPowerSnapshot(snapshot.Ac, in.scales);
    PhaseU = reading.PhaseU;
    PhaseI = reading.PhaseI;
    if (SubStep != 2)
        return;
    restGenerationClock();
    TimerTest->setEnabled(false);
    SetProgressToMaximum();
    const DeviceState& st = deviceState();
    // The mask keeps the index within 0 to 7. A tick of 0 stands for no recorded change.
    const uint32_t tick = RunInputs ? RunInputs->DInTick[size_t(st.WatchedDIn & 7)] : 0;
    const PowerStepOutcome outcome = evaluatePowerStep(int(StepIndex), reading, Power, Results, TimedStepStart, tick,
                                                       in.scales.timeFactor,
                                                       caption(QStringLiteral("LabeledEditKvz")));
    if (outcome.writeCell)
        SetTestGridCell(1, lastRow(), outcome.cell);
    // Some steps yield further values, each placed in a row of its own beneath the step's row.
    for (const PowerGridRow& row : outcome.rows) {
        addGridRow();
        SetTestGridCell(0, lastRow(), row.name);
        SetTestGridCell(1, lastRow(), row.value);
    }
    // Comes last, because it may advance StepIndex and send the next level at once, while the
    // lines above still work on the finished step.
    moveOn();
}

// Handles a step in which the relay did not operate in time. It counts only when the action was
// confirmed and the watched input recorded no change; if a change was recorded, OnDInChanged
// supplies the result.
void TFormPowerRelay::OnNoOperation()
{
    DeviceState& st = deviceState();
    if (SubStep != 2 || !StepActionConfirmed) {
        // The step's ramp or timed level was never confirmed, so the relay
        // was not tested: no result. The step's command is repeated, and
        // the step's watch ends the run if it stays unconfirmed.
        st.RelayNotOperated = false;
        return;
    }
    restGenerationClock();
    TimerTest->setEnabled(false);
    const uint32_t tick = RunInputs ? RunInputs->DInTick[size_t(st.WatchedDIn & 7)] : 0;
    if (st.RelayNotOperated && tick == 0) {
        // A pick-up that did not operate is not followed by its reset.
        const PowerNoOperation outcome = powerNoOperation(int(StepIndex));
        // The index returned is the last step to pass over, since moveOn leads to one step
        // further. If step n is the pick-up and n + 1 its reset, returning n + 1 makes the run
        // continue at n + 2.
        StepIndex = uint32_t(outcome.stepIndex);
        SetTestGridCell(1, lastRow(), outcome.text);
        moveOn();
    }
    st.RelayNotOperated = false;
}

void TFormPowerRelay::CreateProtocol()
{
    // The time is taken once, when the writer starts.
    PowerRelayProtocolInput input = powerRelayProtocolInput(*this, QDateTime::currentDateTime());
    // The report is built only if the main window's part of the input could be taken; otherwise
    // nothing is shown.
    if (RelayProtocol::takeMainWindowFrame(input))
        RelayProtocol::showInReport(buildPowerRelayProtocol(input, sharedTexts()));
}
