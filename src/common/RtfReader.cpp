#include "common/RtfReader.h"

#include "common/CodePages.h"

#include <QBrush>
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <compare>
#include <vector>

namespace {

// Limits that keep damaged or hostile files from exhausting memory or time.
constexpr int kMaxDepth = 100;
constexpr qsizetype kMaxPictureBytes = 32 * 1024 * 1024;
constexpr int kMaxCells = 63;   // the RTF limit of cells in a row
constexpr int kMaxTwips = rtfMaxTwips;
constexpr double kTwipsPerPixel = 15.0;

// Code page 1252 (Western, \fcharset0) for 0x80..0x9F; above that Latin-1.
constexpr char16_t kCp1252Low[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decodeBytes(const QByteArray& bytes, int codePage)
{
    switch (codePage) {
    case 1251:
        return fromCp1251(bytes);
    case 866:
        return fromCp866(bytes);
    case 1252:
    case 0:
        break;
    default: {
        QStringDecoder decoder(QByteArray("windows-" + QByteArray::number(codePage)).constData());
        if (codePage >= 1250 && codePage <= 1258 && decoder.isValid())
            return decoder.decode(bytes);
        if (codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950) {
            const char* names[] = {"Shift_JIS", "GBK", "EUC-KR", "Big5"};
            const int i = codePage == 932 ? 0 : codePage == 936 ? 1 : codePage == 949 ? 2 : 3;
            QStringDecoder cjk(names[i]);
            if (cjk.isValid())
                return cjk.decode(bytes);
        }
        break;
    }
    }
    QString text;
    text.reserve(bytes.size());
    for (const char ch : bytes) {
        const uchar b = uchar(ch);
        text += (b >= 0x80 && b < 0xA0) ? QChar(kCp1252Low[b - 0x80]) : QChar(b);
    }
    return text;
}

int codePageOfCharset(int charset, int documentCodePage)
{
    switch (charset) {
    case 0: return 1252;
    case 1: return documentCodePage;
    case 2: return 1252;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 238: return 1250;
    case 255: return 866;
    default: return documentCodePage;
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

quint32 le32(const QByteArray& d, qsizetype at)
{
    if (at < 0 || at + 4 > d.size())
        return 0;
    return quint32(uchar(d[at])) | quint32(uchar(d[at + 1])) << 8 | quint32(uchar(d[at + 2])) << 16
           | quint32(uchar(d[at + 3])) << 24;
}

quint16 le16(const QByteArray& d, qsizetype at)
{
    if (at < 0 || at + 2 > d.size())
        return 0;
    return quint16(uchar(d[at]) | uchar(d[at + 1]) << 8);
}

void putLe32(QByteArray& d, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        d += char((v >> (8 * i)) & 0xFF);
}

// Decodes a picture only when its size, read from its header, is within
// maxPixels: a small file that claims a huge picture allocates nothing.
QImage decodeImage(const QByteArray& data, const char* format, qint64 maxPixels)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > 30000 || size.height() > 30000
        || qint64(size.width()) * size.height() > maxPixels)
        return {};
    const QImage image = reader.read();
    if (image.isNull() || qint64(image.width()) * image.height() > maxPixels)
        return {};
    return image;
}

// A device-independent bitmap (BITMAPINFO + bits, no file header) decoded by
// giving it the BMP file header it lacks.
QImage imageFromDib(const QByteArray& dib, qint64 maxPixels)
{
    const quint32 headerSize = le32(dib, 0);
    if (headerSize < 12 || headerSize > quint32(dib.size()))
        return {};
    quint32 paletteBytes = 0;
    if (headerSize == 12) {
        const quint16 bits = le16(dib, 10);
        if (bits <= 8)
            paletteBytes = 3u << bits;
    } else {
        const quint16 bits = le16(dib, 14);
        const quint32 compression = le32(dib, 16);
        quint32 colours = le32(dib, 32);
        if (colours == 0 && bits <= 8)
            colours = 1u << bits;
        if (colours > 256)
            return {};
        paletteBytes = colours * 4;
        if (headerSize == 40 && (compression == 3 || compression == 6))
            paletteBytes += compression == 3 ? 12 : 16;
    }
    QByteArray bmp("BM");
    putLe32(bmp, quint32(14 + dib.size()));
    putLe32(bmp, 0);
    putLe32(bmp, 14 + headerSize + paletteBytes);
    bmp += dib;
    return decodeImage(bmp, "BMP", maxPixels);
}

// A Windows metafile as the rich edit control writes a pasted bitmap: a DIB
// drawn by one StretchDIBits (or DIBStretchBlt / DIBBitBlt) record.
QImage imageFromMetafile(const QByteArray& wmf, qint64 maxPixels)
{
    qsizetype at = 0;
    if (le32(wmf, 0) == 0x9AC6CDD7u)
        at = 22;   // placeable header
    const quint16 headerWords = le16(wmf, at + 2);
    if (headerWords < 9)
        return {};
    at += qsizetype(headerWords) * 2;
    while (at + 6 <= wmf.size()) {
        const quint32 words = le32(wmf, at);
        const quint16 function = le16(wmf, at + 4);
        if (words < 3 || quint64(words) * 2 > quint64(wmf.size() - at))
            return {};
        const qsizetype size = qsizetype(words) * 2;
        qsizetype dibAt = -1;
        if (function == 0x0F43)
            dibAt = 28;   // StretchDIBits
        else if (function == 0x0B41 && size > 26)
            dibAt = 26;   // DIBStretchBlt
        else if (function == 0x0940 && size > 22)
            dibAt = 22;   // DIBBitBlt
        if (dibAt > 0 && dibAt < size) {
            const QImage image = imageFromDib(wmf.mid(at + dibAt, size - dibAt), maxPixels);
            if (!image.isNull())
                return image;
        }
        if (function == 0)
            break;   // end of file record
        at += size;
    }
    return {};
}

enum class Dest { Text, Skip, FontTable, ColorTable, Picture, Info, Title };

struct CharState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int font = -1;
    int sizeHalfPoints = 24;
    int fg = 0;
    int bg = 0;
};

struct ParaState {
    int align = 0;   // 0 left, 1 centre, 2 right, 3 justify
    int left = 0, right = 0, first = 0, before = 0, after = 0;
    bool inTable = false;
    QList<QTextOption::Tab> tabs;   // \txN, in pixels
    QTextOption::TabType nextTabType = QTextOption::LeftTab;   // \tqr \tqc \tqdec before \tx
};

constexpr int kMaxTabs = 64;
constexpr qsizetype kMaxTitle = 4096;

// The UTF-16 unit of \uN (negative N counts from 65536); nothing sensible
// becomes the replacement character.
char16_t unicodeUnit(int param)
{
    int unit = param;
    if (unit < 0)
        unit += 65536;
    if (unit < 0 || unit > 0xFFFF || unit == 0)
        unit = 0xFFFD;
    return char16_t(unit);
}
// The tab stop distance RTF assumes when a document gives no \deftab.
constexpr int kDefaultTabTwips = 720;

struct Group {
    Dest dest = Dest::Text;
    CharState ch;
    ParaState para;
    int uc = 1;
};

struct Font {
    QString name;
    int codePage = 0;
};

enum class PicKind { None, Png, Jpeg, Dib, Wmf };

struct Picture {
    PicKind kind = PicKind::None;
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    QByteArray data;
    int pendingNibble = -1;
};

struct CellDef {
    int right = 0;
    int borderWidth[4] = {0, 0, 0, 0};   // top, left, bottom, right; 0 = none
};

// A column of a table by its right edge. Cells of one row that end at the
// same edge (an edge out of order or a cell of no width) each keep a column
// of their own, told apart by `nth`.
struct ColumnEdge {
    int right = 0;
    int nth = 0;
    auto operator<=>(const ColumnEdge&) const = default;
};

// The edges of a row's cells, in the row's order and never falling back.
std::vector<ColumnEdge> rowEdges(const std::vector<CellDef>& defs)
{
    std::vector<ColumnEdge> edges;
    for (const CellDef& d : defs) {
        const int right = edges.empty() ? d.right : std::max(edges.back().right, d.right);
        const int nth = !edges.empty() && edges.back().right == right ? edges.back().nth + 1 : 0;
        edges.push_back({right, nth});
    }
    return edges;
}

// The columns a cell lies over, first and last.
struct CellSpan {
    int first = 0;
    int last = 0;
};

class Parser {
public:
    Parser(const QByteArray& rtf, QTextDocument* document, const RtfLimits& limits)
        : in_(rtf), doc_(document), cursor_(document), limits_(limits), pixelsLeft_(limits.documentPixels)
    {
        cursor_.movePosition(QTextCursor::End);
    }

