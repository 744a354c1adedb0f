#include "relays/TFormHoldRelay.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "device/DInTiming.h"
#include "relays/HoldRelaySetupFile.h"
#include "platform/Clock.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

TFormHoldRelay* FormHoldRelay = nullptr;

namespace {

RelayModuleTemplate::Config holdRelayConfig()
{
    RelayModuleTemplate::Config config;
    config.className = "TFormHoldRelay";
    config.moduleNumber = 7;
    config.caption = "Реле с удержанием";
    config.section = "HoldingRelay";
    config.captionKey = "HoldingRelayWin";
    config.table = &RelayFields::holdRelayTable();
    config.stages = {QStringLiteral("Срабатывание"), QStringLiteral("Отпускание"), QStringLiteral("Удерживание")};
    config.controlChars = true;
    config.secondLabels = {{"LabeledEditTramp", "Label_s_Tramp"}};
    config.ufField = "";
    config.gridColumns = 5;
    config.dcOnly = true;
    config.relayKinds = {QStringLiteral("U / I"), QStringLiteral("I / U")};
    config.kindLabelName = "LabelType";
    config.kindLabel = "Раб./удерж. обмотки";
    config.kindSection = "HoldingRelay";
    config.stageSection = "HoldingRelay";
    config.currentLiveField = true;
    return config;
}

} // namespace

TFormHoldRelay::TFormHoldRelay(QWidget* parent) : TFormHoldRelay(systemClock(), parent) {}

TFormHoldRelay::TFormHoldRelay(Clock& clock, QWidget* parent)
    : RelayModuleTemplate(holdRelayConfig(), clock, parent)
{
    FormHoldRelay = this;
    Settings.resetHold(currentDeviceLimits());
    buildHoldPages();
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
    // The number of hold windings beside the relay's connection.
    auto* connection = TabSheetConfig->findChild<QGroupBox*>(QStringLiteral("GroupBoxConnection"));
    auto* cform = qobject_cast<QGridLayout*>(connection->layout());
    LabelDOutCount = new QLabel(QStringLiteral("Обмоток удержания"), connection);
    LabelDOutCount->setObjectName(QStringLiteral("LabelDOutCount"));
    ComboBoxDOutCount = new QComboBox(connection);
    ComboBoxDOutCount->setObjectName(QStringLiteral("ComboBoxDOutCount"));
    ComboBoxDOutCount->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    ComboBoxDOutCount->setCurrentIndex(0);
    const int row = cform->rowCount();
    cform->addWidget(LabelDOutCount, row, 0);
    cform->addWidget(ComboBoxDOutCount, row, 1);
    connect(ComboBoxDOutCount, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxDOutCountSelect(); });

    // The test page: two columns, the work quantity's fields on the left and
    // the hold quantity's on the right, each with its unit.
    GroupBoxUstav = PanelLeft->findChild<QGroupBox*>(QStringLiteral("GroupBoxUstav"));
    GroupBoxParam = PanelLeft->findChild<QGroupBox*>(QStringLiteral("GroupBoxParam"));
    struct Cell {
        const char* field;
        const char* unit;
    };
    auto place = [this](QGroupBox* group, QGridLayout* grid, int line, int column, const Cell& cell) {
        QLineEdit* edit = addModuleField(group, cell.field);
        QLabel* caption = fieldLabel(edit->objectName());
        caption->show();
        grid->addWidget(caption, line, column * 3);
        grid->addWidget(edit, line, column * 3 + 1);
        const bool seconds = QByteArray(cell.unit).startsWith("Label_s_");
        grid->addWidget(addUnitLabel(group, cell.unit, seconds ? sharedTexts().sec : sharedTexts().V), line,
                        column * 3 + 2);
    };
    auto* settings = qobject_cast<QGridLayout*>(GroupBoxUstav->layout());
    const Cell settingCells[4][2] = {{{"LabeledEditNom1", "Label_VA1_1"}, {"LabeledEditNom2", "Label_VA2_1"}},
                                     {{"LabeledEditNsr", "Label_VA1_2"}, {"LabeledEditTsr", "Label_s_Tsr"}},
                                     {{"LabeledEditNvz", "Label_VA1_3"}, {"LabeledEditTvz", "Label_s_Tvz"}},
                                     {{"LabeledEditNud", "Label_VA2_2"}, {"LabeledEditTud", "Label_s_Tud"}}};
    for (int line = 0; line < 4; ++line)
        for (int column = 0; column < 2; ++column)
            place(GroupBoxUstav, settings, line, column, settingCells[line][column]);
    GroupBoxUstav->setVisible(true);

    // The ramps above the template's own rows (Tсбр, pause, count, stages).
    auto* rampsBox = new QWidget(GroupBoxParam);
    auto* ramps = new QGridLayout(rampsBox);
    ramps->setContentsMargins(0, 0, 0, 0);
    const Cell rampCells[5][2] = {{{"LabeledEditNstart1", "Label_VA1_4"}, {"LabeledEditNstart2", "Label_VA2_3"}},
                                  {{"LabeledEditNstop1", "Label_VA1_5"}, {"LabeledEditNstop2", "Label_VA2_4"}},
                                  {{"LabeledEditNshag1", "Label_VA1_6"}, {"LabeledEditNshag2", "Label_VA2_5"}},
                                  {{"LabeledEditTshag1", "Label_s_dTsr"}, {"LabeledEditTshag3", "Label_s_dTud"}},
                                  {{"LabeledEditTshag2", "Label_s_dTvz"}, {nullptr, nullptr}}};
    for (int line = 0; line < 5; ++line)
        for (int column = 0; column < 2; ++column)
            if (rampCells[line][column].field)
                place(GroupBoxParam, ramps, line, column, rampCells[line][column]);
    auto* params = qobject_cast<QGridLayout*>(GroupBoxParam->layout());
    params->addWidget(rampsBox, params->rowCount(), 0, 1, 3);
    setCaption(QStringLiteral("LabeledEditPauza"), QStringLiteral("Пауза, с"));
}

