#include "common/RtfWriter.h"

#include "common/CodePages.h"
#include "common/RtfEscape.h"
#include "common/RtfReader.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwipsPerPixel = 15.0;
const QString kDefaultFont = QStringLiteral("Tahoma");

// Font names are read back in code page 1251 only, so they are written that
// way: characters outside it become '?', and a ';' (the end of a font table
// entry) is left out of a font name.
QByteArray ansiText(const QString& text, bool fontName)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    for (const char ch : toCp1251(text)) {
        const uchar b = uchar(ch);
        if (b < 0x20 || (fontName && b == ';'))
            continue;
        if (b == '\\' || b == '{' || b == '}') {
            out += '\\';
            out += char(b);
        } else if (b >= 0x80) {
            out += "\\'";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += char(b);
        }
    }
    return out;
}

// The document title: ASCII as ansiText writes it, any other character as
// the text is written (\uN and its fallback), control characters left out.
QByteArray titleText(const QString& title)
{
    QByteArray out;
    for (const QChar c : title) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F)
            continue;
        out += u < 0x80 ? ansiText(QString(c), false) : rtfUnicodeChar(u);
    }
    return out;
}

// Lengths stay within what the reader takes (and within int).
int twips(double pixels)
{
    constexpr double largest = double(rtfMaxTwips) / kTwipsPerPixel;
    return int(std::lround(std::clamp(pixels, -largest, largest) * kTwipsPerPixel));
}

// A width or height (never negative) within what the reader takes.
int length(double pixels)
{
    return int(std::lround(std::clamp(pixels, 0.0, double(rtfMaxTwips) / kTwipsPerPixel) * kTwipsPerPixel));
}

// The family as it reads back from the font table: in code page 1251,
// without control characters or ';', trimmed; no family is Tahoma.
QString familyOf(const QTextCharFormat& f)
{
    const QStringList families = f.fontFamilies().toStringList();
    QString name = families.isEmpty() ? QString() : families.first();
    name = fromCp1251(toCp1251(name));
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c == QLatin1Char(';'); });
    name = name.trimmed();
    return name.isEmpty() ? kDefaultFont : name;
}

QColor colorOf(const QBrush& brush)
{
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

// The character state the writer has set so far; words are written only for
// what changes, so the output depends on the document alone.
struct CharState {
    bool bold = false, italic = false, underline = false;
    int font = 0, size = 24, fg = 0, bg = 0;
};

// The RTF of a text run; object replacement characters stand for pictures,
// which are written from their image format, not as text.
QByteArray textBytes(const QString& text);

class Writer {
public:
    explicit Writer(const QTextDocument& document) : doc_(document) {}
    QByteArray write(const RtfPageSetup& page);

private:
    void collect(const QTextFrame* frame);
    void collectBlock(const QTextBlock& block);
    void writeFrame(const QTextFrame* frame, bool inTable);
    void writeTable(const QTextTable* table);
    void writeBlock(const QTextBlock& block, bool inTable);
    void writeChars(const QTextCharFormat& f);
    void writeText(const QByteArray& escaped);
    void writeImage(const QTextImageFormat& f);
    void word(const QByteArray& w) { body_ += w; delimit_ = true; }

    const QTextDocument& doc_;
    QStringList fonts_{kDefaultFont};
    QList<QColor> colors_;
    QByteArray body_;
    bool delimit_ = false;
    CharState state_;
};

void Writer::collectBlock(const QTextBlock& block)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        if (f.isImageFormat() || textBytes(it.fragment().text()).isEmpty())
            continue;   // a picture, or text that is not written, needs no font or colour
        const QString family = familyOf(f);
        if (!fonts_.contains(family))
            fonts_ << family;
        for (const QColor& c : {colorOf(f.foreground()), colorOf(f.background())})
            if (c.isValid() && !colors_.contains(c.rgb()))
                colors_ << QColor(c.rgb());
    }
}

void Writer::collect(const QTextFrame* frame)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (it.currentFrame())
            collect(it.currentFrame());
        else
            collectBlock(it.currentBlock());
    }
}

void Writer::writeChars(const QTextCharFormat& f)
{
    CharState s;
    s.bold = f.fontWeight() >= QFont::DemiBold;
    s.italic = f.fontItalic();
    s.underline = f.fontUnderline();
    s.font = int(fonts_.indexOf(familyOf(f)));
    s.size = f.fontPointSize() > 0 ? int(std::lround(f.fontPointSize() * 2)) : 24;
    const QColor fg = colorOf(f.foreground());
    const QColor bg = colorOf(f.background());
    s.fg = fg.isValid() ? int(colors_.indexOf(QColor(fg.rgb()))) + 1 : 0;
    s.bg = bg.isValid() ? int(colors_.indexOf(QColor(bg.rgb()))) + 1 : 0;
    if (s.bold != state_.bold)
        word(s.bold ? "\\b" : "\\b0");
    if (s.italic != state_.italic)
        word(s.italic ? "\\i" : "\\i0");
    if (s.underline != state_.underline)
        word(s.underline ? "\\ul" : "\\ulnone");
    if (s.font != state_.font)
        word("\\f" + QByteArray::number(s.font));
    if (s.size != state_.size)
        word("\\fs" + QByteArray::number(s.size));
    if (s.fg != state_.fg)
        word("\\cf" + QByteArray::number(s.fg));
    if (s.bg != state_.bg)
        word("\\highlight" + QByteArray::number(s.bg));
    state_ = s;
}

