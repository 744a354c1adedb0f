#pragma once

#include "common/RtfFrame.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TFormCurPro;

// A printed string grid: its rows as the grid shows them, the header row
// first, and the columns' widths in pixels as laid out.
struct CurProProtocolGrid {
    QList<QStringList> rows;
    QList<int> columnWidths;
};

// One labelled value of a parameter table: the field's label and its
// on-screen width in pixels, which sets the cell's width in the protocol.
struct CurProProtocolField {
    QString label;
    int width = 0;
    double value = 0.0;
};

// Everything the current-protection protocol shows, taken from the window
// (and the shared texts) at the moment the protocol is created.
struct CurProProtocolInput : ProtocolHead {

    // U (V), phi (radians) and f (Hz).
    CurProProtocolField voltage[3];
    QString preFaultCaption = QStringLiteral("Доаварийный режим");
    // Istart (A) and Tstart (s).
    CurProProtocolField preFault[2];

    CurProProtocolGrid characteristics; // StringGridCharType
    CurProProtocolGrid points;          // StringGridPoints

    QString testTimeWord = QStringLiteral("Время проверки:");
    QDateTime when; // taken once when the writer starts
};

// The protocol document (RTF, code page 1251) with the "#Pic" marker where
// the chart belongs.
QByteArray curProProtocolRtf(const CurProProtocolInput& input);

// The window's state as the protocol shows it: texts in the language in
// force, the grids as they are drawn. appTitle and page stay as they are
// (they belong to the main window).
CurProProtocolInput curProProtocolInput(const TFormCurPro& window, const QDateTime& when);
