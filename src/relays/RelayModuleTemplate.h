#pragma once

#include "widgets/LabeledEdits.h"
#include "app/SetupModuleWindow.h"
#include "relays/RelayFieldRules.h"
#include "relays/RelayFieldTables.h"
#include "relays/RelayModuleDescription.h"
#include "app/RelayUpdateSender.h"
#include "common/SetupFileFrame.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <utility>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class Clock;
struct SaveFailure;
class CommandSender;
class DInTiming;
class ModuleTimer;
class OutputUpdate;

// What the results in a relay window's grid were measured under, as it
// stood when Start cleared the grid for them: the kinds of current and
// relay, every setting and the marks of the stages and of the nominal
// reference. A setup file loaded or another kind chosen after the run
// changes the window, not this, so the grid's titles and the protocol go
// on showing the results as they were measured until the next Start.
struct RelayResultBasis {
    int c = 1; // 0 DC, 1 AC
    int r = 0; // 0 voltage, 1 current, 2 frequency
    RelayModuleSettings settings;
    std::vector<bool> stages; // the items of CheckListBoxEtap
    bool nominal = false;     // CheckBoxNom
    bool stageTicked(int stage) const { return stage >= 0 && stage < int(stages.size()) && stages[size_t(stage)]; }
};

// The window the relay modules share: the configuration page (header and
// relay description, connection selectors, maxima and ratios, defaults,
// load and save), the test page with its settings per kind of current and
// kind of relay, the result grid and the numeric fields, all driven by the
// module's description and field table. The page and close rules, the
// setup file's frame and the texts of the configuration page every module
// window shares are SetupModuleWindow's. A relay module describes what it
// has (RelayModuleDescription) and adds its run.
//
// The class wires widgets to its parts, each in a file of its own: the
// layout (RelayModuleTemplateLayout.cpp), the field rules (RelayFieldRules),
// the run's commands (RelayModuleTemplateRun.cpp), the language texts
// (RelayModuleTexts, RelayModuleTemplateTexts.cpp) and the setup-file glue
// (RelayModuleTemplateSetup.cpp).
class RelayModuleTemplate : public SetupModuleWindow {
    Q_OBJECT
public:
    // Every timer of the window, and the update sender's, runs on clock: the
    // program's real one, or a test's virtual one.
    RelayModuleTemplate(const RelayModuleDescription& description, Clock& clock, QWidget* parent = nullptr);
    ~RelayModuleTemplate() override;

    QString className() const override { return QString::fromLatin1(description_.className); }

    // ---- settings and selectors.
    RelayModuleSettings Settings;
    // c: 0 DC, 1 AC (ComboBoxACDC); r: 0 voltage, 1 current, 2 frequency.
    int currentKind() const;
    int relayKind() const;
    // Sets both selectors from outside (a setup file): out-of-range values
    // are brought into range first (the kinds the window offers; a DC-only
    // window stays DC); the select handlers are not run.
    void setKinds(int c, int r);
    // The watched discrete input (0..3), into ComboBoxDIn and WatchedDIn.
    void setWatchedInput(int input);
    int watchedInput() const;
    // Repetitions (UpDownCount, 1..10).
    void setRepetitions(int count);
    int repetitions() const;
    bool stageTicked(int stage) const;
    void setStageTicked(int stage, bool ticked);
    // What a setup file chose, shown as if the user had chosen it: both
    // kinds, the stage marks (without the stage list's pause rule, which the
    // file's pause already follows), repetitions and the watched input; then
    // the test set's limits and the select handlers.
    void takeLoadedSelections(std::span<const bool> stages, int repetitions, int input, int c, int r);
    // The device's limits now (FullScale, DcRatio, MaxFrequency).
    static RelayDeviceLimits currentDeviceLimits();
    RelayFieldContext fieldContext() const;

    // ---- handlers.
    void FormCreate();
    // The window's watched input becomes the test set's.
    void FormShow() override;
    virtual void ComboBoxRelayTypeSelect();
    virtual void ComboBoxACDCSelect();
    void ComboBoxDInSelect();
    // The test page is filled each time it is shown.
    void TabSheetTestShow() override;
    void ApplyDeviceLimits() override;
    void StringGridTestsExit();
    // The nine header and relay-description fields as a setup file holds them.
    SetupHeader setupHeader() const;
    void showSetupHeader(const SetupHeader& header);
    // The one handler of every numeric field: evaluates the field's text by
    // its table row, runs the row's action and writes the field back.
    void FieldExit(const QString& name);
    // A field's text accepted by Enter (enter) or by leaving the field; a
    // module whose fields have rules beyond their row's adds them here.
    virtual void FieldAccepted(const QString& name, bool /*enter*/) { FieldExit(name); }
    // The row's field shows its stored value (page: as the filling of the
    // test page writes it).
    void showField(const QString& name, bool page = false);
    void showMaximaFields();

