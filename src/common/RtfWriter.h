#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QImage;
class QTextDocument;

// Paper and margins of a written protocol, in twips. The margin defaults are
// the report page setup's defaults (left 20 mm, top 15 mm, right 15 mm,
// bottom 20 mm) turned into twips with the fraction dropped.
struct RtfPageSetup {
    int paperWidthTwips = 11906;
    int paperHeightTwips = 16838;
    int marginLeft = 1133;
    int marginRight = 850;
    int marginTop = 850;
    int marginBottom = 1133;
    bool landscape = false;
};

// Writes the document as RTF in code page 1251 (Tahoma as font 0), text
// outside ASCII as \uN with its code-page byte as the fallback, with
// character and paragraph formats, tables in the protocol frame's style and
// pictures as PNG at their own size. The same document gives the same bytes.
// The document title (QTextDocument::DocumentTitle), when set, goes into the
// info group.
QByteArray writeRtf(const QTextDocument& document, const RtfPageSetup& page = {});

// A picture as the writer puts it into a document: a \pict group of its
// PNG at the image's own pixels, shown width x height pixels large. Empty
// for a null image or one that cannot be written.
QByteArray rtfPictureGroup(QImage image, double width, double height);

// "Save all in one": the documents one after the other, each later one
// starting on a new page, as one RTF document (read into one document and
// written once, so font and colour tables are merged). The page setup, the
// title and the default tab stops are the first document's. Empty list or a document that is not RTF: empty result
// and a message in *error.
QByteArray joinRtfDocuments(const QList<QByteArray>& documents, QString* error = nullptr);

// Paper, margins and orientation as an RTF document states them
// (\paperw \paperh \margl \margr \margt \margb, \landscape or \lndscpsxn);
// what it does not state keeps the defaults.
RtfPageSetup readRtfPageSetup(const QByteArray& rtf);
