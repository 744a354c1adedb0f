#pragma once

#include "app/ModuleRegistry.h"
#include "app/ModuleWindow.h"
#include "app/OptionsIni.h"

#include <QComboBox>
#include <QDialog>
#include <QStringList>

class QGroupBox;
class QLabel;

// A drop-down list of colours, each entry with its swatch and name. The
// plain kind lists the sixteen standard colours and is used by list index;
// the extended kind adds four more colours, a "Default" entry and a custom
// entry that opens a colour dialog, and is used by colour.
class ColorBox : public QComboBox {
    Q_OBJECT
public:
    enum Kind { StandardColors, ExtendedColors };
    ColorBox(Kind kind, const QString& name, QWidget* parent = nullptr);

    QColor Selected() const;
    // Selects the entry of the colour; a colour not listed goes into the
    // custom entry (extended kind) or leaves the selection (plain kind).
    void setSelected(const QColor& color);
    // The colour the "Default" entry stands for (extended kind).
    void setDefaultColor(const QColor& color);

    // 0 for the voltage box, 1 for the current box: the colour index both
    // share one handler by.
    int Tag = 0;

signals:
    // The user picked a colour; not emitted when the program sets one.
    void Select();

private:
    void onActivated(int index);
    void setSwatch(int index, const QColor& color);

    Kind kind_;
    int customIndex_ = -1;
    int defaultIndex_ = -1;
    int lastIndex_ = -1;
};

// The settings window: the six chart colours, saved at once when picked and
// handed to the windows that draw with them.
class TFormOptions : public QDialog, public ModuleWindow {
    Q_OBJECT
public:
    // Which colour changed, for the windows that have to hear of it.
    enum class ColorChange { All, VectorU, VectorI, MainLine, ErrorLine, DInOff, DInON };
    // The windows told of a colour change, in order: for the vector colours
    // manual control's diagrams first, then the waveform charts; for the
    // contact colours the time-relay grid first.
    static QStringList chartColorsRecipients(ColorChange change);

    explicit TFormOptions(OptionsFile& options = OptionsIni(), ModuleRegistry& registry = moduleRegistry(),
                          QWidget* parent = nullptr);
    ~TFormOptions() override;

    QString className() const override { return QStringLiteral("TFormOptions"); }
    QWidget* widget() override { return this; }
    void LoadLanguage(const IniFile& language) override;

    // The colours as the boxes show them now.
    ChartColors chartColors() const;

    void FormCreate();
    void ColorBoxUSelect(ColorBox* sender);
    void ColorBoxMainLineSelect();
    void ColorBoxErrorLineSelect();
    void ColorBoxDInOffSelect();
    void ColorBoxDInONSelect();

    ColorBox* ColorBoxU;
    ColorBox* ColorBoxI;
    ColorBox* ColorBoxDInON;
    ColorBox* ColorBoxDInOff;
    ColorBox* ColorBoxMainLine;
    ColorBox* ColorBoxErrorLine;

private:
    void applyChartColors(ColorChange change);

    OptionsFile& options_;
    ModuleRegistry& registry_;
    QGroupBox* GroupBoxVectors;
    QGroupBox* GroupBoxContacts;
    QGroupBox* GroupBoxLines;
    QLabel* LabelMainLine;
    QLabel* LabelErrorLine;
};

// The program's settings window, while it exists.
extern TFormOptions* FormOptions;
