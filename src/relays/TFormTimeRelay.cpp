#include "relays/TFormTimeRelay.h"

#include "app/InputEvents.h"
#include "app/ProtocolTabs.h"
#include "app/ReportPictures.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/IniFile.h"
#include "device/CommandSender.h"
#include "device/DeviceState.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "manual/ManualProtocol.h"
#include "manual/NumericField.h"
#include "manual/TByHandsMod.h"
#include "manual/TDFrameProgram.h"
#include "manual/TFrameD.h"
#include "platform/Clock.h"
#include "platform/ModuleTimer.h"
#include "relays/TimeRelayDiagram.h"
#include "relays/TimeRelayOutputs.h"
#include "relays/TimeRelayProtocol.h"
#include "relays/TimeRelaySetupFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

TFormTimeRelay* FormTimeRelay = nullptr;

namespace {

RelayModuleTemplate::Config timeRelayConfig()
{
    RelayModuleTemplate::Config config;
    config.className = "TFormTimeRelay";
    config.moduleNumber = 5;
    config.caption = "Реле времени";
    config.section = "TimeRelay";
    config.captionKey = "TimeRelayWin";
    config.table = &RelayFields::timeRelayTable();
    config.controlChars = true;
    config.unitLabels = {{"LabeledEditN1", "Label_VAHz1"}, {"LabeledEditN2", "Label_VAHz2"}};
    config.secondLabels = {{"LabeledEditT1", "Label_s1"}, {"LabeledEditT2", "Label_s2"},
                           {"LabeledEditTdrebezg", "Label_s3"}};
    config.ufField = "LabeledEditUFnom";
    config.watchedInputBox = false;
    config.stageField = false;
    config.gridColumns = 8;
    return config;
}

// Two columns per input: its state, and its time twice as wide.
std::vector<int> timeGridColumnWidths(int clientWidth, int lineWidth)
{
    const int n = 12; // trunc(8 columns x 1.5)
    std::vector<int> widths;
    for (int col = 0; col < 8; ++col)
        widths.push_back((col % 2 == 0 ? clientWidth / n : clientWidth * 2 / n) - lineWidth);
    return widths;
}

} // namespace

TFormTimeRelay::TFormTimeRelay(QWidget* parent) : TFormTimeRelay(systemClock(), parent) {}

TFormTimeRelay::TFormTimeRelay(Clock& clock, QWidget* parent)
    : RelayModuleTemplate(timeRelayConfig(), clock, parent)
{
    FormTimeRelay = this;
    Settings.resetTime(currentDeviceLimits());
    for (int i = 0; i < 4; ++i) {
        DInStartState[size_t(i)] = deviceState().DInState[i];
        DOutStartState[size_t(i)] = deviceState().DOutState[i];
    }
    TimerT1 = std::make_unique<ModuleTimer>(clock);
    TimerT2 = std::make_unique<ModuleTimer>(clock);
    TimerDIn = std::make_unique<ModuleTimer>(clock);
    buildDiscreteGroups();
    buildWindowTexts();
    const int lineWidth = StringGridTests->showGrid() ? 1 : 0;
    const int client = StringGridTests->viewport()->width() > 100 ? StringGridTests->viewport()->width() : 440;
    setGridColumnWidths(timeGridColumnWidths(client, lineWidth));
    StringGridTests->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    showMaximaFields();
    FormCreate();
    ShowOutputState(0);
}

TFormTimeRelay::~TFormTimeRelay()
{
    if (FormTimeRelay == this)
        FormTimeRelay = nullptr;
}

// ---- window.

