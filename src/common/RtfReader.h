#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// Reads RTF into a QTextDocument for the read-only report editor: the RTF our
// protocol writers produce and what the Windows rich edit control saved in
// older report files. Held: text in the document's code pages (\ansicpg,
// \fcharset per font, \'hh, \uN with \ucN), bold, italic, underline, font
// family and size, colours, paragraph alignment, indents and spacing, tabs,
// line and page breaks, \trowd tables with cell borders and widths (the
// columns are the cell edges of all rows; a cell reaching over several
// columns is one merged cell), and pictures (PNG, JPEG, DIB, and a
// metafile that holds a DIB) as image resources named "rtfpic:N".
// Everything else is skipped.
//
// Lengths: twips become pixels at 96 dpi (15 twips per pixel), kept as
// fractions so writing the document again gives back the same twips. No
// length read is longer than rtfMaxTwips (cell edges, indents, spacing,
// picture sizes); the writer keeps to the same limit, so what it writes
// reads back as it was.
inline constexpr int rtfMaxTwips = 1000000;
//
// What one read takes at most: the input, the pixels of one picture and of
// all pictures of the read together. A picture past a limit is left out
// before it is decoded.
struct RtfLimits {
    qint64 inputBytes = 64 * 1024 * 1024;
    qint64 picturePixels = 40'000'000;
    qint64 documentPixels = 64'000'000;
};

// The document is cleared first. Input that is no whole RTF document
// returns false with a message in *error: it does not start with "{\rtf",
// it is larger than the limit, or it ends before its outermost group is
// closed (a truncated or damaged file). Damaged input never crashes or
// hangs: groups nested too deeply are skipped, sizes are limited, and what
// was read up to the damage stays in the document.
bool readRtf(const QByteArray& rtf, QTextDocument* document, QString* error = nullptr,
             const RtfLimits& limits = {});

// The same, appending to what the document holds; when `pageBreakBefore` is
// set the appended text starts on a new page. Used to join protocols.
bool appendRtf(const QByteArray& rtf, QTextDocument* document, bool pageBreakBefore,
               QString* error = nullptr, const RtfLimits& limits = {});