    // ---- run plumbing the modules share.
    void SetStartButton(const QString& button, bool running) override;
    void SetStartEnabled(bool enabled) override;
    void SetPanelEnabled(const QString& panel, bool enabled) override;
    void SetTimerEnabled(const QString& timer, bool on) override;
    bool TimerEnabled(const QString& timer) const override;
    void SetProgressPosition(int position) override;
    void SetProgressToMaximum() override;
    void SetStageText(const QString& text) override;
    void SetTestGridCell(int column, int row, const QString& text) override;
    // The result grid back to its header and one empty row (a module also
    // drops the results behind it), done by Start alone. The results that
    // come into it are measured under the window's kinds and settings now,
    // which the grid keeps with them (resultBasis).
    virtual void ClearResults();
    // The grid holds a value measured since the last Start.
    bool resultsHeld() const;
    // What the grid's results were measured under while it holds any;
    // otherwise the window's kinds, settings and marks now.
    RelayResultBasis resultBasis() const;
    // The grid's header row, named for the kind of relay of resultBasis.
    virtual void showGridHeader();
    // The caption of the nominal-frequency field for the kind of relay r.
    QString ufCaptionOf(int r) const { return ufCaption(r == 2); }
    // Unit (V, A, Hz) and letter (U, I, f) of the kind of relay r.
    static QString unitText(int r);
    static QString letterText(int r);
    void ShowOutputState(uint8_t running) override;
    // The live-value field: a frequency with 2 decimals, a voltage with 2
    // and a current with 3 (r the kind of relay).
    void showLiveValue(int r, double value);
    // A relay window's texts from a language file: the caption from the
    // window's own section, the start button, the configuration page, the
    // test page's shared texts, and last the test page filled again.
    // Modules with keys of their own load them between the shared texts and
    // the filling.
    void LoadLanguage(const IniFile& language) override;
    // The configuration page's texts, the same in every relay window: those
    // of every module window's configuration page (loadConfigPageTexts, the
    // default mark from the description's section, the test page's tab),
    // the DC maxima, the relay description and connection with the
    // selectors' items ([SimpleRelays]), the relay windows' setup-file
    // dialogs ([Strings]); the watched inputs renamed in the shared number
    // sign. Selections stay.
    void LoadConfigurationTexts(const IniFile& language);
    // The test page's texts the relay windows share ([SimpleRelays]):
    // groups, the tested-characteristics label and the pick-up and drop-out
    // items (their ticks stay), the repetitions and stage captions; the
    // caption and unit of LabeledEditUF for the kind of relay.
    void LoadTestPageTexts(const IniFile& language);

