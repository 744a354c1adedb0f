#include "manual/TByHandsMod.h"

#include "app/SaveFailureBox.h"
#include "app/InputEvents.h"
#include "manual/ManualRamp.h"
#include "device/Protocol.h"
#include "platform/Clock.h"
#include "platform/ModuleTimer.h"
#include "manual/ManualVectorFields.h"
#include "manual/NumericField.h"
#include "manual/ManualProtocol.h"
#include "app/PageGuard.h"
#include "app/ProtocolTabs.h"
#include "app/ReportPictures.h"
#include "manual/TDFrameProgram.h"
#include "manual/TFrameD.h"
#include "app/TXQ2FormMain.h"
#include "device/LinkSender.h"

#include "app/SharedTexts.h"
#include "app/StartButton.h"
#include "app/TXQ2FormMain.h"
#include "device/LinkSender.h"
#include "common/IniFile.h"
#include "common/Numbers.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "platform/Sound.h"
#include "platform/Dialogs.h"
#include "manual/SetupFileBox.h"
#include "app/ModuleClose.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QPainter>
#include <QRadioButton>
#include <QScopedValueRollback>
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
// The ramp page: its diagram's side and the display timer TimerCoord.
constexpr int RampDiagramSide = 346;
constexpr uint32_t RampTimerMs = 55;
// How often and how long a page waits for the test set to answer a start
// or stop.
constexpr uint32_t AnswerWatchMs = 100;
constexpr uint32_t AnswerMs = 2000;

// The ramp diagram's paint box: square, painted by the window.
class RampDiagramBox : public QWidget {
public:
    RampDiagramBox(int side, std::function<void(QPainter&)> paint, QWidget* parent)
        : QWidget(parent), paint_(std::move(paint))
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paint_(painter);
    }

private:
    std::function<void(QPainter&)> paint_;
};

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

// The run clocks live in the main window; without one (a window test)
// the inputs' first-change times still start again.
void clearRunTimes()
{
    if (XQ2FormMain)
        XQ2FormMain->clearRunTimes();
    else
        discreteRunState().Timing.clear();
}

} // namespace

TByHandsMod::TByHandsMod(QWidget* parent) : QWidget(parent)
{
    ByHandsMod = this;
    setObjectName(QStringLiteral("ByHandsMod"));
    setWindowTitle(QStringLiteral("Ручное управление"));

    // Until the test set reports its configuration, the DC maxima allow 1.4
    // times the full scale.
    DeviceState& state = deviceState();
    for (int ch = 0; ch < 2; ++ch) {
        state.PeakValue[ch] = std::sqrt(2.0) * state.FullScale[ch];
        state.DcRatio[ch] = 1.4f;
    }
    int fs[2];
    fullScale(fs);
    Limits.reset(fs);

    PageControlMain = new QTabWidget(this);
    PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
    buildConfigPage();
    buildVectorPage();
    buildCoordPage();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControlMain);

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
    setDcSliderRange(0, Limits.dcSliderLimit(0), true);
    setDcSliderRange(1, Limits.dcSliderLimit(1), true);
    field("LabeledEditUp")->setText(ManualLimits::formatValue(0.0, 2));
    field("LabeledEditIp")->setText(ManualLimits::formatValue(0.0, 3));
    for (int ch = 0; ch < 2; ++ch) {
        UpdateVector(0, 0, ch, true);
        field(ch == 0 ? "LabeledEditUf" : "LabeledEditIf")->setText(frequencyText(ch));
    }
    computePageSizes();
    refreshSliderPage();
    setGenerationMode(0);
    wireValueFields();
    if (XQ2FormMain)
        Output.setSender(&XQ2FormMain->link().sender());
    PageControlMain->setCurrentIndex(0);
    resize(1040, 660);
}

TByHandsMod::~TByHandsMod()
{
    if (ByHandsMod == this)
        ByHandsMod = nullptr;
}

QLineEdit* TByHandsMod::addField(QWidget* parent, const char* name, const QString& caption, int maxChars)
{
    return edits_.add(parent, name, caption, maxChars);
}

QLineEdit* TByHandsMod::field(const QString& name) const
{
    return edits_.field(name);
}

QLabel* TByHandsMod::fieldLabel(const QString& name) const
{
    return edits_.label(name);
}

void TByHandsMod::makeNumeric(QLineEdit* edit, bool allowMinus, std::function<void()> accept)
{
    NumericField::Options options;
    options.signedField = allowMinus;
    NumericField::attach(edit, options, [accept = std::move(accept)](bool) { accept(); });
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
            makeNumeric(edit, false, [this, edit, f] { acceptLimit(edit, f); });
            grid->addWidget(fieldLabel(edit->objectName()), ch, 0);
            grid->addWidget(edit, ch, 1);
        }
        page->addWidget(group, 1, column++);
    }

    const SetupFileBox files = buildSetupFileBox(TabSheetConfig, QStringLiteral("Использовать по умолчанию"),
                                                 Qt::Vertical, [this] { ButtonLoadClick(); },
                                                 [this] { ButtonSaveClick(); });
    CheckBoxDef = files.CheckBoxDef;
    ButtonLoad = files.ButtonLoad;
    ButtonSave = files.ButtonSave;
    page->addWidget(files.GroupBoxLoadSave, 2, 0);
    DFrameProgram = new TDFrameProgram(mainWindowFrameContext(), TabSheetConfig);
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
            QLineEdit* edit = addField(group, names[k], captions[k], k == 0 ? 7 : 0);
            grid->addWidget(fieldLabel(edit->objectName()), 2 * k, 1);
            grid->addWidget(edit, 2 * k + 1, 1);
        }
        const ManualLimits::Field f = ch == 0 ? ManualLimits::Field::DcMaxU : ManualLimits::Field::DcMaxI;
        QLineEdit* maxEdit = field(QString::fromLatin1(names[2]));
        makeNumeric(maxEdit, false, [this, maxEdit, f] { acceptLimit(maxEdit, f); });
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
    TrackBarVector->setPageStep(0);
    TrackBarVector->setSingleStep(0);
    connect(TrackBarVector, &QSlider::valueChanged, this, &TByHandsMod::TrackBarVectorChange);
    ComboBoxCurV = new QComboBox(panelPolz);
    ComboBoxCurV->setObjectName(QStringLiteral("ComboBoxCurV"));
    ComboBoxCurV->addItems({QStringLiteral("U, В"), QStringLiteral("ф, °"), QStringLiteral("f, Гц")});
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

    PageControlCoordLeft = new QTabWidget(TabSheetCoord);
    PageControlCoordLeft->setObjectName(QStringLiteral("PageControlCoordLeft"));
    auto* tabAc = new QWidget;
    tabAc->setObjectName(QStringLiteral("TabSheetAC"));
    auto* tabDc = new QWidget;
    tabDc->setObjectName(QStringLiteral("TabSheetDC"));
    PageControlCoordLeft->addTab(tabAc, QStringLiteral("~"));
    PageControlCoordLeft->addTab(tabDc, QStringLiteral("="));

    // "~": four groups (start, end, rate, current), each U and I amplitude,
    // phase and frequency; the field's Tag is its index within the group.
    struct AcGroup {
        const char* name;
        const char* caption;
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
            QLineEdit* edit = addField(group, g.names[k], QString::fromUtf8(acCaptions[g.tag == 4 ? 1 : 0][k]),
                                       g.tag == 6 ? 0 : chars);
            acRampFields_[ManualRamp::index(ManualRamp::Group(quantity), tag)] = edit;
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
            dcRampFields_[tag] = edit;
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
        if (rampTabGuard_)
            return;
        if (!PageControlCoordLeftChanging()) {
            const QScopedValueRollback<bool> guard(rampTabGuard_, true);
            PageControlCoordLeft->setCurrentIndex(rampTab_);
            return;
        }
        rampTab_ = PageControlCoordLeft->currentIndex();
        PageControlCoordLeftChange();
    });

    BitBtnStartCoord = new QPushButton(TabSheetCoord);
    BitBtnStartCoord->setObjectName(QStringLiteral("BitBtnStartCoord"));
    showStartButton(BitBtnStartCoord, false);
    connect(BitBtnStartCoord, &QPushButton::clicked, this, &TByHandsMod::BitBtnStartCoordClick);
    page->addWidget(BitBtnStartCoord, 0, 1, Qt::AlignLeft);
    PaintBoxCoord = new RampDiagramBox(RampDiagramSide, [this](QPainter& painter) { PaintBoxCoordPaint(painter); },
                                       TabSheetCoord);
    PaintBoxCoord->setObjectName(QStringLiteral("PaintBoxCoord"));
    page->addWidget(PaintBoxCoord, 1, 1);
    FrameD2 = new TFrameD(TabSheetCoord);
    FrameD2->setObjectName(QStringLiteral("FrameD2"));
    page->addWidget(FrameD2, 2, 1);
    page->setRowStretch(3, 1);

    TimerCoord = std::make_unique<ModuleTimer>(systemClock(), RampTimerMs);
    TimerCoord->onTimer = [this] { TimerCoordTimer(); };
    answerWatch_ = std::make_unique<ModuleTimer>(systemClock(), AnswerWatchMs);
    answerWatch_->onTimer = [this] { answerWatchTimer(); };
    for (int g = 0; g < 3; ++g)
        for (int tag = 0; tag < 8; ++tag)
            writeRampField(g, tag);
    for (int tag = 0; tag < 8; ++tag)
        writeRampField(3, tag);
}

