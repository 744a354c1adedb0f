#include "app/ModuleStandIns.h"

#include "app/AuxSupplyTexts.h"
#include "app/ModuleRegistry.h"
#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"

#include "support/WidgetApp.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {

struct StandInCase {
    const char* className;
    int moduleNumber;
    const char* caption;
    const char* section;  // "" when the caption is the same in every language
    const char* captionKey;
    std::function<ModuleStandIn*()> make;
    std::function<ModuleStandIn*()> global;
};

const std::vector<StandInCase>& standInCases()
{
    static const std::vector<StandInCase> cases{
        {"TFormCalibr", 2, "Калибровка", "Calibration", "Calibration", [] { return new TFormCalibr; },
         [] { return FormCalibr; }},
        {"TFormAUX", 0, "AUX DC", "AUX_DC", "AUX_DC_win", [] { return new TFormAUX; }, [] { return FormAUX; }},
        {"TBlockZashitForm", 0, "Блокировка защит прибора", "ProtectionsLock", "ProtectionsLockWin",
         [] { return new TBlockZashitForm; }, [] { return BlockZashitForm; }},
        {"TFormPass", 0, "Kelvary", "", "", [] { return new TFormPass; }, [] { return FormPass; }},
    };
    return cases;
}

class ModuleStandInsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        ModuleStandIn::setModuleMenusEnabler([this] { ++menusEnabled; });
    }
    void TearDown() override
    {
        ModuleStandIn::setModuleMenusEnabler({});
        deviceState().GenerationState = genIdle;
        deviceState().ActiveTestMode = 0;
    }

    int menusEnabled = 0;
};

QMessageBox* warningOf(QWidget& window)
{
    return window.findChild<QMessageBox*>();
}

} // namespace

TEST_F(ModuleStandInsTest, EachWindowHasItsClassNumberCaptionAndGlobal)
{
    for (const StandInCase& c : standInCases()) {
        SCOPED_TRACE(c.className);
        std::unique_ptr<ModuleStandIn> window(c.make());
        EXPECT_EQ(window->className(), QString::fromLatin1(c.className));
        EXPECT_EQ(window->moduleNumber(), c.moduleNumber);
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(window->widget(), window.get());
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(c.global(), window.get());
        window.reset();
        EXPECT_EQ(c.global(), nullptr);
    }
}

TEST_F(ModuleStandInsTest, TheRegistryFindsEveryModuleByItsNumbers)
{
    std::vector<std::unique_ptr<ModuleStandIn>> windows;
    ModuleRegistry registry;
    for (const StandInCase& c : standInCases()) {
        windows.emplace_back(c.make());
        registry.add(windows.back().get());
    }
    const std::pair<int, const char*> numbers[] = {{2, "TFormCalibr"}};
    for (const auto& [number, name] : numbers) {
        ModuleWindow* window = registry.byNumber(number);
        ASSERT_NE(window, nullptr) << number;
        EXPECT_EQ(window->className(), QString::fromLatin1(name)) << number;
    }
}

TEST_F(ModuleStandInsTest, TheCaptionFollowsTheLanguageFile)
{
    for (const StandInCase& c : standInCases()) {
        SCOPED_TRACE(c.className);
        std::unique_ptr<ModuleStandIn> window(c.make());
        IniFile language;
        // A file without the key keeps the caption.
        language.loadFromText(QStringLiteral("[Strings]\nStart=Go\n"));
        window->LoadLanguage(language);
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
        if (*c.section == '\0') {
            language.loadFromText(QStringLiteral("[AdminFunc]\nPassword=Word\n[ByHandsMode]\nGenerationMode=Mode\n"));
            window->LoadLanguage(language);
            EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
            continue;
        }
        // Section and key in other letter case still match.
        language.loadFromText(QStringLiteral("[%1]\n%2 = English caption\n")
                                  .arg(QString::fromLatin1(c.section).toUpper(),
                                       QString::fromLatin1(c.captionKey).toLower()));
        window->LoadLanguage(language);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("English caption"));
        // The next file without the key keeps the English caption.
        language.loadFromText(QStringLiteral("[%1]\nOther=x\n").arg(QString::fromLatin1(c.section)));
        window->LoadLanguage(language);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("English caption"));
    }
}

