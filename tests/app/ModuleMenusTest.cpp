#include "app/AppPaths.h"
#include "app/ModuleClose.h"
#include "app/ModuleRegistry.h"
#include "app/OptionsIni.h"
#include "app/TXQ2FormMain.h"
#include "device/DeviceState.h"
#include "device/MessageParser.h"
#include "device/Protocol.h"
#include "support/HangGuard.h"
#include "support/TestPorts.h"
#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

namespace {

// A window of the module menu as the program's are: its close gives the
// module menus back.
class StandInModule : public QWidget, public ModuleWindow {
public:
    StandInModule(QString name, int number) : name_(std::move(name)), number_(number) {}
    QString className() const override { return name_; }
    int moduleNumber() const override { return number_; }
    QWidget* widget() override { return this; }

protected:
    // Closing is what enables the module menus again. Without the callback they would stay off
    // after the first module window was closed.
    void closeEvent(QCloseEvent* event) override { takeModuleClose(event, true, [] { giveModuleMenusBack(); }); }

private:
    QString name_;
    int number_;
};

// Every key of the module menu and the calibration item.
const std::vector<QKeyCombination> ModuleKeys{
    Qt::CTRL | Qt::Key_F1, Qt::CTRL | Qt::Key_F2, Qt::CTRL | Qt::Key_F3, Qt::CTRL | Qt::Key_F4,
    Qt::CTRL | Qt::Key_F5, Qt::CTRL | Qt::Key_F6, Qt::CTRL | Qt::Key_F7, Qt::ALT | Qt::Key_F1,
    Qt::ALT | Qt::Key_F2,  Qt::ALT | Qt::Key_F3,  Qt::ALT | Qt::Key_F4,  QKeyCombination(Qt::Key_F7)};

// The main window with a window for every item of its module menu and for
// calibration, its language menu over a folder of one language file.
struct ModuleMenusTest : ::testing::Test {
    void SetUp() override
    {
        widgetApplication();
        moduleRegistry().clear();
        // The options path is moved into the temporary folder before the main window is made, so
        // what the window saves, such as the chosen language, does not end up in the user's own
        // options.
        setOptionsIniPath(dir.filePath(QStringLiteral("options.ini")));
        window = std::make_unique<TXQ2FormMain>(port);
        moduleRegistry().add(window.get());
        const std::pair<const char*, int> names[] = {
            {"TByHandsMod", ModuleManual},        {"TFormCalibr", ModuleCalibration},
            {"TFormSimpleRelays", ModuleSimple},  {"TFormPowerRelay", ModulePower},
            {"TFormTimeRelay", ModuleTime},       {"TFormSlowRelays", ModuleDelayed},
            {"TFormHoldRelay", ModuleHold},       {"TFormCurPro", ModuleCurrentProtection},
            {"TFormBiRelay", ModuleBistable},     {"TFormHarmonic", ModuleHarmonicsLoaded},
            {"TFormComtrade", ModuleDigigramsLoaded}, {"TFormComplexMode", ModuleComplexLoaded}};
        // The registry gets a plain pointer while the map keeps ownership, which is why TearDown
        // clears the registry before the map.
        for (const auto& [name, number] : names) {
            modules[number] = std::make_unique<StandInModule>(QString::fromLatin1(name), number);
            moduleRegistry().add(modules[number].get());
        }
        // The main test calls SetUp again on the same folder. mkdir then finds the directory there
        // and its result is not checked, and opening the file for writing replaces the old
        // content.
        QDir(dir.path()).mkdir(QStringLiteral("Languages"));
        QFile language(dir.filePath(QStringLiteral("Languages/Test.ini")));
        ASSERT_TRUE(language.open(QIODevice::WriteOnly));
        // Modes gives the module menu the title "Modules", by which the language event later
        // proves that the switch took effect.
        language.write("[Main]\nLangName=Test\n[MainMenu]\nModes=Modules\n");
        language.close();
        window->BuildLanguageMenu(dir.filePath(QStringLiteral("Languages")));
        window->show();
        window->activateWindow();
        // Shortcut keys are delivered to an active window, so a test must not go on before the
        // activation has arrived.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), HangGuardMs));
    }
    void TearDown() override
    {
        // Message boxes left open by an event are children of the main window. They are removed
        // first, while the window is still whole.
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            delete box;
        moduleRegistry().clear();
        modules.clear();
        window.reset();
        // The device state outlives the fixture, so a run or link set by one event would otherwise
        // disable actions in the next round.
        DeviceState& state = deviceState();
        state.GenerationState = genIdle;
        state.ActiveTestMode = ModuleIdle;
        state.LinkOpen = false;
        state.DeviceReady = false;
        setOptionsIniPath(AppPaths::optionsIniPath());
    }

