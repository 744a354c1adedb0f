#include "app/InputEvents.h"
#include "app/AppPaths.h"
#include "app/DiscreteFrame.h"
#include "app/LanguageFiles.h"
#include "app/OptionsIni.h"
#include "app/ProtocolTabs.h"
#include "app/ModuleRegistry.h"
#include "app/TAboutBox.h"
#include "app/SharedTexts.h"
#include "app/RunSupervision.h"
#include "app/TXQ2FormMain.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "device/MessageParser.h"
#include "device/Protocol.h"
#include "platform/Sound.h"
#include "simulator/VirtualTestSet.h"
#include "support/HangGuard.h"
#include "support/QtApp.h"
#include "support/TestPorts.h"
#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QToolBar>
#include <QImage>
#include <QIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// A module window that records the calls the main window makes.
class RecordingModule : public QWidget, public ModuleWindow, public ComtradeFileReader {
public:
    RecordingModule(QString name, int number) : name_(std::move(name)), number_(number) {}
    QString className() const override { return name_; }
    int moduleNumber() const override { return number_; }
    QWidget* widget() override { return this; }
    void ButtonLoadClick() override { ++loads; }
    void ButtonSaveClick() override { ++saves; }
    void CreateProtocol() override { ++protocols; }
    void ApplyDeviceLimits() override { ++limits; }
    void ReadComtradeFile(const QString& path) override { comtradeFiles << path; }

    int loads = 0, saves = 0, protocols = 0, limits = 0;
    QStringList comtradeFiles;

private:
    QString name_;
    int number_;
};

// The device state fields a connection changes, put back after each test so
// later tests start from the program's defaults.
struct StateSnapshot {
    StateSnapshot()
    {
        DeviceState& s = deviceState();
        for (int ch = 0; ch < 2; ++ch) {
            fullScale[ch] = s.FullScale[ch];
            peak[ch] = s.PeakValue[ch];
            dcRatio[ch] = s.DcRatio[ch];
            amplitude[ch] = s.AmplitudeCoef[ch];
            phaseCode[ch] = s.PhaseCorrectionCode[ch];
            phase[ch] = s.PhaseCorrection[ch];
            zeroCode[ch] = s.DcZeroCode[ch];
            storedZero[ch] = s.StoredDcZeroCode[ch];
            zeroOffset[ch] = s.ZeroOffset[ch];
        }
        timeFactor = s.TimeFactor;
        date = s.CalibrationDate;
        protection = s.protectionCommand();
    }
    ~StateSnapshot()
    {
        DeviceState& s = deviceState();
        for (int ch = 0; ch < 2; ++ch) {
            s.FullScale[ch] = fullScale[ch];
            s.PeakValue[ch] = peak[ch];
            s.DcRatio[ch] = dcRatio[ch];
            s.AmplitudeCoef[ch] = amplitude[ch];
            s.PhaseCorrectionCode[ch] = phaseCode[ch];
            s.PhaseCorrection[ch] = phase[ch];
            s.DcZeroCode[ch] = zeroCode[ch];
            s.StoredDcZeroCode[ch] = storedZero[ch];
            s.ZeroOffset[ch] = zeroOffset[ch];
        }
        s.TimeFactor = timeFactor;
        s.CalibrationDate = date;
        s.setProtectionCommand(protection);
        s.GenerationState = genIdle;
        s.SoundActive = false;
        s.AuxVoltage = 0;
        s.ServiceAccess = false;
    }
    int32_t fullScale[2];
    double peak[2];
    float dcRatio[2];
    double amplitude[2];
    int32_t phaseCode[2];
    double phase[2];
    uint16_t zeroCode[2];
    uint16_t storedZero[2];
    double zeroOffset[2];
    double timeFactor, date;
    TProtectionCommand protection;
};

struct TXQ2FormMainTest : ::testing::Test {
    void SetUp() override
    {
        widgetApplication();
        moduleRegistry().clear();
        deviceState().GenerationState = genIdle;
        window = std::make_unique<TXQ2FormMain>(port);
        moduleRegistry().add(window.get());
        const std::pair<const char*, int> modules[] = {{"TByHandsMod", 1},   {"TFormCalibr", 2},
                                                       {"TFormSimpleRelays", 3}, {"TFormHarmonic", 10},
                                                       {"TFormComtrade", 12}, {"TFormComplexMode", 14}};
        for (const auto& [name, number] : modules) {
            auto module = std::make_unique<RecordingModule>(QString::fromLatin1(name), number);
            moduleRegistry().add(module.get());
            this->modules[number] = std::move(module);
        }
    }
    void TearDown() override
    {
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            delete box;
        moduleRegistry().clear();
        window.reset();
        deviceState().GenerationState = genIdle;
    }

