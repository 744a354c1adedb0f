#pragma once

#include "common/RtfWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class SharedTexts;

// The calibration window's own protocol headings ([Protocol] Coefficient,
// PhaseCorrection, Offset0, TestValues in the language file).
struct CalibrationProtocolTexts {
    QString Coefficient = QStringLiteral("Коэффициент");
    QString PhaseCorrection = QStringLiteral("Поправка фазы, °");
    QString Offset0 = QStringLiteral("Смещение ноля");
    QString TestValues = QStringLiteral("Проверочные");
};

// What the calibration protocol records, as it stands when it is written.
struct CalibrationProtocolInput {
    QString appTitle;
    QString caption;       // the window's caption
    QString executorLabel; // the executor field's label ("Исполнитель")
    QString executor;      // the executor field's text
    double amplitudeCoef[2] = {1.0, 1.0};
    double phaseCorrection[2] = {0.0, 0.0}; // degrees
    double zeroOffset[2] = {0.0, 0.0};      // V, A
    double timeFactor = 1.0;
    double testAmplitude[2] = {0.0, 0.0};   // V, A
    double testFrequency = 50.0;            // Hz
    // The delay grid as displayed: rows (heading first) of cells, and the
    // grid's column widths in pixels.
    QList<QStringList> delayGrid;
    QList<int> delayColumnWidths;
    RtfPageSetup page;
    QDateTime when; // the moment the protocol is written
};

// The calibration protocol as RTF (code page 1251): the modules' frame with
// no company in its info block and no default tab width, the executor line,
// the calibration table (U, I, f), the delay table and the date line.
QByteArray calibrationProtocolRtf(const CalibrationProtocolInput& input, const SharedTexts& shared,
                                  const CalibrationProtocolTexts& texts);
