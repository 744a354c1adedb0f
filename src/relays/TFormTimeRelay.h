#pragma once

#include "app/DiscreteFrame.h"
#include "relays/RelayModuleTemplate.h"
#include "relays/RelayLevels.h"
#include "relays/TimeRelayDebounce.h"
#include "relays/TimeRelayResults.h"

#include <QColor>

#include <array>
#include <memory>

class FrameDImage;
class IniFile;
class TDFrameProgram;
class ModuleTimer;
struct SaveFailure;

// The time-relay window, module number 5: the relay-module template with a
// start level for Tнач and an end level for Tкон, the inputs' debounce time
// Tдрб, four watched inputs and four programmed discrete outputs. Created
// once at start-up and reached through FormTimeRelay; its input and output
// icons are redrawn with the indicator frames'.
class TFormTimeRelay : public RelayModuleTemplate, public DiscreteFrame {
    Q_OBJECT
public:
    explicit TFormTimeRelay(QWidget* parent = nullptr);
    explicit TFormTimeRelay(Clock& clock, QWidget* parent = nullptr);
    ~TFormTimeRelay() override;

    // ---- window.

    // The module's own discrete-output program (cmdSetDOutProgram) from the
    // window's eight outputs; sent at every Start.
    void SendDOutProgram();

    // ---- what a run leaves for the grid, the protocol and the diagram.
    // Confirmed transitions of inputs 1 to 4.
    DInResultLists DInResults;
    // The states of inputs and outputs 1 to 4 when Start was clicked: the
    // states at time 0 of the protocol's tables and diagram.
    std::array<bool, 4> DInStartState{};
    std::array<bool, 4> DOutStartState{};
    // The tick marks and names of inputs and outputs 1 to 4 as the protocol
    // and the diagram show them with the grid: as they stood at the last
    // Start while the grid holds its results, as they stand otherwise.
    struct Channels {
        std::array<bool, 4> inputTicked{};
        std::array<bool, 4> outputTicked{};
        std::array<QString, 4> inputNames;
        std::array<QString, 4> outputNames;
    };
    Channels channelsShown() const;
    // Prefixes of an unnamed input or output in the timing diagram.
    QString DInNo = QStringLiteral("Вход №");
    QString DOutNo = QStringLiteral("Выход №");
    // Title of the protocol's input table while manual control is not open:
    // the words manual control titles its inputs with in the language in
    // force ([ByHandsMode] DIn).
    QString DInTableTitle = QStringLiteral("Дискретные входы");

    // DiscreteFrame: the four input and four output icons.
    void RefreshDOutIcons() override;
    void RefreshDInIcons() override;
    void RefreshDInIcon(int input) override;

    // ---- components (objectName as named).
    std::unique_ptr<ModuleTimer> TimerT1;
    std::unique_ptr<ModuleTimer> TimerT2;
    std::unique_ptr<ModuleTimer> TimerDIn;
    QGroupBox* GroupBoxDIn = nullptr;
    QGroupBox* GroupBoxDOut = nullptr;
    std::array<QLabel*, 4> ImageDIn{};
    std::array<FrameDImage*, 4> ImageDOut{};
    std::array<QCheckBox*, 4> CheckBoxDIn{};
    std::array<QCheckBox*, 4> CheckBoxDOut{};
    std::array<QLineEdit*, 4> NameDIn{};
    std::array<QLineEdit*, 4> NameDOut{};
    std::array<QLineEdit*, 4> EditT1DOut{};
    std::array<QLineEdit*, 4> EditT2DOut{};
    QLabel* LabelNameDOut = nullptr;
    QLabel* LabelTsr = nullptr;
    QLabel* LabelTvz = nullptr;

    // ---- window rules, output program and icons, texts.
    // The template's filling, then what this window shows besides: the
    // phases' captions (Tнач/Tкон, Uнач/Uкон...) and the eight icons.
    void TabSheetTestShow() override;
    // A field's rules; a stored Tср or Tвз also sets its output's edges.
    void FieldAccepted(const QString& name, bool enter) override;
    // The module menus back, and the test set gets the shared program of
    // manual control again instead of this module's.
    void FormClose() override;
    // f0..f3 take the mains frequency; the nominal frequency of an AC
    // voltage or current relay is locked while the set follows the mains.
    void OnMainsFrequency(uint32_t code, bool synchronised) override;
    // [TimeRelay] caption, Tдрб and the diagram's prefixes; the rest from
    // the sections the relay windows and manual control share.
    void LoadLanguage(const IniFile& language) override;
    // A click on an output icon: offline the output toggles at once; linked,
    // the test set is told and the icon waits for its report.
    void ImageDOut1Click(QObject* sender);
    // The frame whose program closing gives back (null: manual control's).
    TDFrameProgram* SharedProgramFrame = nullptr;

    // ---- protocol.
    // The protocol of the settings, the outputs' program and the grid as
    // they stand, with the timing diagram in place of its marker, into the
    // main window's report editor.
    void CreateProtocol() override;

    // ---- the run.
    // Start when no output runs, stop otherwise.
    void BitBtnStartClick() override;
    // The start (0) or end (1) phase's level into the block of the run's kind.
    void SetOutputLevel(int phase);
    // The start phase is over: the end level goes out.
    void TimerT1Timer();
    // The end phase is over: the output stops.
    void TimerT2Timer();
    // The progress bar follows the milliseconds since the output started.
    void TimerTestTimer();
    // One debounce step at the host's time since the output started.
    void TimerDInTimer();
    // The test set confirmed the end level: the end phase runs from here.
    void OnOutputStarted(uint32_t deviceTime) override;
    void ShowOutputState(uint8_t running) override;
    // Every change of every input while this module's output runs.
    void OnDInChangedIndex(int input) override;
    using RelayModuleTemplate::OnDInChanged;
    // An input's change at its own device time (seconds); inputs beyond the
    // fourth are not watched.
    void OnDInChanged(int input, double deviceSeconds);
    void ConfirmDInChanges(double now);
    // The grid, the confirmed transitions and anything still pending.
    void ClearResults() override;
    void SetTimerEnabled(const QString& timer, bool on) override;
    bool TimerEnabled(const QString& timer) const override;
    // The state cells are painted in the settings window's input colours.
    void ApplyChartColors(const ChartColors& colors) override;
    // The settings, kinds and scales as they are now.
    RelayLevels runLevels() const;
    // The levels of the run, fixed at its start.
    const RelayLevels& run() const { return run_; }
    TimeRelayDebounce Debounce;
    QColor DInOnColor = Qt::red;
    QColor DInOffColor = Qt::green;

protected:
    // Header, settings, kinds, the tick boxes and names; then the test set's
    // limits and both kind handlers. The outputs are never switched by a
    // load, though a save writes their states.
    void readSetup(const IniFile& ini) override;
    void writeSetup(IniFile& ini) const override;
    // Two columns per input over the grid's width: state, and time twice as
    // wide; 0: as designed, which the protocol's table follows.
    void layOutGridColumns(int gridWidth) override;
    QStringList gridHeader(const QString& letter, const QString& unit) const override;
    QString ufCaption(bool frequencyRelay) const override;

private:
    void buildDiscreteGroups();

    // ---- window rules, output program and icons, texts.
    void buildWindowTexts();

    // ---- the run.
    void connectRun();
    void addGridRow();
    RelayLevels run_;
    Channels channelsNow() const;
    Channels measuredChannels_;
    // The grid's last row is the empty one that waits for the next
    // confirmation; the end of the run removes it.
    bool rowOpen_ = false;
};
extern TFormTimeRelay* FormTimeRelay;
