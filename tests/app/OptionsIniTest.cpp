#include "app/AppPaths.h"
#include "app/OptionsIni.h"
#include "common/FileReasonTexts.h"
#include "common/IniFile.h"

#include "support/CapturedStderr.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class OptionsIniTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("options.ini")); }
};

// A value code page 1251 cannot hold makes the file UTF-8 with a byte order
// mark, so the saved language and default setups survive a folder named in
// any script; while everything fits, the file stays 1251 for the Windows
// program.
TEST_F(OptionsIniTest, ValuesOutsideCodePage1251AreKeptWhole)
{
    OptionsFile options(path());
    const QString russian = QStringLiteral("/home/иван/Languages/Russian.ini");
    ASSERT_TRUE(options.setLanguage(russian));
    EXPECT_EQ(readBytes(path()), QByteArray("[Options]\r\nLanguage=/home/\xE8\xE2\xE0\xED/Languages/Russian.ini\r\n"));

    const QString spanish = QStringLiteral("/home/josé/Idiomas/Español.ini");
    const QString setup = QStringLiteral("/home/josé/设置/relé №1.ini");
    ASSERT_TRUE(options.setLanguage(spanish));
    ASSERT_TRUE(options.setDefaultPath(QStringLiteral("SimpleRelays"), setup));
    const QByteArray utf8 = QByteArrayLiteral("\xEF\xBB\xBF") +
                            QStringLiteral("[Options]\r\nLanguage=%1\r\n\r\n[DefaultPaths]\r\nSimpleRelays=%2\r\n")
                                .arg(spanish, setup)
                                .toUtf8();
    EXPECT_EQ(readBytes(path()), utf8);
    EXPECT_EQ(options.language(QString()), spanish);
    EXPECT_EQ(options.defaultPath(QStringLiteral("SimpleRelays")), setup);

    // Once the last such value is gone the file is 1251 again.
    ASSERT_TRUE(options.setLanguage(russian));
    ASSERT_TRUE(options.setDefaultPath(QStringLiteral("SimpleRelays"), QStringLiteral("/home/иван/реле №1.ini")));
    EXPECT_EQ(readBytes(path()), QByteArray("[Options]\r\nLanguage=/home/\xE8\xE2\xE0\xED/Languages/Russian.ini\r\n"
                                            "\r\n[DefaultPaths]\r\nSimpleRelays=/home/\xE8\xE2\xE0\xED/"
                                            "\xF0\xE5\xEB\xE5 \xB9\x31.ini\r\n"));
    EXPECT_EQ(options.defaultPath(QStringLiteral("SimpleRelays")), QStringLiteral("/home/иван/реле №1.ini"));
}

TEST_F(OptionsIniTest, MissingFileGivesEveryDefault)
{
    const OptionsFile options(path());
    EXPECT_EQ(options.language(QStringLiteral("/x/Russian.ini")), QStringLiteral("/x/Russian.ini"));
    EXPECT_EQ(options.colorIndex(OptionsKeys::ColorBoxU, DefaultColorIndexU), DefaultColorIndexU);
    EXPECT_EQ(options.color(OptionsKeys::ColorBoxMainLine, Qt::cyan), QColor(Qt::cyan));
    for (const DefaultSetupModule& module : defaultSetupModules()) {
        EXPECT_FALSE(options.checkmark(module.key)) << module.key.toStdString();
        EXPECT_TRUE(options.defaultPath(module.key).isEmpty());
    }
    EXPECT_FALSE(QFile::exists(path()));
}

// Values from a damaged or hand-edited file never reach a colour list as an
// index outside it, nor a chart as a colour that is none.
TEST_F(OptionsIniTest, DamagedValuesFallBackToDefaults)
{
    writeBytes(path(), "[Options]\r\n"
                       "ColorBoxU=99\r\n"
                       "ColorBoxI=-3\r\n"
                       "ColorBoxDInON=red\r\n"
                       "ColorBoxDInOff=15\r\n"
                       "ColorBoxMainLine=-16777201\r\n"
                       "ColorBoxErrorLine=1193046\r\n");
    const OptionsFile options(path());
    EXPECT_EQ(options.colorIndex(OptionsKeys::ColorBoxU, 1), 1);
    EXPECT_EQ(options.colorIndex(OptionsKeys::ColorBoxI, 4), 4);
    EXPECT_EQ(options.colorIndex(OptionsKeys::ColorBoxDInON, 9), 9);
    EXPECT_EQ(options.colorIndex(OptionsKeys::ColorBoxDInOff, 2), 15);
    EXPECT_EQ(options.color(OptionsKeys::ColorBoxMainLine, Qt::cyan), QColor(Qt::cyan));
    // 1193046 = 0x123456: red 0x56, green 0x34, blue 0x12.
    EXPECT_EQ(options.color(OptionsKeys::ColorBoxErrorLine, Qt::cyan), QColor(0x56, 0x34, 0x12));
}

