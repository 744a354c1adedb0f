/*
 * Drives the AUX DC window by keyboard, focus, stepper and Apply, and compares three places that
 * hold the voltage: the field's text, the shared setting in deviceState() and the simulated test
 * set. Text becomes the setting through Enter, loss of focus, the stepper or Apply, and Apply then
 * sends it. Tests that skip boot() look at the field and the setting alone. Those that boot a
 * supply must call runFor() before they check an answer, since replies arrive only as simulated
 * time passes.
 */
#include "ServiceWindowRig.h"

#include "common/IniFile.h"
#include "device/Protocol.h"
#include "platform/Sound.h"
#include "service/TFormAUX.h"
#include "service/UpDown.h"
#include "support/HangGuard.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using Bytes = std::vector<uint8_t>;

// A test set with the supply, set to volts.
SimulatorConfig withSupply(uint8_t volts)
{
    SimulatorConfig config;
    config.auxPresent = true;
    config.auxVoltage = volts;
    return config;
}

} // namespace

class TFormAUXTest : public ServiceWindowRig<TFormAUX> {
protected:
    QLineEdit* field() const { return window->LabeledEditAUX; }
    // Typed over the field's text and taken with Enter.
    void type(const QString& text)
    {
        // Selecting first makes the keys replace the old text. Without it a full field, such as
        // "255" at the limit of 3 characters, would accept none of them.
        field()->selectAll();
        QTest::keyClicks(field(), text);
        QTest::keyClick(field(), Qt::Key_Return);
    }
    // The window shown and active, so focus can move in it.
    void showActive()
    {
        window->show();
        window->activateWindow();
        // A failed ASSERT returns from this helper only, so the caller has to check
        // HasFatalFailure() before it goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), HangGuardMs));
    }
    // This is the program's own copy of the voltage. The value held by the test set is
    // device->auxVoltage(), and the two differ until a write succeeds.
    uint8_t setting() const { return deviceState().AuxVoltage; }
};

TEST_F(TFormAUXTest, TheWindowAsBuilt)
{
    EXPECT_EQ(window->windowTitle(), "AUX DC");
    EXPECT_EQ(field()->text(), "0");
    EXPECT_EQ(field()->maxLength(), 3);
    EXPECT_EQ(window->LabelAUX->text(), QStringLiteral("Напряжение, В"));
    EXPECT_EQ(window->BitBtnAUX->text(), QStringLiteral("Применить"));
}

// Enter takes the number, limited to the supply's range; a text that is no
// number leaves the setting and shows it again.
TEST_F(TFormAUXTest, EnterTakesTheFieldWithinZeroTo255)
{
    const struct {
        const char* typed;
        const char* shown;
        uint8_t setting;
    } cases[] = {
        {"300", "255", 255}, {"24", "24", 24}, {"0", "0", 0}, {"007", "7", 7}, {"255", "255", 255},
    };
    for (const auto& c : cases) {
        type(QString::fromLatin1(c.typed));
        EXPECT_EQ(field()->text(), c.shown) << c.typed;
        EXPECT_EQ(setting(), c.setting) << c.typed;
    }
}

TEST_F(TFormAUXTest, AKeyThatIsNoDigitBeepsAndLeavesTheField)
{
    SoundRecorder sound;
    field()->setText(QString());
    // The four refused keys are a, minus, point and comma; 2 and 5 pass and make "25".
    QTest::keyClicks(field(), QStringLiteral("2a-5.,"));
    EXPECT_EQ(field()->text(), "25");
    const BeepRecord refused{600, 100};
    EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{refused, refused, refused, refused}));
    // Backspace is a control character: it passes without a sound.
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_EQ(field()->text(), "2");
    EXPECT_EQ(sound.beeps().size(), 4u);
}

