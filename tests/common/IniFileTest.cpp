/*
 * Exercises IniFile from text to disk: lookups, typed values, edits, many-key sections, encodings,
 * and loading and saving. Most tests build an object from a literal or by writes, then compare a
 * value read back or the whole text, so a change to an untouched line fails too. Text cases go
 * through loadFromText and toText, encoding cases through loadFromBytes and toBytes, and disk
 * cases through a temporary folder. The locale tests change the process-wide default QLocale and
 * must put it back. Names match without case and the first section of a name wins, rules that the
 * lookups, listings and edits share.
 */
#include "common/IniFile.h"

#include "common/CodePages.h"
#include "common/FileReasonTexts.h"
#include "common/FileSave.h"
#include "support/FullDisk.h"
#include "support/TestFiles.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <limits>

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The macro must expand to a string literal, since it is joined to "/ini/" by literal
// concatenation. The closing slash lets a bare file name be appended.
const QString kDataDir = QStringLiteral(KELVARY_TEST_DATA "/ini/");

// Decodes the literal as UTF-8 here, so these tests skip the encoding detection of loadFromBytes.
// The object has no file name, and UpdateFile would fail on it.
IniFile fromText(const char* utf8)
{
    IniFile ini;
    ini.loadFromText(QString::fromUtf8(utf8));
    return ini;
}

// ---- reading ----------------------------------------------------------------

struct Lookup {
    // Names are passed to the lookup as written, so a row may pad them or change their case to
    // test the matching.
    const char* section;
    const char* key;
    const char* expected; // nullptr: the default comes back
};

// A lookup trims names, ignores their case and takes the first match. The value is what follows
// the first '=', trimmed at both ends but not inside, so "Eq=x=y" gives "x=y" and "  a  b  " gives
// "a  b".
TEST(IniFileRead, FindsValuesAsTheWindowsProgramDoes)
{
    // "[broken" has no closing bracket and opens no section, so the "Indented" line after it still
    // belongs to General. Text after a closing bracket is ignored, which makes "[ Other ] trailing
    // text" the section "Other". The orphan line stands before the first header and is in no
    // section, not even in one named "".
    const IniFile ini = fromText("; leading comment\n"
                                 "orphan=before any section\n"
                                 "[General]\n"
                                 "Name = Kelvary  \n"
                                 "Empty=\n"
                                 "Spaces =   a  b  \n"
                                 "Eq=x=y\n"
                                 "noequals line\n"
                                 ";Commented=1\n"
                                 "=no key\n"
                                 "[broken\n"
                                 "  Indented\t=\tvalue\t\n"
                                 "[ Other ] trailing text\n"
                                 "KEY=first\n"
                                 "key=second\n"
                                 "[general]\n"
                                 "Late=in a repeated section\n");
    const Lookup cases[] = {
        {"General", "Name", "Kelvary"},
        {"GENERAL", "name", "Kelvary"},
        {" General ", " Name ", "Kelvary"},
        {"General", "Empty", ""},
        {"General", "Spaces", "a  b"},
        {"General", "Eq", "x=y"},
        {"General", "Indented", "value"},
        {"General", "Commented", nullptr},
        {"General", ";Commented", nullptr},
        {"General", "noequals line", nullptr},
        {"General", "orphan", nullptr},
        {"", "orphan", nullptr},
        {"Other", "key", "first"},
        {"other", "KEY", "first"},
        {"General", "Late", nullptr}, // only the first section of a name is read
        {"Missing", "Name", nullptr},
    };
    // ReadString alone could not tell a missing key from one that holds the default, so the
    // default is a text that occurs nowhere in the file, and ValueExists must agree. "Empty="
    // exists with an empty value and must not fall back to the default.
    for (const Lookup& c : cases) {
        const QString def = QStringLiteral("<default>");
        const QString got = ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), def);
        EXPECT_EQ(got, c.expected ? QString::fromUtf8(c.expected) : def) << c.section << " / " << c.key;
        EXPECT_EQ(ini.ValueExists(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.expected != nullptr)
            << c.section << " / " << c.key;
    }
}

// Section and key are each looked up in the opposite or a lower case, which folding of ASCII
// letters alone would not match.
TEST(IniFileRead, NamesCompareCaseInsensitivelyInCyrillicToo)
{
    const IniFile ini = fromText("[Модуль]\nИмя=Реле\n");
    EXPECT_EQ(ini.ReadString("МОДУЛЬ", "имя", ""), "Реле");
}