TEST(OptionsColors, StoredColorValuesAsWindowsKeptThem)
{
    struct Case {
        const char* what;
        int stored;
        QColor expected;  // invalid: no plain colour, the caller's default applies
    };
    const Case cases[] = {
        {"black", 0x000000, QColor(0, 0, 0)},
        {"main line default", 0xFF8080, QColor(0x80, 0x80, 0xFF)},
        {"error line default", 0x0080FF, QColor(0xFF, 0x80, 0x00)},
        {"white", 0xFFFFFF, QColor(0xFF, 0xFF, 0xFF)},
        {"clScrollBar", int(0xFF000000u), QColor()},
        {"clBtnFace", int(0xFF00000Fu), QColor()},
        {"clWindowText", int(0xFF000008u), QColor()},
        {"clInfoBk", int(0xFF000018u), QColor()},
        {"old-style system colour", int(0x80000005u), QColor()},
        {"clDefault", 0x20000000, QColor()},
        {"clNone", 0x1FFFFFFF, QColor()},
        {"palette index", 0x01000003, QColor()},
        {"palette-relative rgb", 0x02102030, QColor(0x30, 0x20, 0x10)},
        {"minus one", -1, QColor()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeStoredColor(c.stored), c.expected) << c.what;
        if (c.expected.isValid()) {
            EXPECT_EQ(storedFromColor(c.expected), c.stored & 0xFFFFFF) << c.what;
        }
    }
}

TEST(OptionsColors, StandardListMatchesTheWindowsColours)
{
    EXPECT_EQ(storedFromColor(standardColor(1)), 0x000080);   // maroon
    EXPECT_EQ(storedFromColor(standardColor(4)), 0x800000);   // navy
    EXPECT_EQ(storedFromColor(standardColor(9)), 0x0000FF);   // red
    EXPECT_EQ(storedFromColor(standardColor(12)), 0xFF0000);  // blue
    EXPECT_EQ(standardColorName(6), QStringLiteral("Teal"));
    EXPECT_FALSE(standardColor(StandardColorCount).isValid());
}

TEST_F(OptionsIniTest, EveryWriteIsOnDiskAtOnceAndKeepsTheRestOfTheFile)
{
    writeBytes(path(), "; kept\r\n[Foreign]\r\nx = 1\r\n[Options]\r\nColorBoxU=3\r\n");
    OptionsFile options(path());
    ASSERT_TRUE(options.setLanguage(QStringLiteral("/opt/Языки/Русский.ini")));
    ASSERT_TRUE(options.setColor(OptionsKeys::ColorBoxMainLine, QColor(0x80, 0x80, 0xFF)));
    ASSERT_TRUE(options.setColorIndex(OptionsKeys::ColorBoxU, 12));
    // Code page 1251 with CR LF, so the Windows program reads it too.
    EXPECT_EQ(readBytes(path()), QByteArray("; kept\r\n[Foreign]\r\nx = 1\r\n[Options]\r\nColorBoxU=12\r\n"
                                            "Language=/opt/\xDF\xE7\xFB\xEA\xE8/\xD0\xF3\xF1\xF1\xEA\xE8\xE9.ini\r\n"
                                            "ColorBoxMainLine=16744576\r\n"));
    // Another object on the same file sees the values: nothing is held back.
    EXPECT_EQ(OptionsFile(path()).colorIndex(OptionsKeys::ColorBoxU, 0), 12);
}

TEST_F(OptionsIniTest, WriteMakesAMissingConfigurationFolder)
{
    OptionsFile options(dir.filePath(QStringLiteral("config/kelvary/options.ini")));
    ASSERT_TRUE(options.setCheckmark(QStringLiteral("Harmonics"), true));
    EXPECT_TRUE(options.checkmark(QStringLiteral("Harmonics")));
}

