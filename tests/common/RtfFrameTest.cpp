/*
 * Checks the RTF that RtfFrame writes in two ways: small frames are compared byte for byte, and a
 * whole document is read back with readRtf and judged by its paragraphs. A frame gathers its
 * output call by call, so the bytes follow the order of the calls; document() makes them in the
 * order of a report, from documentStart to dateLine. Numbers depend on the default locale and
 * dates on the texts given to setDateTexts. Both outlive a single frame, so a change to them has
 * to be undone.
 */
#include "common/RtfFrame.h"

#include "common/DateTexts.h"
#include "common/RtfReader.h"

#include "support/ForeignRtfReaders.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// The tests expect these clock digits unchanged, whatever time zone the machine is in.
const QDateTime When(QDate(2026, 12, 12), QTime(10, 15, 0), Qt::UTC);

// The default locale is shared by the whole process. Russian gives the decimal comma the tests
// expect ("57,74"); going back to C afterwards keeps it from reaching tests that run later.
class RtfFrameTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// A whole document with the given header and table cells, as a module
// writes it.
QByteArray document(const QList<RtfFrame::HeaderLine>& header, const QList<QByteArray>& cells,
                    const QString& company = QStringLiteral("ООО"))
{
    // No call here closes the document: bytes() is taken right after dateLine, and readRtf refuses
    // a document whose outermost group is still open, so that group has to be closed by then.
    RtfFrame frame;
    frame.documentStart();
    frame.infoBlock(QStringLiteral("Протокол Kelvary"), QStringLiteral("Ручное управление"), QStringLiteral("Иванов"),
                    &company);
    frame.defaultTab();
    frame.margins(RtfPageSetup{});
    frame.title(QStringLiteral("Протокол"), QStringLiteral("Kelvary"), QStringLiteral("Ручное управление"));
    frame.headerLines(header);
    frame.endOfHeader();
    frame.tableStart();
    // Right edges, not widths, in twips: two cells give 1000 and 2000. The loop makes one edge for
    // each cell.
    QList<int> edges;
    for (int i = 0; i < cells.size(); ++i)
        edges.append(1000 * (i + 1));
    frame.row(edges, cells);
    // The tail brings a closing brace of its own, so the braces balance only if a group is still
    // open at this point.
    frame.tableEnd("}\\pard\\par");
    frame.pictureMarker();
    frame.dateLine(QStringLiteral("Время проверки:"), When);
    return frame.bytes();
}

// One string per block in document order. A table cell is a block too, so its text is an entry of
// its own, while a \line stays inside its paragraph as U+2028. The check is an EXPECT because
// ASSERT macros cannot be used in a function that returns a value.
QStringList paragraphs(const QByteArray& rtf)
{
    QTextDocument read;
    EXPECT_TRUE(readRtf(rtf, &read));
    QStringList out;
    for (QTextBlock block = read.begin(); block.isValid(); block = block.next())
        out.append(block.text());
    return out;
}

// An inch is 2540 hundredths of a millimetre or 1440 twips: 2000 gives 2000 * 1440 / 2540 =
// 1133.86, cut to 1133, and 100 gives 56.69, cut to 56. Rounding would give 1134 and 57.
TEST_F(RtfFrameTest, MarginsAreHundredthsOfAMillimetreInTwipsWithTheFractionDropped)
{
    const struct {
        int hundredths;
        int twips;
    } cases[] = {{2000, 1133}, {1500, 850}, {0, 0}, {2050, 1162}, {100, 56}, {2540, 1440}};
    for (const auto& c : cases)
        EXPECT_EQ(RtfFrame::marginTwips(c.hundredths), c.twips) << c.hundredths;

    // Left and bottom share one value, top and right the other, so the expected bytes also fix the
    // order in which the margins are written: left, right, top, bottom.
    RtfPageSetup page;
    page.marginLeft = RtfFrame::marginTwips(2000);
    page.marginTop = RtfFrame::marginTwips(1500);
    page.marginRight = RtfFrame::marginTwips(1500);
    page.marginBottom = RtfFrame::marginTwips(2000);
    RtfFrame frame;
    frame.margins(page);
    // A portrait page writes nothing here, which is why the bytes compared next end with the
    // bottom margin.
    frame.landscapeFlag(page);
    EXPECT_EQ(frame.bytes(), QByteArray("\\margl1133\n\\margr850\n\\margt850\n\\margb1133\n"));
    page.landscape = true;
    frame.landscapeFlag(page);
    EXPECT_TRUE(frame.bytes().endsWith("\\margb1133\n\\lndscpsxn"));
    // The frame's bytes are only a fragment, so they are wrapped in an \rtf1 group before the page
    // setup is read back.
    EXPECT_TRUE(readRtfPageSetup("{\\rtf1" + frame.bytes() + '}').landscape);
}

