/*
 * Checks how numeric fields treat keys, text and focus, from the bare rules up to real fields of
 * the manual-control window. NumericRules decides what a key does and parses and formats text;
 * NumericField::attach puts those rules on a QLineEdit and reports acceptance through a callback
 * whose flag tells Enter from leaving the field. The LocaleCase tests run once with a point and
 * once with a comma as the separator. They depend on the default QLocale being set before any text
 * is converted.
 */
#include "manual/NumericField.h"
#include "manual/TByHandsMod.h"

#include "device/DeviceState.h"
#include "platform/Sound.h"
#include "support/WidgetApp.h"
#include "support/ParamNames.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using NumericRules::Key;

// Texts of the cases are written with '.'; each locale's run swaps in its separator.
QString local(const char* text)
{
    // The separator is looked up at each call, so a table can be written once with points and
    // still follow the locale that SetUp chose.
    return QString::fromUtf8(text).replace(u'.', NumericRules::separator());
}

// One key press on a marked text. The text stays in its point form here and is converted only when
// caretOf reads it.
struct KeyCase {
    const char* what;
    char16_t key;
    const char* text; // '|' marks the caret, [..] the selection
    bool signedField;
    Key expected;
};

// Markers are left out of the text, and each position is the length collected so far. "1[.5]|"
// gives the text 1.5 with selection start 1, selection length 2 and caret 3. A closing bracket
// must follow its opening one, since the length is measured from the stored start.
NumericRules::Caret caretOf(const char* marked)
{
    NumericRules::Caret caret;
    const QString m = local(marked);
    for (QChar c : m) {
        if (c == u'|')
            caret.position = caret.text.size();
        else if (c == u'[')
            caret.selectionStart = caret.text.size();
        else if (c == u']')
            caret.selectionLength = caret.text.size() - caret.selectionStart;
        else
            caret.text += c;
    }
    return caret;
}

