/*
 * Checks how text is turned into RTF. A table of cases compares the escaped form with fixed
 * strings, and a second test puts escaped text into a small document and reads it back with
 * readRtf. Each text of the table goes through both the byte and the string form of the escaper,
 * so the two have to agree.
 */
#include "common/RtfEscape.h"
#include "common/RtfReader.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the other cases' names.
    const char* name;
    const char16_t* text;
    const char* rtf;
};

class RtfEscapeCases : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(RtfEscapeCases, EscapesAsRtfText)
{
    const EscapeCase& c = GetParam();
    EXPECT_EQ(rtfEscapeBytes(QString::fromUtf16(c.text)), QByteArray(c.rtf));
    EXPECT_EQ(rtfEscape(QString::fromUtf16(c.text)), QString::fromLatin1(c.rtf));
}

INSTANTIATE_TEST_SUITE_P(
    RtfEscape, RtfEscapeCases,
    ::testing::Values(EscapeCase{"Ascii", u"plain 1.5", "plain 1.5"},
                      EscapeCase{"Braces", u"a{b}c\\d", "a\\{b\\}c\\\\d"},
                      EscapeCase{"ControlWordsStayText", u"\\par}{\\rtf1", "\\\\par\\}\\{\\\\rtf1"},
                      EscapeCase{"MarkerStaysText", u"#Pic", "#Pic"},
                      EscapeCase{"Cyrillic", u"Реле №5", "\\u1056\\'d0\\u1077\\'e5\\u1083\\'eb\\u1077\\'e5 \\u8470\\'b95"},
                      EscapeCase{"YoAndDegree", u"Ёё°", "\\u1025\\'a8\\u1105\\'b8\\u176\\'b0"},
                      EscapeCase{"Euro", u"€", "\\u8364\\'88"},
                      EscapeCase{"OutsideTheCodePage", u"Ω∞", "\\u937\\'3f\\u8734\\'3f"},
                      EscapeCase{"ReplacementCharacter", u"\uFFFD", "\\u-3\\'3f"},
                      EscapeCase{"SurrogatePair", u"😀", "\\u-10179\\'3f\\u-8704\\'3f"},
                      EscapeCase{"TabsAndLineBreaks", u"a\tb\nc\r\x01", "a\\tab b\\line c"},
                      EscapeCase{"Separators", u"a\u2028b\u2029c", "a\\line b\\line c"},
                      EscapeCase{"FrameMarks", u"\uFDD0#Pic\uFDD1", "#Pic"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever a user types comes back as the same text inside a document, and
// nothing in it can close the document early or become a picture.
TEST(RtfEscape, UserTextReadsBackUnchanged)
{
    const QString texts[] = {
        QStringLiteral("}}}}\\\\{\\b bold?"),
        QStringLiteral("#Pic"),
        QStringLiteral("Иванов И.И. {\\pict\\pngblip 89504e47}"),
        QStringLiteral("\\u1234? \\'e0 ω € ü"),
    };
    for (const QString& text : texts) {
        // The tail would be missing from the text read back if a brace in the text closed the
        // group early.
        const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\uc1 " + rtfEscapeBytes(text) + " tail}";
        QTextDocument document;
        ASSERT_TRUE(readRtf(rtf, &document));
        EXPECT_EQ(document.toPlainText(), text + QStringLiteral(" tail")) << rtf.constData();
        EXPECT_FALSE(document.toHtml().contains(QStringLiteral("<img")));
    }
}

} // namespace