    bool run(QString* error, bool pageBreakBefore);

private:
    // Input
    bool atEnd() const { return pos_ >= in_.size(); }
    char peek() const { return in_[pos_]; }

    void controlWord();
    void controlSymbol(char c);
    // The word is compared with a hundred names: as a view, each comparison
    // looks at the lengths first (a QByteArray against a C string compares
    // the bytes of every name).
    void handleWord(QByteArrayView word, bool hasParam, int param);
    void literal(char c);
    void openGroup();
    void closeGroup();

    // Output
    void flushBytes();
    void flushText();
    void flushTitle();
    void appendChar(QChar c);
    void ensureContext();
    void endParagraph(bool pageBreak);
    void endCell();
    void endRow();
    void leaveTable();
    void startTable(int columns);
    void addColumnsOf(const std::vector<ColumnEdge>& edges);
    void setColumnWidths();
    std::vector<CellSpan> spansOf(const std::vector<ColumnEdge>& edges) const;
    void mergeRow(int row, const std::vector<CellSpan>& spans);
    int columnOfCell(int cell) const;
    void finishLastParagraph();
    void finishPicture(const Picture& picture);
    QTextCharFormat charFormat() const;
    QTextBlockFormat blockFormat() const;
    void setDefaultTab(int twips);
    int currentCodePage() const;

    const QByteArray& in_;
    qsizetype pos_ = 0;
    QTextDocument* doc_;
    QTextCursor cursor_;
    const RtfLimits limits_;
    qint64 pixelsLeft_;   // of all the pictures of this read
    // The default tab stops are the first document's when several are read
    // into one.
    bool firstDocument_ = doc_->isEmpty();

    std::vector<Group> stack_;
    Group g_;
    int skipDepth_ = 0;   // groups entered beyond the depth limit
    int ucSkip_ = 0;      // fallback characters still to skip after \uN
    bool skipStar_ = false;   // the group started with \*

    int documentCodePage_ = 1252;
    int defaultFont_ = 0;
    QList<int> fontIds_;
    QList<Font> fonts_;
    int fontBeingRead_ = -1;
    QByteArray fontName_;
    QList<QColor> colors_;   // index 0 is "auto" (invalid colour)
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSeen_ = false;

    QByteArray pendingBytes_;
    QString pendingText_;
    bool blockPageBreak_ = false;

    Picture picture_;
    QByteArray titleBytes_;   // not yet decoded
    QString titleText_;       // decoded, \uN included
    int pictureCount_ = 0;