// Fixture whose parameter is a locale name. The default locale belongs to the whole process, so
// TearDown puts the C locale back for the tests that follow.
class LocaleCase : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        widgetApplication();
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(LocaleCase, KeysFollowTheFieldConvention)
{
    // Point and comma are equal as keys: either one inserts the locale's separator. A selection is
    // judged as already replaced, so "1[.5]|" may take a new separator while "1.[5]|" may not.
    // Drop swallows the key silently, and Beep also refuses it but with a sound. A minus beeps in
    // an unsigned field, and in a signed one is dropped when misplaced.
    const KeyCase cases[] = {
        {"digit", u'7', "12|", false, Key::Pass},
        {"backspace", u'\b', "12|", false, Key::Pass},
        {"enter", u'\r', "12|", false, Key::Accept},
        {"point without separator", u'.', "12|", false, Key::InsertSeparator},
        {"comma without separator", u',', "12|", false, Key::InsertSeparator},
        {"second separator", u'.', "1.5|", false, Key::Drop},
        {"selection covers separator", u',', "1[.5]|", false, Key::InsertSeparator},
        {"selection beside separator", u'.', "1.[5]|", false, Key::Drop},
        {"minus in unsigned field", u'-', "|12", false, Key::Beep},
        {"minus at start", u'-', "|12", true, Key::Pass},
        {"minus not at start", u'-', "1|2", true, Key::Drop},
        {"second minus", u'-', "|-12", true, Key::Drop},
        {"minus over selected sign", u'-', "[-1]|2", true, Key::Pass},
        {"letter", u'a', "12|", true, Key::Beep},
        {"plus", u'+', "12|", false, Key::Beep},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(NumericRules::keyAction(QChar(c.key), caretOf(c.text), c.signedField), c.expected) << c.what;
    // The delayed-relay windows let control characters through.
    EXPECT_EQ(NumericRules::keyAction(QChar(u'\t'), caretOf("1|"), false, true), Key::Pass);
    // The last argument is the control-character option; without it a tab character is refused
    // like a letter.
    EXPECT_EQ(NumericRules::keyAction(QChar(u'\t'), caretOf("1|"), false, false), Key::Beep);
}

TEST_P(LocaleCase, ParsesOnlyTheLocaleSeparator)
{
    EXPECT_EQ(NumericRules::parse(local("1.5")), 1.5);
    EXPECT_EQ(NumericRules::parse(local("-0.25")), -0.25);
    // The other locale's separator must make the whole text unreadable, not cut it short at 1.
    const QString wrong = NumericRules::separator() == u'.' ? QStringLiteral("1,5") : QStringLiteral("1.5");
    EXPECT_FALSE(NumericRules::parse(wrong));
    EXPECT_FALSE(NumericRules::parse(QString()));
    EXPECT_FALSE(NumericRules::parse(QStringLiteral("abc")));
    EXPECT_EQ(NumericRules::format(300.0, 5, 2), local("300.00"));
    // The second argument counts significant digits and the third the decimals shown: 123.456 is
    // first rounded to 123.5, then written with two decimals.
    EXPECT_EQ(NumericRules::format(123.456, 4, 2), local("123.50"));
    // Maximum first: a minimum above the maximum wins.
    EXPECT_EQ(NumericRules::clamp(5.0, 0.0, 3.0), 3.0);
    // The maximum brings 5 down to 3, then the minimum lifts it to 7.
    EXPECT_EQ(NumericRules::clamp(5.0, 7.0, 3.0), 7.0);
}

TEST_P(LocaleCase, TypedSeparatorBecomesTheLocaleOneAndOthersBeep)
{
    QLineEdit edit;
    int accepted = 0;
    // Enter adds 1 and leaving the field adds 100, so one counter shows both how often and why the
    // callback ran.
    NumericField::attach(&edit, {}, [&](bool enter) { accepted += enter ? 1 : 100; });
    SoundRecorder beeps;
    // The comma becomes the separator, the later point is dropped without a sound, and only the x
    // beeps, hence one beep for five keys.
    QTest::keyClicks(&edit, QStringLiteral("1,5.x"));
    EXPECT_EQ(edit.text(), local("1.5"));
    EXPECT_EQ(beeps.beeps().size(), 1u);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(accepted, 1);
    // A read-only field must not report Enter, so the count stays at 1.
    edit.setReadOnly(true);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(accepted, 1);
}

// Keys through a field, typed into "1": Ctrl with a letter is the control
// character it types, refused with Beep(600, 100) unless the field takes
// control characters (the delayed relays); navigation keys and Tab are no
// typed keys.
TEST(NumericFieldKeys, ControlKeysPassOnlyWhereControlCharactersDo)
{
    widgetApplication();
    // Clipboard text makes a paste visible: 1 becomes 177 if Ctrl+V gets through and stays 1 if it
    // is refused.
    QApplication::clipboard()->setText(QStringLiteral("77"));
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool controlChars;
        bool beeps;
        const char* after;
    };
    const Case cases[] = {
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, false, true, "1"},
        {"Ctrl+V, control characters pass", Qt::Key_V, Qt::ControlModifier, true, false, "177"},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, false, true, "1"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, false, true, "1"},
        {"Escape, control characters pass", Qt::Key_Escape, Qt::NoModifier, true, false, "1"},
        {"Home", Qt::Key_Home, Qt::NoModifier, false, false, "1"},
        {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, false, false, "1"},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, false, false, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit edit;
        NumericField::Options options;
        options.controlChars = c.controlChars;
        NumericField::attach(&edit, options, [](bool) {});
        edit.setText(QStringLiteral("1"));
        edit.setCursorPosition(1);
        // Recording starts after the field is filled, so only the key under test is counted.
        SoundRecorder sound;
        QTest::keyClick(&edit, c.key, c.modifiers);
        const std::vector<BeepRecord> beeps = c.beeps ? std::vector<BeepRecord>{{600, 100}} : std::vector<BeepRecord>{};
        EXPECT_EQ(sound.beeps(), beeps);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.after));
    }
}

// The value and step fields of the manual page: typed text, Enter, shown text.
struct FieldCase {
    const char* field;
    int quantity; // the vector slider's quantity, for EditRight and LabeledEditShag
    const char* typed;
    const char* shown;
};

