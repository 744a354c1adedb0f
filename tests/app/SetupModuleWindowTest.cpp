#include "app/SetupModuleWindow.h"
#include "app/WindowTexts.h"

#include "common/FileReasonTexts.h"
#include "common/IniFile.h"
#include "platform/Clock.h"
#include "platform/Sound.h"

#include "support/DeviceStateReset.h"
#include "support/FullDisk.h"
#include "support/RecordingDialogs.h"
#include "support/TestFiles.h"
#include "support/WidgetApp.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <vector>

#include <unistd.h>

namespace {

// The least window on the base: one field per header name and a setup of
// one value, [Module] Value.
class OneValueWindow : public SetupModuleWindow {
public:
    OneValueWindow() : SetupModuleWindow(systemClock(), 8, nullptr)
    {
        PageControlMain = new QTabWidget(this);
        TabSheetConfig = new QWidget;
        TabSheetTest = new QWidget;
        PageControlMain->addTab(TabSheetConfig, QStringLiteral("Конфигурация"));
        PageControlMain->addTab(TabSheetTest, QStringLiteral("Проверка"));
        for (const char* name : {HeaderFields[0], HeaderFields[1], HeaderFields[2], HeaderFields[3],
                                 HeaderFields[4], "LabeledEditUmaxAC", "LabeledEditImaxAC"}) {
            fields_[QString::fromLatin1(name)] = new QLineEdit(this);
            labels_[QString::fromLatin1(name)] = new QLabel(this);
        }
        header = new QGroupBox(this);
        GroupBoxPeremennijTok = new QGroupBox(this);
        GroupBoxKoeffTrans = new QGroupBox(this);
        GroupBoxLoadSave = new QGroupBox(this);
        CheckBoxDef = new QCheckBox(this);
        ButtonLoad = new QPushButton(this);
        ButtonSave = new QPushButton(this);
        guardMainPages();
    }

    using SetupModuleWindow::loadConfigPageTexts;

    QString className() const override { return QStringLiteral("OneValueWindow"); }
    QLineEdit* field(const QString& name) const override { return fields_.at(name); }
    QLabel* fieldLabel(const QString& name) const override { return labels_.at(name); }
    void TabSheetTestShow() override { ++testPagesShown; }

    QGroupBox* header = nullptr;
    QString value;
    int reads = 0;
    int unreadable = 0;
    int testPagesShown = 0;

protected:
    void readSetup(const IniFile& ini) override
    {
        ++reads;
        value = ini.ReadString(QStringLiteral("Module"), QStringLiteral("Value"), QString());
    }
    void writeSetup(IniFile& ini) const override { ini.WriteString(QStringLiteral("Module"), QStringLiteral("Value"), value); }
    void setupUnreadable() override { ++unreadable; }

private:
    std::map<QString, QLineEdit*> fields_;
    std::map<QString, QLabel*> labels_;
};

class SetupModuleWindowTest : public ::testing::Test {
protected:
    void SetUp() override { resetDeviceState(); }
    void TearDown() override { resetDeviceState(); }

    // Made before the window, whichever case of the program runs first.
    QApplication& app = widgetApplication();
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    OneValueWindow window;
};

// A save keeps the sections the module does not write, and the file saved
// is the one both dialogs propose next and the default setups name.
TEST_F(SetupModuleWindowTest, ASaveKeepsOtherSectionsAndIsProposedNext)
{
    const QString path = dir.filePath(QStringLiteral("setup.ini"));
    ASSERT_TRUE(writeFileBytes(path, "[Discrete]\nKept=1\n"));
    window.value = QStringLiteral("42");
    dialogs.files = {path};
    window.ButtonSaveClick();

    const IniFile saved = iniFromFile(path);
    EXPECT_EQ(saved.ReadString(QStringLiteral("Module"), QStringLiteral("Value"), QString()), "42");
    EXPECT_EQ(saved.ReadString(QStringLiteral("Discrete"), QStringLiteral("Kept"), QString()), "1");
    EXPECT_EQ(window.lastSetupPath(), path);

    window.value.clear();
    window.ButtonLoadClick();  // cancelled: nothing read
    EXPECT_EQ(window.reads, 0);
    ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
    EXPECT_EQ(dialogs.fileDialogs[0].request.objectName, "SaveIniDialog");
    EXPECT_EQ(dialogs.fileDialogs[0].request.defaultSuffix, "ini");
    EXPECT_EQ(dialogs.fileDialogs[1].request.objectName, "OpenIniDialog");
    EXPECT_EQ(dialogs.fileDialogs[1].request.fileName, path);

    window.LoadSetupFileFrom(path);
    EXPECT_EQ(window.value, "42");
}

// A file that is there but cannot be read reads nothing; the window says
// so its own way. A save over it fails with the save-failure box.
TEST_F(SetupModuleWindowTest, AFileThatCannotBeReadReadsNothing)
{
    const QString path = dir.filePath(QStringLiteral("folder.ini"));
    ASSERT_TRUE(QDir().mkpath(path));
    window.LoadSetupFileFrom(path);
    EXPECT_EQ(window.reads, 0);
    EXPECT_EQ(window.unreadable, 1);

    dialogs.files = {path};
    window.ButtonSaveClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].objectName, "SaveSetupErrorBox");
}

