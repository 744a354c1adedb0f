// The calibration protocol for fixed inputs: its bytes, the number formats
// of the calibration table, the delay table taken from the grid, the page
// and the info block, and user texts that stay text.

#include "service/CalibrationProtocol.h"

#include "app/SharedTexts.h"
#include "common/RtfFrame.h"
#include "common/RtfReader.h"
#include "relays/RelayGolden.h"

#include "support/LocaleGuard.h"

#include <QFont>
#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

using Table = QList<QStringList>;

// Expected texts spell this character out because the protocol puts it between a number and its
// unit, and an ordinary space there would not compare equal.
const QString Nbsp = QStringLiteral("\u00a0");

CalibrationProtocolInput sampleInput()
{
    CalibrationProtocolInput in;
    in.appTitle = QStringLiteral("Kelvary");
    in.caption = QStringLiteral("Калибровка");
    in.executorLabel = QStringLiteral("Исполнитель");
    in.executor = QStringLiteral("Петров П.");
    in.amplitudeCoef[0] = 0.99873;
    in.amplitudeCoef[1] = 1.0;
    in.phaseCorrection[0] = 0.25;
    in.phaseCorrection[1] = -1.1;
    in.zeroOffset[0] = -1.5;
    in.zeroOffset[1] = 0.25;
    in.timeFactor = 0.99995;
    // Chosen to show that rounding to three significant digits comes before the two decimals:
    // 57.735 becomes 57.7 and prints as 57.70, not 57.74.
    in.testAmplitude[0] = 57.735;
    in.testAmplitude[1] = 5.0;
    in.testFrequency = 50.0;
    // The first row is the heading. The delays are texts with a decimal comma, and the protocol
    // must carry them over as they stand whatever the locale is.
    in.delayGrid = {{QStringLiteral("№"), QStringLiteral("Ср, мс"), QStringLiteral("Вз, мс")},
                    {QStringLiteral("1"), QStringLiteral("0,0"), QStringLiteral("0,0")},
                    {QStringLiteral("2"), QStringLiteral("1,5"), QStringLiteral("2,0")},
                    {QStringLiteral("3"), QStringLiteral("25,5"), QStringLiteral("0,1")},
                    {QStringLiteral("4"), QStringLiteral("0,0"), QStringLiteral("12,3")}};
    // Pixels per column. At 15 twips a pixel these give the right edges 750, 1650 and 2700.
    in.delayColumnWidths = {50, 60, 70};
    // The values behave as hundredths of a millimetre cut to whole twips: 2000 is 20 mm, or
    // 1133.86 twips, and gives 1133; 1500 gives 850.
    in.page.marginLeft = RtfFrame::marginTwips(2000);
    in.page.marginRight = RtfFrame::marginTwips(1500);
    in.page.marginTop = RtfFrame::marginTwips(1500);
    in.page.marginBottom = RtfFrame::marginTwips(2000);
    // A constant moment, so that the golden file's bytes do not depend on the day of the run.
    in.when = QDateTime(QDate(2026, 12, 13), QTime(9, 30, 0));
    return in;
}

// Default-constructed texts stand for the built-in wording that the expected strings quote. A test
// that needs other texts calls calibrationProtocolRtf itself.
QByteArray protocol(const CalibrationProtocolInput& in)
{
    return calibrationProtocolRtf(in, SharedTexts(), CalibrationProtocolTexts());
}

// ASSERT_TRUE needs a function returning void, hence the document as an out parameter. It leaves
// only this function: after a failed read the failure is recorded, but the caller goes on with
// whatever the document holds.
void read(const QByteArray& rtf, QTextDocument& document)
{
    QString error;
    ASSERT_TRUE(readRtf(rtf, &document, &error)) << error.toStdString();
}

// The document's text with its non-breaking spaces kept (toPlainText turns
// them into spaces), one line per paragraph.
QString plainText(const QTextDocument& document)
{
    // toRawText parts paragraphs with U+2029, while the expected strings use a newline.
    return document.toRawText().replace(QChar(0x2029), u'\n');
}

