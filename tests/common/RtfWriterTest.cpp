#include "common/RtfEscape.h"
#include "common/RtfReader.h"
#include "common/RtfWriter.h"

#include "support/ForeignRtfReaders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString dataPath(const char* name)
{
    return QStringLiteral(KELVARY_TEST_DATA "/rtf/") + QLatin1String(name);
}

QByteArray fixture(const char* name)
{
    QFile file(dataPath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QByteArray rewrite(const QByteArray& rtf, const RtfPageSetup& page = {})
{
    QTextDocument document;
    EXPECT_TRUE(readRtf(rtf, &document));
    return writeRtf(document, page);
}

// A protocol as a module makes it: the frame read into the editor, then the
// marker paragraph replaced by a picture at its own size.
QByteArray frameWithPicture()
{
    QTextDocument document;
    EXPECT_TRUE(readRtf(fixture("frame.rtf"), &document));
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(0, 128, 255));
    image.setPixelColor(0, 0, Qt::black);
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("diagram")), image);
    QTextCursor marker = document.find(QStringLiteral("#Pic"));
    EXPECT_FALSE(marker.isNull());
    QTextImageFormat picture;
    picture.setName(QStringLiteral("diagram"));
    marker.insertImage(picture);
    return writeRtf(document);
}

TEST(RtfWriter, FrameWithTableAndPictureMatchesGoldenFile)
{
    const QByteArray written = frameWithPicture();
    if (qEnvironmentVariableIsSet("KELVARY_UPDATE_GOLDEN")) {
        QFile out(dataPath("frame.golden.rtf"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(written);
    }
    EXPECT_EQ(written, fixture("frame.golden.rtf"));
    EXPECT_EQ(frameWithPicture(), written);   // same document, same bytes
}

TEST(RtfWriter, WrittenPictureHasItsOwnSizeInTwips)
{
    const QByteArray written = frameWithPicture();
    EXPECT_TRUE(written.contains("{\\pict\\pngblip\\picw6\\pich4\\picwgoal90\\pichgoal60\n89504e47"));
    QTextDocument document;
    ASSERT_TRUE(readRtf(written, &document));
    const QTextBlock block = document.find(QString(QChar::ObjectReplacementCharacter)).block();
    ASSERT_TRUE(block.isValid());
    const QTextImageFormat f = block.begin().fragment().charFormat().toImageFormat();
    EXPECT_DOUBLE_EQ(f.width(), 6.0);
    EXPECT_DOUBLE_EQ(f.height(), 4.0);
    const QImage image = document.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(image.pixelColor(5, 3).rgb(), QColor(0, 128, 255).rgb());
}

// Every RTF file in a folder and its subfolders (by its content, whatever
// its name: .rtf, .xq1, golden files).
QStringList rtfFilesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.read(5) == "{\\rtf")
            files << path;
    }
    files.sort();
    return files;
}

// What the writer makes of a document reads back and saves as the same
// bytes, for every RTF test file of the project (the fixtures, the golden
// files of the module protocols, the damaged files) and every fuzzer seed.
// The damaged fixtures are refused, the others read as whole documents; what
// was read of a refused file saves the same way.
TEST(RtfWriter, RewritingIsStableForEveryFixture)
{
    const QStringList fixtures = rtfFilesUnder(QStringLiteral(KELVARY_TEST_DATA));
    const QStringList seeds = rtfFilesUnder(QStringLiteral(KELVARY_TEST_DATA "/../../fuzz/corpus/fuzz_rtf"));
    EXPECT_GE(fixtures.size(), 10);
    EXPECT_GE(seeds.size(), 9);
    int damaged = 0;
    for (const QString& path : fixtures + seeds) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QTextDocument document;
        const bool read = readRtf(file.readAll(), &document);
        if (fixtures.contains(path)) {
            const bool isDamaged = path.contains(QStringLiteral("/damaged/"));
            EXPECT_EQ(read, !isDamaged);
            damaged += isDamaged;
        }
        const QByteArray once = writeRtf(document);
        EXPECT_EQ(rewrite(once), once);
    }
    EXPECT_EQ(damaged, 2);
}

