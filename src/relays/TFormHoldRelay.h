#pragma once

#include "relays/HoldRelayMeasure.h"
#include "relays/HoldRelayResults.h"
#include "relays/RelayModuleTemplate.h"

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;

// The hold-relay window, module number 7: a DC relay with one work winding
// and one to four hold windings. The relay kind "U / I" or "I / U" is the
// work quantity q (0 voltage, 1 current); the hold windings take the other
// quantity h = 1 - q, each connected in turn through discrete output k + 1.
// Settings are kept per quantity, so switching the kind moves each value to
// the field of its quantity. Created once at start-up and reached through
// FormHoldRelay.
class TFormHoldRelay : public RelayModuleTemplate {
    Q_OBJECT
public:
    explicit TFormHoldRelay(QWidget* parent = nullptr);
    explicit TFormHoldRelay(Clock& clock, QWidget* parent = nullptr);
    ~TFormHoldRelay() override;

    // The work quantity q (the relay kind) and the hold quantity h = 1 - q.
    int workQuantity() const { return relayKind(); }
    int holdQuantity() const { return 1 - relayKind(); }
    // Number of hold windings, 1..4 (ComboBoxDOutCount's index + 1).
    int DOutCount = 1;

    // Module texts: the suffixes of the release and hold names, the
    // protocol's table headings and the hold-winding column titles.
    QString ot = QStringLiteral("от");
    QString ud = QStringLiteral("уд");
    QString HoldWinding = QStringLiteral("Обмотка удержания");
    QString WorkWinding = QStringLiteral("Рабочая обмотка");
    QString HoldValueTitle;
    QString HoldTimeTitle;

    // What the run measured, and where its sequencer stands.
    HoldRelayResults Results;
    HoldRelayRunState Run;

    // ---- components (objectName as named).
    QLabel* LabelDOutCount = nullptr;
    QComboBox* ComboBoxDOutCount = nullptr;
    QGroupBox* GroupBoxUstav = nullptr;
    QGroupBox* GroupBoxParam = nullptr;

    // ---- window.
    void TabSheetTestShow() override;
    void FormShow() override;
    void ComboBoxDOutCountSelect();

    // ---- measurement and results.
    // The first change of the watched input: measured during a ticked ramp
    // into Results and the grid, then the sequencer moves on at once.
    void OnDInChanged(const TOutputSnapshot& snapshot) override;
    // After the last test row: the output stopped and, with two tests or
    // more, the averages row.
    void FinishTests();
    // The stages ticked: pick-up, release, hold.
    HoldRelayMeasure::Ticked tickedStages() const;
    // The run's stage sequencer.
    void TimerEtapyTimer();

protected:
    void readSetup(const IniFile& ini) override;
    void writeSetup(IniFile& ini) const override;
    QStringList gridHeader(const QString& letter, const QString& unit) const override;
    QString ufCaption(bool frequencyRelay) const override;

private:
    void buildHoldPages();
};
extern TFormHoldRelay* FormHoldRelay;
