#include "program/SecondStart.h"

#include "app/AppPaths.h"
#include "app/OptionsIni.h"
#include "platform/SingleInstance.h"
#include "support/CapturedStderr.h"
#include "support/FullQueueListener.h"
#include "support/HangGuard.h"
#include "support/RecordingDialogs.h"
#include "support/TestFiles.h"
#include "support/Watchdog.h"
#include "support/WidgetApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program's settings file in a folder of the test's own, naming the
// language file the program was left in; put back when it goes.
class SavedLanguage {
public:
    explicit SavedLanguage(const QString& languagePath)
    {
        const QString options = dir_.filePath(QStringLiteral("options.ini"));
        writeFileBytes(options, QStringLiteral("[Options]\r\nLanguage=%1\r\n").arg(languagePath).toUtf8());
        setOptionsIniPath(options);
    }
    ~SavedLanguage() { setOptionsIniPath(AppPaths::optionsIniPath()); }
    SavedLanguage(const SavedLanguage&) = delete;
    SavedLanguage& operator=(const SavedLanguage&) = delete;

private:
    QTemporaryDir dir_;
};

} // namespace

// A second start whose running program never takes its call (its queue
// full for good) ends with a failure and tells the user, in the language
// the program was left in, that the file was not opened.
TEST(SecondStartTest, AFileTheRunningProgramNeverTakesIsReportedAsNotOpened)
{
    widgetApplication();
    struct Case {
        const char* what;
        QString language;
        QString expected;
    };
    const Case cases[] = {
        {"the built-in texts", QStringLiteral("/nowhere/Russian.ini"),
         QStringLiteral("Программа уже запущена, но не отвечает.\nФайл не открыт: /home/u/отчёт.rtf")},
        {"the shipped English", QStringLiteral(KELVARY_LANGUAGES "/English.ini"),
         QStringLiteral("The program is already running but does not answer.\nThe file was not opened: "
                        "/home/u/отчёт.rtf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SavedLanguage language(c.language);
        QTemporaryDir runtime;
        ASSERT_TRUE(runtime.isValid());
        const QString name = SingleInstance::defaultName(runtime.path());
        FullQueueListener program(name);
        ASSERT_TRUE(program.full());
        RecordingDialogs dialogs;

        SingleInstance start(name);
        std::optional<int> exitCode;
        QString said;
        {
            CapturedStderr standardError;
            exitCode = handOverOrRun(start, QStringLiteral("/home/u/отчёт.rtf"));
            said = standardError.text();
        }
        EXPECT_EQ(exitCode, std::optional<int>(1));
        EXPECT_FALSE(start.isPrimary());
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Critical);
        EXPECT_EQ(dialogs.boxes[0].caption, QCoreApplication::applicationName());
        EXPECT_EQ(dialogs.boxes[0].text, c.expected);
        EXPECT_TRUE(said.contains(QStringLiteral("\"/home/u/отчёт.rtf\" was not opened"))) << said.toStdString();
    }
}

// What the start met and how it ends, when it ends well: a hand-over ends
// it quietly; a lock file it must leave alone is named on standard error,
// and the program still starts.
TEST(SecondStartTest, AStartSaysWhatItMetAndEndsOrRuns)
{
    widgetApplication();
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString name = SingleInstance::defaultName(runtime.path());
    RecordingDialogs dialogs;

    SingleInstance first(name);
    const QString lock = first.lockPath();
    ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
    QString said;
    {
        const Watchdog watchdog("a start beside a FIFO where its lock file goes", std::chrono::seconds(20));
        CapturedStderr standardError;
        EXPECT_EQ(handOverOrRun(first, QString()), std::nullopt);
        said = standardError.text();
    }
    EXPECT_TRUE(first.isPrimary());
    EXPECT_TRUE(said.contains(QStringLiteral("\"%1\"").arg(lock))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("FIFO"))) << said.toStdString();
    QFile::remove(lock);

    SingleInstance second(name);
    {
        CapturedStderr standardError;
        EXPECT_EQ(handOverOrRun(second, QStringLiteral("/a.rtf")), std::optional<int>(0));
        said = standardError.text();
    }
    EXPECT_FALSE(said.contains(QStringLiteral("kelvary:"))) << said.toStdString();
    EXPECT_TRUE(dialogs.boxes.empty());
}

