#include "manual/TByHandsMod.h"

#include "app/ModuleRunCommands.h"
#include "app/InputEvents.h"
#include "app/ModuleClose.h"
#include "app/PageGuard.h"
#include "app/SharedTexts.h"
#include "app/StartButton.h"
#include "app/TXQ2FormMain.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/Protocol.h"
#include "manual/ManualRamp.h"
#include "manual/ManualVectorFields.h"
#include "widgets/NumericField.h"
#include "app/TDFrameProgram.h"
#include "app/TFrameD.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ModuleTimer.h"
#include "platform/Sound.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Set by the constructor and cleared by the destructor, so it is null before the window exists and
// after it has gone.
TByHandsMod* ByHandsMod = nullptr;

namespace {

// Read afresh from the shared device state at each call, so a newly reported configuration counts
// from the next typed limit on.
void fullScale(int out[2])
{
    out[0] = deviceState().FullScale[0];
    out[1] = deviceState().FullScale[1];
}

void dcRatio(float out[2])
{
    out[0] = deviceState().DcRatio[0];
    out[1] = deviceState().DcRatio[1];
}

} // namespace

// Vectors, Ramp and DcSliders are constructed with Limits. Members are initialised in the order
// the class declares them, so Limits has to stay declared ahead of the three.
TByHandsMod::TByHandsMod(QWidget* parent)
    : QWidget(parent), Vectors(Limits, deviceState()), Ramp(Limits, deviceState()), DcSliders(Limits)
{
    ByHandsMod = this;
    setObjectName(QStringLiteral("ByHandsMod"));
    setWindowTitle(QStringLiteral("Ручное управление"));

    // Until the test set reports its configuration, the DC maxima allow 1.4
    // times the full scale.
    DeviceState& state = deviceState();
    // The peak of a sine is the root of 2 times its effective value: a full scale of 100 gives a
    // peak of about 141.4, while the DC ratio is the rounded 1.4.
    for (int ch = 0; ch < 2; ++ch) {
        state.PeakValue[ch] = std::sqrt(2.0) * state.FullScale[ch];
        state.DcRatio[ch] = 1.4f;
    }
    int fs[2];
    fullScale(fs);
    Limits.reset(fs);

    // The pages come before everything below: later calls look fields up by name or use the widget
    // pointers, which start as null, and do so without a check.
    PageControlMain = new QTabWidget(this);
    PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
    buildConfigPage();
    buildVectorPage();
    buildCoordPage();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControlMain);

    // The first callback can refuse a page change, the second refreshes the page that is shown.
    // The indexes 0, 1 and 2 rely on the order in which the pages were added to the tab widget.
    guardPageChanges(PageControlMain, [this] { return PageControlMainChanging(); },
                     [this](int index) {
                         if (index == 0)
                             TabSheetConfigShow();
                         else if (index == 1)
                             TabSheetVectorDiaShow();
                         else if (index == 2)
                             TabSheetCoordShow();
                     });

    writeLimitFields();
    // The ranges are set as the program's own, so the sliders' handlers stay quiet during
    // construction.
    setDcSliderRange(0, DcSliders.limit(0), true);
    setDcSliderRange(1, DcSliders.limit(1), true);
    field("LabeledEditUp")->setText(ManualLimits::formatValue(0.0, 2));
    field("LabeledEditIp")->setText(ManualLimits::formatValue(0.0, 3));
    for (int ch = 0; ch < 2; ++ch) {
        UpdateVector(0, 0, ch, true);
        field(ch == 0 ? "LabeledEditUf" : "LabeledEditIf")->setText(Vectors.frequencyText(ch));
    }
    // Page sizes first, because refreshSliderPage then puts one of them on the slider as its step.
    computePageSizes();
    refreshSliderPage();
    setGenerationMode(0);
    wireValueFields();
    // Without a main window Output is given no sender here.
    if (XQ2FormMain)
        Output.setSender(&XQ2FormMain->link().sender());
    PageControlMain->setCurrentIndex(0);
    resize(1040, 660);
}

// Each shared pointer is cleared only if it still refers to this window or its frame. If another
// window has already put its own there, that one stays.
TByHandsMod::~TByHandsMod()
{
    if (ByHandsMod == this)
        ByHandsMod = nullptr;
    if (ManualProgramFrame == DFrameProgram)
        ManualProgramFrame = nullptr;
}

