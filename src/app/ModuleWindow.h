#pragma once

#include "app/AuxSupplyTexts.h"
#include "common/OutputRecords.h"

#include <QColor>
#include <QString>

#include <cstdint>

class IniFile;
class QWidget;
struct CalibrationValues;

// The check marks of the protections lock window as the test set reports
// its protection masks.
struct ProtectionMaskChecks {
    bool Channels[4] = {};  // CheckListBoxChannels
    bool Datchiki[3] = {};  // CheckListBoxDatchiki
    bool Blocking[2] = {};  // CheckListBoxBlocking
};

// The six colours of the program's charts, as the settings window keeps them.
struct ChartColors {
    QColor VectorU;
    QColor VectorI;
    QColor CurveSet;
    QColor CurveResult;
    QColor DInOn;
    QColor DInOff;
};

// What the main window and the link's handlers call on a window. There is
// no common base class of the windows themselves (each derives from its Qt
// class); each implements this interface and registers under its class name
// and, for the modules, its module number. Every operation defaults to doing
// nothing, so a window implements only what it has.
class ModuleWindow {
public:
    virtual ~ModuleWindow() = default;

    // "TByHandsMod", "TFormSimpleRelays"... as the window's class is named.
    virtual QString className() const = 0;
    // The module number (the window's Tag); 0 for windows that are no module.
    virtual int moduleNumber() const { return 0; }
    virtual QWidget* widget() = 0;

    // Calls by number (by CurrentModule or by ActiveTestMode).
    virtual void CreateProtocol() {}
    virtual void ButtonLoadClick() {}
    virtual void ButtonSaveClick() {}
    virtual void ShowOutputState(uint8_t /*running*/) {}
    virtual void OnOutputStarted(uint32_t /*deviceTime*/) {}
    virtual void OnDInChanged(const TOutputSnapshot& /*snapshot*/) {}
    virtual void ShowTestResult() {}

    // Broadcasts, each walked in its own fixed order.
    virtual void LoadLanguage(const IniFile& /*language*/) {}
    virtual void LoadSetupFile() {}
    virtual void ApplyDeviceLimits() {}
    virtual void OnMainsFrequency(uint32_t /*code*/, bool /*synchronised*/) {}
    virtual void OnTimeFactorChanged() {}
    virtual void ApplyChartColors(const ChartColors& /*colors*/) {}

    // Discrete inputs, on the main thread during the reader's hand-over.
    // The time relay hears every change of every input while it runs (the
    // input's index; its tick and time are already written).
    virtual void OnDInChangedIndex(int /*input*/) {}
    // Complex mode records every change while its program plays.
    virtual void AddDInTime(int /*input*/, double /*seconds*/) {}
    // Manual control: the output at which a stop-mode input ended the ramp.
    virtual void ShowRampProgress(const TOutputSnapshot& /*snapshot*/) {}

    // Replies of the test set for the service windows.
    // Calibration window: its fields, delays grid and executor from a
    // record just decoded (the record is then saved: no unsaved changes).
    virtual void ShowCalibration(const CalibrationValues& /*values*/) {}
    // Calibration window: the test set has stored the record it was sent,
    // so nothing edited is unsaved any more.
    virtual void OnCalibrationSaved() {}
    // Auxiliary-supply window: its field and up-down show the voltage;
    // OnAuxApplied enables its apply button again.
    virtual void ShowAuxVoltage(uint8_t /*volts*/) {}
    virtual void OnAuxApplied() {}
    // Its status text before the voltage ("AUX DC:" until a language says otherwise).
    virtual QString AuxDcNowText() const { return auxSupplyTexts().AUX_DC_now; }
    // Protections lock window.
    virtual void ShowProtectionMasks(const ProtectionMaskChecks& /*checks*/) {}
    // Service window: the command group is usable only with service access.
    virtual void ShowServiceCommands(bool /*serviceAccess*/) {}

    // The run as the test set reports it. The start, load and timer
    // operations name the window's own component (objectName: "BitBtnStart",
    // "BtnStartVD", "BitBtnStartCoord"; "TimerTest", "TimerEtapy",
    // "TimerSteps", "TimerT1", "TimerT2", "TimerTstart", "TimerTmax",
    // "TimerTpauza", "TimerCoord", "TimerAfterChannelOff"; "PanelLeft",
    // "GroupBoxParam", "RadioGroupRegim"), so the run supervision can say
    // exactly which of a window's parts a run switches.
    // The look of a start button: running shows "Стоп", idle "Старт".
    virtual void SetStartButton(const QString& /*button*/, bool /*running*/) {}
    // The look of the load button (BitBtnLoad): loaded shows "Отмена".
    virtual void SetLoadButton(bool /*loaded*/) {}
    virtual void SetStartEnabled(bool /*enabled*/) {}
    virtual void SetTimerEnabled(const QString& /*timer*/, bool /*on*/) {}
    virtual bool TimerEnabled(const QString& /*timer*/) const { return false; }
    virtual void SetPanelEnabled(const QString& /*panel*/, bool /*enabled*/) {}
    // ProgressBarTest: a position, or full when the ramp ran out.
    virtual void SetProgressPosition(int /*position*/) {}
    virtual void SetProgressToMaximum() {}
    // LabeledEditEtap, the stage of the sequencer.
    virtual void SetStageText(const QString& /*text*/) {}
    // StringGridTests cell (column, row).
    virtual void SetTestGridCell(int /*column*/, int /*row*/, const QString& /*text*/) {}
    // The relay did not operate within the step (power direction).
    virtual void OnNoOperation() {}
    // The Start button's click; during a run it stops the run (simple relays).
    virtual void BitBtnStartClick() {}
    // Delayed relays: the surge window, checked on every generation tick.
    virtual void CheckSurgeWindow(double /*outputTime*/) {}
    // Hold relays: the current-break protection of the test set.
    virtual void SetCurrentBreakProtection(bool /*on*/) {}
    // Simple relays and power direction: the level again, at once, after
    // the voltage channel came back.
    virtual void SendAmplitudeSet() {}
    // Manual control: one step of the ramp display, which channels reached
    // their end values, and the ramp fields made editable again.
    virtual void TimerCoordTimer() {}
    virtual void OnRampChannelsDone(uint8_t /*now*/, uint8_t /*before*/) {}
    virtual void SetRampFieldsEditable(bool /*editable*/) {}
    // Waveform windows: an input's time on the indicator frame; complex mode
    // also forgets the input events it recorded.
    virtual void ShowDInTime(int /*input*/) {}
    virtual void ClearRecordedDInEvents() {}
    // Whether the module still waits for its hardware ramp to end; a ramp
    // end that arrives after the module has moved on means nothing.
    virtual bool isMeasuringRamp() const { return true; }

    // Default setups: the path of the setup file the window last loaded or
    // saved in this run (empty when none), and loading one by path.
    virtual QString lastSetupPath() const { return {}; }
    virtual void LoadSetupFileFrom(const QString& /*path*/) {}
};
