#include "relays/TFormTimeRelay.h"

#include "app/ProtocolTabs.h"
#include "app/ReportPictures.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "device/DeviceState.h"
#include "manual/ManualProtocol.h"
#include "manual/TFrameD.h"
#include "platform/Clock.h"
#include "platform/ModuleTimer.h"
#include "relays/TimeRelayDiagram.h"
#include "relays/TimeRelayProtocol.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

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

void TFormTimeRelay::SendDOutProgram() {}

bool TFormTimeRelay::SaveSetupFileTo(const QString&, SaveFailure*)
{
    return false;
}

void TFormTimeRelay::RefreshDOutIcons() {}

void TFormTimeRelay::RefreshDInIcons() {}

void TFormTimeRelay::RefreshDInIcon(int) {}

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