QLineEdit* TByHandsMod::addField(QWidget* parent, const char* name, const QString& caption, int maxChars)
{
    return edits_.add(parent, name, caption, maxChars);
}

// Names are resolved at run time and callers use the result directly, so a renamed field has to be
// changed in each string that mentions it; the compiler won't notice.
QLineEdit* TByHandsMod::field(const QString& name) const
{
    return edits_.field(name);
}

QLabel* TByHandsMod::fieldLabel(const QString& name) const
{
    return edits_.label(name);
}

// The flag that tells Enter from leaving the field is dropped: these fields accept their text the
// same way in both cases. Fields that need the difference are attached in wireValueFields.
void TByHandsMod::makeNumeric(QLineEdit* edit, bool allowMinus, std::function<void()> accept)
{
    NumericField::Options options;
    options.signedField = allowMinus;
    NumericField::attach(edit, options, [accept = std::move(accept)](bool) { accept(); });
}

// A start: the run clocks and the inputs' first-change times start again,
// and the page's frame shows the inputs' times anew.
void TByHandsMod::restartRunClocks(TFrameD* frame)
{
    clearRunClocks(discreteRunState().Timing);
    for (int input = 0; input < 8; ++input)
        frame->ShowDInTime(input);
}

// ---- limits ----

void TByHandsMod::acceptLimit(QLineEdit* edit, ManualLimits::Field f)
{
    // A read-only field can still lose the focus, so its text must not be taken as an entry.
    if (edit->isReadOnly())
        return;
    int fs[2];
    float ratio[2];
    fullScale(fs);
    dcRatio(ratio);
    bool changed = false;
    // The returned text is written to the field at the end in each case, so the field shows what
    // Limits made of the entry. The flag starts as false and has to be set by accept before
    // anything else is refreshed.
    const QString text = Limits.accept(f, edit->text(), fs, ratio, &changed);
    switch (f) {
    case ManualLimits::Field::AcMaxU:
    case ManualLimits::Field::AcMaxI:
        if (changed) {
            const int ch = f == ManualLimits::Field::AcMaxU ? 0 : 1;
            // The code is adjusted before UpdateVector runs, since that call draws, writes and
            // sends from the codes as they then stand.
            Vectors.holdAmplitudeCode(ch);
            UpdateVector(0, 0, ch, true);
        }
        break;
    case ManualLimits::Field::DcMaxU:
    case ManualLimits::Field::DcMaxI:
        if (changed) {
            const int ch = f == ManualLimits::Field::DcMaxU ? 0 : 1;
            // Not the program's mark: a slider clamped by the new range
            // reports its new level as the engineer's move would.
            setDcSliderRange(ch, DcSliders.limitAfterTyping(ch), false);
            // The DC maximum is also shown on the vector page, so the second field is kept equal
            // to the one just typed.
            field(ch == 0 ? "LabeledEditMaxUp" : "LabeledEditMaxIp")->setText(text);
        }
        break;
    case ManualLimits::Field::RatioU:
    case ManualLimits::Field::RatioI:
        // No code is changed in this branch; UpdateVector works the shown values out again from
        // the codes with the new ratio.
        if (changed)
            UpdateVector(0, 0, f == ManualLimits::Field::RatioU ? 0 : 1, true);
        break;
    default:
        break;
    }
    edit->setText(text);
}

// The DC maxima appear in two pairs of fields, on the configuration page and beside the sliders.
// Both pairs are written from the same Limits values so that they can't differ.
void TByHandsMod::writeLimitFields()
{
    using F = ManualLimits::Field;
    field("LabeledEditMaxUp")->setText(Limits.text(F::DcMaxU));
    field("LabeledEditMaxIp")->setText(Limits.text(F::DcMaxI));
    field("LabeledEditUmaxDC")->setText(Limits.text(F::DcMaxU));
    field("LabeledEditImaxDC")->setText(Limits.text(F::DcMaxI));
    field("LabeledEditUmaxAC")->setText(Limits.text(F::AcMaxU));
    field("LabeledEditImaxAC")->setText(Limits.text(F::AcMaxI));
    field("LabeledEditUtrans")->setText(Limits.text(F::RatioU));
    field("LabeledEditItrans")->setText(Limits.text(F::RatioI));
}