QByteArray textBytes(const QString& text)
{
    QString clean = text;
    clean.remove(QChar::ObjectReplacementCharacter);
    return rtfEscapeBytes(clean);
}

void Writer::writeText(const QByteArray& escaped)
{
    if (escaped.isEmpty())
        return;
    if (delimit_)
        body_ += ' ';
    body_ += escaped;
    delimit_ = false;
}

void Writer::writeImage(const QTextImageFormat& f)
{
    const QVariant resource = doc_.resource(QTextDocument::ImageResource, QUrl(f.name()));
    QImage image;
    if (resource.userType() == QMetaType::QByteArray)
        image.loadFromData(resource.toByteArray());
    else
        image = resource.value<QImage>();
    if (image.isNull())
        return;
    const double width = f.width() > 0 ? f.width() : image.width();
    const double height = f.height() > 0 ? f.height() : image.height();
    const QByteArray group = rtfPictureGroup(image, width, height);
    if (group.isEmpty())
        return;
    body_ += group;
    delimit_ = false;
}

void Writer::writeBlock(const QTextBlock& block, bool inTable)
{
    const QTextBlockFormat bf = block.blockFormat();
    word("\\pard");
    if (inTable)
        word("\\intbl");
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        word("\\qc");
    else if (a & Qt::AlignJustify)
        word("\\qj");
    else if (a & (Qt::AlignRight))
        word("\\qr");
    const struct {
        const char* name;
        double value;
    } lengths[] = {{"\\li", bf.leftMargin()}, {"\\ri", bf.rightMargin()}, {"\\fi", bf.textIndent()},
                   {"\\sb", bf.topMargin()},  {"\\sa", bf.bottomMargin()}};
    for (const auto& l : lengths)
        if (twips(l.value) != 0)
            word(l.name + QByteArray::number(twips(l.value)));
    for (const QTextOption::Tab& tab : bf.tabPositions()) {
        if (tab.type == QTextOption::RightTab)
            word("\\tqr");
        else if (tab.type == QTextOption::CenterTab)
            word("\\tqc");
        else if (tab.type == QTextOption::DelimiterTab)
            word("\\tqdec");
        word("\\tx" + QByteArray::number(std::max(0, twips(tab.position))));
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat f = fragment.charFormat();
        if (f.isImageFormat()) {
            for (qsizetype i = 0; i < fragment.text().size(); ++i)
                writeImage(f.toImageFormat());
        } else if (const QByteArray text = textBytes(fragment.text()); !text.isEmpty()) {
            // A fragment that writes no text (control characters only) sets
            // no format either: a format word with nothing after it would be
            // read as the format of the next text, and the next save would
            // then write that text differently.
            writeChars(f);
            writeText(text);
        }
    }
}

void Writer::writeTable(const QTextTable* table)
{
    const QTextTableFormat tf = table->format();
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    // The right edge of each column. The edges grow with each column up to
    // the longest length the reader takes, so wide cells read back as
    // written.
    QList<int> edges;
    int right = 0;
    for (int c = 0; c < table->columns(); ++c) {
        const bool fixed = c < widths.size() && widths[c].type() == QTextLength::FixedLength;
        right = std::min(right + (fixed ? length(widths[c].rawValue()) : 1500), rtfMaxTwips);
        edges << right;
    }
    for (int r = 0; r < table->rows(); ++r) {
        body_ += "\\trowd\\trgaph50";
        const Qt::Alignment a = tf.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            body_ += "\\trqc";
        else if (a & Qt::AlignRight)
            body_ += "\\trqr";
        body_ += '\n';
        // A cell spanning several columns is one cell ending at its last
        // column's edge; the columns it covers are not written.
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.column() != c)
                continue;
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            const struct {
                const char* name;
                double width;
            } sides[] = {{"\\clbrdrt", cf.topBorder()}, {"\\clbrdrl", cf.leftBorder()},
                         {"\\clbrdrb", cf.bottomBorder()}, {"\\clbrdrr", cf.rightBorder()}};
            for (const auto& s : sides)
                if (twips(s.width) > 0)
                    body_ += s.name + QByteArrayLiteral("\\brdrw") + QByteArray::number(std::min(twips(s.width), 1000))
                             + "\\brdrs";   // the widest border the reader takes
            const int last = std::min(c + cell.columnSpan(), table->columns()) - 1;
            body_ += "\\cellx" + QByteArray::number(edges[last]) + "\n";
        }
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.column() != c)
                continue;
            bool first = true;
            if (cell.row() == r) {
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    if (it.currentFrame())
                        continue;   // nested tables are not kept
                    if (!first)
                        word("\\par");
                    writeBlock(it.currentBlock(), true);
                    first = false;
                }
            } else {
                word("\\pard");
                word("\\intbl");
            }
            body_ += "\\cell\n";
            delimit_ = false;
        }
        body_ += "\\row\n";
        delimit_ = false;
    }
}

