/*
 * Checks how dialog titles and file filters are replaced from a language file. Each test starts
 * from the same built-in texts, parses INI text held in memory, loads it over them and compares
 * the result. The parameterized test loads with a section name, the plain one without, and that
 * argument decides where the save title is looked up.
 */
#include "widgets/SetupDialogTexts.h"

#include "common/IniFile.h"

#include <gtest/gtest.h>

namespace {

// Built-in texts, which stay wherever the loaded language gives no replacement; the cases below
// repeat them literally as expected values.
SetupDialogTexts delayedRelayTexts()
{
    return {QStringLiteral("Открыть файл конфигурации"),
            QStringLiteral("Сохранить файл конфигурации (Замедленные реле)"),
            QStringLiteral("Параметры конфигурации|*.ini|Все файлы|*.*"),
            QStringLiteral("Параметры конфигурации|*.ini|Все файлы|*.*")};
}

// One language text and what must result from it. The strings are UTF-8, hence fromUtf8 in the
// test; filter is expected for both dialogs.
struct OwnSectionCase {
    const char* name;
    const char* language;
    const char* open;
    const char* save;
    const char* filter;
};

class SetupDialogTextsOwnSection : public ::testing::TestWithParam<OwnSectionCase> {};

} // namespace

// A module named in its save title takes that title from its own section
// only: [Strings]' names the simple relays. The open title and the filters
// stay shared.
TEST_P(SetupDialogTextsOwnSection, TheSaveTitleIsTheModulesOwn)
{
    IniFile language;
    language.loadFromText(QString::fromUtf8(GetParam().language));
    SetupDialogTexts texts = delayedRelayTexts();
    texts.load(language, QStringLiteral("SlowRelays"));
    EXPECT_EQ(texts.OpenIniDialog, QString::fromUtf8(GetParam().open));
    EXPECT_EQ(texts.SaveIniDialog, QString::fromUtf8(GetParam().save));
    EXPECT_EQ(texts.OpenIniFilter, QString::fromUtf8(GetParam().filter));
    EXPECT_EQ(texts.SaveIniFilter, QString::fromUtf8(GetParam().filter));
    // The dialogs must carry the loaded titles, not the built-in ones.
    EXPECT_EQ(texts.saveDialog(QString()).title, texts.SaveIniDialog);
    EXPECT_EQ(texts.openDialog(QString()).title, texts.OpenIniDialog);
}

// In shared_keys_only the [Strings] save title is ignored, so the built-in one stays; in own_key
// the section's OpenIniDialog is ignored likewise. Names become test name suffixes, so they must
// be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Languages, SetupDialogTextsOwnSection,
    ::testing::Values(
        OwnSectionCase{"empty", "", "Открыть файл конфигурации", "Сохранить файл конфигурации (Замедленные реле)",
                       "Параметры конфигурации|*.ini|Все файлы|*.*"},
        OwnSectionCase{"shared_keys_only",
                       "[Strings]\nOpenIniDialog=Open setup\nSaveIniDialog=Save setup (Simple relays)\n"
                       "IniDialogFilter=Setups|*.ini\n",
                       "Open setup", "Сохранить файл конфигурации (Замедленные реле)", "Setups|*.ini"},
        OwnSectionCase{"own_key",
                       "[Strings]\nSaveIniDialog=Save setup (Simple relays)\n"
                       "[SlowRelays]\nSaveIniDialog=Save setup (Delayed relays)\nOpenIniDialog=Open (Delayed relays)\n",
                       "Открыть файл конфигурации", "Save setup (Delayed relays)",
                       "Параметры конфигурации|*.ini|Все файлы|*.*"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a section of its own a window takes every text from [Strings].
TEST(SetupDialogTexts, TheSharedTextsComeFromStrings)
{
    IniFile language;
    language.loadFromText(QStringLiteral("[Strings]\nOpenIniDialog=Open setup\nSaveIniDialog=Save setup\n"
                                         "[SlowRelays]\nSaveIniDialog=Save setup (Delayed relays)\n"));
    SetupDialogTexts texts = delayedRelayTexts();
    // With no section named, the [SlowRelays] save title is passed over.
    texts.load(language);
    EXPECT_EQ(texts.OpenIniDialog, "Open setup");
    EXPECT_EQ(texts.SaveIniDialog, "Save setup");
}