// Selects from the first to the last position inside the cell. In an empty cell the two coincide
// and the result is an empty string.
QString cellText(const QTextTableCell& cell)
{
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// Every table of the document as read back, cell by cell.
QList<Table> tables(const QByteArray& rtf)
{
    QTextDocument document;
    read(rtf, document);
    QList<Table> out;
    // Each cell has at least one block, so the walk meets the same table many times in a row.
    // Remembering the last one is enough to append it once.
    const QTextTable* last = nullptr;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextTable* table = QTextCursor(block).currentTable();
        if (!table || table == last)
            continue;
        last = table;
        Table rows;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c)
                cells.append(cellText(table->cellAt(r, c)));
            rows.append(cells);
        }
        out.append(rows);
    }
    return out;
}

// Builds the expected bytes that open a table row. The edges are running right edges in twips, not
// widths: {750, 2500} means a cell of 750 followed by one of 1750. The bytes are spelled out here,
// so a change in the protocol's borders or alignment makes the counts and matches fail.
QByteArray rowDefinition(std::initializer_list<int> edges)
{
    QByteArray out = "\\trowd\\trgaph50\\trqc";
    for (const int edge : edges)
        out += "\\clbrdrt\\brdrw10\\brdrs\\clbrdrl\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
               "\\clbrdrr\\brdrw10\\brdrs\\cellx"
               + QByteArray::number(edge) + '\n';
    return out + "\\pard\\intbl\n";
}

// A first column of 750 twips, then four of 1750 each: 750 + 1750 = 2500, and so on up to 7750.
const QByteArray CalibrationRow = rowDefinition({750, 2500, 4250, 6000, 7750});

// Numbers with a decimal point unless a test says otherwise.
class CalibrationProtocolTest : public ::testing::Test {
protected:
    // As a member it is built before each test body. A guard declared inside a body, like the
    // Russian one in the golden test, is destroyed first, so the two unwind in reverse order.
    LocaleGuard locale{QLocale(QLocale::English, QLocale::UnitedStates)};
};

} // namespace

// Regenerate with KELVARY_UPDATE_GOLDEN=1 and review the diff.
TEST_F(CalibrationProtocolTest, DocumentMatchesGoldenFile)
{
    LocaleGuard russian{QLocale(QLocale::Russian, QLocale::Russia)};
    expectGolden(protocol(sampleInput()), "calibration-protocol.golden.rtf");
}

TEST_F(CalibrationProtocolTest, CalibrationTableReadsBackWithItsNumberFormats)
{
    const QList<Table> got = tables(protocol(sampleInput()));
    // The calibration table comes first and the delay table second; other tests index the result
    // on that order.
    ASSERT_EQ(got.size(), 2);
    const Table expected{
        {"", "Коэффициент", "Поправка фазы, °", "Смещение ноля", "Проверочные"},
        {"U", "0.99873", "0.25", "-1.50" + Nbsp + "В", "57.70" + Nbsp + "В"},
        {"I", "1.00000", "-1.10", "0.250" + Nbsp + "А", "5.000" + Nbsp + "А"},
        {"f", "0.99995", "", "", "50.00" + Nbsp + "Гц"},
    };
    EXPECT_EQ(got[0], expected);
}

