#include "relays/RelayModuleTemplate.h"

#include "app/ModuleClose.h"
#include "manual/GridColumns.h"

#include "app/InputEvents.h"
#include "platform/Clock.h"
#include "device/OutputUpdate.h"
#include "device/LinkSender.h"
#include "relays/ModuleRunCommands.h"
#include "relays/RelayUpdateSender.h"
#include "relays/SimpleRelaySetupFile.h"

#include "manual/NumericField.h"
#include "app/PageGuard.h"
#include "app/SaveFailureBox.h"
#include "app/SharedTexts.h"
#include "app/StartButton.h"
#include "app/TXQ2FormMain.h"
#include "common/FileSave.h"
#include "common/IniFile.h"
#include "common/Numbers.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "device/CommandSender.h"
#include "platform/ModuleTimer.h"
#include "platform/Sound.h"
#include "platform/Dialogs.h"
#include "manual/SetupFileBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Built-in captions of the fields; a module changes what differs.
const std::map<QString, QString>& builtInCaptions()
{
    static const std::map<QString, QString> captions{
        {"LabeledEditUmaxAC", "Umax, В:"}, {"LabeledEditImaxAC", "Imax, А:"},
        {"LabeledEditUmaxDC", "Umax, В:"}, {"LabeledEditImaxDC", "Imax, А:"},
        {"LabeledEditUtrans", "U:"},       {"LabeledEditItrans", "I:"},
        {"LabeledEditNsr", "Uср"},         {"LabeledEditNvz", "Uвз"},
        {"LabeledEditKvz", "Kвз"},         {"LabeledEditTsr", "Tср"},
        {"LabeledEditTvz", "Tвз"},         {"LabeledEditK_Tsr", "->"},
        {"LabeledEditK_Tvz", "->"},        {"LabeledEditK_Tsr0", "U/Uср"},
        {"LabeledEditK_Tvz0", "U/Uср"},    {"LabeledEditNom", "Uном"},
        {"LabeledEditNstart", "Uнач"},     {"LabeledEditNstop", "Uкон"},
        {"LabeledEditNshag", "∆U"},        {"LabeledEditTshag1", "∆Tср"},
        {"LabeledEditTshag2", "∆Tвз"},     {"LabeledEditPike", "Tв/п"},
        {"LabeledEditTramp", "Tсбр"},      {"LabeledEditTime", "Время"},
        {"LabeledEditPauza", "Пауза"},     {"LabeledEditUF", "f"},
        {"LabeledEditCount", "Проверок"},
        // The bistable relay's coil voltages and its fixed voltage kind.
        {"LabeledEditUsr", "Uср"},         {"LabeledEditUvz", "Uвз"},
        {"LabeledEditUnom", "Uном"},       {"LabeledEditFnom", "fном"},
        {"LabeledEditUstart", "Uнач"},     {"LabeledEditUstop", "Uкон"},
        {"LabeledEditUshag", "∆U"},
    };
    return captions;
}

// The fields of "Уставки реле"; every other test-page field belongs to
// "Параметры проверки".
bool isSettingField(const QString& name)
{
    static const QStringList names{"LabeledEditNsr",   "LabeledEditNvz",    "LabeledEditKvz",    "LabeledEditTsr",
                                   "LabeledEditTvz",   "LabeledEditK_Tsr",  "LabeledEditK_Tvz",  "LabeledEditK_Tsr0",
                                   "LabeledEditK_Tvz0", "LabeledEditNom",   "LabeledEditUsr",    "LabeledEditUvz",
                                   "LabeledEditUnom",  "LabeledEditFnom"};
    return names.contains(name);
}

bool isConfigurationSlot(RelaySlot slot)
{
    return slot == RelaySlot::AcMax || slot == RelaySlot::DcMax || slot == RelaySlot::Ratio;
}

// The repetitions field takes no decimal separator: "." and "," beep there.
class NoSeparatorFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text == QLatin1String(".") || text == QLatin1String(",")) {
            Beep(600, 100);
            return true;
        }
        return false;
    }
};

} // namespace

RelayModuleTemplate::RelayModuleTemplate(const Config& config, Clock& clock, QWidget* parent)
    : QWidget(parent), config_(config), clock_(clock)
{
    setObjectName(className().mid(1));
    setWindowTitle(QString::fromUtf8(config.caption));
    Settings.resetSimple(currentDeviceLimits());
    if (config.saveDialogTitle) {
        ownDialogTexts_ = std::make_unique<SetupDialogTexts>(SimpleRelayDialogTexts());
        ownDialogTexts_->SaveIniDialog = QString::fromUtf8(config.saveDialogTitle);
    }

    TimerTest = std::make_unique<ModuleTimer>(clock_);
    TimerEtapy = std::make_unique<ModuleTimer>(clock_);
    RunUpdate = &outputUpdate();
    RunInputs = &discreteRunState().Timing;
    if (XQ2FormMain)
        attachLink(XQ2FormMain->link().sender(), outputUpdate(), discreteRunState().Timing);

    PageControlMain = new QTabWidget(this);
    PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
    buildConfigPage();
    buildTestPage();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControlMain);

    guardPageChanges(PageControlMain, [this] { return PageControlMainChanging(); },
                     [this](int index) { PageControlMainChange(index); });
    attachNumericFields();
    showStartButton(BitBtnStart, false);
    PageControlMain->setCurrentIndex(0);
    // The window keeps one size, but never below what its pages need with
    // this machine's fonts: a squeezed page would make its selectors unreadable.
    setFixedSize(QSize(794, 427).expandedTo(minimumSizeHint()));
}

void RelayModuleTemplate::attachLink(CommandSender& sender, OutputUpdate& update, DInTiming& inputs)
{
    RunSender = &sender;
    RunUpdate = &update;
    RunInputs = &inputs;
    ownUpdateSender_ = std::make_unique<RelayUpdateSender>(RelayUpdateSender::forModule(config_.moduleNumber),
                                                           deviceState(), update, sender, clock_);
    ownUpdateSender_->onWriteError = [this](const QString& text) { showError(text); };
    UpdateSender = ownUpdateSender_.get();
    setResendRule(resendRule_);
}

void RelayModuleTemplate::setResendRule(std::function<RelayUpdateSender::Kind(RelayUpdateSender::Kind)> rule)
{
    resendRule_ = std::move(rule);
    if (ownUpdateSender_)
        ownUpdateSender_->setResendAs(resendRule_);
}

void RelayModuleTemplate::showError(const QString& text)
{
    dialogs().showError(this, QString(), text);
}

bool RelayModuleTemplate::StartOutput(bool dc, const QString& failureText)
{
    if (writeStartCommand(*RunSender, *RunUpdate, *RunInputs, dc, Tag, watchedInput()) != RunWrite::Sent) {
        showError(failureText);
        SetStartEnabled(true);
        PanelLeft->setEnabled(true);
        return false;
    }
    return true;
}

bool RelayModuleTemplate::StopOutput()
{
    const RunWrite written = writeStopCommand(RunSender);
    if (written == RunWrite::Failed)
        showError(writeErrorText(cmdStop));
    return written == RunWrite::Sent;
}