void TFormTimeRelay::buildDiscreteGroups()
{
    auto* left = qobject_cast<QVBoxLayout*>(PanelLeft->layout());

    GroupBoxDIn = new QGroupBox(QStringLiteral("Входы"), PanelLeft);
    GroupBoxDIn->setObjectName(QStringLiteral("GroupBoxDIn"));
    auto* inputs = new QGridLayout(GroupBoxDIn);
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        ImageDIn[size_t(i)] = new QLabel(GroupBoxDIn);
        ImageDIn[size_t(i)]->setObjectName(QStringLiteral("ImageDIn") + n);
        ImageDIn[size_t(i)]->setToolTip(QStringLiteral("Состояние"));
        ImageDIn[size_t(i)]->setPixmap(contactIcon(false));
        CheckBoxDIn[size_t(i)] = new QCheckBox(n, GroupBoxDIn);
        CheckBoxDIn[size_t(i)]->setObjectName(QStringLiteral("CheckBoxDIn") + n);
        CheckBoxDIn[size_t(i)]->setChecked(true);
        NameDIn[size_t(i)] = new QLineEdit(GroupBoxDIn);
        NameDIn[size_t(i)]->setObjectName(QStringLiteral("NameDIn") + n);
        NameDIn[size_t(i)]->setMaxLength(12);
        inputs->addWidget(ImageDIn[size_t(i)], i, 0);
        inputs->addWidget(CheckBoxDIn[size_t(i)], i, 1);
        inputs->addWidget(NameDIn[size_t(i)], i, 2);
    }
    left->addWidget(GroupBoxDIn);

    GroupBoxDOut = new QGroupBox(QStringLiteral("Дискретные выходы"), PanelLeft);
    GroupBoxDOut->setObjectName(QStringLiteral("GroupBoxDOut"));
    auto* outputs = new QGridLayout(GroupBoxDOut);
    LabelTsr = new QLabel(QStringLiteral("Tср, с"), GroupBoxDOut);
    LabelTsr->setObjectName(QStringLiteral("LabelTsr"));
    LabelTvz = new QLabel(QStringLiteral("Tвз, с"), GroupBoxDOut);
    LabelTvz->setObjectName(QStringLiteral("LabelTvz"));
    LabelNameDOut = new QLabel(QStringLiteral("Название"), GroupBoxDOut);
    LabelNameDOut->setObjectName(QStringLiteral("LabelNameDOut"));
    outputs->addWidget(LabelTsr, 0, 1);
    outputs->addWidget(LabelTvz, 0, 2);
    outputs->addWidget(LabelNameDOut, 0, 4);
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        ImageDOut[size_t(i)] = new FrameDImage(GroupBoxDOut);
        ImageDOut[size_t(i)]->setObjectName(QStringLiteral("ImageDOut") + n);
        ImageDOut[size_t(i)]->setToolTip(QStringLiteral("Состояние"));
        ImageDOut[size_t(i)]->setPixmap(contactIcon(false));
        EditT1DOut[size_t(i)] = addModuleField(GroupBoxDOut, qPrintable(QStringLiteral("EditT1DOut") + n));
        EditT2DOut[size_t(i)] = addModuleField(GroupBoxDOut, qPrintable(QStringLiteral("EditT2DOut") + n));
        EditT1DOut[size_t(i)]->setText(QStringLiteral("0"));
        EditT2DOut[size_t(i)]->setText(QStringLiteral("0"));
        CheckBoxDOut[size_t(i)] = new QCheckBox(n, GroupBoxDOut);
        CheckBoxDOut[size_t(i)]->setObjectName(QStringLiteral("CheckBoxDOut") + n);
        CheckBoxDOut[size_t(i)]->setChecked(true);
        NameDOut[size_t(i)] = new QLineEdit(GroupBoxDOut);
        NameDOut[size_t(i)]->setObjectName(QStringLiteral("NameDOut") + n);
        NameDOut[size_t(i)]->setMaxLength(12);
        outputs->addWidget(ImageDOut[size_t(i)], i + 1, 0);
        outputs->addWidget(EditT1DOut[size_t(i)], i + 1, 1);
        outputs->addWidget(EditT2DOut[size_t(i)], i + 1, 2);
        outputs->addWidget(CheckBoxDOut[size_t(i)], i + 1, 3);
        outputs->addWidget(NameDOut[size_t(i)], i + 1, 4);
    }
    left->addWidget(GroupBoxDOut);
}

QStringList TFormTimeRelay::gridHeader(const QString&, const QString&) const
{
    const SharedTexts& t = sharedTexts();
    QStringList header;
    for (int k = 0; k < 4; ++k)
        header << t.Sharp + QString::number(k + 1) << t.T + QStringLiteral(", ") + t.sec;
    return header;
}

QString TFormTimeRelay::ufCaption(bool frequencyRelay) const
{
    const SharedTexts& t = sharedTexts();
    return (frequencyRelay ? t.U : t.f) + t.nom;
}

bool TFormTimeRelay::SaveSetupFileTo(const QString& path, SaveFailure* failure)
{
    IniFile ini;
    if (!SetupFileFrame::openForSave(ini, path, failure))
        return false;
    TimeRelaySetup setup;
    setup.header = setupHeader();
    setup.settings = Settings;
    setup.currentKind = currentKind();
    setup.relayKind = relayKind();
    for (size_t n = 0; n < 4; ++n) {
        setup.inputTicked[n] = CheckBoxDIn[n]->isChecked();
        setup.outputTicked[n] = CheckBoxDOut[n]->isChecked();
        setup.inputNames[n] = NameDIn[n]->text();
        setup.outputNames[n] = NameDOut[n]->text();
    }
    for (size_t i = 0; i < setup.outputStates.size(); ++i)
        setup.outputStates[i] = deviceState().DOutState[i];
    writeTimeRelaySetup(ini, setup);
    if (!SetupFileFrame::save(ini, path, failure))
        return false;
    setSetupPath(path);
    return true;
}

// ---- window rules, output program and icons, texts.

