/*
 * Runs the manual control window: a page of limits and transformation ratios, a page where the
 * voltage and current vectors and the DC levels are set, and a page of ramp fields. The settings
 * live in Limits, VectorCodes and VectorPhases; fields, vector slider and diagram are views that
 * UpdateVector and refreshSliderPage redraw from them. Index 0 is voltage and 1 is current
 * throughout, and VectorCodes holds amplitudes at 0 and 1, phases at 2 and 3, frequencies at 4 and
 * 5. Full scale and DC ratio are read from the device state at each use.
 */
#include "app/TByHandsMod.h"
#include "app/TDFrameProgram.h"
#include "app/TFrameD.h"
#include "app/TXQ2FormMain.h"
#include "device/LinkSender.h"

#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "device/LinkSender.h"
#include "common/IniFile.h"
#include "common/Numbers.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "platform/Sound.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TByHandsMod* ByHandsMod = nullptr;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int DiagramWidth = 300;
constexpr const char* Section = "ByHandsMode";

// Copies both channels into a plain array, the form the Limits methods take. Reading at each call
// means that a configuration reported later by the device is picked up without any notification.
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

// The numeric field convention: digits, Backspace and one decimal separator
// pass, '-' only at the start where the field takes signed values, Enter
// accepts, leaving the field accepts, any other typed key beeps.
class NumericFilter : public QObject {
public:
    // The edit is the filter's parent, so the filter lives as long as the field it points to and
    // makeNumeric need not keep it.
    NumericFilter(QLineEdit* edit, bool allowMinus, std::function<void()> accept)
        : QObject(edit), edit_(edit), allowMinus_(allowMinus), accept_(std::move(accept))
    {
    }

protected:
    // Returning false hands the event on to the line edit, returning true swallows it. Keys that
    // are allowed therefore go through the edit's own handling, including its length limit and
    // undo.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            // A read-only field is not accepted, so a visit to it cannot rewrite its value.
            if (!edit_->isReadOnly())
                accept_();
            // The line edit still has to see the focus loss to do its own work, such as hiding the
            // cursor.
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!edit_->isReadOnly())
                accept_();
            // Swallowed in both cases, so the line edit neither emits returnPressed nor passes the
            // key on to its parent.
            return true;
        }
        // Navigation, deletion and shortcuts (paste included) are no typed keys.
        const QString text = key->text();
        if (text.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        // Backspace carries a control character as its text, so the test for an empty text does
        // not let it through.
        if (key->key() == Qt::Key_Backspace)
            return false;
        const QChar c = text.at(0);
        // isDigit also accepts the decimal digits of other scripts; the range test leaves 0 to 9.
        if (c.isDigit() && c.unicode() < 128)
            return false;
        // Dot and comma both stand for the locale's separator, so either key works whatever the
        // keyboard layout. Where the separator is a comma, typing a dot after 12 gives "12,".
        const QString separator = QLocale().decimalPoint();
        if (c == u'.' || c == u',') {
            const QString current = edit_->text();
            const int at = current.indexOf(separator);
            // A second separator is taken only when the first lies inside the selection that
            // insert is about to replace. In "12,5" the separator is at position 2, so a selection
            // from 1 to 3 covers it and one from 3 to 4 does not.
            const bool covered = at >= 0 && edit_->hasSelectedText() && edit_->selectionStart() <= at
                                 && edit_->selectionEnd() > at;
            if (at < 0 || covered)
                edit_->insert(separator);
            // The separator has been inserted already or is refused; in both cases the typed
            // character itself must not reach the edit.
            return true;
        }
        if (c == u'-' && allowMinus_) {
            // The minus is taken with the cursor at 0 or a selection beginning there. If the text
            // already has a minus, a selection is needed as well: it starts at 0, so the new sign
            // replaces a leading old one instead of doubling it.
            const bool atStart = edit_->cursorPosition() == 0 || (edit_->hasSelectedText() && edit_->selectionStart() == 0);
            if (atStart && (!edit_->text().contains(u'-') || edit_->hasSelectedText()))
                return false;
            return true;
        }
        Beep(600, 100);
        return true;
    }

private:
    QLineEdit* edit_;
    bool allowMinus_;
    std::function<void()> accept_;
};

} // namespace

TByHandsMod::TByHandsMod(QWidget* parent) : QWidget(parent)
{
    ByHandsMod = this;
    setObjectName(QStringLiteral("ByHandsMod"));
    setWindowTitle(QStringLiteral("Ручное управление"));

    // Until the test set reports its configuration, the DC maxima allow 1.4
    // times the full scale.
    DeviceState& state = deviceState();
    // PeakValue uses the root of two and DcRatio the rounded 1.4: for a full scale of 100 the peak
    // is about 141.42, while the ratio gives 140.
    for (int ch = 0; ch < 2; ++ch) {
        state.PeakValue[ch] = std::sqrt(2.0) * state.FullScale[ch];
        state.DcRatio[ch] = 1.4f;
    }
    int fs[2];
    fullScale(fs);
    // Limits must be filled before the pages are built, because buildCoordPage writes its texts
    // into the ramp fields.
    Limits.reset(fs);

    PageControlMain = new QTabWidget(this);
    PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
    buildConfigPage();
    buildVectorPage();
    buildCoordPage();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControlMain);

    // A refused page change puts the page back before anything is shown.
    connect(PageControlMain, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == lastPage_)
            return;
        if (!PageControlMainChanging()) {
            // The blocker keeps this handler from being entered again by the step back; the tab
            // widget still changes the page.
            const QSignalBlocker blocker(PageControlMain);
            PageControlMain->setCurrentIndex(lastPage_);
            return;
        }
        // Recorded before the page's show method runs, so a later refusal returns to this page.
        // Page 2 has no show method.
        lastPage_ = index;
        if (index == 0)
            TabSheetConfigShow();
        else if (index == 1)
            TabSheetVectorDiaShow();
    });

    writeLimitFields();
    setDcSliderRange(0, Limits.dcSliderLimit(0), true);
    setDcSliderRange(1, Limits.dcSliderLimit(1), true);
    // Written directly, because these fields otherwise follow the slider's valueChanged, and a
    // slider that stays at 0 does not emit it.
    field("LabeledEditUp")->setText(ManualLimits::formatValue(0.0, 2));
    field("LabeledEditIp")->setText(ManualLimits::formatValue(0.0, 3));
    for (int ch = 0; ch < 2; ++ch) {
        // This fills the amplitude and phase fields and the diagram. It does not touch the
        // frequency field, which is therefore written separately.
        UpdateVector(0, 0, ch, true);
        field(ch == 0 ? "LabeledEditUf" : "LabeledEditIf")->setText(frequencyText(ch));
    }
    // Has to precede refreshSliderPage, which takes its page size from the values computed here.
    computePageSizes();
    refreshSliderPage();
    setGenerationMode(0);
    PageControlMain->setCurrentIndex(0);
    resize(1040, 660);
}