    // Tables: the row being defined and the table being filled.
    std::vector<CellDef> cellDefs_;
    CellDef pendingCell_;
    int borderSide_ = -1;   // 0..3 a cell side, 4 something else
    int rowAlign_ = 0;
    QTextTable* table_ = nullptr;
    int row_ = -1;
    int col_ = 0;   // the cell of the row being filled
    bool rowOpen_ = false;
    // The table's columns are the edges of all its rows together: the first
    // columns by their edges in order, then columns added for cells a row
    // has beyond its \cellx. Every row's edges are kept to merge its cells
    // again when a later row brings a column inside them.
    std::vector<ColumnEdge> columnEdges_;
    std::vector<std::vector<ColumnEdge>> tableRowEdges_;
    std::vector<CellSpan> rowSpans_;   // of the row being filled
};

int Parser::currentCodePage() const
{
    const int font = g_.ch.font >= 0 ? g_.ch.font : defaultFont_;
    const int i = fontIds_.indexOf(font);
    if (i >= 0 && fonts_[i].codePage > 0)
        return fonts_[i].codePage;
    return documentCodePage_;
}

QTextCharFormat Parser::charFormat() const
{
    QTextCharFormat f;
    f.setFontWeight(g_.ch.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(g_.ch.italic);
    f.setFontUnderline(g_.ch.underline);
    f.setFontPointSize(g_.ch.sizeHalfPoints / 2.0);
    const int font = g_.ch.font >= 0 ? g_.ch.font : defaultFont_;
    const int i = fontIds_.indexOf(font);
    if (i >= 0 && !fonts_[i].name.isEmpty())
        f.setFontFamilies(QStringList{fonts_[i].name});
    if (g_.ch.fg > 0 && g_.ch.fg < colors_.size() && colors_[g_.ch.fg].isValid())
        f.setForeground(colors_[g_.ch.fg]);
    if (g_.ch.bg > 0 && g_.ch.bg < colors_.size() && colors_[g_.ch.bg].isValid())
        f.setBackground(colors_[g_.ch.bg]);
    return f;
}

QTextBlockFormat Parser::blockFormat() const
{
    QTextBlockFormat f;
    static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    f.setAlignment(aligns[g_.para.align]);
    f.setLeftMargin(g_.para.left / kTwipsPerPixel);
    f.setRightMargin(g_.para.right / kTwipsPerPixel);
    f.setTextIndent(g_.para.first / kTwipsPerPixel);
    f.setTopMargin(g_.para.before / kTwipsPerPixel);
    f.setBottomMargin(g_.para.after / kTwipsPerPixel);
    if (blockPageBreak_)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (!g_.para.tabs.isEmpty())
        f.setTabPositions(g_.para.tabs);
    return f;
}

void Parser::setDefaultTab(int twips)
{
    QTextOption option = doc_->defaultTextOption();
    option.setTabStopDistance(twips / kTwipsPerPixel);
    doc_->setDefaultTextOption(option);
}

void Parser::flushTitle()
{
    titleText_ += decodeBytes(titleBytes_, documentCodePage_);
    titleBytes_.clear();
}

void Parser::flushBytes()
{
    if (pendingBytes_.isEmpty())
        return;
    pendingText_ += decodeBytes(pendingBytes_, currentCodePage());
    pendingBytes_.clear();
}

void Parser::flushText()
{
    flushBytes();
    // Control characters (DEL too, and those that come as \uN) show nothing
    // and the writer leaves them out, so they are not kept: a run of them
    // would otherwise carry a character format that the next save loses. A
    // tab comes as \tab or a tab byte. A lone object replacement character
    // is no picture and is dropped for the same reason.
    // The document would start a paragraph at a paragraph separator and at
    // its frame marks (U+FDD0/U+FDD1), so text could make a paragraph that
    // the RTF never opened (a "#Pic" of its own before the program's
    // marker): the separator becomes a line break, the marks are dropped.
    pendingText_.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    pendingText_.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t') || u == 0x7F || u == QChar::ObjectReplacementCharacter || u == 0xFDD0
               || u == 0xFDD1;
    });
    if (pendingText_.isEmpty())
        return;
    const QString text = pendingText_;
    pendingText_.clear();
    ensureContext();
    cursor_.insertText(text, charFormat());
}

void Parser::appendChar(QChar c)
{
    flushBytes();
    pendingText_ += c;
}

// Puts the cursor where the next content belongs: into the next table cell
// when the paragraph is in a table, after the table when it is not.
void Parser::ensureContext()
{
    if (!g_.para.inTable) {
        leaveTable();
        return;
    }
    const std::vector<CellDef>& defs = cellDefs_;
    if (!table_) {
        startTable(std::max(1, int(defs.size())));
    } else if (!rowOpen_) {
        addColumnsOf(rowEdges(defs));
        // Qt builds the grid of a table again on the first look after rows
        // were added: rows added one at a time would cost the square of
        // their count. They come in batches that grow with the table
        // instead, and what is left over goes when the table is left.
        if (row_ + 1 >= table_->rows())
            table_->appendRows(std::max(1, table_->rows() / 2));
        ++row_;
        col_ = 0;
    }
    if (!rowOpen_) {
        rowOpen_ = true;
        const std::vector<ColumnEdge> edges = rowEdges(defs);
        tableRowEdges_.push_back(edges);
        rowSpans_ = spansOf(edges);
        mergeRow(row_, rowSpans_);
        for (size_t c = 0; c < defs.size() && c < rowSpans_.size(); ++c) {
            const QTextTableCell cell = table_->cellAt(row_, rowSpans_[c].first);
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            const CellDef& d = defs[c];
            if (d.borderWidth[0] > 0) {
                cf.setTopBorder(d.borderWidth[0] / kTwipsPerPixel);
                cf.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                cf.setTopBorderBrush(Qt::black);
            }
            if (d.borderWidth[1] > 0) {
                cf.setLeftBorder(d.borderWidth[1] / kTwipsPerPixel);
                cf.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                cf.setLeftBorderBrush(Qt::black);
            }
            if (d.borderWidth[2] > 0) {
                cf.setBottomBorder(d.borderWidth[2] / kTwipsPerPixel);
                cf.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                cf.setBottomBorderBrush(Qt::black);
            }
            if (d.borderWidth[3] > 0) {
                cf.setRightBorder(d.borderWidth[3] / kTwipsPerPixel);
                cf.setRightBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                cf.setRightBorderBrush(Qt::black);
            }
            table_->cellAt(row_, rowSpans_[c].first).setFormat(cf);
        }
        cursor_ = table_->cellAt(row_, columnOfCell(0)).firstCursorPosition();
    }
    int column = columnOfCell(col_);
    if (column >= table_->columns()) {
        if (table_->columns() >= kMaxCells)
            column = table_->columns() - 1;   // too many cells: the rest joins the last one
        else
            table_->appendColumns(column - table_->columns() + 1);
        cursor_ = table_->cellAt(row_, column).lastCursorPosition();
    }
}

