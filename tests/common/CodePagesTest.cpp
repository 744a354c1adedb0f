/*
 * Checks conversion between QString text and the Cyrillic code pages 1251 and 866, direct
 * conversion between the two pages, the UTF-8 validity check and the choice of encoding for a
 * file's bytes. Properties that hold for a whole page run over a table of decode and encode
 * function pointers, so both pages meet the same demands. Those alone would accept a page with its
 * letters swapped, so a table of known texts pins the actual bytes. The tests share no state; each
 * takes its input from its parameter or from literals.
 */
#include "common/CodePages.h"

#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <QSet>

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

QByteArray allBytes()
{
    QByteArray bytes;
    // The counter is an int because a byte-sized one would wrap before reaching 256 and the loop
    // would not end. Each byte lands at the index equal to its value, which the round-trip test
    // relies on.
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

struct CodePage {
    const char* name;
    QString (*decode)(const QByteArray&);
    QByteArray (*encode)(const QString&);
};

class CodePageTest : public ::testing::TestWithParam<CodePage> {};

// Every byte decodes to its own character and encodes back to itself, so a
// file read and written again keeps its bytes.
TEST_P(CodePageTest, EveryByteRoundTripsThroughItsOwnCharacter)
{
    const QString text = GetParam().decode(allBytes());
    // Fatal on purpose: the loop below indexes the text and would run past the end of a shorter
    // one.
    ASSERT_EQ(text.size(), 256);
    // Two bytes decoding to one character, such as a shared replacement character, would make the
    // set smaller than 256.
    QSet<QChar> distinct(text.begin(), text.end());
    EXPECT_EQ(distinct.size(), 256);
    for (int b = 0; b < 128; ++b)
        EXPECT_EQ(text[b].unicode(), b);
    EXPECT_EQ(GetParam().encode(text), allBytes());
}

TEST_P(CodePageTest, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    // CJK, a symbol outside the basic plane (surrogate pair), a lone surrogate.
    const QString text = QStringLiteral("a\u4E2D") + QString::fromUcs4(U"\U0001F600") + QChar(0xD800) + u'b';
    // Four UTF-16 units stand between a and b but only three marks are expected: the surrogate
    // pair counts once, and the lone surrogate must not swallow the b after it.
    EXPECT_EQ(GetParam().encode(text), QByteArray("a???b"));
}

INSTANTIATE_TEST_SUITE_P(Cyrillic, CodePageTest,
                         ::testing::Values(CodePage{"cp1251", fromCp1251, toCp1251},
                                           CodePage{"cp866", fromCp866, toCp866}),
                         [](const auto& info) { return std::string(info.param.name); });

// One text in three forms. Both pages must hold all its characters, since the test converts in
// every direction and expects no loss.
struct KnownText {
    const char* utf8;
    QByteArray cp1251;
    QByteArray cp866;
};

class KnownTextTest : public ::testing::TestWithParam<KnownText> {};

TEST_P(KnownTextTest, MatchesTheCodePageBytes)
{
    const QString text = QString::fromUtf8(GetParam().utf8);
    EXPECT_EQ(toCp1251(text), GetParam().cp1251);
    EXPECT_EQ(toCp866(text), GetParam().cp866);
    EXPECT_EQ(fromCp1251(GetParam().cp1251), text);
    EXPECT_EQ(fromCp866(GetParam().cp866), text);
    EXPECT_EQ(oemToAnsi(GetParam().cp866), GetParam().cp1251);
    EXPECT_EQ(ansiToOem(GetParam().cp1251), GetParam().cp866);
}

// The rows cover places where the pages differ by more than one fixed offset: п is EF in 1251 and
// AF in 866 (40 hex lower), while the next letter р is F0 and E0 (10 hex lower).
INSTANTIATE_TEST_SUITE_P(
    Letters, KnownTextTest,
    ::testing::Values(
        KnownText{"Дежурный режим.", "\xC4\xE5\xE6\xF3\xF0\xED\xFB\xE9 \xF0\xE5\xE6\xE8\xEC.",
                  "\x84\xA5\xA6\xE3\xE0\xAD\xEB\xA9 \xE0\xA5\xA6\xA8\xAC."},
        KnownText{"АЯаяпр", "\xC0\xDF\xE0\xFF\xEF\xF0", "\x80\x9F\xA0\xEF\xAF\xE0"},
        KnownText{"Ёё№", "\xA8\xB8\xB9", "\xF0\xF1\xFC"},
        KnownText{"ЄєЇїЎў", "\xAA\xBA\xAF\xBF\xA1\xA2", "\xF2\xF3\xF4\xF5\xF6\xF7"},
        KnownText{"°·¤\u00A0", "\xB0\xB7\xA4\xA0", "\xF8\xFA\xFD\xFF"},
        KnownText{"Plain ASCII 0-9 {}\t\r\n", "Plain ASCII 0-9 {}\t\r\n", "Plain ASCII 0-9 {}\t\r\n"}),
                         [](const auto& info) { return paramIndexed(info.index, "Text"); });

TEST(OemAnsiTest, CharactersOnlyOneSideHasBecomeQuestionMarks)
{
    // 866 box drawing and shades have no place in 1251.
    EXPECT_EQ(oemToAnsi("\xB3\xC4\xDB\xB0"), QByteArray("????"));
    // The 1251 euro sign, typographic quotes and dashes have none in 866.
    EXPECT_EQ(ansiToOem("\x88\xAB\xBB\x96\x97"), QByteArray("?????"));
}

struct Utf8Case {
    QByteArray bytes;
    bool valid;
};

class Utf8ValidityTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ValidityTest, Checks)
{
    // Shown as hex because invalid sequences would be unreadable in a failure message.
    EXPECT_EQ(isValidUtf8(GetParam().bytes), GetParam().valid) << GetParam().bytes.toHex().constData();
}

