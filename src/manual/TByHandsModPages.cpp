// The manual-control window's pages: the widgets, their names and captions,
// and which handler each one calls.

#include "manual/TByHandsMod.h"

#include "app/StartButton.h"
#include "manual/ManualAnswerWatch.h"
#include "manual/ManualRamp.h"
#include "widgets/SetupFileBox.h"
#include "app/TDFrameProgram.h"
#include "app/TFrameD.h"
#include "platform/Clock.h"
#include "platform/ModuleTimer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// The ramp diagram's paint box: square, painted by the window.
class RampDiagramBox : public QWidget {
public:
    // Takes the drawing callback by value and moves it into paint_, to be run on each paint event.
    // Whatever the callback captures must live at least as long as this widget.
    RampDiagramBox(int side, std::function<void(QPainter&)> paint, QWidget* parent)
        : QWidget(parent), paint_(std::move(paint))
    {
        setFixedSize(side, side);
    }

protected:
    // The painter lives just for this call, so the callback may draw with the reference but must
    // not keep it. A box built with an empty function would throw std::bad_function_call here.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paint_(painter);
    }

private:
    std::function<void(QPainter&)> paint_;
};

} // namespace

void TByHandsMod::buildConfigPage()
{
    // Created without a parent because addTab hands the page to the tab widget, which owns it from
    // then on.
    TabSheetConfig = new QWidget;
    TabSheetConfig->setObjectName(QStringLiteral("TabSheetConfig"));
    PageControlMain->addTab(TabSheetConfig, QStringLiteral("Конфигурация"));
    auto* page = new QGridLayout(TabSheetConfig);

    auto* info = new QGroupBox(QStringLiteral("Общая информация"), TabSheetConfig);
    info->setObjectName(QStringLiteral("GroupBoxUstrojstvo"));
    auto* infoLayout = new QGridLayout(info);
    // The first string is the object name, the key by which field() and fieldLabel() find the
    // widgets again. The protocol reads its header labels and values by name in the same way, so a
    // renamed field has to be renamed for every lookup.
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

    // One group box with two fields, where index 0 is voltage and index 1 is current in names,
    // captions and fields alike. The three arrays must keep the same order, or an edit would be
    // accepted into the other channel's limit.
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
            // The edit pointer and f are captured by value since the callback runs long after this
            // loop's locals are gone.
            makeNumeric(edit, false, [this, edit, f] { acceptLimit(edit, f); });
            grid->addWidget(fieldLabel(edit->objectName()), ch, 0);
            grid->addWidget(edit, ch, 1);
        }
        // The three groups fill columns 0, 1 and 2 of row 1, under the header box that spans all
        // three.
        page->addWidget(group, 1, column++);
    }

    // The returned struct is a local bundle of pointers, so the widgets needed later are copied
    // into members below.
    const SetupFileBox files = buildSetupFileBox(TabSheetConfig, QStringLiteral("Использовать по умолчанию"),
                                                 Qt::Vertical, [this] { ButtonLoadClick(); },
                                                 [this] { ButtonSaveClick(); });
    CheckBoxDef = files.CheckBoxDef;
    ButtonLoad = files.ButtonLoad;
    ButtonSave = files.ButtonSave;
    page->addWidget(files.GroupBoxLoadSave, 2, 0);
    // DFrameProgram and ManualProgramFrame point to the same frame. CreateProtocol asks it to fill
    // in the discrete table of the report.
    DFrameProgram = new TDFrameProgram(mainWindowFrameContext(), TabSheetConfig);
    ManualProgramFrame = DFrameProgram;
    page->addWidget(DFrameProgram, 2, 1, 1, 2);
    // Row 3 holds nothing and takes the spare height, which keeps the boxes packed at the top.
    page->setRowStretch(3, 1);
}

