/*
 * Appends RTF fragments in call order to one byte buffer, rtf_. The first fragment opens the
 * document's outer brace and dateLine closes it; in between, each call builds on the paragraph
 * state the earlier ones left, so the header steps keep protocolHead's order. The picture marker
 * is located afterwards, either in these bytes or in the document read from them.
 */
#include "common/RtfFrame.h"

#include "common/DateTexts.h"
#include "common/Numbers.h"
#include "common/RtfEscape.h"
#include "common/RtfWriter.h"

#include <QImage>
#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {

// Repeated before each \cellx, which ends one cell's definition: the next cell starts without
// borders. Each width of 10 twips belongs to the side named just before it.
const char CellBorders[] =
    "\\clbrdrt\\brdrw10\\brdrs\\clbrdrl\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs";

} // namespace

void RtfFrame::documentStart()
{
    // \uc1 before any text: every \uN the escaping writes has one fallback.
    rtf_ += "{\\rtf1\\ansi\\ansicpg1251\\uc1";
    rtf_ += "\\deff0{\\fonttbl{\\f0\\fnil Tahoma;}}";
}

void RtfFrame::infoBlock(const QString& title, const QString& subject, const QString& author,
                         const QString* company)
{
    rtf_ += "{\\info";
    // The LF ends the control word; without it a title starting with a letter or digit would be
    // read as part of \title.
    rtf_ += "{\\title\n" + rtfEscapeBytes(title) + '}';
    rtf_ += "{\\subject\n" + rtfEscapeBytes(subject) + '}';
    rtf_ += "{\\author\n" + rtfEscapeBytes(author) + '}';
    if (company)
        rtf_ += "{\\company\n" + rtfEscapeBytes(*company) + '}';
    rtf_ += '}';
}

void RtfFrame::defaultTab()
{
    rtf_ += "\\deftab3000";
}

void RtfFrame::margins(const RtfPageSetup& page)
{
    rtf_ += "\\margl" + QByteArray::number(page.marginLeft) + '\n';
    rtf_ += "\\margr" + QByteArray::number(page.marginRight) + '\n';
    rtf_ += "\\margt" + QByteArray::number(page.marginTop) + '\n';
    rtf_ += "\\margb" + QByteArray::number(page.marginBottom) + '\n';
}

void RtfFrame::landscapeFlag(const RtfPageSetup& page)
{
    if (page.landscape)
        rtf_ += "\\lndscpsxn";
}

void RtfFrame::title(const QString& protocolTitle, const QString& appTitle, const QString& caption,
                     const QString& subtitle)
{
    rtf_ += "\\fs24";
    rtf_ += "\\qc\\b\n" + rtfEscapeBytes(protocolTitle) + "\\~" + rtfEscapeBytes(appTitle) + ":\\~"
            + rtfEscapeBytes(caption);
    if (!subtitle.isEmpty())
        rtf_ += ":\\~" + rtfEscapeBytes(subtitle);
    // Spacing is taken when \par is read, so the 300 twips (15 pt) are set before it and cleared
    // after it, or the header lines would inherit them.
    rtf_ += "\\b0\\sb300\\sa300\\par\\sb0\\sa0";
}

void RtfFrame::headerLines(const QList<HeaderLine>& lines)
{
    rtf_ += "\\fs16";
    bool first = true;
    for (const HeaderLine& line : lines) {
        // All lines form one paragraph broken by \line, so only the first sets the indent and ends
        // the title's centring. The paragraph stays open for auxSupplyLine or endOfHeader to
        // close.
        rtf_ += first ? "\\li300\\ql\\b\n" : "\\line\\b\n";
        rtf_ += rtfEscapeBytes(line.label) + ":\\b0\\tab\n" + rtfEscapeBytes(line.value);
        first = false;
    }
}

void RtfFrame::auxSupplyLine(bool present, int volts, const QString& label, const QString& unit,
                             AuxLine placement)
{
    if (!present || volts <= 0)
        return;
    // As a paragraph of its own, it first closes the header lines; either way its text stays open
    // until endOfHeader.
    rtf_ += placement == AuxLine::HeaderLine ? "\\line\\b\n" : "\\sa300\\par\\sa0\\b\n";
    rtf_ += rtfEscapeBytes(label) + ":\\b0\\tab\n" + QByteArray::number(volts) + "\\~"
            + rtfEscapeBytes(unit);
}

void RtfFrame::endOfHeader()
{
    rtf_ += "\\sa300\\par\\sa0\\li0";
}

