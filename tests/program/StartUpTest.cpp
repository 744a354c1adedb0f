#include "program/StartUp.h"

#include "ProgramRig.h"
#include "support/RecordingDialogs.h"
#include "support/TestFiles.h"
#include "app/ModuleRegistry.h"
#include "app/LanguageFiles.h"
#include "relays/TFormPowerRelay.h"
#include "app/SharedTexts.h"
#include "app/AuxSupplyTexts.h"
#include "common/IniFile.h"
#include "device/MessageParser.h"
#include "app/RunSupervision.h"
#include "app/TXQ2FormMain.h"
#include "relays/TFormSimpleRelays.h"
#include "waveforms/TFormComtrade.h"

#include <QApplication>
#include <QWindow>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

class FakeWindow : public ModuleWindow {
public:
    explicit FakeWindow(QString name) : name_(std::move(name)) {}
    QString className() const override { return name_; }
    QWidget* widget() override { return nullptr; }

private:
    QString name_;
};

// Writes down every step in the order the start-up takes them.
class RecordingHost : public StartUpHost {
public:
    QStringList steps;
    QStringList missing;  // classes this host has no window for
    std::vector<std::unique_ptr<FakeWindow>> windows;

    ModuleWindow* createWindow(const QString& className) override
    {
        steps << QStringLiteral("create ") + className;
        if (missing.contains(className))
            return nullptr;
        windows.push_back(std::make_unique<FakeWindow>(className));
        return windows.back().get();
    }
    void raisePriority() override { steps << QStringLiteral("priority"); }
    void clickSavedLanguage() override { steps << QStringLiteral("language"); }
    void loadDefaultModuleConfigs() override { steps << QStringLiteral("default setups"); }
    void openDocumentFile(const QString& path) override { steps << QStringLiteral("open ") + path; }
    void connectLink() override { steps << QStringLiteral("connect"); }
    void showMainWindow() override { steps << QStringLiteral("show"); }
    void offerRecoveredProtocols() override { steps << QStringLiteral("recovered protocols"); }
    // The program ends during the step of this name (empty: never).
    QString endsDuring;
    bool programEnded() const override { return !endsDuring.isEmpty() && steps.contains(endsDuring); }
};

QStringList creationSteps()
{
    QStringList steps;
    for (const QString& name : windowCreationOrder())
        steps << QStringLiteral("create ") + name;
    return steps;
}

} // namespace

TEST(StartUpTest, WindowsAreCreatedMainFirstSettingsLast)
{
    const QStringList& order = windowCreationOrder();
    ASSERT_EQ(order.size(), 21);
    EXPECT_EQ(order.first(), QStringLiteral("TXQ2FormMain"));
    EXPECT_EQ(order.last(), QStringLiteral("TFormOptions"));
    EXPECT_EQ(QSet<QString>(order.begin(), order.end()).size(), order.size());
    // Every window a broadcast walks is created.
    for (const QStringList* broadcast :
         {&ModuleRegistry::applyDeviceLimitsOrder(), &ModuleRegistry::mainsFrequencyOrder(),
          &ModuleRegistry::timeFactorOrder(), &ModuleRegistry::chartColorsOrder()})
        for (const QString& name : *broadcast)
            EXPECT_TRUE(order.contains(name)) << name.toStdString();
    // The dialogs come right after the windows that use them.
    EXPECT_EQ(order.indexOf("TFormCurProDlg"), order.indexOf("TFormCurPro") + 1);
    EXPECT_EQ(order.indexOf("TSubModeDlg"), order.indexOf("TFormComplexMode") + 1);
}

TEST(StartUpTest, StepsFollowTheWindowsInTheirOrder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("report.xq1"));
    QFile(file).open(QIODevice::WriteOnly);

    RecordingHost host;
    ModuleRegistry registry;
    runStartUp(host, registry, file);

    // Language before the setups (their names and texts then appear in the
    // chosen language), the file after the setups, the link last; kept
    // protocols are offered over the shown window.
    const QStringList expected = creationSteps()
                                 + QStringList{"priority", "language", "default setups", "open " + file, "connect",
                                               "show", "recovered protocols"};
    EXPECT_EQ(host.steps, expected);

    QStringList registered;
    for (ModuleWindow* window : registry.all())
        registered << window->className();
    EXPECT_EQ(registered, windowCreationOrder());
}

