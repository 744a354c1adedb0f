#include "app/ModuleStandIns.h"

#include "app/AuxSupplyTexts.h"
#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"

#include "support/WidgetApp.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A row of expectations plus two functions. The make function returns a raw pointer that the
// caller must own; the tests put it straight into a unique_ptr.
struct StandInCase {
    const char* className;
    int moduleNumber;
    const char* caption;
    const char* section;  // "" when the caption is the same in every language
    // Read only when the row names a section.
    const char* captionKey;
    std::function<ModuleStandIn*()> make;
    // A function and not a stored pointer, because the global changes while a test runs: it must
    // equal the new window and be null again once that window is deleted.
    std::function<ModuleStandIn*()> global;
};

// Built once, on the first call, and handed out by reference. A row added here is picked up by
// every test that loops over the table.
const std::vector<StandInCase>& standInCases()
{
    static const std::vector<StandInCase> cases{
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
        // Qt needs an application object before the first widget is constructed, so this precedes
        // any window made in a test body.
        widgetApplication();
        ModuleStandIn::setModuleMenusEnabler([this] { ++menusEnabled; });
    }
    void TearDown() override
    {
        // The callback captures this fixture, so it is replaced by an empty one before the fixture
        // is destroyed; otherwise it would hold a dangling pointer.
        ModuleStandIn::setModuleMenusEnabler({});
        deviceState().GenerationState = genIdle;
        deviceState().ActiveTestMode = 0;
    }

    int menusEnabled = 0;
};

} // namespace

TEST_F(ModuleStandInsTest, EachWindowHasItsClassNumberCaptionAndGlobal)
{
    for (const StandInCase& c : standInCases()) {
        SCOPED_TRACE(c.className);
        std::unique_ptr<ModuleStandIn> window(c.make());
        // The class name is reported by the window itself and compared as text, so renaming a
        // class means changing its row too.
        EXPECT_EQ(window->className(), QString::fromLatin1(c.className));
        EXPECT_EQ(window->moduleNumber(), c.moduleNumber);
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(window->widget(), window.get());
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(c.global(), window.get());
        // Destroyed here and not at the end of the loop body, so that the next line can see that
        // the destructor cleared the global.
        window.reset();
        EXPECT_EQ(c.global(), nullptr);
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
        // A row without a section has no key to try, so it gets a file with unrelated sections
        // instead, must keep its caption, and skips the rest.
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
        // For the ProtectionsLock row the text reads [PROTECTIONSLOCK] and protectionslockwin, and
        // the spaces around the equals sign must not end up in the caption.
        window->LoadLanguage(language);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("English caption"));
        // The next file without the key keeps the English caption.
        language.loadFromText(QStringLiteral("[%1]\nOther=x\n").arg(QString::fromLatin1(c.section)));
        window->LoadLanguage(language);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("English caption"));
    }
}

// The path starts empty and is remembered exactly as given. No such file is created here, so the
// path is kept even when there is nothing to load.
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
    // A copy, not a reference: the texts are shared by the program and the loads below overwrite
    // them.
    const AuxSupplyTexts saved = auxSupplyTexts();
    TFormAUX aux;

    IniFile language;
    language.loadFromText(QStringLiteral("[AUX_DC]\nAUX_DC_Off=AUX DC off\nAUX_DC_now=AUX DC:\n"
                                         "AUX_for_protocol=Auxiliary supply\n"));
    aux.LoadLanguage(language);
    EXPECT_EQ(auxSupplyTexts().AUX_DC_Off, "AUX DC off");
    EXPECT_EQ(auxSupplyTexts().AUX_DC_now, "AUX DC:");
    EXPECT_EQ(auxSupplyTexts().AuxProtocolLabel, "Auxiliary supply");
    // The window answers with the shared text, so both must change together after each load.
    EXPECT_EQ(aux.AuxDcNowText(), "AUX DC:");

    language.loadFromText(QStringLiteral("[aux_dc]\naux_dc_now=Supply:\n"));
    // Only the "now" text is in this file, under lower-case names. It turns into "Supply:" while
    // the other two stay as the first load left them.
    aux.LoadLanguage(language);
    EXPECT_EQ(auxSupplyTexts().AUX_DC_Off, "AUX DC off");
    EXPECT_EQ(auxSupplyTexts().AUX_DC_now, "Supply:");
    EXPECT_EQ(aux.AuxDcNowText(), "Supply:");
    EXPECT_EQ(auxSupplyTexts().AuxProtocolLabel, "Auxiliary supply");

    // An empty value is a text too.
    language.loadFromText(QStringLiteral("[AUX_DC]\nAUX_for_protocol=\n"));
    aux.LoadLanguage(language);
    EXPECT_EQ(auxSupplyTexts().AuxProtocolLabel, "");
    // The checks above are EXPECTs, which carry on after a failure, so the restore is still
    // reached and later tests start from the original texts.
    auxSupplyTexts() = saved;
}

// The service window's password label and button follow [AdminFunc]; its
// caption stays the application title.
TEST_F(ModuleStandInsTest, TheServiceWindowTakesItsPasswordTextsFromAdminFunc)
{
    TFormPass pass;
    // Before any language file is loaded the built-in Russian texts are showing.
    EXPECT_EQ(pass.LabelPass->text(), "Пароль:");
    EXPECT_EQ(pass.ButtonOK->text(), "Ввод");
    IniFile language;
    language.loadFromText(QStringLiteral("[AdminFunc]\nPassword=Password:\nEnter=Enter\n"));
    pass.LoadLanguage(language);
    EXPECT_EQ(pass.LabelPass->text(), "Password:");
    EXPECT_EQ(pass.ButtonOK->text(), "Enter");
    EXPECT_EQ(pass.windowTitle(), "Kelvary");
    language.loadFromText(QStringLiteral("[AdminFunc]\nEnter=OK\n"));
    // This file has Enter but no Password, so the button goes from "Enter" to "OK" while the label
    // keeps the text of the previous file.
    pass.LoadLanguage(language);
    EXPECT_EQ(pass.LabelPass->text(), "Password:");
    EXPECT_EQ(pass.ButtonOK->text(), "OK");
}
