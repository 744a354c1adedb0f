#pragma once

#include "relays/HoldRelayMeasure.h"
#include "relays/HoldRelayResults.h"
#include "relays/HoldRelaySequence.h"
#include "relays/RelayModuleTemplate.h"
#include "relays/RelayRampRunner.h"

#include <cstdint>
#include <vector>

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
    // The window's texts in the order of its language keys, then the page
    // filled again and every hold-winding column pair retitled.
    void LoadLanguage(const IniFile& language) override;

    // ---- the protocol.
    // The protocol of what the window shows now into the report editor.
    void CreateProtocol() override;

    // ---- the run.
    // The stage sequencer and its ramps (the ramp in progress follows from
    // Run.Stage: 1 pick-up, 2 release, 5 hold).
    HoldRelaySequence Sequence;
    // Carries out the ramp's ticks and the test set's echoes.
    RelayRampRunner RampRunner;
    // The plan of the settings and selections now.
    HoldRelayPlan runPlan() const;
    void BitBtnStartClick() override;
    void TimerEtapyTimer();
    void TimerTestTimer();
    void OnOutputStarted(uint32_t deviceTime) override;
    // The levels the module last commanded (off: zero and no progress).
    void ShowOutputState(uint8_t running) override;
    // The test set's current-circuit-open protection off (true) or back on.
    void SetCurrentBreakProtection(bool off) override;
    // Quantity x at its start (which 0) or end level (1), the other at zero.
    void SetOutputLevel(int x, int which);
    void SetNominalLevels();
    void ZeroOutput();
    // cmdChannelSwitch; true when the link let it be written.
    bool SendChannelSwitch(uint8_t state);
    // Only discrete output winding + 1 on, or all off.
    void SetDOutRouting(int winding);
    void ClearDOutRouting();
    // The grid back to its five columns and one empty row, the results to 0.
    void ClearResults() override;
    // Columns 0..4 named for the work quantity the results were measured
    // with, and every hold-winding column pair for the hold quantity.
    void showGridHeader() override;
    // The hold windings the grid's results were measured with while it
    // holds any, DOutCount otherwise.
    int windingsShown() const { return resultsHeld() ? measuredWindings_ : DOutCount; }

    // ---- measurement and results.
    // The first change of the watched input: measured during a ticked ramp
    // into Results and the grid, then the sequencer moves on at once.
    void OnDInChanged(const TOutputSnapshot& snapshot) override;
    // After the last test row: the output stopped and, with two tests or
    // more, the averages row.
    void FinishTests();
    // The stages ticked: pick-up, release, hold.
    HoldRelayMeasure::Ticked tickedStages() const;

protected:
    void readSetup(const IniFile& ini) override;
    void writeSetup(IniFile& ini) const override;
    QStringList gridHeader(const QString& letter, const QString& unit) const override;
    QString ufCaption(bool frequencyRelay) const override;

private:
    // What the hold relay adds to the window its description built: the
    // hold windings' selector and the window's size.
    void buildHoldPages();
    // Columns 5, 7, ... get HoldValueTitle, the column after each HoldTimeTitle.
    void retitleHoldColumns();

    // ---- the run.
    void connectRun();
    void setLevel(int x, double value);
    // The quantity of the ramp in progress (the hold ramp: h, else q).
    int rampQuantity() const;
    void putLevels();
    void addHoldColumns(int winding);
    int measuredWindings_ = 1;
};
extern TFormHoldRelay* FormHoldRelay;
