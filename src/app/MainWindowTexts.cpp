/*
 * Gives the main window's menus, actions, dialogs and messages their texts. One table ties each
 * control's object name to its language keys and built-in texts; applyBuiltIn writes the built-in
 * ones, and LoadLanguage lays a language file over whatever is there. Each read passes the present
 * text as its default, so a key missing from a file keeps the text of the language loaded before,
 * not the built-in one. The help item's hint is the exception, since it names a file.
 */
#include "app/MainWindowTexts.h"

#include "app/LanguageFiles.h"
#include "app/SharedTexts.h"
#include "common/IniFile.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

#include <utility>

namespace {

// Dynamic property holding the hint uncut; the status tip and the tool tip each get just one part
// of a hint with a bar.
const char* const hintProperty = "hint";
const QString mainMenu = QStringLiteral("MainMenu");

} // namespace

// A hint may hold two texts parted by '|'. "Копировать|Копирование выделенного в буфер." gives the
// tool tip "Копировать" and the status tip the rest, while the property keeps the whole string.
// Language menu items store their file path this way and compare it later, so it must come back
// unchanged.
void setHint(QAction* action, const QString& hint)
{
    action->setProperty(hintProperty, hint);
    action->setStatusTip(longHint(hint));
    action->setToolTip(shortHint(hint));
}

QString hint(const QAction* action)
{
    // An action that setHint has not touched has no such property and yields an invalid QVariant,
    // so its status tip is used. A stored empty hint is still valid and comes back empty.
    const QVariant stored = action->property(hintProperty);
    return stored.isValid() ? stored.toString() : action->statusTip();
}

