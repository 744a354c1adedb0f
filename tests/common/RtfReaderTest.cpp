/*
 * Feeds RTF to readRtf, from fixture files and from strings built in place, and checks the
 * QTextDocument it fills. The helpers below take that document apart into block texts, tables,
 * character formats and pictures, so a test can compare plain values. Lengths come in as twips and
 * are checked in pixels, 15 twips to one (1440 an inch against 96). Some tests write the document
 * with writeRtf and read it again, to show that saving does not change it. Damaged, oversized and
 * hostile input is covered too, where the return value and the text that was kept both count.
 */
#include "common/RtfReader.h"
#include "common/RtfWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The directory macro has to be a string literal, since it is joined to "/rtf/" by the compiler.
// If the file cannot be opened the test is marked as failed and goes on with empty bytes, which
// readRtf refuses.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(KELVARY_TEST_DATA "/rtf/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The text as the blocks hold it (line breaks and no-break spaces kept).
QString rawText(const QTextDocument& document)
{
    // Built from the blocks because toPlainText() would turn U+2028 into a line feed and a
    // no-break space into a plain one. A picture appears as U+FFFC. Line feeds stand only between
    // blocks, so a text that ends in one has an empty last block.
    QStringList blocks;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    return blocks.join(QLatin1Char('\n'));
}

// Looks only at the direct children of the root frame, so a table inside a table is not listed.
// The pointers belong to the document and are valid only while it lives.
QList<QTextTable*> tablesOf(const QTextDocument& document)
{
    QList<QTextTable*> tables;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            tables << table;
    return tables;
}

// Selects from the first to the last position inside the cell. An empty cell gives an empty
// string, and for a column covered by a spanning cell this is the text of that cell.
QString cellText(QTextTable* table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// The first block whose text contains `text`.
QTextBlock blockWith(const QTextDocument& document, const QString& text)
{
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        if (b.text().contains(text))
            return b;
    // An invalid block, with empty text and a default format.
    return {};
}

// A fragment is a run of text in one format, so the text searched for has to lie within a single
// run: a phrase that crosses a change of format finds nothing and yields a default format. Only
// the first block holding the text is looked at.
QTextCharFormat formatAt(const QTextDocument& document, const QString& text)
{
    const QTextBlock block = blockWith(document, text);
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().text().contains(text))
            return it.fragment().charFormat();
    return {};
}

// The size is the one the picture is shown at, in pixels; the size of the decoded image comes from
// resourceImage().
struct Image {
    QString name;
    double width;
    double height;
};

// Goes through the fragments in document order. Pictures next to each other stay separate entries
// because their formats differ at least in the name, which the reader numbers.
QList<Image> imagesOf(const QTextDocument& document)
{
    QList<Image> images;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                images << Image{f.name(), f.width(), f.height()};
            }
    return images;
}

// Gives a null image when the document holds no image under that name.
QImage resourceImage(const QTextDocument& document, const QString& name)
{
    return document.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
}