// Readers that ignore the code page (pandoc, unrtf) take each character
// from its \uN; readers without Unicode take its code-page byte. Both see
// the text and the title of a written protocol, a character outside the
// code page as '?' without Unicode.
TEST(RtfWriter, TextReadsRightWithoutTheCodePageAndWithoutUnicode)
{
    const QString text = QStringLiteral("Организация: ООО \"Реле\" №5 {x}\\u1234\n57,7 В ± 0,1 ё € Ω");
    const QString title = QStringLiteral("Протокол Kelvary Ω");
    QTextDocument document;
    document.setPlainText(text);
    document.setMetaInformation(QTextDocument::DocumentTitle, title);
    const QByteArray written = writeRtf(document);
    const struct {
        const char* reader;
        QByteArray rtf;
        QString text;
        QString title;
    } readers[] = {
        {"ignoring the code page", withoutCodePage(written), text, title},
        {"without Unicode", withoutUnicode(written), QString(text).replace(QChar(0x3A9), QLatin1Char('?')),
         QString(title).replace(QChar(0x3A9), QLatin1Char('?'))},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.reader);
        QTextDocument read;
        ASSERT_TRUE(readRtf(r.rtf, &read)) << r.rtf.constData();
        EXPECT_EQ(read.toPlainText(), r.text) << r.rtf.constData();
        EXPECT_EQ(read.metaInformation(QTextDocument::DocumentTitle), r.title);
    }
}

// Every protocol golden file (the frame's and the writer's, of manual
// control and the simple relay) reads the same without its code page.
TEST(RtfWriter, GoldenProtocolsReadTheSameWithoutTheCodePage)
{
    QStringList goldens = rtfFilesUnder(QStringLiteral(KELVARY_TEST_DATA));
    goldens = goldens.filter(QStringLiteral(".golden.rtf"));
    EXPECT_GE(goldens.size(), 7);
    for (const QString& path : goldens) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray rtf = file.readAll();
        // No byte outside ASCII either, which such a reader would take as Latin-1.
        EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char c) { return uchar(c) < 0x80; }));
        QTextDocument withCodePage;
        QTextDocument without;
        ASSERT_TRUE(readRtf(rtf, &withCodePage));
        ASSERT_TRUE(readRtf(withoutCodePage(rtf), &without));
        EXPECT_TRUE(withCodePage.toPlainText().contains(QStringLiteral("Протокол")));
        EXPECT_EQ(without.toPlainText(), withCodePage.toPlainText());
        EXPECT_EQ(without.metaInformation(QTextDocument::DocumentTitle),
                  withCodePage.metaInformation(QTextDocument::DocumentTitle));
    }
}

// Lengths past the longest the reader takes (cell edges, a picture scaled
// up tenfold) are written at that limit, so the first save already reads
// back and saves as the same bytes.
TEST(RtfWriter, LengthsPastTheReadersLimitAreWrittenAtIt)
{
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c"
                                               "49444154789c63f8cfc0000003010100c9fe92ef0000000049454e44ae426082");
    struct Case {
        QByteArray rtf;
        QByteArray written;
    } const cases[] = {
        {"{\\rtf1\\trowd\\cellx999999\\cellx2000000\\cellx3000000\\intbl a\\cell b\\cell c\\cell\\row}",
         "\\cellx999999\n\\cellx1000000\n\\cellx1000000\n"},
        {"{\\rtf1\\trowd\\cellx-5\\cellx1000001\\intbl a\\cell b\\cell\\row}", "\\cellx0\n\\cellx1000000\n"},
        {"{\\rtf1{\\pict\\pngblip\\picwgoal1000000\\pichgoal90000\\picscalex1000\\picscaley1000 " + png.toHex() + "}}",
         "\\picwgoal1000000\\pichgoal900000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf.constData());
        const QByteArray once = rewrite(c.rtf);
        EXPECT_TRUE(once.contains(c.written)) << once.constData();
        EXPECT_EQ(rewrite(once), once);
    }

    // A table made in the program, with widths no file could give.
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTableFormat format;
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 1e12),
                                      QTextLength(QTextLength::FixedLength, -30), QTextLength(QTextLength::FixedLength, 1e9)});
    cursor.insertTable(1, 3, format);
    const QByteArray once = writeRtf(document);
    EXPECT_TRUE(once.contains("\\cellx1000000\n\\cellx1000000\n\\cellx1000000\n")) << once.constData();
    EXPECT_EQ(rewrite(once), once);
}

