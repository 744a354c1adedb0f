#include "app/TFrameD.h"

#include "app/InputEvents.h"
#include "app/ModuleWindow.h"
#include "app/OptionsIni.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/IniFile.h"
#include "common/Numbers.h"
#include "device/CommandSender.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/Protocol.h"
#include "platform/Dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int Channels = 4;
constexpr int IconWidth = 30;
constexpr int IconHeight = 18;

const QString Section = QStringLiteral("ByHandsMode");
const QString StateHint = QStringLiteral("Состояние");

uint8_t dOutBits(const DeviceState& state)
{
    uint8_t bits = 0;
    for (int i = 0; i < 8; ++i)
        if (state.DOutState[i])
            bits |= uint8_t(1u << i);
    return bits;
}

} // namespace

namespace FrameDRules {

std::vector<uint8_t> dOutClickCommand(const DeviceState& state, int channel)
{
    const uint8_t mask = dOutBits(state) ^ uint8_t(1u << channel);
    return {cmdSetDOut, mask};
}

QString dInTimeText(double seconds)
{
    // Eight significant digits first, so a time computed from ticks shows
    // no noise of the binary fraction in its last decimal.
    return FormatFixed(seconds, 8, 4);
}

} // namespace FrameDRules

void FrameDImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit clicked(this);
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

// The program's frames talk to the main window, found anew at every call:
// a frame may outlive it at close-down.
struct TFrameD::MainWindowHost : FrameDHost {
    explicit MainWindowHost(TFrameD& frame) : frame_(frame) {}

    CommandSender* sender() override { return XQ2FormMain ? &XQ2FormMain->link().sender() : nullptr; }
    void refreshAllDOutIcons() override
    {
        if (XQ2FormMain)
            XQ2FormMain->RefreshAllDOutIcons();
        else
            frame_.RefreshDOutIcons();
    }
    void showErrorBox(const QString& text) override
    {
        if (XQ2FormMain) {
            XQ2FormMain->showErrorBox(text);
            return;
        }
        dialogs().showError(&frame_, QString(), text);
    }

    TFrameD& frame_;
};

TFrameD::TFrameD(QWidget* owner)
    : QFrame(owner)
    , ownHost_(std::make_unique<MainWindowHost>(*this))
    , host_(ownHost_.get())
    , state_(deviceState())
    , run_(discreteRunState())
{
    if (XQ2FormMain) {
        mainWindow_ = XQ2FormMain;
        registry_ = &XQ2FormMain->FrameDList;
    }
    const OptionsFile& options = OptionsIni();
    dInOn_ = standardColor(options.colorIndex(OptionsKeys::ColorBoxDInON, DefaultColorIndexDInON));
    dInOff_ = standardColor(options.colorIndex(OptionsKeys::ColorBoxDInOff, DefaultColorIndexDInOff));
    build();
}

TFrameD::TFrameD(std::vector<DiscreteFrame*>& registry, FrameDHost& host, DeviceState& state, DiscreteRunState& run,
                 QWidget* owner)
    : QFrame(owner)
    , registry_(&registry)
    , host_(&host)
    , state_(state)
    , run_(run)
    , dInOn_(standardColor(DefaultColorIndexDInON))
    , dInOff_(standardColor(DefaultColorIndexDInOff))
{
    build();
}

TFrameD::~TFrameD()
{
    // The main window clears XQ2FormMain first thing when it goes, and its
    // list goes with it; a frame destroyed after that has nothing to leave.
    if (mainWindow_ && XQ2FormMain != mainWindow_)
        return;
    if (registry_)
        registry_->erase(std::remove(registry_->begin(), registry_->end(), static_cast<DiscreteFrame*>(this)),
                         registry_->end());
}