TEST(RtfReader, RichEditDocumentKeepsTextAndFormats)
{
    QTextDocument document;
    QString error;
    ASSERT_TRUE(readRtf(fixture("richedit.rtf"), &document, &error)) << error.toStdString();

    const QString text = rawText(document);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Протокол проверки\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Станция:\tСеверная\u2028Подчёркнуто красный hi")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Right € euro")));
    // The line feed at the end means that the last \par was followed by one more, empty block.
    EXPECT_TRUE(text.endsWith(QStringLiteral("Конец\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("skipped")));
    EXPECT_FALSE(text.contains(QStringLiteral("Normal")));
    EXPECT_FALSE(text.contains(QStringLiteral("Msftedit")));

    const QTextCharFormat title = formatAt(document, QStringLiteral("Протокол"));
    EXPECT_EQ(title.fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(title.fontPointSize(), 14.0);
    EXPECT_EQ(title.fontFamilies().toStringList(), QStringList{QStringLiteral("Tahoma")});
    // The mask leaves only the horizontal flags, since alignment() may carry others beside them.
    EXPECT_EQ(blockWith(document, QStringLiteral("Протокол")).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);

    EXPECT_TRUE(formatAt(document, QStringLiteral("Северная")).fontItalic());
    EXPECT_FALSE(formatAt(document, QStringLiteral("Станция")).fontItalic());
    EXPECT_TRUE(formatAt(document, QStringLiteral("Подчёркнуто")).fontUnderline());
    EXPECT_EQ(formatAt(document, QStringLiteral("красный")).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatAt(document, QStringLiteral("hi")).background().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatAt(document, QStringLiteral("euro")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Times New Roman")});

    const QTextBlockFormat indented = blockWith(document, QStringLiteral("Станция")).blockFormat();
    EXPECT_DOUBLE_EQ(indented.leftMargin(), 20.0);   // 300 twips
    EXPECT_DOUBLE_EQ(indented.rightMargin(), 200 / 15.0);
    // A negative indent: the first line starts 100 twips to the left of the paragraph's margin.
    EXPECT_DOUBLE_EQ(indented.textIndent(), -100 / 15.0);
    EXPECT_EQ(blockWith(document, QStringLiteral("Right")).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(blockWith(document, QStringLiteral("По ширине")).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignJustify);
    EXPECT_EQ(blockWith(document, QStringLiteral("Новая страница")).blockFormat().pageBreakPolicy(),
              QTextFormat::PageBreak_AlwaysBefore);
    // The page break must stay with its own paragraph and not spread to others.
    EXPECT_EQ(blockWith(document, QStringLiteral("По ширине")).blockFormat().pageBreakPolicy(),
              QTextFormat::PageBreak_Auto);
}

TEST(RtfReader, RichEditTableHasCellsWidthsAndBorders)
{
    QTextDocument document;
    ASSERT_TRUE(readRtf(fixture("richedit.rtf"), &document));
    const QList<QTextTable*> tables = tablesOf(document);
    ASSERT_EQ(tables.size(), 1);
    QTextTable* table = tables.first();
    ASSERT_EQ(table->rows(), 2);
    ASSERT_EQ(table->columns(), 2);
    EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("Ток"));
    EXPECT_EQ(cellText(table, 0, 1), QStringLiteral("5,00"));
    EXPECT_EQ(cellText(table, 1, 0), QStringLiteral("Время"));
    EXPECT_EQ(cellText(table, 1, 1), QStringLiteral("0,125"));
    // Column widths in pixels: 2000 twips are 133.33. The borders below follow the same scale,
    // where 10 twips make two thirds of a pixel.
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_DOUBLE_EQ(widths[0].rawValue(), 2000 / 15.0);
    EXPECT_DOUBLE_EQ(widths[1].rawValue(), 2500 / 15.0);
    const QTextTableCellFormat cell = table->cellAt(1, 1).format().toTableCellFormat();
    EXPECT_DOUBLE_EQ(cell.topBorder(), 10 / 15.0);
    EXPECT_DOUBLE_EQ(cell.rightBorder(), 10 / 15.0);
    EXPECT_EQ(cell.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
}

TEST(RtfReader, RichEditPicturesDecodeAtTheirGoalSize)
{
    QTextDocument document;
    ASSERT_TRUE(readRtf(fixture("richedit.rtf"), &document));
    const QList<Image> images = imagesOf(document);
    ASSERT_EQ(images.size(), 3);
    // Pixel size and shown size are kept apart because a goal size changes only the latter: the
    // PNG has 4 x 3 pixels, but 120 x 90 twips show it at 8 x 6.
    struct Expected {
        int pixelWidth, pixelHeight;
        double width, height;
        QColor color;
    } const expected[] = {
        {4, 3, 8, 6, QColor(255, 0, 0)},     // PNG, goal 120 x 90 twips
        {2, 2, 20, 20, QColor(0, 0, 255)},   // DIB (blue-green-red bytes ff 00 00)
        {3, 2, 3, 2, QColor(0, 255, 0)},     // metafile holding a DIB
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Names count from 1 in the order of the pictures.
        EXPECT_EQ(images[i].name, QStringLiteral("rtfpic:%1").arg(i + 1));
        EXPECT_DOUBLE_EQ(images[i].width, expected[i].width);
        EXPECT_DOUBLE_EQ(images[i].height, expected[i].height);
        const QImage image = resourceImage(document, images[i].name);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(expected[i].pixelWidth, expected[i].pixelHeight));
        // Pixel (1, 1) exists in all three images, the smallest being 2 x 2.
        EXPECT_EQ(image.pixelColor(1, 1).rgb(), expected[i].color.rgb());
    }
}

// Without a goal size a picture shows at its pixel size, scaled by
// \picscalex/\picscaley; a picture that does not decode is left out.
TEST(RtfReader, PictureSizeWithoutGoalAndScale)
{
    QImage source(8, 6, QImage::Format_RGB32);
    source.fill(Qt::white);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "JPEG"));
    // 8 x 6 pixels at 50 % and 200 % show as 4 x 12. The other two pictures hold two bytes that
    // are no image, so neither may leave a U+FFFC between a and b.
    const QByteArray rtf = "{\\rtf1 a{\\pict\\jpegblip\\picscalex50\\picscaley200 " + jpeg.toHex()
                           + "}{\\pict\\emfblip 0102}{\\pict\\pngblip 0102}b}";
    QTextDocument document;
    ASSERT_TRUE(readRtf(rtf, &document));
    const QList<Image> images = imagesOf(document);
    ASSERT_EQ(images.size(), 1);
    EXPECT_DOUBLE_EQ(images[0].width, 4);
    EXPECT_DOUBLE_EQ(images[0].height, 12);
    // Scaling changes only the shown size; the stored image keeps its own pixels.
    EXPECT_EQ(resourceImage(document, images[0].name).size(), QSize(8, 6));
    EXPECT_EQ(rawText(document), QStringLiteral("a\uFFFCb"));
}

// A picture scaled below one twip keeps one: the writer stores the size in
// whole twips, and a size of 0 would read back as the picture's pixel size,
// so a report saved twice would not stay the same.
TEST(RtfReader, PictureScaledBelowATwipKeepsOneAndSavesTheSame)
{
    QImage source(2, 2, QImage::Format_RGB32); // 0.02 px at 1 %
    source.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "PNG"));
    // 2 pixels are 30 twips, and 1 % of that is 0.3, which has to be raised to 1 twip, or 1/15 of
    // a pixel.
    const QByteArray rtf = "{\\rtf1 a{\\pict\\pngblip\\picscalex1\\picscaley1 " + png.toHex() + "}b}";
    QTextDocument document;
    ASSERT_TRUE(readRtf(rtf, &document));
    const QList<Image> images = imagesOf(document);
    ASSERT_EQ(images.size(), 1);
    EXPECT_DOUBLE_EQ(images[0].width, 1.0 / 15);
    EXPECT_DOUBLE_EQ(images[0].height, 1.0 / 15);

    const QByteArray once = writeRtf(document);
    QTextDocument again;
    ASSERT_TRUE(readRtf(once, &again));
    // Compares two saves and not the save with the input, which is not laid out the way the writer
    // does it.
    EXPECT_EQ(writeRtf(again), once);
}

TEST(RtfReader, ModuleFrameReadsHeaderTableAndMarker)
{
    QTextDocument document;
    ASSERT_TRUE(readRtf(fixture("frame.rtf"), &document));
    EXPECT_EQ(document.metaInformation(QTextDocument::DocumentTitle), QStringLiteral("Протокол Kelvary"));
    const QString text = rawText(document);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Протокол\u00A0Kelvary:\u00A0Ручное управление\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Организация:\tООО Реле\u2028Устройство:\tРТ-40")));
    // The author's name must reach neither the body nor a header line.
    EXPECT_FALSE(text.contains(QStringLiteral("Иванов")));   // only in the info group
    const QTextBlock marker = blockWith(document, QStringLiteral("#Pic"));
    ASSERT_TRUE(marker.isValid());
    EXPECT_EQ(marker.text(), QStringLiteral("#Pic"));
    EXPECT_EQ(marker.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextBlock title = blockWith(document, QStringLiteral("Ручное"));
    // 20 pixels are 300 twips of space above and below.
    EXPECT_DOUBLE_EQ(title.blockFormat().topMargin(), 20.0);
    EXPECT_DOUBLE_EQ(title.blockFormat().bottomMargin(), 20.0);
    EXPECT_TRUE(blockWith(document, QStringLiteral("Время проверки")).blockFormat().alignment() & Qt::AlignRight);

    const QList<QTextTable*> tables = tablesOf(document);
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0]->rows(), 2);
    EXPECT_EQ(tables[0]->columns(), 2);
    EXPECT_EQ(cellText(tables[0], 0, 0), QStringLiteral("U, В"));
    EXPECT_EQ(cellText(tables[0], 1, 1), QStringLiteral("1,000"));
    EXPECT_EQ(tables[0]->format().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(formatAt(document, QStringLiteral("U, В")).fontWeight(), QFont::Bold);
    // The bold of the heading cell must not run on into the cells with values.
    EXPECT_EQ(formatAt(document, QStringLiteral("57,74")).fontWeight(), QFont::Normal);
}

// The frame's "\deftab3000" is the document's tab stop distance (the
// editor's test shows the header values line up on it); without \deftab
// the stops are RTF's 720 twips apart. A paragraph's own stops (\txN,
// \tqr...) are kept.
TEST(RtfReader, TabStopsOfTheDocumentAndItsParagraphs)
{
    // 3000 twips / 15 = 200 pixels.
    QTextDocument frame;
    ASSERT_TRUE(readRtf(fixture("frame.rtf"), &frame));
    EXPECT_DOUBLE_EQ(frame.defaultTextOption().tabStopDistance(), 200.0);

    QTextDocument plain;
    plain.setDefaultTextOption(QTextOption());   // whatever the document held before
    ASSERT_TRUE(readRtf("{\\rtf1 a\\tab b}", &plain));
    // 720 twips / 15 = 48 pixels, put in place of the distance set two lines above.
    EXPECT_DOUBLE_EQ(plain.defaultTextOption().tabStopDistance(), 48.0);

    QTextDocument stops;
    // The huge \deftab is held at 1000000 twips. \tqr and \tqc set the kind of the next \tx only,
    // so 1500 stays a left stop, 6000 becomes a right one at 400 pixels and 7500 a centred one at
    // 500. \par carries the stops on to the next paragraph; \pard clears them.
    ASSERT_TRUE(readRtf("{\\rtf1\\deftab99999999 \\tx1500\\tqr\\tx6000\\tqc\\tx7500 a\\tab b\\par c\\par\\pard d}", &stops));
    EXPECT_DOUBLE_EQ(stops.defaultTextOption().tabStopDistance(), 1000000 / 15.0);
    const QList<QTextOption::Tab> expected{{100, QTextOption::LeftTab}, {400, QTextOption::RightTab},
                                           {500, QTextOption::CenterTab}};
    EXPECT_EQ(stops.begin().blockFormat().tabPositions(), expected);
    EXPECT_EQ(stops.begin().next().blockFormat().tabPositions(), expected);
    EXPECT_TRUE(stops.lastBlock().blockFormat().tabPositions().isEmpty());
}

// The bytes have to begin with the RTF signature itself: a space or a byte order mark in front of
// it is refused just like empty input or a signature cut short.
TEST(RtfReader, RefusesInputThatIsNotRtf)
{
    for (const QByteArray& input : {QByteArray(), QByteArray("plain text"), QByteArray("{\\rt"),
                                   QByteArray(" {\\rtf1 x}"), QByteArray("\xEF\xBB\xBF{\\rtf1 x}")}) {
        QTextDocument document;
        document.setPlainText(QStringLiteral("old"));
        QString error;
        EXPECT_FALSE(readRtf(input, &document, &error)) << input.constData();
        EXPECT_TRUE(error.contains(QStringLiteral("RTF"))) << error.toStdString();
    }
}

// A file that ends before its outermost group closes is no whole
// document: the read fails (what was read stays in the document); a closed
// document reads, whatever follows its last brace.
TEST(RtfReader, DocumentThatIsNotClosedIsRefused)
{
    struct Case {
        QByteArray rtf;
        bool whole;
        const char16_t* text;   // contained in what was read
    };
    // What decides is whether the outermost brace is closed. In "a\}}" the first brace is text and
    // the second ends the document; a \bin count that runs past the end of the input leaves the
    // picture, and so the document, open.
    const Case cases[] = {
        {fixture("damaged/truncated-protocol.rtf"), false, u"57,74"},
        {fixture("damaged/unbalanced-groups.rtf"), false, u"Время проверки"},
        {"{\\rtf1 Hello wor", false, u"Hello wor"},
        {"{\\rtf1 {\\b a}{\\i b", false, u"ab"},
        {"{\\rtf1 a{\\pict\\pngblip\\bin999999 xyz", false, u"a"},
        {"{\\rtf1 a\\", false, u"a"},
        {"{\\rtf1 a}", true, u"a"},
        {"{\\rtf1 a}}}} b", true, u"a"},
        {"{\\rtf1 a\\}}", true, u"a}"},
        {fixture("frame.rtf"), true, u"Время проверки"},
    };
    for (const Case& c : cases) {
        // Shows only the end of the input, since the fixtures are whole documents.
        SCOPED_TRACE(c.rtf.right(40).constData());
        QTextDocument document;
        QString error;
        EXPECT_EQ(readRtf(c.rtf, &document, &error), c.whole);
        // The message and the return value have to agree: a whole document must not report itself
        // as incomplete.
        EXPECT_EQ(error.contains(QStringLiteral("not complete")), !c.whole) << error.toStdString();
        EXPECT_TRUE(rawText(document).contains(QString::fromUtf16(c.text))) << rawText(document).toStdString();
    }
}

// Pictures are decoded only while they fit in what one picture and all the
// pictures of a document may take; the size is read from the picture's
// header first, so a picture past the limit is never decoded.
TEST(RtfReader, PicturesStayWithinTheirPixelLimits)
{
    // Returns a \pict group with a plain red PNG of the given size, without a goal size, ready to
    // be put between the letters.
    const auto png = [](int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return "{\\pict\\pngblip " + bytes.toHex() + "}";
    };
    // In pixels the five pictures take 10000, 20000, 2500, 10000 and 900.
    const QByteArray rtf = "{\\rtf1 a" + png(100, 100) + png(200, 100) + png(50, 50) + png(100, 100) + png(30, 30) + "b}";
    // The limits are input bytes, pixels of one picture and pixels of the document. With 22500 for
    // the document, 10000 fits, 20000 more does not, 2500 makes 12500, 10000 makes exactly 22500
    // and is kept, and 900 is too much. With 22499 the second 10000 falls out, which leaves room
    // for the 900: a picture left out uses up nothing, and smaller ones after it may still fit.
    struct Case {
        RtfLimits limits;
        QList<QSize> kept;
    } const cases[] = {
        {RtfLimits{}, {{100, 100}, {200, 100}, {50, 50}, {100, 100}, {30, 30}}},
        {RtfLimits{1 << 20, 10000, 1000000}, {{100, 100}, {50, 50}, {100, 100}, {30, 30}}},
        {RtfLimits{1 << 20, 100000, 22500}, {{100, 100}, {50, 50}, {100, 100}}},
        {RtfLimits{1 << 20, 100000, 22499}, {{100, 100}, {50, 50}, {30, 30}}},
        {RtfLimits{1 << 20, 100000, 12499}, {{100, 100}, {30, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limits.documentPixels);
        QTextDocument document;
        ASSERT_TRUE(readRtf(rtf, &document, nullptr, c.limits));
        QList<QSize> kept;
        for (const Image& image : imagesOf(document))
            kept << resourceImage(document, image.name).size();
        EXPECT_EQ(kept, c.kept);
        // Leaving pictures out must not cost the text around them.
        EXPECT_TRUE(rawText(document).startsWith(QLatin1Char('a')));
        EXPECT_TRUE(rawText(document).endsWith(QLatin1Char('b')));
    }
    // The input limit.
    QString error;
    QTextDocument document;
    // One byte less than the input has is enough to refuse it before its pictures matter.
    EXPECT_FALSE(readRtf(rtf, &document, &error, RtfLimits{rtf.size() - 1, 100000, 100000}));
    EXPECT_TRUE(error.contains(QStringLiteral("too large")));
}

TEST(RtfReader, UnicodeEscapesSkipTheirFallback)
{
    struct Case {
        const char* rtf;
        const char16_t* text;
    } const cases[] = {
        {"{\\rtf1\\uc1 a\\u1078?b}", u"aжb"},
        {"{\\rtf1\\uc2 a\\u1078\\'3f\\'3fb}", u"aжb"},
        {"{\\rtf1\\uc0 a\\u-3912 b}", u"a\uF0B8b"},
        {"{\\rtf1 {\\uc3 x}\\u1078?b}", u"xжb"},   // \uc ends with its group
        {"{\\rtf1\\ansi\\ansicpg1251 \\'c0{\\f0 \\'c1}}", u"АБ"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\f0\\'e0\\f1\\'e0}", u"àа"},
        {"{\\rtf1 a\\~b\\emdash c\\{\\}\\\\}", u"a\u00A0b\u2014c{}\\"},
        {"{\\rtf1 \\u55357?\\u56832?}", u"😀"},
        // What the protocols write: \uN, then the code-page byte as fallback,
        // with or without the code page, and old files with the byte alone.
        {"{\\rtf1\\ansi\\ansicpg1251\\uc1 \\u1055\\'cf\\u1088\\'f0 \\u8470\\'b95}", u"Пр №5"},
        {"{\\rtf1\\ansi\\uc1 \\u1055\\'cf\\u1088 \\'f0x}", u"Прx"},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0 \\'b95}", u"Пр №5"},
        // A control word is a fallback too, \uN included (the bistable
        // relay's increment sign), and a line feed ends it unseen.
        {"{\\rtf1\\uc1 \\u8710\\u0\nU\\u1078\\par x}", u"\u2206Uжx"},
        // A group's end ends the skipping of a fallback.
        {"{\\rtf1 {\\u1078}x{\\uc2\\u1078?}y}", u"жxжy"},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        ASSERT_TRUE(readRtf(c.rtf, &document)) << c.rtf;
        EXPECT_EQ(rawText(document), QString::fromUtf16(c.text)) << c.rtf;
    }
}

// Control characters show nothing and are never written, so they are not
// kept as text, whether they come as bytes or as \uN.
TEST(RtfReader, DropsControlCharacters)
{
    QTextDocument document;
    ASSERT_TRUE(readRtf("{\\rtf1 a\x7f\x01\\u127?\\u31?\\u-4?\\tab b\\b \x7f}", &document));
    EXPECT_EQ(rawText(document), QStringLiteral("a\tb"));
}

// Damaged input: no crash, no hang; the call may fail or keep what it read.
TEST(RtfReader, MalformedInputKeepsWhatCanBeRead)
{
    struct Case {
        QByteArray rtf;
        const char16_t* expected;   // contained in the text read
    };
    // Numbers too large for their type, odd hex digits, sizes that do not match the data, cells
    // without a row and fonts or colours that were never defined. An expected text that is empty
    // is contained in anything, so that case only checks that the call returns.
    const Case cases[] = {
        {"{\\rtf1 Hello wor", u"Hello wor"},
        {"{\\rtf1 a}}}}} b", u"a"},
        {"{\\rtf1 {{{a}", u"a"},
        {"{\\rtf1 \\u99999999999999999? x}", u"\uFFFD x"},
        {"{\\rtf1 \\u-99999999? x}", u"\uFFFD x"},
        {"{\\rtf1 \\'zz\\'4 \\'", u"zz"},
        {"{\\rtf1 a{\\pict\\pngblip 89504e47zz0}b}", u"ab"},
        {"{\\rtf1 a{\\pict\\dibitmap0 28000000ffffff7fffffff7f01001800}b}", u"ab"},
        {"{\\rtf1 a{\\pict\\wmetafile8 010009000003ffffffff}b}", u"ab"},
        {"{\\rtf1 a{\\pict\\pngblip\\bin999999 xyz}", u"a"},
        {"{\\rtf1 \\fs999999999999 big\\li-99999999999  x}", u"big x"},
        {"{\\rtf1 \\intbl a\\cell b\\row c}", u"a"},
        {"{\\rtf1 \\cell\\row\\cell x\\trowd\\cellx-5\\cellx99999999999 \\intbl y\\cell\\row}", u"x"},
        {"{\\rtf1{\\colortbl;\\red300\\green-4;}\\cf99 \\cf1 c\\highlight-3 d}", u"cd"},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset204 A;}{\\f0 B;}{\\f1\\cpg99999 C}}\\f1 \\'e0\\f77 x}", u"\u00E0x"},
        {"{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefghijklmnop12345678901234567890 x}", u""},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        (void)readRtf(c.rtf, &document);
        EXPECT_TRUE(rawText(document).contains(QString::fromUtf16(c.expected)))
            << c.rtf.constData() << " -> " << rawText(document).toStdString();
    }
    // Deep nesting past the limit: the deep part is skipped, the rest is read.
    QTextDocument deep;
    // The braces are balanced, so the reader has to keep counting them while it skips: only then
    // is it back in the outer group when it meets the b, and only then does the document close.
    const QByteArray nested = "{\\rtf1 a" + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "b}";
    ASSERT_TRUE(readRtf(nested, &deep));
    EXPECT_TRUE(deep.toPlainText().startsWith(QStringLiteral("a"))) << deep.toPlainText().left(20).toStdString();
    EXPECT_TRUE(deep.toPlainText().endsWith(QStringLiteral("b")));
}


// ---- rows whose cells span several columns.

// A table row as RTF: each cell's right edge and its text.
QByteArray tableRow(const QList<int>& edges, const QStringList& texts)
{
    // The edges define the row first and the texts fill it afterwards, one \cell each. The texts
    // are put in without escaping and as Latin-1, so they may hold no braces, backslashes or other
    // scripts.
    QByteArray row = "\\trowd";
    for (const int edge : edges)
        row += "\\clbrdrt\\brdrw10\\brdrs\\cellx" + QByteArray::number(edge);
    row += '\n';
    for (const QString& text : texts)
        row += "\\pard\\intbl " + text.toLatin1() + "\\cell\n";
    return row + "\\row\n";
}

// Where a cell lies in the editor's table, and what it holds.
struct PlacedCell {
    // The table column in which the cell starts, counted from 0, and not its number among the
    // cells of the row.
    int column;
    int span;
    QString text;
};

// cellAt() returns the same spanning cell for each column it covers. Keeping it only where its own
// first column comes up lists it once: a cell over columns 0 and 1 is taken at 0 and passed over
// at 1.
QList<PlacedCell> rowCells(QTextTable* table, int row)
{
    QList<PlacedCell> cells;
    for (int c = 0; c < table->columns(); ++c) {
        const QTextTableCell cell = table->cellAt(row, c);
        if (cell.column() == c)
            cells << PlacedCell{c, cell.columnSpan(), cellText(table, row, c)};
    }
    return cells;
}

// One string per row, such as "0+2:In1 2+2:In2", so a failed comparison prints the whole layout.
QString describe(const QList<PlacedCell>& cells)
{
    QStringList parts;
    for (const PlacedCell& c : cells)
        parts << QStringLiteral("%1+%2:%3").arg(c.column).arg(c.span).arg(c.text);
    return parts.join(QLatin1Char(' '));
}

// In twips, as the RTF gave them.
QList<int> widthsOf(QTextTable* table)
{
    // Rounding undoes the division by 15: 1000 twips are 66.67 pixels and come back as 1000.
    QList<int> widths;
    for (const QTextLength& w : table->format().columnWidthConstraints())
        widths << qRound(w.rawValue() * 15.0);
    return widths;
}

// One table with its expected layout. The columns come from the edges of all rows together, each
// distinct edge ending one column, and a cell spans the columns between its own two edges.
struct SpanCase {
    const char* name;
    QList<QList<int>> edges;        // per row
    QList<QStringList> texts;       // per row
    QList<int> columnTwips;         // the table's column widths
    QStringList placed;             // per row: "column+span:text ..."
};

// The time relay's input table: one name cell over each input's state and
// time columns, then the results grid with both columns of each input.
const QList<int> kNameEdges = {1500, 3300, 4800, 6600};
// Holds each edge of kNameEdges as well, so a name cell covers exactly two of these columns.
const QList<int> kGridEdges = {600, 1500, 2250, 3300, 4050, 4800, 5700, 6600};

// In LaterRowReachesFurther the edges 1000, 2000 and 500, 2000, 2500 combine to 500, 1000, 2000,
// 2500, which makes columns of 500, 500, 1000 and 500. The first row ends at 2000, so a lies over
// two columns, b over one, and an empty cell fills the last.
const SpanCase kSpanCases[] = {
    {"TimeRelayInputs",
     {kNameEdges, kGridEdges, kGridEdges},
     {{"In1", "In2", "In3", "In4"},
      {"s1", "t1", "s2", "t2", "s3", "t3", "s4", "t4"},
      {"S1", "T1", "S2", "T2", "S3", "T3", "S4", "T4"}},
     {600, 900, 750, 1050, 750, 750, 900, 900},
     {"0+2:In1 2+2:In2 4+2:In3 6+2:In4", "0+1:s1 1+1:t1 2+1:s2 3+1:t2 4+1:s3 5+1:t3 6+1:s4 7+1:t4",
      "0+1:S1 1+1:T1 2+1:S2 3+1:T2 4+1:S3 5+1:T3 6+1:S4 7+1:T4"}},
    {"LaterRowSplitsACell",
     {{1000, 3000}, {1000, 2000, 3000}},
     {{"a", "b"}, {"x", "y", "z"}},
     {1000, 1000, 1000},
     {"0+1:a 1+2:b", "0+1:x 1+1:y 2+1:z"}},
    {"EachRowSplitsAgain",
     {{3000}, {1000, 3000}, {2000, 3000}},
     {{"whole"}, {"p", "q"}, {"m", "n"}},
     {1000, 1000, 1000},
     {"0+3:whole", "0+1:p 1+2:q", "0+2:m 2+1:n"}},
    {"SplitInsideASpanningCell",
     {{3000}, {1000, 3000}, {500, 3000}},
     {{"whole"}, {"p", "q"}, {"m", "n"}},
     {500, 500, 2000},
     {"0+3:whole", "0+2:p 2+1:q", "0+1:m 1+2:n"}},
    {"LaterRowReachesFurther",
     {{1000, 2000}, {500, 2000, 2500}},
     {{"a", "b"}, {"x", "y", "z"}},
     {500, 500, 1000, 500},
     {"0+2:a 2+1:b 3+1:", "0+1:x 1+2:y 3+1:z"}},
    {"UniformRowsStayOneCellPerColumn",
     {{1200, 2400}, {1200, 2400}},
     {{"a", "b"}, {"c", "d"}},
     {1200, 1200},
     {"0+1:a 1+1:b", "0+1:c 1+1:d"}},
};

// GoogleTest finds this by the argument's type and prints the name with a failed case instead of
// the raw bytes of the struct.
void PrintTo(const SpanCase& c, std::ostream* os)
{
    *os << c.name;
}

class RtfReaderSpans : public ::testing::TestWithParam<SpanCase> {};

TEST_P(RtfReaderSpans, CellsLieOverTheColumnsTheirEdgesSpan)
{
    const SpanCase& c = GetParam();
    QByteArray rtf = "{\\rtf1\\ansi\n";
    for (int r = 0; r < c.edges.size(); ++r)
        rtf += tableRow(c.edges[r], c.texts[r]);
    // A paragraph outside the table, so that the table ends before the document does.
    rtf += "\\pard\\par}";
    QTextDocument document;
    ASSERT_TRUE(readRtf(rtf, &document));
    const QList<QTextTable*> tables = tablesOf(document);
    ASSERT_EQ(tables.size(), 1);
    QTextTable* table = tables.first();
    ASSERT_EQ(table->rows(), c.edges.size());
    // The widths come first: if the columns themselves are wrong, the spans checked below mean
    // little.
    EXPECT_EQ(widthsOf(table), c.columnTwips);
    for (int r = 0; r < c.edges.size(); ++r)
        EXPECT_EQ(describe(rowCells(table, r)), c.placed[r]) << "row " << r;
}

INSTANTIATE_TEST_SUITE_P(Rows, RtfReaderSpans, ::testing::ValuesIn(kSpanCases),
                         [](const ::testing::TestParamInfo<SpanCase>& info) { return std::string(info.param.name); });

TEST(RtfReader, DamagedCellEdgesReadWithoutCrash)
{
    // 80 edges in one row, more than the 63 columns a table may end up with.
    QByteArray manyEdges = "\\trowd";
    for (int i = 1; i <= 80; ++i)
        manyEdges += "\\cellx" + QByteArray::number(i * 100);
    manyEdges += "\n\\pard\\intbl first\\cell\\row\n";
    // Every row brings a new edge of its own: together more than a row may have.
    QByteArray newEdgeEachRow;
    // The edges 7, 14 ... 560 and the shared 9000 stay few in each row but add up to 81 different
    // ones over the table.
    for (int i = 1; i <= 80; ++i)
        newEdgeEachRow += "\\trowd\\cellx" + QByteArray::number(i * 7) + "\\cellx9000\n\\pard\\intbl r"
                          + QByteArray::number(i) + "\\cell e\\cell\\row\n";
    // Edges that go backwards, repeat or are 0, a row without edges, and rows with more or fewer
    // cells than edges.
    const QByteArray cases[] = {
        "\\trowd\\cellx3000\\cellx1000\\cellx2000\n\\pard\\intbl a\\cell b\\cell c\\cell\\row\n"
        "\\trowd\\cellx1000\\cellx1500\\cellx3000\n\\pard\\intbl d\\cell e\\cell f\\cell\\row\n",
        "\\trowd\\cellx1000\\cellx1000\\cellx0\n\\pard\\intbl a\\cell b\\cell c\\cell\\row\n"
        "\\trowd\\cellx500\\cellx1000\n\\pard\\intbl d\\cell e\\cell f\\cell g\\cell\\row\n",
        "\\trowd\n\\pard\\intbl a\\cell b\\cell\\row\n\\trowd\\cellx500\\cellx900\n\\pard\\intbl c\\cell d\\cell\\row\n",
        manyEdges + "\\trowd\\cellx50\\cellx20000\n\\pard\\intbl last\\cell\\row\n",
        // Cells beyond the edges, then a new edge, then more cells beyond.
        "\\trowd\\cellx1000\n\\pard\\intbl a\\cell b\\cell\\row\n\\trowd\\cellx500\\cellx1000\n\\pard\\intbl c\\cell d\\cell\\row\n"
        "\\trowd\\cellx500\n\\pard\\intbl e\\cell f\\cell g\\cell h\\cell i\\cell\\row\n",
        newEdgeEachRow,
    };
    for (const QByteArray& rows : cases) {
        QTextDocument document;
        EXPECT_TRUE(readRtf("{\\rtf1 " + rows + "\\pard\\par}", &document)) << rows.constData();
        const QList<QTextTable*> tables = tablesOf(document);
        // The rows have to stay one table, however badly their edges fit together.
        ASSERT_EQ(tables.size(), 1) << rows.constData();
        QTextTable* table = tables.first();
        EXPECT_LE(table->columns(), 63);
        // Every column has its width, or none has one.
        const QList<QTextLength> widths = table->format().columnWidthConstraints();
        EXPECT_TRUE(widths.isEmpty() || widths.size() == table->columns()) << rows.constData();
        for (const QTextLength& w : widths)
            EXPECT_TRUE(w.type() == QTextLength::FixedLength || w.type() == QTextLength::VariableLength);
        const QString text = document.toPlainText();
        // Cell texts are picked out of the RTF itself: a word such as "a\cell", once the 5
        // characters of "\cell" are cut off, has to be in the document. The last cell of a row is
        // followed directly by \row, so it is not among these words.
        for (const QByteArray& word : rows.split(' ')) {
            if (word.endsWith("\\cell") && !word.startsWith('\\')) {
                EXPECT_TRUE(text.contains(QString::fromLatin1(word.chopped(5)))) << word.constData();
            }
        }
    }
}

// Long tables are read in batches of rows: each keeps exactly the rows its
// RTF gave, with each row's own borders, whether the table is followed by
// text, ends the document, or is cut off inside a row.
TEST(RtfReader, LongTablesKeepExactlyTheirRows)
{
    struct Case {
        int rows;
        const char* after;   // what follows the rows
        bool whole;
    };
    // Sizes from a single row up to 300, so that a table may end anywhere within a batch. The last
    // case stops inside its 65th row and leaves the document open.
    const Case cases[] = {{1, "\\pard after\\par}", true}, {2, "\\pard after\\par}", true},
                          {37, "\\pard after\\par}", true}, {300, "}", true},
                          {64, "\\trowd\\cellx1000\n\\pard\\intbl cut", false}};
    for (const Case& c : cases) {
        QByteArray rtf = "{\\rtf1\\ansi\n";
        for (int r = 0; r < c.rows; ++r) {
            // Every third row has a bottom border, every fifth a cell beyond its edges.
            QByteArray row = "\\trowd\\clbrdrt\\brdrw10\\brdrs";
            if (r % 3 == 0)
                row += "\\clbrdrb\\brdrw20\\brdrs";
            row += "\\cellx1000\\cellx2000\n\\pard\\intbl r" + QByteArray::number(r) + "a\\cell r"
                   + QByteArray::number(r) + "b\\cell ";
            // Row 0 is one of these, so even the table with a single row has a third column.
            if (r % 5 == 0)
                row += "r" + QByteArray::number(r) + "c\\cell ";
            rtf += row + "\\row\n";
        }
        rtf += c.after;
        QTextDocument document;
        EXPECT_EQ(readRtf(rtf, &document), c.whole) << c.rows;
        const QList<QTextTable*> tables = tablesOf(document);
        ASSERT_EQ(tables.size(), 1) << c.rows;
        QTextTable* table = tables.first();
        // The row that was cut off is kept as a row of its own after the complete ones.
        ASSERT_EQ(table->rows(), c.whole ? c.rows : c.rows + 1) << c.rows;
        EXPECT_EQ(table->columns(), 3) << c.rows;
        for (int r = 0; r < c.rows; ++r) {
            EXPECT_EQ(cellText(table, r, 0), QStringLiteral("r%1a").arg(r)) << r;
            EXPECT_EQ(cellText(table, r, 1), QStringLiteral("r%1b").arg(r)) << r;
            // Rows without a cell beyond their edges have an empty one there.
            EXPECT_EQ(cellText(table, r, 2), r % 5 == 0 ? QStringLiteral("r%1c").arg(r) : QString()) << r;
            const QTextTableCellFormat cell = table->cellAt(r, 0).format().toTableCellFormat();
            EXPECT_DOUBLE_EQ(cell.topBorder(), 10 / 15.0) << r;
            // 0 where the row set no bottom border, even though rows before it did: \trowd starts
            // the definition afresh.
            EXPECT_DOUBLE_EQ(cell.bottomBorder(), r % 3 == 0 ? 20 / 15.0 : 0.0) << r;
        }
        if (!c.whole)
            EXPECT_EQ(cellText(table, c.rows, 0), QStringLiteral("cut"));
        // Text after the table stays after it.
        const QString text = document.toPlainText().trimmed();
        EXPECT_EQ(text.endsWith(QStringLiteral("after")), QByteArray(c.after).contains("after")) << c.rows;
    }
}

} // namespace