// The range is symmetric, so a limit of 300 lets the slider run from -300 to 300 with 0 in the
// middle. Qt moves a value outside the new range to its nearest end: a slider at 500 goes to 300,
// and with programs false that move reaches the handler, which rewrites the field and sends. A
// QSignalBlocker given null blocks nothing.
void TByHandsMod::setDcSliderRange(int ch, int limit, bool programs)
{
    QSlider* slider = ch == 0 ? TrackBarU : TrackBarI;
    // Only a range the program sets keeps the slider's handler quiet.
    const QSignalBlocker blocker(programs ? slider : nullptr);
    slider->setRange(-limit, limit);
}

// The slider's position is the DC value itself; the field is just its text. outputLevels reads the
// position again when the update is sent.
void TByHandsMod::dcSliderChanged(int ch)
{
    QSlider* slider = ch == 0 ? TrackBarU : TrackBarI;
    field(ch == 0 ? "LabeledEditUp" : "LabeledEditIp")->setText(ManualDcSliders::valueText(ch, slider->value()));
    SendAmplitudeUpdate(1);
}

void TByHandsMod::TrackBarUChange()
{
    dcSliderChanged(0);
}

void TByHandsMod::TrackBarIChange()
{
    dcSliderChanged(1);
}

// Limits takes the device's values first, because the fields and slider ranges that follow are
// derived from it. The ranges are set quietly, so that only the return to 0 afterwards can reach
// the sliders' handlers.
void TByHandsMod::ApplyDeviceLimits()
{
    int fs[2];
    float ratio[2];
    fullScale(fs);
    dcRatio(ratio);
    Limits.applyDeviceLimits(fs, ratio);
    writeLimitFields();
    setDcSliderRange(0, DcSliders.limit(0), true);
    setDcSliderRange(1, DcSliders.limit(1), true);
    // The engineer's move: a slider that was not at 0 shows and sends 0.
    TrackBarU->setValue(0);
    TrackBarI->setValue(0);
    TabSheetCoordShow();
}

// Only Limits is changed here. Field texts and slider ranges keep their old state until the caller
// refreshes them. Two different ratios are in play: the parameter goes to loadRatio, while dc is
// the device's DC ratio and bounds the DC maximum.
void TByHandsMod::LoadLimits(const double acMax[2], const double dcMax[2], const double ratio[2])
{
    int fs[2];
    float dc[2];
    fullScale(fs);
    dcRatio(dc);
    for (int ch = 0; ch < 2; ++ch) {
        Limits.loadAcMax(ch, acMax[ch], fs);
        Limits.loadDcMax(ch, dcMax[ch], fs, dc);
        Limits.loadRatio(ch, ratio[ch]);
    }
}

// ---- vectors ----

void TByHandsMod::UpdateVector(int x, int y, int channel, bool fromCodes)
{
    // A channel number other than 1 counts as the voltage channel, so the array indexes below stay
    // within 0 and 1.
    const int ch = channel == 1 ? 1 : 0;
    const VectorDiagramMath& math = PaintBoxVD->math();
    VectorPicture& picture = PaintBoxVD->picture();
    // With fromCodes the position is ignored, which is why callers pass 0, 0. A click goes through
    // endAtClick, which stores the new codes and phase in Vectors, so the phase and the texts must
    // be read after it.
    picture.end[ch] = fromCodes ? Vectors.endFromCodes(math, ch) : Vectors.endAtClick(math, QPoint(x, y), ch);
    picture.phi[ch] = Vectors.phases[ch];

    field(ch == 0 ? "LabeledEditFazU" : "LabeledEditFazI")->setText(Vectors.phaseText(ch));
    field(ch == 0 ? "LabeledEditU" : "LabeledEditI")->setText(Vectors.amplitudeText(ch));
    const int quantity = ComboBoxCurV->currentIndex();
    // The slider and the field beside it show one quantity of the selected vector. They are left
    // alone when the other channel changes, and also when they show the frequency, which a moved
    // vector doesn't alter.
    if (ch == Vectors.selected && quantity != ManualVectorFields::Frequency) {
        // Without the blocker, placing the slider would count as a move by the engineer and lead
        // back into this method.
        const QSignalBlocker blocker(TrackBarVector);
        EditRight->setText(Vectors.valueText(quantity, ch));
        TrackBarVector->setValue(Vectors.sliderPosition(quantity, ch));
    }
    SendAmplitudeUpdate(0);
    PaintBoxVD->update();
}