bool RelayModuleTemplate::SendChannelSwitchCode(uint8_t code)
{
    if (!deviceState().linkReady() || !RunSender)
        return false;
    const uint8_t bytes[2] = {cmdChannelSwitch, code};
    if (RunSender->send(bytes, 2) != FT_OK) {
        showError(writeErrorText(cmdChannelSwitch));
        return false;
    }
    return true;
}

void RelayModuleTemplate::SendAmplitudeUpdate()
{
    if (UpdateSender)
        UpdateSender->sendUpdate();
}

void RelayModuleTemplate::SendAmplitudeSet()
{
    if (UpdateSender)
        UpdateSender->sendSet();
}

bool RelayModuleTemplate::sendRunCommand(const std::vector<uint8_t>& bytes, const QString& failure)
{
    if (!deviceState().linkReady() || !RunSender)
        return false;
    if (RunSender->send(bytes.data(), bytes.size()) != FT_OK)
        showError(failure);
    return true;
}

void RelayModuleTemplate::SendDOutMask(uint8_t mask)
{
    DiscreteRunState& shown = discreteRunState();
    for (int i = 0; i < 8; ++i)
        shown.DOutShownState[size_t(i)] = deviceState().DOutState[i];
    sendRunCommand({cmdSetDOut, mask}, writingFailedText(cmdSetDOut));
}

bool RelayModuleTemplate::beginStart()
{
    const DeviceState& st = deviceState();
    if (st.GenerationState != genIdle) {
        SetStartEnabled(false);
        if (!StopOutput())
            SetStartEnabled(true);
        return false;
    }
    if (!st.linkReady() || !RunSender)
        return false;
    ClearResults();
    SetStartEnabled(false);
    PanelLeft->setEnabled(false);
    RunUpdate->clearFlags();
    return true;
}

double RelayModuleTemplate::followMainsFrequency(uint32_t code, bool synchronised)
{
    double hz = 0.0;
    if (code != 0) {
        hz = frequencyValue(code, deviceState().TimeFactor);
        for (int i = 0; i < 4; ++i)
            Settings.Freq[i] = hz;
        // A run in progress follows the mains: its results are measured
        // at that frequency.
        if (measuredUnder_ && ownRunActive())
            for (int i = 0; i < 4; ++i)
                measuredUnder_->settings.Freq[i] = hz;
        if (relayKind() == 2) {
            // A frequency relay's start and end levels are f0 and f2.
            for (const RelayFieldRow& row : *config_.table)
                if (row.slot == RelaySlot::Level0 || row.slot == RelaySlot::Level1)
                    showField(QString::fromLatin1(row.name), true);
        } else {
            showField(ufFieldName());
        }
    }
    // A frequency relay's field is its test voltage and DC has no frequency:
    // neither is touched by the lock.
    if (relayKind() < 2 && currentKind() == 1) {
        if (QLineEdit* edit = field(ufFieldName()))
            edit->setEnabled(!synchronised);
        if (Label_HzV)
            Label_HzV->setEnabled(!synchronised);
    }
    return hz;
}

double RelayModuleTemplate::outputTime() const
{
    return deviceState().secondsSinceOutputStart(clock_.tickCount());
}

RelayModuleTemplate::~RelayModuleTemplate()
{
    // Fields losing the focus while the window goes away evaluate nothing.
    for (const auto& [name, edit] : edits_.fields())
        if (NumericField* numeric = NumericField::of(edit))
            edit->removeEventFilter(numeric);
}

QLineEdit* RelayModuleTemplate::addField(QWidget* parent, const char* name, const QString& caption, int maxLength)
{
    return edits_.add(parent, name, caption, maxLength);
}

QLabel* RelayModuleTemplate::addUnitLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* unit = new QLabel(text, parent);
    unit->setObjectName(QString::fromLatin1(name));
    unitLabels_[unit->objectName()] = unit;
    return unit;
}

