#pragma once

#include "relays/RelayModuleTemplate.h"
#include "relays/SimpleRelayMeasure.h"
#include "relays/SimpleRelaySequence.h"

#include <memory>

struct SaveFailure;
class Clock;

// The simple-relay window, module number 3: the relay-module template with
// the simple relay's fields (return ratio, time-stage multipliers, ramp
// duration) and its four stages. Created once at start-up and reached
// through FormSimpleRelays.
class TFormSimpleRelays : public RelayModuleTemplate {
    Q_OBJECT
public:
    explicit TFormSimpleRelays(QWidget* parent = nullptr);
    // Timers and the live value on clock (a test's virtual clock).
    explicit TFormSimpleRelays(Clock& clock, QWidget* parent = nullptr);
    ~TFormSimpleRelays() override;

    // Pre-level captions follow CheckBoxNom (the stored multipliers stay).
    void CheckBoxNomClick();
    // The test set reports the mains frequency: it becomes every output
    // frequency, and while the set follows the mains the frequency field
    // of an AC voltage or current relay cannot be edited.
    void OnMainsFrequency(uint32_t code, bool synchronised) override;

    // ---- the run.
    // Start when no output runs, stop otherwise (also the 10 s rule).
    void BitBtnStartClick() override;
    // One step of the stage sequencer.
    void TimerEtapyTimer();
    void ZeroOutput();
    void SetOutputLevel(int k);
    void SetTimeStageLevel(int t);
    void BuildRampTable(bool dropout);
    void SendRamp();
    void StartTimeStage(int t);
    bool SendChannelSwitch(uint8_t code);
    void TimerAfterChannelOffTimer();
    void TimerTestTimer();
    void ShowOutputState(uint8_t running) override;
    void OnOutputStarted(uint32_t deviceTick) override;
    void OnDInChanged(const TOutputSnapshot& snapshot) override;
    void FinishTests();
    void ClearResults() override;
    bool isMeasuringRamp() const override { return Sequence.measuringRamp(); }
    void SetTimerEnabled(const QString& timer, bool on) override;
    bool TimerEnabled(const QString& timer) const override;
    // Keeps drop-out = pick-up x return ratio (edited 0 pick-up, 1 drop-out, 2 ratio).
    void UpdateReturnRatio(int edited);

    // The settings, kinds and scales of the run as they are now.
    SimpleRelayLevels runLevels() const;
    std::array<bool, 4> tickedStages() const;

    SimpleRelaySequence Sequence;
    SimpleRelayMeasure Measure;
    uint8_t RampCommand = 0xF9;
    uint8_t RampMask = 0;
    SimpleRelayLevels::Ramp RampTable;
    double DcRate[2] = {};
    double AcRate[2] = {};
    double FreqRate[2] = {};
    double DcLive[2] = {};
    double AcLive[2] = {};
    double FreqLive = 0.0;
    std::unique_ptr<ModuleTimer> TimerAfterChannelOff;

    // Protocol.
    void CreateProtocol() override;
    void LoadLanguage(const IniFile& language) override;

protected:
    void readSetup(const IniFile& ini) override;
    void writeSetup(IniFile& ini) const override;
    QStringList gridHeader(const QString& letter, const QString& unit) const override;
    QString ufCaption(bool frequencyRelay) const override;

private:
    void setTimeStageBlock(double factor);
    // The levels of the run, fixed at its start.
    SimpleRelayLevels run_;
};
extern TFormSimpleRelays* FormSimpleRelays;
