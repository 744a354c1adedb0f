#pragma once

#include "app/ModuleWindow.h"
#include "device/MessageParser.h"

#include <QLocale>
#include <QString>

#include <cstdint>

class CommandSender;
class ModuleRegistry;
struct CalibrationValues;
struct DeviceState;
struct TProtectionCommand;

// The main-menu items that follow the test set's configuration.
enum class DeviceMenuItem {
    AboutDOR,       // device information
    ZvukM,          // sound
    AdminF,         // service functions
    AUXDCwin,       // auxiliary supply
    Synchronizacia, // mains synchronisation
};

// What the replies need of the main window: its menus, status bar, the
// auxiliary-supply up-down and the balloon hint. The main window implements
// it; tests record it.
class RepliesHost {
public:
    virtual ~RepliesHost() = default;
    virtual void setMenuEnabled(DeviceMenuItem item, bool enabled) = 0;
    virtual void setMenuChecked(DeviceMenuItem item, bool checked) = 0;
    // The status bar's UpDownAUX.
    virtual void setAuxUpDownVisible(bool visible) = 0;
    // Shows the test set's value; no request to change it goes out.
    virtual void setAuxUpDownPosition(int volts) = 0;
    virtual void setStatusText(int panel, const QString& text) = 0;
    // Checks the synchronisation item and repaints the status bar.
    virtual void SetSyncIndicator(bool on) = 0;
    // Redraws the status bar after the menus changed.
    virtual void repaintStatusBar() = 0;
    // The class library's plain message dialog.
    virtual void showMessage(const QString& text) = 0;
    // Whether the program is the active application.
    virtual bool applicationActive() const = 0;
    // The balloon hint BalloonHintMain (image 13) over the status bar,
    // placed by the window from the widths of panels 1 and 2.
    virtual void showBalloonHint(const QString& title, const QString& text) = 0;
};

// The texts of the calibration window's fields for a decoded record.
struct CalibrationFieldTexts {
    QString LabeledEditKf;
    QString LabeledEditKUa;
    QString LabeledEditKIa;
    QString LabeledEditPfazAu;
    QString LabeledEditPfazAi;
    QString LabeledEditNUa;
    QString LabeledEditNIa;
    QString LabeledEditData;
    QString LabeledEditAutor;
    // StringGridDOut rows 1 to 4: operate and release delay in ms.
    QString OperateDelay[4];
    QString ReleaseDelay[4];
};

// The name field of the calibration window holds at most this many characters.
constexpr int ExecutorFieldLength = 16;

// The calibration date field: the date of the record's day count in the
// interface's date format, whatever the system's locale (the time of day
// the count also holds is not part of the calibration's date). A record
// without a date (0) shows the count's origin, 30 December 1899.
QString calibrationDateText(double days);

// The field texts (numbers through FormatFixed, in the user's decimal
// separator); the date as calibrationDateText.
CalibrationFieldTexts calibrationFieldTexts(const CalibrationValues& values);

// The protections lock window's check marks for the test set's masks.
ProtectionMaskChecks protectionMaskChecks(const TProtectionCommand& command);
// The masks the check marks make, from zero: the bits without an item (the
// test set's own) are cleared.
TProtectionCommand protectionCommandOf(const ProtectionMaskChecks& checks);

// The main thread's handling of the test set's configuration, calibration,
// synchronisation, sound, auxiliary-supply, protection and service replies.
// The link has already written the device limits and the calibration state
// before these run; here the windows and the main menu follow them.
class DeviceReplies {
public:
    DeviceReplies(DeviceState& state, const ModuleRegistry& registry, CommandSender& sender, RepliesHost& host);

    // Handles the replies of this class; false for any other message.
    bool onMessage(HandlerId id, const MessageParser& fields);

    void ApplyDeviceConfiguration();
    void UpdateDeviceMenus();
    // The window part of a decoded record; the link has stored the values
    // and stopped its calibration retry.
    void DecodeCalibrationBlock(const MessageParser& fields);
    void ShowCalibrationLoadedHint();
    // The test set stored the calibration record: the calibration window
    // has no unsaved changes (the link has already shown its box).
    void CalibrationSaved();
    void BroadcastSyncState();
    void BroadcastMainsFrequency(uint32_t mainsCode);
    void ShowSoundState();
    void ShowAuxVoltage();
    void OnAuxApplied();
    void ShowProtectionMasks();
    void ShowServiceCommands();

private:
    ModuleWindow* window(const char* className) const;

    DeviceState& state_;
    const ModuleRegistry& registry_;
    CommandSender& sender_;
    RepliesHost& host_;
};
