/*
 * Checks how a language file is found, offered in a menu, applied to the program's windows and
 * remembered in the options. The main fixture puts fake windows into the global module registry,
 * hands applyLanguageFile a save counter and a redraw that writes to a log, and compares that log
 * with the expected order. Shared texts and registry are process-wide, so SetUp resets them and
 * TearDown puts them back. A second fixture adds a small main window tree for captions and hints,
 * and the last tests cover Qt's own button texts.
 */
#include "app/LanguageFiles.h"

#include "app/MainWindowTexts.h"
#include "app/ModuleRegistry.h"
#include "app/QtTranslations.h"
#include "app/SharedTexts.h"
#include "common/FileReasonTexts.h"
#include "common/IniFile.h"
#include "support/CapturedStderr.h"
#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>
#include <vector>

namespace {

// The macro is a string literal set by the build, so the compiler joins it with the folder name
// and the tests do not depend on the working directory.
const QString fixtures = QStringLiteral(KELVARY_TEST_DATA "/app/Languages");
const QString numero = QString(QChar(0x2116));

QString fixture(const QString& name)
{
    return LanguageFiles(fixtures).pathOf(name);
}

// Parses a language straight from text, which keeps each help path case readable beside its
// expected result without a fixture file.
IniFile languageOf(const QString& text)
{
    IniFile file;
    file.loadFromText(text);
    return file;
}

// A window that notes when its LoadLanguage runs; the main window's stand-in
// loads the shared texts as the real one does.
class FakeWindow : public ModuleWindow {
public:
    FakeWindow(QString name, QStringList& log)
        : name_(std::move(name)), log_(log)
    {
    }
    QString className() const override { return name_; }
    QWidget* widget() override { return nullptr; }
    void LoadLanguage(const IniFile& language) override
    {
        // The shared texts are loaded before the log entry is written. A window that runs after
        // the main one therefore logs the new Start, and one that ran before it would log the old
        // one, which makes a wrong order visible.
        if (name_ == "TXQ2FormMain")
            sharedTexts().loadLanguage(language);
        // What each later window finds in the shared texts when it runs.
        log_ << name_ + ':' + sharedTexts().Start;
    }

private:
    QString name_;
    // Refers to the fixture's log, so entries from different windows land in one list in the order
    // of the calls.
    QStringList& log_;
};

class LanguageFilesTest : public ::testing::Test {
protected:
    // The application object has to exist before any menu or widget is made. The registry's
    // windows are set aside and the registry emptied, so a language switch reaches just the
    // windows that a test registers itself.
    void SetUp() override
    {
        widgetApplication();
        saved_ = moduleRegistry().all();
        moduleRegistry().clear();
        sharedTexts().resetToBuiltIn();
    }
    void TearDown() override
    {
        // The registry holds plain pointers to the fake windows, which the fixture destroys after
        // TearDown. It is emptied here first, so no pointer outlives its window.
        moduleRegistry().clear();
        for (ModuleWindow* w : saved_)
            moduleRegistry().add(w);
        sharedTexts().resetToBuiltIn();
    }

    // Every window of the program plus dialogs that get the file from their
    // owner, registered out of order.
    void registerAllWindows()
    {
        // Gives 21 windows: the 18 of the load order and three dialogs. Reversing the names means
        // that a switch walking the registry in its own order would fail the comparison with the
        // log.
        QStringList names = LanguageFiles::loadLanguageOrder();
        names << "TFormCurProDlg" << "TSubModeDlg" << "TCurProPointsDlg";
        std::reverse(names.begin(), names.end());
        for (const QString& name : names) {
            windows_.push_back(std::make_unique<FakeWindow>(name, log_));
            moduleRegistry().add(windows_.back().get());
        }
    }

