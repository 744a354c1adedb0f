/*
 * Checks a document's bytes in memory and on disk: resizing, byte-exact overwriting and failed
 * saves. Contents go in through setBytes and are compared with bytes() or the saved file. Both
 * save tests use their own temporary folder, so its listing also reveals stray files.
 */
#include "app/TMyStream.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A file that can't be opened reads as empty, so only a non-empty expectation notices a missing
// one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(TMyStreamTest, NewDocumentIsEmptyUnnamedAndUnmodified)
{
    const TMyStream stream;
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_TRUE(stream.FileName.isEmpty());
    EXPECT_FALSE(stream.Modified);
}

TEST(TMyStreamTest, SetSizeGrowsWithZerosAndCuts)
{
    struct Case {
        qint64 size;
        QByteArray expected;
    };
    // From the three bytes set below, size 5 appends two zeros, and -3 empties like 0. The
    // explicit length keeps those zeros in the expected value.
    const Case cases[] = {{5, QByteArray("{}\\\0\0", 5)}, {1, "{"}, {0, ""}, {-3, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TMyStream stream;
        stream.setBytes("{}\\");
        stream.SetSize(c.size);
        EXPECT_EQ(stream.bytes(), c.expected);
        EXPECT_EQ(stream.Size(), c.expected.size());
    }
}

TEST(TMyStreamTest, SaveWritesTheBytesAsTheyAreOverAnyOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xq1"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Longer than the new contents, so a save that didn't truncate would leave a tail of x.
        old.write(QByteArray(4096, 'x'));
    }
    TMyStream stream;
    const QByteArray bytes("{\\rtf1 \\'cf\0\xff}\r\n", 15);
    stream.setBytes(bytes);
    SaveFailure failure;
    ASSERT_TRUE(stream.SaveToFile(path, &failure)) << failure.text.toStdString();
    EXPECT_EQ(readAll(path), bytes);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.xq1")});
}

TEST(TMyStreamTest, FailedSaveLeavesNoFileAndSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // One path lacks its parent folder; the other is itself a folder.
    const QString targets[] = {dir.filePath(QStringLiteral("missing/report.xq1")),
                               dir.filePath(QStringLiteral("folder"))};
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        TMyStream stream;
        stream.setBytes("{\\rtf1 x}");
        SaveFailure failure;
        EXPECT_FALSE(stream.SaveToFile(target, &failure));
        EXPECT_FALSE(failure.text.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(targets[0]));
    EXPECT_TRUE(QFileInfo(targets[1]).isDir());
    // The missing parent must not have been created either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("folder")});
}