// The upper limit is tested from both sides: F4 8F BF BF is U+10FFFF, the last code point, and F4
// 90 80 80 is the one after it.
INSTANTIATE_TEST_SUITE_P(
    Forms, Utf8ValidityTest,
    ::testing::Values(Utf8Case{"", true}, Utf8Case{"ascii", true}, Utf8Case{"\xD0\x90", true},
                      Utf8Case{"\xE2\x84\x96", true}, Utf8Case{"\xF0\x9F\x98\x80", true},
                      Utf8Case{"\xF4\x8F\xBF\xBF", true},
                      Utf8Case{"\xC0\x80", false},         // overlong NUL
                      Utf8Case{"\xE0\x80\x80", false},     // overlong
                      Utf8Case{"\xED\xA0\x80", false},     // surrogate
                      Utf8Case{"\xF4\x90\x80\x80", false}, // above U+10FFFF
                      Utf8Case{"\xD0", false},             // cut short
                      Utf8Case{"\xD0\x41", false},         // bad continuation
                      Utf8Case{"\x80", false}, Utf8Case{"\xFF", false}),
                         [](const auto& info) {
                             return paramIndexed(info.index, info.param.valid ? "Valid" : "Invalid");
                         });

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    const char* utf8;
};

class DecodeFileTextTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeFileTextTest, PicksTheEncoding)
{
    EXPECT_EQ(decodeFileText(GetParam().bytes), QString::fromUtf8(GetParam().utf8));
}

// In MixedIsCp1251, D0 94 alone would be a valid Д, but the final C4 lacks its continuation byte,
// so D0 and 94 are read as two characters of 1251. The UTF-16 rows give their length because a
// literal without one would end at its first zero byte; of the 5 bytes in the odd row, two are the
// mark, two are k and the last is half a character.
INSTANTIATE_TEST_SUITE_P(
    Encodings, DecodeFileTextTest,
    ::testing::Values(DecodeCase{"Ascii", "[A]\r\nk=v", "[A]\r\nk=v"},
                      DecodeCase{"Cp1251", "k=\xC4\xE0", "k=Да"},
                      DecodeCase{"Utf8WithoutMark", "k=\xD0\x94\xD0\xB0", "k=Да"},
                      DecodeCase{"Utf8WithMark", "\xEF\xBB\xBFk=\xD0\x94", "k=Д"},
                      // After the mark the text is UTF-8 even where it is broken.
                      DecodeCase{"BrokenUtf8WithMark", "\xEF\xBB\xBFk=\xC4", "k=\xEF\xBF\xBD"},
                      // One invalid sequence makes the whole file code page 1251.
                      DecodeCase{"MixedIsCp1251", "\xD0\x94 \xC4", "Р” Д"},
                      DecodeCase{"Utf16Le", QByteArray("\xFF\xFEk\0=\0\x14\x04", 8), "k=Д"},
                      DecodeCase{"Utf16Be", QByteArray("\xFE\xFF\0k\0=\x04\x14", 8), "k=Д"},
                      DecodeCase{"Utf16OddByteDropped", QByteArray("\xFF\xFEk\0=", 5), "k"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
