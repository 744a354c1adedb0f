/*
 * Checks which characters a numeric line edit takes, what it does with the others, and when it
 * reports that its value is accepted. The rules are first called directly with a text, a caret and
 * a key; other tests attach the field behaviour to a real QLineEdit and send it key, mouse, drop
 * and focus events. The LocaleCase tests run once with a decimal point and once with a comma,
 * writing their numbers with a point and converting them through local(). The default locale and
 * the clipboard are shared by the whole process, so tests that depend on them set them first.
 * Sound recorders are created after a field is prepared, just before the keys whose beeps are
 * checked.
 */
#include "widgets/NumericField.h"

#include "platform/Sound.h"
#include "support/HangGuard.h"
#include "support/LocaleCase.h"
#include "support/WidgetApp.h"
#include "support/ParamNames.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMimeData>
#include <QDropEvent>
#include <QLocale>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using NumericRules::Key;

// One key pressed in one field state. The text is written with a point whatever the locale, since
// caretOf() converts it.
struct KeyCase {
    const char* what;
    char16_t key;
    const char* text; // '|' marks the caret, [..] the selection
    bool signedField;
    Key expected;
};

// Turns a marked string into a caret state. The marks are not copied, so positions count in the
// plain text: "1[.5]|" gives "1.5" with the selection starting at 1, length 2, and the caret at 3.
// A ']' needs its '[' before it, as the length is measured from there.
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

TEST_P(LocaleCase, KeysFollowTheFieldConvention)
{
    // What counts is the text left once the key has replaced the selection. In "1[.5]|" the old
    // separator goes away, so a new one may come in; in "1.[5]|" it stays, so the key is dropped.
    // In the same way a minus passes over "[-1]|2" because the selection starts at 0 and takes the
    // old sign with it.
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
    // Same key and caret as above; the last argument alone turns Pass into Beep.
    EXPECT_EQ(NumericRules::keyAction(QChar(u'\t'), caretOf("1|"), false, false), Key::Beep);
}

TEST_P(LocaleCase, ParsesOnlyTheLocaleSeparator)
{
    EXPECT_EQ(NumericRules::parse(local("1.5")), 1.5);
    EXPECT_EQ(NumericRules::parse(local("-0.25")), -0.25);
    // The separator of the other locale, which has to fail instead of being read as a grouping
    // mark and giving 15.
    const QString wrong = NumericRules::separator() == u'.' ? QStringLiteral("1,5") : QStringLiteral("1.5");
    EXPECT_FALSE(NumericRules::parse(wrong));
    EXPECT_FALSE(NumericRules::parse(QString()));
    EXPECT_FALSE(NumericRules::parse(QStringLiteral("abc")));
    EXPECT_EQ(NumericRules::format(300.0, 5, 2), local("300.00"));
    // Four significant digits come first, making 123.456 into 123.5; the two decimals then pad it
    // to 123.50.
    EXPECT_EQ(NumericRules::format(123.456, 4, 2), local("123.50"));
    // Maximum first: a minimum above the maximum wins.
    EXPECT_EQ(NumericRules::clamp(5.0, 0.0, 3.0), 3.0);
    // 5 is first lowered to the maximum 3, then raised to the minimum 7.
    EXPECT_EQ(NumericRules::clamp(5.0, 7.0, 3.0), 7.0);
}

TEST_P(LocaleCase, TypedSeparatorBecomesTheLocaleOneAndOthersBeep)
{
    QLineEdit edit;
    int accepted = 0;
    // Enter adds 1 and leaving the field adds 100, so a total of 1 proves a single acceptance, and
    // by Enter.
    NumericField::attach(&edit, {}, [&](bool enter) { accepted += enter ? 1 : 100; });
    SoundRecorder beeps;
    // The ',' becomes the locale's separator, the second separator is dropped in silence and x
    // beeps, hence one beep for five keys.
    QTest::keyClicks(&edit, QStringLiteral("1,5.x"));
    EXPECT_EQ(edit.text(), local("1.5"));
    EXPECT_EQ(beeps.beeps().size(), 1u);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(accepted, 1);
    // A read-only field ignores Enter, so the count stays at 1.
    edit.setReadOnly(true);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(accepted, 1);
}