TEST(IniFileRead, ListsSectionsAndKeysInFileOrderOnce)
{
    // "Z" repeats "z" and is listed once, under its first spelling. The second "[b]" adds neither
    // a section nor its key "w", as only the first section of a name is read. "Empty" is listed by
    // ReadSections although SectionExists denies it.
    const IniFile ini = fromText("[B]\nz=1\n; a=comment\ny=2\nZ=3\n[Empty]\n[a]\nk=1\n[b]\nw=4\n");
    EXPECT_EQ(ini.ReadSections(), QStringList({"B", "Empty", "a"}));
    EXPECT_EQ(ini.ReadSection("b"), QStringList({"z", "y"}));
    EXPECT_EQ(ini.ReadSection("Empty"), QStringList());
    EXPECT_EQ(ini.ReadSection("Missing"), QStringList());
    EXPECT_TRUE(ini.SectionExists("b"));
    // As in the original, a section without keys does not count.
    EXPECT_FALSE(ini.SectionExists("Empty"));
    EXPECT_FALSE(ini.SectionExists("Missing"));
}

TEST(IniFileRead, AcceptsAnyLineEnd)
{
    // The four texts use CR LF, LF with no end on the last line, CR alone, and a mixture. All come
    // out of toText with CR LF after every line, the last one included.
    for (const char* text : {"[S]\r\na=1\r\nb=2\r\n", "[S]\na=1\nb=2", "[S]\ra=1\rb=2\r", "[S]\r\na=1\nb=2\r"}) {
        const IniFile ini = fromText(text);
        EXPECT_EQ(ini.ReadString("S", "a", ""), "1") << text;
        EXPECT_EQ(ini.ReadString("S", "b", ""), "2") << text;
        EXPECT_EQ(ini.toText(), QStringLiteral("[S]\r\na=1\r\nb=2\r\n")) << text;
    }
}

// ---- typed values -------------------------------------------------------------

struct TypedCase {
    const char* text;
    // A result of -7 for a text such as "1.5" or "abc" means that it was refused and the default
    // came back.
    int integer; // read with default -7
    // With true as the default, false can come only from a text that was read as the number zero.
    bool boolean; // read with default true
};

TEST(IniFileTyped, IntegersAndBooleans)
{
    // Hex is taken as a 32-bit pattern, so 0xFFFFFFFF reads as -1, while the decimal 2147483648 is
    // out of range and gives the default. A boolean is a number compared with zero: "2" is true,
    // and the word "true" is no number, so it gives the default as well.
    const TypedCase cases[] = {
        {"42", 42, true},       {"-7", -7, true},        {"0", 0, false},      {"2", 2, true},
        {"0x1F", 31, true},     {"0XFF", 255, true},     {"0xFFFFFFFF", -1, true},
        {"-2147483648", std::numeric_limits<int>::min(), true},
        {"2147483648", -7, true}, {"1.5", -7, true},     {"abc", -7, true},    {"true", -7, true},
        {"", -7, true},         {"$10", -7, true},       {"0x", -7, true},
    };
    for (const TypedCase& c : cases) {
        IniFile ini;
        ini.WriteString("V", "v", QString::fromLatin1(c.text));
        EXPECT_EQ(ini.ReadInteger("V", "v", -7), c.integer) << c.text;
        EXPECT_EQ(ini.ReadBool("V", "v", true), c.boolean) << c.text;
    }
    // Here the defaults are turned round: false must come back for a missing key and for "no",
    // which rules out a ReadBool that answers true to whatever it cannot read.
    IniFile ini;
    EXPECT_EQ(ini.ReadInteger("V", "missing", 5), 5);
    EXPECT_FALSE(ini.ReadBool("V", "missing", false));
    ini.WriteString("V", "garbage", "no");
    EXPECT_FALSE(ini.ReadBool("V", "garbage", false));
}