void RelayModuleTemplate::buildConfigPage()
{
    TabSheetConfig = new QWidget;
    TabSheetConfig->setObjectName(QStringLiteral("TabSheetConfig"));
    PageControlMain->addTab(TabSheetConfig, QStringLiteral("Конфигурация"));
    auto* grid = new QGridLayout(TabSheetConfig);

    auto textGroup = [&](const char* name, const QString& title,
                         const std::vector<std::pair<const char*, const char*>>& items) {
        auto* group = new QGroupBox(title, TabSheetConfig);
        group->setObjectName(QString::fromLatin1(name));
        auto* form = new QGridLayout(group);
        int row = 0;
        for (const auto& [field, text] : items) {
            QLineEdit* edit = addField(group, field, QString::fromUtf8(text), 0);
            form->addWidget(fieldLabel(edit->objectName()), row, 0);
            form->addWidget(edit, row++, 1);
        }
        return group;
    };
    grid->addWidget(textGroup("GroupBoxUstrojstvo", QStringLiteral("Общая информация"),
                              {{"LabeledEditStancia", "Станция / подстанция"},
                               {"LabeledEditPrisojedinenie", "Присоединение"},
                               {"LabeledEditUstrojstvo", "Устройство"},
                               {"LabeledEditProveriajushij", "Проверяющий"},
                               {"LabeledEditOrganizacia", "Организация"}}),
                    0, 0, 3, 1);
    grid->addWidget(textGroup("GroupBoxCharacteristics", QStringLiteral("Описание реле"),
                              {{"LabeledEdit_On_Scheme", "Обозначение на схеме"},
                               {"LabeledEdit_Place", "Место установки"},
                               {"LabeledEditNominal", "Номинальный параметр"},
                               {"LabeledEditRelayType", "Тип реле"}}),
                    3, 0, 2, 1);

    auto maxGroup = [&](const char* name, const QString& title, const char* first, const char* second) {
        auto* group = new QGroupBox(title, TabSheetConfig);
        group->setObjectName(QString::fromLatin1(name));
        auto* form = new QGridLayout(group);
        int row = 0;
        for (const char* f : {first, second}) {
            const RelayFieldRow* r = RelayFields::find(*config_.table, QString::fromLatin1(f));
            QLineEdit* edit = addField(group, f, builtInCaptions().at(QString::fromLatin1(f)), r ? r->maxLength : 6);
            form->addWidget(fieldLabel(edit->objectName()), row, 0);
            form->addWidget(edit, row++, 1);
            // A module whose table leaves a channel's maximum out has no
            // field for it (the bistable relay: the voltage's only).
            if (!r) {
                edit->hide();
                fieldLabel(edit->objectName())->hide();
            }
        }
        return group;
    };
    grid->addWidget(maxGroup("GroupBoxPeremennijTok", QStringLiteral("Переменный ток"), "LabeledEditUmaxAC", "LabeledEditImaxAC"),
                    0, 1);
    grid->addWidget(maxGroup("GroupBoxPostojannijTok", QStringLiteral("Постоянный ток"), "LabeledEditUmaxDC", "LabeledEditImaxDC"),
                    1, 1);
    grid->addWidget(
        maxGroup("GroupBoxKoeffTrans", QStringLiteral("Коэф. трансформации"), "LabeledEditUtrans", "LabeledEditItrans"), 2,
        1);

    auto* connection = new QGroupBox(QStringLiteral("Присоединение реле"), TabSheetConfig);
    connection->setObjectName(QStringLiteral("GroupBoxConnection"));
    auto* cform = new QGridLayout(connection);
    LabelType1 = new QLabel(QStringLiteral("Характер тока"), connection);
    LabelType1->setObjectName(QStringLiteral("LabelType1"));
    ComboBoxACDC = new QComboBox(connection);
    ComboBoxACDC->setObjectName(QStringLiteral("ComboBoxACDC"));
    ComboBoxACDC->addItems({QStringLiteral("Постоянный"), QStringLiteral("Переменный")});
    ComboBoxACDC->setCurrentIndex(1);
    auto* type2 = new QLabel(QString::fromUtf8(config_.kindLabel), connection);
    type2->setObjectName(QString::fromLatin1(config_.kindLabelName));
    ComboBoxRelayType = new QComboBox(connection);
    ComboBoxRelayType->setObjectName(QStringLiteral("ComboBoxRelayType"));
    ComboBoxRelayType->addItems(config_.relayKinds);
    ComboBoxRelayType->setCurrentIndex(0);
    cform->addWidget(LabelType1, 0, 0);
    cform->addWidget(ComboBoxACDC, 0, 1);
    cform->addWidget(type2, 1, 0);
    cform->addWidget(ComboBoxRelayType, 1, 1);
    if (config_.watchedInputBox) {
        auto* din = new QLabel(QStringLiteral("Дискретный вход"), connection);
        din->setObjectName(QStringLiteral("LabelDIn"));
        ComboBoxDIn = new QComboBox(connection);
        ComboBoxDIn->setObjectName(QStringLiteral("ComboBoxDIn"));
        // Built in with a blank; a language switch writes sign and number together.
        for (int i = 1; i <= 4; ++i)
            ComboBoxDIn->addItem(QStringLiteral("№ ") + QString::number(i));
        ComboBoxDIn->setCurrentIndex(0);
        cform->addWidget(din, 2, 0);
        cform->addWidget(ComboBoxDIn, 2, 1);
        connect(ComboBoxDIn, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxDInSelect(); });
    }
    grid->addWidget(connection, 3, 1);
    // A module of one kind of current has no selector for it and no
    // maxima of the other kind (a DC-only one no ratios either).
    if (config_.acOnly || config_.dcOnly) {
        const auto group = [this](const char* name) { return TabSheetConfig->findChild<QGroupBox*>(QString::fromLatin1(name)); };
        std::vector<QWidget*> hidden{LabelType1, ComboBoxACDC};
        if (config_.acOnly)
            hidden.push_back(group("GroupBoxPostojannijTok"));
        else
            hidden.insert(hidden.end(), {group("GroupBoxPeremennijTok"), group("GroupBoxKoeffTrans")});
        for (QWidget* w : hidden)
            w->hide();
        ComboBoxACDC->setCurrentIndex(config_.acOnly ? 1 : 0);
    }
    if (config_.relayKinds.isEmpty()) {
        type2->hide();
        ComboBoxRelayType->hide();
    }
    connect(ComboBoxACDC, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxACDCSelect(); });
    connect(ComboBoxRelayType, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxRelayTypeSelect(); });

    const SetupFileBox files = buildSetupFileBox(TabSheetConfig, QString::fromUtf8(config_.defaultText), Qt::Horizontal,
                                                 [this] { ButtonLoadClick(); }, [this] { ButtonSaveClick(); });
    CheckBoxDef = files.CheckBoxDef;
    ButtonLoad = files.ButtonLoad;
    ButtonSave = files.ButtonSave;
    grid->addWidget(files.GroupBoxLoadSave, 4, 1);
}