// A termination signal ends the program inside a step's box: the steps
// after it neither connect the link nor show the window again.
TEST(StartUpTest, NoStepRunsAfterTheProgramEnded)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("report.xq1"));
    QFile(file).open(QIODevice::WriteOnly);
    const struct {
        const char* endsDuring;
        QStringList steps;
    } cases[] = {
        {"language", {"priority", "language"}},
        {"default setups", {"priority", "language", "default setups"}},
        {"show", {"priority", "language", "default setups", "open " + file, "connect", "show"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endsDuring);
        RecordingHost host;
        host.endsDuring = QString::fromUtf8(c.endsDuring);
        ModuleRegistry registry;
        runStartUp(host, registry, file);
        EXPECT_EQ(host.steps, creationSteps() + c.steps);
    }
}

// Only a name with nothing under it is passed over; whatever is there, a
// FIFO, a device or a folder too, goes to be opened, which refuses what is
// no file saying so.
TEST(StartUpTest, WhateverIsUnderTheNameIsOpened)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath(QStringLiteral("pipe.rtf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = folder.filePath(QStringLiteral("zero.xq1"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString dangling = folder.filePath(QStringLiteral("dangling.rtf"));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("gone.rtf")), dangling));
    struct Case {
        const char* what;
        QString path;
        bool opened;
    };
    const Case cases[] = {
        {"no argument", QString(), false},
        {"a missing file", folder.filePath(QStringLiteral("gone.rtf")), false},
        {"a link to nothing", dangling, false},
        {"a folder", folder.path(), true},
        {"a FIFO", fifo, true},
        {"a device", zero, true},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        ModuleRegistry registry;
        runStartUp(host, registry, c.path);
        QStringList expected = creationSteps() + QStringList{"priority", "language", "default setups"};
        if (c.opened)
            expected << QStringLiteral("open ") + c.path;
        expected += QStringList{"connect", "show", "recovered protocols"};
        EXPECT_EQ(host.steps.join(u'|').toStdString(), expected.join(u'|').toStdString()) << c.what;
    }
}

TEST(StartUpTest, AWindowThatCannotBeMadeIsLeftOutOfTheRegistry)
{
    RecordingHost host;
    host.missing << QStringLiteral("TFormHarmonic");
    ModuleRegistry registry;
    runStartUp(host, registry, QString());
    EXPECT_EQ(registry.all().size(), static_cast<size_t>(windowCreationOrder().size() - 1));
    EXPECT_EQ(registry.byClass(QStringLiteral("TFormHarmonic")), nullptr);
    EXPECT_NE(registry.byClass(QStringLiteral("TFormComtrade")), nullptr);
}

TEST(StartUpTest, CommandLineOptionsAndFile)
{
    struct Case {
        QStringList arguments;
        bool virtualTestSet;
        QString simulatorConfig;
        bool measure;
        QString file;
        QStringList unknown;
    };
    const Case cases[] = {
        {{"kelvary"}, false, {}, false, {}, {}},
        {{"kelvary", "report.xq1"}, false, {}, false, "report.xq1", {}},
        {{"kelvary", "--virtual-test-set"}, true, {}, false, {}, {}},
        {{"kelvary", "--virtual-test-set=relays.ini", "a.cfg"}, true, "relays.ini", false, "a.cfg", {}},
        {{"kelvary", "a.rtf", "--virtual-test-set", "b.rtf"}, true, {}, false, "a.rtf", {}},
        {{"kelvary", "--measure-startup", "--virtual-test-set"}, true, {}, true, {}, {}},
        {{"kelvary", "--bogus", "x.rtf"}, false, {}, false, "x.rtf", {"--bogus"}},
        {{"kelvary", "--", "--virtual-test-set"}, false, {}, false, "--virtual-test-set", {}},
        {{"kelvary", "-"}, false, {}, false, "-", {}},
    };
    for (const Case& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        const std::string where = c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.virtualTestSet, c.virtualTestSet) << where;
        EXPECT_EQ(line.simulatorConfig, c.simulatorConfig) << where;
        EXPECT_EQ(line.measureStartUp, c.measure) << where;
        EXPECT_EQ(line.file, c.file) << where;
        EXPECT_EQ(line.unknownOptions, c.unknown) << where;
    }
}