TByHandsMod::~TByHandsMod()
{
    // The constructor takes the global each time, so a newer window may own it by now; then it is
    // left alone.
    if (ByHandsMod == this)
        ByHandsMod = nullptr;
}

// Creates a field and its label and registers both under the field's object name, which is how
// field(), fieldLabel() and LoadLanguage find them. The label's own object name has "Label" added.
// Neither is placed in a layout, that is up to the caller. A maxChars of 0 keeps Qt's default
// length, and a name used twice would replace the earlier entries in both maps.
QLineEdit* TByHandsMod::addField(QWidget* parent, const char* name, const QString& caption, int maxChars)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxChars > 0)
        edit->setMaxLength(maxChars);
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    label->setBuddy(edit);
    fields_[edit->objectName()] = edit;
    labels_[edit->objectName()] = label;
    return edit;
}

// Gives nullptr for a name that was not registered. Callers such as writeLimitFields use the
// result directly, so a field that is renamed in a build method must be renamed at its uses too.
QLineEdit* TByHandsMod::field(const QString& name) const
{
    const auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : it->second;
}

QLabel* TByHandsMod::fieldLabel(const QString& name) const
{
    const auto it = labels_.find(name);
    return it == labels_.end() ? nullptr : it->second;
}

void TByHandsMod::makeNumeric(QLineEdit* edit, bool allowMinus, std::function<void()> accept)
{
    edit->installEventFilter(new NumericFilter(edit, allowMinus, std::move(accept)));
}

void TByHandsMod::buildConfigPage()
{
    TabSheetConfig = new QWidget;
    TabSheetConfig->setObjectName(QStringLiteral("TabSheetConfig"));
    PageControlMain->addTab(TabSheetConfig, QStringLiteral("Конфигурация"));
    auto* page = new QGridLayout(TabSheetConfig);

    auto* info = new QGroupBox(QStringLiteral("Общая информация"), TabSheetConfig);
    info->setObjectName(QStringLiteral("GroupBoxUstrojstvo"));
    auto* infoLayout = new QGridLayout(info);
    const std::pair<const char*, const char*> headers[] = {
        {"LabeledEditOrganizacia", "Организация"},       {"LabeledEditStancia", "Станция/подстанция"},
        {"LabeledEditPrisojedinenie", "Присоединение"}, {"LabeledEditUstrojstvo", "Устройство"},
        {"LabeledEditProveriajushij", "Проверяющий"}};
    int row = 0;
    for (const auto& [name, caption] : headers) {
        QLineEdit* edit = addField(info, name, QString::fromUtf8(caption));
        infoLayout->addWidget(fieldLabel(edit->objectName()), row, 0);
        infoLayout->addWidget(edit, row, 1);
        ++row;
    }
    page->addWidget(info, 0, 0, 1, 3);

    // One row describes a group with its voltage and current fields, so a single loop builds the
    // boxes and ties every field to its limit.
    struct Pair {
        const char* group;
        const char* caption;
        const char* names[2];
        const char* captions[2];
        ManualLimits::Field fields[2];
    };
    const Pair pairs[] = {
        {"GroupBoxPeremennijTok", "Переменный ток", {"LabeledEditUmaxAC", "LabeledEditImaxAC"}, {"Umax, В:", "Imax, А:"},
         {ManualLimits::Field::AcMaxU, ManualLimits::Field::AcMaxI}},
        {"GroupBoxPostojannijTok", "Постоянный ток", {"LabeledEditUmaxDC", "LabeledEditImaxDC"}, {"Umax, В:", "Imax, А:"},
         {ManualLimits::Field::DcMaxU, ManualLimits::Field::DcMaxI}},
        {"GroupBoxKoeffTrans", "Коэф. трансформации", {"LabeledEditUtrans", "LabeledEditItrans"}, {"U:", "I:"},
         {ManualLimits::Field::RatioU, ManualLimits::Field::RatioI}},
    };
    int column = 0;
    for (const Pair& pair : pairs) {
        auto* group = new QGroupBox(QString::fromUtf8(pair.caption), TabSheetConfig);
        group->setObjectName(QString::fromLatin1(pair.group));
        auto* grid = new QGridLayout(group);
        for (int ch = 0; ch < 2; ++ch) {
            QLineEdit* edit = addField(group, pair.names[ch], QString::fromUtf8(pair.captions[ch]), 6);
            const ManualLimits::Field f = pair.fields[ch];
            // The edit and the limit are captured by value: both are locals of the loop, while the
            // callback stays with the field.
            makeNumeric(edit, false, [this, edit, f] { acceptLimit(edit, f); });
            grid->addWidget(fieldLabel(edit->objectName()), ch, 0);
            grid->addWidget(edit, ch, 1);
        }
        page->addWidget(group, 1, column++);
    }

    auto* params = new QGroupBox(QStringLiteral("Параметры"), TabSheetConfig);
    params->setObjectName(QStringLiteral("GroupBoxLoadSave"));
    auto* paramsLayout = new QVBoxLayout(params);
    CheckBoxDef = new QCheckBox(QStringLiteral("Использовать по умолчанию"), params);
    CheckBoxDef->setObjectName(QStringLiteral("CheckBoxDef"));
    ButtonLoad = new QPushButton(QStringLiteral("Открыть файл"), params);
    ButtonLoad->setObjectName(QStringLiteral("ButtonLoad"));
    ButtonSave = new QPushButton(QStringLiteral("Сохранить файл"), params);
    ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    paramsLayout->addWidget(CheckBoxDef);
    paramsLayout->addWidget(ButtonLoad);
    paramsLayout->addWidget(ButtonSave);
    page->addWidget(params, 2, 0);
    // Without a main window the context keeps its defaults. Otherwise it holds pointers to the
    // main window's sender and program list, so the main window must exist for as long as the
    // frame uses them.
    DFrameProgramContext context;
    if (XQ2FormMain) {
        TXQ2FormMain* main = XQ2FormMain;
        context.sender = &main->link().sender();
        context.registry = &main->DFrameProgramList;
        context.refreshAllDOutIcons = [main] { main->RefreshAllDOutIcons(); };
    }
    DFrameProgram = new TDFrameProgram(context, TabSheetConfig);
    page->addWidget(DFrameProgram, 2, 1, 1, 2);
    page->setRowStretch(3, 1);
}

