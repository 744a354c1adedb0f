#pragma once

#include <QString>

class QImage;
class QTextDocument;
class QTextEdit;

// Puts pictures into a text editor's document at the marker paragraph a
// protocol writer wrote where a picture belongs ("#Pic", "#Pic1", "#Pic2"):
// select it, then InsertBitmap. The picture becomes part of the document and
// so of the RTF written from it. A protocol being created gets its pictures
// by placeProtocolPicture, on the document read for its tab.
class TIRichEditOle {
public:
    explicit TIRichEditOle(QTextEdit* control) : control_(control) {}

    // Replaces the selected marker paragraph's text by the picture, or puts
    // the picture at the caret when nothing is selected. A selection that is
    // not a whole marker paragraph is left as it is (text the user typed can
    // never become a picture) and the picture goes to the caret. The picture
    // is a copy at the image's own size: the caller may free its image as
    // soon as the call returns. A null image inserts nothing.
    void InsertBitmap(const QImage& bitmap);

    // Selects the first paragraph whose whole text is marker; false when
    // there is none (the selection then stays as it was).
    static bool selectMarker(QTextEdit& editor, const QString& marker);
    // Whether a paragraph's text is a picture marker the program writes.
    static bool isMarker(const QString& paragraph);

private:
    QTextEdit* control_;
};

// The picture step of a protocol's document: the program's marker
// paragraph becomes the picture (a copy at the image's own size); a null
// picture (a chart with no area) removes the marker rather than leave it in
// the report as text. False (nothing changed) when the document holds no
// such marker. Works on a document no view shows, on any thread.
bool placeProtocolPicture(QTextDocument& document, const QString& marker, const QImage& picture);