    QAction* action(const char* name) const { return window->findChild<QAction*>(QString::fromLatin1(name)); }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            texts << box->text();
        return texts;
    }
    QString file(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("{\\rtf1 }");
        return path;
    }

    AbsentPort port;
    QTemporaryDir dir;
    std::unique_ptr<TXQ2FormMain> window;
    std::map<int, std::unique_ptr<RecordingModule>> modules;
};

TEST_F(TXQ2FormMainTest, WindowFrameAndComponentNames)
{
    EXPECT_EQ(window->objectName(), "XQ2FormMain");
    EXPECT_EQ(window->windowTitle(), "Kelvary");
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(XQ2FormMain, window.get());
    EXPECT_EQ(window->CurrentModule, -1);
    EXPECT_EQ(action("ActionSaveAsOne")->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(action("ProtocolPageSetup")->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_P));
    ASSERT_NE(window->LangMenu(), nullptr);
    EXPECT_EQ(window->LangMenu()->objectName(), "LangMenu");
    EXPECT_TRUE(window->findChild<QMenu*>("OptionsMenu")->actions().contains(window->LangMenu()->menuAction()));

    // Module items: tag and shortcut, in menu order with the hidden separator.
    const std::vector<std::tuple<QString, int, QKeySequence>> items{
        {"ByHands", 1, QKeySequence("Ctrl+F1")},       {"RelayTestMod", 3, QKeySequence("Ctrl+F2")},
        {"PowerRelayMod", 4, QKeySequence("Ctrl+F3")}, {"CurProMod", 8, QKeySequence("Ctrl+F4")},
        {"HarmonicMod", 10, QKeySequence("Ctrl+F5")},  {"DigigramsMod", 12, QKeySequence("Ctrl+F6")},
        {"ComplexMod", 14, QKeySequence("Ctrl+F7")},   {QString(), 0, QKeySequence()},
        {"TimeRelayMod", 5, QKeySequence("Alt+F1")},   {"SlowRelaysMod", 6, QKeySequence("Alt+F2")},
        {"HoldRelayMod", 7, QKeySequence("Alt+F3")},   {"BiRelayMod", 9, QKeySequence("Alt+F4")}};
    const QList<QAction*> mods = window->findChild<QMenu*>("Mods")->actions();
    ASSERT_EQ(mods.size(), qsizetype(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        if (std::get<0>(items[i]).isEmpty()) {
            EXPECT_TRUE(mods[qsizetype(i)]->isSeparator());
            EXPECT_FALSE(mods[qsizetype(i)]->isVisible());
            continue;
        }
        EXPECT_EQ(mods[qsizetype(i)]->objectName(), std::get<0>(items[i]));
        EXPECT_EQ(mods[qsizetype(i)]->data().toInt(), std::get<1>(items[i]));
        EXPECT_EQ(mods[qsizetype(i)]->shortcut(), std::get<2>(items[i]));
    }

    // The device items wait for a test set.
    for (const char* name : {"AboutDOR", "ZvukM", "AdminF", "AUXDCwin", "Synchronizacia"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_FALSE(window->UpDownAUX->isVisibleTo(window.get()));
    EXPECT_EQ(window->StatusBarMain->objectName(), "StatusBarMain");
}

TEST_F(TXQ2FormMainTest, ModuleMenuDisablesUntilTheModuleCloses)
{
    SoundRecorder sound;
    QAction* mods = window->Mods->menuAction();

    action("RelayTestMod")->trigger();
    EXPECT_TRUE(modules[3]->isVisible());
    EXPECT_EQ(window->CurrentModule, 3);
    EXPECT_FALSE(mods->isEnabled());
    EXPECT_FALSE(window->CalibrationModule->isEnabled());
    EXPECT_TRUE(sound.beeps().empty());

    modules[3]->close();
    window->enableModuleMenus();
    EXPECT_TRUE(mods->isEnabled());
    EXPECT_TRUE(window->CalibrationModule->isEnabled());

    // Calibration leaves its own item enabled.
    window->CalibrationModule->trigger();
    EXPECT_TRUE(modules[2]->isVisible());
    EXPECT_EQ(window->CurrentModule, 2);
    EXPECT_FALSE(mods->isEnabled());
    EXPECT_TRUE(window->CalibrationModule->isEnabled());
    modules[2]->close();
    window->enableModuleMenus();

    // A number with no window: a beep, nothing shown, and still current.
    action("PowerRelayMod")->trigger();
    EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{100, 100}}));
    EXPECT_EQ(window->CurrentModule, 4);
    EXPECT_FALSE(mods->isEnabled());
}