// Each value in its cell: fixed format with its significant digits and
// decimals, the unit after a non-breaking space.
TEST_F(CalibrationProtocolTest, ValueCellsTakeTheirFixedFormat)
{
    // The setter is a plain function pointer, so the lambdas cannot capture. Row and column count
    // from the heading row and the name column, both 0.
    struct Case {
        const char* name;
        void (*set)(CalibrationProtocolInput&);
        int row;
        int column;
        QString text;
    };
    // Significant digits are applied before decimals. Voltage keeps three digits, so 123.456
    // becomes 123 and prints as 123.00; current keeps four, so 12.3456 becomes 12.35 and prints as
    // 12.350. With 1234 the whole part is longer than three digits and the number turns to
    // exponent form, 1.23E+3.
    const Case cases[] = {
        {"coefficient 1", [](CalibrationProtocolInput& in) { in.amplitudeCoef[0] = 1.0; }, 1, 1, "1.00000"},
        {"time factor", [](CalibrationProtocolInput& in) { in.timeFactor = 0.99995; }, 3, 1, "0.99995"},
        {"test voltage", [](CalibrationProtocolInput& in) { in.testAmplitude[0] = 123.456; }, 1, 4,
         "123.00" + Nbsp + "В"},
        {"test current", [](CalibrationProtocolInput& in) { in.testAmplitude[1] = 12.3456; }, 2, 4,
         "12.350" + Nbsp + "А"},
        {"test frequency", [](CalibrationProtocolInput& in) { in.testFrequency = 50.0; }, 3, 4,
         "50.00" + Nbsp + "Гц"},
        {"zero offset U", [](CalibrationProtocolInput& in) { in.zeroOffset[0] = -1.5; }, 1, 3,
         "-1.50" + Nbsp + "В"},
        {"zero offset I", [](CalibrationProtocolInput& in) { in.zeroOffset[1] = 0.25; }, 2, 3,
         "0.250" + Nbsp + "А"},
        {"phase rounds to 3 digits", [](CalibrationProtocolInput& in) { in.phaseCorrection[1] = -4.996; }, 2, 2,
         "-5.00"},
        {"voltage past 3 digits", [](CalibrationProtocolInput& in) { in.testAmplitude[0] = 1234.0; }, 1, 4,
         "1.23E+3" + Nbsp + "В"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sample for every case, so that one case's value does not reach the next.
        CalibrationProtocolInput in = sampleInput();
        c.set(in);
        const QList<Table> got = tables(protocol(in));
        ASSERT_FALSE(got.isEmpty());
        // value() yields an empty result for a missing row or column, so a table of the wrong
        // shape fails the comparison instead of indexing out of range.
        EXPECT_EQ(got[0].value(c.row).value(c.column), c.text);
    }
}

TEST_F(CalibrationProtocolTest, CalibrationTableBytes)
{
    CalibrationProtocolInput in = sampleInput();
    in.testAmplitude[0] = 123.456;
    const QByteArray rtf = protocol(in);
    // Four rows on the same five edges, only the heading bold.
    EXPECT_EQ(rtf.count(CalibrationRow), 4);
    EXPECT_TRUE(rtf.contains("\\sa300\\par\\sa0\\li0{" + CalibrationRow + "\\b\n\\cell\n"));
    EXPECT_TRUE(rtf.contains(CalibrationRow + "\\b\nU\\b0\\cell\n0.99873\\cell\n0.25\\cell\n"
                             "-1.50\\~\\u1042\\'c2\\cell\n123.00\\~\\u1042\\'c2\\cell\n\\row"));
    // The f row writes the two empty cells all the same.
    EXPECT_TRUE(rtf.contains(CalibrationRow + "\\b\nf\\b0\\cell\n0.99995\\cell\n\\cell\n\\cell\n"
                             "50.00\\~\\u1043\\'c3\\u1094\\'f6\\cell\n\\row}\\pard\\sa300\\par\\sa0\\li0{"));
}

// The grid as displayed: its cell texts, its widths summed into edges at
// 15 twips a pixel, the heading row bold and no other.
TEST_F(CalibrationProtocolTest, DelayTableFollowsTheGrid)
{
    CalibrationProtocolInput in = sampleInput();
    // Running sums times 15: 41 gives 615, 82 gives 1230 and 124 gives 1860.
    in.delayColumnWidths = {41, 41, 42};
    const QByteArray rtf = protocol(in);
    const QByteArray definition = rowDefinition({615, 1230, 1860});
    EXPECT_EQ(rtf.count(definition), 5);
    // Only the first row's definition directly follows the brace that opens the table's group, so
    // this finds the start of the table.
    const qsizetype start = rtf.indexOf("{" + definition);
    ASSERT_GT(start, 0);
    // The 6 is the length of "}\pard", which keeps the closing brace and that word in the slice.
    const QByteArray table = rtf.mid(start, rtf.indexOf("}\\pard", start) + 6 - start);
    // The newline in the pattern keeps \b0 out of the count.
    EXPECT_EQ(table.count("\\b\n"), 1);
    EXPECT_TRUE(table.endsWith("4\\cell\n0,0\\cell\n12,3\\cell\n\\row}\\pard"));
    EXPECT_TRUE(rtf.endsWith(table + "\\sa300\\sb300\\ri300\\qr\n\\b\n" + RtfFrame::cellText("Время проверки:")
                             + "\\b0\\~" + RtfFrame::cellText(RtfFrame::dateTimeText(in.when))
                             + "\\par\\sa0\\sb0}"));

    QTextDocument document;
    read(rtf, document);
    const QList<Table> got = tables(rtf);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[1], Table(in.delayGrid));
    // The heading's cells bold, the outputs' cells not.
    QTextTable* delays = nullptr;
    // The calibration table has five columns, so the first table with three is the delay table.
    for (QTextBlock block = document.begin(); block.isValid() && !delays; block = block.next())
        if (QTextTable* t = QTextCursor(block).currentTable(); t && t->columns() == 3)
            delays = t;
    ASSERT_NE(delays, nullptr);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(delays->cellAt(0, c).firstCursorPosition().charFormat().fontWeight(), QFont::Bold);
        EXPECT_NE(delays->cellAt(1, c).firstCursorPosition().charFormat().fontWeight(), QFont::Bold);
    }
}

