#pragma once

#include "relays/PowerRelayEvaluation.h"
#include "relays/PowerRelayFields.h"
#include "relays/PowerRelaySteps.h"
#include "relays/RelayModuleTemplate.h"

#include <cstdint>
#include <memory>
#include <vector>

class QGridLayout;
class QGroupBox;
class QLineEdit;
class ModuleTimer;

// The power-direction window, module number 4 ("Реле мощности"): the relay
// template's configuration page (AC maxima and ratios, no kinds of current
// or relay), a page of the relay's settings ("Уставки") and the test page
// with the nine stages, the test parameters, the two-column result grid and
// the live U, I and angle. Created once at start-up and reached through
// FormPowerRelay; closing only hides it.
class TFormPowerRelay : public RelayModuleTemplate {
    Q_OBJECT
public:
    explicit TFormPowerRelay(QWidget* parent = nullptr);
    explicit TFormPowerRelay(Clock& clock, QWidget* parent = nullptr);
    ~TFormPowerRelay() override;

    // Every setting and test parameter but the maxima and ratios, which are
    // the template's Settings.AcMax and Settings.Ratio.
    PowerRelaySettings Power;
    // The limits a field is held to now.
    PowerRelayLimits fieldLimits() const;
    // The pause of the step sequencer: TimerSteps' interval and the field.
    void setPauseInterval(int ms);

    // ---- components (objectName as named).
    QWidget* TabSheetUstav = nullptr;
    QGroupBox* GroupBoxParam = nullptr;
    QGroupBox* GroupBoxPhi_mch = nullptr;
    QGroupBox* GroupBoxSr = nullptr;
    QGroupBox* GroupBoxNominal = nullptr;
    QGroupBox* GroupBoxTime = nullptr;
    // The step sequencer (its interval is the pause's half) and the pause
    // after the voltage channel was switched off; TimerTest is the
    // template's (100 ms here).
    std::unique_ptr<ModuleTimer> TimerSteps;
    std::unique_ptr<ModuleTimer> TimerAfterChannelOff;
    // The watch over each command of a step until the test set confirms it
    // (the zero output, the pre-state, the ramp or the timed action): as
    // long as the 10 s rule of a relay's reaction.
    std::unique_ptr<ModuleTimer> TimerStepWait;
    static constexpr uint32_t StepWaitMs = 10000;

    // ---- window.
    // The settings page's fields from the settings.
    void TabSheetUstavShow();
    // The test page's fields from the settings.
    void TabSheetTestShow() override;
    void PageControlMainChange(int index) override;
    // A numeric field's text accepted: its setting's rules, then the field
    // shows what was stored.
    void FieldAccepted(const QString& name, bool enter) override;
    // The test set's full scale caps the maxima; every level, rate, nominal
    // value, pick-up setting and Sср is then lowered to what is allowed,
    // and both setting pages are shown again.
    void ApplyDeviceLimits() override;
    // The mains frequency becomes fnom (code 0: none given); while the test
    // set follows the mains, fnom cannot be edited.
    void OnMainsFrequency(uint32_t code, bool synchronised) override;
    // Running: the level in force and the angle between U and I; idle: no
    // progress and zero live values.
    void ShowOutputState(uint8_t running) override;
    void SetPanelEnabled(const QString& panel, bool enabled) override;
    void SetTimerEnabled(const QString& timer, bool on) override;
    bool TimerEnabled(const QString& timer) const override;

    // ---- the run: up to fourteen steps on one AC output, each a zero
    // output, a pre-state and an action, each confirmed by the test set
    // before the next begins.
    // Start, or Stop while the output runs.
    void BitBtnStartClick() override;
    // The sequencer: the next sub-step (zero output, pre-state, action).
    void TimerStepsTimer();
    // The next ticked step from StepIndex on, and its pre-state sent; the
    // output stopped when none is left.
    void PrepareStep();
    // The step's hardware ramp, or the step skipped with "—".
    void SendRamp();
    // cmdChannelSwitch: 0x10 the voltage channel off, 0x00 on; true when written.
    bool SendChannelSwitch(uint8_t value);
    // Sends the block in force as 0xFC; an unconfirmed one is repeated.
    void SendAmplitudeSet() override;
    void TimerAfterChannelOffTimer();
    // A command of the step was never confirmed: the run ends with a message.
    void TimerStepWaitTimer();
    // The live estimate while a ramp runs.
    void TimerTestTimer();
    // The test set's confirmation of a change (its device time).
    void OnOutputStarted(uint32_t deviceTime) override;
    // The first change of the watched input since the step's action began.
    void OnDInChanged(const TOutputSnapshot& snapshot) override;
    // A ramp ran out, or a timed step waited 10 s, without a change.
    void OnNoOperation() override;
    void ClearResults() override;
    void CreateProtocol() override;

    uint32_t StepIndex = 0; // 14 and beyond: finished
    int SubStep = 0;        // 0 zero output, 1 pre-state, 2 action
    // Device tick of the confirmed action of a timed step; 0 while none.
    uint32_t TimedStepStart = 0;
    // TimerSteps' Tag: a timed step's action waits for its first confirmation.
    bool TimedActionPending = false;
    // The test set confirmed the step's action: its ramp runs, or its timed
    // level is in force. Only such an action has a result.
    bool StepActionConfirmed = false;
    PowerRunResults Results;
    // The phases in force without correction (rad).
    double PhaseU = 0.0;
    double PhaseI = 0.0;
    // The step's ramp (RampHeader and RampTable).
    PowerRamp Ramp;
    // What the step builders read now.
    PowerStepInput stepInput() const;

    // ---- texts.
    // The window's texts in the order of its language keys, the module's
    // own texts, and the grid's headers at once (rows already written keep
    // their names).
    void LoadLanguage(const IniFile& language) override;
    // The grid's header row in the module's texts.
    void showGridHeader() override;
    // The settings the grid's results were measured under while it holds
    // any, Power otherwise.
    const PowerRelaySettings& powerSettingsShown() const { return resultsHeld() ? measuredPower_ : Power; }

protected:
    void writeSetup(IniFile& ini) const override;
    void readSetup(const IniFile& ini) override;
    QStringList gridHeader(const QString& letter, const QString& unit) const override;
    QString ufCaption(bool frequencyRelay) const override;
    // The grid's two equal columns over its laid-out width.
    void layOutGridColumns(int gridWidth) override;

private:
    void buildSettingsPage();
    // The grid's two equal columns for a client width.
    std::vector<int> halves(int clientWidth) const;
    void buildTestFields();
    // A field of the module's table, labelled, placed in grid at (row, column).
    QLineEdit* placeField(QWidget* parent, QGridLayout* grid, int row, int column, const char* name,
                          const QString& caption);
    void showPowerField(const char* name);
    // The level into the block the senders send, with the phases it stands for.
    void putLevel(const PowerLevel& level);
    int lastRow() const;
    void addGridRow();
    // The common end of a result: the next step, after the voltage channel
    // is back where it was switched off.
    void moveOn();
    // A command of the step went out: its confirmation is awaited.
    void awaitConfirmation();
    // The 10 s clock of the main window's generation timer.
    void restGenerationClock();
    bool anyStageTicked() const;
    void showLive(const PowerLive& live);
    PowerRelaySettings measuredPower_;
};

extern TFormPowerRelay* FormPowerRelay;