void Writer::writeFrame(const QTextFrame* frame, bool inTable)
{
    // A table stands after an empty paragraph (the reader puts it there), so
    // a non-empty paragraph before a table is closed first; the paragraph
    // after a table follows it without a break.
    bool first = true;
    bool lastEmpty = true;
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const auto* table = qobject_cast<const QTextTable*>(it.currentFrame())) {
            if (!lastEmpty) {
                word("\\par");
                body_ += '\n';
                delimit_ = false;
                word("\\pard");
            }
            body_ += '\n';
            delimit_ = false;
            writeTable(table);
            first = true;
            lastEmpty = true;
            continue;
        }
        if (it.currentFrame())
            continue;
        const QTextBlock block = it.currentBlock();
        if (!first) {
            word(block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore ? "\\page" : "\\par");
            body_ += '\n';
            delimit_ = false;
        }
        writeBlock(block, inTable);
        first = false;
        lastEmpty = block.length() <= 1;
    }
}

QByteArray Writer::write(const RtfPageSetup& page)
{
    collect(doc_.rootFrame());
    // \uc1 before any text, the title too: each \uN has one fallback.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\uc1\\deff0{\\fonttbl";
    for (int i = 0; i < fonts_.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset204 " + ansiText(fonts_[i], true) + ";}";
    out += "}\n{\\colortbl ;";
    for (const QColor& c : colors_)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
               + QByteArray::number(c.blue()) + ";";
    out += "}\n";
    const QString title = doc_.metaInformation(QTextDocument::DocumentTitle);
    if (!title.isEmpty())
        out += "{\\info{\\title " + titleText(title) + "}}\n";
    // The default tab stops, so "label:<tab>value" lines line up as written.
    out += "\\deftab" + QByteArray::number(std::max(1, twips(doc_.defaultTextOption().tabStopDistance())));
    out += "\\paperw" + QByteArray::number(page.paperWidthTwips) + "\\paperh"
           + QByteArray::number(page.paperHeightTwips) + "\\margl" + QByteArray::number(page.marginLeft)
           + "\\margr" + QByteArray::number(page.marginRight) + "\\margt" + QByteArray::number(page.marginTop)
           + "\\margb" + QByteArray::number(page.marginBottom);
    if (page.landscape)
        out += "\\landscape";
    out += "\n\\viewkind4\n";
    writeFrame(doc_.rootFrame(), false);
    out += body_;
    out += "\n}\n";
    return out;
}

} // namespace

QByteArray rtfPictureGroup(QImage image, double width, double height)
{
    if (image.isNull())
        return {};
    // One pixel format and resolution for every picture, so the PNG bytes
    // depend on the pixels alone and read back as the same image.
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image) || png.isEmpty())
        return {};
    QByteArray group = "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich"
                       + QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(length(width))
                       + "\\pichgoal" + QByteArray::number(length(height)) + "\n";
    const QByteArray hex = png.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        group += hex.mid(i, 128);
        group += '\n';
    }
    return group + "}";
}

QByteArray writeRtf(const QTextDocument& document, const RtfPageSetup& page)
{
    Writer writer(document);
    return writer.write(page);
}

RtfPageSetup readRtfPageSetup(const QByteArray& rtf)
{
    RtfPageSetup page;
    // Only the header matters: the words come before the first paragraph.
    const QString head = QString::fromLatin1(rtf.left(64 * 1024));
    const struct {
        const char* word;
        int* value;
    } words[] = {{"paperw", &page.paperWidthTwips}, {"paperh", &page.paperHeightTwips},
                 {"margl", &page.marginLeft},       {"margr", &page.marginRight},
                 {"margt", &page.marginTop},        {"margb", &page.marginBottom}};
    for (const auto& w : words) {
        const QRegularExpression re(QStringLiteral("\\\\%1(\\d{1,7})(?![0-9])").arg(QLatin1String(w.word)));
        const QRegularExpressionMatch m = re.match(head);
        if (m.hasMatch())
            *w.value = m.captured(1).toInt();
    }
    page.landscape = head.contains(QRegularExpression(QStringLiteral("\\\\(landscape|lndscpsxn)(?![a-z])")));
    return page;
}

QByteArray joinRtfDocuments(const QList<QByteArray>& documents, QString* error)
{
    if (documents.isEmpty()) {
        if (error)
            *error = QStringLiteral("No documents to join.");
        return {};
    }
    QTextDocument joined;
    for (qsizetype i = 0; i < documents.size(); ++i) {
        if (!appendRtf(documents[i], &joined, i > 0, error))
            return {};
    }
    return writeRtf(joined, readRtfPageSetup(documents.first()));
}