    QAction* action(const QString& name) const { return window->findChild<QAction*>(name); }
    // The map is sorted by module number, so the result comes in ascending order and can be
    // compared directly with a list.
    std::vector<int> openWindows() const
    {
        std::vector<int> open;
        for (const auto& [number, module] : modules)
            if (module->isVisible())
                open.push_back(number);
        return open;
    }
    // The module menu, its items and "Калибровка": {enabled, disabled} counts.
    std::pair<int, int> moduleItemsEnabled() const
    {
        // Separators are left out, as they are actions too and would spoil the counts.
        std::pair<int, int> counts;
        for (QAction* item : window->Mods->actions())
            if (!item->isSeparator())
                ++(item->isEnabled() ? counts.first : counts.second);
        return counts;
    }

    QTemporaryDir dir;
    // Declared before the window that is built on it, so it is destroyed after that window.
    AbsentPort port;
    std::unique_ptr<TXQ2FormMain> window;
    std::map<int, std::unique_ptr<StandInModule>> modules;
};

// Things that happen while a module window is open.
struct Meanwhile {
    const char* name;
    std::function<void(ModuleMenusTest&)> happen;
    // It closes the calibration window: no event while that one is open.
    bool closesCalibration = false;
};

const std::vector<Meanwhile>& meanwhile()
{
    static const std::vector<Meanwhile> events{
        {"a waveform's upload begins and ends",
         [](ModuleMenusTest& t) {
             t.window->beginUpload();
             t.window->endUpload();
         }},
        {"the service window's file upload begins and ends",
         [](ModuleMenusTest& t) {
             // Both kinds of upload end with the same call, so endUpload has to respect an open
             // module window whichever of them began.
             t.window->beginBusy();
             t.window->endUpload();
         }},
        {"the language changes",
         [](ModuleMenusTest& t) {
             // The title check guards against an event that does nothing: without it, a click that
             // failed to load the language would pass unnoticed.
             t.window->LangMenu()->actions().front()->trigger();
             EXPECT_EQ(t.window->Mods->title(), QStringLiteral("Modules"));
         }},
        {"the calibration window opens and closes",
         [](ModuleMenusTest& t) {
             // Its close event gives the menus back although another module window is still open,
             // which is the very moment at which a second one could slip in.
             t.modules[ModuleCalibration]->show();
             t.modules[ModuleCalibration]->close();
         },
         true},
        {"the link comes and goes",
         [](ModuleMenusTest& t) {
             t.window->onConnected(QStringLiteral("S/N: 1"));
             t.window->onDisconnected();
         }},
        {"a run ends",
         [](ModuleMenusTest& t) {
             // The end of a run is played by hand: the state is set as if a device were connected
             // and generating, and then the handler gets the message that the output stopped. The
             // link flags are taken back afterwards, so the remaining steps run without a device.
             DeviceState& state = deviceState();
             state.LinkOpen = true;
             state.DeviceReady = true;
             state.GenerationState = genAc;
             state.ActiveTestMode = ModuleComplexRunning;
             MessageParser fields(state);
             t.window->onMessage(HandlerId::OnGenerationStopped, fields);
             state.LinkOpen = false;
             state.DeviceReady = false;
         }},
    };
    return events;
}

// One module window is open at a time: whatever happens while it is open,
// neither the menus nor any item's key opens a second one; once it closes
// they work again.
TEST_F(ModuleMenusTest, OneModuleWindowAtATimeWhateverHappensMeanwhile)
{
    struct Opener {
        const char* item;
        int number;
    };
    const Opener openers[] = {{"ComplexMod", ModuleComplexLoaded},
                              {"HarmonicMod", ModuleHarmonicsLoaded},
                              {"ByHands", ModuleManual},
                              {"CalibrationModule", ModuleCalibration}};
    for (const Opener& opener : openers) {
        for (const Meanwhile& event : meanwhile()) {
            // The event would close the window under test, and no open window would be left to
            // check. That leaves 23 of the 24 pairs.
            if (event.closesCalibration && opener.number == ModuleCalibration)
                continue;
            SCOPED_TRACE(std::string(opener.item) + ", " + event.name);
            TearDown();
            SetUp();
            action(QString::fromLatin1(opener.item))->trigger();
            ASSERT_EQ(openWindows(), std::vector<int>{opener.number});

            event.happen(*this);

            // The calibration window leaves its own item enabled.
            const bool calibration = opener.number == ModuleCalibration;
            EXPECT_FALSE(window->Mods->menuAction()->isEnabled());
            EXPECT_EQ(window->CalibrationModule->isEnabled(), calibration);
            // Eleven items are the twelve modules without calibration, whose item lies outside
            // this menu. It is therefore checked separately.
            EXPECT_EQ(moduleItemsEnabled(), std::make_pair(0, 11));
            // The keys reach the program only while one of its windows is active.
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), HangGuardMs));
            // Disabled menu items are not enough by themselves, as a shortcut could still act. The
            // list also holds the key of the module already open, which must not open anything
            // else.
            for (const QKeyCombination key : ModuleKeys) {
                QTest::keyClick(window.get(), key.key(), key.keyboardModifiers());
                EXPECT_EQ(openWindows(), std::vector<int>{opener.number}) << QKeySequence(key).toString().toStdString();
            }
            EXPECT_EQ(window->CurrentModule, opener.number);