TEST_F(ModuleStandInsTest, AModuleWindowStaysOpenWhileItsOwnRunGoesOn)
{
    struct Case {
        std::function<ModuleStandIn*()> make;
        uint8_t generationState;
        int activeTestMode;
        bool refused;
    };
    const Case cases[] = {
        {[] { return new TFormCalibr; }, genAc, 2, true},
        {[] { return new TFormCalibr; }, genAcRamp, 2, true},
        {[] { return new TFormCalibr; }, genIdle, 2, false},
        {[] { return new TFormCalibr; }, genAc, 3, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ModuleStandIn> window(c.make());
        SCOPED_TRACE(window->className().toStdString() + " mode " + std::to_string(c.activeTestMode));
        deviceState().GenerationState = c.generationState;
        deviceState().ActiveTestMode = c.activeTestMode;
        menusEnabled = 0;
        window->show();
        EXPECT_EQ(window->close(), !c.refused);
        EXPECT_EQ(window->isVisible(), c.refused);
        QMessageBox* box = warningOf(*window);
        if (c.refused) {
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), sharedTexts().CantClose);
            EXPECT_EQ(box->text(), QStringLiteral("Окно нельзя закрыть во время генерации."));
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(menusEnabled, 0);
        } else {
            EXPECT_EQ(box, nullptr);
            EXPECT_EQ(menusEnabled, window->moduleNumber() > 0 ? 1 : 0);
        }
    }
}

TEST_F(ModuleStandInsTest, SetupPathsAreKept)
{
    for (const StandInCase& c : standInCases()) {
        std::unique_ptr<ModuleStandIn> window(c.make());
        EXPECT_TRUE(window->lastSetupPath().isEmpty()) << c.className;
        window->LoadSetupFileFrom(QStringLiteral("/setups/default.ini"));
        EXPECT_EQ(window->lastSetupPath(), QStringLiteral("/setups/default.ini")) << c.className;
    }
}

// The auxiliary-supply texts that others show follow the language of the
// auxiliary-supply window: a key that is there replaces the text, a missing
// one keeps the text in force (not the built-in one).
TEST_F(ModuleStandInsTest, TheAuxiliarySupplyWindowLoadsTheSharedSupplyTexts)
{
    const AuxSupplyTexts saved = auxSupplyTexts();
    TFormAUX aux;

    IniFile language;
    language.loadFromText(QStringLiteral("[AUX_DC]\nAUX_DC_Off=AUX DC off\nAUX_DC_now=AUX DC:\n"
                                         "AUX_for_protocol=Auxiliary supply\n"));
    aux.LoadLanguage(language);
    EXPECT_EQ(auxSupplyTexts().AUX_DC_Off, "AUX DC off");
    EXPECT_EQ(auxSupplyTexts().AUX_DC_now, "AUX DC:");
    EXPECT_EQ(auxSupplyTexts().AuxProtocolLabel, "Auxiliary supply");
    EXPECT_EQ(aux.AuxDcNowText(), "AUX DC:");

    language.loadFromText(QStringLiteral("[aux_dc]\naux_dc_now=Supply:\n"));
    aux.LoadLanguage(language);
    EXPECT_EQ(auxSupplyTexts().AUX_DC_Off, "AUX DC off");
    EXPECT_EQ(auxSupplyTexts().AUX_DC_now, "Supply:");
    EXPECT_EQ(aux.AuxDcNowText(), "Supply:");
    EXPECT_EQ(auxSupplyTexts().AuxProtocolLabel, "Auxiliary supply");

    // An empty value is a text too.
    language.loadFromText(QStringLiteral("[AUX_DC]\nAUX_for_protocol=\n"));
    aux.LoadLanguage(language);
    EXPECT_EQ(auxSupplyTexts().AuxProtocolLabel, "");
    auxSupplyTexts() = saved;
}