void RelayModuleTemplate::buildTestPage()
{
    TabSheetTest = new QWidget;
    TabSheetTest->setObjectName(QStringLiteral("TabSheetTest"));
    PageControlMain->addTab(TabSheetTest, QStringLiteral("Проверка"));
    auto* page = new QHBoxLayout(TabSheetTest);

    PanelLeft = new QWidget(TabSheetTest);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    auto* left = new QVBoxLayout(PanelLeft);
    auto* settingsGroup = new QGroupBox(QStringLiteral("Уставки реле"), PanelLeft);
    settingsGroup->setObjectName(QStringLiteral("GroupBoxUstav"));
    auto* settingsGrid = new QGridLayout(settingsGroup);
    auto* paramsGroup = new QGroupBox(QStringLiteral("Параметры проверки"), PanelLeft);
    paramsGroup->setObjectName(QStringLiteral("GroupBoxParam"));
    auto* paramsGrid = new QGridLayout(paramsGroup);
    left->addWidget(settingsGroup);
    left->addWidget(paramsGroup);

    auto besides = [](const std::vector<std::pair<const char*, const char*>>& list, const QString& name) {
        for (const auto& [field, labelName] : list)
            if (name == QLatin1String(field))
                return labelName;
        return static_cast<const char*>(nullptr);
    };
    int settingsRow = 0;
    int paramsRow = 0;
    for (const RelayFieldRow& row : *config_.table) {
        if (isConfigurationSlot(row.slot) || row.placedByModule)
            continue;
        const QString name = QString::fromLatin1(row.name);
        const bool setting = isSettingField(name);
        QGroupBox* group = setting ? settingsGroup : paramsGroup;
        QGridLayout* grid = setting ? settingsGrid : paramsGrid;
        int& line = setting ? settingsRow : paramsRow;
        const auto caption = builtInCaptions().find(name);
        QLineEdit* edit = addField(group, row.name, caption == builtInCaptions().end() ? QString() : caption->second,
                                   row.maxLength);
        grid->addWidget(fieldLabel(name), line, 0);
        grid->addWidget(edit, line, 1);
        if (const char* unit = besides(config_.unitLabels, name)) {
            QLabel* l = addUnitLabel(group, unit, sharedTexts().V);
            grid->addWidget(l, line, 2);
        }
        if (const char* sec = besides(config_.secondLabels, name)) {
            QLabel* l = addUnitLabel(group, sec, sharedTexts().sec);
            grid->addWidget(l, line, 2);
        }
        if (row.slot == RelaySlot::UF) {
            Label_HzV = addUnitLabel(group, "Label_HzV", sharedTexts().Hz);
            grid->addWidget(Label_HzV, line, 2);
        }
        if (row.slot == RelaySlot::Count) {
            UpDownCount = new QSpinBox(group);
            UpDownCount->setObjectName(QStringLiteral("UpDownCount"));
            UpDownCount->setRange(1, 10);
            UpDownCount->setValue(1);
            edit->setText(QStringLiteral("1"));
            connect(UpDownCount, qOverload<int>(&QSpinBox::valueChanged), this,
                    [this](int v) { field(QStringLiteral("LabeledEditCount"))->setText(QString::number(v)); });
            grid->addWidget(UpDownCount, line, 2);
        }
        ++line;
        if (row.slot == RelaySlot::Nominal && RelayFields::find(*config_.table, QStringLiteral("LabeledEditK_Tsr0"))) {
            CheckBoxNom = new QCheckBox(group);
            CheckBoxNom->setObjectName(QStringLiteral("CheckBoxNom"));
            grid->addWidget(CheckBoxNom, line++, 1);
            connect(CheckBoxNom, &QCheckBox::clicked, this, [this] { TabSheetTestShow(); });
        }
    }
    if (!config_.stages.isEmpty()) {
        auto* tested = new QLabel(QStringLiteral("Проверяемые характеристики:"), paramsGroup);
        tested->setObjectName(QStringLiteral("LabelTested"));
        paramsGrid->addWidget(tested, paramsRow++, 0, 1, 3);
        CheckListBoxEtap = new QListWidget(paramsGroup);
        CheckListBoxEtap->setObjectName(QStringLiteral("CheckListBoxEtap"));
        for (const QString& stage : config_.stages) {
            auto* item = new QListWidgetItem(stage, CheckListBoxEtap);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        connect(CheckListBoxEtap, &QListWidget::itemChanged, this, [this] { CheckListBoxEtapClick(); });
        paramsGrid->addWidget(CheckListBoxEtap, paramsRow++, 0, 1, 3);
    }
    // A module without relay settings has no settings group.
    settingsGroup->setVisible(settingsRow > 0);
    page->addWidget(PanelLeft);

    PanelRight = new QWidget(TabSheetTest);
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    auto* right = new QVBoxLayout(PanelRight);
    LabelCurType = new QLabel(QStringLiteral("~"), PanelRight);
    LabelCurType->setObjectName(QStringLiteral("LabelCurType"));
    const int columns = config_.gridColumns;
    StringGridTests = new QTableWidget(2, columns, PanelRight);
    StringGridTests->setObjectName(QStringLiteral("StringGridTests"));
    StringGridTests->horizontalHeader()->hide();
    StringGridTests->verticalHeader()->hide();
    StringGridTests->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridTests->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridTests->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < columns; ++col)
            StringGridTests->setItem(row, col, new QTableWidgetItem);
    StringGridTests->installEventFilter(this);
    BitBtnStart = new QPushButton(sharedTexts().Start, PanelRight);
    BitBtnStart->setObjectName(QStringLiteral("BitBtnStart"));
    connect(BitBtnStart, &QPushButton::clicked, this, [this] {
        if (onStartClicked)
            onStartClicked();
    });
    ProgressBarTest = new QProgressBar(PanelRight);
    ProgressBarTest->setObjectName(QStringLiteral("ProgressBarTest"));
    ProgressBarTest->setRange(0, 600000);
    ProgressBarTest->setValue(0);
    auto* status = new QGridLayout;
    struct LiveField {
        const char* name;
        bool shown;
        QString caption;
    };
    const LiveField liveFields[] = {{"LabeledEditEtap", config_.stageField, QStringLiteral("Этап")},
                                    {"LabeledEditUreal", true, sharedTexts().U_V},
                                    {"LabeledEditIreal", config_.currentLiveField, sharedTexts().I_A},
                                    {"LabeledEditFreal", config_.phaseLiveField, sharedTexts().Faz_gradus}};
    for (const LiveField& live : liveFields) {
        if (!live.shown)
            continue;
        QLineEdit* edit = addField(PanelRight, live.name, live.caption, 0);
        edit->setReadOnly(true);
        const int row = status->rowCount();
        status->addWidget(fieldLabel(edit->objectName()), row, 0);
        status->addWidget(edit, row, 1);
    }
    right->addWidget(LabelCurType);
    LabelCurType->setVisible(!config_.dcOnly && !config_.acOnly);
    right->addWidget(StringGridTests);
    right->addLayout(status);
    right->addWidget(ProgressBarTest);
    right->addWidget(BitBtnStart);
    page->addWidget(PanelRight, 1);

    // Column proportions: the number column half as wide as the others.
    const int lineWidth = StringGridTests->showGrid() ? 1 : 0;
    const std::vector<int> widths = gridColumnWidths(StringGridTests->viewport()->width() > 100
                                                         ? StringGridTests->viewport()->width()
                                                         : 440,
                                                     columns, lineWidth);
    setGridColumnWidths(widths);
    StringGridTests->clearSelection();
    StringGridTests->setCurrentItem(nullptr);
}

void RelayModuleTemplate::setGridColumnWidths(const std::vector<int>& widths, bool protocol)
{
    if (protocol)
        protocolColumnWidths_ = widths;
    for (int col = 0; col < StringGridTests->columnCount() && col < int(widths.size()); ++col)
        StringGridTests->setColumnWidth(col, widths[size_t(col)]);
}

QLineEdit* RelayModuleTemplate::addModuleField(QWidget* parent, const char* name)
{
    const RelayFieldRow* row = RelayFields::find(*config_.table, QString::fromLatin1(name));
    QLineEdit* edit = addField(parent, name, QString(), row ? row->maxLength : 0);
    if (QLabel* caption = fieldLabel(edit->objectName()))
        caption->hide();
    if (row)
        attachNumericField(*row);
    return edit;
}

QLineEdit* RelayModuleTemplate::addNumericField(QWidget* parent, const char* name, const QString& caption,
                                                int maxLength, int decimals, int significant, bool signedField)
{
    QLineEdit* edit = addField(parent, name, caption, maxLength);
    attachNumeric(edit, decimals, significant, signedField);
    return edit;
}

void RelayModuleTemplate::attachNumeric(QLineEdit* edit, int decimals, int significant, bool signedField)
{
    NumericField::Options options;
    options.signedField = signedField;
    options.controlChars = config_.controlChars;
    options.decimals = decimals;
    options.significant = significant;
    const QString name = edit->objectName();
    NumericField::attach(edit, options, [this, name](bool enter) { FieldAccepted(name, enter); });
}

void RelayModuleTemplate::attachNumericFields()
{
    for (const RelayFieldRow& row : *config_.table)
        attachNumericField(row);
}

void RelayModuleTemplate::attachNumericField(const RelayFieldRow& row)
{
    QLineEdit* edit = field(QString::fromLatin1(row.name));
    if (!edit)
        return;
    attachNumeric(edit, row.decimals < 0 ? 2 : row.decimals, row.significant, false);
    if (row.slot == RelaySlot::Count)
        edit->installEventFilter(new NoSeparatorFilter(edit));
}

std::vector<int> RelayModuleTemplate::gridColumnWidths(int clientWidth, int columns, int lineWidth)
{
    return ::gridColumnWidths(clientWidth, columns, lineWidth);
}

QLineEdit* RelayModuleTemplate::field(const QString& name) const
{
    return edits_.field(name);
}

QLabel* RelayModuleTemplate::fieldLabel(const QString& name) const
{
    return edits_.label(name);
}

QLabel* RelayModuleTemplate::label(const QString& name) const
{
    const auto it = unitLabels_.find(name);
    return it == unitLabels_.end() ? nullptr : it->second;
}

QString RelayModuleTemplate::caption(const QString& name) const
{
    QLabel* l = fieldLabel(name);
    return l ? l->text() : QString();
}

