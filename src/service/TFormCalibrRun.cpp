// The calibration window's writes: the record and its read requests, and
// the test output that follows the fields.
#include "service/TFormCalibr.h"

#include "app/DeviceReplies.h"
#include "app/StartButton.h"
#include "app/TXQ2FormMain.h"
#include "common/CodePages.h"
#include "device/CalibrationDecode.h"
#include "device/CommandBytes.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "platform/Dialogs.h"
#include "platform/ModuleTimer.h"
#include "service/UpDown.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

bool TFormCalibr::WriteCalibration(uint8_t command)
{
    DeviceState& state = deviceState();
    if (!state.DeviceReady || !sender_)
        return false;
    state.CalibrationDate = calibrationDays(QDateTime::currentDateTime());
    const TCalibrationRecord record = calibrationRecord(state, Fields.DOutOperateDelay, Fields.DOutReleaseDelay,
                                                        toCp1251(LabeledEditAutor_->text()), state.CalibrationDate);
    // Header and record in one write: a record cut in two could leave the
    // test set waiting in the middle of it.
    const auto bytes = calibrationWriteCommand(command, record);
    if (sender_->send(bytes.data(), bytes.size()) != FT_OK) {
        showWriteError(writeErrorText(command));
        return false;
    }
    return true;
}

void TFormCalibr::BitBtnSaveClick()
{
    WriteCalibration(cmdCalibration);
}

bool TFormCalibr::readRequest(uint8_t command)
{
    if (!deviceState().DeviceReady || !sender_)
        return false;
    const auto bytes = calibrationReadCommand(command);
    if (sender_->send(bytes.data(), bytes.size()) != FT_OK) {
        showWriteError(writeErrorText(command));
        return false;
    }
    return true;
}

bool TFormCalibr::BitBtnLoadClick()
{
    return readRequest(cmdCalibration);
}

void TFormCalibr::BitBtnZavodKalibrClick()
{
    readRequest(cmdFactoryCalibration);
}

void TFormCalibr::ShowCalibration(const CalibrationValues& values)
{
    Fields.showRecord(values);
    const CalibrationFieldTexts t = calibrationFieldTexts(values);
    const std::pair<const char*, QString> texts[] = {
        {"LabeledEditKf", t.LabeledEditKf},         {"LabeledEditKUa", t.LabeledEditKUa},
        {"LabeledEditKIa", t.LabeledEditKIa},       {"LabeledEditPfazAu", t.LabeledEditPfazAu},
        {"LabeledEditPfazAi", t.LabeledEditPfazAi}, {"LabeledEditNUa", t.LabeledEditNUa},
        {"LabeledEditNIa", t.LabeledEditNIa},       {"LabeledEditData", t.LabeledEditData},
        {"LabeledEditAutor", t.LabeledEditAutor}};
    for (const auto& [name, text] : texts)
        field(QString::fromLatin1(name))->setText(text);
    for (int output = 0; output < 4; ++output) {
        StringGridDOut->item(output, 1)->setText(t.OperateDelay[output]);
        StringGridDOut->item(output, 2)->setText(t.ReleaseDelay[output]);
    }
    // What the fields show now is what the test set holds.
    Modified = false;
}

void TFormCalibr::OnCalibrationSaved()
{
    Modified = false;
    // The record the test set confirmed carries the date of this save.
    showDate();
}

// ---- test output

void TFormCalibr::BitBtnStartClick()
{
    DeviceState& state = deviceState();
    if (!state.linkReady())
        return;
    BitBtnStart->setEnabled(false);
    if (state.GenerationState != genIdle) {
        switch (output_.stop()) {
        case ManualOutput::Result::Sent:
            awaitAnswer();
            break;
        case ManualOutput::Result::Failed:
            showWriteError(output_.errorText());
            BitBtnStart->setEnabled(true);
            break;
        default:
            BitBtnStart->setEnabled(true);
            break;
        }
        return;
    }
    uint32_t codes[6];
    Fields.outputCodes(codes);
    switch (output_.start(ManualOutput::AcDc, codes, Fields.dcBlock())) {
    case ManualOutput::Result::Sent:
        awaitAnswer();
        break;
    case ManualOutput::Result::Failed:
        showWriteError(output_.errorText());
        BitBtnStart->setEnabled(true);
        break;
    default: // the link went between the click and the write
        BitBtnStart->setEnabled(true);
        break;
    }
}

void TFormCalibr::SendAmplitudeUpdate(int kind)
{
    const DeviceState& state = deviceState();
    // Only this window's own output follows its fields.
    if (state.GenerationState == genIdle || state.ActiveTestMode != 2)
        return;
    ManualOutput::Result result = ManualOutput::Result::Idle;
    if (kind == 0) {
        uint32_t codes[6];
        Fields.outputCodes(codes);
        result = output_.sendAcUpdate(codes);
    } else if (kind == 1) {
        result = output_.sendDcUpdate(Fields.dcBlock());
    }
    if (result == ManualOutput::Result::Failed)
        showWriteError(writeErrorText(kind == 0 ? cmdUpdateAc : cmdUpdateDc));
}

void TFormCalibr::awaitAnswer()
{
    answerWatch_->setEnabled(false);
    answerWatch_->setEnabled(true);
}

void TFormCalibr::answerTimer()
{
    answerWatch_->setEnabled(false);
    // No report came: the button shows the run as the program knows it, so
    // the engineer can start again or stop what may still run.
    const DeviceState& state = deviceState();
    showStartButton(BitBtnStart, state.GenerationState != genIdle && state.ActiveTestMode == 2);
}

void TFormCalibr::SetStartButton(const QString& button, bool running)
{
    if (button != BitBtnStart->objectName())
        return;
    answerWatch_->setEnabled(false);
    showStartButton(BitBtnStart, running);
}

void TFormCalibr::OnMainsFrequency(uint32_t code, bool synchronised)
{
    if (Fields.onMainsFrequency(code, synchronised))
        showRow(CalibrRow::Frequency, 0);
    for (const char* name : {"LabeledEditF", "LabeledEditShagFgener"})
        field(QString::fromLatin1(name))->setEnabled(!synchronised);
    stepper(QStringLiteral("UpDownF"))->setEnabled(!synchronised);
}