    std::vector<ModuleWindow*> saved_;
    std::vector<std::unique_ptr<FakeWindow>> windows_;
    QStringList log_;
    IniFile options_;
    // Counts calls of the save callback. A successful switch adds one and a failed one adds none.
    int saves_ = 0;
    std::function<void()> save_ = [this] { ++saves_; };
    // Logs the status line in the texts in force at the moment of the call, so the entry shows
    // both when the redraw came and which language it saw.
    std::function<void()> redraw_ = [this] { log_ << "status:" + statusLineText(*protocolTexts(), 1, true, true); };
};

// The expected order follows the file names, from Belarusian.ini to Russian.ini, and not the
// captions: by character code Беларуская would come after Odd. Just the item whose path equals the
// saved one is marked as stored.
TEST_F(LanguageFilesTest, ItemsOfTheFixtureFolder)
{
    const LanguageFiles files(fixtures);
    const QList<LanguageItem> items = files.items(fixture("English.ini"));
    struct Expected {
        const char* caption;
        const char* file;
        bool stored;
    } expected[] = {
        {"Беларуская", "Belarusian.ini", false}, {"Deutsch", "Deutsch.ini", false},
        {"English", "English.ini", true},        {"Odd", "Odd.Lang.INI", false},
        {"Русский", "Russian.ini", false},
    };
    // Stops the test on a wrong count, because the loop below uses the same index for both lists.
    ASSERT_EQ(items.size(), std::size(expected));
    for (qsizetype i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].caption, QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(items[i].path, QDir(fixtures).absoluteFilePath(expected[i].file));
        EXPECT_TRUE(QDir::isAbsolutePath(items[i].path));
        EXPECT_EQ(items[i].stored, expected[i].stored) << expected[i].file;
    }
}

TEST_F(LanguageFilesTest, StoredPathMatchesExactly)
{
    const LanguageFiles files(fixtures);
    const QString english = fixture("English.ini");
    // The saved path is compared character by character: another letter case or one trailing blank
    // matches no item. An empty path matches none either and does not fall back to the default
    // language, which has to be asked for by its own path.
    struct Case {
        QString saved;
        int storedItems;
    } cases[] = {
        {english, 1},
        {fixture("english.ini"), 0},
        {english + ' ', 0},
        {files.defaultLanguagePath(), 1},  // Russian.ini
        {QString(), 0},
    };
    for (const Case& c : cases) {
        int stored = 0;
        // Adding the flag counts 1 for a stored item and 0 for another, so the sum would also
        // reveal two items marked at once.
        for (const LanguageItem& item : files.items(c.saved))
            stored += item.stored;
        EXPECT_EQ(stored, c.storedItems) << c.saved.toStdString();
    }
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(LanguageFiles(fixtures + "/missing").items(english).isEmpty());
}

TEST_F(LanguageFilesTest, FixtureFilesInTheirEncodings)
{
    struct Case {
        const char* file;
        const char* standby;
        const char* defName;
        const char* sign;
    } cases[] = {
        {"Belarusian.ini", "Чаканне ўключэння.", "Пратакол", "№"},  // code page 1251
        {"Deutsch.ini", "Bereitschaft.", "Протокол", "#"},           // UTF-16, other letter case
        {"English.ini", "Standby.", "Report", "#"},                  // UTF-8 with BOM
        {"Russian.ini", "Дежурный режим.", "Протокол", "№"},         // only LangName
    };
    for (const Case& c : cases) {
        // A text that a file lacks keeps its former value, so each round has to start from the
        // built-in texts. Without this, Russian.ini, which holds just LangName, would still show
        // "Standby." from English.ini instead of "Дежурный режим.".
        sharedTexts().resetToBuiltIn();
        sharedTexts().loadLanguage(IniFile(fixture(c.file)));
        EXPECT_EQ(sharedTexts().protocol()->Standby, QString::fromUtf8(c.standby)) << c.file;
        EXPECT_EQ(sharedTexts().DefName, QString::fromUtf8(c.defName)) << c.file;
        EXPECT_EQ(sharedTexts().Sharp, QString::fromUtf8(c.sign)) << c.file;
    }
}

