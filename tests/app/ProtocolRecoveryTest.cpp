/*
 * Checks how protocols are kept on disk at one end of the program and offered again at the next
 * start. Each call of keep writes its protocols as numbered .xq1 files into a subfolder of its
 * own, kept reads them back with their paths filled in, and discard takes that list to remove
 * them. The tests run this round trip in a temporary folder, then put foreign files, pipes, links
 * and a blocked or full disk in its way.
 */
#include "app/ProtocolRecovery.h"

#include "support/FullDisk.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <ostream>

#include <sys/stat.h>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// KeptProtocol; inside the unnamed namespace below it would not be found.
inline void PrintTo(const KeptProtocol& p, std::ostream* os)
{
    *os << '{' << p.caption.toStdString() << ", " << p.rtf.toStdString() << '}';
}

namespace {

// Leaves out the file path, which is empty in what a test passes to keep but set in what kept
// returns.
bool sameProtocol(const KeptProtocol& a, const KeptProtocol& b)
{
    return a.caption == b.caption && a.rtf == b.rtf;
}

// Lists the files exactly one folder down, by bare name, with subfolders and files each sorted by
// name. The order therefore shows which subfolder sorts first.
QStringList tree(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        for (const QString& name : QDir(dir.filePath(sub)).entryList(QDir::Files, QDir::Name))
            out << name;
    return out;
}

class ProtocolRecoveryTest : public ::testing::Test {
protected:
    // Must stay above recovery_, whose initializer uses it: members are initialised in the order
    // they are declared. The Recovered folder itself is not made here, and some tests rely on
    // that.
    QTemporaryDir dir_;
    ProtocolRecovery recovery_{dir_.filePath(QStringLiteral("Recovered"))};
};

// Protocols kept by two ends in a row are all there at the next start,
// oldest first, each with its caption and bytes.
TEST_F(ProtocolRecoveryTest, KeepsEveryEndsProtocolsInOrder)
{
    const std::vector<KeptProtocol> first{{"Протокол №1", "{\\rtf1 one}", {}}, {"Протокол №3", "{\\rtf1 three}", {}}};
    // The caption has a slash, which no file name can hold, and the text ends with a raw 0xFF
    // byte, which would not survive a conversion through UTF-8.
    const std::vector<KeptProtocol> second{{"a/b: c", "{\\rtf1 \\'cf\xff}", {}}};
    ASSERT_TRUE(recovery_.keep(first));
    ASSERT_TRUE(recovery_.keep(second));
    // Numbers restart at 01 for each call of keep, so the second call gives another 01 and not 03.
    // The slash becomes an underscore while the colon stays.
    EXPECT_EQ(tree(recovery_.folder()), (QStringList{"01 Протокол №1.xq1", "02 Протокол №3.xq1", "01 a_b: c.xq1"}));

    const std::vector<KeptProtocol> kept = recovery_.kept();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_TRUE(sameProtocol(kept[0], first[0]));
    EXPECT_TRUE(sameProtocol(kept[1], first[1]));
    // The caption comes back in its file-name form, so this one cannot be compared with
    // sameProtocol.
    EXPECT_EQ(kept[2].caption, QStringLiteral("a_b: c"));
    EXPECT_EQ(kept[2].rtf, second[0].rtf);
    for (const KeptProtocol& p : kept)
        EXPECT_TRUE(QFile::exists(p.file)) << p.file.toStdString();
}

// Discarding removes what was kept and the folders it leaves empty; a file
// it did not keep stays, with its folder.
TEST_F(ProtocolRecoveryTest, DiscardRemovesOnlyWhatWasKept)
{
    ASSERT_TRUE(recovery_.keep({{"Протокол №1", "{\\rtf1 one}", {}}}));
    ASSERT_TRUE(recovery_.keep({{"Протокол №2", "{\\rtf1 two}", {}}}));
    const std::vector<KeptProtocol> kept = recovery_.kept();
    ASSERT_EQ(kept.size(), 2u);
    // Placed beside the second protocol, so one subfolder is left with a foreign file and the
    // other with nothing.
    const QString stray = QFileInfo(kept[1].file).absolutePath() + QStringLiteral("/notes.txt");
    {
        QFile file(stray);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    recovery_.discard(kept);
    EXPECT_TRUE(recovery_.kept().empty());
    EXPECT_TRUE(QFile::exists(stray));
    EXPECT_EQ(QDir(recovery_.folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    QFile::remove(stray);
    // Even an empty list clears away folders that are empty by now, including the top one.
    recovery_.discard({});
    EXPECT_FALSE(QFileInfo::exists(recovery_.folder()));
}

// What is no file under a kept protocol's name (a FIFO would hold the start
// for ever, /dev/zero never ends) is passed over at once; the protocol
// beside it is offered.
TEST_F(ProtocolRecoveryTest, WhatIsNoFileAmongTheKeptIsPassedOver)
{
    ASSERT_TRUE(recovery_.keep({{"Протокол №1", "{\\rtf1 one}", {}}}));
    const std::vector<KeptProtocol> before = recovery_.kept();
    ASSERT_EQ(before.size(), 1u);
    const QDir folder = QFileInfo(before[0].file).dir();
    // The names follow the numbered .xq1 pattern, so the name alone cannot rule these entries out.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("02 Pipe.xq1"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder.filePath(QStringLiteral("03 Zero.xq1"))));
    // A link to the pipe: what counts is the target, not that the entry is a link.
    ASSERT_TRUE(
        QFile::link(folder.filePath(QStringLiteral("02 Pipe.xq1")), folder.filePath(QStringLiteral("04 Link.xq1"))));
    std::vector<KeptProtocol> after;
    {
        // The inner block limits the watchdog to this one call, which could otherwise block
        // without end.
        Watchdog watchdog("offering kept protocols beside what is no file", std::chrono::seconds(20));
        after = recovery_.kept();
    }
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(sameProtocol(after[0], before[0]));
}

// An empty list counts as success and leaves no folder behind, so kept has to cope with a missing
// folder.
TEST_F(ProtocolRecoveryTest, NothingKeptIsNothingWritten)
{
    EXPECT_TRUE(recovery_.keep({}));
    EXPECT_FALSE(QFileInfo::exists(recovery_.folder()));
    EXPECT_TRUE(recovery_.kept().empty());
}

// What cannot be written is said, with the file it failed on.
TEST_F(ProtocolRecoveryTest, AFolderThatCannotBeMadeFails)
{
    {
        // Opening for writing creates a plain file where the folder should go. This stops root as
        // well, which missing permissions would not.
        QFile blocker(recovery_.folder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    SaveFailure failure;
    QString file;
    EXPECT_FALSE(recovery_.keep({{"Протокол №1", "{\\rtf1 one}", {}}}, &failure, &file));
    EXPECT_NE(failure.systemError, 0);
    // Only the start is checked, since the failure may be reported for the folder or for something
    // below it.
    EXPECT_TRUE(file.startsWith(recovery_.folder()));
}

TEST(ProtocolRecoveryOnAFullDisk, SaysTheDiskIsFull)
{
    FullDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    // The disk must be full before keep is called, or the write could succeed.
    ASSERT_TRUE(disk.fill());
    const ProtocolRecovery recovery(disk.path(QStringLiteral("Recovered")));
    SaveFailure failure;
    QString file;
    EXPECT_FALSE(recovery.keep({{"Протокол №1", QByteArray(30000, 'x'), {}}}, &failure, &file));
    EXPECT_TRUE(failure.diskFull());
    // Here the reported path must be the protocol's own numbered file, not merely something under
    // the folder.
    EXPECT_TRUE(file.endsWith(QStringLiteral("01 Протокол №1.xq1")));
}

} // namespace