// ---- ramp page ----

void TByHandsMod::attachRampLink(CommandSender* sender, Clock* clock)
{
    rampSender_ = sender;
    rampClock_ = clock;
    Clock& c = clock ? *clock : systemClock();
    const bool coordOn = TimerCoord->enabled();
    TimerCoord = std::make_unique<ModuleTimer>(c, RampTimerMs);
    TimerCoord->onTimer = [this] { TimerCoordTimer(); };
    TimerCoord->setEnabled(coordOn);
    answerWatch_ = std::make_unique<ModuleTimer>(c, AnswerWatchMs);
    answerWatch_->onTimer = [this] { answerWatchTimer(); };
    answerWatch_->setEnabled(awaiting_ != Awaiting::Nothing);
}

CommandSender* TByHandsMod::rampSender() const
{
    if (rampSender_)
        return rampSender_;
    return XQ2FormMain ? &XQ2FormMain->link().sender() : nullptr;
}

RampScales TByHandsMod::rampScales() const
{
    return rampScalesOf(deviceState(), Limits.ratio[0], Limits.ratio[1]);
}

bool TByHandsMod::rampDcChosen() const
{
    return PageControlCoordLeft->currentIndex() == 1;
}

void TByHandsMod::setRampDcChosen(bool dc)
{
    const QScopedValueRollback<bool> guard(rampTabGuard_, true);
    PageControlCoordLeft->setCurrentIndex(dc ? 1 : 0);
    rampTab_ = dc ? 1 : 0;
    PaintBoxCoord->update();
}

// Group 0..2 the AC amplitudes, phases, frequencies; 3 the DC levels.
void TByHandsMod::writeRampField(int group, int tag)
{
    const int ch = tag % 2;
    if (group == 3) {
        if (QLineEdit* edit = dcRampFields_[tag])
            edit->setText(ManualLimits::formatValue(DcRampValues[tag], 2 + ch));
        return;
    }
    QLineEdit* edit = acRampFields_[ManualRamp::index(ManualRamp::Group(group), tag)];
    if (!edit)
        return;
    const double v = AcRampValues[ManualRamp::index(ManualRamp::Group(group), tag)];
    switch (group) {
    case ManualRamp::Amplitude:
        edit->setText(ManualLimits::formatValue(v, 2 + ch));
        break;
    case ManualRamp::Phase:
        edit->setText(FormatFixed(v * 180.0 / Pi, 5, 2));
        break;
    default:
        edit->setText(FormatFixed(v, 6, 2));
        break;
    }
}

void TByHandsMod::writeRampCurrentFields()
{
    for (int group = 0; group < 4; ++group)
        for (int tag = 6; tag < 8; ++tag)
            writeRampField(group, tag);
}

void TByHandsMod::acceptAcRamp(QLineEdit* edit, int group, int tag)
{
    if (edit->isReadOnly())
        return;
    double& stored = AcRampValues[ManualRamp::index(ManualRamp::Group(group), tag)];
    double typed = 0.0;
    if (ReadNumber(edit->text(), &typed)) {
        const int ch = tag % 2;
        const DeviceState& state = deviceState();
        stored = ManualRamp::limitAc(ManualRamp::Group(group), tag, typed, double(Limits.acMax[ch]) * Limits.ratio[ch],
                                     double(state.FullScale[ch]) * Limits.ratio[ch], state.MaxFrequency);
    }
    writeRampField(group, tag);
    PaintBoxCoord->update();
}

void TByHandsMod::acceptDcRamp(QLineEdit* edit, int tag)
{
    if (edit->isReadOnly())
        return;
    double typed = 0.0;
    if (ReadNumber(edit->text(), &typed)) {
        const int ch = tag % 2;
        DcRampValues[tag] = ManualRamp::limitDc(tag, typed, Limits.dcMax[ch], deviceState().FullScale[ch],
                                                maxDcRampRate(ch, rampScales()), 2 + ch);
    }
    writeRampField(3, tag);
    PaintBoxCoord->update();
}

void TByHandsMod::TabSheetCoordShow()
{
    FrameD2->RefreshIcons();
    ManualRamp::holdToLimits(AcRampValues, DcRampValues, Limits.acMax, Limits.dcMax, rampScales());
    for (int group = 0; group < 4; ++group)
        for (int tag = 0; tag < 8; ++tag)
            writeRampField(group, tag);
    PaintBoxCoord->update();
}