// Editing keys through a field holding "1" with the caret at its end:
// Delete (key text U+007F here), Escape, the Ctrl shortcuts and navigation
// work as in any field, without a sound; the clipboard shortcuts bring only
// what the field's text rule admits.
TEST(NumericFieldKeys, EditingKeysWorkAsInAnyField)
{
    widgetApplication();
    QApplication::clipboard()->setText(QStringLiteral("77"));
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int caret;
        const char* after;
    };
    // The last two columns are the caret before the key and the text after it. Ctrl+Z leaves "1"
    // because setText() clears the undo history, so there is nothing to take back.
    const Case cases[] = {
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, 1, "177"},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, 1, "177"},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, 1, "1"},
        {"Delete before the digit", Qt::Key_Delete, Qt::NoModifier, 0, ""},
        {"Delete at the end", Qt::Key_Delete, Qt::NoModifier, 1, "1"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 1, "1"},
        {"Home", Qt::Key_Home, Qt::NoModifier, 1, "1"},
        {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, 1, "1"},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, 1, "1"},
    };
    // keyAction() treats a tab differently under this option, but editing keys must work alike
    // with it on or off: no sound and no control character in the text.
    for (bool controlChars : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (controlChars ? ", control characters pass" : ""));
            QLineEdit edit;
            NumericField::Options options;
            options.controlChars = controlChars;
            NumericField::attach(&edit, options, [](bool) {});
            edit.setText(QStringLiteral("1"));
            // Has to follow setText(), which moves the caret to the end.
            edit.setCursorPosition(c.caret);
            SoundRecorder sound;
            QTest::keyClick(&edit, c.key, c.modifiers);
            EXPECT_TRUE(sound.beeps().empty());
            EXPECT_EQ(edit.text(), QString::fromLatin1(c.after));
        }
    }
}

// Delete as the X11 and Wayland platforms deliver it: Qt::Key_Delete with
// the text U+007F.
TEST(NumericFieldKeys, DeleteWithItsControlTextDeletes)
{
    widgetApplication();
    QLineEdit edit;
    NumericField::attach(&edit, {}, [](bool) {});
    edit.setText(QStringLiteral("123"));
    edit.setCursorPosition(0);
    SoundRecorder sound;
    // Built by hand to fix the event's text at U+007F. With the caret at 0 the result "23" shows
    // that one digit went and the control character was not inserted.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    QApplication::sendEvent(&edit, &press);
    EXPECT_EQ(edit.text(), QStringLiteral("23"));
    EXPECT_TRUE(sound.beeps().empty());
}

TEST(NumericFieldKeys, CtrlAThenTypingReplacesTheWholeText)
{
    widgetApplication();
    QLineEdit edit;
    NumericField::attach(&edit, {}, [](bool) {});
    edit.setText(QStringLiteral("123.45"));
    SoundRecorder sound;
    // The selection includes the separator and the typed 7 replaces it whole, so nothing of
    // "123.45" remains.
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("123.45"));
    QTest::keyClicks(&edit, QStringLiteral("7"));
    EXPECT_EQ(edit.text(), QStringLiteral("7"));
    EXPECT_TRUE(sound.beeps().empty());
}

TEST(NumericRulesKeys, KeyPressesMapToTheCharacterTheyType)
{
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char16_t* text;
        std::optional<QChar> typed;
    };
    // The event's text alone does not decide: Alt+1 carries "1" and still types nothing. Enter and
    // Backspace count as typed although their texts are control characters, because keyAction()
    // has an answer for both; Delete, Escape and Tab do not.
    const Case cases[] = {
        {"digit", Qt::Key_5, Qt::NoModifier, u"5", QChar(u'5')},
        {"keypad digit", Qt::Key_5, Qt::KeypadModifier, u"5", QChar(u'5')},
        {"letter", Qt::Key_X, Qt::NoModifier, u"x", QChar(u'x')},
        {"Enter", Qt::Key_Return, Qt::NoModifier, u"\r", QChar(u'\r')},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, u"\r", QChar(u'\r')},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, u"\b", QChar(u'\b')},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, u"\x7f", std::nullopt},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, u"\x1b", std::nullopt},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, u"\t", std::nullopt},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, u"\x01", std::nullopt},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, u"\x16", std::nullopt},
        {"Alt+1", Qt::Key_1, Qt::AltModifier, u"1", std::nullopt},
        {"Left", Qt::Key_Left, Qt::NoModifier, u"", std::nullopt},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, u"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumericRules::typedCharacter(c.key, c.modifiers, QString::fromUtf16(c.text)), c.typed) << c.what;
}