TEST_F(LanguageFilesTest, OddLinesMatchOnlyWhereTheRulesSay)
{
    // A line that must not match is recognised by the built-in Russian text staying in place,
    // which relies on the reset in SetUp. A value may itself contain '=', as TimeForBar shows.
    sharedTexts().loadLanguage(IniFile(fixture("Odd.Lang.INI")));
    const SharedTexts& t = sharedTexts();
    EXPECT_EQ(t.LinkON, "Соединение установлено.");  // before any section
    EXPECT_EQ(t.LinkOff, "Link lost");               // padded section, key and value
    EXPECT_EQ(t.SynchOn, "Синхронизировано с сетью.");  // no '='
    EXPECT_EQ(t.TimeForBar, "a=b");
    EXPECT_EQ(t.protocol()->Standby, "Дежурный режим.");  // commented out
}

TEST_F(LanguageFilesTest, SwitchWalksTheWindowsInOrderAfterTheSharedTexts)
{
    // Proves three things with one log: the windows run in the load order although they were
    // registered in reverse, the main window's shared texts are in force for its successors, and
    // the redraw comes last. The three dialogs are registered too but must leave no entry.
    registerAllWindows();
    const QString english = fixture("English.ini");
    // An empty string is the sign of success; on failure the function returns the text to show to
    // the user.
    EXPECT_EQ(applyLanguageFile(english, options_, save_, redraw_), QString());

    QStringList expected;
    for (const QString& name : LanguageFiles::loadLanguageOrder())
        expected << name + ":Start";  // English's Start, already there for the main window's successors
    // The status text is already English, so the redraw ran after the shared texts had been
    // replaced.
    expected << "status:AC generation.";
    EXPECT_EQ(log_, expected);
    // The full path goes into the options, in the same form that the stored item is later compared
    // with.
    EXPECT_EQ(options_.ReadString("Options", "Language", {}), english);
    EXPECT_EQ(saves_, 1);
    EXPECT_EQ(sharedTexts().Stop, "");
    EXPECT_EQ(sharedTexts().protocol()->StopByTime, "Stopped by the time protection.");
}

TEST_F(LanguageFilesTest, LoadOrderHasTheEighteenWindowsOnce)
{
    const QStringList& order = LanguageFiles::loadLanguageOrder();
    EXPECT_EQ(order.size(), 18);
    EXPECT_EQ(order.first(), "TXQ2FormMain");
    EXPECT_EQ(order.last(), "TFormComplexMode");
    // A set drops duplicates, so equal sizes mean that no window is named twice and none would
    // load the same language twice.
    EXPECT_EQ(QSet<QString>(order.begin(), order.end()).size(), order.size());
}

TEST_F(LanguageFilesTest, MissingFileAppliesAsEmptyLanguage)
{
    registerAllWindows();
    // English is loaded first so that the checks at the end can tell a text that was kept from one
    // that was put back.
    sharedTexts().loadLanguage(IniFile(fixture("English.ini")));
    const QString gone = fixture("Gone.ini");
    // A file that is gone counts as a language without any entries: the switch succeeds, the path
    // is stored and the windows still run. This differs from a file that is there but cannot be
    // read.
    EXPECT_EQ(applyLanguageFile(gone, options_, save_, redraw_), QString());
    EXPECT_EQ(options_.ReadString("Options", "Language", {}), gone);
    // 18 windows and one status entry from the redraw.
    EXPECT_EQ(log_.size(), 19);
    // The two texts behave differently when their key is absent: Standby keeps the English value
    // loaded above, while Sharp goes from "#" back to the built-in number sign.
    EXPECT_EQ(sharedTexts().protocol()->Standby, "Standby.");
    EXPECT_EQ(sharedTexts().Sharp, numero);
}