void TByHandsMod::buildVectorPage()
{
    TabSheetVectorDia = new QWidget;
    TabSheetVectorDia->setObjectName(QStringLiteral("TabSheetVectorDia"));
    PageControlMain->addTab(TabSheetVectorDia, QStringLiteral("Ручное изменение"));
    auto* page = new QGridLayout(TabSheetVectorDia);

    // Left column: mode, start, AC fields, DC groups.
    auto* left = new QVBoxLayout;
    RadioGroupRegim = new QGroupBox(QStringLiteral("Режим генерации"), TabSheetVectorDia);
    RadioGroupRegim->setObjectName(QStringLiteral("RadioGroupRegim"));
    auto* regim = new QHBoxLayout(RadioGroupRegim);
    const char* modes[3] = {"AC", "DC", "AC+DC"};
    for (int i = 0; i < 3; ++i) {
        RegimItems[i] = new QRadioButton(QString::fromLatin1(modes[i]), RadioGroupRegim);
        regim->addWidget(RegimItems[i]);
        // A change of mode toggles two buttons, one off and one on. Reacting to the one switched
        // on gives a single run per change.
        connect(RegimItems[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RadioGroupRegimClick();
        });
    }
    BtnStartVD = new QPushButton(sharedTexts().Start, TabSheetVectorDia);
    BtnStartVD->setObjectName(QStringLiteral("BtnStartVD"));
    connect(BtnStartVD, &QPushButton::clicked, this, &TByHandsMod::BtnStartVDClick);
    auto* top = new QHBoxLayout;
    top->addWidget(RadioGroupRegim, 1);
    top->addWidget(BtnStartVD);
    left->addLayout(top);

    auto* groupUI = new QGroupBox(QStringLiteral("Переменный ток"), TabSheetVectorDia);
    groupUI->setObjectName(QStringLiteral("GroupBoxUI"));
    auto* ui = new QGridLayout(groupUI);
    RadioButtonU = new QRadioButton(QStringLiteral("U"), groupUI);
    RadioButtonU->setObjectName(QStringLiteral("RadioButtonU"));
    RadioButtonI = new QRadioButton(QStringLiteral("I"), groupUI);
    RadioButtonI->setObjectName(QStringLiteral("RadioButtonI"));
    // Checked before the signals are connected. The handler ends in PMV_UClick, which uses the
    // diagram and the slider panel, and those are created further down.
    RadioButtonU->setChecked(true);
    connect(RadioButtonU, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButtonIClick(0);
    });
    connect(RadioButtonI, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButtonIClick(1);
    });
    const char* acNames[2][3] = {{"LabeledEditU", "LabeledEditFazU", "LabeledEditUf"},
                                 {"LabeledEditI", "LabeledEditFazI", "LabeledEditIf"}};
    const char* acCaptions[2][3] = {{"U, В", "ф, °", "f, Гц"}, {"I, A", "ф, °", "f, Гц"}};
    const int acChars[3] = {6, 7, 7};
    for (int ch = 0; ch < 2; ++ch) {
        ui->addWidget(ch == 0 ? RadioButtonU : RadioButtonI, ch, 0);
        for (int k = 0; k < 3; ++k) {
            QLineEdit* edit = addField(groupUI, acNames[ch][k], QString::fromUtf8(acCaptions[ch][k]), acChars[k]);
            // Column 0 holds the radio button, then labels and edits alternate: for k = 1 the
            // label is in column 3 and the edit in column 4.
            ui->addWidget(fieldLabel(edit->objectName()), ch, 1 + 2 * k);
            ui->addWidget(edit, ch, 2 + 2 * k);
        }
    }
    left->addWidget(groupUI);

    auto* dcRow = new QHBoxLayout;
    for (int ch = 0; ch < 2; ++ch) {
        auto* group = new QGroupBox(ch == 0 ? QStringLiteral("Напряжение (DC)") : QStringLiteral("Ток (DC)"),
                                    TabSheetVectorDia);
        group->setObjectName(ch == 0 ? QStringLiteral("GroupBoxUp") : QStringLiteral("GroupBoxIp"));
        auto* grid = new QGridLayout(group);
        auto* slider = new QSlider(Qt::Vertical, group);
        slider->setObjectName(ch == 0 ? QStringLiteral("TrackBarU") : QStringLiteral("TrackBarI"));
        // Positions run opposite to the value: the positive maximum is on top.
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
        slider->setTickPosition(QSlider::NoTicks);
        slider->setMinimumHeight(160);
        slider->setPageStep(ch == 0 ? 100 : 1000);
        slider->setSingleStep(ch == 0 ? 100 : 1000);
        (ch == 0 ? TrackBarU : TrackBarI) = slider;
        connect(slider, &QSlider::valueChanged, this, [this, ch] { dcSliderChanged(ch); });
        const char* u[3] = {"LabeledEditUp", "LabeledEditShagUp", "LabeledEditMaxUp"};
        const char* i[3] = {"LabeledEditIp", "LabeledEditShagIp", "LabeledEditMaxIp"};
        const char* names[3] = {ch == 0 ? u[0] : i[0], ch == 0 ? u[1] : i[1], ch == 0 ? u[2] : i[2]};
        const QString captions[3] = {ch == 0 ? QStringLiteral("U, В") : QStringLiteral("I, A"), QStringLiteral("Шаг"),
                                     QStringLiteral("Max")};
        grid->addWidget(slider, 0, 0, 6, 1);
        for (int k = 0; k < 3; ++k) {
            // The value field takes 7 characters; the 0 passed for step and maximum leaves their
            // length at Qt's default.
            QLineEdit* edit = addField(group, names[k], captions[k], k == 0 ? 7 : 0);
            grid->addWidget(fieldLabel(edit->objectName()), 2 * k, 1);
            grid->addWidget(edit, 2 * k + 1, 1);
        }
        const ManualLimits::Field f = ch == 0 ? ManualLimits::Field::DcMaxU : ManualLimits::Field::DcMaxI;
        QLineEdit* maxEdit = field(QString::fromLatin1(names[2]));
        // The same maximum can be edited here and on the configuration page. acceptLimit copies a
        // change made there into this field, and writeLimitFields carries a change made here back
        // when that page is shown.
        makeNumeric(maxEdit, false, [this, maxEdit, f] { acceptLimit(maxEdit, f); });
        // The step text is computed from the slider's own step, so field and slider agree from the
        // start.
        field(QString::fromLatin1(names[1]))
            ->setText(ManualLimits::formatValue(slider->singleStep() / ManualLimits::DcSliderScale[ch], 2 + ch));
        dcRow->addWidget(group);
    }
    left->addLayout(dcRow);
    left->addStretch(1);
    page->addLayout(left, 0, 0, 2, 1);

    // Right column: the diagram and the vector slider.
    auto* panelV = new QWidget(TabSheetVectorDia);
    panelV->setObjectName(QStringLiteral("PanelV"));
    auto* panelVLayout = new QVBoxLayout(panelV);
    panelVLayout->setContentsMargins(0, 0, 0, 0);
    auto* diagramGroup = new QGroupBox(QStringLiteral("Векторная диаграмма"), panelV);
    diagramGroup->setObjectName(QStringLiteral("GroupBoxDiagram"));
    auto* diagramLayout = new QVBoxLayout(diagramGroup);
    PaintBoxVD = new VectorDiagramBox(DiagramWidth, diagramGroup);
    diagramLayout->addWidget(PaintBoxVD, 0, Qt::AlignCenter);
    panelVLayout->addWidget(diagramGroup);
    connect(PaintBoxVD, &VectorDiagramBox::leftButtonAt, this, &TByHandsMod::PaintBoxVDMouseDown);
    connect(PaintBoxVD, &VectorDiagramBox::vectorChosen, this, &TByHandsMod::PMV_UClick);

    auto* panelPolz = new QWidget(TabSheetVectorDia);
    panelPolz->setObjectName(QStringLiteral("PanelPolz"));
    auto* polz = new QGridLayout(panelPolz);
    polz->setContentsMargins(0, 0, 0, 0);
    TrackBarVector = new QSlider(Qt::Horizontal, panelPolz);
    TrackBarVector->setObjectName(QStringLiteral("TrackBarVector"));
    TrackBarVector->setRange(0, VectorDiagramMath::SliderMax);
    // The steps stay 0 until refreshSliderPage sets them for the chosen quantity.
    TrackBarVector->setPageStep(0);
    TrackBarVector->setSingleStep(0);
    connect(TrackBarVector, &QSlider::valueChanged, this, &TByHandsMod::TrackBarVectorChange);
    ComboBoxCurV = new QComboBox(panelPolz);
    ComboBoxCurV->setObjectName(QStringLiteral("ComboBoxCurV"));
    // The order is fixed: UpdateVector, TrackBarVectorChange and refreshSliderPage switch on the
    // item's index, 0 for amplitude, 1 for phase and 2 for frequency.
    ComboBoxCurV->addItems({QStringLiteral("U, В"), QStringLiteral("ф, °"), QStringLiteral("f, Гц")});
    // activated reports a choice by the user, not a setCurrentIndex from code, so code that
    // changes the index has to call refreshSliderPage itself.
    connect(ComboBoxCurV, &QComboBox::activated, this, [this] { ComboBoxCurVSelect(); });
    EditRight = new QLineEdit(panelPolz);
    EditRight->setObjectName(QStringLiteral("EditRight"));
    EditRight->setMaxLength(7);
    QLineEdit* shag = addField(panelPolz, "LabeledEditShag", QStringLiteral("Шаг"), 6);
    QLineEdit* maxX = addField(panelPolz, "LabeledEditMaxX", QStringLiteral("Максимум"));
    maxX->setReadOnly(true);
    polz->addWidget(TrackBarVector, 0, 0, 1, 4);
    polz->addWidget(ComboBoxCurV, 1, 0);
    polz->addWidget(EditRight, 1, 1);
    polz->addWidget(fieldLabel(shag->objectName()), 2, 0);
    polz->addWidget(shag, 2, 1);
    polz->addWidget(fieldLabel(maxX->objectName()), 2, 2);
    polz->addWidget(maxX, 2, 3);
    panelVLayout->addWidget(panelPolz);
    page->addWidget(panelV, 0, 1);

    FrameD1 = new TFrameD(TabSheetVectorDia);
    FrameD1->setObjectName(QStringLiteral("FrameD1"));
    page->addWidget(FrameD1, 1, 1);
    page->setColumnStretch(0, 1);
}

