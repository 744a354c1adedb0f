// A FIFO, a device or a folder handed to the program as a document, by any
// of the ways a file reaches it from outside (the command line, a second
// start, a drop on the main window): the user is told which and why, in the
// interface's language, and nothing waits on it.

#include "ProgramRig.h"

#include "common/FileReasonTexts.h"
#include "support/HangGuard.h"
#include "support/QtApp.h"
#include "support/RecordingDialogs.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <chrono>

#include <sys/stat.h>

namespace {

enum class Way { CommandLine, SecondStart, Drop };

const char* wayName(Way way)
{
    switch (way) {
    case Way::CommandLine: return "command line";
    case Way::SecondStart: return "second start";
    case Way::Drop: return "drop";
    }
    return "";
}

void dropOn(QWidget& window, const QString& path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPointF at = window.rect().center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
}

} // namespace

TEST(FilesThatAreNoFilesTest, AreNamedWithTheReasonHoweverTheyCome)
{
    struct Case {
        const char* what;
        const char* name;
    };
    // Protocols, recordings and single-file recordings alike.
    const Case cases[] = {
        {"a FIFO", "pipe.rtf"},  {"a folder", "folder.xq1"},   {"a device", "zero.XQ1"},
        {"a FIFO", "pipe.cfg"},  {"a folder", "folder.cff"},   {"a device", "zero.CFG"},
    };
    for (const Way way : {Way::CommandLine, Way::SecondStart, Way::Drop}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(wayName(way)) + ", " + c.what + " " + c.name);
            ProgramRig program;
            RecordingDialogs dialogs;
            const QString path = program.dir.filePath(QString::fromLatin1(c.name));
            const QString what = QString::fromLatin1(c.what);
            if (what == QLatin1String("a FIFO"))
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            else if (what == QLatin1String("a folder"))
                ASSERT_TRUE(QDir().mkdir(path));
            else
                ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));

            {
                Watchdog watchdog("handing over what is no file", 2 * HangGuard);
                program.start(way == Way::CommandLine ? path : QString());
                if (way == Way::SecondStart)
                    program.windows->onSecondStart(path);
                else if (way == Way::Drop)
                    dropOn(program.mainWindow(), path);
                EXPECT_TRUE(processEventsUntil([&] { return !dialogs.boxes.empty(); }, HangGuardMs));
            }
            ASSERT_EQ(dialogs.boxTexts().size(), 1) << dialogs.boxTexts().join(u'\n').toStdString();
            const QString text = dialogs.boxTexts()[0];
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
            EXPECT_TRUE(text.contains(FileReasonTexts().NotRegularFile)) << text.toStdString();
        }
    }
}