TEST_F(TXQ2FormMainTest, SetupAndProtocolActionsFollowTheCurrentModule)
{
    action("RelayTestMod")->trigger();
    window->ActionOpenIni->trigger();
    window->ActionSaveIni->trigger();
    window->ActionCreateProtocol->trigger();
    EXPECT_EQ(modules[3]->loads, 1);
    EXPECT_EQ(modules[3]->saves, 1);
    EXPECT_EQ(modules[3]->protocols, 1);

    // While an output runs only the open action is off.
    deviceState().GenerationState = genAc;
    window->updateActions();
    EXPECT_FALSE(window->ActionOpenIni->isEnabled());
    EXPECT_TRUE(window->ActionSaveIni->isEnabled());
    window->ActionOpenIniExecute();
    window->ActionSaveIniExecute();
    EXPECT_EQ(modules[3]->loads, 1);
    EXPECT_EQ(modules[3]->saves, 2);
    deviceState().GenerationState = genIdle;

    // The module's window closed: Ctrl+O does nothing.
    modules[3]->close();
    window->updateActions();
    EXPECT_FALSE(window->ActionOpenIni->isEnabled());
    window->ActionOpenIniExecute();
    EXPECT_EQ(modules[3]->loads, 1);

    // Calibration current: setup actions reach no window, the protocol does.
    window->enableModuleMenus();
    window->CalibrationModule->trigger();
    window->ActionOpenIniExecute();
    window->ActionSaveIniExecute();
    window->ActionCreateProtocolExecute();
    EXPECT_EQ(modules[2]->loads + modules[2]->saves + modules[1]->loads + modules[1]->saves, 0);
    EXPECT_EQ(modules[2]->protocols, 1);
}

struct OpenCase {
    const char* name;
    bool create;
    uint8_t generationState;
    QStringList protocols;   // file names the protocol tabs received
    bool comtrade;           // the digigrams window read it
    QStringList boxes;
    std::vector<BeepRecord> beeps;
};

TEST_F(TXQ2FormMainTest, OpenDocumentFileByExtension)
{
    const QString notProtocol = QStringLiteral(" — Нестандартное расширение протокола!");
    // The box of a COMTRADE file not opened: the file named in its second line.
    const QString busy = QStringLiteral("%1");
    const OpenCase cases[] = {
        {"report.XQ1", true, 0, {"report.XQ1"}, false, {}, {}},
        {"report.Rtf", true, 0, {"report.Rtf"}, false, {}, {}},
        {"missing.rtf", false, 0, {}, false, {}, {}},
        {"record.cfg", true, 0, {}, true, {}, {}},
        // An output runs: the beep, and a box that says why the file was not opened.
        {"record.CFG", true, genDc, {}, false, {busy}, {{100, 100}}},
        // The 2013 single file opens like a .cfg.
        {"record.cff", true, 0, {}, true, {}, {}},
        {"record.CFF", true, genDc, {}, false, {busy}, {{100, 100}}},
        {"notes.txt", true, 0, {}, false, {".txt" + notProtocol}, {}},
        {"noextension", true, 0, {}, false, {notProtocol}, {}},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        action("RelayTestMod")->trigger();
        SoundRecorder sound;
        const QString path = c.create ? file(c.name) : dir.filePath(c.name);
        deviceState().GenerationState = c.generationState;

        window->OpenDocumentFile(path);

        QStringList protocols;
        for (const QString& p : window->protocolFilesReceived())
            protocols << QFileInfo(p).fileName();
        EXPECT_EQ(protocols, c.protocols);
        QStringList boxes = c.boxes;
        for (QString& box : boxes)
            if (box == busy)
                box = busy.arg(QStringLiteral("Файл COMTRADE не открыт:\n") + path
                               + QStringLiteral("\n\nВ прибор загружен сигнал, или идёт генерация."));
        EXPECT_EQ(boxTexts(), boxes);
        EXPECT_EQ(sound.beeps(), c.beeps);
        if (c.comtrade) {
            EXPECT_EQ(modules[12]->comtradeFiles, QStringList{path});
            EXPECT_TRUE(modules[12]->isVisible());
            EXPECT_FALSE(modules[3]->isVisible());
            EXPECT_EQ(window->CurrentModule, 12);
        } else {
            EXPECT_TRUE(modules[12]->comtradeFiles.isEmpty());
            EXPECT_TRUE(modules[3]->isVisible());
            EXPECT_EQ(window->CurrentModule, 3);
        }
    }
}