TEST(RtfWriter, WritesTablesInTheFrameStyle)
{
    const QByteArray written = rewrite(fixture("frame.rtf"));
    const QByteArray border = "\\clbrdrt\\brdrw10\\brdrs\\clbrdrl\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
                              "\\clbrdrr\\brdrw10\\brdrs";
    EXPECT_TRUE(written.contains("\\trowd\\trgaph50\\trqc\n" + border + "\\cellx1500\n" + border + "\\cellx3000\n"))
        << written.constData();
    EXPECT_EQ(written.count("\\row"), 2);
    EXPECT_EQ(written.count("\\cell\n"), 4);
    EXPECT_TRUE(
        written.startsWith("{\\rtf1\\ansi\\ansicpg1251\\uc1\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}}"));
    EXPECT_TRUE(written.contains("{\\info{\\title \\u1055\\'cf\\u1088\\'f0\\u1086\\'ee\\u1090\\'f2\\u1086\\'ee"
                                 "\\u1082\\'ea\\u1086\\'ee\\u1083\\'eb Kelvary}}"));
}

TEST(RtfWriter, PageSetupGoesIntoTheHeader)
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("x"));
    EXPECT_TRUE(writeRtf(document).contains("\\paperw11906\\paperh16838\\margl1133\\margr850\\margt850\\margb1133\n"));
    RtfPageSetup page;
    page.paperWidthTwips = 16838;
    page.paperHeightTwips = 11906;
    page.marginLeft = 1;
    page.marginRight = 2;
    page.marginTop = 3;
    page.marginBottom = 4;
    page.landscape = true;
    const QByteArray written = writeRtf(document, page);
    EXPECT_TRUE(written.contains("\\paperw16838\\paperh11906\\margl1\\margr2\\margt3\\margb4\\landscape\n"));
    const RtfPageSetup back = readRtfPageSetup(written);
    EXPECT_EQ(back.paperWidthTwips, 16838);
    EXPECT_EQ(back.marginBottom, 4);
    EXPECT_TRUE(back.landscape);
    const RtfPageSetup frame = readRtfPageSetup(fixture("frame.rtf"));
    EXPECT_EQ(frame.marginLeft, 1133);
    EXPECT_EQ(frame.marginRight, 850);
    EXPECT_FALSE(frame.landscape);
}

