/*
 * Turns the test set's configuration, calibration, synchronisation, sound, auxiliary-supply,
 * protection and service replies into changes of windows and main menu. onMessage picks a method
 * by handler id; that method reads the shared DeviceState, finds its window by class name or
 * broadcasts to several in a registry order, and reaches menus and status bar through RepliesHost.
 * Two paths also send a query, whose answer comes back later as another message. The free
 * functions above the class convert decoded records and protection masks to the texts and check
 * marks that windows show.
 */
#include "app/DeviceReplies.h"

#include "app/MainWindowRules.h"
#include "app/ModuleRegistry.h"
#include "app/SharedTexts.h"
#include "common/CodePages.h"
#include "common/DateTexts.h"
#include "common/DeviceRecords.h"
#include "common/Numbers.h"
#include "device/CalibrationDecode.h"
#include "device/CommandSender.h"
#include "device/DeviceState.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QWidget>

#include <cmath>

namespace {

// A date as days since 30 December 1899; the fraction is the time of day,
// also for days before that (the sign belongs to the day only).
QDateTime dateTimeOfDays(double days)
{
    // Truncation goes toward zero, so the fraction counts forward from the day's midnight even for
    // negative values: -1.25 gives day -1 and 0.25, which is 29 December 1899, 06:00. Rounding
    // down with floor would give day -2 and the wrong time.
    const double day = std::trunc(days);
    const double fraction = std::fabs(days - day);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(day));
    // Rounded to whole milliseconds: 0.5 gives 43200000. A fraction just below 1 can round to a
    // full day, which is why the time is added to midnight and not built as a QTime, which cannot
    // hold 24:00.
    const qint64 ms = std::llround(fraction * 86400000.0);
    return QDateTime(date, QTime(0, 0)).addMSecs(ms);
}

} // namespace

QString calibrationDateText(double days)
{
    return dateText(dateTimeOfDays(days).date());
}

CalibrationFieldTexts calibrationFieldTexts(const CalibrationValues& values)
{
    CalibrationFieldTexts t;
    t.LabeledEditKf = FormatFixed(values.TimeFactor, 6, 5);
    t.LabeledEditKUa = FormatFixed(values.AmplitudeCoef[0], 6, 5);
    t.LabeledEditKIa = FormatFixed(values.AmplitudeCoef[1], 6, 5);
    t.LabeledEditPfazAu = FormatFixed(values.PhaseCorrection[0], 3, 2);
    t.LabeledEditPfazAi = FormatFixed(values.PhaseCorrection[1], 3, 2);
    t.LabeledEditNUa = FormatFixed(values.ZeroOffset[0], 3, 2);
    t.LabeledEditNIa = FormatFixed(values.ZeroOffset[1], 4, 3);
    t.LabeledEditData = calibrationDateText(values.CalibrationDate);
    // The name as stored, trailing blanks included; a damaged record's
    // control bytes become blanks, so the field never holds what no key
    // could type.
    t.LabeledEditAutor = fromCp1251(values.Executor).left(ExecutorFieldLength);
    for (QChar& c : t.LabeledEditAutor)
        if (!c.isPrint())
            c = u' ';
    for (int k = 0; k < 4; ++k) {
        // The record counts delays in tenths of the shown millisecond: a stored 25 is shown as
        // 2.5.
        t.OperateDelay[k] = FormatFixed(values.DOutOperateDelay[k] * 0.1, 3, 1);
        t.ReleaseDelay[k] = FormatFixed(values.DOutReleaseDelay[k] * 0.1, 3, 1);
    }
    return t;
}

ProtectionMaskChecks protectionMaskChecks(const TProtectionCommand& command)
{
    ProtectionMaskChecks checks;
    // The four channels sit in the high half of the first mask, bits 4 to 7: 0x50 checks
    // Channels[0] and Channels[2]. The low bits are not looked at.
    for (int k = 0; k < 4; ++k)
        checks.Channels[k] = (command.Mask[0] >> (k + 4)) & 1;
    // The sensors take every second bit, 0, 2 and 4: 0x14 checks Datchiki[1] and Datchiki[2].
    for (int k = 0; k < 3; ++k)
        checks.Datchiki[k] = (command.Mask[1] >> (2 * k)) & 1;
    // Blocking uses the top two bits, 6 and 7: 0x80 checks only Blocking[1].
    for (int k = 0; k < 2; ++k)
        checks.Blocking[k] = (command.Mask[2] >> (k + 6)) & 1;
    return checks;
}