void RelayModuleTemplate::setCaption(const QString& name, const QString& text)
{
    if (QLabel* l = fieldLabel(name))
        l->setText(text);
}

// ---- selectors and values from outside.

int RelayModuleTemplate::currentKind() const
{
    return RelayFields::clampCurrentKind(ComboBoxACDC->currentIndex());
}

int RelayModuleTemplate::relayKind() const
{
    // A window without relay kinds counts as a voltage relay.
    return std::max(0, std::min(RelayFields::clampRelayKind(ComboBoxRelayType->currentIndex()),
                                ComboBoxRelayType->count() - 1));
}

void RelayModuleTemplate::setKinds(int c, int r)
{
    const QSignalBlocker a(ComboBoxACDC);
    const QSignalBlocker b(ComboBoxRelayType);
    ComboBoxACDC->setCurrentIndex(config_.dcOnly ? 0 : config_.acOnly ? 1 : RelayFields::clampCurrentKind(c));
    ComboBoxRelayType->setCurrentIndex(
        std::max(0, std::min(RelayFields::clampRelayKind(r), ComboBoxRelayType->count() - 1)));
}

void RelayModuleTemplate::setWatchedInput(int input)
{
    if (!ComboBoxDIn)
        return;
    input = RelayFields::clampWatchedInput(input);
    const QSignalBlocker blocker(ComboBoxDIn);
    ComboBoxDIn->setCurrentIndex(input);
    deviceState().WatchedDIn = input;
}

int RelayModuleTemplate::watchedInput() const
{
    // A module without the box leaves the watched input as it is.
    if (!ComboBoxDIn)
        return deviceState().WatchedDIn;
    return RelayFields::clampWatchedInput(ComboBoxDIn->currentIndex());
}

void RelayModuleTemplate::setRepetitions(int count)
{
    if (UpDownCount)
        UpDownCount->setValue(RelayFields::clampRepetitions(count));
}

int RelayModuleTemplate::repetitions() const
{
    return UpDownCount ? RelayFields::clampRepetitions(UpDownCount->value()) : 1;
}

bool RelayModuleTemplate::stageTicked(int stage) const
{
    if (!CheckListBoxEtap)
        return false;
    QListWidgetItem* item = CheckListBoxEtap->item(stage);
    return item && item->checkState() == Qt::Checked;
}

