#include "common/FileSave.h"

#include "common/IniFile.h"
#include "common/SetupFileFrame.h"
#include "support/FullDisk.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// An INI file's text of about size bytes.
IniFile iniOfSize(int size)
{
    IniFile ini;
    ini.WriteString(QStringLiteral("New"), QStringLiteral("k"), QString(size, QLatin1Char('x')));
    return ini;
}

// One way of the program's to save a file, as a test calls it.
struct SaveKind {
    const char* name;
    std::function<bool(const QString& path, SaveFailure* failure)> save;
};

// Below and above the 16 KB that a buffered file device keeps before it
// writes anything: a small save used to reach the disk only at the flush.
const SaveKind saveKinds[] = {
    {"small bytes", [](const QString& p, SaveFailure* f) { return saveWholeFile(p, QByteArray(100, 'n'), f); }},
    {"large bytes", [](const QString& p, SaveFailure* f) { return saveWholeFile(p, QByteArray(40000, 'n'), f); }},
    {"small INI", [](const QString& p, SaveFailure* f) { return iniOfSize(100).saveToFile(p, f); }},
    {"large INI", [](const QString& p, SaveFailure* f) { return iniOfSize(40000).saveToFile(p, f); }},
    {"setup file", [](const QString& p, SaveFailure* f) { return SetupFileFrame::save(iniOfSize(3000), p, f); }},
};

void PrintTo(const SaveKind& kind, std::ostream* os)
{
    *os << kind.name;
}

std::string kindName(const ::testing::TestParamInfo<SaveKind>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (c == ' ')
            c = '_';
    return name;
}

// ---- a full file system ------------------------------------------------------

class SaveOnAFullDisk : public ::testing::TestWithParam<SaveKind> {
protected:
    void SetUp() override
    {
        if (!disk_.isMounted())
            GTEST_SKIP() << disk_.skipReason().toStdString();
    }
    FullDisk disk_{64};
};

// The disk is full to the last byte: the save fails and says so, the old file
// stays byte for byte and no temporary is left beside it.
TEST_P(SaveOnAFullDisk, FailsAndLeavesTheOldFile)
{
    const QByteArray old("[Old]\r\nk=1\r\n");
    ASSERT_TRUE(disk_.writeFile(QStringLiteral("target.ini"), old));
    ASSERT_TRUE(disk_.fill());
    SaveFailure failure;
    EXPECT_FALSE(GetParam().save(disk_.path(QStringLiteral("target.ini")), &failure));
    EXPECT_EQ(readFileBytes(disk_.path(QStringLiteral("target.ini"))), old);
    EXPECT_TRUE(failure.diskFull()) << failure.text.toStdString();
    EXPECT_EQ(failure.systemError, ENOSPC);
    EXPECT_EQ(failure.text, qt_error_string(ENOSPC));
    EXPECT_EQ(folderEntries(disk_.path(QString())), (QStringList{"filler", "target.ini"}));

    // With room again the same save goes through.
    disk_.unfill();
    EXPECT_TRUE(GetParam().save(disk_.path(QStringLiteral("target.ini")), &failure)) << failure.text.toStdString();
    EXPECT_NE(readFileBytes(disk_.path(QStringLiteral("target.ini"))), old);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SaveOnAFullDisk, ::testing::ValuesIn(saveKinds), kindName);

// Room for the new file alone, not beside the old one it is to replace.
TEST(SaveOnAFullDiskAlone, ANewFileThatDoesNotFitBesideTheOldFails)
{
    FullDisk disk(64);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QByteArray old(36000, 'o');
    ASSERT_TRUE(disk.writeFile(QStringLiteral("report.xq1"), old));
    SaveFailure failure;
    EXPECT_FALSE(saveWholeFile(disk.path(QStringLiteral("report.xq1")), QByteArray(36000, 'n'), &failure));
    EXPECT_TRUE(failure.diskFull());
    EXPECT_EQ(readFileBytes(disk.path(QStringLiteral("report.xq1"))), old);
    EXPECT_EQ(folderEntries(disk.path(QString())), QStringList{"report.xq1"});
}

// ---- ordinary folders ---------------------------------------------------------

class SaveOnDisk : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(SaveOnDisk, ReplacesTheFileAndLeavesNothingElse)
{
    ASSERT_TRUE(writeFileBytes(path("setup.ini"), QByteArray(20000, 'o')));
    const QByteArray bytes("{\\rtf1 \\'cf\0\xff}\r\n", 15);
    SaveFailure failure;
    ASSERT_TRUE(saveWholeFile(path("setup.ini"), bytes, &failure)) << failure.text.toStdString();
    EXPECT_EQ(readFileBytes(path("setup.ini")), bytes);
    EXPECT_EQ(failure.systemError, 0);
    EXPECT_EQ(folderEntries(dir_.path()), QStringList{"setup.ini"});
}

