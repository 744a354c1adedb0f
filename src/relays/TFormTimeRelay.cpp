/*
 * Tests time relays by holding the output at one level for a first phase and at another for a
 * second, while changes on four inputs are debounced and listed with their times. BitBtnStartClick
 * records the starting states, sends the discrete-output program, fixes the levels in run_ and
 * starts the output; TimerT1 switches to the second level and TimerT2 ends the run. An input
 * change enters through OnDInChangedIndex, waits in Debounce and reaches the grid from TimerDIn.
 * rowOpen_ ties that path to the end of the run: it tells whether the last grid row is an empty
 * one waiting for a result. The rest handles the output icons, setup file, texts and protocol.
 */
#include "relays/TFormTimeRelay.h"

#include "app/InputEvents.h"
#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/IniFile.h"
#include "common/OutputCodes.h"
#include "device/CommandSender.h"
#include "device/DInTiming.h"
#include "device/DeviceState.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "widgets/NumericField.h"
#include "app/TDFrameProgram.h"
#include "app/TFrameD.h"
#include "platform/Clock.h"
#include "platform/ModuleTimer.h"
#include "platform/Sound.h"
#include "relays/TimeRelayDiagram.h"
#include "relays/TimeRelayOutputs.h"
#include "relays/TimeRelayProtocol.h"
#include "relays/TimeRelaySetupFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TFormTimeRelay* FormTimeRelay = nullptr;

namespace {

RelayModuleDescription timeRelayDescription()
{
    RelayModuleDescription d;
    d.className = "TFormTimeRelay";
    d.moduleNumber = 5;
    d.caption = "Реле времени";
    d.section = "TimeRelay";
    d.captionKey = "TimeRelayWin";
    // Copied from caption, so caption has to be assigned first.
    d.savedModule = d.caption;
    d.table = &RelayFields::timeRelayTable();
    // It watches every input and runs no stages.
    d.watchesOneInput = false;
    d.liveValues.stage = false;
    // A state column and a time column for each of the four inputs.
    d.gridColumns = 8;
    d.controlChars = true;
    d.unitLabels = {{"LabeledEditN1", "Label_VAHz1"}, {"LabeledEditN2", "Label_VAHz2"}};
    d.secondLabels = {{"LabeledEditT1", "Label_s1"}, {"LabeledEditT2", "Label_s2"}, {"LabeledEditTdrebezg", "Label_s3"}};
    d.ufField = "LabeledEditUFnom";
    // The inputs' group stands beside the test parameters.
    d.parametersShareRow = true;
    return d;
}

// Two columns per input: its state, and its time twice as wide; a state
// column never narrower than its header ("№1") needs.
std::vector<int> timeGridColumnWidths(int clientWidth, int lineWidth, int stateMinimum)
{
    // Four state columns of one part and four time columns of two parts make 12 parts.
    const int n = 12; // trunc(8 columns x 1.5)
    const int state = std::max(clientWidth / n, stateMinimum);
    // What a state column gains over its share is taken from its time column. For a width of 440
    // the shares are 36 and 73; a minimum of 50 gives 50 and 59, so the pair stays at 109. If the
    // time column reaches the minimum as well, the total may exceed the width.
    const int time = std::max(clientWidth * 2 / n - (state - clientWidth / n), stateMinimum);
    std::vector<int> widths;
    for (int col = 0; col < 8; ++col)
        widths.push_back((col % 2 == 0 ? state : time) - lineWidth);
    return widths;
}

} // namespace

TFormTimeRelay::TFormTimeRelay(QWidget* parent) : TFormTimeRelay(systemClock(), parent) {}

TFormTimeRelay::TFormTimeRelay(Clock& clock, QWidget* parent)
    : RelayModuleTemplate(timeRelayDescription(), clock, parent)
{
    FormTimeRelay = this;
    Settings.resetTime(currentDeviceLimits());
    for (int i = 0; i < 4; ++i) {
        // Until a first start these are the states at the window's creation; BitBtnStartClick
        // takes them anew for each run.
        DInStartState[size_t(i)] = deviceState().DInState[i];
        DOutStartState[size_t(i)] = deviceState().DOutState[i];
    }
    TimerT1 = std::make_unique<ModuleTimer>(clock);
    TimerT2 = std::make_unique<ModuleTimer>(clock);
    TimerDIn = std::make_unique<ModuleTimer>(clock);
    // The groups come before the texts, because buildWindowTexts connects the output icons created
    // here. The timers above likewise have to exist before connectRun assigns their handlers.
    buildDiscreteGroups();
    buildWindowTexts();
    layOutGridColumns(0);
    showMaximaFields();
    FormCreate();
    connectRun();
    ShowOutputState(0);
}