// Runs each test under a locale with a decimal point and one with a decimal comma.
// QLocale::setDefault acts on the whole process, so TearDown restores the saved locale for the
// tests that follow.
class IniFileLocale : public ::testing::TestWithParam<QLocale::Language> {
protected:
    void SetUp() override
    {
        saved_ = QLocale();
        QLocale::setDefault(GetParam() == QLocale::C ? QLocale::c() : QLocale(GetParam()));
    }
    void TearDown() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

TEST_P(IniFileLocale, FloatsReadWithEitherSeparator)
{
    // Both separators are read under both locales. The default -1 marks refusal: "1,000.5" holds
    // two separators and grouping is not read, a unit after the number spoils it, and the words
    // NAN and INF are not numbers here.
    const std::pair<const char*, double> cases[] = {
        {"1.5", 1.5}, {"1,5", 1.5}, {"-2.5e3", -2500}, {"7", 7},
        {"abc", -1}, {"", -1}, {"1,000.5", -1}, {"1.5V", -1}, {"NAN", -1}, {"INF", -1},
    };
    for (const auto& [text, expected] : cases) {
        IniFile ini;
        ini.WriteString("V", "v", QString::fromLatin1(text));
        EXPECT_EQ(ini.ReadFloat("V", "v", -1), expected) << text;
    }
}

// Integers and booleans look the same in every locale, while floats take the separator of the
// current one. Floats keep at most 15 significant digits, and a small one takes the E form without
// padding the exponent, as in 1.5E-7.
TEST_P(IniFileLocale, WritesTypedValuesInTheWindowsForms)
{
    IniFile ini;
    ini.WriteInteger("V", "min", std::numeric_limits<int>::min());
    ini.WriteBool("V", "yes", true);
    ini.WriteBool("V", "no", false);
    ini.WriteFloat("V", "quarter", 0.25);
    ini.WriteFloat("V", "third", 1.0 / 3);
    ini.WriteFloat("V", "tiny", 1.5e-7);
    const QString expected = QStringLiteral("[V]\r\nmin=-2147483648\r\nyes=1\r\nno=0\r\nquarter=0.25\r\n"
                                            "third=0.333333333333333\r\ntiny=1.5E-7\r\n");
    // Each '.' in the expected text is a decimal separator, so one replace adapts it: under the
    // comma locale the line becomes "quarter=0,25".
    EXPECT_EQ(ini.toText(), QString(expected).replace(u'.', QLocale().decimalPoint()));
    // Reading back returns the exact double for 0.25 and 1.5e-7. The third is left out, because
    // 0.333333333333333 is a different double from 1.0 / 3.
    EXPECT_EQ(ini.ReadFloat("V", "quarter", 0), 0.25);
    EXPECT_EQ(ini.ReadFloat("V", "tiny", 0), 1.5e-7);
    EXPECT_EQ(ini.ReadInteger("V", "min", 0), std::numeric_limits<int>::min());
    EXPECT_TRUE(ini.ReadBool("V", "yes", false));
    EXPECT_FALSE(ini.ReadBool("V", "no", true));
}

INSTANTIATE_TEST_SUITE_P(Locales, IniFileLocale, ::testing::Values(QLocale::C, QLocale::Russian),
                         [](const auto& info) { return info.param == QLocale::C ? "Point" : "Comma"; });

// ---- writing ------------------------------------------------------------------

struct EditCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    const char* before;
    // A plain function pointer: the lambdas in the table can convert to it only as long as they
    // capture nothing.
    void (*edit)(IniFile&);
    // The complete text expected after the edit, including the lines that must stay as they were.
    const char* after;
};

class IniFileEdit : public ::testing::TestWithParam<EditCase> {};

// toText is compared as a whole, so the odd spacing of untouched lines, comments and blank lines
// is checked along with the edited line.
TEST_P(IniFileEdit, ChangesOnlyWhatItMust)
{
    IniFile ini = fromText(GetParam().before);
    GetParam().edit(ini);
    EXPECT_EQ(ini.toText(), QString::fromUtf8(GetParam().after));
}