TEST_F(SaveOnDisk, KeepsTheOldFilesPermissionsAndSymbolicLinks)
{
    ASSERT_TRUE(writeFileBytes(path("shared.ini"), "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(path("shared.ini")).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(path("shared.ini"), path("link.ini")));

    ASSERT_TRUE(saveWholeFile(path("link.ini"), "new"));
    EXPECT_TRUE(QFileInfo(path("link.ini")).isSymLink());
    EXPECT_EQ(readFileBytes(path("shared.ini")), QByteArray("new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("shared.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A new file gets the mode of any new file (the umask's).
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(saveWholeFile(path("fresh.ini"), "x"));
    ::umask(mask);
    ASSERT_EQ(::stat(QFile::encodeName(path("fresh.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(SaveOnDisk, WhatIsNoFileToReplaceIsRefusedAndKept)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("loop-b"), path("loop-a")));
    ASSERT_TRUE(QFile::link(path("loop-a"), path("loop-b")));
    const struct {
        const char* name;
        int error;
    } cases[] = {{"folder", EISDIR}, {"pipe", EINVAL}, {"missing/x.ini", ENOENT}, {"loop-a", ELOOP}, {"", ENOENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveFailure failure;
        EXPECT_FALSE(saveWholeFile(*c.name ? path(c.name) : QString(), "x", &failure));
        EXPECT_EQ(failure.systemError, c.error);
        EXPECT_FALSE(failure.text.isEmpty());
        EXPECT_FALSE(failure.diskFull());
    }
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
    EXPECT_EQ(folderEntries(dir_.path()), (QStringList{"folder", "loop-a", "loop-b", "pipe"}));
}

// What killed saves left in a folder goes at the next save into it: the
// program's own temporaries of any target, once no save holds them (a
// running save keeps its temporary locked) and they are older than the
// moment between a save making its temporary and locking it. Nothing else
// is touched, however like one of ours it is named.
TEST_F(SaveOnDisk, TemporariesKilledSavesLeftInTheFolderAreRemoved)
{
    const QString setup = FileSave::temporaryPrefix(QStringLiteral("setup.ini"));
    const QString report = FileSave::temporaryPrefix(QStringLiteral("01 report.xq1"));
    const QDateTime old = QDateTime::currentDateTime().addSecs(-FileSave::UnlockedTemporarySeconds - 60);
    const QDateTime older = QDateTime::currentDateTime().addSecs(-FileSave::StaleTemporarySeconds - 60);
    const auto make = [&](const QString& name, const QDateTime& time) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("half a file");
        ASSERT_TRUE(file.flush());  // before the time, which a later write would move
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    const QString removed[] = {
        setup + QStringLiteral("aB3xY9"),
        setup + QStringLiteral("000000"),
        report + QStringLiteral("Zq81Lm"),  // another target's, in the same folder
        FileSave::temporaryPrefix(QStringLiteral("old.pdf")) + QStringLiteral("Pq7Rs2"),
    };
    for (const QString& name : removed)
        make(name, old);

    const QString running = setup + QStringLiteral("RunNin");
    make(running, older);
    const int held = ::open(QFile::encodeName(path(running)).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    const QString kept[] = {
        running,                                  // a save still writes it
        setup + QStringLiteral("Young1"),         // maybe not yet locked by its save
        setup + QStringLiteral("aB3xY9z"),        // not our six letters
        setup + QStringLiteral("aB-xY9"),         // nor this
        QStringLiteral(".kelvary-save-aB3xY9"),   // names no target
        QStringLiteral("setup.ini.backup"),       // the user's
        QStringLiteral("setup.ini.aB3xY9"),       // could be anybody's
        QStringLiteral("setup.ini.kelvary-saveaB3xY9"),
        QStringLiteral("setup.ini.KELVARY-SAVE-aB3xY9"),
        setup + QStringLiteral("Other1"),         // another user's
    };
    make(kept[1], QDateTime::currentDateTime());
    for (size_t i = 2; i < std::size(kept); ++i)
        make(kept[i], older);
    ASSERT_EQ(::chown(QFile::encodeName(path(kept[std::size(kept) - 1])).constData(), 65534, 65534), 0);
    ASSERT_TRUE(QFile::link(path(kept[5]), path(setup + QStringLiteral("LinkAB"))));
    ASSERT_TRUE(QDir(dir_.path()).mkpath(setup + QStringLiteral("Folder/sub")));
    make(setup + QStringLiteral("Folder/") + report + QStringLiteral("InSub1"), older);

    ASSERT_TRUE(saveWholeFile(path("setup.ini"), "new"));
    ::close(held);
    QStringList expected(std::begin(kept), std::end(kept));
    expected << setup + QStringLiteral("LinkAB") << setup + QStringLiteral("Folder") << QStringLiteral("setup.ini");
    expected.sort();
    EXPECT_EQ(folderEntries(dir_.path()), expected);
    EXPECT_EQ(folderEntries(path(setup + QStringLiteral("Folder"))), (QStringList{report + "InSub1", "sub"}));
}

} // namespace
