#include "app/DefaultSetups.h"
#include "app/ModuleRegistry.h"
#include "app/OptionsIni.h"
#include "common/FileReasonTexts.h"
#include "program/ProgramStartUp.h"
#include "simulator/SimulatorConfig.h"

#include "ProgramRig.h"

#include "support/RecordingDialogs.h"
#include "support/TestFiles.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>

#include <chrono>

#include <sys/stat.h>

namespace {

// A first start of the program without "options.ini": the settings window
// and the default setups read only defaults and write nothing; closing the
// main window stores the eleven marks, all clear, and no path.
TEST(DefaultSetupsProgramTest, AFirstStartAndCloseOfTheProgramWriteTheGoldenFile)
{
    ProgramRig program;
    program.start();
    EXPECT_FALSE(QFile::exists(program.optionsPath()));
    for (const DefaultSetupModule& m : defaultSetupModules()) {
        ModuleWindow* window = moduleRegistry().byClass(m.className);
        ASSERT_NE(window, nullptr) << m.className.toStdString();
        EXPECT_NE(checkBoxDef(*window), nullptr) << m.className.toStdString();
    }
    ASSERT_EQ(program.closeMainWindow(), 0);
    EXPECT_EQ(readFileBytes(program.optionsPath()),
              readFileBytes(QStringLiteral(KELVARY_TEST_DATA "/app/options-first-start.ini")));
}

// Start-up takes every setting, for each of its windows, from one reading
// of "options.ini": a large file costs one read, not one per window.
TEST(DefaultSetupsProgramTest, StartUpReadsTheSettingsFileOnce)
{
    ProgramRig program;
    const QString setup = program.dir.filePath(QStringLiteral("relays.ini"));
    ASSERT_TRUE(writeFileBytes(setup, "[Head]\r\nUnit=SimpleRelays\r\n"));
    ASSERT_TRUE(writeFileBytes(program.optionsPath(), "[Options]\r\nColorBoxU=5\r\n"
                                                      "[DefaultPathCheckmarks]\r\nSimpleRelays=1\r\n"
                                                      "[DefaultPaths]\r\nSimpleRelays="
                                                          + QFile::encodeName(setup) + "\r\n"));
    const int before = OptionsIni().diskReads();
    program.start();
    EXPECT_EQ(OptionsIni().diskReads() - before, 1);

    // What it read reached the windows.
    ModuleWindow* relays = moduleRegistry().byClass(QStringLiteral("TFormSimpleRelays"));
    ASSERT_NE(relays, nullptr);
    EXPECT_TRUE(checkBoxDef(*relays)->isChecked());
    EXPECT_EQ(relays->lastSetupPath(), setup);
    ModuleWindow* options = moduleRegistry().byClass(QStringLiteral("TFormOptions"));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->widget()->findChild<QComboBox*>(QStringLiteral("ColorBoxU"))->currentIndex(), 5);

    // After start-up a read takes the file as it is on disk.
    ASSERT_TRUE(writeFileBytes(program.optionsPath(), "[Options]\r\nColorBoxU=7\r\n"));
    EXPECT_EQ(OptionsIni().colorIndex(OptionsKeys::ColorBoxU, 0), 7);
}

