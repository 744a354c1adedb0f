// The digigrams protocol document for a fixed input: its bytes, the channel
// table, the supply line and the two picture markers.

#include "waveforms/DigigramProtocol.h"

#include "common/RtfFrame.h"
#include "common/RtfReader.h"
#include "relays/RelayGolden.h"

#include "support/LocaleGuard.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Fixed and in UTC, so the golden bytes depend on neither the clock nor the time zone of the
// computer.
const QDateTime When(QDate(2026, 12, 13), QTime(9, 30, 0), Qt::UTC);

// A phase-A voltage and a phase-A current chosen from a recording, a 24 V
// supply, Russian locale.
DigigramProtocolInput sampleInput()
{
    DigigramProtocolInput in;
    in.appTitle = QStringLiteral("Kelvary");
    in.caption = QStringLiteral("Цифрограммы");
    const char* labels[5] = {"Организация", "Станция / подстанция", "Присоединение", "Устройство", "Проверяющий"};
    // The quotes and braces are deliberate input: braces open and close groups in RTF, so the
    // station's name shows whether they are escaped.
    const char* values[5] = {"ООО \"Реле\"", "ПС 110 кВ {Южная}", "Ввод 1", "РН-53", "Иванов И. И."};
    for (int i = 0; i < 5; ++i) {
        in.headerLabels[i] = QString::fromUtf8(labels[i]);
        in.headerValues[i] = QString::fromUtf8(values[i]);
    }
    in.auxPresent = true;
    in.auxVoltage = 24;
    in.page.marginLeft = 1133;
    in.page.marginRight = 850;
    in.page.marginTop = 850;
    in.page.marginBottom = 1133;
    in.page.landscape = true;
    in.headings = {QStringLiteral("№"), QStringLiteral("Канал"), QStringLiteral("Фаза"),
                   QStringLiteral("Цепь / Компонент")};
    // Widths of the single columns, which the writer turns into running edges.
    in.columnWidths = {30, 120, 60, 110};
    in.channels[0] = {QStringLiteral("1"), QStringLiteral("UA"), QStringLiteral("A"), QStringLiteral("Ввод 1")};
    // The last cell is empty, so the table must still write a \cell for it to keep four cells in
    // the row.
    in.channels[1] = {QStringLiteral("4"), QStringLiteral("IA"), QStringLiteral("A"), QString()};
    // Ready-made RTF that also opens with "{\trowd", like the channel table. It comes after the
    // pictures, which is why a search from the start finds the channel table first.
    in.discreteTable = "{\\trowd\\trgaph50\\trqc\\cellx1000\n\\pard\\intbl\nDIn\\cell\n\\row}\\pard";
    in.when = When;
    return in;
}

void read(const QByteArray& rtf, QTextDocument& document)
{
    EXPECT_TRUE(readRtf(rtf, &document));
}

// The channel table: from its "{" to its "}\pard LF".
QByteArray channelTable(const QByteArray& rtf)
{
    // The 7 is the length of the closing "}\pard" with its line feed, so the slice includes the
    // terminator and the tests can check how the table ends.
    const qsizetype start = rtf.indexOf("{\\trowd");
    return rtf.mid(start, rtf.indexOf("}\\pard\n", start) + 7 - start);
}

class DigigramProtocolTest : public ::testing::Test {
protected:
    // A fixture member, so the Russian locale is in force before the test body builds its document
    // and until the body is done.
    LocaleGuard locale{QLocale(QLocale::Russian, QLocale::Russia)};
};

} // namespace

TEST_F(DigigramProtocolTest, DocumentMatchesGoldenFile)
{
    expectGolden(digigramProtocolRtf(sampleInput()), "digigram-protocol.golden.rtf");
}

// RTF gives each cell by its right edge, so the widths are summed before scaling: 30*18 = 540,
// (30+120)*18 = 2700, 210*18 = 3780 and 320*18 = 5760.
TEST_F(DigigramProtocolTest, TableEdgesAreTheGridWidthsSummedTimes18)
{
    const QByteArray table = channelTable(digigramProtocolRtf(sampleInput()));
    const QByteArray definition = "\\trowd\\trgaph50\\trqc"
                                  "\\clbrdrt\\brdrw10\\brdrs\\clbrdrl\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
                                  "\\clbrdrr\\brdrw10\\brdrs\\cellx540\n"
                                  "\\clbrdrt\\brdrw10\\brdrs\\clbrdrl\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
                                  "\\clbrdrr\\brdrw10\\brdrs\\cellx2700\n"
                                  "\\clbrdrt\\brdrw10\\brdrs\\clbrdrl\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
                                  "\\clbrdrr\\brdrw10\\brdrs\\cellx3780\n"
                                  "\\clbrdrt\\brdrw10\\brdrs\\clbrdrl\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
                                  "\\clbrdrr\\brdrw10\\brdrs\\cellx5760\n"
                                  "\\pard\\intbl\n";
    // One definition for the headings and one for each of the two channels, since every row
    // repeats the cell edges in full.
    EXPECT_EQ(table.count(definition), 3);
    // Each heading bold on its own, then the voltage's and the current's row.
    EXPECT_TRUE(table.contains(definition + "\\b\n\\u8470\\'b9\\b0\n\\cell\n\\b\n\\u1050\\'ca"));
    // The next definition follows \row with no line feed between them, so the strings are joined
    // directly.
    EXPECT_TRUE(table.contains("\\b0\n\\cell\n\\row" + definition + "1\\cell\nUA\\cell\nA\\cell\n"));
    EXPECT_TRUE(table.endsWith(definition + "4\\cell\nIA\\cell\nA\\cell\n\\cell\n\\row}\\pard\n"));
}