void TFrameD::build()
{
    setObjectName(QStringLiteral("FrameD"));

    GroupBoxDIn = new QGroupBox(QStringLiteral("Дискретные входы"), this);
    GroupBoxDIn->setObjectName(QStringLiteral("GroupBoxDIn"));
    GroupBoxDOut = new QGroupBox(QStringLiteral("Дискретные выходы"), this);
    GroupBoxDOut->setObjectName(QStringLiteral("GroupBoxDOut"));

    auto* inGrid = new QGridLayout(GroupBoxDIn);
    auto* outGrid = new QGridLayout(GroupBoxDOut);
    const auto number = [](const char* prefix, int i) { return QString::fromLatin1(prefix) + QString::number(i + 1); };

    for (int i = 0; i < Channels; ++i) {
        QLabel* in = new QLabel(GroupBoxDIn);
        in->setObjectName(number("ImageDIn", i));
        in->setToolTip(StateHint);
        in->setCursor(Qt::ForbiddenCursor);
        in->setFixedSize(IconWidth, IconHeight);
        ImageDIn[i] = in;

        LabelDIn[i] = new QLabel(QStringLiteral("№") + QString::number(i + 1), GroupBoxDIn);
        LabelDIn[i]->setObjectName(number("LabelDIn", i));

        LabeledEditDIn[i] = new QLineEdit(GroupBoxDIn);
        LabeledEditDIn[i]->setObjectName(number("LabeledEditDIn", i));
        LabeledEditDIn[i]->setReadOnly(true);
        LabeledEditDIn[i]->setMaximumWidth(80);
        auto* unit = new QLabel(QStringLiteral("c"), GroupBoxDIn);
        unit->setObjectName(number("LabeledEditDIn", i) + QStringLiteral("Label"));
        unit->setBuddy(LabeledEditDIn[i]);

        inGrid->addWidget(in, i, 0);
        inGrid->addWidget(LabelDIn[i], i, 1);
        inGrid->addWidget(LabeledEditDIn[i], i, 2);
        inGrid->addWidget(unit, i, 3);

        FrameDImage* out = new FrameDImage(GroupBoxDOut);
        out->setObjectName(number("ImageDOut", i));
        out->setProperty("Tag", i);
        out->setToolTip(StateHint);
        out->setCursor(Qt::PointingHandCursor);
        out->setFixedSize(IconWidth, IconHeight);
        connect(out, &FrameDImage::clicked, this, &TFrameD::ImageDOut1Click);
        ImageDOut[i] = out;

        LabelDOut[i] = new QLabel(QStringLiteral("№") + QString::number(i + 1), GroupBoxDOut);
        LabelDOut[i]->setObjectName(number("LabelDOut", i));

        outGrid->addWidget(out, i, 0);
        outGrid->addWidget(LabelDOut[i], i, 1);
    }
    outGrid->setColumnStretch(2, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GroupBoxDIn);
    layout->addWidget(GroupBoxDOut, 1);

    for (int i = 0; i < Channels; ++i) {
        setIcon(ImageDIn[i], false, true);
        setIcon(ImageDOut[i], false, false);
        ShowDInTime(i);
    }

    if (registry_)
        registry_->push_back(this);
}

QPixmap contactIcon(bool on)
{
    // The settings colour the relay's contacts, not the test set's own outputs.
    return contactIcon(on, standardColor(on ? DefaultColorIndexDInON : DefaultColorIndexDInOff));
}

QPixmap contactIcon(bool on, const QColor& color)
{
    // Two terminals and a blade, closed when on, lifted when off.
    QPixmap pixmap(IconWidth, IconHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color.darker(140), 2));
    p.drawLine(QPointF(1, 13), QPointF(7, 13));
    p.drawLine(QPointF(23, 13), QPointF(29, 13));
    p.setBrush(color);
    p.drawEllipse(QPointF(8, 13), 2.5, 2.5);
    p.drawEllipse(QPointF(22, 13), 2.5, 2.5);
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 13), on ? QPointF(22, 11) : QPointF(20, 3));
    return pixmap;
}

QPixmap TFrameD::icon(bool on, bool input) const
{
    return input ? contactIcon(on, on ? dInOn_ : dInOff_) : contactIcon(on);
}