void TByHandsMod::buildCoordPage()
{
    TabSheetCoord = new QWidget;
    TabSheetCoord->setObjectName(QStringLiteral("TabSheetCoord"));
    PageControlMain->addTab(TabSheetCoord, QStringLiteral("Автоматическое изменение"));
    auto* page = new QGridLayout(TabSheetCoord);
    // The DC ramp fields keep their limits here; the ramp itself is built
    // with the ramp page.
    const char* names[6] = {"LabeledEditUp1", "LabeledEditIp1", "LabeledEditUp2",
                            "LabeledEditIp2", "LabeledEdit_dUp", "LabeledEdit_dIp"};
    const char* captions[6] = {"U1, В", "I1, A", "U2, В", "I2, A", "dU/dt, В/с", "dI/dt, А/с"};
    for (int tag = 0; tag < 6; ++tag) {
        QLineEdit* edit = addField(TabSheetCoord, names[tag], QString::fromUtf8(captions[tag]), 7);
        // The limits are addressed by their distance from RampStartU, so the six enumerators must
        // stay consecutive and in the order of the names above. Tag 3, for example, is the fourth
        // of them and belongs to LabeledEditIp2.
        const auto f = static_cast<ManualLimits::Field>(static_cast<int>(ManualLimits::Field::RampStartU) + tag);
        // Unlike the maxima and ratios, the ramp fields take a minus sign.
        makeNumeric(edit, true, [this, edit, f] { acceptLimit(edit, f); });
        // Even tags are voltages and go to columns 0 and 1, odd tags are currents and go to
        // columns 2 and 3. Tag 3 lands in row 1, with its label in column 2 and its edit in column
        // 3.
        page->addWidget(fieldLabel(edit->objectName()), tag / 2, 2 * (tag % 2));
        page->addWidget(edit, tag / 2, 2 * (tag % 2) + 1);
        edit->setText(Limits.text(f));
    }
    FrameD2 = new TFrameD(TabSheetCoord);
    FrameD2->setObjectName(QStringLiteral("FrameD2"));
    page->addWidget(FrameD2, 3, 0, 1, 4);
    page->setRowStretch(4, 1);
}

// ---- limits ----