// What exists but is not read (a folder, a FIFO, a file larger than any
// settings file) gives every default at once and is not overwritten.
TEST_F(OptionsIniTest, AFileThatCannotBeReadIsNotOverwritten)
{
    const auto makeFolder = [this] { ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("options.ini"))); };
    const auto makeFifo = [this] { ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0); };
    const auto makeHuge = [this] {
        writeBytes(path(), "[Options]\r\nColorBoxU=5\r\n" + QByteArray(IniFile::MaxFileBytes, ';'));
    };
    const struct {
        std::function<void()> make;
        int error;  // the reason the write reports
    } cases[] = {{makeFolder, EINVAL}, {makeFifo, EINVAL}, {makeHuge, EFBIG}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        QDir(path()).removeRecursively();
        QFile::remove(path());
        c.make();
        const QFileInfo before(path());
        OptionsFile options(path());
        SaveFailure reported;
        options.setFailureReport([&](const QString&, const SaveFailure& failure) { reported = failure; });
        Watchdog watchdog("reading the settings", std::chrono::seconds(20));
        EXPECT_EQ(options.colorIndex(OptionsKeys::ColorBoxU, DefaultColorIndexU), DefaultColorIndexU);
        EXPECT_FALSE(options.setCheckmark(QStringLiteral("Harmonics"), true));
        EXPECT_EQ(reported.systemError, c.error);
        const QFileInfo after(path());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.lastModified(), before.lastModified());
    }
}

// A settings file that is there but cannot be read is named on the
// standard error with the system's reason: a loop of links, and where
// permissions bind (not for root) a file the user may not read.
TEST_F(OptionsIniTest, AFileThatCannotBeReadIsNamedWithTheReason)
{
    const QString loop = dir.filePath(QStringLiteral("loop/options.ini"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("loop")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("loop/other.ini")), loop));
    ASSERT_TRUE(QFile::link(loop, dir.filePath(QStringLiteral("loop/other.ini"))));
    struct Case {
        QString file;
        int error;
    };
    std::vector<Case> cases = {{loop, ELOOP}};
    if (::geteuid() != 0) {
        writeBytes(path(), "[Options]\r\nColorBoxU=5\r\n");
        ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::WriteOwner));
        cases.push_back({path(), EACCES});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        OptionsFile options(c.file);
        CapturedStderr stderrText;
        EXPECT_EQ(options.colorIndex(OptionsKeys::ColorBoxU, DefaultColorIndexU), DefaultColorIndexU);
        EXPECT_TRUE(stderrText.text().contains(QStringLiteral("%1: %2").arg(c.file, fileErrorText(c.error))))
            << stderrText.text().toStdString();
    }
}

// While a reading is held every read comes from one read of the file, and
// a write goes to the disk and into the reading; once it is let go, reads
// take the file from the disk again.
TEST_F(OptionsIniTest, AHeldReadingServesEveryReadFromOneRead)
{
    writeBytes(path(), "[Options]\r\nColorBoxU=5\r\n");
    OptionsFile options(path());
    {
        const OptionsFile::HeldReading held(options);
        const OptionsFile::HeldReading nested(options);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(options.colorIndex(OptionsKeys::ColorBoxU, 0), 5);
        ASSERT_TRUE(options.setColorIndex(OptionsKeys::ColorBoxI, 3));
        EXPECT_EQ(options.colorIndex(OptionsKeys::ColorBoxI, 0), 3);
        EXPECT_EQ(options.diskReads(), 1);
    }
    EXPECT_EQ(readBytes(path()), QByteArray("[Options]\r\nColorBoxU=5\r\nColorBoxI=3\r\n"));
    writeBytes(path(), "[Options]\r\nColorBoxU=7\r\n");
    EXPECT_EQ(options.colorIndex(OptionsKeys::ColorBoxU, 0), 7);
    EXPECT_EQ(options.diskReads(), 2);
}