// A language file that cannot be read is named with the system's reason,
// on the standard error and to the user.
TEST_F(LanguageFilesTest, AnUnreadableFileIsNamedWithTheReason)
{
    // Two symbolic links that point at each other make opening fail with ELOOP, whatever rights
    // the test runs with. QFile::link takes the target first and the link's own name second, and
    // the target need not exist yet.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString loop = dir.filePath(QStringLiteral("English.ini"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("Other.ini")), loop));
    ASSERT_TRUE(QFile::link(loop, dir.filePath(QStringLiteral("Other.ini"))));
    registerAllWindows();
    // Has to be in place before the call, since it is the call that writes to the standard error.
    CapturedStderr stderrText;
    const QString shown = applyLanguageFile(loop, options_, save_, redraw_);
    const QString reason = fileErrorText(ELOOP);
    // The log line carries the path as it was passed, the user's text carries it with native
    // separators, and both contain the system's reason.
    EXPECT_TRUE(stderrText.text().contains(QStringLiteral("%1: %2").arg(loop, reason))) << stderrText.text().toStdString();
    EXPECT_TRUE(shown.contains(QDir::toNativeSeparators(loop))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(reason)) << shown.toStdString();
    // A failed switch must not reach the options, or the next start would try the unreadable file
    // again.
    EXPECT_EQ(saves_, 0);
}

// At start-up a saved language that is there but no file the program reads
// (a FIFO, a folder) is told with the path and the reason, in the language
// of the texts in force; one that is gone, or readable, is not.
TEST_F(LanguageFilesTest, AStoredLanguageThatCannotBeReadIsToldAtStartUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("Pipe.ini"));
    // A plain blocking open of a FIFO for reading waits until a writer comes, and here none ever
    // does. A check that simply opened the path would hang instead of returning a reason.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("Folder.ini"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Folder.ini")));
    IniFile english;
    ASSERT_TRUE(english.loadFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/English.ini")));

    // Each path is asked about twice, first under the built-in Russian texts and then under
    // English. The reset at the end of the round lets the next path start in Russian again.
    for (const QString& path : {pipe, folder}) {
        SCOPED_TRACE(path.toStdString());
        QString shown = storedLanguageUnreadable(path);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Не удалось прочитать файл языка \"%1\".").arg(path)))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Это не обычный файл"))) << shown.toStdString();
        sharedTexts().loadLanguage(english);
        shown = storedLanguageUnreadable(path);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("The language file \"%1\" cannot be read.").arg(path)))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Not a regular file"))) << shown.toStdString();
        sharedTexts().resetToBuiltIn();
    }
    // Three cases stay silent: a file that is gone, a readable file and an empty path, as when no
    // language was ever saved.
    EXPECT_EQ(storedLanguageUnreadable(dir.filePath(QStringLiteral("Gone.ini"))), QString());
    EXPECT_EQ(storedLanguageUnreadable(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/English.ini")), QString());
    EXPECT_EQ(storedLanguageUnreadable(QString()), QString());
}

TEST_F(LanguageFilesTest, UnreadableFileChangesNothingAndKeepsTheCheck)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder in the place of the file: it exists but cannot be read (a
    // permission would not stop a test run as root).
    ASSERT_TRUE(QDir(dir.path()).mkdir("Broken.ini"));
    const QString broken = dir.filePath("Broken.ini");
    const QString english = fixture("English.ini");

    registerAllWindows();
    QMenu menu;
    QString shown;
    // The callback does what a click in the program does and keeps the returned message, so the
    // test can tell a successful click from a failed one.
    buildLanguageMenu(&menu, {{"English", english, true}, {"Broken", broken, false}}, [&](QAction* item) {
        shown = ActionLangExecute(item, options_, save_, redraw_);
    });
    QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 2);
    // The first click succeeds and sets the state that the second must leave alone: English in
    // force, one save, the English item checked. The log is then cleared so that any later entry
    // belongs to the failure.
    items[0]->trigger();
    ASSERT_TRUE(shown.isEmpty());
    log_.clear();

    // Qt checks a checkable action before it emits triggered, so by the time the load fails the
    // check has already moved. It has to be put back on the item of the language still in force.
    items[1]->trigger();
    EXPECT_TRUE(shown.contains(QDir::toNativeSeparators(broken))) << shown.toStdString();
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[1]->isChecked());
    EXPECT_EQ(options_.ReadString("Options", "Language", {}), english);
    // The one save is from the first click; the failed one added nothing.
    EXPECT_EQ(saves_, 1);
    EXPECT_TRUE(log_.isEmpty());
    EXPECT_EQ(sharedTexts().protocol()->Standby, "Standby.");

    // The same failure as the first click leaves no item checked.
    QMenu fresh;
    buildLanguageMenu(&fresh, {{"Broken", broken, true}}, [&](QAction* item) {
        shown = ActionLangExecute(item, options_, save_, redraw_);
    });
    // The result tells whether there was a stored item to click, not whether its language could be
    // applied, so it is true here although the load fails.
    EXPECT_TRUE(clickStoredLanguage(&fresh));
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(fresh.actions().first()->isChecked());
}