void TByHandsMod::acceptLimit(QLineEdit* edit, ManualLimits::Field f)
{
    // The numeric filter checks for read-only as well; the test here covers a direct call.
    if (edit->isReadOnly())
        return;
    int fs[2];
    float ratio[2];
    fullScale(fs);
    dcRatio(ratio);
    bool changed = false;
    // Limits.accept returns the text to show and reports through changed whether anything depends
    // on a new value. If changed stays false, the cases below do nothing and just the field's text
    // is rewritten.
    const QString text = Limits.accept(f, edit->text(), fs, ratio, &changed);
    switch (f) {
    case ManualLimits::Field::AcMaxU:
    case ManualLimits::Field::AcMaxI:
        if (changed) {
            const int ch = f == ManualLimits::Field::AcMaxU ? 0 : 1;
            // The highest amplitude code the new maximum allows: a fraction of 0.5 caps it at half
            // of FullScaleCode. A code above the cap is cut down to it, a lower one is kept, so
            // raising the maximum does not raise the output setting.
            const double top = Limits.acFraction(ch, fs) * FullScaleCode;
            if (VectorCodes[ch] > top)
                VectorCodes[ch] = static_cast<uint32_t>(roundHalfAway(top));
            // Needed even when the code was not cut, because the end point of the vector is
            // computed from the limit's fraction too.
            UpdateVector(0, 0, ch, true);
        }
        break;
    case ManualLimits::Field::DcMaxU:
    case ManualLimits::Field::DcMaxI:
        if (changed) {
            const int ch = f == ManualLimits::Field::DcMaxU ? 0 : 1;
            const int limit = static_cast<int>(roundHalfAway(Limits.dcMax[ch] * ManualLimits::DcSliderScale[ch]));
            // Not the program's mark: a slider clamped by the new range
            // reports its new level as the engineer's move would.
            setDcSliderRange(ch, limit, false);
            // Keeps the maximum on the manual page in step when the edit came from the
            // configuration page.
            field(ch == 0 ? "LabeledEditMaxUp" : "LabeledEditMaxIp")->setText(text);
        }
        break;
    case ManualLimits::Field::RatioU:
    case ManualLimits::Field::RatioI:
        // A ratio changes how the amplitude is displayed and not its code, so redrawing from the
        // stored codes is enough.
        if (changed)
            UpdateVector(0, 0, f == ManualLimits::Field::RatioU ? 0 : 1, true);
        break;
    // The ramp limits have no dependent view in this window, so rewriting their own text is all
    // they need.
    default:
        break;
    }
    // Replaces what was typed by the accepted text, so the field and the stored limit agree after
    // Enter or on leaving the field.
    edit->setText(text);
}

void TByHandsMod::writeLimitFields()
{
    using F = ManualLimits::Field;
    // Each DC maximum is shown in two fields, one on the manual page and one on the configuration
    // page, and both are written here. setText causes no key or focus event, so the numeric
    // filters do not accept these values back.
    field("LabeledEditMaxUp")->setText(Limits.text(F::DcMaxU));
    field("LabeledEditMaxIp")->setText(Limits.text(F::DcMaxI));
    field("LabeledEditUmaxDC")->setText(Limits.text(F::DcMaxU));
    field("LabeledEditImaxDC")->setText(Limits.text(F::DcMaxI));
    field("LabeledEditUmaxAC")->setText(Limits.text(F::AcMaxU));
    field("LabeledEditImaxAC")->setText(Limits.text(F::AcMaxI));
    field("LabeledEditUtrans")->setText(Limits.text(F::RatioU));
    field("LabeledEditItrans")->setText(Limits.text(F::RatioI));
}

// Sets a range symmetric about 0. A narrower range makes the slider clamp its value and emit
// valueChanged: at 5000 with a new limit of 3000 it moves to 3000. With programs true that signal
// is blocked and the value field does not follow; with false dcSliderChanged runs as for a move by
// hand.
void TByHandsMod::setDcSliderRange(int ch, int limit, bool programs)
{
    QSlider* slider = ch == 0 ? TrackBarU : TrackBarI;
    if (programs) {
        const QSignalBlocker blocker(slider);
        slider->setRange(-limit, limit);
    } else {
        slider->setRange(-limit, limit);
    }
}

void TByHandsMod::dcSliderChanged(int ch)
{
    QSlider* slider = ch == 0 ? TrackBarU : TrackBarI;
    // The sign is turned because the positive maximum sits at the lowest position: -limit reads as
    // plus limit. Negating the integer before the division also keeps position 0 from showing as a
    // negative zero.
    const double value = -slider->value() / ManualLimits::DcSliderScale[ch];
    field(ch == 0 ? "LabeledEditUp" : "LabeledEditIp")->setText(ManualLimits::formatValue(value, 2 + ch));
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

void TByHandsMod::ApplyDeviceLimits()
{
    int fs[2];
    float ratio[2];
    fullScale(fs);
    dcRatio(ratio);
    Limits.applyDeviceLimits(fs, ratio);
    writeLimitFields();
    // The new ranges go in silently, so an intermediate clamped level is not reported. The moves
    // to 0 that follow are made with signals on.
    setDcSliderRange(0, Limits.dcSliderLimit(0), true);
    setDcSliderRange(1, Limits.dcSliderLimit(1), true);
    // The engineer's move: a slider that was not at 0 shows and sends 0.
    TrackBarU->setValue(0);
    TrackBarI->setValue(0);
    // The ramp page is refreshed with the ramp page itself.
}

// Takes a whole set of limits, and its order matters. The limits come first, then the amplitude
// codes are cut to the new AC maxima, then ApplyDeviceLimits fits the set to the device and brings
// the DC sliders to 0. The page sizes follow because they depend on the final AC maxima, and the
// views are redrawn last from the finished values.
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
        const double top = Limits.acFraction(ch, fs) * FullScaleCode;
        if (VectorCodes[ch] > top)
            VectorCodes[ch] = static_cast<uint32_t>(roundHalfAway(top));
    }
    ApplyDeviceLimits();
    computePageSizes();
    for (int ch = 0; ch < 2; ++ch)
        UpdateVector(0, 0, ch, true);
    refreshSliderPage();
}

// ---- vectors ----

QString TByHandsMod::amplitudeText(int ch) const
{
    int fs[2];
    fullScale(fs);
    // The text depends on the full scale and the ratio as well as on the code, so it must be
    // rewritten when any of the three changes and not just when the vector moves.
    return ManualLimits::formatValue(baseAmplitudeValue(VectorCodes[ch], fs[ch], Limits.ratio[ch]), 2 + ch);
}

QString TByHandsMod::phaseText(int ch) const
{
    // VectorPhases holds radians and the display shows degrees, so Pi / 2 is shown as 90.
    return FormatFixed(VectorPhases[ch] * 180.0 / Pi, 5, 2);
}