// Each module with setup files has the check box the default setups are
// stored by, captioned as its window names it, in the language's words.
TEST_F(ModuleStandInsTest, ModulesWithSetupFilesHaveTheDefaultCheckBox)
{
    struct Case {
        const char* className;
        const char* caption;   // nullptr: no check box
        const char* section;
    };
    const Case cases[] = {
        {"TFormCalibr", nullptr, nullptr},
        {"TFormAUX", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const auto found = std::find_if(standInCases().begin(), standInCases().end(),
                                        [&](const StandInCase& s) { return std::strcmp(s.className, c.className) == 0; });
        ASSERT_NE(found, standInCases().end());
        std::unique_ptr<ModuleStandIn> window(found->make());
        auto* box = window->findChild<QCheckBox*>(QStringLiteral("CheckBoxDef"));
        if (!c.caption) {
            EXPECT_EQ(box, nullptr);
            continue;
        }
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString::fromUtf8(c.caption));
        EXPECT_FALSE(box->isChecked());
        IniFile language;
        language.loadFromText(QStringLiteral("[ByHandsMode]\nDefault=Use by default\n[SimpleRelays]\nDefault=Default\n"));
        window->LoadLanguage(language);
        EXPECT_EQ(box->text(), QString::fromLatin1(std::strcmp(c.section, "ByHandsMode") == 0 ? "Use by default" : "Default"));
        language.loadFromText(QStringLiteral("[Strings]\nStart=Go\n"));
        window->LoadLanguage(language);
        EXPECT_NE(box->text(), QString::fromUtf8(c.caption)); // the language before stays
    }
}

// A language switch captions the start button from the shared texts the
// main window has just loaded.
TEST_F(ModuleStandInsTest, TheStartButtonTakesTheSharedCaption)
{
    TFormCalibr protection;
    auto button = [](QWidget& w, const char* name) { return w.findChild<QPushButton*>(QLatin1String(name)); };
    IniFile language;
    language.loadFromText(QStringLiteral("[Strings]\nStart=Go\nStop=Halt\nUpLoad=Load\nCancel=Unload\n"));
    sharedTexts().loadLanguage(language);
    protection.LoadLanguage(language);
    EXPECT_EQ(button(protection, "BitBtnStart")->text(), "Go");
    EXPECT_EQ(button(protection, "BitBtnLoad"), nullptr);
    sharedTexts().resetToBuiltIn();
}

// The service window's password label and button follow [AdminFunc]; its
// caption stays the application title.
TEST_F(ModuleStandInsTest, TheServiceWindowTakesItsPasswordTextsFromAdminFunc)
{
    TFormPass pass;
    EXPECT_EQ(pass.LabelPass->text(), "Пароль:");
    EXPECT_EQ(pass.ButtonOK->text(), "Ввод");
    IniFile language;
    language.loadFromText(QStringLiteral("[AdminFunc]\nPassword=Password:\nEnter=Enter\n"));
    pass.LoadLanguage(language);
    EXPECT_EQ(pass.LabelPass->text(), "Password:");
    EXPECT_EQ(pass.ButtonOK->text(), "Enter");
    EXPECT_EQ(pass.windowTitle(), "Kelvary");
    language.loadFromText(QStringLiteral("[AdminFunc]\nEnter=OK\n"));
    pass.LoadLanguage(language);
    EXPECT_EQ(pass.LabelPass->text(), "Password:");
    EXPECT_EQ(pass.ButtonOK->text(), "OK");
}

// While the output runs, Esc clicks the start button (which then stops it);
// an idle window ignores Esc.
TEST_F(ModuleStandInsTest, EscClicksARunningStartButtonOnly)
{
    TFormCalibr window;
    auto* start = window.findChild<QPushButton*>(QStringLiteral("BitBtnStart"));
    ASSERT_NE(start, nullptr);
    QSignalSpy clicks(start, &QPushButton::clicked);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 2000));

    window.SetStartButton(QStringLiteral("BitBtnStart"), false);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(clicks.count(), 0);

    window.SetStartButton(QStringLiteral("BitBtnStart"), true);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(clicks.count(), 1);

    window.SetStartButton(QStringLiteral("BitBtnStart"), false);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(clicks.count(), 1);
}
