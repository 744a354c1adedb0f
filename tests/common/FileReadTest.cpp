// The two ways every file the program reads is opened: whole into memory,
// or mapped. Both take only a regular file within their bound, and what is
// no regular file (a FIFO that would block the open or the read for ever,
// a device that never ends, a folder) is refused at once, saying why.

#include "common/FileRead.h"

#include "support/TestFiles.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace {

class FileReadOnDisk : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// Reads path both ways; the bytes, or nothing with failure set alike by both.
std::optional<QByteArray> readBothWays(const QString& path, qint64 maxBytes, ReadFailure& failure)
{
    ReadFailure mappedFailure;
    std::optional<QByteArray> whole;
    std::shared_ptr<const MappedFile> mapped;
    {
        Watchdog watchdog("reading a file", std::chrono::seconds(20));
        whole = readWholeFile(path, maxBytes, &failure);
        mapped = mapWholeFile(path, maxBytes, &mappedFailure);
    }
    EXPECT_EQ(whole.has_value(), mapped != nullptr);
    EXPECT_EQ(failure.systemError, mappedFailure.systemError);
    EXPECT_EQ(failure.text, mappedFailure.text);
    if (whole && mapped)
        EXPECT_EQ(*whole, QByteArray(mapped->bytes(), qsizetype(mapped->size())));
    return whole;
}

} // namespace

TEST_F(FileReadOnDisk, WhatIsNoRegularFileIsRefusedAtOnceSayingWhy)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero")));
    ASSERT_TRUE(QFile::link(path("pipe"), path("to-pipe")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    const struct {
        QString file;
        int error;
        const char* why;
    } cases[] = {
        {path("pipe"), EINVAL, "Not a regular file"},
        {path("to-pipe"), EINVAL, "Not a regular file"},
        {path("zero"), EINVAL, "Not a regular file"},
        {QStringLiteral("/dev/zero"), EINVAL, "Not a regular file"},
        {path("folder"), EINVAL, "Not a regular file"},
        {path("none"), ENOENT, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ReadFailure failure;
        EXPECT_FALSE(readBothWays(c.file, 1024, failure));
        EXPECT_EQ(failure.systemError, c.error);
        EXPECT_EQ(failure.text, QString::fromLatin1(c.why));
    }
}

TEST_F(FileReadOnDisk, RegularFilesAreReadUpToTheirBound)
{
    const QByteArray bytes("head\0\x1a\xff tail", 12);
    ASSERT_TRUE(writeFileBytes(path("file"), bytes));
    ASSERT_TRUE(writeFileBytes(path("empty"), QByteArray()));
    ASSERT_TRUE(QFile::link(path("file"), path("link")));
    const struct {
        QString file;
        qint64 maxBytes;
        std::optional<QByteArray> read;
        int error;
    } cases[] = {
        {path("file"), 12, bytes, 0},
        {path("link"), 12, bytes, 0},
        {path("empty"), 0, QByteArray(), 0},
        {path("file"), 11, std::nullopt, EFBIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " within " + std::to_string(c.maxBytes));
        ReadFailure failure;
        EXPECT_EQ(readBothWays(c.file, c.maxBytes, failure), c.read);
        EXPECT_EQ(failure.systemError, c.error);
    }
}

// The mapped bytes stay readable as long as the mapping lives, whatever
// becomes of the name.
TEST_F(FileReadOnDisk, AMappingOutlivesItsName)
{
    ASSERT_TRUE(writeFileBytes(path("data"), "recorded"));
    const std::shared_ptr<const MappedFile> mapped = mapWholeFile(path("data"), 100);
    ASSERT_NE(mapped, nullptr);
    ASSERT_TRUE(QFile::remove(path("data")));
    EXPECT_EQ(QByteArray(mapped->bytes(), qsizetype(mapped->size())), QByteArray("recorded"));
}