TEST_F(TXQ2FormMainTest, DroppedFilesOpenInDropOrder)
{
    action("ComplexMod")->trigger();
    const QList<QUrl> urls{QUrl::fromLocalFile(file("first.xq1")), QUrl::fromLocalFile(file("second.cfg")),
                           QUrl::fromLocalFile(file("third.doc"))};
    QMimeData mime;
    mime.setUrls(urls);
    window->show();
    const QPointF at = window->rect().center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);

    EXPECT_EQ(window->protocolFilesReceived(), QStringList{urls[0].toLocalFile()});
    EXPECT_EQ(modules[12]->comtradeFiles, QStringList{urls[1].toLocalFile()});
    EXPECT_EQ(window->CurrentModule, 12);
    // One module window at a time: the complex-mode window gives way too.
    EXPECT_FALSE(modules[14]->isVisible());
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral(".doc — Нестандартное расширение протокола!")});
}

TEST_F(TXQ2FormMainTest, CommandsWithoutATestSetSendNothing)
{
    deviceState().SyncCapable = true;
    deviceState().AuxDcPresent = true;
    window->AboutDORClick();
    window->ZvukMClick();
    window->SynchronizaciaClick();
    window->UpDownAUX->setValue(250);
    window->UpDownAUX->stepUp();
    // The setting is kept for when the test set is ready; nothing fails.
    EXPECT_EQ(deviceState().AuxVoltage, 255);
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_FALSE(window->ZvukM->isChecked());
    deviceState().SyncCapable = false;
    deviceState().AuxDcPresent = false;
    deviceState().AuxVoltage = 0;
}

// After a run with the auxiliary supply on, the reminder speaks the language
// in force, and only to a user working in the program.
TEST_F(TXQ2FormMainTest, TheAuxiliarySupplyReminderUsesTheSharedTextsWhileTheProgramIsActive)
{
    const QString path = dir.filePath(QStringLiteral("English.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Strings]\nReminder=Reminder\nReminder_AUXDC=Do not forget to switch the auxiliary supply off.\n");
    }
    IniFile options;
    ASSERT_TRUE(applyLanguageFile(path, options).isEmpty());
    DeviceState& state = deviceState();
    auto runEnds = [&] {
        QToolTip::hideText();
        state.AuxDcPresent = true;
        state.AuxVoltage = 24;
        state.LinkOpen = true;
        state.DeviceReady = true;
        state.GenerationState = genAc;
        state.ActiveTestMode = ModuleSimple;
        MessageParser fields(state);
        window->onMessage(HandlerId::OnGenerationStopped, fields);
        state.LinkOpen = false;
        state.DeviceReady = false;
        state.AuxDcPresent = false;
        state.AuxVoltage = 0;
    };

    // No window of the program is active: the user works elsewhere.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, HangGuardMs));
    runEnds();
    EXPECT_FALSE(QToolTip::isVisible());

    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, HangGuardMs));
    runEnds();
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "<b>Reminder</b><br>Do not forget to switch the auxiliary supply off.");
    QToolTip::hideText();
    sharedTexts().resetToBuiltIn();
}

// The language menu of the real main window over a folder of language
// files: a click switches the menus, the shared texts and the status line
// at once and stores the choice in "options.ini".
TEST_F(TXQ2FormMainTest, ALanguageItemSwitchesTheWindowAndIsStored)
{
    setOptionsIniPath(dir.filePath(QStringLiteral("options.ini")));
    const QString folder = QStringLiteral(KELVARY_TEST_DATA "/app/Languages");
    window->BuildLanguageMenu(folder);
    QAction* english = nullptr;
    QStringList captions;
    for (QAction* item : window->LangMenu()->actions()) {
        captions << item->text();
        if (item->text() == "English")
            english = item;
    }
    EXPECT_TRUE(captions.contains("Odd")); // no LangName: the name up to its first dot
    ASSERT_NE(english, nullptr);
    DeviceState& state = deviceState();
    state.GenerationState = genAc;
    // The time of the last run stays shown after it.
    window->runSupervision().GenerationTime = 12.5;
    window->setStatusText(3, RunSupervision::timeText(12.5));

    english->trigger();

    EXPECT_TRUE(english->isChecked());
    EXPECT_EQ(window->File->title(), "&File");
    EXPECT_EQ(window->ActionExit->text(), "Exit");
    EXPECT_EQ(window->ActionExit->statusTip(), "Quit the program.");
    EXPECT_EQ(window->Mods->title(), QStringLiteral("Модули")); // not in the file: kept
    EXPECT_EQ(window->helpPath(), "Manual_EN.duv");
    EXPECT_EQ(sharedTexts().Start, "Start");
    EXPECT_EQ(sharedTexts().Stop, "");
    EXPECT_EQ(sharedTexts().Sharp, "#");
    EXPECT_EQ(sharedTexts().DefName, "Report");
    EXPECT_EQ(protocolTexts()->StopByTime, "Stopped by the time protection.");
    // The status line shows the running output in the new language, and
    // the run time takes the new words at once.
    EXPECT_EQ(window->statusText(2), "AC generation.");
    EXPECT_TRUE(window->statusText(3).startsWith(QStringLiteral("Time: 12")));
    EXPECT_EQ(window->statusText(3), RunSupervision::timeText(12.5));
    // The link hint: LinkON is in the file, LinkOff is not.
    auto* linkPanel = window->StatusBarMain->findChild<QLabel*>(QStringLiteral("StatusPanel0"));
    EXPECT_EQ(linkPanel->toolTip(), QStringLiteral("Соединение отсутствует."));
    state.LinkOpen = true;
    window->repaintStatusBar();
    EXPECT_EQ(linkPanel->toolTip(), "Connected.");
    EXPECT_EQ(OptionsIni().language(QString()), QDir::cleanPath(folder + QStringLiteral("/English.ini")));

    state.LinkOpen = false;
    state.GenerationState = genIdle;
    sharedTexts().resetToBuiltIn();
    setOptionsIniPath(AppPaths::optionsIniPath());
}