// Builds the manual page, with the fields on the left and the diagram and its slider on the right.
// The ramp page depends on it too: DrawRampVectors takes its colours from PaintBoxVD, so this page
// has to exist before the ramp diagram is first painted.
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
        // The three buttons share one parent, which makes Qt keep them mutually exclusive. Their
        // order matters: the protocol takes mode 1 as DC and reads the AC and DC captions from
        // items 0 and 1.
        RegimItems[i] = new QRadioButton(QString::fromLatin1(modes[i]), RadioGroupRegim);
        regim->addWidget(RegimItems[i]);
        // A change of mode makes two buttons emit toggled. Going from AC to DC, item 0 sends false
        // and item 1 sends true, and the test on the flag leaves a single RadioGroupRegimClick
        // call.
        connect(RegimItems[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RadioGroupRegimClick();
        });
    }
    BtnStartVD = new QPushButton(TabSheetVectorDia);
    BtnStartVD->setObjectName(QStringLiteral("BtnStartVD"));
    showStartButton(BtnStartVD, false);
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
    // Checked before the signals are connected, so the default choice does not run
    // RadioButtonIClick while the fields below are still missing.
    RadioButtonU->setChecked(true);
    connect(RadioButtonU, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButtonIClick(0);
    });
    connect(RadioButtonI, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButtonIClick(1);
    });
    // Indexed by channel (0 voltage, 1 current) and then by quantity (amplitude, phase,
    // frequency). The captions use the same indices, and acChars uses the second one.
    const char* acNames[2][3] = {{"LabeledEditU", "LabeledEditFazU", "LabeledEditUf"},
                                 {"LabeledEditI", "LabeledEditFazI", "LabeledEditIf"}};
    const char* acCaptions[2][3] = {{"U, В", "ф, °", "f, Гц"}, {"I, A", "ф, °", "f, Гц"}};
    const int acChars[3] = {6, 7, 7};
    for (int ch = 0; ch < 2; ++ch) {
        ui->addWidget(ch == 0 ? RadioButtonU : RadioButtonI, ch, 0);
        for (int k = 0; k < 3; ++k) {
            QLineEdit* edit = addField(groupUI, acNames[ch][k], QString::fromUtf8(acCaptions[ch][k]), acChars[k]);
            // Column 0 holds the radio button, and each quantity then takes a label and an edit
            // column. For k = 2, the frequency, these are columns 5 and 6.
            ui->addWidget(fieldLabel(edit->objectName()), ch, 1 + 2 * k);
            ui->addWidget(edit, ch, 2 + 2 * k);
        }
    }
    left->addWidget(groupUI);

    auto* dcRow = new QHBoxLayout;
    // Each pass builds one complete DC group, voltage first and then current: slider, level, step
    // and maximum.
    for (int ch = 0; ch < 2; ++ch) {
        auto* group = new QGroupBox(ch == 0 ? QStringLiteral("Напряжение (DC)") : QStringLiteral("Ток (DC)"),
                                    TabSheetVectorDia);
        group->setObjectName(ch == 0 ? QStringLiteral("GroupBoxUp") : QStringLiteral("GroupBoxIp"));
        auto* grid = new QGridLayout(group);
        auto* slider = new QSlider(Qt::Vertical, group);
        slider->setObjectName(ch == 0 ? QStringLiteral("TrackBarU") : QStringLiteral("TrackBarI"));
        // Positions run opposite to the value: the positive maximum is on top.
        slider->setInvertedAppearance(true);
        // With the appearance inverted the minimum position is at the top, so keys and wheel must
        // be inverted as well. Otherwise an upward key would move the handle down.
        slider->setInvertedControls(true);
        slider->setTickPosition(QSlider::NoTicks);
        slider->setMinimumHeight(160);
        // Steps are counted in slider positions, not in volts or amperes.
        // ManualDcSliders::stepText turns them into the text of the step field.
        slider->setPageStep(ch == 0 ? 100 : 1000);
        slider->setSingleStep(ch == 0 ? 100 : 1000);
        (ch == 0 ? TrackBarU : TrackBarI) = slider;
        // Both sliders share one handler, told apart by ch. It is captured by value because the
        // loop variable does not outlive the pass.
        connect(slider, &QSlider::valueChanged, this, [this, ch] { dcSliderChanged(ch); });
        const char* u[3] = {"LabeledEditUp", "LabeledEditShagUp", "LabeledEditMaxUp"};
        const char* i[3] = {"LabeledEditIp", "LabeledEditShagIp", "LabeledEditMaxIp"};
        const char* names[3] = {ch == 0 ? u[0] : i[0], ch == 0 ? u[1] : i[1], ch == 0 ? u[2] : i[2]};
        const QString captions[3] = {ch == 0 ? QStringLiteral("U, В") : QStringLiteral("I, A"), QStringLiteral("Шаг"),
                                     QStringLiteral("Max")};
        // Spans six rows to stand beside three label and edit pairs, which sit in rows 2k and 2k +
        // 1, that is 0 to 5.
        grid->addWidget(slider, 0, 0, 6, 1);
        for (int k = 0; k < 3; ++k) {
            QLineEdit* edit = addField(group, names[k], captions[k], k == 0 ? 7 : 0);
            grid->addWidget(fieldLabel(edit->objectName()), 2 * k, 1);
            grid->addWidget(edit, 2 * k + 1, 1);
        }
        const ManualLimits::Field f = ch == 0 ? ManualLimits::Field::DcMaxU : ManualLimits::Field::DcMaxI;
        // Found by the name addField has just registered, so this must come after the loop that
        // creates the fields.
        QLineEdit* maxEdit = field(QString::fromLatin1(names[2]));
        // The maximum here and the one on the configuration page are two fields for the same
        // limit, DcMaxU or DcMaxI, and both go through acceptLimit.
        makeNumeric(maxEdit, false, [this, maxEdit, f] { acceptLimit(maxEdit, f); });
        // The text is derived from the slider's own step, so field and slider agree from the start
        // even if the numbers above are changed.
        field(QString::fromLatin1(names[1]))->setText(ManualDcSliders::stepText(ch, slider->singleStep()));
        dcRow->addWidget(group);
    }
    left->addLayout(dcRow);
    left->addStretch(1);
    // The left column spans both rows, beside the diagram panel in row 0 and FrameD1 in row 1.
    page->addLayout(left, 0, 0, 2, 1);

    // Right column: the diagram and the vector slider.
    auto* panelV = new QWidget(TabSheetVectorDia);
    panelV->setObjectName(QStringLiteral("PanelV"));
    auto* panelVLayout = new QVBoxLayout(panelV);
    panelVLayout->setContentsMargins(0, 0, 0, 0);
    auto* diagramGroup = new QGroupBox(QStringLiteral("Векторная диаграмма"), panelV);
    diagramGroup->setObjectName(QStringLiteral("GroupBoxDiagram"));
    auto* diagramLayout = new QVBoxLayout(diagramGroup);
    // DiagramWidth also sets the size of the report picture: protocolPicture reads the width back
    // from this box and scales the ramp diagram to it.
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
    // With page and single steps of 0, keys and clicks on the groove do not shift the handle,
    // which leaves dragging it.
    TrackBarVector->setPageStep(0);
    TrackBarVector->setSingleStep(0);
    connect(TrackBarVector, &QSlider::valueChanged, this, &TByHandsMod::TrackBarVectorChange);
    ComboBoxCurV = new QComboBox(panelPolz);
    ComboBoxCurV->setObjectName(QStringLiteral("ComboBoxCurV"));
    ComboBoxCurV->addItems({QStringLiteral("U, В"), QStringLiteral("ф, °"), QStringLiteral("f, Гц")});
    // activated is sent for a choice made by the user and not for setCurrentIndex, so code can
    // switch the item without running ComboBoxCurVSelect.
    connect(ComboBoxCurV, &QComboBox::activated, this, [this] { ComboBoxCurVSelect(); });
    EditRight = new QLineEdit(panelPolz);
    EditRight->setObjectName(QStringLiteral("EditRight"));
    EditRight->setMaxLength(7);
    QLineEdit* shag = addField(panelPolz, "LabeledEditShag", QStringLiteral("Шаг"), 6);
    QLineEdit* maxX = addField(panelPolz, "LabeledEditMaxX", QStringLiteral("Максимум"));
    // The maximum is for display here; the limits themselves are entered in the fields connected
    // to acceptLimit.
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