void TByHandsMod::SetRampFieldsEditable(bool editable)
{
    for (int tag = 0; tag < 6; ++tag) {
        for (int group = 0; group < 3; ++group)
            if (QLineEdit* edit = acRampFields_[ManualRamp::index(ManualRamp::Group(group), tag)])
                edit->setReadOnly(!editable);
        if (dcRampFields_[tag])
            dcRampFields_[tag]->setReadOnly(!editable);
    }
    if (editable) {
        // The run is over one way or another: nothing to wait for.
        stopAwaiting();
    }
}

void TByHandsMod::rampToIdle()
{
    TimerCoord->setEnabled(false);
    showStartButton(BitBtnStartCoord, false);
    SetRampFieldsEditable(true);
}

// The clock of the page's timers: the link's when one was attached.
Clock& TByHandsMod::runClock() const
{
    return rampClock_ ? *rampClock_ : systemClock();
}

void TByHandsMod::BitBtnStartCoordClick()
{
    DeviceState& state = deviceState();
    CommandSender* sender = rampSender();
    if (!state.linkReady() || !sender)
        return;

    if (state.GenerationState != genIdle) {
        // The stop handler finishes the rest when the test set confirms.
        BitBtnStartCoord->setEnabled(false);
        const uint8_t stop = cmdStop;
        if (sender->send(&stop, 1) != FT_OK) {
            showRampError(writeErrorText(cmdStop));
            BitBtnStartCoord->setEnabled(true);
            return;
        }
        awaitAnswer(BitBtnStartCoord, Awaiting::Stop);
        return;
    }

    BitBtnStartCoord->setEnabled(false);
    SetRampFieldsEditable(false);
    clearRunTimes();
    for (int input = 0; input < 8; ++input)
        FrameD2->ShowDInTime(input);

    const bool dc = rampDcChosen();
    const std::vector<uint8_t> command = ManualRamp::startCommand(dc, AcRampValues, DcRampValues, Limits.dcMax,
                                                                  rampScales(), LastAcRampTable, LastDcRampTable);
    if (dc) {
        writeRampField(3, 4);
        writeRampField(3, 5);
    }
    writeRampCurrentFields();
    PaintBoxCoord->update();

    if (!ManualRamp::moves(command)) {
        // Nothing would move (or a rate cannot be expressed): nothing is sent.
        rampToIdle();
        Beep(100, 100);
        return;
    }
    state.ActiveTestMode = 1;
    if (sender->send(command.data(), command.size()) != FT_OK) {
        state.ActiveTestMode = 0;
        showRampError(QStringLiteral("Error: FT_Write 0xF8/0xF9"));
        rampToIdle();
        return;
    }
    awaitAnswer(BitBtnStartCoord, Awaiting::Start);
}

void TByHandsMod::awaitAnswer(QPushButton* button, Awaiting what)
{
    awaitingButton_ = button;
    awaiting_ = what;
    awaitingSince_ = runClock().tickCount();
    answerWatch_->setEnabled(true);
}

void TByHandsMod::stopAwaiting()
{
    awaiting_ = Awaiting::Nothing;
    awaitingButton_ = nullptr;
    answerWatch_->setEnabled(false);
}

// While a page waits for the test set's answer: a closed link brings the
// page back at once; an answer that never comes brings the button back
// after a while, so the engineer is never left without a usable button.
void TByHandsMod::answerWatchTimer()
{
    DeviceState& state = deviceState();
    const bool linkLost = !state.linkReady();
    const bool late = uint32_t(runClock().tickCount() - awaitingSince_) >= AnswerMs;
    const uint8_t generation = state.GenerationState;
    QPushButton* button = awaitingButton_;
    auto toIdle = [this, button] {
        if (button == BitBtnStartCoord)
            rampToIdle();
        else
            vectorToIdle();
    };
    if (awaiting_ == Awaiting::Start) {
        if (generation != genIdle) {
            stopAwaiting();
            return;
        }
        if (!linkLost && !late)
            return;
        if (state.ActiveTestMode == 1) {
            state.ActiveTestMode = 0;
            // A start that arrives after all must not run unwatched.
            if (!linkLost && button == BtnStartVD) {
                Output.stop();
            } else if (!linkLost) {
                if (CommandSender* sender = rampSender()) {
                    const uint8_t stop = cmdStop;
                    sender->send(&stop, 1);
                }
            }
        }
        toIdle();
        return;
    }
    if (awaiting_ == Awaiting::Stop) {
        if (generation == genIdle || linkLost) {
            toIdle();
            return;
        }
        if (late) {
            // The run still goes on as far as the program knows: the button
            // may stop it again.
            stopAwaiting();
            button->setEnabled(true);
        }
        return;
    }
    stopAwaiting();
}

void TByHandsMod::showRampError(const QString& text)
{
    dialogs().showError(this, QCoreApplication::applicationName(), text, QStringLiteral("RampErrorBox"));
}

void TByHandsMod::TimerCoordTimer()
{
    const DeviceState& state = deviceState();
    const uint8_t generation = state.GenerationState;
    if (generation != genAcRamp && generation != genDcRamp)
        return;
    const double t = uint32_t(runClock().tickCount() - state.OutputStartTick) * 0.001;
    if (generation == genDcRamp)
        ManualRamp::stepDc(DcRampValues, t);
    else
        ManualRamp::stepAc(AcRampValues, t);
    writeRampCurrentFields();
    PaintBoxCoord->update();
}

void TByHandsMod::ShowRampProgress(const TOutputSnapshot& snapshot)
{
    const uint8_t generation = deviceState().GenerationState;
    if (generation == genDcRamp) {
        TimerCoord->setEnabled(false);
        ManualRamp::currentFromSnapshotDc(DcRampValues, snapshot.Dc, rampScales());
    } else if (generation == genAcRamp) {
        TimerCoord->setEnabled(false);
        ManualRamp::currentFromSnapshotAc(AcRampValues, snapshot.Ac, rampScales());
    } else {
        return;
    }
    writeRampCurrentFields();
    PaintBoxCoord->update();
}

void TByHandsMod::OnRampChannelsDone(uint8_t now, uint8_t before)
{
    ManualRamp::channelsDone(AcRampValues, DcRampValues, now, before);
    writeRampCurrentFields();
    PaintBoxCoord->update();
}

void TByHandsMod::SetTimerEnabled(const QString& timer, bool on)
{
    if (timer == QLatin1String("TimerCoord"))
        TimerCoord->setEnabled(on);
}

bool TByHandsMod::TimerEnabled(const QString& timer) const
{
    return timer == QLatin1String("TimerCoord") && TimerCoord->enabled();
}

bool TByHandsMod::PageControlCoordLeftChanging()
{
    if (deviceState().GenerationState != genIdle) {
        Beep(600, 100);
        return false;
    }
    return true;
}