// Kind 1 means DC and other values mean AC, but the levels handed over hold both. Values can be
// set up without a run because the test on ActiveTestMode ends the call early. Of the results only
// a failed write is reported.
void TByHandsMod::SendAmplitudeUpdate(int kind)
{
    // Only this window's own output is changed from here.
    if (deviceState().ActiveTestMode != 1)
        return;
    if (Output.sendUpdate(kind == 1 ? 1 : 0, outputLevels()) == ManualOutput::Result::Failed)
        showWriteError(Output.errorText());
}

// Vectors takes the position first, then the display follows. Amplitude and phase go through
// UpdateVector, which also sends, hence the early return: going on would send twice. The frequency
// doesn't move the vector's end, so its two fields are written directly and sent once.
void TByHandsMod::TrackBarVectorChange(int position)
{
    const int ch = Vectors.selected;
    const int quantity = ComboBoxCurV->currentIndex();
    Vectors.moveSlider(quantity, position);
    if (quantity != ManualVectorFields::Frequency) {
        UpdateVector(0, 0, ch, true);
        return;
    }
    EditRight->setText(Vectors.frequencyText(ch));
    field(ch == 0 ? "LabeledEditUf" : "LabeledEditIf")->setText(Vectors.frequencyText(ch));
    SendAmplitudeUpdate(0);
}

void TByHandsMod::computePageSizes()
{
    Vectors.computePageSizes(TrackBarVector->maximum());
}

// Brings the slider, its maximum, its step and the value field to the chosen quantity of the
// selected vector. A locked quantity disables the slider and makes the field read-only; DC mode
// disables just the slider. Call it whenever the quantity or the selected vector changes.
void TByHandsMod::refreshSliderPage()
{
    const int quantity = ComboBoxCurV->currentIndex();
    const bool locked = Vectors.sliderLocked(quantity);
    const bool acOn = generationMode() != 1;
    TrackBarVector->setEnabled(acOn && !locked);
    EditRight->setReadOnly(locked);
    const ManualVectorPage::SliderPage p = Vectors.sliderPage(quantity);
    const QSignalBlocker blocker(TrackBarVector);
    // The range must be set before the position. Qt clamps a position to the current range, so 800
    // set while the maximum is still 500 would end at 500. Changing the range can itself move the
    // slider, so the blocker comes before both.
    TrackBarVector->setRange(0, p.maximum);
    field("LabeledEditMaxX")->setText(p.maximumText);
    EditRight->setText(p.valueText);
    field("LabeledEditShag")->setText(p.stepText);
    TrackBarVector->setValue(p.position);
    TrackBarVector->setPageStep(p.page);
    TrackBarVector->setSingleStep(p.page);
}

void TByHandsMod::ComboBoxCurVSelect()
{
    refreshSliderPage();
}

// The choice can come from the diagram's menu or from the radio buttons, so both are set to match.
// The selected channel is stored before refreshSliderPage, which shows the values of that channel.
void TByHandsMod::PMV_UClick(int tag)
{
    const int ch = tag == 1 ? 1 : 0;
    (ch == 0 ? PaintBoxVD->PMV_U : PaintBoxVD->PMV_I)->setChecked(true);
    Vectors.selected = ch;
    {
        // Both buttons are blocked because checking one unchecks the other, and either signal
        // could start the selection again.
        const QSignalBlocker blockU(RadioButtonU);
        const QSignalBlocker blockI(RadioButtonI);
        (ch == 0 ? RadioButtonU : RadioButtonI)->setChecked(true);
    }
    refreshSliderPage();
    // The first quantity is the amplitude, so its entry takes the caption of the selected
    // channel's amplitude field.
    ComboBoxCurV->setItemText(0, fieldLabel(ch == 0 ? "LabeledEditU" : "LabeledEditI")->text());
}

void TByHandsMod::RadioButtonIClick(int tag)
{
    PMV_UClick(tag);
}

// ---- window rules ----

int TByHandsMod::generationMode() const
{
    // With no item checked the mode counts as 0, AC.
    for (int i = 0; i < 3; ++i)
        if (RegimItems[i]->isChecked())
            return i;
    return 0;
}