void TFrameD::setIcon(QLabel* image, bool on, bool input)
{
    image->setPixmap(icon(on, input));
    image->setProperty(IconProperty, on ? 1 : 0);
    image->repaint();
}

void TFrameD::RefreshDOutIcons()
{
    for (int i = 0; i < Channels; ++i) {
        // Every icon comes back, also one whose output the report left as
        // it was (the test set did not take the command) or, on the redraw
        // after the link closed, one whose report never came.
        ImageDOut[i]->setEnabled(true);
        const bool on = state_.DOutState[i];
        if (run_.DOutShownState[i] != on)
            setIcon(ImageDOut[i], on, false);
    }
}

void TFrameD::RefreshDInIcons()
{
    for (int i = 0; i < Channels; ++i)
        setIcon(ImageDIn[i], state_.DInState[i], true);
}

void TFrameD::RefreshDInIcon(int index)
{
    if (index < 0 || index >= Channels)
        return;
    setIcon(ImageDIn[index], state_.DInState[index], true);
    ShowDInTime(index);
}

void TFrameD::ShowDInTime(int index)
{
    if (index < 0 || index >= Channels)
        return;
    LabeledEditDIn[index]->setText(FrameDRules::dInTimeText(run_.Timing.DInTime[index]));
}

void TFrameD::RefreshIcons()
{
    for (int i = 0; i < Channels; ++i) {
        setIcon(ImageDOut[i], state_.DOutState[i], false);
        setIcon(ImageDIn[i], state_.DInState[i], true);
    }
}

void TFrameD::LoadLanguage(const IniFile& language)
{
    GroupBoxDIn->setTitle(language.ReadString(Section, QStringLiteral("DIn"), GroupBoxDIn->title()));
    GroupBoxDOut->setTitle(language.ReadString(Section, QStringLiteral("DOut"), GroupBoxDOut->title()));
    for (FrameDImage* image : ImageDOut)
        image->setToolTip(language.ReadString(Section, QStringLiteral("DOut_Hint"), image->toolTip()));
    for (QLabel* image : ImageDIn)
        image->setToolTip(language.ReadString(Section, QStringLiteral("DIn_Hint"), image->toolTip()));
    const QString& sign = sharedTexts().Sharp;
    for (int i = 0; i < Channels; ++i) {
        LabelDIn[i]->setText(sign + QString::number(i + 1));
        LabelDOut[i]->setText(sign + QString::number(i + 1));
    }
}

void TFrameD::ApplyChartColors(const ChartColors& colors)
{
    if (colors.DInOn.isValid())
        dInOn_ = colors.DInOn;
    if (colors.DInOff.isValid())
        dInOff_ = colors.DInOff;
    for (int i = 0; i < Channels; ++i)
        setIcon(ImageDIn[i], ImageDIn[i]->property(IconProperty).toInt() != 0, true);
}

void TFrameD::ImageDOut1Click(QObject* Sender)
{
    const int c = Sender ? Sender->property("Tag").toInt() : -1;
    if (c < 0 || c >= Channels)
        return;

    if (!state_.LinkOpen || !state_.DeviceReady) {
        // Offline the click is the new state; the connect sequence sends
        // DOutState to the test set.
        const bool was = state_.DOutState[c];
        run_.DOutShownState[c] = was;
        state_.DOutState[c] = !was;
        host_->refreshAllDOutIcons();
        return;
    }

    // Online the test set decides: the icon waits, disabled, for its report
    // of the outputs.
    const std::vector<uint8_t> command = FrameDRules::dOutClickCommand(state_, c);
    ImageDOut[c]->setEnabled(false);
    for (int i = 0; i < 8; ++i)
        run_.DOutShownState[i] = state_.DOutState[i];
    CommandSender* sender = host_->sender();
    const FtStatus status = sender ? sender->send(command.data(), command.size()) : FT_DEVICE_NOT_OPENED;
    if (status == FT_OK)
        return;
    // No report will come for a command that never left: the icon must not
    // stay dead.
    ImageDOut[c]->setEnabled(true);
    host_->showErrorBox(writingFailedText(cmdSetDOut));
}