// An output without a channel has an empty list, not a list of four empty texts. Its row must
// still appear with all four cells.
TEST_F(DigigramProtocolTest, NoChannelChosenGivesThreeRowsWithEmptyCells)
{
    DigigramProtocolInput in = sampleInput();
    in.channels[0].clear();
    in.channels[1].clear();
    // Other widths than the sample's, giving the edges 10*18 = 180, 30*18 = 540, 60*18 = 1080 and
    // 100*18 = 1800.
    in.columnWidths = {10, 20, 30, 40};
    const QByteArray table = channelTable(digigramProtocolRtf(in));
    // Counts row ends only: in \trowd the backslash is followed by "t", so it does not match.
    EXPECT_EQ(table.count("\\row"), 3);
    const QByteArray empty = "\\cellx180\n"
                             "\\clbrdrt\\brdrw10\\brdrs\\clbrdrl\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
                             "\\clbrdrr\\brdrw10\\brdrs\\cellx540\n"
                             "\\clbrdrt\\brdrw10\\brdrs\\clbrdrl\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
                             "\\clbrdrr\\brdrw10\\brdrs\\cellx1080\n"
                             "\\clbrdrt\\brdrw10\\brdrs\\clbrdrl\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
                             "\\clbrdrr\\brdrw10\\brdrs\\cellx1800\n"
                             "\\pard\\intbl\n\\cell\n\\cell\n\\cell\n\\cell\n\\row";
    // Two and not three, because the heading row has text in its cells.
    EXPECT_EQ(table.count(empty), 2);
}

TEST_F(DigigramProtocolTest, SupplyIsTheSixthHeaderLineOnlyWhenInUse)
{
    const QByteArray tester = "\\line\\b\n\\u1055\\'cf\\u1088\\'f0\\u1086\\'ee\\u1074\\'e2\\u1077\\'e5\\u1088\\'f0"
                              "\\u1103\\'ff\\u1102\\'fe\\u1097\\'f9\\u1080\\'e8\\u1081\\'e9:\\b0\\tab\n";
    struct Case {
        bool present;
        int volts;
        bool line;
    };
    // A supply that is present but set to 0 V is left out, and so is one of 24 V that is not
    // present: the line needs both.
    for (const Case c : {Case{true, 24, true}, Case{true, 0, false}, Case{false, 24, false}}) {
        SCOPED_TRACE(c.volts);
        DigigramProtocolInput in = sampleInput();
        in.auxPresent = c.present;
        in.auxVoltage = c.volts;
        const QByteArray rtf = digigramProtocolRtf(in);
        const qsizetype header = rtf.indexOf(tester);
        ASSERT_GE(header, 0);
        const QByteArray end = rtf.mid(header, rtf.indexOf("\\sa300\\par\\sa0\\li0", header) - header);
        // The tester's own line break counts as one, so the supply line makes it two.
        EXPECT_EQ(end.count("\\line"), c.line ? 2 : 1);
        EXPECT_EQ(end.endsWith(":\\b0\\tab\n24\\~\\u1042\\'c2"), c.line);

        QTextDocument document;
        read(rtf, document);
        // The line within the header's paragraph (a line break, not a new
        // paragraph), the voltage and its unit kept together.
        const QString text = document.toRawText();
        // The raw text is needed: toPlainText would turn the U+2028 line break into a line feed
        // and the non-breaking space into a plain one, hiding both things checked here.
        EXPECT_EQ(text.contains(QStringLiteral("И. И.\u2028Оперативное питание:\t24\u00a0В")), c.line);
    }
}

TEST_F(DigigramProtocolTest, BothMarkersStandInParagraphsOfTheirOwnAfterTheTable)
{
    DigigramProtocolInput in = sampleInput();
    // Markers typed by the user stay text.
    in.headerValues[1] = QStringLiteral("#Pic1");
    in.channels[1][1] = QStringLiteral("#Pic2");
    const QByteArray rtf = digigramProtocolRtf(in);
    // The discrete inputs' table opens right after the pictures' paragraphs, hence the closing
    // brace character of this pattern.
    EXPECT_TRUE(rtf.contains("\\row}\\pard\n\\sa300\\par\\sa0\\li0\\qc#Pic1\\par#Pic2\\sa300\\par\\sa0\\li0{"));

    QTextDocument document;
    read(rtf, document);
    // The same text also stands in the header and in a table cell, both earlier in the document,
    // so the search must pass over them to the marker alone in its paragraph.
    const int pic1 = RtfFrame::pictureMarkerPosition(document, DigigramPictureMarkers[0]);
    const int pic2 = RtfFrame::pictureMarkerPosition(document, DigigramPictureMarkers[1]);
    ASSERT_GE(pic1, 0);
    const QTextBlock first = document.findBlock(pic1);
    // The second marker starts the very next paragraph, with no empty one between the pictures.
    EXPECT_EQ(first.next().position(), pic2);
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Two markers and the two texts typed by the user: none was dropped or altered.
    EXPECT_EQ(document.toPlainText().count(QStringLiteral("#Pic")), 4);
}