void TByHandsMod::PageControlCoordLeftChange()
{
    PaintBoxCoord->update();
}

void TByHandsMod::PaintBoxCoordPaint(QPainter& painter)
{
    DrawRampBackground(painter);
    DrawRampVectors(painter, 3, 0, QString());
}

void TByHandsMod::DrawRampBackground(QPainter& painter) const
{
    if (rampDcChosen()) {
        const double dcMax[2] = {Limits.dcMax[0], Limits.dcMax[1]};
        DrawDcScale(painter, RampDiagramSide, dcMax);
    } else {
        DrawVectorScale(painter, RampDiagramSide);
    }
}

void TByHandsMod::DrawRampVectors(QPainter& painter, int kind, int placement, const QString& suffix) const
{
    // Placement and suffix shift and label the protocol's two sets; the
    // screen shows one centred set without a suffix.
    const int tag = std::clamp(kind, 0, 3) * 2;
    const QColor colors[2] = {PaintBoxVD->picture().color[0], PaintBoxVD->picture().color[1]};
    if (rampDcChosen()) {
        DcPicture picture;
        for (int ch = 0; ch < 2; ++ch) {
            picture.dcMax[ch] = Limits.dcMax[ch];
            picture.value[ch] = DcRampValues[tag + ch];
            picture.color[ch] = colors[ch];
        }
        DrawDcBars(painter, RampDiagramSide, picture, placement, suffix);
        return;
    }
    const VectorDiagramMath math(RampDiagramSide);
    VectorPicture picture;
    for (int ch = 0; ch < 2; ++ch) {
        const double a = AcRampValues[ManualRamp::index(ManualRamp::Amplitude, tag + ch)];
        const double phi = AcRampValues[ManualRamp::index(ManualRamp::Phase, tag + ch)];
        const double top = double(Limits.acMax[ch]) * Limits.ratio[ch];
        const double fraction = top > 0.0 ? a / top : 0.0;
        picture.end[ch] = math.pointAt(phi, fraction * math.radius());
        picture.phi[ch] = phi;
        picture.color[ch] = colors[ch];
    }
    DrawVectors(painter, RampDiagramSide, picture, suffix);
}

// ---- limits ----

void TByHandsMod::acceptLimit(QLineEdit* edit, ManualLimits::Field f)
{
    if (edit->isReadOnly())
        return;
    int fs[2];
    float ratio[2];
    fullScale(fs);
    dcRatio(ratio);
    bool changed = false;
    const QString text = Limits.accept(f, edit->text(), fs, ratio, &changed);
    switch (f) {
    case ManualLimits::Field::AcMaxU:
    case ManualLimits::Field::AcMaxI:
        if (changed) {
            const int ch = f == ManualLimits::Field::AcMaxU ? 0 : 1;
            holdAmplitudeCode(ch);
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
            field(ch == 0 ? "LabeledEditMaxUp" : "LabeledEditMaxIp")->setText(text);
        }
        break;
    case ManualLimits::Field::RatioU:
    case ManualLimits::Field::RatioI:
        if (changed)
            UpdateVector(0, 0, f == ManualLimits::Field::RatioU ? 0 : 1, true);
        break;
    default:
        break;
    }
    edit->setText(text);
}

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
    const double value = ManualVectorFields::dcValueAt(slider->value(), ch);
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
    setDcSliderRange(0, Limits.dcSliderLimit(0), true);
    setDcSliderRange(1, Limits.dcSliderLimit(1), true);
    // The engineer's move: a slider that was not at 0 shows and sends 0.
    TrackBarU->setValue(0);
    TrackBarI->setValue(0);
    TabSheetCoordShow();
}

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

void TByHandsMod::holdAmplitudeCode(int ch)
{
    int fs[2];
    fullScale(fs);
    const double top = Limits.acFraction(ch, fs) * FullScaleCode;
    if (VectorCodes[ch] > top)
        VectorCodes[ch] = static_cast<uint32_t>(roundHalfAway(top));
}

// ---- vectors ----

QString TByHandsMod::amplitudeText(int ch) const
{
    int fs[2];
    fullScale(fs);
    return ManualLimits::formatValue(baseAmplitudeValue(VectorCodes[ch], fs[ch], Limits.ratio[ch]), 2 + ch);
}

QString TByHandsMod::phaseText(int ch) const
{
    return FormatFixed(VectorPhases[ch] * 180.0 / Pi, 5, 2);
}

QString TByHandsMod::frequencyText(int ch) const
{
    return FormatFixed(VectorCodes[4 + ch] * 10000.0 / TwoPow32, 6, 2);
}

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
    if (ch == selected_) {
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
        default:
            break;
        }
    }
    SendAmplitudeUpdate(0);
    PaintBoxVD->update();
}

void TByHandsMod::SendAmplitudeUpdate(int kind)
{
    // Only this window's own output is changed from here.
    if (deviceState().ActiveTestMode != 1)
        return;
    if (Output.sendUpdate(kind == 1 ? 1 : 0, outputLevels()) == ManualOutput::Result::Failed)
        showWriteError(Output.errorText());
}

