// The complex-mode protocol document for a fixed input: its bytes, the
// modes table (type names, stop marks, cell edges) and the two picture
// markers.

#include "waveforms/ComplexProtocol.h"

#include "common/RtfFrame.h"
#include "common/RtfReader.h"
#include "relays/RelayGolden.h"

#include "support/LocaleGuard.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// The tests check what complexProtocolRtf makes of a fixed input in two ways: on the raw bytes,
// which pins control words and cell edges, and after readRtf has loaded them into a QTextDocument,
// which shows the text a reader gets. They start from sampleInput() and change just the fields
// under test. tableRtf() and modesTable() cut out the modes table in the two forms, and both take
// the first table, so they rely on it coming before the discrete one. The moment below is
// constant, so the golden bytes do not depend on the clock.
const QDateTime When(QDate(2026, 12, 13), QTime(9, 30, 0), Qt::UTC);

// The stops go in from DIn1 on, and inputs the list leaves out keep the row's default. The list
// must not be longer than row.stops, since the loop has no bound of its own.
ComplexProtocolInput::Row regime(const char* number, const char* name, const char* time, uint8_t type,
                                 std::initializer_list<bool> stops)
{
    ComplexProtocolInput::Row row;
    row.number = QString::fromUtf8(number);
    row.name = QString::fromUtf8(name);
    row.time = QString::fromUtf8(time);
    row.hasRegime = true;
    row.type = type;
    int i = 0;
    for (const bool stop : stops)
        row.stops[i++] = stop;
    return row;
}

// Three regimes (AC stopping on DIn2, an AC ramp, a sampled one), a 24 V
// supply, Russian locale.
ComplexProtocolInput sampleInput()
{
    ComplexProtocolInput in;
    in.appTitle = QStringLiteral("Kelvary");
    in.caption = QStringLiteral("Составной режим");
    const char* labels[5] = {"Организация", "Станция / подстанция", "Присоединение", "Устройство", "Проверяющий"};
    // The quotes and braces are deliberate: braces delimit groups in RTF, so unescaped ones would
    // break the document.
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
    in.headings = {QStringLiteral("№"),   QStringLiteral("Имя"),  QStringLiteral("Тип"),  QStringLiteral("Время"),
                   QStringLiteral("DIn1"), QStringLiteral("DIn2"), QStringLiteral("DIn3"), QStringLiteral("DIn4")};
    // Pixels, one width per heading; the cell edges the tests expect are computed from these.
    in.columnWidths = {24, 150, 60, 70, 36, 36, 36, 36};
    in.rows = {regime("1", "Пуск", "0,5000", 0x55, {false, true, false, false}),
               regime("2", "Нарастание", "1,2500", 0xA3, {false, false, false, false}),
               regime("3", "КЗ {запись}", "0,1000", 0xAA, {true, true, true, true})};
    // A ready RTF fragment that opens with the same "{\trowd" as the modes table, so a search that
    // did not stop at the first table would pick up this one too.
    in.discreteTable = "{\\trowd\\trgaph50\\trqc\\cellx1000\n\\pard\\intbl\nDIn\\cell\n\\row}\\pard";
    in.when = When;
    return in;
}

void read(const QByteArray& rtf, QTextDocument& document)
{
    // A failed read is recorded without ending the test, so the caller goes on with whatever the
    // document holds.
    EXPECT_TRUE(readRtf(rtf, &document));
}

// The modes table (the document's first) as read back, row by row.
QList<QStringList> modesTable(const QByteArray& rtf)
{
    QTextDocument document;
    read(rtf, document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // currentTable() is null for a block outside a table, so the header paragraphs are passed
        // over.
        const QTextTable* table = QTextCursor(block).currentTable();
        if (!table)
            continue;
        QList<QStringList> rows;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor cursor = cell.firstCursorPosition();
                // Selecting from the first to the last position of the cell gives its text without
                // the cell boundary.
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cells.append(cursor.selectedText());
            }
            rows.append(cells);
        }
        return rows;
    }
    // With no table the result is empty, and the callers' size assertions fail before a row is
    // indexed.
    return {};
}

// The modes table's RTF: from its "{" to its "}\pard LF".
QByteArray tableRtf(const QByteArray& rtf)
{
    const qsizetype start = rtf.indexOf("{\\trowd");
    // The 7 is the length of the end mark "}\pard LF", which is kept so that tests can check how
    // the table closes.
    return rtf.mid(start, rtf.indexOf("}\\pard\n", start) + 7 - start);
}

