#pragma once

#include "common/RtfFrame.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TFormComplexMode;

// Everything the complex-mode protocol shows, taken from the window (and
// the shared texts) at the moment the protocol is created.
struct ComplexProtocolInput : ProtocolHead {
    // The mode grid's eight columns: their header texts as they read now
    // and their widths in pixels.
    QStringList headings;
    QList<int> columnWidths;

    // One data row of the mode grid.
    struct Row {
        QString number, name, time; // the cells of columns 0, 1 and 3 as shown
        bool hasRegime = false;     // false: the empty row of an empty program
        uint8_t type = 0;           // TRegime::Type
        bool stops[4] = {};         // DIn1 .. DIn4 end the regime
    };
    std::vector<Row> rows;

    // The window's type names: AC, DC, AC/DC, sampled.
    QString acText = QStringLiteral("AC");
    QString dcText = QStringLiteral("DC");
    QString acDcText = QStringLiteral("AC/DC");
    QString sampledText = QStringLiteral("Ц/Г");

    QByteArray discreteTable; // the program frame's table, RTF
    QString testTimeWord = QStringLiteral("Время проверки:");
    QDateTime when; // taken once when the writer starts
};

// The picture markers of ChartU and ChartI.
inline const QString ComplexPictureMarkers[2] = {QStringLiteral("#Pic1"), QStringLiteral("#Pic2")};

// Twips per pixel of the mode grid's columns in the protocol's table.
inline constexpr int ComplexGridTwips = 15;

// The protocol document (RTF, code page 1251): the header, both charts'
// markers, the modes table (header row and one row per grid row), the
// discrete table and the date.
QByteArray complexProtocolRtf(const ComplexProtocolInput& input);

// The window's state as the protocol shows it. appTitle and page stay as
// they are (they belong to the main window).
ComplexProtocolInput complexProtocolInput(const TFormComplexMode& window, const QDateTime& when);
