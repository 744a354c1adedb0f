#pragma once

#include "relays/BiRelayMeasure.h"
#include "relays/BiRelaySequence.h"
#include "relays/RelayModuleTemplate.h"
#include "relays/RelayRampRunner.h"

#include <cstdint>

class QCheckBox;

// The bistable-relay window, module number 9: a two-coil latching relay, AC
// or DC (a polarized DC relay takes a negative voltage on its opening coil),
// tested on its closing and then its opening coil. The voltage channel feeds
// both coils through the discrete outputs; the contact is watched on one
// input. Settings are kept per kind of current. Created once at start-up and
// reached through FormBiRelay.
class TFormBiRelay : public RelayModuleTemplate {
    Q_OBJECT
public:
    explicit TFormBiRelay(QWidget* parent = nullptr);
    explicit TFormBiRelay(Clock& clock, QWidget* parent = nullptr);
    ~TFormBiRelay() override;

    // The stage names of the coils, kept outside the window's fields.
    QString Closure = QStringLiteral("Замыкание");
    QString Release = QStringLiteral("Размыкание");

    QCheckBox* CheckBoxPolar = nullptr;
    bool polarized() const;
    void setPolarized(bool on);

    // ---- window.
    void TabSheetTestShow() override;
    void ComboBoxACDCSelect() override;
    // Both maxima and the ratio to the test set; the ramps of both kinds,
    // the coil voltages of the kind selected and both nominal voltages to
    // the maxima.
    void ApplyDeviceLimits() override;
    // The mains frequency becomes fnom; in AC the frequency field is locked
    // while the test set follows the mains.
    void OnMainsFrequency(uint32_t code, bool synchronised) override;
    void LoadLanguage(const IniFile& language) override;
    void CreateProtocol() override;

    // ---- the run.
    void BitBtnStartClick() override;
    void TimerEtapyTimer();
    void TimerTestTimer();
    void OnOutputStarted(uint32_t deviceTime) override;
    void OnDInChanged(const TOutputSnapshot& snapshot) override;
    void ShowOutputState(uint8_t running) override;
    // The start level Uнач on the coil in progress into the block.
    void SetOutputLevel(int index);
    void ZeroOutput();
    void FinishTests();
    void SetDOutRouting(int coilPhase);
    void SelectWatchedDIn(int input);
    void ClearResults() override;

    // The levels of the settings and the kind now, on the test set's scales.
    BiRelayLevels runLevels() const;

    BiRelaySequence Sequence;
    BiRelayMeasure Measure;
    // Carries out the ramp's ticks and the test set's echoes.
    RelayRampRunner RampRunner;
    // The levels of the run, fixed at its start, with the levels in force.
    const BiRelayLevels& run() const { return run_; }

protected:
    void readSetup(const IniFile& ini) override;
    void writeSetup(IniFile& ini) const override;
    QStringList gridHeader(const QString& letter, const QString& unit) const override;
    QString ufCaption(bool frequencyRelay) const override;

private:
    void buildBistablePage();
    void putBlocks(const TOutputBlock& ac, const TDcBlock& dc);
    // A ramp level on the coil in progress into the block.
    void putRampLevel(double level);
    BiRelayLevels run_;
};
extern TFormBiRelay* FormBiRelay;
