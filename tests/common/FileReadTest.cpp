// The two ways every file the program reads is opened: whole into memory,
// or mapped. Both take only a regular file within their bound, and what is
// no regular file (a FIFO that would block the open or the read for ever,
// a device that never ends, a folder) is refused at once, saying why.

#include "common/FileRead.h"

#include "common/FileReasonTexts.h"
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
#include <thread>

#include <sys/stat.h>

namespace {

class FileReadOnDisk : public ::testing::Test {
protected:
    ~FileReadOnDisk() override { setFileReasonTexts(FileReasonTexts{}); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// Reads path both ways, whole and in parts; the bytes, or nothing with
// failure set alike by both.
std::optional<QByteArray> readBothWays(const QString& path, qint64 maxBytes, ReadFailure& failure)
{
    ReadFailure partsFailure;
    std::optional<QByteArray> whole;
    std::unique_ptr<ReadOnlyFile> parts;
    {
        Watchdog watchdog("reading a file", std::chrono::seconds(20));
        whole = readWholeFile(path, maxBytes, &failure);
        parts = openReadOnly(path, maxBytes, &partsFailure);
    }
    EXPECT_EQ(whole.has_value(), parts != nullptr);
    EXPECT_EQ(failure.systemError, partsFailure.systemError);
    EXPECT_EQ(failure.text, partsFailure.text);
    if (whole && parts) {
        QByteArray read(qsizetype(parts->size()), '\0');
        EXPECT_EQ(parts->read(0, read.data(), read.size()), read.size());
        EXPECT_EQ(*whole, read);
    }
    return whole;
}

} // namespace

TEST_F(FileReadOnDisk, WhatIsNoRegularFileIsRefusedAtOnceSayingWhy)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero")));
    ASSERT_TRUE(QFile::link(path("pipe"), path("to-pipe")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    // The program's own reason in the interface's language (built in:
    // Russian); the system's as the system words it.
    const QString notRegular = FileReasonTexts().NotRegularFile;
    const struct {
        QString file;
        int error;
        QString why;
    } cases[] = {
        {path("pipe"), EINVAL, notRegular},
        {path("to-pipe"), EINVAL, notRegular},
        {path("zero"), EINVAL, notRegular},
        {QStringLiteral("/dev/zero"), EINVAL, notRegular},
        {path("folder"), EINVAL, notRegular},
        {path("none"), ENOENT, fileErrorText(ENOENT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ReadFailure failure;
        EXPECT_FALSE(readBothWays(c.file, 1024, failure));
        EXPECT_EQ(failure.systemError, c.error);
        EXPECT_EQ(failure.text, c.why);
    }
    EXPECT_EQ(notRegular, QStringLiteral("Это не обычный файл (папка, канал или устройство)."));
}

// The reasons are those of the language in force when the file is refused,
// on whichever thread it is read: the program's own and the system errors'
// alike.
TEST_F(FileReadOnDisk, OwnReasonsFollowTheLanguageInForce)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(writeFileBytes(path("file"), "twelve bytes"));
    FileReasonTexts english;
    english.NotRegularFile = QStringLiteral("Not a regular file (a folder, a pipe or a device).");
    english.FileTooLarge = QStringLiteral("The file is larger than the program can read.");
    english.NoSuchFile = QStringLiteral("The file or folder does not exist.");
    english.NotFolder = QStringLiteral("A part of the path is not a folder.");
    english.NameTooLong = QStringLiteral("The file name is too long.");
    const struct {
        const char* language;
        FileReasonTexts texts;
    } languages[] = {{"built in", FileReasonTexts{}}, {"English", english}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        setFileReasonTexts(l.texts);
        const struct {
            QString file;
            qint64 maxBytes;
            QString why;
        } cases[] = {
            {path("pipe"), 1024, l.texts.NotRegularFile},
            {QStringLiteral("/dev/zero"), 1024, l.texts.NotRegularFile},
            {dir_.path(), 1024, l.texts.NotRegularFile},
            {path("file"), 11, l.texts.FileTooLarge},
            {path("none"), 1024, l.texts.NoSuchFile},
            {path("file") + QStringLiteral("/below"), 1024, l.texts.NotFolder},
            {path(QString(300, u'n')), 1024, l.texts.NameTooLong},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.file.toStdString());
            ReadFailure failure;
            EXPECT_FALSE(readBothWays(c.file, c.maxBytes, failure));
            EXPECT_EQ(failure.text, c.why);
            ReadFailure onThread;
            std::thread([&] { readWholeFile(c.file, c.maxBytes, &onThread); }).join();
            EXPECT_EQ(onThread.text, c.why);
        }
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

// A file opened to be read in parts gives what it holds when it is read: a
// part past its end, once it was truncated, reads as fewer bytes (never a
// fault), and what is no regular file is refused as by the other ways.
TEST_F(FileReadOnDisk, AFileReadInPartsReadsWhatItHoldsWhenRead)
{
    ASSERT_TRUE(writeFileBytes(path("data"), "0123456789"));
    const std::unique_ptr<ReadOnlyFile> file = openReadOnly(path("data"), 100);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), 10);
    char part[8] = {};
    ASSERT_EQ(file->read(3, part, 4), 4);
    EXPECT_EQ(QByteArray(part, 4), QByteArray("3456"));
    ASSERT_TRUE(QFile::resize(path("data"), 5));
    EXPECT_EQ(file->read(3, part, 4), 2);
    EXPECT_EQ(QByteArray(part, 2), QByteArray("34"));
    EXPECT_EQ(file->read(8, part, 2), 0);

    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ReadFailure failure;
    {
        Watchdog watchdog("opening a FIFO to read in parts", std::chrono::seconds(20));
        EXPECT_EQ(openReadOnly(path("pipe"), 100, &failure), nullptr);
    }
    EXPECT_EQ(failure.systemError, EINVAL);
    EXPECT_EQ(openReadOnly(path("data"), 4, &failure), nullptr);
    EXPECT_EQ(failure.systemError, EFBIG);
}