TEST_F(LanguageFilesTest, StartUpClicksTheStoredItem)
{
    registerAllWindows();
    const LanguageFiles files(fixtures);
    QMenu menu;
    buildLanguageMenu(&menu, files.items(fixture("Deutsch.ini")),
                      [&](QAction* item) { ActionLangExecute(item, options_, save_, redraw_); });

    QStringList captions, hints, checked;
    // Building the menu checks nothing, not even the stored item. The check appears once
    // clickStoredLanguage has triggered it. The hint of an item holds the path of its file.
    for (QAction* a : menu.actions()) {
        captions << a->text();
        hints << hint(a);
        EXPECT_TRUE(a->isCheckable());
        EXPECT_FALSE(a->isChecked());
    }
    EXPECT_EQ(captions, QStringList({"Беларуская", "Deutsch", "English", "Odd", "Русский"}));
    EXPECT_EQ(hints[2], fixture("English.ini"));

    ASSERT_TRUE(clickStoredLanguage(&menu));
    for (QAction* a : menu.actions())
        if (a->isChecked())
            checked << a->text();
    EXPECT_EQ(checked, QStringList({"Deutsch"}));
    EXPECT_EQ(sharedTexts().protocol()->Standby, "Bereitschaft.");

    // A later click moves the check; a rebuilt menu still shows it.
    menu.actions()[2]->trigger();
    // The items passed here still mark Deutsch as stored, yet English stays checked, because the
    // language chosen last wins over the stored mark. The count of five shows that the old items
    // were replaced and not added to.
    buildLanguageMenu(&menu, files.items(fixture("Deutsch.ini")), {});
    ASSERT_EQ(menu.actions().size(), 5);
    EXPECT_TRUE(menu.actions()[2]->isChecked());
    EXPECT_FALSE(menu.actions()[1]->isChecked());
}

TEST_F(LanguageFilesTest, NothingStoredClicksNothing)
{
    // Covers two ways of having nothing to click: a full menu in which no item is stored, and a
    // menu without items.
    QMenu menu;
    buildLanguageMenu(&menu, LanguageFiles(fixtures).items(fixture("Gone.ini")), {});
    EXPECT_FALSE(clickStoredLanguage(&menu));
    QMenu empty;
    EXPECT_FALSE(clickStoredLanguage(&empty));
}