// The company comes as a pointer so that "none" differs from an empty name: nullptr drops the
// whole \company group. The line feed after each control word only ends it and is not part of the
// text, and a brace in the name is escaped.
TEST_F(RtfFrameTest, InfoBlockLeavesTheCompanyOutOnlyWhenAsked)
{
    const QString company = QStringLiteral("A}B");
    RtfFrame with;
    with.infoBlock(QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("W"), &company);
    EXPECT_EQ(with.bytes(), QByteArray("{\\info{\\title\nT}{\\subject\nS}{\\author\nW}{\\company\nA\\}B}}"));
    RtfFrame without;
    without.infoBlock(QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("W"), nullptr);
    EXPECT_EQ(without.bytes(), QByteArray("{\\info{\\title\nT}{\\subject\nS}{\\author\nW}}"));
}

// The spacing of 300 twips is put on just before \par and set back to 0 right after it; otherwise
// the paragraphs that follow would take it over.
TEST_F(RtfFrameTest, TitleCarriesTheSubtitleOnlyWhenGiven)
{
    RtfFrame plain;
    plain.title(QStringLiteral("P"), QStringLiteral("K"), QStringLiteral("C"));
    EXPECT_EQ(plain.bytes(), QByteArray("\\fs24\\qc\\b\nP\\~K:\\~C\\b0\\sb300\\sa300\\par\\sb0\\sa0"));
    RtfFrame ramp;
    ramp.title(QStringLiteral("P"), QStringLiteral("K"), QStringLiteral("C"), QStringLiteral("R"));
    EXPECT_EQ(ramp.bytes(), QByteArray("\\fs24\\qc\\b\nP\\~K:\\~C:\\~R\\b0\\sb300\\sa300\\par\\sb0\\sa0"));
}

TEST_F(RtfFrameTest, AuxiliarySupplyLineOnlyWithAPresentSupplyAboveZero)
{
    const struct {
        bool present;
        int volts;
        QByteArray expected;
    } cases[] = {
        {false, 24, ""},
        {true, 0, ""},
        {true, 24, "\\sa300\\par\\sa0\\b\nAux:\\b0\\tab\n24\\~\\u1042\\'c2"},
        {true, 220, "\\sa300\\par\\sa0\\b\nAux:\\b0\\tab\n220\\~\\u1042\\'c2"},
    };
    for (const auto& c : cases) {
        RtfFrame frame;
        frame.auxSupplyLine(c.present, c.volts, QStringLiteral("Aux"), QStringLiteral("В"));
        EXPECT_EQ(frame.bytes(), c.expected) << c.present << ' ' << c.volts;
    }
}

TEST_F(RtfFrameTest, RowsAreBorderedAndHeadingRowsBold)
{
    RtfFrame frame;
    // Edges 750 and 1750 make the second cell 1000 twips wide. The empty first cell still gets its
    // \cell, so the cells stay in step with the edges.
    frame.row({750, 1750}, {QByteArray(), RtfFrame::boldRun(QStringLiteral("U"))}, true);
    const QByteArray border =
        "\\clbrdrt\\brdrw10\\brdrs\\clbrdrl\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs";
    EXPECT_EQ(frame.bytes(), "\\trowd\\trgaph50\\trqc" + border + "\\cellx750\n" + border
                                 + "\\cellx1750\n\\pard\\intbl\n\\b\n\\cell\n\\b\nU\\b0\\cell\n\\b0\n\\row");
    // A group needs no \b0, since bold ends with its closing brace.
    EXPECT_EQ(RtfFrame::boldGroup(QStringLiteral("{x}")), QByteArray("{\\b\n\\{x\\}}"));
}

