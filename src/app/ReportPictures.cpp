#include "app/ReportPictures.h"
#include "common/RtfFrame.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <atomic>

namespace {

// Every picture gets a name of its own for the whole run, so two pictures
// of one document never share an image. Protocols are read on threads of
// their own, so two reads may ask at the same moment.
QUrl freshPictureName()
{
    static std::atomic<int> pictures = 0;
    return QUrl(QStringLiteral("kelvary-picture:%1").arg(pictures.fetch_add(1, std::memory_order_relaxed) + 1));
}

// The selection covers exactly one marker paragraph's text.
bool selectsMarker(const QTextCursor& cursor)
{
    if (!cursor.hasSelection())
        return false;
    const QTextBlock block = cursor.document()->findBlock(cursor.selectionStart());
    const int start = block.position();
    const int end = start + block.length() - 1;  // without the paragraph mark
    return cursor.selectionStart() == start && cursor.selectionEnd() == end && TIRichEditOle::isMarker(block.text())
           && !QTextCursor(block).currentTable();
}

// The marker paragraph's text selected; a null cursor when there is none.
QTextCursor markerSelection(QTextDocument& document, const QString& marker)
{
    if (!TIRichEditOle::isMarker(marker))
        return {};
    // The frame's own rule: a marker is a whole paragraph outside any table,
    // so a table cell holding a user's "#Pic" never becomes a picture.
    const int position = RtfFrame::pictureMarkerPosition(document, marker);
    if (position < 0)
        return {};
    QTextCursor cursor(document.findBlock(position));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    return cursor;
}

// The picture in place of the cursor's selection (or at it).
void insertPicture(QTextCursor& cursor, const QImage& bitmap)
{
    const QUrl name = freshPictureName();
    // A deep copy: the document's picture must not follow later changes
    // of the caller's image.
    cursor.document()->addResource(QTextDocument::ImageResource, name, bitmap.copy());
    QTextImageFormat format;
    format.setName(name.toString());
    format.setWidth(bitmap.width());
    format.setHeight(bitmap.height());
    // Replaces the marker text when selected; the paragraph itself stays
    // and carries the picture.
    const QTextCharFormat textFormat = cursor.charFormat();
    cursor.insertImage(format);
    // What is written after the picture is text again, not another picture.
    cursor.setCharFormat(textFormat);
}

} // namespace

bool TIRichEditOle::isMarker(const QString& paragraph)
{
    static const QRegularExpression marker(QStringLiteral("^#Pic[0-9]*$"));
    return marker.match(paragraph).hasMatch();
}

bool TIRichEditOle::selectMarker(QTextEdit& editor, const QString& marker)
{
    const QTextCursor cursor = markerSelection(*editor.document(), marker);
    if (cursor.isNull())
        return false;
    editor.setTextCursor(cursor);
    return true;
}

void TIRichEditOle::InsertBitmap(const QImage& bitmap)
{
    if (!control_ || bitmap.isNull())
        return;
    QTextCursor cursor = control_->textCursor();
    if (!selectsMarker(cursor))
        cursor.clearSelection();
    insertPicture(cursor, bitmap);
    control_->setTextCursor(cursor);
}

bool placeProtocolPicture(QTextDocument& document, const QString& marker, const QImage& picture)
{
    QTextCursor cursor = markerSelection(document, marker);
    if (cursor.isNull())
        return false;
    if (picture.isNull())
        cursor.removeSelectedText();
    else
        insertPicture(cursor, picture);
    return true;
}