void TByHandsMod::setGenerationMode(int mode)
{
    mode = std::clamp(mode, 0, 2);
    // Numbers outside 0 to 2 are clamped first, so 5 selects AC+DC. Checking a button that is
    // already checked emits no signal, so the handler is called directly; otherwise the groups
    // would not be brought into line with the mode.
    if (RegimItems[mode]->isChecked())
        RadioGroupRegimClick();
    else
        RegimItems[mode]->setChecked(true);
}

// Mode 2 passes both tests, so it enables the AC and the DC groups. The groups are found by
// objectName and used unchecked, so those names must match the ones given when the pages are
// built.
void TByHandsMod::RadioGroupRegimClick()
{
    const int mode = generationMode();
    const bool ac = mode != 1;
    const bool dc = mode != 0;
    findChild<QGroupBox*>(QStringLiteral("GroupBoxUI"))->setEnabled(ac);
    findChild<QGroupBox*>(QStringLiteral("GroupBoxUp"))->setEnabled(dc);
    findChild<QGroupBox*>(QStringLiteral("GroupBoxIp"))->setEnabled(dc);
    findChild<QWidget*>(QStringLiteral("PanelPolz"))->setEnabled(ac);
    findChild<QWidget*>(QStringLiteral("PanelV"))->setEnabled(ac);
    if (ac) {
        // Enabling the group would otherwise free the frequency fields as well; while the mains
        // are followed they have to stay closed to typing.
        const bool sync = deviceState().SyncActive;
        field("LabeledEditUf")->setEnabled(!sync);
        field("LabeledEditIf")->setEnabled(!sync);
    }
}

// Looks at GenerationState alone, whichever module started the output, and refuses the change with
// a beep.
bool TByHandsMod::PageControlMainChanging()
{
    if (deviceState().GenerationState != 0) {
        Beep(600, 100);
        return false;
    }
    return true;
}

void TByHandsMod::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

// Another window's frame may have changed the shared configuration while
// this one was hidden.
void TByHandsMod::FormShow()
{
    DFrameProgram->Update();
}

void TByHandsMod::TabSheetConfigShow()
{
    DFrameProgram->RefreshIcons();
    writeLimitFields();
}

// Rewrites the fields from Vectors and Limits, since a maximum or ratio may have been changed on
// the configuration page. The slider is set with its signals blocked, so showing the page moves
// nothing on the output.
void TByHandsMod::TabSheetVectorDiaShow()
{
    FrameD1->RefreshIcons();
    for (int ch = 0; ch < 2; ++ch)
        field(ch == 0 ? "LabeledEditU" : "LabeledEditI")->setText(Vectors.amplitudeText(ch));
    field("LabeledEditMaxUp")->setText(Limits.text(ManualLimits::Field::DcMaxU));
    field("LabeledEditMaxIp")->setText(Limits.text(ManualLimits::Field::DcMaxI));
    refreshSliderPage();
    for (int ch = 0; ch < 2; ++ch)
        field(ch == 0 ? "LabeledEditUf" : "LabeledEditIf")->setText(Vectors.frequencyText(ch));
}

// One button starts and stops: any state but genIdle makes the click a stop. After a command has
// gone out the button stays disabled until the test set answers or the wait ends, so a second
// click can't send another one meanwhile.
void TByHandsMod::BtnStartVDClick()
{
    DeviceState& state = deviceState();
    if (!state.linkReady())
        return;
    if (state.GenerationState != genIdle) {
        BtnStartVD->setEnabled(false);
        switch (Output.stop()) {
        case ManualOutput::Result::Sent:
            awaitAnswer(ManualAnswerWatch::Page::Vector, ManualAnswerWatch::Awaiting::Stop);
            break;
        case ManualOutput::Result::Failed:
            showWriteError(Output.errorText());
            BtnStartVD->setEnabled(true);
            RadioGroupRegim->setEnabled(true);
            break;
        default: // nothing went out
            BtnStartVD->setEnabled(true);
            break;
        }
        return;
    }
    // Button and mode are locked before the start goes out. If the result is not Sent,
    // vectorToIdle undoes this, as no answer will come to do it.
    BtnStartVD->setEnabled(false);
    RadioGroupRegim->setEnabled(false);
    restartRunClocks(FrameD1);
    switch (Output.start(generationMode(), outputLevels())) {
    case ManualOutput::Result::Sent:
        awaitAnswer(ManualAnswerWatch::Page::Vector, ManualAnswerWatch::Awaiting::Start);
        break;
    case ManualOutput::Result::Failed:
        showWriteError(Output.errorText());
        vectorToIdle();
        break;
    default: // nothing went out
        vectorToIdle();
        break;
    }
}