// Builds the ramp page in an order that matters: the tabs and fields first, then the tab-change
// handler, then the timers, and last the first filling of the fields from Ramp. The edit pointers
// go into acRampFields_ and dcRampFields_, through which the rest of the window reaches them.
void TByHandsMod::buildCoordPage()
{
    TabSheetCoord = new QWidget;
    TabSheetCoord->setObjectName(QStringLiteral("TabSheetCoord"));
    PageControlMain->addTab(TabSheetCoord, QStringLiteral("Автоматическое изменение"));
    auto* page = new QGridLayout(TabSheetCoord);

    PageControlCoordLeft = new QTabWidget(TabSheetCoord);
    PageControlCoordLeft->setObjectName(QStringLiteral("PageControlCoordLeft"));
    auto* tabAc = new QWidget;
    tabAc->setObjectName(QStringLiteral("TabSheetAC"));
    auto* tabDc = new QWidget;
    tabDc->setObjectName(QStringLiteral("TabSheetDC"));
    // The order of these two calls fixes the indices: rampDcChosen and protocolView take index 1
    // as DC.
    PageControlCoordLeft->addTab(tabAc, QStringLiteral("~"));
    PageControlCoordLeft->addTab(tabDc, QStringLiteral("="));

    // "~": four groups (start, end, rate, current), each U and I amplitude,
    // phase and frequency; the field's Tag is its index within the group.
    struct AcGroup {
        const char* name;
        const char* caption;
        // Tag of the group's voltage field; the current field has the next one. Tags 0 and 1 are
        // the start, 2 and 3 the end, 4 and 5 the rate, 6 and 7 the present values.
        int tag;
        const char* names[6]; // U amplitude, I amplitude, U phase, I phase, U f, I f
    };
    const AcGroup acGroups[4] = {
        {"GroupBoxUI1", "Начальные координаты", 0,
         {"LabeledEditU1", "LabeledEditI1", "LabeledEditFazU1", "LabeledEditFazI1", "LabeledEditUF1", "LabeledEditIF1"}},
        {"GroupBoxUI2", "Конечные координаты", 2,
         {"LabeledEditU2", "LabeledEditI2", "LabeledEditFazU2", "LabeledEditFazI2", "LabeledEditUF2", "LabeledEditIF2"}},
        {"GroupBox_dt", "Приращение координат", 4,
         {"LabeledEdit_dU", "LabeledEdit_dI", "LabeledEdit_dfazU", "LabeledEdit_dfazI", "LabeledEdit_dfU", "LabeledEdit_dfI"}},
        {"GroupBoxCur", "Текущие координаты", 6,
         {"LabeledEditUcur", "LabeledEditIcur", "LabeledEditFazUcur", "LabeledEditFazIcur", "LabeledEditUFcur",
          "LabeledEditIFcur"}},
    };
    // The ramp page's current labels carry a Cyrillic А, unlike the manual page's.
    const char* acCaptions[2][6] = {{"U, В", "I, А", "ф, °", "ф, °", "f, Гц", "f, Гц"},
                                    {"dU/dt", "dI/dt", "dф/dt", "dф/dt", "df/dt", "df/dt"}};
    auto* acLayout = new QVBoxLayout(tabAc);
    for (const AcGroup& g : acGroups) {
        auto* group = new QGroupBox(QString::fromUtf8(g.caption), tabAc);
        group->setObjectName(QString::fromLatin1(g.name));
        auto* grid = new QGridLayout(group);
        for (int k = 0; k < 6; ++k) {
            const int quantity = k / 2; // 0 amplitude, 1 phase, 2 frequency
            const int ch = k % 2;
            const int tag = g.tag + ch;
            const int chars = quantity == 0 ? 6 : 7;
            // The rate group, tag 4, takes the second row of captions; the other groups share the
            // first.
            QLineEdit* edit = addField(group, g.names[k], QString::fromUtf8(acCaptions[g.tag == 4 ? 1 : 0][k]),
                                       g.tag == 6 ? 0 : chars);
            // Stored under the same index that writeRampField and SetRampFieldsEditable compute,
            // so a change to the mapping has to reach all three places.
            acRampFields_[ManualRamp::index(ManualRamp::Group(quantity), tag)] = edit;
            // Present values are output: they are read-only and get no accept handler.
            // SetRampFieldsEditable stops at tag 5, so they stay locked after a run as well.
            if (g.tag == 6)
                edit->setReadOnly(true);
            else
                makeNumeric(edit, quantity == 1, [this, edit, quantity, tag] { acceptAcRamp(edit, quantity, tag); });
            grid->addWidget(fieldLabel(edit->objectName()), ch, 2 * quantity);
            grid->addWidget(edit, ch, 2 * quantity + 1);
        }
        acLayout->addWidget(group);
    }
    acLayout->addStretch(1);

    // "=": start, end, rate and current levels of U and I.
    struct DcGroup {
        const char* name;
        const char* caption;
        int tag;
        const char* names[2];
        const char* captions[2];
    };
    const DcGroup dcGroups[4] = {
        {"GroupBoxPStart", "Начальные", 0, {"LabeledEditUp1", "LabeledEditIp1"}, {"U, В", "I, А"}},
        {"GroupBoxPEnd", "Конечные", 2, {"LabeledEditUp2", "LabeledEditIp2"}, {"U, В", "I, А"}},
        {"GroupBoxPDelta", "Приращение", 4, {"LabeledEdit_dUp", "LabeledEdit_dIp"}, {"dU/dt", "dI/dt"}},
        {"GroupBoxPCur", "Текущие", 6, {"LabeledEditUpCur", "LabeledEditIpCur"}, {"U, В", "I, А"}},
    };
    auto* dcLayout = new QVBoxLayout(tabDc);
    for (const DcGroup& g : dcGroups) {
        auto* group = new QGroupBox(QString::fromUtf8(g.caption), tabDc);
        group->setObjectName(QString::fromLatin1(g.name));
        auto* grid = new QGridLayout(group);
        for (int ch = 0; ch < 2; ++ch) {
            const int tag = g.tag + ch;
            QLineEdit* edit = addField(group, g.names[ch], QString::fromUtf8(g.captions[ch]), g.tag == 6 ? 0 : 7);
            // Indexed directly by tag, 0 to 7; the other ramp methods address this array as group
            // 3.
            dcRampFields_[tag] = edit;
            // The flag passed to makeNumeric is true for start and end levels, tags 0 to 3, and
            // false for the two rates.
            if (g.tag == 6)
                edit->setReadOnly(true);
            else
                makeNumeric(edit, tag < 4, [this, edit, tag] { acceptDcRamp(edit, tag); });
            grid->addWidget(fieldLabel(edit->objectName()), ch, 0);
            grid->addWidget(edit, ch, 1);
        }
        dcLayout->addWidget(group);
    }
    dcLayout->addStretch(1);
    page->addWidget(PageControlCoordLeft, 0, 0, 3, 1);

    // A refused tab change puts the tab back; a finished one repaints.
    connect(PageControlCoordLeft, &QTabWidget::currentChanged, this, [this](int index) {
        static_cast<void>(index);
        // Set while code moves the tab itself, here or in setRampDcChosen. Without it, putting a
        // refused tab back would enter this handler again and ask the page rule a second time.
        if (rampTabGuard_)
            return;
        // The signal arrives when the tab has already switched, so a refusal has to undo it. With
        // rampTab_ at 0, a refused click on "=" shows index 1 for a moment, then returns to 0, and
        // rampTab_ is left as it was.
        if (!PageControlCoordLeftChanging()) {
            const QScopedValueRollback<bool> guard(rampTabGuard_, true);
            PageControlCoordLeft->setCurrentIndex(rampTab_);
            return;
        }
        // Updated after the change is accepted, so it holds the tab to go back to at the next
        // refusal.
        rampTab_ = PageControlCoordLeft->currentIndex();
        PageControlCoordLeftChange();
    });

    BitBtnStartCoord = new QPushButton(TabSheetCoord);
    BitBtnStartCoord->setObjectName(QStringLiteral("BitBtnStartCoord"));
    showStartButton(BitBtnStartCoord, false);
    connect(BitBtnStartCoord, &QPushButton::clicked, this, &TByHandsMod::BitBtnStartCoordClick);
    page->addWidget(BitBtnStartCoord, 0, 1, Qt::AlignLeft);
    // The side must be the RampDiagramSide that the drawing methods use, since they draw in that
    // coordinate size without scaling to the widget.
    PaintBoxCoord = new RampDiagramBox(RampDiagramSide, [this](QPainter& painter) { PaintBoxCoordPaint(painter); },
                                       TabSheetCoord);
    PaintBoxCoord->setObjectName(QStringLiteral("PaintBoxCoord"));
    page->addWidget(PaintBoxCoord, 1, 1);
    FrameD2 = new TFrameD(TabSheetCoord);
    FrameD2->setObjectName(QStringLiteral("FrameD2"));
    page->addWidget(FrameD2, 2, 1);
    page->setRowStretch(3, 1);

    // Both timers start out on the system clock; attachRampLink replaces them when another clock
    // is given.
    TimerCoord = std::make_unique<ModuleTimer>(systemClock(), RampTimerMs);
    TimerCoord->onTimer = [this] { TimerCoordTimer(); };
    answerWatch_ = std::make_unique<ModuleTimer>(systemClock(), ManualAnswerWatch::WatchMs);
    answerWatch_->onTimer = [this] { answerWatchTimer(); };
    // First display of the values Ramp holds: three AC groups of eight tags, 24 fields, followed
    // by the eight DC fields. writeRampField skips null pointers, so running this before the
    // fields exist would silently show nothing.
    for (int g = 0; g < 3; ++g)
        for (int tag = 0; tag < 8; ++tag)
            writeRampField(g, tag);
    for (int tag = 0; tag < 8; ++tag)
        writeRampField(3, tag);
}