void RelayModuleTemplate::setStageTicked(int stage, bool ticked)
{
    if (!CheckListBoxEtap)
        return;
    if (QListWidgetItem* item = CheckListBoxEtap->item(stage))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

RelayDeviceLimits RelayModuleTemplate::currentDeviceLimits()
{
    const DeviceState& state = deviceState();
    RelayDeviceLimits limits;
    for (int q = 0; q < 2; ++q) {
        limits.fullScale[q] = state.FullScale[q];
        limits.dcRatio[q] = state.DcRatio[q];
    }
    limits.maxFrequency = state.MaxFrequency;
    return limits;
}

RelayFieldContext RelayModuleTemplate::fieldContext() const
{
    RelayFieldContext context;
    context.c = currentKind();
    context.r = relayKind();
    context.device = currentDeviceLimits();
    context.stageTicked[0] = stageTicked(0);
    context.stageTicked[1] = stageTicked(1);
    context.count = repetitions();
    return context;
}

// ---- window rules.

void RelayModuleTemplate::FormCreate()
{
    Tag = config_.moduleNumber;
    TabSheetTestShow();
}

void RelayModuleTemplate::FormShow()
{
    deviceState().WatchedDIn = watchedInput();
}

void RelayModuleTemplate::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

bool RelayModuleTemplate::ownRunActive() const
{
    return moduleRunActive(Tag);
}

bool RelayModuleTemplate::FormCloseQuery()
{
    return mayCloseDuringRun(this, ownRunActive());
}

void RelayModuleTemplate::FormClose()
{
    giveModuleMenusBack();
}

void RelayModuleTemplate::closeEvent(QCloseEvent* event)
{
    takeModuleClose(event, FormCloseQuery(), [this] { FormClose(); });
}

bool RelayModuleTemplate::PageControlMainChanging()
{
    if (deviceState().GenerationState != 0) {
        Beep(600, 100);
        return false;
    }
    return true;
}

void RelayModuleTemplate::PageControlMainChange(int index)
{
    if (PageControlMain->widget(index) == TabSheetTest)
        TabSheetTestShow();
}

void RelayModuleTemplate::ComboBoxDInSelect()
{
    if (!ComboBoxDIn)
        return;
    deviceState().WatchedDIn = watchedInput();
}

void RelayModuleTemplate::ComboBoxRelayTypeSelect()
{
    const QString uf = ufFieldName();
    if (relayKind() == 2) {
        {
            const QSignalBlocker blocker(ComboBoxACDC);
            ComboBoxACDC->setCurrentIndex(1);
        }
        setCaption(uf, ufCaption(true));
        if (QLineEdit* edit = field(uf))
            edit->setEnabled(true);
        if (Label_HzV) {
            Label_HzV->setText(sharedTexts().V);
            Label_HzV->setEnabled(true);
        }
        ComboBoxACDC->setEnabled(false);
        LabelType1->setEnabled(false);
        LabelCurType->setText(QStringLiteral("~"));
    } else {
        setCaption(uf, ufCaption(false));
        if (Label_HzV)
            Label_HzV->setText(sharedTexts().Hz);
        ComboBoxACDC->setEnabled(true);
        LabelType1->setEnabled(true);
    }
    showField(uf);
    TabSheetTestShow();
}

void RelayModuleTemplate::ComboBoxACDCSelect()
{
    const QString uf = ufFieldName();
    const bool ac = currentKind() == 1;
    if (!ac && relayKind() == 2) {
        {
            const QSignalBlocker blocker(ComboBoxRelayType);
            ComboBoxRelayType->setCurrentIndex(0);
        }
        setCaption(uf, ufCaption(false));
        showField(uf);
        if (Label_HzV)
            Label_HzV->setText(sharedTexts().Hz);
        // A voltage relay chooses its kind of current again.
        ComboBoxACDC->setEnabled(true);
        LabelType1->setEnabled(true);
    }
    if (QLineEdit* edit = field(uf))
        edit->setEnabled(ac);
    if (Label_HzV)
        Label_HzV->setEnabled(ac);
    LabelCurType->setText(ac ? QStringLiteral("~") : QStringLiteral("="));
    TabSheetTestShow();
}

void RelayModuleTemplate::ClearResults()
{
    StringGridTests->setRowCount(2);
    for (int col = 0; col < StringGridTests->columnCount(); ++col)
        SetTestGridCell(col, 1, QString());
    measuredUnder_ = currentBasis();
    showGridHeader();
}

RelayResultBasis RelayModuleTemplate::currentBasis() const
{
    RelayResultBasis basis;
    basis.c = currentKind();
    basis.r = relayKind();
    basis.settings = Settings;
    for (int stage = 0; CheckListBoxEtap && stage < CheckListBoxEtap->count(); ++stage)
        basis.stages.push_back(stageTicked(stage));
    basis.nominal = CheckBoxNom && CheckBoxNom->isChecked();
    return basis;
}

bool RelayModuleTemplate::resultsHeld() const
{
    if (!measuredUnder_)
        return false;
    // The number column holds row numbers and names, not values.
    for (int row = 1; row < StringGridTests->rowCount(); ++row)
        for (int col = 1; col < StringGridTests->columnCount(); ++col)
            if (const QTableWidgetItem* cell = StringGridTests->item(row, col); cell && !cell->text().isEmpty())
                return true;
    return false;
}

RelayResultBasis RelayModuleTemplate::resultBasis() const
{
    return resultsHeld() ? *measuredUnder_ : currentBasis();
}

void RelayModuleTemplate::showGridHeader()
{
    const int r = resultBasis().r;
    const QStringList header = gridHeader(letterText(r), unitText(r));
    for (int col = 0; col < StringGridTests->columnCount() && col < header.size(); ++col)
        StringGridTests->item(0, col)->setText(header[col]);
}

QString RelayModuleTemplate::unitText(int r)
{
    const SharedTexts& t = sharedTexts();
    return r == 0 ? t.V : r == 1 ? t.A : t.Hz;
}

QString RelayModuleTemplate::letterText(int r)
{
    const SharedTexts& t = sharedTexts();
    return r == 0 ? t.U : r == 1 ? t.I : t.f;
}

QString RelayModuleTemplate::format(double value, int significant, int decimals) const
{
    return FormatFixed(value, significant, decimals);
}

void RelayModuleTemplate::showField(const QString& name, bool page)
{
    QLineEdit* edit = field(name);
    const RelayFieldRow* row = RelayFields::find(*config_.table, name);
    if (!edit || !row)
        return;
    const RelayFieldContext context = fieldContext();
    const double v = RelayFields::value(Settings, *row, context);
    const int r = RelayFields::quantityOf(*row, context.r);
    if (row->slot == RelaySlot::Count)
        edit->setText(QString::number(int(v)));
    else
        edit->setText(format(v, page && row->pageSignificant > 0 ? row->pageSignificant : RelayFields::significant(*row, r),
                             RelayFields::decimals(*row, r)));
}

void RelayModuleTemplate::showMaximaFields()
{
    for (const char* name : {"LabeledEditUmaxAC", "LabeledEditImaxAC", "LabeledEditUmaxDC", "LabeledEditImaxDC",
                             "LabeledEditUtrans", "LabeledEditItrans"})
        showField(QString::fromLatin1(name));
}

void RelayModuleTemplate::TabSheetTestShow()
{
    const SharedTexts& t = sharedTexts();
    const int r = relayKind();
    const QString unit = unitText();
    const QString L = letterText();

    for (const RelayFieldRow& row : *config_.table)
        if (!isConfigurationSlot(row.slot) && row.slot != RelaySlot::Count && row.slot != RelaySlot::UF)
            showField(QString::fromLatin1(row.name), true);

    for (const auto& [field, unitName] : config_.unitLabels)
        if (QLabel* l = label(QString::fromLatin1(unitName)))
            l->setText(unit);
    for (const auto& [field, secName] : config_.secondLabels)
        if (QLabel* l = label(QString::fromLatin1(secName)))
            l->setText(t.sec);

    const QString relative = L + QStringLiteral("/") + L + (CheckBoxNom && CheckBoxNom->isChecked() ? t.nom : t.sr);
    if (CheckBoxNom) {
        CheckBoxNom->setText(L + QStringLiteral("/") + L + t.nom);
        setCaption(QStringLiteral("LabeledEditK_Tsr0"), relative);
        setCaption(QStringLiteral("LabeledEditK_Tvz0"), relative);
    }
    setCaption(QStringLiteral("LabeledEditNom"), L + t.nom);
    setCaption(QStringLiteral("LabeledEditNsr"), L + t.sr);
    setCaption(QStringLiteral("LabeledEditNvz"), L + t.vz);
    setCaption(QStringLiteral("LabeledEditTsr"), t.T + t.sr);
    setCaption(QStringLiteral("LabeledEditTvz"), t.T + t.vz);
    setCaption(QStringLiteral("LabeledEditNstart"), L + t.ini);
    setCaption(QStringLiteral("LabeledEditNstop"), L + t.fin);
    // The delta sign is fixed; no language file changes it.
    setCaption(QStringLiteral("LabeledEditNshag"), t.DeltaSign + L);
    setCaption(QStringLiteral("LabeledEditTshag1"), t.DeltaSign + t.T + t.sr);
    setCaption(QStringLiteral("LabeledEditTshag2"), t.DeltaSign + t.T + t.vz);

    const QString uf = ufFieldName();
    if (r < 2) {
        if (deviceState().SyncActive) {
            if (QLineEdit* edit = field(uf))
                edit->setEnabled(false);
            if (Label_HzV)
                Label_HzV->setEnabled(false);
        }
    }
    showField(uf);

    showGridHeader();

    setCaption(QStringLiteral("LabeledEditUreal"), r == 0 ? t.U_V : r == 1 ? t.I_A : t.f_Hz);
}

void RelayModuleTemplate::ApplyDeviceLimits()
{
    Settings.applyDeviceLimits(currentDeviceLimits());
    showMaximaFields();
    TabSheetTestShow();
}

void RelayModuleTemplate::StringGridTestsExit()
{
    StringGridTests->clearSelection();
    StringGridTests->setCurrentItem(nullptr);
}

void RelayModuleTemplate::FieldExit(const QString& name)
{
    QLineEdit* edit = field(name);
    const RelayFieldRow* row = RelayFields::find(*config_.table, name);
    if (!edit || !row || edit->isReadOnly())
        return;
    const RelayFieldContext context = fieldContext();
    const RelayFieldResult result = RelayFields::evaluate(Settings, *row, edit->text(), context);
    if (row->slot == RelaySlot::Count) {
        if (result.stored)
            setRepetitions(int(result.value));
        showField(name);
        return;
    }
    if (result.stored) {
        switch (row->after) {
        case RelayAfter::DeviceLimits:
            ApplyDeviceLimits();
            break;
        case RelayAfter::ReturnRatio:
            break;
        case RelayAfter::PauseRule:
            showField(QStringLiteral("LabeledEditPauza"));
            break;
        case RelayAfter::None:
            break;
        }
    }
    // The pick-up, drop-out and return-ratio fields are rewritten together,
    // also after a text that did not parse.
    if (row->after == RelayAfter::ReturnRatio) {
        if (!result.stored)
            Settings.updateReturnRatio(context.c, context.r, row->afterIndex);
        for (const char* n : {"LabeledEditNsr", "LabeledEditNvz", "LabeledEditKvz"})
            showField(QString::fromLatin1(n));
    }
    showField(name);
}

// ---- run plumbing.

void RelayModuleTemplate::SetStartButton(const QString&, bool running)
{
    showStartButton(BitBtnStart, running);
}

void RelayModuleTemplate::SetStartEnabled(bool enabled)
{
    BitBtnStart->setEnabled(enabled);
}

void RelayModuleTemplate::SetPanelEnabled(const QString& panel, bool enabled)
{
    if (panel == QLatin1String("PanelLeft"))
        PanelLeft->setEnabled(enabled);
}

void RelayModuleTemplate::SetTimerEnabled(const QString& timer, bool on)
{
    if (UpdateSender && UpdateSender->hasTimer() && timer == UpdateSender->timerName()) {
        if (on)
            UpdateSender->startTimer();
        else
            UpdateSender->stop();
        return;
    }
    if (timer == QLatin1String("TimerTest"))
        TimerTest->setEnabled(on);
    else if (timer == QLatin1String("TimerEtapy"))
        TimerEtapy->setEnabled(on);
}

bool RelayModuleTemplate::TimerEnabled(const QString& timer) const
{
    if (UpdateSender && UpdateSender->hasTimer() && timer == UpdateSender->timerName())
        return UpdateSender->timerEnabled();
    if (timer == QLatin1String("TimerTest"))
        return TimerTest->enabled();
    if (timer == QLatin1String("TimerEtapy"))
        return TimerEtapy->enabled();
    return false;
}

void RelayModuleTemplate::SetProgressPosition(int position)
{
    ProgressBarTest->setValue(std::clamp(position, ProgressBarTest->minimum(), ProgressBarTest->maximum()));
}

void RelayModuleTemplate::SetProgressToMaximum()
{
    ProgressBarTest->setValue(ProgressBarTest->maximum());
}

void RelayModuleTemplate::SetStageText(const QString& text)
{
    if (QLineEdit* stage = field(QStringLiteral("LabeledEditEtap")))
        stage->setText(text);
}

namespace {

// A cell's text margins and grid line, as the style draws them.
constexpr int GridCellPadding = 12;

} // namespace

void RelayModuleTemplate::SetTestGridCell(int column, int row, const QString& text)
{
    if (column < 0 || column >= StringGridTests->columnCount() || row < 0)
        return;
    if (row >= StringGridTests->rowCount()) {
        const int old = StringGridTests->rowCount();
        StringGridTests->setRowCount(row + 1);
        for (int r = old; r <= row; ++r)
            for (int c = 0; c < StringGridTests->columnCount(); ++c)
                StringGridTests->setItem(r, c, new QTableWidgetItem);
    }
    // Columns added after the rows (the hold relay's windings) have no
    // cells in them yet.
    QTableWidgetItem* cell = StringGridTests->item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        StringGridTests->setItem(row, column, cell);
    }
    cell->setText(text);
    // A column widens to its longest text ("Средн." in the number column, a
    // header in a larger font); the protocol keeps the grid's proportions.
    const int room = StringGridTests->fontMetrics().horizontalAdvance(text) + GridCellPadding;
    if (room > StringGridTests->columnWidth(column))
        StringGridTests->setColumnWidth(column, room);
}