TEST(RtfWriter, FormatsSurviveAWriteAndRead)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(9);
    bold.setForeground(QColor(10, 20, 30));
    cursor.insertText(QStringLiteral("Жирный {x}\\"), bold);
    QTextCharFormat other;
    other.setFontItalic(true);
    other.setFontUnderline(true);
    other.setFontFamilies({QStringLiteral("Courier New")});
    other.setBackground(QColor(200, 200, 0));
    cursor.insertText(QStringLiteral(" ω\tend"), other);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    right.setLeftMargin(20);
    right.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.insertBlock(right);
    cursor.insertText(QStringLiteral("second"));

    QTextDocument back;
    ASSERT_TRUE(readRtf(writeRtf(document), &back));
    const QTextBlock first = back.begin();
    EXPECT_EQ(first.text(), QStringLiteral("Жирный {x}\\ ω\tend"));
    const QTextCharFormat b = first.begin().fragment().charFormat();
    EXPECT_EQ(b.fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(b.fontPointSize(), 9);
    EXPECT_EQ(b.foreground().color(), QColor(10, 20, 30));
    EXPECT_EQ(b.fontFamilies().toStringList(), QStringList{QStringLiteral("Tahoma")});
    const QTextCharFormat o = (++first.begin()).fragment().charFormat();
    EXPECT_TRUE(o.fontItalic());
    EXPECT_TRUE(o.fontUnderline());
    EXPECT_EQ(o.fontWeight(), QFont::Normal);
    EXPECT_EQ(o.fontFamilies().toStringList(), QStringList{QStringLiteral("Courier New")});
    EXPECT_EQ(o.background().color(), QColor(200, 200, 0));
    const QTextBlock second = first.next();
    EXPECT_EQ(second.text(), QStringLiteral("second"));
    EXPECT_TRUE(second.blockFormat().alignment() & Qt::AlignRight);
    EXPECT_DOUBLE_EQ(second.blockFormat().leftMargin(), 20) << writeRtf(document).constData();
    EXPECT_EQ(second.blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
}

// The default tab stop distance and a paragraph's own stops are written
// back as they were read.
TEST(RtfWriter, TabStopsAreWrittenBack)
{
    EXPECT_TRUE(rewrite(fixture("frame.rtf")).contains("\\deftab3000\\paperw"));
    EXPECT_TRUE(rewrite("{\\rtf1 a}").contains("\\deftab720\\paperw"));
    const QByteArray stops = rewrite("{\\rtf1\\deftab500\\tx1500\\tqr\\tx6000\\tqdec\\tx7500 a\\tab b\\par\\pard c}");
    EXPECT_TRUE(stops.contains("\\deftab500\\paperw")) << stops.constData();
    EXPECT_TRUE(stops.contains("\\pard\\tx1500\\tqr\\tx6000\\tqdec\\tx7500 a\\tab b\\par\n\\pard c"))
        << stops.constData();
    EXPECT_EQ(rewrite(stops), stops);
    // Joined protocols keep the first one's default stops.
    EXPECT_TRUE(joinRtfDocuments({"{\\rtf1\\deftab3000 a}", "{\\rtf1\\deftab100 b}"}).contains("\\deftab3000\\paperw"));
}

// The title keeps characters given as \uN (their fallback skipped) and
// writes those outside code page 1251 the same way; the joined protocols
// take the first one's title.
TEST(RtfWriter, TitleKeepsEveryCharacter)
{
    struct Case {
        QByteArray rtf;
        const char16_t* title;
    } const cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1251{\\info{\\title A\\u937?B \\u-10179?\\u-8704? \\'e0}}x}", u"AΩB 😀 а"},
        {"{\\rtf1{\\info{\\title\\uc2 \\u937\\'3f\\'3fz\\u8232 abc}}x}", u"Ωz\u2028c"},
        {"{\\rtf1{\\info{\\title x\\u8233?\\u-560?\\u31?}}x}", u"x\u2029\uFDD0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf.constData());
        QTextDocument document;
        ASSERT_TRUE(readRtf(c.rtf, &document));
        EXPECT_EQ(document.metaInformation(QTextDocument::DocumentTitle), QString::fromUtf16(c.title));
        const QByteArray once = writeRtf(document);
        EXPECT_EQ(rewrite(once), once);
        QTextDocument back;
        ASSERT_TRUE(readRtf(once, &back));
        EXPECT_EQ(back.metaInformation(QTextDocument::DocumentTitle), QString::fromUtf16(c.title));
    }
    QTextDocument document;
    document.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("Реле Ω{}"));
    EXPECT_TRUE(
        writeRtf(document).contains("{\\info{\\title \\u1056\\'d0\\u1077\\'e5\\u1083\\'eb\\u1077\\'e5 \\u937\\'3f\\{\\}}}"));

    const QByteArray joined = joinRtfDocuments({"{\\rtf1{\\info{\\title First}}a}", "{\\rtf1{\\info{\\title Second}}b}"});
    EXPECT_TRUE(joined.contains("{\\info{\\title First}}")) << joined.constData();
    EXPECT_FALSE(joined.contains("Second"));
}

// A run that writes no text sets no format: otherwise its bold would be read
// as the bold of the next text and the next save would differ.
TEST(RtfWriter, RunWithoutWrittenTextSetsNoFormat)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("A"));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontFamilies({QStringLiteral("Courier New")});
    cursor.insertText(QString(QChar(0x7F)), bold);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("B"), QTextCharFormat());

    const QByteArray once = writeRtf(document);
    EXPECT_FALSE(once.contains("\\b")) << once.constData();
    EXPECT_FALSE(once.contains("Courier")) << once.constData();
    EXPECT_EQ(rewrite(once), once);
}

