// Every module window's save dialog, opened by the main window's
// "Сохранить конфигурацию" as the user does, names the module whose setup
// it writes, built in and under the shipped English file.

#include "ProgramRig.h"

#include "app/LanguageFiles.h"
#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "device/UploadBytes.h"
#include "waveforms/ComtradeTexts.h"

#include "support/ParamNames.h"
#include "support/RecordingDialogs.h"

#include <QAction>

#include <gtest/gtest.h>

#include <string>

namespace {

struct SaveTitleCase {
    // The module menu's item.
    const char* item;
    const char* builtIn;
    // Under English.ini. The shipped files leave [Strings] SaveIniDialog
    // out (manual control and the simple relays have different built-in
    // texts for it), so those two keep their own.
    const char* english;
};

class SaveDialogTitle : public ::testing::TestWithParam<SaveTitleCase> {
protected:
    ~SaveDialogTitle() override
    {
        // The texts the windows share belong to the whole test program: the
        // shipped Russian file brings them back, and the rest are reset.
        IniFile options;
        applyLanguageFile(QStringLiteral(KELVARY_LANGUAGES "/Russian.ini"), options);
        sharedTexts().resetToBuiltIn();
        setComtradeTexts(ComtradeTexts());
        uploadFileTexts() = UploadFileTexts();
    }

    // The title of the save dialog the main window's action opens over the
    // module shown; the dialog is cancelled and the window closed again.
    QString saveTitle()
    {
        TXQ2FormMain& main = program.mainWindow();
        main.findChild<QAction*>(QString::fromLatin1(GetParam().item))->trigger();
        QWidget* shown = nullptr;
        for (ModuleWindow* window : moduleRegistry().all())
            if (window->widget() && window->widget() != &main && window->widget()->isVisible())
                shown = window->widget();
        if (!shown)
            return QStringLiteral("no module window shown");
        dialogs.fileDialogs.clear();
        main.findChild<QAction*>(QStringLiteral("ActionSaveIni"))->trigger();
        shown->close();
        if (dialogs.fileDialogs.size() != 1 || !dialogs.fileDialogs[0].save)
            return QStringLiteral("no save dialog");
        return dialogs.fileDialogs[0].request.title;
    }

    RecordingDialogs dialogs;
    ProgramRig program;
};

} // namespace

TEST_P(SaveDialogTitle, NamesTheModuleItSaves)
{
    program.start();
    EXPECT_EQ(saveTitle(), QString::fromUtf8(GetParam().builtIn));

    IniFile options;
    ASSERT_TRUE(
        applyLanguageFile(QStringLiteral(KELVARY_LANGUAGES "/English.ini"), options).isEmpty());
    EXPECT_EQ(saveTitle(), QString::fromUtf8(GetParam().english));
}

INSTANTIATE_TEST_SUITE_P(
    Modules, SaveDialogTitle,
    ::testing::Values(
        SaveTitleCase{"ByHands", "Сохранить файл конфигурации (Ручное управление)",
                      "Сохранить файл конфигурации (Ручное управление)"},
        SaveTitleCase{"RelayTestMod", "Сохранить файл конфигурации (Проверка простых реле)",
                      "Сохранить файл конфигурации (Проверка простых реле)"},
        SaveTitleCase{"PowerRelayMod", "Сохранить файл конфигурации (Проверка реле мощности)",
                      "Save setup file (Power relay test)"},
        SaveTitleCase{"CurProMod", "Сохранить файл конфигурации (Токовая защита)",
                      "Save setup file (Current protection)"},
        SaveTitleCase{"HarmonicMod", "Сохранить файл конфигурации (Гармоники)", "Save setup file (Harmonics)"},
        SaveTitleCase{"DigigramsMod", "Сохранить файл конфигурации (Цифрограммы)", "Save setup file (Digigrams)"},
        SaveTitleCase{"ComplexMod", "Сохранить файл конфигурации (Составной режим)",
                      "Save setup file (Complex mode)"},
        SaveTitleCase{"TimeRelayMod", "Сохранить файл конфигурации (Реле времени)", "Save setup file (Time relays)"},
        SaveTitleCase{"SlowRelaysMod", "Сохранить файл конфигурации (Замедленные реле)",
                      "Save setup file (Delayed relays)"},
        SaveTitleCase{"HoldRelayMod", "Сохранить файл конфигурации (Реле с удержанием)",
                      "Save setup file (Holding relays)"},
        SaveTitleCase{"BiRelayMod", "Сохранить файл конфигурации (Двухпозиционные реле)",
                      "Save setup file (Bistable relays)"}),
    [](const auto& info) { return paramName(info.param.item); });
