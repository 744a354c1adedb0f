/*
 * Checks that the same three protection masks agree in three places: the ticks in the window's
 * lists, the program-wide device state and the simulated test set. Applying goes one way, from the
 * ticks through the stored masks to a 0x2C write; a connect with cleared masks, or a showing while
 * linked, goes the other, with a 0x2D query whose answer fills the stored masks and the lists.
 * Because a showing can refill the lists, tests that apply edits in a shown window tick after
 * showing it. Where writes are compared, the trace is cleared just before the step under test and
 * the clock is run after it.
 */
#include "ServiceWindowRig.h"

#include "app/DeviceReplies.h"
#include "common/IniFile.h"
#include "device/Protocol.h"
#include "service/TBlockZashitForm.h"
#include "support/HangGuard.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

using Bytes = std::vector<uint8_t>;

// The arguments follow the order of the mask bytes after the command code, so masks(0x20, 0x04,
// 0xC0) matches the write 2C 20 04 C0.
TProtectionCommand masks(uint8_t channels, uint8_t sensors, uint8_t blocking)
{
    TProtectionCommand c;
    c.Mask[0] = channels;
    c.Mask[1] = sensors;
    c.Mask[2] = blocking;
    return c;
}

// The test set starts with these masks of its own.
SimulatorConfig testSetWith(const TProtectionCommand& protections)
{
    SimulatorConfig config;
    config.protections = protections;
    return config;
}

// The texts come in list order, so results can be compared with a plain QStringList. Only fully
// checked items count.
QStringList ticked(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            texts << list->item(i)->text();
    return texts;
}