void TFormTimeRelay::layOutGridColumns(int gridWidth)
{
    const int lineWidth = StringGridTests->showGrid() ? 1 : 0;
    // Measured in the grid's own font, so the minimum column width follows the font and the
    // translated sign.
    const int header = StringGridTests->fontMetrics().horizontalAdvance(sharedTexts().Sharp + QStringLiteral("4"));
    // A cell's text margins and grid line, as the style draws them.
    const int padding = 12;
    // The protocol's table keeps the proportions of the window's grid as
    // designed (440 pixels), wide enough for a time in every cell; on screen
    // the columns share the grid's laid-out width, inside its frame and
    // beside the scroll bar that a long run brings.
    constexpr int designedWidth = 440;
    // No width yet, as in the constructor, sets the designed proportions; a real width changes the
    // screen columns alone.
    if (gridWidth <= 0) {
        setGridColumnWidths(timeGridColumnWidths(designedWidth, lineWidth, header + padding));
        return;
    }
    setScreenColumnWidths(timeGridColumnWidths(gridClientWidth(gridWidth), lineWidth, header + padding));
}

TFormTimeRelay::~TFormTimeRelay()
{
    // Cleared only while it still points here, so a newer window stays registered.
    if (FormTimeRelay == this)
        FormTimeRelay = nullptr;
}

// ---- window.

void TFormTimeRelay::buildDiscreteGroups()
{
    // PanelLeft has to carry a QVBoxLayout by now, since the outputs' group is added to it below.
    auto* left = qobject_cast<QVBoxLayout*>(PanelLeft->layout());

    // The widgets made here get a Qt parent, which deletes them; the arrays merely point to them.
    GroupBoxDIn = new QGroupBox(QStringLiteral("Входы"), PanelLeft);
    GroupBoxDIn->setObjectName(QStringLiteral("GroupBoxDIn"));
    auto* inputs = new QGridLayout(GroupBoxDIn);
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        ImageDIn[size_t(i)] = new QLabel(GroupBoxDIn);
        // Object names count from 1 and the arrays from 0: ImageDIn[2] is named "ImageDIn3".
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
    // The test parameters and the inputs side by side, the outputs below
    // them: the window keeps its size, and the grid keeps room for its eight
    // columns.
    ParametersRow->addWidget(GroupBoxDIn);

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
    // Column 3 holds the check boxes and has no heading. Row 0 is taken by the headings, so output
    // i stands in row i + 1.
    outputs->addWidget(LabelNameDOut, 0, 4);
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        ImageDOut[size_t(i)] = new FrameDImage(GroupBoxDOut);
        ImageDOut[size_t(i)]->setObjectName(QStringLiteral("ImageDOut") + n);
        ImageDOut[size_t(i)]->setToolTip(QStringLiteral("Состояние"));
        ImageDOut[size_t(i)]->setPixmap(contactIcon(false));
        // The time fields are added as module fields under their numbered names, and FieldAccepted
        // looks them up again by such a name.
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
    left->addStretch(1);

    // Fields as wide as the texts they take.
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // A field for 6 characters becomes 8 digits wide, the two extra ones leaving room for the
    // frame. Table rows without a field, or with one outside the test page, are passed over.
    for (const RelayFieldRow& row : RelayFields::timeRelayTable())
        if (QLineEdit* edit = field(QString::fromLatin1(row.name)); edit && TabSheetTest->isAncestorOf(edit))
            edit->setMaximumWidth(digit * (row.maxLength + 2));
    // The names take at most 12 characters, again with two digit widths to spare.
    for (QLineEdit* name : NameDIn)
        name->setMaximumWidth(digit * 14);
    for (QLineEdit* name : NameDOut)
        name->setMaximumWidth(digit * 14);
}