// What paste puts in is judged when the field is left.
TEST_F(TFormAUXTest, APastedTextThatIsNoNumberIsReplacedByTheSetting)
{
    deviceState().AuxVoltage = 48;
    showActive();
    ASSERT_FALSE(HasFatalFailure());
    field()->setFocus();
    field()->selectAll();
    // insert() sends no key events, so the letter gets past the check made on typed keys, as
    // pasted text would.
    field()->insert(QStringLiteral("x1"));
    window->BitBtnAUX->setFocus();
    // The check on the text runs as the field loses focus, so the expectations have to wait until
    // that has happened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field()->hasFocus(); }, HangGuardMs));
    EXPECT_EQ(field()->text(), "48");
    EXPECT_EQ(setting(), 48);

    // A number pasted and left is taken like a typed one.
    field()->setFocus();
    field()->selectAll();
    field()->insert(QStringLiteral("999"));
    window->BitBtnAUX->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field()->hasFocus(); }, HangGuardMs));
    EXPECT_EQ(field()->text(), "255");
    EXPECT_EQ(setting(), 255);
}

TEST_F(TFormAUXTest, TheStepperMovesTheSettingOneVoltWithinItsRange)
{
    const struct {
        uint8_t from;
        int direction;
        uint8_t to;
    } cases[] = {{24, +1, 25}, {24, -1, 23}, {255, +1, 255}, {0, -1, 0}, {254, +1, 255}, {1, -1, 0}};
    for (const auto& c : cases) {
        deviceState().AuxVoltage = c.from;
        // The field has to be set along with the state, because the arrows count from the text
        // shown.
        window->ShowAuxVoltage(c.from);
        window->UpDownAUX->click(c.direction);
        EXPECT_EQ(setting(), c.to) << int(c.from) << " " << c.direction;
        EXPECT_EQ(field()->text(), QString::number(c.to));
    }
    // A number typed and not yet taken is where the arrows start from.
    field()->setText(QStringLiteral("100"));
    window->UpDownAUX->click(+1);
    // The last case left the setting at 0, so counting from the setting would give 1 here; 101
    // proves that the field's text was used.
    EXPECT_EQ(setting(), 101);
    EXPECT_EQ(field()->text(), "101");
}

TEST_F(TFormAUXTest, ShowingAsksForTheSettingAndShowsTheAnswer)
{
    boot(withSupply(24));
    ASSERT_FALSE(HasFatalFailure());
    field()->setText(QStringLiteral("5"));
    window->show();
    // The query goes out within show() itself, before any simulated time has passed.
    EXPECT_EQ(hostWrites(), std::vector<Bytes>{{0xEE}});
    EXPECT_EQ(field()->text(), "5"); // until the answer comes
    runFor(100);
    EXPECT_EQ(field()->text(), "24");
    EXPECT_EQ(setting(), 24);
    EXPECT_EQ(hosts.panels[4], QStringLiteral("AUX DC: 24 В"));
}

TEST_F(TFormAUXTest, AFailedQueryShowsItsMessage)
{
    boot(withSupply(24));
    ASSERT_FALSE(HasFatalFailure());
    // The failure must be armed before show(), which sends the query at once.
    device->failNextWriteOf(cmdQueryAux);
    window->show();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Error: FT_Write 0xEE"));
    EXPECT_EQ(dialogs.boxes[0].caption, QCoreApplication::applicationName());
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::None);
}

// The test set's confirmation enables Apply and shows the setting in the
// status bar.
TEST_F(TFormAUXTest, ApplySendsTheSettingAndTheConfirmationShowsIt)
{
    boot(withSupply(0));
    ASSERT_FALSE(HasFatalFailure());
    window->show();
    // The answer to the query has to arrive before typing, or it would replace the typed text.
    runFor(100);
    device->clearTrace();
    // With the old panels gone, the text checked below can come only from the confirmation.
    hosts.panels.clear();
    // Typed, not yet taken: Apply takes it first.
    field()->selectAll();
    QTest::keyClicks(field(), QStringLiteral("24"));
    window->BitBtnAUX->click();
    EXPECT_EQ(hostWrites(), (std::vector<Bytes>{{0xEF, 24}}));
    // The window closes as soon as the write succeeds and does not wait for the confirmation.
    EXPECT_FALSE(window->isVisible());
    runFor(100);
    EXPECT_EQ(device->auxVoltage(), 24);
    EXPECT_TRUE(window->BitBtnAUX->isEnabled());
    EXPECT_EQ(hosts.panels[4], QStringLiteral("AUX DC: 24 В"));
    EXPECT_TRUE(dialogs.boxes.empty());

    // Only a confirmation (result 1) enables the button.
    window->BitBtnAUX->setEnabled(false);
    device->injectMessage({msgAuxApplied, 0});
    runFor(50);
    EXPECT_FALSE(window->BitBtnAUX->isEnabled());
    device->injectMessage({msgAuxApplied, 1});
    runFor(50);
    EXPECT_TRUE(window->BitBtnAUX->isEnabled());
}