// An argument whose bytes are no UTF-8 reaches Qt with those bytes turned
// into U+FFFD, a name under which nothing opens: the start refuses it,
// names it as well as it can, says why in the saved language and ends with
// 1, whether it names the file or the virtual test set's; whole names, in
// any script, pass.
TEST(SecondStartTest, AnArgumentTheSystemCannotGiveWholeIsRefusedAndNamed)
{
    widgetApplication();
    struct Case {
        const char* what;
        QList<QByteArray> arguments;
        QString language;
        QString expected;
    };
    const QString replaced(QChar::ReplacementCharacter);
    const Case cases[] = {
        {"a CP1251 file name, built-in texts",
         {"kelvary", "/home/u/\xcf\xf0\xee\xf2\xee\xea\xee\xeb.rtf"},
         QStringLiteral("/nowhere/Russian.ini"),
         QStringLiteral("Имя «/home/u/%1.rtf» нельзя передать программе целиком: в нём есть байты, которые не "
                        "составляют символов UTF-8. Переименуйте файл или папку.")
             .arg(replaced.repeated(8))},
        {"a folder with a stray byte, shipped English",
         {"kelvary", "--virtual-test-set=/tmp/\xff/relays.ini"},
         QStringLiteral(KELVARY_LANGUAGES "/English.ini"),
         QStringLiteral("The name \"--virtual-test-set=/tmp/%1/relays.ini\" cannot be passed to the program whole: "
                        "it holds bytes that are no UTF-8 characters. Rename the file or folder.")
             .arg(replaced)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SavedLanguage language(c.language);
        RecordingDialogs dialogs;
        std::optional<int> exitCode;
        QString said;
        {
            CapturedStderr standardError;
            exitCode = refuseArgumentsNotWhole(c.arguments);
            said = standardError.text();
        }
        EXPECT_EQ(exitCode, std::optional<int>(1));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Critical);
        EXPECT_EQ(dialogs.boxes[0].text, c.expected);
        EXPECT_TRUE(said.contains(QStringLiteral("nothing was opened"))) << said.toStdString();
    }

    RecordingDialogs dialogs;
    EXPECT_EQ(refuseArgumentsNotWhole({"kelvary", "/home/u/отчёт.rtf", "--virtual-test-set"}), std::nullopt);
    // The program's own name is not the user's to fix.
    EXPECT_EQ(refuseArgumentsNotWhole({"/opt/\xff/kelvary"}), std::nullopt);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A plain file name given in a folder whose name holds a byte that is no
// UTF-8: the path made absolute from the folder's bytes is one no name the
// program holds can reach, so the start is refused as such an argument is,
// with the box and 1, and the running program is handed nothing it would
// look for in vain. In a folder named in any script the running program gets
// a path that names the file.
TEST(SecondStartTest, AFileInAFolderNamedWithBytesThatAreNoUtf8IsRefusedNotLost)
{
    widgetApplication();
    SavedLanguage language(QStringLiteral("/nowhere/Russian.ini"));
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString name = SingleInstance::defaultName(runtime.path());
    SingleInstance program(name);
    QStringList received;
    program.setMessageHandler([&](const QString& message) { received << message; });
    ASSERT_TRUE(program.startOrHandOver(QString()));

    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const std::unique_ptr<char, void (*)(void*)> previous(::getcwd(nullptr, 0), std::free);
    ASSERT_NE(previous, nullptr);
    struct Case {
        QByteArray folder;
        bool whole;
    };
    const Case cases[] = {{QByteArray("Протоколы"), true}, {QByteArray("a\xff" "b"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toHex().toStdString());
        const QByteArray folder = QFile::encodeName(top.path()) + '/' + c.folder;
        const QByteArray file = folder + "/small.cfg";
        // Removed by its bytes, failed case or not: the temporary folder's
        // own removal goes by names decoded from them.
        struct RemovedByBytes {
            const QByteArray& folder;
            const QByteArray& file;
            ~RemovedByBytes()
            {
                ::unlink(file.constData());
                ::rmdir(folder.constData());
            }
        } removed{folder, file};
        ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
        RecordingDialogs dialogs;
        SingleInstance start(name);
        std::optional<int> exitCode;
        {
            CapturedStderr standardError;
            const bool there = ::chdir(folder.constData()) == 0;
            if (there)
                exitCode = handOverOrRun(start, QStringLiteral("small.cfg"));
            const bool back = ::chdir(previous.get()) == 0;
            ASSERT_TRUE(there && back);
        }
        if (c.whole) {
            EXPECT_EQ(exitCode, std::optional<int>(0));
            EXPECT_TRUE(dialogs.boxes.empty());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, HangGuardMs));
            EXPECT_TRUE(QFileInfo::exists(received.last())) << received.last().toStdString();
        } else {
            EXPECT_EQ(exitCode, std::optional<int>(1));
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Critical);
            EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
                QStringLiteral("Имя «%1/a%2b/small.cfg»").arg(top.path(), QChar(QChar::ReplacementCharacter))))
                << dialogs.boxes[0].text.toStdString();
            // What a later start hands over comes next: the refused one
            // handed over nothing.
            const qsizetype before = received.size();
            SingleInstance later(name);
            EXPECT_FALSE(later.startOrHandOver(QStringLiteral("/later.rtf")));
            ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() > before; }, HangGuardMs));
            EXPECT_EQ(received.mid(before), QStringList{QStringLiteral("/later.rtf")});
        }
    }
}