QByteArray edgeDefinition(std::initializer_list<int> edges)
{
    QByteArray out = "\\trowd\\trgaph50\\trqc";
    // In RTF the border words apply to the \cellx that follows them, and \cellx gives the cell's
    // right edge measured from the row's start, not its width.
    for (const int edge : edges)
        out += "\\clbrdrt\\brdrw10\\brdrs\\clbrdrl\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
               "\\clbrdrr\\brdrw10\\brdrs\\cellx"
               + QByteArray::number(edge) + '\n';
    return out + "\\pard\\intbl\n";
}

class ComplexProtocolTest : public ::testing::Test {
protected:
    // As a fixture member the guard is in place before the test body starts and lasts until it has
    // ended.
    LocaleGuard locale{QLocale(QLocale::Russian, QLocale::Russia)};
};

} // namespace

TEST_F(ComplexProtocolTest, DocumentMatchesGoldenFile)
{
    expectGolden(complexProtocolRtf(sampleInput()), "complex-protocol.golden.rtf");
}

TEST_F(ComplexProtocolTest, RegimesReadBackWithTheirTypesAndStops)
{
    const QString dash = QStringLiteral("\u2014");
    const QList<QStringList> table = modesTable(complexProtocolRtf(sampleInput()));
    // The heading row and three regimes; an assertion, because the rows are indexed next.
    ASSERT_EQ(table.size(), 4);
    EXPECT_EQ(table[0], QStringList({"№", "Имя", "Тип", "Время", "DIn1", "DIn2", "DIn3", "DIn4"}));
    EXPECT_EQ(table[1], QStringList({"1", "Пуск", "AC", "0,5000", dash, "+", dash, dash}));
    EXPECT_EQ(table[2], QStringList({"2", "Нарастание", "∆AC", "1,2500", dash, dash, dash, dash}));
    EXPECT_EQ(table[3], QStringList({"3", "КЗ {запись}", "Ц/Г", "0,1000", "+", "+", "+", "+"}));
}