// Within a batch (nested ones too) writes change one reading, which the
// reads answer from, and the file is written once, with all of them, when
// the last batch ends; a held reading keeps what the batch wrote.
TEST_F(OptionsIniTest, ABatchWritesTheFileOnceWithAllItsValues)
{
    writeBytes(path(), "[Options]\r\nColorBoxU=5\r\n");
    OptionsFile options(path());
    const OptionsFile::HeldReading held(options);
    {
        OptionsFile::Batch batch(options);
        {
            OptionsFile::Batch nested(options);
            ASSERT_TRUE(options.setColorIndex(OptionsKeys::ColorBoxI, 3));
        }
        ASSERT_TRUE(options.setCheckmark(QStringLiteral("Harmonics"), true));
        EXPECT_EQ(options.colorIndex(OptionsKeys::ColorBoxI, 0), 3);
        EXPECT_EQ(readBytes(path()), QByteArray("[Options]\r\nColorBoxU=5\r\n"));
        EXPECT_EQ(options.diskWrites(), 0);
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_EQ(options.diskWrites(), 1);
    EXPECT_EQ(readBytes(path()),
              QByteArray("[Options]\r\nColorBoxU=5\r\nColorBoxI=3\r\n\r\n[DefaultPathCheckmarks]\r\nHarmonics=1\r\n"));
    EXPECT_TRUE(options.checkmark(QStringLiteral("Harmonics")));
    EXPECT_EQ(options.diskReads(), 1);
}

TEST_F(OptionsIniTest, ProgramObjectFollowsTheChosenPath)
{
    setOptionsIniPath(path());
    OptionsFile& options = OptionsIni();
    EXPECT_EQ(options.FileName(), path());
    const QString other = dir.filePath(QStringLiteral("other.ini"));
    setOptionsIniPath(other);
    // The same object, so a reference taken earlier follows the change.
    EXPECT_EQ(&OptionsIni(), &options);
    EXPECT_EQ(options.FileName(), other);
}

TEST(AppPathsTest, OptionsIniBesideTheExecutableOnlyWhenItsFolderIsWritable)
{
    EXPECT_EQ(AppPaths::optionsIniPath(QStringLiteral("/home/u/kelvary"), true, QStringLiteral("/home/u/.config/kelvary")),
              QStringLiteral("/home/u/kelvary/options.ini"));
    EXPECT_EQ(AppPaths::optionsIniPath(QStringLiteral("/usr/bin"), false, QStringLiteral("/home/u/.config/kelvary")),
              QStringLiteral("/home/u/.config/kelvary/options.ini"));
}

TEST(AppPathsTest, LanguagesFolderRule)
{
    QTemporaryDir root;
    const QString exe = root.filePath(QStringLiteral("bin"));
    const QString userData = root.filePath(QStringLiteral("user"));
    const QString systemData = root.filePath(QStringLiteral("share/kelvary"));
    auto makeLanguages = [](const QString& dir) { QDir().mkpath(dir + QStringLiteral("/Languages")); };
    QDir().mkpath(exe);
    makeLanguages(systemData);
    const QStringList data{userData, systemData};

    // No folder beside the executable: the installed one.
    EXPECT_EQ(AppPaths::languagesDir(exe, true, data), systemData + QStringLiteral("/Languages"));
    makeLanguages(exe);
    struct Case {
        bool exeWritable;
        bool userHasOne;
        QString expected;
    };
    const Case cases[] = {
        {true, false, exe + QStringLiteral("/Languages")},
        {true, true, exe + QStringLiteral("/Languages")},
        {false, false, systemData + QStringLiteral("/Languages")},
        {false, true, userData + QStringLiteral("/Languages")},
    };
    for (const Case& c : cases) {
        if (c.userHasOne)
            makeLanguages(userData);
        else
            QDir(userData).removeRecursively();
        EXPECT_EQ(AppPaths::languagesDir(exe, c.exeWritable, data), c.expected)
            << c.exeWritable << c.userHasOne;
    }
    // Nothing installed and a read-only folder: still the one beside the
    // executable, the only place there is.
    EXPECT_EQ(AppPaths::languagesDir(exe, false, {}), exe + QStringLiteral("/Languages"));
}

TEST(AppPathsTest, WritableFolderCheck)
{
    QTemporaryDir root;
    EXPECT_TRUE(AppPaths::isWritableDir(root.path()));
    EXPECT_FALSE(AppPaths::isWritableDir(root.filePath(QStringLiteral("missing"))));
    EXPECT_TRUE(AppPaths::installedDataDirs(QStringLiteral("/opt/k/bin")).contains(QStringLiteral("/opt/k/share/kelvary")));
}

} // namespace
