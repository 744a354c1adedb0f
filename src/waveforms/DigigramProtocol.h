#pragma once

#include "common/RtfFrame.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TFormComtrade;

// Everything the digigrams protocol shows, taken from the window (and the
// shared texts) at the moment the protocol is created.
struct DigigramProtocolInput : ProtocolHead {
    // The analog channel grid's columns 0 to 3 (number, name, phase,
    // circuit): their headings as they read now and their widths in pixels.
    QStringList headings;
    QList<int> columnWidths;
    // Per output (0 U, 1 I): columns 0 to 3 of the chosen channel's grid
    // row; empty when no channel is chosen.
    QStringList channels[2];

    QByteArray discreteTable; // the program frame's table, RTF
    QString testTimeWord = QStringLiteral("Время проверки:");
    QDateTime when; // taken once when the writer starts
};

// The picture markers of ChartU and ChartI.
inline const QString DigigramPictureMarkers[2] = {QStringLiteral("#Pic1"), QStringLiteral("#Pic2")};

// Twips per pixel of the channel grid's columns in the protocol's table.
inline constexpr int DigigramGridTwips = 18;

// The protocol document (RTF, code page 1251): the header with the supply
// as its sixth line, the table of the two chosen channels (heading row,
// voltage, current), both charts' markers, the discrete table and the date.
QByteArray digigramProtocolRtf(const DigigramProtocolInput& input);

// The window's state as the protocol shows it: texts in the language in
// force, the grid as it is drawn. appTitle and page stay as they are (they
// belong to the main window).
DigigramProtocolInput digigramProtocolInput(const TFormComtrade& window, const QDateTime& when);