QString TByHandsMod::frequencyText(int ch) const
{
    // The code is a share of TwoPow32, and the whole of it corresponds to 10000 Hz: half of
    // TwoPow32 gives 5000.
    return FormatFixed(VectorCodes[4 + ch] * 10000.0 / TwoPow32, 6, 2);
}

// The common refresh of one vector. With fromCodes false, the diagram point x, y sets the
// amplitude and, where it gives one, the phase; with true, x and y are ignored and the stored
// codes are drawn. Both ways then rewrite the channel's texts and the diagram, and the slider if
// the channel is selected. A caller that changes VectorCodes or VectorPhases does so first and
// then calls this with true.
void TByHandsMod::UpdateVector(int x, int y, int channel, bool fromCodes)
{
    const int ch = channel == 1 ? 1 : 0;
    int fs[2];
    fullScale(fs);
    const double fraction = Limits.acFraction(ch, fs);
    const VectorDiagramMath& math = PaintBoxVD->math();
    VectorPicture& picture = PaintBoxVD->picture();
    if (!fromCodes) {
        const VectorDiagramMath::MouseResult r = math.fromMouse(QPoint(x, y), fraction);
        // When the point gives no phase, the angle and its code both keep their old values and
        // remain a matching pair. The amplitude is taken in either case.
        if (r.phaseSet) {
            VectorPhases[ch] = r.phi;
            VectorCodes[2 + ch] = r.phaseCode;
        }
        VectorCodes[ch] = r.amplitudeCode;
        picture.end[ch] = r.end;
    } else {
        picture.end[ch] = math.endFromCodes(VectorCodes[ch], VectorPhases[ch], fraction);
    }
    picture.phi[ch] = VectorPhases[ch];

    field(ch == 0 ? "LabeledEditFazU" : "LabeledEditFazI")->setText(phaseText(ch));
    field(ch == 0 ? "LabeledEditU" : "LabeledEditI")->setText(amplitudeText(ch));
    // The slider panel shows the selected vector, so an update of the other channel leaves it
    // alone.
    if (ch == selected_) {
        // Without the blocker setValue would run TrackBarVectorChange, which would overwrite the
        // stored code from the slider position and call this method again.
        const QSignalBlocker blocker(TrackBarVector);
        switch (ComboBoxCurV->currentIndex()) {
        case 0:
            EditRight->setText(amplitudeText(ch));
            TrackBarVector->setValue(VectorDiagramMath::amplitudeToSlider(VectorCodes[ch]));
            break;
        case 1:
            EditRight->setText(phaseText(ch));
            TrackBarVector->setValue(VectorDiagramMath::phaseToSlider(VectorCodes[2 + ch], VectorPhases[ch]));
            break;
        // Moving a vector does not change its frequency, so with that quantity chosen the panel is
        // already right.
        default:
            break;
        }
    }
    SendAmplitudeUpdate(0);
    PaintBoxVD->update();
}

void TByHandsMod::SendAmplitudeUpdate(int /*kind*/)
{
    // Nothing is sent while no output runs; the live update of a running
    // output is built with the start and stop of this page.
}

void TByHandsMod::TrackBarVectorChange(int position)
{
    // Turns the position into a code of the chosen quantity for the selected channel. Amplitude
    // and phase go on through UpdateVector because they move the vector. The diagram does not draw
    // frequency, so its texts are written here.
    const int ch = selected_;
    switch (ComboBoxCurV->currentIndex()) {
    case 0:
        VectorCodes[ch] = VectorDiagramMath::amplitudeFromSlider(position);
        UpdateVector(0, 0, ch, true);
        break;
    case 1: {
        // Code and angle come from the same position and are both stored before the refresh: the
        // diagram is drawn from the angle, while the slider is set from the two together.
        const VectorDiagramMath::Phase phase = VectorDiagramMath::phaseFromSlider(position);
        VectorCodes[2 + ch] = phase.code;
        VectorPhases[ch] = phase.phi;
        UpdateVector(0, 0, ch, true);
        break;
    }
    default: {
        VectorCodes[4 + ch] = VectorDiagramMath::frequencyFromSlider(position);
        EditRight->setText(frequencyText(ch));
        field(ch == 0 ? "LabeledEditUf" : "LabeledEditIf")->setText(frequencyText(ch));
        SendAmplitudeUpdate(0);
        break;
    }
    }
}

void TByHandsMod::computePageSizes()
{
    // Slots 0 and 1 take the amplitude steps of the two channels, slots 2 and 3 the phase and
    // frequency steps that both channels share. The results depend on the AC maxima and on
    // MaxFrequency, so they are stale once either of these changes.
    const int S = TrackBarVector->maximum();
    for (int ch = 0; ch < 2; ++ch)
        VectorPageSizes[ch] = VectorDiagramMath::pageSize(VectorSteps[ch], Limits.acMax[ch], S);
    VectorPageSizes[2] = VectorDiagramMath::pageSize(VectorSteps[2], 720.0, S);
    VectorPageSizes[3] = VectorDiagramMath::pageSize(VectorSteps[3], deviceState().MaxFrequency, S);
}