QString shortHint(const QString& hint)
{
    // Only the first bar divides: "a|b|c" gives "a" here and "b|c" from longHint. Without a bar
    // both functions return the whole hint.
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

QString longHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

const QList<MainWindowTexts::Entry>& MainWindowTexts::entries()
{
    // The columns are object name, caption key, hint key, built-in caption and built-in hint. The
    // object names must match those set on the menus and actions, because a name that is not found
    // is skipped silently. A null hint key, as for ServF, means that the hint is not read from the
    // language file. The table is built on the first call and shared afterwards.
    static const QList<Entry> table{
        {"File", "File", "File_Hint", QStringLiteral("&Файл"), {}},
        {"ActionExit", "File_Exit", "File_Exit_Hint", QStringLiteral("Выход"), QStringLiteral("Выход из программы.")},
        {"ActionOpenIni", "Ini_Open", "Ini_Open_Hint", QStringLiteral("Открыть конфигурацию"),
         QStringLiteral("Открыть файл конфигурации модуля.")},
        {"ActionSaveIni", "Ini_Save", "Ini_Save_Hint", QStringLiteral("Сохранить конфигурацию"),
         QStringLiteral("Сохранить конфигурацию модуля в файл.")},
        {"ActionOpenProtocol", "Protocol_Open", "Protocol_Open_Hint", QStringLiteral("Открыть протокол"),
         QStringLiteral("Открыть файл протокола.")},
        {"ActionSaveProtocol", "Protocol_Save", "Protocol_Save_Hint", QStringLiteral("Сохранить протокол"),
         QStringLiteral("Сохранить протокол.")},
        {"ActionSaveAsOne", "Protocol_SaveAsOne", "Protocol_SaveAsOne_Hint", QStringLiteral("Сохранить в один файл"),
         QStringLiteral("Сохранить все протоколы в один файл.")},
        {"ActionPrintProtocol", "Protocol_Print", "Protocol_Print_Hint", QStringLiteral("Печать протокола"),
         QStringLiteral("Печать протокола.")},
        {"ProtocolPageSetup", "Protocol_PageSetup", "Protocol_PageSetup_Hint", QStringLiteral("Параметры страницы"),
         QStringLiteral("Настройка полей страницы протокола.")},
        {"ActionCreateProtocol", "Protocol_Create", "Protocol_Create_Hint", QStringLiteral("Создать протокол"),
         QStringLiteral("Создать протокол.")},
        {"ActionCloseProtocol", "Protocol_Close", "Protocol_Close_Hint", QStringLiteral("Закрыть протокол"),
         QStringLiteral("Закрыть протокол.")},
        {"Mods", "Modes", "Modes_Hint", QStringLiteral("Модули"), {}},
        {"ByHands", "Modes_ByHands", "Modes_ByHands_Hint", QStringLiteral("Ручное управление"), {}},
        {"CalibrationModule", "Modes_Calibration", "Modes_Calibration_Hint", QStringLiteral("Калибровка"), {}},
        {"RelayTestMod", "Modes_SimpleRelays", "Modes_SimpleRelays_Hint", QStringLiteral("Простые реле"), {}},
        {"PowerRelayMod", "Modes_PowerRelays", "Modes_PowerRelays_Hint", QStringLiteral("Реле мощности"), {}},
        {"TimeRelayMod", "Modes_TimeRelays", "Modes_TimeRelays_Hint", QStringLiteral("Реле времени"), {}},
        {"SlowRelaysMod", "Modes_SlowRelays", "Modes_SlowRelays_Hint", QStringLiteral("Замедленные реле"), {}},
        {"HoldRelayMod", "Modes_HoldingRelays", "Modes_HoldingRelays_Hint", QStringLiteral("Реле с удержанием"), {}},
        {"CurProMod", "Modes_CurrentProtection", "Modes_CurrentProtection_Hint", QStringLiteral("Токовая защита"), {}},
        {"BiRelayMod", "Modes_BistableRelays", "Modes_BistableRelays_Hint", QStringLiteral("Двухпозиционное реле"), {}},
        {"HarmonicMod", "Modes_Harmonics", "Modes_Harmonics_Hint", QStringLiteral("Гармоники"), {}},
        {"DigigramsMod", "Modes_Digigrams", "Modes_Digigrams_Hint", QStringLiteral("Цифрограммы"), {}},
        {"ComplexMod", "Modes_Complex", "Modes_Complex_Hint", QStringLiteral("Составной режим"), {}},
        {"ServF", "ServiceFunctions", nullptr, QStringLiteral("Вспомогательные функции"), {}},
        {"AUXDCwin", "ServiceFunctions_OperCurrent", "ServiceFunctions_OperCurrent_Hint",
         QStringLiteral("Источник оперативного питания"), {}},
        {"Synchronizacia", "ServiceFunctions_Synchronization", "ServiceFunctions_Synchronization_Hint",
         QStringLiteral("Синхронизация с сетью"), {}},
        {"OptionsMenu", "OptionsMenu", "OptionsMenu_Hint", QStringLiteral("Настройки"), {}},
        {"Options", "OptionsMenu_Options", "OptionsMenu_Options_Hint", QStringLiteral("Настройки программы"), {}},
        {"LangMenu", "OptionsMenu_Language", "OptionsMenu_Language_Hint", QStringLiteral("Язык"),
         QStringLiteral("Выбор языка интерфейса из списка доступных")},
        {"NoErrorRegim", "OptionsMenu_Protections", "OptionsMenu_Protections_Hint",
         QStringLiteral("Блокировка защит прибора"), {}},
        {"ZvukM", "OptionsMenu_Sound", "OptionsMenu_Sound_Hint", QStringLiteral("Звук"), {}},
        // The caption begins with a Latin C, as the program has always shown it.
        {"ActionLink", "OptionsMenu_Connection", "OptionsMenu_Connection_Hint", QStringLiteral("Cвязь с прибором"),
         QStringLiteral("Установить/разорвать связь по USB с прибором.")},
        {"AdminF", "OptionsMenu_AdminF", "OptionsMenu_AdminF_Hint", QStringLiteral("Служебные функции"), {}},
        {"HelpMenu", "HelpMenu", "HelpMenu_Hint", QStringLiteral("&Справка"), {}},
        {"About", "HelpMenu_About", "HelpMenu_About_Hint", QStringLiteral("&О программе..."), {}},
        {"AboutDOR", "HelpMenu_AboutDevice", "HelpMenu_AboutDevice_Hint", QStringLiteral("О приборе..."), {}},
        {"HelpManual", "HelpMenu_Manual", "HelpMenu_Manual_Hint", QStringLiteral("Справка"),
         LanguageFiles::builtInHelpPath()},
        {"EditCopy", "Edit_Copy", "Edit_Copy_Hint", QStringLiteral("Копировать"),
         QStringLiteral("Копировать|Копирование выделенного в буфер.")},
        {"EditSelectAll", "Edit_SelectAll", "Edit_SelectAll_Hint", QStringLiteral("Выделить всё"),
         QStringLiteral("Выделить всё|Выделение всего текста протокола.")},
    };
    return table;
}

QAction* MainWindowTexts::findControl(QObject* root, const QString& objectName)
{
    if (!root)
        return nullptr;
    // The search covers all descendants but not root itself. Objects of the same name that are
    // neither a menu nor an action are passed over, and the first fitting one is taken.
    const QList<QObject*> found = root->findChildren<QObject*>(objectName);
    for (QObject* object : found) {
        // A menu's caption and hint are carried by its menuAction, so returning that lets callers
        // treat menus and plain actions alike.
        if (auto* menu = qobject_cast<QMenu*>(object))
            return menu->menuAction();
        if (auto* action = qobject_cast<QAction*>(object))
            return action;
    }
    return nullptr;
}

void MainWindowTexts::applyBuiltIn(QObject* root)
{
    for (const Entry& e : entries()) {
        if (QAction* action = findControl(root, QLatin1String(e.objectName))) {
            action->setText(e.caption);
            // Entries without a built-in hint write an empty one, which clears any hint the
            // control had before.
            setHint(action, e.hint);
        }
    }
}

void MainWindowTexts::loadControls(QObject* root, const IniFile& language)
{
    const QString helpName = QStringLiteral("HelpManual");
    for (const Entry& e : entries()) {
        QAction* action = findControl(root, QLatin1String(e.objectName));
        if (!action)
            continue;
        // The default is the action's present text, so captions must have been set, as
        // applyBuiltIn does, before a file lacking some keys is loaded.
        action->setText(language.ReadString(mainMenu, QLatin1String(e.captionKey), action->text()));
        // This test has to come before the hintKey branch, because HelpManual has a hint key too.
        // Taken there, a file naming no help would keep the help path of the previous language.
        if (helpName == QLatin1String(e.objectName)) {
            // The help item's hint is the help file; unlike a text it falls
            // back to the built-in file, not to what the hint held.
            setHint(action, LanguageFiles::helpPath(language));
        } else if (e.hintKey) {
            // The default comes from hint(), not from the status tip, so a missing key keeps both
            // parts of a hint with a bar.
            setHint(action, language.ReadString(mainMenu, QLatin1String(e.hintKey), hint(action)));
        }
    }
}

// The two save dialogs share one title key, and all three dialogs share one filter key. Each field
// is still its own default, so when a key is missing the fields keep their separate values.
void MainWindowTexts::loadDialogs(const IniFile& language)
{
    const QString strings = QStringLiteral("Strings");
    const QString title = QStringLiteral("SaveDialogProtocol");
    const QString filter = QStringLiteral("ProtocolDialogFilter");
    OpenDialogTitle = language.ReadString(strings, QStringLiteral("OpenDialogProtocol"), OpenDialogTitle);
    SaveDialogTitle = language.ReadString(strings, title, SaveDialogTitle);
    SaveAsOneDialogTitle = language.ReadString(strings, title, SaveAsOneDialogTitle);
    SaveDialogFilter = language.ReadString(strings, filter, SaveDialogFilter);
    SaveAsOneDialogFilter = language.ReadString(strings, filter, SaveAsOneDialogFilter);
    OpenDialogFilter = language.ReadString(strings, filter, OpenDialogFilter);
}

// Each pair joins a key with a pointer to the member, through which the text is both read as the
// default and written back. A new message needs one more pair here, otherwise it stays
// untranslated.
void MainWindowTexts::loadMessages(const IniFile& language)
{
    // Each text under the key of its own name.
    for (auto [key, text] :
         {std::pair{"ComtradeNotOpened", &ComtradeNotOpened}, {"ComtradeOutputBusy", &ComtradeOutputBusy},
          {"SetupNotOpened", &SetupNotOpened}, {"ComtradeWindowBusy", &ComtradeWindowBusy},
          {"ComtradeWindowUploading", &ComtradeWindowUploading}, {"Printing", &Printing},
          {"PrintedPages", &PrintedPages}, {"PrintCancel", &PrintCancel}, {"PrintNoRoom", &PrintNoRoom},
          {"PrintFailed", &PrintFailed}, {"PrintCancelled", &PrintCancelled}})
        *text = language.ReadString(QStringLiteral("Strings"), QString::fromLatin1(key), *text);
}

void MainWindowTexts::LoadLanguage(QObject* root, const IniFile& language)
{
    loadControls(root, language);
    // languageNotReadText takes its wording from the shared texts, so after this step a failed
    // language switch is reported in the new language.
    sharedTexts().loadLanguage(language);
    loadDialogs(language);
    loadMessages(language);
}

QString MainWindowTexts::builtInFilter()
{
    // Labels and patterns alternate between the bars, making three filters. Qt's file dialogs
    // expect filters parted by ";;" with the pattern in parentheses, so this form has to be
    // converted before it is handed to one.
    return QStringLiteral("Kelvary Report File (*.xq1)|*.xq1|Rich Text Format (*.rtf)|*.rtf|Все файлы (*.*)|*.*");
}