void RelayModuleTemplate::ShowOutputState(uint8_t running)
{
    if (running)
        return; // the live value is the module's
    ProgressBarTest->setValue(0);
    showLiveValue(relayKind(), 0.0);
}

void RelayModuleTemplate::showLiveValue(int r, double value)
{
    field(QStringLiteral("LabeledEditUreal"))->setText(r == 2 ? format(value, 6, 2) : format(value, 5, r + 2));
}

void RelayModuleTemplate::LoadLanguage(const IniFile& language)
{
    if (*config_.section != '\0')
        setWindowTitle(language.ReadString(QString::fromLatin1(config_.section),
                                           QString::fromLatin1(config_.captionKey), windowTitle()));
    showStartCaption();
    LoadConfigurationTexts(language);
    LoadTestPageTexts(language);
    TabSheetTestShow();
}

namespace {

// A text from the language file, the one shown where the key is missing.
QString readText(const IniFile& language, const QString& section, const char* key, const QString& current)
{
    return language.ReadString(section, QString::fromLatin1(key), current);
}

template <typename Widget>
Widget* named(const QWidget& window, const char* name)
{
    return window.findChild<Widget*>(QString::fromLatin1(name));
}

void loadGroup(const QWidget& window, const IniFile& language, const QString& section, const char* key,
               const char* name)
{
    if (auto* box = named<QGroupBox>(window, name))
        box->setTitle(readText(language, section, key, box->title()));
}

void loadLabel(const QWidget& window, const IniFile& language, const QString& section, const char* key,
               const char* name)
{
    if (auto* l = named<QLabel>(window, name))
        l->setText(readText(language, section, key, l->text()));
}

// Item i of the box from section/<key><i>; the selection stays.
void loadItems(QComboBox* box, const IniFile& language, const QString& section, const QString& key)
{
    const QSignalBlocker blocker(box);
    for (int i = 0; i < box->count(); ++i)
        box->setItemText(i, language.ReadString(section, key + QString::number(i), box->itemText(i)));
}

const QString ByHandsSection = QStringLiteral("ByHandsMode");
const QString RelaySection = QStringLiteral("SimpleRelays");

} // namespace

void RelayModuleTemplate::showStartCaption()
{
    BitBtnStart->setText(ownRunActive() ? sharedTexts().Stop : sharedTexts().Start);
}

void RelayModuleTemplate::loadCaption(const IniFile& language, const QString& section, const char* key,
                                      const char* field)
{
    const QString name = QString::fromLatin1(field);
    if (fieldLabel(name))
        setCaption(name, readText(language, section, key, caption(name)));
}

void RelayModuleTemplate::loadStageItems(const IniFile& language, const QString& section, int first, int last)
{
    if (!CheckListBoxEtap)
        return;
    const QSignalBlocker blocker(CheckListBoxEtap);
    for (int i = first; i <= last && i < CheckListBoxEtap->count(); ++i) {
        QListWidgetItem* item = CheckListBoxEtap->item(i);
        item->setText(
            language.ReadString(section, QStringLiteral("Characteristics") + QString::number(i), item->text()));
    }
}