// A save that cannot go names the file and the system's own reason: the
// file in the way cannot be read (too large, a loop of links, a
// permission), or the folder cannot take the new file.
TEST_F(SetupModuleWindowTest, ASaveThatFailsNamesTheFileAndTheReason)
{
    const QString huge = dir.filePath(QStringLiteral("huge.ini"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(IniFile::MaxFileBytes + 1));
    }
    const QString loop = dir.filePath(QStringLiteral("loop.ini"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("loop-b.ini")), loop));
    ASSERT_TRUE(QFile::link(loop, dir.filePath(QStringLiteral("loop-b.ini"))));
    const QString locked = dir.filePath(QStringLiteral("locked.ini"));
    ASSERT_TRUE(writeFileBytes(locked, "[Other]\nKept=1\n"));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));

    // Permissions do not bind root: there the read-only folder is a
    // read-only file system.
    FullDisk disk;
    QTemporaryDir readOnlyDir;
    QString readOnly = readOnlyDir.filePath(QStringLiteral("setup.ini"));
    int readOnlyError = EACCES;
    if (::geteuid() == 0) {
        readOnly = disk.path(QStringLiteral("setup.ini"));
        readOnlyError = EROFS;
        ASSERT_TRUE(!disk.isMounted() || disk.makeReadOnly());
    } else {
        ASSERT_TRUE(QFile::setPermissions(readOnlyDir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }

    struct Case {
        QString path;
        int error;
    };
    std::vector<Case> cases = {
        {dir.filePath(QStringLiteral("missing/setup.ini")), ENOENT},
        {huge, EFBIG},
        {loop, ELOOP},
    };
    if (::geteuid() != 0)
        cases.push_back({locked, EACCES});
    if (::geteuid() != 0 || disk.isMounted())
        cases.push_back({readOnly, readOnlyError});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        dialogs.reset();
        dialogs.files = {c.path};
        window.ButtonSaveClick();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].objectName, "SaveSetupErrorBox");
        // The program's own reason (too large) in the interface's language.
        const QString reason = c.error == EFBIG ? FileReasonTexts().FileTooLarge : fileErrorText(c.error);
        EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Ошибка при сохранении файла!\n%1\n%2")
                                             .arg(QDir::toNativeSeparators(c.path), reason));
    }
    QFile::setPermissions(readOnlyDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(QFileInfo(huge).size(), IniFile::MaxFileBytes + 1);
}

// While its own run goes on the window stays open and says why; another
// module's run does not hold it. The pages keep still while the test set
// generates, with a short beep.
TEST_F(SetupModuleWindowTest, TheRunHoldsTheWindowAndItsPages)
{
    deviceState().GenerationState = 1;
    deviceState().ActiveTestMode = 8;
    QCloseEvent refused;
    QCoreApplication::sendEvent(&window, &refused);
    EXPECT_FALSE(refused.isAccepted());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].objectName, "CantCloseBox");

    SoundRecorder sound;
    window.PageControlMain->setCurrentIndex(1);
    EXPECT_EQ(window.PageControlMain->currentIndex(), 0);
    EXPECT_EQ(window.testPagesShown, 0);
    EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{600, 100}}));

    deviceState().ActiveTestMode = 10;
    QCloseEvent accepted;
    accepted.ignore();
    QCoreApplication::sendEvent(&window, &accepted);
    EXPECT_TRUE(accepted.isAccepted());

    deviceState().GenerationState = 0;
    window.PageControlMain->setCurrentIndex(1);
    EXPECT_EQ(window.testPagesShown, 1);
}