void TByHandsMod::refreshSliderPage()
{
    // Rebuilds the slider panel for the selected channel and the quantity in ComboBoxCurV: range,
    // maximum, step, value and page size. It has to run after a change of channel or quantity, and
    // after new limits or ratios.
    const int ch = selected_;
    int fs[2];
    fullScale(fs);
    const DeviceState& state = deviceState();
    const int quantity = ComboBoxCurV->currentIndex();
    // Synchronisation locks the frequency alone; amplitude and phase can still be changed. The
    // value field becomes read-only under the same condition, so it offers no way round the
    // disabled slider.
    const bool locked = state.SyncCapable && state.SyncActive && quantity == 2;
    const bool acOn = generationMode() != 1;
    TrackBarVector->setEnabled(acOn && !locked);
    EditRight->setReadOnly(locked);
    QLineEdit* maxX = field("LabeledEditMaxX");
    QLineEdit* shag = field("LabeledEditShag");
    // Holds until the method returns. Both setRange, which may clamp the old position, and
    // setValue would otherwise run TrackBarVectorChange and store a code taken from a slider that
    // is still half set up.
    const QSignalBlocker blocker(TrackBarVector);
    // Opens the full range first, because the amplitude case may have narrowed it earlier. Phase
    // and frequency use it unchanged.
    TrackBarVector->setRange(0, VectorDiagramMath::SliderMax);
    int page = 0;
    switch (quantity) {
    case 0:
        // The slider ends at the AC maximum. The range must be set before the value, which would
        // otherwise be clamped to the old one.
        TrackBarVector->setRange(0, VectorDiagramMath::amplitudeSliderMax(Limits.acFraction(ch, fs)));
        // Maximum and step are stored without the ratio and multiplied by it for display, in line
        // with amplitudeText: a maximum of 100 with a ratio of 10 is shown as 1000.
        maxX->setText(ManualLimits::formatValue(Limits.acMax[ch] * Limits.ratio[ch], 2 + ch));
        EditRight->setText(amplitudeText(ch));
        shag->setText(ManualLimits::formatValue(VectorSteps[ch] * Limits.ratio[ch], 2 + ch));
        page = VectorPageSizes[ch];
        TrackBarVector->setValue(VectorDiagramMath::amplitudeToSlider(VectorCodes[ch]));
        break;
    case 1:
        maxX->setText(FormatFixed(360.0, 5, 2));
        EditRight->setText(phaseText(ch));
        shag->setText(FormatFixed(VectorSteps[2], 5, 2));
        page = VectorPageSizes[2];
        TrackBarVector->setValue(VectorDiagramMath::phaseToSlider(VectorCodes[2 + ch], VectorPhases[ch]));
        break;
    default:
        maxX->setText(FormatFixed(state.MaxFrequency, 6, 2));
        EditRight->setText(frequencyText(ch));
        shag->setText(FormatFixed(VectorSteps[3], 6, 2));
        page = VectorPageSizes[3];
        TrackBarVector->setValue(VectorDiagramMath::frequencyToSlider(VectorCodes[4 + ch]));
        break;
    }
    // Page and single step are the same, so the arrow keys and Page Up or Page Down move the
    // slider by one equal amount.
    TrackBarVector->setPageStep(page);
    TrackBarVector->setSingleStep(page);
}

void TByHandsMod::ComboBoxCurVSelect()
{
    refreshSliderPage();
}

void TByHandsMod::PMV_UClick(int tag)
{
    const int ch = tag == 1 ? 1 : 0;
    (ch == 0 ? PaintBoxVD->PMV_U : PaintBoxVD->PMV_I)->setChecked(true);
    // Has to be set before refreshSliderPage, which reads the channel from it.
    selected_ = ch;
    {
        // Without the blockers a choice made in the diagram would toggle a radio button, and its
        // handler would run this method a second time.
        const QSignalBlocker blockU(RadioButtonU);
        const QSignalBlocker blockI(RadioButtonI);
        (ch == 0 ? RadioButtonU : RadioButtonI)->setChecked(true);
    }
    refreshSliderPage();
    // Just the amplitude caption differs between the channels, so the other two items need no
    // change.
    ComboBoxCurV->setItemText(0, fieldLabel(ch == 0 ? "LabeledEditU" : "LabeledEditI")->text());
}

void TByHandsMod::RadioButtonIClick(int tag)
{
    PMV_UClick(tag);
}

// ---- window rules ----

int TByHandsMod::generationMode() const
{
    // The button's index is the mode: 0 for AC, 1 for DC, 2 for both. While none is checked, as
    // when the constructor first calls refreshSliderPage, the result is 0.
    for (int i = 0; i < 3; ++i)
        if (RegimItems[i]->isChecked())
            return i;
    return 0;
}

void TByHandsMod::setGenerationMode(int mode)
{
    // Values out of range are brought to the nearest mode, so 5 becomes 2. A button that is
    // already checked emits no signal, so its handler is called directly; otherwise setChecked
    // reaches the handler through toggled.
    mode = std::clamp(mode, 0, 2);
    if (RegimItems[mode]->isChecked())
        RadioGroupRegimClick();
    else
        RegimItems[mode]->setChecked(true);
}

void TByHandsMod::RadioGroupRegimClick()
{
    const int mode = generationMode();
    // Mode 2 makes both flags true, so the AC and the DC groups are open together.
    const bool ac = mode != 1;
    const bool dc = mode != 0;
    // The groups are found by object name, so these names must match the ones set in
    // buildVectorPage.
    findChild<QGroupBox*>(QStringLiteral("GroupBoxUI"))->setEnabled(ac);
    findChild<QGroupBox*>(QStringLiteral("GroupBoxUp"))->setEnabled(dc);
    findChild<QGroupBox*>(QStringLiteral("GroupBoxIp"))->setEnabled(dc);
    findChild<QWidget*>(QStringLiteral("PanelPolz"))->setEnabled(ac);
    findChild<QWidget*>(QStringLiteral("PanelV"))->setEnabled(ac);
    if (ac) {
        // The two frequency fields are closed while the output is synchronised. In pure DC mode
        // the whole AC group is disabled, so they need no setting of their own.
        const bool sync = deviceState().SyncActive;
        field("LabeledEditUf")->setEnabled(!sync);
        field("LabeledEditIf")->setEnabled(!sync);
    }
}

bool TByHandsMod::PageControlMainChanging()
{
    // Any running output holds the page, whichever module started it. ownRunActive is narrower and
    // asks about this window's run.
    if (deviceState().GenerationState != 0) {
        Beep(600, 100);
        return false;
    }
    return true;
}

void TByHandsMod::TabSheetConfigShow()
{
    writeLimitFields();
}

void TByHandsMod::TabSheetVectorDiaShow()
{
    int fs[2];
    fullScale(fs);
    // Ratios and limits may have been changed on the configuration page, so the texts are computed
    // again on each showing.
    for (int ch = 0; ch < 2; ++ch)
        field(ch == 0 ? "LabeledEditU" : "LabeledEditI")->setText(amplitudeText(ch));
    field("LabeledEditMaxUp")->setText(Limits.text(ManualLimits::Field::DcMaxU));
    field("LabeledEditMaxIp")->setText(Limits.text(ManualLimits::Field::DcMaxI));
    refreshSliderPage();
    for (int ch = 0; ch < 2; ++ch)
        field(ch == 0 ? "LabeledEditUf" : "LabeledEditIf")->setText(frequencyText(ch));
}

void TByHandsMod::BtnStartVDClick()
{
    // The output's start and stop belong to the start/update sender.
}

bool TByHandsMod::ownRunActive() const
{
    // Both tests are needed: the generation state is nonzero during another module's run as well,
    // and such a run must not keep this window open.
    return deviceState().GenerationState != 0 && deviceState().ActiveTestMode == 1;
}

