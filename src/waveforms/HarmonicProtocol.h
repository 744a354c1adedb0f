#pragma once

#include "common/RtfFrame.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TFormHarmonic;

// One channel's part of the protocol: its group's caption and its component
// grid as shown, the header row apart.
struct HarmonicProtocolChannel {
    QString caption; // GroupBoxU / GroupBoxI
    // The grid's headers of columns 1 to 4 (column 0's is printed as "i").
    QStringList headers;
    // Columns 1 to 4 of one grid row per component, as the grid shows them;
    // a channel without components has none and is left out.
    QList<QStringList> rows;
    // The widths of the grid's five columns in pixels, as laid out.
    QList<int> columnWidths;
};

// Everything the harmonics protocol shows, taken from the window (and the
// shared texts) at the moment the protocol is created.
struct HarmonicProtocolInput : ProtocolHead {

    // The parameter table: the labels of LabeledEditT, LabeledEditU,
    // LabeledEditI and LabeledEditUf, and the on-screen widths (pixels) of
    // LabeledEditU (the first two columns) and LabeledEditUf (the third).
    QString testTimeLabel;
    QString amplitudeLabels[2];
    QString frequencyLabel;
    int amplitudeWidth = 0;
    int frequencyWidth = 0;
    double testTime = 0.0;
    double amplitudes[2] = {0.0, 0.0};
    double frequencies[2] = {50.0, 50.0};

    HarmonicProtocolChannel channels[2]; // 0 U, 1 I

    QByteArray discreteTable; // the program frame's table, RTF
    QString testTimeWord = QStringLiteral("Время проверки:");
    QDateTime when; // taken once when the writer starts
};

// The picture markers of the channels' charts.
inline const QString HarmonicPictureMarkers[2] = {QStringLiteral("#Pic1"), QStringLiteral("#Pic2")};

// The protocol document (RTF, code page 1251): the parameter table, then
// for each channel with components its caption, its chart's marker and its
// component table (hidden components too), the discrete table and the date.
QByteArray harmonicProtocolRtf(const HarmonicProtocolInput& input);

// The window's state as the protocol shows it: texts in the language in
// force, the grids as they are drawn. appTitle and page stay as they are
// (they belong to the main window).
HarmonicProtocolInput harmonicProtocolInput(const TFormHarmonic& window, const QDateTime& when);
