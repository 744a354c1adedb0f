#pragma once

#include "relays/PowerRelayFields.h"
#include "relays/RelayModuleTemplate.h"

#include <cstdint>
#include <memory>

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
    // Idle: no progress and zero live values.
    void ShowOutputState(uint8_t running) override;
    void SetPanelEnabled(const QString& panel, bool enabled) override;
    void SetTimerEnabled(const QString& timer, bool on) override;
    bool TimerEnabled(const QString& timer) const override;

    // ---- texts.
    // The window's texts in the order of its language keys, the module's
    // own texts, and the grid's headers at once (rows already written keep
    // their names).
    void LoadLanguage(const IniFile& language) override;
    // The grid's header row in the module's texts.
    void showGridHeader();

protected:
    void writeSetup(IniFile& ini) const override;
    void readSetup(const IniFile& ini) override;
    QStringList gridHeader(const QString& letter, const QString& unit) const override;
    QString ufCaption(bool frequencyRelay) const override;

private:
    void buildSettingsPage();
    void buildTestFields();
    // A field of the module's table, labelled, placed in grid at (row, column).
    QLineEdit* placeField(QWidget* parent, QGridLayout* grid, int row, int column, const char* name,
                          const QString& caption);
    void showPowerField(const char* name);
};

extern TFormPowerRelay* FormPowerRelay;