// No company entry and no default tab width; the page setup's margins in
// twips and the landscape flag when the printer is set so.
TEST_F(CalibrationProtocolTest, InfoBlockAndPage)
{
    CalibrationProtocolInput in = sampleInput();
    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape);
        in.page.landscape = landscape;
        const QByteArray rtf = protocol(in);
        EXPECT_FALSE(rtf.contains("\\company"));
        EXPECT_FALSE(rtf.contains("\\deftab"));
        // One unbroken match fixes the order as well: author, end of the info group, four margins,
        // then the landscape flag if set, then the font size.
        EXPECT_TRUE(rtf.contains("{\\author\n" + RtfFrame::cellText(in.executor) + "}}\\margl1133\n\\margr850\n"
                                 "\\margt850\n\\margb1133\n"
                                 + (landscape ? "\\lndscpsxn\\fs24" : "\\fs24")));
        EXPECT_EQ(readRtfPageSetup(rtf).landscape, landscape);
        EXPECT_EQ(readRtfPageSetup(rtf).marginLeft, 1133);
    }
}

TEST_F(CalibrationProtocolTest, EmptyExecutorLeavesTheAuthorAndTheLineEmpty)
{
    CalibrationProtocolInput in = sampleInput();
    in.executor.clear();
    const QByteArray rtf = protocol(in);
    // The author group is still written, holding only the newline that ends its control word.
    EXPECT_TRUE(rtf.contains("{\\author\n}}\\margl"));
    EXPECT_TRUE(rtf.contains("\\fs16\\li300\\ql\\b\n" + RtfFrame::cellText(in.executorLabel)
                             + ":\\b0\\tab\n\\sa300\\par\\sa0\\li0{"));
    QTextDocument document;
    read(rtf, document);
    EXPECT_TRUE(plainText(document).contains(QStringLiteral("Исполнитель:\t\n")));
}

// Braces, backslashes and control words typed by the user or given by a
// language file neither end a group nor format anything: the document reads
// back whole with every text as typed.
TEST_F(CalibrationProtocolTest, UserTextsStayText)
{
    CalibrationProtocolInput in = sampleInput();
    // Unescaped, this would close two groups and open a bold one.
    in.executor = QStringLiteral("}}{\\b И\\par");
    // The trailing backslash would otherwise join whatever the protocol writes after the caption.
    in.caption = QStringLiteral("Кал{ибр}овка\\");
    in.executorLabel = QStringLiteral("\\rtf1 {Кто");
    // A live \cell would end the cell early and push the rest of the row one column on.
    in.delayGrid[2][1] = QStringLiteral("{1,5}\\cell");
    CalibrationProtocolTexts texts;
    // This text heads the fourth column; taken as control words it would end the heading row and
    // close the table's group.
    texts.Offset0 = QStringLiteral("\\row}");
    const QByteArray rtf = calibrationProtocolRtf(in, SharedTexts(), texts);

    QTextDocument document;
    read(rtf, document);
    const QString text = plainText(document);
    EXPECT_TRUE(text.contains(QStringLiteral("Протокол\u00a0Kelvary:\u00a0Кал{ибр}овка\\\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\\rtf1 {Кто:\t}}{\\b И\\par\n")));
    const QList<Table> got = tables(rtf);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].size(), 4);
    EXPECT_EQ(got[0][0][3], QStringLiteral("\\row}"));
    EXPECT_EQ(got[1].size(), 5);
    EXPECT_EQ(got[1][2][1], QStringLiteral("{1,5}\\cell"));
    // Finding the closing line at the very end shows that no stray brace cut the document short.
    EXPECT_TRUE(text.endsWith(QStringLiteral("Время проверки:\u00a0") + RtfFrame::dateTimeText(in.when) + u'\n'));
}