TProtectionCommand protectionCommandOf(const ProtectionMaskChecks& checks)
{
    // The loops below only set bits, so the masks must start at zero. The shifts mirror those of
    // protectionMaskChecks and have to change together with them: Channels[0] and Channels[3] give
    // 0x10 | 0x80 = 0x90.
    TProtectionCommand command;
    for (int k = 0; k < 4; ++k)
        command.Mask[0] |= uint8_t(checks.Channels[k] ? 1u << (k + 4) : 0u);
    for (int k = 0; k < 3; ++k)
        command.Mask[1] |= uint8_t(checks.Datchiki[k] ? 1u << (2 * k) : 0u);
    for (int k = 0; k < 2; ++k)
        command.Mask[2] |= uint8_t(checks.Blocking[k] ? 1u << (k + 6) : 0u);
    return command;
}

// Only references are kept, so the state, registry, sender and host must outlive this object.
DeviceReplies::DeviceReplies(DeviceState& state, const ModuleRegistry& registry, CommandSender& sender,
                             RepliesHost& host)
    : state_(state), registry_(registry), sender_(sender), host_(host)
{
}

// Gives null when no window of that class is registered; each caller tests for it and then leaves
// out the window's part.
ModuleWindow* DeviceReplies::window(const char* className) const
{
    return registry_.byClass(QString::fromLatin1(className));
}

bool DeviceReplies::onMessage(HandlerId id, const MessageParser& fields)
{
    switch (id) {
    case HandlerId::ApplyDeviceConfiguration: ApplyDeviceConfiguration(); return true;
    case HandlerId::UpdateDeviceMenus: UpdateDeviceMenus(); return true;
    case HandlerId::DecodeCalibrationBlock: DecodeCalibrationBlock(fields); return true;
    case HandlerId::ShowCalibrationLoadedHint: ShowCalibrationLoadedHint(); return true;
    case HandlerId::CalibrationSaved: CalibrationSaved(); return true;
    case HandlerId::BroadcastSyncState: BroadcastSyncState(); return true;
    case HandlerId::BroadcastMainsFrequency: BroadcastMainsFrequency(fields.MainsCode); return true;
    case HandlerId::ShowSoundState: ShowSoundState(); return true;
    case HandlerId::ShowAuxVoltage: ShowAuxVoltage(); return true;
    case HandlerId::OnAuxApplied: OnAuxApplied(); return true;
    case HandlerId::ShowProtectionMasks: ShowProtectionMasks(); return true;
    case HandlerId::ShowServiceCommands: ShowServiceCommands(); return true;
    default: return false;
    }
}

void DeviceReplies::ApplyDeviceConfiguration()
{
    // The link has derived DcRatio and PeakValue from the new full scales;
    // the windows clamp their fields to them.
    registry_.broadcast(ModuleRegistry::applyDeviceLimitsOrder(), [](ModuleWindow& w) { w.ApplyDeviceLimits(); });
}

void DeviceReplies::UpdateDeviceMenus()
{
    // Read once, so the menu items and the branch below follow the same value.
    const bool ready = state_.DeviceReady;
    host_.setMenuEnabled(DeviceMenuItem::AboutDOR, ready);
    host_.setMenuEnabled(DeviceMenuItem::ZvukM, ready);
    host_.setMenuEnabled(DeviceMenuItem::AdminF, ready);
    if (ready) {
        // The service window is refreshed here from the access flag as it stands; only the branch
        // for a set that is not ready clears the flag.
        ShowServiceCommands();
        const bool aux = state_.AuxDcPresent;
        host_.setMenuEnabled(DeviceMenuItem::AUXDCwin, aux);
        host_.setAuxUpDownVisible(aux);
        if (!aux) {
            // Without a supply no voltage answer is asked for, so the panel is emptied here; with
            // one it keeps its text until ShowAuxVoltage runs.
            host_.setStatusText(4, {});
        } else if (state_.LinkOpen) {
            // The answer shows the supply's voltage.
            const uint8_t command = cmdQueryAux;
            // A failed write is reported, but the menu update still runs to its end.
            if (sender_.send(&command, 1) != FT_OK)
                host_.showMessage(writeErrorText(command));
        }
        const bool syncCapable = state_.SyncCapable;
        host_.setMenuEnabled(DeviceMenuItem::Synchronizacia, syncCapable);
        // Disabling an item does not remove its check mark, so it is taken off separately. For a
        // capable set the mark is left as it is.
        if (!syncCapable)
            host_.setMenuChecked(DeviceMenuItem::Synchronizacia, false);
    } else {
        host_.setMenuChecked(DeviceMenuItem::ZvukM, false);
        host_.setMenuEnabled(DeviceMenuItem::AUXDCwin, false);
        host_.setAuxUpDownVisible(false);
        host_.setMenuEnabled(DeviceMenuItem::Synchronizacia, false);
        host_.setMenuChecked(DeviceMenuItem::Synchronizacia, false);
        for (int panel : {3, 4, 5})
            host_.setStatusText(panel, {});
        // Must come before the call below, which hands this very flag to the service window; the
        // other way round the window would still show the old access.
        state_.ServiceAccess = false;
        ShowServiceCommands();
    }
    host_.repaintStatusBar();
}