void TFormHoldRelay::FormShow()
{
    RelayModuleTemplate::FormShow();
    DOutCount = ComboBoxDOutCount->currentIndex() + 1;
}

void TFormHoldRelay::ComboBoxDOutCountSelect()
{
    DOutCount = ComboBoxDOutCount->currentIndex() + 1;
}

void TFormHoldRelay::TabSheetTestShow()
{
    for (const RelayFieldRow& row : RelayFields::holdRelayTable())
        if (row.slot != RelaySlot::DcMax && row.slot != RelaySlot::Count)
            showField(QString::fromLatin1(row.name), true);
}

QStringList TFormHoldRelay::gridHeader(const QString&, const QString&) const
{
    return {};
}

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
    DOutCount = setup.dOutCount;
    takeLoadedSelections(setup.stages, setup.repetitions, setup.watchedInput, 0, setup.relayKind);
}

void TFormHoldRelay::writeSetup(IniFile& ini) const
{
    HoldRelaySetup setup;
    setup.header = setupHeader();
    setup.settings = Settings;
    setup.watchedInput = watchedInput();
    setup.dOutCount = DOutCount;
    for (int stage = 0; stage < 3; ++stage)
        setup.stages[stage] = stageTicked(stage);
    setup.relayKind = relayKind();
    setup.repetitions = repetitions();
    writeHoldRelaySetup(ini, setup);
}

// ---- measurement and results.

HoldRelayMeasure::Ticked TFormHoldRelay::tickedStages() const
{
    return {stageTicked(0), stageTicked(1), stageTicked(2)};
}

void TFormHoldRelay::OnDInChanged(const TOutputSnapshot& snapshot)
{
    if (!RunInputs || !HoldRelayMeasure::measures(Run, tickedStages()))
        return;
    TimerTest->setEnabled(false);
    SetProgressToMaximum();
    const DeviceState& state = deviceState();
    HoldRelayScales scales;
    for (int x = 0; x < 2; ++x) {
        scales.peak[x] = state.PeakValue[x];
        scales.amplitudeCoef[x] = state.AmplitudeCoef[x];
    }
    scales.timeFactor = state.TimeFactor;
    const uint32_t tick = RunInputs->DInTick[size_t(state.WatchedDIn & 7)];
    for (const HoldRelayCell& cell :
         HoldRelayMeasure::record(Results, Run, Settings, workQuantity(), tick, snapshot, scales))
        SetTestGridCell(cell.column, cell.row, cell.text);
    TimerEtapyTimer();
}

void TFormHoldRelay::FinishTests()
{
    const int n = Run.TestNumber;
    if (n < repetitions())
        return;
    StopOutput();
    if (repetitions() < 2)
        return;
    SetTestGridCell(0, n + 1, sharedTexts().AverageValue);
    for (const HoldRelayCell& cell :
         HoldRelayMeasure::averages(Results, n, Settings, workQuantity(), tickedStages(), DOutCount))
        SetTestGridCell(cell.column, cell.row, cell.text);
}

// Joined with the run's sequencer when the branches meet.
void TFormHoldRelay::TimerEtapyTimer() {}