// A wait is ended only if it belongs to the vector page; one that the ramp page has started goes
// on.
void TByHandsMod::vectorToIdle()
{
    showStartButton(BtnStartVD, false);
    RadioGroupRegim->setEnabled(true);
    if (answers_.awaits(ManualAnswerWatch::Page::Vector))
        stopAwaiting();
}

// A snapshot taken at the time of the call: the AC codes from Vectors, the DC values straight from
// the slider positions.
ManualOutput::Levels TByHandsMod::outputLevels() const
{
    ManualOutput::Levels levels;
    std::copy(std::begin(Vectors.codes), std::end(Vectors.codes), levels.codes);
    levels.dcPosition[0] = TrackBarU->value();
    levels.dcPosition[1] = TrackBarI->value();
    return levels;
}

// The main window's error box is preferred; without a main window the message still appears,
// through the window's own dialog.
void TByHandsMod::showWriteError(const QString& text)
{
    if (XQ2FormMain) {
        XQ2FormMain->showErrorBox(text);
        return;
    }
    dialogs().showError(this, QString(), text, QStringLiteral("WriteErrorBox"));
}

void TByHandsMod::ShowOutputState(uint8_t running)
{
    // The mode stays locked for the whole run.
    RadioGroupRegim->setEnabled(running == 0);
}

void TByHandsMod::OnMainsFrequency(uint32_t code, bool synchronised)
{
    // A code of 0 carries no frequency to take over, so the values stay as they are. The locking
    // further down follows the synchronised flag in either case.
    if (synchronised && code != 0) {
        const double hz = Vectors.followMains(code);
        field("LabeledEditUf")->setText(Vectors.frequencyText(0));
        field("LabeledEditIf")->setText(Vectors.frequencyText(1));
        if (ComboBoxCurV->currentIndex() == 2) {
            // A slider signal here would run TrackBarVectorChange, which stores the slider's
            // position as the frequency and sends it.
            const QSignalBlocker blocker(TrackBarVector);
            TrackBarVector->setValue(Vectors.sliderPosition(ManualVectorFields::Frequency, Vectors.selected));
            EditRight->setText(Vectors.frequencyText(Vectors.selected));
        }
        // The ramp starts and ends at the mains frequency too, unrounded.
        Ramp.followMains(hz);
        // The first four frequency tags, start and end of both channels, get a new value. All
        // eight are locked or freed at the end.
        for (int tag = 0; tag < 4; ++tag)
            writeRampField(ManualRamp::Frequency, tag);
        PaintBoxCoord->update();
        // Nothing goes to the test set: it follows the mains itself.
    }
    // In DC mode the fields are left alone, as their group is disabled; RadioGroupRegimClick reads
    // SyncActive when an AC mode is chosen again.
    if (generationMode() != 1) {
        field("LabeledEditUf")->setEnabled(!synchronised);
        field("LabeledEditIf")->setEnabled(!synchronised);
    }
    if (ComboBoxCurV->currentIndex() == 2) {
        // Two conditions must hold for a usable slider: no synchronisation and an AC mode. The end
        // of synchronisation therefore doesn't enable it in DC mode.
        TrackBarVector->setEnabled(!synchronised && generationMode() != 1);
        EditRight->setReadOnly(synchronised);
    }
    // Start, end, rate and current frequency of both channels on the ramp page.
    for (int tag = 0; tag < 8; ++tag)
        acRampFields_[ManualRamp::index(ManualRamp::Frequency, tag)]->setEnabled(!synchronised);
}

// ---- value and step fields ----