void DeviceReplies::DecodeCalibrationBlock(const MessageParser& fields)
{
    // Decoded again from the same record and the same peak values the link
    // used, for the window's own parts (delays, executor's name).
    if (ModuleWindow* calibration = window("TFormCalibr")) {
        // Only the start of the buffer is passed, without a length, so the message must have
        // filled a whole record.
        const auto record = TCalibrationRecord::decode(fields.CalibrationBuffer.data());
        const double peak[2] = {state_.PeakValue[0], state_.PeakValue[1]};
        calibration->ShowCalibration(decodeCalibration(record, peak));
    }
    // Stands outside the window test: the time factor concerns other windows too, so they are told
    // even when no calibration window is registered.
    registry_.broadcast(ModuleRegistry::timeFactorOrder(), [](ModuleWindow& w) { w.OnTimeFactorChanged(); });
}

void DeviceReplies::ShowCalibrationLoadedHint()
{
    // A hint that comes while the link is not ready or another program is active is dropped, not
    // kept for later.
    if (!state_.linkReady() || !host_.applicationActive())
        return;
    // The title stays empty when the calibration window is not registered or has no widget; the
    // hint is shown all the same.
    QString title;
    if (ModuleWindow* calibration = window("TFormCalibr"))
        if (QWidget* w = calibration->widget())
            title = w->windowTitle();
    host_.showBalloonHint(title, sharedTexts().CalibrationLoadingSuccess);
}

void DeviceReplies::CalibrationSaved()
{
    if (ModuleWindow* calibration = window("TFormCalibr"))
        calibration->OnCalibrationSaved();
}

void DeviceReplies::BroadcastSyncState()
{
    // Taken once, so the indicator, the windows and the decision to query agree.
    const bool synchronised = state_.SyncActive;
    host_.SetSyncIndicator(synchronised);
    // No frequency comes with this report, so the windows get code 0 for now. The query below
    // leads to BroadcastMainsFrequency, which passes them the code received. The windows are thus
    // told of the loss of synchronisation too, when no query follows.
    registry_.broadcast(ModuleRegistry::mainsFrequencyOrder(),
                        [&](ModuleWindow& w) { w.OnMainsFrequency(0, synchronised); });
    if (synchronised && state_.linkReady()) {
        // The answer carries the frequency; a failed query is not shown.
        const uint8_t command = cmdQueryMainsFrequency;
        sender_.send(&command, 1);
    }
}

void DeviceReplies::BroadcastMainsFrequency(uint32_t mainsCode)
{
    const bool synchronised = state_.SyncActive;
    registry_.broadcast(ModuleRegistry::mainsFrequencyOrder(),
                        [&](ModuleWindow& w) { w.OnMainsFrequency(mainsCode, synchronised); });
}

void DeviceReplies::ShowSoundState()
{
    host_.setMenuChecked(DeviceMenuItem::ZvukM, state_.SoundActive);
}

void DeviceReplies::ShowAuxVoltage()
{
    // One copy serves the window, the up-down and the panel, so all three show the same voltage.
    const uint8_t volts = state_.AuxVoltage;
    // The shared text is the fallback; a registered window's own wording replaces it below.
    QString auxNow = auxSupplyTexts().AUX_DC_now;
    if (ModuleWindow* aux = window("TFormAUX")) {
        aux->ShowAuxVoltage(volts);
        auxNow = aux->AuxDcNowText();
    }
    host_.setAuxUpDownPosition(volts);
    host_.setStatusText(4, MainWindowRules::auxVoltagePanelText(volts, auxNow, sharedTexts().V));
}

void DeviceReplies::OnAuxApplied()
{
    if (ModuleWindow* aux = window("TFormAUX"))
        aux->OnAuxApplied();
    // The reply to an applied setting also refreshes the shown voltage, and does so even without
    // the auxiliary window.
    ShowAuxVoltage();
}

void DeviceReplies::ShowProtectionMasks()
{
    if (ModuleWindow* lock = window("TBlockZashitForm"))
        lock->ShowProtectionMasks(protectionMaskChecks(state_.protectionCommand()));
}

void DeviceReplies::ShowServiceCommands()
{
    if (ModuleWindow* service = window("TFormPass"))
        service->ShowServiceCommands(state_.ServiceAccess);
}