// A marker typed by the user is text like any other; the program's picture
// step looks for a paragraph that holds nothing but the marker.
TEST(RtfWriter, UserTypedMarkerStaysText)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251 \\b " + rtfEscapeBytes(QStringLiteral("Организация: #Pic {\\pict}"))
                           + "\\b0\\par\\qc #Pic\\par}";
    QTextDocument document;
    ASSERT_TRUE(readRtf(rtf, &document));
    EXPECT_EQ(document.begin().text(), QStringLiteral("Организация: #Pic {\\pict}"));
    int wholeParagraphMarkers = 0;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        wholeParagraphMarkers += b.text() == QStringLiteral("#Pic");
    EXPECT_EQ(wholeParagraphMarkers, 1);
    EXPECT_EQ(writeRtf(document).count("#Pic"), 2);
}

TEST(RtfWriter, JoiningSeparatesDocumentsByPageBreaks)
{
    const QByteArray frame = fixture("frame.rtf");
    const QByteArray richEdit = fixture("richedit.rtf");   // holds one \page of its own
    struct Case {
        QList<QByteArray> documents;
        int pageBreaks;
        int tables;
        int pictures;
    } const cases[] = {
        {{frame}, 0, 1, 0},
        {{frame, frameWithPicture(), frame}, 2, 3, 1},
        {{richEdit, frame}, 2, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.documents.size());
        QString error;
        const QByteArray joined = joinRtfDocuments(c.documents, &error);
        ASSERT_FALSE(joined.isEmpty()) << error.toStdString();
        EXPECT_EQ(joined.count("\\page"), c.pageBreaks);
        EXPECT_EQ(joined.count("{\\pict"), c.pictures);
        QTextDocument document;
        ASSERT_TRUE(readRtf(joined, &document));
        int breaks = 0;
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
            breaks += b.blockFormat().pageBreakPolicy() == QTextFormat::PageBreak_AlwaysBefore;
        EXPECT_EQ(breaks, c.pageBreaks);
        EXPECT_EQ(document.rootFrame()->childFrames().size(), c.tables);
        // The braces balance: the document closes exactly at its end.
        int depth = 0;
        qsizetype closedAt = -1;
        for (qsizetype i = 0; i < joined.size(); ++i) {
            if (joined[i] == '\\') {
                ++i;
                continue;
            }
            depth += joined[i] == '{' ? 1 : joined[i] == '}' ? -1 : 0;
            if (depth == 0 && closedAt < 0)
                closedAt = i;
        }
        EXPECT_EQ(depth, 0);
        EXPECT_EQ(closedAt, joined.size() - 2);
    }
    EXPECT_EQ(joinRtfDocuments({frame}), rewrite(frame));

    // A document that opens with a table keeps its page break: the
    // paragraph before the table carries it, the cells do not.
    const QByteArray table = "{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\pard after\\par}";
    for (const QByteArray& first : {QByteArray("{\\rtf1 first\\par}"), QByteArray("{\\rtf1 first}"), table}) {
        SCOPED_TRACE(first.constData());
        const QByteArray joined = joinRtfDocuments({first, table});
        EXPECT_EQ(joined.count("\\page"), 1) << joined.constData();
        EXPECT_EQ(rewrite(joined), joined);
        QTextDocument document;
        ASSERT_TRUE(readRtf(joined, &document));
        QList<QTextBlock> breaks;
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
            if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                breaks << b;
        ASSERT_EQ(breaks.size(), 1);
        EXPECT_FALSE(QTextCursor(breaks[0]).currentTable());
        const QList<QTextFrame*> tables = document.rootFrame()->childFrames();
        ASSERT_FALSE(tables.isEmpty());
        // The break stands right before the second document's table.
        EXPECT_EQ(breaks[0].next().position(), tables.last()->firstPosition());
    }
    QString error;
    EXPECT_TRUE(joinRtfDocuments({}, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(joinRtfDocuments({frame, "not rtf"}, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("RTF")));
}


// ---- rows whose cells span several columns.

// The right edges of each written table row, in order.
QList<QList<int>> writtenRowEdges(const QByteArray& rtf)
{
    QList<QList<int>> rows;
    for (const QByteArray& part : rtf.split('\n')) {
        if (part.startsWith("\\trowd"))
            rows.append(QList<int>());
        const qsizetype at = part.indexOf("\\cellx");
        if (at >= 0 && !rows.isEmpty())
            rows.last() << part.mid(at + 6).toInt();
    }
    return rows;
}

QStringList tableTexts(const QTextDocument& document)
{
    QStringList texts;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            for (int r = 0; r < table->rows(); ++r)
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    if (cell.row() == r && cell.column() == c) {
                        QTextCursor cursor = cell.firstCursorPosition();
                        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                        texts << QStringLiteral("%1,%2+%3:%4").arg(r).arg(c).arg(cell.columnSpan()).arg(cursor.selectedText());
                    }
                }
    return texts;
}

TEST(RtfWriter, RowsOfDifferentShapesAreWrittenAsTheyWereRead)
{
    const QList<QList<int>> shapes[] = {
        // The time relay's input table: names over the results grid.
        {{1500, 3300, 4800, 6600}, {600, 1500, 2250, 3300, 4050, 4800, 5700, 6600},
         {600, 1500, 2250, 3300, 4050, 4800, 5700, 6600}},
        {{3000}, {1000, 3000}, {2000, 3000}},
        {{3000}, {1000, 3000}, {500, 3000}},
        {{1200, 2400}, {1200, 2400}},
    };
    for (const QList<QList<int>>& rows : shapes) {
        QByteArray rtf = "{\\rtf1\\ansi\n";
        int n = 0;
        for (const QList<int>& edges : rows) {
            rtf += "\\trowd";
            for (const int edge : edges)
                rtf += "\\cellx" + QByteArray::number(edge);
            rtf += '\n';
            for (qsizetype c = 0; c < edges.size(); ++c)
                rtf += "\\pard\\intbl c" + QByteArray::number(++n) + "\\cell\n";
            rtf += "\\row\n";
        }
        rtf += "\\pard\\par}";
        QTextDocument first;
        ASSERT_TRUE(readRtf(rtf, &first));
        const QByteArray written = writeRtf(first);
        EXPECT_EQ(writtenRowEdges(written), rows) << written.constData();
        QTextDocument second;
        ASSERT_TRUE(readRtf(written, &second));
        EXPECT_EQ(tableTexts(second), tableTexts(first));
        EXPECT_EQ(writeRtf(second), written);
    }
}

} // namespace
