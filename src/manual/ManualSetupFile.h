#pragma once

#include "common/SetupFileFrame.h"
#include "platform/Dialogs.h"
#include "widgets/SetupDialogTexts.h"

#include <QString>

#include <cstdint>

class IniFile;

// Manual control's setup file ("ManualMode"): the frame's [Head] and
// [Maximums], the slider steps in [Increments], the two vectors and the DC
// levels in [VectorDiagram], the ramp values in [Coordinates]; [Discrete]
// is the program frame's. Complex mode plays these files as regimes, so the
// keys and units of [VectorDiagram] and [Coordinates] never change.

// One output channel of the vector page (0 U, 1 I).
struct ManualVector {
    uint32_t amplitudeCode = 0;          // without calibration
    uint32_t frequencyCode = 21474836;   // without TimeFactor (50 Hz)
    double phase = 0.0;                  // radians
    int x = 0;                           // end point on the diagram, pixels
    int y = 0;
    double dc = 0.0;                     // V or A, output side
    bool operator==(const ManualVector&) const = default;
};

// The ramp page: indices 0 to 5 are start U, start I, end U, end I, rate U,
// rate I.
struct ManualRampSetup {
    int tab = 0;                                       // 0 AC, 1 DC
    double dc[6] = {};                                 // V, A, output side
    double ac[6] = {};                                 // V, A, primary side
    double phase[6] = {};                              // radians (rates rad/s)
    double frequency[6] = {50.0, 50.0, 50.0, 50.0, 0.0, 0.0}; // Hz (rates Hz/s)
    bool operator==(const ManualRampSetup&) const = default;
};

struct ManualSetup {
    SetupHeader header;
    SetupMaximums maximums;                   // 300 V, 40 A, ratios 1
    float steps[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // U (V), I (A) output side, phase (degrees), f (Hz)
    int generationMode = 0;                   // 0 "AC", 1 "DC", 2 "AC+DC"
    ManualVector vector[2];
    ManualRampSetup ramp;
    bool operator==(const ManualSetup&) const = default;
};

// What the ranges of a loaded file depend on: the test set and the diagram.
struct ManualSetupBounds {
    int diagramWidth = 300;      // the end points lie on the diagram; missing ones at its centre
    double maxFrequency = 1000;  // Hz
    int fullScale[2] = {300, 40}; // limits of the ramp rates
};

// The frame of manual control's file.
SetupFileFrame manualSetupFrame();

// Writes every key of the file but [Discrete], in the order the Windows
// program wrote them.
void writeManualSetup(IniFile& ini, const ManualSetup& setup);

// Reads the file; a missing key or unparsable number gives its default, and
// every value is held within its field's range: the maxima and ratios of the
// frame, steps within 0 .. the maximum (phase 360, frequency the highest),
// the mode and the tab among their items, frequency codes from 1 Hz up to the
// highest frequency, phases reduced to one turn, DC levels and ramp values within
// the limits of their fields, the end points on the diagram.
ManualSetup readManualSetup(const IniFile& ini, const ManualSetupBounds& bounds = {});

// The frequency code without TimeFactor (f x 2^32 / 10000), rounded.
uint32_t manualFrequencyCode(double hz);

struct ManualDialogTexts : SetupDialogTexts {
    ManualDialogTexts()
        : SetupDialogTexts{QStringLiteral("Открыть файл конфигурации"),
                           QStringLiteral("Сохранить файл конфигурации (Ручное управление)"),
                           QStringLiteral("Файл конфигурации (*.ini)|*.ini|Все файлы (*.*)|*.*"),
                           QStringLiteral("Файл конфигурации (*.ini)|*.ini|Все файлы (*.*)|*.*")}
    {
    }
};
ManualDialogTexts& manualDialogTexts();

// Manual control's dialogs with the texts given.
Dialogs::FileRequest manualOpenDialog(const QString& fileName, const ManualDialogTexts& texts = manualDialogTexts());
Dialogs::FileRequest manualSaveDialog(const QString& fileName, const ManualDialogTexts& texts = manualDialogTexts());