QStringList TFormTimeRelay::gridHeader(const QString&, const QString&) const
{
    const SharedTexts& t = sharedTexts();
    QStringList header;
    // The inputs' kind and unit play no part, so both arguments are ignored. The state and time
    // pairs have to match the order of the row that Debounce.confirm returns.
    for (int k = 0; k < 4; ++k)
        header << t.Sharp + QString::number(k + 1) << t.T + QStringLiteral(", ") + t.sec;
    return header;
}

QString TFormTimeRelay::ufCaption(bool frequencyRelay) const
{
    const SharedTexts& t = sharedTexts();
    // The field holds the quantity that is not under test: the nominal voltage for a frequency
    // relay, the nominal frequency otherwise.
    return (frequencyRelay ? t.U : t.f) + t.nom;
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
    // Paints at once instead of waiting for the event loop, so the change is visible even while
    // the caller is still busy.
    icon->repaint();
}

} // namespace

void TFormTimeRelay::buildWindowTexts()
{
    setCaption(QStringLiteral("LabeledEditTdrebezg"), QStringLiteral("Tдрб"));
    // Relay kind 2 is the frequency relay, whose nominal field is in volts instead of hertz.
    const bool frequencyRelay = relayKind() == 2;
    setCaption(ufFieldName(), ufCaption(frequencyRelay));
    if (Label_HzV)
        Label_HzV->setText(frequencyRelay ? sharedTexts().V : sharedTexts().Hz);
    for (int i = 0; i < 4; ++i) {
        ImageDOut[size_t(i)]->setProperty("Tag", i);
        // Connected once, from the constructor. Calling this method again would add second
        // connections, and one click would then toggle an output twice.
        connect(ImageDOut[size_t(i)], &FrameDImage::clicked, this, &TFormTimeRelay::ImageDOut1Click);
    }
}

void TFormTimeRelay::TabSheetTestShow()
{
    // The base class goes first so that the captions set below, which are this module's own, are
    // the ones that remain.
    RelayModuleTemplate::TabSheetTestShow();
    const SharedTexts& t = sharedTexts();
    const QString letter = letterText();
    setCaption(QStringLiteral("LabeledEditN1"), letter + t.ini);
    setCaption(QStringLiteral("LabeledEditN2"), letter + t.fin);
    setCaption(QStringLiteral("LabeledEditT1"), t.T + t.ini);
    setCaption(QStringLiteral("LabeledEditT2"), t.T + t.fin);
    const DeviceState& st = deviceState();
    // The icons are redrawn from the device state, which may have changed while the page was
    // hidden.
    for (int i = 0; i < 4; ++i) {
        showContact(ImageDOut[size_t(i)], st.DOutState[i]);
        showContact(ImageDIn[size_t(i)], st.DInState[i]);
    }
}

void TFormTimeRelay::FieldAccepted(const QString& name, bool enter)
{
    const RelayFieldRow* row = RelayFields::find(*description().table, name);
    QLineEdit* edit = field(name);
    // Fields other than an output's delay or length have no edges to keep in step and get just the
    // ordinary handling.
    if (!row || !edit || (row->slot != RelaySlot::OutputDelay && row->slot != RelaySlot::OutputLength)) {
        FieldExit(name);
        return;
    }
    const bool delay = row->slot == RelaySlot::OutputDelay;
    // Holds the index within the eight outputs, whatever tag the table row carries.
    const int i = std::clamp(row->tag, 0, 7);
    // A reference into Settings, so after FieldExit has stored the entry it reads the new value,
    // while before keeps the old one. Changing a delay from 0.5 to 0.8 leaves before at 0.5 and
    // time at 0.8.
    double& time = delay ? Settings.OutputDelay[i] : Settings.OutputLength[i];
    const double before = time;
    // A text that does not parse only brings the stored time back.
    const bool parses = NumericRules::parse(edit->text()).has_value();
    // The text has to be parsed before this call, because FieldExit may put the stored time back
    // into the field, and that text would parse.
    FieldExit(name);
    // edgesFollow decides from the Enter key and the old and new times whether the output's other
    // edge is adjusted.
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
    // Puts the program frame's output program into the test set in place of the one this window
    // sent at its start. The shared frame is preferred, then the manual one; with neither, nothing
    // is sent.
    TDFrameProgram* frame = SharedProgramFrame;
    if (!frame)
        frame = ManualProgramFrame;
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
    // Without a ready link this returns silently; the program is sent again at the next start.
    if (!st.LinkOpen || !st.DeviceReady || !RunSender)
        return;
    // The factor is loaded once, so the whole program is computed with one value even if it
    // changes meanwhile.
    const auto bytes = TimeRelayOutputs::program(Settings, st.TimeFactor.load()).bytes();
    // No answer is awaited: the test set's echo of 0x22 means nothing here.
    if (RunSender->send(bytes.data(), bytes.size()) != FT_OK)
        showError(writingFailedText(cmdSetDOutProgram));
}

