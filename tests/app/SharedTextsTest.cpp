/*
 * Checks how a language file changes the program's shared texts. An IniFile made from text or raw
 * bytes goes to loadLanguage, which updates the fields of the sharedTexts() object and publishes a
 * new ProtocolTexts set that readers fetch as a shared pointer. Both live beyond a single test, so
 * texts loaded earlier stay in force until resetToBuiltIn(), and a check that expects a built-in
 * text has to reset first. The later tests cover what a reader on another thread sees during a
 * switch and how the status line is chosen from a loaded set.
 */
#include "app/SharedTexts.h"

#include "common/CodePages.h"
#include "common/IniFile.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>
#include <functional>
#include <thread>

namespace {

const QString numero = QString(QChar(0x2116));

IniFile languageOf(const QString& text)
{
    IniFile file;
    file.loadFromText(text);
    return file;
}

// Resets on both sides: before, so a test starts from the built-in Russian texts whatever ran
// earlier, and after, so tests outside this fixture don't inherit its last language.
class SharedTextsTest : public ::testing::Test {
protected:
    void SetUp() override { sharedTexts().resetToBuiltIn(); }
    void TearDown() override { sharedTexts().resetToBuiltIn(); }
};

// One text of the set, whichever side of it (own or reader's) holds it.
using TextOf = std::function<QString()>;
// The getters read at the moment of the call, so one defined before a load returns the text in
// force after it. Those that go through protocol() fetch the current set anew each time.
const TextOf stop = [] { return sharedTexts().Stop; };
const TextOf linkOn = [] { return sharedTexts().LinkON; };
const TextOf standby = [] { return sharedTexts().protocol()->Standby; };
const TextOf stopByTime = [] { return sharedTexts().protocol()->StopByTime; };
const TextOf pause = [] { return sharedTexts().Pause; };

struct RuleCase {
    const char* name;
    QString file;
    TextOf text;
    QString expected;
};

// An empty value and a missing key differ: "Stop=" sets the text to "", while a file without Stop
// leaves "Стоп". Section and key match in any letter case, blanks around both and around the value
// are dropped, and only the first '=' splits, so "StopByTime=a=b" gives the value "a=b".
TEST_F(SharedTextsTest, LoadingRuleTable)
{
    const RuleCase cases[] = {
        {"present", "[Strings]\nStop=Halt\n", stop, "Halt"},
        {"present but empty", "[Strings]\nStop=\n", stop, ""},
        {"missing key", "[Strings]\nStart=Go\n", stop, "Стоп"},
        {"missing section", "[MainMenu]\nLangName=X\n", linkOn, "Соединение установлено."},
        {"other letter case", "[STATUSBAR]\nlinkon=Up\n", linkOn, "Up"},
        {"blanks trimmed", "  [ StatusBar ]  \n\t Standby \t=  Idle.  \n", standby, "Idle."},
        {"first '=' splits", "[Strings]\nStopByTime=a=b\n", stopByTime, "a=b"},
        {"comment is no key", "[Strings]\n;Stop=Halt\n", stop, "Стоп"},
        {"before any section", "Stop=Halt\n[Strings]\n", stop, "Стоп"},
        {"key of another section", "[Protocol]\nStop=Halt\n", stop, "Стоп"},
        {"relay word", "[SimpleRelays]\nPause=Break\n", pause, "Break"},
        {"reader's empty value", "[StatusBar]\nStandby=\n", standby, ""},
    };
    for (const RuleCase& c : cases) {
        // Without this a "missing" case would see the text loaded by the case before it, such as
        // "" instead of "Стоп".
        sharedTexts().resetToBuiltIn();
        sharedTexts().loadLanguage(languageOf(c.file));
        EXPECT_EQ(c.text(), c.expected) << c.name;
    }
}

// The second file has no Standby, so "A idle." stays beside "B go". After a reset the same second
// file leaves the built-in Standby, so the result depends on what was loaded before.
TEST_F(SharedTextsTest, MissingKeyKeepsTheLanguageAppliedBefore)
{
    sharedTexts().loadLanguage(languageOf("[StatusBar]\nStandby=A idle.\n[Strings]\nStart=A go\n"));
    sharedTexts().loadLanguage(languageOf("[Strings]\nStart=B go\n"));
    EXPECT_EQ(standby(), "A idle.");
    EXPECT_EQ(sharedTexts().Start, "B go");

    sharedTexts().resetToBuiltIn();  // a restart with B stored
    sharedTexts().loadLanguage(languageOf("[Strings]\nStart=B go\n"));
    EXPECT_EQ(standby(), "Дежурный режим.");
}

TEST_F(SharedTextsTest, EveryEncodingGivesTheSameTexts)
{
    const QString text = QStringLiteral("[StatusBar]\r\nStandby=Ждём, ёжик.\r\n[Protocol]\r\nDefName=Отчёт\r\n");
    // The conversion to QByteArray has to happen here: the encoder's call returns a lazy object
    // that refers to the temporary encoder, which is gone once the lambda returns.
    auto utf16 = [&](QStringConverter::Encoding e) { return QByteArray(QStringEncoder(e, QStringConverter::Flag::WriteBom)(text)); };
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-8 without BOM", text.toUtf8()},
        {"UTF-16 LE", utf16(QStringConverter::Utf16LE)},
        {"UTF-16 BE", utf16(QStringConverter::Utf16BE)},
        {"code page 1251", toCp1251(text)},
    };
    for (const Case& c : cases) {
        // Every case expects the same two texts, so without a reset a failed decoding would pass
        // on those left by the case before.
        sharedTexts().resetToBuiltIn();
        IniFile file;
        file.loadFromBytes(c.bytes);
        sharedTexts().loadLanguage(file);
        EXPECT_EQ(standby(), "Ждём, ёжик.") << c.name;
        EXPECT_EQ(sharedTexts().DefName, "Отчёт") << c.name;
    }
}