void Parser::startTable(int columns)
{
    QTextTableFormat tf;
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(50 / kTwipsPerPixel);
    bool anyBorder = false;
    for (const CellDef& d : cellDefs_)
        for (int w : d.borderWidth)
            anyBorder = anyBorder || w > 0;
    tf.setBorder(anyBorder ? 1 : 0);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    if (rowAlign_ == 1)
        tf.setAlignment(Qt::AlignHCenter);
    else if (rowAlign_ == 2)
        tf.setAlignment(Qt::AlignRight);
    // A page break still to come belongs before the table: the
    // paragraph before it carries it (the writer writes a break only
    // between paragraphs), and the table's cells do not.
    if (blockPageBreak_) {
        QTextBlockFormat before = cursor_.blockFormat();
        before.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor_.setBlockFormat(before);
        blockPageBreak_ = false;
    }
    // A table always follows an empty paragraph, as the writer expects.
    if (cursor_.block().length() > 1) {
        QTextBlockFormat empty = cursor_.blockFormat();
        empty.clearProperty(QTextFormat::PageBreakPolicy);
        cursor_.insertBlock(empty);
    }
    table_ = cursor_.insertTable(1, columns, tf);
    columnEdges_ = rowEdges(cellDefs_);
    tableRowEdges_.clear();
    setColumnWidths();
    row_ = 0;
    col_ = 0;
    rowOpen_ = false;
}

// Widths of the columns that have an edge; the columns after them (cells
// beyond a row's \cellx) keep theirs. The list covers every column: Qt
// copies a neighbour's entry when a column is added and reads past the end
// of a shorter list.
void Parser::setColumnWidths()
{
    if (columnEdges_.empty())
        return;
    QTextTableFormat tf = table_->format();
    const QList<QTextLength> old = tf.columnWidthConstraints();
    QList<QTextLength> widths;
    int left = 0;
    for (const ColumnEdge& e : columnEdges_) {
        widths << QTextLength(QTextLength::FixedLength, (e.right - left) / kTwipsPerPixel);
        left = e.right;
    }
    for (qsizetype c = widths.size(); c < table_->columns(); ++c)
        widths << (c < old.size() ? old[c] : QTextLength());
    tf.setColumnWidthConstraints(widths);
    table_->setFormat(tf);
}

// A row whose edges the table does not have yet splits the columns they
// fall in. The new column goes after the one it splits, so the text of
// the cells already there stays where it is; the rows read so far then
// merge their cells again over the columns their edges span.
void Parser::addColumnsOf(const std::vector<ColumnEdge>& edges)
{
    bool added = false;
    for (const ColumnEdge& e : edges) {
        const auto at = std::lower_bound(columnEdges_.begin(), columnEdges_.end(), e);
        if ((at != columnEdges_.end() && *at == e) || table_->columns() >= kMaxCells)
            continue;
        const int index = int(at - columnEdges_.begin());
        // The split column keeps the left part: its key becomes the new
        // edge, the new column after it takes the old edge.
        const bool splits = at != columnEdges_.end();
        table_->insertColumns(splits ? index + 1 : index, 1);
        columnEdges_.insert(at, e);
        added = true;
    }
    if (!added)
        return;
    setColumnWidths();
    for (size_t r = 0; r < tableRowEdges_.size() && int(r) < table_->rows(); ++r)
        mergeRow(int(r), spansOf(tableRowEdges_[r]));
}

// The columns of each cell of a row with these edges. Past the column
// limit an edge may be missing: its cell then ends at the column it falls
// in, or shares the previous cell's when that one ends there already.
std::vector<CellSpan> Parser::spansOf(const std::vector<ColumnEdge>& edges) const
{
    std::vector<CellSpan> spans;
    const int known = int(columnEdges_.size());
    for (const ColumnEdge& e : edges) {
        int last = int(std::lower_bound(columnEdges_.begin(), columnEdges_.end(), e) - columnEdges_.begin());
        last = std::min(last, known - 1);
        const int first = spans.empty() ? 0 : spans.back().last + 1;
        if (last < first)
            spans.push_back(spans.empty() ? CellSpan{0, 0} : CellSpan{spans.back().last, spans.back().last});
        else
            spans.push_back({first, last});
    }
    return spans;
}

void Parser::mergeRow(int row, const std::vector<CellSpan>& spans)
{
    for (const CellSpan& s : spans) {
        const QTextTableCell cell = table_->cellAt(row, s.first);
        const int span = s.last - s.first + 1;
        if (cell.isValid() && cell.row() == row && cell.column() == s.first && cell.columnSpan() < span)
            table_->mergeCells(row, s.first, 1, span);
    }
}

// The column a row's cell starts in; cells beyond the row's \cellx go into
// the columns after its last one.
int Parser::columnOfCell(int cell) const
{
    if (cell < int(rowSpans_.size()))
        return rowSpans_[size_t(cell)].first;
    const int after = rowSpans_.empty() ? 0 : rowSpans_.back().last + 1;
    return after + (cell - int(rowSpans_.size()));
}

void Parser::leaveTable()
{
    if (!table_)
        return;
    if (row_ + 1 < table_->rows())
        table_->removeRows(row_ + 1, table_->rows() - (row_ + 1));
    table_ = nullptr;
    rowOpen_ = false;
    cursor_.movePosition(QTextCursor::End);
}

void Parser::endParagraph(bool pageBreak)
{
    flushText();
    ensureContext();
    cursor_.setBlockFormat(blockFormat());
    blockPageBreak_ = pageBreak;
    QTextBlockFormat next = blockFormat();
    cursor_.insertBlock(next, charFormat());
}