TEST_F(LanguageFilesTest, HelpPathRule)
{
    // HelpMenu_Manual_Hint wins over HelpPath, and the default name is used when neither key is in
    // [MainMenu]. A key that is present but empty counts as given, so "HelpPath=" yields an empty
    // path and not the default. Section and key ignore letter case, while a HelpPath under
    // [Strings] is not looked at.
    struct Case {
        const char* file;
        const char* expected;
    } cases[] = {
        {"", "RE1_Daduro.duv"},
        {"[MainMenu]\nHelpPath=a.duv\n", "a.duv"},
        {"[MainMenu]\nHelpMenu_Manual_Hint=b.duv\n", "b.duv"},
        {"[MainMenu]\nHelpPath=a.duv\nHelpMenu_Manual_Hint=b.duv\n", "b.duv"},
        {"[MainMenu]\nHelpPath=\n", ""},
        {"[mainmenu]\nhelppath=c.duv\n", "c.duv"},
        {"[Strings]\nHelpPath=a.duv\n", "RE1_Daduro.duv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageFiles::helpPath(languageOf(c.file)), QString::fromUtf8(c.expected)) << c.file;
}

// The main window's own texts, on a tree named as the main window names it.
class MainWindowTextsTest : public LanguageFilesTest {
protected:
    void SetUp() override
    {
        // The base part comes first because it creates the application that a QMainWindow needs.
        LanguageFilesTest::SetUp();
        window_ = std::make_unique<QMainWindow>();
        QMenu* file = window_->menuBar()->addMenu(QString());
        file->setObjectName("File");
        for (const char* name : {"ActionExit", "EditCopy", "HelpManual", "About"}) {
            auto* a = new QAction(window_.get());
            // Controls are looked up by object name, so these names decide which texts an action
            // receives.
            a->setObjectName(name);
            file->addAction(a);
        }
        // Runs after the tree is complete, since it can only fill controls that already exist. The
        // tree has just a few of the 40 named controls, so an entry without a control has to be
        // passed over.
        MainWindowTexts::applyBuiltIn(window_.get());
    }
    QAction* control(const char* name) { return MainWindowTexts::findControl(window_.get(), name); }

    std::unique_ptr<QMainWindow> window_;
};

TEST_F(MainWindowTextsTest, BuiltInTexts)
{
    EXPECT_EQ(window_->findChild<QMenu*>("File")->title(), "&Файл");
    EXPECT_EQ(control("ActionExit")->text(), "Выход");
    EXPECT_EQ(control("ActionExit")->statusTip(), "Выход из программы.");
    EXPECT_EQ(hint(control("HelpManual")), "RE1_Daduro.duv");
    EXPECT_EQ(control("EditCopy")->toolTip(), "Копировать");
    EXPECT_EQ(control("EditCopy")->statusTip(), "Копирование выделенного в буфер.");
    // A name that is not in the tree gives a null pointer, which a caller has to check before use.
    EXPECT_EQ(MainWindowTexts::findControl(window_.get(), "LangMenu"), nullptr);
}

TEST_F(MainWindowTextsTest, LanguageReplacesPresentKeysOnly)
{
    MainWindowTexts texts;
    texts.LoadLanguage(window_.get(), IniFile(fixture("English.ini")));
    EXPECT_EQ(window_->findChild<QMenu*>("File")->title(), "&File");
    EXPECT_EQ(control("ActionExit")->text(), "Exit");
    EXPECT_EQ(control("ActionExit")->statusTip(), "Quit the program.");
    // Caption and hint are replaced independently: the English fixture leaves the caption of
    // EditCopy Russian but brings a new hint. Of that hint, the part after the bar becomes the
    // status tip.
    EXPECT_EQ(control("EditCopy")->text(), "Копировать");
    EXPECT_EQ(hint(control("EditCopy")), "Copy|Copy the selection to the clipboard.");
    EXPECT_EQ(control("EditCopy")->statusTip(), "Copy the selection to the clipboard.");
    EXPECT_EQ(hint(control("HelpManual")), "Manual_EN.duv");
    EXPECT_EQ(control("About")->text(), "&О программе...");
    // The shared texts and the dialogs come with it.
    EXPECT_EQ(sharedTexts().LinkON, "Connected.");
    EXPECT_EQ(texts.OpenDialogTitle, "Open test report");
    EXPECT_EQ(texts.SaveDialogTitle, "Сохранить протокол как...");
    EXPECT_EQ(texts.SaveAsOneDialogFilter, "Kelvary Report File (*.xq1)|*.xq1|All files (*.*)|*.*");

    // The next language without HelpPath puts the built-in help file back,
    // while a text it lacks stays English.
    texts.LoadLanguage(window_.get(), IniFile(fixture("Russian.ini")));
    // The help path is worked out anew for each language, so the English manual does not linger.
    // Captions are just overwritten when their key is present, so "Exit" stays.
    EXPECT_EQ(hint(control("HelpManual")), "RE1_Daduro.duv");
    EXPECT_EQ(control("ActionExit")->text(), "Exit");
    texts.LoadLanguage(window_.get(), IniFile(fixture("Deutsch.ini")));
    EXPECT_EQ(hint(control("HelpManual")), "Hilfe_DE.duv");
}

TEST_F(MainWindowTextsTest, EveryEntryHasDistinctNameAndKeys)
{
    // Caption and hint keys share one set, so a hint key equal to some other entry's caption key
    // is caught as well. Two entries with the same key would take the same text from a language
    // file.
    QSet<QString> names, keys;
    for (const MainWindowTexts::Entry& e : MainWindowTexts::entries()) {
        EXPECT_FALSE(names.contains(e.objectName)) << e.objectName;
        EXPECT_FALSE(keys.contains(e.captionKey)) << e.captionKey;
        names << e.objectName;
        keys << e.captionKey;
        // An entry may have no hint; its key is then null and must not be put into the set.
        if (e.hintKey) {
            EXPECT_FALSE(keys.contains(e.hintKey)) << e.hintKey;
            keys << e.hintKey;
        }
    }
    EXPECT_EQ(names.size(), 40);
}

} // namespace

// ---- Qt's own texts

namespace {

TEST(QtTranslations, LanguageOfAFileByItsName)
{
    // Folder, extension and letter case play no part, and a language is known by its English name
    // or its own, as with Russian and Русский. An unknown or empty name gives AnyLanguage.
    const struct {
        const char* path;
        QLocale::Language language;
    } cases[] = {{"/x/Russian.ini", QLocale::Russian}, {"English.ini", QLocale::English},
                 {"/x/russian.INI", QLocale::Russian}, {"/x/Русский.ini", QLocale::Russian},
                 {"/x/Deutsch.ini", QLocale::German},  {"/x/Klingon-ish.ini", QLocale::AnyLanguage},
                 {"", QLocale::AnyLanguage}};
    for (const auto& c : cases)
        EXPECT_EQ(languageOfFile(QString::fromUtf8(c.path)), c.language) << c.path;
}

// Choosing the Russian file makes Qt's buttons Russian; English brings Qt's
// own English back.
TEST(QtTranslations, QtsButtonsSpeakTheLanguageChosen)
{
    widgetApplication();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Without the translation file the Russian button text cannot appear, so the test is skipped
    // instead of failing on such a system.
    if (!QFile::exists(folder + QStringLiteral("/qtbase_ru.qm")))
        GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
    // Leaves no window to run, so the switch touches just the shared parts and Qt's translator.
    moduleRegistry().clear();
    QTemporaryDir dir;
    const auto cancelText = [] {
        // A new box is built for each question, so its button text is looked up under the
        // translator in force at that moment.
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        return box.button(QDialogButtonBox::Cancel)->text();
    };
    const auto apply = [&](const char* name) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file has a section but no entries, so the language of the buttons can come just from
        // the file's name.
        file.write("[MainMenu]\n");
        file.close();
        IniFile options;
        EXPECT_TRUE(applyLanguageFile(path, options).isEmpty());
    };
    apply("Russian.ini");
    EXPECT_EQ(cancelText(), QStringLiteral("Отмена"));
    apply("English.ini");
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
    // There is no translation to load for an unknown language, and the result says so.
    EXPECT_FALSE(useQtTranslations(QLocale::AnyLanguage));
}

} // namespace