// Module windows are windows of their own; the program still ends with its
// main window, even while a module refuses to close because its output runs.
TEST(ProgramTest, ClosingTheMainWindowEndsTheProgramWithModuleWindowsOpen)
{
    ProgramRig program;
    program.start();
    ASSERT_NE(FormPowerRelay, nullptr);
    program.mainWindow().ByHandsClick(ModulePower);
    ASSERT_TRUE(FormPowerRelay->isVisible());
    deviceState().GenerationState = genAc;
    deviceState().ActiveTestMode = ModulePower;

    EXPECT_EQ(program.closeMainWindow(), 0);
    EXPECT_FALSE(program.mainWindow().isVisible());
    // The close rules ran: the default setups' marks are stored.
    EXPECT_TRUE(QFile::exists(program.optionsPath()));
}

// Every module window is a window of the main window: transient for it, so
// the window manager keeps it above the maximised main window; the boxes a
// module asks for belong to the module's window.
TEST(ProgramTest, ModuleWindowsAreTransientForTheMainWindow)
{
    ProgramRig program;
    program.start();
    QWidget& main = program.mainWindow();
    ASSERT_TRUE(main.windowHandle());
    int modules = 0;
    for (ModuleWindow* module : moduleRegistry().all()) {
        QWidget* window = module->widget();
        if (window == &main)
            continue;
        SCOPED_TRACE(window->metaObject()->className());
        ++modules;
        EXPECT_TRUE(window->isWindow());
        // X11 window managers hear of the main window only for this type.
        EXPECT_EQ(window->windowType(), Qt::Dialog);
        EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(window->isModal());
        EXPECT_EQ(window->parentWidget(), &main);
        window->winId();  // its native window, as showing it makes it
        ASSERT_TRUE(window->windowHandle());
        EXPECT_EQ(window->windowHandle()->transientParent(), main.windowHandle());
    }
    EXPECT_EQ(modules, 20);

    // Shown, the module keeps its own caption and stays a window.
    program.mainWindow().ByHandsClick(ModulePower);
    ASSERT_TRUE(FormPowerRelay->isVisible());
    EXPECT_TRUE(FormPowerRelay->isWindow());
    EXPECT_EQ(FormPowerRelay->windowHandle()->transientParent(), main.windowHandle());
}

// A recording named on the command line opens in the digigrams window, which
// the main window shown after it does not cover.
TEST(ProgramTest, ACommandLineRecordingOpensInTheDigigramsWindow)
{
    ProgramRig program;
    program.start(QStringLiteral(KELVARY_COMTRADE_DIR "/COMTRADE.jl/1999-ascii-pq.cfg"));
    ASSERT_NE(FormComtrade, nullptr);
    EXPECT_EQ(program.mainWindow().CurrentModule, 12);
    EXPECT_TRUE(FormComtrade->isVisible());
    EXPECT_TRUE(program.mainWindow().isVisible());
    ASSERT_TRUE(FormComtrade->windowHandle());
    EXPECT_EQ(FormComtrade->windowHandle()->transientParent(), program.mainWindow().windowHandle());
    EXPECT_EQ(FormComtrade->StationName, QStringLiteral("Sub1"));
    EXPECT_EQ(FormComtrade->AnalogCount, 6);
    EXPECT_EQ(FormComtrade->dataSeriesCount(), 6);
}

namespace {

// A recording of some 7 MB (two channels at 1 kHz for 250 s), read off the
// window's thread; its configuration's path.
QString writeLongRecording(const QDir& folder)
{
    QByteArray data;
    const int records = 250'000;
    data.reserve(records * 28);
    for (int k = 0; k < records; ++k)
        data += QByteArray::number(k + 1) + ',' + QByteArray::number(qint64(k) * 1000) + ','
                + QByteArray::number(k % 2000 - 1000) + ',' + QByteArray::number(k % 1000) + "\r\n";
    const QByteArray cfg = "Sub,Rec,1999\r\n2,2A,0D\r\n1,Ua,A,,V,0.1,0,0,-32767,32767,1,1,P\r\n"
                           "2,Ia,A,,A,0.01,0,0,-32767,32767,1,1,P\r\n50\r\n1\r\n1000,"
                           + QByteArray::number(records)
                           + "\r\n01/01/2024,00:00:00.000000\r\n01/01/2024,00:00:00.000000\r\nASCII\r\n1\r\n";
    if (!writeFileBytes(folder.filePath(QStringLiteral("long.dat")), data)
        || !writeFileBytes(folder.filePath(QStringLiteral("long.cfg")), cfg))
        return QString();
    return folder.filePath(QStringLiteral("long.cfg"));
}

} // namespace

