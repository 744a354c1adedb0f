// Every open and save of a waveform window's setup, the main window's
// "Открыть конфигурацию" and "Сохранить конфигурацию" with their keys
// included, waits for a load under way and then acts, so what is asked last
// is what the window shows, and the file a window names is the file of the
// program it shows.
// The dialogs name the module whose setup they open or save.

#include "MainWindowRig.h"

#include "common/IniFile.h"
#include "support/HangGuard.h"
#include "support/ParamNames.h"

#include <QPushButton>

#include <string>

namespace {

enum class Module { Harmonics, ComplexMode, Digigrams };
enum class Through { SaveAction, SaveKeys, OpenAction, OpenKeys, SaveButton };

struct GuardCase {
    const char* name;
    Module module;
    Through through;
};

class SetupActionDuringLoad : public MainWindowRig, public ::testing::WithParamInterface<GuardCase> {
protected:
    SampledPlaybackWindow& window() const
    {
        return GetParam().module == Module::Harmonics ? static_cast<SampledPlaybackWindow&>(*harmonics)
                                                      : static_cast<SampledPlaybackWindow&>(*complex);
    }
    // The program shown comes from `shownFile`; a load of `loadedFile` is
    // then under way.
    void showOneAndLoadAnother()
    {
        if (GetParam().module == Module::Harmonics) {
            open("HarmonicMod");
            shownFile = write(QStringLiteral("small.ini"), harmonicSetupOf(1));
            loadedFile = write(QStringLiteral("large.ini"), harmonicSetupOf(1000));
            harmonics->LoadSetupFileFrom(shownFile);
        } else {
            open("ComplexMod");
            const QDir folder(dir.path());
            ComplexWindow other;
            for (int k = 0; k < 3; ++k)
                other.AddModeFromFile(writeSetup(folder, QStringLiteral("level%1.ini").arg(k), manualAcSetup()));
            loadedFile = dir.filePath(QStringLiteral("modes-4.ini"));
            ASSERT_TRUE(other.SaveSetupFileTo(loadedFile));
            complex->AddModeFromFile(writeSetup(folder, QStringLiteral("level.ini"), manualAcSetup()));
            shownFile = dir.filePath(QStringLiteral("modes-3.ini"));
            ASSERT_TRUE(complex->SaveSetupFileTo(shownFile));
        }
        window().waitForBuilds();
        ASSERT_EQ(window().lastSetupPath(), shownFile);
        // The keys go to the active window, and making it active runs the
        // event loop, in which a short load could end: so before the load.
        if (throughKeys()) {
            main->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), HangGuardMs));
        }
        window().LoadSetupFileFrom(loadedFile);
        ASSERT_TRUE(window().setupLoadBusy());
        EXPECT_EQ(window().lastSetupPath(), shownFile);
    }
    bool throughKeys() const
    {
        return GetParam().through == Through::SaveKeys || GetParam().through == Through::OpenKeys;
    }
    // Nothing here runs the event loop before the action: the load is still
    // under way when it comes.
    void act()
    {
        if (throughKeys())
            ASSERT_TRUE(main->isActiveWindow());
        switch (GetParam().through) {
        case Through::SaveAction:
            action("ActionSaveIni")->trigger();
            break;
        case Through::SaveKeys:
            QTest::keyClick(main.get(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
            break;
        case Through::OpenAction:
            action("ActionOpenIni")->trigger();
            break;
        case Through::OpenKeys:
            QTest::keyClick(main.get(), Qt::Key_O, Qt::ControlModifier);
            break;
        case Through::SaveButton:
            window().ButtonSave->click();
            break;
        }
    }

    // Until the load has ended and what waited for it has run (and its own
    // load, if it started one, has ended too).
    void untilSettled()
    {
        for (int round = 0; round < 4; ++round) {
            window().waitForBuilds();
            QCoreApplication::processEvents();
        }
    }

    QString shownFile;
    QString loadedFile;
};

} // namespace