// The configuration page's texts every such window shares, from the keys
// the modules have always read them from; a file without a key keeps the
// text shown.
TEST_F(SetupModuleWindowTest, TheSharedConfigurationTextsComeFromTheLanguage)
{
    window.fieldLabel(QStringLiteral("LabeledEditUstrojstvo"))->setText(QStringLiteral("Устройство"));
    window.ButtonSave->setText(QStringLiteral("Сохранить"));
    const QString openTitle = window.OpenIniDialogTitle;

    IniFile language;
    language.loadFromText(QStringLiteral("[ByHandsMode]\nConfiguration=Setup\nDeviceInfo=General\n"
                                         "Organization=Company\nUmax_V=Umax, V\nLoadFile=Open\n"
                                         "[SimpleRelays]\nTest=Check\nDefault=By default\n"
                                         "[Strings]\nSaveIniDialog=Save setup\n"));
    window.loadConfigPageTexts(WindowTexts(language), window.header);

    EXPECT_EQ(window.PageControlMain->tabText(0), "Setup");
    EXPECT_EQ(window.PageControlMain->tabText(1), "Check");
    EXPECT_EQ(window.header->title(), "General");
    EXPECT_EQ(window.fieldLabel(QStringLiteral("LabeledEditOrganizacia"))->text(), "Company");
    EXPECT_EQ(window.fieldLabel(QStringLiteral("LabeledEditUmaxAC"))->text(), "Umax, V");
    EXPECT_EQ(window.ButtonLoad->text(), "Open");
    EXPECT_EQ(window.CheckBoxDef->text(), "By default");
    EXPECT_EQ(window.SaveIniDialogTitle, "Save setup");
    // Not in the file: as they were.
    EXPECT_EQ(window.fieldLabel(QStringLiteral("LabeledEditUstrojstvo"))->text(), "Устройство");
    EXPECT_EQ(window.ButtonSave->text(), "Сохранить");
    EXPECT_EQ(window.OpenIniDialogTitle, openTitle);
}

// Both language files have every key of the shared configuration page, so
// a language switch changes the whole page; only the station's caption is
// left out of both on purpose (manual control's built-in text differs).
TEST_F(SetupModuleWindowTest, BothLanguageFilesHaveTheSharedConfigurationTexts)
{
    const QString unset = QStringLiteral("?");
    const QString station = QString::fromLatin1(SetupModuleWindow::HeaderFields[1]);
    for (const char* file : {"English.ini", "Russian.ini"}) {
        SCOPED_TRACE(file);
        for (QLabel* label : window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            label->setText(unset);
        for (QGroupBox* group : window.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
            group->setTitle(unset);
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            button->setText(unset);
        for (int page = 0; page < window.PageControlMain->count(); ++page)
            window.PageControlMain->setTabText(page, unset);

        const IniFile language =
            iniFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/") + QString::fromLatin1(file));
        window.loadConfigPageTexts(WindowTexts(language), window.header);

        for (QLabel* label : window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            EXPECT_EQ(label->text() == unset, label == window.fieldLabel(station)) << label->text().toStdString();
        for (QGroupBox* group : window.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
            EXPECT_NE(group->title(), unset);
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            EXPECT_NE(button->text(), unset);
        for (int page = 0; page < window.PageControlMain->count(); ++page)
            EXPECT_NE(window.PageControlMain->tabText(page), unset);
    }
}

// Each kind of text a window reads goes where it is shown; a tab is found
// by its page wherever the page stands.
TEST(WindowTexts, EachTextGoesWhereItIsShown)
{
    widgetApplication();
    IniFile language;
    language.loadFromText(QStringLiteral("[S]\nTitle=title\nGroup=group\nButton=button\nAction=action\n"
                                         "Label=label\nPage=page\n"));
    const WindowTexts texts(language);
    QWidget window;
    QGroupBox group;
    QPushButton button;
    QAction action(nullptr);
    QLabel label(QStringLiteral("kept"));
    QTabWidget pages;
    auto* first = new QWidget;
    auto* second = new QWidget;
    pages.addTab(first, QStringLiteral("first"));
    pages.addTab(second, QStringLiteral("second"));

    texts.title("S", "Title", &window);
    texts.group("S", "Group", &group);
    texts.button("S", "Button", &button);
    texts.action("S", "Action", &action);
    texts.label("S", "Missing", &label);
    texts.page("S", "Page", &pages, second);

    EXPECT_EQ(window.windowTitle(), "title");
    EXPECT_EQ(group.title(), "group");
    EXPECT_EQ(button.text(), "button");
    EXPECT_EQ(action.text(), "action");
    EXPECT_EQ(label.text(), "kept");
    EXPECT_EQ(pages.tabText(0), "first");
    EXPECT_EQ(pages.tabText(1), "page");
    EXPECT_EQ(texts.read("T", "Title", QStringLiteral("own")), "own");
}

} // namespace