// An indicator frame or window with output icons, noting its redraws.
class RecordingFrame : public DiscreteFrame {
public:
    RecordingFrame(QString name, QStringList& log) : name_(std::move(name)), log_(log) {}
    void RefreshDOutIcons() override { log_ << name_; }
    void RefreshDInIcons() override {}
    void RefreshDInIcon(int) override {}

private:
    QString name_;
    QStringList& log_;
};

class RecordingTimeRelay : public RecordingModule, public RecordingFrame {
public:
    explicit RecordingTimeRelay(QStringList& log)
        : RecordingModule(QStringLiteral("TFormTimeRelay"), 5), RecordingFrame(QStringLiteral("time relay"), log)
    {
    }
};

// With the link closed an offline click redraws every frame's output icons,
// indicator frames first, then program frames, then the time relay's; with
// the link open the icons follow the test set's reports only, ready or not.
TEST_F(TXQ2FormMainTest, OfflineOutputIconsAreRedrawnOnlyWhileTheLinkIsClosed)
{
    QStringList log;
    RecordingFrame frameD1(QStringLiteral("FrameD1"), log), frameD2(QStringLiteral("FrameD2"), log);
    RecordingFrame program1(QStringLiteral("DFrameProgram1"), log), program2(QStringLiteral("DFrameProgram2"), log);
    RecordingTimeRelay timeRelay(log);
    moduleRegistry().add(&timeRelay);
    window->FrameDList = {&frameD1, &frameD2};
    window->DFrameProgramList = {&program1, &program2};
    struct Case {
        bool linkOpen, deviceReady;
        QStringList redrawn;
    };
    const Case cases[] = {
        {false, false, {"FrameD1", "FrameD2", "DFrameProgram1", "DFrameProgram2", "time relay"}},
        {true, true, {}},
        {true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.linkOpen) + std::to_string(c.deviceReady));
        log.clear();
        deviceState().LinkOpen = c.linkOpen;
        deviceState().DeviceReady = c.deviceReady;
        window->RefreshAllDOutIcons();
        EXPECT_EQ(log, c.redrawn);
    }
    deviceState().LinkOpen = false;
    deviceState().DeviceReady = false;
    window->FrameDList.clear();
    window->DFrameProgramList.clear();
    moduleRegistry().clear();
}

