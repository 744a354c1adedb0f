#include "common/FileSave.h"

#include "common/FileReasonTexts.h"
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
#include <cstring>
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

// Gives a file the modification time it would have after so long.
void ageFile(const QString& path, const QDateTime& time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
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
    EXPECT_EQ(failure.text, fileErrorText(ENOSPC));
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

// Saves to one file in the order they were asked: one asked earlier and
// written later (a join read on its own thread) writes nothing over the
// later one, also when that one named the file by a link.
TEST_F(SaveOnDisk, ASaveAskedBeforeOneAlreadyWrittenWritesNothing)
{
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through a link" : "by its name");
        const QString file = path(throughLink ? "linked.xq1" : "named.xq1");
        ASSERT_TRUE(writeFileBytes(file, "old"));
        const QString link = file + ".link";
        ASSERT_TRUE(QFile::link(file, link));
        const SaveTurn earlier(file);
        const SaveTurn later(throughLink ? link : file);

        ASSERT_TRUE(saveWholeFile(later, "later"));
        SaveFailure failure;
        bool superseded = false;
        EXPECT_TRUE(saveWholeFile(earlier, "earlier", &failure, &superseded));
        EXPECT_TRUE(superseded);
        EXPECT_EQ(failure.systemError, 0);
        EXPECT_EQ(readFileBytes(file), QByteArray("later"));
    }
    // Asked in order, each is written.
    const SaveTurn first(path("plain.xq1"));
    const SaveTurn second(path("plain.xq1"));
    bool superseded = true;
    ASSERT_TRUE(saveWholeFile(first, "first", nullptr, &superseded));
    EXPECT_FALSE(superseded);
    EXPECT_EQ(readFileBytes(path("plain.xq1")), QByteArray("first"));
    ASSERT_TRUE(saveWholeFile(second, "second", nullptr, &superseded));
    EXPECT_FALSE(superseded);
    EXPECT_EQ(readFileBytes(path("plain.xq1")), QByteArray("second"));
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
        // The program's own reason in the interface's language.
        if (c.error == EINVAL)
            EXPECT_EQ(failure.text, FileReasonTexts().NotRegularFile);
    }
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
    EXPECT_EQ(folderEntries(dir_.path()), (QStringList{"folder", "loop-a", "loop-b", "pipe"}));
}

// A temporary as a save that was killed half-way leaves it: made by the
// save routine itself, written to, never renamed, and as old as asked.
QString leftOver(const QString& target, const QDateTime& time)
{
    QByteArray temporary;
    const int fd = FileSave::createTemporary(target, &temporary);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    if (fd < 0)
        return {};
    EXPECT_EQ(::write(fd, "half a fi", 9), 9);
    ::close(fd);
    const QString path = QFile::decodeName(temporary);
    ageFile(path, time);
    return path;
}

// The temporary at path given a mode a target may have (its age stays).
QString withMode(const QString& path, mode_t mode)
{
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    return path;
}