// Start-up loads the default setups, then opens the file named on the
// command line: a default digigrams setup whose recording is still being
// read off the window's thread when the file comes holds it until the read
// has ended, and the file then opens over it, with no box.
TEST(ProgramTest, ACommandLineRecordingOpensAfterTheDefaultDigigramsSetupsRead)
{
    RecordingDialogs dialogs;
    ProgramRig program;
    const QDir folder(program.dir.path());
    const QString recording = writeLongRecording(folder);
    ASSERT_FALSE(recording.isEmpty());
    const QString setup = folder.filePath(QStringLiteral("digigrams.ini"));
    ASSERT_TRUE(writeFileBytes(setup, "[Head]\r\nUnit=Comtrade\r\n[Parameters]\r\nChNumber1=0\r\nScale1=1\r\n"
                                      "Skew1=0\r\nChNumber2=1\r\nScale2=1\r\nSkew2=0\r\nFilePath="
                                          + QFile::encodeName(recording) + "\r\n"));
    ASSERT_TRUE(writeFileBytes(program.optionsPath(), "[DefaultPathCheckmarks]\r\nDigigrams=1\r\n"
                                                      "[DefaultPaths]\r\nDigigrams="
                                                          + QFile::encodeName(setup) + "\r\n"));
    const QString feeder = QStringLiteral(KELVARY_COMTRADE_DIR "/COMTRADE.jl/1999-ascii-pq.cfg");

    program.start(feeder);
    ASSERT_NE(FormComtrade, nullptr);
    EXPECT_TRUE(FormComtrade->setupLoadBusy());
    for (int round = 0; round < 4; ++round) {
        FormComtrade->waitForBuilds();
        QCoreApplication::processEvents();
    }

    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(program.mainWindow().CurrentModule, ModuleDigigramsLoaded);
    EXPECT_TRUE(FormComtrade->isVisible());
    EXPECT_EQ(FormComtrade->comtradePath(), feeder);
    EXPECT_EQ(FormComtrade->StationName, QStringLiteral("Sub1"));
    EXPECT_EQ(FormComtrade->AnalogCount, 6);
    EXPECT_EQ(FormComtrade->lastSetupPath(), setup);
}

// The simple relay's timed step switches the main window's generation timer
// on again, so the 10 s rule still watches it.
TEST(ProgramTest, TheSimpleRelaysTimedStepReachesTheGenerationTimer)
{
    ProgramRig program;
    program.start();
    auto* relays = dynamic_cast<TFormSimpleRelays*>(moduleRegistry().byClass(QStringLiteral("TFormSimpleRelays")));
    ASSERT_NE(relays, nullptr);
    ASSERT_TRUE(bool(relays->StartGenerationTimer));
    program.mainWindow().runSupervision().TimerGen().setEnabled(false);
    relays->StartGenerationTimer();
    EXPECT_TRUE(program.mainWindow().runSupervision().TimerGen().enabled());
    program.mainWindow().runSupervision().TimerGen().setEnabled(false);
}

// In the program, the label before the auxiliary-supply voltage that the
// protocols print, and the status panel's word before it, follow the
// language through the auxiliary-supply window.
TEST(ProgramTest, TheAuxiliarySupplyTextsOfProtocolsAndStatusBarFollowTheLanguage)
{
    const AuxSupplyTexts savedTexts = auxSupplyTexts();
    ProgramRig program;
    program.start();
    DeviceState& state = deviceState();
    state.AuxDcPresent = true;
    state.AuxVoltage = 24;

    const QString path = program.dir.filePath(QStringLiteral("English.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[AUX_DC]\nAUX_DC_now=AUX DC now:\nAUX_for_protocol=Auxiliary supply\n[Protocol]\nV=V\n");
    }
    IniFile options;
    ASSERT_TRUE(applyLanguageFile(path, options).isEmpty());
    EXPECT_EQ(auxSupplyTexts().AuxProtocolLabel, "Auxiliary supply");
    // The panel shows the supply in the new language at once...
    EXPECT_EQ(program.mainWindow().statusText(4), "AUX DC now: 24 V");
    // ...and with each value the test set reports.
    state.AuxVoltage = 48;
    MessageParser fields(state);
    program.mainWindow().onMessage(HandlerId::ShowAuxVoltage, fields);
    EXPECT_EQ(program.mainWindow().statusText(4), "AUX DC now: 48 V");

    state.AuxDcPresent = false;
    state.AuxVoltage = 0;
    auxSupplyTexts() = savedTexts;
    sharedTexts().resetToBuiltIn();
}