    // The link the run talks to: where its commands go, the output blocks
    // with their in-flight flags, and the inputs' first-change ticks. The
    // window attaches the program's link when there is one (windows tested
    // alone have none until a test attaches its own); this also makes the
    // module's level sender with its re-send timer on the window's clock.
    void attachLink(CommandSender& sender, OutputUpdate& update, DInTiming& inputs);
    CommandSender* RunSender = nullptr;
    OutputUpdate* RunUpdate = nullptr;
    DInTiming* RunInputs = nullptr;
    // The module's level sender (0xFB header, re-send timer); null until a
    // link is attached.
    RelayUpdateSender* UpdateSender = nullptr;
    // Switches the main window's generation timer on (TimerGen), which ends
    // a level the relay does not answer after 10 s; set by whoever runs the
    // link's supervision (empty: nothing to switch).
    std::function<void()> StartGenerationTimer;
    // Switches it "off" between the power-direction steps: the run clocks
    // and the 10 s rule rest, the watch for the test set's life signs goes on.
    std::function<void()> StopGenerationTimer;
    // Seconds since the test set last confirmed a change of the output
    // (OutputTime), on the window's clock.
    double outputTime() const;
    // The window's error box, without waiting for the user.
    void showError(const QString& text);
    // The run's start command with the block in force (cmdStartDc with the
    // DC block, else cmdStartAc with the AC block), after the run's
    // bookkeeping: this module runs, its watched input, the inputs' times
    // forgotten. A failed write shows its box (failureText) and gives the
    // window back: false.
    bool StartOutput(bool dc, const QString& failureText = QStringLiteral("Error: FT_Write 0x01/0x02"));
    // cmdStop; false without a link, or after its box when the write failed.
    bool StopOutput();
    // cmdChannelSwitch (0x10 voltage channel off, 0x00 on) in one write when
    // the link is ready: true when written; a failed write shows its box.
    bool SendChannelSwitchCode(uint8_t code);
    // The level in the module's output block as an update (0xF7, or 0xF6
    // on DC) or an absolute set (0xFC, or 0xF6) through the module's level
    // sender, which keeps one in flight and puts the module's update header
    // before it (the power-direction relay has none).
    void SendAmplitudeUpdate();
    void SendAmplitudeSet() override;
    // A command of the run in one write when the link is ready: false
    // without it; a write that fails shows its box (failure) and still
    // counts as gone out.
    bool sendRunCommand(const std::vector<uint8_t>& bytes, const QString& failure);
    // Only the discrete outputs of mask on (cmdSetDOut, "Writing (0x03) -
    // failed!"); the outputs' states as last reported become the shown ones
    // first.
    void SendDOutMask(uint8_t mask);
    // The start button's first steps, alike in every relay window: while an
    // output runs the click stops it (the rest of the stop comes with the
    // test set's report); without a link it does nothing. Otherwise the
    // window is readied for a run (results cleared, button and settings
    // disabled, no update in flight) and the module's own start goes on:
    // true.
    bool beginStart();
    // A run that cannot start: the window given back, with a beep.
    void refuseStart();
    // The output stops with the start button off while the stop is written;
    // it comes back on only if the stop could not be written.
    void stopWithStartOff();
    // After the last of a run's test rows (row of tests, else nothing:
    // false): the output stops (stop, or StopOutput) and, with two rows or
    // more, the row under them is named the average and averages(row under
    // them) fills it.
    bool finishTestRows(int row, int tests, const std::function<void(int)>& averages,
                        const std::function<void()>& stop = {});
    // The test set reports the mains frequency (code 0: none): it becomes
    // every output frequency and shows in the frequency fields; while the
    // set follows the mains, the frequency field of an AC voltage or current
    // relay cannot be edited. Gives the frequency, 0 without a code.
    double followMainsFrequency(uint32_t code, bool synchronised);
    Clock& clock() const { return clock_; }
    // The run's start button: a module sets what a click does (start or stop).
    std::function<void()> onStartClicked;

    // ---- components (objectName as named), beside SetupModuleWindow's.
    QComboBox* ComboBoxACDC = nullptr;
    QComboBox* ComboBoxRelayType = nullptr;
    QComboBox* ComboBoxDIn = nullptr;
    QLabel* LabelType1 = nullptr;
    QWidget* PanelLeft = nullptr;
    // The rows of the relay's connection group, where a module adds its own
    // selectors below the template's.
    QGridLayout* ConnectionGrid = nullptr;
    // The row of the test parameters, where a module whose description
    // shares it adds its own group beside them; null otherwise.
    QHBoxLayout* ParametersRow = nullptr;
    QWidget* PanelRight = nullptr;
    QLabel* LabelCurType = nullptr;
    QTableWidget* StringGridTests = nullptr;
    QPushButton* BitBtnStart = nullptr;
    QProgressBar* ProgressBarTest = nullptr;
    QListWidget* CheckListBoxEtap = nullptr;
    QSpinBox* UpDownCount = nullptr;
    QCheckBox* CheckBoxNom = nullptr; // only where the table has LabeledEditK_Tsr0
    QLabel* Label_HzV = nullptr;
    std::unique_ptr<ModuleTimer> TimerTest;
    std::unique_ptr<ModuleTimer> TimerEtapy;

    QLineEdit* field(const QString& name) const override;
    QLabel* fieldLabel(const QString& name) const override;
    QLabel* label(const QString& name) const;
    // The caption of a labelled field.
    QString caption(const QString& name) const;
    void setCaption(const QString& name, const QString& text);