void TByHandsMod::wireValueFields()
{
    using Opt = NumericField::Options;
    // The expression 2 + ch gives 2 for voltage and 3 for current, the same figures the
    // constructor uses to format the DC fields. Phase and DC values are attached with the first
    // option true, as they can be negative.
    for (int ch = 0; ch < 2; ++ch) {
        QLineEdit* amplitude = field(ch == 0 ? "LabeledEditU" : "LabeledEditI");
        NumericField::attach(amplitude, Opt{false, false, 2 + ch, 5},
                             [this, amplitude, ch](bool enter) { acceptAmplitude(amplitude, ch, enter); });
        QLineEdit* phase = field(ch == 0 ? "LabeledEditFazU" : "LabeledEditFazI");
        NumericField::attach(phase, Opt{true, false, 2, 5},
                             [this, phase, ch](bool enter) { acceptPhase(phase, ch, enter); });
        QLineEdit* frequency = field(ch == 0 ? "LabeledEditUf" : "LabeledEditIf");
        NumericField::attach(frequency, Opt{false, false, 2, 6},
                             [this, frequency, ch](bool enter) { acceptFrequency(frequency, ch, enter, false); });
        NumericField::attach(field(ch == 0 ? "LabeledEditUp" : "LabeledEditIp"), Opt{true, false, 2 + ch, 5},
                             [this, ch](bool) { acceptDcValue(ch); });
        NumericField::attach(field(ch == 0 ? "LabeledEditShagUp" : "LabeledEditShagIp"), Opt{false, false, 2 + ch, 5},
                             [this, ch](bool) { acceptDcStep(ch); });
    }
    NumericField::attach(field("LabeledEditShag"), Opt{}, [this](bool enter) { acceptVectorStep(enter); });
    // One field serves three quantities, so the quantity and the channel are looked up when the
    // text is accepted, not when the field is wired.
    NumericField* right = NumericField::attach(EditRight, Opt{}, [this](bool enter) {
        switch (ComboBoxCurV->currentIndex()) {
        case 0:
            acceptAmplitude(EditRight, Vectors.selected, enter);
            break;
        case 1:
            acceptPhase(EditRight, Vectors.selected, enter);
            break;
        default:
            acceptFrequency(EditRight, Vectors.selected, enter, true);
            break;
        }
    });
    // '-' only while the slider moves the phase.
    connect(ComboBoxCurV, &QComboBox::currentIndexChanged, this, [right](int index) { right->setSigned(index == 1); });
}

// A changed amplitude is shown again by UpdateVector from its code, so the field may end up with
// the nearest value a code can give. An unchanged one restores the text in the channel's own
// field, and in the slider's field only after a refusal.
void TByHandsMod::acceptAmplitude(QLineEdit* edit, int ch, bool enter)
{
    const ManualVectorPage::Accepted a = Vectors.acceptAmplitude(edit->text(), ch, enter);
    if (a.changed) {
        UpdateVector(0, 0, ch, true);
        return;
    }
    // Unchanged: the slider's field keeps its text as typed.
    if (a.refused || edit != EditRight)
        edit->setText(a.text);
}

void TByHandsMod::acceptPhase(QLineEdit* edit, int ch, bool enter)
{
    const ManualVectorPage::Accepted a = Vectors.acceptPhase(edit->text(), ch, enter);
    if (a.changed)
        UpdateVector(0, 0, ch, true);
    else
        edit->setText(a.text);
}

void TByHandsMod::acceptFrequency(QLineEdit* edit, int ch, bool enter, bool fromSlider)
{
    const ManualVectorPage::Accepted a = Vectors.acceptFrequency(edit->text(), ch, enter, fromSlider);
    edit->setText(a.text);
    if (!a.changed)
        return;
    if (fromSlider || (ComboBoxCurV->currentIndex() == 2 && Vectors.selected == ch)) {
        const QSignalBlocker blocker(TrackBarVector);
        TrackBarVector->setValue(Vectors.sliderPosition(ManualVectorFields::Frequency, ch));
        (fromSlider ? field(ch == 0 ? "LabeledEditUf" : "LabeledEditIf") : EditRight)->setText(edit->text());
    }
    SendAmplitudeUpdate(0);
}

void TByHandsMod::acceptDcValue(int ch)
{
    QLineEdit* edit = field(ch == 0 ? "LabeledEditUp" : "LabeledEditIp");
    QSlider* slider = ch == 0 ? TrackBarU : TrackBarI;
    const std::optional<ManualDcSliders::Typed> typed = DcSliders.acceptValue(ch, edit->text());
    // A refused entry is replaced by the value the slider still holds, and nothing is sent.
    if (!typed) {
        edit->setText(ManualDcSliders::valueText(ch, slider->value()));
        return;
    }
    // The engineer's move: the slider's handling writes the field and sends.
    slider->setValue(typed->position);
    // Written after the slider has moved, since the handler has just put its own text there. It is
    // also needed if the position did not change: Qt then emits no signal and the handler does not
    // run.
    edit->setText(typed->text);
}