void TByHandsMod::TrackBarVectorChange(int position)
{
    const int ch = selected_;
    switch (ComboBoxCurV->currentIndex()) {
    case 0:
        VectorCodes[ch] = VectorDiagramMath::amplitudeFromSlider(position);
        UpdateVector(0, 0, ch, true);
        break;
    case 1: {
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
    const int S = TrackBarVector->maximum();
    for (int ch = 0; ch < 2; ++ch)
        VectorPageSizes[ch] = VectorDiagramMath::pageSize(VectorSteps[ch], Limits.acMax[ch], S);
    VectorPageSizes[2] = VectorDiagramMath::pageSize(VectorSteps[2], 720.0, S);
    VectorPageSizes[3] = VectorDiagramMath::pageSize(VectorSteps[3], deviceState().MaxFrequency, S);
}

void TByHandsMod::refreshSliderPage()
{
    const int ch = selected_;
    int fs[2];
    fullScale(fs);
    const DeviceState& state = deviceState();
    const int quantity = ComboBoxCurV->currentIndex();
    const bool locked = state.SyncCapable && state.SyncActive && quantity == 2;
    const bool acOn = generationMode() != 1;
    TrackBarVector->setEnabled(acOn && !locked);
    EditRight->setReadOnly(locked);
    QLineEdit* maxX = field("LabeledEditMaxX");
    QLineEdit* shag = field("LabeledEditShag");
    const QSignalBlocker blocker(TrackBarVector);
    TrackBarVector->setRange(0, VectorDiagramMath::SliderMax);
    int page = 0;
    switch (quantity) {
    case 0:
        TrackBarVector->setRange(0, VectorDiagramMath::amplitudeSliderMax(Limits.acFraction(ch, fs)));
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
    selected_ = ch;
    {
        const QSignalBlocker blockU(RadioButtonU);
        const QSignalBlocker blockI(RadioButtonI);
        (ch == 0 ? RadioButtonU : RadioButtonI)->setChecked(true);
    }
    refreshSliderPage();
    ComboBoxCurV->setItemText(0, fieldLabel(ch == 0 ? "LabeledEditU" : "LabeledEditI")->text());
}

void TByHandsMod::RadioButtonIClick(int tag)
{
    PMV_UClick(tag);
}

// ---- window rules ----

int TByHandsMod::generationMode() const
{
    for (int i = 0; i < 3; ++i)
        if (RegimItems[i]->isChecked())
            return i;
    return 0;
}

void TByHandsMod::setGenerationMode(int mode)
{
    mode = std::clamp(mode, 0, 2);
    if (RegimItems[mode]->isChecked())
        RadioGroupRegimClick();
    else
        RegimItems[mode]->setChecked(true);
}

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
        const bool sync = deviceState().SyncActive;
        field("LabeledEditUf")->setEnabled(!sync);
        field("LabeledEditIf")->setEnabled(!sync);
    }
}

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

void TByHandsMod::TabSheetVectorDiaShow()
{
    FrameD1->RefreshIcons();
    int fs[2];
    fullScale(fs);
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
    DeviceState& state = deviceState();
    if (!state.linkReady())
        return;
    if (state.GenerationState != genIdle) {
        BtnStartVD->setEnabled(false);
        switch (Output.stop()) {
        case ManualOutput::Result::Sent:
            awaitAnswer(BtnStartVD, Awaiting::Stop);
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
    BtnStartVD->setEnabled(false);
    RadioGroupRegim->setEnabled(false);
    // The run clocks and the inputs' first-change times start again; the
    // frame shows the inputs' times anew.
    clearRunTimes();
    for (int input = 0; input < 8; ++input)
        FrameD1->ShowDInTime(input);
    switch (Output.start(generationMode(), outputLevels())) {
    case ManualOutput::Result::Sent:
        awaitAnswer(BtnStartVD, Awaiting::Start);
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

void TByHandsMod::vectorToIdle()
{
    showStartButton(BtnStartVD, false);
    RadioGroupRegim->setEnabled(true);
    if (awaitingButton_ == BtnStartVD)
        stopAwaiting();
}

ManualOutput::Levels TByHandsMod::outputLevels() const
{
    ManualOutput::Levels levels;
    std::copy(std::begin(VectorCodes), std::end(VectorCodes), levels.codes);
    levels.dcPosition[0] = TrackBarU->value();
    levels.dcPosition[1] = TrackBarI->value();
    return levels;
}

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
    if (synchronised && code != 0) {
        const double timeFactor = deviceState().TimeFactor;
        const uint32_t own = static_cast<uint32_t>(
            std::clamp<int64_t>(roundHalfAway(code / (timeFactor > 0.0 ? timeFactor : 1.0)), 0, 0xFFFFFFFFll));
        VectorCodes[4] = VectorCodes[5] = own;
        field("LabeledEditUf")->setText(frequencyText(0));
        field("LabeledEditIf")->setText(frequencyText(1));
        if (ComboBoxCurV->currentIndex() == 2) {
            const QSignalBlocker blocker(TrackBarVector);
            TrackBarVector->setValue(VectorDiagramMath::frequencyToSlider(VectorCodes[4 + selected_]));
            EditRight->setText(frequencyText(selected_));
        }
        // The ramp starts and ends at the mains frequency too, unrounded.
        const double hz = code / (timeFactor > 0.0 ? timeFactor : 1.0) * 10000.0 / TwoPow32;
        for (int tag = 0; tag < 4; ++tag) {
            AcRampValues[ManualRamp::index(ManualRamp::Frequency, tag)] = hz;
            writeRampField(ManualRamp::Frequency, tag);
        }
        PaintBoxCoord->update();
        // Nothing goes to the test set: it follows the mains itself.
    }
    if (generationMode() != 1) {
        field("LabeledEditUf")->setEnabled(!synchronised);
        field("LabeledEditIf")->setEnabled(!synchronised);
    }
    if (ComboBoxCurV->currentIndex() == 2) {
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
    NumericField* right = NumericField::attach(EditRight, Opt{}, [this](bool enter) {
        switch (ComboBoxCurV->currentIndex()) {
        case 0:
            acceptAmplitude(EditRight, selected_, enter);
            break;
        case 1:
            acceptPhase(EditRight, selected_, enter);
            break;
        default:
            acceptFrequency(EditRight, selected_, enter, true);
            break;
        }
    });
    // '-' only while the slider moves the phase.
    connect(ComboBoxCurV, &QComboBox::currentIndexChanged, this, [right](int index) { right->setSigned(index == 1); });
}

void TByHandsMod::acceptAmplitude(QLineEdit* edit, int ch, bool enter)
{
    const std::optional<double> typed = NumericRules::parse(edit->text());
    if (!typed) {
        edit->setText(amplitudeText(ch));
        return;
    }
    int fs[2];
    fullScale(fs);
    const double value = ManualVectorFields::amplitude(*typed, Limits.acMax[ch], Limits.ratio[ch]);
    const uint32_t code = baseAmplitudeCode(value, fs[ch], Limits.ratio[ch]);
    if (!enter && code == VectorCodes[ch]) {
        // Unchanged: the slider's field keeps its text as typed.
        if (edit != EditRight)
            edit->setText(ManualLimits::formatValue(value, 2 + ch));
        return;
    }
    VectorCodes[ch] = code;
    UpdateVector(0, 0, ch, true);
}

void TByHandsMod::acceptPhase(QLineEdit* edit, int ch, bool enter)
{
    const std::optional<double> typed = NumericRules::parse(edit->text());
    if (!typed) {
        edit->setText(phaseText(ch));
        return;
    }
    if (!enter && *typed / 180.0 * Pi == VectorPhases[ch]) {
        edit->setText(phaseText(ch));
        return;
    }
    const double radians = ManualVectorFields::phaseRadians(*typed);
    VectorPhases[ch] = radians;
    VectorCodes[2 + ch] = phaseCodeTruncated(radians);
    UpdateVector(0, 0, ch, true);
}

void TByHandsMod::acceptFrequency(QLineEdit* edit, int ch, bool enter, bool fromSlider)
{
    const std::optional<double> typed = NumericRules::parse(edit->text());
    if (!typed) {
        edit->setText(frequencyText(ch));
        return;
    }
    const double value = ManualVectorFields::frequency(*typed, deviceState().MaxFrequency);
    const uint32_t code = frequencyCode(value, 1.0);
    // The frequency field shows the value typed, the slider's field the code's.
    edit->setText(fromSlider ? FormatFixed(code * 10000.0 / TwoPow32, 6, 2) : FormatFixed(value, 6, 2));
    if (!enter && code == VectorCodes[4 + ch])
        return;
    VectorCodes[4 + ch] = code;
    if (fromSlider || (ComboBoxCurV->currentIndex() == 2 && selected_ == ch)) {
        const QSignalBlocker blocker(TrackBarVector);
        TrackBarVector->setValue(VectorDiagramMath::frequencyToSlider(code));
        (fromSlider ? field(ch == 0 ? "LabeledEditUf" : "LabeledEditIf") : EditRight)->setText(edit->text());
    }
    SendAmplitudeUpdate(0);
}

void TByHandsMod::acceptDcValue(int ch)
{
    QLineEdit* edit = field(ch == 0 ? "LabeledEditUp" : "LabeledEditIp");
    QSlider* slider = ch == 0 ? TrackBarU : TrackBarI;
    const std::optional<double> typed = NumericRules::parse(edit->text());
    if (!typed) {
        edit->setText(ManualLimits::formatValue(ManualVectorFields::dcValueAt(slider->value(), ch), 2 + ch));
        return;
    }
    const double value = ManualVectorFields::dcValue(*typed, Limits.dcMax[ch]);
    // The engineer's move: the slider's handling writes the field and sends.
    slider->setValue(ManualVectorFields::dcPosition(value, ch));
    edit->setText(ManualLimits::formatValue(value, 2 + ch));
}

void TByHandsMod::acceptVectorStep(bool enter)
{
    QLineEdit* edit = field("LabeledEditShag");
    const int quantity = ComboBoxCurV->currentIndex();
    const int ch = selected_;
    const double ratio = Limits.ratio[ch];
    const double shown = quantity == 0 ? VectorSteps[ch] * ratio : VectorSteps[quantity == 1 ? 2 : 3];
    const std::optional<double> typed = NumericRules::parse(edit->text());
    if (typed && (enter || *typed != shown)) {
        // A larger step is refused: the one in force comes back.
        if (const auto step = ManualVectorFields::vectorStep(quantity, ch, *typed, Limits.acMax[ch], ratio,
                                                             deviceState().MaxFrequency)) {
            VectorSteps[step->index] = step->value;
            VectorPageSizes[step->index] = step->pageSize;
        }
    }
    const int32_t page = VectorPageSizes[ManualVectorFields::stepIndex(quantity, ch)];
    {
        const QSignalBlocker blocker(TrackBarVector);
        TrackBarVector->setPageStep(page);
        TrackBarVector->setSingleStep(page);
    }
    if (quantity == 0)
        edit->setText(ManualLimits::formatValue(VectorSteps[ch] * ratio, 2 + ch));
    else
        edit->setText(FormatFixed(VectorSteps[quantity == 1 ? 2 : 3], quantity == 1 ? 5 : 6, 2));
}

void TByHandsMod::acceptDcStep(int ch)
{
    QLineEdit* edit = field(ch == 0 ? "LabeledEditShagUp" : "LabeledEditShagIp");
    QSlider* slider = ch == 0 ? TrackBarU : TrackBarI;
    const double scale = ManualLimits::DcSliderScale[ch];
    const std::optional<double> typed = NumericRules::parse(edit->text());
    // A step above half the maximum, or below 0, is refused.
    const std::optional<int> step = typed ? ManualVectorFields::dcStep(*typed, Limits.dcMax[ch], ch) : std::nullopt;
    if (step) {
        const QSignalBlocker blocker(slider);
        slider->setPageStep(*step);
        slider->setSingleStep(*step);
    }
    edit->setText(ManualLimits::formatValue(slider->singleStep() / scale, 2 + ch));
}

bool TByHandsMod::ownRunActive() const
{
    return deviceState().GenerationState != 0 && deviceState().ActiveTestMode == 1;
}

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
    if (!shown)
        return;
    showStartButton(shown, running);
    // The test set has answered.
    if (shown == awaitingButton_)
        stopAwaiting();
}

void TByHandsMod::SetStartEnabled(bool enabled)
{
    BtnStartVD->setEnabled(enabled);
}

void TByHandsMod::SetPanelEnabled(const QString& panel, bool enabled)
{
    if (panel == QLatin1String("RadioGroupRegim"))
        RadioGroupRegim->setEnabled(enabled);
}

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

QImage TByHandsMod::vectorImage() const
{
    return RenderVectorImage(PaintBoxVD->math().width(), PaintBoxVD->picture());
}

QImage TByHandsMod::dcImage(int width) const
{
    DcPicture picture;
    for (int ch = 0; ch < 2; ++ch) {
        picture.dcMax[ch] = Limits.dcMax[ch];
        picture.value[ch] = ManualVectorFields::dcValueAt((ch == 0 ? TrackBarU : TrackBarI)->value(), ch);
        picture.color[ch] = PaintBoxVD->picture().color[ch];
    }
    return RenderDcImage(width, picture);
}

// ---- setup file ----

namespace {

// The header fields in the order of the file's keys.
const char* const HeaderFields[5] = {"LabeledEditOrganizacia", "LabeledEditStancia", "LabeledEditPrisojedinenie",
                                     "LabeledEditUstrojstvo", "LabeledEditProveriajushij"};

} // namespace

ManualSetup TByHandsMod::currentSetup() const
{
    ManualSetup s;
    QString* header[5] = {&s.header.Organization, &s.header.Station, &s.header.Connection, &s.header.Device,
                          &s.header.Tester};
    for (int i = 0; i < 5; ++i)
        *header[i] = field(QString::fromLatin1(HeaderFields[i]))->text();
    s.maximums = {Limits.acMax[0], Limits.acMax[1], Limits.dcMax[0], Limits.dcMax[1], Limits.ratio[0], Limits.ratio[1]};
    std::copy(std::begin(VectorSteps), std::end(VectorSteps), s.steps);
    s.generationMode = generationMode();
    for (int ch = 0; ch < 2; ++ch) {
        ManualVector& v = s.vector[ch];
        v.amplitudeCode = VectorCodes[ch];
        v.frequencyCode = VectorCodes[4 + ch];
        v.phase = VectorPhases[ch];
        v.x = PaintBoxVD->picture().end[ch].x();
        v.y = PaintBoxVD->picture().end[ch].y();
        v.dc = ManualVectorFields::dcValueAt((ch == 0 ? TrackBarU : TrackBarI)->value(), ch);
    }
    s.ramp.tab = rampDcChosen() ? 1 : 0;
    for (int j = 0; j < 6; ++j) {
        s.ramp.dc[j] = DcRampValues[j];
        s.ramp.ac[j] = AcRampValues[ManualRamp::index(ManualRamp::Amplitude, j)];
        s.ramp.phase[j] = AcRampValues[ManualRamp::index(ManualRamp::Phase, j)];
        s.ramp.frequency[j] = AcRampValues[ManualRamp::index(ManualRamp::Frequency, j)];
    }
    return s;
}

void TByHandsMod::ButtonSaveClick()
{
    const QString path = dialogs().saveFileName(this, manualSaveDialog(setupPath_));
    if (path.isEmpty())
        return;
    // The file is read first: another module's sections in it stay.
    IniFile ini;
    SaveFailure failure;
    bool saved = SetupFileFrame::openForSave(ini, path, &failure);
    if (saved) {
        writeManualSetup(ini, currentSetup());
        DFrameProgram->SaveDiscreteSettings(ini);
        saved = SetupFileFrame::save(ini, path, &failure);
    }
    // Only a file that holds the setup becomes the module's last one (the
    // default setup the main window remembers).
    if (saved)
        setupPath_ = path;
    if (!saved)
        openSaveFailureBox(this, path, failure, QStringLiteral("SaveSetupErrorBox"));
}

void TByHandsMod::ButtonLoadClick()
{
    const QString path = dialogs().openFileName(this, manualOpenDialog(openPath_));
    if (path.isEmpty())
        return;
    openPath_ = path;
    LoadSetupFile();
}

void TByHandsMod::LoadSetupFileFrom(const QString& path)
{
    openPath_ = path;
    LoadSetupFile();
}

void TByHandsMod::LoadSetupFile()
{
    // A missing or unreadable file loads every default; nothing is reported.
    IniFile ini;
    SetupFileFrame::openForRead(ini, openPath_);
    const DeviceState& state = deviceState();
    ManualSetupBounds bounds;
    bounds.diagramWidth = PaintBoxVD->math().width();
    bounds.maxFrequency = state.MaxFrequency;
    int fs[2];
    fullScale(fs);
    bounds.fullScale[0] = fs[0];
    bounds.fullScale[1] = fs[1];
    const ManualSetup s = readManualSetup(ini, bounds);

    const QString header[5] = {s.header.Organization, s.header.Station, s.header.Connection, s.header.Device,
                               s.header.Tester};
    for (int i = 0; i < 5; ++i)
        field(QString::fromLatin1(HeaderFields[i]))->setText(header[i]);

    const double acMax[2] = {s.maximums.AC_Umax, s.maximums.AC_Imax};
    const double dcMax[2] = {s.maximums.DC_Umax, s.maximums.DC_Imax};
    const double ratio[2] = {s.maximums.kU, s.maximums.kI};
    LoadLimits(acMax, dcMax, ratio);

    std::copy(std::begin(s.steps), std::end(s.steps), VectorSteps);
    computePageSizes();

    for (int ch = 0; ch < 2; ++ch) {
        const ManualVector& v = s.vector[ch];
        VectorCodes[ch] = v.amplitudeCode;
        VectorCodes[4 + ch] = v.frequencyCode;
        VectorPhases[ch] = v.phase;
        VectorCodes[2 + ch] = phaseCodeTruncated(v.phase);
        PaintBoxVD->picture().end[ch] = QPoint(v.x, v.y);
    }
    setGenerationMode(s.generationMode);

    for (int j = 0; j < 6; ++j) {
        DcRampValues[j] = s.ramp.dc[j];
        AcRampValues[ManualRamp::index(ManualRamp::Amplitude, j)] = s.ramp.ac[j];
        AcRampValues[ManualRamp::index(ManualRamp::Phase, j)] = s.ramp.phase[j];
        AcRampValues[ManualRamp::index(ManualRamp::Frequency, j)] = s.ramp.frequency[j];
    }
    setRampDcChosen(s.ramp.tab == 1);

    // Also sends the discrete configuration while the test set is connected.
    DFrameProgram->LoadDiscreteSettings(ini);

    ApplyDeviceLimits();
    // A file's amplitude above the maximum now in force (the file's own,
    // lowered to the test set's) would start the output above what the
    // engineer allows: it comes down to that maximum.
    for (int ch = 0; ch < 2; ++ch) {
        holdAmplitudeCode(ch);
        UpdateVector(0, 0, ch, true);
    }
    // As the engineer's moves, so the value fields show the loaded levels;
    // nothing goes out, as no output runs while a file loads.
    for (int ch = 0; ch < 2; ++ch) {
        const double dc = ManualVectorFields::dcValue(s.vector[ch].dc, Limits.dcMax[ch]);
        (ch == 0 ? TrackBarU : TrackBarI)->setValue(ManualVectorFields::dcPosition(dc, ch));
    }
    PMV_UClick(selected_);
    for (int ch = 0; ch < 2; ++ch)
        field(ch == 0 ? "LabeledEditUf" : "LabeledEditIf")->setText(frequencyText(ch));
    setupPath_ = openPath_;
}

// ---- language ----

void TByHandsMod::LoadLanguage(const IniFile& language)
{
    const QString section = QString::fromLatin1(Section);
    const QString protocolSection = QStringLiteral("Protocol");
    auto read = [&](const QString& sect, const char* key, const QString& current) {
        return language.ReadString(sect, QString::fromLatin1(key), current);
    };
    // One control's text by its component name, read with the text it shows
    // as default: a labelled field's label, a page's tab, a group's title, a
    // button's caption. A control not built (yet) is skipped.
    auto apply = [&](const QString& sect, const char* key, const char* name) {
        const QString object = QString::fromLatin1(name);
        QLabel* label = fieldLabel(object);
        if (!label)
            label = findChild<QLabel*>(object + QStringLiteral("Label"));
        if (label) {
            label->setText(read(sect, key, label->text()));
            return;
        }
        auto* widget = findChild<QWidget*>(object);
        if (!widget)
            return;
        if (const int tab = PageControlMain->indexOf(widget); tab >= 0)
            PageControlMain->setTabText(tab, read(sect, key, PageControlMain->tabText(tab)));
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            group->setTitle(read(sect, key, group->title()));
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->setText(read(sect, key, button->text()));
    };

    setWindowTitle(read(section, "ByHandsWin", windowTitle()));

    const ManualStartCaptions run = manualStartCaptions(deviceState().GenerationState, deviceState().ActiveTestMode);
    BtnStartVD->setText(run.vectorStop ? sharedTexts().Stop : sharedTexts().Start);
    if (auto* coordStart = findChild<QAbstractButton*>(QStringLiteral("BitBtnStartCoord")))
        coordStart->setText(run.coordStop ? sharedTexts().Stop : sharedTexts().Start);

    static const std::pair<const char*, const char*> windowKeys[] = {
        {"Configuration", "TabSheetConfig"},
        {"DeviceInfo", "GroupBoxUstrojstvo"},
        {"Device", "LabeledEditUstrojstvo"},
        {"Organization", "LabeledEditOrganizacia"},
        {"Sub_Station", "LabeledEditStancia"},
        {"Attachment", "LabeledEditPrisojedinenie"},
        {"Checker", "LabeledEditProveriajushij"},
        {"ACmax", "GroupBoxPeremennijTok"},
        {"DCmax", "GroupBoxPostojannijTok"},
        {"TransRatio", "GroupBoxKoeffTrans"},
        {"ManualChange", "TabSheetVectorDia"},
        {"VectorDiagram", "GroupBoxDiagram"},
        {"Step", "LabeledEditShag"},
        {"Step", "LabeledEditShagUp"},
        {"Step", "LabeledEditShagIp"},
        {"Maximum", "LabeledEditMaxX"},
        {"GenerationMode", "RadioGroupRegim"},
        {"AC", "GroupBoxUI"},
        {"DC_U", "GroupBoxUp"},
        {"DC_I", "GroupBoxIp"},
        {"Max", "LabeledEditMaxUp"},
        {"Max", "LabeledEditMaxIp"},
        {"Umax_V", "LabeledEditUmaxDC"},
        {"Umax_V", "LabeledEditUmaxAC"},
        {"Imax_A", "LabeledEditImaxDC"},
        {"Imax_A", "LabeledEditImaxAC"},
        {"Parameters", "GroupBoxLoadSave"},
        {"Default", "CheckBoxDef"},
        {"LoadFile", "ButtonLoad"},
        {"SaveFile", "ButtonSave"},
        {"AutoCoord", "TabSheetCoord"},
        {"VectorDiagram", "GroupBoxRightCoord"},
        {"AC_start", "GroupBoxUI1"},
        {"AC_end", "GroupBoxUI2"},
        {"AC_dt", "GroupBox_dt"},
        {"AC_cur", "GroupBoxCur"},
        {"dUdt", "LabeledEdit_dU"},
        {"dUdt", "LabeledEdit_dUp"},
        {"dIdt", "LabeledEdit_dI"},
        {"dIdt", "LabeledEdit_dIp"},
        {"dPhidt", "LabeledEdit_dfazU"},
        {"dPhidt", "LabeledEdit_dfazI"},
        {"dfdt", "LabeledEdit_dfU"},
        {"dfdt", "LabeledEdit_dfI"},
        {"DC_Start", "GroupBoxPStart"},
        {"DC_end", "GroupBoxPEnd"},
        {"DC_dt", "GroupBoxPDelta"},
        {"DC_cur", "GroupBoxPCur"},
    };
    for (const auto& [key, name] : windowKeys)
        apply(section, key, name);

    // The shared protocol words label the value fields; each field keeps
    // its own text when the file lacks the key (the manual page's current
    // fields show a Latin A, the ramp page's a Cyrillic one).
    static const std::pair<const char*, const char*> protocolKeys[] = {
        {"U_V", "LabeledEditU"},         {"U_V", "LabeledEditUp"},         {"U_V", "LabeledEditU1"},
        {"U_V", "LabeledEditU2"},        {"U_V", "LabeledEditUcur"},       {"U_V", "LabeledEditUp1"},
        {"U_V", "LabeledEditUp2"},       {"U_V", "LabeledEditUpCur"},      {"I_A", "LabeledEditI"},
        {"I_A", "LabeledEditIp"},        {"I_A", "LabeledEditI1"},         {"I_A", "LabeledEditI2"},
        {"I_A", "LabeledEditIcur"},      {"I_A", "LabeledEditIp1"},        {"I_A", "LabeledEditIp2"},
        {"I_A", "LabeledEditIpCur"},     {"f_Hz", "LabeledEditUf"},        {"f_Hz", "LabeledEditIf"},
        {"f_Hz", "LabeledEditUF1"},      {"f_Hz", "LabeledEditUF2"},       {"f_Hz", "LabeledEditUFcur"},
        {"f_Hz", "LabeledEditIF1"},      {"f_Hz", "LabeledEditIF2"},       {"f_Hz", "LabeledEditIFcur"},
        {"Faz_gradus", "LabeledEditFazU"}, {"Faz_gradus", "LabeledEditFazI"}, {"Faz_gradus", "LabeledEditFazU1"},
        {"Faz_gradus", "LabeledEditFazU2"}, {"Faz_gradus", "LabeledEditFazUcur"}, {"Faz_gradus", "LabeledEditFazI1"},
        {"Faz_gradus", "LabeledEditFazI2"}, {"Faz_gradus", "LabeledEditFazIcur"}, {"U", "LabeledEditUtrans"},
        {"I", "LabeledEditItrans"},
    };
    for (const auto& [key, name] : protocolKeys)
        apply(protocolSection, key, name);
    PaintBoxVD->PMV_U->setText(read(protocolSection, "U", PaintBoxVD->PMV_U->text()));
    PaintBoxVD->PMV_I->setText(read(protocolSection, "I", PaintBoxVD->PMV_I->text()));

    ManualProtocolTexts& rows = manualProtocolTexts();
    rows.Coord_start = read(protocolSection, "Coord_start", rows.Coord_start);
    rows.Coord_end = read(protocolSection, "Coord_end", rows.Coord_end);
    rows.Coord_dt = read(protocolSection, "Coord_dt", rows.Coord_dt);
    rows.Coord_cur = read(protocolSection, "Coord_cur", rows.Coord_cur);

    ComboBoxCurV->setItemText(0, fieldLabel(selected_ == 0 ? "LabeledEditU" : "LabeledEditI")->text());
    ComboBoxCurV->setItemText(1, fieldLabel("LabeledEditFazU")->text());
    ComboBoxCurV->setItemText(2, fieldLabel("LabeledEditUf")->text());

    // The window loads the texts of the frames it holds.
    DFrameProgram->LoadLanguage(language);
    FrameD1->LoadLanguage(language);
    FrameD2->LoadLanguage(language);

    manualDialogTexts().load(language);
}

// ---- protocol ----

QImage TByHandsMod::protocolPicture() const
{
    const int width = PaintBoxVD->math().width();
    if (PageControlMain->currentIndex() == 2) {
        // The ramp diagram of the tab shown, with the start set on the left
        // and the current set on the right, brought to the manual page's
        // picture size so the protocol's pictures keep one size.
        QImage image(width, width, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(double(width) / RampDiagramSide, double(width) / RampDiagramSide);
        DrawRampBackground(painter);
        DrawRampVectors(painter, 0, 1, sharedTexts().ini);
        DrawRampVectors(painter, 3, 2, sharedTexts().fin);
        return image;
    }
    return generationMode() == 1 ? dcImage(width) : vectorImage();
}

void TByHandsMod::CreateProtocol()
{
    if (!XQ2FormMain)
        return;
    // The time is taken once, when the writer starts.
    const QDateTime now = QDateTime::currentDateTime();
    // Margins and orientation come from the one page setup of all protocols.
    ManualProtocolInput input = manualProtocolInput(*this, now, XQ2FormMain->protocols().PageSetup.rtfPageSetup());
    input.appTitle = XQ2FormMain->windowTitle();
    DFrameProgram->WriteProtocolTable(input.discreteTable);
    const QByteArray rtf = buildManualProtocol(input, sharedTexts(), manualProtocolTexts());
    XQ2FormMain->RichEditReport->setReportRtf(rtf);
    replaceProtocolMarker(*XQ2FormMain->RichEditReport, *XQ2FormMain->RichEditOle, QStringLiteral("#Pic"),
                          protocolPicture());
}