// A changed value rewrites its line as "Key=value" with the key spelled as in the file, while an
// equal value, compared after trimming, leaves the line alone. A new key goes after the last line
// of its section that is not blank, so "y" lands below "; note" and above the blank lines. A new
// section goes to the end with one blank line before it, unless one is there already or the file
// is empty. A CR LF pair inside a value becomes two spaces, one for each character.
INSTANTIATE_TEST_SUITE_P(
    Edits, IniFileEdit,
    ::testing::Values(
        EditCase{"ChangedValueRewritesItsLine", "[A]\r\n  Key = old  \r\nother =  x \r\n",
                 [](IniFile& ini) { ini.WriteString("a", "KEY", "new"); }, "[A]\r\nKey=new\r\nother =  x \r\n"},
        EditCase{"SameValueKeepsTheLine", "[A]\r\n  Key = old  \r\n",
                 [](IniFile& ini) { ini.WriteString("A", "Key", "  old "); }, "[A]\r\n  Key = old  \r\n"},
        EditCase{"NewKeyAfterTheLastLineOfItsSection", "[A]\r\nx=1\r\n; note\r\n\r\n\r\n[B]\r\n",
                 [](IniFile& ini) { ini.WriteString("A", "y", "2"); },
                 "[A]\r\nx=1\r\n; note\r\ny=2\r\n\r\n\r\n[B]\r\n"},
        EditCase{"NewKeyInAnEmptySection", "[A]\r\n\r\n[B]\r\n",
                 [](IniFile& ini) { ini.WriteString("A", "k", "v"); }, "[A]\r\nk=v\r\n\r\n[B]\r\n"},
        EditCase{"NewSectionAtTheEndAfterABlankLine", "[A]\r\nx=1\r\n",
                 [](IniFile& ini) { ini.WriteString("New", "k", "v"); }, "[A]\r\nx=1\r\n\r\n[New]\r\nk=v\r\n"},
        EditCase{"NewSectionAfterAnExistingBlankLine", "[A]\r\nx=1\r\n\r\n",
                 [](IniFile& ini) { ini.WriteString("New", "k", "v"); }, "[A]\r\nx=1\r\n\r\n[New]\r\nk=v\r\n"},
        EditCase{"NewSectionAfterAnEmptyOne", "[A]\r\n",
                 [](IniFile& ini) { ini.WriteString("New", "k", "v"); }, "[A]\r\n\r\n[New]\r\nk=v\r\n"},
        EditCase{"NewSectionAfterLeadingComments", "; c\r\n",
                 [](IniFile& ini) { ini.WriteString("S", "k", "v"); }, "; c\r\n\r\n[S]\r\nk=v\r\n"},
        EditCase{"FirstSectionOfAnEmptyFile", "", [](IniFile& ini) { ini.WriteString(" S ", " k ", " v "); },
                 "[S]\r\nk=v\r\n"},
        EditCase{"LineBreaksInAValueBecomeSpaces", "",
                 [](IniFile& ini) { ini.WriteString("S", "k", "one\r\ntwo\nthree\r"); },
                 "[S]\r\nk=one  two three\r\n"},
        EditCase{"DeleteKeyRemovesEveryLineOfTheKey", "[A]\r\nk=1\r\n; k=comment\r\nK = 2\r\nj=3\r\n",
                 [](IniFile& ini) { ini.DeleteKey("a", "k"); }, "[A]\r\n; k=comment\r\nj=3\r\n"},
        EditCase{"DeleteMissingKeyChangesNothing", "[A]\r\nk=1\r\n",
                 [](IniFile& ini) {
                     // The first call has the section but not the key, the second not even the
                     // section. Neither may add a header or touch a line.
                     ini.DeleteKey("A", "x");
                     ini.DeleteKey("B", "k");
                 },
                 "[A]\r\nk=1\r\n"},
        EditCase{"EraseSectionRemovesEveryCopyWithItsLines", "; top\r\n[A]\r\nk=1\r\n[B]\r\nj=2\r\n[a]\r\n; c\r\n",
                 [](IniFile& ini) { ini.EraseSection("A"); }, "; top\r\n[B]\r\nj=2\r\n"},
        EditCase{"ClearEmptiesEverything", "[A]\r\nk=1\r\n", [](IniFile& ini) { ini.Clear(); }, ""},
        EditCase{"DeletedKeyWrittenAgainGoesAfterTheLastLineLeft", "[A]\r\nk=1\r\nj=2\r\n\r\n[B]\r\n",
                 [](IniFile& ini) {
                     // Once both keys are gone only the header is left, so the new line goes
                     // directly below it and above the blank line. It is spelled "J" as in this
                     // write, since no earlier line is left to give the spelling.
                     ini.DeleteKey("A", "j");
                     ini.DeleteKey("A", "k");
                     ini.WriteString("A", "J", "3");
                 },
                 "[A]\r\nJ=3\r\n\r\n[B]\r\n"},
        EditCase{"NewSectionAfterASectionWhoseKeysWereDeleted", "[A]\r\nk=1\r\n",
                 [](IniFile& ini) {
                     // Deleting the last key leaves the header "[A]" in place, and the new section
                     // is set off from it by a blank line.
                     ini.DeleteKey("A", "k");
                     ini.WriteString("N", "k", "v");
                 },
                 "[A]\r\n\r\n[N]\r\nk=v\r\n"},
        EditCase{"KeysOfTheFirstSectionOfANameOnly", "[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n",
                 [](IniFile& ini) {
                     // The first "[A]" has no "j", so the write adds one there and leaves the "j"
                     // of the second copy alone. DeleteKey also stays within the first copy,
                     // unlike EraseSection, which removes every copy.
                     ini.WriteString("A", "j", "4");
                     ini.DeleteKey("A", "k");
                 },
                 "[A]\r\nj=4\r\n[a]\r\nk=2\r\nj=3\r\n"},
        EditCase{"AKeyWithoutANameIsWrittenEachTimeAndNeverFound", "[A]\r\nk=1\r\n",
                 [](IniFile& ini) {
                     // A blank key is trimmed to an empty one, which matches no line: each write
                     // adds another "=value" line, the read returns its default "none", and the
                     // delete removes nothing. That default is stored in "k" so that the expected
                     // text shows it.
                     ini.WriteString("A", " ", "x");
                     ini.WriteString("A", "", "y");
                     ini.WriteString("A", "k", ini.ReadString("A", "", "none"));
                     ini.DeleteKey("A", "");
                 },
                 "[A]\r\nk=none\r\n=x\r\n=y\r\n"},
        EditCase{"SectionWrittenAfterAnEraseIsFoundAgain", "[A]\r\nk=1\r\n[B]\r\nj=2\r\n[C]\r\n",
                 [](IniFile& ini) {
                     // Erasing "[A]" moves the lines of "[B]" and "[C]" up by two, and the later
                     // writes must find them at their new places. "A" is then unknown and is made
                     // again at the end, not where it once stood.
                     ini.EraseSection("a");
                     ini.WriteString("c", "x", "1");
                     ini.WriteString("A", "k", "5");
                     ini.WriteString("B", "j", "6");
                 },
                 "[B]\r\nj=6\r\n[C]\r\nx=1\r\n\r\n[A]\r\nk=5\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A program's file holds thousands of keys in one section, written,
// rewritten and deleted one by one: every step reads and writes what a walk
// over the lines would, whatever the case of the names, also once most of
// them have been deleted.
TEST(IniFileIndex, ThousandsOfKeysReadWrittenAndDeletedInAnyCase)
{
    // The section starts with a comment and a blank line and is followed by another one, so the
    // new keys must go between "; kept" and the blank line.
    IniFile ini = fromText("; head\r\n[Modes]\r\n; kept\r\n\r\n[Other]\r\nk=1\r\n");
    const int count = 3000;
    // The name mixes Latin letters, digits and Cyrillic, and its upper form differs in both
    // alphabets: "Mode1_Ключ" and "MODE1_КЛЮЧ".
    auto name = [](int k, bool upper) {
        const QString key = QStringLiteral("Mode%1_Ключ").arg(k);
        return upper ? key.toUpper() : key;
    };
    for (int k = 0; k < count; ++k)
        ini.WriteInteger("Modes", name(k, false), k);
    // Rewrites the even keys through the upper-case spelling. They must be changed in place,
    // keeping the mixed-case name of the first pass, and not added a second time.
    for (int k = 0; k < count; k += 2)
        ini.WriteInteger("MODES", name(k, true), -k);
    // Deletes the 2000 keys that are not multiples of 3, switching the spelling with each number,
    // so that 1000 are left between the gaps.
    for (int k = 0; k < count; ++k)
        if (k % 3 != 0)
            ini.DeleteKey("modes", name(k, k % 2 == 0));
    // Traced: 4 is gone, 6 is kept with -6 from the second pass, and 9 is kept with its first
    // value 9.
    for (int k = 0; k < count; ++k) {
        const bool kept = k % 3 == 0;
        ASSERT_EQ(ini.ValueExists("Modes", name(k, true)), kept) << k;
        if (kept)
            ASSERT_EQ(ini.ReadInteger("modes", name(k, false), 0), k % 2 == 0 ? -k : k) << k;
    }
    // "last" must go after the last key still there, 2997. Key 1 was deleted before, so writing it
    // again adds a new line at the end, in the upper-case spelling used now.
    ini.WriteString("Modes", "last", "x");
    ini.WriteString("Modes", name(1, true), "again");

    QString expected = QStringLiteral("; head\r\n[Modes]\r\n; kept\r\n");
    // Survivors keep their original order and spelling, although the even ones were last written
    // in upper case.
    for (int k = 0; k < count; k += 3)
        expected += QStringLiteral("%1=%2\r\n").arg(name(k, false)).arg(k % 2 == 0 ? -k : k);
    expected += QStringLiteral("last=x\r\n%1=again\r\n\r\n[Other]\r\nk=1\r\n").arg(name(1, true));
    EXPECT_EQ(ini.toText(), expected);
    // 1000 survivors, "last" and the rewritten key 1 make 1002.
    EXPECT_EQ(ini.ReadSection("Modes").size(), count / 3 + 2);
    EXPECT_EQ(ini.ReadString("Modes", name(1, false), ""), "again");
}

// Case-insensitive names beyond ASCII: a key is found by any spelling that
// compares equal without case, and by no other.
TEST(IniFileIndex, NamesOutsideAsciiAreFoundByEveryCaseOfThem)
{
    IniFile ini = fromText("[Ωμέγα]\r\nΣίγμα=1\r\nstraße=2\r\n\xF0\x90\x90\x80=3\r\n");
    EXPECT_EQ(ini.ReadString("ΩΜΈΓΑ", "ΣΊΓΜΑ", ""), "1");
    EXPECT_EQ(ini.ReadString("ωμέγα", "σίγμα", ""), "1");
    // Case is compared letter by letter, so the one letter "ß" does not match the two letters
    // "SS". "STRAßE" differs from the stored key only in case and is found.
    EXPECT_EQ(ini.ReadString("Ωμέγα", "STRASSE", "none"), "none");
    EXPECT_EQ(ini.ReadString("Ωμέγα", "STRAßE", ""), "2");
    // Deseret: a letter outside the first plane and its small form.
    EXPECT_EQ(ini.ReadString("Ωμέγα", QString::fromUtf8("\xF0\x90\x90\xA8"), ""), "3");
    // Confirms that Qt itself holds the two letters equal, which is the measure for the lookup
    // above. Each is a surrogate pair in UTF-16, so folding one QChar at a time would miss the
    // match.
    EXPECT_EQ(QString::fromUtf8("\xF0\x90\x90\x80").compare(QString::fromUtf8("\xF0\x90\x90\xA8"), Qt::CaseInsensitive),
              0);
}

// ---- encodings and files --------------------------------------------------------

TEST(IniFileEncoding, ForeignCp1251FileIsReadAndWrittenBackByteForByte)
{
    const QByteArray original = readFileBytes(kDataDir + "foreign-cp1251.ini");
    // Every check below needs the contents of the data file, so the test stops here if there are
    // none.
    ASSERT_FALSE(original.isEmpty());
    IniFile ini;
    ini.loadFromBytes(original);
    EXPECT_EQ(ini.ReadString("Module", "Name", ""), "Реле тока");
    EXPECT_EQ(ini.ReadFloat("Module", "Ratio", 0), 0.5);
    EXPECT_EQ(ini.ReadInteger("Limits", "Imax", 0), 31);
    EXPECT_EQ(ini.ReadString("Foreign Tool", "Keep", ""), "as  is");
    // Writing back the values it holds changes no byte.
    for (const QString& section : ini.ReadSections())
        for (const QString& key : ini.ReadSection(section))
            ini.WriteString(section, key, ini.ReadString(section, key, ""));
    EXPECT_EQ(ini.toBytes(), original);

    // Section and key are given in other cases than in the file. The line keeps its own spelling
    // "Steps" but loses the spaces around '=', and no other byte may change.
    ini.WriteInteger("module", "STEPS", 12);
    QByteArray expected = original;
    expected.replace("Steps = 10", "Steps=12");
    EXPECT_EQ(ini.toBytes(), expected);
}

TEST(IniFileEncoding, Utf8WithMarkIsReadAndWrittenAsCp1251)
{
    IniFile ini;
    ASSERT_TRUE(ini.loadFromFile(kDataDir + "utf8-bom.ini"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"Модуль"}));
    EXPECT_EQ(ini.ReadString("Модуль", "Name", ""), "Реле № 5 €");
    // The omega is still there in memory after loading; it is lost only on the way to bytes.
    EXPECT_EQ(ini.ReadString("Модуль", "Z", ""), "5 Ω");
    // No mark, CR LF, and '?' for the omega, which 1251 lacks.
    EXPECT_EQ(ini.toBytes(), toCp1251("[Модуль]\r\nName=Реле № 5 €\r\nZ=5 ?\r\n"));
}

TEST(IniFileEncoding, ReadsUtf8WithoutMarkAndUtf16)
{
    const QString text = QStringLiteral("[Язык]\r\nButtonLoad=Загрузить\r\n");
    // Both UTF-16 forms start with their byte order mark, FF FE for low byte first and FE FF for
    // high byte first.
    QByteArray utf16le("\xFF\xFE");
    QByteArray utf16be("\xFE\xFF");
    for (QChar c : text) {
        // Splits each UTF-16 unit by hand: "Я", U+042F, gives 2F 04 in the first array and 04 2F
        // in the second.
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    // UTF-8 without a mark and 1251 carry no sign of their encoding, so the reader has to tell
    // them apart by the bytes themselves.
    for (const QByteArray& bytes : {text.toUtf8(), utf16le, utf16be, toCp1251(text)}) {
        IniFile ini;
        ini.loadFromBytes(bytes);
        EXPECT_EQ(ini.ReadString("язык", "buttonload", ""), "Загрузить") << bytes.toHex().constData();
    }
}

// What the program writes reads back as written, also when its 1251 bytes
// happen to form valid UTF-8 ("Рё" is D0 B8, the UTF-8 of "и"; "П" and a
// soft hyphen are CF AD, the UTF-8 of a Coptic letter).
TEST(IniFileEncoding, WrittenTextReadsBackEvenWhenItsBytesLookLikeUtf8)
{
    for (const QString& value : {QStringLiteral("Рё"), QStringLiteral("П\u00AD"), QStringLiteral("Реле тока")}) {
        IniFile ini;
        ini.WriteString(QStringLiteral("Head"), QStringLiteral("Station"), value);
        const QByteArray bytes = ini.toBytes();
        IniFile reread;
        reread.loadFromBytes(bytes);
        EXPECT_EQ(reread.ReadString(QStringLiteral("Head"), QStringLiteral("Station"), QString()), value)
            << bytes.toHex().constData();
        // A second write gives the same bytes, so whatever keeps an ambiguous text readable does
        // not pile up from one save to the next.
        EXPECT_EQ(reread.toBytes(), bytes) << bytes.toHex().constData();
    }
    // A file that reads unambiguously gets nothing added.
    IniFile plain;
    plain.WriteString(QStringLiteral("Head"), QStringLiteral("Station"), QStringLiteral("Реле тока"));
    EXPECT_EQ(plain.toBytes(), toCp1251(QStringLiteral("[Head]\r\nStation=Реле тока\r\n")));
}

// Each test gets a folder of its own, which QTemporaryDir removes together with its contents when
// the fixture is destroyed.
class IniFileOnDisk : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir_;
};

TEST_F(IniFileOnDisk, MissingFileReadsAsEmptyAndUpdateFileCreatesIt)
{
    // Naming a missing file is no error: the object starts empty and remembers the name, which is
    // where UpdateFile writes.
    IniFile ini(path("options.ini"));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_EQ(ini.FileName(), path("options.ini"));
    ini.WriteString("Main", "Language", "Русский");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(readFileBytes(path("options.ini")), toCp1251("[Main]\r\nLanguage=Русский\r\n"));
    // Nothing but the file is left behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"options.ini"}));
    const IniFile reread(path("options.ini"));
    EXPECT_EQ(reread.ReadString("main", "language", ""), "Русский");
}

TEST_F(IniFileOnDisk, LoadingReplacesTheContents)
{
    ASSERT_TRUE(writeFileBytes(path("b.ini"), "[B]\r\nk=2\r\n"));
    IniFile ini = fromText("[A]\r\nk=1\r\n");
    ASSERT_TRUE(ini.loadFromFile(path("b.ini")));
    EXPECT_EQ(ini.ReadSections(), QStringList({"B"}));
    // A missing file counts as a successful load of nothing: the call returns true and the earlier
    // contents are still dropped. A target that is refused returns false instead.
    ASSERT_TRUE(ini.loadFromFile(path("missing.ini")));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

TEST_F(IniFileOnDisk, UnreadableTargetsFail)
{
    IniFile ini;
    ini.WriteString("S", "k", "v");
    EXPECT_FALSE(ini.saveToFile(path("no-such-folder/x.ini")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    // Saving onto an existing folder must fail and must leave the folder where it is.
    EXPECT_FALSE(ini.saveToFile(path("folder")));
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
    EXPECT_FALSE(IniFile().UpdateFile()); // no file name
    // The object still holds "S" from above, so the check that follows shows that a failed load
    // empties it too.
    EXPECT_FALSE(ini.loadFromFile(path("folder")));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

// Qt's warnings while it lives.
class CapturedWarnings {
public:
    // The handler is a global of the process, and the previous one is kept for the destructor. Use
    // one object at a time, since all of them share one list.
    CapturedWarnings() { previous_ = qInstallMessageHandler(&CapturedWarnings::take); }
    ~CapturedWarnings()
    {
        // The old handler goes back first, so that no further warning can reach the list after it
        // is cleared for the next object.
        qInstallMessageHandler(previous_);
        taken().clear();
    }
    // The list is static because Qt's message handler is a plain function without a pointer to an
    // object.
    static QStringList& taken()
    {
        static QStringList list;
        return list;
    }

private:
    static void take(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Messages of other types are dropped, not passed on to the previous handler.
        if (type == QtWarningMsg)
            taken() << text;
    }
    QtMessageHandler previous_;
};

// What is no setup a module could have written is refused at once with a
// warning that names it: a FIFO would block the open for ever, /dev/zero
// never ends, and a huge file only fills the memory. A file of the largest
// size taken is read.
TEST_F(IniFileOnDisk, WhatIsNoSetupIsRefusedAtOnceAndNamed)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.ini")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.ini"));
    // The head is 11 bytes and ends in ';', so the filler of MaxFileBytes - 11 bytes is one long
    // comment and the file has exactly the largest size. The huge file differs from it by a single
    // byte.
    const QByteArray head("[S]\r\nk=1\r\n;");
    ASSERT_TRUE(writeFileBytes(path("largest.ini"), head + QByteArray(IniFile::MaxFileBytes - head.size(), 'x')));
    ASSERT_TRUE(writeFileBytes(path("huge.ini"), head + QByteArray(IniFile::MaxFileBytes + 1 - head.size(), 'x')));
    // The program's own reasons, in the built-in language.
    const FileReasonTexts reasons;
    const struct {
        QString file;
        QString why;
    } refused[] = {
        {path("fifo.ini"), reasons.NotRegularFile},
        {QStringLiteral("/dev/zero"), reasons.NotRegularFile},
        {path("folder.ini"), reasons.NotRegularFile},
        {path("huge.ini"), reasons.FileTooLarge},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.file.toStdString());
        // Made anew in each round, so the list holds the warnings of this file alone.
        CapturedWarnings warnings;
        // Starts with a section, so that the empty listing below proves the refused load cleared
        // it.
        IniFile ini = fromText("[Old]\r\nk=1\r\n");
        {
            // The inner block ends the watchdog before the checks, so its 20 seconds cover the
            // load alone.
            Watchdog watchdog("loading a file that is no setup", std::chrono::seconds(20));
            EXPECT_FALSE(ini.loadFromFile(c.file));
        }
        EXPECT_TRUE(ini.ReadSections().isEmpty());
        // Comparing the whole list demands exactly one warning. The two-argument arg() fills both
        // places in one pass, so a '%' in a path is not taken for a placeholder.
        EXPECT_EQ(warnings.taken(), QStringList{QStringLiteral("kelvary: %1: %2; not read").arg(c.file, c.why)});
    }
    IniFile largest;
    EXPECT_TRUE(largest.loadFromFile(path("largest.ini")));
    EXPECT_EQ(largest.ReadString("S", "k", ""), "1");
}

// What the reader would refuse is never written: a file of the largest
// size taken is saved and read back, one byte more fails as too large and
// the old file stays.
TEST_F(IniFileOnDisk, NoFileIsWrittenThatTheReaderRefuses)
{
    const QByteArray old("[Old]\r\nk=1\r\n");
    ASSERT_TRUE(writeFileBytes(path("setup.ini"), old));
    const QString head = QStringLiteral("[S]\r\nk=");
    const qsizetype fill = IniFile::MaxFileBytes - head.size() - 2;  // and the line's CR LF
    IniFile largest;
    // The text is plain ASCII, so one character is one byte in the file. With a head of 7
    // characters and 2 for the line end, the fill is MaxFileBytes - 9.
    largest.loadFromText(head + QString(fill, QLatin1Char('x')) + QStringLiteral("\r\n"));
    SaveFailure failure;
    ASSERT_TRUE(largest.saveToFile(path("largest.ini"), &failure)) << failure.text.toStdString();
    ASSERT_EQ(QFileInfo(path("largest.ini")).size(), IniFile::MaxFileBytes);
    IniFile back;
    EXPECT_TRUE(back.loadFromFile(path("largest.ini")));
    EXPECT_EQ(back.ReadString("S", "k", "").size(), fill);

    IniFile larger;
    larger.loadFromText(head + QString(fill + 1, QLatin1Char('x')) + QStringLiteral("\r\n"));
    // loadFromText takes the oversized text, and the limit applies on saving. The target is the
    // file written at the start, so the last check can show that its bytes are intact.
    EXPECT_FALSE(larger.saveToFile(path("setup.ini"), &failure));
    EXPECT_EQ(failure.systemError, EFBIG);
    EXPECT_EQ(failure.text, FileReasonTexts().FileTooLarge);
    EXPECT_EQ(readFileBytes(path("setup.ini")), old);
}

// A save that cannot write in its folder leaves the old file. Permissions
// bind a user, not root, so as root (CI) the folder is a read-only mount.
TEST_F(IniFileOnDisk, FailedSaveLeavesTheOldFile)
{
    const QByteArray old("[Old]\r\nk=1\r\n");
    IniFile ini;
    ini.WriteString("New", "k", "2");
    SaveFailure failure;
    // The effective user decides which permission checks apply, so it selects the way the folder
    // is made unwritable.
    if (geteuid() == 0) {
        FullDisk disk;
        if (!disk.isMounted())
            GTEST_SKIP() << disk.skipReason().toStdString();
        ASSERT_TRUE(disk.writeFile(QStringLiteral("setup.ini"), old));
        // The old file must be in place before this, as nothing can be written to the mount
        // afterwards.
        ASSERT_TRUE(disk.makeReadOnly());
        EXPECT_FALSE(ini.saveToFile(disk.path(QStringLiteral("setup.ini")), &failure));
        // A read-only mount reports EROFS, where the missing permission in the other branch
        // reports EACCES.
        EXPECT_EQ(failure.systemError, EROFS);
        EXPECT_EQ(readFileBytes(disk.path(QStringLiteral("setup.ini"))), old);
        return;
    }
    ASSERT_TRUE(writeFileBytes(path("setup.ini"), old));
    // Takes write permission from the folder only and leaves the file's own permissions as they
    // are, so the failure comes from creating an entry in the folder.
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(ini.saveToFile(path("setup.ini"), &failure));
    // Restored before the checks, because QTemporaryDir could not delete the file from a folder
    // without write permission.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(failure.systemError, EACCES);
    EXPECT_EQ(readFileBytes(path("setup.ini")), old);
}

} // namespace