void Parser::endCell()
{
    flushText();
    if (!g_.para.inTable && !table_)
        return;
    if (!g_.para.inTable)
        g_.para.inTable = true;   // \cell without \intbl: the writer forgot it
    ensureContext();
    cursor_.setBlockFormat(blockFormat());
    ++col_;
    const int column = columnOfCell(col_);
    if (column < table_->columns())
        cursor_ = table_->cellAt(row_, column).lastCursorPosition();
}

void Parser::endRow()
{
    flushText();
    if (!table_ || !rowOpen_) {
        if (!g_.para.inTable)
            return;
        ensureContext();
    }
    rowOpen_ = false;
}

void Parser::finishPicture(const Picture& p)
{
    if (p.data.isEmpty() || pictureCount_ >= 10000)
        return;
    // A picture no report needs (and PNG cannot hold), or one past what
    // the document's pictures may take together, is left out.
    const qint64 maxPixels = std::min(limits_.picturePixels, pixelsLeft_);
    QImage image;
    switch (p.kind) {
    case PicKind::Png:
        image = decodeImage(p.data, "PNG", maxPixels);
        break;
    case PicKind::Jpeg:
        image = decodeImage(p.data, "JPEG", maxPixels);
        break;
    case PicKind::Dib:
        image = imageFromDib(p.data, maxPixels);
        break;
    case PicKind::Wmf:
        image = imageFromMetafile(p.data, maxPixels);
        break;
    case PicKind::None:
        break;
    }
    if (image.isNull())
        return;
    pixelsLeft_ -= qint64(image.width()) * image.height();
    // The same pixel format and resolution the writer uses (see there).
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    double width = image.width();
    double height = image.height();
    if (p.goalw > 0 && p.goalh > 0) {
        width = p.goalw / kTwipsPerPixel;
        height = p.goalh / kTwipsPerPixel;
    } else if (p.kind == PicKind::Wmf && p.picw > 0 && p.pich > 0) {
        width = p.picw * 96.0 / 2540.0;   // metafile extents are in 0.01 mm
        height = p.pich * 96.0 / 2540.0;
    }
    // Scaled, a picture is still no larger than any length read, and no
    // smaller than the one twip the writer can store: a size of 0 would read
    // back as the pixel size, and a report saved again would change.
    constexpr double largest = kMaxTwips / kTwipsPerPixel;
    constexpr double smallest = 1.0 / kTwipsPerPixel;
    width = std::clamp(width * std::clamp(p.scalex, 1, 1000) / 100.0, smallest, largest);
    height = std::clamp(height * std::clamp(p.scaley, 1, 1000) / 100.0, smallest, largest);
    QString name;
    do {
        name = QStringLiteral("rtfpic:%1").arg(++pictureCount_);
    } while (doc_->resource(QTextDocument::ImageResource, QUrl(name)).isValid());
    doc_->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    f.merge(charFormat());
    f.setName(name);
    f.setWidth(width);
    f.setHeight(height);
    flushText();
    ensureContext();
    cursor_.insertImage(f);
}

void Parser::openGroup()
{
    if (g_.dest == Dest::Text)
        flushText();
    if (skipDepth_ > 0 || int(stack_.size()) >= kMaxDepth) {
        ++skipDepth_;
        return;
    }
    stack_.push_back(g_);
    if (g_.dest == Dest::Picture || g_.dest == Dest::ColorTable || g_.dest == Dest::Title)
        g_.dest = Dest::Skip;
    ucSkip_ = 0;
    // "{\*" starts a destination a reader may ignore; the few we know are
    // turned back on in handleWord.
    qsizetype p = pos_;
    while (p < in_.size() && (in_[p] == '\r' || in_[p] == '\n'))
        ++p;
    if (p + 1 < in_.size() && in_[p] == '\\' && in_[p + 1] == '*' && g_.dest != Dest::Skip) {
        pos_ = p + 2;
        skipStar_ = true;
    }
}

void Parser::closeGroup()
{
    // The fallback of a \uN lies within its group: a "}" ends the skipping,
    // or a group left right after a \uN would swallow the text that follows.
    ucSkip_ = 0;
    if (skipDepth_ > 0) {
        --skipDepth_;
        return;
    }
    if (stack_.empty())
        return;   // unbalanced: ignore the extra brace
    if (g_.dest == Dest::Picture) {
        Picture p = picture_;
        picture_ = Picture();
        const Dest outer = stack_.back().dest;
        g_ = stack_.back();
        stack_.pop_back();
        if (outer == Dest::Text)
            finishPicture(p);
        return;
    }
    if (g_.dest == Dest::FontTable && fontBeingRead_ >= 0 && !fontName_.isEmpty()) {
        // an entry without its closing ';'
        const int i = fontIds_.indexOf(fontBeingRead_);
        if (i >= 0 && fonts_[i].name.isEmpty())
            fonts_[i].name = decodeBytes(fontName_, fonts_[i].codePage);
        fontName_.clear();
    }
    if (g_.dest == Dest::Title && stack_.back().dest != Dest::Title) {
        // Control characters are dropped as in the text, before the trim,
        // so a title reads back as it is written. Of documents read one
        // after the other into one (joined protocols), the first names it.
        flushTitle();
        QString title = titleText_;
        title.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
        if (firstDocument_)
            doc_->setMetaInformation(QTextDocument::DocumentTitle, title.trimmed());
        titleText_.clear();
    }
    if (g_.dest == Dest::Text)
        flushText();
    else
        pendingBytes_.clear();
    g_ = stack_.back();
    stack_.pop_back();
}