// Changes the check mark alone. The stored masks stay as they were until Apply is answered with
// Yes.
void tick(QListWidget* list, int item, bool on = true)
{
    list->item(item)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// Adds to the rig the steps a user takes in this window: showing it, ticking items, and pressing
// Apply with a prepared answer.
class TBlockZashitFormTest : public ServiceWindowRig<TBlockZashitForm> {
protected:
    // The index is also the position of the list's mask in the command: 0 channels, 1 sensors, 2
    // blocking. It must stay within 0 to 2, as nothing checks it.
    QListWidget* list(int which) const
    {
        QListWidget* lists[] = {window->CheckListBoxChannels, window->CheckListBoxDatchiki,
                                window->CheckListBoxBlocking};
        return lists[which];
    }
    // Apply, answering the question.
    void apply(Dialogs::Answer answer = Dialogs::Answer::Yes)
    {
        // Queued before the click, because the question is asked while the click is being handled.
        dialogs.answers.push_back(answer);
        window->BitBtnBlockZ->click();
    }
    // A linked showing sends the query, and its answer arrives only as the clock runs. Ticks set
    // before the answer would be overwritten by it.
    void showAndWait()
    {
        window->show();
        runFor(100);
    }
    // Counts over all three lists, so a tick that turns up in the wrong list is noticed too.
    int allTicked() const
    {
        int n = 0;
        for (int l = 0; l < 3; ++l)
            n += int(ticked(list(l)).size());
        return n;
    }
};

TEST(ProtectionMasks, EveryItemIsItsOwnBitAndNoOtherBitSurvives)
{
    // With every bit set, only those that have an item survive the trip through the checks: bits 4
    // to 7 for channels (0xF0), bits 0, 2 and 4 for sensors (0x15), bits 6 and 7 for blocking
    // (0xC0).
    const ProtectionMaskChecks all = protectionMaskChecks(masks(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(protectionCommandOf(all), masks(0xF0, 0x15, 0xC0));
    // The exact complements of the three masks above, so each bit without an item is shown to be
    // dropped.
    EXPECT_EQ(protectionCommandOf(protectionMaskChecks(masks(0x0F, 0xEA, 0x3F))), masks(0, 0, 0));
    // One channel bit at a time: two items sharing a bit would pass the full-mask check but fail
    // here.
    for (uint8_t bits : {0x10, 0x20, 0x40, 0x80})
        EXPECT_EQ(protectionCommandOf(protectionMaskChecks(masks(bits, 0, 0))), masks(bits, 0, 0));
}

TEST_F(TBlockZashitFormTest, TheWindowStartsWithClearedMasksAndItsTexts)
{
    // Masks are stored first so that the clearing can be seen: merely constructing a second
    // window, destroyed at once, must reset the program-wide masks.
    deviceState().setProtectionCommand(masks(0x10, 0x04, 0x80));
    { TBlockZashitForm another; }
    EXPECT_EQ(deviceState().protectionCommand(), TProtectionCommand{});
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Блокировка защит прибора"));
    // The counts are asserted because item() returns null past the end, and the lines below
    // dereference it.
    ASSERT_EQ(window->CheckListBoxChannels->count(), 4);
    ASSERT_EQ(window->CheckListBoxDatchiki->count(), 3);
    ASSERT_EQ(window->CheckListBoxBlocking->count(), 2);
    EXPECT_EQ(window->CheckListBoxChannels->item(1)->text(), QStringLiteral("Разрыв токовой цепи"));
    EXPECT_EQ(window->CheckListBoxDatchiki->item(2)->text(), QStringLiteral("Датчик выключения"));
    EXPECT_EQ(window->CheckListBoxBlocking->item(1)->text(), QStringLiteral("Канал тока"));
    EXPECT_EQ(window->BitBtnBlockZ->text(), QStringLiteral("Применить"));
}

// Each ticked set of items as the one write the test set receives.
TEST_F(TBlockZashitFormTest, ApplySendsTheMasksOfTheTickedItems)
{
    struct Case {
        std::vector<std::pair<int, int>> items; // list, item
        Bytes sent;
    };
    // Channel item i is 0x10 shifted left by i, sensor item i is bit 2i, and blocking item i is
    // 0x40 shifted left by i. In the last case channel 1 gives 0x20, sensor 1 gives 0x04, and
    // blocking 0 and 1 give 0x40 + 0x80 = 0xC0. With nothing ticked the command still goes out,
    // with three zero masks.
    const Case cases[] = {
        {{}, {0x2C, 0x00, 0x00, 0x00}},
        {{{0, 0}}, {0x2C, 0x10, 0x00, 0x00}},
        {{{0, 3}}, {0x2C, 0x80, 0x00, 0x00}},
        {{{1, 2}}, {0x2C, 0x00, 0x10, 0x00}},
        {{{1, 0}, {1, 1}, {1, 2}}, {0x2C, 0x00, 0x15, 0x00}},
        {{{2, 0}}, {0x2C, 0x00, 0x00, 0x40}},
        {{{2, 1}}, {0x2C, 0x00, 0x00, 0x80}},
        {{{0, 1}, {1, 1}, {2, 0}, {2, 1}}, {0x2C, 0x20, 0x04, 0xC0}},
    };
    boot();
    ASSERT_FALSE(HasFatalFailure());
    for (const Case& c : cases) {
        // Apply closed the window in the previous pass, so it is shown again. The answer brings
        // back that pass's masks, which is why every item is unticked before the case's own are
        // set.
        showAndWait();
        for (int l = 0; l < 3; ++l)
            for (int i = 0; i < list(l)->count(); ++i)
                tick(list(l), i, false);
        for (const auto& [l, i] : c.items)
            tick(list(l), i);
        // Cleared after the showing, so that its query is not counted among the writes of Apply.
        device->clearTrace();
        apply();
        runFor(50);
        // Comparing whole writes also proves that the four bytes leave together and that nothing
        // else is sent.
        EXPECT_EQ(hostWrites(), std::vector<Bytes>{c.sent}) << c.sent[1] << " " << c.sent[2] << " " << c.sent[3];
        EXPECT_EQ(device->protections(), masks(c.sent[1], c.sent[2], c.sent[3]));
        EXPECT_EQ(deviceState().protectionCommand(), masks(c.sent[1], c.sent[2], c.sent[3]));
        EXPECT_FALSE(window->isVisible());
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A bit with no item comes from the test set, is shown nowhere, and the
// next Apply clears it: the window applies only what it shows.
TEST_F(TBlockZashitFormTest, ATestSetsOwnBitsAreClearedByTheNextApply)
{
    // 0x21 is 0x20, the second channel item, plus 0x01, which has no item. The stored masks keep
    // both bits after the connect; only the lists leave the second one out.
    boot(testSetWith(masks(0x21, 0, 0)));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(deviceState().protectionCommand(), masks(0x21, 0, 0));
    showAndWait();
    // boot has already dropped the connect's own query from the trace, so this one belongs to the
    // showing.
    EXPECT_EQ(writesOf(cmdQueryProtections), std::vector<Bytes>{{0x2D}});
    EXPECT_EQ(ticked(window->CheckListBoxChannels), QStringList{QStringLiteral("Разрыв токовой цепи")});
    EXPECT_EQ(allTicked(), 1);

    device->clearTrace();
    apply();
    runFor(50);
    // The masks are rebuilt from the ticks, not altered in place, so 0x21 goes out as 0x20.
    EXPECT_EQ(hostWrites(), (std::vector<Bytes>{{0x2C, 0x20, 0x00, 0x00}}));
    EXPECT_EQ(device->protections(), masks(0x20, 0, 0));
    // The question: the window's, captioned with the application title.
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].parent, window.get());
    EXPECT_EQ(dialogs.questions[0].caption, QCoreApplication::applicationName());
    EXPECT_EQ(dialogs.questions[0].text, window->AreYouSure);
}

TEST_F(TBlockZashitFormTest, AnswerOtherThanYesChangesNothing)
{
    boot(testSetWith(masks(0x40, 0x01, 0)));
    ASSERT_FALSE(HasFatalFailure());
    for (const Dialogs::Answer answer : {Dialogs::Answer::No, Dialogs::Answer::Cancel}) {
        showAndWait();
        // An edit that differs from the stored masks. Without it an Apply that ignored the answer
        // could go unnoticed in the state check below.
        tick(window->CheckListBoxBlocking, 0);
        device->clearTrace();
        apply(answer);
        runFor(50);
        EXPECT_TRUE(hostWrites().empty());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(deviceState().protectionCommand(), masks(0x40, 0x01, 0));
        EXPECT_EQ(ticked(window->CheckListBoxBlocking), QStringList{QStringLiteral("Канал напряжения")});
        // show() does nothing for a visible window, so it is hidden to give the next answer a real
        // showing with its own query.
        window->hide();
    }
}

// Masks applied while unlinked reach the test set at the next connect; with
// nothing ticked the connect asks for the test set's own instead.
TEST_F(TBlockZashitFormTest, MasksAppliedUnlinkedAreSentAtTheNextConnect)
{
    window->show();
    // Ticked after the showing, since an unlinked showing loads the stored masks over the lists.
    tick(window->CheckListBoxChannels, 1);
    tick(window->CheckListBoxDatchiki, 2);
    apply();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(deviceState().protectionCommand(), masks(0x20, 0x10, 0));

    // connect rather than boot, because boot would forget the very writes examined here.
    connect(testSetWith(masks(0x01, 0, 0)));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(writesOf(cmdSetProtections), (std::vector<Bytes>{{0x2C, 0x20, 0x10, 0x00}}));
    EXPECT_TRUE(writesOf(cmdQueryProtections).empty());
    // The test set's own 0x01 is gone: masks that are not all zero win over what it started with.
    EXPECT_EQ(device->protections(), masks(0x20, 0x10, 0));
}

TEST_F(TBlockZashitFormTest, ClearedMasksMakeTheConnectAskForTheTestSets)
{
    window->show();
    // Applying with nothing ticked stores three zero masks. The connect takes these as nothing to
    // send and asks for the test set's masks instead.
    apply();
    connect(testSetWith(masks(0x80, 0x04, 0x40)));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(writesOf(cmdQueryProtections), std::vector<Bytes>{{0x2D}});
    EXPECT_TRUE(writesOf(cmdSetProtections).empty());
    // The answer reaches the lists although the window is hidden.
    EXPECT_EQ(deviceState().protectionCommand(), masks(0x80, 0x04, 0x40));
    EXPECT_EQ(ticked(window->CheckListBoxChannels), QStringList{QStringLiteral("Защита канала тока")});
    EXPECT_EQ(ticked(window->CheckListBoxDatchiki), QStringList{QStringLiteral("Датчик заземления")});
    EXPECT_EQ(ticked(window->CheckListBoxBlocking), QStringList{QStringLiteral("Канал напряжения")});
}

// Unlinked, the showing puts back the stored masks over unapplied edits.
TEST_F(TBlockZashitFormTest, ShowingUnlinkedShowsTheStoredMasks)
{
    deviceState().setProtectionCommand(masks(0x10, 0x01, 0x80));
    window->show();
    EXPECT_EQ(ticked(window->CheckListBoxChannels), QStringList{QStringLiteral("Закорачивание цепи напряжения")});
    EXPECT_EQ(ticked(window->CheckListBoxDatchiki), QStringList{QStringLiteral("Датчик отказа канала напряжения")});
    EXPECT_EQ(ticked(window->CheckListBoxBlocking), QStringList{QStringLiteral("Канал тока")});
    tick(window->CheckListBoxChannels, 3);
    window->close();
    window->show();
    // One tick per list, as stored: the fourth channel item, ticked but not applied, is gone after
    // the second showing.
    EXPECT_EQ(allTicked(), 3);
    EXPECT_EQ(window->checks().Channels[3], false);
}

TEST_F(TBlockZashitFormTest, ATestSetThatNeverAnswersLeavesTheListsAsTheyWere)
{
    boot(testSetWith(masks(0x20, 0, 0)));
    ASSERT_FALSE(HasFatalFailure());
    showAndWait();
    // The window is closed with this tick pending, so the next showing has something it could
    // wrongly discard.
    tick(window->CheckListBoxBlocking, 1); // not applied
    window->close();

    device->setSilent(true);
    device->clearTrace();
    showAndWait();
    // The query did go out, so the lists stay unchanged for want of an answer and not because
    // nothing was asked.
    EXPECT_EQ(hostWrites(), std::vector<Bytes>{{0x2D}});
    EXPECT_EQ(ticked(window->CheckListBoxChannels), QStringList{QStringLiteral("Разрыв токовой цепи")});
    // Unlike an unlinked showing, a linked one does not reload the stored masks, so the pending
    // tick is still there.
    EXPECT_EQ(ticked(window->CheckListBoxBlocking), QStringList{QStringLiteral("Канал тока")});
}

TEST_F(TBlockZashitFormTest, AFailedQueryShowsItsErrorBoxAndKeepsTheLists)
{
    boot(testSetWith(masks(0x20, 0, 0)));
    ASSERT_FALSE(HasFatalFailure());
    tick(window->CheckListBoxDatchiki, 0);
    // Armed after boot, so the failure hits the showing's query and not the one sent by the
    // connect.
    device->failNextWriteOf(cmdQueryProtections);
    showAndWait();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Error: FT_Write 0x2D"));
    // A failed query gives a critical box with an empty caption, while a failed send gives a box
    // without an icon, captioned with the application name.
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Critical);
    EXPECT_EQ(dialogs.boxes[0].caption, QString());
    EXPECT_EQ(dialogs.boxes[0].parent, window.get());
    EXPECT_EQ(ticked(window->CheckListBoxChannels), QStringList{QStringLiteral("Разрыв токовой цепи")});
    EXPECT_EQ(ticked(window->CheckListBoxDatchiki), QStringList{QStringLiteral("Датчик отказа канала напряжения")});
}

// A failed send keeps the rebuilt masks for the next connect and closes.
TEST_F(TBlockZashitFormTest, AFailedSendShowsItsMessageAndKeepsTheMasks)
{
    boot();
    ASSERT_FALSE(HasFatalFailure());
    showAndWait();
    tick(window->CheckListBoxChannels, 2);
    device->failNextWriteOf(cmdSetProtections);
    apply();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Error: FT_Write 0x2C"));
    EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::None);
    EXPECT_EQ(dialogs.boxes[0].caption, QCoreApplication::applicationName());
    EXPECT_FALSE(window->isVisible());
    // The stored masks now differ from the test set's, which are still zero. Not being zero, they
    // are what the next connect sends.
    EXPECT_EQ(deviceState().protectionCommand(), masks(0x40, 0, 0));
    EXPECT_EQ(device->protections(), TProtectionCommand{});
}

TEST_F(TBlockZashitFormTest, AListShowsTheFocusOnItsFirstItemOnlyWhileEntered)
{
    window->show();
    window->activateWindow();
    // Focus moves only inside the active window, so the test waits for activation before setting
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), HangGuardMs));
    window->CheckListBoxDatchiki->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->CheckListBoxDatchiki->hasFocus(); }, HangGuardMs));
    EXPECT_EQ(window->CheckListBoxDatchiki->currentRow(), 0);
    // Moved off the first row, so that the check after leaving tests a row other than the one
    // entering selects.
    window->CheckListBoxDatchiki->setCurrentRow(2);
    window->CheckListBoxBlocking->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->CheckListBoxBlocking->hasFocus(); }, HangGuardMs));
    // Leaving the list drops both the current row and the selection.
    EXPECT_EQ(window->CheckListBoxDatchiki->currentRow(), -1);
    EXPECT_TRUE(window->CheckListBoxDatchiki->selectedItems().isEmpty());
    EXPECT_EQ(window->CheckListBoxBlocking->currentRow(), 0);
}