    // Grid column widths: the number column half as wide as the others.
    static std::vector<int> gridColumnWidths(int clientWidth, int columns, int lineWidth);
    // The grid's column widths, for a module whose columns differ; with
    // protocol, also those the protocol's table follows.
    void setGridColumnWidths(const std::vector<int>& widths, bool protocol = true);
    // The grid's column widths as laid out, which the protocol's table
    // follows; on screen a column may be wider to show its whole text.
    const std::vector<int>& protocolColumnWidths() const { return protocolColumnWidths_; }
    // The grid's columns on screen at these widths, each widened to its
    // longest text whatever its share; the protocol's widths stay.
    void setScreenColumnWidths(std::vector<int> widths);

protected:
    // A module reads and writes its keys of the setup file (the frame's
    // sections among them) by SetupModuleWindow's readSetup and writeSetup.
    // What a module adds to the filling of the test page and to its grid.
    virtual QStringList gridHeader(const QString& letter, const QString& unit) const = 0;
    // Caption of LabeledEditUF for a frequency relay (true) or the others.
    virtual QString ufCaption(bool frequencyRelay) const = 0;
    const RelayModuleDescription& description() const { return description_; }
    // The pause rule and other effects of the stage marks.
    virtual void CheckListBoxEtapClick() {}

    bool eventFilter(QObject* watched, QEvent* event) override;
    // The grid was laid out gridWidth wide: a module whose columns share
    // the grid's width out sets them here (setScreenColumnWidths); the
    // template's columns keep the widths they were built with.
    virtual void layOutGridColumns(int /*gridWidth*/) {}
    // The width the grid's columns share at gridWidth: inside its frame and
    // beside the scroll bar a long run brings.
    int gridClientWidth(int gridWidth) const;

    // The module's re-send rule for its update sender, kept for every link
    // the window is attached to.
    void setResendRule(std::function<RelayUpdateSender::Kind(RelayUpdateSender::Kind)> rule);

    // The items of ComboBoxDIn in the language's number sign.
    void renameInputItems();
    // The start button's caption in the shared texts: Stop while this
    // module's output runs, Start otherwise.
    void showStartCaption();
    // A labelled field's caption from section/key, kept where the key is missing.
    void loadCaption(const IniFile& language, const QString& section, const char* key, const char* field);
    // Items first..last of CheckListBoxEtap from section/Characteristics<i>;
    // renaming is no click, so every tick stays.
    void loadStageItems(const IniFile& language, const QString& section, int first, int last);

    // Unit and letter of the current kind of relay.
    QString unitText() const { return unitText(relayKind()); }
    QString letterText() const { return letterText(relayKind()); }
    // Shows a value with the row's decimals.
    QString format(double value, int significant, int decimals) const;

    // Labels that a module fills (Label_VAHz1.., Label_s_...).
    QLabel* addUnitLabel(QWidget* parent, const char* name, const QString& text);
    // A numeric field the module lays out itself (a table row marked
    // placedByModule): made like the template's own fields, with the row's
    // rules, but without a caption label of its own in the layout.
    QLineEdit* addModuleField(QWidget* parent, const char* name);
    // A labelled numeric field outside the field table, with rules of the
    // module's own: its text is accepted through FieldAccepted like the
    // table's fields (the window's control-character rule applies).
    QLineEdit* addNumericField(QWidget* parent, const char* name, const QString& caption, int maxLength,
                               int decimals, int significant, bool signedField);
    QString ufFieldName() const { return QString::fromLatin1(description_.ufField); }

private:
    // The width a grid column needs to show text whole.
    int textRoom(const QString& text) const;
    void buildConfigPage();
    void buildTestPage();
    // The description's two-column fields into grid from firstLine on.
    void layOutFieldColumns(QWidget* group, QGridLayout* grid, int firstLine,
                            const RelayModuleDescription::FieldColumns& columns);
    QLineEdit* addField(QWidget* parent, const char* name, const QString& caption, int maxLength);
    // A field's built-in caption: the module's own, else the shared one.
    QString builtInCaption(const QString& field) const;
    void attachNumericFields();
    void attachNumericField(const RelayFieldRow& row);
    // The numeric field rules on an edit; its text goes to FieldAccepted.
    void attachNumeric(QLineEdit* edit, int decimals, int significant, bool signedField);

    RelayModuleDescription description_;
    RelayFieldRules fieldRules_;
    std::unique_ptr<RelayUpdateSender> ownUpdateSender_;
    std::function<RelayUpdateSender::Kind(RelayUpdateSender::Kind)> resendRule_;
    LabeledEdits edits_;
    std::map<QString, QLabel*> unitLabels_;
    // What the grid's results were measured under; none before the first Start.
    std::optional<RelayResultBasis> measuredUnder_;
    RelayResultBasis currentBasis() const;
    std::vector<int> protocolColumnWidths_;
    // The setup-file dialogs' texts: the relay windows' shared ones, or the
    // window's own where its save dialog names its module.
    SetupDialogTexts dialogTexts() const override;
};