void Parser::literal(char c)
{
    if (c == '\r' || c == '\n')
        return;
    if (ucSkip_ > 0) {
        --ucSkip_;
        return;
    }
    switch (g_.dest) {
    case Dest::Text:
        if (c == '\t')
            appendChar(QLatin1Char('\t'));
        else if (c != '\0')
            pendingBytes_ += c;
        break;
    case Dest::FontTable:
        if (c == ';') {
            const int i = fontIds_.indexOf(fontBeingRead_);
            if (i >= 0 && fonts_[i].name.isEmpty())
                fonts_[i].name = decodeBytes(fontName_, fonts_[i].codePage).trimmed();
            fontName_.clear();
        } else if (fontName_.size() < 256) {
            fontName_ += c;
        }
        break;
    case Dest::ColorTable:
        if (c == ';') {
            colors_ << (colorSeen_ ? QColor(red_, green_, blue_) : QColor());
            red_ = green_ = blue_ = 0;
            colorSeen_ = false;
        }
        break;
    case Dest::Picture:
        if (const int v = hexValue(c); v >= 0) {
            if (picture_.data.size() >= kMaxPictureBytes)
                break;
            if (picture_.pendingNibble < 0) {
                picture_.pendingNibble = v;
            } else {
                picture_.data += char(picture_.pendingNibble << 4 | v);
                picture_.pendingNibble = -1;
            }
        }
        break;
    case Dest::Title:
        if (titleBytes_.size() + titleText_.size() < kMaxTitle)
            titleBytes_ += c;
        break;
    case Dest::Info:
    case Dest::Skip:
        break;
    }
}

void Parser::controlSymbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}':
        literal(c);
        return;
    case '\'': {
        const int high = pos_ + 2 <= in_.size() ? hexValue(in_[pos_]) : -1;
        const int low = pos_ + 2 <= in_.size() ? hexValue(in_[pos_ + 1]) : -1;
        if (high < 0 || low < 0)
            return;   // bad hex: drop the escape
        pos_ += 2;
        const int value = high << 4 | low;
        if (ucSkip_ > 0) {
            --ucSkip_;
            return;
        }
        if (g_.dest == Dest::Text)
            pendingBytes_ += char(value);
        else if (g_.dest == Dest::FontTable && fontName_.size() < 256)
            fontName_ += char(value);
        else if (g_.dest == Dest::Title && titleBytes_.size() + titleText_.size() < kMaxTitle)
            titleBytes_ += char(value);
        return;
    }
    case '\r':
    case '\n':
        handleWord("par", false, 0);
        return;
    case '~':
        handleWord("~", false, 0);
        return;
    case '_':
        handleWord("_", false, 0);
        return;
    case '*':
        return;   // only meaningful right after '{' (see openGroup)
    default:
        if (ucSkip_ > 0)
            --ucSkip_;
        return;   // \- \| \: and the rest show nothing
    }
}

void Parser::controlWord()
{
    const qsizetype start = pos_;
    while (!atEnd() && pos_ - start < 32 && ((peek() >= 'a' && peek() <= 'z') || (peek() >= 'A' && peek() <= 'Z')))
        ++pos_;
    const QByteArray word = in_.mid(start, pos_ - start);
    bool hasParam = false;
    bool negative = false;
    qint64 value = 0;
    if (!atEnd() && peek() == '-' && pos_ + 1 < in_.size() && in_[pos_ + 1] >= '0' && in_[pos_ + 1] <= '9') {
        negative = true;
        ++pos_;
    }
    int digits = 0;
    while (!atEnd() && peek() >= '0' && peek() <= '9') {
        if (digits < 10)
            value = value * 10 + (peek() - '0');
        ++digits;
        ++pos_;
        hasParam = true;
    }
    if (!atEnd() && peek() == ' ')
        ++pos_;
    value = std::clamp<qint64>(negative ? -value : value, -2147483647LL, 2147483647LL);
    handleWord(word, hasParam, int(value));
}