// Numbers take the user's decimal separator; the date is written in the
// interface's language whatever the system's locale, never with the
// locale's month names ("12 Dec 2026" in the C locale).
TEST_F(RtfFrameTest, NumbersFollowTheUsersLocaleAndTheDateTheInterfacesLanguage)
{
    const QLocale::Language locales[] = {QLocale::Russian, QLocale::English, QLocale::C};
    for (const QLocale::Language locale : locales) {
        SCOPED_TRACE(QLocale::languageToString(locale).toStdString());
        QLocale::setDefault(QLocale(locale));
        // With two decimals 49.9999996 rounds up to 50, so the carry into the whole part is
        // covered along with the separator.
        EXPECT_EQ(RtfFrame::cellNumber(49.9999996, 6, 2),
                  QByteArray(locale == QLocale::Russian ? "50,00" : "50.00"));
        EXPECT_EQ(RtfFrame::dateTimeText(When), QStringLiteral("12.12.2026 10:15:00"));
        DateTexts english;
        english.DateFormat = QStringLiteral("dd/MM/yyyy");
        setDateTexts(english);
        EXPECT_EQ(RtfFrame::dateTimeText(When), QStringLiteral("12/12/2026 10:15:00"));
        // The date texts stay set until changed. Without this the next round would still use
        // dd/MM/yyyy and fail its first date check.
        setDateTexts(DateTexts{});
    }
}

TEST_F(RtfFrameTest, DocumentReadsBackWithItsTextsAndClosesItsGroups)
{
    const QByteArray rtf = document({{QStringLiteral("Организация"), QStringLiteral("ООО Реле")},
                                     {QStringLiteral("Устройство"), QStringLiteral("РТ-40")}},
                                    {RtfFrame::boldRun(QStringLiteral("U, В")), RtfFrame::cellNumber(57.7351, 5, 2)});
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251\\uc1\\deff0{\\fonttbl{\\f0\\fnil Tahoma;}}{\\info"));
    // A plain count works only because none of these texts has a brace in it: an escaped one would
    // be counted as well.
    EXPECT_EQ(rtf.count('{'), rtf.count('}'));
    const QStringList text = paragraphs(rtf);
    EXPECT_TRUE(text.contains(QStringLiteral("Протокол\u00a0Kelvary:\u00a0Ручное управление")));
    // The header lines are one paragraph: a tab parts label from value and a line break parts one
    // line from the next.
    EXPECT_TRUE(text.contains(QStringLiteral("Организация:\tООО Реле\u2028Устройство:\tРТ-40"))) << text.join('|').toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("U, В")));
    EXPECT_TRUE(text.contains(QStringLiteral("57,74")));
    EXPECT_TRUE(text.contains(QStringLiteral("#Pic")));
    EXPECT_TRUE(text.contains(QStringLiteral("Время проверки:\u00a012.12.2026 10:15:00")));
}

// pandoc and unrtf ignore the code page, an old reader knows no \uN: each
// reads the frame's Russian texts, a character outside the code page shows
// as '?' to the old reader.
TEST_F(RtfFrameTest, TextsReadRightWithoutTheCodePageAndWithoutUnicode)
{
    const QByteArray rtf = document({{QStringLiteral("Организация"), QStringLiteral("ООО «Реле» Ω")}},
                                    {RtfFrame::boldRun(QStringLiteral("U, В")), RtfFrame::cellText(QStringLiteral("ф, °"))});
    const QStringList expected = paragraphs(rtf);
    // These two make sure the reference itself is right, so that the comparisons below cannot pass
    // on lists that are wrong in the same way.
    ASSERT_TRUE(expected.contains(QStringLiteral("Организация:\tООО «Реле» Ω")));
    ASSERT_TRUE(expected.contains(QStringLiteral("ф, °")));
    EXPECT_EQ(paragraphs(withoutCodePage(rtf)), expected);
    // Of all the characters used only the omega (U+03A9) lies outside windows-1251; the quotes and
    // the degree sign have a byte there and must come through. Joining the paragraphs lets one
    // replace serve the whole list.
    EXPECT_EQ(paragraphs(withoutUnicode(rtf)).join('|'), expected.join('|').replace(QChar(0x3A9), QLatin1Char('?')));
}