TEST_P(LocaleCase, OnlyTextTypingCouldMakeIsAdmitted)
{
    struct Case {
        const char* text;
        bool signedField;
        const char* admitted; // nullptr: refused
    };
    // Unfinished input such as "." or "-" is admitted, since typing passes through it, and empty
    // text is admitted as empty, which differs from a refusal. Either separator is taken and comes
    // out as the locale's, but "1.000,5" has two and is refused.
    const Case cases[] = {
        {"", false, ""},
        {"123", false, "123"},
        {"1.5", false, "1.5"},
        {"1,5", false, "1.5"},
        {".", false, "."},
        {"-2.5", true, "-2.5"},
        {"-", true, "-"},
        {"-2.5", false, nullptr},
        {"2-5", true, nullptr},
        {"--2", true, nullptr},
        {"1.000,5", false, nullptr},
        {"1e20", false, nullptr},
        {"inf", false, nullptr},
        {"nan", true, nullptr},
        {"+5", false, nullptr},
        {" 5", false, nullptr},
        {"5\n", false, nullptr},
        {"１２", false, nullptr}, // full-width digits
    };
    for (const Case& c : cases) {
        const std::optional<QString> admitted = NumericRules::admitText(QString::fromUtf8(c.text), c.signedField);
        if (c.admitted)
            EXPECT_EQ(admitted, local(c.admitted)) << c.text;
        else
            EXPECT_FALSE(admitted) << c.text;
    }
}

TEST(NumericRulesParse, OnlyFiniteValuesParse)
{
    // Set here because the default locale is process-wide and another test may have left a comma
    // locale behind.
    QLocale::setDefault(QLocale::c());
    // Too large for a double, so it is refused instead of becoming infinity. The finite 1e20
    // parses, although admitText() refuses that spelling as field text.
    EXPECT_FALSE(NumericRules::parse(QStringLiteral("1e400")));
    EXPECT_FALSE(NumericRules::parse(QStringLiteral("inf")));
    EXPECT_FALSE(NumericRules::parse(QStringLiteral("nan")));
    EXPECT_EQ(NumericRules::parse(QStringLiteral("1e20")), 1e20);
}

// Every way text enters a field besides typed keys: the clipboard by keys
// and by the edit's own paste, the selection by the middle button, a drop.
// Text no typing could make is refused whole; a number comes in with the
// user's separator.
enum class Way { ShiftInsert, CtrlV, Paste, MiddleButton, Drop };

// Serves both the test names and the failure messages. Names of parameterized tests may hold just
// letters, digits and underscores, so the strings have no spaces or '+'.
std::string wayName(Way way)
{
    switch (way) {
    case Way::ShiftInsert: return "ShiftInsert";
    case Way::CtrlV: return "CtrlV";
    case Way::Paste: return "Paste";
    case Way::MiddleButton: return "MiddleButton";
    case Way::Drop: return "Drop";
    }
    return "?";
}

void PrintTo(Way way, std::ostream* os)
{
    *os << wayName(way);
}