namespace {

// A contact icon as ImageListContacts shows it; the property names the image
// (0 inactive, 1 active), as the indicator frames' icons do.
void showContact(QLabel* icon, bool on)
{
    if (!icon)
        return;
    icon->setPixmap(contactIcon(on));
    icon->setProperty(TFrameD::IconProperty, on ? 1 : 0);
    icon->repaint();
}

} // namespace

void TFormTimeRelay::buildWindowTexts()
{
    setCaption(QStringLiteral("LabeledEditTdrebezg"), QStringLiteral("Tдрб"));
    const bool frequencyRelay = relayKind() == 2;
    setCaption(ufFieldName(), ufCaption(frequencyRelay));
    if (Label_HzV)
        Label_HzV->setText(frequencyRelay ? sharedTexts().V : sharedTexts().Hz);
    for (int i = 0; i < 4; ++i) {
        ImageDOut[size_t(i)]->setProperty("Tag", i);
        connect(ImageDOut[size_t(i)], &FrameDImage::clicked, this, &TFormTimeRelay::ImageDOut1Click);
    }
}

void TFormTimeRelay::TabSheetTestShow()
{
    RelayModuleTemplate::TabSheetTestShow();
    const SharedTexts& t = sharedTexts();
    const QString letter = letterText();
    setCaption(QStringLiteral("LabeledEditN1"), letter + t.ini);
    setCaption(QStringLiteral("LabeledEditN2"), letter + t.fin);
    setCaption(QStringLiteral("LabeledEditT1"), t.T + t.ini);
    setCaption(QStringLiteral("LabeledEditT2"), t.T + t.fin);
    const DeviceState& st = deviceState();
    for (int i = 0; i < 4; ++i) {
        showContact(ImageDOut[size_t(i)], st.DOutState[i]);
        showContact(ImageDIn[size_t(i)], st.DInState[i]);
    }
}

void TFormTimeRelay::FieldAccepted(const QString& name, bool enter)
{
    const RelayFieldRow* row = RelayFields::find(*config().table, name);
    QLineEdit* edit = field(name);
    if (!row || !edit || (row->slot != RelaySlot::OutputDelay && row->slot != RelaySlot::OutputLength)) {
        FieldExit(name);
        return;
    }
    const bool delay = row->slot == RelaySlot::OutputDelay;
    const int i = std::clamp(row->tag, 0, 7);
    double& time = delay ? Settings.OutputDelay[i] : Settings.OutputLength[i];
    const double before = time;
    // A text that does not parse only brings the stored time back.
    const bool parses = NumericRules::parse(edit->text()).has_value();
    FieldExit(name);
    if (!parses || !TimeRelayOutputs::edgesFollow(enter, before, time))
        return;
    if (delay)
        TimeRelayOutputs::delayStored(Settings, i);
    else
        TimeRelayOutputs::lengthStored(Settings, i);
}

void TFormTimeRelay::FormClose()
{
    RelayModuleTemplate::FormClose();
    TDFrameProgram* frame = SharedProgramFrame;
    if (!frame && ByHandsMod)
        frame = ByHandsMod->DFrameProgram;
    // The frame reports its own failed write; the window closes all the same.
    if (frame)
        frame->SendDOutProgram();
}

void TFormTimeRelay::OnMainsFrequency(uint32_t code, bool synchronised)
{
    followMainsFrequency(code, synchronised);
}

void TFormTimeRelay::SendDOutProgram()
{
    const DeviceState& st = deviceState();
    if (!st.LinkOpen || !st.DeviceReady || !RunSender)
        return;
    const auto bytes = TimeRelayOutputs::program(Settings, st.TimeFactor.load()).bytes();
    // No answer is awaited: the test set's echo of 0x22 means nothing here.
    if (RunSender->send(bytes.data(), bytes.size()) != FT_OK)
        showError(writingFailedText(cmdSetDOutProgram));
}

void TFormTimeRelay::ImageDOut1Click(QObject* sender)
{
    const auto it = std::find(ImageDOut.begin(), ImageDOut.end(), sender);
    if (it == ImageDOut.end())
        return;
    const int n = int(it - ImageDOut.begin());
    DeviceState& st = deviceState();
    DiscreteRunState& run = discreteRunState();
    if (!st.LinkOpen || !st.DeviceReady) {
        // Offline the click is the new state; the connect sequence sends it.
        const bool was = st.DOutState[n];
        run.DOutShownState[size_t(n)] = was;
        st.DOutState[n] = !was;
        if (XQ2FormMain)
            XQ2FormMain->RefreshAllDOutIcons();
        else
            RefreshDOutIcons();
        return;
    }
    // Linked, the test set decides: the icon waits, disabled, for its report.
    const std::vector<uint8_t> command = FrameDRules::dOutClickCommand(st, n);
    ImageDOut[size_t(n)]->setEnabled(false);
    for (int i = 0; i < 8; ++i)
        run.DOutShownState[size_t(i)] = st.DOutState[i];
    const FtStatus status = RunSender ? RunSender->send(command.data(), command.size()) : FT_DEVICE_NOT_OPENED;
    if (status == FT_OK)
        return;
    // No report comes for a command that never left: the icon must not stay dead.
    ImageDOut[size_t(n)]->setEnabled(true);
    showError(writingFailedText(cmdSetDOut));
}