void RtfFrame::protocolHead(const ProtocolHead& head, AuxLine aux)
{
    documentStart();
    infoBlock(head.protocolTitle + QLatin1Char(' ') + head.appTitle, head.caption, head.headerValues[4],
              &head.headerValues[0]);
    defaultTab();
    margins(head.page);
    landscapeFlag(head.page);
    title(head.protocolTitle, head.appTitle, head.caption);
    QList<HeaderLine> lines;
    for (int i = 0; i < 5; ++i)
        lines.append({head.headerLabels[i], head.headerValues[i]});
    headerLines(lines);
    auxSupplyLine(head.auxPresent, head.auxVoltage, head.auxLabel, head.voltUnit, aux);
    endOfHeader();
}

void RtfFrame::tableStart()
{
    rtf_ += '{';
}

void RtfFrame::row(const QList<int>& rightEdges, const QList<QByteArray>& cells, bool heading,
                   const char* definition)
{
    rtf_ += definition;
    for (const int edge : rightEdges)
        rtf_ += CellBorders + QByteArray("\\cellx") + QByteArray::number(edge) + '\n';
    // \pard drops the alignment and indent of earlier paragraphs, so a cell that needs its own
    // carries them in its RTF.
    rtf_ += "\\pard\\intbl\n";
    if (heading)
        rtf_ += "\\b\n";
    for (const QByteArray& cell : cells)
        rtf_ += cell + "\\cell\n";
    if (heading)
        rtf_ += "\\b0\n";
    rtf_ += "\\row";
}

void RtfFrame::tableEnd(const QByteArray& end)
{
    rtf_ += end;
}

void RtfFrame::pictureMarker(const QString& marker)
{
    rtf_ += "\\qc" + rtfEscapeBytes(marker) + "\\par\\pard\\par";
}

QByteArray RtfFrame::placePicture(const QByteArray& rtf, const QString& marker, const QImage& picture)
{
    const QByteArray lead = "\\qc";
    const QByteArray text = rtfEscapeBytes(marker);
    // The bytes after the marker are matched too, so "#Pic" does not stop at "#Pic1". Typed
    // control words cannot match, as escaping doubles their backslashes.
    const qsizetype at = rtf.indexOf(lead + text + "\\par\\pard\\par");
    if (at < 0)
        return rtf;
    const QByteArray group = picture.isNull() ? QByteArray() : rtfPictureGroup(picture, picture.width(), picture.height());
    QByteArray placed = rtf;
    // Only the marker's own bytes go, for "#Pic" the 4 bytes from at + 3; \qc stays in front.
    placed.replace(at + lead.size(), text.size(), group);
    return placed;
}

void RtfFrame::raw(const QByteArray& rtf)
{
    rtf_ += rtf;
}

void RtfFrame::dateLine(const QString& testTime, const QDateTime& when)
{
    rtf_ += "\\sa300\\sb300\\ri300\\qr\n";
    rtf_ += "\\b\n" + rtfEscapeBytes(testTime) + "\\b0\\~" + rtfEscapeBytes(dateTimeText(when)) + "\\par\\sa0\\sb0}";
}

QByteArray RtfFrame::cellText(const QString& text)
{
    return rtfEscapeBytes(text);
}

QByteArray RtfFrame::cellNumber(double value, int precision, int digits)
{
    return rtfEscapeBytes(FormatFixed(value, precision, digits));
}

QByteArray RtfFrame::boldGroup(const QString& text)
{
    return "{\\b\n" + rtfEscapeBytes(text) + '}';
}

QByteArray RtfFrame::boldRun(const QString& text)
{
    // RTF placed right after \b0 must not start with a digit: "5" would make it \b05, which turns
    // bold on. In a heading row this also ends the bold of later cells, which boldGroup does not.
    return "\\b\n" + rtfEscapeBytes(text) + "\\b0";
}

// For example, 2000 (20 mm) gives 1133.86 and returns 1133.
int RtfFrame::marginTwips(int hundredthsMm)
{
    // 1440 twips per inch over 25.4 mm, applied to hundredths of a mm.
    return int(std::trunc(hundredthsMm * 56.69291338583 * 0.01));
}

QString RtfFrame::dateTimeText(const QDateTime& when)
{
    // Without the :: the name would find this member and call itself endlessly.
    return ::dateTimeText(when);
}

int RtfFrame::pictureMarkerPosition(const QTextDocument& document, const QString& marker)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text() != marker)
            continue;
        if (QTextCursor(block).currentTable())
            continue;
        return block.position();
    }
    return -1;
}