class TextWayIn : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        // Without a selection clipboard the middle button has nothing to paste; skipping in
        // SetUp() keeps the test body from running.
        if (GetParam() == Way::MiddleButton && !QApplication::clipboard()->supportsSelection())
            GTEST_SKIP() << "the platform has no selection clipboard";
    }

    // A point right of the edit's text: the caret goes to the end there.
    static QPoint endOf(const QLineEdit& edit) { return QPoint(edit.width() - 2, edit.height() / 2); }

    // Brings text into the edit by the way under test, at the end of its text.
    static void bring(QLineEdit& edit, const QString& text)
    {
        // The keyboard ways and paste() insert at the caret, while the mouse ways go by the point
        // from endOf(); both lead to the end of the text.
        edit.setCursorPosition(edit.text().size());
        switch (GetParam()) {
        case Way::ShiftInsert:
            QApplication::clipboard()->setText(text);
            QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Way::CtrlV:
            QApplication::clipboard()->setText(text);
            QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
            break;
        case Way::Paste:
            QApplication::clipboard()->setText(text);
            edit.paste();
            break;
        case Way::MiddleButton: {
            // The selection is a buffer separate from the clipboard that Ctrl+V reads.
            QApplication::clipboard()->setText(text, QClipboard::Selection);
            QTest::mouseClick(&edit, Qt::MiddleButton, Qt::NoModifier, endOf(edit));
            break;
        }
        case Way::Drop: {
            // The three events hold just a pointer to this object, so it has to outlive them. They
            // are sent in the order of a real drag: enter, move, drop.
            QMimeData data;
            data.setText(text);
            const QPoint at = endOf(edit);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&edit, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&edit, &move);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&edit, &drop);
            break;
        }
        }
    }
};

TEST_P(TextWayIn, FollowsTheTypedKeysRule)
{
    struct Case {
        const char* before;
        bool signedField;
        const char* brought;
        const char* after;
    };
    // The outcome depends on the joined text, not on the brought text alone: "2.5" is a fine
    // number, but after "1.5" it would make "1.52.5", so the field keeps "1.5". The long number
    // comes in digit by digit as text, without being rewritten with an exponent.
    const Case cases[] = {
        {"", false, "12,5", "12.5"},
        {"1", false, "1e20", "1"},
        {"1", false, "abc", "1"},
        {"1.5", false, "2.5", "1.5"},   // a second separator
        {"", false, "-3", ""},          // no sign in an unsigned field
        {"", true, "-3", "-3"},
        {"2", true, "-3", "2"},         // a sign after the start
        {"", false, "100000000000000000000", "100000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " + " + c.brought);
        QWidget window;
        // Owned by the window, so each case starts with a fresh field and ends by deleting it.
        auto* edit = new QLineEdit(&window);
        edit->setDragEnabled(true);
        NumericField::Options options;
        options.signedField = c.signedField;
        NumericField::attach(edit, options, [](bool) {});
        window.show();
        edit->setText(QString::fromLatin1(c.before));
        bring(*edit, QString::fromLatin1(c.brought));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.after));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, TextWayIn,
                         ::testing::Values(Way::ShiftInsert, Way::CtrlV, Way::Paste, Way::MiddleButton, Way::Drop),
                         [](const ::testing::TestParamInfo<Way>& info) { return wayName(info.param); });

// Runs the LocaleCase tests above under both locales: "C" writes a point, "de_DE" a comma.
INSTANTIATE_TEST_SUITE_P(PointAndComma, LocaleCase, ::testing::Values("C", "de_DE"),
                         [](const auto& info) { return paramName(info.param); });

TEST(ProgramMarkTest, OnlyAChangingProgramSetIsIgnored)
{
    ProgramMark mark;
    // A set that changes nothing leaves no mark; a changing one leaves a mark that the first
    // consume() uses up, so the second returns false.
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
    // Declared before the window, because the field's callback refers to it and the window is
    // destroyed while the field has the focus.
    int leaves = 0;
    auto window = std::make_unique<QWidget>();
    auto* field = new QLineEdit(window.get());
    auto* other = new QLineEdit(window.get());
    other->move(0, 40);
    NumericField::attach(field, {}, [&leaves](bool enter) { leaves += enter ? 0 : 1; });
    window->show();
    window->activateWindow();
    // Activation is granted by the window system some time after the request, so the focus steps
    // must wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), HangGuardMs));
    field->setFocus();
    other->setFocus();
    EXPECT_EQ(leaves, 1);

    // The field needs the focus again, or the other window's activation would take nothing away
    // from it.
    field->setFocus();
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere, HangGuardMs));
    EXPECT_EQ(leaves, 1);

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), HangGuardMs));
    // Coming back to the window restores the focus to the field; without it, the destruction below
    // would not test a focused field.
    ASSERT_TRUE(field->hasFocus());
    window.reset();
    EXPECT_EQ(leaves, 1);
}

} // namespace
