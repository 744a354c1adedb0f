#pragma once

#include "app/ProtocolRows.h"
#include "common/RtfWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class RelayModuleTemplate;
class RtfFrame;
class SharedTexts;

// What every relay window's protocol takes from the window alike: the
// header and relay description, the connection selectors, the auxiliary
// supply, the result grid and the frame's moving parts. A module's protocol
// input adds its own settings to it.
struct RelayProtocolCommon {
    QString appTitle;
    QString caption; // the window's caption
    // Organization, station, attachment, device, tester.
    QString objectLabels[5];
    QString objectValues[5];
    // Relay type, designation on the scheme, place, nominal.
    QString relayLabels[4];
    QString relayValues[4];

    QString currentKindLabel; // LabelType1
    QString currentKindItem;  // ComboBoxACDC's selected item
    QString relayKindLabel;   // LabelType2
    QString relayKindItem;    // ComboBoxRelayType's selected item

    bool auxPresent = false;
    int auxVoltage = 0;
    QString auxLabel;

    // The result grid as shown: its rows of cells and the column widths in
    // pixels as laid out (a column added later as wide as the last one).
    QList<QStringList> grid;
    QList<int> columnWidths;

    QDateTime when; // taken once when the writer starts
    RtfPageSetup page;
};

// One line of a header block whose label and value are RTF already (numbers
// with their non-breaking spaces, escaped text).
struct RelayHeaderLine {
    QByteArray label;
    QByteArray value;
};

namespace RelayProtocol {

// The window's part of the input, read now, the kinds as the grid's results
// were measured; appTitle and page stay as they are (they belong to the
// main window).
void readCommon(RelayProtocolCommon& in, const RelayModuleTemplate& window, const QDateTime& when);

// The paragraph a block of header lines opens: most relay protocols keep the
// alignment in force, the power relay's sets it left again.
constexpr const char* BlockParagraph = "\\sa300\\par\\sa0\\b\n";
constexpr const char* LeftBlockParagraph = "\\sa300\\par\\sa0\\ql\\b\n";

// The frame up to the relay description: document start, info block, page,
// title, the five object lines and the four relay lines, these opened by
// relayParagraph.
void writeHead(RtfFrame& frame, const RelayProtocolCommon& in, const SharedTexts& shared,
               const char* relayParagraph = BlockParagraph);

// A block of header lines after the first: the first line opens a new
// paragraph (paragraph), each further one a new line. continued: every
// line, the first too, goes on a new line of the paragraph in force.
QByteArray headerBlock(const QList<RelayHeaderLine>& lines, bool continued = false,
                       const char* paragraph = BlockParagraph);
// The connection selectors as the first two lines of the kind block.
QList<RelayHeaderLine> kindLines(const RelayProtocolCommon& in);
// The auxiliary-supply line, empty unless the supply is present and its
// voltage above 0.
QList<RelayHeaderLine> auxLines(const RelayProtocolCommon& in, const SharedTexts& shared);

// fixed(significant, decimals) in the user's locale, as RTF.
QByteArray number(double value, int significant, int decimals);
// The non-breaking space before a unit.
QByteArray nbsp();

// Decimals of a level of the relay's quantity: 2 for voltage and
// frequency, 3 for current.
int levelDecimals(int r);
QString unitOf(const SharedTexts& shared, int r);
QString letterOf(const SharedTexts& shared, int r);

// "\b LF letter,~unit\b0": a bold heading cell with its unit.
QByteArray headingWithUnit(const QString& letter, const QString& unit);
// The centred bold title paragraph over a table; title is RTF already.
QByteArray tableTitle(const QByteArray& title);

// The right edges (twips) of the printed grid columns: the running sum of
// the columns' widths, 20 twips per pixel, the number column (grid column 0)
// numberColumnTwips per pixel: the tables of numbered test rows give it 25.
QList<int> tableEdges(const QList<int>& columns, const QList<int>& widths, int numberColumnTwips = 25);
// The grid's rows in the printed columns, the title row bold.
void gridRows(RtfFrame& frame, const RelayProtocolCommon& in, const QList<int>& columns, const QList<int>& edges);

// The application's title and the page setup of every protocol, from the
// main window; false when there is none to write into.
bool takeMainWindowFrame(RelayProtocolCommon& in);
// The protocol replaces the report editor's content.
void showInReport(const QByteArray& rtf);

} // namespace RelayProtocol