// A failed write must not leave Apply disabled: nothing would confirm.
TEST_F(TFormAUXTest, AFailedWriteShowsItsMessageAndLeavesApplyEnabled)
{
    boot(withSupply(12));
    ASSERT_FALSE(HasFatalFailure());
    window->show();
    runFor(100);
    type(QStringLiteral("36"));
    device->clearTrace();
    device->failNextWriteOf(cmdSetAux);
    window->BitBtnAUX->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Error: FT_Write 0xEF"));
    EXPECT_EQ(dialogs.boxes[0].caption, QCoreApplication::applicationName());
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::None);
    EXPECT_TRUE(window->BitBtnAUX->isEnabled());
    EXPECT_FALSE(window->isVisible());
    // The failed write does not roll the setting back: the program keeps 36 while the test set
    // stays at 12.
    EXPECT_EQ(setting(), 36);
    runFor(100);
    EXPECT_EQ(device->auxVoltage(), 12);
}

TEST_F(TFormAUXTest, ApplyAfterTheLinkWasLostClosesSilently)
{
    boot(withSupply(12));
    ASSERT_FALSE(HasFatalFailure());
    window->show();
    runFor(100);
    deviceState().LinkOpen = false;
    // Enter still changes the setting without a link; only the sending is dropped.
    type(QStringLiteral("30"));
    device->clearTrace();
    window->BitBtnAUX->click();
    EXPECT_TRUE(hostWrites().empty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(window->BitBtnAUX->isEnabled());
    EXPECT_EQ(setting(), 30);
}

TEST_F(TFormAUXTest, WithoutTheSupplyNothingIsAskedAndApplyDoesNothing)
{
    boot();
    ASSERT_FALSE(HasFatalFailure());
    // A precondition: if a supply were present, the empty trace below would mean something else.
    ASSERT_FALSE(deviceState().AuxDcPresent);
    window->show();
    runFor(100);
    field()->setText(QStringLiteral("50"));
    window->BitBtnAUX->click();
    runFor(100);
    EXPECT_TRUE(hostWrites().empty());
    // Unlike after a lost link, Apply leaves the window open here.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(TFormAUXTest, TheLanguage)
{
    IniFile language;
    // The button's text comes from [Strings], the other texts from [AUX_DC].
    language.loadFromText(QStringLiteral("[AUX_DC]\nAUX_DC_win=Auxiliary supply\nVoltage_V=Voltage, V\n"
                                         "AUX_DC_now=AUX:\nAUX_for_protocol=Auxiliary supply\n"
                                         "[Strings]\nApply=Apply\n"));
    window->LoadLanguage(language);
    EXPECT_EQ(window->windowTitle(), "Auxiliary supply");
    EXPECT_EQ(window->LabelAUX->text(), "Voltage, V");
    EXPECT_EQ(window->BitBtnAUX->text(), "Apply");
    EXPECT_EQ(window->AuxDcNowText(), "AUX:");
    EXPECT_EQ(auxSupplyTexts().AuxProtocolLabel, "Auxiliary supply");
    EXPECT_EQ(auxSupplyTexts().AUX_DC_Off, QStringLiteral("AUX DC выкл.")); // not in the file
}

// The status bar's prefix follows the language too.
TEST_F(TFormAUXTest, TheReportedSettingUsesTheLanguagesPrefix)
{
    IniFile language;
    language.loadFromText(QStringLiteral("[AUX_DC]\nAUX_DC_now=AUX:\n"));
    window->LoadLanguage(language);
    // The language is loaded first because the panel's text is put together when the setting is
    // reported, which happens during boot.
    boot(withSupply(110));
    ASSERT_FALSE(HasFatalFailure());
    // The window was never shown, so the report at connection alone fills the field.
    EXPECT_EQ(field()->text(), "110");
    EXPECT_EQ(hosts.panels[4], QStringLiteral("AUX: 110 В"));
}