// A settings file or a default setup that is no file (a FIFO, a device)
// does not hold up start-up: it is passed over at once and the program
// starts with the defaults.
TEST(DefaultSetupsProgramTest, SettingsAndSetupsThatAreNoFilesDoNotHoldUpStartUp)
{
    const char* fifos[] = {"options", "setup"};
    for (const char* fifo : fifos) {
        SCOPED_TRACE(fifo);
        ProgramRig program;
        const QString pipe = program.dir.filePath(QStringLiteral("pipe"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        if (QByteArray(fifo) == "options") {
            setOptionsIniPath(pipe);
        } else {
            QByteArray options("[DefaultPathCheckmarks]\r\n");
            for (const DefaultSetupModule& m : defaultSetupModules())
                options += m.key.toLatin1() + "=1\r\n";
            options += "[DefaultPaths]\r\nHarmonics=" + QFile::encodeName(pipe)
                       + "\r\nSimpleRelays=/dev/zero\r\nManualControl=" + QFile::encodeName(pipe) + "\r\n";
            ASSERT_TRUE(writeFileBytes(program.optionsPath(), options));
        }
        {
            Watchdog watchdog("start-up with a FIFO for a file", std::chrono::seconds(60));
            program.start();
        }
        ASSERT_NE(XQ2FormMain, nullptr);
        EXPECT_TRUE(program.mainWindow().isVisible());
    }
}

// A default setup that is there but no file the program reads (a FIFO, a
// folder) is named in a box with the reason; the window keeps its
// defaults. One that is gone keeps them without a word.
TEST(DefaultSetupsProgramTest, ADefaultSetupThatCannotBeReadIsNamedWithWhy)
{
    RecordingDialogs dialogs;
    ProgramRig program;
    const QString pipe = program.dir.filePath(QStringLiteral("pipe.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = program.dir.filePath(QStringLiteral("folder.ini"));
    ASSERT_TRUE(QDir(program.dir.path()).mkdir(QStringLiteral("folder.ini")));
    const QByteArray options = "[DefaultPathCheckmarks]\r\nHarmonics=1\r\nSimpleRelays=1\r\nDigigrams=1\r\n"
                               "[DefaultPaths]\r\nHarmonics="
                               + QFile::encodeName(pipe) + "\r\nSimpleRelays=" + QFile::encodeName(folder)
                               + "\r\nDigigrams=" + QFile::encodeName(program.dir.filePath(QStringLiteral("gone.ini")))
                               + "\r\n";
    ASSERT_TRUE(writeFileBytes(program.optionsPath(), options));
    {
        Watchdog watchdog("start-up with setups that are no files", std::chrono::seconds(60));
        program.start();
    }
    for (const QString& path : {pipe, folder}) {
        int told = 0;
        for (const RecordingDialogs::Box& box : dialogs.boxes)
            told += box.objectName == QLatin1String("SetupReadErrorBox") && box.text.contains(path)
                    && box.text.contains(QStringLiteral("Это не обычный файл"));
        EXPECT_EQ(told, 1) << path.toStdString();
    }
    EXPECT_EQ(dialogs.boxes.size(), 2u);
}

// The virtual test set's file that cannot be read or is not there is named
// with the reason, in the saved language, and the default test set runs.
TEST(DefaultSetupsProgramTest, AVirtualTestSetFileThatCannotBeReadIsNamedWithWhy)
{
    struct Language {
        QString file;
        const char* text;
        const char* notRegular;
        const char* missing;
    };
    const Language languages[] = {
        {QString(), "Не удалось прочитать настройки виртуального прибора", "Это не обычный файл",
         "Файл или папка не существует."},
        {QStringLiteral(KELVARY_SOURCE_DIR "/Languages/English.ini"), "The virtual test set file",
         "Not a regular file", "The file or folder does not exist."}};
    for (const Language& language : languages) {
        for (const bool missing : {false, true}) {
            SCOPED_TRACE(missing ? language.missing : language.notRegular);
            RecordingDialogs dialogs;
            ProgramRig program;
            const QString file = program.dir.filePath(QStringLiteral("relays.ini"));
            if (!missing)
                ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
            if (!language.file.isEmpty())
                ASSERT_TRUE(writeFileBytes(program.optionsPath(),
                                           "[Options]\r\nLanguage=" + QFile::encodeName(language.file) + "\r\n"));
            const SimulatorConfig config = simulatorConfigFor(file);
            EXPECT_TRUE(config.relays.empty());
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            const QString text = dialogs.boxes[0].text;
            EXPECT_TRUE(text.startsWith(QString::fromUtf8(language.text))) << text.toStdString();
            EXPECT_TRUE(text.contains(file)) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(missing ? language.missing : language.notRegular)))
                << text.toStdString();
            // The reasons in force are the interface's again.
            EXPECT_EQ(fileReasonTexts()->NotRegularFile, FileReasonTexts{}.NotRegularFile);
            EXPECT_EQ(fileReasonTexts()->NoSuchFile, FileReasonTexts{}.NoSuchFile);
        }
    }
}

} // namespace