// Enter must limit or refuse the typed text, round it and write the result back in the field's own
// number of decimals. Values are limited, as 350 V becomes 300.00, and phases are reduced by whole
// turns, as 400 becomes 40.00. A DC step of 300 V is above half of 420 and is refused. An empty
// frequency shows 50.00, not the least value of 1.
TEST_P(LocaleCase, ManualFieldsLimitRoundAndWriteBack)
{
    const FieldCase cases[] = {
        {"LabeledEditU", 0, "350", "300.00"},
        {"LabeledEditU", 0, "-5", "0.00"},
        {"LabeledEditU", 0, "", "0.00"},
        {"LabeledEditU", 0, "99.996", "100.00"},
        {"LabeledEditI", 0, "9.9996", "10.000"},
        {"LabeledEditI", 0, "41", "40.000"},
        {"LabeledEditFazU", 0, "400", "40.00"},
        {"LabeledEditFazU", 0, "-400", "-40.00"},
        {"LabeledEditFazU", 0, "360", "0.00"},
        {"LabeledEditFazI", 0, "720", "0.00"},
        {"LabeledEditFazI", 0, "x", "0.00"},
        {"LabeledEditUf", 0, "0", "1.00"},
        {"LabeledEditUf", 0, "1500", "1000.00"},
        {"LabeledEditIf", 0, "", "50.00"},
        {"LabeledEditIf", 0, "49.996", "50.00"},
        {"LabeledEditUp", 0, "500", "420.00"},
        {"LabeledEditUp", 0, "-12.345", "-12.35"},
        {"LabeledEditIp", 0, "-7.5", "-7.500"},
        {"LabeledEditShagUp", 0, "300", "1.00"},
        {"LabeledEditShagUp", 0, "2.5", "2.50"},
        {"LabeledEditShagUp", 0, "0", "0.00"},
        {"LabeledEditShagIp", 0, "0.25", "0.250"},
        {"LabeledEditShag", 1, "0.004", "0.01"},
        {"LabeledEditShag", 1, "400", "0.00"},
        {"LabeledEditShag", 2, "12.345", "12.35"},
        {"LabeledEditShag", 0, "0.005", "0.01"},
        {"EditRight", 2, "50", "50.00"},
        {"EditRight", 1, "-400", "-40.00"},
    };
    for (const FieldCase& c : cases) {
        DeviceState& s = deviceState();
        s.GenerationState = genIdle;
        s.FullScale[0] = 300;
        s.FullScale[1] = 40;
        // Each case gets a new window, so a refused DC step shows the step set at creation, 1.00,
        // and not one typed by an earlier case.
        TByHandsMod window;
        window.ComboBoxCurV->setCurrentIndex(c.quantity);
        // The handler is called directly because QComboBox emits its activated signal only for a
        // user's choice, not for setCurrentIndex.
        window.ComboBoxCurVSelect();
        QLineEdit* edit = QString::fromLatin1(c.field) == QLatin1String("EditRight")
                              ? window.EditRight
                              : window.field(QString::fromLatin1(c.field));
        ASSERT_NE(edit, nullptr) << c.field;
        edit->setText(local(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), local(c.shown)) << c.field << " " << c.typed;
        if (QString::fromLatin1(c.field) == QLatin1String("LabeledEditUp") && QString::fromLatin1(c.typed) == "500") {
            // 500 is limited to 420 V, and at 100 positions per volt with the sign reversed the
            // slider stands at -42000.
            EXPECT_EQ(window.TrackBarU->value(), -42000);
        }
    }
    // Creating the window changes the DC ratios in the program-wide state, so they are put back
    // for later tests.
    deviceState().DcRatio[0] = 1.0f;
    deviceState().DcRatio[1] = 1.0f;
}

// GoogleTest allows only letters, digits and underscores in these names, so the locale name goes
// through paramName.
INSTANTIATE_TEST_SUITE_P(PointAndComma, LocaleCase, ::testing::Values("C", "de_DE"),
                         [](const auto& info) { return paramName(info.param); });

// A mark is used up by one consume, so a second change after the same program set counts as the
// user's.
TEST(ProgramMarkTest, OnlyAChangingProgramSetIsIgnored)
{
    ProgramMark mark;
    mark.mark(false);
    EXPECT_FALSE(mark.consume()); // the user's next change counts
    mark.mark(true);
    EXPECT_TRUE(mark.consume());
    EXPECT_FALSE(mark.consume());
}

// Leaving the field is moving to another control of its window. Another
// window taking the activation, or the field's window closing or being
// destroyed with the focus in the field, runs nothing: the acceptance may
// belong to a window that is already gone.
TEST(NumericFieldFocus, OnlyMovingToAnotherControlLeavesTheField)
{
    widgetApplication();
    // Declared before the window because the callback holds a reference to it and may still run
    // while the window is being destroyed.
    int leaves = 0;
    auto window = std::make_unique<QWidget>();
    auto* field = new QLineEdit(window.get());
    auto* other = new QLineEdit(window.get());
    other->move(0, 40);
    NumericField::attach(field, {}, [&leaves](bool enter) { leaves += enter ? 0 : 1; });
    window->show();
    window->activateWindow();
    // Keyboard focus is held only in the active window, so the focus steps below mean nothing
    // until activation has arrived.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    field->setFocus();
    other->setFocus();
    EXPECT_EQ(leaves, 1);

    field->setFocus();
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    EXPECT_EQ(leaves, 1);

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Without the focus back in the field, destroying the window would not exercise the case of
    // closing with a focused field.
    ASSERT_TRUE(field->hasFocus());
    window.reset();
    EXPECT_EQ(leaves, 1);
}

} // namespace
