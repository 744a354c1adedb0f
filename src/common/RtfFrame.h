#pragma once

#include "common/RtfWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class QImage;
class QTextDocument;

// What opens every module window's protocol alike: the protocol word, the
// application title and the window's caption, the five header fields of
// the tested object (organization, station, connection, device, tester:
// label and text), the auxiliary supply, and the page. A module's protocol
// input adds its own tables to it.
struct ProtocolHead {
    QString protocolTitle = QStringLiteral("Протокол");
    QString appTitle;
    QString caption; // the window's caption
    QString headerLabels[5];
    QString headerValues[5];
    bool auxPresent = false;
    int auxVoltage = 0;
    QString auxLabel = QStringLiteral("Оперативное питание");
    QString voltUnit = QStringLiteral("В");
    RtfPageSetup page;
};

// The frame every protocol writer builds its RTF document from: the same
// fragments in the same order, each writer leaving out what it does not
// need. The document is ASCII: text outside it is written as \uN with its
// code page 1251 byte as the fallback (see rtfEscapeBytes).
//
// Every QString argument is text from the user, a language file or the
// shared texts, and goes through rtfEscapeBytes: a brace, a backslash or a
// typed "#Pic" stays text. Only pictureMarker() writes a marker paragraph,
// and pictureMarkerPosition() finds only such a paragraph, so a user text
// can never become a picture. QByteArray arguments are RTF the caller has
// built (cells from cellText/cellNumber/boldGroup/boldRun, another frame's
// table) and are appended as they stand.
//
// LF in the comments is the line-feed byte written after some control
// words; RTF readers ignore it.
class RtfFrame {
public:
    // 1. "{\rtf1\ansi\ansicpg1251\uc1\deff0{\fonttbl{\f0\fnil Tahoma;}}"
    void documentStart();
    // 2. The info block. company null leaves the company group out (the
    // calibration protocol has none); its "}}" otherwise closes the block.
    void infoBlock(const QString& title, const QString& subject, const QString& author,
                   const QString* company);
    // 3. "\deftab3000"
    void defaultTab();
    // 4. "\marglL LF\margrR LF\margtT LF\margbB LF" from the page setup (twips).
    void margins(const RtfPageSetup& page);
    // 5. "\lndscpsxn" when the page is landscape; nothing otherwise.
    void landscapeFlag(const RtfPageSetup& page);
    // 6. The centred bold title line "<protocolTitle> <appTitle>: <caption>"
    // (non-breaking spaces), with ": <subtitle>" when subtitle is not empty.
    void title(const QString& protocolTitle, const QString& appTitle, const QString& caption,
               const QString& subtitle = QString());
    // 7. The header lines "label: <tab> value", the label bold, in small type.
    struct HeaderLine {
        QString label;
        QString value;
    };
    void headerLines(const QList<HeaderLine>& lines);
    // 8. "label: <tab> volts <nbsp> unit" as a paragraph of its own, or as
    // one more of the header lines (after "\line"); nothing unless the
    // supply is present and its voltage above 0.
    enum class AuxLine { Paragraph, HeaderLine };
    void auxSupplyLine(bool present, int volts, const QString& label, const QString& unit,
                       AuxLine placement = AuxLine::Paragraph);
    // 9. "\sa300\par\sa0\li0"
    void endOfHeader();
    // 1 to 9 for a module window: the info block names the tester as author
    // and the organization as company, the title carries no subtitle.
    void protocolHead(const ProtocolHead& head, AuxLine aux = AuxLine::Paragraph);

    // 10. Tables: "{", rows, an end the module gives ("}\pard\par"...).
    void tableStart();
    // One bordered row: the cells' right edges (twips) and their contents.
    // A heading row is bold. cells and rightEdges have the same length.
    // definition is the row's start: centred by default, or a table of the
    // module's own alignment and indent.
    static constexpr const char* CentredRow = "\\trowd\\trgaph50\\trqc";
    void row(const QList<int>& rightEdges, const QList<QByteArray>& cells, bool heading = false,
             const char* definition = CentredRow);
    void tableEnd(const QByteArray& end);

    // 11. "\qc#Pic\par\pard\par"; marker is "#Pic", "#Pic1" or "#Pic2".
    void pictureMarker(const QString& marker = QStringLiteral("#Pic"));
    // 12. RTF built elsewhere (the discrete program table), as it stands.
    void raw(const QByteArray& rtf);
    // 13. The right-aligned closing line "<testTime> <date and time>"; its
    // "}" closes the document. The time is given, never read here.
    void dateLine(const QString& testTime, const QDateTime& when);

    const QByteArray& bytes() const { return rtf_; }

    // Cell contents.
    static QByteArray cellText(const QString& text);
    // FormatFixed(value, precision, digits) in the user's locale.
    static QByteArray cellNumber(double value, int precision, int digits);
    // "{\b LF text}"
    static QByteArray boldGroup(const QString& text);
    // "\b LF text\b0"
    static QByteArray boldRun(const QString& text);

    // A page-setup margin in hundredths of a millimetre as twips, the
    // fraction dropped.
    static int marginTwips(int hundredthsMm);
    // The user's locale's short date and long time (without a time zone).
    static QString dateTimeText(const QDateTime& when);

    // Where the picture belongs after the document was read: the position
    // of the first paragraph outside any table whose whole text is marker,
    // or -1. Every paragraph the frame writes outside tables carries a
    // label or a colon of the program beside any user text, so only the
    // program's marker paragraph can match; table cells (which may hold a
    // user's name alone) are never taken.
    static int pictureMarkerPosition(const QTextDocument& document, const QString& marker);

    // A picture in place of the marker paragraph in a frame's RTF as written
    // (before it was ever read): the first "\qc<marker>\par\pard\par"
    // gets the picture (rtfPictureGroup) in place of its text, or, for a
    // null picture, loses its text. The RTF as it stands when there is no
    // such marker.
    static QByteArray placePicture(const QByteArray& rtf, const QString& marker, const QImage& picture);

private:
    QByteArray rtf_;
};
