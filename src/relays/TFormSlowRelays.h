#pragma once

#include "relays/RelayLevels.h"
#include "relays/RelayModuleTemplate.h"
#include "relays/RelayRampRunner.h"
#include "relays/SlowRelayMeasure.h"
#include "relays/SlowRelaySequence.h"

#include <memory>

class ModuleTimer;
struct SaveFailure;

// The delayed-relay window, module number 6: the relay-module template with
// a stepped ramp (step ∆, dwells ∆Tср and ∆Tвз), the surge/dip pulse Tв/п,
// the drop-back time Tсбр and the pause rule; its fields let every control
// character through. Created once at start-up and reached through FormSlowRelays.
class TFormSlowRelays : public RelayModuleTemplate {
    Q_OBJECT
public:
    explicit TFormSlowRelays(QWidget* parent = nullptr);
    explicit TFormSlowRelays(Clock& clock, QWidget* parent = nullptr);
    ~TFormSlowRelays() override;

    // ---- protocol and window texts.
    // The protocol of the grid as it stands into the report editor.
    void CreateProtocol() override;
    // The shared relay-window texts, then the module's own: caption, the
    // surge/dip stage, Tв/п and Tсбр ([SlowRelays]), the pause ([PowerRelay]).
    void LoadLanguage(const IniFile& language) override;

    // The pause raised to the dwell of each ticked ramp stage that is longer.
    void CheckListBoxEtapClick() override;

    // ---- the run.
    // Start when no output runs, stop otherwise.
    void BitBtnStartClick() override;
    // One step of the stage sequencer.
    void TimerEtapyTimer();
    // One step of the stepped ramp.
    void TimerTestTimer();
    // The stage's start level (0) or end level (1) into the output block.
    void SetOutputLevel(int a);
    void OnOutputStarted(uint32_t deviceTick) override;
    void ShowOutputState(uint8_t running) override;
    void OnDInChanged(const TOutputSnapshot& snapshot) override;
    void SendSurgePulse(double seconds);
    // The surge/dip stage ends without a reaction once the output has stood
    // longer than the pick-up dwell since the pulse.
    void CheckSurgeWindow(double outputTime) override;
    void FinishTests();
    // The mains frequency becomes every output frequency; while the test set
    // follows the mains, an AC voltage or current relay's frequency is locked.
    void OnMainsFrequency(uint32_t code, bool synchronised) override;
    void ClearResults() override;

    // The settings, kinds and scales as they are now.
    RelayLevels runLevels() const;
    std::array<bool, SlowRelaySequence::StageCount> tickedStages() const;

    SlowRelaySequence Sequence;
    SlowRelayMeasure Measure;
    // Carries out the ramp's ticks and the test set's echoes.
    RelayRampRunner RampRunner;
    // Position and number of levels of the ramp in progress.
    int RampPosition = 0;
    int RampLevels = 0;
    // The levels of the run, fixed at its start, with the levels in force.
    const RelayLevels& run() const { return run_; }

protected:
    // Every setting, held to its field's limits, then the pause rule of the
    // loaded kinds, the test set's limits and the loaded kinds shown as if
    // chosen.
    void readSetup(const IniFile& ini) override;
    void writeSetup(IniFile& ini) const override;
    QStringList gridHeader(const QString& letter, const QString& unit) const override;
    QString ufCaption(bool frequencyRelay) const override;

private:
    // ---- the run.
    void putLevelBlock(const TOutputBlock& ac, const TDcBlock& dc);
    // A level of the ramp in progress into the block, kept in force.
    void putRampLevel(double level);
    RelayLevels run_;
    // Host time (ms) at which the surge pulse went out.
    uint32_t surgeSentMs_ = 0;
};
extern TFormSlowRelays* FormSlowRelays;