// Asked during a load, an open shows its dialog at once and loads the file
// chosen once the load has ended; a save waits for the load and then saves
// what it shows. No box, and no file but the one chosen is written.
TEST_P(SetupActionDuringLoad, WaitsForTheLoadAndWhatIsAskedLastStays)
{
    showOneAndLoadAnother();
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray shownBytes = fileBytes(shownFile);
    const Through through = GetParam().through;
    const bool save = through != Through::OpenAction && through != Through::OpenKeys;
    // The open chooses the file shown before the load: asked last, it stays.
    // The save takes the name it proposes.
    dialogs.everyOtherFile = shownFile;

    act();
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.fileDialogs.size(), save ? 0u : 1u);
    EXPECT_TRUE(window().setupLoadBusy());
    untilSettled();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(fileBytes(shownFile), shownBytes);
    if (!save) {
        EXPECT_EQ(window().lastSetupPath(), shownFile);
        return;
    }
    // The save proposed the file the load brought and wrote its program.
    EXPECT_EQ(dialogs.fileDialogs[0].request.fileName, loadedFile);
    EXPECT_EQ(window().lastSetupPath(), loadedFile);
    IniFile written;
    ASSERT_TRUE(written.loadFromFile(loadedFile));
    if (GetParam().module == Module::Harmonics)
        EXPECT_EQ(written.ReadInteger(QStringLiteral("Parameters"), QStringLiteral("HarmonicsCount0"), -1), 1000);
    else
        EXPECT_EQ(written.ReadInteger(QStringLiteral("Parameters"), QStringLiteral("ModesCount"), -1), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, SetupActionDuringLoad,
    ::testing::Values(GuardCase{"complex mode, the save action", Module::ComplexMode, Through::SaveAction},
                      GuardCase{"complex mode, Ctrl+Alt+S", Module::ComplexMode, Through::SaveKeys},
                      GuardCase{"complex mode, the open action", Module::ComplexMode, Through::OpenAction},
                      GuardCase{"complex mode, Ctrl+O", Module::ComplexMode, Through::OpenKeys},
                      GuardCase{"harmonics, the save action", Module::Harmonics, Through::SaveAction},
                      GuardCase{"harmonics, Ctrl+Alt+S", Module::Harmonics, Through::SaveKeys},
                      GuardCase{"harmonics, the open action", Module::Harmonics, Through::OpenAction},
                      GuardCase{"harmonics, the window's own save", Module::Harmonics, Through::SaveButton}),
    [](const auto& info) { return paramName(info.param.name); });

// The harmonics window closed while a large setup is read keeps the setup it
// showed and the name of its file: a save to the name proposed writes that
// setup over its own file, never over the large one.
TEST_F(MainWindowRig, HarmonicsClosedDuringALargeReadKeepsItsSetupAndItsFile)
{
    open("HarmonicMod");
    const QString small = write(QStringLiteral("small.ini"), harmonicSetupOf(1));
    const QString large = write(QStringLiteral("large.ini"), harmonicSetupOf(1000));
    harmonics->LoadSetupFileFrom(small);
    harmonics->waitForBuilds();
    const QByteArray largeBytes = fileBytes(large);

    harmonics->LoadSetupFileFrom(large);
    ASSERT_TRUE(harmonics->setupLoadBusy());
    ASSERT_TRUE(harmonics->close());
    harmonics->waitForBuilds();
    EXPECT_EQ(harmonics->Harmonics[0].size(), 1u);
    EXPECT_EQ(harmonics->lastSetupPath(), small);

    open("HarmonicMod");
    action("ActionSaveIni")->trigger();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.fileDialogs[0].request.fileName, small);
    EXPECT_EQ(fileBytes(large), largeBytes);
    IniFile saved;
    ASSERT_TRUE(saved.loadFromFile(small));
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Parameters"), QStringLiteral("HarmonicsCount0"), -1), 1);
}