void RelayModuleTemplate::LoadConfigurationTexts(const IniFile& language)
{
    const QString& byHands = ByHandsSection;
    const QString& own = RelaySection;
    PageControlMain->setTabText(0, readText(language, byHands, "Configuration", PageControlMain->tabText(0)));
    loadGroup(*this, language, byHands, "DeviceInfo", "GroupBoxUstrojstvo");
    loadCaption(language, byHands, "Device", "LabeledEditUstrojstvo");
    loadCaption(language, byHands, "Organization", "LabeledEditOrganizacia");
    loadCaption(language, byHands, "Sub_Station", "LabeledEditStancia");
    loadCaption(language, byHands, "Attachment", "LabeledEditPrisojedinenie");
    loadCaption(language, byHands, "Checker", "LabeledEditProveriajushij");
    loadGroup(*this, language, byHands, "ACmax", "GroupBoxPeremennijTok");
    loadGroup(*this, language, byHands, "DCmax", "GroupBoxPostojannijTok");
    loadGroup(*this, language, byHands, "TransRatio", "GroupBoxKoeffTrans");
    loadCaption(language, byHands, "Umax_V", "LabeledEditUmaxDC");
    loadCaption(language, byHands, "Umax_V", "LabeledEditUmaxAC");
    loadCaption(language, byHands, "Imax_A", "LabeledEditImaxDC");
    loadCaption(language, byHands, "Imax_A", "LabeledEditImaxAC");
    loadGroup(*this, language, byHands, "Parameters", "GroupBoxLoadSave");
    CheckBoxDef->setText(readText(language, QString::fromLatin1(config_.defaultSection), "Default", CheckBoxDef->text()));
    ButtonLoad->setText(readText(language, byHands, "LoadFile", ButtonLoad->text()));
    ButtonSave->setText(readText(language, byHands, "SaveFile", ButtonSave->text()));
    loadRelayDialogTexts(language);
    if (ownDialogTexts_)
        ownDialogTexts_->load(language);
    loadGroup(*this, language, own, "RelayCharacteristics", "GroupBoxCharacteristics");
    loadCaption(language, own, "RelayType", "LabeledEditRelayType");
    loadCaption(language, own, "OnScheme", "LabeledEdit_On_Scheme");
    loadCaption(language, own, "Place", "LabeledEdit_Place");
    loadCaption(language, own, "Nominal", "LabeledEditNominal");
    loadGroup(*this, language, own, "RelayConnection", "GroupBoxConnection");
    LabelType1->setText(readText(language, own, "CurrentKind", LabelType1->text()));
    const QString kinds = QString::fromLatin1(config_.kindSection);
    loadLabel(*this, language, kinds, "RelayKind", config_.kindLabelName);
    loadLabel(*this, language, own, "DIn", "LabelDIn");
    renameInputItems();
    loadItems(ComboBoxACDC, language, own, QStringLiteral("CurrentKind"));
    loadItems(ComboBoxRelayType, language, kinds, QStringLiteral("RelayKind"));
}

void RelayModuleTemplate::LoadTestPageTexts(const IniFile& language)
{
    const QString& own = RelaySection;
    const SharedTexts& t = sharedTexts();
    const int test = PageControlMain->indexOf(TabSheetTest);
    PageControlMain->setTabText(test, readText(language, own, "Test", PageControlMain->tabText(test)));
    loadGroup(*this, language, own, "Ustavki", "GroupBoxUstav");
    loadGroup(*this, language, own, "TestParameters", "GroupBoxParam");
    if (auto* tested = named<QLabel>(*this, "LabelTested")) {
        // Replaced while right-aligned, so the label keeps its right edge.
        tested->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tested->setText(readText(language, own, "Characteristics", tested->text()));
        tested->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Pick-up and drop-out are the same stages in every relay window.
    loadStageItems(language, QString::fromLatin1(config_.stageSection), 0, 1);
    loadCaption(language, own, "TestsNumber", "LabeledEditCount");
    const bool frequencyRelay = relayKind() == 2;
    setCaption(ufFieldName(), ufCaption(frequencyRelay));
    if (Label_HzV)
        Label_HzV->setText(frequencyRelay ? t.V : t.Hz);
    loadCaption(language, own, "Etap", "LabeledEditEtap");
}

void RelayModuleTemplate::renameInputItems()
{
    // The shared number sign directly followed by the input's number ("#1");
    // renaming keeps the selection.
    if (!ComboBoxDIn)
        return;
    const QSignalBlocker blocker(ComboBoxDIn);
    for (int i = 0; i < ComboBoxDIn->count(); ++i)
        ComboBoxDIn->setItemText(i, sharedTexts().Sharp + QString::number(i + 1));
}

void RelayModuleTemplate::ButtonLoadClick()
{
    // The relay windows share the dialog's texts.
    const QString path = dialogs().openFileName(this, dialogTexts().openDialog(setupPath_));
    if (!path.isEmpty())
        LoadSetupFileFrom(path);
}

const SetupDialogTexts& RelayModuleTemplate::dialogTexts() const
{
    return ownDialogTexts_ ? *ownDialogTexts_ : simpleRelayDialogTexts();
}

void RelayModuleTemplate::takeLoadedSelections(std::span<const bool> stages, int repetitions, int input, int c,
                                               int r)
{
    setKinds(c, r);
    {
        // The stage list's pause rule, run at each mark changed here, would
        // also count a stage the file leaves unticked.
        const QSignalBlocker blocker(CheckListBoxEtap);
        for (size_t stage = 0; stage < stages.size(); ++stage)
            setStageTicked(int(stage), stages[stage]);
    }
    setRepetitions(repetitions);
    setWatchedInput(input);
    ApplyDeviceLimits();
    ComboBoxACDCSelect();
    ComboBoxRelayTypeSelect();
}

void RelayModuleTemplate::ButtonSaveClick()
{
    const QString path = dialogs().saveFileName(this, dialogTexts().saveDialog(setupPath_));
    SaveFailure failure;
    if (path.isEmpty() || SaveSetupFileTo(path, &failure))
        return;
    openSaveFailureBox(this, path, failure, QStringLiteral("SaveSetupErrorBox"));
}

namespace {

// The header fields in the order of SetupHeader.
const char* const SetupHeaderFields[9] = {"LabeledEditOrganizacia", "LabeledEditStancia",
                                          "LabeledEditPrisojedinenie", "LabeledEditUstrojstvo",
                                          "LabeledEditProveriajushij", "LabeledEditRelayType",
                                          "LabeledEdit_On_Scheme", "LabeledEdit_Place", "LabeledEditNominal"};

QString SetupHeader::*const HeaderMembers[9] = {&SetupHeader::Organization, &SetupHeader::Station,
                                                &SetupHeader::Connection,   &SetupHeader::Device,
                                                &SetupHeader::Tester,       &SetupHeader::RelayType,
                                                &SetupHeader::OnScheme,     &SetupHeader::Place,
                                                &SetupHeader::Nominal};

} // namespace

SetupHeader RelayModuleTemplate::setupHeader() const
{
    SetupHeader header;
    for (int i = 0; i < 9; ++i)
        if (QLineEdit* edit = field(QString::fromLatin1(SetupHeaderFields[i])))
            header.*HeaderMembers[i] = edit->text();
    return header;
}

void RelayModuleTemplate::showSetupHeader(const SetupHeader& header)
{
    for (int i = 0; i < 9; ++i)
        if (QLineEdit* edit = field(QString::fromLatin1(SetupHeaderFields[i])))
            edit->setText(header.*HeaderMembers[i]);
}

bool RelayModuleTemplate::SaveSetupFileTo(const QString& path, SaveFailure* failure)
{
    IniFile ini;
    if (!SetupFileFrame::openForSave(ini, path, failure))
        return false;
    writeSetup(ini);
    if (!SetupFileFrame::save(ini, path, failure))
        return false;
    setSetupPath(path);
    return true;
}

void RelayModuleTemplate::LoadSetupFile()
{
    IniFile ini;
    if (SetupFileFrame::openForRead(ini, lastSetupPath()))
        readSetup(ini);
}

void RelayModuleTemplate::LoadSetupFileFrom(const QString& path)
{
    // The grid keeps the results of the last run with what they were
    // measured under, so a setup loaded before the protocol is written
    // loses nothing of the test.
    setupPath_ = path;
    LoadSetupFile();
}

bool RelayModuleTemplate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StringGridTests && event->type() == QEvent::FocusOut)
        StringGridTestsExit();
    return QWidget::eventFilter(watched, event);
}