// While an upload runs the main window says so, takes no input and shows the
// wait cursor; the end gives both back, and an end without a beginning (a
// disconnect's closing steps) leaves the cursor alone.
TEST_F(TXQ2FormMainTest, AnUploadDisablesTheWindowAndShowsTheWait)
{
    window->beginUpload();
    EXPECT_EQ(window->statusText(2), QStringLiteral("Загрузка массива точек."));
    EXPECT_FALSE(window->isEnabled());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    window->endUpload();
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    window->endUpload();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A lost link gives every frame's output icons back (one clicked just before
// is not left disabled), and the initialisation's output states become what
// the icons show.
TEST_F(TXQ2FormMainTest, TheLinkGoingRedrawsTheOutputIconsAndItsInitialisationSetsWhatTheyShow)
{
    QStringList log;
    RecordingFrame frameD1(QStringLiteral("FrameD1"), log);
    RecordingFrame program1(QStringLiteral("DFrameProgram1"), log);
    window->FrameDList = {&frameD1};
    window->DFrameProgramList = {&program1};
    deviceState().LinkOpen = false;
    deviceState().DeviceReady = false;
    window->onDisconnected();
    EXPECT_EQ(log, QStringList({"FrameD1", "DFrameProgram1"}));

    DiscreteRunState& shown = discreteRunState();
    const auto savedShown = shown.DOutShownState;
    shown.DOutShownState.fill(false);
    for (int i = 0; i < 8; ++i)
        deviceState().DOutState[i] = (i % 3) == 0;
    window->onDOutStatesSent();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(shown.DOutShownState[i], (i % 3) == 0) << i;

    for (int i = 0; i < 8; ++i)
        deviceState().DOutState[i] = false;
    shown.DOutShownState = savedShown;
    window->FrameDList.clear();
    window->DFrameProgramList.clear();
}

// The status bar's seven panels, and the link and mains icons with their
// hints following the link state.
TEST_F(TXQ2FormMainTest, TheStatusBarShowsTheLinkAndMainsStateWithTheirHints)
{
    const int widths[7] = {26, 60, 300, 150, 103, 36, 50};
    std::vector<QLabel*> panels;
    for (int i = 0; i < 7; ++i) {
        auto* panel = window->StatusBarMain->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
        ASSERT_NE(panel, nullptr) << i;
        // The text panels may grow with the font (the auxiliary supply's so
        // its text stays clear of the spin), the others keep their width.
        if (i == 1 || i == 2 || i == 3)
            EXPECT_EQ(panel->minimumWidth(), widths[i]) << i;
        else if (i == 4)
            EXPECT_GE(panel->width(), widths[i]) << i;
        else
            EXPECT_EQ(panel->width(), widths[i]) << i;
        panels.push_back(panel);
    }
    DeviceState& state = deviceState();
    auto image = [](QLabel* panel) { return panel->pixmap().toImage(); };

    state.LinkOpen = false;
    window->repaintStatusBar();
    const QImage closed = image(panels[0]);
    EXPECT_FALSE(closed.isNull());
    EXPECT_EQ(panels[0]->toolTip(), QStringLiteral("Соединение отсутствует."));
    EXPECT_TRUE(panels[5]->pixmap().isNull());

    state.LinkOpen = true;
    window->repaintStatusBar();
    EXPECT_NE(image(panels[0]), closed);
    EXPECT_EQ(panels[0]->toolTip(), QStringLiteral("Соединение установлено."));

    // The mains icon and hint only for a test set that can synchronise.
    state.SyncCapable = true;
    state.SyncActive = false;
    window->SetSyncIndicator(false);
    const QImage notSynchronised = image(panels[5]);
    EXPECT_FALSE(notSynchronised.isNull());
    EXPECT_EQ(panels[5]->toolTip(), QStringLiteral("Синхронизация с сетью выкл."));
    state.SyncActive = true;
    window->SetSyncIndicator(true);
    EXPECT_TRUE(window->Synchronizacia->isChecked());
    EXPECT_NE(image(panels[5]), notSynchronised);
    EXPECT_EQ(panels[5]->toolTip(), QStringLiteral("Синхронизировано с сетью."));
    state.SyncCapable = false;
    window->repaintStatusBar();
    EXPECT_TRUE(panels[5]->pixmap().isNull());
    EXPECT_EQ(panels[5]->toolTip(), QStringLiteral("Синхронизировано с сетью.")); // kept

    state.LinkOpen = false;
    state.SyncActive = false;
    window->repaintStatusBar();
    EXPECT_EQ(image(panels[0]), closed);
}

// A main window whose protocols may or may not be left.
class ClosingMainWindow : public TXQ2FormMain {
public:
    using TXQ2FormMain::TXQ2FormMain;
    bool mayClose = true;
    int formCloses = 0;

protected:
    bool FormCloseQuery() override { return mayClose; }
    void FormClose() override { ++formCloses; }
};

TEST_F(TXQ2FormMainTest, TheProgramEndsOnlyWhenTheCloseRulesLetTheWindowGo)
{
    ClosingMainWindow main(port);
    int ends = 0;
    QObject::connect(&main, &TXQ2FormMain::mainWindowClosed, [&] { ++ends; });
    main.show();
    modules[3]->show();

    main.mayClose = false;
    EXPECT_FALSE(main.close());
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(main.formCloses, 0);

    main.mayClose = true;
    EXPECT_TRUE(main.close());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(main.formCloses, 1);
}

// The main window's shortcuts work from every window of the program: a
// module window has the focus, in one of its fields.
TEST_F(TXQ2FormMainTest, ShortcutsWorkFromAnotherWindowOfTheProgram)
{
    window->show();
    QWidget module;
    auto* field = new QLineEdit(&module);
    module.show();
    module.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&module, HangGuardMs));
    field->setFocus();
    QAction* byHands = window->findChild<QMenu*>("Mods")->actions().front();
    QSignalSpy triggered(byHands, &QAction::triggered);
    QTest::keyClick(field, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 1);
}

