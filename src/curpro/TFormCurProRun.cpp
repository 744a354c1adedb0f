// The current-protection window's run: for each test point an optional
// pre-fault state, the fault until the relay trips or Tmax passes, then a
// pause. The output runs from the first point to the end without a break;
// output updates switch the states, and the test set's clock times the trip.

#include "curpro/TFormCurPro.h"

#include "app/TXQ2FormMain.h"
#include "common/Numbers.h"
#include "curpro/CurProBlocks.h"
#include "curpro/CurProChart.h"
#include "device/DInTiming.h"
#include "device/DeviceState.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "app/ModuleRunCommands.h"
#include "app/RelayUpdateSender.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

const QString TimerTstartName = QStringLiteral("TimerTstart");
const QString TimerTmaxName = QStringLiteral("TimerTmax");
const QString TimerTpauzaName = QStringLiteral("TimerTpauza");

// The measured time's column of the points grid.
constexpr int MeasuredColumn = 3;

} // namespace

void TFormCurPro::attachLink(CommandSender& sender, OutputUpdate& update, DInTiming& inputs)
{
    RunSender = &sender;
    RunUpdate = &update;
    RunInputs = &inputs;
    ownUpdateSender_ = std::make_unique<RelayUpdateSender>(RelayUpdateSender::forModule(Tag), deviceState(), update,
                                                           sender, clock_);
    ownUpdateSender_->onWriteError = [this](const QString& text) {
        // This window's box for a failed absolute set ends in a Cyrillic
        // Es, as the program has always shown it.
        showRunError(text == writeErrorText(cmdSetAc) ? QStringLiteral("Error: FT_Write 0xF\u0421") : text);
    };
    UpdateSender = ownUpdateSender_.get();
}

void TFormCurPro::showRunError(const QString& text)
{
    dialogs().showError(this, QString(), text);
}

void TFormCurPro::stopPhaseTimers()
{
    TimerTstart->setEnabled(false);
    TimerTmax->setEnabled(false);
    TimerTpauza->setEnabled(false);
}

void TFormCurPro::BitBtnStartClick()
{
    stopPhaseTimers();
    const DeviceState& st = deviceState();
    if (st.GenerationState != genIdle) {
        // The rest of the stop comes with the test set's report.
        BitBtnStart->setEnabled(false);
        if (StopOutput() != RunWrite::Sent)
            BitBtnStart->setEnabled(true);
        return;
    }
    if (!st.linkReady() || !RunSender || TestPoints.empty())
        return;
    const CurProScales scales = currentCurProScales();
    if (const auto excess = levelBeyondTestSet(Params, TestPoints, scales)) {
        showRunError((excess->voltage ? VoltageBeyondTestSet : CurrentBeyondTestSet)
                         .arg(FormatFixed(excess->value, 5, excess->voltage ? 2 : 3),
                              FormatFixed(excess->limit, 5, excess->voltage ? 2 : 3)));
        return;
    }

    PageControlLeft->setCurrentWidget(TabSheetPoints);
    BitBtnStart->setEnabled(false);
    PanelLeft->setEnabled(false);
    ChartChar->clearMeasuredPoints();
    for (int row = 0; row < StringGridPoints->rowCount(); ++row)
        if (QTableWidgetItem* item = StringGridPoints->item(row, MeasuredColumn))
            item->setText(QString());

    RunUpdate->clearFlags();
    PointIndex = 0;
    if (Params.Tstart == 0) {
        Phase = 1;
        SetFaultLevel(TestPoints[0].I);
    } else {
        TimerTstart->setInterval(runIntervalMs(Params.Tstart));
        Phase = 0;
        SetPreFaultLevel();
    }
    TimerTmax->setInterval(runIntervalMs(Params.Tmax));
    TimerTpauza->setInterval(runIntervalMs(Params.Pause));
    ProgressBarTest->setMaximum(int(TestPoints.size()));
    ProgressBarTest->setValue(0);

    if (!st.linkReady() || TestPoints.empty()) {
        BitBtnStart->setEnabled(true);
        PanelLeft->setEnabled(true);
        Beep(100, 100);
        return;
    }
    if (writeStartCommand(*RunSender, *RunUpdate, *RunInputs, false, Tag, ComboBoxDIn->currentIndex())
        != RunWrite::Sent) {
        showRunError(QStringLiteral("Error: FT_Write 0x01/0x02"));
        BitBtnStart->setEnabled(true);
        PanelLeft->setEnabled(true);
    }
    // The button stays disabled until the test set reports the output.
}

void TFormCurPro::SetPreFaultLevel()
{
    RunUpdate->setOutputBlock(preFaultBlock(Params, currentCurProScales()));
}

void TFormCurPro::SetFaultLevel(double current)
{
    RunUpdate->setOutputBlock(faultBlock(Params, current, currentCurProScales()));
    RunInputs->clear();
}

void TFormCurPro::ZeroOutput()
{
    RunUpdate->setOutputBlock(pauseBlock(Params, currentCurProScales()));
    SendAmplitudeSet();
}