void Parser::handleWord(QByteArrayView word, bool hasParam, int param)
{
    if (skipStar_) {
        skipStar_ = false;
        if (word != "shppict")
            g_.dest = Dest::Skip;
        return;
    }
    if (g_.dest == Dest::Skip)
        return;
    if (word == "bin") {
        // raw picture bytes
        const qsizetype n = std::clamp<qsizetype>(param, 0, in_.size() - pos_);
        if (g_.dest == Dest::Picture && picture_.data.size() + n <= kMaxPictureBytes)
            picture_.data += in_.mid(pos_, n);
        pos_ += n;
        return;
    }
    if (g_.dest == Dest::FontTable) {
        if (word == "f") {
            fontBeingRead_ = param;
            fontName_.clear();
            if (!fontIds_.contains(param) && fontIds_.size() < 1000) {
                fontIds_ << param;
                fonts_ << Font{QString(), 0};
            }
        } else if (word == "fcharset" || word == "cpg") {
            const int i = fontIds_.indexOf(fontBeingRead_);
            if (i >= 0)
                fonts_[i].codePage = word == "cpg" ? param : codePageOfCharset(param, documentCodePage_);
        }
        return;
    }
    if (g_.dest == Dest::ColorTable) {
        if (word == "red" || word == "green" || word == "blue") {
            const int v = std::clamp(param, 0, 255);
            (word == "red" ? red_ : word == "green" ? green_ : blue_) = v;
            colorSeen_ = true;
        }
        return;
    }
    if (g_.dest == Dest::Picture) {
        if (word == "pngblip")
            picture_.kind = PicKind::Png;
        else if (word == "jpegblip")
            picture_.kind = PicKind::Jpeg;
        else if (word == "dibitmap")
            picture_.kind = PicKind::Dib;
        else if (word == "wmetafile")
            picture_.kind = PicKind::Wmf;
        else if (word == "emfblip" || word == "wbitmap" || word == "macpict" || word == "pmmetafile")
            picture_.kind = PicKind::None;
        else if (word == "picw")
            picture_.picw = std::clamp(param, 0, kMaxTwips);
        else if (word == "pich")
            picture_.pich = std::clamp(param, 0, kMaxTwips);
        else if (word == "picwgoal")
            picture_.goalw = std::clamp(param, 0, kMaxTwips);
        else if (word == "pichgoal")
            picture_.goalh = std::clamp(param, 0, kMaxTwips);
        else if (word == "picscalex")
            picture_.scalex = param;
        else if (word == "picscaley")
            picture_.scaley = param;
        return;
    }
    if (g_.dest == Dest::Info) {
        // Of the document information only the title is kept.
        if (word == "title") {
            g_.dest = Dest::Title;
            titleBytes_.clear();
            titleText_.clear();
        }
        return;
    }
    if (g_.dest == Dest::Title) {
        // Text only: a \uN character, its fallback skipped.
        if (word == "uc") {
            g_.uc = std::clamp(param, 0, 10);
        } else if (ucSkip_ > 0) {
            --ucSkip_;
        } else if (word == "u") {
            flushTitle();
            if (titleText_.size() < kMaxTitle)
                titleText_ += QChar(unicodeUnit(param));
            ucSkip_ = g_.uc;
        }
        return;
    }

    // Text and destinations met in the body. A control word in the place
    // of a fallback is the fallback, a \uN too: "\u8710\u0" is one sign.
    if (ucSkip_ > 0) {
        --ucSkip_;
        return;
    }
    if (word == "u") {
        if (g_.dest == Dest::Text)
            appendChar(QChar(unicodeUnit(param)));
        ucSkip_ = g_.uc;
        return;
    }
    struct Special {
        const char* word;
        char16_t ch;
    };
    static const Special specials[] = {
        {"tab", u'\t'},        {"line", u'\u2028'},   {"~", u'\u00A0'},     {"_", u'\u2011'},
        {"emdash", u'\u2014'}, {"endash", u'\u2013'}, {"bullet", u'\u2022'}, {"lquote", u'\u2018'},
        {"rquote", u'\u2019'}, {"ldblquote", u'\u201C'}, {"rdblquote", u'\u201D'},
        {"emspace", u'\u2003'}, {"enspace", u'\u2002'}, {"qmspace", u'\u2005'}, {"nestcell", u'\t'},
    };
    for (const Special& s : specials) {
        if (word == s.word) {
            appendChar(QChar(s.ch));
            return;
        }
    }
    static const char* const skipped[] = {
        "stylesheet", "listtable", "listoverridetable", "generator", "header", "footer",
        "headerl", "headerr", "headerf", "footerl", "footerr", "footerf", "footnote", "annotation",
        "pntext", "pntxta", "pntxtb", "rsidtbl", "xmlnstbl", "themedata", "colorschememapping",
        "latentstyles", "datastore", "fldinst", "objdata", "nonshppict", "revtbl", "filetbl",
        "private", "atnid", "atnauthor", "bkmkstart", "bkmkend", "xe", "tc", "txe", "field_inst",
        "mmathPr", "pgdsctbl", "author", "operator", "company", "subject", "keywords", "comment",
        "doccomm", "creatim", "revtim", "printim", "buptim", "category", "manager", "hlinkbase",
        "userprops", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "template",
    };
    for (const char* s : skipped) {
        if (word == s) {
            flushText();
            g_.dest = Dest::Skip;
            return;
        }
    }
    flushText();
    const bool on = !hasParam || param != 0;
    if (word == "fonttbl") {
        g_.dest = Dest::FontTable;
    } else if (word == "colortbl") {
        g_.dest = Dest::ColorTable;
        colors_.clear();
    } else if (word == "pict") {
        g_.dest = Dest::Picture;
        picture_ = Picture();
    } else if (word == "info") {
        g_.dest = Dest::Info;
    } else if (word == "ansicpg") {
        if (param > 0)
            documentCodePage_ = param;
    } else if (word == "deff") {
        defaultFont_ = param;
    } else if (word == "uc") {
        g_.uc = std::clamp(param, 0, 10);
    } else if (word == "plain") {
        g_.ch = CharState();
    } else if (word == "b") {
        g_.ch.bold = on;
    } else if (word == "i") {
        g_.ch.italic = on;
    } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "ulth"
               || word == "uldash") {
        g_.ch.underline = on;
    } else if (word == "ulnone") {
        g_.ch.underline = false;
    } else if (word == "f") {
        g_.ch.font = param;
    } else if (word == "fs") {
        g_.ch.sizeHalfPoints = hasParam ? std::clamp(param, 2, 3276) : 24;
    } else if (word == "cf") {
        g_.ch.fg = std::max(0, param);
    } else if (word == "highlight" || word == "cb" || word == "chcbpat") {
        g_.ch.bg = std::max(0, param);
    } else if (word == "pard") {
        g_.para = ParaState();
    } else if (word == "ql") {
        g_.para.align = 0;
    } else if (word == "qc") {
        g_.para.align = 1;
    } else if (word == "qr") {
        g_.para.align = 2;
    } else if (word == "qj") {
        g_.para.align = 3;
    } else if (word == "li") {
        g_.para.left = std::clamp(param, -kMaxTwips, kMaxTwips);
    } else if (word == "ri") {
        g_.para.right = std::clamp(param, -kMaxTwips, kMaxTwips);
    } else if (word == "fi") {
        g_.para.first = std::clamp(param, -kMaxTwips, kMaxTwips);
    } else if (word == "sb") {
        g_.para.before = std::clamp(param, 0, kMaxTwips);
    } else if (word == "sa") {
        g_.para.after = std::clamp(param, 0, kMaxTwips);
    } else if (word == "intbl") {
        g_.para.inTable = true;
    } else if (word == "deftab") {
        if (firstDocument_ && param > 0)
            setDefaultTab(std::min(param, kMaxTwips));
    } else if (word == "tqr" || word == "tqc" || word == "tqdec") {
        g_.para.nextTabType = word == "tqr" ? QTextOption::RightTab
                              : word == "tqc" ? QTextOption::CenterTab
                                              : QTextOption::DelimiterTab;
    } else if (word == "tx") {
        if (g_.para.tabs.size() < kMaxTabs) {
            QTextOption::Tab tab(std::clamp(param, 0, kMaxTwips) / kTwipsPerPixel, g_.para.nextTabType);
            if (tab.type == QTextOption::DelimiterTab)
                tab.delimiter = QLocale().decimalPoint().front();   // numbers are in the user's locale
            g_.para.tabs << tab;
        }
        g_.para.nextTabType = QTextOption::LeftTab;
    } else if (word == "par") {
        if (g_.dest == Dest::Text)
            endParagraph(false);
    } else if (word == "page") {
        if (g_.dest == Dest::Text)
            endParagraph(true);
    } else if (word == "cell") {
        if (g_.dest == Dest::Text)
            endCell();
    } else if (word == "row") {
        if (g_.dest == Dest::Text)
            endRow();
    } else if (word == "trowd") {
        cellDefs_.clear();
        pendingCell_ = CellDef();
        borderSide_ = -1;
        rowAlign_ = 0;
        if (table_ && rowOpen_)
            rowOpen_ = false;   // a new row starts without the old one's \row
    } else if (word == "trqc") {
        rowAlign_ = 1;
    } else if (word == "trqr") {
        rowAlign_ = 2;
    } else if (word == "trql") {
        rowAlign_ = 0;
    } else if (word == "clbrdrt" || word == "clbrdrl" || word == "clbrdrb" || word == "clbrdrr") {
        borderSide_ = word == "clbrdrt" ? 0 : word == "clbrdrl" ? 1 : word == "clbrdrb" ? 2 : 3;
        pendingCell_.borderWidth[borderSide_] = 10;
    } else if (word.startsWith("brdr") && word != "brdrw" && word != "brdrcf") {
        if (borderSide_ >= 0 && borderSide_ < 4)
            pendingCell_.borderWidth[borderSide_] = word == "brdrnone" ? 0 : std::max(1, pendingCell_.borderWidth[borderSide_]);
    } else if (word == "brdrw") {
        if (borderSide_ >= 0 && borderSide_ < 4 && pendingCell_.borderWidth[borderSide_] > 0)
            pendingCell_.borderWidth[borderSide_] = std::clamp(param, 1, 1000);
    } else if (word == "trbrdrt" || word == "trbrdrl" || word == "trbrdrb" || word == "trbrdrr"
               || word == "trbrdrh" || word == "trbrdrv" || word == "brdrt" || word == "brdrl"
               || word == "brdrb" || word == "brdrr" || word == "box") {
        borderSide_ = 4;
    } else if (word == "cellx") {
        if (int(cellDefs_.size()) < kMaxCells) {
            pendingCell_.right = std::clamp(param, 0, kMaxTwips);
            cellDefs_.push_back(pendingCell_);
        }
        pendingCell_ = CellDef();
        borderSide_ = -1;
    }
}