// Braces, backslashes and the marker word typed by the user stay text; the
// marker search finds the program's paragraph, not a cell or a header value
// that holds the same word. A paragraph separator or the editor's frame
// marks typed around the word make no paragraph of their own.
TEST_F(RtfFrameTest, UserTextNeverBreaksTheDocumentNorBecomesTheMarker)
{
    // Each value tries another way out of its place: braces and control words, the bare marker
    // word as label, value and cell, and the word between paragraph separators or frame marks.
    // Even the company is made of braces.
    const QByteArray rtf =
        document({{QStringLiteral("#Pic"), QStringLiteral("{\\b x}")},
                  {QStringLiteral("B"), QStringLiteral("#Pic")},
                  {QStringLiteral("Организация"), QStringLiteral("ООО\u2029#Pic\u2029Реле")},
                  {QStringLiteral("Станция"), QStringLiteral("\uFDD0#Pic\uFDD1")},
                  {QStringLiteral("Устройство"), QStringLiteral("\u2029#Pic\u2029")}},
                 {RtfFrame::cellText(QStringLiteral("#Pic")), RtfFrame::cellText(QStringLiteral("a\\b}"))},
                 QStringLiteral("}}{"));
    QTextDocument read;
    ASSERT_TRUE(readRtf(rtf, &read));
    const QStringList text = paragraphs(rtf);
    // The whole header has to stay one paragraph: U+2029 typed by the user comes back as the line
    // break U+2028, and the frame marks U+FDD0 and U+FDD1 vanish.
    EXPECT_TRUE(text.contains(QStringLiteral("#Pic:\t{\\b x}\u2028B:\t#Pic\u2028Организация:\tООО\u2028#Pic\u2028Реле"
                                             "\u2028Станция:\t#Pic\u2028Устройство:\t\u2028#Pic\u2028")))
        << text.join('|').toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("a\\b}")));
    EXPECT_EQ(text.count(QStringLiteral("#Pic")), 2);  // the cell and the marker

    const int at = RtfFrame::pictureMarkerPosition(read, QStringLiteral("#Pic"));
    ASSERT_GE(at, 0);
    const QTextBlock marker = read.findBlock(at);
    EXPECT_EQ(marker.text(), QStringLiteral("#Pic"));
    // Tells the marker from the cell with the same text: in the document the date line comes two
    // blocks after the marker, not after the cell.
    EXPECT_EQ(marker.next().next().text(), QStringLiteral("Время проверки:\u00a012.12.2026 10:15:00"));
    // A word that no paragraph holds gives -1, and the paragraph "#Pic" does not count for the
    // longer word.
    EXPECT_EQ(RtfFrame::pictureMarkerPosition(read, QStringLiteral("#Pic1")), -1);

    // The same characters in RTF that another program wrote (\uN) read as
    // a line break and nothing: still no paragraph of their own.
    QTextDocument foreign;
    // 8233 is U+2029; -560 and -559 are 64976 and 64977, that is U+FDD0 and U+FDD1. The \par at
    // the end leaves the empty last paragraph expected below.
    ASSERT_TRUE(readRtf("{\\rtf1\\uc1 a\\u8233?#Pic\\u8233?b\\u-560?\\par x\\u-559?y\\par\\qc #Pic\\par}", &foreign));
    EXPECT_EQ(paragraphs(writeRtf(foreign)), (QStringList{"a\u2028#Pic\u2028b", "xy", "#Pic", ""}));
    const QTextBlock programs = foreign.findBlock(RtfFrame::pictureMarkerPosition(foreign, QStringLiteral("#Pic")));
    // The paragraph before it shows that the search passed over the "#Pic" between line breaks in
    // the first paragraph.
    EXPECT_EQ(programs.previous().text(), QStringLiteral("xy"));
}

} // namespace