void TFormTimeRelay::ImageDOut1Click(QObject* sender)
{
    // The output number is the icon's place in the array; a sender that is not one of the four
    // icons is ignored.
    const auto it = std::find(ImageDOut.begin(), ImageDOut.end(), sender);
    if (it == ImageDOut.end())
        return;
    const int n = int(it - ImageDOut.begin());
    DeviceState& st = deviceState();
    DiscreteRunState& run = discreteRunState();
    if (!st.LinkOpen || !st.DeviceReady) {
        // Offline the click is the new state; the connect sequence sends it.
        const bool was = st.DOutState[n];
        // The old state is recorded as the one shown. RefreshDOutIcons redraws where the two
        // differ, so without this line the icon could keep its former picture.
        run.DOutShownState[size_t(n)] = was;
        st.DOutState[n] = !was;
        // The main window passes the change on to its other views; without one, this window
        // refreshes itself alone.
        if (XQ2FormMain)
            XQ2FormMain->RefreshAllDOutIcons();
        else
            RefreshDOutIcons();
        return;
    }
    // Linked, the test set decides: the icon waits, disabled, for its report.
    const std::vector<uint8_t> command = FrameDRules::dOutClickCommand(st, n);
    ImageDOut[size_t(n)]->setEnabled(false);
    // All eight outputs are recorded, though this window shows four, so the comparison made when
    // the report arrives has a full set of old states.
    for (int i = 0; i < 8; ++i)
        run.DOutShownState[size_t(i)] = st.DOutState[i];
    // A missing sender counts as a device that is not open and takes the same error path as a
    // failed write.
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
        // An output recorded as off and now reported on is redrawn; one whose state is unchanged
        // keeps its picture.
        if (run.DOutShownState[size_t(i)] != st.DOutState[i])
            showContact(ImageDOut[size_t(i)], st.DOutState[i]);
    }
}

void TFormTimeRelay::RefreshDInIcons()
{
    // Redraws the four icons without comparing, as no record of the shown input states is kept
    // here.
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
    // Reads a text with the present one as its default, so a key absent from the language file
    // leaves the widget unchanged.
    const auto read = [&language](const QString& section, const char* key, const QString& current) {
        return language.ReadString(section, QString::fromLatin1(key), current);
    };
    GroupBoxDOut->setTitle(read(byHands, "DOut", GroupBoxDOut->title()));
    // The group's own key: [ByHandsMode] DIn is manual control's
    // "Дискретные входы", which titles the protocol's input table.
    GroupBoxDIn->setTitle(read(own, "DIn", GroupBoxDIn->title()));
    // Kept as a string for the protocol, since the window has no widget with this title.
    DInTableTitle = read(byHands, "DIn", DInTableTitle);
    LabelTsr->setText(read(protocol, "Tsr_s", LabelTsr->text()));
    LabelTvz->setText(read(protocol, "Tvz_s", LabelTvz->text()));
    loadCaption(language, own, "Tvibro", "LabeledEditTdrebezg");
    LabelNameDOut->setText(read(byHands, "NamesD", LabelNameDOut->text()));

    const SharedTexts& t = sharedTexts();
    // Set again here because the shared texts and units may have changed with the language since
    // buildWindowTexts ran.
    setCaption(ufFieldName(), ufCaption(frequencyRelay));
    if (Label_HzV)
        Label_HzV->setText(frequencyRelay ? t.V : t.Hz);
    DInNo = read(own, "DInNo", DInNo);
    DOutNo = read(own, "DOutNo", DOutNo);
    // Comes last, so that the level and time captions are put together from the texts loaded
    // above.
    TabSheetTestShow();
}

// ---- setup file.

void TFormTimeRelay::writeSetup(IniFile& ini) const
{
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
    // Output states are saved for the whole array, while ticks and names exist only for the four
    // channels shown here.
    for (size_t i = 0; i < setup.outputStates.size(); ++i)
        setup.outputStates[i] = deviceState().DOutState[i];
    writeTimeRelaySetup(ini, setup);
}