// Ctrl+Ins creates a protocol also where a text field would take the key as
// its own Copy: in a module window's field and in the protocol editor.
// Ctrl+C stays Copy there, and where no protocol can be created the field
// keeps Ctrl+Ins for itself.
TEST_F(TXQ2FormMainTest, CtrlInsCreatesAProtocolWhateverFieldHasTheFocus)
{
    QClipboard* clipboard = QApplication::clipboard();
    window->show();
    action("RelayTestMod")->trigger();
    RecordingModule& module = *modules[3];
    auto* field = new QLineEdit(QStringLiteral("Подстанция 110 кВ"), &module);
    field->show();
    module.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&module, HangGuardMs));
    field->setFocus();
    field->selectAll();
    clipboard->setText(QStringLiteral("before"));

    QTest::keyClick(field, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(module.protocols, 1);
    EXPECT_EQ(window->TabSetReport->count(), 1);
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));

    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("Подстанция 110 кВ"));
    EXPECT_EQ(module.protocols, 1);

    // In the protocol editor of the main window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), HangGuardMs));
    window->RichEditReport->setPlainText(QStringLiteral("Протокол проверки"));
    window->RichEditReport->setFocus();
    window->RichEditReport->selectAll();
    clipboard->setText(QStringLiteral("before"));
    QTest::keyClick(window->RichEditReport, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(module.protocols, 2);
    EXPECT_EQ(window->TabSetReport->count(), 2);
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));

    window->RichEditReport->selectAll();
    QTest::keyClick(window->RichEditReport, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text().trimmed(), window->RichEditReport->toPlainText().trimmed());
    EXPECT_EQ(window->TabSetReport->count(), 2);

    // The module's window closed: no protocol can be made, Ctrl+Ins copies.
    module.close();
    window->RichEditReport->selectAll();
    clipboard->setText(QStringLiteral("before"));
    QTest::keyClick(window->RichEditReport, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(window->TabSetReport->count(), 2);
    EXPECT_EQ(clipboard->text().trimmed(), window->RichEditReport->toPlainText().trimmed());
}

// The help menu's "О программе..." shows the box made at start-up, so it
// speaks the language in force.
TEST_F(TXQ2FormMainTest, AboutShowsTheStartUpBoxInTheLanguageInForce)
{
    TAboutBox about(0x010502u);
    moduleRegistry().add(&about);
    EXPECT_EQ(AboutBox, &about);
    const QString path = dir.filePath(QStringLiteral("English.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[AboutBox]\nAboutBox_Name=About\nAboutBox_Comments=Software for the ZEKT test set.\n"
                "Version=Version:\n");
    }
    IniFile options;
    ASSERT_TRUE(applyLanguageFile(path, options).isEmpty());

    QWidget* shown = nullptr;
    QString title, version, hint, comments, copyright;
    QTimer::singleShot(0, [&] {
        shown = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<TAboutBox*>(shown)) {
            title = box->windowTitle();
            version = box->Version->text();
            hint = box->Version->toolTip();
            comments = box->Comments->text();
            copyright = box->Copyright->text();
            box->OKButton->click();
        }
    });
    window->About->trigger();

    EXPECT_EQ(shown, &about);
    EXPECT_EQ(title, "About");
    EXPECT_EQ(comments, "Software for the ZEKT test set.");
    EXPECT_EQ(version, "Version: 1.62");
    EXPECT_EQ(hint, "Library version: 010502");
    EXPECT_EQ(copyright, "© 2026 Kelvary developers");
    EXPECT_FALSE(about.isVisible());
    moduleRegistry().clear();
}