// The last paragraph has no \par after it; it takes the state at the end.
void Parser::finishLastParagraph()
{
    if (g_.dest != Dest::Text)
        return;
    flushText();
    if (!table_ || g_.para.inTable)
        cursor_.setBlockFormat(blockFormat());
}

bool Parser::run(QString* error, bool pageBreakBefore)
{
    if (!in_.startsWith("{\\rtf")) {
        if (error)
            *error = QStringLiteral("Not an RTF document: it does not start with \"{\\rtf\".");
        return false;
    }
    if (in_.size() > limits_.inputBytes) {
        if (error)
            *error = QStringLiteral("The RTF document is too large (over %1 bytes).").arg(limits_.inputBytes);
        return false;
    }
    // One edit for the whole read: after every edit outside one, the
    // document finds its frames again by walking all it holds, which for
    // the cells of a long table would cost the square of its length.
    struct OneEdit {
        QTextCursor& cursor;
        explicit OneEdit(QTextCursor& c) : cursor(c) { cursor.beginEditBlock(); }
        ~OneEdit() { cursor.endEditBlock(); }
    } oneEdit(cursor_);
    if (firstDocument_)
        setDefaultTab(kDefaultTabTwips);
    if (pageBreakBefore) {
        if (!doc_->isEmpty())
            cursor_.insertBlock(QTextBlockFormat(), QTextCharFormat());
        blockPageBreak_ = true;
    }
    bool documentClosed = false;
    while (!atEnd() && !documentClosed) {
        const char c = in_[pos_++];
        if (c == '{') {
            openGroup();
        } else if (c == '}') {
            documentClosed = stack_.size() == 1 && skipDepth_ == 0;
            if (documentClosed)
                finishLastParagraph();
            closeGroup();
        } else if (c == '\\') {
            if (atEnd())
                break;
            const char next = peek();
            if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) {
                controlWord();
            } else {
                ++pos_;
                controlSymbol(next);
            }
        } else {
            literal(c);
        }
    }
    if (!documentClosed) {
        // A truncated file leaves groups open: close them so what was read
        // shows, but the document is not whole and the read fails.
        while (!stack_.empty() && g_.dest != Dest::Text)
            closeGroup();
        finishLastParagraph();
        leaveTable();
        if (error)
            *error = QStringLiteral("The RTF document is not complete: it ends before its last group is closed.");
        return false;
    }
    leaveTable();
    return true;
}

} // namespace

bool appendRtf(const QByteArray& rtf, QTextDocument* document, bool pageBreakBefore, QString* error,
               const RtfLimits& limits)
{
    if (!document) {
        if (error)
            *error = QStringLiteral("No document to read into.");
        return false;
    }
    Parser parser(rtf, document, limits);
    return parser.run(error, pageBreakBefore);
}

bool readRtf(const QByteArray& rtf, QTextDocument* document, QString* error, const RtfLimits& limits)
{
    if (!rtf.startsWith("{\\rtf")) {
        if (error)
            *error = QStringLiteral("Not an RTF document: it does not start with \"{\\rtf\".");
        return false;
    }
    if (!document)
        return appendRtf(rtf, document, false, error, limits);
    document->clear();
    document->setMetaInformation(QTextDocument::DocumentTitle, QString());
    return appendRtf(rtf, document, false, error, limits);
}