void TFormTimeRelay::readSetup(const IniFile& ini)
{
    const TimeRelaySetup setup = readTimeRelaySetup(ini, currentDeviceLimits());
    showSetupHeader(setup.header);
    // The settings are replaced as a whole, and the loaded kinds are taken over last, when the
    // values they belong to are in place.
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
    // Without the main window's frame there is neither a text nor a diagram.
    if (!RelayProtocol::takeMainWindowFrame(input))
        return;
    RelayProtocol::showInReport(buildTimeRelayProtocol(input, sharedTexts()));
    // Drawn in the screen's window and text colours, as the window shows them.
    const QImage diagram =
        timingDiagramPicture(input, sharedTexts(), TimingDiagramColours::of(QApplication::palette()));
    // The report text has to be in the editor already, because the picture goes to the #Pic mark
    // inside it.
    XQ2FormMain->RichEditReport->placePicture(QStringLiteral("#Pic"), diagram);
}

// ---- the run.

namespace {

// A phase or debounce time as a timer interval: the fraction of a
// millisecond dropped, and 10 ms for a phase of 0 s (an interval of 0 would
// never fire).
uint32_t phaseMs(double seconds)
{
    // 1.2345 s gives 1234 ms and 0 s gives 10 ms. A time of 0.0004 s would be cut to 0 and is
    // raised to 1 ms; the upper bound of 4.0e9 still fits into 32 bits.
    return seconds == 0.0 ? 10u : uint32_t(std::clamp(std::trunc(seconds * 1000.0), 1.0, 4.0e9));
}

// Paints a state cell ("+" or "—") over its whole rectangle in its colour.
class StateCellDelegate : public QStyledItemDelegate {
public:
    StateCellDelegate(const TFormTimeRelay& window, QObject* parent) : QStyledItemDelegate(parent), window_(window) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The ordinary painting comes first and the fill then covers it, so a state cell shows a
        // plain colour and its text serves as the key. Cells with other texts, such as times, stay
        // as painted.
        QStyledItemDelegate::paint(painter, option, index);
        const QString text = index.data().toString();
        if (text == TimeRelayDebounce::stateText(true))
            painter->fillRect(option.rect, window_.DInOnColor);
        else if (text == TimeRelayDebounce::stateText(false))
            painter->fillRect(option.rect, window_.DInOffColor);
    }

private:
    // A reference rather than copied colours: each paint reads the window's present ones. The grid
    // that owns the delegate belongs to this window.
    const TFormTimeRelay& window_;
};

} // namespace

RelayLevels TFormTimeRelay::runLevels() const
{
    return relayLevels(Settings, currentKind(), relayKind(), deviceState());
}

void TFormTimeRelay::BitBtnStartClick()
{
    DeviceState& st = deviceState();
    // The timers stop even if the click turns out to be a stop, so no phase change follows it.
    TimerTest->setEnabled(false);
    TimerT1->setEnabled(false);
    TimerT2->setEnabled(false);

    if (!beginStart())
        return;
    // The starting states are taken before the output program is sent, since that program may
    // change the outputs.
    for (int i = 0; i < 4; ++i) {
        DInStartState[size_t(i)] = st.DInState[i];
        DOutStartState[size_t(i)] = st.DOutState[i];
    }
    SendDOutProgram();

    TimerT1->setInterval(phaseMs(Settings.PhaseTime[0]));
    TimerT2->setInterval(phaseMs(Settings.PhaseTime[1]));
    // The bar counts milliseconds over both phases: 2 s and 3.5 s give 5500. The clamp keeps very
    // long phases within an int.
    ProgressBarTest->setMaximum(int(std::clamp(std::trunc((Settings.PhaseTime[0] + Settings.PhaseTime[1]) * 1000.0),
                                               0.0, 2.0e9)));
    // A debounce of 0 would leave every change pending for ever.
    TimerDIn->setInterval(std::max<uint32_t>(1, phaseMs(Settings.Debounce)));

    // The levels are fixed here and the first phase's level is put into the block, ready for
    // StartOutput below.
    run_ = runLevels();
    SetOutputLevel(0);
    // Without a ready link no output is started, so the button and the panel are given back to the
    // operator, with a beep as the sign.
    if (!st.linkReady()) {
        SetStartEnabled(true);
        PanelLeft->setEnabled(true);
        Beep(100, 100);
        return;
    }
    StartOutput(run_.dc());
}