// A number other than zero selects "#": 0x10 is read as 16 and -1 counts too. Zero, an empty
// value, a word, or the key in another section gives the numero sign.
TEST_F(SharedTextsTest, NumberSignFollowsSharpAndNothingElse)
{
    struct Case {
        const char* file;
        bool hash;
    } cases[] = {
        {"[Protocol]\nSharp=1\n", true},
        {"[Protocol]\nSharp=0\n", false},
        {"[Protocol]\nSharp=0x10\n", true},
        {"[Protocol]\nSharp=-1\n", true},
        {"[Protocol]\nSharp=yes\n", false},
        {"[Protocol]\nSharp=\n", false},
        {"[protocol]\nSHARP=2\n", true},
        {"[Strings]\nSharp=1\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Start from "#" each time: a missing key must not keep it.
        sharedTexts().loadLanguage(languageOf("[Protocol]\nSharp=1\n"));
        sharedTexts().loadLanguage(languageOf(c.file));
        EXPECT_EQ(sharedTexts().Sharp, c.hash ? "#" : numero) << c.file;
        EXPECT_EQ(sharedTexts().NumberSignChar, c.hash ? QChar(u'#') : QChar(0x2116)) << c.file;
    }
}

// DeltaSign is not taken from a language file: the key is tried in two sections and the sign stays
// U+2206.
TEST_F(SharedTextsTest, BuiltInSignAndDeltaSign)
{
    EXPECT_EQ(sharedTexts().Sharp, numero);
    EXPECT_EQ(sharedTexts().NumberSignChar, QChar(0x2116));
    sharedTexts().loadLanguage(languageOf("[Protocol]\nDeltaSign=D\n[Strings]\nDeltaSign=D\n"));
    EXPECT_EQ(sharedTexts().DeltaSign, QString(QChar(0x2206)));
}

TEST_F(SharedTextsTest, ReaderSetIsReplacedWholeAndOldSnapshotStays)
{
    // A text another window keeps in the reader's set survives a switch.
    ProtocolTexts withCalibration = *protocolTexts();
    // The language loaded below has no text for this field, so "saved" can reach the new set only
    // by being carried over from the current one.
    withCalibration.CalibrationSaved = QStringLiteral("saved");
    setProtocolTexts(withCalibration);

    const std::shared_ptr<const ProtocolTexts> before = protocolTexts();
    sharedTexts().loadLanguage(languageOf("[StatusBar]\nStandby=New idle.\nRZAON=On.\n[Strings]\nCurrentGap=Gap.\n"));
    const std::shared_ptr<const ProtocolTexts> after = protocolTexts();

    // While `before` keeps the old set alive its address can't be reused, so different pointers
    // prove that a new object was made rather than the old one edited.
    EXPECT_NE(before.get(), after.get());
    EXPECT_EQ(before->Standby, "Дежурный режим.");
    EXPECT_EQ(before->CurrentGap, "Разрыв цепи канала тока.");
    EXPECT_EQ(after->Standby, "New idle.");
    EXPECT_EQ(after->RZAON, "On.");
    EXPECT_EQ(after->CurrentGap, "Gap.");
    EXPECT_EQ(after->CalibrationSaved, "saved");
    EXPECT_EQ(after->GenerACU, before->GenerACU);
}

// Within one language all three texts are the same letter, so two different letters in one
// snapshot mean a half-switched set. They come from two sections, which also covers a set
// published between sections.
TEST_F(SharedTextsTest, ReaderNeverSeesTwoLanguagesMixed)
{
    const IniFile a = languageOf("[StatusBar]\nStandby=A\nGenerStarted=A\n[Strings]\nFileClosingError=A\n");
    const IniFile b = languageOf("[StatusBar]\nStandby=B\nGenerStarted=B\n[Strings]\nFileClosingError=B\n");
    // Loaded before the reader starts, because the built-in texts differ from each other and would
    // be counted as mixed.
    sharedTexts().loadLanguage(a);

    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::thread reader([&] {
        while (!done) {
            // One snapshot serves the whole comparison; fetching the set for each field could span
            // a switch and report a mix that no set contains.
            const auto texts = protocolTexts();
            if (texts->Standby != texts->GenerStarted || texts->Standby != texts->FileClosingError)
                ++mixed;
        }
    });
    // Starts with b at i = 0, as a is already loaded, so each turn really changes the language.
    for (int i = 0; i < 2000; ++i)
        sharedTexts().loadLanguage(i % 2 ? a : b);
    done = true;
    reader.join();
    EXPECT_EQ(mixed, 0);
}

// State 0 shows the idle text only when both flags are true, otherwise nothing. For 0xF9 the text
// appears even with both flags false. The byte is compared whole: 0x42 gives "Run" although its
// low four bits equal 2, the code for "DC". States without a text of their own, such as 3 and 6,
// also give "Run".
TEST_F(SharedTextsTest, StatusLineAfterSwitchTable)
{
    sharedTexts().loadLanguage(languageOf("[StatusBar]\nStandby=Idle\nGenerACU=AC\nGenerDCU=DC\nGenerACDC=ACDC\n"
                                          "DigigramMode=Dig\nHarmonMode=Harm\nCompoundMode=Comp\nGenerStarted=Run\n"));
    const ProtocolTexts& t = *protocolTexts();
    struct Case {
        uint8_t state;
        bool open;
        bool ready;
        const char* expected;
    } cases[] = {
        {0, true, true, "Idle"}, {0, true, false, ""},    {0, false, true, ""},    {0, false, false, ""},
        {1, true, true, "AC"},   {0xF9, false, false, "AC"}, {2, true, true, "DC"}, {0xF8, true, true, "DC"},
        {4, true, true, "Dig"},  {5, true, true, "Harm"}, {7, true, true, "Comp"}, {10, true, true, "ACDC"},
        {3, true, true, "Run"},  {6, true, true, "Run"},  {0x42, true, true, "Run"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusLineText(t, c.state, c.open, c.ready), QString::fromUtf8(c.expected))
            << int(c.state) << ' ' << c.open << c.ready;
}

} // namespace