void TFormCurPro::SendAmplitudeUpdate()
{
    if (UpdateSender)
        UpdateSender->sendUpdate();
}

void TFormCurPro::SendAmplitudeSet()
{
    if (UpdateSender)
        UpdateSender->sendSet();
}

RunWrite TFormCurPro::StopOutput()
{
    const RunWrite written = writeStopCommand(RunSender);
    if (written == RunWrite::Failed)
        showRunError(writeErrorText(cmdStop));
    return written;
}

void TFormCurPro::OnOutputStarted(uint32_t deviceTime)
{
    switch (Phase) {
    case 0:
        if (Params.Tstart > 0) {
            // The pre-fault time runs from the confirmation of its block.
            TimerTstart->setEnabled(true);
            return;
        }
        Phase = 1;
        [[fallthrough]];
    case 1:
        // The first confirmation of the fault is its start. A late second
        // one (a re-sent update whose first echo was only slow) would make
        // the trip time look shorter than it was: the start stays.
        if (TimerTmax->enabled())
            return;
        TimerTmax->setEnabled(true);
        FaultStartTick = deviceTime;
        RunInputs->clear();
        return;
    case 2:
        TimerTpauza->setEnabled(true);
        return;
    default:
        Beep(100, 100);
        return;
    }
}

void TFormCurPro::OnDInChanged(const TOutputSnapshot&)
{
    // Only the confirmed fault is measured: a change in the pre-fault state,
    // also one reported while the fault's update is still on its way, or the
    // relay resetting during the pause means nothing. (The test set reports
    // a confirmation before any input change the change causes.)
    if (Phase != 1 || !TimerTmax->enabled())
        return;
    TimerTmax->setEnabled(false);
    const int input = deviceState().WatchedDIn;
    if (input < 0 || input >= 8 || PointIndex < 0 || PointIndex >= int(TestPoints.size()))
        return;
    const CurProTestPoint& point = TestPoints[size_t(PointIndex)];
    const double t = tripSeconds(RunInputs->DInTick[size_t(input)], FaultStartTick, deviceState().TimeFactor);

    // The grid's header is its own, so point n is the table's row n.
    const int row = PointIndex;
    if (row < StringGridPoints->rowCount()) {
        QTableWidgetItem* item = StringGridPoints->item(row, MeasuredColumn);
        if (!item) {
            item = new QTableWidgetItem;
            StringGridPoints->setItem(row, MeasuredColumn, item);
        }
        item->setText(FormatFixed(t, 6, 4));
        StringGridPoints->selectRow(row);
    }
    ChartChar->addMeasuredPoint(point.I, t, insideBand(t, point) ? dInOff_ : dInOn_);
    ProgressBarTest->setValue(ProgressBarTest->value() + 1);

    if (PointIndex + 1 < int(TestPoints.size())) {
        Phase = 2;
        ZeroOutput();
    } else {
        // The last point ends the test at once, without a pause.
        StopOutput();
    }
}

void TFormCurPro::TimerTstartTimer()
{
    TimerTstart->setEnabled(false);
    if (PointIndex < int(TestPoints.size())) {
        SetFaultLevel(TestPoints[size_t(PointIndex)].I);
        Phase = 1;
        SendAmplitudeUpdate();
    } else {
        StopOutput();
    }
}

void TFormCurPro::TimerTmaxTimer()
{
    TimerTmax->setEnabled(false);
    deviceState().RelayNotOperated = true;
    StopOutput();
}

void TFormCurPro::TimerTpauzaTimer()
{
    TimerTpauza->setEnabled(false);
    if (PointIndex + 1 < int(TestPoints.size())) {
        ++PointIndex;
        Phase = 0;
        if (Params.Tstart > 0)
            SetPreFaultLevel();
        else
            SetFaultLevel(TestPoints[size_t(PointIndex)].I);
        // Absolute phases: each point starts with the voltage at phi and the
        // current at 0.
        SendAmplitudeSet();
    } else {
        StopOutput();
    }
}

void TFormCurPro::SetTimerEnabled(const QString& timer, bool on)
{
    if (timer == TimerTstartName)
        TimerTstart->setEnabled(on);
    else if (timer == TimerTmaxName)
        TimerTmax->setEnabled(on);
    else if (timer == TimerTpauzaName)
        TimerTpauza->setEnabled(on);
    else if (UpdateSender && timer == UpdateSender->timerName()) {
        if (on)
            UpdateSender->startTimer();
        else
            UpdateSender->stop();
    }
}

bool TFormCurPro::TimerEnabled(const QString& timer) const
{
    if (timer == TimerTstartName)
        return TimerTstart->enabled();
    if (timer == TimerTmaxName)
        return TimerTmax->enabled();
    if (timer == TimerTpauzaName)
        return TimerTpauza->enabled();
    if (UpdateSender && timer == UpdateSender->timerName())
        return UpdateSender->timerEnabled();
    return false;
}