void TFormTimeRelay::SetOutputLevel(int phase)
{
    TOutputBlock ac;
    TDcBlock dc;
    run_.setStageLevel(phase, ac, dc);
    // Without an update block there is nowhere to put the level. Filling the block sends nothing:
    // StartOutput or SendAmplitudeUpdate has to follow.
    if (!RunUpdate)
        return;
    if (run_.dc())
        RunUpdate->setDcBlock(dc);
    else
        RunUpdate->setOutputBlock(ac);
}

void TFormTimeRelay::TimerT1Timer()
{
    // Fires once per run. The second phase is not timed from here but from the test set's
    // confirmation, when OnOutputStarted enables TimerT2.
    TimerT1->setEnabled(false);
    SetOutputLevel(1);
    SendAmplitudeUpdate();
}

void TFormTimeRelay::TimerT2Timer()
{
    TimerT2->setEnabled(false);
    TimerT1->setEnabled(false);
    TimerTest->setEnabled(false);
    // The progress timer ticks every 100 ms and may have stopped short of the end.
    SetProgressToMaximum();
    // An output that has already ended, for instance by the operator's stop, is not stopped a
    // second time.
    if (deviceState().GenerationState != genIdle)
        StopOutput();
    // Removes the empty row that was waiting for the next result. Clearing the flag makes a later
    // confirmation add its own row, and keeps a second call from deleting a real result.
    if (rowOpen_) {
        StringGridTests->setRowCount(StringGridTests->rowCount() - 1);
        rowOpen_ = false;
    }
}

void TFormTimeRelay::TimerTestTimer()
{
    // The unsigned subtraction gives the right elapsed time across a wrap of the tick counter; the
    // next line keeps the result within an int.
    const uint32_t ms = uint32_t(clock().tickCount() - deviceState().GenerationStartTick);
    SetProgressPosition(int(std::min<uint32_t>(ms, INT32_MAX)));
}

void TFormTimeRelay::TimerDInTimer()
{
    // Switched off first and on again only while a change is pending, so the timer rests when the
    // inputs are quiet.
    TimerDIn->setEnabled(false);
    // The present moment in seconds since the output started, by the host's clock, to be set
    // against the times of the pending changes.
    ConfirmDInChanges(TimeRelayDebounce::hostSeconds(clock().tickCount(), deviceState().GenerationStartTick));
    if (Debounce.anyPending())
        TimerDIn->setEnabled(true);
}

void TFormTimeRelay::OnOutputStarted(uint32_t)
{
    // A repeated update confirmed twice leaves the running timer as it is.
    TimerT2->setEnabled(true);
}

void TFormTimeRelay::ShowOutputState(uint8_t running)
{
    if (!running) {
        RelayModuleTemplate::ShowOutputState(0);
        return;
    }
    // Shows the run's level in force, not the fields, which may have been edited since the start.
    showLiveValue(run_.r, run_.inForce());
}

void TFormTimeRelay::OnDInChangedIndex(int input)
{
    // Inputs beyond those the debounce covers are ignored, as are changes that come when no run
    // inputs exist.
    if (input < 0 || input >= TimeRelayDebounce::Inputs || !RunInputs)
        return;
    // The tick the reader has just stamped is this change's own device time;
    // the shared time may later be re-timed against another input.
    const uint32_t tick = RunInputs->DInTick[size_t(input)];
    OnDInChanged(input, ticksToSeconds(tick, deviceState().TimeFactor));
}

void TFormTimeRelay::OnDInChanged(int input, double deviceSeconds)
{
    // onChanged tells whether the change needs the timer; if not, the timer is left as it is.
    if (Debounce.onChanged(input, deviceSeconds))
        TimerDIn->setEnabled(true);
}

