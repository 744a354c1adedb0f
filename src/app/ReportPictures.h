#pragma once

#include <QString>

class QImage;
class QTextEdit;

// Puts pictures into the report editor. A protocol writer loads its RTF into
// the editor, selects the marker paragraph it wrote where a picture belongs
// ("#Pic", "#Pic1", "#Pic2"), calls InsertBitmap and sets the selection start
// back to 0. The picture becomes part of the editor's document and so of the
// RTF written from it.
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

// The picture step: selects the program's marker paragraph in the editor,
// lets ole replace it by the picture and puts the selection start back to
// 0. False (nothing inserted) when the document holds no such paragraph.
bool replaceProtocolMarker(QTextEdit& editor, TIRichEditOle& ole, const QString& marker, const QImage& picture);
// A chart's picture at its marker; a chart with no area gives no picture,
// and its marker then goes rather than stand in the report as text.
void placeProtocolPicture(QTextEdit& editor, TIRichEditOle& ole, const QString& marker, const QImage& picture);