TEST_F(TBlockZashitFormTest, TheLanguageKeepsTheCheckMarks)
{
    tick(window->CheckListBoxChannels, 1);
    tick(window->CheckListBoxBlocking, 0);
    IniFile language;
    // The number at the end of a key is the item's index in its list. The Apply button's text
    // comes from the shared [Strings] section, the rest from the window's own.
    language.loadFromText(QStringLiteral("[ProtectionsLock]\nProtectionsLockWin=Protections lock\n"
                                         "StaticTextAboutLP=Danger\nStaticTextMark=Tick to switch off\n"
                                         "ChannelsProtections=Channel protections:\nDetectors=Sensors:\n"
                                         "ChannelsBlocking=Channel blocking:\n"
                                         "ChannelsProtections0=Voltage short\nChannelsProtections1=Current break\n"
                                         "Detectors2=Power-off sensor\nChannelsBlocking0=Voltage channel\n"
                                         "AreYouSure=Sure?\n[Strings]\nApply=Apply\n"));
    window->LoadLanguage(language);
    EXPECT_EQ(window->windowTitle(), "Protections lock");
    EXPECT_EQ(window->StaticTextLP->text(), "Danger");
    EXPECT_EQ(window->StaticTextMark->text(), "Tick to switch off");
    EXPECT_EQ(window->LabelChannels->text(), "Channel protections:");
    EXPECT_EQ(window->LabelDatchiki->text(), "Sensors:");
    EXPECT_EQ(window->LabelBlocking->text(), "Channel blocking:");
    EXPECT_EQ(window->BitBtnBlockZ->text(), "Apply");
    EXPECT_EQ(window->AreYouSure, "Sure?");
    EXPECT_EQ(window->CheckListBoxChannels->item(0)->text(), "Voltage short");
    EXPECT_EQ(window->CheckListBoxDatchiki->item(2)->text(), "Power-off sensor");
    // An item the file does not name keeps its text.
    EXPECT_EQ(window->CheckListBoxChannels->item(2)->text(), QStringLiteral("Перегрев канала напряжения"));
    // The same items are still ticked under their new names, so loading a language must change the
    // texts in place and keep the check states.
    EXPECT_EQ(ticked(window->CheckListBoxChannels), QStringList{"Current break"});
    EXPECT_EQ(ticked(window->CheckListBoxBlocking), QStringList{"Voltage channel"});

    // Applied as they stand (unlinked, a showing would put back the stored masks).
    apply();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].text, "Sure?");
    // The masks depend on item positions and not on texts: the second channel item is still 0x20
    // and the first blocking item 0x40.
    EXPECT_EQ(deviceState().protectionCommand(), masks(0x20, 0, 0x40));
}