// What killed saves left in a folder goes at the next save into it: the
// save routine's own temporaries of any target, once no save holds them (a
// running save keeps its temporary locked) and they are older than the
// moment between a save making its temporary and locking it, whatever
// their mode (a save killed after its temporary took the mode of the file
// it was to be leaves it so). Nothing else is touched: not one another user
// owns, nor a link, a folder or a file in a subfolder under such a name.
TEST_F(SaveOnDisk, TemporariesKilledSavesLeftInTheFolderAreRemoved)
{
    const QDateTime old = QDateTime::currentDateTime().addSecs(-FileSave::UnlockedTemporarySeconds - 60);
    const QDateTime older = QDateTime::currentDateTime().addSecs(-FileSave::StaleTemporarySeconds - 60);
    const QString gone[] = {
        leftOver(path("setup.ini"), old),
        leftOver(path("setup.ini"), older),
        leftOver(path("01 отчёт.xq1"), old),  // another target's, in the same folder
        leftOver(path(QString(125, QChar(u'ы')) + ".pdf"), old),  // too long a name to carry whole
        withMode(leftOver(path("setup.ini"), older), 0644),  // killed once it took the target's mode
        withMode(leftOver(path("setup.ini"), old), 0640),
        withMode(leftOver(path("01 отчёт.xq1"), old), 0444),  // a read-only target's
        withMode(leftOver(path("setup.ini"), older), 0),      // one it cannot even read
    };
    for (const QString& temporary : gone)
        ASSERT_TRUE(FileSave::isTemporaryName(QFileInfo(temporary).fileName())) << temporary.toStdString();

    QByteArray running;
    const int held = FileSave::createTemporary(path("setup.ini"), &running);
    ASSERT_GE(held, 0);
    ageFile(QFile::decodeName(running), older);
    const QString young = leftOver(path("setup.ini"), QDateTime::currentDateTime());
    const QString others = leftOver(path("setup.ini"), older);
    ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 65534, 65534) == 0, ::geteuid() == 0);
    // Young: a running save may have just let go of it to rename it.
    const QString youngShared = withMode(leftOver(path("setup.ini"), QDateTime::currentDateTime()), 0644);
    const QString linked = leftOver(path("setup.ini"), older);
    ASSERT_TRUE(QFile::rename(linked, path("setup.ini.mine")));
    ASSERT_TRUE(QFile::link(path("setup.ini.mine"), linked));
    const QString folder = leftOver(path("setup.ini"), older);
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    const QString inSub = leftOver(folder + "/report.xq1", older);

    ASSERT_TRUE(saveWholeFile(path("setup.ini"), "new"));
    ::close(held);
    for (const QString& temporary : gone)
        EXPECT_FALSE(QFileInfo::exists(temporary)) << temporary.toStdString();
    QStringList kept{QFile::decodeName(running), young, youngShared, linked, folder, path("setup.ini.mine"),
                     path("setup.ini")};
    if (::geteuid() == 0)
        kept << others;
    for (const QString& file : kept)
        EXPECT_TRUE(QFileInfo(file).exists() || QFileInfo(file).isSymLink()) << file.toStdString();
    EXPECT_EQ(folderEntries(dir_.path()).size(), kept.size());
    EXPECT_EQ(folderEntries(folder), (QStringList{QFileInfo(inSub).fileName(), "sub"}));
}

// A save ends with the file in the mode it is to have, though its temporary
// was the user's alone; a killed save's temporary stays so.
TEST_F(SaveOnDisk, TheTemporaryIsTheUsersAloneUntilItIsTheFile)
{
    const mode_t mask = ::umask(0);
    QByteArray temporary;
    const int fd = FileSave::createTemporary(path("setup.ini"), &temporary);
    ::umask(mask);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct stat st {};
    ASSERT_EQ(::stat(temporary.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(FileSave::TemporaryMode));
    EXPECT_EQ(FileSave::TemporaryMode, 0600);

    const mode_t before = ::umask(027);
    ASSERT_TRUE(saveWholeFile(path("fresh.ini"), "x"));
    ::umask(before);
    ASSERT_EQ(::stat(QFile::encodeName(path("fresh.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Files of the user's that are named like a save's temporaries, however
// old and whatever their mode, are none of the save's business.
TEST_F(SaveOnDisk, FilesOfTheUsersNamedLikeTemporariesStay)
{
    const QDateTime twoMinutesAgo = QDateTime::currentDateTime().addSecs(-120);
    const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-FileSave::StaleTemporarySeconds - 60);
    const QString names[] = {
        QStringLiteral("notes.kelvary-save-backup"),
        QStringLiteral("My report.kelvary-save-2026v1"),
        QStringLiteral("setup.ini.kelvary-save-aB3xY9"),
        QStringLiteral("setup.ini.kelvary-save-0123456789abcdef"),
    };
    for (const QString& name : names) {
        for (const mode_t mode : {mode_t(0644), mode_t(0600)}) {
            SCOPED_TRACE(name.toStdString() + " mode " + std::to_string(mode));
            QDir(dir_.path()).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(dir_.path()));
            const QByteArray file = QFile::encodeName(path(name));
            ASSERT_TRUE(writeFileBytes(path(name), "the user's own words"));
            ASSERT_EQ(::chmod(file.constData(), mode), 0);
            ageFile(path(name), mode == 0600 ? longAgo : twoMinutesAgo);
            ASSERT_TRUE(saveWholeFile(path("setup.ini"), "new"));
            EXPECT_EQ(readFileBytes(path(name)), QByteArray("the user's own words"));
        }
    }
}

} // namespace
