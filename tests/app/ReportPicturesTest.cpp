/*
 * Checks that pictures replace "#Pic" marker paragraphs in a report, keep their own image data and
 * survive being written to RTF and read back. Most tests first select a marker or set the caret in
 * a QTextEdit, because InsertBitmap works on the editor's current cursor, and then read the
 * document back. Paragraph texts show where a picture went, image fragments give its name and
 * size, and a resource lookup by that name gives its pixels. The last test places pictures
 * directly in documents on two threads and compares the names they were given.
 */
#include "app/ReportPictures.h"
#include "common/RtfReader.h"
#include "common/RtfWriter.h"
#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QTextTable>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Qt stands this character in for an inline image in a block's text, so expected paragraphs can
// show the exact place of a picture.
constexpr QChar Picture(QChar::ObjectReplacementCharacter);

// A new QImage has uninitialised pixels, so it is filled at once. With a single colour, one pixel
// is enough to tell which image a picture shows.
QImage filledImage(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct ReportPicturesTest : ::testing::Test {
    void SetUp() override
    {
        // Each line break becomes a paragraph break and takes one position: "Before" starts at 0,
        // "#Pic1" at 7, "Middle" at 13, "#Pic2" at 20 and "After" at 26. The positions in the
        // tests below rely on this text.
        editor.setPlainText(QStringLiteral("Before\n#Pic1\nMiddle\n#Pic2\nAfter"));
    }

    QStringList paragraphs() const
    {
        QStringList texts;
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
            texts << block.text();
        return texts;
    }
    // The pictures in document order, as the document shows them.
    QList<QTextImageFormat> pictures() const
    {
        QList<QTextImageFormat> found;
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    found << it.fragment().charFormat().toImageFormat();
        return found;
    }
    QImage pictureImage(const QTextImageFormat& format) const
    {
        // The name in the format is the key of the stored image. If nothing is stored under it,
        // the result is a null image, which fails the size checks.
        return editor.document()->resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
    }

    // Members are initialised in this order: a QTextEdit needs the application to exist, and the
    // TIRichEditOle needs the editor.
    QApplication& app = widgetApplication();
    QTextEdit editor;
    TIRichEditOle ole{&editor};
};

} // namespace

TEST_F(ReportPicturesTest, MarkersAreWholeParagraphsTheProgramWrites)
{
    // The whole text has to match: "#Pic" in this exact case, with or without digits after it. A
    // space before or after it, or further letters, make it ordinary text.
    const std::pair<const char*, bool> cases[] = {{"#Pic", true},    {"#Pic1", true},    {"#Pic12", true},
                                                  {"#Pic ", false},  {" #Pic", false},   {"x#Pic", false},
                                                  {"#pic", false},   {"#Picture", false}, {"", false}};
    for (const auto& [text, marker] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TIRichEditOle::isMarker(QString::fromLatin1(text)), marker);
    }
}