TEST_F(ComplexProtocolTest, TypeCellByRegimeType)
{
    struct Case {
        uint8_t type;
        QByteArray cell;
        QString readBack;
    };
    const Case cases[] = {
        {0x55, "AC", "AC"},
        {0x5A, "DC", "DC"},
        {0x33, "AC/DC", "AC/DC"},
        {0xA3, "\\u8710\\u0\nAC", "∆AC"},
        {0x3A, "\\u8710\\u0\nDC", "∆DC"},
        {0xAA, "\\u1062\\'d6/\\u1043\\'c3", "Ц/Г"},
        {0x00, "???", "???"},
        {0x5B, "???", "???"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ComplexProtocolInput in = sampleInput();
        in.rows = {regime("1", "R", "1,0000", c.type, {})};
        const QByteArray rtf = complexProtocolRtf(in);
        // The name and time on either side tie the match to the type column of this row.
        EXPECT_TRUE(tableRtf(rtf).contains("R\\cell\n" + c.cell + "\\cell\n1,0000\\cell\n"));
        const QList<QStringList> table = modesTable(rtf);
        ASSERT_EQ(table.size(), 2);
        // value(2) gives an empty string when the column is missing, so a short row fails the
        // comparison instead of indexing out of range.
        EXPECT_EQ(table[1].value(2), c.readBack);
    }
}

TEST_F(ComplexProtocolTest, HeaderRowIsBoldAndEveryRowSharesTheGridEdges)
{
    const QByteArray table = tableRtf(complexProtocolRtf(sampleInput()));
    // 15 twips per pixel, summed column by column.
    const QByteArray definition = edgeDefinition({360, 2610, 3510, 4560, 5100, 5640, 6180, 6720});
    EXPECT_EQ(table.count(definition), 4);
    EXPECT_TRUE(table.startsWith("{" + definition + "\\b\n\\u8470\\'b9\\cell\n"));
    // Bold must end before the heading's \row, or it would run on into the first regime.
    EXPECT_TRUE(table.contains("DIn4\\cell\n\\b0\n\\row" + definition + "1\\cell\n"));
    EXPECT_TRUE(table.contains("0,5000\\cell\n\\u8212\\'97\\cell\n+\\cell\n\\u8212\\'97\\cell\n"
                               "\\u8212\\'97\\cell\n\\row"));
    EXPECT_TRUE(table.endsWith("+\\cell\n+\\cell\n\\row}\\pard\n"));
    // "\b0" does not match here, so this counts only the places where bold is switched on.
    EXPECT_EQ(table.count("\\b\n"), 1);
}

TEST_F(ComplexProtocolTest, EmptyProgramGivesTheHeaderAndOneEmptyRow)
{
    ComplexProtocolInput in = sampleInput();
    // Uneven widths show that the edges follow the input: 10 px gives 150, 10 + 20 gives 450, and
    // the total of 110 gives 1650.
    in.columnWidths = {10, 20, 30, 40, 1, 2, 3, 4};
    const QByteArray definition = edgeDefinition({150, 450, 900, 1500, 1515, 1545, 1590, 1650});
    const QByteArray emptyRow = definition + QByteArray("\\cell\n").repeated(8) + "\\row";
    // The window's empty row, or no row at all: the table is the same.
    using Rows = std::vector<ComplexProtocolInput::Row>;
    for (const Rows& rows : {Rows(1), Rows()}) {
        in.rows = rows;
        const QByteArray rtf = complexProtocolRtf(in);
        const QByteArray table = tableRtf(rtf);
        // "\trowd" does not contain "\row", so only row ends are counted: the heading's and the
        // empty row's.
        EXPECT_EQ(table.count("\\row"), 2);
        EXPECT_TRUE(table.endsWith(emptyRow + "}\\pard\n"));
        const QList<QStringList> cells = modesTable(rtf);
        ASSERT_EQ(cells.size(), 2);
        // The stop cells are empty too, with no dash, unlike those of a regime that has no stops.
        EXPECT_EQ(cells[1], QStringList(8, QString()));
    }
}

TEST_F(ComplexProtocolTest, SupplyIsAParagraphOfItsOwnOnlyWhenInUse)
{
    struct Case {
        bool present;
        int volts;
        bool line;
    };
    // Either condition alone is not enough: a supply at 0 V and an absent one set to 24 V both
    // leave the line out.
    for (const Case c : {Case{true, 24, true}, Case{true, 0, false}, Case{false, 24, false}}) {
        SCOPED_TRACE(c.volts);
        ComplexProtocolInput in = sampleInput();
        in.auxPresent = c.present;
        in.auxVoltage = c.volts;
        const QByteArray rtf = complexProtocolRtf(in);
        EXPECT_EQ(rtf.contains("\\sa300\\par\\sa0\\b\n"), c.line);
        QTextDocument document;
        read(rtf, document);
        // toRawText() keeps U+2029 between paragraphs and the no-break space before the unit;
        // toPlainText() would turn them into a line feed and a plain space.
        EXPECT_EQ(document.toRawText().contains(QStringLiteral("\u2029Оперативное питание:\t24\u00a0В\u2029")),
                  c.line);
    }
}

TEST_F(ComplexProtocolTest, BothMarkersStandInParagraphsOfTheirOwnBeforeTheTable)
{
    ComplexProtocolInput in = sampleInput();
    // Markers typed by the user stay text.
    in.headerValues[1] = QStringLiteral("#Pic1");
    // This name stands inside the modes table, after the real markers, while the header value
    // above comes before them.
    in.rows[1].name = QStringLiteral("#Pic2");
    const QByteArray rtf = complexProtocolRtf(in);
    EXPECT_TRUE(rtf.contains("\\sa300\\par\\sa0\\li0\\qc#Pic1\\par#Pic2\\sa300\\par\\sa0\\li0{\\trowd"));
    EXPECT_TRUE(rtf.contains("\\row}\\pard\n\\sa300\\par\\sa0\\li0{\\trowd"));

    QTextDocument document;
    read(rtf, document);
    const int pic1 = RtfFrame::pictureMarkerPosition(document, ComplexPictureMarkers[0]);
    const int pic2 = RtfFrame::pictureMarkerPosition(document, ComplexPictureMarkers[1]);
    ASSERT_GE(pic1, 0);
    const QTextBlock first = document.findBlock(pic1);
    // The second marker starts the very next block, which also shows that neither position is that
    // of the user's text.
    EXPECT_EQ(first.next().position(), pic2);
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Two markers and the two typed by the user: none was dropped or altered.
    EXPECT_EQ(document.toPlainText().count(QStringLiteral("#Pic")), 4);
}