void TFormTimeRelay::RefreshDOutIcons()
{
    const DeviceState& st = deviceState();
    const DiscreteRunState& run = discreteRunState();
    for (int i = 0; i < 4; ++i) {
        // Every icon comes back, also one whose output the report left as it
        // was: the test set did not take the command, and no later report
        // is owed to this click.
        ImageDOut[size_t(i)]->setEnabled(true);
        if (run.DOutShownState[size_t(i)] != st.DOutState[i])
            showContact(ImageDOut[size_t(i)], st.DOutState[i]);
    }
}

void TFormTimeRelay::RefreshDInIcons()
{
    for (int i = 0; i < 4; ++i)
        showContact(ImageDIn[size_t(i)], deviceState().DInState[i]);
}

void TFormTimeRelay::RefreshDInIcon(int input)
{
    // The reader tells every input; this window shows the first four.
    if (input < 0 || input >= 4)
        return;
    showContact(ImageDIn[size_t(input)], deviceState().DInState[input]);
}

void TFormTimeRelay::LoadLanguage(const IniFile& language)
{
    const bool frequencyRelay = relayKind() == 2;
    const QString own = QStringLiteral("TimeRelay");
    const QString byHands = QStringLiteral("ByHandsMode");
    const QString protocol = QStringLiteral("Protocol");
    setWindowTitle(language.ReadString(own, QStringLiteral("TimeRelayWin"), windowTitle()));
    showStartCaption();
    LoadConfigurationTexts(language);
    LoadTestPageTexts(language);
    const auto read = [&language](const QString& section, const char* key, const QString& current) {
        return language.ReadString(section, QString::fromLatin1(key), current);
    };
    GroupBoxDOut->setTitle(read(byHands, "DOut", GroupBoxDOut->title()));
    GroupBoxDIn->setTitle(read(byHands, "DIn", GroupBoxDIn->title()));
    LabelTsr->setText(read(protocol, "Tsr_s", LabelTsr->text()));
    LabelTvz->setText(read(protocol, "Tvz_s", LabelTvz->text()));
    loadCaption(language, own, "Tvibro", "LabeledEditTdrebezg");
    LabelNameDOut->setText(read(byHands, "NamesD", LabelNameDOut->text()));

    const SharedTexts& t = sharedTexts();
    setCaption(ufFieldName(), ufCaption(frequencyRelay));
    if (Label_HzV)
        Label_HzV->setText(frequencyRelay ? t.V : t.Hz);
    DInNo = read(own, "DInNo", DInNo);
    DOutNo = read(own, "DOutNo", DOutNo);
    TabSheetTestShow();
}

// ---- setup file.

void TFormTimeRelay::LoadSetupFile()
{
    IniFile ini;
    // A missing file reads as empty and loads every default; one that
    // exists but cannot be read changes nothing.
    if (!SetupFileFrame::openForRead(ini, lastSetupPath()))
        return;
    const TimeRelaySetup setup = readTimeRelaySetup(ini, currentDeviceLimits());
    showSetupHeader(setup.header);
    Settings = setup.settings;
    for (size_t n = 0; n < 4; ++n) {
        CheckBoxDIn[n]->setChecked(setup.inputTicked[n]);
        CheckBoxDOut[n]->setChecked(setup.outputTicked[n]);
        NameDIn[n]->setText(setup.inputNames[n]);
        NameDOut[n]->setText(setup.outputNames[n]);
    }
    // No stages, repetitions or watched input in this module: those stay.
    takeLoadedSelections({}, repetitions(), watchedInput(), setup.currentKind, setup.relayKind);
}

// ---- protocol.

void TFormTimeRelay::CreateProtocol()
{
    // The time is taken once, when the writer starts.
    TimeRelayProtocolInput input = timeRelayProtocolInput(*this, QDateTime::currentDateTime());
    if (!RelayProtocol::takeMainWindowFrame(input))
        return;
    RelayProtocol::showInReport(buildTimeRelayProtocol(input, sharedTexts()));
    // Drawn in the screen's window and text colours, as the window shows them.
    const QImage diagram =
        timingDiagramPicture(input, sharedTexts(), TimingDiagramColours::of(QApplication::palette()));
    replaceProtocolMarker(*XQ2FormMain->RichEditReport, *XQ2FormMain->RichEditOle, QStringLiteral("#Pic"), diagram);
}