            modules[opener.number]->close();
            EXPECT_TRUE(window->Mods->menuAction()->isEnabled());
            EXPECT_TRUE(window->CalibrationModule->isEnabled());
            EXPECT_EQ(moduleItemsEnabled(), std::make_pair(11, 0));
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), HangGuardMs));
            // Ctrl+F2 has to open its module now. This also proves that the key presses above do
            // reach the program and were held back by the open window.
            QTest::keyClick(window.get(), Qt::Key_F2, Qt::ControlModifier);
            EXPECT_EQ(openWindows(), std::vector<int>{ModuleSimple});
        }
    }
}

// A COMTRADE file handed to the program replaces the open module window by
// the digigrams window, which then is the one open window.
TEST_F(ModuleMenusTest, AComtradeFileLeavesTheDigigramsWindowTheOneOpen)
{
    action(QStringLiteral("RelayTestMod"))->trigger();
    const QString path = dir.filePath(QStringLiteral("record.cfg"));
    QFile file(path);
    // The file stays empty: its extension and its existence decide which window opens.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    window->OpenDocumentFile(path);
    // An upload that begins and ends must not enable the menus again while the digigrams window is
    // open.
    window->beginUpload();
    window->endUpload();

    // The list holds one number, so the window opened at the start has been closed and not just
    // covered.
    ASSERT_EQ(openWindows(), std::vector<int>{ModuleDigigramsLoaded});
    EXPECT_FALSE(window->Mods->menuAction()->isEnabled());
    EXPECT_FALSE(window->CalibrationModule->isEnabled());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), HangGuardMs));
    QTest::keyClick(window.get(), Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(openWindows(), std::vector<int>{ModuleDigigramsLoaded});

    // The replaced window must not leave the menus blocked: closing the digigrams window alone
    // brings back the eleven items.
    modules[ModuleDigigramsLoaded]->close();
    EXPECT_TRUE(window->Mods->menuAction()->isEnabled());
    EXPECT_EQ(moduleItemsEnabled(), std::make_pair(11, 0));
}

} // namespace