// A voltage typed into the status bar's spin is one setting, taken when it
// is complete; each arrow step is one too.
TEST_F(TXQ2FormMainTest, ATypedAuxiliaryVoltageIsSetOnce)
{
    DeviceState& state = deviceState();
    state.AuxDcPresent = true;
    state.AuxVoltage = 0;
    window->UpDownAUX->setVisible(true);
    QSignalSpy changes(window->UpDownAUX, &QSpinBox::valueChanged);
    window->UpDownAUX->setFocus();
    window->UpDownAUX->selectAll();
    QTest::keyClicks(window->UpDownAUX, QStringLiteral("120"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(state.AuxVoltage, 0);
    QTest::keyClick(window->UpDownAUX, Qt::Key_Return);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(state.AuxVoltage, 120);
    window->UpDownAUX->stepUp();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(state.AuxVoltage, 130);
    state.AuxDcPresent = false;
    state.AuxVoltage = 0;
}

struct TXQ2FormMainConnectedTest : TXQ2FormMainTest {
    void SetUp() override
    {
        widgetApplication();
        moduleRegistry().clear();
        device = VirtualTestSet::onSystemClock();
        window = std::make_unique<TXQ2FormMain>(*device);
        moduleRegistry().add(window.get());
        limits = std::make_unique<RecordingModule>("TByHandsMod", 1);
        moduleRegistry().add(limits.get());
    }
    void TearDown() override
    {
        TXQ2FormMainTest::TearDown();
        device.reset();
    }

    bool sawCommand(uint8_t code) const
    {
        const auto codes = device->trace().commandCodes();
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }

    StateSnapshot snapshot;
    std::unique_ptr<VirtualTestSet> device;
    std::unique_ptr<RecordingModule> limits;
};

TEST_F(TXQ2FormMainConnectedTest, LinkShowsSerialAndIdleStatusAndSendsMenuCommands)
{
    device->setTracing(true);
    window->ActionLink->trigger();
    ASSERT_TRUE(processEventsUntil(
        [&] { return window->statusText(2) == QStringLiteral("Дежурный режим.") && window->AboutDOR->isEnabled(); },
        HangGuardMs));
    EXPECT_EQ(window->statusText(1), "S/N: 2024001");
    EXPECT_TRUE(window->ActionLink->isChecked());
    EXPECT_TRUE(window->ZvukM->isEnabled());
    EXPECT_TRUE(window->AdminF->isEnabled());
    EXPECT_GE(limits->limits, 1);

    window->AboutDOR->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return sawCommand(cmdQueryAbout); }, HangGuardMs));
    const bool soundWas = deviceState().SoundActive;
    window->ZvukM->trigger();
    // The reader sets the flag at once; the check mark follows when the main
    // thread has handled the reply.
    ASSERT_TRUE(processEventsUntil(
        [&] { return deviceState().SoundActive != soundWas && window->ZvukM->isChecked() != soundWas; },
        HangGuardMs));
    EXPECT_EQ(device->soundOn(), !soundWas);

    window->ActionLink->trigger();
    EXPECT_FALSE(window->ActionLink->isChecked());
    EXPECT_FALSE(window->AboutDOR->isEnabled());
    EXPECT_FALSE(device->isOpen());
    for (int panel = 1; panel < 7; ++panel)
        EXPECT_TRUE(window->statusText(panel).isEmpty()) << panel;
}

} // namespace

namespace {

// How much a picture shows: opacity times darkness, summed.
double ink(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum += qAlpha(p) / 255.0 * (1.0 - qGray(p) / 255.0 * 0.5);
        }
    return sum;
}

} // namespace

// A disabled tool shows much fainter than an enabled one, for every tool.
TEST_F(TXQ2FormMainTest, ToolbarIconsShowTheirEnabledState)
{
    int tools = 0;
    for (QAction* action : window->ToolBarMain->actions()) {
        if (action->isSeparator())
            continue;
        SCOPED_TRACE(action->objectName().toStdString());
        ++tools;
        const QIcon icon = action->icon();
        const double enabled = ink(icon.pixmap(24, 24, QIcon::Normal));
        const double disabled = ink(icon.pixmap(24, 24, QIcon::Disabled));
        EXPECT_GT(enabled, 0.0);
        EXPECT_LT(disabled, enabled * 0.5);
    }
    EXPECT_EQ(tools, 9);
}

// A menu hint leaves every status panel showing; the hint is the first
// panel's.
TEST_F(TXQ2FormMainTest, MenuHintKeepsTheStatusPanels)
{
    window->resize(900, 400);
    window->show();
    QApplication::processEvents();
    QStatusTipEvent tip(QStringLiteral("Открыть файл протокола."));
    QApplication::sendEvent(window.get(), &tip);
    QApplication::processEvents();
    EXPECT_EQ(window->menuHint(), QStringLiteral("Открыть файл протокола."));
    EXPECT_TRUE(window->StatusBarMain->currentMessage().isEmpty());
    for (int i = 0; i < 7; ++i) {
        auto* panel = window->StatusBarMain->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible()) << i;
    }
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(window.get(), &none);
    EXPECT_TRUE(window->menuHint().isEmpty());
}

// "AUX DC: 255 В" has its room left of the spin.
TEST_F(TXQ2FormMainTest, AuxiliaryVoltageTextIsNotUnderTheSpin)
{
    auto* panel = window->StatusBarMain->findChild<QLabel*>(QStringLiteral("StatusPanel4"));
    ASSERT_TRUE(panel);
    auto* spin = panel->findChild<QSpinBox*>(QStringLiteral("UpDownAUX"));
    ASSERT_TRUE(spin);
    const QRect text = panel->contentsRect();
    EXPECT_LE(text.right(), spin->geometry().left());
    EXPECT_GE(text.width(), panel->fontMetrics().horizontalAdvance(QStringLiteral("AUX DC: 255 В")));
    EXPECT_LE(spin->geometry().right(), panel->width() - 1);
}