// The step belongs to the quantity now shown. The text is read back from Vectors, so after an
// entry that was not taken the field returns to the step in force.
void TByHandsMod::acceptVectorStep(bool enter)
{
    QLineEdit* edit = field("LabeledEditShag");
    const int quantity = ComboBoxCurV->currentIndex();
    const int32_t page = Vectors.acceptStep(quantity, edit->text(), enter);
    {
        const QSignalBlocker blocker(TrackBarVector);
        TrackBarVector->setPageStep(page);
        TrackBarVector->setSingleStep(page);
    }
    edit->setText(Vectors.stepText(quantity));
}

// The slider itself keeps the step in use: a refused entry leaves it alone, and the field is
// rewritten from singleStep in both cases.
void TByHandsMod::acceptDcStep(int ch)
{
    QLineEdit* edit = field(ch == 0 ? "LabeledEditShagUp" : "LabeledEditShagIp");
    QSlider* slider = ch == 0 ? TrackBarU : TrackBarI;
    // A step above half the maximum, or below 0, is refused.
    if (const std::optional<int> step = DcSliders.acceptStep(ch, edit->text())) {
        const QSignalBlocker blocker(slider);
        slider->setPageStep(*step);
        slider->setSingleStep(*step);
    }
    edit->setText(ManualDcSliders::stepText(ch, slider->singleStep()));
}

// Both conditions are needed: an output started under another test mode does not count as this
// window's run.
bool TByHandsMod::ownRunActive() const
{
    return deviceState().GenerationState != 0 && deviceState().ActiveTestMode == 1;
}

// FormClose is handed over as a callback, so takeModuleClose decides whether the menus are given
// back.
void TByHandsMod::closeEvent(QCloseEvent* event)
{
    takeModuleClose(event, mayCloseDuringRun(this, ownRunActive()), [this] { FormClose(); });
}

void TByHandsMod::FormClose()
{
    giveModuleMenusBack();
}

// While running, the button is also the window's cancel button: Esc stops.
void TByHandsMod::SetStartButton(const QString& button, bool running)
{
    QPushButton* shown = button == QLatin1String("BitBtnStartCoord") ? BitBtnStartCoord
                         : button == QLatin1String("BtnStartVD")     ? BtnStartVD
                                                                      : nullptr;
    // A name that matches neither button is ignored.
    if (!shown)
        return;
    showStartButton(shown, running);
    // The test set has answered.
    if (answers_.awaits(shown == BtnStartVD ? ManualAnswerWatch::Page::Vector : ManualAnswerWatch::Page::Ramp))
        stopAwaiting();
}

// Applies to the vector page's button only; the ramp page's button is not touched.
void TByHandsMod::SetStartEnabled(bool enabled)
{
    BtnStartVD->setEnabled(enabled);
}

void TByHandsMod::SetPanelEnabled(const QString& panel, bool enabled)
{
    if (panel == QLatin1String("RadioGroupRegim"))
        RadioGroupRegim->setEnabled(enabled);
}

// An invalid colour means no choice was given, so the vector keeps its present one.
void TByHandsMod::ApplyChartColors(const ChartColors& colors)
{
    VectorPicture& picture = PaintBoxVD->picture();
    if (colors.VectorU.isValid())
        picture.color[0] = colors.VectorU;
    if (colors.VectorI.isValid())
        picture.color[1] = colors.VectorI;
    PaintBoxVD->update();
    FrameD1->ApplyChartColors(colors);
    FrameD2->ApplyChartColors(colors);
}

// Drawn from the same picture data and width as the diagram on the page, so the image matches what
// the window shows.
QImage TByHandsMod::vectorImage() const
{
    return RenderVectorImage(PaintBoxVD->math().width(), PaintBoxVD->picture());
}

QImage TByHandsMod::dcImage(int width) const
{
    const int position[2] = {TrackBarU->value(), TrackBarI->value()};
    const QColor colors[2] = {PaintBoxVD->picture().color[0], PaintBoxVD->picture().color[1]};
    return RenderDcImage(width, DcSliders.picture(position, colors));
}