void TFormTimeRelay::ConfirmDInChanges(double now)
{
    const DeviceState& st = deviceState();
    std::array<bool, TimeRelayDebounce::Inputs> states{};
    // The states are read at the time of confirmation, not of the change, so a contact that has
    // bounced back is judged by where it has settled.
    for (int i = 0; i < TimeRelayDebounce::Inputs; ++i)
        states[size_t(i)] = st.DInState[i];
    // Returns a row only if a change was confirmed; otherwise the grid stays as it is.
    const auto row = Debounce.confirm(now, Settings.Debounce, states, DInResults);
    if (!row)
        return;
    // After the run's end has removed the waiting row, a late confirmation
    // gets a row of its own rather than overwriting the last result or the
    // header.
    if (!rowOpen_)
        addGridRow();
    // The last row is either the waiting empty one or the one just added, so the result does not
    // fall on an earlier line.
    const int last = StringGridTests->rowCount() - 1;
    for (int col = 0; col < TimeRelayDebounce::Columns; ++col)
        SetTestGridCell(col, last, (*row)[size_t(col)]);
    // During a run a new empty row follows each result: with rows 0 and 1 present, the result goes
    // into row 1 and row 2 is opened, which TimerT2Timer removes if it stays empty.
    if (rowOpen_)
        addGridRow();
}

void TFormTimeRelay::addGridRow()
{
    // The index is one past the last row, so this relies on SetTestGridCell to extend the grid.
    // The count is taken before the loop because the first cell changes it.
    const int row = StringGridTests->rowCount();
    for (int col = 0; col < StringGridTests->columnCount(); ++col)
        SetTestGridCell(col, row, QString());
}

void TFormTimeRelay::ClearResults()
{
    RelayModuleTemplate::ClearResults();
    // The ticks and names are copied along with the cleared results, so edits made after the run
    // do not relabel what was measured.
    measuredChannels_ = channelsNow();
    // The grid now ends with an empty row, into which the first confirmed change will be written.
    rowOpen_ = true;
    for (auto& list : DInResults)
        list.clear();
    Debounce.clear();
}

TFormTimeRelay::Channels TFormTimeRelay::channelsNow() const
{
    Channels now;
    for (size_t i = 0; i < 4; ++i) {
        now.inputTicked[i] = CheckBoxDIn[i]->isChecked();
        now.outputTicked[i] = CheckBoxDOut[i]->isChecked();
        now.inputNames[i] = NameDIn[i]->text();
        now.outputNames[i] = NameDOut[i]->text();
    }
    return now;
}

TFormTimeRelay::Channels TFormTimeRelay::channelsShown() const
{
    // While results are held, the channels are those of their run; with none, the present ticks
    // and names apply.
    return resultsHeld() ? measuredChannels_ : channelsNow();
}

void TFormTimeRelay::SetTimerEnabled(const QString& timer, bool on)
{
    // This module's own three timers are matched by exact name; other names go on to the base
    // class. TimerEnabled has to know the same names.
    if (timer == QLatin1String("TimerT1"))
        TimerT1->setEnabled(on);
    else if (timer == QLatin1String("TimerT2"))
        TimerT2->setEnabled(on);
    else if (timer == QLatin1String("TimerDIn"))
        TimerDIn->setEnabled(on);
    else
        RelayModuleTemplate::SetTimerEnabled(timer, on);
}

bool TFormTimeRelay::TimerEnabled(const QString& timer) const
{
    if (timer == QLatin1String("TimerT1"))
        return TimerT1->enabled();
    if (timer == QLatin1String("TimerT2"))
        return TimerT2->enabled();
    if (timer == QLatin1String("TimerDIn"))
        return TimerDIn->enabled();
    return RelayModuleTemplate::TimerEnabled(timer);
}

void TFormTimeRelay::ApplyChartColors(const ChartColors& colors)
{
    DInOnColor = colors.DInOn;
    DInOffColor = colors.DInOff;
    // The delegate reads the colours when it paints, so a repaint is enough and the cells need no
    // change.
    StringGridTests->viewport()->update();
}

void TFormTimeRelay::connectRun()
{
    TimerTest->setInterval(100);
    TimerTest->onTimer = [this] { TimerTestTimer(); };
    TimerT1->onTimer = [this] { TimerT1Timer(); };
    TimerT2->onTimer = [this] { TimerT2Timer(); };
    TimerDIn->onTimer = [this] { TimerDInTimer(); };
    onStartClicked = [this] { BitBtnStartClick(); };
    // setItemDelegate does not take ownership; the grid deletes the delegate because it is passed
    // as its parent.
    StringGridTests->setItemDelegate(new StateCellDelegate(*this, StringGridTests));
}
