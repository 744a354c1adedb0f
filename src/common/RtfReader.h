#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// Reads RTF into a QTextDocument for the read-only report editor: the RTF our
// protocol writers produce and what the Windows rich edit control saved in
// older report files. Held: text in the document's code pages (\ansicpg,
// \fcharset per font, \'hh, \uN with \ucN), bold, italic, underline, font
// family and size, colours, paragraph alignment, indents and spacing, tabs,
// line and page breaks, \trowd tables with cell borders and widths, and
// pictures (PNG, JPEG, DIB, and a metafile that holds a DIB) as image
// resources named "rtfpic:N". Everything else is skipped.
//
// Lengths: twips become pixels at 96 dpi (15 twips per pixel), kept as
// fractions so writing the document again gives back the same twips. No
// length read is longer than rtfMaxTwips (cell edges, indents, spacing,
// picture sizes); the writer keeps to the same limit, so what it writes
// reads back as it was.
inline constexpr int rtfMaxTwips = 1000000;
//
// The document is cleared first. Input that does not start with "{\rtf"
// returns false with a message in *error. Damaged input never crashes or
// hangs: groups nested too deeply are skipped, sizes are limited, and what
// was read up to the damage stays in the document (the call still returns
// true when the header was valid).
bool readRtf(const QByteArray& rtf, QTextDocument* document, QString* error = nullptr);

// The same, appending to what the document holds; when `pageBreakBefore` is
// set the appended text starts on a new page. Used to join protocols.
bool appendRtf(const QByteArray& rtf, QTextDocument* document, bool pageBreakBefore,
               QString* error = nullptr);
