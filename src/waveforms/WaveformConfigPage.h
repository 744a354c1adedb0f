#pragma once

#include "widgets/SetupFileBox.h"

#include <QColor>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>

class IniFile;
class LabeledEdits;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class WaveformChart;

// What the sampled-waveform windows (harmonics, digigrams, complex mode)
// share on their configuration page and charts: the header fields, the
// setup-file group, the maxima and ratio groups with their limits, the texts
// all of them read, and the set/result curve pair of each output chart.

// The groups of the configuration page; the window lays them out.
struct WaveformConfigGroups {
    QGroupBox* header = nullptr;  // the five header fields
    SetupFileBox files;           // GroupBoxLoadSave
    QGroupBox* maxima = nullptr;  // GroupBoxPeremennijTok: LabeledEditUmaxAC, LabeledEditImaxAC
    QGroupBox* ratios = nullptr;  // GroupBoxKoeffTrans: LabeledEditUtrans, LabeledEditItrans
};

// Builds the four groups; headerName is the header group's objectName
// ("GroupBoxUstrojstvo", "GroupBoxInfo"). The fields go into edits.
WaveformConfigGroups buildWaveformConfigGroups(QWidget* parent, LabeledEdits& edits, const char* headerName,
                                               std::function<void()> load, std::function<void()> save);

// The maxima and ratio fields (channel 0 U, 1 I) under the numeric field
// convention, shown with their decimals.
namespace OutputLimits {

inline constexpr const char* FieldNames[4] = {"LabeledEditUmaxAC", "LabeledEditImaxAC", "LabeledEditUtrans",
                                              "LabeledEditItrans"};

// Decimals of a maxima or ratio field; nothing for any other name.
std::optional<int> decimals(const QString& name);

// FullScale x DcRatio of the channel: the most the test set gives.
double deviceMaximum(int channel);

// The value a maxima or ratio field shows; nothing for any other name.
std::optional<double> shownValue(const QString& name, const float maxima[2], const double ratios[2]);

// An accepted number typed into a maxima or ratio field. A maximum below
// its bottom (0.01 V, 0.001 A) or equal to the stored one changes nothing;
// another is held to the device maximum and rounded (U 2, I 3 decimals). A
// ratio is held to bottom..10 (U 0.1, I 0.05; at or below the bottom gives
// the bottom). True when the window's ApplyDeviceLimits is due: a new
// maximum, and every ratio.
bool accept(const QString& name, double value, float maxima[2], double ratios[2]);

// Writes a maxima or ratio field with its value and decimals; false, and
// nothing written, for any other name.
bool showField(const LabeledEdits& edits, const QString& name, const float maxima[2], const double ratios[2]);

// A maxima or ratio field's text taken (Enter or leaving the field): its
// number goes through accept, text that is no number changes nothing, and
// the field shows the stored value again. True when the window's
// ApplyDeviceLimits is due.
bool takeField(const LabeledEdits& edits, const QString& name, float maxima[2], double ratios[2]);

// A maximum above what the test set gives comes down to it.
void holdToDevice(float maxima[2]);

// Attaches the numeric field rules to the four fields; accepted(name,
// enter) runs on Enter and on leaving a field.
void attachFields(const LabeledEdits& edits, const std::function<void(const QString&, bool)>& accepted);

} // namespace OutputLimits

// The set curve (position 0) and the result curve (position 1) of an output
// chart.
void addSetResultCurves(WaveformChart* chart, const QColor& color);
void colourSetResultCurves(WaveformChart* chart, const QColor& color);
// item 0 shows the set curves and hides the result curves; 1 the reverse.
// The axes then span what is shown, whatever the user had zoomed to.
void showSetOrResult(std::initializer_list<WaveformChart*> charts, int item);

// [Strings] ShowAll, the charts' "Показать всё" entry, keeping its text
// where the file lacks the key.
void loadChartTexts(const IniFile& language, std::initializer_list<WaveformChart*> charts);

// The least width at which the line edit shows text whole, frame and
// margins included.
int lineEditWidthFor(const QLineEdit* edit, const QString& text);

// The time axis title of the output charts: "T, с" in the shared words.
QString waveformTimeTitle();

// The run row of a waveform window's test page: ProgressBarTest (0..1, no
// text: a bar of 0..0 would show itself busy), BitBtnLoad "Загрузить" and
// BitBtnStart "Старт". The window connects the buttons and lays out the row.
struct WaveformRunRow {
    QHBoxLayout* layout = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* load = nullptr;
    QPushButton* start = nullptr;
};
WaveformRunRow buildWaveformRunRow(QWidget* page);

// RadioGroupShow "Отображать" with RadioShowSet "Заданное" and
// RadioShowResult "Результат"; a click calls shown(0) or shown(1).
struct SetResultChoice {
    QGroupBox* group = nullptr;
    QRadioButton* set = nullptr;
    QRadioButton* result = nullptr;
};
SetResultChoice buildSetResultChoice(QWidget* page, const std::function<void(int)>& shown);
// [ComplexMode] Displaying, Displaying1 and Displaying2, each keeping its
// text where the file lacks the key.
void loadSetResultChoiceTexts(const IniFile& language, const SetResultChoice& choice);