// The main window's actions open the dialogs of the module shown: the save
// dialog titled with its name, the open dialog with the title every module
// shares, built in and from each shipped language.
TEST_F(MainWindowRig, TheSaveDialogNamesTheModuleAndTheOpenDialogIsShared)
{
    struct Titles {
        const char* item;
        const char* russian;
        const char* english;
    };
    const Titles modules[] = {{"HarmonicMod", "Гармоники", "Harmonics"},
                              {"DigigramsMod", "Цифрограммы", "Digigrams"},
                              {"ComplexMod", "Составной режим", "Complex mode"}};
    IniFile english;
    ASSERT_TRUE(english.loadFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/English.ini")));
    IniFile russian;
    ASSERT_TRUE(russian.loadFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/Russian.ini")));
    for (const IniFile* language : std::initializer_list<const IniFile*>{nullptr, &english, &russian}) {
        if (language)
            for (SampledPlaybackWindow* window : windows())
                window->LoadLanguage(*language);
        for (const Titles& t : modules) {
            SCOPED_TRACE(std::string(t.item) + (language == &english ? " English" : " Russian"));
            dialogs.fileDialogs.clear();
            open(t.item);
            action("ActionSaveIni")->trigger();
            action("ActionOpenIni")->trigger();
            ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
            const QString module = QString::fromUtf8(language == &english ? t.english : t.russian);
            EXPECT_EQ(dialogs.fileDialogs[0].request.title,
                      (language == &english ? QStringLiteral("Save setup file (%1)")
                                            : QStringLiteral("Сохранить файл конфигурации (%1)"))
                          .arg(module));
            EXPECT_EQ(dialogs.fileDialogs[1].request.title, language == &english
                                                                ? QStringLiteral("Open setup file")
                                                                : QStringLiteral("Открыть файл конфигурации"));
            for (SampledPlaybackWindow* window : windows())
                window->close();
        }
    }
}

namespace {

// What changes the window shown while its save dialog is open.
enum class Meanwhile { RecordingHandedOver, AnotherSetupLoaded, WindowClosed };

struct ChangeCase {
    const char* name;
    Module module;
    Meanwhile meanwhile;
};

class SaveAfterAChange : public MainWindowRig, public ::testing::WithParamInterface<ChangeCase> {};

} // namespace

// A save writes the program the window showed when its dialog opened, or
// nothing: a recording handed over by a second start, another setup loaded
// or the window closed while the dialog is open leaves the file the dialog
// proposed as it was, and a box says why.
TEST_P(SaveAfterAChange, WritesNothingAndSaysWhy)
{
    const bool harmonic = GetParam().module == Module::Harmonics;
    SampledPlaybackWindow& window = harmonic ? static_cast<SampledPlaybackWindow&>(*harmonics)
                                             : static_cast<SampledPlaybackWindow&>(*digigrams);
    QString setup;
    if (harmonic) {
        open("HarmonicMod");
        setup = write(QStringLiteral("wave.ini"), harmonicSetupOf(3));
    } else {
        open("DigigramsMod");
        const QString recording = writeLongRecording(QDir(dir.path()));
        ASSERT_FALSE(recording.isEmpty());
        setup = write(QStringLiteral("digi.ini"), digigramSetup(recording));
    }
    window.LoadSetupFileFrom(setup);
    window.waitForBuilds();
    ASSERT_EQ(window.lastSetupPath(), setup);
    if (!harmonic)
        ASSERT_EQ(digigrams->ChNumber[1], 1);
    const QByteArray before = fileBytes(setup);
    const QString handedOver = QStringLiteral(KELVARY_COMTRADE_DIR "/COMTRADE.jl/1999-ascii-pq.cfg");
    dialogs.meanwhile = [&] {
        switch (GetParam().meanwhile) {
        case Meanwhile::RecordingHandedOver:
            main->OpenDocumentFile(handedOver);
            break;
        case Meanwhile::AnotherSetupLoaded:
            harmonics->LoadSetupFileFrom(write(QStringLiteral("other.ini"), harmonicSetupOf(1)));
            break;
        case Meanwhile::WindowClosed:
            window.close();
            break;
        }
        for (SampledPlaybackWindow* w : windows())
            w->waitForBuilds();
    };

    action("ActionSaveIni")->trigger();
    dialogs.meanwhile = nullptr;

    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.fileDialogs[0].request.fileName, setup);
    EXPECT_EQ(fileBytes(setup), before);
    EXPECT_EQ(boxes("SetupChangedWhileSavingBox"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SaveAfterAChange,
    ::testing::Values(
        ChangeCase{"digigrams, a recording handed over", Module::Digigrams, Meanwhile::RecordingHandedOver},
        ChangeCase{"harmonics, a recording handed over", Module::Harmonics, Meanwhile::RecordingHandedOver},
        ChangeCase{"harmonics, another setup loaded", Module::Harmonics, Meanwhile::AnotherSetupLoaded},
        ChangeCase{"digigrams, the window closed", Module::Digigrams, Meanwhile::WindowClosed}),
    [](const auto& info) { return paramName(info.param.name); });