void TByHandsMod::closeEvent(QCloseEvent* event)
{
    if (ownRunActive()) {
        event->ignore();
        // Without a modal loop of its own, so the run's events go on.
        auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(),
                                    sharedTexts().CantClose, QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("CantCloseBox"));
        // open() returns at once, so nothing here waits to delete the box; it deletes itself when
        // closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    // FormClose runs for an accepted close and not for a refused one, so the main window's module
    // menus stay as they are while this window remains.
    event->accept();
    FormClose();
}

void TByHandsMod::FormClose()
{
    if (XQ2FormMain)
        XQ2FormMain->enableModuleMenus();
}

void TByHandsMod::SetStartButton(const QString& button, bool running)
{
    // The button is addressed by its object name, and other names are ignored. The button is
    // enabled in both states, since a running output must be stoppable.
    if (button == QLatin1String("BtnStartVD")) {
        BtnStartVD->setText(running ? sharedTexts().Stop : sharedTexts().Start);
        BtnStartVD->setEnabled(true);
    }
}

void TByHandsMod::SetStartEnabled(bool enabled)
{
    BtnStartVD->setEnabled(enabled);
}

void TByHandsMod::SetPanelEnabled(const QString& panel, bool enabled)
{
    // Other panel names are ignored, so a caller may pass names that this window does not handle.
    if (panel == QLatin1String("RadioGroupRegim"))
        RadioGroupRegim->setEnabled(enabled);
}

void TByHandsMod::ApplyChartColors(const ChartColors& colors)
{
    VectorPicture& picture = PaintBoxVD->picture();
    // An invalid colour means that none was given, and the vector then keeps its present one.
    if (colors.VectorU.isValid())
        picture.color[0] = colors.VectorU;
    if (colors.VectorI.isValid())
        picture.color[1] = colors.VectorI;
    PaintBoxVD->update();
    FrameD1->ApplyChartColors(colors);
    FrameD2->ApplyChartColors(colors);
}

QImage TByHandsMod::vectorImage() const
{
    // Drawn from the picture's data and not grabbed from the screen, so the manual page need not
    // be visible.
    return RenderVectorImage(PaintBoxVD->math().width(), PaintBoxVD->picture());
}

QImage TByHandsMod::dcImage(int width) const
{
    DcPicture picture;
    for (int ch = 0; ch < 2; ++ch) {
        picture.dcMax[ch] = Limits.dcMax[ch];
        // The same sign and scale as in dcSliderChanged, so the picture agrees with the value
        // fields.
        picture.value[ch] = -(ch == 0 ? TrackBarU : TrackBarI)->value() / ManualLimits::DcSliderScale[ch];
        picture.color[ch] = PaintBoxVD->picture().color[ch];
    }
    return RenderDcImage(width, picture);
}

// ---- language ----

void TByHandsMod::LoadLanguage(const IniFile& language)
{
    const QString section = QString::fromLatin1(Section);
    // The present text serves as the default, so a key missing from the language file leaves the
    // caption unchanged.
    auto read = [&](const char* key, const QString& current) {
        return language.ReadString(section, QString::fromLatin1(key), current);
    };
    setWindowTitle(read("ByHandsWin", windowTitle()));

    const DeviceState& state = deviceState();
    const uint8_t gen = state.GenerationState;
    // Stop is shown for a run of this window in one of the three plain modes; any other state
    // gives Start.
    const bool steady = state.ActiveTestMode == 1 && (gen == genAc || gen == genDc || gen == genAcDc);
    BtnStartVD->setText(steady ? sharedTexts().Stop : sharedTexts().Start);

    // The indexes follow the order in which the constructor builds the pages.
    const std::pair<int, const char*> pages[] = {{0, "Configuration"}, {1, "ManualChange"}, {2, "AutoCoord"}};
    for (const auto& [index, key] : pages)
        PageControlMain->setTabText(index, read(key, PageControlMain->tabText(index)));

    const std::pair<const char*, const char*> groups[] = {
        {"GroupBoxUstrojstvo", "DeviceInfo"},     {"GroupBoxPeremennijTok", "ACmax"}, {"GroupBoxPostojannijTok", "DCmax"},
        {"GroupBoxKoeffTrans", "TransRatio"},     {"GroupBoxDiagram", "VectorDiagram"}, {"RadioGroupRegim", "GenerationMode"},
        {"GroupBoxUI", "AC"},                     {"GroupBoxUp", "DC_U"},              {"GroupBoxIp", "DC_I"},
        {"GroupBoxLoadSave", "Parameters"}};
    // A name with no matching group box is passed over, and the rest are still translated.
    for (const auto& [name, key] : groups)
        if (auto* group = findChild<QGroupBox*>(QString::fromLatin1(name)))
            group->setTitle(read(key, group->title()));

    const std::pair<const char*, const char*> labelled[] = {
        {"LabeledEditUstrojstvo", "Device"},       {"LabeledEditOrganizacia", "Organization"},
        {"LabeledEditStancia", "Sub_Station"},     {"LabeledEditPrisojedinenie", "Attachment"},
        {"LabeledEditProveriajushij", "Checker"},  {"LabeledEditShag", "Step"},
        {"LabeledEditShagUp", "Step"},             {"LabeledEditShagIp", "Step"},
        {"LabeledEditMaxX", "Maximum"},            {"LabeledEditMaxUp", "Max"},
        {"LabeledEditMaxIp", "Max"},               {"LabeledEditUmaxDC", "Umax_V"},
        {"LabeledEditUmaxAC", "Umax_V"},           {"LabeledEditImaxDC", "Imax_A"},
        {"LabeledEditImaxAC", "Imax_A"}};
    // Several fields may share one key: "Step" serves three of them, and "Umax_V" both the AC and
    // the DC maximum.
    for (const auto& [name, key] : labelled)
        if (QLabel* label = fieldLabel(QString::fromLatin1(name)))
            label->setText(read(key, label->text()));

    CheckBoxDef->setText(read("Default", CheckBoxDef->text()));
    ButtonLoad->setText(read("LoadFile", ButtonLoad->text()));
    ButtonSave->setText(read("SaveFile", ButtonSave->text()));

    // The items copy the captions of the fields, so list and fields name each quantity alike. The
    // first one follows the selected channel, as in PMV_UClick.
    ComboBoxCurV->setItemText(0, fieldLabel(selected_ == 0 ? "LabeledEditU" : "LabeledEditI")->text());
    ComboBoxCurV->setItemText(1, fieldLabel("LabeledEditFazU")->text());
    ComboBoxCurV->setItemText(2, fieldLabel("LabeledEditUf")->text());
    // The window loads the texts of the frames it holds.
    FrameD1->LoadLanguage(language);
    FrameD2->LoadLanguage(language);
    DFrameProgram->LoadLanguage(language);
}