TEST_F(ReportPicturesTest, WhereThePictureGoes)
{
    struct Case {
        const char* name;
        // Document positions; equal values for start and end mean a bare caret.
        int selectionStart;  // -1: select the marker "#Pic2"
        int selectionEnd;
        QStringList expected;
    };
    const QString pic(Picture);
    // A selection that is not a whole marker is kept, and the picture goes in at its end.
    // Positions 7 to 10 cover "#Pi" of "#Pic1", which gives "#Pi", the picture, then "c1".
    const Case cases[] = {
        {"the selected marker", -1, -1, {"Before", "#Pic1", "Middle", pic, "After"}},
        {"the caret", 3, 3, {"Bef" + pic + "ore", "#Pic1", "Middle", "#Pic2", "After"}},
        // Part of a marker, or text that merely looks like one, stays text.
        {"part of a marker", 7, 10, {"Before", "#Pi" + pic + "c1", "Middle", "#Pic2", "After"}},
        {"ordinary text", 0, 6, {"Before" + pic, "#Pic1", "Middle", "#Pic2", "After"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the text anew, since the picture of the previous case is still in the editor.
        SetUp();
        if (c.selectionStart < 0) {
            ASSERT_TRUE(TIRichEditOle::selectMarker(editor, QStringLiteral("#Pic2")));
        } else {
            QTextCursor cursor(editor.document());
            // The first call sets both anchor and caret, the second moves just the caret, so the
            // caret ends up at selectionEnd.
            cursor.setPosition(c.selectionStart);
            cursor.setPosition(c.selectionEnd, QTextCursor::KeepAnchor);
            editor.setTextCursor(cursor);
        }
        ole.InsertBitmap(filledImage(40, 30, Qt::red));
        EXPECT_EQ(paragraphs(), c.expected);
        // Fatal, because the checks below read element 0.
        ASSERT_EQ(pictures().size(), 1);
        EXPECT_EQ(pictures()[0].width(), 40);
        EXPECT_EQ(pictures()[0].height(), 30);
        EXPECT_EQ(pictureImage(pictures()[0]).size(), QSize(40, 30));
    }
}

TEST_F(ReportPicturesTest, EachPictureIsAnIndependentCopy)
{
    // Held by pointer so that the test can destroy the image while the document still has to show
    // it.
    auto image = std::make_unique<QImage>(filledImage(8, 6, Qt::blue));
    ASSERT_TRUE(TIRichEditOle::selectMarker(editor, QStringLiteral("#Pic1")));
    ole.InsertBitmap(*image);
    // The caller changes and frees its image: the first picture keeps its own.
    image->fill(Qt::green);
    ASSERT_TRUE(TIRichEditOle::selectMarker(editor, QStringLiteral("#Pic2")));
    ole.InsertBitmap(*image);
    image.reset();

    const QList<QTextImageFormat> found = pictures();
    ASSERT_EQ(found.size(), 2);
    // Under a shared name both pictures would resolve to the same stored image, and one of them
    // would show the wrong colour.
    EXPECT_NE(found[0].name(), found[1].name());
    EXPECT_EQ(pictureImage(found[0]).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(pictureImage(found[1]).pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(paragraphs(), (QStringList{"Before", QString(Picture), "Middle", QString(Picture), "After"}));
}

TEST_F(ReportPicturesTest, NothingHappensWithoutMarkerOrImage)
{
    EXPECT_FALSE(TIRichEditOle::selectMarker(editor, QStringLiteral("#Pic3")));
    // "Middle" is a paragraph of the document but no marker, so finding the text is not enough.
    EXPECT_FALSE(TIRichEditOle::selectMarker(editor, QStringLiteral("Middle")));
    ASSERT_TRUE(TIRichEditOle::selectMarker(editor, QStringLiteral("#Pic1")));
    ole.InsertBitmap(QImage());
    EXPECT_TRUE(pictures().isEmpty());
    // A null image must leave the marker in place and still selected, not delete it.
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("#Pic1"));
}

TEST_F(ReportPicturesTest, PictureGoesWithTheProtocolsRtf)
{
    ASSERT_TRUE(TIRichEditOle::selectMarker(editor, QStringLiteral("#Pic1")));
    ole.InsertBitmap(filledImage(24, 16, Qt::red));

    // A second, empty editor, so whatever is found in it came through the RTF and not from the
    // first document's resources.
    QTextEdit reread;
    ASSERT_TRUE(readRtf(writeRtf(*editor.document()), reread.document()));
    int images = 0;
    for (QTextBlock block = reread.document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                ++images;
                const QImage image = reread.document()
                                         ->resource(QTextDocument::ImageResource,
                                                    QUrl(it.fragment().charFormat().toImageFormat().name()))
                                         .value<QImage>();
                EXPECT_EQ(image.size(), QSize(24, 16));
                EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
            }
    EXPECT_EQ(images, 1);
    // The replaced marker must not come back with the picture, while the unused one must be kept
    // as text.
    EXPECT_FALSE(reread.toPlainText().contains(QStringLiteral("#Pic1")));
    EXPECT_TRUE(reread.toPlainText().contains(QStringLiteral("#Pic2")));
}

namespace {

TEST(ReportPictureMarkers, AMarkerInsideATableStaysText)
{
    // There is no fixture here, so the application has to be created before the first widget.
    widgetApplication();
    QTextEdit editor;
    QTextCursor cursor(editor.document());
    cursor.insertText(QStringLiteral("Входы"));
    // A discrete input the user named "#Pic", in the protocol's table.
    QTextTable* table = cursor.insertTable(1, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("#Pic"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("1"));
    // insertTable leaves the cursor in the first cell; without this move the second "#Pic" would
    // end up inside the table as well.
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("#Pic"));

    // The document has two paragraphs reading "#Pic", the one in the cell first. A null
    // currentTable() proves that the search passed over the cell and took the later one.
    ASSERT_TRUE(TIRichEditOle::selectMarker(editor, QStringLiteral("#Pic")));
    EXPECT_EQ(editor.textCursor().currentTable(), nullptr);

    TIRichEditOle ole(&editor);
    ole.InsertBitmap(filledImage(4, 4, Qt::red));
    EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("#Pic"));

    // A selected cell is no marker either: the picture goes to the caret.
    QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
    cell.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    editor.setTextCursor(cell);
    ole.InsertBitmap(filledImage(4, 4, Qt::blue));
    // The picture now stands in the same cell as the text, so the check is for "#Pic" being
    // contained, not for equality.
    EXPECT_TRUE(table->cellAt(0, 0).firstCursorPosition().block().text().contains(QStringLiteral("#Pic")));
}

// Protocols are read on threads of their own, so two reads may place their
// pictures at the same moment; each picture must still get a name no other
// picture of the run has, or a document could show another's image.
TEST(ProtocolPicturesAtOnceTest, TwoReadsPlacingPicturesAtOnceGiveEveryPictureItsOwnName)
{
    // Done on the main thread before the two readers start.
    widgetApplication();
    constexpr int PicturesPerRead = 200;
    QStringList markers;
    for (int i = 1; i <= PicturesPerRead; ++i)
        markers << QStringLiteral("#Pic%1").arg(i);
    const QImage picture = filledImage(4, 4, Qt::red);

    std::atomic<int> ready{0};
    QStringList names[2];
    // Each thread works on a document and a result list of its own. The markers and the picture
    // are just read, and the counter is atomic.
    auto read = [&](QStringList& placed) {
        QTextDocument document;
        document.setPlainText(markers.join(QLatin1Char('\n')));
        // Both reads start placing together, so their placing overlaps.
        ready.fetch_add(1);
        // Whichever thread comes first waits here, so thread start-up time cannot make the two
        // runs follow one another.
        while (ready.load() < 2)
            std::this_thread::yield();
        for (const QString& marker : markers)
            placeProtocolPicture(document, marker, picture);
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    placed << it.fragment().charFormat().toImageFormat().name();
    };
    // std::thread copies its arguments, so std::ref is needed for the names to reach the outer
    // lists. The lambda refers to locals of this test, which outlive both threads because of the
    // joins.
    std::thread first(read, std::ref(names[0]));
    std::thread second(read, std::ref(names[1]));
    first.join();
    second.join();

    // Without these counts, two empty lists would pass the uniqueness check.
    ASSERT_EQ(names[0].size(), PicturesPerRead);
    ASSERT_EQ(names[1].size(), PicturesPerRead);
    const QStringList all = names[0] + names[1];
    // A set drops duplicates, so it keeps all 400 names only if none repeats, either within one
    // read or between the two.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());
}

} // namespace
